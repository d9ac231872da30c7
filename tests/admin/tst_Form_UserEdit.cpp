// labels: gui net
// The user editor through its real widgets against our web API server: the level list of an
// ordinary organisation and of organisation 69, the password boxes (masked until asked, both
// switched together, emptied and dropped from the record when the dialog closes), the checks
// of "Сохранить", the cleaning of a box when it is left, a new account and a change reaching the
// server's state unchanged (quotes, backslashes, Cyrillic; the password only enciphered), the
// server refusing them, cancelling, the two functions not available yet, and privileges set from
// the editor travelling with the account.

#include "UCiphers.h"
#include "UsersTestSupport.h"

#include <QToolButton>

using namespace UsersTest;

namespace {
// Mixes Cyrillic, quotes and a backslash, so a loss in escaping or enciphering shows up when the
// stored password is decrypted and compared. reachesTheServerUnchanged looks for its first word in
// the request and the log, so a new value here needs new search strings there.
const QString kPassword = QStringLiteral("Пароль \"7\" \\x");
}

// Tests give a TEditorDriver a callback that works the open dialog, then call Add_User or
// Edit_User and check the result and the server's state once the call has returned. A callback has
// to end with a click that closes the dialog, or the call does not come back. QObject stays the
// first base because moc requires it.
class tst_Form_UserEdit : public QObject, UsersTest::TFixture {
  Q_OBJECT

  // A new account of the organisation, as the users window prepares it.
  TUser newAccount() {
    TUser u;
    u.Clear();
    u.ID_CLIENT = clientID();
    // Nothing in the dialog sets this value here; reachesTheServerUnchanged expects to find it in
    // the stored row as "50", which shows that the editor carries such fields through.
    u.PL = 50;
    u.UPD_USER = kAdminID;
    return u;
  }
  // The server's account 11 as the users window reads it for the editor.
  TUser account11() {
    const TJSON r = user(11);
    TUser u;
    u.ID = 11;
    u.ID_CLIENT = clientID();
    u.FIO = field(r, "FIO");
    u.GROUP_NAME = u.DOLJN_NAME = QStringLiteral(" - нет данных -");
    u.PWD_E = field(r, "PWD");
    // PWD_E keeps the stored cipher text and PWD gets the clear text under the identity's key. The
    // same key decrypts the stored password again in the checks after saving.
    u.PWD = RC4DecryptText(u.PWD_E, identity().F_KEY_IDENT);
    u.PHONE = field(r, "TEL");
    u.MAIL = field(r, "EMAIL");
    u.LEVEL = field(r, "USER_LEVEL").toInt();
    u.Activ = field(r, "ACTIV").toInt();
    u.PERM_Str = field(r, "PERM");
    u.PL = field(r, "PL").toInt();
    u.UPD_USER = kAdminID;
    return u;
  }
  // Texts come in index order, so comparing the list checks the order too. That order matters:
  // reachesTheServerUnchanged picks level and state by index.
  static QStringList items(QComboBox *c) {
    QStringList out;
    for (int i = 0; i < c->count(); ++i)
      out << c->itemText(i);
    return out;
  }

private slots:
  void initTestCase() { Start(); }
  // Qt Test runs init and cleanup around each data row as well as around each plain test, so a row
  // does not depend on what an earlier row left open in the fixture.
  void init() { Enter(); }
  void cleanup() { Leave(); }

  void levelList_data();
  void levelList();
  void passwordEchoAndDrop();
  void saveChecks_data();
  void saveChecks();
  void leavingABoxCleansIt();
  void reachesTheServerUnchanged_data();
  void reachesTheServerUnchanged();
  void refusedOrCancelled_data();
  void refusedOrCancelled();
  void groupAndPositionNotAvailable();
  void privilegesTravelWithTheAccount();
};

// Both lists begin with the same two levels, so indexes 0 and 1 mean the same for either
// organisation; 69 only adds three more after them.
void tst_Form_UserEdit::levelList_data() {
  QTest::addColumn<QString>("client");
  QTest::addColumn<QStringList>("levels");
  QTest::newRow("ordinary organisation") << "27" << QStringList{"Гость", "Пользователь"};
  QTest::newRow("organisation 69")
      << "69"
      << QStringList{"Гость", "Пользователь", "Локальный администратор", "Глобальный модератор",
                     "Глобальный администратор"};
}

void tst_Form_UserEdit::levelList() {
  QFETCH(QString, client);
  QFETCH(QStringList, levels);
  // Only the dialog's lists are looked at: nothing is sent for the other organisation.
  options->Act_Identity->ID_CLIENT = client;
  TEditorDriver driver;
  // Widget state is copied out here and compared after the dialog has closed. A failing QCOMPARE
  // inside the callback would return from the lambda alone, skipping the click that closes the
  // dialog.
  QStringList shownLevels, shownStates;
  QString level;
  driver.userEdit = [&](TUserEdit &e) {
    shownLevels = items(e.cbLevel);
    shownStates = items(e.cbState);
    level = e.cbLevel->currentText();
    QTest::mouseClick(e.btnCancel, Qt::LeftButton);
  };
  // Built after the identity was changed, so the lists see the new organisation whether they are
  // filled on construction or on opening.
  TUserEdit editor;
  TUser result;
  editor.Add_User(newAccount(), result);
  QCOMPARE(shownLevels, levels);
  QCOMPARE(shownStates, (QStringList{"Не активировано", "Активировано", "Локальная блокировка",
                                     "Глобальная блокировка"}));
  // A new account starts as a user.
  QCOMPARE(level, QStringLiteral("Пользователь"));
  QCOMPARE(result.OpResult, rCancel);
}

void tst_Form_UserEdit::passwordEchoAndDrop() {
  TEditorDriver driver;
  // Filled in pairs, one entry for each box: masked at the start, clear after the button of the
  // second box, masked after the button of the first. Each button has to switch both boxes for the
  // six values to match.
  QList<QLineEdit::EchoMode> modes;
  QString shownPassword;
  TUserEdit editor;
  driver.userEdit = [&](TUserEdit &e) {
    modes << e.edPwd->echoMode() << e.edPwd2->echoMode();
    QTest::mouseClick(e.btnPwd2Echo, Qt::LeftButton);
    modes << e.edPwd->echoMode() << e.edPwd2->echoMode();
    // displayText returns mask characters while a box is masked, so this equals the real password
    // only if the echo mode is Normal at this moment.
    shownPassword = e.edPwd->displayText();
    QTest::mouseClick(e.btnPwdEcho, Qt::LeftButton);
    modes << e.edPwd->echoMode() << e.edPwd2->echoMode();
    // Leaves both boxes in clear before closing. Without this click the final echoMode check would
    // pass even if closing did not restore the mask.
    QTest::mouseClick(e.btnPwdEcho, Qt::LeftButton);
    QTest::mouseClick(e.btnCancel, Qt::LeftButton);
  };
  TUser u = account11();
  // With an empty password the later checks that it was shown and then dropped would prove
  // nothing.
  QVERIFY(!u.PWD.isEmpty());
  TUser result;
  editor.Edit_User(u, result);
  QCOMPARE(modes, (QList<QLineEdit::EchoMode>{QLineEdit::Password, QLineEdit::Password,
                                              QLineEdit::Normal, QLineEdit::Normal,
                                              QLineEdit::Password, QLineEdit::Password}));
  QCOMPARE(shownPassword, u.PWD);
  // Closed: no clear password is left in the dialog or in what it gives back, and it opens
  // masked the next time.
  QCOMPARE(result.OpResult, rCancel);
  QVERIFY(result.PWD.isEmpty());
  QVERIFY(editor.User.PWD.isEmpty());
  QVERIFY(editor.edPwd->text().isEmpty());
  QVERIFY(editor.edPwd2->text().isEmpty());
  // A box that has been emptied can still hold the old text in its undo history, from which an
  // undo would bring it back.
  QVERIFY(!editor.edPwd->isUndoAvailable());
  QCOMPARE(editor.edPwd->echoMode(), QLineEdit::Password);
  QVERIFY(control->RequestsOf(QStringLiteral("update_user")).isEmpty());
}

// In the first row both boxes are empty and therefore equal, so its message has to come from a
// check for a missing password and not from the comparison. "abC" shows that case counts, and "abc
// " that blanks are not trimmed before comparing.
void tst_Form_UserEdit::saveChecks_data() {
  QTest::addColumn<QString>("password");
  QTest::addColumn<QString>("repeat");
  QTest::addColumn<QString>("error");
  QTest::newRow("no password") << ""
                               << ""
                               << "Необходимо указать пароль пользователя";
  QTest::newRow("repeat empty") << "abc"
                                << ""
                                << "Введенные пароли не совпадают";
  QTest::newRow("different") << "abc"
                             << "abC"
                             << "Введенные пароли не совпадают";
  QTest::newRow("a blank more") << "abc"
                                << "abc "
                                << "Введенные пароли не совпадают";
}

void tst_Form_UserEdit::saveChecks() {
  QFETCH(QString, password);
  QFETCH(QString, repeat);
  QFETCH(QString, error);
  PromptScript script;
  script.expectButton(error, bOk);
  TEditorDriver driver;
  bool stayedOpen = false;
  driver.userEdit = [&](TUserEdit &e) {
    typeInto(e.edFIO, QStringLiteral("Новиков Павел"));
    typeInto(e.edPwd, password);
    typeInto(e.edPwd2, repeat);
    QTest::mouseClick(e.btnSave, Qt::LeftButton);
    // Read between the two clicks: the message has been answered by now, and the Cancel that
    // follows would hide whether Save had closed the dialog.
    stayedOpen = e.isVisible() && e.result() != QDialog::Accepted;
    QTest::mouseClick(e.btnCancel, Qt::LeftButton);
  };
  TUserEdit editor;
  TUser result;
  editor.Add_User(newAccount(), result);
  QVERIFY2(script.done(), qPrintable(script.report()));
  QVERIFY(stayedOpen);
  QCOMPARE(result.OpResult, rCancel);
  QVERIFY(control->RequestsOf(QStringLiteral("insert_user")).isEmpty());
}

void tst_Form_UserEdit::leavingABoxCleansIt() {
  PromptScript script;
  // One notice is expected for three boxes: the # typed into edFIO causes it, while the quotes in
  // edFax and the # in edPwd must not.
  script.expectButton(QStringLiteral("Из текста удалены недопустимые символы"), bOk);
  TEditorDriver driver;
  QString fio, name, password;
  driver.userEdit = [&](TUserEdit &e) {
    // Quotes and backslashes are kept as typed: the request escapes them itself.
    typeInto(e.edFIO, QStringLiteral("Петров \"Младший\" \\ А.#1"));
    fio = e.edFIO->text();
    typeInto(e.edFax, QStringLiteral("ООО \"Ромашка\""));
    name = e.edFax->text();
    // A password is never cleaned (the notice would show it).
    typeInto(e.edPwd, QStringLiteral("p#ss'"));
    password = e.edPwd->text();
    QTest::mouseClick(e.btnCancel, Qt::LeftButton);
  };
  TUserEdit editor;
  TUser result;
  editor.Add_User(newAccount(), result);
  QVERIFY2(script.done(), qPrintable(script.report()));
  QCOMPARE(fio, QStringLiteral("Петров \"Младший\" \\ А.1"));
  QCOMPARE(name, QStringLiteral("ООО \"Ромашка\""));
  QCOMPARE(password, QStringLiteral("p#ss'"));
  // The notice names the text of the box it cleaned, never a password.
  for (const TPromptRequest &r : script.seen())
    QVERIFY(!r.Text.contains(QStringLiteral("p#ss")));
}

void tst_Form_UserEdit::reachesTheServerUnchanged_data() {
  QTest::addColumn<bool>("adding");
  QTest::newRow("new account") << true;
  QTest::newRow("change") << false;
}

void tst_Form_UserEdit::reachesTheServerUnchanged() {
  QFETCH(bool, adding);
  const QString fio = QStringLiteral("Ёлкин \"Кот\" \\ Бегемот");
  const QString phone = QStringLiteral("+375 (29) 111-22-33 \"доб\"");
  const QString fax = QStringLiteral("\\\\server\\fax");
  const QString mail = QStringLiteral("ёлкин@пример.бел");
  TEditorDriver driver;
  driver.userEdit = [&](TUserEdit &e) {
    typeInto(e.edFIO, fio);
    typeInto(e.edPwd, kPassword);
    typeInto(e.edPwd2, kPassword);
    typeInto(e.edPhone, phone);
    typeInto(e.edFax, fax);
    typeInto(e.edMail, mail);
    // Index 0 is "Гость" and must be stored as USER_LEVEL "0"; index 2 of the states is "Локальная
    // блокировка" and must be stored as ACTIV "2". Both differ from the level a new account starts
    // with, so an ignored choice would be noticed.
    e.cbLevel->setCurrentIndex(0);
    e.cbState->setCurrentIndex(2);
    QTest::mouseClick(e.btnSave, Qt::LeftButton);
  };
  const int before = int(users().size());
  TUserEdit editor;
  TUser result;
  if (adding)
    editor.Add_User(newAccount(), result);
  else
    editor.Edit_User(account11(), result);
  QCOMPARE(result.OpResult, rOk);
  // The record given back holds the enciphered password only.
  QVERIFY(result.PWD.isEmpty());

  TJSON stored = TJSON::object();
  // The id of a new row is not known beforehand, so the row is found by its FIO after the count
  // has grown by one. A change must keep the count and is read back under id 11.
  if (adding) {
    QCOMPARE(int(users().size()), before + 1);
    for (const TJSON &r : users())
      if (field(r, "FIO") == fio)
        stored = r;
    QCOMPARE(field(stored, "PL"), QStringLiteral("50"));
    QCOMPARE(field(stored, "ID_CLIENT"), QString::number(clientID()));
  } else {
    QCOMPARE(int(users().size()), before);
    stored = user(11);
  }
  QCOMPARE(field(stored, "FIO"), fio);
  QCOMPARE(field(stored, "TEL"), phone);
  QCOMPARE(field(stored, "FAX"), fax);
  QCOMPARE(field(stored, "EMAIL"), mail);
  QCOMPARE(field(stored, "USER_LEVEL"), QStringLiteral("0"));
  QCOMPARE(field(stored, "ACTIV"), QStringLiteral("2"));
  QCOMPARE(field(stored, "UPD_USER"), QString::number(kAdminID));
  QCOMPARE(RC4DecryptText(field(stored, "PWD"), identity().F_KEY_IDENT), kPassword);
  // The request carried the password enciphered, never in clear.
  const QList<TJSON> sent =
      control->RequestsOf(adding ? QStringLiteral("insert_user") : QStringLiteral("update_user"));
  // Also guards the calls to first() below: a failing QCOMPARE leaves the function before an empty
  // list is touched.
  QCOMPARE(sent.size(), 1);
  QCOMPARE(field(sent.first(), "PWD"), result.PWD_E);
  // Searches for the bare word because JSON text escapes quotes and backslashes, so the whole of
  // kPassword would not be found there even if it had been sent.
  QVERIFY(!Json::Dump(sent.first()).contains(QStringLiteral("Пароль")));
  QVERIFY(!logText().contains(QStringLiteral("Пароль \"7\"")));
}

// Covers both ways of saving, each refused and cancelled. The codes are cast to int to fit the
// column type, and the error text is unused in the cancelled rows.
void tst_Form_UserEdit::refusedOrCancelled_data() {
  QTest::addColumn<bool>("adding");
  QTest::addColumn<bool>("refused");
  QTest::addColumn<QString>("error");
  QTest::addColumn<int>("opResult");
  QTest::newRow("new account refused")
      << true << true << "Ошибка создания учетной записи пользователя" << int(rNotCreate);
  QTest::newRow("change refused") << false << true << "Ошибка обновления данных пользователя"
                                  << int(rNotUpdate);
  QTest::newRow("new account cancelled") << true << false << "" << int(rCancel);
  QTest::newRow("change cancelled") << false << false << "" << int(rCancel);
}

void tst_Form_UserEdit::refusedOrCancelled() {
  QFETCH(bool, adding);
  QFETCH(bool, refused);
  QFETCH(QString, error);
  QFETCH(int, opResult);
  const QString action = adding ? QStringLiteral("insert_user") : QStringLiteral("update_user");
  // Set before the editor opens, and for the one action this row would send.
  if (refused)
    QVERIFY(control->Fault(action, QStringLiteral("result"), QStringLiteral("404"),
                           QStringLiteral("Сбой")));
  PromptScript script;
  if (refused)
    script.expectButton(error, bOk);
  TEditorDriver driver;
  driver.userEdit = [&](TUserEdit &e) {
    typeInto(e.edFIO, QStringLiteral("Отказ Отказович"));
    typeInto(e.edPwd, kPassword);
    typeInto(e.edPwd2, kPassword);
    // No Cancel follows Save here, unlike in saveChecks: a refusal by the server is expected to
    // end the editing with rNotCreate or rNotUpdate, not to keep the dialog open.
    QTest::mouseClick(refused ? e.btnSave : e.btnCancel, Qt::LeftButton);
  };
  const TJSON before = users();
  TUserEdit editor;
  TUser result;
  if (adding)
    editor.Add_User(newAccount(), result);
  else
    editor.Edit_User(account11(), result);
  QVERIFY2(script.done(), qPrintable(script.report()));
  QCOMPARE(int(result.OpResult), opResult);
  // Compares the whole list, so a stray new row and a partly changed old one would both be caught.
  QVERIFY(users() == before);
  // A refused save did send its request; only cancelling must send none.
  if (!refused)
    QVERIFY(control->RequestsOf(action).isEmpty());
}

void tst_Form_UserEdit::groupAndPositionNotAvailable() {
  const QString text = QStringLiteral("В текущей версии АИС данная функция не доступна.\r "
                                      "Ожидайте обновления программного обеспечения.");
  PromptScript script;
  // The same text is expected twice, once for each of the two buttons.
  script.expectButton(text, bOk).expectButton(text, bOk);
  TEditorDriver driver;
  bool readOnly = false;
  driver.userEdit = [&](TUserEdit &e) {
    readOnly = e.edGroup->isReadOnly() && e.edDoljn->isReadOnly();
    QTest::mouseClick(e.btnGroup, Qt::LeftButton);
    QTest::mouseClick(e.btnDoljn, Qt::LeftButton);
    QTest::mouseClick(e.btnCancel, Qt::LeftButton);
  };
  TUserEdit editor;
  TUser result;
  editor.Edit_User(account11(), result);
  QVERIFY2(script.done(), qPrintable(script.report()));
  QVERIFY(readOnly);
}

void tst_Form_UserEdit::privilegesTravelWithTheAccount() {
  TEditorDriver driver;
  // Runs nested inside the callback below: the click on btnPerm opens the privileges editor, which
  // is finished and closed before btnSave of the user editor is clicked.
  driver.perm = [&](TPerm &p) {
    QTest::mouseClick(p.btnUncheckAll, Qt::LeftButton);
    // Rows count from 0, so this is the seventh row, and the expected "[7]" relies on the list
    // holding id 7 there. Unticking everything first makes the outcome independent of the
    // account's earlier privileges.
    clickRow(p.Grid, 6, p.MPerm->FindFieldIndex(QStringLiteral("TEXT")));
    QTest::keyClick(p.Grid, Qt::Key_Space);
    QTest::mouseClick(p.btnSave, Qt::LeftButton);
  };
  driver.userEdit = [&](TUserEdit &e) {
    QTest::mouseClick(e.btnPerm, Qt::LeftButton);
    QTest::mouseClick(e.btnSave, Qt::LeftButton);
  };
  const TUser before = account11();
  TUserEdit editor;
  TUser result;
  editor.Edit_User(before, result);
  QCOMPARE(result.OpResult, rOk);
  QCOMPARE(userField(11, "PERM"), QStringLiteral("[7]"));
  // The password was left as it was.
  QCOMPARE(RC4DecryptText(userField(11, "PWD"), identity().F_KEY_IDENT), before.PWD);
}

TESVAR_TEST_MAIN(tst_Form_UserEdit)
#include "tst_Form_UserEdit.moc"
