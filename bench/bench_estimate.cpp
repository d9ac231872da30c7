// The estimate engine's calculations at the size of one base work:
//  - CalcCostIndex of a 12-month development period on cached index rows: under 5 µs;
//  - RoundDigits, which a base work calls about 170 times: its rule by text (as it was) and
//    the way it takes now.
// CalcCostIndex reads its rows from a scratch database on the private MariaDB server (source
// RUN_DIR/mariadb.env first); the rounding needs nothing.
#include "BenchSupport.h"

#include "UOptions.h"
#include "UWorkAdditional.h"

#include <random>
#include <vector>

namespace {

TDate ymd(int y, int m, int d) {
  TDate t = 0;
  TextFormat::tryEncodeDate(y, m, d, &t);
  return t;
}

// Amounts with 2 decimals times coefficients with 3, rounded to 0 to 6 decimals, as the engine
// rounds them.
struct TRoundCases {
  std::vector<double> values;
  std::vector<int> digits;
  TRoundCases() {
    std::mt19937_64 gen(17);
    std::uniform_int_distribution<long long> cents(0, 100000000);
    std::uniform_int_distribution<int> thousandths(500, 3000);
    for (int i = 0; i < 4096; ++i) {
      values.push_back(double(cents(gen)) / 100 * thousandths(gen) / 1000);
      digits.push_back(i % 3 == 0 ? 6 : i % 3 == 1 ? 2 : 3);
    }
  }
};

void BM_CalcCostIndex(benchmark::State &state) {
  BenchSupport::TDtaScratch s;
  if (!s.Open(QStringLiteral("bench_cost_index"), {QStringLiteral("cost_indexes")}) ||
      !s.Fill(
          QStringLiteral("cost_indexes"), QStringLiteral("ID, TYPE, SRT, MY, DATE_B, DATE_E"), 36,
          [](int n) {
            const int y = 2022 + (n - 1) / 12;
            const int m = (n - 1) % 12 + 1;
            return QVariantList{n,
                                21,
                                n,
                                QStringLiteral("%1-%2-01").arg(y).arg(m, 2, 10, QChar(u'0')),
                                QStringLiteral("2020-01-01"),
                                QStringLiteral("2099-12-31")};
          },
          [](int n) {
            TJSON o = TJSON::object();
            Json::SetPair(o, QStringLiteral("Value_Index"),
                          TextFormat::generalText(1 + (n % 7) / 1000.0));
            return o;
          })) {
    state.SkipWithError(qPrintable(s.error));
    return;
  }
  POptions o;
  o.DATECALC.VSet(ymd(2025, 1, 15));
  o.COSTDATE.VSet(ymd(2022, 1, 1));
  TForCalc r;
  r.DATEB.VSet(ymd(2024, 1, 16));
  r.DATEE.VSet(ymd(2024, 12, 20));
  TCostIndexCache::TScope scope(DTA->CostIndexes());
  if (!CalcCostIndex(s.db, &o, r)) {
    state.SkipWithError("the cost index did not calculate");
    return;
  }
  for (auto _ : state) {
    CalcCostIndex(s.db, &o, r);
    benchmark::DoNotOptimize(r.KIND.VALUE);
  }
}
BENCHMARK(BM_CalcCostIndex)->Unit(benchmark::kMicrosecond);

void BM_RoundDigitsByText(benchmark::State &state) {
  static const TRoundCases cases;
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(TextFormat::toDouble(FloatToFixed(cases.digits[i], cases.values[i])));
    i = (i + 1) % cases.values.size();
  }
}
BENCHMARK(BM_RoundDigitsByText);

void BM_RoundDigits(benchmark::State &state) {
  static const TRoundCases cases;
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(RoundDigits(cases.digits[i], cases.values[i]));
    i = (i + 1) % cases.values.size();
  }
}
BENCHMARK(BM_RoundDigits);

} // namespace

int main(int argc, char **argv) {
  return BenchSupport::RunWithApplication(argc, argv);
}
