#pragma once
// What the benchmark programs share.

#include <benchmark/benchmark.h>

#include <QCoreApplication>

namespace BenchSupport {

// The body of main for a benchmark whose work needs the Qt application object (SQL drivers,
// network, the application's folders): it lives for the whole run.
inline int RunWithApplication(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

} // namespace BenchSupport
