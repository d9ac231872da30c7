#pragma once
// What the tests of the local database share: the administration module built as its start-up
// builds it (log, data module, options object, web client), and, for the programs that work on
// the module's own database, the private MariaDB server's administrative connection, our web
// API server and a working folder with the settings file and issued identity.
//
// The module's database name is fixed ("Tesvar_Local"): a program using TLocalDbFixture drops it
// and the module account before it starts and when it ends, and the net tests never run side by
// side.

#include "PromptScript.h"
#include "TestDb.h"
#include "TestWorkDir.h"
#include "TextFiles.h"
#include "UApp_Options.h"
#include "UApp_Options_LocDB.h"
#include "UApp_Options_Updates.h"
#include "UCiphers.h"
#include "UDTACA.h"
#include "UInstallSettings.h"
#include "ULocDB.h"
#include "ULogStrings.h"
#include "WebApiTestSupport.h"
#include "Web_Client_Datamodule.h"

#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

#include <memory>

namespace LocDBTest {

// The module's objects, each registered where the module's units look for it. Build reads the
// settings file and identity of the current folder (the options object's Init); a failure is a
// failed check of the running test (QTest::currentTestFailed()).
struct TModule {
  std::unique_ptr<PLogStrings> log;
  std::unique_ptr<TDTACA> dtaca;
  std::unique_ptr<PApp_Options> options;
  std::unique_ptr<PLocDB> normsStore;
  std::unique_ptr<TWebCLD> web;
  // The services the options object's local-database and update members forward to.
  std::unique_ptr<TLocalDBMaintenance> localDB;
  std::unique_ptr<TComponentUpdates> updates;

  // withNormsStore: the shared norms store made on the local connection, as start-up makes it.
  void BuildModule(bool withNormsStore) {
    log = std::make_unique<PLogStrings>(QStringLiteral("tests"), QStringLiteral("tests.log"));
    SetAppLog(log.get());
    dtaca = std::make_unique<TDTACA>();
    DTACA = dtaca.get();
    options = std::make_unique<PApp_Options>(2, log.get());
    App_Options = options.get();
    options->SetLoc_Connection(dtaca->LOCAL);
    if (withNormsStore) {
      normsStore = std::make_unique<PLocDB>(options->Loc_Connection());
      ET = normsStore->ET.get();
      normsStore->ReloadDir10();
      options->gLocDB = normsStore.get();
    }
    QCOMPARE(options->Init(), rOk);
    web = std::make_unique<TWebCLD>(options->Install(), options->Session());
    WebCLD = web.get();
    options->WebCLD = web.get();
    localDB = std::make_unique<TLocalDBMaintenance>(*options);
    options->SetLocalDBMaintenance(localDB.get());
    updates = std::make_unique<TComponentUpdates>(*options);
    options->SetComponentUpdates(updates.get());
  }
  // In the reverse order.
  void ReleaseModule() {
    if (options) {
      options->SetComponentUpdates(nullptr);
      options->SetLocalDBMaintenance(nullptr);
    }
    updates.reset();
    localDB.reset();
    WebCLD = nullptr;
    web.reset();
    if (options)
      options->gLocDB = nullptr;
    if (normsStore && ET == normsStore->ET.get())
      ET = nullptr;
    normsStore.reset();
    App_Options = nullptr;
    options.reset();
    DTACA = nullptr;
    dtaca.reset();
    if (log)
      log->SetSink(nullptr);
    SetAppLog(nullptr);
    log.reset();
  }
  QString logText() const { return log->LOG.join(u'\n'); }
};

// The module against the private MariaDB server (its administrative account for the settings'
// local server) and our web API server. The program calls Start and Stop from initTestCase and
// cleanupTestCase, Enter and Leave from init and cleanup.
struct TLocalDbFixture : TModule {
  WebApiTest::TEnv env;
  TestDb::Address db;
  TestWorkDir work;
  std::unique_ptr<WebApiTest::TControl> control;
  QString adminConnection;

  void Start(const QString &connection) {
    adminConnection = connection;
    const QStringList missing = env.Load();
    QVERIFY2(missing.isEmpty(), qPrintable(QStringLiteral("the web API server is not running "
                                                          "(scripts/test.sh starts it): missing ") +
                                           missing.join(QStringLiteral(", "))));
    QString why;
    QVERIFY2(TestDb::address(&db, &why), qPrintable(why));
    QVERIFY2(TestDb::open(adminConnection, QString(), &why).isOpen(), qPrintable(why));
    control = std::make_unique<WebApiTest::TControl>(env.control);
    dropAll();
  }
  void Stop() {
    if (admin().isOpen())
      dropAll();
    admin().close();
    QSqlDatabase::removeDatabase(adminConnection);
  }

  // The module as start-up builds it: the system settings file with the local server and its
  // administrative account (scrambled), the identity our server issued, the data module's
  // connection, the options object's Init with the norms store, the web client on its records
  // logging to the module's log and reporting through the window reporter. extraSettings: more
  // lines of the system settings file.
  void Enter(const QStringList &extraSettings = {}) {
    QVERIFY(control->Reset());
    QVERIFY(work.enter());
    QVERIFY(QFile::copy(env.identity, PClientIdentity::DefaultFileName()));
    QVERIFY(TextFiles::SaveLines(
        AppSettings::SystemFileName,
        QStringList{InstallSettings::KeyRC4 + QLatin1Char('=') + scrambled(env.appKey),
                    InstallSettings::KeyWebApiURL + QLatin1Char('=') + env.url,
                    InstallSettings::KeyWebApiCAFile + QLatin1Char('=') + env.ca,
                    QStringLiteral("Loc_Serv_IP  =") + db.host,
                    QStringLiteral("Loc_Serv_Port=") + QString::number(db.port),
                    QStringLiteral("ODBC_Ver=3.0"),
                    QStringLiteral("Loc_DB_User=") + scrambled(db.user),
                    QStringLiteral("Loc_DB_Passw=") + scrambled(db.password)} +
            extraSettings));
    BuildModule(true);
    if (QTest::currentTestFailed())
      return;
    web->tLog = log.get();
    web->SetReporter(WebCLDWindowReporter());
    log->LOG.clear();
  }
  void Leave() {
    control->Clear();
    ReleaseModule();
    work.leave();
  }

  QSqlDatabase admin() { return QSqlDatabase::database(adminConnection, false); }
  // A statement as the server's administrator; fails the test when it fails.
  void adminExec(const QString &sql) {
    QSqlQuery q(admin());
    QVERIFY2(q.exec(sql), qPrintable(sql + QStringLiteral(": ") + q.lastError().text()));
  }
  // The module's database and account gone.
  void dropAll() {
    adminExec(QStringLiteral("DROP DATABASE IF EXISTS Tesvar_Local"));
    adminExec(QStringLiteral("DROP USER IF EXISTS 'Tesvar_Loc_Admin'@'localhost', "
                             "'Tesvar_Loc_Admin'@'127.0.0.1', 'Tesvar_Loc_Admin'@'%'"));
  }

  // The module's database made afresh and every table loaded, as the module does it on a first
  // run (its box answered).
  void createDatabase() {
    dropAll();
    PromptScript script;
    script.expectButton(QStringLiteral("Создание базы данных"), bOk);
    QCOMPARE(options->Local_DB_Create(), rOk);
    QCOMPARE(options->Local_DB_Validate(dtaca->MLocTables), rOk);
    QVERIFY2(script.done(), qPrintable(script.report()));
  }

  static QString scrambled(const QString &text) {
    return ScrambleText(kScrambleSettingsVariant, text);
  }
};

} // namespace LocDBTest
