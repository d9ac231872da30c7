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

// The large generated norms collection: rows valid from 2020 to 2099, enciphered by the data
// module as the replication stores them.

// ZARN_OBJ rows 1..count: type 20001, version 1, spread over 29 collections.
inline bool FillCollectionObjects(TDtaScratch &s, int count) {
  return s.Fill(
      QStringLiteral("zarn_obj"), QStringLiteral("ID, DATE_B, DATE_E, SRT, TYP"), count,
      [](int n) {
        return QVariantList{n, QStringLiteral("2020-01-01"), QStringLiteral("2099-12-31"), n,
                            20001};
      },
      [](int n) {
        TJSON o;
        Json::ParseObject(
            QStringLiteral(R"({"ID":"%1","PARENT_ID":"%2","TYPE":"20001","SB":"%3",)"
                           R"("CHAPT":"%4","PART":"1","TAB":"%5","OBJECT":"%6","Max_K":"1,5",)"
                           R"("NAME":"Объект сборника № %1","S_NAME":"Объект %1",)"
                           R"("NAT_INDIC_ID":"3","MEASURE_ID":"4","INF":"Сведения об объекте",)"
                           R"("DOC_ID":"1","REC_VER":"1","STATE":"0"})")
                .arg(n)
                .arg(n / 10)
                .arg(n % 29 + 1)
                .arg(n % 10 + 1)
                .arg(n / 100 + 1)
                .arg(n % 20 + 1),
            o);
        return o;
      });
}

// Lets the private server take statements as large as an estimate of 1,000 objects (more than
// its default max_allowed_packet), reopening the scratch connection to have the new limit.
inline bool AllowLargeStatements(TDtaScratch &s) {
  QSqlQuery q(s.db);
  if (!q.exec(QStringLiteral("SET GLOBAL max_allowed_packet = 268435456"))) {
    s.error = q.lastError().text();
    return false;
  }
  s.db.close();
  if (!s.db.open()) {
    s.error = s.db.lastError().text();
    return false;
  }
  return true;
}

// The tables of the estimate editor's benchmarks: the collection's, the editor's and the
// calculation list's own.
inline const QStringList &EditorTables() {
  static const QStringList tables = {
      QStringLiteral("zarn_obj"),           QStringLiteral("zarn_norms"),
      QStringLiteral("correction_factors"), QStringLiteral("work_additional"),
      QStringLiteral("work_related"),       QStringLiteral("cost_indexes"),
      QStringLiteral("diffic_indexes"),     QStringLiteral("norms_smr"),
      QStringLiteral("smr_diffic_index"),   QStringLiteral("loc_objects"),
      QStringLiteral("loc_expand"),         QStringLiteral("cost_indicat"),
      QStringLiteral("calculation_list"),   QStringLiteral("loc_constr_objects"),
      QStringLiteral("loc_contracts"),      QStringLiteral("loc_customers"),
      QStringLiteral("loc_perfomers"),      QStringLiteral("loc_settings"),
      QStringLiteral("loc_directory"),      QStringLiteral("smr_techn_index")};
  return tables;
}

// ZARN_NORMS: perObject norm rows for each of objects collection objects (ID and ID_NORM alike,
// so the row is enciphered under the key its reader uses): row k of an object (from 1) has the
// indicator 50k and the norm 20 + 10k, so that a norm is interpolated between two rows as in a
// real table (rows of one indicator would divide by zero).
inline bool FillNormRows(TDtaScratch &s, int objects, int perObject) {
  return s.Fill(
      QStringLiteral("zarn_norms"), QStringLiteral("ID, ID_NORM, OBJECT_ID, SRT, DATE_B, DATE_E"),
      objects * perObject,
      [perObject](int n) {
        return QVariantList{n,
                            n,
                            (n - 1) / perObject + 1,
                            (n - 1) % perObject + 1,
                            QStringLiteral("2020-01-01"),
                            QStringLiteral("2099-12-31")};
      },
      [perObject](int n) {
        TJSON o = TJSON::object();
        Json::SetPair(o, QStringLiteral("NORM_IDENT"),
                      QStringLiteral("Н%1").arg((n - 1) % perObject + 1));
        const int k = (n - 1) % perObject + 1;
        Json::SetPair(o, QStringLiteral("NAT_INDIC_VAL"), QString::number(50 * k));
        Json::SetPair(o, QStringLiteral("IND_DIFFIC"), QStringLiteral("5"));
        Json::SetPair(o, QStringLiteral("NZT"), QString::number(20 + 10 * k));
        return o;
      });
}

// Rows 1..count of correction_factors, work_additional or work_related (the row's factor or
// work id is its ID) over 5 collections x 10 chapters x 5 parts x 10 tables x 40 objects: one
// row for each object, except that every 1000th row stands at a level above (table, part,
// chapter, collection and collection 30 in turn), as a collection's few general factors and
// works do.
inline bool FillPositionRows(TDtaScratch &s, const QString &table, int count) {
  const QString idColumn = table == QLatin1String("correction_factors") ? QStringLiteral("KOEFF_ID")
                           : table == QLatin1String("work_additional")  ? QStringLiteral("WA_ID")
                                                                        : QStringLiteral("WR_ID");
  return s.Fill(
      table, idColumn + QStringLiteral(", ID, SRT, SB, CHAPT, PART, TAB, OBJECT, DATE_B, DATE_E"),
      count,
      [](int n) {
        // Level 0 the object; 1 to 5 its table, part, chapter, collection, collection 30.
        const int level = n % 1000 == 0 ? n / 1000 % 5 + 1 : 0;
        const int sb = level == 5 ? 30 : n % 5 + 1;
        const int ch = level >= 4 ? 0 : n / 5 % 10 + 1;
        const int pa = level >= 3 ? 0 : n / 50 % 5 + 1;
        const int ta = level >= 2 ? 0 : n / 250 % 10 + 1;
        const int ob = level >= 1 ? 0 : n / 2500 % 40 + 1;
        return QVariantList{n,
                            n,
                            n,
                            sb,
                            ch,
                            pa,
                            ta,
                            ob,
                            QStringLiteral("2020-01-01"),
                            QStringLiteral("2099-12-31")};
      },
      [](int n) {
        TJSON o;
        Json::ParseObject(QStringLiteral(R"({"PARENT":"0","DOC_ID":"1","DOC_P":"1","NK":"1",)"
                                         R"("DOC_NAME":"Документ","NAME":"Работа %1",)"
                                         R"("NAME_FACTOR":"Фактор %1","NAME_KOEFF":"К",)"
                                         R"("S_NAME":"Р","COMMENT":"","TYPE":"1","KODUSL":"1",)"
                                         R"("VAL_MIN":"1","VAL_MAX":"1,2","VALUE":"0,5",)"
                                         R"("MET_INF":"K x 0,5","CALC_METHOD":"2","REC_VER":"1"})")
                              .arg(n),
                          o);
        return o;
      });
}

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
