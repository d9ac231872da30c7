#pragma once
// What the benchmark programs share.

#include <benchmark/benchmark.h>

#include "JsonFacade.h"
#include "UAppSession.h"
#include "UClientIdentity.h"
#include "UInstallSettings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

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

// The demo data of our web API server, or the folder TESVAR_DEMO_DATA names.
inline QString DemoDataDir() {
  const QString env = qEnvironmentVariable("TESVAR_DEMO_DATA");
  if (!env.isEmpty())
    return env;
  return QFileInfo(QString::fromUtf8(__FILE__))
      .dir()
      .absoluteFilePath(QStringLiteral("../tools/webapi-server/data"));
}

inline bool ReadJson(const QString &path, TJSON &out) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) && Json::Parse(QString::fromUtf8(f.readAll()), out);
}

// The creation statement the demo catalogue (loc_tables.json) holds for the table; the fallback
// when there is none.
inline QString CreateStatement(const TJSON &catalogue, const QString &table,
                               const QString &fallback = QString()) {
  if (catalogue.is_array())
    for (const TJSON &t : catalogue)
      if (Json::MemberText(t, QStringLiteral("Table_Name")).value_or(QString()) == table)
        if (auto sql = Json::MemberText(t, QStringLiteral("Create_SQL")))
          return *sql;
  return fallback;
}

} // namespace BenchSupport
