/*
 * Works out which editor actions are on and what the window caption says, from the edit mode and a
 * few facts about the focused row. Nothing is stored between calls and no window is touched: the
 * caller gathers the facts, passes them in and applies the returned list. ActionNames and
 * ActionStates spell the action names separately, so an action added, renamed or moved in one has
 * to be changed in the other as well.
 */
#include "UOBLState.h"

#include <QStringList>

namespace OBLState {

const QStringList &ActionNames() {
  static const QStringList names = {
      QStringLiteral("acSaveSmeta"),    QStringLiteral("acManualRecalc"),
      QStringLiteral("acNewSmeta"),     QStringLiteral("caAddObject"),
      QStringLiteral("caCopyObject"),   QStringLiteral("caPasteObject"),
      QStringLiteral("caEditObject"),   QStringLiteral("caEditCoeff"),
      QStringLiteral("caListAddWork"),  QStringLiteral("caListRelWork"),
      QStringLiteral("caSections"),     QStringLiteral("caAddWork"),
      QStringLiteral("caRelWork"),      QStringLiteral("caSaveToFile"),
      QStringLiteral("caLoadFromFile"), QStringLiteral("acNetworks"),
      QStringLiteral("acSmetaOptions"), QStringLiteral("acDocTemplates"),
      QStringLiteral("acDocParams"),    QStringLiteral("acInfoSmeta"),
      QStringLiteral("acClose"),        QStringLiteral("acSmetaShort"),
      QStringLiteral("acSmetaSSR"),     QStringLiteral("acSmetaSSR2"),
      QStringLiteral("acXLExport")};
  return names;
}

QList<TActionState> ActionStates(TSmetaEditMode AMode, const TRowFacts &ARow) {
  // Limited editing counts as editing here, so semLimited and semEdit differ only in the save
  // action.
  const bool editing = AMode != semReadOnly;
  // A row without an object is blocked whatever ObjectLocked says.
  const bool blocked = !ARow.HasObject || ARow.ObjectLocked;
  // Copy and paste below test editing without this flag, so an object with the locked status can
  // still be copied.
  const bool freeObject = editing && !blocked;
  QList<TActionState> states;
  const auto set = [&states](const char *name, bool on) {
    states.append({QLatin1String(name), on});
  };
  if (AMode != semEdit)
    set("acSaveSmeta", false);
  set("acManualRecalc", freeObject);
  set("acNewSmeta", editing);
  set("caAddObject", editing);
  set("caCopyObject", editing && ARow.HasObject);
  set("caPasteObject", editing && ARow.CopiedObject);
  for (const char *name : {"caEditObject", "caEditCoeff", "caListAddWork", "caListRelWork",
                           "caSections"})
    set(name, freeObject);
  set("caAddWork", freeObject && ARow.CLASS == QLatin1String("WA"));
  set("caRelWork", freeObject && ARow.CLASS == QLatin1String("WS"));
  for (const char *name : {"caSaveToFile", "caLoadFromFile", "acNetworks", "acSmetaOptions",
                           "acDocTemplates", "acDocParams"})
    set(name, editing);
  set("acInfoSmeta", true);
  set("acClose", true);
  // Documents only read the estimate.
  for (const char *name : {"acSmetaShort", "acSmetaSSR", "acSmetaSSR2", "acXLExport"})
    set(name, true);
  return states;
}

QString Caption(bool AHasEntry, const QString &AName, const VDate &ADateCalc,
                TSmetaEditMode AMode) {
  // The two-argument arg() fills both places in one pass, so a "%2" inside the estimate's name is
  // left as it is.
  QString caption = QStringLiteral("%1 (дата расчета : %2)")
                        .arg(AHasEntry ? AName : QStringLiteral("Без имени"), ADateCalc.ToString());
  // semEdit adds no suffix.
  if (AMode == semReadOnly)
    caption += QStringLiteral(" [только для чтения]");
  else if (AMode == semLimited)
    caption += QStringLiteral(" [ограниченное редактирование]");
  return caption;
}

} // namespace OBLState
