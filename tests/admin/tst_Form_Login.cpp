// labels: net gui
// The login by workplace through its real widgets against our web API server: this computer
// (a fixed machine identity) found among the organisation's workplaces, the accounts offered
// there, the password tries of the dialog as a whole, the states of the workplace and of the
// account, the keys, the layout by scale, and the options object's login through the dialog the
// program body registers.

#include "AdminModule.h"
#include "Form_Login.h"
#include "MachineIdentity.h"
#include "PromptScript.h"
#include "TestWorkDir.h"
#include "UCiphers.h"
#include "WebApiTestSupport.h"

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTableView>
#include <QToolButton>
#include <QtTest>

#include <functional>

using namespace WebApiTest;

namespace {
// The text form of the six bytes that useThisMachine() sets: upper-case hex pairs joined by
// dashes. The two must stay in step, or workplace 41 is no longer found.
const QString kThisMac = QStringLiteral("00-1A-2B-3C-4D-41");

// The accounts of the fixture: id, name, level, state, password, privileges.
struct TAccount {
  int ID;
  QString FIO;
  // 1 is an ordinary user; 2 is the local administrator, whom the dialog does not offer.
  int Level;
  // 1 is active. 0 is not activated yet still logs in, while 2 and 3 are blocked by the local and
  // by the global administrator.
  int Activ;
  // Plain text here; userRecord enciphers it before it goes to the server.
  QString Pwd;
  // Ids in square brackets, expected back unchanged in PERM_Str.
  QString Perm;
};
// Passwords that only an exact compare tells apart from their neighbours: a trailing blank,
// Cyrillic, a quote and a backslash.
const QString kPwdKuz = QStringLiteral("Осень 2024 ");
// The characters are Zima"25\x: the quote and the backslash have to survive both the JSON and the
// cipher.
const QString kPwdPetrov = QStringLiteral("Zima\"25\\x");
const QString kKuz = QStringLiteral("Кузнецова Ольга Игоревна");
const QString kPetrov = QStringLiteral("Петров Игорь Сергеевич");
// By alphabet this name would come first, but the dialog is expected to list it third, in the
// order of the records.
const QString kVasil = QStringLiteral("Васильева Анна Олеговна");
const QString kSmirnov = QStringLiteral("Смирнов Алексей Викторович");

// Builds a new list on each call, so a test may alter an account without touching the others. The
// order matters: 31 is the row focused when the dialog opens, and blockedAccount changes the
// second entry by its index.
QList<TAccount> accounts() {
  return {
      {31, kKuz, 1, 1, kPwdKuz, QStringLiteral("[1][3]")},
      {32, kPetrov, 1, 1, kPwdPetrov, QStringLiteral("[2]")},
      {33, kSmirnov, 2, 1, QStringLiteral("admin-pwd"), QStringLiteral("[1][2][3]")},
      {34, kVasil, 1, 0, QStringLiteral("vesna"), QString()},
      {36, QStringLiteral("Орлов Павел Ильич"), 1, 1, QStringLiteral("orlov"), QString()},
  };
}

// Numbers are sent as text, like the other fields. The password is enciphered with the
// organisation's F_KEY_IDENT, the key that init() also gives the session; with different keys no
// password would match.
TJSON userRecord(const TAccount &a, const QString &F_KEY_IDENT, const QString &client) {
  TJSON r = TJSON::object();
  // Holds the record by reference, so each call writes into the object that is returned below.
  auto set = [&r](const char *key, const QString &value) {
    Json::SetPair(r, QString::fromLatin1(key), value);
  };
  set("ID", QString::number(a.ID));
  set("PL", QString::number(a.ID - 30));
  set("PERM", a.Perm);
  set("ID_CLIENT", client);
  set("FIO", a.FIO);
  set("GROUP_ID", QStringLiteral("3"));
  set("DOLJN_ID", QStringLiteral("4"));
  set("PWD", RC4EncryptText(a.Pwd, F_KEY_IDENT));
  set("USER_LEVEL", QString::number(a.Level));
  set("TEL", QStringLiteral("+375 152 00-00-") + QString::number(a.ID));
  set("FAX", QStringLiteral("+375 152 11-11-") + QString::number(a.ID));
  set("EMAIL", QStringLiteral("u%1@sever.example").arg(a.ID));
  set("UPD_USER", QStringLiteral("10"));
  set("ACTIV", QString::number(a.Activ));
  set("UPD_DATE", QStringLiteral("2024-02-01"));
  set("DATE_REG", QStringLiteral("2022-05-20"));
  // GROUP_ID, DOLJN_ID, ACTIV, UPD_USER and PL differ from the values in presetUser(), so a dialog
  // that copied one of them into the caller's record would be noticed.
  return r;
}

// One workplace of the organisation. The dialog finds its own by the hardware address, then looks
// at the state, and only after that asks for the users.
struct TWorkplaceRec {
  // Also builds the name, the hardware key and the local address: 41 gives SEVER-PC41 and
  // 192.168.10.41.
  int ID;
  // Empty for a workplace registered without an address, which must not match a computer that has
  // none either.
  QString MAC;
  // 1 lets the login go on; 0 is not activated, 2 is blocked locally and 3 globally, and each of
  // these ends with a box instead of the dialog.
  int State;
  // The ids of the accounts allowed here, as in "[31][32]"; an account missing from it is not
  // offered.
  QString Users;
  // For a blocked workplace, the reason shown after the refusal.
  QString Message;
};

// Like userRecord, writes the numbers as text. The client id ties the workplace to the same
// organisation as the accounts.
TJSON workplaceRecord(const TWorkplaceRec &w, const QString &client) {
  TJSON r = TJSON::object();
  auto set = [&r](const char *key, const QString &value) {
    Json::SetPair(r, QString::fromLatin1(key), value);
  };
  set("ID", QString::number(w.ID));
  set("ID_CLIENT", client);
  set("NAME", QStringLiteral("Рабочее место ") + QString::number(w.ID));
  set("MAC", w.MAC);
  set("HW_KEY", QStringLiteral("SEVER-PC") + QString::number(w.ID));
  set("LOC_IP", QStringLiteral("192.168.10.") + QString::number(w.ID));
  set("STATE", QString::number(w.State));
  set("MESSAGE", w.Message);
  set("USERS", w.Users);
  set("UPD_USER", QStringLiteral("10"));
  set("ACT_DATE", QStringLiteral("2024-02-01"));
  return r;
}

// Replaces the machine identity for the whole process, so it stays in force until the next call;
// init() sets the usual one again before every test row. An empty mac means no network interface
// at all, not one with a blank address.
void useMachine(std::optional<QByteArray> mac, std::optional<quint32> volume) {
  std::optional<TMachineInterface> nic;
  if (mac)
    nic = TMachineInterface{QStringLiteral("192.168.10.41"), *mac};
  SetMachineIdentity(std::make_unique<TFixedMachineIdentity>(nic, volume));
}
// The bytes match kThisMac. The volume id is given as well but belongs to no registered workplace,
// so finding workplace 41 rests on the interface's address.
void useThisMachine() {
  useMachine(QByteArray::fromHex("001A2B3C4D41"), 0x1A2B3C4Du);
}

// Works the dialog in place of a person while it is shown; counts the times it was.
class LoginDriver {
public:
  // Hooks into the modal driver for as long as this object lives. The hook keeps a pointer to the
  // object, and the tests' callbacks refer to their local variables, so the driver has to be
  // declared after those variables and destroyed before them.
  explicit LoginDriver(std::function<void(TFLogin &)> drive) {
    SetModalDriver([this, drive](QDialog *d) {
      // A dialog of another type is reported as not handled and is neither driven nor counted.
      auto *dialog = qobject_cast<TFLogin *>(d);
      if (!dialog)
        return false;
      // Counted before the callback runs: a failed check returns early from the callback, and the
      // count must be right even then.
      ++shown;
      drive(*dialog);
      return true;
    });
  }
  // Takes the hook away, since it would otherwise point to a destroyed object.
  ~LoginDriver() { SetModalDriver({}); }
  // Tests compare it with 1 when the dialog must open and with 0 when the login must be refused
  // earlier, because checks inside a callback that is not called would pass silently.
  int shown = 0;
};

// Types text into a box key by key, as a keyboard does (also letters QTest cannot send).
void typeKeys(QWidget *box, const QString &text) {
  // The key code is 0 and the character travels as the event's text, which is what a line edit
  // inserts; this way Cyrillic letters need no key code of their own.
  for (QChar ch : text) {
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
    QApplication::sendEvent(box, &press);
    QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(ch));
    QApplication::sendEvent(box, &release);
  }
}

// Looked up by name, so the helpers do not depend on where the column stands.
int fioColumn(TFLogin &d) {
  return d.MUsers.FindFieldIndex(QStringLiteral("FIO"));
}

// Reads the grid's model, not MUsers, so it gives the names in the order the grid presents them.
QStringList offered(TFLogin &d) {
  QStringList names;
  QAbstractItemModel *m = d.Grid->model();
  for (int r = 0; r < m->rowCount(); ++r)
    names << m->data(m->index(r, fioColumn(d))).toString();
  return names;
}

// Clicks the account's row in the grid.
bool pickAccount(TFLogin &d, const QString &fio) {
  // Returns false both when the name is not in the grid and when the click did not make its row
  // the current one, so callers can check the whole step with one QVERIFY.
  QAbstractItemModel *m = d.Grid->model();
  for (int r = 0; r < m->rowCount(); ++r) {
    const QModelIndex i = m->index(r, fioColumn(d));
    if (m->data(i).toString() != fio)
      continue;
    // visualRect gives viewport coordinates, hence the click goes to the viewport and not to the
    // table widget around it.
    QTest::mouseClick(d.Grid->viewport(), Qt::LeftButton, {}, d.Grid->visualRect(i).center());
    return d.Grid->currentIndex().row() == r;
  }
  return false;
}

// The password typed into the box, then Enter there.
void enterPassword(TFLogin &d, const QString &pwd) {
  // Cleared first, because text left from an earlier try would otherwise join the new one. An
  // empty password therefore means pressing Enter in an empty box.
  d.edPwd->clear();
  typeKeys(d.edPwd, pwd);
  QTest::keyClick(d.edPwd, Qt::Key_Return);
}

// A user record with values the dialog must leave alone.
TUser presetUser() {
  // The values are unlike anything the fixture's records hold, so after the dialog each field
  // shows whether it was written: an ID still at 999 means that no account was taken over.
  TUser u;
  u.ID = 999;
  u.FIO = QStringLiteral("прежний");
  u.GROUP_ID = 77;
  u.DOLJN_ID = 5;
  u.Activ = 9;
  u.UPD_USER = 3;
  u.PL = 8;
  return u;
}
} // namespace

// Each test puts accounts and workplaces on the server, prepares the expected boxes in a
// PromptScript and the actions in a LoginDriver, then calls the dialog's static GetWPUser and
// checks the returned record. The tests share one client set-up, whose session init() restores
// before every row.
class tst_Form_Login : public QObject {
  Q_OBJECT

private slots:
  void initTestCase();
  void cleanupTestCase();
  void init();
  void cleanup();

  void passwordTries_data();
  void passwordTries();
  void switchingAccountKeepsTheCount();
  void offeredAccountsAndLook();
  void emptyListLeavesOnlyCancel();
  void unknownWorkplace_data();
  void unknownWorkplace();
  void refusedWorkplace_data();
  void refusedWorkplace();
  void blockedAccount_data();
  void blockedAccount();
  void escCancels_data();
  void escCancels();
  void enterMovesFocusThenLogsIn();
  void layoutByScale_data();
  void layoutByScale();
  void demoWorkplaces_data();
  void demoWorkplaces();
  void optionsLoginThroughRegisteredDialog_data();
  void optionsLoginThroughRegisteredDialog();

private:
  // The fixture's organisation on the server: its accounts and two workplaces, this computer's
  // allowing every account but 36 (33 is a local administrator).
  void putState(const QList<TAccount> &users, const QList<TWorkplaceRec> &workplaces);
  // The defaults describe an active workplace that lists four accounts; 33 is in the list but is
  // filtered out by its level.
  void putDefaultState(int thisState = 1, const QString &thisUsers = "[31][32][33][34]",
                       const QString &message = QString());

  // Owns the log that m_options is given as a plain pointer, so it has to be cleaned up after
  // m_options.
  TClientSetup m_setup;
  // Also published through the global App_Options, which does not own it.
  std::unique_ptr<PApp_Options> m_options;
  // The organisation's id as text, the form the server's records use; it is converted where the
  // session or a user record needs a number.
  QString m_client;
};

// The set-up comes first: the options object is built on its log, and the client id is read from
// its identity.
void tst_Form_Login::initTestCase() {
  m_setup.Init();
  m_options = std::make_unique<PApp_Options>(2, m_setup.log.get());
  App_Options = m_options.get();
  m_client = m_setup.Identity().ID_CLIENT;
}

// The reverse of the start: the global pointer is cleared before its object is destroyed, and the
// set-up with the log goes last.
void tst_Form_Login::cleanupTestCase() {
  App_Options = nullptr;
  m_options.reset();
  SetMachineIdentity(nullptr);
  m_setup.Cleanup();
}

// Restores what a previous row may have changed: the session, the server's state and the machine
// identity.
void tst_Form_Login::init() {
  m_setup.Defaults();
  TClientInf &client = m_setup.r.session.Act_Client;
  // Starts from an empty record so that nothing from an earlier login stays. F_KEY_IDENT is the
  // key the accounts' passwords are enciphered with.
  client = TClientInf();
  client.ID = m_client.toInt();
  client.KEY_IDENT = m_setup.Identity().KEY_IDENT;
  client.F_KEY_IDENT = m_setup.Identity().F_KEY_IDENT;
  QVERIFY(m_setup.control->Reset());
  useThisMachine();
}

// Clears the modal driver here as well, so a hook cannot pass from one test to the next.
void tst_Form_Login::cleanup() {
  SetModalDriver({});
  // No password may reach the log, whatever the test did.
  const QString log = m_setup.LogText();
  // The trimmed form is searched because it is found whether or not the log kept the outer blanks.
  // It relies on every fixture password having visible characters: an empty string is contained in
  // any text.
  for (const TAccount &a : accounts())
    QVERIFY2(!log.contains(a.Pwd.trimmed()), qPrintable(a.FIO));
}

// Sends the two lists as whole arrays under their own names. Both use the same client id, and the
// passwords are enciphered with the identity's key.
void tst_Form_Login::putState(const QList<TAccount> &users,
                              const QList<TWorkplaceRec> &workplaces) {
  TJSON u = TJSON::array();
  for (const TAccount &a : users)
    u.push_back(userRecord(a, m_setup.Identity().F_KEY_IDENT, m_client));
  TJSON w = TJSON::array();
  for (const TWorkplaceRec &rec : workplaces)
    w.push_back(workplaceRecord(rec, m_client));
  QVERIFY(m_setup.control->SetState(QStringLiteral("users"), u));
  QVERIFY(m_setup.control->SetState(QStringLiteral("workplaces"), w));
}

// Workplaces 42 and 43 allow account 36 alone. If the dialog settled on the wrong workplace, that
// account would turn up among the offered names and the expected one would be missing.
void tst_Form_Login::putDefaultState(int thisState, const QString &thisUsers,
                                     const QString &message) {
  putState(accounts(), {
                           {41, kThisMac, thisState, thisUsers, message},
                           {42, QStringLiteral("00-1A-2B-3C-4D-42"), 1, QStringLiteral("[36]"), {}},
                           // Registered without a hardware address.
                           {43, QString(), 1, QStringLiteral("[36]"), {}},
                       });
}

// Each wrong entry should bring one box, in the order of the entries. The near misses differ from
// the right password by the case of a letter or by a blank, so a compare that trims or ignores
// case would log in too early.
void tst_Form_Login::passwordTries_data() {
  QTest::addColumn<QStringList>("entries");
  QTest::addColumn<QStringList>("boxes");
  QTest::addColumn<bool>("loggedIn");
  // The noun and the verb change with the number left, so the texts for two tries and for one are
  // spelled out separately.
  const QString two = QStringLiteral("Неверно указан пароль\rОсталось 2 попытки");
  const QString one = QStringLiteral("Неверно указан пароль\rОсталась 1 попытка");
  const QString blocked = QStringLiteral("Неверно указан пароль\rУчетная запись заблокирована");
  QTest::newRow("right at once") << QStringList{kPwdKuz} << QStringList{} << true;
  QTest::newRow("two wrong, then right")
      << QStringList{QStringLiteral("осень 2024 "), QStringLiteral("Осень 2024"), kPwdKuz}
      << QStringList{two, one} << true;
  QTest::newRow("three wrong: case, blanks, empty")
      << QStringList{QStringLiteral("ОСЕНЬ 2024 "), QStringLiteral(" Осень 2024 "), QString()}
      << QStringList{two, one, blocked} << false;
}

// The right password is followed through to the returned record; three wrong ones must close the
// dialog by itself, with no button pressed.
void tst_Form_Login::passwordTries() {
  QFETCH(QStringList, entries);
  QFETCH(QStringList, boxes);
  QFETCH(bool, loggedIn);
  putDefaultState();
  PromptScript script;
  for (const QString &box : boxes)
    script.expectButton(box, bOk);
  // Problems are collected and checked after the dialog has gone, with a text that names the entry
  // where it went wrong.
  QStringList faults;
  LoginDriver driver([&](TFLogin &d) {
    for (const QString &entry : entries) {
      // Catches a dialog that closes too early: after the second wrong try, for instance, it must
      // still be open for the third entry.
      if (!d.isVisible()) {
        faults << QStringLiteral("closed before \"%1\"").arg(entry);
        return;
      }
      enterPassword(d, entry);
    }
    // After the last entry the dialog must have closed, either logged in or out of tries.
    if (d.isVisible())
      faults << QStringLiteral("still open");
  });
  TUser user = presetUser();
  TFLogin::GetWPUser(user);
  QCOMPARE(driver.shown, 1);
  QVERIFY2(faults.isEmpty(), qPrintable(faults.join('\n')));
  QVERIFY2(script.done(), qPrintable(script.report()));
  // The standard error dialog: an error with one OK button.
  for (const TPromptRequest &r : script.seen()) {
    QCOMPARE(r.MsgType, int(mError));
    QCOMPARE(r.Buttons, QList<int>{bOk});
  }
  if (loggedIn) {
    QCOMPARE(user.OpResult, rOk);
    QCOMPARE(user.ID, 31);
    QCOMPARE(user.ID_CLIENT, m_client.toInt());
    QCOMPARE(user.FIO, kKuz);
    // The caller gets the deciphered password, with its trailing blank.
    QCOMPARE(user.PWD, kPwdKuz);
    QCOMPARE(user.PHONE, QStringLiteral("+375 152 00-00-31"));
    QCOMPARE(user.FAX, QStringLiteral("+375 152 11-11-31"));
    QCOMPARE(user.MAIL, QStringLiteral("u31@sever.example"));
    QCOMPARE(user.PERM_Str, QStringLiteral("[1][3]"));
    QCOMPARE(user.LEVEL, 1);
  } else {
    // Running out of tries counts as a cancel. The name of the focused account is still returned,
    // but the id and the password are not.
    QCOMPARE(user.OpResult, rCancel);
    QCOMPARE(user.FIO, kKuz); // the focused account's
    QCOMPARE(user.ID, 999);
    QVERIFY(user.PWD.isEmpty());
  }
  // What the dialog leaves as the caller had it.
  QCOMPARE(user.GROUP_ID, 77);
  QCOMPARE(user.DOLJN_ID, 5);
  QCOMPARE(user.Activ, 9);
  QCOMPARE(user.UPD_USER, 3);
  QCOMPARE(user.PL, 8);
  // The two reads and nothing after them, whatever the outcome.
  QCOMPARE(m_setup.control->Actions(), (QStringList{QStringLiteral("Get_Client_Workplaces_new"),
                                                    QStringLiteral("Get_Client_Users")}));
}

// The tries belong to the dialog, not to the account: 3 falls to 2 on the first account, to 1 on
// the second and to 0 back on the first. A counter kept per account would leave the dialog open.
void tst_Form_Login::switchingAccountKeepsTheCount() {
  putDefaultState();
  PromptScript script;
  script.expectButton(QStringLiteral("Осталось 2 попытки"), bOk)
      .expectButton(QStringLiteral("Осталась 1 попытка"), bOk)
      .expectButton(QStringLiteral("Учетная запись заблокирована"), bOk);
  LoginDriver driver([&](TFLogin &d) {
    enterPassword(d, QStringLiteral("x"));
    // The first wrong entry went to account 31, the row focused at the start; this moves to
    // account 32.
    QVERIFY(pickAccount(d, kPetrov));
    enterPassword(d, kPwdKuz); // right for the other account
    QVERIFY(pickAccount(d, kKuz));
    enterPassword(d, kPwdPetrov);
    QVERIFY(!d.isVisible());
    QCOMPARE(d.Pwd_count, 0);
  });
  TUser user = presetUser();
  TFLogin::GetWPUser(user);
  QCOMPARE(driver.shown, 1);
  QVERIFY2(script.done(), qPrintable(script.report()));
  QCOMPARE(user.OpResult, rCancel);
  // The name returned is that of the row selected last.
  QCOMPARE(user.FIO, kKuz);
}

// Checks the dialog as it first appears, before any password is typed, then leaves with the cancel
// button while another row than the first is selected.
void tst_Form_Login::offeredAccountsAndLook() {
  putDefaultState();
  PromptScript script;
  LoginDriver driver([&](TFLogin &d) {
    QCOMPARE(d.windowTitle(), QStringLiteral("Тесвар: Вход в систему"));
    // A window of its own: no owner, so its own task-bar button.
    QVERIFY(d.isWindow());
    QVERIFY(!d.parentWidget());
    const QRect screen = d.screen()->geometry();
    // The distance is the sum of the horizontal and vertical offsets; up to 2 pixels are allowed,
    // since centring an odd size on an even one rounds.
    QVERIFY2((d.frameGeometry().center() - screen.center()).manhattanLength() <= 2,
             qPrintable(QStringLiteral("not centred on the screen")));

    // The local administrator (33) is listed at the workplace but never offered; 36 is not
    // listed there.
    QCOMPARE(offered(d), (QStringList{kKuz, kPetrov, kVasil}));
    QStringList captions;
    int visible = 0;
    QHeaderView *header = d.Grid->horizontalHeader();
    // Walks the header by visual position and translates to the model's column, so the captions
    // are compared in the order in which they are seen.
    for (int v = 0; v < header->count(); ++v) {
      const int c = header->logicalIndex(v);
      if (d.Grid->isColumnHidden(c))
        continue;
      ++visible;
      captions << d.Grid->model()->headerData(c, Qt::Horizontal).toString();
    }
    QCOMPARE(visible, 2);
    QCOMPARE(captions, (QStringList{QStringLiteral(" Ф.И.О.  пользователя"),
                                    QStringLiteral("Уровень доступа")}));
    const int level = d.MUsers.FindFieldIndex(QStringLiteral("LEVEL_TEXT"));
    QCOMPARE(d.Grid->columnWidth(level), 130);
    QCOMPARE(d.Grid->model()->data(d.Grid->model()->index(0, level)).toString(),
             QStringLiteral("Пользователь"));

    // The first account focused, the box empty and masked; its button shows and hides.
    QCOMPARE(d.Grid->currentIndex().row(), 0);
    QCOMPARE(d.focusWidget(), static_cast<QWidget *>(d.Grid));
    QVERIFY(d.edPwd->text().isEmpty());
    QCOMPARE(d.edPwd->echoMode(), QLineEdit::Password);
    // The button sits inside the line edit and is recognised by the action it triggers.
    QToolButton *eye = nullptr;
    for (QToolButton *b : d.edPwd->findChildren<QToolButton *>())
      if (b->defaultAction() == d.actShowPwd)
        eye = b;
    QVERIFY(eye);
    QTest::mouseClick(eye, Qt::LeftButton);
    QCOMPARE(d.edPwd->echoMode(), QLineEdit::Normal);
    QTest::mouseClick(eye, Qt::LeftButton);
    QCOMPARE(d.edPwd->echoMode(), QLineEdit::Password);
    QVERIFY(!d.lblEmpty->isVisible());

    // Selecting the third account first shows that a cancelled login returns the name of the
    // selected row, not of the first one.
    QVERIFY(pickAccount(d, kVasil));
    QTest::mouseClick(d.btnCancel, Qt::LeftButton);
  });
  TUser user = presetUser();
  TFLogin::GetWPUser(user);
  QCOMPARE(driver.shown, 1);
  QVERIFY2(script.done(), qPrintable(script.report()));
  QCOMPARE(user.OpResult, rCancel);
  QCOMPARE(user.FIO, kVasil);
}

void tst_Form_Login::emptyListLeavesOnlyCancel() {
  // Only the local administrator is listed at this workplace.
  putDefaultState(1, QStringLiteral("[33]"));
  PromptScript script; // no box at all
  LoginDriver driver([&](TFLogin &d) {
    QVERIFY(offered(d).isEmpty());
    QVERIFY(d.lblEmpty->isVisible());
    QCOMPARE(d.lblEmpty->text(), QStringLiteral("Нет данных"));
    // This is the administrator's right password, so neither Enter nor the button may let in an
    // account that is not offered.
    enterPassword(d, QStringLiteral("admin-pwd"));
    QTest::mouseClick(d.btnLogin, Qt::LeftButton);
    QVERIFY(d.isVisible());
    // With no account selected there is nothing to compare the password with, and none of the
    // three tries is used up.
    QCOMPARE(d.Pwd_count, 3);
    QTest::mouseClick(d.btnCancel, Qt::LeftButton);
  });
  TUser user = presetUser();
  TFLogin::GetWPUser(user);
  QCOMPARE(driver.shown, 1);
  QVERIFY2(script.done(), qPrintable(script.report()));
  QCOMPARE(user.OpResult, rCancel);
  // The dialog was shown, so the caller's old name is replaced, here by an empty one because no
  // row is focused. When the dialog does not open, the old name stays.
  QVERIFY(user.FIO.isEmpty());
}

void tst_Form_Login::unknownWorkplace_data() {
  QTest::addColumn<bool>("hasInterface");
  QTest::addColumn<QByteArray>("mac");
  QTest::addColumn<bool>("hasVolume");
  // A registered address of another organisation's workplace would be filtered by the server;
  // these are the computer's own cases.
  QTest::newRow("address not registered") << true << QByteArray::fromHex("001A2B3C4D99") << true;
  QTest::newRow("no interface: the volume id, not registered") << false << QByteArray() << true;
  // Nothing names the computer: it must not take the workplace registered without an address.
  QTest::newRow("nothing names the computer") << false << QByteArray() << false;
}

// Covers a computer that matches no workplace. The result is rNotFound without any box, and the
// caller's record keeps its name and id.
void tst_Form_Login::unknownWorkplace() {
  QFETCH(bool, hasInterface);
  QFETCH(QByteArray, mac);
  QFETCH(bool, hasVolume);
  putDefaultState();
  // A false flag becomes an absent value, which is not the same as an empty address or a zero
  // volume id.
  useMachine(hasInterface ? std::optional<QByteArray>(mac) : std::nullopt,
             hasVolume ? std::optional<quint32>(0x1A2B3C4Du) : std::nullopt);
  PromptScript script; // no box at all
  // Should the dialog open after all, it is closed at once and the count below reports it, so the
  // test cannot hang on an open window.
  LoginDriver driver([](TFLogin &d) { d.reject(); });
  TUser user = presetUser();
  TFLogin::GetWPUser(user);
  QCOMPARE(driver.shown, 0);
  QVERIFY2(script.done(), qPrintable(script.report()));
  QCOMPARE(user.OpResult, rNotFound);
  QCOMPARE(user.FIO, QStringLiteral("прежний"));
  QCOMPARE(user.ID, 999);
  // The users were not even asked for.
  QCOMPARE(m_setup.control->Actions(), QStringList{QStringLiteral("Get_Client_Workplaces_new")});
}

// State 0 brings an attention box, states 2 and 3 a blocking one. The message is expected in the
// box only for the local block, where it follows as the reason.
void tst_Form_Login::refusedWorkplace_data() {
  QTest::addColumn<int>("state");
  QTest::addColumn<QString>("message");
  QTest::addColumn<int>("kind");
  QTest::addColumn<QString>("fragment");
  QTest::newRow("not activated") << 0 << QStringLiteral("не активировано") << int(mAttention)
                                 << QStringLiteral("Рабочее место не активировано");
  QTest::newRow("blocked locally, with its reason")
      << 2 << QStringLiteral("Ремонт «ПК» \\ 2") << int(mBlock)
      << QStringLiteral(
             "заблокировано локальным администратором\rПричина блокировки: Ремонт «ПК» \\ 2");
  QTest::newRow("blocked globally") << 3 << QString() << int(mBlock)
                                    << QStringLiteral("заблокировано глобальным администратором");
}

// The refusal comes before the users are read, so a single request reaches the server and the
// caller's name stays as it was.
void tst_Form_Login::refusedWorkplace() {
  QFETCH(int, state);
  QFETCH(QString, message);
  QFETCH(int, kind);
  QFETCH(QString, fragment);
  putDefaultState(state, QStringLiteral("[31][32][33][34]"), message);
  PromptScript script;
  // These boxes are answered with "close", unlike the wrong-password boxes, which have an OK
  // button.
  script.expectButton(fragment, bClose);
  LoginDriver driver([](TFLogin &d) { d.accept(); });
  TUser user = presetUser();
  TFLogin::GetWPUser(user);
  QCOMPARE(driver.shown, 0);
  QVERIFY2(script.done(), qPrintable(script.report()));
  QCOMPARE(script.seen().at(0).MsgType, kind);
  // rNo tells a refused workplace from an unknown one, rNotFound, and from a cancelled dialog,
  // rCancel.
  QCOMPARE(user.OpResult, rNo);
  QCOMPARE(user.FIO, QStringLiteral("прежний"));
  QCOMPARE(m_setup.control->Actions(), QStringList{QStringLiteral("Get_Client_Workplaces_new")});
}

// The states of an account work differently from those of a workplace: 0 stops a workplace, but an
// account with 0 logs in.
void tst_Form_Login::blockedAccount_data() {
  QTest::addColumn<int>("activ");
  QTest::addColumn<QString>("fragment"); // empty: the account logs in
  QTest::newRow("blocked locally")
      << 2 << QStringLiteral("Учетная запись заблокирована локальным администратором");
  QTest::newRow("blocked globally")
      << 3 << QStringLiteral("Учетная запись заблокирована глобальным администратором");
  QTest::newRow("not activated logs in") << 0 << QString();
}

// The block is reported after the right password was entered, and the dialog stays open for
// another account.
void tst_Form_Login::blockedAccount() {
  QFETCH(int, activ);
  QFETCH(QString, fragment);
  QList<TAccount> users = accounts();
  // Index 1 is account 32; the list is this test's own copy.
  users[1].Activ = activ; // Петров
  putState(users, {{41, kThisMac, 1, QStringLiteral("[31][32][33][34]"), {}}});
  PromptScript script;
  if (!fragment.isEmpty())
    script.expectButton(fragment, bClose);
  LoginDriver driver([&](TFLogin &d) {
    QVERIFY(pickAccount(d, kPetrov));
    enterPassword(d, kPwdPetrov);
    // With no refusal expected, the login has already succeeded and the dialog needs no further
    // input.
    if (fragment.isEmpty())
      return;
    // Refused without a try used up; another account may still log in.
    QVERIFY(d.isVisible());
    QCOMPARE(d.Pwd_count, 3);
    QVERIFY(pickAccount(d, kKuz));
    enterPassword(d, kPwdKuz);
  });
  TUser user = presetUser();
  TFLogin::GetWPUser(user);
  QCOMPARE(driver.shown, 1);
  QVERIFY2(script.done(), qPrintable(script.report()));
  QCOMPARE(user.OpResult, rOk);
  // A refused account must leave no trace: the record then names the second account that logged
  // in.
  QCOMPARE(user.FIO, fragment.isEmpty() ? kPetrov : kKuz);
}

// The rows are object names, by which the test finds the widget that receives the key.
void tst_Form_Login::escCancels_data() {
  QTest::addColumn<QString>("where");
  QTest::newRow("in the grid") << QStringLiteral("Grid");
  QTest::newRow("in the password box, after typing") << QStringLiteral("edPwd");
  QTest::newRow("on the login button") << QStringLiteral("btnLogin");
}

// Esc has to work wherever the focus is, including widgets that handle keys themselves. It counts
// as a cancel, so the focused account's name is returned.
void tst_Form_Login::escCancels() {
  QFETCH(QString, where);
  putDefaultState();
  PromptScript script; // no box
  LoginDriver driver([&](TFLogin &d) {
    // The right password is already in the box in this row, so a dialog that logged in on closing
    // would return rOk.
    if (where == QStringLiteral("edPwd"))
      typeKeys(d.edPwd, kPwdKuz);
    QWidget *target = d.findChild<QWidget *>(where);
    QVERIFY(target);
    QTest::keyClick(target, Qt::Key_Escape);
    QVERIFY(!d.isVisible());
  });
  TUser user = presetUser();
  TFLogin::GetWPUser(user);
  QCOMPARE(driver.shown, 1);
  QVERIFY2(script.done(), qPrintable(script.report()));
  QCOMPARE(user.OpResult, rCancel);
  QCOMPARE(user.FIO, kKuz);
}

// Enter has two meanings by place: in the grid it moves on to the password box, and in the box it
// logs in.
void tst_Form_Login::enterMovesFocusThenLogsIn() {
  putDefaultState();
  PromptScript script; // no box
  LoginDriver driver([&](TFLogin &d) {
    QVERIFY(pickAccount(d, kPetrov));
    // A table view has its own handling of Enter, so the dialog must take the key first; the
    // checks below look at both the focus and the row.
    QTest::keyClick(d.Grid, Qt::Key_Return);
    QVERIFY(d.isVisible());
    QCOMPARE(d.focusWidget(), static_cast<QWidget *>(d.edPwd));
    // The row stays where it was: Enter was the dialog's, not the grid's.
    QCOMPARE(offered(d).value(d.Grid->currentIndex().row()), kPetrov);
    typeKeys(d.edPwd, kPwdPetrov);
    QTest::keyClick(d.edPwd, Qt::Key_Enter); // the keypad's Enter as well
  });
  TUser user = presetUser();
  TFLogin::GetWPUser(user);
  QCOMPARE(driver.shown, 1);
  QVERIFY2(script.done(), qPrintable(script.report()));
  QCOMPARE(user.OpResult, rOk);
  QCOMPARE(user.ID, 32);
  QCOMPARE(user.PWD, kPwdPetrov);
}

void tst_Form_Login::layoutByScale_data() {
  QTest::addColumn<int>("scale");
  QTest::newRow("0") << 0;
  QTest::newRow("4") << 4;
  QTest::newRow("10") << 10;
  // Beyond 10 the controls stop growing; the grid's fonts and the height do not.
  QTest::newRow("14") << 14;
}

// The layout is applied again on the open dialog for each scale, and its sizes are compared with
// formulas based on the sizes at scale 0.
void tst_Form_Login::layoutByScale() {
  QFETCH(int, scale);
  putDefaultState();
  PromptScript script;
  LoginDriver driver([&](TFLogin &d) {
    // Read before the new scale is applied, to be compared afterwards with what the password box
    // has then.
    const QFont boxFont = d.edPwd->font();
    const int boxMin = d.edPwd->minimumWidth(), boxMax = d.edPwd->maximumWidth();
    // The scale is set before ApplyLayout is called, so that the new sizes follow from it.
    d.Scale = scale;
    d.ApplyLayout();
    // Qt postpones layout work; activating the layout and handling the waiting events makes the
    // sizes read below the final ones.
    d.layout()->activate();
    QCoreApplication::processEvents();
    // At scale 14 this gives 10: the labels' font is 13 + 10 = 23 and the buttons are 100 by 44,
    // while the grid's font is 13 + 14 = 27 and the height is 430 + 28 = 458.
    const int s = qMin(scale, 10);
    QCOMPARE(d.height(), 430 + 2 * scale);
    QCOMPARE(d.Grid->font().pixelSize(), 13 + scale);
    QCOMPARE(d.Grid->horizontalHeader()->font().pixelSize(), 13 + scale);
    QCOMPARE(d.lblSelect->font().pixelSize(), 13 + s);
    QCOMPARE(d.lblPwd->font().pixelSize(), 13 + s);
    QCOMPARE(d.lblPwd->width(), 57 + 3 * s);
    QCOMPARE(d.pnlButtons->height(), 39 + s);
    for (QPushButton *b : {d.btnCancel, d.btnLogin}) {
      QCOMPARE(b->width(), 90 + s);
      QCOMPARE(b->height(), 34 + s);
      QCOMPARE(b->font().pixelSize(), 13 + s);
    }
    // The box with a button keeps its designed size and font.
    QCOMPARE(d.edPwd->font(), boxFont);
    QCOMPARE(d.edPwd->minimumWidth(), boxMin);
    QCOMPARE(d.edPwd->maximumWidth(), boxMax);
    d.reject();
  });
  TUser user = presetUser();
  TFLogin::GetWPUser(user);
  QCOMPARE(driver.shown, 1);
  QVERIFY2(script.done(), qPrintable(script.report()));
}

// These rows rely on the server's own records, so no state is put there by the test. A change to
// the demo workplaces' addresses or states has to be followed here.
void tst_Form_Login::demoWorkplaces_data() {
  QTest::addColumn<QByteArray>("mac");
  QTest::addColumn<int>("result");
  QTest::addColumn<QString>("fragment"); // the refusal; empty: the dialog opens
  QTest::newRow("the chief engineer's")
      << QByteArray::fromHex("001A2B3C4D01") << int(rOk) << QString();
  QTest::newRow("awaiting activation") << QByteArray::fromHex("001A2B3C4D02") << int(rNo)
                                       << QStringLiteral("Рабочее место не активировано");
  QTest::newRow("blocked, written off")
      << QByteArray::fromHex("001A2B3C4D03") << int(rNo)
      << QStringLiteral("локальным администратором\rПричина блокировки: Компьютер списан");
}

// The demo organisation as the server ships it, this computer being one of its workplaces.
void tst_Form_Login::demoWorkplaces() {
  QFETCH(QByteArray, mac);
  QFETCH(int, result);
  QFETCH(QString, fragment);
  // Replaces the identity set by init(). There is no volume id, so the address alone decides which
  // workplace is found.
  useMachine(mac, std::nullopt);
  // The password the server keeps for account 11, deciphered as the dialog does.
  const TJSON stored = m_setup.control->Record(QStringLiteral("users"), QStringLiteral("11"));
  QVERIFY(stored.is_object());
  // A missing PWD member becomes an empty string, and the check that follows stops the test there
  // instead of letting an empty password be typed.
  const QString pwd =
      RC4DecryptText(Json::MemberText(stored, QStringLiteral("PWD")).value_or(QString()),
                     m_setup.Identity().F_KEY_IDENT);
  QVERIFY(!pwd.isEmpty());
  PromptScript script;
  if (!fragment.isEmpty())
    script.expectButton(fragment, bClose);
  // In the rows with a refusal this callback is not called; the count of 0 below confirms it.
  LoginDriver driver([&](TFLogin &d) {
    // The workplace lists the local administrator (10) too.
    QCOMPARE(offered(d), QStringList{QStringLiteral("Кузнецова Ольга Игоревна")});
    enterPassword(d, pwd);
  });
  TUser user = presetUser();
  TFLogin::GetWPUser(user);
  QCOMPARE(driver.shown, fragment.isEmpty() ? 1 : 0);
  QVERIFY2(script.done(), qPrintable(script.report()));
  QCOMPARE(int(user.OpResult), result);
  if (result == rOk) {
    QCOMPARE(user.ID, 11);
    QCOMPARE(user.PERM_Str, QStringLiteral("[1][3]"));
  }
}

// Both outcomes of the dialog, since Login() has to turn each of them into its own result and into
// the Can_run flag.
void tst_Form_Login::optionsLoginThroughRegisteredDialog_data() {
  QTest::addColumn<bool>("right");
  QTest::newRow("right password") << true;
  QTest::newRow("cancelled") << false;
}

// Here the dialog is reached through the options object instead of being called directly. It is
// tied to the AdminModule object: inside the block Login() opens it, and after the block there is
// nothing to open.
void tst_Form_Login::optionsLoginThroughRegisteredDialog() {
  QFETCH(bool, right);
  putDefaultState();
  TestWorkDir work;
  QVERIFY(work.enter());
  PromptScript script;
  {
    // The program body's start-up owner registers the dialog.
    AdminModule module;
    // Declared after the module, so it is destroyed first and no hook is left when the module
    // goes.
    LoginDriver driver([&](TFLogin &d) {
      if (right)
        enterPassword(d, kPwdKuz);
      else
        QTest::mouseClick(d.btnCancel, Qt::LeftButton);
    });
    m_options->Act_User = TUser();
    // A value the account's record does not have; it must still be there after the login, since
    // the dialog does not fill this field.
    m_options->Act_User.GROUP_ID = 77;
    // Set to true beforehand, so that false after a cancelled login shows that Login() itself
    // cleared it.
    m_options->Can_run = true;
    QCOMPARE(m_options->Login(), right);
    QCOMPARE(driver.shown, 1);
    QCOMPARE(m_options->Can_run, right);
    const TUser &user = m_options->Act_User;
    QCOMPARE(user.OpResult, right ? rOk : rCancel);
    QCOMPARE(user.FIO, kKuz);
    QCOMPARE(user.GROUP_ID, 77);
    const QString line = QStringLiteral("Авторизирован пользователь: ") + kKuz;
    // The log names the user after a successful login; a cancelled one must not leave that line.
    QCOMPARE(m_setup.LogText().contains(line), right);
    if (right) {
      QCOMPARE(user.ID, 31);
      QCOMPARE(user.LEVEL, 1);
      QCOMPARE(user.PERM_Str, QStringLiteral("[1][3]"));
    }
  }
  // Gone with the owner: nobody can log in any more.
  m_options->Can_run = true;
  // Without a registered dialog, Login() answers as if it had been cancelled: it returns false,
  // sets rCancel over the earlier result and clears Can_run.
  QVERIFY(!m_options->Login());
  QCOMPARE(m_options->Act_User.OpResult, rCancel);
  QVERIFY(!m_options->Can_run);
  QVERIFY2(script.done(), qPrintable(script.report()));
  work.leave();
}

TESVAR_TEST_MAIN(tst_Form_Login)
#include "tst_Form_Login.moc"
