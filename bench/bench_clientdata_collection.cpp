// The norms collection at the size the estimating client meets:
//  - the object tree at a date (mode 0) from 30,000 ZARN_OBJ rows valid at it: under 1.5 s;
//  - the factors, additional and related works of one position (its six levels) from tables
//    of 100,000 rows each: a median under 10 ms a call.
// The database is a scratch one on the private MariaDB server (source RUN_DIR/mariadb.env
// first), its tables made by the creation statements of our web API server's demo catalogue,
// their rows enciphered by the data module as the replication stores them.
// TESVAR_DEMO_DATA names another data folder.
#include "BenchSupport.h"
#include "ProcessHeap.h"

#include <benchmark/benchmark.h>

#include "Datamodule.h"
#include "JsonFacade.h"
#include "MemTable.h"
#include "UApp_Options.h"
#include "UClientIdentity.h"
#include "ULogStrings.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>

#include <memory>

namespace {

constexpr int kObjectRows = 30000;
constexpr int kPositionRows = 100000;
const QStringList kPositionTables = {QStringLiteral("correction_factors"),
                                     QStringLiteral("work_additional"),
                                     QStringLiteral("work_related")};

TDate ymd(int y, int m, int d) {
  TDate t = 0;
  TextFormat::tryEncodeDate(y, m, d, &t);
  return t;
}

void BM_GetTableObjects(benchmark::State &state) {
  BenchSupport::TDtaScratch s;
  if (!s.Open(QStringLiteral("bench_objects"), {QStringLiteral("zarn_obj")}) ||
      !BenchSupport::FillCollectionObjects(s, kObjectRows)) {
    state.SkipWithError(qPrintable(s.error));
    return;
  }
  TMemTable tree;
  for (const char *n : {"ID", "SRT", "PARENT_ID", "TYPE", "SB", "CHAPT", "PART", "TAB", "OBJECT",
                        "NAT_INDIC_ID", "MEASURE_ID", "REC_VER", "STATE"})
    tree.AddField(QLatin1String(n), TFieldType::Integer);
  tree.AddField(QStringLiteral("MAX_K"), TFieldType::Float);
  for (const char *n : {"NAME", "S_NAME", "INF", "DOC_ID"})
    tree.AddField(QLatin1String(n), TFieldType::String);
  tree.Open();
  for (auto _ : state)
    s.dta->GetTable_Objects(0, tree, ymd(2024, 2, 1));
  state.counters["rows"] = tree.RecordCount();
  if (tree.RecordCount() != kObjectRows)
    state.SkipWithError("not every row was listed");
}
BENCHMARK(BM_GetTableObjects)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// 100,000 rows over 5 collections x 10 chapters x 5 parts x 10 tables x 40 objects: one row for
// each object, except that every 1000th row stands at a level above (table, part, chapter,
// collection and collection 30 in turn, 20 rows each), as a collection's few general factors
// and works do. The position asked for has rows at every level: 101 of them in each table.
void BM_SixLevelLoaders(benchmark::State &state) {
  BenchSupport::TDtaScratch s;
  if (!s.Open(QStringLiteral("bench_positions"), kPositionTables)) {
    state.SkipWithError(qPrintable(s.error));
    return;
  }
  for (const QString &table : kPositionTables) {
    const bool ok = BenchSupport::FillPositionRows(s, table, kPositionRows);
    if (!ok) {
      state.SkipWithError(qPrintable(s.error));
      return;
    }
  }
  // ID equals the column named first, so the row key is the ID either way. Column names are
  // matched without regard to case: the factors' Doc_ID and Doc_P are the works' DOC_ID and
  // DOC_P.
  TMemTable factors, additional, related;
  const auto make = [](TMemTable &t, std::initializer_list<const char *> extra) {
    for (const char *n :
         {"ID", "KOEFF_ID", "WA_ID", "WR_ID", "SRT", "SB", "PART", "CHAPT", "TAB", "OBJECT",
          "PARENT", "DOC_ID", "DOC_P", "NK", "TYPE", "KODUSL", "CALC_METHOD", "REC_VER"})
      t.AddField(QLatin1String(n), TFieldType::Integer);
    for (const char *n : extra)
      t.AddField(QLatin1String(n), TFieldType::String);
    for (const char *n : {"VAL_MIN", "VAL_MAX", "VALUE"})
      t.AddField(QLatin1String(n), TFieldType::Float);
    t.Open();
  };
  make(factors, {"DOC_NAME", "NAME_FACTOR", "NAME_KOEFF", "S_NAME", "COMMENT"});
  make(additional, {"DOC_NAME", "NAME", "S_NAME", "CALC_METHOD_TEXT", "Comment", "MET_INF"});
  make(related, {"DOC_NAME", "NAME", "S_NAME", "CALC_METHOD_TEXT", "Comment", "MET_INF"});
  // The position of row 2500: collection 1, chapter 1, part 1, table 1, object 2; the rows
  // above it are those of every 1000th row.
  const TPObjectPosition obj(1, 1, 1, 1, 2, ymd(2024, 2, 1));
  int rows = 0;
  for (auto _ : state) {
    s.dta->LoadCorrectionFactors(obj, factors);
    s.dta->LoadWorkAdditional(obj, additional);
    s.dta->LoadWorkRelated(obj, related);
    rows = factors.RecordCount();
  }
  state.counters["rows_per_table"] = rows;
  state.counters["ms_per_call"] = benchmark::Counter(
      double(state.iterations()) * 3, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  if (rows != 101 || additional.RecordCount() != rows || related.RecordCount() != rows)
    state.SkipWithError("the position does not have its 101 rows in every table");
}
BENCHMARK(BM_SixLevelLoaders)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char **argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  KeepLargeBlocksInHeap(); // as the programs do
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
