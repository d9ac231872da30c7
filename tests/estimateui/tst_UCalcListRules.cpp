// labels: unit
// The calculations window's decisions without a window: the action states by role of the user
// on the focused row and by the windows registered, and the opening mode by rights and lock.

#include "UCalcListRules.h"

#include <QtTest>

using namespace CalcListRules;

// Qt Test stores the values of a data column as meta-types, so TOpenMode must be declared before
// addColumn and QFETCH use it. The macro belongs at global scope, outside the unnamed namespace
// below.
Q_DECLARE_METATYPE(CalcListRules::TOpenMode)

namespace {
// Captions are collected in the order of TAction, and comparing string lists is sensitive to
// order. An expected list must therefore follow the enum: parameters of the calculation before
// Permissions, OpenSmeta last.
QStringList onActions(const TActionStates &s) {
  QStringList on;
  for (int i = 0; i < ActionCount; ++i)
    if (s[std::size_t(i)])
      on << Caption(TAction(i));
  return on;
}
// A flag added to TWindows would keep its default here until this list is extended.
const TWindows kAllWindows{true, true, true, true};
} // namespace

// Qt Test runs each slot once per row of the slot with the same name plus _data. The rules are
// called directly with plain structs, so no window or database is set up.
class tst_UCalcListRules : public QObject {
  Q_OBJECT
private slots:
  void actionStates_data() {
    QTest::addColumn<int>("row");
    QTest::addColumn<bool>("calcView");
    QTest::addColumn<bool>("calcEdit");
    QTest::addColumn<bool>("entryView");
    QTest::addColumn<bool>("entryEdit");
    QTest::addColumn<bool>("windows");
    QTest::addColumn<QStringList>("on");
    const QString nc = Caption(TAction::NewCalc), cp = Caption(TAction::CalcParams),
                  nn = Caption(TAction::NotNorm), pr = Caption(TAction::Permissions),
                  ns = Caption(TAction::NewSmeta), sp = Caption(TAction::SmetaParams),
                  op = Caption(TAction::OpenSmeta);
    const int calc = int(TRowKind::Calc), node = int(TRowKind::Node),
              entry = int(TRowKind::Entry), none = int(TRowKind::None);
    // The test always sets FilterChosen, so NewCalc stays on even with no row and no rights.
    QTest::newRow("no row") << none << false << false << false << false << true
                            << QStringList{nc};
    QTest::newRow("owner on calculation")
        << calc << true << true << false << false << true << QStringList{nc, cp, nn, pr, ns};
    QTest::newRow("owner on node") << node << true << true << false << false << true
                                   << QStringList{nc, cp, nn, pr, ns};
    QTest::newRow("owner on entry")
        << entry << true << true << true << true << true << QStringList{nc, cp, nn, pr, ns, sp, op};
    // Permissions needs an edit right on either level: here the entry's is enough, while on a
    // calculation row the calculation's is. NotNorm and NewSmeta go out because they follow the
    // calculation's edit right.
    QTest::newRow("editor of the entry only")
        << entry << true << false << true << true << true << QStringList{nc, cp, pr, sp, op};
    QTest::newRow("viewer") << entry << true << false << true << false << true
                            << QStringList{nc, cp, op};
    // Compared with the viewer above, only entryView changes, and only OpenSmeta drops out.
    QTest::newRow("viewer of the calculation, entry hidden")
        << entry << true << false << false << false << true << QStringList{nc, cp};
    QTest::newRow("stranger") << entry << false << false << false << false << true
                              << QStringList{nc};
    // OpenSmeta is the one action that depends on no registered window.
    QTest::newRow("owner, no window registered")
        << entry << true << true << true << true << false << QStringList{op};
  }
  void actionStates() {
    QFETCH(int, row);
    QFETCH(bool, calcView);
    QFETCH(bool, calcEdit);
    QFETCH(bool, entryView);
    QFETCH(bool, entryEdit);
    QFETCH(bool, windows);
    QFETCH(QStringList, on);
    TFocus f;
    f.FilterChosen = true;
    f.Row = TRowKind(row);
    f.Calc = {calcView, calcEdit};
    f.Entry = {entryView, entryEdit};
    QCOMPARE(onActions(ActionStates(f, windows ? kAllWindows : TWindows{})), on);
  }

  // Without a chosen filter there is nowhere to put a new calculation.
  void newCalcNeedsAFilter() {
    // FilterChosen keeps its default, which has to be false. All windows are registered, so the
    // filter alone can switch the action off.
    TFocus f;
    QVERIFY(!On(ActionStates(f, kAllWindows), TAction::NewCalc));
  }

  // Each window switches on only its own actions.
  void eachWindowItsActions_data() {
    // The number picks the TWindows flag in the test's conditional chain: 0 CalcPar, 1 Permission,
    // 2 NotNorm, 3 SmetaPar. Keep both in step.
    QTest::addColumn<int>("window");
    QTest::addColumn<QStringList>("on");
    QTest::newRow("calculation parameters")
        << 0 << QStringList{Caption(TAction::NewCalc), Caption(TAction::CalcParams),
                            Caption(TAction::OpenSmeta)};
    QTest::newRow("rights") << 1
                            << QStringList{Caption(TAction::Permissions), Caption(TAction::OpenSmeta)};
    QTest::newRow("expenses") << 2
                              << QStringList{Caption(TAction::NotNorm), Caption(TAction::OpenSmeta)};
    QTest::newRow("estimate parameters")
        << 3 << QStringList{Caption(TAction::NewSmeta), Caption(TAction::SmetaParams),
                            Caption(TAction::OpenSmeta)};
  }
  void eachWindowItsActions() {
    QFETCH(int, window);
    QFETCH(QStringList, on);
    // The conditional yields the member itself, so the assignment sets exactly one flag and the
    // others keep their defaults.
    TWindows w;
    (window == 0 ? w.CalcPar : window == 1 ? w.Permission : window == 2 ? w.NotNorm : w.SmetaPar) =
        true;
    // Full rights on an entry row leave the windows as the only thing that can switch an action
    // off.
    TFocus f{true, TRowKind::Entry, {true, true}, {true, true}};
    QCOMPARE(onActions(ActionStates(f, w)), on);
  }

  void openMode_data() {
    QTest::addColumn<bool>("view");
    QTest::addColumn<bool>("edit");
    QTest::addColumn<bool>("lockTaken");
    QTest::addColumn<TOpenMode>("mode");
    QTest::addColumn<int>("lockTries");
    QTest::newRow("edit, lock taken") << true << true << true << TOpenMode::Edit << 1;
    QTest::newRow("edit, lock held or unreadable") << true << true << false << TOpenMode::Limited << 1;
    // The edit right alone decides here; the view right is not required first.
    QTest::newRow("edit right without the view right") << false << true << true << TOpenMode::Edit
                                                        << 1;
    // The lock would succeed, yet zero tries are expected, so View comes from the rights and not
    // from a failed lock.
    QTest::newRow("view only") << true << false << true << TOpenMode::View << 0;
    QTest::newRow("no right") << false << false << true << TOpenMode::None << 0;
  }
  void openMode() {
    QFETCH(bool, view);
    QFETCH(bool, edit);
    QFETCH(bool, lockTaken);
    QFETCH(TOpenMode, mode);
    QFETCH(int, lockTries);
    // The callback counts its calls by reference, which also catches a lock requested twice.
    int tries = 0;
    QCOMPARE(OpenMode({view, edit},
                      [&] {
                        ++tries;
                        return lockTaken;
                      }),
             mode);
    // The lock is never taken for a user who may not edit.
    QCOMPARE(tries, lockTries);
  }
};

TESVAR_TEST_MAIN(tst_UCalcListRules)
#include "tst_UCalcListRules.moc"
