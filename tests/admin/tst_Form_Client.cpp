// labels: gui net
// The organisation details window through its real widgets against our web API server, every
// prompt answered by the script: the organisation's details read and saved (quotes,
// backslashes, Cyrillic and line breaks reaching the server unchanged, the region, government
// body and head's position left alone); a refused save keeping the window open; passwords that
// differ sending nothing; a failed read leaving saving disabled, so that no empty record goes
// over the server's; the modal edit and entry of a record; the password boxes shown plain
// together; the main window's button.

#include "Form_Client.h"
#include "Form_MainF.h"
#include "OrgWindowsTestSupport.h"
#include "PromptScript.h"
#include "UChild_List.h"
#include "UInterfaceHelpers.h"

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>

#include <functional>

using namespace OrgWindowsTest;

namespace {
const QString kSaved = QStringLiteral("Информация успешно обновлена");
const QString kNotSaved = QStringLiteral("Ошибка обновления данных на сервере АИС");
const QString kDiffer = QStringLiteral("Введенные пароли не совпадают");
// What the region, government body and head's position boxes show once the organisation has been
// read, although its record on the server holds the ids 2, 3 and 2.
const QString kUndefined = QStringLiteral("-- не опредено --");

// Runs the window's modal loops through drive, which works its widgets.
class ClientDriver {
public:
  // The lambda keeps its own copy of drive, so the function passed in may be a temporary. What
  // drive captured by reference is not copied and must outlive the driver.
  explicit ClientDriver(std::function<void(TClient &)> drive) {
    SetModalDriver([drive](QDialog *d) {
      auto *window = qobject_cast<TClient *>(d);
      // A dialog of another class is declined with false and never reaches drive.
      if (!window)
        return false;
      drive(*window);
      return true;
    });
  }
  // Takes the lambda out again before the locals it refers to go: the tests declare the driver
  // after those locals, so it is destroyed first, also when a failed check returns early.
  ~ClientDriver() { SetModalDriver({}); }
};

// The organisation record the modal tests hand the window.
TClientInf givenRecord() {
  // The id is that of the organisation on the server, so a saved edit of this record lands in
  // record 27 there. Unlike the record read from the server, this one is expected to show its
  // region as text.
  TClientInf c;
  c.ID = 27;
  c.Name = QStringLiteral("ООО «Проектное бюро „Север“»");
  c.ShortName = QStringLiteral("ПБ Север");
  c.OblID = 2;
  c.OblText = QStringLiteral("Гродненская");
  c.GosID = 3;
  c.GosText = QStringLiteral("Минстрой");
  c.D_RukID = 2;
  c.D_RukText = QStringLiteral("Директор");
  c.Login = QStringLiteral("sever");
  c.Passw = QStringLiteral("Север-27");
  return c;
}
} // namespace

// QObject has to stay the first base, as moc requires with multiple inheritance.
class tst_Form_Client : public QObject, OrgWindowsTest::TFixture {
  Q_OBJECT

  QPointer<TClient> window;

  // The window as the main window opens it; no prompt may come.
  void openWindow() {
    PromptScript quiet;
    // Made without an owner. The QPointer turns null when the window is deleted after closing,
    // which is what the tests wait for; a window still there at the end is deleted by cleanup().
    window = new TClient();
    window->Edit_Client_Info();
    QVERIFY2(quiet.done(), qPrintable(quiet.report() + u'\n' + logText()));
    QVERIFY(window);
  }

  // Every editable box given a text that a careless request would break.
  static void typeDetails(TClient &w) {
    // The line break is possible only in the two multi-line boxes, this one and edInf. These texts
    // are repeated in the expected list of readAndSaved(), so a change here needs the same change
    // there.
    w.edName->setPlainText(QStringLiteral("ООО \"Север\" \\ филиал\nвторая строка"));
    w.edShortName->setText(QStringLiteral("\"ПБ\" Север\\Юг"));
    w.edAddr->setText(QStringLiteral("г. Гродно, ул. \"Новая\", 5"));
    w.edRS->setText(QStringLiteral("BY00TEST00000000000000000099"));
    w.edBank->setText(QStringLiteral("ОАО \"Банк\\2\""));
    w.edFIO_Ruk->setText(QStringLiteral("Ёлкин Пётр"));
    w.edFIO_RukR->setText(QStringLiteral("Ёлкина Петра"));
    w.edOsn->setText(QStringLiteral("Доверенности № 7"));
    w.edPhone->setText(QStringLiteral("+375 152 11-22-33"));
    w.edMail->setText(QStringLiteral("office@sever.example"));
    w.edWWW->setText(QStringLiteral("sever.example/\"x\""));
    w.edUNN->setText(QStringLiteral("590000099"));
    w.edOKPO->setText(QStringLiteral("20000099"));
    w.edInf->setPlainText(QStringLiteral("Строка 1\nСтрока \"2\" \\"));
    w.edLogin->setText(QStringLiteral("sever\\admin"));
    w.edPassw->setText(QStringLiteral("П@роль \"1\"\\"));
    // Must equal the text of edPassw, or the save stops at the prompt about differing passwords
    // and nothing is sent.
    w.edPassw2->setText(QStringLiteral("П@роль \"1\"\\"));
  }

private slots:
  void initTestCase() { Start(); }
  void init() { Enter(); }
  void cleanup() {
    SetModalDriver({});
    // Deleting null does nothing, so this also suits tests whose window has already closed and
    // gone. It comes before Leave() so that the window never outlives the fixture's set-up.
    delete window.data();
    Leave();
  }

  void readAndSaved();
  void refusedSaveKeepsWindowOpen();
  void passwordsDiffer_data();
  void passwordsDiffer();
  void failedReadLeavesSavingDisabled();
  void modalModes_data();
  void modalModes();
  void passwordBoxesShownTogether();
  void mainWindowButtonOpensOneWindow();
};

void tst_Form_Client::readAndSaved() {
  OPEN_WINDOW();
  QVERIFY(window->isVisible());
  QCOMPARE(window->edName->toPlainText(), QStringLiteral("ООО «Проектное бюро „Север“»"));
  QCOMPARE(window->edShortName->text(), QStringLiteral("ПБ Север"));
  QCOMPARE(window->edAddr->text(), QStringLiteral("г. Гродно, пр. Проектный, 27"));
  QCOMPARE(window->edPhone->text(), QStringLiteral("+375 152 00-00-27"));
  QCOMPARE(window->edMail->text(), QStringLiteral("office@sever.example"));
  QCOMPARE(window->edFIO_RukR->text(), QStringLiteral("Смирнова Алексея Викторовича"));
  // The user cannot type into these three boxes, and their text says nothing of the ids. That
  // makes the last three pairs of the expected list matter: they show the save sending 2, 3 and 2
  // rather than blanks.
  for (QLineEdit *e : {window->edObl, window->edGos, window->edD_Ruk}) {
    QCOMPARE(e->text(), kUndefined);
    QVERIFY(e->isReadOnly());
  }
  QVERIFY(window->btnSave->isEnabled());

  typeDetails(*window);
  PromptScript script;
  // The answer is set before the click, because the save and its prompt both run inside
  // mouseClick(); by the next line the script must already be used up.
  script.expectButton(kSaved, bOk);
  QTest::mouseClick(window->btnSave, Qt::LeftButton);
  QVERIFY2(script.done(), qPrintable(script.report() + u'\n' + logText()));
  QCOMPARE(script.seen().first().MsgType, int(mInfo));
  // The window is not deleted within the click itself, so the check runs the event loop until the
  // pointer turns null or the wait times out.
  QTRY_VERIFY(window.isNull());

  // Read back from the server, so the comparison covers the whole way of each text: box, request
  // and stored record.
  const TJSON org = control->Record(QStringLiteral("organisations"), QStringLiteral("27"));
  const QList<QPair<QString, QString>> expected = {
      {QStringLiteral("Name"), QStringLiteral("ООО \"Север\" \\ филиал\nвторая строка")},
      {QStringLiteral("S_Name"), QStringLiteral("\"ПБ\" Север\\Юг")},
      {QStringLiteral("Adres"), QStringLiteral("г. Гродно, ул. \"Новая\", 5")},
      {QStringLiteral("Bank_Account"), QStringLiteral("BY00TEST00000000000000000099")},
      {QStringLiteral("Bank_Rekv"), QStringLiteral("ОАО \"Банк\\2\"")},
      {QStringLiteral("Ruk_FIO"), QStringLiteral("Ёлкин Пётр")},
      {QStringLiteral("Ruk_FIO_rod"), QStringLiteral("Ёлкина Петра")},
      {QStringLiteral("Osnov"), QStringLiteral("Доверенности № 7")},
      {QStringLiteral("Tel"), QStringLiteral("+375 152 11-22-33")},
      {QStringLiteral("Email"), QStringLiteral("office@sever.example")},
      {QStringLiteral("Site"), QStringLiteral("sever.example/\"x\"")},
      {QStringLiteral("UNN"), QStringLiteral("590000099")},
      {QStringLiteral("OKPO"), QStringLiteral("20000099")},
      {QStringLiteral("Inf"), QStringLiteral("Строка 1\nСтрока \"2\" \\")},
      {QStringLiteral("Login"), QStringLiteral("sever\\admin")},
      {QStringLiteral("Passw"), QStringLiteral("П@роль \"1\"\\")},
      // Shown only: the ids go back as they came.
      {QStringLiteral("Region"), QStringLiteral("2")},
      {QStringLiteral("Ved_ID"), QStringLiteral("3")},
      {QStringLiteral("Ruk_doljn_ID"), QStringLiteral("2")},
  };
  // A mismatch names the field and prints what the server holds, since one check serves every
  // pair.
  for (const auto &p : expected)
    QVERIFY2(Pair(org, p.first) == p.second,
             qPrintable(p.first + QStringLiteral(": ") + Pair(org, p.first)));
}

void tst_Form_Client::refusedSaveKeepsWindowOpen() {
  OPEN_WINDOW();
  window->edShortName->setText(QStringLiteral("Не дойдёт"));
  // Set after the window has opened, so the read succeeds and only the save is refused.
  QVERIFY(control->Fault(QStringLiteral("upd_client_info"), QStringLiteral("result"),
                         QStringLiteral("500"), QStringLiteral("Сбой сервера")));
  PromptScript script;
  // One refusal brings three prompts in this order: the server's own text, the message about
  // updating the client, and the window's final error.
  script.expectButton(QStringLiteral("Сбой сервера"), bOk)
      .expectButton(QStringLiteral("Ошибка обновление информации о клиенте"), bOk)
      .expectButton(kNotSaved, bOk);
  QTest::mouseClick(window->btnSave, Qt::LeftButton);
  QVERIFY2(script.done(), qPrintable(script.report() + u'\n' + logText()));
  QCOMPARE(script.seen().last().MsgType, int(mError));
  QVERIFY(window);
  QVERIFY(window->isVisible());
  // The server still has the old short name, while the window stays open for another try.
  QCOMPARE(Pair(control->Record(QStringLiteral("organisations"), QStringLiteral("27")),
                QStringLiteral("S_Name")),
           QStringLiteral("ПБ Север"));
}

void tst_Form_Client::passwordsDiffer_data() {
  QTest::addColumn<bool>("modal");
  QTest::newRow("organisation") << false;
  QTest::newRow("given record") << true;
}

void tst_Form_Client::passwordsDiffer() {
  QFETCH(bool, modal);
  // Shared by both rows, on the window of the organisation itself and on one run modally. A failed
  // check in here returns only from the lambda, so the code after the call still runs.
  auto check = [this](TClient &w) {
    w.show();
    w.activateWindow();
    w.edShortName->setText(QStringLiteral("Не дойдёт"));
    // The two passwords differ only in the case of their first letter, so a comparison that
    // ignored case would let the save through.
    w.edPassw->setText(QStringLiteral("Пароль1"));
    w.edPassw2->setText(QStringLiteral("пароль1"));
    // Focus is put on another box first; otherwise the last check could not tell whether the
    // refusal moved it to the password.
    w.edShortName->setFocus();
    PromptScript script;
    script.expectButton(kDiffer, bOk);
    QTest::mouseClick(w.btnSave, Qt::LeftButton);
    QVERIFY2(script.done(), qPrintable(script.report()));
    QCOMPARE(script.seen().first().MsgType, int(mError));
    QCOMPARE(script.seen().first().Buttons, QList<int>{int(bOk)});
    QVERIFY(w.isVisible());
    // focusWidget() gives the child that last took focus inside this window, so the result does
    // not hang on the window being the active one. The cast gives both sides of QCOMPARE the same
    // type.
    QCOMPARE(w.focusWidget(), static_cast<QWidget *>(w.edPassw));
  };
  if (modal) {
    TClientInf result;
    // A marker that must survive: an edit that was closed may not touch the caller's record.
    result.Name = QStringLiteral("нетронуто");
    bool driven = false;
    ClientDriver driver([&](TClient &w) {
      driven = true;
      check(w);
      // The refused save leaves the window open, so Close is what ends the edit and makes the call
      // return false.
      QTest::mouseClick(w.btnClose, Qt::LeftButton);
    });
    QVERIFY(!TClient::Edit_Client_Info(givenRecord(), result));
    // Without this a window that never reached the driver would pass, as none of the checks in the
    // lambda would have run.
    QVERIFY(driven);
    QCOMPARE(result.Name, QStringLiteral("нетронуто"));
  } else {
    OPEN_WINDOW();
    check(*window);
  }
  // Holds for both rows: the passwords are compared before any request goes out.
  QCOMPARE(control->Sent(QStringLiteral("upd_client_info")), 0);
  QCOMPARE(Pair(control->Record(QStringLiteral("organisations"), QStringLiteral("27")),
                QStringLiteral("S_Name")),
           QStringLiteral("ПБ Север"));
}

void tst_Form_Client::failedReadLeavesSavingDisabled() {
  // Set before the window exists, so its very first read fails. openWindow() cannot be used here,
  // as it accepts no prompt.
  QVERIFY(control->Fault(QStringLiteral("get_client_info"), QStringLiteral("result"),
                         QStringLiteral("500"), QStringLiteral("Сбой сервера")));
  PromptScript script;
  script.expectButton(QStringLiteral("Сбой сервера"), bOk);
  window = new TClient();
  window->Edit_Client_Info();
  QVERIFY2(script.done(), qPrintable(script.report() + u'\n' + logText()));
  // The window opens all the same, with nothing of the server's in it.
  QVERIFY(window->isVisible());
  // The id -1 shows that no record was taken over.
  QCOMPARE(window->tClientInf.ID, -1);
  QVERIFY(window->edName->toPlainText().isEmpty());
  QVERIFY(!window->btnSave->isEnabled());
  // Not even a direct call writes the empty record over the organisation's.
  window->btnSaveClick();
  // The direct call goes round the disabled button, so the count of 0 shows that the method itself
  // refuses too.
  QCOMPARE(control->Sent(QStringLiteral("upd_client_info")), 0);
  QCOMPARE(Pair(control->Record(QStringLiteral("organisations"), QStringLiteral("27")),
                QStringLiteral("Name")),
           QStringLiteral("ООО «Проектное бюро „Север“»"));
  QTest::mouseClick(window->btnClose, Qt::LeftButton);
  QTRY_VERIFY(window.isNull());
}

void tst_Form_Client::modalModes_data() {
  QTest::addColumn<bool>("adding");
  QTest::addColumn<bool>("save");
  QTest::addColumn<bool>("returned");
  QTest::addColumn<int>("id");            // of the record returned
  QTest::addColumn<QString>("shortName"); // of the record returned
  QTest::addColumn<int>("sent");          // requests to save the organisation's details
  // The id 27 comes from givenRecord() and replaces the 5 put into the result beforehand; this is
  // the only row that sends a request.
  QTest::newRow("edit saved") << false << true << true << 27 << QStringLiteral("Север \"Плюс\"")
                              << 1;
  // Closing an edit leaves the caller's 5 and its old short name in place.
  QTest::newRow("edit closed") << false << false << false << 5 << QStringLiteral("как было") << 0;
  // A new record is handed back to the caller with id 0 and is not sent to the server as the
  // organisation's details.
  QTest::newRow("add saved") << true << true << true << 0 << QStringLiteral("Север \"Плюс\"") << 0;
  // Unlike a closed edit, a closed entry does not keep the caller's values: the 5 becomes -1 and
  // the short name is emptied.
  QTest::newRow("add closed") << true << false << false << -1 << QString() << 0;
}

void tst_Form_Client::modalModes() {
  QFETCH(bool, adding);
  QFETCH(bool, save);
  QFETCH(bool, returned);
  QFETCH(int, id);
  QFETCH(QString, shortName);
  QFETCH(int, sent);
  PromptScript quiet;
  TClientInf result;
  // Values found in neither the given record nor a new one, so each row can tell a result that was
  // written from one left alone.
  result.ID = 5;
  result.ShortName = QStringLiteral("как было");
  bool driven = false;
  ClientDriver driver([&](TClient &w) {
    driven = true;
    if (adding) {
      // A new record starts empty.
      QCOMPARE(w.edName->toPlainText(), QString());
      QCOMPARE(w.edObl->text(), QString());
    } else {
      QCOMPARE(w.edShortName->text(), QStringLiteral("ПБ Север"));
      QCOMPARE(w.edObl->text(), QStringLiteral("Гродненская"));
      QCOMPARE(w.edPassw->text(), QStringLiteral("Север-27"));
    }
    w.edShortName->setText(QStringLiteral("Север \"Плюс\""));
    // Either button must end the modal run, so the window is already hidden when the click
    // returns.
    QTest::mouseClick(save ? w.btnSave : w.btnClose, Qt::LeftButton);
    QVERIFY(!w.isVisible());
  });
  const bool r =
      adding ? TClient::Add_Client(result) : TClient::Edit_Client_Info(givenRecord(), result);
  QVERIFY(driven);
  QCOMPARE(r, returned);
  QCOMPARE(result.ID, id);
  QCOMPARE(result.ShortName, shortName);
  QCOMPARE(control->Sent(QStringLiteral("upd_client_info")), sent);
  if (!adding && save) {
    // The record goes back with its ids as given; the server keeps the change.
    QCOMPARE(result.OblID, 2);
    // The typed short name changed, but the ids the boxes cannot edit are the given ones.
    QCOMPARE(result.GosID, 3);
    QCOMPARE(result.D_RukID, 2);
    QCOMPARE(Pair(control->Record(QStringLiteral("organisations"), QStringLiteral("27")),
                  QStringLiteral("S_Name")),
             shortName);
  }
  // The other fields are reset as well, not just the id and short name.
  if (adding && !save)
    QVERIFY(result.Name.isEmpty() && result.OblID == 0 && result.State == 0);
  QVERIFY2(quiet.done(), qPrintable(quiet.report()));
}

void tst_Form_Client::passwordBoxesShownTogether() {
  OPEN_WINDOW();
  for (QLineEdit *e : {window->edPassw, window->edPassw2})
    QCOMPARE(e->echoMode(), QLineEdit::Password);
  // One button switches both boxes: the first click shows them plain, the second hides them again.
  QTest::mouseClick(window->btnShowPassw, Qt::LeftButton);
  for (QLineEdit *e : {window->edPassw, window->edPassw2})
    QCOMPARE(e->echoMode(), QLineEdit::Normal);
  QTest::mouseClick(window->btnShowPassw, Qt::LeftButton);
  for (QLineEdit *e : {window->edPassw, window->edPassw2})
    QCOMPARE(e->echoMode(), QLineEdit::Password);
}

void tst_Form_Client::mainWindowButtonOpensOneWindow() {
  PromptScript quiet;
  TMainF mainF;
  QVERIFY(mainF.btnClientInfo->isEnabled());
  QTest::mouseClick(mainF.btnClientInfo, Qt::LeftButton);
  // The main window made this one itself, so the test picks it up from the list of children by
  // class name.
  window = qobject_cast<TClient *>(mainF.Childs->FindByClassName(QStringLiteral("TClient")));
  QVERIFY(window);
  QVERIFY(window->isVisible());
  QCOMPARE(window->edShortName->text(), QStringLiteral("ПБ Север"));
  // The second click must find the open window: there is still one TClient, and the details were
  // requested from the server once, not twice.
  QTest::mouseClick(mainF.btnClientInfo, Qt::LeftButton);
  QCOMPARE(mainF.findChildren<TClient *>().size(), 1);
  QCOMPARE(control->Sent(QStringLiteral("get_client_info")), 1);
  QTest::mouseClick(window->btnClose, Qt::LeftButton);
  QTRY_VERIFY(window.isNull());
  // A closed window also has to leave the main window's list, or the list would hold a pointer to
  // a deleted object.
  QCOMPARE(mainF.Childs->Childs.size(), 0);
  QVERIFY2(quiet.done(), qPrintable(quiet.report()));
}

// The .moc file is included below because the Q_OBJECT class is declared in this source file and
// not in a header.
TESVAR_TEST_MAIN(tst_Form_Client)
#include "tst_Form_Client.moc"
