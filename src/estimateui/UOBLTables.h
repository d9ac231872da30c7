#pragma once
// The reference tables the estimate editor owns besides those of the estimate engine
// (EstimateTables), and the one design object copied for pasting, which every open editor
// shares.

#include "MemTable.h"

#include <memory>

class TPObject;
class TPSmeta;

namespace OBLTables {
// The collection objects the design-object editor offers (TDTA::GetTable_Objects and
// Loc_Objects_AppendToTree fill it).
void DefineM_OBJ(TMemTable &Table);
// The difficulty indexes of the cost-based norm (TDTA::LoadSMRDifficIndex fills it).
void DefineMSDI(TMemTable &Table);
} // namespace OBLTables

// The process-wide copy of one design object with the temporary estimate that owns it. Empty
// until an editor copies an object; an editor replaces it with the next copy.
struct TObjectCopy {
  std::unique_ptr<TPSmeta> TEMP_SMETA;
  TPObject *TEMP_OBJECT = nullptr;

  static TObjectCopy &Instance();
  bool Present() const { return TEMP_OBJECT != nullptr; }
  void Clear();
};
