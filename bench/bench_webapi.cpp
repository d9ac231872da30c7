// One web API request after another against our web API server over HTTPS, on the one
// kept-alive connection the client holds: 200 requests of form B (get_permissions_list, the
// request enciphered with the day key, the data deciphered and parsed). The target is a median
// under 5 ms per request. Reads the server from the variables scripts/webapi-start.sh writes
// (source RUN_DIR/webapi.env first).
#include <benchmark/benchmark.h>

#include "BenchSupport.h"
#include "JsonFacade.h"
#include "UAppSession.h"
#include "UClientIdentity.h"
#include "UInstallSettings.h"
#include "Web_Client_Datamodule.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

void BM_WebApiFormB(benchmark::State &state) {
  TInstallSettings install;
  TAppSession session;
  if (!BenchSupport::WebApiSession(state, install, session))
    return;
  TWebCLD web(install, session);
  const PClientIdentity &L = *session.Act_Identity;
  const QString req = QStringLiteral(R"({"action":"get_permissions_list"})");
  const QString script = QStringLiteral("users.php");

  // The connection and its TLS handshake are made once, outside the measure.
  if (!web.Exec_Request(L, req, script, false, QString(), nullptr)) {
    state.SkipWithError("the first request failed");
    return;
  }
  std::vector<double> ms;
  ms.reserve(200);
  for (auto _ : state) {
    QElapsedTimer t;
    t.start();
    const bool ok = web.Exec_Request(L, req, script, false, QString(), nullptr);
    ms.push_back(t.nsecsElapsed() / 1e6);
    if (!ok || web.JSONArray.size() != 8) {
      state.SkipWithError("a request failed");
      break;
    }
  }
  if (ms.empty())
    return;
  std::sort(ms.begin(), ms.end());
  state.counters["median_ms"] = ms[ms.size() / 2];
  state.counters["p90_ms"] = ms[ms.size() * 9 / 10];
  state.counters["max_ms"] = ms.back();
}

} // namespace

BENCHMARK(BM_WebApiFormB)->Iterations(200)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char **argv) {
  return BenchSupport::RunWithApplication(argc, argv);
}
