#pragma once
// What the tests of the organisation's windows (workplaces, organisation details) share: the
// administration module as start-up builds it against our web API server (the settings file
// with the server's address, CA and application key, the identity the server issued for
// organisation 27, the options object, the web client reporting through the program's window
// reporter), the organisation's administrator (user 10) logged in, and this computer's identity
// fixed, so that tests know the address and hardware address the windows send.

#include "AdminWindowsTestSupport.h"
#include "JsonFacade.h"
#include "MachineIdentity.h"
#include "TesvarUtil.h"
#include "TextFormat.h"

#include <QDate>
#include <QTest>

#include <memory>

// A test goes no further when its window did not open as expected (the test program's
// openWindow opens it).
#define OPEN_WINDOW()                                                                              \
  do {                                                                                             \
    openWindow();                                                                                  \
    if (QTest::currentTestFailed())                                                                \
      return;                                                                                      \
  } while (false)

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
constexpr int kAdminUser = AdminWindowsTest::kAdminUser;

inline QString Today(const QString &form) {
  TDate today = 0;
  TextFormat::fromQDate(QDate::currentDate(), &today);
  return form == QLatin1String("ymd") ? DateToYMD(today) : DateToDMY(today);
}

// The program calls Start from initTestCase, Enter and Leave from init and cleanup.
struct TFixture : AdminWindowsTest::TFixture {
  void Enter() {
    AdminWindowsTest::TFixture::Enter();
    if (QTest::currentTestFailed())
      return;
    const PClientIdentity &identity = *options->Act_Identity;
    options->Act_Client.ID = identity.ID_CLIENT.toInt();
    options->Act_Client.KEY_IDENT = identity.KEY_IDENT;
    options->Act_Client.F_KEY_IDENT = identity.F_KEY_IDENT;
    FixMachine(kMACBytes);
  }

  void Leave() {
    SetMachineIdentity(nullptr);
    AdminWindowsTest::TFixture::Leave();
  }

  QString Pair(const TJSON &record, const QString &key) {
    return Json::MemberText(record, key).value_or(QStringLiteral("<absent>"));
  }
  // Replaces a collection of the server until the next reset; fails the test when refused.
  void SetState(const QString &collection, const TJSON &records) {
    QVERIFY2(control->SetState(collection, records),
             qPrintable(QStringLiteral("state/") + collection + QStringLiteral(" refused")));
  }
};

} // namespace OrgWindowsTest
