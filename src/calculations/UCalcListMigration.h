#pragma once
// The conversion of calculation_list from its older layout, as the local database validation
// runs it (the column tagged "CL_all_v2"). The program body gives it and its pending check to
// the start-up owner, which hands both to the local-database maintenance; the conversion reads
// rows through the client data module DTA, which the owner makes before the check can run.

#include "Tesvar_Types.h"

// Converts the rows of the older layout; rOk when every row was written.
TOperationResult ConvertCalcList();
// Whether rows of the older layout wait that a conversion would write now (rows an earlier run
// could not write, or rows added since). Rows it cannot place (no owner, a TEXT that is not a
// JSON object) do not count. Shows nothing.
bool CalcListConversionPending();
