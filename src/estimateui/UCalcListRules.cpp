#include "UCalcListRules.h"

namespace CalcListRules {

QString Caption(TAction Action) {
  switch (Action) {
  case TAction::NewCalc:
    return QStringLiteral("Новый расчет");
  case TAction::CalcParams:
    return QStringLiteral("Параметры расчета");
  case TAction::NotNorm:
    return QStringLiteral("Ненормируемые расходы");
  case TAction::Permissions:
    return QStringLiteral("Права доступа");
  case TAction::NewSmeta:
    return QStringLiteral("Новая смета");
  case TAction::SmetaParams:
    return QStringLiteral("Параметры сметы");
  case TAction::OpenSmeta:
    return QStringLiteral("Открыть смету");
  }
  return QString();
}

TActionStates ActionStates(const TFocus &Focus, const TWindows &Windows) {
  TActionStates s{};
  const bool inCalc = Focus.Row != TRowKind::None;
  const bool entry = Focus.Row == TRowKind::Entry;
  const auto set = [&s](TAction a, bool on) { s[std::size_t(a)] = on; };
  // A new calculation belongs to the chosen object, contract or customer.
  set(TAction::NewCalc, Windows.CalcPar && Focus.FilterChosen);
  // The parameters dialog itself keeps its fields read-only without the edit right.
  set(TAction::CalcParams, Windows.CalcPar && inCalc && Focus.Calc.View);
  // The expenses window stores the calculation and takes no lock: it needs the edit right.
  set(TAction::NotNorm, Windows.NotNorm && inCalc && Focus.Calc.Edit);
  // The rights window checks nothing itself.
  set(TAction::Permissions, Windows.Permission && (entry ? Focus.Entry.Edit
                                                         : inCalc && Focus.Calc.Edit));
  set(TAction::NewSmeta, Windows.SmetaPar && inCalc && Focus.Calc.Edit);
  set(TAction::SmetaParams, Windows.SmetaPar && entry && Focus.Entry.Edit);
  // The estimate editor is part of this program: no registration needed.
  set(TAction::OpenSmeta, entry && (Focus.Entry.View || Focus.Entry.Edit));
  return s;
}

TOpenMode OpenMode(const TRights &Entry, const std::function<bool()> &TakeLock) {
  if (Entry.Edit)
    return TakeLock && TakeLock() ? TOpenMode::Edit : TOpenMode::Limited;
  return Entry.View ? TOpenMode::View : TOpenMode::None;
}

} // namespace CalcListRules
