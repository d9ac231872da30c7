// tesvar-webapi-server: our web API server for the tests and the demo (see README.md here).

#include "WebApiData.h"
#include "WebApiLocDB.h"
#include "WebApiProtocol.h"
#include "WebApiServer.h"

#include <QCoreApplication>

#include <csignal>
#include <malloc.h>
#include <iostream>
#include <string>

namespace {

const char *const kUsage = R"(Usage:
  tesvar-webapi-server --data DIR [options]      serve the web API on 127.0.0.1
  tesvar-webapi-server --data DIR --issue-identity FILE --client ID [--lic ID]
  tesvar-webapi-server --data DIR --print-app-key

Options:
  --port N            HTTPS port (default 0: any free port)
  --control-port N    plain-HTTP control port (default 0: any free port)
  --ca-out FILE       write the generated CA certificate (PEM) there
  --cert FILE --key FILE
                      present this certificate and key instead of generating them
  --ready-file FILE   written once both ports listen: PORT=... and CONTROL_PORT=... lines
  --tolerance MIN     allowed difference of the header's time, minutes (default 5)
  --fault FAULT       inject a fault from the start, e.g.
                      action=get_app_ver,mode=result,result=500,once,description=Сбой
                      (repeatable; a description comes last and may hold commas;
                      see README.md for the fields)
  --now "yyyy-mm-dd hh:nn:ss"
                      start with the server's clock set to that local time
  --quiet             no line per request on stderr
  --generate TABLE=N  replace the records of a replicated table with N synthetic ones
                      (repeatable; the same N gives the same records)
)";

// Returning false lets a caller report and fail in one expression, as in "return Fail(...)" or
// "parse(...) || Fail(error)". It only prints; the exit code is chosen in main: 2 for a bad
// command line, 1 when loading, issuing or starting fails.
bool Fail(const std::string &message) {
  std::cerr << "tesvar-webapi-server: " << message << '\n';
  return false;
}

} // namespace

int main(int argc, char **argv) {
  // A peer that goes away mid-answer must not end the server.
  std::signal(SIGPIPE, SIG_IGN);
  // The request threads allocate from heaps of their own, which the C library shrinks (madvise,
  // with a TLB flush on every core) each time a page's answer of some 100 KB is freed: measured
  // under the replication benchmark, a fifth of the server's time. It keeps up to 64 MB instead.
  mallopt(M_TRIM_THRESHOLD, 64 * 1024 * 1024);
  // Constructed before the arguments are parsed, because Qt may take the options it recognizes out
  // of argc and argv; the loop below sees what remains. It is also declared before the server, so
  // it is destroyed after it.
  QCoreApplication app(argc, argv);

  webapi::TServerOptions options;
  std::string identityFile;
  long long clientId = 0;
  long long licId = 0;
  bool printAppKey = false;
  std::string error;

  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // Takes the next argument as the option's value and moves i onto it, so the loop's own ++i
    // then steps past both. With "--port 8443" at i = 1, the value is argv[2], i becomes 2 and
    // parsing resumes at 3. The value is taken as it stands, even if it begins with dashes.
    auto value = [&](std::string &out) {
      if (i + 1 >= argc)
        return Fail(arg + " needs a value");
      out = argv[++i];
      return true;
    };
    // Builds on value(), so a missing value is reported there and not a second time here. Zero is
    // accepted; upper limits are left to each option.
    auto number = [&](long long &out) {
      std::string text;
      if (!value(text))
        return false;
      if (!webapi::ParseInteger(text, out) || out < 0)
        return Fail(arg + " needs a non-negative number");
      return true;
    };
    std::string text;
    long long n = 0;
    bool ok = true;
    if (arg == "--help" || arg == "-h") {
      std::cout << kUsage;
      return 0;
    } else if (arg == "--data") {
      ok = value(text);
      options.dataFolder = text;
    } else if (arg == "--port") {
      // The cast below runs even when this check fails, but the !ok test at the end of the loop
      // body exits before the options are used.
      ok = number(n) && n <= 65535;
      options.port = static_cast<int>(n);
    } else if (arg == "--control-port") {
      ok = number(n) && n <= 65535;
      options.controlPort = static_cast<int>(n);
    } else if (arg == "--ca-out") {
      ok = value(text);
      options.caOut = text;
    } else if (arg == "--cert") {
      ok = value(text);
      options.certFile = text;
    } else if (arg == "--key") {
      ok = value(text);
      options.keyFile = text;
    } else if (arg == "--ready-file") {
      ok = value(text);
      options.readyFile = text;
    } else if (arg == "--tolerance") {
      ok = number(n) && n <= 24 * 60;
      options.toleranceMinutes = static_cast<int>(n);
    } else if (arg == "--fault") {
      webapi::TFault fault;
      // The short circuit keeps it to one message: if the value is missing, value() has already
      // reported it and the text is not parsed.
      ok = value(text) && (webapi::FaultFromText(text, fault, error) || Fail(error));
      if (ok)
        options.faults.push_back(fault);
    } else if (arg == "--now") {
      ok = value(options.now);
    } else if (arg == "--generate") {
      ok = value(text);
      // For "T=500", eq is 1, the table is "T" and n becomes 500. The npos test must come first in
      // the condition below: npos + 1 wraps to 0, so substr would hand the whole text to
      // ParseInteger. A count of 0 is accepted.
      const std::size_t eq = ok ? text.find('=') : std::string::npos;
      if (ok && (eq == std::string::npos || !webapi::ParseInteger(text.substr(eq + 1), n) ||
                 n < 0 || !webapi::IsReplicatedTable(text.substr(0, eq))))
        ok = Fail("--generate needs TABLE=N with a replicated table and a count");
      if (ok)
        options.generate.emplace_back(text.substr(0, eq), n);
    } else if (arg == "--quiet") {
      options.quiet = true;
    } else if (arg == "--issue-identity") {
      ok = value(identityFile);
    } else if (arg == "--client") {
      ok = number(clientId);
    } else if (arg == "--lic") {
      ok = number(licId);
    } else if (arg == "--print-app-key") {
      printAppKey = true;
    } else {
      ok = Fail("unknown argument " + arg);
    }
    if (!ok) {
      std::cerr << kUsage;
      return 2;
    }
  }
  if (options.dataFolder.empty()) {
    std::cerr << kUsage;
    return 2;
  }
  // True when exactly one of the two is set; both or neither pass.
  if (options.certFile.empty() != options.keyFile.empty()) {
    Fail("--cert and --key go together");
    return 2;
  }

  // These one-shot modes load the data, do their work and exit without creating a server. If both
  // are requested, the key is printed and no identity is issued.
  if (!identityFile.empty() || printAppKey) {
    webapi::TServerData data;
    if (!webapi::TServerData::Load(options.dataFolder, data, error)) {
      Fail(error);
      return 1;
    }
    if (printAppKey) {
      // Asked for by the start script, which hands the key to the tests in a 0600 env file.
      std::cout << data.AppKey() << '\n';
      return 0;
    }
    // Zero is the initial value, so this catches a missing --client as well as an explicit 0. The
    // licence ID has no such check and is passed on as 0 when --lic is absent.
    if (clientId <= 0) {
      Fail("--issue-identity needs --client ID");
      return 2;
    }
    if (!webapi::IssueIdentity(data, clientId, licId, identityFile, error)) {
      Fail(error);
      return 1;
    }
    return 0;
  }

  webapi::TWebApiServer server(options);
  if (!server.Start(error)) {
    Fail(error);
    return 1;
  }
  // The ports are read only after Start has succeeded, since an option of 0 asks for any free
  // port. The line goes to stderr, even with --quiet.
  std::cerr << "tesvar-webapi-server: https://127.0.0.1:" << server.Port()
            << "/tesvar_api/v1/ (control http://127.0.0.1:" << server.ControlPort() << "/)\n";
  server.Run();
  return 0;
}
