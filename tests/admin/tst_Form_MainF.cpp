// labels: unit gui
// Start-up of the administration module through its real windows and its one start-up owner
// (the one the program body uses): the shared objects in their order with their log lines, the
// administrator password prompt in the shared value-entry dialog, the program ending without an
// identity, the main window's close saving positions, settings and log (and telling the user
// when a save fails), base windows keeping their positions in the module settings file, an
// exception that reaches the event loop, and the owner built and torn down twice, each global
// cleared before its object goes.

#include "AdminModule.h"
#include "AdminWindowsTestSupport.h"
#include "ConnectForm_Unit.h"
#include "Datamodule.h"
#include "Etalon_Tabels.h"
#include "FTP_Unit.h"
#include "Form_EditText.h"
#include "Form_LOG.h"
#include "Form_MainF.h"
#include "Form_MsgW.h"
#include "Form_WinList.h"
#include "JsonFacade.h"
#include "PromptScript.h"
#include "RequestForm_Unit.h"
#include "TestIdentity.h"
#include "TestWorkDir.h"
#include "TesvarApplication.h"
#include "TesvarUtil.h"
#include "UApp_Options.h"
#include "UChild_List.h"
#include "UCiphers.h"
#include "UDTACA.h"
#include "UInterfaceHelpers.h"
#include "ULocDB.h"
#include "ULogStrings.h"
#include "WaitWin_Unit.h"
#include "Web_Client_Datamodule.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>
#include <stdexcept>

namespace {
const QString kMainFAppKey = QString::fromLatin1(QByteArray("MainF_test_key16").toBase64());
const QString kPwd = QStringLiteral("Секрет-42");
const QString kPrompt = QStringLiteral("Введите пароль администратора:");
const QString kWrong = QStringLiteral("Неверно указан пароль администратора");

QString readText(const QString &path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

void writeIdentity() {
  TestIdentity::writeFile(Json::Dump(TestIdentity::client27(QStringLiteral("ПБ Север"), kPwd)),
                          kMainFAppKey);
  QFile::setPermissions(PClientIdentity::DefaultFileName(),
                        QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

// Index of the first log line at or after `from` that ends with text; -1 when none.
qsizetype findLine(const QStringList &log, const QString &text, qsizetype from = 0) {
  for (qsizetype i = from; i < log.size(); ++i)
    if (log[i].endsWith(text))
      return i;
  return -1;
}

// Types text into a box key by key, as a keyboard does (also letters QTest cannot send).
void typeText(QWidget *box, const QString &text) {
  for (QChar ch : text) {
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
    QApplication::sendEvent(box, &press);
    QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(ch));
    QApplication::sendEvent(box, &release);
  }
}

// A widget whose handler of the program's own events fails, counting its failures.
class TFaultyWidget : public QWidget {
public:
  using QWidget::QWidget;
  int Thrown = 0;

protected:
  void customEvent(QEvent *) override {
    ++Thrown;
    throw std::runtime_error("проба " + std::to_string(Thrown));
  }
};

// Runs the message loop as the program does after start-up; gives its exit code, or -99 when
// nothing ended it within the time.
int runMessageLoop(int ms = 5000) {
  QTimer guard;
  guard.setSingleShot(true);
  QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(-99); });
  guard.start(ms);
  return QCoreApplication::exec();
}
} // namespace

class tst_Form_MainF : public QObject {
  Q_OBJECT

private slots:
  void init();
  void cleanup();

  void startUpCreatesObjectsInOrder();
  void passwordPrompt_data();
  void passwordPrompt();
  void passwordInTheSharedEntryDialog_data();
  void passwordInTheSharedEntryDialog();
  void noIdentityNoPromptProgramEnds();
  void baseWindowsKeepPositionsInModuleFile();
  void closeSavesAndNextStartRestores();
  void logWindowPositionSavedWhenShown();
  void windowRulesAndButtons();
  void opensOnTheScreen();
  void failedSaveAtCloseIsLoggedAndShown_data();
  void failedSaveAtCloseIsLoggedAndShown();
  void exceptionInASlotIsLoggedShownAndTheProgramGoesOn();
  void builtAndTornDownTwice();
  void everyGlobalClearedBeforeItsObjectGoes();

private:
  TestWorkDir m_work;
  std::unique_ptr<AdminModule> m_module;

  void buildModule() { m_module = std::make_unique<AdminModule>(); }
  void freeModule() { m_module.reset(); }

  void writeSettings(const QStringList &module = {}) {
    QVERIFY(TextFiles::SaveLines(
        AppSettings::SystemFileName,
        {QStringLiteral("RC4_Key=") + ScrambleText(kScrambleSettingsVariant, kMainFAppKey),
         QStringLiteral("Loc_Serv_IP  =127.0.0.1"), QStringLiteral("Loc_Serv_Port=3306"),
         QStringLiteral("ODBC_Ver=3.0")}));
    if (!module.isEmpty())
      QVERIFY(TextFiles::SaveLines(QStringLiteral("Tesvar_Client_Admin.ini"), module));
  }
  // A full start-up that the right password lets through.
  void startUp() {
    PromptScript script;
    script.expectText(TPromptKind::Password, kPrompt, kPwd);
    buildModule();
    QVERIFY(MainF->Init());
    QVERIFY2(script.done(), qPrintable(script.report()));
  }
};

void tst_Form_MainF::init() {
  QVERIFY(m_work.enter());
  SetFTPStoreClientMaker(MakeTPFTP);
}

void tst_Form_MainF::cleanup() {
  freeModule();
  SetFTPStoreClientMaker({});
  m_work.leave();
}

void tst_Form_MainF::startUpCreatesObjectsInOrder() {
  writeSettings();
  writeIdentity();
  buildModule();
  QVERIFY(MainF && MsgW);
  QVERIFY(MainF->Childs);
  QCOMPARE(MainF->Childs->Form.data(), static_cast<QWidget *>(MainF));

  // What stands when the password is asked: everything before it, the splash in sight.
  bool splashShown = false, optionsReady = false, editTextReady = false;
  int asked = 0;
  TPromptRequest seen;
  Prompts::SetAnswerer([&](const TPromptRequest &r) {
    ++asked;
    seen = r;
    splashShown = ConnectForm && ConnectForm->isVisible();
    optionsReady = App_Options && App_Options->Can_run && RequestForm && WaitWin;
    editTextReady = EditText && FormPositions() == App_Options;
    TPromptAnswer a;
    a.Accepted = true;
    a.Text = kPwd;
    return a;
  });
  const bool accepted = MainF->Init();
  Prompts::SetAnswerer({});
  QVERIFY(accepted);
  QCOMPARE(asked, 1);
  QCOMPARE(seen.Kind, TPromptKind::Password);
  QCOMPARE(seen.Caption, QStringLiteral("Пароль..."));
  QCOMPARE(seen.Text, kPrompt);
  QVERIFY(seen.Preset.isEmpty());
  QVERIFY(splashShown);
  QVERIFY(optionsReady);
  QVERIFY(editTextReady);

  // The shared objects and how they are tied together.
  QVERIFY(MainF->tLog);
  QCOMPARE(AppLog(), MainF->tLog);
  QVERIFY(LogStringsForm);
  QCOMPARE(MainF->tLog->Sink(), static_cast<ILogSink *>(LogStringsForm));
  QCOMPARE(MainF->tLog->LogFileName, QStringLiteral("Tesvar_Client_Admin.log"));
  QCOMPARE(MainF->tLog->AppName, QStringLiteral("Tesvar_Client_Admin"));
  QVERIFY(ConnectForm);
  QCOMPARE(ConnectForm->k141label->text(),
           QStringLiteral("Инициализация модуля администрирования..."));
  QVERIFY(!ConnectForm->isVisible()); // closed once the password was accepted
  QVERIFY(WaitWin);
  QCOMPARE(WaitWin->ParForm.data(), static_cast<QWidget *>(ConnectForm));
  QVERIFY(RequestForm);
  QVERIFY(App_Options);
  QCOMPARE(App_Options->App_Type, 2);
  QCOMPARE(App_Options->tLog, MainF->tLog);
  QCOMPARE(App_Options->MsgW, MsgW);
  QCOMPARE(App_Options->ConnectForm.data(), static_cast<QWidget *>(ConnectForm));
  // The web API client: one for the run, logging into the same log, its HTTP client the one
  // the options object pushes the proxy into.
  QVERIFY(WebCLD);
  QCOMPARE(WebCLD->tLog, MainF->tLog);
  QCOMPARE(App_Options->WebCLD, static_cast<QObject *>(WebCLD));
  QCOMPARE(App_Options->WebCLD_RestClient.data(), WebCLD->RestClient());
  IFTPStoreClient *ftp = App_Options->FTP.get();
  QVERIFY(ftp);
  QCOMPARE(ftp->UserName(), QStringLiteral("Qhyx"));
  QCOMPARE(ftp->Host(), QStringLiteral("127.0.0.1"));
  QCOMPARE(ftp->Port(), quint16(21));
  const TPFTP made(ftp->UserName(), QString(), ftp->Host(), ftp->Port());
  QVERIFY(made.FTP->Passive);
  QVERIFY(made.FTP->BinaryTransfer);
  QCOMPARE(MainF->WaitCheck->isChecked(), false);

  // The log lines of start-up, in their order, also mirrored into the log window.
  const QStringList &log = MainF->tLog->LOG;
  qsizetype at = 0;
  for (const QString &line :
       {QStringLiteral("] Инициализация модуля администрирования..."),
        QStringLiteral("] Не найден ini файл модуля: ") +
            QDir::current().filePath(QStringLiteral("Tesvar_Client_Admin.ini")),
        QStringLiteral("]  Открытие ini файла системы: ") +
            QDir::current().filePath(QStringLiteral("Tesvar.ini")),
        QStringLiteral("]  IP: 127.0.0.1 Port: 3306 ODBC_Ver: 3.0"),
        QStringLiteral("] Пароль принят")}) {
    at = findLine(log, line, at);
    QVERIFY2(at >= 0, qPrintable("missing or out of order: " + line + "\n" + log.join('\n')));
  }
  QVERIFY(LogStringsForm->Memo->toPlainText().contains(QStringLiteral("Пароль принят")));
  QVERIFY(!log.join('\n').contains(kPwd));

  // Shut-down frees the shared dialog and takes the options object out of the position store.
  freeModule();
  QVERIFY(!EditText);
  QVERIFY(!FormPositions());
  QVERIFY(!App_Options);
  QVERIFY(!WebCLD);
}

void tst_Form_MainF::passwordPrompt_data() {
  QTest::addColumn<QStringList>("entries"); // "<cancel>" = the dialog cancelled
  QTest::addColumn<bool>("accepted");

  QTest::newRow("right at once") << QStringList{kPwd} << true;
  QTest::newRow("wrong, then right") << QStringList{QStringLiteral("секрет-42"), kPwd} << true;
  QTest::newRow("blanks around are trimmed")
      << QStringList{QStringLiteral("  ") + kPwd + " "} << true;
  QTest::newRow("empty entry") << QStringList{QString()} << false;
  QTest::newRow("cancel") << QStringList{QStringLiteral("<cancel>")} << false;
  QTest::newRow("wrong twice, then cancel")
      << QStringList{QStringLiteral("x"), QStringLiteral("Секрет-4"), QStringLiteral("<cancel>")}
      << false;
}

void tst_Form_MainF::passwordPrompt() {
  QFETCH(QStringList, entries);
  QFETCH(bool, accepted);
  writeSettings();
  writeIdentity();

  PromptScript script;
  int wrong = 0;
  for (const QString &entry : entries) {
    const bool cancel = entry == QStringLiteral("<cancel>");
    script.expectText(TPromptKind::Password, kPrompt, cancel ? QString() : entry, !cancel);
    if (!cancel && !entry.trimmed().isEmpty() && entry.trimmed() != kPwd) {
      script.expectButton(kWrong, bClose);
      ++wrong;
    }
  }
  buildModule();
  QCOMPARE(MainF->Init(), accepted);
  QVERIFY2(script.done(), qPrintable(script.report()));
  for (const TPromptRequest &r : script.seen())
    if (r.Kind == TPromptKind::Message) {
      QCOMPARE(r.MsgType, int(mError));
      QCOMPARE(r.Buttons, QList<int>{bClose});
    }

  const QStringList &log = MainF->tLog->LOG;
  QCOMPARE(log.filter(kWrong).size(), wrong);
  QVERIFY(!log.join('\n').contains(kPwd));
  QCOMPARE(App_Options->Can_run, accepted);
  QCOMPARE(findLine(log, QStringLiteral("] Пароль принят")) >= 0, accepted);
  QCOMPARE(QFile::exists(QStringLiteral("ClientAdmin_Error.log")), !accepted);

  if (accepted) {
    MainF->show();
    QVERIFY(QTest::qWaitForWindowExposed(MainF));
    return;
  }
  // Abandoned: the whole start-up log is in the error file, and the program ends without ever
  // showing the main window.
  const QString errorLog = readText(QStringLiteral("ClientAdmin_Error.log"));
  QVERIFY(errorLog.contains(QStringLiteral("Инициализация модуля администрирования...")));
  QCOMPARE(errorLog.count(kWrong), wrong);
  MainF->show();
  QVERIFY(!MainF->isVisible());
  QCOMPARE(runMessageLoop(), 1);
  QVERIFY(!MainF->isVisible());
  QVERIFY(!QFile::exists(QStringLiteral("Tesvar_Client_Admin.log")));
}

// The prompt through the real widgets of the shared dialog: typed keys, Enter or "Отмена".
void tst_Form_MainF::passwordInTheSharedEntryDialog_data() {
  QTest::addColumn<QStringList>("entries"); // "<cancel>" = the "Отмена" button
  QTest::addColumn<bool>("accepted");
  QTest::newRow("wrong, then right") << QStringList{QStringLiteral("секрет"), kPwd} << true;
  QTest::newRow("wrong, then cancel")
      << QStringList{QStringLiteral("x"), QStringLiteral("<cancel>")} << false;
}

void tst_Form_MainF::passwordInTheSharedEntryDialog() {
  QFETCH(QStringList, entries);
  QFETCH(bool, accepted);
  writeSettings();
  writeIdentity();
  PromptScript script; // the error boxes
  for (const QString &entry : entries)
    if (entry != QStringLiteral("<cancel>") && entry != kPwd)
      script.expectButton(kWrong, bClose);

  QStringList faults;
  int asked = 0;
  SetModalDriver([&](QDialog *dialog) {
    if (dialog != EditText)
      return false;
    auto expect = [&](bool ok, const QString &what) {
      if (!ok)
        faults << QStringLiteral("prompt %1: %2").arg(asked).arg(what);
    };
    const QString entry = entries.value(asked++);
    expect(EditText->isVisible(), QStringLiteral("not shown"));
    expect(EditText->windowTitle() == QStringLiteral("Пароль..."), EditText->windowTitle());
    expect(EditText->Label->text() == kPrompt, EditText->Label->text());
    expect(EditText->Edit->echoMode() == QLineEdit::Password, QStringLiteral("echo"));
    expect(EditText->Edit->text().isEmpty(), QStringLiteral("box not empty"));
    expect(EditText->width() == 350, QString::number(EditText->width()));
    const QPoint centre(ConnectForm->x() + (ConnectForm->width() - EditText->width()) / 2,
                        ConnectForm->y() + (ConnectForm->height() - EditText->height()) / 2);
    expect((EditText->pos() - centre).manhattanLength() <= 4,
           QStringLiteral("not over the splash window"));
    if (entry == QStringLiteral("<cancel>")) {
      QTest::mouseClick(EditText->btnCancel, Qt::LeftButton);
    } else {
      typeText(EditText->Edit, entry);
      QTest::keyClick(EditText->Edit, Qt::Key_Return);
    }
    return true;
  });
  buildModule();
  const bool result = MainF->Init();
  SetModalDriver({});
  QCOMPARE(result, accepted);
  QVERIFY2(faults.isEmpty(), qPrintable(faults.join('\n')));
  QCOMPARE(asked, int(entries.size()));
  QVERIFY2(script.done(), qPrintable(script.report()));
  QCOMPARE(App_Options->Can_run, accepted);
  QVERIFY(!EditText->isVisible());
  QCOMPARE(QFile::exists(QStringLiteral("ClientAdmin_Error.log")), !accepted);
}

void tst_Form_MainF::noIdentityNoPromptProgramEnds() {
  writeSettings();
  // No password prompt: the box names the file and the folder it was looked for in.
  PromptScript script;
  script.expectButton(QStringLiteral("Не найден файл идентификации клиента Tesvar_Identity.key."
                                     "\r\rПапка: ") +
                          QDir::currentPath(),
                      bOk);
  buildModule();
  QVERIFY(!MainF->Init());
  QVERIFY2(script.done(), qPrintable(script.report()));
  QCOMPARE(script.seen().size(), 1);
  QCOMPARE(script.seen().first().MsgType, int(mError));
  QVERIFY(!App_Options->Can_run);
  QVERIFY(App_Options->Act_Identity && !App_Options->Act_Identity->IsAssigned());
  QVERIFY(!EditText); // made for the prompt only
  QVERIFY(readText(QStringLiteral("ClientAdmin_Error.log"))
              .contains(QStringLiteral("Не найден файл идентификации клиента")));
  MainF->show();
  QVERIFY(!MainF->isVisible());
  QCOMPARE(runMessageLoop(), 1);
}

void tst_Form_MainF::closeSavesAndNextStartRestores() {
  writeSettings({QStringLiteral("Заметка=a=b")});
  writeIdentity();
  const QString systemBefore = readText(AppSettings::SystemFileName);
  startUp();
  MainF->show();
  QVERIFY(QTest::qWaitForWindowExposed(MainF));
  MainF->move(123, 77);
  MainF->resize(1100, 650);
  QTRY_COMPARE(MainF->size(), QSize(1100, 650));
  QTRY_COMPARE(MainF->pos(), QPoint(123, 77));
  QTest::mouseClick(MainF->WaitCheck, Qt::LeftButton);
  QVERIFY(App_Options->Wait_win);

  QSignalSpy closed(MainF, &TMainF::closed);
  QTest::mouseClick(MainF->Menu_Close, Qt::LeftButton);
  QCOMPARE(closed.count(), 1);
  QVERIFY(!MainF->isVisible());
  QVERIFY(!MainF->tLog && !MainF->Childs);
  QVERIFY(!App_Options->tLog);
  QVERIFY(!AppLog());

  const QString module = readText(QStringLiteral("Tesvar_Client_Admin.ini"));
  QCOMPARE(module, QStringLiteral("Заметка=a=b\nShow_Wait=true\nTMainF_U_0_Left=123\n"
                                  "TMainF_U_0_Top=77\nTMainF_U_0_Width=1100\n"
                                  "TMainF_U_0_Height=650\n"));
  QCOMPARE(readText(AppSettings::SystemFileName), systemBefore);
  QVERIFY(readText(QStringLiteral("Tesvar_Client_Admin.log"))
              .contains(QStringLiteral("Пароль принят")));
  QVERIFY(!QFile::exists(QStringLiteral("ClientAdmin_Error.log")));

  // The next start finds the window where it was left, and the wait-window setting.
  freeModule();
  startUp();
  QCOMPARE(MainF->pos(), QPoint(123, 77));
  QCOMPARE(MainF->size(), QSize(1100, 650));
  QVERIFY(MainF->WaitCheck->isChecked());
  QVERIFY(App_Options->Wait_win);
}

void tst_Form_MainF::logWindowPositionSavedWhenShown() {
  writeSettings({QStringLiteral("Show_Log=true"), QStringLiteral("TLogStringsForm_U_0_Left=31"),
                 QStringLiteral("TLogStringsForm_U_0_Top=32"),
                 QStringLiteral("TLogStringsForm_U_0_Width=401"),
                 QStringLiteral("TLogStringsForm_U_0_Height=302")});
  writeIdentity();
  startUp();
  QVERIFY(App_Options->Show_Log);
  auto *logForm = dynamic_cast<TLogStringsForm *>(MainF->tLog->Sink());
  QVERIFY(logForm);
  QCOMPARE(logForm, LogStringsForm); // the one log window, shown
  QVERIFY(logForm->isVisible());
  QCOMPARE(logForm->size(), QSize(401, 302));
  QVERIFY(logForm->Memo->toPlainText().contains(QStringLiteral("Открытие ini файла системы")));

  MainF->show();
  QVERIFY(QTest::qWaitForWindowExposed(MainF));
  logForm->resize(420, 310);
  QTRY_COMPARE(logForm->size(), QSize(420, 310));
  MainF->close();
  const QString module = readText(QStringLiteral("Tesvar_Client_Admin.ini"));
  QVERIFY2(module.contains(QStringLiteral("TLogStringsForm_U_0_Width=420\n")), qPrintable(module));
  QVERIFY(module.contains(QStringLiteral("TMainF_U_0_Width=")));
}

// Windows that keep their positions through the position store (the request viewer here) find
// them in the module settings file and leave them there when they close.
void tst_Form_MainF::baseWindowsKeepPositionsInModuleFile() {
  writeSettings({QStringLiteral("TRequestForm_U_0_Left=41"),
                 QStringLiteral("TRequestForm_U_0_Top=42"),
                 QStringLiteral("TRequestForm_U_0_Width=701"),
                 QStringLiteral("TRequestForm_U_0_Height=502")});
  writeIdentity();
  startUp();
  QCOMPARE(FormPositions(), static_cast<IFormPositions *>(App_Options));
  RequestForm->ShowForm();
  QVERIFY(QTest::qWaitForWindowExposed(RequestForm));
  QCOMPARE(RequestForm->pos(), QPoint(41, 42));
  QCOMPARE(RequestForm->size(), QSize(701, 502));

  RequestForm->move(55, 66);
  RequestForm->resize(720, 530);
  QTRY_COMPARE(RequestForm->size(), QSize(720, 530));
  QTRY_COMPARE(RequestForm->pos(), QPoint(55, 66));
  RequestForm->close();
  QCOMPARE(App_Options->GetIniVal(QStringLiteral("TRequestForm_U_0_Left")), QStringLiteral("55"));
  QCOMPARE(App_Options->GetIniVal(QStringLiteral("TRequestForm_U_0_Height")),
           QStringLiteral("530"));

  MainF->show();
  QVERIFY(QTest::qWaitForWindowExposed(MainF));
  MainF->close();
  const QString module = readText(QStringLiteral("Tesvar_Client_Admin.ini"));
  QVERIFY2(module.startsWith(QStringLiteral("TRequestForm_U_0_Left=55\nTRequestForm_U_0_Top=66\n"
                                            "TRequestForm_U_0_Width=720\n"
                                            "TRequestForm_U_0_Height=530\n")),
           qPrintable(module));
}

void tst_Form_MainF::windowRulesAndButtons() {
  writeSettings();
  writeIdentity();
  startUp();
  QCOMPARE(MainF->windowTitle(), QStringLiteral("Модуль администрирования 1.1.4"));
  // Every button of the menu opens its window or panel.
  for (QPushButton *b :
       {MainF->btnDataBase, MainF->btnUsers, MainF->btnWorkPlace, MainF->btnClientInfo,
        MainF->btnNetwork, MainF->btnDownload, MainF->btnSetup})
    QVERIFY2(b->isEnabled(), qPrintable(b->text()));
  QCOMPARE(MainF->btnDataBase->text(), QStringLiteral("Локальная база данных"));
  QCOMPARE(MainF->btnSetup->text(), QStringLiteral("Установка АИС"));
  QVERIFY(MainF->Menu_Close->isEnabled());
  QVERIFY(MainF->WaitCheck->isEnabled());

  MainF->show();
  QVERIFY(QTest::qWaitForWindowExposed(MainF));
  // F12 opens the request viewer.
  QVERIFY(!RequestForm->isVisible());
  MainF->activateWindow();
  QTest::keyClick(MainF, Qt::Key_F12);
  QTRY_VERIFY(RequestForm->isVisible());
  RequestForm->close();

  // Never smaller than 900 x 500.
  MainF->resize(800, 400);
  QTRY_VERIFY(MainF->width() >= 900 && MainF->height() >= 500);

  // A visible panel stays centred as the window changes size.
  MainF->resize(1000, 600);
  QTRY_COMPARE(MainF->size(), QSize(1000, 600));
  QCOMPARE(MainF->PanelPos(QSize(500, 300)), QPoint(250, 150));
  MainF->pnlNetworkSettings->resize(500, 300);
  MainF->pnlNetworkSettings->show();
  MainF->resize(1200, 700);
  QTRY_COMPARE(MainF->size(), QSize(1200, 700));
  QTRY_COMPARE(MainF->pnlNetworkSettings->pos(), QPoint(350, 200));
  QCOMPARE(MainF->PanelPos(QSize(501, 301)), QPoint(349, 199));
}

// A place stored off the screen and larger than it (another display's) comes back inside the
// 1,280 x 800 screen, no caption cut; the main window's own minimum still holds.
void tst_Form_MainF::opensOnTheScreen() {
  writeSettings({QStringLiteral("TMainF_U_0_Left=-3000"), QStringLiteral("TMainF_U_0_Top=5000"),
                 QStringLiteral("TMainF_U_0_Width=5000"),
                 QStringLiteral("TMainF_U_0_Height=4000")});
  writeIdentity();
  startUp();
  MainF->show();
  AdminWindowsTest::CheckOnScreen(MainF);
  QVERIFY(MainF->width() >= 900 && MainF->height() >= 500);
}

// A save that fails at close: the user is told which files, the log has its line, and the close
// goes on (the log is still freed).
void tst_Form_MainF::failedSaveAtCloseIsLoggedAndShown_data() {
  QTest::addColumn<bool>("settingsFail");
  QTest::addColumn<bool>("logFails");
  QTest::newRow("module settings") << true << false;
  QTest::newRow("log") << false << true;
  QTest::newRow("both") << true << true;
}

void tst_Form_MainF::failedSaveAtCloseIsLoggedAndShown() {
  QFETCH(bool, settingsFail);
  QFETCH(bool, logFails);
  writeSettings();
  writeIdentity();
  startUp();
  MainF->show();
  QVERIFY(QTest::qWaitForWindowExposed(MainF));
  const QString badSettings =
      QDir::current().filePath(QStringLiteral("нет/Tesvar_Client_Admin.ini"));
  if (settingsFail)
    App_Options->OptionsFile = badSettings;
  if (logFails) {
    // Neither the log file nor its fallback can be written.
    QVERIFY(QDir().mkdir(QStringLiteral("Tesvar_Client_Admin.log")));
    QVERIFY(QDir().mkdir(QStringLiteral("LogError.log")));
  }
  // The log is freed by the close: what it held when the user was told is kept here.
  PLogStrings *log = MainF->tLog;
  QStringList logAtClose;
  QList<TPromptRequest> asked;
  Prompts::SetAnswerer([&](const TPromptRequest &r) {
    asked << r;
    logAtClose = log->LOG;
    TPromptAnswer a;
    a.Button = bClose;
    a.Accepted = true;
    return a;
  });
  QTest::mouseClick(MainF->Menu_Close, Qt::LeftButton);
  Prompts::SetAnswerer({});
  QVERIFY(!MainF->isVisible());
  QVERIFY(!MainF->tLog && !AppLog());

  QCOMPARE(asked.size(), 1);
  QCOMPARE(asked[0].Kind, TPromptKind::Message);
  QCOMPARE(asked[0].MsgType, int(mError));
  QVERIFY2(asked[0].Text.startsWith(QStringLiteral("Не удалось сохранить файлы:")),
           qPrintable(asked[0].Text));
  QCOMPARE(asked[0].Text.contains(badSettings), settingsFail);
  QCOMPARE(asked[0].Text.contains(QStringLiteral("Tesvar_Client_Admin.log")), logFails);
  // The system settings were saved all the same.
  QVERIFY(!asked[0].Text.contains(QStringLiteral("Tesvar.ini")));
  if (settingsFail)
    QVERIFY2(!logAtClose.filter(badSettings).isEmpty(), qPrintable(logAtClose.join('\n')));
  if (!logFails)
    QVERIFY(readText(QStringLiteral("Tesvar_Client_Admin.log")).contains(badSettings));
}

// An exception thrown in an event handler or a slot reaches the one handler of the application
// object: it is in the log (and its error file at once), the user sees it in the message box,
// and the program goes on: the message loop keeps running and the window keeps answering.
// The failures come in events whose way from the loop to the handler holds nothing to undo
// (a posted event, a timer): Qt's frames are not unwound soundly, and a throw through the
// delivery of a click loses that event's data (a window's slots have the slot guard for that).
void tst_Form_MainF::exceptionInASlotIsLoggedShownAndTheProgramGoesOn() {
  writeSettings();
  writeIdentity();
  startUp();
  MainF->show();
  QVERIFY(QTest::qWaitForWindowExposed(MainF));
  auto *faulty = new TFaultyWidget(MainF->centralWidget());
  faulty->show();

  PromptScript script;
  script.expectButton(QStringLiteral("Непредвиденная ошибка: проба 1"), bClose);
  script.expectButton(QStringLiteral("Непредвиденная ошибка: проба 2"), bClose);
  script.expectButton(QStringLiteral("Непредвиденная ошибка: неизвестное исключение"), bClose);

  // In an event handler, with the message loop running: the loop goes on to the next event.
  QCoreApplication::postEvent(faulty, new QEvent(QEvent::User));
  QTimer::singleShot(50, [] { throw std::logic_error("проба 2"); });
  QTimer::singleShot(100, [] { throw 42; }); // not a standard exception
  QTimer::singleShot(250, [] { QCoreApplication::exit(7); });
  QCOMPARE(runMessageLoop(), 7);
  QVERIFY2(script.done(), qPrintable(script.report()));
  QCOMPARE(faulty->Thrown, 1);
  for (const TPromptRequest &r : script.seen())
    QCOMPARE(r.MsgType, int(mError));

  const QStringList &log = MainF->tLog->LOG;
  QVERIFY(findLine(log, QStringLiteral("] Непредвиденная ошибка: проба 1")) >= 0);
  QVERIFY(findLine(log, QStringLiteral("] Непредвиденная ошибка: проба 2")) >= 0);
  QVERIFY(readText(QStringLiteral("Error_Tesvar_Client_Admin.log"))
              .contains(QStringLiteral("Непредвиденная ошибка: проба 2")));

  // The window still works: a click is handled and the close saves as always.
  QVERIFY(MainF->isVisible());
  QTest::mouseClick(MainF->WaitCheck, Qt::LeftButton);
  QVERIFY(App_Options->Wait_win);
  QTest::mouseClick(MainF->Menu_Close, Qt::LeftButton);
  QVERIFY(readText(QStringLiteral("Tesvar_Client_Admin.ini"))
              .contains(QStringLiteral("Show_Wait=true")));
}

// The owner twice in one process (as the program would if restarted in place): each time every
// global it set points at its objects, and after it is gone nothing points anywhere. Run under
// the sanitizers this also shows that nothing leaks or is freed twice.
void tst_Form_MainF::builtAndTornDownTwice() {
  writeSettings();
  writeIdentity();
  for (int round = 0; round < 2; ++round) {
    startUp();
    QVERIFY(MainF == &m_module->mainWindow());
    QVERIFY(MsgW && LogStringsForm && ConnectForm && WaitWin && WebCLD && RequestForm &&
            App_Options && EditText && AppLog());
    QCOMPARE(FormPositions(), static_cast<IFormPositions *>(App_Options));
    QVERIFY(WindowsList());
    if (round == 0) {
      // Closed as the user does: the log goes with the close, the rest with the owner.
      MainF->show();
      QVERIFY(QTest::qWaitForWindowExposed(MainF));
      MainF->close();
      QVERIFY(!AppLog());
    }
    freeModule();
    QVERIFY(!MainF && !MsgW && !LogStringsForm && !ConnectForm && !WaitWin && !WebCLD &&
            !RequestForm && !App_Options && !EditText && !AppLog());
    QVERIFY(!FormPositions());
    QVERIFY(!WindowsList());
  }
}

// The owner frees its objects in the reverse order it made them, each global cleared before its
// object goes: whenever one of its windows or clients dies, its own global and those of the
// objects made after it are already clear, and those of the objects made before it still set.
// The objects that are no QObject (the log, the data modules, the options object, the norms
// layouts) are seen from the deaths around them.
void tst_Form_MainF::everyGlobalClearedBeforeItsObjectGoes() {
  writeSettings();
  writeIdentity();
  startUp();
  // The client data module, the shared norms layouts and the services the options object
  // forwards to are the owner's as well.
  QVERIFY(DTA && ET && DTACA);
  QVERIFY(&DTA->Options == App_Options);
  QCOMPARE(App_Options->gLocDB->ET.get(), ET);
  QVERIFY(App_Options->LocalDBMaintenance() && App_Options->ComponentUpdates());

  // In the order the owner makes them.
  const QList<std::pair<QString, std::function<bool()>>> globals = {
      {QStringLiteral("MainF"), [] { return MainF != nullptr; }},
      {QStringLiteral("MsgW"), [] { return MsgW != nullptr; }},
      {QStringLiteral("AppLog"), [] { return AppLog() != nullptr; }},
      {QStringLiteral("LogStringsForm"), [] { return LogStringsForm != nullptr; }},
      {QStringLiteral("ConnectForm"), [] { return ConnectForm != nullptr; }},
      {QStringLiteral("WaitWin"), [] { return WaitWin != nullptr; }},
      {QStringLiteral("DTACA"), [] { return DTACA != nullptr; }},
      {QStringLiteral("RequestForm"), [] { return RequestForm != nullptr; }},
      {QStringLiteral("App_Options"), [] { return App_Options != nullptr; }},
      {QStringLiteral("ET"), [] { return ET != nullptr; }},
      {QStringLiteral("WebCLD"), [] { return WebCLD != nullptr; }},
      {QStringLiteral("EditText"), [] { return EditText != nullptr; }},
      {QStringLiteral("DTA"), [] { return DTA != nullptr; }}};
  const QList<std::pair<QString, QObject *>> watched = {
      {QStringLiteral("MainF"), MainF},
      {QStringLiteral("MsgW"), MsgW},
      {QStringLiteral("LogStringsForm"), LogStringsForm},
      {QStringLiteral("ConnectForm"), ConnectForm},
      {QStringLiteral("WaitWin"), WaitWin},
      {QStringLiteral("RequestForm"), RequestForm},
      {QStringLiteral("WebCLD"), WebCLD},
      {QStringLiteral("EditText"), EditText}};
  QStringList deaths, faults;
  for (const auto &[name, object] : watched) {
    QObject::connect(object, &QObject::destroyed, [&, name = name] {
      deaths << name;
      bool before = true;
      for (const auto &[other, isSet] : globals) {
        if (other == name) {
          before = false;
          if (isSet())
            faults << name + QStringLiteral(" still set when it died");
          continue;
        }
        if (isSet() != before)
          faults << other +
                        (before ? QStringLiteral(" already clear") : QStringLiteral(" still set")) +
                        QStringLiteral(" when ") + name + QStringLiteral(" died");
      }
    });
  }
  freeModule();
  QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
  QCOMPARE(deaths, QStringList({QStringLiteral("EditText"), QStringLiteral("WebCLD"),
                                QStringLiteral("RequestForm"), QStringLiteral("WaitWin"),
                                QStringLiteral("ConnectForm"), QStringLiteral("LogStringsForm"),
                                QStringLiteral("MsgW"), QStringLiteral("MainF")}));
  QVERIFY(!DTA && !ET && !DTACA);
}

// The program's own application object, so that exceptions reach its handler as in the program.
TESVAR_TEST_APP_MAIN(tst_Form_MainF, TesvarApplication)

#include "tst_Form_MainF.moc"
