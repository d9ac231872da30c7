#pragma once
// What the estimate editor shows of its mode: the state of each action for the focused row and
// the window's caption.

#include "Tesvar_Types.h"

#include <QList>
#include <QString>

namespace OBLState {

// The editor's actions by name, in the order of the state table.
const QStringList &ActionNames();

// The focused row as the action states read it.
struct TRowFacts {
  QString CLASS;             // the row's class ("" without a focused row)
  bool HasObject = false;    // the row has a design object
  bool ObjectLocked = false; // that object's status is 99
  bool CopiedObject = false; // a design object has been copied and may be pasted
};

struct TActionState {
  QString Name;
  bool On = false;
};

// The state of every action for the row in the mode. The save action is left out in semEdit,
// where it follows the modified flag instead.
QList<TActionState> ActionStates(TSmetaEditMode AMode, const TRowFacts &ARow);

// "name (дата расчета : dd.mm.yyyy)" with the mode's suffix; "Без имени" without an entry.
QString Caption(bool AHasEntry, const QString &AName, const VDate &ADateCalc,
                TSmetaEditMode AMode);

} // namespace OBLState
