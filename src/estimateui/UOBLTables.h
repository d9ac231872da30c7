#pragma once
// The reference tables the estimate editor owns besides those of the estimate engine
// (EstimateTables).

#include "MemTable.h"

namespace OBLTables {
// The collection objects the design-object editor offers (TDTA::GetTable_Objects and
// Loc_Objects_AppendToTree fill it).
void DefineM_OBJ(TMemTable &Table);
// The difficulty indexes of the cost-based norm (TDTA::LoadSMRDifficIndex fills it).
void DefineMSDI(TMemTable &Table);
} // namespace OBLTables
