// Replication speed: a generated table of 100,000 rows (measure) copied from our web API server
// into MariaDB through DownloadFullTable (a page of at most 100 records per request, converted
// and inserted with one multi-row INSERT, the whole reload in one transaction), against the floor
// of the same rows, already enciphered, inserted with plain multi-row INSERTs of 100 rows in one
// transaction. Counters: both rates in rows per second and their ratio (the goal is 0.5 or more),
// and the CPU time this process spent on each (its threads together: the network's too). On one
// core shared with the servers the rates share it too, and the ratio falls with the servers' own
// work; the CPU times are the client's alone.
//
// BM_CatalogueLoad loads every table the server's catalogue has the client load (the replicated
// ones but those never loaded), each through DownloadFullTable, as a first check of an empty
// database does: against the server of the demo data it is the demo collection's full load.
//
// BM_BuildPage times the conversion of one page alone (100 measure records as the server sends
// them, made into the page's statement), without a server: the client's own cost per row.
//
// BM_Replication needs the web API server started with "--generate measure=100000"
// (scripts/webapi-start.sh RUN_DIR --generate measure=100000, then source RUN_DIR/webapi.env)
// and the private MariaDB (source RUN_DIR/mariadb.env, TESVAR_TEST_DB_*); filter the other out
// with --benchmark_filter. Each runs in a database of its own, dropped at the end.
#include <benchmark/benchmark.h>

#include "BenchSupport.h"
#include "MemTable.h"
#include "UAppSession.h"
#include "UApp_Options.h"
#include "UCiphers.h"
#include "UClientIdentity.h"
#include "UInstallSettings.h"
#include "JsonFacade.h"
#include "ULocDB.h"
#include "ULocRowFormats.h"
#include "ULogStrings.h"
#include "USqlBatch.h"
#include "Web_Client_Datamodule.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <ctime>
#include <memory>

namespace {

const QString kTable = QStringLiteral("measure");
const int kMeasureTabId = 10;
const int kRowsPerInsert = 100;

// The CPU time of the whole process so far, in seconds.
double processCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

QSqlDatabase openDb(const QString &name, const QString &database) {
  QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), name);
  db.setHostName(qEnvironmentVariable("TESVAR_TEST_DB_HOST"));
  db.setPort(qEnvironmentVariableIntValue("TESVAR_TEST_DB_PORT"));
  db.setUserName(qEnvironmentVariable("TESVAR_TEST_DB_USER"));
  db.setPassword(qEnvironmentVariable("TESVAR_TEST_DB_PASSWORD"));
  if (!database.isEmpty())
    db.setDatabaseName(database);
  if (db.open()) {
    QSqlQuery q(db);
    q.exec(QStringLiteral("SET SESSION sql_mode = 'STRICT_TRANS_TABLES,NO_ENGINE_SUBSTITUTION'"));
  }
  return db;
}

// The rows of Table, as stored, in one multi-row INSERT per kRowsPerInsert rows into Target.
bool plainInsert(QSqlDatabase &db, const QList<QVariantList> &rows, const QString &target) {
  if (!db.transaction())
    return false;
  for (qsizetype at = 0; at < rows.size(); at += kRowsPerInsert) {
    const qsizetype n = std::min<qsizetype>(kRowsPerInsert, rows.size() - at);
    TSqlBatch sql;
    sql.Lines << QStringLiteral("INSERT INTO ") + target + QStringLiteral(" (ID, SRT, TEXT) ")
              << QStringLiteral("VALUES");
    for (qsizetype i = 0; i < n; ++i) {
      sql.Lines << (i + 1 < n ? QStringLiteral("(?, ?, ?),") : QStringLiteral("(?, ?, ?)"));
      sql.Values << rows[at + i];
    }
    if (!sql.Exec(db)) {
      db.rollback();
      return false;
    }
  }
  return db.commit();
}

void BM_Replication(benchmark::State &state) {
  TInstallSettings install;
  TAppSession session;
  if (!BenchSupport::WebApiSession(state, install, session))
    return;
  if (qEnvironmentVariable("TESVAR_TEST_DB_HOST").isEmpty()) {
    state.SkipWithError("MariaDB is not running: source RUN_DIR/mariadb.env");
    return;
  }
  PLogStrings log(QStringLiteral("bench"), QStringLiteral("bench_replication.log"));
  TWebCLD web(install, session);
  web.tLog = &log;
  const PClientIdentity &L = *session.Act_Identity;

  // The server's count and creation statement of the table.
  if (!web.GetLocTableList(L, false) ||
      !web.LocTables->Locate(QStringLiteral("Table_Name"), kTable)) {
    state.SkipWithError("the server's catalogue could not be read");
    return;
  }
  const int count = web.Loc_Tables_Get(*web.LocTables).Rec_Count;
  if (count < 100000) {
    state.SkipWithError("start the server with --generate measure=100000");
    return;
  }
  QString create;
  if (RC4DecryptTextRC(web.GetLocTable_CreateSQL(L, false, kMeasureTabId),
                       web.Get_RC4KEY(L.KEY_IDENT), create) != rOk) {
    state.SkipWithError("the creation statement did not decipher");
    return;
  }

  const QString database =
      QStringLiteral("bench_replication_%1").arg(QCoreApplication::applicationPid());
  {
    QSqlDatabase admin = openDb(QStringLiteral("bench_admin"), QString());
    QSqlQuery q(admin);
    if (!admin.isOpen() || !q.exec(QStringLiteral("CREATE DATABASE ") + database)) {
      state.SkipWithError("no scratch database");
      return;
    }
  }
  QSqlDatabase db = openDb(QStringLiteral("bench"), database);
  PApp_Options options(2, &log);
  options.SetLoc_Connection(db);
  App_Options = &options;
  QSqlQuery q(db);
  q.exec(create);
  q.exec(QStringLiteral("CREATE TABLE measure_plain LIKE measure"));

  double downloadRate = 0;
  double plainRate = 0;
  double downloadCpu = 0;
  double plainCpu = 0;
  for (auto _ : state) {
    q.exec(QStringLiteral("DELETE FROM measure"));
    q.exec(QStringLiteral("DELETE FROM measure_plain"));
    QElapsedTimer t;
    t.start();
    double cpu = processCpuSeconds();
    const int loaded = web.DownloadFullTable(L, false, kTable, count, nullptr, nullptr);
    const double downloadSeconds = t.nsecsElapsed() / 1e9;
    downloadCpu = processCpuSeconds() - cpu;
    if (loaded != count) {
      state.SkipWithError("the download failed (see bench_replication.log)");
      break;
    }
    QList<QVariantList> rows;
    rows.reserve(count);
    q.exec(QStringLiteral("SELECT ID, SRT, TEXT FROM measure ORDER BY ID"));
    while (q.next())
      rows << QVariantList{q.value(0), q.value(1), q.value(2)};
    q.finish();
    t.restart();
    cpu = processCpuSeconds();
    if (!plainInsert(db, rows, QStringLiteral("measure_plain"))) {
      state.SkipWithError("the plain insert failed");
      break;
    }
    const double plainSeconds = t.nsecsElapsed() / 1e9;
    plainCpu = processCpuSeconds() - cpu;
    downloadRate = count / downloadSeconds;
    plainRate = count / plainSeconds;
  }
  state.counters["download_rows_per_s"] = downloadRate;
  state.counters["plain_insert_rows_per_s"] = plainRate;
  state.counters["ratio"] = plainRate > 0 ? downloadRate / plainRate : 0;
  state.counters["download_cpu_s"] = downloadCpu;
  state.counters["plain_insert_cpu_s"] = plainCpu;

  App_Options = nullptr;
  q = QSqlQuery();
  db.close();
  db = QSqlDatabase();
  QSqlDatabase::removeDatabase(QStringLiteral("bench"));
  {
    QSqlDatabase admin = QSqlDatabase::database(QStringLiteral("bench_admin"));
    QSqlQuery drop(admin);
    drop.exec(QStringLiteral("DROP DATABASE IF EXISTS ") + database);
  }
  QSqlDatabase::removeDatabase(QStringLiteral("bench_admin"));
}

// A page of measure records as our server makes them: each record's JSON text (all values
// strings) enciphered with the day key.
TJSON measurePage(int first, int count, const QString &dayKey) {
  TJSON page = TJSON::array();
  for (int i = first; i < first + count; ++i) {
    TJSON record = TJSON::object();
    const QString n = QString::number(i + 1);
    Json::SetPair(record, QStringLiteral("ID"), n);
    Json::SetPair(record, QStringLiteral("PL"), n);
    Json::SetPair(record, QStringLiteral("NAME"), QStringLiteral("Синтетическая запись № ") + n);
    Json::SetPair(record, QStringLiteral("S_NAME"), QStringLiteral("Запись ") + n);
    Json::SetPair(record, QStringLiteral("REC_VER"), QStringLiteral("1"));
    Json::Append(page, RC4EncryptText(Json::Dump(record), dayKey));
  }
  return page;
}

void BM_BuildPage(benchmark::State &state) {
  const QString rowKey = QStringLiteral("VnFfdTNMYXdBZ0p2ayMjSw==");
  const QString dayKey = TWebCLD::DayKey(200, rowKey);
  const LocRows::TRowFormat *format = LocRows::FindRowFormat(kTable);
  const TJSON page = measurePage(5000, 100, dayKey);
  TSqlBatch sql;
  for (auto _ : state) {
    if (!LocRows::BuildPage(*format, page, dayKey, rowKey, sql, nullptr)) {
      state.SkipWithError("the page did not convert");
      break;
    }
    benchmark::DoNotOptimize(sql);
  }
  state.SetItemsProcessed(state.iterations() * 100);
}

void BM_CatalogueLoad(benchmark::State &state) {
  TInstallSettings install;
  TAppSession session;
  if (!BenchSupport::WebApiSession(state, install, session))
    return;
  if (qEnvironmentVariable("TESVAR_TEST_DB_HOST").isEmpty()) {
    state.SkipWithError("MariaDB is not running: source RUN_DIR/mariadb.env");
    return;
  }
  PLogStrings log(QStringLiteral("bench"), QStringLiteral("bench_replication.log"));
  TWebCLD web(install, session);
  web.tLog = &log;
  const PClientIdentity &L = *session.Act_Identity;
  if (!web.GetLocTableList(L, false)) {
    state.SkipWithError("the server's catalogue could not be read");
    return;
  }
  struct TTable {
    QString name;
    int tabId = 0;
    int count = 0;
  };
  QList<TTable> tables;
  TMemTable &catalogue = *web.LocTables;
  for (int row = 0; row < catalogue.RecordCount(); ++row) {
    catalogue.SetRow(row);
    const TLocTable LT = web.Loc_Tables_Get(catalogue);
    if (LT.Table_Type == 2 && LT.Upd_Rec != QLatin1String("NotDownload"))
      tables << TTable{LT.Table_Name, LT.Tab_ID, LT.Rec_Count};
  }
  const QString database =
      QStringLiteral("bench_catalogue_%1").arg(QCoreApplication::applicationPid());
  {
    QSqlDatabase admin = openDb(QStringLiteral("bench_admin"), QString());
    QSqlQuery q(admin);
    if (!admin.isOpen() || !q.exec(QStringLiteral("CREATE DATABASE ") + database)) {
      state.SkipWithError("no scratch database");
      return;
    }
  }
  QSqlDatabase db = openDb(QStringLiteral("bench"), database);
  PApp_Options options(2, &log);
  options.SetLoc_Connection(db);
  App_Options = &options;
  WebCLD = &web;
  {
    // The norms collection's objects and norms are stored by the norms store, whose pages go
    // through the program's web client.
    PLocDB store(db);
    store.Identity = &L;
    options.gLocDB = &store;
    QSqlQuery q(db);
    bool ok = true;
    for (const TTable &t : std::as_const(tables)) {
      QString create;
      ok = ok &&
           RC4DecryptTextRC(web.GetLocTable_CreateSQL(L, false, t.tabId),
                            web.Get_RC4KEY(L.KEY_IDENT), create) == rOk &&
           q.exec(create);
    }
    int rows = 0;
    double seconds = 0;
    for (auto _ : state) {
      if (!ok) {
        state.SkipWithError("the tables could not be created");
        break;
      }
      QElapsedTimer t;
      t.start();
      rows = 0;
      for (const TTable &table : std::as_const(tables)) {
        if (web.DownloadFullTable(L, false, table.name, table.count, nullptr, nullptr) !=
            table.count) {
          state.SkipWithError("a download failed (see bench_replication.log)");
          break;
        }
        rows += table.count;
      }
      seconds = t.nsecsElapsed() / 1e9;
    }
    state.counters["tables"] = double(tables.size());
    state.counters["rows"] = rows;
    state.counters["load_ms"] = seconds * 1000;
    options.gLocDB = nullptr;
  }
  WebCLD = nullptr;
  App_Options = nullptr;
  db.close();
  db = QSqlDatabase();
  QSqlDatabase::removeDatabase(QStringLiteral("bench"));
  {
    QSqlDatabase admin = QSqlDatabase::database(QStringLiteral("bench_admin"));
    QSqlQuery drop(admin);
    drop.exec(QStringLiteral("DROP DATABASE IF EXISTS ") + database);
  }
  QSqlDatabase::removeDatabase(QStringLiteral("bench_admin"));
}

} // namespace

BENCHMARK(BM_BuildPage)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Replication)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_CatalogueLoad)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char **argv) {
  return BenchSupport::RunWithApplication(argc, argv);
}
