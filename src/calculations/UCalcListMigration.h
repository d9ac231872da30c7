#pragma once
// The conversion of calculation_list from its older layout, as the local database validation
// runs it (the column tagged "CL_all_v2"). The program body registers it once, after it made
// the client data module DTA that the conversion reads rows with.

// Registers the conversion and its pending check with the options object's validation.
void RegisterCalcListMigration();
// Whether rows of the older layout wait that a conversion would write now (rows an earlier run
// could not write, or rows added since). Rows it cannot place (no owner, a TEXT that is not a
// JSON object) do not count. Shows nothing.
bool CalcListConversionPending();
