// labels: unit
// The wire rules of the web API client pinned with fixed vectors worked out by hand from the
// protocol's rules (RC4 over the Base64 text with CR LF every 76 characters, then Base64): the
// day key, the header text and token, the form body, and one request with its answer.

#include "UCiphers.h"
#include "UClientIdentity.h"
#include "WebApiTestSupport.h"

#include <QTest>

namespace {
// Base64 of "Tesvar-Test-Key!" and of "Zq3!pL8#vN2@xW5$".
const QString kIdent = QStringLiteral("VGVzdmFyLVRlc3QtS2V5IQ==");
const QString kAppKey = QStringLiteral("WnEzIXBMOCN2TjJAeFc1JA==");
// 5 February 2024, day 36 of the year.
const QDateTime kMoment(QDate(2024, 2, 5), QTime(9, 7, 33));
const QString kHeader = QStringLiteral(
    R"({ "Client_id" : "27", "Lic_id" : "2701", "H" : "09", "M" : "07", "D" : "36" })");
const QString kToken = QStringLiteral(
    "ytP41P3+X4UNMSKbqkBCpAF+xEe5685gap+RNwh9patZWCFDDCk5Mrup2xfi1QeCbyQSjzxyP+vfdm7ND0CJIcYVeqLK"
    "DFJTaAR1hDR+9N1BSRQyu5mtdwa+rddH807ngPdkkoGlcPpbOA==");
const QString kRequest = QStringLiteral(R"({"action":"get_app_ver","APP_ID":"1"})");
const QString kQ =
    QStringLiteral("XH/3JOP5inud/S83KnBa845iJe5M8Qc0oy1EhlY2s8p15TsCvSaUSFF+N1ekpLrqKm8Qtg==");
const QString kAnswerData = QStringLiteral(
    "bjXOJemfiWKwplImKFpZ7p1RRvJP0Ax1smpdiwUTvuhJ5zkCnhTuejNxTTCburz6fHJH2Q2UhSkcI/b/U95yjyOe9hQv"
    "F1VwTriC5fkRIfPgYatNTKk=");
const QString kAnswerPlain = QStringLiteral(R"([{"ID":"10","Msg":"Как обновить шаблоны?"}])");
} // namespace

class tst_Web_Client_Protocol : public QObject {
  Q_OBJECT

  WebApiTest::TRecords r;

private slots:
  void init() {
    r = WebApiTest::TRecords();
    r.install.AppKey = kAppKey;
  }

  void dayKey_data() {
    QTest::addColumn<int>("day");
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QString>("key");
    // The one-digit number is followed by "0", not led by it.
    QTest::newRow("day 1") << 1 << "00"
                           << "MDBUZXN2YXItVGVzdC1LZXkh";
    QTest::newRow("day 5") << 5 << "40"
                           << "NDBUZXN2YXItVGVzdC1LZXkh";
    QTest::newRow("day 10") << 10 << "90"
                            << "OTBUZXN2YXItVGVzdC1LZXkh";
    QTest::newRow("day 11") << 11 << "10"
                            << "MTBUZXN2YXItVGVzdC1LZXkh";
    QTest::newRow("day 101") << 101 << "00"
                             << "MDBUZXN2YXItVGVzdC1LZXkh";
    QTest::newRow("day 111") << 111 << "10"
                             << "MTBUZXN2YXItVGVzdC1LZXkh";
    QTest::newRow("day 365") << 365 << "64"
                             << "NjRUZXN2YXItVGVzdC1LZXkh";
  }
  void dayKey() {
    QFETCH(int, day);
    QFETCH(QString, prefix);
    QFETCH(QString, key);
    const QString got = TWebCLD::DayKey(day, kIdent);
    QCOMPARE(got, key);
    QCOMPARE(QByteArray::fromBase64(got.toLatin1()), prefix.toLatin1() + "Tesvar-Test-Key!");
  }

  void dayKeyOfToday() {
    TWebCLD web(r.install, r.session);
    web.Clock = [] { return kMoment; };
    QCOMPARE(web.Get_RC4KEY(kIdent), TWebCLD::DayKey(36, kIdent));
  }

  void dayKeyOfAnIdentifierThatIsNoBase64IsEmpty() {
    QVERIFY(TWebCLD::DayKey(5, QStringLiteral("not base64!")).isEmpty());
    QVERIFY(TWebCLD::DayKey(5, QString()).isEmpty());
  }

  void headerText_data() {
    QTest::addColumn<QDateTime>("at");
    QTest::addColumn<QString>("text");
    QTest::newRow("morning, day 36") << kMoment << kHeader;
    // The day is not padded; hour and minute are.
    QTest::newRow("day 5, just after midnight")
        << QDateTime(QDate(2023, 1, 5), QTime(0, 1, 59))
        << R"({ "Client_id" : "27", "Lic_id" : "2701", "H" : "00", "M" : "01", "D" : "5" })";
    QTest::newRow("day 366 of a leap year")
        << QDateTime(QDate(2024, 12, 31), QTime(23, 59, 0))
        << R"({ "Client_id" : "27", "Lic_id" : "2701", "H" : "23", "M" : "59", "D" : "366" })";
  }
  void headerText() {
    QFETCH(QDateTime, at);
    QFETCH(QString, text);
    QCOMPARE(TWebCLD::HeaderText(27, 2701, at), text);
  }

  void headerTokenIsTheHeaderUnderTheApplicationKey() {
    TWebCLD web(r.install, r.session);
    web.Clock = [] { return kMoment; };
    QCOMPARE(web.Gen_Header(27, 2701), kToken);
    PClientIdentity id;
    id.ID_CLIENT = QStringLiteral("27");
    id.LIC_ID = QStringLiteral("2701");
    QCOMPARE(web.Gen_Header(id), kToken);
  }

  void requestAndAnswerUnderTheDayKey() {
    const QString key = TWebCLD::DayKey(36, kIdent);
    QCOMPARE(RC4EncryptText(kRequest, key), kQ);
    QString plain;
    QCOMPARE(RC4DecryptTextRC(kAnswerData, key, plain), rOk);
    QCOMPARE(plain, kAnswerPlain);
    // The day before does not open it.
    QCOMPARE(RC4DecryptTextRC(kAnswerData, TWebCLD::DayKey(35, kIdent), plain), rError);
  }

  // "+", "/" and "=" of Base64 reach the server as they are, not as a blank or a separator.
  void formBodyEncodesEachValue() {
    const QByteArray body = TWebCLD::FormBody(kQ, kToken);
    QCOMPARE(
        body.left(body.indexOf('&')),
        QByteArray("q=XH%2F3JOP5inud%2FS83KnBa845iJe5M8Qc0oy1EhlY2s8p15TsCvSaUSFF%2BN1ekpLrqKm8Q"
                   "tg%3D%3D"));
    QVERIFY(body.startsWith("q="));
    const QByteArray d = body.mid(body.indexOf("&d=") + 3);
    QCOMPARE(QByteArray::fromPercentEncoding(d), kToken.toLatin1());
    QVERIFY(!d.contains('+') && !d.contains('/') && !d.contains('='));
  }
};

TESVAR_TEST_GUILESS_MAIN(tst_Web_Client_Protocol)
#include "tst_Web_Client_Protocol.moc"
