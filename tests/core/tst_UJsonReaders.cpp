// labels: unit
// The tolerant readers: each reader's default on missing, empty, malformed and wrong-kind values
// and containers, the order of the number and date attempts, the deciphering reader and its log
// line, the dataset readers over the in-memory table, and a seeded run of random and truncated
// inputs through every reader and the permission helpers.
#include "MemTable.h"
#include "TestFixtures.h"
#include "UCiphers.h"
#include "UJsonReaders.h"
#include "ULogStrings.h"
#include "UPermissions.h"

#include <QDir>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>

namespace {

using TestFixtures::dateOf;

// Day numbers count from 30.12.1899: the epoch row below puts 01.01.1970 at 25569, so 2.0 is
// 01.01.1900. Unset dates carry this value, as do the date readers with a fixed default.
constexpr TDate k1900 = 2.0;

// One object holding the value text under "v", written as the JSON literal given ("12.5",
// "\"12,5\"", "[1]", ...); an empty literal gives an object without "v".
TJSON objWith(const QString &literal) {
  TJSON obj = TJSON::object();
  // An empty literal stands for a missing key. A key holding an empty text is written with its
  // quotes, R"("")", and the two must stay apart because some readers treat them differently.
  if (literal.isEmpty())
    return obj;
  obj["v"] = TestFixtures::jsonOf(literal);
  return obj;
}

// The key objWith fills, so tests that build their object with it read back through this name.
const QString kV = QStringLiteral("v");

// Containers that are no JSON object: what a failed parse of an empty, truncated or non-JSON
// text leaves (null), and JSON of other kinds.
QList<TJSON> nonObjects() {
  // The array wraps an object that does have "v", and the text equals the key itself, so a reader
  // that looked inside a container or compared it with the key would return something other than
  // its default.
  return {TJSON(), TJSON::array({TJSON::object({{"v", "1"}})}), TJSON("v"), TJSON(7), TJSON(true)};
}

struct Base64Key {
  // Base64 text is plain ASCII, so the Latin-1 conversion loses nothing.
  static QString make(const QByteArray &bytes) { return QString::fromLatin1(bytes.toBase64()); }
};

} // namespace

// Qt Test runs the private slots as tests, and a slot named with the suffix _data fills the rows
// for the slot of the same name. The readers take their key and their log from global
// registrations, so the fixture sets both anew around each run.
class tst_UJsonReaders : public QObject {
  Q_OBJECT
  QTemporaryDir m_dir;
  // Kept so that cleanup can leave the temporary directory, which is deleted together with this
  // object.
  QString m_oldCwd;
  // The fixture owns the log, while SetAppLog is given only a bare pointer to it.
  std::unique_ptr<PLogStrings> m_log;

  // Returns a copy, so a test can join or search the lines without touching the log.
  QStringList logLines() const { return m_log->LOG; }

private slots:
  // Runs before each test and again before each data row, but after the _data slot, so row
  // builders can use neither the log nor a registered key.
  void init() {
    QVERIFY(m_dir.isValid());
    m_oldCwd = QDir::currentPath();
    // Must come before the log is built: its path is taken from the current directory, and the
    // deciphering test looks for readers.log in the temporary one.
    QVERIFY(QDir::setCurrent(m_dir.path()));
    m_log = std::make_unique<PLogStrings>(QStringLiteral("test"), QStringLiteral("readers.log"));
    // A new log starts with three lines of date block. Clearing them lets the tests take an empty
    // list to mean that nothing was logged.
    m_log->Cleare();
    SetAppLog(m_log.get());
    // Starts with no key, which the "no key registered" row relies on.
    SetServerDayKeyProvider({});
  }
  // Runs even when a check has failed and left the test early. The provider and the log are
  // unregistered before the log is freed, so no global refers to an object that is gone.
  void cleanup() {
    SetServerDayKeyProvider({});
    SetAppLog(nullptr);
    m_log.reset();
    QDir::setCurrent(m_oldCwd);
  }

  // ---- numbers ----

  void numberRule_data() {
    QTest::addColumn<QString>("literal");
    QTest::addColumn<bool>("set");
    QTest::addColumn<double>("value");
    // Differs from "set" only in the two zero rows: the NZ reader treats a stored zero as no
    // value.
    QTest::addColumn<bool>("setNZ");
    QTest::newRow("point text") << R"("12.5")" << true << 12.5 << true;
    QTest::newRow("comma text") << R"("12,5")" << true << 12.5 << true;
    QTest::newRow("number literal") << "12.5" << true << 12.5 << true;
    QTest::newRow("integer literal") << "12" << true << 12.0 << true;
    QTest::newRow("negative") << R"("-0,25")" << true << -0.25 << true;
    // The comma is accepted together with an exponent: 1,5E3 is 1.5 * 1000 = 1500.
    QTest::newRow("exponent") << R"("1,5E3")" << true << 1500.0 << true;
    QTest::newRow("zero") << R"("0")" << true << 0.0 << false;
    QTest::newRow("zero with point") << R"("0.0")" << true << 0.0 << false;
    QTest::newRow("small") << R"("0.1")" << true << 0.1 << true;
    QTest::newRow("abc") << R"("abc")" << false << 0.0 << false;
    QTest::newRow("empty") << R"("")" << false << 0.0 << false;
    QTest::newRow("two points") << R"("1.2.3")" << false << 0.0 << false;
    // Digit grouping is refused rather than guessed at, here with a point and below with a blank.
    // The result is unset, not 1234.5 or 1.234.
    QTest::newRow("mixed separators") << R"("1.234,5")" << false << 0.0 << false;
    QTest::newRow("truncated exponent") << R"("1,5E")" << false << 0.0 << false;
    QTest::newRow("thousands blank") << R"("1 234,5")" << false << 0.0 << false;
    // A JSON boolean is no number, although the text readers below do return it as "true".
    QTest::newRow("true") << "true" << false << 0.0 << false;
    QTest::newRow("null") << "null" << false << 0.0 << false;
    QTest::newRow("array") << "[1]" << false << 0.0 << false;
    QTest::newRow("object") << R"({"v":1})" << false << 0.0 << false;
    QTest::newRow("missing") << "" << false << 0.0 << false;
  }
  void numberRule() {
    QFETCH(QString, literal);
    QFETCH(bool, set);
    QFETCH(double, value);
    QFETCH(bool, setNZ);
    const TJSON obj = objWith(literal);
    // The start value 99 shows that the reader overwrites its target on failure too. A reader that
    // merely returned early would leave 99 set.
    VDouble d = 99.0;
    JsonToVDouble(obj, kV, d);
    QCOMPARE(!d.IsNull(), set);
    // An unset number also has its VALUE back at 0, so code that reads VALUE without asking IsNull
    // gets 0 and not the old content.
    QCOMPARE(d.VALUE, set ? value : 0.0);
    VDouble nz = 99.0;
    JsonToVDoubleNZ(obj, kV, nz);
    QCOMPARE(!nz.IsNull(), setNZ);
    QCOMPARE(nz.VALUE, setNZ ? value : 0.0);
    // The fixed-default readers take points the same way.
    QCOMPARE(JsonToFloat(obj, kV), set ? value : -1.0);
    // The two plain readers cannot report failure, so their defaults, -1 and 2, look the same as a
    // stored -1 or 2.
    QCOMPARE(JsonToFloatDef2(obj, kV), set ? value : 2.0);
  }

  // Unlike the readers in numberRule, this one tries the comma form alone. The text "1.5" gives
  // 1.5 there and an invalid variant here.
  void variantFloatMakesOneAttempt_data() {
    QTest::addColumn<QString>("literal");
    QTest::addColumn<QVariant>("expected");
    QTest::newRow("comma") << R"("1,5")" << QVariant(1.5);
    QTest::newRow("point") << R"("1.5")" << QVariant();
    // A JSON number goes through its text, which has a point, so a fractional literal fails as
    // well. The whole number 3 has no separator and passes.
    QTest::newRow("point literal") << "1.5" << QVariant();
    QTest::newRow("whole") << "3" << QVariant(3.0);
    QTest::newRow("abc") << R"("abc")" << QVariant();
    QTest::newRow("empty") << R"("")" << QVariant();
    QTest::newRow("missing") << "" << QVariant();
  }
  void variantFloatMakesOneAttempt() {
    QFETCH(QString, literal);
    QFETCH(QVariant, expected);
    // A valid old value shows that a failed read makes the variant invalid instead of leaving it
    // alone.
    QVariant v = QStringLiteral("old");
    JsonToVariantFloat(objWith(literal), kV, v);
    QCOMPARE(v.isValid(), expected.isValid());
    if (expected.isValid()) {
      // The type is checked too, because the whole number 3 must arrive as a double and not as an
      // int.
      QCOMPARE(v.typeId(), QMetaType::Double);
      QCOMPARE(v.toDouble(), expected.toDouble());
    }
  }

  // ---- integers and booleans ----

  void integers_data() {
    QTest::addColumn<QString>("literal");
    QTest::addColumn<bool>("isInt");
    QTest::addColumn<int>("value");
    QTest::newRow("text") << R"("12")" << true << 12;
    QTest::newRow("literal") << "12" << true << 12;
    QTest::newRow("negative") << R"("-5")" << true << -5;
    QTest::newRow("zero") << R"("0")" << true << 0;
    // 2147483647 is 2^31 - 1, the top of a 32-bit int. One more must give unset, not wrap round to
    // a negative number.
    QTest::newRow("largest") << R"("2147483647")" << true << 2147483647;
    QTest::newRow("past 32 bits") << R"("2147483648")" << false << 0;
    QTest::newRow("7.0") << R"("7.0")" << false << 0;
    // A number written with a fraction part is refused even when the fraction is zero, both as a
    // text and as a literal.
    QTest::newRow("7.0 literal") << "7.0" << false << 0;
    QTest::newRow("1a") << R"("1a")" << false << 0;
    QTest::newRow("empty") << R"("")" << false << 0;
    // Since JsonToBool goes by the integer rule, a JSON true reads as false. Flags have to come as
    // numbers, "1" or 1.
    QTest::newRow("true") << "true" << false << 0;
    QTest::newRow("null") << "null" << false << 0;
    QTest::newRow("array") << "[1]" << false << 0;
    QTest::newRow("missing") << "" << false << 0;
  }
  void integers() {
    QFETCH(QString, literal);
    QFETCH(bool, isInt);
    QFETCH(int, value);
    const TJSON obj = objWith(literal);
    VInteger i = 99;
    JsonToVInteger(obj, kV, i);
    QCOMPARE(!i.IsNull(), isInt);
    QCOMPARE(i.VALUE, value);
    QCOMPARE(JsonToInt(obj, kV), isInt ? value : -1);
    // Any nonzero integer counts as true, so the "-5" row gives true. Whatever is not an integer
    // gives false, not an error.
    QCOMPARE(JsonToBool(obj, kV), isInt && value != 0);
    QVariant v = QStringLiteral("old");
    JsonToVariantInt(obj, kV, v);
    QCOMPARE(v.isValid(), isInt);
    if (isInt) {
      QCOMPARE(v.typeId(), QMetaType::Int);
      QCOMPARE(v.toInt(), value);
    }
  }

  // ---- texts ----

  void texts_data() {
    QTest::addColumn<QString>("literal");
    QTest::addColumn<QString>("text");
    QTest::newRow("string") << R"("Объект №1")" << QStringLiteral("Объект №1");
    QTest::newRow("number") << "12"
                            << "12";
    QTest::newRow("fraction") << "12.5"
                              << "12.5";
    // Plain values other than texts come back in their JSON spelling. Null, arrays and objects
    // give an empty text instead.
    QTest::newRow("true") << "true"
                          << "true";
    QTest::newRow("empty") << R"("")"
                           << "";
    QTest::newRow("null") << "null"
                          << "";
    QTest::newRow("array") << R"(["a"])"
                           << "";
    QTest::newRow("object") << R"({"a":1})"
                            << "";
    QTest::newRow("missing") << ""
                             << "";
  }
  void texts() {
    QFETCH(QString, literal);
    QFETCH(QString, text);
    const TJSON obj = objWith(literal);
    QCOMPARE(JsonToText(obj, kV), text);
    VString s = QStringLiteral("old");
    JsonToVString(obj, kV, s);
    // Empty text is unset, not a set empty text.
    QCOMPARE(!s.IsNull(), !text.isEmpty());
    QCOMPARE(s.VALUE, text);
    QVariant v = QStringLiteral("old");
    JsonToVariantStr(obj, kV, v);
    QCOMPARE(v.isValid(), !text.isEmpty());
    QCOMPARE(v.toString(), text);
  }

  // JSON keys are case-sensitive here, in contrast to the dataset readers below, which find the
  // column Col_A under col_a or COL_A.
  void keysMatchExactly() {
    TJSON obj = TJSON::object();
    obj["Name"] = "x";
    QCOMPARE(JsonToText(obj, QStringLiteral("Name")), QStringLiteral("x"));
    QCOMPARE(JsonToText(obj, QStringLiteral("NAME")), QString());
    QCOMPARE(JsonToInt(obj, QStringLiteral("name")), -1);
  }

  void arraysAndObjectsAsText_data() {
    QTest::addColumn<QString>("literal");
    QTest::addColumn<bool>("arraySet");
    QTest::addColumn<QString>("arrayText");
    QTest::addColumn<bool>("objectSet");
    QTest::addColumn<QString>("objectText");
    // A missing key gives a set, empty container text, while a key that is present with null or
    // another kind gives unset. Callers can therefore tell "not sent" from "sent but unusable".
    QTest::newRow("missing") << "" << true << "[]" << true << "{}";
    // The text is written anew from the parsed value, so the blanks of the input are gone.
    QTest::newRow("array") << R"([ 1 , "a" , {"b" : 2} ])" << true << R"([1,"a",{"b":2}])" << false
                           << "";
    // "z" stays before "a": members keep the order in which they came and are not sorted by name.
    QTest::newRow("object keeps order")
        << R"({"z":1,"a":[]})" << false << "" << true << R"({"z":1,"a":[]})";
    // A string that merely looks like an array is not parsed a second time.
    QTest::newRow("string") << R"("[1]")" << false << "" << false << "";
    QTest::newRow("number") << "1" << false << "" << false << "";
    QTest::newRow("null") << "null" << false << "" << false << "";
  }
  void arraysAndObjectsAsText() {
    QFETCH(QString, literal);
    QFETCH(bool, arraySet);
    QFETCH(QString, arrayText);
    QFETCH(bool, objectSet);
    QFETCH(QString, objectText);
    const TJSON obj = objWith(literal);
    VString a = QStringLiteral("old");
    JsonArrayToVString(obj, kV, a);
    QCOMPARE(!a.IsNull(), arraySet);
    QCOMPARE(a.VALUE, arrayText);
    VString o = QStringLiteral("old");
    JsonObjectToVString(obj, kV, o);
    QCOMPARE(!o.IsNull(), objectSet);
    QCOMPARE(o.VALUE, objectText);
  }

  // ---- dates ----

  void dateRule_data() {
    QTest::addColumn<QString>("literal");
    QTest::addColumn<double>("expected"); // 0: none of the forms fits
    const double march5 = dateOf(2021, 3, 5);
    QTest::newRow("year-month-day") << R"("2021-03-05")" << march5;
    QTest::newRow("with time") << R"("2021-03-05 10:00:00")" << march5;
    // The fields are taken by position in a padded text, four digits first or two digits first, so
    // slashes serve as well as dashes.
    QTest::newRow("separators play no part") << R"("2021/03/05")" << march5;
    QTest::newRow("day.month.year") << R"("05.03.2021")" << march5;
    QTest::newRow("day-month-year by position") << R"("05-03-2021")" << march5;
    QTest::newRow("short form") << R"("5.3.2021")" << march5;
    QTest::newRow("short form, blanks") << R"(" 5.3.2021 ")" << march5;
    // A two-digit year lands in this century: 21 becomes 2021.
    QTest::newRow("short form, two-digit year") << R"("5.3.21")" << march5;
    QTest::newRow("leap day") << R"("2020-02-29")" << dateOf(2020, 2, 29);
    // A day that the month does not have is refused. It does not roll over into 2 March.
    QTest::newRow("30 February") << R"("2021-02-30")" << 0.0;
    QTest::newRow("31.02") << R"("31.02.2021")" << 0.0;
    // The year-first form needs its padding, while the day-first form has a short variant without
    // it, as in 5.3.2021.
    QTest::newRow("unpadded year-month-day") << R"("2021-3-5")" << 0.0;
    QTest::newRow("truncated") << R"("2021-03-")" << 0.0;
    QTest::newRow("year without day") << R"("5.3")" << 0.0;
    // A time may follow the padded year-first form, but it spoils the short one.
    QTest::newRow("short form with a time") << R"("5.3.2021 10:00")" << 0.0;
    QTest::newRow("short form, three-digit day") << R"("005.3.2021")" << 0.0;
    QTest::newRow("abc") << R"("abc")" << 0.0;
    QTest::newRow("empty") << R"("")" << 0.0;
    QTest::newRow("number") << "12345" << 0.0;
    QTest::newRow("array") << R"(["2021-03-05"])" << 0.0;
    QTest::newRow("null") << "null" << 0.0;
    QTest::newRow("missing") << "" << 0.0;
  }
  void dateRule() {
    QFETCH(QString, literal);
    QFETCH(double, expected);
    const TJSON obj = objWith(literal);
    // 0.0 can mark "no date" in the table because no row expects day 0, which is 30.12.1899.
    const bool fits = expected != 0.0;
    VDate d = TDate(100.0);
    JsonToVDate(obj, kV, d);
    QCOMPARE(!d.IsNull(), fits);
    // Unlike an unset number, an unset date holds 2.0 and not 0, the same value that JsonToDate
    // returns on failure.
    QCOMPARE(d.VALUE, fits ? expected : k1900);
    QCOMPARE(JsonToDate(obj, kV), fits ? expected : k1900);
    QVariant v = QStringLiteral("old");
    JsonToVariantDate(obj, kV, v);
    QCOMPARE(v.isValid(), fits);
    if (fits) {
      QCOMPARE(v.typeId(), QMetaType::QDateTime);
      QCOMPARE(v.toDateTime(), TextFormat::toQDateTime(expected));
    }
  }

  void dateYMD() {
    QCOMPARE(JsonToDateYMD(objWith(R"("2021-03-05")"), kV), dateOf(2021, 3, 5));
    QCOMPARE(JsonToDateYMD(objWith(""), kV), k1900);
    // A missing key is ordinary input and logs nothing. Only a text that is present but does not
    // convert leaves a line.
    QVERIFY(logLines().isEmpty());
    // A text of another form falls to 01.01.1900 and the conversion logs it.
    QCOMPARE(JsonToDateYMD(objWith(R"("05.03.2021")"), kV), k1900);
    QVERIFY2(logLines().join('\n').contains(QStringLiteral("UnixDateToDate (05.03.2021)")),
             qPrintable(logLines().join('\n')));
  }

  void unixSeconds_data() {
    QTest::addColumn<QString>("literal");
    QTest::addColumn<double>("expected");
    // Seconds become days on top of 25569: 86400 / 86400 + 25569 = 25570. Likewise 43200 gives
    // 25569.5 and -86400 gives 25568.
    QTest::newRow("one day") << R"("86400")" << 25570.0;
    QTest::newRow("literal") << "86400" << 25570.0;
    QTest::newRow("epoch") << R"("0")" << 25569.0;
    QTest::newRow("noon") << R"("43200")" << 25569.5;
    QTest::newRow("before the epoch") << R"("-86400")" << 25568.0;
    // Only whole seconds are read. The failure value is 0.0 here, not the 2.0 of the other date
    // readers, so it cannot be mistaken for the epoch.
    QTest::newRow("fraction") << R"("86400.5")" << 0.0;
    QTest::newRow("abc") << R"("abc")" << 0.0;
    QTest::newRow("empty") << R"("")" << 0.0;
    QTest::newRow("missing") << "" << 0.0;
  }
  void unixSeconds() {
    QFETCH(QString, literal);
    QFETCH(double, expected);
    QCOMPARE(JsonUnixToDateTime(objWith(literal), kV), expected);
  }

  // ---- containers that are no object ----

  void nonObjectContainersGiveDefaults() {
    for (const TJSON &obj : nonObjects()) {
      const QString what = Json::Dump(obj);
      VString s = QStringLiteral("old");
      JsonToVString(obj, kV, s);
      QVERIFY2(s.IsNull(), qPrintable(what));
      // Here the result is unset, although a missing key in a real object gives "[]". The default
      // container text needs an object to be missing from.
      JsonArrayToVString(obj, kV, s);
      QVERIFY2(s.IsNull(), qPrintable(what));
      JsonObjectToVString(obj, kV, s);
      QVERIFY2(s.IsNull(), qPrintable(what));
      JsonToVStringDecrypted(obj, kV, s);
      QVERIFY2(s.IsNull(), qPrintable(what));
      VInteger i = 1;
      JsonToVInteger(obj, kV, i);
      QVERIFY(i.IsNull());
      VDouble d = 1.0;
      JsonToVDouble(obj, kV, d);
      QVERIFY(d.IsNull());
      JsonToVDoubleNZ(obj, kV, d);
      QVERIFY(d.IsNull());
      VDate dt = TDate(5.0);
      JsonToVDate(obj, kV, dt);
      QVERIFY(dt.IsNull());
      QVariant v = 1;
      JsonToVariantFloat(obj, kV, v);
      QVERIFY(!v.isValid());
      // Made valid again before each reader; otherwise the invalid result of the one before would
      // pass for this one's.
      v = 1;
      JsonToVariantStr(obj, kV, v);
      QVERIFY(!v.isValid());
      v = 1;
      JsonToVariantInt(obj, kV, v);
      QVERIFY(!v.isValid());
      v = 1;
      JsonToVariantDate(obj, kV, v);
      QVERIFY(!v.isValid());
      QCOMPARE(JsonToText(obj, kV), QString());
      QCOMPARE(JsonToInt(obj, kV), -1);
      QCOMPARE(JsonToFloat(obj, kV), -1.0);
      QCOMPARE(JsonToFloatDef2(obj, kV), 2.0);
      QCOMPARE(JsonToBool(obj, kV), false);
      QCOMPARE(JsonToDate(obj, kV), k1900);
      QCOMPARE(JsonToDateYMD(obj, kV), k1900);
      QCOMPARE(JsonUnixToDateTime(obj, kV), 0.0);
    }
    // No reader logged anything for these containers, the deciphering one and the year-month-day
    // one included.
    QVERIFY(logLines().isEmpty());
  }

  // ---- deciphering ----

  void decryptedWithTheServerDayKey() {
    const QString dayKey = Base64Key::make(QByteArrayLiteral("day-key-0123456789"));
    QString cipher;
    QCOMPARE(RC4EncryptTextRC(QStringLiteral("Проектирование"), dayKey, cipher), rOk);
    // The lambda holds its own copy of the key, so the provider stays usable whatever happens to
    // the local variable.
    SetServerDayKeyProvider([dayKey] { return dayKey; });
    TJSON obj = TJSON::object();
    // JSON strings are stored as UTF-8, hence toStdString. The cipher is ASCII-clean only if it is
    // text, so the readers get the form they would meet in a parsed message.
    obj["NAME"] = cipher.toStdString();
    VString s;
    JsonToVStringDecrypted(obj, QStringLiteral("NAME"), s);
    QVERIFY(!s.IsNull());
    QCOMPARE(s.VALUE, QStringLiteral("Проектирование"));
    QVERIFY(logLines().isEmpty());
  }

  // Three ways to fail, one outcome: the value is unset and a single log text names the key and
  // the length of the cipher, but shows neither the cipher nor the day key.
  void undecipherableTextStaysUnsetAndIsLoggedWithoutSecrets_data() {
    QTest::addColumn<QString>("cipher");
    QTest::addColumn<bool>("withKey");
    // Deciphered under another key the bytes are no Base64 text of UTF-8.
    QString other;
    RC4EncryptTextRC(QStringLiteral("секретная строка"),
                     Base64Key::make(QByteArrayLiteral("another-key-98765")), other);
    QTest::newRow("other key") << other << true;
    QTest::newRow("not Base64") << QStringLiteral("%%%не-base64%%%") << true;
    // The cipher of the first row again, so the missing provider is the only difference between
    // the two.
    QTest::newRow("no key registered") << other << false;
  }
  void undecipherableTextStaysUnsetAndIsLoggedWithoutSecrets() {
    QFETCH(QString, cipher);
    QFETCH(bool, withKey);
    const QString dayKey = Base64Key::make(QByteArrayLiteral("day-key-0123456789"));
    if (withKey)
      SetServerDayKeyProvider([dayKey] { return dayKey; });
    TJSON obj = TJSON::object();
    obj["INF"] = cipher.toStdString();
    VString s = QStringLiteral("old");
    JsonToVStringDecrypted(obj, QStringLiteral("INF"), s);
    QVERIFY(s.IsNull());
    QCOMPARE(s.VALUE, QString());
    // The cipher unit reports failure with a marker text. It must not reach the caller as if it
    // were the deciphered value.
    QVERIFY(s.VALUE != kRC4DecryptError);

    const QString log = logLines().join('\n');
    QVERIFY2(log.contains(QStringLiteral("Ошибка расшифровки ключа INF")), qPrintable(log));
    // The length is logged so that a cut or empty transfer can be recognised without the content.
    QVERIFY2(log.contains(QString::number(cipher.size())), qPrintable(log));
    QVERIFY(!log.contains(cipher));
    QVERIFY(!log.contains(dayKey));
    // The line is saved at once.
    QFile saved(QDir(m_dir.path()).filePath(QStringLiteral("readers.log")));
    QVERIFY(saved.open(QIODevice::ReadOnly));
    QVERIFY(QString::fromUtf8(saved.readAll()).contains(QStringLiteral("Ошибка расшифровки")));
  }

  // With a key registered, an empty text and a missing key both give unset in silence. The failure
  // line is kept for texts that were there and could not be read.
  void nothingToDecipherIsNotAFailure() {
    SetServerDayKeyProvider([] { return QStringLiteral("a2V5"); });
    VString s = QStringLiteral("old");
    JsonToVStringDecrypted(objWith(R"("")"), kV, s);
    QVERIFY(s.IsNull());
    JsonToVStringDecrypted(objWith(""), kV, s);
    QVERIFY(s.IsNull());
    QVERIFY(logLines().isEmpty());
  }

  // ---- dataset readers over the in-memory table ----

  void fieldReaders_data() {
    // The field type travels through the table as an int and is cast back when the column is
    // added.
    QTest::addColumn<int>("kind");
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<bool>("stringSet");
    QTest::addColumn<QString>("string");
    QTest::addColumn<bool>("intSet");
    QTest::addColumn<int>("integer");
    QTest::addColumn<bool>("doubleSet");
    QTest::addColumn<double>("number");
    QTest::addColumn<bool>("dateSet");
    QTest::addColumn<double>("date");
    const auto I = int(TFieldType::Integer), F = int(TFieldType::Float),
               S = int(TFieldType::String), D = int(TFieldType::Date),
               DT = int(TFieldType::DateTime);
    const double march5 = dateOf(2021, 3, 5);
    // NULL: every reader gives its set default.
    QTest::newRow("NULL integer") << I << QVariant() << true << "" << true << 0 << true << 0.0
                                  << true << 0.0;
    QTest::newRow("NULL text") << S << QVariant() << true << "" << true << 0 << true << 0.0 << true
                               << 0.0;
    QTest::newRow("integer") << I << QVariant(12) << true << "12" << true << 12 << true << 12.0
                             << true << 12.0;
    // The text form uses a comma, and reading as an integer rounds instead of cutting off: 1.5
    // gives 2.
    QTest::newRow("float") << F << QVariant(1.5) << true << "1,5" << true << 2 << true << 1.5
                           << true << 1.5;
    // The text "12" converts to numbers but not to a date, although the integer 12 above is
    // accepted as day 12.
    QTest::newRow("text integer") << S << QVariant(QStringLiteral("12")) << true << "12" << true
                                  << 12 << true << 12.0 << false << 0.0;
    QTest::newRow("text abc") << S << QVariant(QStringLiteral("abc")) << true << "abc" << false << 0
                              << false << 0.0 << false << 0.0;
    QTest::newRow("blank text") << S << QVariant(QStringLiteral(" ")) << true << " " << false << 0
                                << false << 0.0 << false << 0.0;
    QTest::newRow("date") << D << QVariant(march5) << true << "05.03.2021" << true << int(march5)
                          << true << march5 << true << march5;
    // 05.03.2021 is day 44260, so noon is 44260.5 and the integer reader gives 44261. Rounding
    // halves to the even neighbour would give 44260, so this row pins rounding up.
    QTest::newRow("date and time")
        << DT << QVariant(march5 + 0.5) << true << "05.03.2021 12:00:00" << true << int(march5) + 1
        << true << march5 + 0.5 << true << march5 + 0.5;
  }
  void fieldReaders() {
    QFETCH(int, kind);
    QFETCH(QVariant, stored);
    TMemTable t;
    t.AddField(QStringLiteral("Col_A"), TFieldType(kind));
    t.Open();
    t.Append();
    // The column was added as Col_A. This name and the ones passed to the readers vary the case on
    // purpose, since the lookup must ignore it.
    t.FieldByName(QStringLiteral("COL_A")).SetValue(stored);
    t.Post();

    QFETCH(bool, stringSet);
    QFETCH(QString, string);
    VString s = QStringLiteral("old");
    FieldToVString(t, QStringLiteral("col_a"), s);
    QCOMPARE(!s.IsNull(), stringSet);
    if (stringSet)
      QCOMPARE(s.VALUE, string);

    QFETCH(bool, intSet);
    QFETCH(int, integer);
    VInteger i = 99;
    FieldToVInteger(t, QStringLiteral("COL_A"), i);
    QCOMPARE(!i.IsNull(), intSet);
    if (intSet)
      QCOMPARE(i.VALUE, integer);

    QFETCH(bool, doubleSet);
    QFETCH(double, number);
    VDouble d = 99.0;
    FieldToVDouble(t, QStringLiteral("Col_a"), d);
    QCOMPARE(!d.IsNull(), doubleSet);
    if (doubleSet)
      QCOMPARE(d.VALUE, number);

    QFETCH(bool, dateSet);
    QFETCH(double, date);
    VDate dt = TDate(99.0);
    FieldToVDate(t, QStringLiteral("col_A"), dt);
    QCOMPARE(!dt.IsNull(), dateSet);
    if (dateSet)
      QCOMPARE(dt.VALUE, date);
  }

  void absentColumnGivesUnset() {
    TMemTable t;
    t.AddField(QStringLiteral("ID"), TFieldType::Integer);
    t.Open();
    t.Append();
    t.FieldByName(QStringLiteral("ID")).SetAsInteger(5);
    t.Post();
    VString s = QStringLiteral("old");
    FieldToVString(t, QStringLiteral("NAME"), s);
    QVERIFY(s.IsNull());
    VInteger i = 1;
    FieldToVInteger(t, QStringLiteral("TAB"), i);
    QVERIFY(i.IsNull());
    QCOMPARE(i.VALUE, 0);
    VDouble d = 1.0;
    FieldToVDouble(t, QStringLiteral("PRICE"), d);
    QVERIFY(d.IsNull());
    VDate dt = TDate(5.0);
    FieldToVDate(t, QStringLiteral("DATE_B"), dt);
    QVERIFY(dt.IsNull());
    // An absent date column leaves 2.0 in VALUE, while a NULL in a present one gives a set 0.0.
    QCOMPARE(dt.VALUE, k1900);
  }

  // ---- a seeded run of random and truncated inputs ----

  void randomAndTruncatedInputs() {
    // A fixed seed makes each run produce the same inputs, so a reported round can be repeated.
    const quint32 seed = 20240531;
    QRandomGenerator rng(seed);
    // Raw strings stay out of QStringLiteral: moc does not read the pasted u-prefixed form.
    const QStringList samples = {
        QString::fromUtf8(R"({"v":"12,5","a":[1,"2",{"b":null}],"o":{"x":"2021-03-05"}})"),
        QString::fromUtf8(R"([5,"7","x",7.0,true,null,[3]])"),
        QString::fromUtf8(R"({"v":"05.03.2021","w":"86400","n":-1e308,"s":"\u0416\ud800"})"),
        QString::fromUtf8(R"({"v":"Объект","PERMISS_VIEW":"[3,7]"})"),
    };
    // Mostly characters with a meaning in JSON, numbers or dates, plus a few Cyrillic letters, so
    // that random texts come near valid input more often than arbitrary ones would.
    const QString alphabet = QStringLiteral("{}[]\",:.-+eE0123456789 truefalsnl\\/уЖё\t");
    const QString dayKey = Base64Key::make(QByteArrayLiteral("day-key-0123456789"));
    SetServerDayKeyProvider([dayKey] { return dayKey; });
    const QStringList keys = {kV,
                              QStringLiteral("a"),
                              QStringLiteral("o"),
                              QStringLiteral("w"),
                              QStringLiteral("n"),
                              QStringLiteral("s")};

    for (int round = 0; round < 4000; ++round) {
      QString text;
      switch (round % 3) {
      case 0: { // a sample cut short
        const QString &sample = samples.at(rng.bounded(samples.size()));
        // The bound is exclusive, so size + 1 allows both the empty text and the whole sample.
        text = sample.left(rng.bounded(sample.size() + 1));
        break;
      }
      case 1: { // a sample with a few characters replaced
        text = samples.at(rng.bounded(samples.size()));
        // One to three replacements. They may hit the same position, so fewer characters can end
        // up changed.
        for (int k = rng.bounded(1, 4); k > 0; --k)
          text[rng.bounded(text.size())] = alphabet.at(rng.bounded(alphabet.size()));
        break;
      }
      default: // random characters
        // Zero to 39 characters, so the empty text occurs here too.
        for (int k = rng.bounded(0, 40); k > 0; --k)
          text += alphabet.at(rng.bounded(alphabet.size()));
        break;
      }
      const QString context =
          QStringLiteral("seed %1, round %2, input %3").arg(seed).arg(round).arg(text);

      // Every failed decipher saves the log to disk: a log is attached on some rounds only, and
      // kept short, so the run stays quick.
      m_log->Cleare();
      // Rounds 0, 200 and so on up to 3800, that is 20 of the 4000, run with a log. The others
      // cover the readers with none registered.
      SetAppLog(round % 200 == 0 ? m_log.get() : nullptr);
      TJSON parsed; // stays null when the text is not JSON
      const bool isJson = Json::Parse(text, parsed);
      // The raw text is also put in as a string under "v". That way the value parsers see every
      // input, even one that is not JSON and leaves "parsed" null.
      TJSON wrapped = TJSON::object();
      wrapped["v"] = text.toStdString();
      for (const TJSON *obj : {&parsed, &wrapped}) {
        for (const QString &key : keys) {
          try {
            VString s;
            JsonToVString(*obj, key, s);
            QVERIFY2(s.IsNull() || !s.VALUE.isEmpty(), qPrintable(context));
            JsonArrayToVString(*obj, key, s);
            QVERIFY2(s.IsNull() || s.VALUE.startsWith(u'['), qPrintable(context));
            JsonObjectToVString(*obj, key, s);
            QVERIFY2(s.IsNull() || s.VALUE.startsWith(u'{'), qPrintable(context));
            JsonToVStringDecrypted(*obj, key, s);
            VInteger i;
            JsonToVInteger(*obj, key, i);
            QVERIFY2(!i.IsNull() || i.VALUE == 0, qPrintable(context));
            VDouble d;
            JsonToVDouble(*obj, key, d);
            // Finite is required because a damaged exponent can go beyond the range of a double.
            // Such a number must be unset, not infinite.
            QVERIFY2(!d.IsNull() ? std::isfinite(d.VALUE) : d.VALUE == 0.0, qPrintable(context));
            JsonToVDoubleNZ(*obj, key, d);
            QVERIFY2(d.IsNull() || d.VALUE != 0.0, qPrintable(context));
            VDate dt;
            JsonToVDate(*obj, key, dt);
            QVERIFY2(!dt.IsNull() || dt.VALUE == k1900, qPrintable(context));
            QVariant v;
            JsonToVariantFloat(*obj, key, v);
            JsonToVariantStr(*obj, key, v);
            JsonToVariantInt(*obj, key, v);
            JsonToVariantDate(*obj, key, v);
            // Looks at the date reader's result, the last of the four written to the variant. The
            // three before it are only required not to raise.
            QVERIFY2(!v.isValid() || v.toDateTime().isValid(), qPrintable(context));
            JsonToText(*obj, key);
            JsonToInt(*obj, key);
            const double f = JsonToFloat(*obj, key);
            QVERIFY2(std::isfinite(f), qPrintable(context));
            JsonToFloatDef2(*obj, key);
            JsonToBool(*obj, key);
            JsonToDate(*obj, key);
            JsonToDateYMD(*obj, key);
            JsonUnixToDateTime(*obj, key);
          } catch (const std::exception &e) {
            QFAIL(qPrintable(context + QStringLiteral(": a reader raised ") + e.what()));
          }
        }
      }

      // Permission helpers: the text forms never raise on adding, and raise only the
      // conversion error where the lists say so.
      try {
        // Adding has to succeed for any text at all, and what comes back must be an array that
        // holds the new id.
        const QString added = PermAddToStr(text, 7);
        TJSON list;
        QVERIFY2(Json::Parse(added, list) && list.is_array() && PermExist(list, 7),
                 qPrintable(context));
      } catch (const std::exception &e) {
        QFAIL(qPrintable(context + QStringLiteral(": PermAddToStr raised ") + e.what()));
      }
      // JSON of another kind, such as {"v":1} or 5. A text that is not JSON does not count, and
      // the lists accept it without an error.
      const bool otherKind = isJson && !parsed.is_array();
      try {
        IdInJsonArray(7, text);
        TPermissions p;
        p.Init(text, QString());
        // Reached only when neither call raised, so the text must have been an array or no JSON.
        // Any other exception type is not caught here and fails the test.
        QVERIFY2(!otherKind, qPrintable(context));
      } catch (const InvalidConversionError &) {
        QVERIFY2(otherKind, qPrintable(context));
      }
      try {
        const QString removed = PermRemoveFromStr(text, 7);
        TJSON list;
        QVERIFY2(Json::Parse(removed, list) && list.is_array(), qPrintable(context));
      } catch (const InvalidConversionError &) {
        // The reverse of the rule above: removal may raise only for a text that did parse as an
        // array. For everything else it has to return an array.
        QVERIFY2(parsed.is_array(), qPrintable(context));
      }
    }
  }
};

// No widgets are used, so the main without a GUI is enough. The moc file is included after it
// because the Q_OBJECT class is declared in this source file and not in a header.
TESVAR_TEST_GUILESS_MAIN(tst_UJsonReaders)
#include "tst_UJsonReaders.moc"
