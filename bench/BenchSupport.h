#pragma once
// What the benchmark programs share.

#include <benchmark/benchmark.h>

#include "UAppSession.h"
#include "UClientIdentity.h"
#include "UInstallSettings.h"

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

// The installation and session of our web API server's demo organisation, from the variables
// scripts/webapi-start.sh writes (RUN_DIR/webapi.env). False, with the state marked skipped and
// why, when the server is not running or its identity does not load.
inline bool WebApiSession(benchmark::State &state, TInstallSettings &install,
                          TAppSession &session) {
  const QString url = qEnvironmentVariable("TESVAR_TEST_WEBAPI_URL");
  const QString ca = qEnvironmentVariable("TESVAR_TEST_WEBAPI_CA");
  const QString identity = qEnvironmentVariable("TESVAR_TEST_IDENTITY");
  const QString appKey = qEnvironmentVariable("TESVAR_TEST_APP_KEY");
  if (url.isEmpty() || ca.isEmpty() || identity.isEmpty() || appKey.isEmpty()) {
    state.SkipWithError("the web API server is not running: source RUN_DIR/webapi.env");
    return false;
  }
  install.AppKey = appKey;
  install.WebApi.BaseURL = url;
  install.WebApi.CAFile = ca;
  QString why;
  if (!session.Act_Identity->LoadFromFile(identity, appKey, &why)) {
    state.SkipWithError(qPrintable(why));
    return false;
  }
  return true;
}

} // namespace BenchSupport
