// The local directory of the estimating client at the size and the sharing it meets:
//  - two clients that share one local database each adding 2,000 rows at the same moment
//    (two processes of this program, each with its own connection and data module); every row
//    must be stored, at 500 rows a second or more in all;
//  - one level of a 10,000-row directory listed into a memory table that a tree view shows,
//    within half a second.
// The database is a scratch one on the private MariaDB server (source RUN_DIR/mariadb.env
// first), its table made by the creation statement of our web API server's demo catalogue.
// TESVAR_DEMO_DATA names another data folder.
#include <benchmark/benchmark.h>

#include "BenchSupport.h"
#include "ProcessHeap.h"
#include "Datamodule.h"
#include "JsonFacade.h"
#include "MemTable.h"
#include "MemTableModels.h"
#include "UApp_Options.h"
#include "UClientIdentity.h"
#include "ULogStrings.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>
#include <QTreeView>

#include <cstdio>
#include <memory>

namespace {

// The bench's own client key; any canonical 16-byte key does.
const QString kKeyIdent = QStringLiteral("VnFfdTNMYXdBZ0p2ayMjSw==");
const QString kWorkerFlag = QStringLiteral("--insert-worker");
constexpr int kRowsPerClient = 2000;
constexpr int kListRows = 10000;
constexpr int kDirID = 4;
constexpr int kParentGroup = 1;

// A connection to the private server, to the database given ("" for none).
QSqlDatabase connect(const QString &name, const QString &database, QString *error) {
  const QString host = qEnvironmentVariable("TESVAR_TEST_DB_HOST");
  if (host.isEmpty()) {
    *error = QStringLiteral("the MariaDB server is not running: source RUN_DIR/mariadb.env");
    return {};
  }
  QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), name);
  db.setHostName(host);
  db.setPort(qEnvironmentVariableIntValue("TESVAR_TEST_DB_PORT"));
  db.setUserName(qEnvironmentVariable("TESVAR_TEST_DB_USER"));
  db.setPassword(qEnvironmentVariable("TESVAR_TEST_DB_PASSWORD"));
  db.setDatabaseName(database);
  if (!db.open())
    *error = db.lastError().text();
  return db;
}

// One client: its log, options object on its own connection, identity and data module.
struct TClient {
  std::unique_ptr<PLogStrings> log;
  std::unique_ptr<PApp_Options> options;
  std::unique_ptr<TDTA> dta;

  explicit TClient(const QSqlDatabase &db) {
    log = std::make_unique<PLogStrings>(QStringLiteral("bench"), QStringLiteral("bench.log"));
    options = std::make_unique<PApp_Options>(3, log.get());
    options->SetLoc_Connection(db);
    auto identity = std::make_unique<PClientIdentity>();
    identity->KEY_IDENT = kKeyIdent;
    options->Act_Identity = std::move(identity);
    options->Act_User.ID = 1;
    options->User_ID = 1;
    dta = std::make_unique<TDTA>(*options);
  }
};

TLoc_Directory_Rec directoryRow(int n) {
  TLoc_Directory_Rec r;
  r.DIR_ID = kDirID;
  r.P = kParentGroup;
  r.TYP = 1;
  r.PARENT = n / 10; // ten children a node: a real tree
  r.NAME = QStringLiteral("Позиция справочника № %1").arg(n);
  r.S_NAME = QStringLiteral("Поз. %1").arg(n);
  r.VAL = n;
  r.VALST = QStringLiteral("значение %1").arg(n);
  r.CAN_EDIT = 1;
  r.UPD_USER = 1;
  r.UPD_DATE = TextFormat::today();
  r.STATE = 1;
  return r;
}

// The worker process of the shared-database case: ready, then on "go" its rows, then done.
int insertWorker(const QString &database) {
  QString error;
  QSqlDatabase db = connect(QStringLiteral("worker"), database, &error);
  if (!db.isOpen()) {
    std::fprintf(stderr, "%s\n", qPrintable(error));
    return 2;
  }
  TClient client(db);
  QFile in;
  if (!in.open(stdin, QIODevice::ReadOnly))
    return 2;
  std::printf("ready\n");
  std::fflush(stdout);
  in.readLine();
  int stored = 0;
  for (int i = 0; i < kRowsPerClient; ++i) {
    TLoc_Directory_Rec r = directoryRow(i);
    if (client.dta->Loc_Directory_Rec_Insert(r))
      ++stored;
  }
  std::printf("done %d\n", stored);
  std::fflush(stdout);
  return stored == kRowsPerClient ? 0 : 1;
}

// A scratch database with the table, dropped at the end.
struct TScratch {
  QSqlDatabase db;
  QString name;
  QString error;

  bool Open(const QString &connection) {
    db = connect(connection, QString(), &error);
    if (!db.isOpen())
      return false;
    name =
        QStringLiteral("b_%1").arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
    QSqlQuery q(db);
    TJSON catalogue;
    BenchSupport::ReadJson(
        QDir(BenchSupport::DemoDataDir()).filePath(QStringLiteral("loc_tables.json")), catalogue);
    const QString create =
        BenchSupport::CreateStatement(catalogue, QStringLiteral("loc_directory"));
    if (create.isEmpty()) {
      error = QStringLiteral("the demo catalogue has no loc_directory");
      return false;
    }
    if (!q.exec(QStringLiteral("CREATE DATABASE `%1` CHARACTER SET utf8mb4").arg(name)) ||
        !q.exec(QStringLiteral("USE `%1`").arg(name)) || !q.exec(create)) {
      error = q.lastError().text();
      return false;
    }
    db.close();
    db.setDatabaseName(name);
    if (!db.open()) {
      error = db.lastError().text();
      return false;
    }
    return true;
  }
  ~TScratch() {
    if (db.isOpen() && !name.isEmpty())
      QSqlQuery(db).exec(QStringLiteral("DROP DATABASE `%1`").arg(name));
    const QString connection = db.connectionName();
    db = QSqlDatabase();
    if (!connection.isEmpty())
      QSqlDatabase::removeDatabase(connection);
  }
  int Scalar(const QString &sql) {
    QSqlQuery q(db);
    return q.exec(sql) && q.next() ? q.value(0).toInt() : -1;
  }
};

bool waitForLine(QProcess &p, const QByteArray &start, QByteArray *line = nullptr) {
  while (!p.canReadLine())
    if (!p.waitForReadyRead(60000))
      return false;
  const QByteArray l = p.readLine();
  if (line)
    *line = l;
  return l.startsWith(start);
}

void BM_TwoClientsInsert(benchmark::State &state) {
  TScratch s;
  if (!s.Open(QStringLiteral("bench_dir_insert"))) {
    state.SkipWithError(qPrintable(s.error));
    return;
  }
  for (auto _ : state) {
    QSqlQuery(s.db).exec(QStringLiteral("DELETE FROM loc_directory"));
    QProcess workers[2];
    for (QProcess &w : workers) {
      w.setProcessChannelMode(QProcess::ForwardedErrorChannel);
      w.start(QCoreApplication::applicationFilePath(), {kWorkerFlag, s.name});
    }
    for (QProcess &w : workers)
      if (!waitForLine(w, "ready")) {
        state.SkipWithError("a client did not start");
        return;
      }
    QElapsedTimer timer;
    timer.start();
    for (QProcess &w : workers)
      w.write("go\n");
    bool allDone = true;
    for (QProcess &w : workers)
      allDone = waitForLine(w, "done") && allDone;
    state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
    for (QProcess &w : workers)
      w.waitForFinished(60000);
    if (!allDone) {
      state.SkipWithError("a client did not finish");
      return;
    }
  }
  const int stored = s.Scalar(QStringLiteral("SELECT COUNT(DISTINCT ID) FROM loc_directory"));
  state.counters["rows_stored"] = stored;
  state.counters["rows_per_s"] = benchmark::Counter(
      double(2 * kRowsPerClient) * double(state.iterations()), benchmark::Counter::kIsRate);
  if (stored != 2 * kRowsPerClient)
    state.SkipWithError("not every row was stored");
}
BENCHMARK(BM_TwoClientsInsert)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_ListByParentIntoTree(benchmark::State &state) {
  TScratch s;
  if (!s.Open(QStringLiteral("bench_dir_list"))) {
    state.SkipWithError(qPrintable(s.error));
    return;
  }
  TClient client(s.db);
  // The rows in one transaction, their TEXT made by the data module.
  s.db.transaction();
  QSqlQuery q(s.db);
  q.prepare(QStringLiteral("INSERT INTO loc_directory (ID, DIR_ID, P, SRT, TEXT) "
                           "VALUES (?, ?, ?, ?, ?)"));
  for (int n = 1; n <= kListRows; ++n) {
    TLoc_Directory_Rec r = directoryRow(n);
    r.ID = n;
    r.SRT = n;
    QString text;
    client.dta->Loc_Directory_Rec_ToText(r, text);
    for (const QVariant &v : QVariantList{n, kDirID, kParentGroup, n, text})
      q.addBindValue(v);
    if (!q.exec()) {
      state.SkipWithError(qPrintable(q.lastError().text()));
      return;
    }
  }
  s.db.commit();

  TMemTable &table = client.dta->MLocDir;
  TMemTreeModel model(&table, QStringLiteral("ID"), QStringLiteral("PARENT"));
  model.SetRootValue(0);
  QTreeView view;
  view.setModel(&model);
  view.resize(800, 600);
  view.show();
  QCoreApplication::processEvents();
  for (auto _ : state) {
    client.dta->Loc_Directory_ListByParent(kDirID, kParentGroup, table);
    view.expandToDepth(0);
    QCoreApplication::processEvents();
  }
  state.counters["rows"] = table.RecordCount();
  if (table.RecordCount() != kListRows)
    state.SkipWithError("not every row was listed");
}
BENCHMARK(BM_ListByParentIntoTree)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv) {
  if (argc == 3 && QString::fromLocal8Bit(argv[1]) == kWorkerFlag) {
    QCoreApplication app(argc, argv);
    return insertWorker(QString::fromLocal8Bit(argv[2]));
  }
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  KeepLargeBlocksInHeap(); // as the programs do
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
