// labels: unit
// The machine identity: the text forms of hardware addresses and volume ids, the real
// implementation's values on this computer, and fixed values installed in its place.

#include "MachineIdentity.h"

#include <QHostAddress>
#include <QRegularExpression>
#include <QTest>

// Checks the text forms of hardware addresses and volume ids, and the process-wide identity that
// MachineIdentity() returns. The two text checks run from data tables and touch no shared state.
// The other two read the installed identity; one swaps in fixed values and then puts the real one
// back. Since a failed check returns early, cleanup() repeats that restore after each test.
class tst_MachineIdentity : public QObject {
  Q_OBJECT

private slots:
  // Passing null brings back the real identity; without this, a check failing between the swaps
  // would leave fixed values for later tests.
  void cleanup() { SetMachineIdentity(nullptr); }

  void macText_data();
  void macText();
  void volumeIdText_data();
  void volumeIdText();
  void realValuesAreWellFormed();
  void fixedValuesReplaceTheRealOnes();
};

void tst_MachineIdentity::macText_data() {
  QTest::addColumn<QByteArray>("bytes");
  QTest::addColumn<QString>("text");
  QTest::newRow("six bytes, upper-case hex")
      << QByteArray::fromHex("001a2b3c4d5e") << QStringLiteral("00-1A-2B-3C-4D-5E");
  QTest::newRow("leading zeros kept")
      << QByteArray::fromHex("000102030405") << QStringLiteral("00-01-02-03-04-05");
  QTest::newRow("all ones") << QByteArray::fromHex("ffffffffffff")
                            << QStringLiteral("FF-FF-FF-FF-FF-FF");
  // Nine bytes go in and the last three, 06 17 28, are dropped without an error.
  QTest::newRow("longer address: the first six bytes")
      << QByteArray::fromHex("a0b1c2d3e4f5061728") << QStringLiteral("A0-B1-C2-D3-E4-F5");
  // Fewer than six bytes give empty text, not a shortened address.
  QTest::newRow("five bytes are no address") << QByteArray::fromHex("0102030405") << QString();
  QTest::newRow("none") << QByteArray() << QString();
}

void tst_MachineIdentity::macText() {
  QFETCH(QByteArray, bytes);
  QFETCH(QString, text);
  QCOMPARE(MachineIdentityText::MAC(bytes), text);
}

void tst_MachineIdentity::volumeIdText_data() {
  QTest::addColumn<quint32>("id");
  QTest::addColumn<QString>("text");
  QTest::newRow("both words") << quint32(0x1A2B3C4D) << QStringLiteral("1A2B-3C4D");
  // The id splits into two 16-bit halves, each padded to four digits: 0x000F00A0 gives 000F and
  // 00A0.
  QTest::newRow("small words keep four digits")
      << quint32(0x000F00A0) << QStringLiteral("000F-00A0");
  QTest::newRow("high word zero") << quint32(0x0000BEEF) << QStringLiteral("0000-BEEF");
  QTest::newRow("largest") << quint32(0xFFFFFFFF) << QStringLiteral("FFFF-FFFF");
  QTest::newRow("zero") << quint32(0) << QStringLiteral("0000-0000");
}

void tst_MachineIdentity::volumeIdText() {
  QFETCH(quint32, id);
  QFETCH(QString, text);
  QCOMPARE(MachineIdentityText::VolumeId(id), text);
}

void tst_MachineIdentity::realValuesAreWellFormed() {
  const IMachineIdentity &real = MachineIdentity();
  // A computer may have no interface to report; the address checks are then passed over, not
  // failed.
  if (const auto nic = real.Interface()) {
    QHostAddress ip;
    QVERIFY2(ip.setAddress(nic->IPv4), qPrintable(nic->IPv4));
    QCOMPARE(ip.protocol(), QAbstractSocket::IPv4Protocol);
    QVERIFY2(!ip.isLoopback(), qPrintable(nic->IPv4));
    // Parsing and printing again must give the same text, so the address is already in its normal
    // dotted form.
    QCOMPARE(ip.toString(), nic->IPv4);
    // An interface either has a hardware address or none at all.
    QVERIFY(nic->MAC.isEmpty() || nic->MAC.size() >= 6);
  }
  // Reading twice gives the same id: it is the file system's, not the moment's.
  const auto id = real.RootVolumeId();
  QCOMPARE(real.RootVolumeId(), id);
  // An absent id is allowed, but a present one may not be zero.
  if (id) {
    QVERIFY(*id != 0);
    static const QRegularExpression form(QStringLiteral("^[0-9A-F]{4}-[0-9A-F]{4}$"));
    QVERIFY(form.match(MachineIdentityText::VolumeId(*id)).hasMatch());
  }
}

void tst_MachineIdentity::fixedValuesReplaceTheRealOnes() {
  // The address is kept so that the last check can tell that the very same object is back.
  const IMachineIdentity *real = &MachineIdentity();
  SetMachineIdentity(std::make_unique<TFixedMachineIdentity>(
      TMachineInterface{QStringLiteral("10.1.2.3"), QByteArray::fromHex("001a2b3c4d5e")},
      quint32(0x12345678)));
  QVERIFY(&MachineIdentity() != real);
  QCOMPARE(MachineIdentity().Interface()->IPv4, QStringLiteral("10.1.2.3"));
  QCOMPARE(MachineIdentity().RootVolumeId(), std::optional<quint32>(0x12345678));

  // Two empty optionals stand for a computer with neither an interface nor a volume id.
  SetMachineIdentity(std::make_unique<TFixedMachineIdentity>(std::nullopt, std::nullopt));
  QVERIFY(!MachineIdentity().Interface());
  QVERIFY(!MachineIdentity().RootVolumeId());

  SetMachineIdentity(nullptr);
  QCOMPARE(&MachineIdentity(), real);
}

TESVAR_TEST_GUILESS_MAIN(tst_MachineIdentity)
#include "tst_MachineIdentity.moc"
