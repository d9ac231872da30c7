// labels: unit
// The editor's action states by mode, row class, a locked object and a copied object, and its
// caption by mode.

#include "UOBLState.h"

#include <QtTest>

namespace {
// Returns the names of the actions that are on, in the order ActionStates gives them. Whether the
// save action is in the list at all goes out through saveListed, since a missing state and a state
// that is off look the same in the returned names.
QStringList onActions(TSmetaEditMode mode, const OBLState::TRowFacts &row, bool *saveListed) {
  QStringList on;
  *saveListed = false;
  for (const OBLState::TActionState &s : OBLState::ActionStates(mode, row)) {
    // Noted before the On test, so a save action that is listed but off still counts.
    if (s.Name == QLatin1String("acSaveSmeta"))
      *saveListed = true;
    if (s.On)
      on << s.Name;
  }
  return on;
}

// Expected on in each mode and for each row tested here, read-only and locked included.
const QStringList kAlways = {QStringLiteral("acInfoSmeta"),  QStringLiteral("acClose"),
                             QStringLiteral("acSmetaShort"), QStringLiteral("acSmetaSSR"),
                             QStringLiteral("acSmetaSSR2"),  QStringLiteral("acXLExport")};
// Added by limited and full editing alike, whatever the current row is: a locked object or no row
// at all takes none of them away.
const QStringList kEditingFree = {
    QStringLiteral("acNewSmeta"),     QStringLiteral("caAddObject"),
    QStringLiteral("caSaveToFile"),   QStringLiteral("caLoadFromFile"),
    QStringLiteral("acNetworks"),     QStringLiteral("acSmetaOptions"),
    QStringLiteral("acDocTemplates"), QStringLiteral("acDocParams")};
// Expected only when the row has an object and that object is not locked.
const QStringList kObjectActions = {QStringLiteral("acManualRecalc"), QStringLiteral("caEditObject"),
                                    QStringLiteral("caEditCoeff"), QStringLiteral("caListAddWork"),
                                    QStringLiteral("caListRelWork"), QStringLiteral("caSections")};
} // namespace

class tst_UOBLState : public QObject {
  Q_OBJECT
private slots:
  void actionStates_data();
  void actionStates();
  void caption_data();
  void caption();
};

void tst_UOBLState::actionStates_data() {
  QTest::addColumn<int>("mode");
  QTest::addColumn<QString>("cls");
  QTest::addColumn<bool>("hasObject");
  QTest::addColumn<bool>("locked");
  QTest::addColumn<bool>("copied");
  QTest::addColumn<QStringList>("on");
  const QStringList editFree = kEditingFree + kAlways;
  const QStringList freeObject = editFree + kObjectActions + QStringList{"caCopyObject"};
  // A copied object is at hand, yet caPasteObject stays off: the read-only mode outweighs the
  // copy.
  QTest::newRow("read-only, object, copy") << int(semReadOnly) << "O" << true << false << true
                                           << kAlways;
  QTest::newRow("read-only, locked work") << int(semReadOnly) << "WA" << true << true << false
                                          << kAlways;
  // Both editing modes expect the same actions to be on; they differ only in whether the save
  // action is listed, which actionStates() checks from the mode.
  for (int mode : {int(semLimited), int(semEdit)}) {
    const QString m = mode == semEdit ? QStringLiteral("edit") : QStringLiteral("limited");
    QTest::newRow(qPrintable(m + ", object row")) << mode << "O" << true << false << false
                                                  << freeObject;
    QTest::newRow(qPrintable(m + ", additional work"))
        << mode << "WA" << true << false << false << freeObject + QStringList{"caAddWork"};
    QTest::newRow(qPrintable(m + ", related work, copy"))
        << mode << "WS" << true << false << true
        << freeObject + QStringList{"caRelWork", "caPasteObject"};
    // The lock takes away kObjectActions and caAddWork, which the same class has when unlocked,
    // but copying the object stays possible.
    QTest::newRow(qPrintable(m + ", locked object's work"))
        << mode << "WA" << true << true << false << editFree + QStringList{"caCopyObject"};
    // Pasting needs no current row, only a copy; copying needs an object, so caCopyObject is gone.
    QTest::newRow(qPrintable(m + ", no row, copy"))
        << mode << "" << false << false << true << editFree + QStringList{"caPasteObject"};
  }
}

void tst_UOBLState::actionStates() {
  QFETCH(int, mode);
  QFETCH(QString, cls);
  QFETCH(bool, hasObject);
  QFETCH(bool, locked);
  QFETCH(bool, copied);
  QFETCH(QStringList, on);
  bool saveListed = false;
  QStringList got =
      onActions(TSmetaEditMode(mode), {cls, hasObject, locked, copied}, &saveListed);
  // Every action of the table has a state, the save action only where the mode fixes it.
  QCOMPARE(OBLState::ActionStates(TSmetaEditMode(mode), {cls, hasObject, locked, copied}).size(),
           OBLState::ActionNames().size() - (mode == semEdit ? 1 : 0));
  QCOMPARE(saveListed, mode != semEdit);
  // Both lists are sorted so that only membership counts, not the table's order; a name listed
  // twice would still fail the comparison.
  got.sort();
  on.sort();
  QCOMPARE(got, on);
}

void tst_UOBLState::caption_data() {
  QTest::addColumn<int>("mode");
  QTest::addColumn<bool>("hasEntry");
  QTest::addColumn<QString>("caption");
  QTest::newRow("edit") << int(semEdit) << true << "Смета 1 (дата расчета : 15.01.2025)";
  QTest::newRow("limited") << int(semLimited) << true
                           << "Смета 1 (дата расчета : 15.01.2025) [ограниченное редактирование]";
  // The name "Смета 1" is passed here too, so this row shows that without an entry the name is not
  // used and "Без имени" takes its place.
  QTest::newRow("read-only, no entry")
      << int(semReadOnly) << false << "Без имени (дата расчета : 15.01.2025) [только для чтения]";
}

void tst_UOBLState::caption() {
  QFETCH(int, mode);
  QFETCH(bool, hasEntry);
  QFETCH(QString, caption);
  TDate date = 0;
  QVERIFY(TextFormat::tryEncodeDate(2025, 1, 15, &date));
  VDate d;
  d.VSet(date);
  QCOMPARE(OBLState::Caption(hasEntry, QStringLiteral("Смета 1"), d, TSmetaEditMode(mode)),
           caption);
}

TESVAR_TEST_MAIN(tst_UOBLState)
#include "tst_UOBLState.moc"
