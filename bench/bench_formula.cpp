// Norm formulas evaluated one after another by the program's evaluator, as a recalculation
// evaluates one per table-normed object: interpolation, extrapolation with the network share,
// and the per-unit form, with the decimal commas they are written with. The evaluator keeps the
// parsed shape of each (a recalculation meets only the few shapes of the engine's templates), so
// this times a formula of a known shape; the first of a shape is parsed whole.
#include "FormulaEval.h"

#include <benchmark/benchmark.h>

#include <array>

namespace {

const std::array<QString, 3> Formulas = {
    QStringLiteral("2,35 + (3,1-2,35) / (20-10) * (12,5 - 10)"),
    QStringLiteral("(2 - (3-2) / (20-10) * (10 - 5,25) * 0.8) * 25,5 / 100"),
    QStringLiteral("2,5 * 1,5 / 1,25")};

void BM_EvalFormula(benchmark::State &state) {
  size_t i = 0;
  for (auto _ : state)
    benchmark::DoNotOptimize(EvalFormula(Formulas[i++ % Formulas.size()]));
}
BENCHMARK(BM_EvalFormula);

} // namespace

BENCHMARK_MAIN();
