// The estimate's operations over a seeded estimate (tests/estimate/EstimateSeed.h) of N design
// objects in five shapes, each with 4 coefficients, 8 sections (5 used), 2 additional works
// and a related work, over a 12-month period. Goals on one core (taskset -c 2):
//  - ApplyPeriod (every object: cost index, base data, coefficients, stage, construction type,
//    sections, tax split, summary-estimate prices, works, object), then Calculate and the four
//    summaries: 1,000 objects under 50 ms; time per object at 10,000 within 1.25 times that
//    at 100 (BM_ApplyPeriodSizeRatio). The index rows and category indexes are in memory: no
//    database.
//  - AsString, GetSmetaString(lvClose) and ParseSmeta into a fresh estimate, 1,000 objects:
//    under 0.5 s.
//  - Redraw of 1,000 objects: under 0.2 s.
//  - Recalc of 1,000 objects against the large generated collection on the private MariaDB
//    server (source RUN_DIR/mariadb.env first): under 2 s; the statements per object
//    (the session's Com_select and Com_stmt_execute, which both count a prepared select's run)
//    reported at 100 and 1,000, equal; and the prepares per object, which fall with the count
//    since the recalculation prepares its few statements once. The first recalculation after
//    the fill, whose rows mostly come from disk, is reported apart (first_run_ms).
#include "BenchSupport.h"
#include "ProcessHeap.h"

#include "DtaReplicatedRows.h"
#include "EstimateSeed.h"

#include <QElapsedTimer>
#include <QMap>

#include <algorithm>
#include <vector>

namespace {

// The four summaries as the editor asks for them after a calculation.
void Summaries(TPSmeta &smeta) {
  TObjectSummary s;
  smeta.GetSummary(s);
  smeta.GetSummaryO(s);
  smeta.GetSummaryA(s);
  smeta.GetSummaryS(s);
  benchmark::DoNotOptimize(s.TAXPRICE.VALUE);
}

void BM_ApplyPeriodCalculate(benchmark::State &state) {
  const int objects = int(state.range(0));
  EstimateSeed::TMemoryWorld world;
  TPSmeta smeta;
  EstimateSeed::Build(smeta, {.Seed = 18, .Objects = objects});
  const VDate b = smeta.Options->DATEB, e = smeta.Options->DATEE;
  smeta.ApplyPeriod(b, e);
  smeta.Calculate();
  if (smeta.GetSmetaStatus() != ST_CALCULATED || smeta.R.TAXPRICE.IsNull()) {
    state.SkipWithError("the seeded estimate did not calculate");
    return;
  }
  for (auto _ : state) {
    smeta.ApplyPeriod(b, e);
    smeta.Calculate();
    Summaries(smeta);
  }
  state.counters["objects"] = objects;
  state.counters["us_per_object"] =
      benchmark::Counter(double(state.iterations()) * objects,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ApplyPeriodCalculate)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// The size goal as one figure. The machine's speed drifts over seconds, which moves the
// separate runs above by more than the 25 % the goal allows; here the two sizes take turns in
// one process, a quarter of a second each (100 objects 100 times, 10,000 objects once), and
// each turn's per-object time is set against its neighbour's. Reported: the median of those
// ratios, and the per-object times of the fastest turn of each size.
void BM_ApplyPeriodSizeRatio(benchmark::State &state) {
  constexpr int kSmall = 100, kLarge = 10000, kSmallRuns = 100, kRounds = 11;
  EstimateSeed::TMemoryWorld world;
  TPSmeta small, large;
  EstimateSeed::Build(small, {.Seed = 18, .Objects = kSmall});
  EstimateSeed::Build(large, {.Seed = 18, .Objects = kLarge});
  const auto perObject = [](TPSmeta &smeta, int objects, int runs) {
    const VDate b = smeta.Options->DATEB, e = smeta.Options->DATEE;
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < runs; ++i) {
      smeta.ApplyPeriod(b, e);
      smeta.Calculate();
      Summaries(smeta);
    }
    return double(t.nsecsElapsed()) / 1e3 / (double(runs) * objects);
  };
  perObject(small, kSmall, kSmallRuns);
  perObject(large, kLarge, 1);
  std::vector<double> ratios;
  double bestSmall = 1e300, bestLarge = 1e300;
  for (auto _ : state) {
    for (int round = 0; round < kRounds; ++round) {
      const double s1 = perObject(small, kSmall, kSmallRuns / 2);
      const double l = perObject(large, kLarge, 1);
      const double s2 = perObject(small, kSmall, kSmallRuns / 2);
      ratios.push_back(l * 2 / (s1 + s2));
      bestSmall = std::min({bestSmall, s1, s2});
      bestLarge = std::min(bestLarge, l);
    }
  }
  std::sort(ratios.begin(), ratios.end());
  state.counters["ratio_median"] = ratios[ratios.size() / 2];
  state.counters["ratio_of_fastest"] = bestLarge / bestSmall;
  state.counters["us_per_object_100"] = bestSmall;
  state.counters["us_per_object_10000"] = bestLarge;
}
BENCHMARK(BM_ApplyPeriodSizeRatio)->Iterations(1)->Unit(benchmark::kMillisecond);

// What the editor runs to save and reopen: every part's JSON refreshed, the text built, and the
// closed part read into a fresh estimate. The editor saves the same estimate again and again:
// the timed round trips follow a first one, reported apart (first_run_ms), which writes every
// part's JSON for the first time and takes the process's memory from the system.
void BM_TextRoundTrip(benchmark::State &state) {
  const int objects = int(state.range(0));
  EstimateSeed::TMemoryWorld world;
  TPSmeta smeta;
  EstimateSeed::Build(smeta, {.Seed = 18, .Objects = objects, .Variety = true});
  int read = 0;
  qsizetype chars = 0;
  // Each step timed apart as well, to show where the time goes.
  double asString = 0, getString = 0, parse = 0;
  QElapsedTimer step;
  const auto roundTrip = [&](bool timed) {
    auto fresh = std::make_unique<TPSmeta>();
    step.start();
    smeta.AsString();
    if (timed)
      asString += double(step.nsecsElapsed());
    step.start();
    const QString text = smeta.GetSmetaString(lvClose);
    if (timed)
      getString += double(step.nsecsElapsed());
    chars = text.size();
    const qsizetype split = text.indexOf(QStringLiteral("\r\n"));
    const QString closed = text.mid(split + 2).trimmed();
    step.start();
    fresh->ParseSmeta(closed);
    if (timed)
      parse += double(step.nsecsElapsed());
    read = fresh->ObjectsCount();
    return fresh;
  };
  QElapsedTimer first;
  first.start();
  roundTrip(false).reset();
  state.counters["first_run_ms"] = double(first.nsecsElapsed()) / 1e6;
  for (auto _ : state) {
    auto fresh = roundTrip(true);
    state.PauseTiming();
    fresh.reset();
    state.ResumeTiming();
  }
  const double runs = double(state.iterations()) * 1e6;
  state.counters["AsString_ms"] = asString / runs;
  state.counters["GetSmetaString_ms"] = getString / runs;
  state.counters["ParseSmeta_ms"] = parse / runs;
  state.counters["chars_per_object"] = double(chars) / objects;
  if (read != objects)
    state.SkipWithError("the closed part did not read back every object");
}
BENCHMARK(BM_TextRoundTrip)->Arg(1000)->MinTime(3)->Unit(benchmark::kMillisecond);

void BM_Redraw(benchmark::State &state) {
  const int objects = int(state.range(0));
  EstimateSeed::TMemoryWorld world;
  TPSmeta smeta;
  EstimateSeed::Build(smeta, {.Seed = 18, .Objects = objects, .Variety = true});
  for (auto _ : state)
    smeta.Redraw();
  state.counters["rows"] = smeta.Table->RecordCount();
  if (smeta.Table->RecordCount() <= objects)
    state.SkipWithError("the tree has too few rows");
}
BENCHMARK(BM_Redraw)->Arg(1000)->Unit(benchmark::kMillisecond);

// The collection the seeded objects are checked against: 30,000 objects with 5 norm rows each,
// 100,000 factors and works of each list, the published indexes.
constexpr int kCollectionObjects = 30000;
constexpr int kPositionRows = 100000;
constexpr int kNormsPerObject = 5;

bool FillCollection(BenchSupport::TDtaScratch &s) {
  const QList<TCostIndexRow> indexes =
      EstimateSeed::IndexRows() + EstimateSeed::CostBasedIndexRows();
  const int indexType = TCostIndexCache::TypeOn(EstimateSeed::DateCalc());
  if (!BenchSupport::FillCollectionObjects(s, kCollectionObjects))
    return false;
  for (const QString &table : {QStringLiteral("correction_factors"),
                               QStringLiteral("work_additional"), QStringLiteral("work_related")})
    if (!BenchSupport::FillPositionRows(s, table, kPositionRows))
      return false;
  // Norm rows of each object: the natural indicator from 10 to 1000, the labour from 20 to 400.
  const double values[kNormsPerObject][2] = {
      {10, 20}, {100, 60}, {300, 120}, {600, 200}, {1000, 400}};
  if (!s.Fill(
          QStringLiteral("zarn_norms"),
          QStringLiteral("ID, ID_NORM, OBJECT_ID, SRT, DATE_B, DATE_E"),
          kCollectionObjects * kNormsPerObject,
          [](int n) {
            return QVariantList{n,
                                n,
                                (n - 1) / kNormsPerObject + 1,
                                (n - 1) % kNormsPerObject + 1,
                                QStringLiteral("2020-01-01"),
                                QStringLiteral("2099-12-31")};
          },
          [&values](int n) {
            const int k = (n - 1) % kNormsPerObject;
            TJSON o = TJSON::object();
            Json::SetPair(o, QStringLiteral("NORM_IDENT"), QStringLiteral("Н%1").arg(k + 1));
            Json::SetPair(o, QStringLiteral("NAT_INDIC_VAL"), VDouble(values[k][0]).ToString());
            // The category of the norm, one the inter-category list holds.
            Json::SetPair(o, QStringLiteral("IND_DIFFIC"), QStringLiteral("5"));
            Json::SetPair(o, QStringLiteral("NZT"), VDouble(values[k][1]).ToString());
            return o;
          }))
    return false;
  return s.Fill(
      QStringLiteral("cost_indexes"), QStringLiteral("ID, TYPE, SRT, MY, DATE_B, DATE_E"),
      int(indexes.size()),
      [&](int n) {
        const TCostIndexRow &r = indexes[n - 1];
        return QVariantList{r.ID,
                            r.ID > 1000 ? 11 : indexType,
                            r.ID,
                            DateToYMD(r.MY),
                            QStringLiteral("2020-01-01"),
                            QStringLiteral("2099-12-31")};
      },
      [&](int n) {
        TJSON o = TJSON::object();
        Json::SetPair(o, QStringLiteral("Value_Index"), indexes[n - 1].ValueText);
        return o;
      });
}

// One scratch database for every size: filling it is what takes long. Dropped by main while
// the application object still lives.
std::unique_ptr<BenchSupport::TDtaScratch> collection;

BenchSupport::TDtaScratch *Collection(QString &error) {
  static QString why;
  if (!collection && why.isEmpty()) {
    collection = std::make_unique<BenchSupport::TDtaScratch>();
    if (!collection->Open(QStringLiteral("bench_smeta_recalc"),
                          {QStringLiteral("zarn_obj"), QStringLiteral("zarn_norms"),
                           QStringLiteral("correction_factors"), QStringLiteral("work_additional"),
                           QStringLiteral("work_related"), QStringLiteral("cost_indexes")}) ||
        !FillCollection(*collection)) {
      why = collection->error.isEmpty() ? QStringLiteral("the collection did not fill")
                                        : collection->error;
      collection.reset();
    }
  }
  error = why;
  return collection.get();
}

void BM_Recalc(benchmark::State &state) {
  const int objects = int(state.range(0));
  QString error;
  BenchSupport::TDtaScratch *s = Collection(error);
  if (s == nullptr) {
    state.SkipWithError(qPrintable(error));
    return;
  }
  DTA->RazIndexList = EstimateSeed::RazIndexList();
  const auto build = [objects] {
    auto smeta = std::make_unique<TPSmeta>();
    // Built on the kept rows, then recalculated against the tables.
    EstimateSeed::TMemoryWorld world;
    EstimateSeed::Build(*smeta, {.Seed = 18, .Objects = objects});
    return smeta;
  };
  // The first recalculation after the fill reads most of its rows' pages from disk: the tables
  // (some 330 MB) outgrow the private server's 128 MB buffer pool, and the fill's pages are still
  // being written out. Timed on its own (once for each size, whatever the runs the library makes
  // to pick the iterations), so that the runs below show a recalculation on a working server and
  // this one what a first one costs.
  static QMap<int, double> firstRunMs;
  if (!firstRunMs.contains(objects)) {
    auto first = build();
    QElapsedTimer timer;
    timer.start();
    first->Recalc();
    firstRunMs.insert(objects, double(timer.elapsed()));
  }
  state.counters["first_run_ms"] = firstRunMs.value(objects);
  int statements = 0;
  long long prepares = 0;
  int calculated = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto smeta = build();
    const int before = DtaTest::SessionSelects(s->db);
    const BenchSupport::TStatementCount kinds = BenchSupport::SessionStatements(s->db);
    state.ResumeTiming();
    smeta->Recalc();
    state.PauseTiming();
    statements = DtaTest::SessionSelects(s->db) - before;
    prepares = (BenchSupport::SessionStatements(s->db) - kinds).Prepare;
    calculated = 0;
    for (const auto &obj : smeta->List)
      calculated += obj->is_Calculated() ? 1 : 0;
    if (qEnvironmentVariableIsSet("BENCH_SMETA_STATUS"))
      for (const auto &obj : smeta->List)
        if (!obj->is_Calculated())
          qInfo("object %d shape %d status %d base data %d base work %d works %d/%d",
                obj->UID.VALUE, (obj->UID.VALUE - 1) % EstimateSeed::kShapes, obj->Get_ST_Status(),
                obj->WBList->BaseData->Get_ST_Status(), obj->WBList->Get_ST_Status(),
                obj->WAList->Get_ST_Status(), obj->WRList->Get_ST_Status());
    smeta.reset();
    state.ResumeTiming();
  }
  state.counters["statements_per_object"] = double(statements) / objects;
  // The statements are prepared once for the estimate, not per object.
  state.counters["prepares_per_object"] = double(prepares) / objects;
  state.counters["calculated"] = calculated;
  if (calculated == 0)
    state.SkipWithError("no object recalculated");
}
BENCHMARK(BM_Recalc)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv) {
  KeepLargeBlocksInHeap(); // as the programs do
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  collection.reset();
  return 0;
}
