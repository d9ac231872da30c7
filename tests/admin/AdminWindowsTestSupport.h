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

#include <QAbstractButton>
#include <QFile>
#include <QScreen>
#include <QTest>
#include <QWidget>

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

  void StoreOffScreenPlace(const QString &ClassName);

  const PClientIdentity &identity() const { return *options->Act_Identity; }
  int clientID() const { return identity().ID_CLIENT.toInt(); }
};

// Stores for windows of the class a place off the screen and larger than it, as one stored on a
// larger screen, or on a screen no longer there, would be.
inline void StoreOffScreenPlace(PApp_Options &Options, const QString &ClassName) {
  const QString key = ClassName + QStringLiteral("_U_") + QString::number(Options.User_ID);
  Options.SetIniVal(key + QStringLiteral("_Left"), QStringLiteral("-3000"));
  Options.SetIniVal(key + QStringLiteral("_Top"), QStringLiteral("5000"));
  Options.SetIniVal(key + QStringLiteral("_Width"), QStringLiteral("5000"));
  Options.SetIniVal(key + QStringLiteral("_Height"), QStringLiteral("4000"));
}

inline void TFixture::StoreOffScreenPlace(const QString &ClassName) {
  AdminWindowsTest::StoreOffScreenPlace(*options, ClassName);
}

// The shown window lies inside its screen's free area and no button's caption is cut.
inline void CheckOnScreen(QWidget *Window) {
  QVERIFY(Window);
  QVERIFY(QTest::qWaitForWindowExposed(Window));
  const QRect available = Window->screen()->availableGeometry();
  const QRect frame = Window->frameGeometry();
  QVERIFY2(available.contains(frame), qPrintable(QStringLiteral("%1 at %2,%3 %4x%5")
                                                     .arg(Window->metaObject()->className())
                                                     .arg(frame.x())
                                                     .arg(frame.y())
                                                     .arg(frame.width())
                                                     .arg(frame.height())));
  const auto buttons = Window->findChildren<QAbstractButton *>();
  for (const QAbstractButton *b : buttons)
    if (b->isVisibleTo(Window) && !b->text().isEmpty())
      QVERIFY2(b->width() >= b->sizeHint().width(),
               qPrintable(b->objectName() + QStringLiteral(" cut: ") + b->text()));
}

} // namespace AdminWindowsTest
