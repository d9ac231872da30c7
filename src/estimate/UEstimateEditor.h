#pragma once
// What the estimate needs of the window that edits it, and the in-memory tables that window
// hands to it. The editor (a higher layer) implements IEstimateEditor and registers itself with
// the estimate while it shows it; an estimate without an editor calls nothing and makes its own
// tables, so it can be calculated, recalculated and written with no window at all.

#include "MemTable.h"

#include <QList>
#include <QVariant>

#include <memory>

class IEstimateEditor {
public:
  virtual ~IEstimateEditor() = default;

  // The estimate changed (a check against the norms collection changed a coefficient).
  virtual void SetModified(bool Value) = 0;
  // The editor copies the estimate's totals into its working calculation entry.
  virtual void DoSummary() = 0;
  // The expand state of the editor's tree is kept / re-applied (failures ignored).
  virtual void SaveNodeExp() = 0;
  virtual void RestoreNodeExp() = 0;

  // The ID value of the tree's top visible row; a null variant when the tree shows none.
  virtual QVariant TopVisibleRowID() const = 0;
  // One tree row as the estimate asks about it.
  struct TRowState {
    QVariant ID;
    bool Expanded = false;
  };
  // The tree's rows in display order, from the first row.
  virtual QList<TRowState> RowsInDisplayOrder() const = 0;
};

// The reference tables of an estimate, with the columns and types the estimate fills and reads.
// Captions and display formats belong to the editor.
namespace EstimateTables {
// Norm rows of one design object.
void DefineNORMS(TMemTable &Table);
// Norms of construction works valid at the calculation date.
void DefineMSMR(TMemTable &Table);
// Monthly indexes of the cost-based norm.
void DefineMIND(TMemTable &Table);
// The editor's tree table.
void DefineOL(TMemTable &Table);
// The collection objects the design-object editor offers (TDTA::GetTable_Objects and
// Loc_Objects_AppendToTree fill it).
void DefineM_OBJ(TMemTable &Table);
// The difficulty indexes of the cost-based norm (TDTA::LoadSMRDifficIndex fills it).
void DefineMSDI(TMemTable &Table);

// The four tables, defined and open, for an estimate that no editor gave any.
struct TOwnTables {
  TMemTable NORMS, MSMR, MIND, OL;
  TOwnTables();
};
} // namespace EstimateTables
