#pragma once
// What the tests of the administration module's windows that talk to our web API server share:
// the module as start-up builds it against the server (the settings file with the server's
// address, CA and application key, the identity the server issued for the organisation, the
// options object, the web client reporting through the program's window reporter) in a working
// folder of its own, the server reset for each test and the organisation's administrator logged
// in.

#include "FWebCLDReporter.h"
#include "LocDBTestSupport.h"
#include "TestWorkDir.h"
#include "TextFiles.h"
#include "UInstallSettings.h"
#include "WebApiTestSupport.h"

#include <QFile>
#include <QTest>

#include <memory>

namespace AdminWindowsTest {

// The organisation's administrator, the user the windows act for.
constexpr int kAdminUser = 10;

// The program calls Start from initTestCase, Enter and Leave from init and cleanup.
struct TFixture : LocDBTest::TModule {
  WebApiTest::TEnv env;
  TestWorkDir work;
  std::unique_ptr<WebApiTest::TControl> control;

  void Start() {
    const QStringList missing = env.Load();
    QVERIFY2(missing.isEmpty(), qPrintable(QStringLiteral("the web API server is not running "
                                                          "(scripts/test.sh starts it): missing ") +
                                           missing.join(QStringLiteral(", "))));
    control = std::make_unique<WebApiTest::TControl>(env.control);
  }

  // The caller goes on only while QTest::currentTestFailed() is false.
  void Enter() {
    QVERIFY(control->Reset());
    QVERIFY(work.enter());
    QVERIFY(QFile::copy(env.identity, PClientIdentity::DefaultFileName()));
    QVERIFY(TextFiles::SaveLines(AppSettings::SystemFileName,
                                 {InstallSettings::KeyRC4 + QLatin1Char('=') +
                                      ScrambleText(kScrambleSettingsVariant, env.appKey),
                                  InstallSettings::KeyWebApiURL + QLatin1Char('=') + env.url,
                                  InstallSettings::KeyWebApiCAFile + QLatin1Char('=') + env.ca}));
    BuildModule(false);
    if (QTest::currentTestFailed())
      return;
    web->tLog = log.get();
    web->SetReporter(WebCLDWindowReporter());
    options->Act_User.ID = kAdminUser;
    options->Act_User.ID_CLIENT = clientID();
    log->LOG.clear();
  }

  void Leave() {
    if (control)
      control->Clear();
    ReleaseModule();
    work.leave();
  }

  const PClientIdentity &identity() const { return *options->Act_Identity; }
  int clientID() const { return identity().ID_CLIENT.toInt(); }
};

} // namespace AdminWindowsTest
