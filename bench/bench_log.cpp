// The log under a burst of reader failures: every failing reader adds its line and saves the
// log (a date reader here), and a failure that must reach the disk at once goes through Error.
// Each run starts with a fresh log in a fresh folder; the time covers the whole burst and the
// one sync at its end. The cost per failure must not grow with the number of failures already
// logged (compare the per-failure figures of 1,000 and 10,000).
#include "TesvarUtil.h"
#include "ULogStrings.h"

#include <QDir>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

// A fresh folder as the current directory for one run.
class RunFolder {
public:
  RunFolder() : m_old(QDir::currentPath()) { QDir::setCurrent(m_dir.path()); }
  ~RunFolder() { QDir::setCurrent(m_old); }

private:
  QTemporaryDir m_dir;
  QString m_old;
};

// Times `failures` calls of fail(log, i) on a fresh log in a fresh folder, and the one sync at
// the end of the burst.
template <typename Fail> void runBurst(benchmark::State &state, Fail fail) {
  const int failures = int(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    {
      RunFolder folder;
      PLogStrings log(QStringLiteral("Tesvar_Client_Admin"),
                      QStringLiteral("Tesvar_Client_Admin.log"));
      SetAppLog(&log);
      state.ResumeTiming();
      for (int i = 0; i < failures; ++i)
        fail(log, i);
      log.SyncFiles();
      state.PauseTiming();
      SetAppLog(nullptr);
    }
    state.ResumeTiming();
  }
  state.SetComplexityN(failures);
}

void BM_ReaderFailures(benchmark::State &state) {
  runBurst(state, [](PLogStrings &, int i) {
    benchmark::DoNotOptimize(UnixDateToDate(QStringLiteral("дата %1").arg(i)));
  });
}
BENCHMARK(BM_ReaderFailures)
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

void BM_ErrorCalls(benchmark::State &state) {
  runBurst(state, [](PLogStrings &log, int i) {
    log.Error(QStringLiteral("Ошибка чтения поля %1").arg(i));
  });
}
BENCHMARK(BM_ErrorCalls)
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

} // namespace

BENCHMARK_MAIN();
