#pragma once
// The rows of the estimate editor's tree as the editor reads them: which design object and
// which part of it a row stands for, the expanded flag of the item behind a row, the period
// text and the look of a cell. The estimate fills the rows (TPSmeta::Redraw); a row names its
// item by the item's handle in ID and its parent's handle in PARENT_ID.

#include "UWorkAdditional.h"

#include <QString>
#include <QVariant>

class TPObject;
class TPSmeta;

namespace OBLRows {

// One row as the helpers read it: its CLASS, ID and PARENT_ID values.
struct TRow {
  QString CLASS;
  QVariant ID;
  QVariant PARENT_ID;
};

// The TObjectIndex of a row class ("KB" stands for its base work, a coefficient, section or
// work for its list); oiNone for a class that is not the editor's.
TObjectIndex IndexOfClass(const QString &AClass);

// The design object that owns the item with this handle (the object itself, one of its parts,
// a coefficient, a section or a work); null when no object of the estimate has it.
TPObject *ObjectOfHandle(const TPSmeta &ASmeta, quintptr AHandle);

// The design object of a row: for "O" the object itself, for "KB" the object of the base work
// named by PARENT_ID, for the other classes of the editor the object owning the item named by
// ID; null for any other class and when the item is not found.
TPObject *GetObjectByClass(const TPSmeta &ASmeta, const TRow &ARow);
// The TObjectIndex number of the row; 0 when the row has no design object.
int GetIndexByClass(const TPSmeta &ASmeta, const TRow &ARow);

// The EXPANDED flag of the item with this handle when it is a design object, a base work, a
// coefficient list, a sections list or a work list; null for any other item.
bool *ExpandedFlagOf(const TPSmeta &ASmeta, quintptr AHandle);

// "begin - end" of the two dates (day serials, Null when unset) as date texts; empty when
// both are unset.
QString PeriodText(const QVariant &ADateB, const QVariant &ADateE);

// The looks of the tree's cells.
enum TRowStyle : quint8 {
  fstOtherLine,
  fstOtherLineBold,
  fstOtherLineLight,
  fstObject,
  fstMainWork,
  fstMainWorkBold
};
// The look of the cell of field AField in a row of class AClass.
TRowStyle ContentStyle(const QString &AClass, const QString &AField);

} // namespace OBLRows
