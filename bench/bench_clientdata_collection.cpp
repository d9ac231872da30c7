// The norms collection at the size the estimating client meets:
//  - the object tree at a date (mode 0) from 30,000 ZARN_OBJ rows valid at it: under 1.5 s;
//  - the factors, additional and related works of one position (its six levels) from tables
//    of 100,000 rows each: a median under 10 ms a call.
// The database is a scratch one on the private MariaDB server (source RUN_DIR/mariadb.env
// first), its tables made by the creation statements of our web API server's demo catalogue,
// their rows enciphered by the data module as the replication stores them.
// TESVAR_DEMO_DATA names another data folder.
#include "BenchSupport.h"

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

TJSON object(const QString &json) {
  TJSON o;
  Json::ParseObject(json, o);
  return o;
}

void BM_GetTableObjects(benchmark::State &state) {
  BenchSupport::TDtaScratch s;
  if (!s.Open(QStringLiteral("bench_objects"), {QStringLiteral("zarn_obj")}) ||
      !s.Fill(
          QStringLiteral("zarn_obj"), QStringLiteral("ID, DATE_B, DATE_E, SRT, TYP"), kObjectRows,
          [](int n) {
            return QVariantList{n, QStringLiteral("2020-01-01"), QStringLiteral("2099-12-31"), n,
                                20001};
          },
          [](int n) {
            return object(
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
                    .arg(n % 20 + 1));
          })) {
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
    const QString idColumn = table == QLatin1String("correction_factors")
                                 ? QStringLiteral("KOEFF_ID")
                             : table == QLatin1String("work_additional") ? QStringLiteral("WA_ID")
                                                                         : QStringLiteral("WR_ID");
    const bool ok = s.Fill(
        table, idColumn + QStringLiteral(", ID, SRT, SB, CHAPT, PART, TAB, OBJECT, DATE_B, DATE_E"),
        kPositionRows,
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
          return object(QStringLiteral(R"({"PARENT":"0","DOC_ID":"1","DOC_P":"1","NK":"1",)"
                                       R"("DOC_NAME":"Документ","NAME":"Работа %1",)"
                                       R"("NAME_FACTOR":"Фактор %1","NAME_KOEFF":"К",)"
                                       R"("S_NAME":"Р","COMMENT":"","TYPE":"1","KODUSL":"1",)"
                                       R"("VAL_MIN":"1","VAL_MAX":"1,2","VALUE":"0,5",)"
                                       R"("MET_INF":"K x 0,5","CALC_METHOD":"2","REC_VER":"1"})")
                            .arg(n));
        });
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
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
