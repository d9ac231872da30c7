// The conversions the calculation and the loaders run for every value: rounding through the
// fixed text, the general number text, the money pattern, and the two date texts both ways.
#include "TesvarUtil.h"
#include "Tesvar_Types.h"
#include "TextFormat.h"

#include <benchmark/benchmark.h>

#include <array>

namespace {

// Money, norms, coefficients and indexes of the sizes the estimates hold.
const std::array<double, 8> Values = {1640.625,  2.675,     1234567.891, 0.0005,
                                      1.0 / 3.0, -98765.43, 0.1 + 0.2,   42.0};

const std::array<TDate, 4> Dates = {44260.0, 43890.75, 2.0, 45000.5};

const std::array<QString, 4> DmyTexts = {QStringLiteral("05.03.2021"), QStringLiteral("29.02.2020"),
                                         QStringLiteral("31.02.2020"),
                                         QStringLiteral("01.01.2023")};

const std::array<QString, 4> YmdTexts = {QStringLiteral("2021-03-05"), QStringLiteral("2020-02-29"),
                                         QStringLiteral("1900-01-01"),
                                         QStringLiteral("2023-01-01")};

void BM_FloatToFixed(benchmark::State &state) {
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(FloatToFixed(2, Values[i++ % Values.size()]));
  }
}
BENCHMARK(BM_FloatToFixed);

void BM_RoundDigits(benchmark::State &state) {
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(RoundDigits(2, Values[i++ % Values.size()]));
  }
}
BENCHMARK(BM_RoundDigits);

void BM_GeneralText(benchmark::State &state) {
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(TextFormat::generalText(Values[i++ % Values.size()]));
  }
}
BENCHMARK(BM_GeneralText);

void BM_ToMoney(benchmark::State &state) {
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(VDouble(Values[i++ % Values.size()]).ToMoney());
  }
}
BENCHMARK(BM_ToMoney);

void BM_TextToFloat(benchmark::State &state) {
  const std::array<QString, 4> texts = {QStringLiteral("1640,63"), QStringLiteral("-2,675"),
                                        QStringLiteral("1234567,891"), QStringLiteral("1,5E20")};
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(TextFormat::toDouble(texts[i++ % texts.size()]));
  }
}
BENCHMARK(BM_TextToFloat);

void BM_DateToDMY(benchmark::State &state) {
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(DateToDMY(Dates[i++ % Dates.size()]));
  }
}
BENCHMARK(BM_DateToDMY);

void BM_DateToYMD(benchmark::State &state) {
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(DateToYMD(Dates[i++ % Dates.size()]));
  }
}
BENCHMARK(BM_DateToYMD);

void BM_DMYToDate(benchmark::State &state) {
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(DMYToDate(DmyTexts[i++ % DmyTexts.size()]));
  }
}
BENCHMARK(BM_DMYToDate);

// Valid texts only: a bad one writes to the application log, which is not the point here.
void BM_UnixDateToDate(benchmark::State &state) {
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(UnixDateToDate(YmdTexts[i++ % YmdTexts.size()]));
  }
}
BENCHMARK(BM_UnixDateToDate);

} // namespace

BENCHMARK_MAIN();
