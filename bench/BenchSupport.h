#pragma once
// What the benchmark programs share.

#include <benchmark/benchmark.h>

#include "Datamodule.h"
#include "JsonFacade.h"
#include "UAppSession.h"
#include "UApp_Options.h"
#include "UClientIdentity.h"
#include "UInstallSettings.h"
#include "ULogStrings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <functional>
#include <memory>

namespace BenchSupport {

// The body of main for a benchmark whose work needs the Qt application object (SQL drivers,
// network, the application's folders): it lives for the whole run.
inline int RunWithApplication(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

// The installation and session of our web API server's demo organisation, from the variables
// scripts/webapi-start.sh writes (RUN_DIR/webapi.env). False, with the state marked skipped and
// why, when the server is not running or its identity does not load.
inline bool WebApiSession(benchmark::State &state, TInstallSettings &install,
                          TAppSession &session) {
  const QString url = qEnvironmentVariable("TESVAR_TEST_WEBAPI_URL");
  const QString ca = qEnvironmentVariable("TESVAR_TEST_WEBAPI_CA");
  const QString identity = qEnvironmentVariable("TESVAR_TEST_IDENTITY");
  const QString appKey = qEnvironmentVariable("TESVAR_TEST_APP_KEY");
  if (url.isEmpty() || ca.isEmpty() || identity.isEmpty() || appKey.isEmpty()) {
    state.SkipWithError("the web API server is not running: source RUN_DIR/webapi.env");
    return false;
  }
  install.AppKey = appKey;
  install.WebApi.BaseURL = url;
  install.WebApi.CAFile = ca;
  QString why;
  if (!session.Act_Identity->LoadFromFile(identity, appKey, &why)) {
    state.SkipWithError(qPrintable(why));
    return false;
  }
  return true;
}

// The demo data of our web API server, or the folder TESVAR_DEMO_DATA names.
inline QString DemoDataDir() {
  const QString env = qEnvironmentVariable("TESVAR_DEMO_DATA");
  if (!env.isEmpty())
    return env;
  return QFileInfo(QString::fromUtf8(__FILE__))
      .dir()
      .absoluteFilePath(QStringLiteral("../tools/webapi-server/data"));
}

inline bool ReadJson(const QString &path, TJSON &out) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) && Json::Parse(QString::fromUtf8(f.readAll()), out);
}

// The creation statement the demo catalogue (loc_tables.json) holds for the table; the fallback
// when there is none.
inline QString CreateStatement(const TJSON &catalogue, const QString &table,
                               const QString &fallback = QString()) {
  if (catalogue.is_array())
    for (const TJSON &t : catalogue)
      if (Json::MemberText(t, QStringLiteral("Table_Name")).value_or(QString()) == table)
        if (auto sql = Json::MemberText(t, QStringLiteral("Create_SQL")))
          return *sql;
  return fallback;
}

// A scratch database on the private MariaDB server (source RUN_DIR/mariadb.env first) with the
// given tables, made by the creation statements of the demo catalogue, and the client data
// module on it (DTA while it lives); dropped at the end.
struct TDtaScratch {
  QSqlDatabase db;
  QString name;
  QString error;
  std::unique_ptr<PLogStrings> log;
  std::unique_ptr<PApp_Options> options;
  std::unique_ptr<TDTA> dta;

  bool Open(const QString &connection, const QStringList &tables) {
    const QString host = qEnvironmentVariable("TESVAR_TEST_DB_HOST");
    if (host.isEmpty()) {
      error = QStringLiteral("the MariaDB server is not running: source RUN_DIR/mariadb.env");
      return false;
    }
    TJSON catalogue;
    ReadJson(QDir(DemoDataDir()).filePath(QStringLiteral("loc_tables.json")), catalogue);
    db = QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), connection);
    db.setHostName(host);
    db.setPort(qEnvironmentVariableIntValue("TESVAR_TEST_DB_PORT"));
    db.setUserName(qEnvironmentVariable("TESVAR_TEST_DB_USER"));
    db.setPassword(qEnvironmentVariable("TESVAR_TEST_DB_PASSWORD"));
    if (!db.open()) {
      error = db.lastError().text();
      return false;
    }
    name =
        QStringLiteral("b_%1").arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("CREATE DATABASE `%1` CHARACTER SET utf8mb4").arg(name)) ||
        !q.exec(QStringLiteral("USE `%1`").arg(name))) {
      error = q.lastError().text();
      return false;
    }
    for (const QString &t : tables) {
      const QString create = CreateStatement(catalogue, t);
      if (create.isEmpty() || !q.exec(create)) {
        error = QStringLiteral("cannot create ") + t + QStringLiteral(": ") + q.lastError().text();
        return false;
      }
    }
    db.close();
    db.setDatabaseName(name);
    if (!db.open()) {
      error = db.lastError().text();
      return false;
    }
    log = std::make_unique<PLogStrings>(QStringLiteral("bench"), QStringLiteral("bench.log"));
    options = std::make_unique<PApp_Options>(3, log.get());
    options->SetLoc_Connection(db);
    auto identity = std::make_unique<PClientIdentity>();
    identity->KEY_IDENT = QStringLiteral("VnFfdTNMYXdBZ0p2ayMjSw==");
    options->Act_Identity = std::move(identity);
    options->Act_User.ID = 1;
    options->User_ID = 1;
    dta = std::make_unique<TDTA>(*options);
    DTA = dta.get();
    return true;
  }
  ~TDtaScratch() {
    DTA = nullptr;
    dta.reset();
    options.reset();
    if (db.isOpen() && !name.isEmpty())
      QSqlQuery(db).exec(QStringLiteral("DROP DATABASE `%1`").arg(name));
    const QString connection = db.connectionName();
    db = QSqlDatabase();
    if (!connection.isEmpty())
      QSqlDatabase::removeDatabase(connection);
  }

  // Rows in one transaction, inserted 500 to a statement; values(n) gives the key columns of
  // row n (its ID first), text(n) the JSON object the module enciphers into TEXT with that ID.
  bool Fill(const QString &table, const QString &columns, int count,
            const std::function<QVariantList(int)> &values, const std::function<TJSON(int)> &text) {
    db.transaction();
    QSqlQuery q(db);
    const int per = 500;
    for (int from = 1; from <= count; from += per) {
      const int n = std::min(per, count - from + 1);
      QStringList rows;
      QVariantList all;
      for (int i = 0; i < n; ++i) {
        const QVariantList v = values(from + i);
        QString cipher;
        if (!dta->RowTextEncode(text(from + i), v.first().toInt(), cipher)) {
          error = QStringLiteral("a row did not encipher");
          db.rollback();
          return false;
        }
        QStringList marks;
        for (int k = 0; k <= v.size(); ++k)
          marks << QStringLiteral("?");
        rows << QLatin1Char('(') + marks.join(QLatin1Char(',')) + QLatin1Char(')');
        all << v << cipher;
      }
      q.prepare(QStringLiteral("INSERT INTO %1 (%2, TEXT) VALUES %3")
                    .arg(table, columns, rows.join(QLatin1Char(','))));
      for (const QVariant &v : all)
        q.addBindValue(v);
      if (!q.exec()) {
        error = q.lastError().text();
        db.rollback();
        return false;
      }
    }
    return db.commit();
  }
};

// The statements a session has run so far by kind, from the server's session status (as the
// client data tests count a routine's reads): plain selects, prepared statements, and their
// executions.
struct TStatementCount {
  long long Select = 0, Prepare = 0, Execute = 0;
  TStatementCount operator-(const TStatementCount &o) const {
    return {Select - o.Select, Prepare - o.Prepare, Execute - o.Execute};
  }
};

inline TStatementCount SessionStatements(const QSqlDatabase &db) {
  TStatementCount n;
  QSqlQuery q(db);
  if (!q.exec(QStringLiteral("SHOW SESSION STATUS WHERE Variable_name IN "
                             "('Com_select', 'Com_stmt_prepare', 'Com_stmt_execute')")))
    return n;
  while (q.next()) {
    const QString name = q.value(0).toString();
    const long long value = q.value(1).toLongLong();
    if (name == QLatin1String("Com_select"))
      n.Select = value;
    else if (name == QLatin1String("Com_stmt_prepare"))
      n.Prepare = value;
    else if (name == QLatin1String("Com_stmt_execute"))
      n.Execute = value;
  }
  return n;
}

} // namespace BenchSupport
