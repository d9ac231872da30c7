#pragma once
// What the client data module's tests share: a scratch database of their own on the private
// MariaDB server, the client tables created in it from the entries of our web API server's
// catalogue (the statements the workstation itself runs), and the data module built as the
// client builds it: the options object on the scratch connection with the test client's
// identity and a current user, then DTA on it. Every case runs in a fresh working folder with
// a fresh program log.
//
//   void initTestCase() { f.Start(QStringLiteral("tst_X")); }
//   void cleanupTestCase() { f.Stop(); }
//   void init() { f.Enter(); }        // module built, client tables empty
//   void cleanup() { f.Leave(); }
//
// A failure is a failed check of the running test (QTest::currentTestFailed()).

#include "Datamodule.h"
#include "JsonFacade.h"
#include "TestDb.h"
#include "TestEnv.h"
#include "TestIdentity.h"
#include "TestWebApiControl.h"
#include "TestWorkDir.h"
#include "UApp_Options.h"
#include "UClientIdentity.h"
#include "UJsonReaders.h"
#include "ULogStrings.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

#include <memory>

namespace DtaTest {

// The client tables the module writes, as the catalogue names them.
inline const QStringList &ClientTables() {
  static const QStringList names = {QStringLiteral("loc_settings"),
                                    QStringLiteral("loc_directory")};
  return names;
}

struct TDtaFixture {
  TestDb::Scratch scratch;
  std::unique_ptr<WebApiTest::TControl> control;
  TestWorkDir work;
  std::unique_ptr<PLogStrings> log;
  std::unique_ptr<PApp_Options> options;
  std::unique_ptr<TDTA> dta;
  // The current user of every case.
  int userId = 7;

  void Start(const QString &name) {
    QStringList missing;
    const QString controlUrl = TestEnv::required("TESVAR_TEST_WEBAPI_CONTROL", &missing);
    QVERIFY2(missing.isEmpty(),
             qPrintable(QStringLiteral("the web API server is not running (scripts/test.sh "
                                       "starts it): missing ") +
                        missing.join(QStringLiteral(", "))));
    control = std::make_unique<WebApiTest::TControl>(controlUrl);
    QString why;
    QVERIFY2(scratch.Open(name, &why), qPrintable(why));
    for (const QString &table : ClientTables()) {
      CreateFromCatalogue(table);
      if (QTest::currentTestFailed())
        return;
    }
  }
  void Stop() {
    control.reset();
    scratch.Close();
  }

  // The module on the scratch connection, the client tables emptied.
  void Enter() {
    QVERIFY(work.enter());
    for (const QString &table : ClientTables())
      QVERIFY(Exec(QStringLiteral("DELETE FROM `%1`").arg(table)));
    QString why;
    QVERIFY2(BuildModule(&why), qPrintable(why));
  }
  // The module built on scratch.db for userId, as Enter builds it; also for a helper process
  // that works on a database a test made (it sets scratch.db and enters its own folder).
  bool BuildModule(QString *why) {
    log = std::make_unique<PLogStrings>(QStringLiteral("tests"), QStringLiteral("tests.log"));
    SetAppLog(log.get());
    options = std::make_unique<PApp_Options>(3, log.get());
    App_Options = options.get();
    options->SetLoc_Connection(scratch.db);
    auto identity = std::make_unique<PClientIdentity>();
    if (!identity->LoadFromJson(
            Json::Dump(TestIdentity::client27(QStringLiteral("Тест"), QStringLiteral("pwd"))), why))
      return false;
    options->Act_Identity = std::move(identity);
    options->Act_User.ID = userId;
    options->User_ID = userId;
    dta = std::make_unique<TDTA>(*options);
    DTA = dta.get();
    return true;
  }
  void Leave() {
    DTA = nullptr;
    dta.reset();
    App_Options = nullptr;
    options.reset();
    SetAppLog(nullptr);
    log.reset();
    work.leave();
  }

  QString KeyIdent() const { return options->Act_Identity->KEY_IDENT; }
  QString LogText() const { return log ? log->LOG.join(u'\n') : QString(); }

  // The table as the server's catalogue creates it, made anew.
  void CreateFromCatalogue(const QString &table) {
    const TJSON catalogue = control->State(QStringLiteral("loc_tables"));
    QVERIFY2(catalogue.is_array(), "the server's catalogue is not readable");
    QString create;
    for (const TJSON &t : catalogue)
      if (JsonToText(t, QStringLiteral("Table_Name")) == table)
        create = JsonToText(t, QStringLiteral("Create_SQL"));
    QVERIFY2(!create.isEmpty(), qPrintable(QStringLiteral("the catalogue has no ") + table));
    QVERIFY(Exec(QStringLiteral("DROP TABLE IF EXISTS `%1`").arg(table)));
    QVERIFY(Exec(create));
  }

  bool Exec(const QString &sql, const QVariantList &values = {}) {
    QSqlQuery q(scratch.db);
    q.prepare(sql);
    for (const QVariant &v : values)
      q.addBindValue(v);
    if (q.exec())
      return true;
    qWarning("%s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
    return false;
  }
  // The first column of the first row; an invalid value when there is none.
  QVariant Scalar(const QString &sql, const QVariantList &values = {}) {
    QSqlQuery q(scratch.db);
    q.prepare(sql);
    for (const QVariant &v : values)
      q.addBindValue(v);
    if (!q.exec() || !q.next())
      return {};
    return q.value(0);
  }
};

} // namespace DtaTest
