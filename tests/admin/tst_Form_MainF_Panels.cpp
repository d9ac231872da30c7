// labels: gui db net
// The connection, download and installation panels of the main window through their real
// widgets, against the private MariaDB server (and our web API server, which issued the
// organisation's identity), every prompt answered by the script: one panel at a time with its
// button down; the connection test with the right account, a wrong password and a wrong port
// (button, status bar, the server's data folder) never touching the settings file; after a test
// the module's account works on the tested server too, and closing the panel without saving
// takes the settings back from the file; "Сохранить параметры" writing the connection lines in
// their order, credentials scrambled, the file owner-only; each download button fetching its
// component; the installation panel's folder dialog and its Linux answers for the database
// server and the connector.

#include "Form_DownloadProgress.h"
#include "Form_MainF.h"
#include "LocDBTestSupport.h"
#include "PromptScript.h"
#include "SettingsFile.h"
#include "UInstallClient.h"
#include "UJsonReaders.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QStatusBar>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QToolButton>

namespace {
const QString kNoServer = QStringLiteral("Сервер не доступен.");

QByteArray readBytes(const QString &path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void setText(QLineEdit *e, const QString &text) {
  e->clear();
  QTest::keyClicks(e, text);
}
} // namespace

class tst_Form_MainF_Panels : public QObject, LocDBTest::TLocalDbFixture {
  Q_OBJECT

  std::unique_ptr<TMainF> main;

  // The main window over the module as start-up leaves it: the connection fields filled from
  // the settings read.
  void openMain() {
    main = std::make_unique<TMainF>();
    main->OptionsLoaded();
    main->resize(1000, 600);
    main->show();
    QVERIFY(QTest::qWaitForWindowExposed(main.get()));
  }

  // The module started again over a system settings file of these lines (the web API's and the
  // application key's lines first, as every installation has them).
  void restartWith(const QStringList &lines) {
    ReleaseModule();
    QVERIFY(TextFiles::SaveLines(
        AppSettings::SystemFileName,
        QStringList{InstallSettings::KeyRC4 + QLatin1Char('=') + scrambled(env.appKey),
                    InstallSettings::KeyWebApiURL + QLatin1Char('=') + env.url,
                    InstallSettings::KeyWebApiCAFile + QLatin1Char('=') + env.ca} +
            lines));
    BuildModule(true);
    if (QTest::currentTestFailed())
      return;
    web->tLog = log.get();
    web->SetReporter(WebCLDWindowReporter());
  }

  QString serverDataFolder() {
    QSqlQuery q(admin());
    return q.exec(QStringLiteral("SHOW VARIABLES LIKE 'datadir'")) && q.next()
               ? q.value(1).toString()
               : QString();
  }

  bool shown(QFrame *panel) const { return panel->isVisible(); }

private slots:
  void initTestCase() { Start(QStringLiteral("panels_admin")); }
  void cleanupTestCase() { Stop(); }
  void init() { Enter(); }
  void cleanup() {
    main.reset();
    Leave();
  }

  void panelsOneAtATime();
  void connectionFieldsAndToggles();
  void connectionTest_data();
  void connectionTest();
  void moduleAccountFollowsTestedServer();
  void saveWritesSettingsInOrder();
  void downloadButtonsFetchTheirComponent_data();
  void downloadButtonsFetchTheirComponent();
  void refusedDownloadSaysSo();
  void installationPanel();
};

void tst_Form_MainF_Panels::panelsOneAtATime() {
  openMain();
  const QList<std::pair<QPushButton *, QFrame *>> panels = {
      {main->btnNetwork, main->pnlNetworkSettings},
      {main->btnDownload, main->pnlDownload},
      {main->btnSetup, main->pnlSetup}};
  for (const auto &[b, p] : panels) {
    QVERIFY2(b->isEnabled(), qPrintable(b->text()));
    QVERIFY(!shown(p));
  }
  // Each button opens its panel in its place and closes the others, their buttons going up.
  for (const auto &[button, panel] : panels) {
    QTest::mouseClick(button, Qt::LeftButton);
    QVERIFY(button->isChecked());
    QVERIFY(shown(panel));
    QCOMPARE(panel->pos(), main->PanelPos(panel->size()));
    for (const auto &[b, p] : panels)
      if (p != panel) {
        QVERIFY(!shown(p));
        QVERIFY(!b->isChecked());
      }
  }
  // The button again closes its panel.
  QTest::mouseClick(main->btnSetup, Qt::LeftButton);
  QVERIFY(!shown(main->pnlSetup));
  QVERIFY(!main->btnSetup->isChecked());

  // Each panel's own close button closes it and puts its button up.
  const QList<std::pair<QPushButton *, QPushButton *>> closers = {
      {main->btnNetwork, main->btnClose},
      {main->btnDownload, main->btnDownloadClose},
      {main->btnSetup, main->btnSetupClose}};
  for (const auto &[button, close] : closers) {
    QTest::mouseClick(button, Qt::LeftButton);
    QTest::mouseClick(close, Qt::LeftButton);
    QVERIFY(!button->isChecked());
    for (const auto &[b, p] : panels)
      QVERIFY(!shown(p));
  }
}

void tst_Form_MainF_Panels::connectionFieldsAndToggles() {
  restartWith({QStringLiteral("Loc_Serv_IP  =") + db.host,
               QStringLiteral("Loc_Serv_Port=") + QString::number(db.port),
               QStringLiteral("ODBC_Ver=5.1"), QStringLiteral("Loc_DB_User=") + scrambled(db.user),
               QStringLiteral("Loc_DB_Passw=") + scrambled(QStringLiteral("пароль 1")),
               QStringLiteral("Use_Proxy=True"), QStringLiteral("ProxyServer=10.1.1.1"),
               QStringLiteral("ProxyPort=8080"),
               QStringLiteral("ProxyUser=") + scrambled(QStringLiteral("прокси")),
               QStringLiteral("ProxyPassw=") + scrambled(QStringLiteral("pw"))});
  if (QTest::currentTestFailed())
    return;
  openMain();
  QCOMPARE(main->edDB_IP->text(), db.host);
  QCOMPARE(main->edPort->text(), QString::number(db.port));
  QCOMPARE(main->edUser->text(), db.user);
  QCOMPARE(main->edUserPassw->text(), QStringLiteral("пароль 1"));
  QCOMPARE(main->edODBC_Ver->text(), QStringLiteral("5.1"));
  QCOMPARE(main->edProxyServer->text(), QStringLiteral("10.1.1.1"));
  QCOMPARE(main->edProxyPort->text(), QStringLiteral("8080"));
  QCOMPARE(main->edProxyUser->text(), QStringLiteral("прокси"));
  QCOMPARE(main->edProxyPassw->text(), QStringLiteral("pw"));
  QVERIFY(main->cbUseProxy->isChecked());

  QTest::mouseClick(main->btnNetwork, Qt::LeftButton);
  const QList<QLineEdit *> proxy = {main->edProxyServer, main->edProxyPort, main->edProxyUser,
                                    main->edProxyPassw};
  for (QLineEdit *e : proxy)
    QVERIFY(e->isEnabled());
  main->cbUseProxy->click();
  for (QLineEdit *e : proxy)
    QVERIFY(!e->isEnabled());
  main->cbUseProxy->click();
  for (QLineEdit *e : proxy)
    QVERIFY(e->isEnabled());

  // The password shows only on request.
  QCOMPARE(main->edUserPassw->echoMode(), QLineEdit::Password);
  QTest::mouseClick(main->btnPassw, Qt::LeftButton);
  QCOMPARE(main->edUserPassw->echoMode(), QLineEdit::Normal);
  QTest::mouseClick(main->btnPassw, Qt::LeftButton);
  QCOMPARE(main->edUserPassw->echoMode(), QLineEdit::Password);

  // The ODBC version takes one digit, a point and one digit.
  setText(main->edODBC_Ver, QStringLiteral("3a45"));
  QCOMPARE(main->edODBC_Ver->text(), QStringLiteral("3.4"));

  // Before a test the data folder cannot be asked about.
  QVERIFY(!main->edDBPath->isEnabled());
  QVERIFY(!main->btnDBPath->isEnabled());
}

// The panel's account and server tested: only the right ones reach the server. The button, the
// status bar and the data folder tell; the settings file is never touched; both accounts take
// the typed server; closing without saving takes everything back from the file.
void tst_Form_MainF_Panels::connectionTest_data() {
  QTest::addColumn<bool>("rightPassword");
  QTest::addColumn<bool>("rightPort");
  QTest::newRow("right account") << true << true;
  QTest::newRow("wrong password") << false << true;
  QTest::newRow("wrong port") << true << false;
}

void tst_Form_MainF_Panels::connectionTest() {
  QFETCH(bool, rightPassword);
  QFETCH(bool, rightPort);
  const bool ok = rightPassword && rightPort;
  openMain();
  const QByteArray fileBefore = readBytes(AppSettings::SystemFileName);
  QTest::mouseClick(main->btnNetwork, Qt::LeftButton);

  const QString port =
      rightPort ? QString::number(db.port) : QString::number(WebApiTest::ClosedPort());
  setText(main->edPort, port);
  setText(main->edUserPassw, rightPassword ? db.password : db.password + QStringLiteral("x"));
  main->StatusDB->setText(QStringLiteral("до проверки"));
  PromptScript script;
  if (!ok)
    script.expectButton(kNoServer, bClose);
  QTest::mouseClick(main->btnLocDB_Test, Qt::LeftButton);
  QVERIFY2(script.done(), qPrintable(script.report() + u'\n' + logText()));

  QCOMPARE(main->btnLocDB_Test->text(),
           ok ? QStringLiteral("Сервер доступен") : QStringLiteral("Проверить соединение"));
  QCOMPARE(main->edDBPath->isEnabled(), ok);
  QCOMPARE(main->btnDBPath->isEnabled(), ok);
  QCOMPARE(options->Loc_Connection().isOpen(), ok);
  if (ok) {
    QCOMPARE(main->StatusDB->text(),
             QLatin1Char('[') + db.host + QStringLiteral("] USER : Tesvar_Loc_Admin"));
    QCOMPARE(main->edDBPath->text(), serverDataFolder());
    QVERIFY(!main->edDBPath->text().isEmpty());
    // The info button says where the data folder is set.
    PromptScript info;
    info.expectButton(QStringLiteral("является системным параметром  СУБД MariaDB"), bOk);
    QTest::mouseClick(main->btnDBPath, Qt::LeftButton);
    QVERIFY2(info.done(), qPrintable(info.report()));
    QCOMPARE(info.seen().first().MsgType, int(mInfo));

    // A failed test after a passed one: nothing says the server answers any more.
    setText(main->edUserPassw, db.password + QStringLiteral("x"));
    PromptScript refused;
    refused.expectButton(kNoServer, bClose);
    QTest::mouseClick(main->btnLocDB_Test, Qt::LeftButton);
    QVERIFY2(refused.done(), qPrintable(refused.report() + u'\n' + logText()));
    QCOMPARE(main->btnLocDB_Test->text(), QStringLiteral("Проверить соединение"));
    QCOMPARE(main->StatusDB->text(), QString());
    QVERIFY(!main->edDBPath->isEnabled());
    setText(main->edUserPassw, db.password);
  } else {
    // A failed test clears what a passed one put in the status bar.
    QCOMPARE(main->StatusDB->text(), QString());
  }
  // Both accounts on the typed server; the file as it was.
  QCOMPARE(options->LocDB_Root.PORT, port);
  QCOMPARE(options->LocDB.PORT, port);
  QCOMPARE(options->LocDB.USER_NAME, QStringLiteral("Tesvar_Loc_Admin"));
  QCOMPARE(readBytes(AppSettings::SystemFileName), fileBefore);

  // Closed without saving: the file's settings again, in memory and in the panel.
  QTest::mouseClick(main->btnClose, Qt::LeftButton);
  QVERIFY(!main->pnlNetworkSettings->isVisible());
  QCOMPARE(options->LocDB_Root.PORT, QString::number(db.port));
  QCOMPARE(options->LocDB_Root.USER_PASSW, db.password);
  QCOMPARE(options->LocDB.PORT, QString::number(db.port));
  QCOMPARE(main->edPort->text(), QString::number(db.port));
  QCOMPARE(main->edUserPassw->text(), db.password);
  QCOMPARE(main->btnLocDB_Test->text(), QStringLiteral("Проверить соединение"));
  QVERIFY(!main->edDBPath->isEnabled());
  QCOMPARE(readBytes(AppSettings::SystemFileName), fileBefore);
}

// The settings file names a port nobody listens on; the administrator types the right one and
// tests it. The module's own account then connects to that server, not the one of start-up;
// closing the panel without saving brings the file's port back and closes the tested
// connection.
void tst_Form_MainF_Panels::moduleAccountFollowsTestedServer() {
  const QString wrongPort = QString::number(WebApiTest::ClosedPort());
  restartWith({QStringLiteral("Loc_Serv_IP  =") + db.host,
               QStringLiteral("Loc_Serv_Port=") + wrongPort,
               QStringLiteral("Loc_DB_User=") + scrambled(db.user),
               QStringLiteral("Loc_DB_Passw=") + scrambled(db.password)});
  if (QTest::currentTestFailed())
    return;
  openMain();
  QTest::mouseClick(main->btnNetwork, Qt::LeftButton);
  setText(main->edPort, QString::number(db.port));
  QTest::mouseClick(main->btnLocDB_Test, Qt::LeftButton);
  QCOMPARE(main->btnLocDB_Test->text(), QStringLiteral("Сервер доступен"));

  PromptScript script;
  script.expectButton(QStringLiteral("Создание базы данных Tesvar_Local успешно"), bOk);
  QCOMPARE(options->Local_DB_Create(), rOk);
  QCOMPARE(options->Local_DB_Connect(), rOk);
  QVERIFY2(script.done(), qPrintable(script.report() + u'\n' + logText()));
  QCOMPARE(options->Loc_Connection().userName(), QStringLiteral("Tesvar_Loc_Admin"));
  QCOMPARE(options->Loc_Connection().port(), db.port);

  QTest::mouseClick(main->btnClose, Qt::LeftButton);
  QCOMPARE(options->LocDB.PORT, wrongPort);
  QCOMPARE(options->LocDB_Root.PORT, wrongPort);
  QVERIFY(!options->Loc_Connection().isOpen());
  QVERIFY(main->StatusDB->text().isEmpty());
  dropAll();
}

// A file without connection lines, made readable by others: the save appends the lines in their
// order (the proxy fields too although the proxy is not used), the accounts scrambled, and the
// file becomes owner-only. The saved settings are the ones in use.
void tst_Form_MainF_Panels::saveWritesSettingsInOrder() {
  restartWith({});
  if (QTest::currentTestFailed())
    return;
  QVERIFY(QFile::setPermissions(AppSettings::SystemFileName,
                                QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                    QFileDevice::ReadGroup | QFileDevice::ReadOther));
  const QStringList before = [] {
    TextFiles::TTextEncoding enc;
    return TextFiles::LoadLines(AppSettings::SystemFileName, enc);
  }();
  openMain();
  QTest::mouseClick(main->btnNetwork, Qt::LeftButton);
  QVERIFY(!main->cbUseProxy->isChecked());
  setText(main->edDB_IP, db.host);
  setText(main->edPort, QString::number(db.port));
  setText(main->edUser, db.user);
  main->edUserPassw->setText(QStringLiteral("Пароль=с ё?"));
  setText(main->edODBC_Ver, QStringLiteral("31"));
  // Disabled fields still hold what the file or an earlier tick gave them.
  main->edProxyServer->setText(QStringLiteral("proxy.local"));
  main->edProxyPort->setText(QStringLiteral("3128"));
  main->edProxyUser->setText(QStringLiteral("user"));
  main->edProxyPassw->setText(QStringLiteral("secret"));

  QTest::mouseClick(main->btnSave, Qt::LeftButton);
  QVERIFY(!main->pnlNetworkSettings->isVisible());
  QVERIFY(!main->btnNetwork->isChecked());

  TextFiles::TTextEncoding enc;
  const QStringList lines = TextFiles::LoadLines(AppSettings::SystemFileName, enc);
  QCOMPARE(lines.mid(0, before.size()), before);
  const QStringList added = lines.mid(before.size());
  const QStringList keys = {QStringLiteral("Use_Proxy"),     QStringLiteral("ProxyServer"),
                            QStringLiteral("ProxyPort"),     QStringLiteral("ProxyUser"),
                            QStringLiteral("ProxyPassw"),    QStringLiteral("ODBC_Ver"),
                            QStringLiteral("Loc_Serv_IP  "), QStringLiteral("Loc_Serv_Port"),
                            QStringLiteral("Loc_DB_User"),   QStringLiteral("Loc_DB_Passw")};
  QCOMPARE(added.size(), keys.size());
  for (int i = 0; i < keys.size(); ++i)
    QVERIFY2(added[i].startsWith(keys[i] + QLatin1Char('=')), qPrintable(added[i]));
  TSettingsFile file;
  QVERIFY(file.Load(AppSettings::SystemFileName));
  QCOMPARE(file.Value(QStringLiteral("Use_Proxy")), QStringLiteral("False"));
  QCOMPARE(file.Value(QStringLiteral("ProxyServer")), QStringLiteral("proxy.local"));
  QCOMPARE(file.Value(QStringLiteral("ProxyPort")), QStringLiteral("3128"));
  QCOMPARE(file.Value(QStringLiteral("ODBC_Ver")), QStringLiteral("3.1"));
  QCOMPARE(file.Value(QStringLiteral("Loc_Serv_IP  ")), db.host);
  QCOMPARE(file.Value(QStringLiteral("Loc_Serv_Port")), QString::number(db.port));
  const QList<std::pair<QString, QString>> secrets = {
      {QStringLiteral("ProxyUser"), QStringLiteral("user")},
      {QStringLiteral("ProxyPassw"), QStringLiteral("secret")},
      {QStringLiteral("Loc_DB_User"), db.user},
      {QStringLiteral("Loc_DB_Passw"), QStringLiteral("Пароль=с ё?")}};
  for (const auto &[key, clear] : secrets) {
    const QString stored = file.Value(key);
    QCOMPARE(stored.size(), 140);
    QCOMPARE(UnscrambleTextSafe(kScrambleSettingsVariant, stored), clear);
  }
  QVERIFY(!readBytes(AppSettings::SystemFileName).contains("secret"));
  QCOMPARE(QFile::permissions(AppSettings::SystemFileName) &
               ~(QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser),
           QFileDevice::ReadOwner | QFileDevice::WriteOwner);

  // Saved is in use: both accounts on the saved server, and a later close keeps it.
  QCOMPARE(options->LocDB_Root.USER_PASSW, QStringLiteral("Пароль=с ё?"));
  QCOMPARE(options->LocDB_Root.PORT, QString::number(db.port));
  QCOMPARE(options->LocDB.PORT, QString::number(db.port));
  QTest::mouseClick(main->btnNetwork, Qt::LeftButton);
  QTest::mouseClick(main->btnClose, Qt::LeftButton);
  QCOMPARE(options->LocDB_Root.USER_PASSW, QStringLiteral("Пароль=с ё?"));
  QCOMPARE(main->edUserPassw->text(), QStringLiteral("Пароль=с ё?"));
}

// Each download button asks the server for its component, the database server and the
// connector by the bits chosen, and the component lands in the working folder with its record
// in the system settings (a verified download says nothing).
void tst_Form_MainF_Panels::downloadButtonsFetchTheirComponent_data() {
  QTest::addColumn<QString>("button");
  QTest::addColumn<bool>("x32");
  QTest::addColumn<QString>("id");
  QTest::addColumn<QString>("file");
  QTest::newRow("client") << QStringLiteral("btnClient") << false << QStringLiteral("1")
                          << QStringLiteral("Bin/Tesvar.exe");
  QTest::newRow("administration module")
      << QStringLiteral("btnClientAdmin") << false << QStringLiteral("2")
      << QStringLiteral("Bin/ClientAdmin.exe");
  QTest::newRow("launcher") << QStringLiteral("btnLauncher") << false << QStringLiteral("4")
                            << QStringLiteral("TesvarStart.exe");
  QTest::newRow("server x32") << QStringLiteral("btnServer") << true << QStringLiteral("20")
                              << QStringLiteral("Setup/mariadb-x86.msi");
  QTest::newRow("server x64") << QStringLiteral("btnServer") << false << QStringLiteral("21")
                              << QStringLiteral("Setup/mariadb-x64.msi");
  QTest::newRow("connector x32") << QStringLiteral("btnODBC") << true << QStringLiteral("22")
                                 << QStringLiteral("Setup/odbc-x86.msi");
  QTest::newRow("connector x64") << QStringLiteral("btnODBC") << false << QStringLiteral("23")
                                 << QStringLiteral("Setup/odbc-x64.msi");
}

void tst_Form_MainF_Panels::downloadButtonsFetchTheirComponent() {
  QFETCH(QString, button);
  QFETCH(bool, x32);
  QFETCH(QString, id);
  QFETCH(QString, file);
  SetDownloadProgressMaker(DownloadProgressMaker(options->Install()));
  openMain();
  QTest::mouseClick(main->btnDownload, Qt::LeftButton);
  QTest::mouseClick(x32 ? main->r32 : main->r64, Qt::LeftButton);
  auto *b = main->pnlDownload->findChild<QPushButton *>(button);
  QVERIFY(b);
  {
    PromptScript script;
    QTest::mouseClick(b, Qt::LeftButton);
    QVERIFY2(script.done(), qPrintable(script.report() + u'\n' + logText()));
  }
  SetDownloadProgressMaker({});
  QStringList asked;
  for (const TJSON &e : control->Requests())
    if (JsonToText(e, QStringLiteral("action")) == QLatin1String("get_app_ver"))
      if (const TJSON *r = Json::Member(e, QStringLiteral("request")))
        asked << JsonToText(*r, QStringLiteral("APP_ID"));
  QCOMPARE(asked, QStringList{id});
  QVERIFY2(QFileInfo(file).isFile(), qPrintable(logText()));
  TSettingsFile settings;
  QVERIFY(settings.Load(AppSettings::SystemFileName));
  QVERIFY(settings.Find(QStringLiteral("APP_") + id));
  QVERIFY(main->pnlDownload->isEnabled());
  // What was written where, in the log window and the status bar.
  const QFileInfo written(file);
  const QString line = QStringLiteral("Загружен файл %1 в папку %2")
                           .arg(written.fileName(), written.absolutePath());
  QCOMPARE(main->StatusBar->currentMessage(), line);
  QVERIFY2(logText().contains(line), qPrintable(logText()));
}

// A download that never verifies says so in the status bar and the log, naming the file.
void tst_Form_MainF_Panels::refusedDownloadSaysSo() {
  // The 64-bit server's checksum that no file has.
  TJSON components = control->State(QStringLiteral("components"));
  bool found = false;
  for (TJSON &c : components)
    if (Json::MemberText(c, QStringLiteral("APP_ID")).value_or(QString()) == QLatin1String("21")) {
      Json::SetPair(c, QStringLiteral("CRC"), QString(32, QLatin1Char('0')));
      found = true;
    }
  QVERIFY(found && control->SetState(QStringLiteral("components"), components));
  SetDownloadProgressMaker(DownloadProgressMaker(options->Install()));
  openMain();
  QTest::mouseClick(main->btnDownload, Qt::LeftButton);
  QTest::mouseClick(main->r64, Qt::LeftButton);
  {
    PromptScript script;
    QTest::mouseClick(main->pnlDownload->findChild<QPushButton *>(QStringLiteral("btnServer")),
                      Qt::LeftButton);
    QVERIFY2(script.done(), qPrintable(script.report() + u'\n' + logText()));
  }
  SetDownloadProgressMaker({});
  const QFileInfo file(QStringLiteral("Setup/mariadb-x64.msi"));
  QVERIFY(!file.exists());
  const QString line =
      QStringLiteral("Файл mariadb-x64.msi не загружен в папку %1: причина записана в журнал")
          .arg(file.absolutePath());
  QCOMPARE(main->StatusBar->currentMessage(), line);
  QVERIFY2(logText().contains(line), qPrintable(logText()));
}

// The folder dialog starts in the home folder; cancelling it or declining the folder installs
// nothing. The server and connector buttons say what to do on this system.
void tst_Form_MainF_Panels::installationPanel() {
  QTemporaryDir xdg;
  QVERIFY(xdg.isValid());
  qputenv("XDG_DATA_HOME", xdg.path().toLocal8Bit());
  openMain();
  QTest::mouseClick(main->btnSetup, Qt::LeftButton);
  const QString folder = QDir::current().filePath(QStringLiteral("target"));
  {
    PromptScript script;
    script.expectText(TPromptKind::File, QStringLiteral("Папка установки"), QString(), false);
    QTest::mouseClick(main->btnInstallClient, Qt::LeftButton);
    QVERIFY2(script.done(), qPrintable(script.report()));
    QCOMPARE(script.seen().first().Preset, QDir::homePath());
  }
  {
    PromptScript script;
    script.expectText(TPromptKind::File, QStringLiteral("Папка установки"), folder)
        .expectButton(QStringLiteral("будет установлено в папку: \r") + folder +
                          QStringLiteral("/ТЕСВАР"),
                      bNo);
    QTest::mouseClick(main->btnInstallClient, Qt::LeftButton);
    QVERIFY2(script.done(), qPrintable(script.report()));
  }
  QVERIFY(!QFileInfo::exists(folder + QStringLiteral("/ТЕСВАР")));
  QVERIFY(!QFileInfo::exists(xdg.filePath(QStringLiteral("applications/tesvar.desktop"))));

  PromptScript script;
  script.expectButton(QStringLiteral("mariadb-server"), bOk)
      .expectButton(QStringLiteral("ODBC Connector устанавливать не нужно"), bOk)
      .expectButton(QStringLiteral("ODBC Connector устанавливать не нужно"), bOk);
  for (QPushButton *b : {main->btnInstallServer, main->btnInstallConnector, main->cxButton3})
    QTest::mouseClick(b, Qt::LeftButton);
  QVERIFY2(script.done(), qPrintable(script.report()));
  qunsetenv("XDG_DATA_HOME");
}

TESVAR_TEST_MAIN(tst_Form_MainF_Panels)
#include "tst_Form_MainF_Panels.moc"
