// labels: gui net
// The workplaces window through its real widgets against our web API server, every prompt
// answered by the script, this computer's identity fixed: the list and the users that may be
// allowed (never a local administrator); registering this computer (and a cancelled or empty
// name sending nothing); a computer already listed refused without a request; moving a
// workplace onto this computer keeping its id and users; blocking with a reason or none,
// unblocking with today's note, a global block refused both ways; the allowed users saved
// (nobody ticked included, and the row keeping the new list when the server refuses); a
// failed first read closing the window; the main window's button.

#include "Form_MainF.h"
#include "Form_WP.h"
#include "MemTable.h"
#include "OrgWindowsTestSupport.h"
#include "PromptScript.h"
#include "UChild_List.h"

#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTableView>

using namespace OrgWindowsTest;

namespace {
// The prompt texts are given to the PromptScript, which has to meet them when the window asks.
const QString kAlready = QStringLiteral("Данное рабочее место уже зарегистрировано в системе");
const QString kNameLabel = QStringLiteral("Укажите наименование рабочего места:");
const QString kReasonLabel = QStringLiteral("Укажите причину блокировки:");
// One button, btnBlock, carries either of these captions, so its text tells which of the two
// actions the window offers for the focused workplace.
const QString kBlock = QStringLiteral("Блокировать рабочее место");
const QString kUnblock = QStringLiteral("Снять блокировку");

// The demo organisation's first workplace as the server's data holds it.
TJSON workplace(const QString &id, const QString &state, const QString &mac, const QString &users) {
  TJSON r = TJSON::object();
  // The id is appended to NAME, HW_KEY and LOC_IP, which keeps the records apart: id 1 gives an
  // address ending in 21, id 2 one ending in 22. USERS is a row of bracketed ids such as [10][11],
  // and an empty text when nobody is allowed. ID_CLIENT matches the organisation that openWindow()
  // asks for.
  const QList<QPair<QString, QString>> pairs = {
      {QStringLiteral("ID"), id},
      {QStringLiteral("ID_CLIENT"), QStringLiteral("27")},
      {QStringLiteral("NAME"), QStringLiteral("Место ") + id},
      {QStringLiteral("MAC"), mac},
      {QStringLiteral("HW_KEY"), QStringLiteral("SEVER-PC0") + id},
      {QStringLiteral("LOC_IP"), QStringLiteral("192.168.10.2") + id},
      {QStringLiteral("STATE"), state},
      {QStringLiteral("MESSAGE"), QString()},
      {QStringLiteral("USERS"), users},
      {QStringLiteral("UPD_USER"), QStringLiteral("10")},
      {QStringLiteral("ACT_DATE"), QStringLiteral("2024-02-01")}};
  for (const auto &p : pairs)
    Json::SetPair(r, p.first, p.second);
  return r;
}
} // namespace

// Opens a TWP window for organisation 27, works it with mouse and keys, and compares the window's
// tables with the server's records and the count of requests sent. The window holds two tables:
// MWP with the workplaces, and MCheck with the users offered, whose ticks are built from the USERS
// text of the focused workplace. Moving the focus therefore refills the ticks and the block
// button's caption, and many tests go to another row and back to start from a real focus change.
// Server data, faults and the fixed machine identity are set before the window opens when its
// first read should meet them.
class tst_Form_WP : public QObject, OrgWindowsTest::TFixture {
  Q_OBJECT

  QPointer<TWP> window;

  // The window as the main window opens it; no prompt may come.
  void openWindow() {
    // The script expects nothing and exists before the window does, so that a prompt during the
    // first read is reported together with the log.
    PromptScript quiet;
    window = new TWP();
    window->EditWP(27);
    QVERIFY2(quiet.done(), qPrintable(quiet.report() + u'\n' + logText()));
    // The pointer is null if the window closed and freed itself while opening, and the helpers
    // below would then work on nothing.
    QVERIFY(window);
  }

  // The grid row of a workplace; -1 when it is not listed.
  int rowOf(TMemTable &t, int id) { return t.FindRow({QStringLiteral("ID")}, {id}); }

  // Clicks a workplace in the grid, as the administrator does.
  void focusWorkplace(int id) {
    const int row = rowOf(window->MWP, id);
    QVERIFY2(row >= 0, qPrintable(QStringLiteral("workplace %1 is not listed").arg(id)));
    const int column = window->MWP.FindFieldIndex(QStringLiteral("NAME"));
    const QModelIndex index = window->Grid->model()->index(row, column);
    // Item views take mouse events on their viewport, so the click goes there, at the centre of
    // the cell in viewport coordinates.
    QTest::mouseClick(window->Grid->viewport(), Qt::LeftButton, {},
                      window->Grid->visualRect(index).center());
    QCOMPARE(focusedId(), id);
  }
  // MWP is asked for a current row first, and -1 stands for none, a value that no workplace of
  // these tests has.
  int focusedId() {
    return window->MWP.HasRow() ? window->MWP.FieldByName(QStringLiteral("ID")).AsInteger() : -1;
  }

  // Double-clicks a user of the tick list.
  void toggleUser(int id) {
    const int row = rowOf(window->MCheck, id);
    QVERIFY2(row >= 0, qPrintable(QStringLiteral("user %1 is not offered").arg(id)));
    const int column = window->MCheck.FindFieldIndex(QStringLiteral("FIO"));
    const QRect rect =
        window->CheckGrid->visualRect(window->CheckGrid->model()->index(row, column));
    // The tick is not checked here, because some tests use this helper to show that a double-click
    // changes nothing.
    QTest::mouseDClick(window->CheckGrid->viewport(), Qt::LeftButton, {}, rect.center());
  }

  // The users offered, each "id" or "id+" when ticked, in list order.
  QString ticks() {
    // Gives one text to compare, for example "11+ 12 13" when three users are offered and just the
    // first is ticked. It shows ticks and order at once.
    QStringList out;
    TMemTable &t = window->MCheck;
    const int id = t.FindFieldIndex(QStringLiteral("ID"));
    const int flag = t.FindFieldIndex(QStringLiteral("FLAG"));
    for (int r = 0; r < t.RecordCount(); ++r)
      out << t.CellValue(r, id).toString() +
                 (t.CellValue(r, flag).toBool() ? QStringLiteral("+") : QString());
    return out.join(u' ');
  }

  // One workplace of the organisation's in the server's state, the other as the data has it.
  void serverHolds(const TJSON &first) {
    // Called before the window opens, so that the first read finds these records. The second
    // workplace gives a test somewhere to move the focus before it comes back to the first.
    TJSON all = TJSON::array();
    all.push_back(first);
    all.push_back(workplace(QStringLiteral("2"), QStringLiteral("0"),
                            QStringLiteral("00-1A-2B-3C-4D-02"), QStringLiteral("[12]")));
    SetState(QStringLiteral("workplaces"), all);
  }

private slots:
  void initTestCase() { Start(); }
  void init() { Enter(); }
  void cleanup() {
    // A window that has closed itself leaves a null pointer here, and the delete does nothing.
    // Otherwise the window must be gone before Leave().
    delete window.data();
    Leave();
  }

  void listAndUsersAllowed();
  void registerThisComputer_data();
  void registerThisComputer();
  void thisComputerListedIsRefused_data();
  void thisComputerListedIsRefused();
  void replaceKeepsIdAndUsers();
  void block_data();
  void block();
  void unblockNotesToday();
  void globalBlockRefused_data();
  void globalBlockRefused();
  void allowedUsersSaved_data();
  void allowedUsersSaved();
  void cancelKeepsTicksUntilFocusMoves();
  void spaceTurnsOverTheCurrentUser();
  void opensOnTheScreen();
  void failedReadClosesWindow();
  void mainWindowButtonOpensOneWindow();
};

void tst_Form_WP::listAndUsersAllowed() {
  OPEN_WINDOW();
  // Three is the number of workplaces the server holds at the start of a case. The registration
  // test counts up from the same number.
  QCOMPARE(window->MWP.RecordCount(), 3);
  QVERIFY(!window->lblEmpty->isVisible());
  const QAbstractItemModel *m = window->Grid->model();
  QCOMPARE(m->headerData(window->MWP.FindFieldIndex(QStringLiteral("LOC_IP")), Qt::Horizontal)
               .toString(),
           QStringLiteral("Локальный  IP адрес"));
  // The local administrator (user 10) is never offered, also where the workplace lists him.
  focusWorkplace(1);
  QCOMPARE(window->lblWP->text(),
           QStringLiteral("[192.168.10.21] Рабочее место главного инженера"));
  // The user with the plus is the one of this workplace's list who may be offered; the others are
  // offered without a tick.
  QCOMPARE(ticks(), QStringLiteral("11+ 12 13 14 15"));
  QCOMPARE(window->btnBlock->text(), kBlock);
  focusWorkplace(2);
  QCOMPARE(ticks(), QStringLiteral("11 12+ 13 14 15"));
  // A workplace blocked locally offers unblocking; nobody is listed there.
  focusWorkplace(3);
  QCOMPARE(window->btnBlock->text(), kUnblock);
  QCOMPARE(ticks(), QStringLiteral("11 12 13 14 15"));
  // Browse mode: the ticks are only shown.
  QVERIFY(!window->CheckGrid->isEnabled());
  // The four checks together describe browse mode: the tick list is locked, editing can be
  // started, and there is nothing yet to save or cancel.
  QVERIFY(window->btnEditPerm->isEnabled());
  QVERIFY(!window->btnSavePerm->isEnabled());
  QVERIFY(!window->btnCancelPerm->isEnabled());
}

// The name is trimmed before it is judged, so three blanks accepted with OK count as no name, just
// like a cancelled prompt.
void tst_Form_WP::registerThisComputer_data() {
  QTest::addColumn<bool>("accepted");
  QTest::addColumn<QString>("typed");
  QTest::addColumn<QString>("stored"); // the new workplace's name; empty: none registered
  QTest::newRow("named") << true << QStringLiteral("Кабинет \"Сметчика\" № 3")
                         << QStringLiteral("Кабинет \"Сметчика\" № 3");
  QTest::newRow("blanks trimmed") << true << QStringLiteral("  Отдел 'А'  ")
                                  << QStringLiteral("Отдел 'А'");
  QTest::newRow("cancelled") << false << QStringLiteral("Отдел") << QString();
  QTest::newRow("empty name") << true << QStringLiteral("   ") << QString();
}

void tst_Form_WP::registerThisComputer() {
  QFETCH(bool, accepted);
  QFETCH(QString, typed);
  QFETCH(QString, stored);
  // Counted on the server before the window opens, so the result does not depend on what the
  // window shows.
  const int before = int(control->State(QStringLiteral("workplaces")).size());
  OPEN_WINDOW();
  PromptScript script;
  script.expectText(TPromptKind::Text, kNameLabel, typed, accepted);
  QTest::mouseClick(window->btnRegister, Qt::LeftButton);
  QVERIFY2(script.done(), qPrintable(script.report() + u'\n' + logText()));
  QCOMPARE(script.seen().first().Caption, QStringLiteral("Наименование рабочего места..."));

  const TJSON all = control->State(QStringLiteral("workplaces"));
  if (stored.isEmpty()) {
    // Checked by the number of requests as well as by the records, since a request that the server
    // turned down would leave the records unchanged too.
    QCOMPARE(control->Sent(QStringLiteral("add_client_workplaces")), 0);
    QCOMPARE(int(all.size()), before);
    QCOMPARE(window->MWP.RecordCount(), 3);
    return;
  }
  QCOMPARE(int(all.size()), before + 1);
  // The server appends the new workplace, so it is the last record.
  const TJSON &added = all.back();
  QCOMPARE(Pair(added, QStringLiteral("NAME")), stored);
  QCOMPARE(Pair(added, QStringLiteral("ID_CLIENT")), QStringLiteral("27"));
  QCOMPARE(Pair(added, QStringLiteral("MAC")), kMAC);
  QCOMPARE(Pair(added, QStringLiteral("LOC_IP")), kLocalIP);
  // The computer's name is derived from its local address, here and in the window, so the expected
  // value is not a fixed text.
  QCOMPARE(Pair(added, QStringLiteral("HW_KEY")), IPAddrToHostName(kLocalIP));
  // A new workplace starts in state 0 with the matching note, and is not active at once.
  QCOMPARE(Pair(added, QStringLiteral("STATE")), QStringLiteral("0"));
  QCOMPARE(Pair(added, QStringLiteral("MESSAGE")), QStringLiteral("не активировано"));
  QCOMPARE(Pair(added, QStringLiteral("UPD_USER")), QString::number(kAdminUser));
  QCOMPARE(Pair(added, QStringLiteral("ACT_DATE")), Today(QStringLiteral("ymd")));
  // The list is read again and shows it.
  QCOMPARE(window->MWP.RecordCount(), 4);
  // Found by the MAC, the field that identifies this computer, since the test does not know the id
  // that the server gave the new record.
  QVERIFY(window->MWP.FindRow({QStringLiteral("MAC")}, {kMAC}) >= 0);
  QVERIFY(window->Grid->hasFocus());
}

// The column holds the object name of the button, so one test body can press either command
// through findChild.
void tst_Form_WP::thisComputerListedIsRefused_data() {
  QTest::addColumn<QString>("command");
  QTest::newRow("register") << QStringLiteral("btnRegister");
  QTest::newRow("replace") << QStringLiteral("btnReplace");
}

void tst_Form_WP::thisComputerListedIsRefused() {
  QFETCH(QString, command);
  // This computer is the second workplace of the demo organisation.
  FixMachine(QByteArray::fromHex("001A2B3C4D02"));
  OPEN_WINDOW();
  // The focus is on workplace 1 while the match is workplace 2, so the whole list has to be
  // searched and not the focused row alone.
  focusWorkplace(1);
  PromptScript script;
  script.expectButton(kAlready, bOk);
  QTest::mouseClick(window->findChild<QPushButton *>(command), Qt::LeftButton);
  QVERIFY2(script.done(), qPrintable(script.report()));
  QCOMPARE(script.seen().first().MsgType, int(mAttention));
  QCOMPARE(control->Sent(QStringLiteral("add_client_workplaces")), 0);
  // Registering sends one kind of request and replacing the other. Both are counted for either
  // button.
  QCOMPARE(control->Sent(QStringLiteral("udp_client_workplaces")), 0);
  QCOMPARE(Pair(control->Record(QStringLiteral("workplaces"), QStringLiteral("1")),
                QStringLiteral("MAC")),
           QStringLiteral("00-1A-2B-3C-4D-01"));
}

void tst_Form_WP::replaceKeepsIdAndUsers() {
  // A workplace blocked locally, with a note, is moved onto this computer.
  TJSON first = workplace(QStringLiteral("1"), QStringLiteral("2"),
                          QStringLiteral("00-1A-2B-3C-4D-01"), QStringLiteral("[10][11]"));
  // Overwrites the empty note of the pattern record, so that the test can see the old note being
  // replaced.
  Json::SetPair(first, QStringLiteral("MESSAGE"), QStringLiteral("Старый компьютер"));
  serverHolds(first);
  OPEN_WINDOW();
  // Going to another row first makes the arrival on workplace 1 a real focus change, whichever row
  // was current when the window opened.
  focusWorkplace(2);
  focusWorkplace(1);
  QCOMPARE(window->btnBlock->text(), kUnblock);
  PromptScript script;
  script.expectText(TPromptKind::Text, kNameLabel, QStringLiteral("Новый компьютер «ГИП»"));
  QTest::mouseClick(window->btnReplace, Qt::LeftButton);
  QVERIFY2(script.done(), qPrintable(script.report() + u'\n' + logText()));

  const TJSON all = control->State(QStringLiteral("workplaces"));
  QCOMPARE(int(all.size()), 2);
  // Looked up by the old id: the record must be changed in place, and the count of 2 above shows
  // that none was added.
  const TJSON moved = control->Record(QStringLiteral("workplaces"), QStringLiteral("1"));
  QCOMPARE(Pair(moved, QStringLiteral("NAME")), QStringLiteral("Новый компьютер «ГИП»"));
  QCOMPARE(Pair(moved, QStringLiteral("MAC")), kMAC);
  QCOMPARE(Pair(moved, QStringLiteral("LOC_IP")), kLocalIP);
  QCOMPARE(Pair(moved, QStringLiteral("HW_KEY")), IPAddrToHostName(kLocalIP));
  // The list comes back whole, the local administrator 10 included. Only saving the ticks leaves
  // him out.
  QCOMPARE(Pair(moved, QStringLiteral("USERS")), QStringLiteral("[10][11]"));
  // The local block does not move along: state 2 becomes 0 and the old note gives way to the one
  // for a workplace not yet activated.
  QCOMPARE(Pair(moved, QStringLiteral("STATE")), QStringLiteral("0"));
  QCOMPARE(Pair(moved, QStringLiteral("MESSAGE")), QStringLiteral("не активировано"));
  QCOMPARE(Pair(moved, QStringLiteral("ACT_DATE")), Today(QStringLiteral("ymd")));
  QCOMPARE(Pair(moved, QStringLiteral("UPD_USER")), QString::number(kAdminUser));
  // Read again, still focused, the caption following its new state.
  QCOMPARE(window->MWP.FieldByName(QStringLiteral("MAC")).AsString(), kMAC);
  // The list was read anew, so the focus had to be put back by the workplace's id.
  QCOMPARE(focusedId(), 1);
  QCOMPARE(window->btnBlock->text(), kBlock);
}

// Cancelling the reason does not cancel the block. The workplace is blocked all the same, the
// typed text is dropped and the note stays empty.
void tst_Form_WP::block_data() {
  QTest::addColumn<bool>("accepted");
  QTest::addColumn<QString>("typed");
  QTest::addColumn<QString>("reason");
  QTest::newRow("reason given") << true << QStringLiteral("Списан, \"ключ\" утерян")
                                << QStringLiteral("Списан, \"ключ\" утерян");
  QTest::newRow("reason cancelled") << false << QStringLiteral("не дойдёт") << QString();
}

void tst_Form_WP::block() {
  QFETCH(bool, accepted);
  QFETCH(QString, typed);
  QFETCH(QString, reason);
  OPEN_WINDOW();
  focusWorkplace(2);
  focusWorkplace(1);
  PromptScript script;
  script.expectText(TPromptKind::Text, kReasonLabel, typed, accepted);
  QTest::mouseClick(window->btnBlock, Qt::LeftButton);
  QVERIFY2(script.done(), qPrintable(script.report() + u'\n' + logText()));
  QCOMPARE(script.seen().first().Caption, QStringLiteral("Причина блокировки"));

  // State and note change, while the users and the MAC must come through the update as they were.
  const TJSON blocked = control->Record(QStringLiteral("workplaces"), QStringLiteral("1"));
  QCOMPARE(Pair(blocked, QStringLiteral("STATE")), QStringLiteral("2"));
  QCOMPARE(Pair(blocked, QStringLiteral("MESSAGE")), reason);
  QCOMPARE(Pair(blocked, QStringLiteral("USERS")), QStringLiteral("[10][11]"));
  QCOMPARE(Pair(blocked, QStringLiteral("MAC")), QStringLiteral("00-1A-2B-3C-4D-01"));
  QCOMPARE(focusedId(), 1);
  QCOMPARE(window->btnBlock->text(), kUnblock);
}

void tst_Form_WP::unblockNotesToday() {
  serverHolds(workplace(QStringLiteral("1"), QStringLiteral("2"),
                        QStringLiteral("00-1A-2B-3C-4D-01"), QStringLiteral("[11]")));
  OPEN_WINDOW();
  focusWorkplace(2);
  focusWorkplace(1);
  QCOMPARE(window->btnBlock->text(), kUnblock);
  // An empty script: unlike blocking, lifting the block must not ask for anything.
  PromptScript script; // no question is asked
  QTest::mouseClick(window->btnBlock, Qt::LeftButton);
  QVERIFY2(script.done(), qPrintable(script.report() + u'\n' + logText()));

  const TJSON unblocked = control->Record(QStringLiteral("workplaces"), QStringLiteral("1"));
  QCOMPARE(Pair(unblocked, QStringLiteral("STATE")), QStringLiteral("1"));
  // The note is a fixed text followed by the day in day-month-year order, while ACT_DATE is
  // checked elsewhere with the year first.
  QCOMPARE(Pair(unblocked, QStringLiteral("MESSAGE")),
           QStringLiteral("Блокировка отменена ") + Today(QStringLiteral("dmy")));
  QCOMPARE(focusedId(), 1);
  QCOMPARE(window->btnBlock->text(), kBlock);
}

void tst_Form_WP::globalBlockRefused_data() {
  QTest::addColumn<QString>("serverState");
  QTest::addColumn<QString>("caption");
  QTest::addColumn<QString>("refusal");
  QTest::newRow("unblock") << QStringLiteral("3") << kUnblock
                           << QStringLiteral("Глобальная блокировка может быть снята только "
                                             "глобальным администратором информационной системы");
  // The row turns globally blocked under a caption that still offers blocking (its row written
  // in place, without the focus moving).
  QTest::newRow("block") << QStringLiteral("1") << kBlock
                         << QStringLiteral("Рабочее место заблокировано глобальным "
                                           "администратором информационной системы");
}

// In the first row the server already holds state 3. In the second it holds 1, and only the
// window's table is changed, so the refusal must come from the row's state and not from the
// caption.
void tst_Form_WP::globalBlockRefused() {
  QFETCH(QString, serverState);
  QFETCH(QString, caption);
  QFETCH(QString, refusal);
  serverHolds(workplace(QStringLiteral("1"), serverState, QStringLiteral("00-1A-2B-3C-4D-01"),
                        QStringLiteral("[11]")));
  OPEN_WINDOW();
  focusWorkplace(2);
  focusWorkplace(1);
  // Writing the cell does not move the focus, so the caption stays at blocking. The comparison
  // after it makes sure of that before the click.
  if (serverState != QLatin1String("3"))
    window->MWP.SetCellValue(window->MWP.Row(), window->MWP.FindFieldIndex(QStringLiteral("STATE")),
                             3);
  QCOMPARE(window->btnBlock->text(), caption);
  PromptScript script;
  script.expectButton(refusal, bOk);
  QTest::mouseClick(window->btnBlock, Qt::LeftButton);
  QVERIFY2(script.done(), qPrintable(script.report()));
  QCOMPARE(script.seen().first().MsgType, int(mAttention));
  // The refusal is made in the window: no update goes out, and the server keeps the state it had.
  QCOMPARE(control->Sent(QStringLiteral("udp_client_workplaces")), 0);
  QCOMPARE(Pair(control->Record(QStringLiteral("workplaces"), QStringLiteral("1")),
                QStringLiteral("STATE")),
           serverState);
  // The caption follows the row's state again.
  QCOMPARE(window->btnBlock->text(), kUnblock);
}

// Each id in toggled is double-clicked once, which turns its tick over. Workplace 1 starts with
// [10][11], so turning over 12 and 13 gives [11][12][13], and turning over 11 leaves an empty
// list.
void tst_Form_WP::allowedUsersSaved_data() {
  QTest::addColumn<int>("workplaceId");
  QTest::addColumn<QList<int>>("toggled");
  QTest::addColumn<bool>("refused");
  QTest::addColumn<QString>("users");    // the list the window sends and keeps
  QTest::addColumn<QString>("onServer"); // the server's list afterwards
  // The local administrator (10) was listed but is not offered: the new list leaves him out.
  QTest::newRow("two more") << 1 << QList<int>{12, 13} << false << QStringLiteral("[11][12][13]")
                            << QStringLiteral("[11][12][13]");
  QTest::newRow("nobody ticked") << 1 << QList<int>{11} << false << QString() << QString();
  // Workplace 2 starts with [12]. User 13 is ticked before 11, yet the result is [11][12][13]: the
  // text follows the order of the list and not of the clicks.
  QTest::newRow("list order") << 2 << QList<int>{13, 11} << false << QStringLiteral("[11][12][13]")
                              << QStringLiteral("[11][12][13]");
  // The two expected columns part here: the window's row keeps the new list, while the server
  // still has the old one with user 10 in it.
  QTest::newRow("server refuses") << 1 << QList<int>{13} << true << QStringLiteral("[11][13]")
                                  << QStringLiteral("[10][11]");
}

void tst_Form_WP::allowedUsersSaved() {
  QFETCH(int, workplaceId);
  QFETCH(QList<int>, toggled);
  QFETCH(bool, refused);
  QFETCH(QString, users);
  QFETCH(QString, onServer);
  OPEN_WINDOW();
  // Starts on the other workplace, so that the one to be edited is entered by a change of focus
  // and its ticks are freshly built.
  focusWorkplace(workplaceId == 1 ? 2 : 1);
  focusWorkplace(workplaceId);

  QTest::mouseClick(window->btnEditPerm, Qt::LeftButton);
  // The workplace grid is locked while editing, so the focus cannot leave the row whose users are
  // being ticked. The commands that act on workplaces and the close button are locked with it.
  for (QWidget *w :
       {static_cast<QWidget *>(window->Grid), static_cast<QWidget *>(window->btnClose),
        static_cast<QWidget *>(window->btnBlock), static_cast<QWidget *>(window->btnReplace),
        static_cast<QWidget *>(window->btnRegister), static_cast<QWidget *>(window->btnEditPerm)})
    QVERIFY2(!w->isEnabled(), qPrintable(w->objectName()));
  for (QWidget *w :
       {static_cast<QWidget *>(window->CheckGrid), static_cast<QWidget *>(window->btnCancelPerm),
        static_cast<QWidget *>(window->btnSavePerm)})
    QVERIFY2(w->isEnabled(), qPrintable(w->objectName()));
  for (int id : toggled)
    toggleUser(id);

  // Set after the window is open and the ticks are made, so the fault meets the saving request.
  if (refused)
    QVERIFY(control->Fault(QStringLiteral("udp_client_workplaces"), QStringLiteral("result"),
                           QStringLiteral("500"), QStringLiteral("Сбой сервера")));
  PromptScript script;
  // Two boxes come in this order, first the server's own message and then the window's.
  if (refused)
    script.expectButton(QStringLiteral("Сбой сервера"), bOk)
        .expectButton(QStringLiteral("Ошибка обновления информации о рабочем месте на сервере"),
                      bOk);
  QTest::mouseClick(window->btnSavePerm, Qt::LeftButton);
  QVERIFY2(script.done(), qPrintable(script.report() + u'\n' + logText()));

  QCOMPARE(Pair(control->Record(QStringLiteral("workplaces"), QString::number(workplaceId)),
                QStringLiteral("USERS")),
           onServer);
  // Checked on the window's row separately from the server, because the two differ when the server
  // refuses.
  QCOMPARE(window->MWP.FieldByName(QStringLiteral("USERS")).AsString(), users);
  QCOMPARE(focusedId(), workplaceId);
  // Back in browse mode.
  QVERIFY(window->Grid->isEnabled());
  QVERIFY(window->btnEditPerm->isEnabled());
  QVERIFY(!window->CheckGrid->isEnabled());
  QVERIFY(!window->btnSavePerm->isEnabled());
}

void tst_Form_WP::cancelKeepsTicksUntilFocusMoves() {
  OPEN_WINDOW();
  focusWorkplace(2);
  focusWorkplace(1);
  QTest::mouseClick(window->btnEditPerm, Qt::LeftButton);
  toggleUser(12);
  QCOMPARE(ticks(), QStringLiteral("11+ 12+ 13 14 15"));
  QTest::mouseClick(window->btnCancelPerm, Qt::LeftButton);
  QVERIFY(!window->CheckGrid->isEnabled());
  QVERIFY(window->Grid->isEnabled());
  // Cancelling ends the editing mode but does not rebuild the list: the tick of user 12 is still
  // shown although it was not saved.
  QCOMPARE(ticks(), QStringLiteral("11+ 12+ 13 14 15"));
  // A double-click outside the editing mode changes nothing.
  window->CheckGrid->setEnabled(true);
  // The grid was enabled by hand because a disabled widget would not receive the double-click.
  // That leaves the window's own check of its mode as the thing under test.
  toggleUser(13);
  window->CheckGrid->setEnabled(false);
  QCOMPARE(ticks(), QStringLiteral("11+ 12+ 13 14 15"));
  QCOMPARE(control->Sent(QStringLiteral("udp_client_workplaces")), 0);
  // Leaving and coming back builds the ticks again from the stored USERS, and the unsaved tick of
  // user 12 is gone.
  focusWorkplace(2);
  focusWorkplace(1);
  QCOMPARE(ticks(), QStringLiteral("11+ 12 13 14 15"));
}

// Space turns over the current user once a press, in the editing mode only; a double-click once.
void tst_Form_WP::spaceTurnsOverTheCurrentUser() {
  OPEN_WINDOW();
  focusWorkplace(2);
  focusWorkplace(1);
  auto pressSpaceOn = [&](int id) {
    // The current cell is set directly, without a click, so that nothing but the key can turn the
    // tick over.
    window->CheckGrid->setCurrentIndex(window->CheckGrid->model()->index(
        rowOf(window->MCheck, id), window->MCheck.FindFieldIndex(QStringLiteral("FIO"))));
    QTest::keyClick(window->CheckGrid, Qt::Key_Space);
  };
  window->CheckGrid->setEnabled(true);
  // The same approach as with the double-click: the grid is enabled without the editing mode, and
  // the key must be ignored.
  pressSpaceOn(13);
  window->CheckGrid->setEnabled(false);
  QCOMPARE(ticks(), QStringLiteral("11+ 12 13 14 15"));
  QTest::mouseClick(window->btnEditPerm, Qt::LeftButton);
  // Checked after one press and again after a second. A press handled twice would cancel itself
  // out and leave 13 without its tick at the first check.
  pressSpaceOn(13);
  QCOMPARE(ticks(), QStringLiteral("11+ 12 13+ 14 15"));
  pressSpaceOn(13);
  QCOMPARE(ticks(), QStringLiteral("11+ 12 13 14 15"));
  // The double-click must turn the tick over an odd number of times. Two turns, one for each
  // click, would leave 14 as it was.
  toggleUser(14);
  QCOMPARE(ticks(), QStringLiteral("11+ 12 13 14+ 15"));
  QVERIFY(!window->CheckGrid->toolTip().isEmpty());
  // Leaves the editing mode, so the window is taken down from its ordinary state.
  QTest::mouseClick(window->btnCancelPerm, Qt::LeftButton);
}

// A place stored off the screen comes back inside it, no caption cut.
void tst_Form_WP::opensOnTheScreen() {
  // The place is stored under the window's class name before the window exists, as it is applied
  // on opening.
  StoreOffScreenPlace(QStringLiteral("TWP"));
  OPEN_WINDOW();
  AdminWindowsTest::CheckOnScreen(window);
}

void tst_Form_WP::failedReadClosesWindow() {
  // Must come before the window is opened, because the first read is the one that should fail.
  QVERIFY(control->Fault(QStringLiteral("Get_Client_Workplaces_new"), QStringLiteral("result"),
                         QStringLiteral("500"), QStringLiteral("Сбой сервера")));
  PromptScript script;
  // Three boxes in a fixed order: the server's message, the failed read of the list, and last the
  // window's own reason for closing, which is of the error type.
  script.expectButton(QStringLiteral("Сбой сервера"), bOk)
      .expectButton(QStringLiteral("Ошибка получения списка рабочих мест"), bOk)
      .expectButton(QStringLiteral("Не загружен список рабочих мест"), bOk);
  // Opened by hand, since openWindow() accepts no prompt and demands that the window still exists
  // afterwards.
  window = new TWP();
  window->EditWP(27);
  QVERIFY2(script.done(), qPrintable(script.report() + u'\n' + logText()));
  QCOMPARE(script.seen().last().MsgType, int(mError));
  // The window frees itself through the event loop, which QTRY_VERIFY keeps running while it
  // waits.
  QTRY_VERIFY(window.isNull());
}

void tst_Form_WP::mainWindowButtonOpensOneWindow() {
  // Declared before the main window, so that prompts are watched from its construction to the end
  // of the test.
  PromptScript quiet;
  TMainF mainF;
  QVERIFY(mainF.btnWorkPlace->isEnabled());
  QTest::mouseClick(mainF.btnWorkPlace, Qt::LeftButton);
  // The main window opened this one, and the shared pointer merely watches it. It is null again
  // before cleanup(), so nothing is deleted twice.
  window = qobject_cast<TWP *>(mainF.Childs->FindByClassName(QStringLiteral("TWP")));
  QVERIFY(window);
  QVERIFY(window->isVisible());
  QCOMPARE(window->MWP.RecordCount(), 3);
  QTest::mouseClick(mainF.btnWorkPlace, Qt::LeftButton);
  // Counted among the main window's children, so a second window would be seen even if the
  // register still returned the first.
  QCOMPARE(mainF.findChildren<TWP *>().size(), 1);
  QCOMPARE(mainF.Childs->FindByClassName(QStringLiteral("TWP")), window.data());
  window->close();
  QTRY_VERIFY(window.isNull());
  // Waited for separately from the window's end, as the register has to drop its entry too; a
  // stale one would be returned at the next click.
  QTRY_VERIFY(!mainF.Childs->FindByClassName(QStringLiteral("TWP")));
  QVERIFY2(quiet.done(), qPrintable(quiet.report()));
}

TESVAR_TEST_MAIN(tst_Form_WP)
#include "tst_Form_WP.moc"
