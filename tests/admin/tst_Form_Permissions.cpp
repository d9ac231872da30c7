// labels: gui net
// The privileges editor through its real widgets against our web API server's privilege list:
// the account's string ticks exactly its ids ("[12]" ticks neither 1 nor 2), saving writes the
// ticked ids in the list's order and drops those the list no longer has, the tick commands
// (double-click, Enter, Space, all, none), cancelling, and a list that cannot be read (nothing
// can be saved then).

#include "MemTable.h"
#include "UsersTestSupport.h"

#include <QLabel>

using namespace UsersTest;

class tst_Form_Permissions : public QObject, UsersTest::TFixture {
  Q_OBJECT

  TUser account(const QString &perm) {
    TUser u;
    u.ID = 11;
    u.FIO = QStringLiteral("Кузнецова Ольга Игоревна");
    u.PERM_Str = perm;
    return u;
  }
  static int rowOfID(TPerm &p, int id) {
    TMemTable *t = p.MPerm;
    for (int r = 0; r < t->RecordCount(); ++r)
      if (t->CellValue(r, t->FindFieldIndex(QStringLiteral("ID"))).toInt() == id)
        return r;
    return -1;
  }
  static int textColumn(TPerm &p) { return p.MPerm->FindFieldIndex(QStringLiteral("TEXT")); }

private slots:
  void initTestCase() { Start(); }
  void init() { Enter(); }
  void cleanup() { Leave(); }

  void ticksFollowTheString_data();
  void ticksFollowTheString();
  void tickCommands();
  void cancelLeavesTheAccount();
  void listThatCannotBeRead();
};

void tst_Form_Permissions::ticksFollowTheString_data() {
  QTest::addColumn<QString>("perm");
  QTest::addColumn<QStringList>("ticked");
  QTest::addColumn<QString>("saved");
  QTest::newRow("two of the list") << "[1][3]" << QStringList{"1", "3"} << "[1][3]";
  QTest::newRow("out of order") << "[7][2]" << QStringList{"2", "7"} << "[2][7]";
  QTest::newRow("12 is neither 1 nor 2") << "[12]" << QStringList{} << "";
  QTest::newRow("an id the list no longer has") << "[3][99]" << QStringList{"3"} << "[3]";
  QTest::newRow("none") << "" << QStringList{} << "";
}

void tst_Form_Permissions::ticksFollowTheString() {
  QFETCH(QString, perm);
  QFETCH(QStringList, ticked);
  QFETCH(QString, saved);
  TEditorDriver driver;
  QStringList seen;
  QString fio;
  driver.perm = [&](TPerm &p) {
    fio = p.lblFIO->text();
    for (const QString &t : ticks(p))
      if (t.endsWith(QLatin1String(":1")))
        seen << t.section(u':', 0, 0);
    QCOMPARE(p.MPerm->RecordCount(), 8);
    QTest::mouseClick(p.btnSave, Qt::LeftButton);
  };
  TPerm dialog;
  TUser result;
  dialog.EditPermissions(account(perm), options.get(), result);
  QCOMPARE(seen, ticked);
  QCOMPARE(fio, QStringLiteral("Кузнецова Ольга Игоревна"));
  QCOMPARE(result.OpResult, rOk);
  QCOMPARE(result.PERM_Str, saved);
  QCOMPARE(result.ID, 11);
  // The dialog only reads the list: nothing is written.
  QVERIFY(control->RequestsOf(QStringLiteral("update_user_permissions")).isEmpty());
}

void tst_Form_Permissions::tickCommands() {
  TEditorDriver driver;
  QStringList afterAll, afterNone;
  int focusedAfterSave = -1;
  driver.perm = [&](TPerm &p) {
    const int text = textColumn(p);
    // Double-click ticks 5; Enter and Space on the focused row tick 2, then untick it.
    doubleClickRow(p.Grid, rowOfID(p, 5), text);
    clickRow(p.Grid, rowOfID(p, 2), text);
    QTest::keyClick(p.Grid, Qt::Key_Space);
    QCOMPARE(p.GetPermString(), QStringLiteral("[2][5]"));
    // The string is built without losing the focused row.
    QCOMPARE(p.MPerm->Row(), rowOfID(p, 2));
    QTest::keyClick(p.Grid, Qt::Key_Return);
    QCOMPARE(p.GetPermString(), QStringLiteral("[5]"));
    QTest::mouseClick(p.btnCheckAll, Qt::LeftButton);
    afterAll = ticks(p);
    QTest::mouseClick(p.btnUncheckAll, Qt::LeftButton);
    afterNone = ticks(p);
    doubleClickRow(p.Grid, rowOfID(p, 5), text);
    clickRow(p.Grid, rowOfID(p, 8), text);
    QTest::keyClick(p.Grid, Qt::Key_Enter);
    focusedAfterSave = rowOfID(p, 8);
    QTest::mouseClick(p.btnSave, Qt::LeftButton);
  };
  TPerm perm;
  TUser result;
  perm.EditPermissions(account(QString()), options.get(), result);
  QCOMPARE(afterAll.size(), 8);
  for (const QString &t : afterAll)
    QVERIFY2(t.endsWith(QLatin1String(":1")), qPrintable(t));
  for (const QString &t : afterNone)
    QVERIFY2(t.endsWith(QLatin1String(":0")), qPrintable(t));
  QVERIFY(focusedAfterSave >= 0);
  QCOMPARE(result.OpResult, rOk);
  QCOMPARE(result.PERM_Str, QStringLiteral("[5][8]"));
}

void tst_Form_Permissions::cancelLeavesTheAccount() {
  TEditorDriver driver;
  driver.perm = [&](TPerm &p) {
    QTest::mouseClick(p.btnCheckAll, Qt::LeftButton);
    QTest::mouseClick(p.btnClose, Qt::LeftButton);
  };
  TPerm perm;
  TUser result;
  result.PERM_Str = QStringLiteral("garbage");
  perm.EditPermissions(account(QStringLiteral("[1][3]")), options.get(), result);
  QCOMPARE(result.OpResult, rCancel);
  QCOMPARE(result.PERM_Str, QStringLiteral("[1][3]"));
  QCOMPARE(result.ID, 11);
}

void tst_Form_Permissions::listThatCannotBeRead() {
  QVERIFY(control->Fault(QStringLiteral("get_permissions_list"), QStringLiteral("result"),
                         QStringLiteral("404"), QStringLiteral("Сбой")));
  PromptScript script;
  script.expectButton(QStringLiteral("Ошибка получения списка привилегий"), bOk);
  TEditorDriver driver;
  bool emptyShown = false, saveOffered = true;
  driver.perm = [&](TPerm &p) {
    emptyShown = p.MPerm->IsEmpty() && p.lblEmpty->isVisible();
    saveOffered = p.btnSave->isEnabled();
    QTest::mouseClick(p.btnSave, Qt::LeftButton);
    QTest::mouseClick(p.btnClose, Qt::LeftButton);
  };
  TPerm perm;
  TUser result;
  perm.EditPermissions(account(QStringLiteral("[1][3]")), options.get(), result);
  QVERIFY2(script.done(), qPrintable(script.report()));
  QVERIFY(emptyShown);
  // Saving an unread list would take every privilege of the account away.
  QVERIFY(!saveOffered);
  QCOMPARE(result.OpResult, rCancel);
  QCOMPARE(result.PERM_Str, QStringLiteral("[1][3]"));
}

TESVAR_TEST_MAIN(tst_Form_Permissions)
#include "tst_Form_Permissions.moc"
