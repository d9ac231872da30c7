#pragma once
// What the calculations window decides without drawing: which of its actions the focused row
// and the user's rights allow, and in which mode an estimate entry opens in the editor.
//
// Rights are the tree's (TPCalcData::canView, canEdit: the user's id in the entry's or the
// calculation's lists). An action whose window is not registered (UCalcWindows.h) stays off
// whatever the rights, so that the later windows switch their actions on by registering.

#include <QString>

#include <array>
#include <functional>

namespace CalcListRules {

// The window's actions, in the order of its action bar.
enum class TAction : quint8 {
  NewCalc,     // "Новый расчет"
  CalcParams,  // "Параметры расчета"
  NotNorm,     // "Ненормируемые расходы"
  Permissions, // "Права доступа" (of the calculation, or of the entry on an entry's row)
  NewSmeta,    // "Новая смета"
  SmetaParams, // "Параметры сметы"
  OpenSmeta,   // "Открыть смету"
};
inline constexpr int ActionCount = 7;
// The action's caption.
QString Caption(TAction Action);

// What the focused row is.
enum class TRowKind : quint8 { None, Calc, Node, Entry };

// The rights of one tree item.
struct TRights {
  bool View = false;
  bool Edit = false;
};

// Which windows are registered.
struct TWindows {
  bool CalcPar = false;
  bool Permission = false;
  bool NotNorm = false;
  bool SmetaPar = false;
};

// What the states depend on: whether a filter is chosen, the focused row, the rights of its
// calculation (for a calculation, a node or an entry) and of the entry (an entry's row only).
struct TFocus {
  bool FilterChosen = false;
  TRowKind Row = TRowKind::None;
  TRights Calc;
  TRights Entry;
};

using TActionStates = std::array<bool, ActionCount>;
TActionStates ActionStates(const TFocus &Focus, const TWindows &Windows);
inline bool On(const TActionStates &States, TAction Action) {
  return States[std::size_t(Action)];
}

// How an entry opens: none (no right), in the estimate editor for editing, limited (every
// change, never a save), or read-only.
enum class TOpenMode : quint8 { None, Edit, Limited, View };
// With the edit right the lock is taken first (TakeLock: true when it is now the user's): the
// editor edits when it was taken and opens limited when another user holds it or it cannot be
// read. With the view right only the entry is viewed. TakeLock is called only with the edit
// right.
TOpenMode OpenMode(const TRights &Entry, const std::function<bool()> &TakeLock);

} // namespace CalcListRules
