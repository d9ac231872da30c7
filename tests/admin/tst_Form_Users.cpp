// labels: gui net
// The users window through its real widgets against our web API server, the editors worked by
// the driver and every box answered by the prompt script: the list (local administrators left
// out, no deciphered password kept, a list that cannot be read), adding and changing an account,
// blocking and unblocking (a global block stays, a refused request leaves the button as it
// was), deleting (the 30-day rule on both sides of the limit, organisation 69 without it, the
// question answered No), reordering (the edges send nothing), privileges ticked and written,
// closing, and the main window's button, which opens one window at a time.

#include "Form_MainF.h"
#include "Form_Users.h"
#include "MemTable.h"
#include "TextFormat.h"
#include "UChild_List.h"
#include "UsersTestSupport.h"

#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <algorithm>

using namespace UsersTest;

// Clicks through a live TUsers window and compares three things afterwards: the rows and widgets
// the window shows, the records the server stores, and the requests the server received. Server
// data or a fault meant for the first read is set before openWindow; focus() then picks the
// account that the commands act on. Boxes and editors are prepared before the click that raises
// them, with a PromptScript or a TEditorDriver, because the results are checked straight after the
// click. The helpers share the window pointer, a QPointer that turns null once the window is
// destroyed.
class tst_Form_Users : public QObject, UsersTest::TFixture {
  Q_OBJECT

  QPointer<TUsers> window;

  // The window has no parent, so the test owns it and cleanup() deletes it. A box raised by the
  // first read needs its PromptScript in place before this call.
  void openWindow() {
    window = new TUsers();
    window->ShowUsers();
  }
  // The index found by name serves both the table's cells and the grid's columns, so the tests
  // don't depend on the order of the fields. It needs an open window.
  int column(const char *name) const {
    return window->MUsers->FindFieldIndex(QString::fromLatin1(name));
  }
  // The raw QVariant is returned so that a test can tell a null cell from an empty text, as the
  // check of PWD does.
  QVariant cell(int row, const char *name) const {
    return window->MUsers->CellValue(row, column(name));
  }
  // Static and given its window, so that it can also read the one opened by the main window, when
  // the window pointer of this class is unset.
  static QStringList fiosOf(TUsers *w) {
    QStringList out;
    TMemTable *t = w->MUsers;
    for (int r = 0; r < t->RecordCount(); ++r)
      out << t->CellValue(r, t->FindFieldIndex(QStringLiteral("FIO"))).toString();
    return out;
  }
  QStringList gridFIOs() const { return fiosOf(window); }
  // Returns the first row with this ID, or -1. The tests also use -1 as the proof that an account
  // is not listed, so it is no error by itself.
  int rowOf(int id) const {
    for (int r = 0; r < window->MUsers->RecordCount(); ++r)
      if (cell(r, "ID").toInt() == id)
        return r;
    return -1;
  }
  // Focuses the account's row with the mouse.
  void focus(int id) {
    const int row = rowOf(id);
    QVERIFY2(row >= 0, qPrintable(QStringLiteral("user %1 is not listed").arg(id)));
    clickRow(window->Grid, row, column("FIO"));
    // The commands act on the window's focused account, not on a row number, so the click must
    // have moved GetID() before a test goes on.
    QCOMPARE(window->GetID(), id);
  }
  // Sets one field of a server user (until the next reset) and reads the list again.
  void setServerField(int id, const char *name, const QString &value) {
    changeUsers(
        [&](TJSON &all) { Json::SetPair(record(all, id), QString::fromLatin1(name), value); });
    // The change above reaches the server's data alone; MUsers shows it after a new read. The
    // focused ID is handed over for the account to be focused again.
    QVERIFY(window->ReadUsers(window->GetID()));
  }
  // Organisation 69 as the server's: the keys of the issued organisation under another id,
  // two accounts of its own, and the window's identity and organisation switched to it.
  void becomeOrganisation69() {
    // Runs before openWindow, so that the first read already goes out under organisation 69.
    TJSON orgs = control->State(QStringLiteral("organisations"));
    TJSON org69 = TJSON::object();
    // Takes the record of the issued organisation as the pattern. If none matches, org69 stays an
    // empty object and gets just the fields set below.
    for (const TJSON &o : orgs)
      if (field(o, "ID") == identity().ID_CLIENT)
        org69 = o;
    Json::SetPair(org69, QStringLiteral("ID"), QStringLiteral("69"));
    // The identity switched to at the end carries the same LIC_ID, 6901, so it has its entry in
    // the new organisation.
    TJSON lic = TJSON::object();
    Json::SetPair(lic, QStringLiteral("LIC_ID"), QStringLiteral("6901"));
    Json::SetPair(lic, QStringLiteral("ADMIN_ID"), QStringLiteral("690"));
    org69["IDENTITIES"] = TJSON::array({lic});
    // The copy is added beside the issued organisation, and the whole array is posted back as the
    // new state.
    orgs.push_back(org69);
    const TJSON answer = control->Request("POST", QStringLiteral("state/organisations"), orgs);
    QVERIFY(Json::Member(answer, QStringLiteral("ok")));
    // Accounts 691 and 692 are copies of account 11 with positions 691 - 690 = 1 and 692 - 690 =
    // 2, so 691 stands above 692. Both are dated today, inside the 30 days that hold back a
    // deletion elsewhere.
    changeUsers([&](TJSON &all) {
      for (int id : {691, 692}) {
        TJSON u = record(all, 11);
        Json::SetPair(u, QStringLiteral("ID"), QString::number(id));
        Json::SetPair(u, QStringLiteral("PL"), QString::number(id - 690));
        Json::SetPair(u, QStringLiteral("ID_CLIENT"), QStringLiteral("69"));
        Json::SetPair(u, QStringLiteral("FIO"), QStringLiteral("Сотрудник %1").arg(id));
        Json::SetPair(u, QStringLiteral("DATE_REG"), TextFormat::isoDateText(TextFormat::today()));
        all.push_back(u);
      }
    });
    // The organisation is held twice, as text in Act_Identity and as a number in Act_Client. Both
    // are switched, or the two would name different organisations.
    options->Act_Identity->ID_CLIENT = QStringLiteral("69");
    options->Act_Identity->LIC_ID = QStringLiteral("6901");
    options->Act_Client.ID = 69;
  }

private slots:
  void initTestCase() { Start(); }
  void init() { Enter(); }
  void cleanup() {
    // The window goes before Leave() ends the case. The pointer is null when the window has
    // already freed itself or was not opened here, and deleting null does nothing.
    delete window.data();
    Leave();
  }

  void listLeavesLocalAdministratorsOut();
  void listThatCannotBeRead();
  void addUser();
  void changeUser();
  void blockAndUnblock_data();
  void blockAndUnblock();
  void deleteUser_data();
  void deleteUser();
  void reorder_data();
  void reorder();
  void privileges_data();
  void privileges();
  void closeKeepsTheFocusedAccount();
  void mainWindowButtonOpensOneWindow();
  void opensOnTheScreen();
};

// A place stored off the screen comes back inside it; no caption is cut, and the button row
// stays where it was when the block button's caption changes.
void tst_Form_Users::opensOnTheScreen() {
  StoreOffScreenPlace(QStringLiteral("TUsers"));
  openWindow();
  AdminWindowsTest::CheckOnScreen(window);
  // A failed check inside CheckOnScreen returns from that helper alone, so the test has to ask for
  // the failure itself and stop.
  if (QTest::currentTestFailed())
    return;
  const QRect add = window->btnAdd->geometry();
  const QString caption = window->btnBlock->text();
  // Switches to whichever of the two captions is not shown, so the text really changes in length
  // whatever account is focused at the start.
  window->btnBlock->setText(caption == QStringLiteral("Снять блокировку")
                                ? QStringLiteral("Блокировать учетную запись")
                                : QStringLiteral("Снять блокировку"));
  // A layout answers a changed caption through posted events. Without running them the old
  // geometry would be compared with itself.
  QApplication::processEvents();
  QCOMPARE(window->btnAdd->geometry(), add);
  AdminWindowsTest::CheckOnScreen(window);
}

void tst_Form_Users::listLeavesLocalAdministratorsOut() {
  openWindow();
  QVERIFY(window->isVisible());
  QCOMPARE(window->windowTitle(), QStringLiteral("Пользователи системы"));
  QCOMPARE(gridFIOs(), listedFIOs());
  // At least three rows, so that two lists that are both empty or nearly so cannot pass as equal.
  QVERIFY(gridFIOs().size() >= 3);
  QCOMPARE(rowOf(kAdminID), -1);
  QVERIFY(!window->lblEmpty->isVisible());
  // The columns shown, in their order.
  QStringList captions;
  // The header is walked by visual position, while isColumnHidden and headerData take the logical
  // index, hence the conversion for each column.
  QHeaderView *header = window->Grid->horizontalHeader();
  for (int v = 0; v < header->count(); ++v) {
    const int c = header->logicalIndex(v);
    if (!window->Grid->isColumnHidden(c))
      captions << window->Grid->model()->headerData(c, Qt::Horizontal).toString();
  }
  // The texts are compared exactly, the trailing blank of the first caption included.
  QCOMPARE(captions, (QStringList{"Ф.И.О. ", "Уровень доступа", "Контактный телефон",
                                  "Состояние учетной записи", "Дата создания"}));
  // The list keeps no deciphered password, only the enciphered ones.
  for (int r = 0; r < window->MUsers->RecordCount(); ++r) {
    // Null is stricter than empty: a PWD cell holding an empty text would fail here.
    QVERIFY(cell(r, "PWD").isNull());
    QVERIFY(!cell(r, "PWD_E").toString().isEmpty());
  }
  // The block button follows the focused account's state.
  setServerField(12, "ACTIV", QStringLiteral("2"));
  // The two accounts get opposite states, 2 for account 12 and 1 for account 11, so the caption
  // has to change when the focus moves between them.
  setServerField(11, "ACTIV", QStringLiteral("1"));
  focus(12);
  QCOMPARE(window->btnBlock->text(), TUsers::kUnblockCaption);
  focus(11);
  QCOMPARE(window->btnBlock->text(), TUsers::kBlockCaption);
}

void tst_Form_Users::listThatCannotBeRead() {
  // The fault is set before the window opens, so it meets the first read. The read at the end of
  // the test succeeds without anything being cleared.
  QVERIFY(control->Fault(QStringLiteral("Get_Client_Users"), QStringLiteral("result"),
                         QStringLiteral("404"), QStringLiteral("Сбой")));
  PromptScript script;
  script.expectButton(QStringLiteral("Ошибка получения списка пользователей"), bOk);
  openWindow();
  QVERIFY2(script.done(), qPrintable(script.report()));
  QVERIFY(window->isVisible());
  QVERIFY(window->MUsers->IsEmpty());
  QVERIFY(window->lblEmpty->isVisible());
  // Nothing focused: the commands do nothing and ask nothing.
  QTest::mouseClick(window->btnDelete, Qt::LeftButton);
  QTest::mouseClick(window->btnBlock, Qt::LeftButton);
  QTest::mouseClick(window->btnUp, Qt::LeftButton);
  QTest::mouseClick(window->btnDown, Qt::LeftButton);
  // Asked a second time to cover the four clicks above, for which the script expects no box.
  QVERIFY2(script.done(), qPrintable(script.report()));
  // Read again once the server answers.
  QVERIFY(window->ReadUsers(0));
  QCOMPARE(gridFIOs(), listedFIOs());
}

void tst_Form_Users::addUser() {
  openWindow();
  // Worked out from the server's records before the click, over the organisation's accounts
  // including those the list leaves out. With positions 1 to 5 the new account must get 6; with no
  // account it would get 1.
  int largestPL = 0;
  for (const TJSON &r : users())
    if (field(r, "ID_CLIENT").toInt() == clientID())
      largestPL = std::max(largestPL, field(r, "PL").toInt());
  // Quotes, a backslash and Cyrillic letters must pass through the request and come back
  // unchanged, which fails if the text is put into JSON without escaping.
  const QString fio = QStringLiteral("Новикова \"Мария\" \\ Ивановна");
  const QString password = QStringLiteral("Новый пароль");
  TEditorDriver driver;
  int levels = 0;
  // The callback works the editor while it is open. What is to be checked later is copied into
  // locals, and levels starts at 0, so a callback that did not run fails the comparison after the
  // click.
  driver.userEdit = [&](TUserEdit &e) {
    levels = e.cbLevel->count();
    typeInto(e.edFIO, fio);
    typeInto(e.edPwd, password);
    typeInto(e.edPwd2, password);
    typeInto(e.edPhone, QStringLiteral("+375 29 000-00-01"));
    // The second entry of the state box is expected in the stored record as ACTIV 1.
    e.cbState->setCurrentIndex(1);
    QTest::mouseClick(e.btnSave, Qt::LeftButton);
  };
  QTest::mouseClick(window->btnAdd, Qt::LeftButton);
  // An ordinary organisation gives only guests and users.
  QCOMPARE(levels, 2);
  QCOMPARE(window->User.OpResult, rOk);
  // Stays an empty object when no record has the name, and then the first comparison below fails.
  TJSON stored = TJSON::object();
  for (const TJSON &r : users())
    if (field(r, "FIO") == fio)
      stored = r;
  QCOMPARE(field(stored, "ID_CLIENT"), identity().ID_CLIENT);
  // One more than the largest position of the list.
  QCOMPARE(field(stored, "PL"), QString::number(largestPL + 1));
  QCOMPARE(field(stored, "USER_LEVEL"), QStringLiteral("1"));
  QCOMPARE(field(stored, "ACTIV"), QStringLiteral("1"));
  QCOMPARE(field(stored, "UPD_USER"), QString::number(kAdminID));
  // The server holds the password enciphered, so it is deciphered with the identity's key before
  // it is compared with the typed text.
  QCOMPARE(RC4DecryptText(field(stored, "PWD"), identity().F_KEY_IDENT), password);
  // The list was read again.
  QVERIFY(gridFIOs().contains(fio));
  // The comparison of the whole list also checks the new row's place, which contains() above does
  // not.
  QCOMPARE(gridFIOs(), listedFIOs());
}

void tst_Form_Users::changeUser() {
  openWindow();
  focus(12);
  // Read before the editor opens, as the expected text both for what the editor shows and for what
  // is stored after saving.
  const QString password = RC4DecryptText(userField(12, "PWD"), identity().F_KEY_IDENT);
  TEditorDriver driver;
  QString shownFIO, shownPassword;
  // Starts as Normal, so the check for Password fails if the callback did not run.
  QLineEdit::EchoMode echo = QLineEdit::Normal;
  driver.userEdit = [&](TUserEdit &e) {
    shownFIO = e.edFIO->text();
    shownPassword = e.edPwd->text();
    echo = e.edPwd->echoMode();
    typeInto(e.edPhone, QStringLiteral("+375 (29) 765-43-21"));
    QTest::mouseClick(e.btnSave, Qt::LeftButton);
  };
  const QString fio = userField(12, "FIO");
  QTest::mouseClick(window->btnEdit, Qt::LeftButton);
  QCOMPARE(shownFIO, fio);
  QCOMPARE(shownPassword, password);
  QCOMPARE(echo, QLineEdit::Password);
  QCOMPARE(window->User.OpResult, rOk);
  QCOMPARE(userField(12, "TEL"), QStringLiteral("+375 (29) 765-43-21"));
  // Only the phone was typed. The password the editor was filled with must survive the save and
  // decipher to the same text as before.
  QCOMPARE(RC4DecryptText(userField(12, "PWD"), identity().F_KEY_IDENT), password);
  QCOMPARE(userField(12, "UPD_USER"), QString::number(kAdminID));
  // Read again, the same account focused.
  QCOMPARE(cell(rowOf(12), "TEL").toString(), QStringLiteral("+375 (29) 765-43-21"));
  QCOMPARE(window->GetID(), 12);
  // The deciphered password was needed for the editor; it must not stay in the window's User
  // record afterwards.
  QVERIFY(window->User.PWD.isEmpty());
}

// Blocking leads from 0 or 1 to 2, and lifting leads from 2 to 1, so an account that was not
// activated does not return to 0 after a block and its lifting. State 3 stays as it is. The
// caption column is what the button shows afterwards, not before.
void tst_Form_Users::blockAndUnblock_data() {
  QTest::addColumn<QString>("state");
  QTest::addColumn<bool>("refused");
  QTest::addColumn<QString>("box");
  QTest::addColumn<QString>("after");
  QTest::addColumn<QString>("caption");
  const QString block = TUsers::kBlockCaption, unblock = TUsers::kUnblockCaption;
  QTest::newRow("block an active account") << "1" << false << ""
                                           << "2" << unblock;
  QTest::newRow("block one not activated") << "0" << false << ""
                                           << "2" << unblock;
  QTest::newRow("block refused") << "1" << true << "Ошибка блокировки учетной записи пользователя"
                                 << "1" << block;
  QTest::newRow("lift a local block") << "2" << false << ""
                                      << "1" << block;
  QTest::newRow("unblock refused")
      << "2" << true << "Ошибка снятия блокировки учетной записи пользователя"
      << "2" << unblock;
  QTest::newRow("a global block stays")
      << "3" << false
      << "Глобальная блокировка может быть снята только глобальным администратором "
         "информационной системы"
      << "3" << unblock;
}

void tst_Form_Users::blockAndUnblock() {
  QFETCH(QString, state);
  QFETCH(bool, refused);
  QFETCH(QString, box);
  QFETCH(QString, after);
  QFETCH(QString, caption);
  openWindow();
  setServerField(11, "ACTIV", state);
  focus(11);
  if (refused)
    QVERIFY(control->Fault(QStringLiteral("set_block_user"), QStringLiteral("result"),
                           QStringLiteral("404"), QStringLiteral("Сбой")));
  PromptScript script;
  // An empty box column means that the click must pass without a prompt; otherwise the one box is
  // answered with OK.
  if (!box.isEmpty())
    script.expectButton(box, bOk);
  QTest::mouseClick(window->btnBlock, Qt::LeftButton);
  QVERIFY2(script.done(), qPrintable(script.report()));
  QCOMPARE(userField(11, "ACTIV"), after);
  QCOMPARE(window->btnBlock->text(), caption);
  QCOMPARE(window->GetID(), 11);
  const QList<TJSON> sent = control->RequestsOf(QStringLiteral("set_block_user"));
  // State 3 is turned down in the window, before any request. In the other rows exactly one
  // request goes out, also where the server refuses it, and it carries the state asked for: 1 when
  // the account was at 2, otherwise 2.
  if (state == u"3") {
    QVERIFY(sent.isEmpty());
  } else {
    QCOMPARE(sent.size(), 1);
    QCOMPARE(field(sent.first(), "ID"), QStringLiteral("11"));
    QCOMPARE(field(sent.first(), "ACTIV"),
             state == u"2" ? QStringLiteral("1") : QStringLiteral("2"));
    QCOMPARE(field(sent.first(), "UPD_USER"), QString::number(kAdminID));
  }
}

// The limit is tested on both sides: 30 days is still too early and 31 is enough. A box closed
// without an answer (bNil) counts as No.
void tst_Form_Users::deleteUser_data() {
  QTest::addColumn<int>("daysAgo");
  QTest::addColumn<bool>("organisation69");
  QTest::addColumn<int>("answer"); // -1: no question
  QTest::addColumn<bool>("deleted");
  QTest::newRow("created 30 days ago") << 30 << false << -1 << false;
  QTest::newRow("created today") << 0 << false << -1 << false;
  QTest::newRow("31 days, No") << 31 << false << int(bNo) << false;
  QTest::newRow("31 days, box closed") << 31 << false << int(bNil) << false;
  QTest::newRow("31 days, Yes") << 31 << false << int(bYes) << true;
  QTest::newRow("organisation 69, today, Yes") << 0 << true << int(bYes) << true;
}

void tst_Form_Users::deleteUser() {
  QFETCH(int, daysAgo);
  QFETCH(bool, organisation69);
  QFETCH(int, answer);
  QFETCH(bool, deleted);
  if (organisation69)
    becomeOrganisation69();
  // The second account of a pair is deleted, so that there is one above it to take the focus: 11
  // above 12, or 691 above 692.
  const int id = organisation69 ? 692 : 12;
  const int above = organisation69 ? 691 : 11;
  openWindow();
  // The date is counted back in days from today, so the rows hold on whatever day the test runs.
  setServerField(id, "DATE_REG", TextFormat::isoDateText(TextFormat::today() - daysAgo));
  focus(id);
  // Read before the click, since the record is gone after a successful deletion and the question's
  // text contains the name.
  const QString fio = userField(id, "FIO");
  PromptScript script;
  // One box comes on either path: the notice about the 30 days, or the question that takes the
  // row's answer.
  if (answer < 0)
    script.expectButton(QStringLiteral("Удалить учетную запись можно не ранее, чем через 30 дней "
                                       "после ее создания"),
                        bOk);
  else
    script.expectButton(QStringLiteral("Вы действительно хотите удалить пользователя"), answer);
  QTest::mouseClick(window->btnDelete, Qt::LeftButton);
  QVERIFY2(script.done(), qPrintable(script.report()));
  // The script was given just the beginning of the question. Here the full text is compared, with
  // the name in quotes and the line breaks.
  if (answer >= 0)
    QCOMPARE(script.seen().first().Text,
             QStringLiteral("Вы действительно хотите удалить пользователя: \"") + fio +
                 QStringLiteral("\"? \r\rУдаление пользователя приведет к удалению всех расчетов "
                                "и записей, владельцем которых он является.\n"));
  QCOMPARE(user(id).empty(), deleted);
  QCOMPARE(control->RequestsOf(QStringLiteral("delete_user")).size(), deleted ? 1 : 0);
  if (deleted) {
    const TJSON sent = control->RequestsOf(QStringLiteral("delete_user")).first();
    QCOMPARE(field(sent, "ID"), QString::number(id));
    QCOMPARE(field(sent, "ID_CLIENT"), identity().ID_CLIENT);
    // Read again; the account above the deleted one is focused.
    QCOMPARE(rowOf(id), -1);
    QCOMPARE(gridFIOs(), listedFIOs());
    QCOMPARE(window->GetID(), above);
  } else {
    QVERIFY(rowOf(id) >= 0);
  }
}

// Negative numbers count from the end, since the number of accounts is known only at run time.
// With 5 rows, row -1 becomes 4 and upper -2 becomes 3, a swap of rows 3 and 4. In the column
// upper, -1 keeps its own meaning and is not converted.
void tst_Form_Users::reorder_data() {
  QTest::addColumn<int>("row");
  QTest::addColumn<bool>("up");
  QTest::addColumn<int>("upper"); // the row above the swap; -1: nothing happens
  QTest::newRow("up on the first row") << 0 << true << -1;
  QTest::newRow("down on the last row") << -1 << false << -1;
  QTest::newRow("up") << 1 << true << 0;
  QTest::newRow("down") << 0 << false << 0;
  QTest::newRow("up from the last row") << -1 << true << -2;
}

void tst_Form_Users::reorder() {
  QFETCH(int, row);
  QFETCH(bool, up);
  QFETCH(int, upper);
  openWindow();
  const int count = window->MUsers->RecordCount();
  QVERIFY(count >= 3);
  if (row < 0)
    row += count;
  if (upper < -1)
    upper += count;
  // The account is remembered by ID because its row number changes with the swap.
  const int moved = cell(row, "ID").toInt();
  focus(moved);
  QStringList expected = gridFIOs();
  int id1 = 0, pl1 = 0, id2 = 0, pl2 = 0;
  // IDs and positions are taken before the click, while the table still has the old order.
  if (upper >= 0) {
    id1 = cell(upper, "ID").toInt();
    pl1 = cell(upper, "PL").toInt();
    id2 = cell(upper + 1, "ID").toInt();
    pl2 = cell(upper + 1, "PL").toInt();
    expected.swapItemsAt(upper, upper + 1);
  }
  QTest::mouseClick(up ? window->btnUp : window->btnDown, Qt::LeftButton);
  const QList<TJSON> sent = control->RequestsOf(QStringLiteral("change_user_pos"));
  QCOMPARE(gridFIOs(), expected);
  QCOMPARE(window->GetID(), moved);
  if (upper < 0) {
    QVERIFY(sent.isEmpty());
    return;
  }
  // One request carries both accounts with the positions they had before the swap, and the server
  // exchanges them. With positions 1 and 2 it sends 1 and 2, and afterwards id1 holds 2 and id2
  // holds 1.
  QCOMPARE(sent.size(), 1);
  QCOMPARE(field(sent.first(), "ID1"), QString::number(id1));
  QCOMPARE(field(sent.first(), "PL1"), QString::number(pl1));
  QCOMPARE(field(sent.first(), "ID2"), QString::number(id2));
  QCOMPARE(field(sent.first(), "PL2"), QString::number(pl2));
  QCOMPARE(userField(id1, "PL"), QString::number(pl2));
  QCOMPARE(userField(id2, "PL"), QString::number(pl1));
  QCOMPARE(gridFIOs(), listedFIOs());
}

void tst_Form_Users::privileges_data() {
  QTest::addColumn<bool>("save");
  QTest::addColumn<QString>("perm");
  QTest::newRow("ticked and written") << true << "[1][2]";
  QTest::newRow("cancelled") << false << "[1][3]";
}

void tst_Form_Users::privileges() {
  QFETCH(bool, save);
  QFETCH(QString, perm);
  openWindow();
  // The starting ticks are 1 and 3, so the rows clicked below cover both directions: privilege 2
  // gets ticked and privilege 3 loses its tick.
  setServerField(11, "PERM", QStringLiteral("[1][3]"));
  focus(11);
  PromptScript script;
  if (save)
    script.expectButton(QStringLiteral("Привилегии успешно обновлены"), bOk);
  TEditorDriver driver;
  QStringList ticked;
  driver.perm = [&](TPerm &p) {
    // Taken before the clicks, so it shows how the window was filled from PERM, not the edited
    // ticks.
    ticked = ticks(p);
    const int text = p.MPerm->FindFieldIndex(QStringLiteral("TEXT"));
    // Rows count from 0, so rows 1 and 2 are privileges 2 and 3. Space turns over the first and
    // Enter the second, which makes [1][2] out of [1][3].
    clickRow(p.Grid, 1, text);
    QTest::keyClick(p.Grid, Qt::Key_Space);
    clickRow(p.Grid, 2, text);
    QTest::keyClick(p.Grid, Qt::Key_Enter);
    QTest::mouseClick(save ? p.btnSave : p.btnClose, Qt::LeftButton);
  };
  QTest::mouseClick(window->btnPerm, Qt::LeftButton);
  QVERIFY2(script.done(), qPrintable(script.report()));
  QCOMPARE(ticked, (QStringList{"1:1", "2:0", "3:1", "4:0", "5:0", "6:0", "7:0", "8:0"}));
  QCOMPARE(userField(11, "PERM"), perm);
  QCOMPARE(control->RequestsOf(QStringLiteral("update_user_permissions")).size(), save ? 1 : 0);
  // The list's own row must agree with the server: the new privileges after saving, the old ones
  // after cancelling.
  QCOMPARE(cell(rowOf(11), "PERM").toString(), perm);
  QCOMPARE(window->GetID(), 11);
  if (save)
    QCOMPARE(window->User.PERM_Str, perm);
}

void tst_Form_Users::closeKeepsTheFocusedAccount() {
  openWindow();
  focus(13);
  QPointer<TUsers> guard(window);
  QTest::mouseClick(window->btnClose, Qt::LeftButton);
  // Closed, its table with it; the window frees itself afterwards.
  QVERIFY(!guard.isNull());
  // The window still exists right after the click, so its ID and its table can be read here,
  // before the event loop runs again.
  QCOMPARE(guard->ID, 13);
  QVERIFY(!guard->MUsers->Active());
  QVERIFY(!guard->isVisible());
  // QTRY_VERIFY runs the event loop while it waits, which lets the deferred deletion happen.
  // cleanup() then finds a null pointer.
  QTRY_VERIFY(guard.isNull());
}

void tst_Form_Users::mainWindowButtonOpensOneWindow() {
  TMainF main;
  QVERIFY(main.btnUsers->isEnabled());
  QTest::mouseClick(main.btnUsers, Qt::LeftButton);
  // The window is looked up in the main window's own register of children by class name, so the
  // test also checks that it was entered there.
  auto *opened = qobject_cast<TUsers *>(main.Childs->FindByClassName(QStringLiteral("TUsers")));
  QVERIFY(opened);
  QPointer<TUsers> guard(opened);
  QVERIFY(opened->isVisible());
  QCOMPARE(fiosOf(opened), listedFIOs());
  // A second click brings the same window forward.
  QTest::mouseClick(main.btnUsers, Qt::LeftButton);
  int windows = 0;
  // Counts over the whole application, so a second TUsers missing from the register would be found
  // too. The comparison adds 1 for each such window.
  for (QWidget *w : QApplication::topLevelWidgets())
    windows += qobject_cast<TUsers *>(w) != nullptr;
  QCOMPARE(windows, 1);
  QTest::mouseClick(opened->btnClose, Qt::LeftButton);
  QTRY_VERIFY(guard.isNull());
  // Closing must also take the entry out of the register, not just destroy the window.
  QCOMPARE(main.Childs->Childs.size(), 0);
}

TESVAR_TEST_MAIN(tst_Form_Users)
#include "tst_Form_Users.moc"
