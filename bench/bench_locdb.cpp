// Loading the demo norms collection by date into memory from the local database, as the
// estimating client does: the objects for every estimate type, then the norms of every object.
// The database is a scratch one on the private MariaDB server (source RUN_DIR/mariadb.env
// first), filled once, outside the measure, from the demo data of our web API server: its
// records enciphered as the server sends them and stored by the norms store's own pages.
// TESVAR_DEMO_DATA names another data folder.
#include <benchmark/benchmark.h>

#include "BenchSupport.h"
#include "Etalon_Tabels.h"
#include "JsonFacade.h"
#include "MemTable.h"
#include "TesvarUtil.h"
#include "UCiphers.h"
#include "UClientIdentity.h"
#include "ULocDB.h"

#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>

#include <memory>

namespace {

// Keys of the bench's own client; any 16-byte keys do.
const QString kKeyIdent = QStringLiteral("VnFfdTNMYXdBZ0p2ayMjSw==");
const QString kServerDay = QStringLiteral("IUxCUm1fNEJIQ1kqOGUxcg==");
const QString kConnection = QStringLiteral("bench_locdb");
constexpr int kPage = 500;

struct TScratch {
  QSqlDatabase db;
  QString name;
  QString error;
  int objects = 0, norms = 0;

  bool Open() {
    const QString host = qEnvironmentVariable("TESVAR_TEST_DB_HOST");
    if (host.isEmpty()) {
      error = QStringLiteral("the MariaDB server is not running: source RUN_DIR/mariadb.env");
      return false;
    }
    db = QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), kConnection);
    db.setHostName(host);
    db.setPort(qEnvironmentVariableIntValue("TESVAR_TEST_DB_PORT"));
    db.setUserName(qEnvironmentVariable("TESVAR_TEST_DB_USER"));
    db.setPassword(qEnvironmentVariable("TESVAR_TEST_DB_PASSWORD"));
    if (!db.open())
      return fail(db.lastError().text());
    name =
        QStringLiteral("b_%1").arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("CREATE DATABASE `%1` CHARACTER SET utf8mb4").arg(name)) ||
        !q.exec(QStringLiteral("USE `%1`").arg(name)))
      return fail(q.lastError().text());
    q.exec(QStringLiteral("SET NAMES utf8mb4"));
    q.exec(QStringLiteral("SET SESSION sql_mode = 'STRICT_TRANS_TABLES,NO_ENGINE_SUBSTITUTION'"));
    return true;
  }
  void Drop() {
    if (!name.isEmpty())
      QSqlQuery(db).exec(QStringLiteral("DROP DATABASE `%1`").arg(name));
    db.close();
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(kConnection);
  }
  bool fail(const QString &why) {
    error = why;
    return false;
  }

  // Every record of ref_<table>.json as the server's form E sends it, stored page by page.
  bool Fill(PLocDB &store, const QString &dir) {
    TJSON catalogue;
    BenchSupport::ReadJson(dir + QStringLiteral("/loc_tables.json"), catalogue);
    QSqlQuery q(db);
    const QString objDDL = BenchSupport::CreateStatement(
        catalogue, QStringLiteral("zarn_obj"),
        QStringLiteral("CREATE TABLE `zarn_obj` (ID INT NOT NULL, DATE_B DATE NOT NULL, DATE_E "
                       "DATE, SRT INT, TYP INT, TEXT LONGTEXT, PRIMARY KEY (ID, DATE_B)) "
                       "ENGINE=InnoDB"));
    const QString normsDDL = BenchSupport::CreateStatement(
        catalogue, QStringLiteral("zarn_norms"),
        QStringLiteral("CREATE TABLE `zarn_norms` (ID INT NOT NULL PRIMARY KEY, ID_NORM INT, "
                       "OBJECT_ID INT, SRT INT, DATE_B DATE, DATE_E DATE, TEXT LONGTEXT) "
                       "ENGINE=InnoDB"));
    if (!q.exec(objDDL) || !q.exec(normsDDL))
      return fail(q.lastError().text());
    return fillTable(store, dir, QStringLiteral("zarn_obj"), PLocDB::TPackage::Objects,
                     {QStringLiteral("NAME"), QStringLiteral("S_NAME"), QStringLiteral("INF")},
                     objects) &&
           fillTable(store, dir, QStringLiteral("zarn_norms"), PLocDB::TPackage::Norms, {}, norms);
  }

  bool fillTable(PLocDB &store, const QString &dir, const QString &table, PLocDB::TPackage kind,
                 const QStringList &enciphered, int &count) {
    TJSON records;
    if (!BenchSupport::ReadJson(dir + QStringLiteral("/ref_") + table + QStringLiteral(".json"),
                                records) ||
        !records.is_array() || records.empty())
      return fail(QStringLiteral("no demo records of ") + table + QStringLiteral(" in ") + dir);
    TJSON page = TJSON::array();
    auto flush = [&] {
      TSqlBatch sql;
      QString why;
      if (store.Build_Page(kind, page, sql) != rOk)
        return fail(QStringLiteral("a page of ") + table + QStringLiteral(" did not build"));
      if (!sql.IsEmpty() && !sql.Exec(db, &why))
        return fail(why);
      page = TJSON::array();
      return true;
    };
    for (TJSON r : records) {
      for (const QString &key : enciphered)
        if (auto text = Json::MemberText(r, key))
          Json::SetPair(r, key, RC4EncryptText(*text, kServerDay));
      Json::Append(page, RC4EncryptText(Json::Dump(r), kServerDay));
      ++count;
      if (page.size() == size_t(kPage) && !flush())
        return false;
    }
    return flush();
  }
};

// The date every object of the demo is valid at: the latest start of validity.
TDate demoDate(const QSqlDatabase &db) {
  QSqlQuery q(db);
  TDate d = 0;
  if (q.exec(QStringLiteral("SELECT MAX(DATE_B) FROM zarn_obj")) && q.next())
    TextFormat::fromQDate(q.value(0).toDate(), &d);
  return d;
}

void BM_LoadCollectionByDate(benchmark::State &state) {
  TScratch scratch;
  if (!scratch.Open()) {
    state.SkipWithError(qPrintable(scratch.error));
    scratch.Drop();
    return;
  }
  PClientIdentity id;
  id.KEY_IDENT = kKeyIdent;
  id.KEY_SERVER_DAY = kServerDay;
  {
    PLocDB store(scratch.db);
    store.Identity = &id;
    if (!scratch.Fill(store, BenchSupport::DemoDataDir())) {
      state.SkipWithError(qPrintable(scratch.error));
      scratch.Drop();
      return;
    }
    const TDate date = demoDate(scratch.db);
    TMemTable objects, norms;
    objects.CopyStructure(store.ET->M_OBJ);
    objects.Open();
    norms.CopyStructure(store.ET->mNORMS_OBJ);
    norms.Open();
    qint64 objectsLoaded = 0, normsLoaded = 0;
    for (auto _ : state) {
      objectsLoaded = normsLoaded = 0;
      bool ok = true;
      for (int smetaType = 3; smetaType >= 0 && ok; --smetaType) {
        ok = store.Zarn_Obj_Load(objects, smetaType, date) == rOk;
        objectsLoaded += objects.RecordCount();
      }
      // SmetaType 0 (loaded last) holds every object: the norms of each at the date.
      for (int row = 0; row < objects.RecordCount() && ok; ++row) {
        objects.SetRow(row);
        IZarn_Obj o;
        ok = store.Zarn_Obj_Get(objects, o) == rOk;
        o.Struct.Act_Date.VSet(date);
        ok = ok && store.Zarn_norms_Load(norms, o) == rOk;
        normsLoaded += norms.RecordCount();
      }
      if (!ok) {
        state.SkipWithError("a load failed");
        break;
      }
    }
    state.counters["objects_stored"] = scratch.objects;
    state.counters["norms_stored"] = scratch.norms;
    state.counters["objects_loaded"] = double(objectsLoaded);
    state.counters["norms_loaded"] = double(normsLoaded);
  }
  scratch.Drop();
}

} // namespace

BENCHMARK(BM_LoadCollectionByDate)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char **argv) {
  return BenchSupport::RunWithApplication(argc, argv);
}
