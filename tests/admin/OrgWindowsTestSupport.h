#pragma once
// What the tests of the organisation's windows (workplaces, organisation details) share: the
// administration module as start-up builds it against our web API server (the settings file
// with the server's address, CA and application key, the identity the server issued for
// organisation 27, the options object, the web client reporting through the program's window
// reporter), the organisation's administrator (user 10) logged in, and this computer's identity
// fixed, so that tests know the address and hardware address the windows send.

#include "JsonFacade.h"
#include "LocDBTestSupport.h"
#include "MachineIdentity.h"
#include "TestWorkDir.h"
#include "TesvarUtil.h"
#include "TextFiles.h"
#include "TextFormat.h"
#include "UInstallSettings.h"
#include "WebApiTestSupport.h"

#include <QDate>
#include <QFile>
#include <QTest>

#include <memory>

namespace OrgWindowsTest {

// This computer as the tests fix it.
inline const QString kLocalIP = QStringLiteral("127.0.0.1");
inline const QByteArray kMACBytes = QByteArray::fromHex("02A1B2C3D4E5");
inline const QString kMAC = QStringLiteral("02-A1-B2-C3-D4-E5");

inline void FixMachine(const QByteArray &mac) {
  SetMachineIdentity(
      std::make_unique<TFixedMachineIdentity>(TMachineInterface{kLocalIP, mac}, 0x1A2B3C4Du));
}

// The organisation's administrator, the user the windows act for.
constexpr int kAdminUser = 10;

inline QString Today(const QString &form) {
  TDate today = 0;
  TextFormat::fromQDate(QDate::currentDate(), &today);
  return form == QLatin1String("ymd") ? DateToYMD(today) : DateToDMY(today);
}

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
    const PClientIdentity &identity = *options->Act_Identity;
    options->Act_Client.ID = identity.ID_CLIENT.toInt();
    options->Act_Client.KEY_IDENT = identity.KEY_IDENT;
    options->Act_Client.F_KEY_IDENT = identity.F_KEY_IDENT;
    options->Act_User.ID = kAdminUser;
    options->Act_User.ID_CLIENT = options->Act_Client.ID;
    FixMachine(kMACBytes);
    log->LOG.clear();
  }

  void Leave() {
    if (control)
      control->Clear();
    SetMachineIdentity(nullptr);
    ReleaseModule();
    work.leave();
  }

  // The server's record of a collection by id; an empty object when there is none.
  TJSON Record(const QString &collection, const QString &id) {
    const TJSON all = control->State(collection);
    const TJSON *r = WebApiTest::FindRecord(all, id);
    return r ? *r : TJSON::object();
  }
  QString Pair(const TJSON &record, const QString &key) {
    return Json::MemberText(record, key).value_or(QStringLiteral("<absent>"));
  }
  // How many requests of the action the server saw since the last reset.
  int Sent(const QString &action) {
    const TJSON list = control->Requests();
    int n = 0;
    if (list.is_array())
      for (const TJSON &r : list)
        if (Json::MemberText(r, QStringLiteral("action")).value_or(QString()) == action)
          ++n;
    return n;
  }
  // Replaces a collection of the server until the next reset; fails the test when refused.
  void SetState(const QString &collection, const TJSON &records) {
    const TJSON answer = control->Request("POST", QStringLiteral("state/") + collection, records);
    const TJSON *ok = Json::Member(answer, QStringLiteral("ok"));
    QVERIFY2(ok && ok->is_boolean() && ok->get<bool>(),
             qPrintable(QStringLiteral("state/") + collection + QStringLiteral(" refused")));
  }
  QString logText() const { return log->LOG.join(u'\n'); }
};

} // namespace OrgWindowsTest
