// labels: unit
#include "TestFixtures.h"
#include "TextFormat.h"

#include <QLocale>
#include <QTest>

#include <charconv>
#include <clocale>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>

using namespace TextFormat;

namespace {
// Separates groups of digits in formatted numbers. Being a QString, it also turns the joined
// literals in the tables into QString.
const QString NBSP(QChar(0x00A0));

// Exact double comparison: QCOMPARE on doubles is fuzzy.
bool same(double a, double b) {
  // NaN is unequal even to itself, so it has to be settled before the comparison below.
  if (std::isnan(a) || std::isnan(b))
    return std::isnan(a) && std::isnan(b);
  // 0.0 == -0.0 holds, so the sign bit is compared as well; readers are checked for the sign of
  // zero through this.
  return a == b && std::signbit(a) == std::signbit(b);
}

// Another name for the fixture function, with the arguments in the order year, month, day:
// serialOf(2021, 3, 5) is 05.03.2021.
constexpr auto &serialOf = TestFixtures::dateOf;
} // namespace

class tst_TextFormat : public QObject {
  Q_OBJECT

private slots:
  void generalText_data();
  void generalText();
  void generalTextAgreesWithRounding();
  void generalTextOfStoredAmounts();
  void fixedText_data();
  void fixedText();
  void formatFloat_data();
  void formatFloat();
  void paddedNumber_data();
  void paddedNumber();
  void toDouble_data();
  void toDouble();
  void toDoubleGrouped_data();
  void toDoubleGrouped();
  void toInt_data();
  void toInt();
  void plainReaders_data();
  void plainReaders();
  void plainReadersAgreeWithStrictOnes();
  void encodeDate_data();
  void encodeDate();
  void decodeTimes_data();
  void decodeTimes();
  void decodeRefusesOutsideCalendar_data();
  void decodeRefusesOutsideCalendar();
  void dateTexts();
  void parseDateTexts_data();
  void parseDateTexts();
  void readDateAt_data();
  void readDateAt();
  void readDateTimeAt_data();
  void readDateTimeAt();
  void readDateText_data();
  void readDateText();
  void dateTimeText_data();
  void dateTimeText();
  void digitsInRange_data();
  void digitsInRange();
  void numberTypes_data();
  void numberTypes();
  void qtConversions();
  void todayAndNow();
  void processLocaleDoesNotMatter();
};

void tst_TextFormat::generalText_data() {
  QTest::addColumn<double>("value");
  QTest::addColumn<QString>("text");
  const double inf = std::numeric_limits<double>::infinity();
  // The sum is 0.30000000000000004 as a double; rounding to 15 significant digits removes the
  // tail.
  QTest::newRow("0.1 + 0.2") << 0.1 + 0.2 << "0,3";
  QTest::newRow("1/3") << 1.0 / 3 << "0,333333333333333";
  QTest::newRow("2/3 rounds the 15th digit") << 2.0 / 3 << "0,666666666666667";
  QTest::newRow("100") << 100.0 << "100";
  QTest::newRow("-2.5") << -2.5 << "-2,5";
  QTest::newRow("zero") << 0.0 << "0";
  // The sign of zero is dropped in the text, unlike in the readers, which keep it.
  QTest::newRow("negative zero") << -0.0 << "0";
  QTest::newRow("1234567.891") << 1234567.891 << "1234567,891";
  // Values below 0,00001 switch to the exponent form, written without padding zeros; a positive
  // exponent gets no plus.
  QTest::newRow("1E-6") << 1e-6 << "1E-6";
  QTest::newRow("-1E-7") << -1e-7 << "-1E-7";
  QTest::newRow("1,5E20") << 1.5e20 << "1,5E20";
  QTest::newRow("0,00001 still fixed") << 0.00001 << "0,00001";
  QTest::newRow("just below 0,00001") << 0.0000099 << "9,9E-6";
  QTest::newRow("rounds up into 0,00001") << 9.9999999999999999e-6 << "0,00001";
  QTest::newRow("0,0001") << 0.0001 << "0,0001";
  // Fifteen integer digits are the most that stay in fixed form; the next row has one more and
  // turns to 1E15.
  QTest::newRow("15 integer digits") << 999999999999999.0 << "999999999999999";
  QTest::newRow("16 integer digits") << 1e15 << "1E15";
  QTest::newRow("rounds to 16 integer digits") << 9999999999999999.0 << "1E16";
  // An exact tie at the 15th digit rounds away from zero, as every other rounding does.
  QTest::newRow("exact tie rounds away") << 8263228223240145.0 << "8,26322822324015E15";
  QTest::newRow("exact negative tie") << -8263228223240145.0 << "-8,26322822324015E15";
  // Here ...13 followed by 5 becomes ...14 under either tie rule. Only the value ending in 145
  // tells them apart: away from zero gives 15, to even would give 14.
  QTest::newRow("exact tie, odd digit") << 8263228223240135.0 << "8,26322822324014E15";
  // Its shortest text ends in 5, but the value lies just below the tie.
  QTest::newRow("just below a tie") << 0.1234567890123455 << "0,123456789012345";
  QTest::newRow("long mantissa") << 123456789012345678.0 << "1,23456789012346E17";
  QTest::newRow("huge") << 1e308 << "1E308";
  // The digits come from the exact value, 4.940656458412465..., and not from its shortest text,
  // which would be 5E-324.
  QTest::newRow("smallest subnormal") << 4.9406564584124654e-324 << "4,94065645841247E-324";
  QTest::newRow("NaN") << std::numeric_limits<double>::quiet_NaN() << "NAN";
  QTest::newRow("inf") << inf << "INF";
  QTest::newRow("-inf") << -inf << "-INF";
}

void tst_TextFormat::generalText() {
  QFETCH(double, value);
  QFETCH(QString, text);
  QCOMPARE(TextFormat::generalText(value), text);
}

namespace {
// A number text taken apart: its significant digits (no leading or trailing zeros) and the
// power of ten of its first digit. Reads both our texts ("1234,5", "1,5E20") and C's ("1.5e+20").
struct TDigits {
  bool negative = false;
  QString digits;
  // 1234,5 has 3 here and 0,05 has -2, wherever the text puts its point.
  int exponent = 0;
  bool operator==(const TDigits &) const = default;
};

// Brings both notations to one form. "1,5E20" gives the digits 15 and exponent 20; "0,00012" gives
// the digits 12 and exponent -4.
TDigits takeApart(QString text) {
  TDigits d;
  if (text.startsWith(u'-')) {
    d.negative = true;
    text.remove(0, 1);
  }
  int exp = 0;
  const qsizetype e = text.indexOf(u'e', 0, Qt::CaseInsensitive);
  if (e >= 0) {
    // Reads C's "+20" as well as the "20" of our own texts.
    exp = text.mid(e + 1).toInt();
    text.truncate(e);
  }
  text.replace(u',', u'.');
  // A text without a point is all integer digits, so the point is taken to stand at its end.
  qsizetype point = text.indexOf(u'.');
  if (point < 0)
    point = text.size();
  QString digits = text;
  digits.remove(u'.');
  qsizetype lead = 0;
  while (lead < digits.size() && digits[lead] == u'0')
    ++lead;
  // point - lead - 1 is the power of the first significant digit. For "0,00012" the point is at 1
  // and four zeros lead, so 1 - 4 - 1 = -4.
  d.exponent = exp + int(point - lead) - 1;
  d.digits = digits.mid(lead);
  // Without this, "100" and "1E2" would compare as different numbers.
  while (d.digits.endsWith(u'0'))
    d.digits.chop(1);
  return d;
}

// The value's exact decimal text rounded to `keep` significant digits, half away from zero.
TDigits roundedAwayFromZero(double v, int keep) {
  // Room for 767 digits with sign, point and exponent. The precision of 766 counts the digits
  // after the point, and one more stands before it.
  char exact[800];
  const auto end =
      std::to_chars(exact, exact + sizeof exact, v, std::chars_format::scientific, 766);
  TDigits d = takeApart(QString::fromLatin1(exact, end.ptr - exact));
  // takeApart has removed trailing zeros, so a text this short is already exact and needs no
  // rounding.
  if (d.digits.size() <= keep)
    return d;
  // One digit is enough to decide, because the text is exact: 5 or more means at least half, and
  // an exact half goes away from zero too.
  const bool up = d.digits[keep] >= u'5';
  d.digits.truncate(keep);
  if (up) {
    // The carry runs left through the nines. With keep = 3, "9996" is cut to "999", turns into
    // "000", gains a 1 in front and a higher exponent, and ends as "1" once the zeros are removed.
    int i = keep - 1;
    while (i >= 0 && d.digits[i] == u'9')
      d.digits[i--] = u'0';
    if (i < 0) {
      d.digits.prepend(u'1');
      ++d.exponent;
    } else {
      d.digits[i] = QChar(d.digits[i].unicode() + 1);
    }
  }
  while (d.digits.endsWith(u'0'))
    d.digits.chop(1);
  return d;
}
} // namespace

// Every value gives the digits of its rounding to 15 significant digits: values read from short
// decimal texts (the estimate's), values of every magnitude and random bit patterns, the edges
// of the normal range. The yardstick is the rounding itself, done here on the value's exact
// decimal text (every double has one of at most 767 significant digits), half away from zero:
// std::to_chars would settle an exact tie to even.
void tst_TextFormat::generalTextAgreesWithRounding() {
  // A fixed seed gives the same sequence on each run, so a failing value can be met again.
  std::mt19937_64 random(2026);
  // Among these, 999999999999999.4 has to stay at fifteen nines, while 999999999999999.5 is an
  // exact tie and carries over to 1E15.
  QList<double> values = {std::numeric_limits<double>::min(),
                          std::numeric_limits<double>::max(),
                          std::nextafter(std::numeric_limits<double>::min(), 1.0),
                          0.1,
                          999999999999999.4,
                          999999999999999.5,
                          0.30000000000000004,
                          123456789012345.67,
                          9.999999999999995e-5};
  // Up to 17 digits, so that some texts carry more than the 15 that are kept and really need
  // rounding.
  std::uniform_int_distribution<int> digitCount(1, 17), exponent(-30, 30);
  for (int i = 0; i < 20000; ++i) {
    // The first digit is 1 to 9, never 0, so the mantissa has as many significant places as were
    // drawn; the loop adds the remaining k - 1.
    QString mantissa = QString::number(random() % 9 + 1);
    for (int k = digitCount(random); k > 1; --k)
      mantissa += QString::number(random() % 10);
    values << QStringLiteral("%1e%2").arg(mantissa).arg(exponent(random)).toDouble();
    double bits = 0;
    // Random bits can also spell NaN, infinity, zero or a subnormal; those are drawn again, since
    // this test stays in the normal range.
    do {
      const quint64 pattern = random();
      std::memcpy(&bits, &pattern, sizeof bits);
    } while (!std::isnormal(bits));
    values << bits;
  }
  for (const double v : values) {
    const TDigits ours = takeApart(TextFormat::generalText(v));
    const TDigits yardstick = roundedAwayFromZero(v, 15);
    // The defaulted comparison covers sign, digits and exponent, so a text with the right digits
    // but a shifted comma still fails.
    if (!(ours == yardstick))
      QFAIL(qPrintable(QStringLiteral("%1: %2 against %3E%4")
                           .arg(QString::number(v, 'g', 17), TextFormat::generalText(v),
                                yardstick.digits)
                           .arg(yardstick.exponent)));
  }
}

// Amounts of a few decimals take a quicker way to their text than other values: both ways must
// give the same text, on and around the edges of the quick one.
void tst_TextFormat::generalTextOfStoredAmounts() {
  std::mt19937_64 random(18);
  QList<double> values = {1e-5,       9.5e-6,          1.05e-5,       0.1 + 0.2, 999999999.999999,
                          1e9,        std::nextafter(1e9, 0.0), 123456789.123456, 0.000015,
                          1234567.89, 100.0,           -0.01,         -999999999.5, 5e-7};
  // Indexed by the number of decimals, so the distribution below must stay within 0 to 7.
  const double powers[] = {1, 10, 100, 1e3, 1e4, 1e5, 1e6, 1e7};
  std::uniform_int_distribution<int> decimals(0, 7);
  std::uniform_int_distribution<long long> mantissa(0, 999999999999999LL);
  for (int i = 0; i < 200000; ++i) {
    const int k = decimals(random);
    // The remainder keeps the value below 1e9. With k = 2 it is under 1e11 hundredths, at most
    // 999999999.99; with k = 7 the divisor exceeds each mantissa drawn, and the value stays below
    // 1e8.
    double v = double(mantissa(random) % (long long)(1e9 * powers[k])) / powers[k];
    if (i % 3 == 0)
      v = -v;
    // The neighbouring double is one step away from a short decimal. It must not be mistaken for
    // the amount in a way that changes the text.
    values << v << std::nextafter(v, 1e300);
    // Results of the price chain: products of amounts rounded to two decimals and not.
    values << std::round(v * 1.2 * 100) / 100 << v * 1.2;
  }
  for (const double v : values) {
    const QString quick = TextFormat::generalText(v);
    // Naming the 15 digits outright must give the same text as leaving them out; this call is the
    // yardstick for the other two.
    const QString slow = TextFormat::generalText(v, 15);
    if (quick != slow)
      QFAIL(qPrintable(QStringLiteral("%1: %2 against %3")
                           .arg(QString::number(v, 'g', 17), quick, slow)));
    // The UTF-8 variant is held to the same yardstick, so the two kinds of text can't drift apart.
    if (QString::fromStdString(TextFormat::generalTextUtf8(v)) != slow)
      QFAIL(qPrintable(QStringLiteral("UTF-8 text of %1").arg(QString::number(v, 'g', 17))));
  }
  // Infinity is not among the values above, so the UTF-8 variant is asked for it separately.
  QCOMPARE(QString::fromStdString(TextFormat::generalTextUtf8(-std::numeric_limits<double>::infinity())),
           QStringLiteral("-INF"));
}

void tst_TextFormat::fixedText_data() {
  QTest::addColumn<int>("digits");
  QTest::addColumn<double>("value");
  QTest::addColumn<QString>("text");
  // The rounding of the calculation: 16 significant digits first, then half away from zero.
  QTest::newRow("1234567.891, 2") << 2 << 1234567.891 << "1234567,89";
  // 1640.625 is exact in binary, so this is a true tie: rounding to even would give 1640,62.
  QTest::newRow("1640.625, 2") << 2 << 1640.625 << "1640,63";
  // The double lies just below 2.675. At 16 digits it reads 2,675000000000000, and the tie then
  // goes up; rounding the exact value would give 2,67.
  QTest::newRow("2.675, 2") << 2 << 2.675 << "2,68";
  QTest::newRow("1.005, 2") << 2 << 1.005 << "1,01";
  QTest::newRow("-2.675, 2") << 2 << -2.675 << "-2,68";
  QTest::newRow("0.0005, 3") << 3 << 0.0005 << "0,001";
  QTest::newRow("1/3, 6") << 6 << 1.0 / 3 << "0,333333";
  QTest::newRow("123456.785, 2") << 2 << 123456.785 << "123456,79";
  QTest::newRow("9.9951 carries") << 2 << 9.9951 << "10,00";
  // 9.995 is 9,994999999999999|2 at 16 digits: the 16-digit text, not the 15-digit one, rules.
  QTest::newRow("9.995 stays below") << 2 << 9.995 << "9,99";
  // The carry passes through the decimals and the integer part, which grows by a digit.
  QTest::newRow("999.9995 carries twice") << 3 << 999.9995 << "1000,000";
  // All kept digits are zero here, so the rounding has to create the last one from nothing.
  QTest::newRow("0.005 from no digit") << 2 << 0.005 << "0,01";
  // Only one rounding to the wanted places may happen: going through 0,005 first would wrongly
  // give 0,01.
  QTest::newRow("0.0049") << 2 << 0.0049 << "0,00";
  QTest::newRow("2.5, 0") << 0 << 2.5 << "3";
  QTest::newRow("-2.5, 0") << 0 << -2.5 << "-3";
  QTest::newRow("0.4, 0") << 0 << 0.4 << "0";
  // The sign has to be decided after rounding, or the text would be -0,00.
  QTest::newRow("-0.001 loses its sign") << 2 << -0.001 << "0,00";
  QTest::newRow("zero") << 2 << 0.0 << "0,00";
  QTest::newRow("tiny") << 4 << 1e-10 << "0,0000";
  QTest::newRow("negative digits are 0") << -1 << 2.5 << "3";
  // A request for 25 places gives 18. The places beyond the 16 significant digits are filled with
  // zeros, not with the binary tail of 0.1.
  QTest::newRow("digits capped at 18") << 25 << 0.1 << "0,100000000000000000";
  QTest::newRow("16 integer digits") << 2 << 9999999999999998.0 << "9999999999999998,00";
  // From 17 integer digits on, the wanted number of places is ignored and the general text is
  // used.
  QTest::newRow("17 integer digits: general") << 2 << 1e16 << "1E16";
  QTest::newRow("huge negative") << 2 << -1.234e20 << "-1,234E20";
  QTest::newRow("NaN") << 2 << std::numeric_limits<double>::quiet_NaN() << "NAN";
}

void tst_TextFormat::fixedText() {
  QFETCH(int, digits);
  QFETCH(double, value);
  QFETCH(QString, text);
  QCOMPARE(TextFormat::fixedText(value, digits), text);
}

void tst_TextFormat::formatFloat_data() {
  QTest::addColumn<QString>("pattern");
  QTest::addColumn<double>("value");
  QTest::addColumn<QString>("text");
  // The patterns of the system.
  QTest::newRow("money") << ",0.00" << 1234567.891 << "1" + NBSP + "234" + NBSP + "567,89";
  QTest::newRow("money 2.5") << ",0.00" << 2.5 << "2,50";
  QTest::newRow("money 3") << ",0.00" << 3.0 << "3,00";
  QTest::newRow("money negative") << ",0.00" << -1234.5 << "-1" + NBSP + "234,50";
  QTest::newRow("money rounds half away") << ",0.00" << 2.675 << "2,68";
  QTest::newRow("money rounds as fixedText") << ",0.00" << 9.995 << "9,99";
  // Rounding comes before grouping: 999,995 first becomes 1000,00, and only then is the separator
  // set before the last three integer digits.
  QTest::newRow("money carries into a group") << ",0.00" << 999.995 << "1" + NBSP + "000,00";
  QTest::newRow("money -0.001 has no sign") << ",0.00" << -0.001 << "0,00";
  // A # after the point shows a digit only where one is needed, so 2.5 loses its second place; 3
  // in the next row loses the comma as well.
  QTest::newRow("norm 2.5") << ",0.##" << 2.5 << "2,5";
  QTest::newRow("norm 3") << ",0.##" << 3.0 << "3";
  QTest::newRow("norm 1234567.891")
      << ",0.##" << 1234567.891 << "1" + NBSP + "234" + NBSP + "567,89";
  QTest::newRow("index") << ",0.000000" << 1234567.891 << "1" + NBSP + "234" + NBSP + "567,891000";
  QTest::newRow("index 3") << ",0.000000" << 3.0 << "3,000000";
  // With # before the point, a zero integer part is left out altogether.
  QTest::newRow("#.0 0.5") << "#.0" << 0.5 << ",5";
  QTest::newRow("#.0 12.34") << "#.0" << 12.34 << "12,3";
  QTest::newRow("00 7") << "00" << 7.0 << "07";
  // The zeros set a minimum width; a longer number is never cut to fit the pattern.
  QTest::newRow("00 123") << "00" << 123.0 << "123";
  // The minus is not counted in the two digits.
  QTest::newRow("00 -5") << "00" << -5.0 << "-05";
  // Delphi's own table of examples, with the comma and the no-break space.
  QTest::newRow("0 1234") << "0" << 1234.0 << "1234";
  QTest::newRow("0 -1234") << "0" << -1234.0 << "-1234";
  QTest::newRow("0 0.5") << "0" << 0.5 << "1";
  QTest::newRow("0 0") << "0" << 0.0 << "0";
  QTest::newRow("0.00 0.5") << "0.00" << 0.5 << "0,50";
  QTest::newRow("#.## 1234") << "#.##" << 1234.0 << "1234";
  QTest::newRow("#.## 0.5") << "#.##" << 0.5 << ",5";
  // Nothing in the pattern demands a digit, so zero gives an empty text.
  QTest::newRow("#.## 0") << "#.##" << 0.0 << "";
  QTest::newRow("#,##0.00 1234") << "#,##0.00" << 1234.0 << "1" + NBSP + "234,00";
  QTest::newRow("#,##0.00 0.5") << "#,##0.00" << 0.5 << "0,50";
  // Sections are divided by semicolons: positive, negative, zero. The negative one brings its own
  // brackets, so no minus is added.
  QTest::newRow("negative section") << "#,##0.00;(#,##0.00)" << -1234.0 << "(1" + NBSP + "234,00)";
  // An empty negative section falls back to the first one, this time with the minus.
  QTest::newRow("empty negative section") << "0.00;;Zero" << -1.5 << "-1,50";
  // The third section serves zero; it has no placeholders, so its text comes out as it stands.
  QTest::newRow("zero section") << "#,##0.00;;Zero" << 0.0 << "Zero";
  QTest::newRow("E+00 1234") << "0.000E+00" << 1234.0 << "1,234E+03";
  QTest::newRow("E+00 -1234") << "0.000E+00" << -1234.0 << "-1,234E+03";
  // The pattern has one integer place, so the number is shifted to 5 and the exponent becomes -1,
  // padded to two digits.
  QTest::newRow("E+00 0.5") << "0.000E+00" << 0.5 << "5,000E-01";
  QTest::newRow("E+00 0") << "0.000E+00" << 0.0 << "0,000E+00";
  // E- writes a sign only for a negative exponent, where E+ writes it for both; compare 1,234E3
  // here with 5E-1 in the next row.
  QTest::newRow("E-0 1234") << "#.###E-0" << 1234.0 << "1,234E3";
  QTest::newRow("E-0 0.5") << "#.###E-0" << 0.5 << "5E-1";
  QTest::newRow("E-0 0") << "#.###E-0" << 0.0 << "0E0";
  // Literals and the less common shapes.
  QTest::newRow("quoted literal") << "0.00 'руб.'" << 2.5 << "2,50 руб.";
  QTest::newRow("double-quoted literal") << "\"№\"00" << 7.0 << "№07";
  // Digits fill the places from the right across the literal: 34 goes behind the dash and 12
  // before it.
  QTest::newRow("literal between digits") << "00-00" << 1234.0 << "12-34";
  // Without a place before the point the integer part is still printed in full.
  QTest::newRow("no integer placeholder") << ".00" << 12.5 << "12,50";
  QTest::newRow("empty pattern is general") << "" << 2.5 << "2,5";
  // The pattern is set aside for numbers this large, and the general text is returned.
  QTest::newRow("1E18 and above is general") << ",0.00" << 1e20 << "1E20";
  QTest::newRow("NaN") << ",0.00" << std::numeric_limits<double>::quiet_NaN() << "NAN";
}

void tst_TextFormat::formatFloat() {
  QFETCH(QString, pattern);
  QFETCH(double, value);
  QFETCH(QString, text);
  QCOMPARE(TextFormat::formatFloat(pattern, value), text);
}

void tst_TextFormat::paddedNumber_data() {
  QTest::addColumn<qint64>("value");
  QTest::addColumn<int>("minDigits");
  QTest::addColumn<QString>("text");
  QTest::newRow("7") << qint64(7) << 2 << "07";
  // The minus comes on top of the minimum of two digits.
  QTest::newRow("-5") << qint64(-5) << 2 << "-05";
  QTest::newRow("longer") << qint64(123) << 2 << "123";
  QTest::newRow("year") << qint64(21) << 4 << "0021";
  // The magnitude of this value does not fit into qint64, so simply negating it before writing the
  // digits would overflow.
  QTest::newRow("lowest") << std::numeric_limits<qint64>::min() << 2 << "-9223372036854775808";
}

void tst_TextFormat::paddedNumber() {
  QFETCH(qint64, value);
  QFETCH(int, minDigits);
  QFETCH(QString, text);
  QCOMPARE(TextFormat::paddedNumber(value, minDigits), text);
}

void tst_TextFormat::toDouble_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<bool>("ok");
  QTest::addColumn<double>("value");
  QTest::newRow("comma") << "1,5" << true << 1.5;
  QTest::newRow("blanks around") << "  1,5 " << true << 1.5;
  QTest::newRow("line break around") << "1,5\r\n" << true << 1.5;
  QTest::newRow("negative") << "-2,5" << true << -2.5;
  QTest::newRow("plus") << "+3" << true << 3.0;
  QTest::newRow("0,1 is the nearest double") << "0,1" << true << 0.1;
  QTest::newRow("exponent") << "1E5" << true << 1e5;
  QTest::newRow("exponent with comma and sign") << "1,5e-3" << true << 0.0015;
  QTest::newRow("exponent with plus") << "2,5E+02" << true << 250.0;
  QTest::newRow("general text of 1,5E20") << "1,5E20" << true << 1.5e20;
  QTest::newRow("no integer digits") << ",5" << true << 0.5;
  QTest::newRow("no decimal digits") << "5," << true << 5.0;
  // Too small a number is accepted as zero, whereas one too large, 1E400 below, is refused.
  QTest::newRow("underflow is 0") << "1E-400" << true << 0.0;
  // Digits past the precision of a double are read and rounded, not refused.
  QTest::newRow("long fraction") << "0,10000000000000000000000000001" << true << 0.1;
  QTest::newRow("many leading zeros") << "000000000000000000000012" << true << 12.0;
  QTest::newRow("big but finite") << "1,7976931348623157E308" << true
                                  << std::numeric_limits<double>::max();
  // Only the comma divides the decimals. Accepting a point as well would make grouped foreign
  // texts ambiguous.
  QTest::newRow("point") << "1.5" << false << 0.0;
  QTest::newRow("empty") << "" << false << 0.0;
  QTest::newRow("blanks only") << "   " << false << 0.0;
  QTest::newRow("garbage") << "abc" << false << 0.0;
  QTest::newRow("trailing garbage") << "1,5x" << false << 0.0;
  QTest::newRow("two commas") << "1,2,3" << false << 0.0;
  QTest::newRow("sign alone") << "-" << false << 0.0;
  QTest::newRow("two signs") << "--1" << false << 0.0;
  QTest::newRow("sign apart") << "- 1" << false << 0.0;
  QTest::newRow("exponent without digits") << "1E" << false << 0.0;
  QTest::newRow("exponent alone") << "E5" << false << 0.0;
  QTest::newRow("grouped") << "1 234,5" << false << 0.0;
  QTest::newRow("overflow") << "1E400" << false << 0.0;
  // generalText writes NAN and INF, but they are not read back: a successful read gives a finite
  // number.
  QTest::newRow("NAN") << "NAN" << false << 0.0;
  QTest::newRow("INF") << "INF" << false << 0.0;
  // Unicode counts this character as a decimal digit, so a check by QChar::isDigit would let it
  // through.
  QTest::newRow("fullwidth digit") << QString(QChar(0xFF11)) << false << 0.0;
}

void tst_TextFormat::toDouble() {
  QFETCH(QString, text);
  QFETCH(bool, ok);
  QFETCH(double, value);
  // Preset to the wrong answer, so a reader that forgets to set the flag is caught.
  bool actualOk = !ok;
  const double actual = TextFormat::toDouble(text, &actualOk);
  QCOMPARE(actualOk, ok);
  // The exact comparison also demands that a refused text returns plain zero, without a minus
  // sign.
  QVERIFY2(same(actual, value), qPrintable(QString::number(actual, 'g', 17)));
}

void tst_TextFormat::toDoubleGrouped_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<bool>("ok");
  QTest::addColumn<double>("value");
  QTest::newRow("blank") << "1 234,5" << true << 1234.5;
  QTest::newRow("no-break space") << "1" + NBSP + "234" + NBSP + "567,25" << true << 1234567.25;
  // The program's own grouped text, no-break spaces included, must read back to the same number.
  QTest::newRow("our own money text")
      << TextFormat::formatFloat(u",0.00", -9876543.21) << true << -9876543.21;
  QTest::newRow("ungrouped") << "1234,5" << true << 1234.5;
  // One separator may stand between digits, never two in a row.
  QTest::newRow("two blanks") << "1  234" << false << 0.0;
  // Groups are taken in the integer part only.
  QTest::newRow("blank after the comma") << "1,234 5" << false << 0.0;
  QTest::newRow("blank before the sign") << "- 1" << false << 0.0;
  QTest::newRow("point still refused") << "1 234.5" << false << 0.0;
}

void tst_TextFormat::toDoubleGrouped() {
  QFETCH(QString, text);
  QFETCH(bool, ok);
  QFETCH(double, value);
  bool actualOk = !ok;
  // Grouping has to be asked for; without this argument the same kind of text is refused, as the
  // row "grouped" above shows.
  const double actual = TextFormat::toDouble(text, &actualOk, Grouping::Accept);
  QCOMPARE(actualOk, ok);
  QVERIFY2(same(actual, value), qPrintable(QString::number(actual, 'g', 17)));
}

void tst_TextFormat::toInt_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<bool>("ok");
  QTest::addColumn<int>("value");
  QTest::newRow("12") << "12" << true << 12;
  QTest::newRow("blanks around") << " 12 " << true << 12;
  QTest::newRow("plus") << "+7" << true << 7;
  QTest::newRow("leading zeros") << "007" << true << 7;
  QTest::newRow("lowest") << "-2147483648" << true << std::numeric_limits<int>::min();
  QTest::newRow("highest") << "2147483647" << true << std::numeric_limits<int>::max();
  // One past the limit has to be refused, not wrapped round to the lowest value.
  QTest::newRow("above highest") << "2147483648" << false << 0;
  QTest::newRow("below lowest") << "-2147483649" << false << 0;
  // Twenty digits overflow even a 64-bit integer, so a check made only after reading into one
  // would come too late.
  QTest::newRow("far too long") << "99999999999999999999" << false << 0;
  QTest::newRow("empty") << "" << false << 0;
  QTest::newRow("sign alone") << "-" << false << 0;
  QTest::newRow("1a") << "1a" << false << 0;
  QTest::newRow("comma") << "1,0" << false << 0;
  QTest::newRow("point") << "1.0" << false << 0;
  QTest::newRow("hex 0x") << "0x1F" << false << 0;
  QTest::newRow("hex $") << "$1F" << false << 0;
  QTest::newRow("inner blank") << "1 000" << false << 0;
}

void tst_TextFormat::toInt() {
  QFETCH(QString, text);
  QFETCH(bool, ok);
  QFETCH(int, value);
  bool actualOk = !ok;
  // A refused text returns 0, which only the flag tells apart from a real "0".
  QCOMPARE(TextFormat::toInt(text, &actualOk), value);
  QCOMPARE(actualOk, ok);
}

void tst_TextFormat::plainReaders_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<bool>("quick"); // read by the quick readers (else left to the strict ones)
  QTest::newRow("amount") << "1234,56" << true;
  QTest::newRow("negative") << "-0,01" << true;
  // Has to give negative zero, as the strict reader does; the test compares the sign bit.
  QTest::newRow("minus zero") << "-0" << true;
  QTest::newRow("leading zeros") << "007,500" << true;
  // Nine digits and six make 15, the most the quick reader takes; an integer of 15 digits is still
  // exact in a double. The next row has 16.
  QTest::newRow("15 digits") << "123456789,012345" << true;
  QTest::newRow("16 digits") << "1234567890,123456" << false;
  QTest::newRow("fraction of 15") << "0,12345678901234" << true;
  // The strict reader accepts "1," and ",5", so leaving them to it loses nothing.
  QTest::newRow("comma last") << "1," << false;
  QTest::newRow("comma first") << ",5" << false;
  QTest::newRow("point") << "1.5" << false;
  QTest::newRow("plus") << "+1" << false;
  QTest::newRow("blank") << " 1" << false;
  QTest::newRow("exponent") << "1E5" << false;
  QTest::newRow("empty") << "" << false;
  QTest::newRow("minus alone") << "-" << false;
  QTest::newRow("two commas") << "1,2,3" << false;
  QTest::newRow("9 digit integer") << "-999999999" << true;
  QTest::newRow("10 digit integer") << "2147483647" << true;
}

// Whatever the quick readers take, they read as the strict ones do (the sign of zero included);
// whatever they leave, the strict ones still read.
void tst_TextFormat::plainReaders() {
  QFETCH(QString, text);
  QFETCH(bool, quick);
  const std::string utf8 = text.toStdString();
  double number = 42;
  QCOMPARE(TextFormat::readPlainNumber(utf8, &number), quick);
  bool ok = false;
  const double strict = TextFormat::toDouble(text, &ok);
  if (quick) {
    QVERIFY(ok);
    QVERIFY(same(number, strict));
  } else {
    // A text left to the strict reader must not touch the output, so the preset 42 is still there.
    QCOMPARE(number, 42.0);
  }
  int integer = 42;
  const int strictInt = TextFormat::toInt(text, &ok);
  if (TextFormat::readPlainInt(utf8, &integer)) {
    QVERIFY(ok);
    QCOMPARE(integer, strictInt);
    QVERIFY(!text.contains(u','));
  } else {
    QCOMPARE(integer, 42);
    // The integer reader may leave a plain number only for a comma or for more than nine digits.
    // The minus is subtracted from the length: "-999999999" has nine digits and must be read,
    // while "2147483647" has ten and may be left.
    QVERIFY(!quick || text.contains(u',') || text.size() - text.startsWith(u'-') > 9);
  }
}

void tst_TextFormat::plainReadersAgreeWithStrictOnes() {
  std::mt19937_64 random(2026);
  std::uniform_int_distribution<int> length(1, 17), comma(0, 17);
  for (int i = 0; i < 200000; ++i) {
    std::string text = random() % 4 == 0 ? "-" : "";
    const int n = length(random);
    const int at = comma(random);
    for (int k = 0; k < n; ++k) {
      // No comma is set at the front, and none at the end because k stays below n. A position of
      // 0, or one past the length, gives a whole number.
      if (k == at && k > 0)
        text.push_back(',');
      text.push_back(char('0' + random() % 10));
    }
    double quick = 0;
    // Texts of more than 15 digits turn up here and are skipped; which texts are taken is settled
    // by the table of plainReaders.
    if (!TextFormat::readPlainNumber(text, &quick))
      continue;
    bool ok = false;
    const double strict = TextFormat::toDouble(QString::fromStdString(text), &ok);
    if (!ok || !same(quick, strict))
      QFAIL(text.c_str());
  }
}

void tst_TextFormat::encodeDate_data() {
  QTest::addColumn<int>("year");
  QTest::addColumn<int>("month");
  QTest::addColumn<int>("day");
  QTest::addColumn<bool>("valid");
  QTest::addColumn<double>("serial");
  QTest::newRow("epoch") << 1899 << 12 << 30 << true << 0.0;
  // Day 0 is 30.12.1899, so the first day of 1900 is 2 and not 1.
  QTest::newRow("01.01.1900") << 1900 << 1 << 1 << true << 2.0;
  QTest::newRow("05.03.2021") << 2021 << 3 << 5 << true << 44260.0;
  QTest::newRow("29.02.2020") << 2020 << 2 << 29 << true << 43890.0;
  QTest::newRow("before the epoch") << 1899 << 12 << 29 << true << -1.0;
  QTest::newRow("first day") << 1 << 1 << 1 << true << -693593.0;
  QTest::newRow("last day") << 9999 << 12 << 31 << true << 2958465.0;
  QTest::newRow("29.02.2021") << 2021 << 2 << 29 << false << 0.0;
  QTest::newRow("31.02.2020") << 2020 << 2 << 31 << false << 0.0;
  // 1900 divides by 100 but not by 400, so it had no leap day.
  QTest::newRow("29.02.1900") << 1900 << 2 << 29 << false << 0.0;
  QTest::newRow("month 13") << 2020 << 13 << 1 << false << 0.0;
  QTest::newRow("month 0") << 2020 << 0 << 10 << false << 0.0;
  QTest::newRow("day 0") << 2020 << 1 << 0 << false << 0.0;
  // Years run from 1 to 9999; both neighbours of that range are refused.
  QTest::newRow("year 0") << 0 << 1 << 1 << false << 0.0;
  QTest::newRow("year 10000") << 10000 << 1 << 1 << false << 0.0;
  QTest::newRow("negative year") << -5 << 1 << 1 << false << 0.0;
}

void tst_TextFormat::encodeDate() {
  QFETCH(int, year);
  QFETCH(int, month);
  QFETCH(int, day);
  QFETCH(bool, valid);
  QFETCH(double, serial);
  QCOMPARE(isValidDate(year, month, day), valid);
  // A value that no row expects, so an output written despite a refusal is noticed.
  TDate actual = -12345;
  QCOMPARE(tryEncodeDate(year, month, day, &actual), valid);
  if (!valid) {
    QCOMPARE(actual, -12345.0);
    return;
  }
  QCOMPARE(actual, serial);
  // The way back must give the same parts, for days before the epoch as well.
  int y = 0, m = 0, d = 0;
  QVERIFY(decodeDate(actual, &y, &m, &d));
  QCOMPARE(y, year);
  QCOMPARE(m, month);
  QCOMPARE(d, day);
}

void tst_TextFormat::decodeTimes_data() {
  QTest::addColumn<double>("serial");
  QTest::addColumn<QString>("text");
  QTest::newRow("noon") << 44260.5 << "2021-03-05 12:00:00";
  // The whole part -1 is 29.12.1899, and the fraction counts forward from midnight without its
  // sign: a quarter is 06:00.
  QTest::newRow("a quarter before the epoch") << -1.25 << "1899-12-29 06:00:00";
  // The whole part is 0, so this is noon on the epoch day itself, the same moment as 0.5.
  QTest::newRow("half a day before the epoch") << -0.5 << "1899-12-30 12:00:00";
  // The serial is about 9 microseconds short of midnight. Rounding the time must carry into the
  // date rather than give 24:00:00.
  QTest::newRow("rounds to the next day") << 44260.9999999999 << "2021-03-06 00:00:00";
  QTest::newRow("one second") << 44260.0 + 1.0 / 86400 << "2021-03-05 00:00:01";
  QTest::newRow("last second") << 44260.0 + 86399.0 / 86400 << "2021-03-05 23:59:59";
}

void tst_TextFormat::decodeTimes() {
  QFETCH(double, serial);
  QFETCH(QString, text);
  QCOMPARE(isoDateTimeText(serial), text);
  // And back: the encoded parts give the serial to the millisecond.
  int y, mo, d, h, mi, s, ms;
  QVERIFY(decodeDateTime(serial, &y, &mo, &d, &h, &mi, &s, &ms));
  TDateTime again = 0;
  // Texts are compared instead of serials, because the encoded sum may differ from the original in
  // its last bits.
  QVERIFY(tryEncodeDateTime(y, mo, d, h, mi, s, ms, &again));
  QCOMPARE(isoDateTimeText(again), text);
}

void tst_TextFormat::decodeRefusesOutsideCalendar_data() {
  QTest::addColumn<double>("serial");
  QTest::newRow("NaN") << std::numeric_limits<double>::quiet_NaN();
  QTest::newRow("inf") << std::numeric_limits<double>::infinity();
  QTest::newRow("after 9999") << 2958466.0;
  // Within a fraction of a millisecond of midnight, so rounding reaches the year 10000. decodeDate
  // must refuse it too, although it returns no time.
  QTest::newRow("last second of 9999 rounding over") << 2958465.9999999995;
  QTest::newRow("before year 1") << -693594.0;
  QTest::newRow("huge") << 1e300;
}

void tst_TextFormat::decodeRefusesOutsideCalendar() {
  QFETCH(double, serial);
  int y = -1, m = -1, d = -1;
  QVERIFY(!decodeDate(serial, &y, &m, &d));
  // A refusal leaves the parts as they were; the texts below come back empty and the QDateTime
  // invalid.
  QCOMPARE(y, -1);
  QCOMPARE(dateText(serial), QString());
  QCOMPARE(isoDateText(serial), QString());
  QCOMPARE(isoDateTimeText(serial), QString());
  QVERIFY(!toQDateTime(serial).isValid());
}

void tst_TextFormat::dateTexts() {
  // Three quarters of a day don't round the date up: the time is simply left out.
  QCOMPARE(dateText(44260.75), QStringLiteral("05.03.2021"));
  QCOMPARE(isoDateText(44260.75), QStringLiteral("2021-03-05"));
  // The year is padded to four digits, so even an early date has the fixed width of ten
  // characters.
  QCOMPARE(dateText(serialOf(1, 1, 9)), QStringLiteral("09.01.0001"));
  QCOMPARE(isoDateText(serialOf(1, 1, 9)), QStringLiteral("0001-01-09"));
  QCOMPARE(dateText(2.0), QStringLiteral("01.01.1900"));
}

void tst_TextFormat::parseDateTexts_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<bool>("iso");
  QTest::addColumn<bool>("ok");
  QTest::addColumn<double>("serial");
  QTest::newRow("dmy") << "05.03.2021" << false << true << 44260.0;
  QTest::newRow("dmy leap day") << "29.02.2020" << false << true << 43890.0;
  QTest::newRow("dmy impossible") << "31.02.2020" << false << false << 0.0;
  QTest::newRow("dmy short parts") << "5.3.2021" << false << false << 0.0;
  QTest::newRow("dmy two-digit year") << "05.03.21" << false << false << 0.0;
  QTest::newRow("dmy other separator") << "05-03-2021" << false << false << 0.0;
  QTest::newRow("dmy with time") << "05.03.2021 10:00" << false << false << 0.0;
  QTest::newRow("dmy empty") << "" << false << false << 0.0;
  // This has the right length and separators, so only a check of each character for a digit
  // refuses it.
  QTest::newRow("dmy sign in a part") << "+5.03.2021" << false << false << 0.0;
  QTest::newRow("iso") << "2021-03-05" << true << true << 44260.0;
  QTest::newRow("iso impossible") << "2021-02-29" << true << false << 0.0;
  QTest::newRow("iso slashes") << "2021/03/05" << true << false << 0.0;
  QTest::newRow("iso year 0") << "0000-01-01" << true << false << 0.0;
  QTest::newRow("iso garbage") << "abcdefghij" << true << false << 0.0;
}

void tst_TextFormat::parseDateTexts() {
  QFETCH(QString, text);
  QFETCH(bool, iso);
  QFETCH(bool, ok);
  QFETCH(double, serial);
  TDate actual = -7;
  // Both parsers share one table; the column iso chooses between them, and each must leave the
  // preset alone when it refuses.
  QCOMPARE(iso ? parseIsoDateText(text, &actual) : parseDateText(text, &actual), ok);
  QCOMPARE(actual, ok ? serial : -7.0);
}

// The people's texts by position (the text fields of the records, the date dialog's box) and the
// SQL texts by position (the JSON readers, the web answers).
void tst_TextFormat::readDateAt_data() {
  QTest::addColumn<bool>("ymd");
  QTest::addColumn<QString>("text");
  // Zero can stand for no date because no row uses 30.12.1899, whose serial it is.
  QTest::addColumn<double>("serial"); // 0: no date
  const double march5 = serialOf(2021, 3, 5);
  QTest::newRow("dmy") << false << "05.03.2021" << march5;
  QTest::newRow("dmy, separators play no part") << false << "05/03/2021" << march5;
  QTest::newRow("dmy, only ten characters count") << false << "05.03.2021 10:00" << march5;
  // A blank may take the place of a leading zero, which parseDateText would not accept.
  QTest::newRow("dmy, a blank in a place reads as blank") << false << " 5.03.2021" << march5;
  // One character less for the day shifts the rest out of place, so the text is refused instead of
  // being searched for its separators.
  QTest::newRow("dmy, positions are fixed") << false << "5.3.2021" << 0.0;
  QTest::newRow("dmy, places not yet typed") << false << "__.03.2021" << 0.0;
  QTest::newRow("dmy, impossible") << false << "31.02.2021" << 0.0;
  // By position the month would be "1-", which is no number, so the two orders are not mixed up.
  QTest::newRow("dmy, sql text") << false << "2021-03-05" << 0.0;
  QTest::newRow("dmy, empty") << false << "" << 0.0;
  QTest::newRow("ymd") << true << "2021-03-05" << march5;
  QTest::newRow("ymd, separators play no part") << true << "2021/03/05" << march5;
  QTest::newRow("ymd, only ten characters count") << true << "2021-03-05T10:00" << march5;
  QTest::newRow("ymd, unpadded") << true << "2021-3-5" << 0.0;
  QTest::newRow("ymd, people's text") << true << "05.03.2021" << 0.0;
  QTest::newRow("ymd, impossible") << true << "2021-02-29" << 0.0;
  QTest::newRow("ymd, truncated") << true << "2021-03-" << 0.0;
}

void tst_TextFormat::readDateAt() {
  QFETCH(bool, ymd);
  QFETCH(QString, text);
  QFETCH(double, serial);
  TDate actual = -7;
  const bool ok = TextFormat::readDateAt(
      text, ymd ? DatePositions::YearMonthDay : DatePositions::DayMonthYear, &actual);
  QCOMPARE(ok, serial != 0.0);
  QCOMPARE(actual, ok ? serial : -7.0);
}

void tst_TextFormat::readDateTimeAt_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<double>("serial"); // 0: refused
  QTest::newRow("full") << "2021-03-05 14:30:05"
                        << serialOf(2021, 3, 5) + (14 * 3600 + 30 * 60 + 5) / 86400.0;
  // Before the epoch the time has to be subtracted from the day: -1 - 0.25, not -1 + 0.25.
  QTest::newRow("before 1900") << "1899-12-29 06:00:00" << -1.25;
  // The time is required here; a bare date is left to readDateAt.
  QTest::newRow("date only") << "2021-03-05" << 0.0;
  QTest::newRow("no seconds") << "2021-03-05 14:30" << 0.0;
  QTest::newRow("time part no number") << "2021-03-05 xx:30:05" << 0.0;
  QTest::newRow("hour 24") << "2021-03-05 24:00:00" << 0.0;
  QTest::newRow("impossible date") << "2021-02-30 10:00:00" << 0.0;
  QTest::newRow("empty") << "" << 0.0;
}

void tst_TextFormat::readDateTimeAt() {
  QFETCH(QString, text);
  QFETCH(double, serial);
  TDateTime actual = -7;
  const bool ok = TextFormat::readDateTimeAt(text, DatePositions::YearMonthDay, &actual);
  QCOMPARE(ok, serial != 0.0);
  // Compared to the last bit, so the reader has to arrive at the same double as the sum in the
  // table.
  QVERIFY(same(actual, ok ? serial : -7.0));
}

// One reader, three forms: the table cells (ShortDateTime), the JSON readers' last attempt
// (ShortDate) and the variant texts (Stored). Each row is a text one of them is given.
void tst_TextFormat::readDateText_data() {
  QTest::addColumn<int>("form");
  QTest::addColumn<QString>("text");
  QTest::addColumn<double>("serial"); // 0: refused
  const int shortDate = int(DateTextForm::ShortDate);
  const int cell = int(DateTextForm::ShortDateTime);
  const int stored = int(DateTextForm::Stored);
  const double march5 = serialOf(2021, 3, 5);
  // 9:05:07 is 32707 seconds, divided by the 86400 of a day.
  const double at905 = march5 + (9 * 3600 + 5 * 60 + 7) / 86400.0;
  const double at1015 = march5 + (10 * 3600 + 15 * 60) / 86400.0;

  QTest::newRow("cell: padded") << cell << "05.03.2021" << march5;
  QTest::newRow("cell: unpadded with time") << cell << "5.3.2021 9:05:07" << at905;
  QTest::newRow("cell: time without seconds") << cell << "05.03.2021 10:15" << at1015;
  QTest::newRow("cell: blanks around and before the time")
      << cell << " 05.03.2021 \t 10:15 " << at1015;
  // A cell needs four digits for the year, while ShortDate below reads the same two digits as
  // 2021.
  QTest::newRow("cell: two-digit year") << cell << "5.3.21" << 0.0;
  QTest::newRow("cell: sql text") << cell << "2021-03-05" << 0.0;
  QTest::newRow("cell: impossible") << cell << "30.02.2021" << 0.0;
  QTest::newRow("cell: hour 24") << cell << "05.03.2021 24:00" << 0.0;
  // An hour may have one digit, as 9:05:07 above, but minutes need two.
  QTest::newRow("cell: one-digit minute") << cell << "05.03.2021 10:5" << 0.0;
  QTest::newRow("cell: time glued to the date") << cell << "05.03.202110:15" << 0.0;
  QTest::newRow("cell: trailing garbage") << cell << "05.03.2021x" << 0.0;

  QTest::newRow("short: unpadded") << shortDate << "5.3.2021" << march5;
  QTest::newRow("short: blanks, two-digit year") << shortDate << " 5.3.21 " << march5;
  // Only a two-digit year is moved into the present century; "021" has three digits and means the
  // year 21.
  QTest::newRow("short: three-digit year as it stands")
      << shortDate << "5.3.021" << serialOf(21, 3, 5);
  QTest::newRow("short: no year") << shortDate << "5.3" << 0.0;
  QTest::newRow("short: no time taken") << shortDate << "5.3.2021 10:00" << 0.0;
  QTest::newRow("short: sql text") << shortDate << "2021-03-05" << 0.0;
  QTest::newRow("short: three-digit day") << shortDate << "005.3.2021" << 0.0;
  QTest::newRow("short: sign") << shortDate << "+5.3.2021" << 0.0;

  QTest::newRow("stored: people's text") << stored << "05.03.2021" << march5;
  QTest::newRow("stored: people's text with time") << stored << "05.03.2021 10:15" << at1015;
  // Stored takes both orders, day first with points and year first with dashes, and both with or
  // without a time.
  QTest::newRow("stored: sql text with seconds") << stored << "2021-03-05 10:15:00" << at1015;
  QTest::newRow("stored: blanks around") << stored << " 2021-03-05 " << march5;
  // Stored is the strictest about padding: each part needs its full width, the hour included.
  QTest::newRow("stored: unpadded") << stored << "5.3.2021" << 0.0;
  QTest::newRow("stored: unpadded sql text") << stored << "2021-3-5" << 0.0;
  // Exactly one blank may divide date and time here, where a cell allows several and a tab.
  QTest::newRow("stored: two blanks before the time") << stored << "05.03.2021  10:15" << 0.0;
  QTest::newRow("stored: one-digit hour") << stored << "05.03.2021 9:15" << 0.0;
  QTest::newRow("stored: impossible") << stored << "31.02.2020" << 0.0;
  QTest::newRow("stored: garbage") << stored << "garbage" << 0.0;
  QTest::newRow("stored: empty") << stored << "" << 0.0;
}

void tst_TextFormat::readDateText() {
  QFETCH(int, form);
  QFETCH(QString, text);
  QFETCH(double, serial);
  TDateTime actual = -7;
  const bool ok = TextFormat::readDateText(text, DateTextForm(form), &actual);
  QCOMPARE(ok, serial != 0.0);
  QVERIFY2(same(actual, ok ? serial : -7.0), qPrintable(QString::number(actual, 'g', 17)));
}

// The windows' text of a moment (Full) and a table cell's (Short).
void tst_TextFormat::dateTimeText_data() {
  QTest::addColumn<double>("serial");
  QTest::addColumn<bool>("full");
  QTest::addColumn<QString>("text");
  const double march5 = serialOf(2021, 3, 5);
  const double at905 = march5 + (9 * 3600 + 5 * 60 + 7) / 86400.0;
  QTest::newRow("full") << at905 << true << "05.03.2021 09:05:07";
  // Only the hour loses its leading zero; minutes and seconds keep theirs.
  QTest::newRow("short: hour unpadded") << at905 << false << "05.03.2021 9:05:07";
  QTest::newRow("full at midnight") << march5 << true << "05.03.2021 00:00:00";
  // A time of exactly zero is left out of the short form, while the full form writes 00:00:00.
  QTest::newRow("short at midnight: the date alone") << march5 << false << "05.03.2021";
  // Three quarters of a second are cut off, not rounded up to 10:00:01.
  QTest::newRow("milliseconds dropped")
      << march5 + (10 * 3600 + 0.75) / 86400.0 << true << "05.03.2021 10:00:00";
  // The quarter second makes the time differ from zero, so the short form writes it although what
  // remains to be seen is 0:00:00.
  QTest::newRow("short with milliseconds only")
      << march5 + 0.25 / 86400.0 << false << "05.03.2021 0:00:00";
  QTest::newRow("before 1900") << -1.25 << true << "29.12.1899 06:00:00";
  QTest::newRow("outside the calendar") << 1e12 << true << "";
  QTest::newRow("NaN") << qQNaN() << false << "";
}

void tst_TextFormat::dateTimeText() {
  QFETCH(double, serial);
  QFETCH(bool, full);
  QFETCH(QString, text);
  QCOMPARE(TextFormat::dateTimeText(serial, full ? DateTimeForm::Full : DateTimeForm::Short), text);
}

// The settings' ports and positions, the identity's client id and the places of a date text.
void tst_TextFormat::digitsInRange_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<int>("lo");
  QTest::addColumn<int>("hi");
  QTest::addColumn<int>("value"); // -1: refused
  const int intMax = std::numeric_limits<int>::max();
  QTest::newRow("port") << "21" << 1 << 65535 << 21;
  QTest::newRow("port 0") << "0" << 1 << 65535 << -1;
  QTest::newRow("port too large") << "65536" << 1 << 65535 << -1;
  // Nine characters are the most that are taken, and leading zeros count: this passes, while the
  // same 21 in ten characters is refused. Nine digits fit into an int whatever they are.
  QTest::newRow("leading zeros") << "000000021" << 1 << 65535 << 21;
  QTest::newRow("ten characters") << "0000000021" << 1 << 65535 << -1;
  QTest::newRow("blank") << " 21" << 1 << 65535 << -1;
  QTest::newRow("sign") << "+21" << 1 << 65535 << -1;
  QTest::newRow("minus") << "-5" << 0 << 1000000 << -1;
  QTest::newRow("empty") << "" << 0 << 1000000 << -1;
  // These are digits to Unicode, but only 0 to 9 are taken.
  QTest::newRow("other digits") << QStringLiteral(u"\u0661\u0662") << 0 << 1000000 << -1;
  QTest::newRow("client id") << "27" << 1 << intMax << 27;
  QTest::newRow("client id 0") << "0" << 1 << intMax << -1;
  QTest::newRow("nine digits") << "999999999" << 1 << intMax << 999999999;
  // The number would fit both int and the range; its ten characters alone refuse it.
  QTest::newRow("ten digits") << "1000000000" << 1 << intMax << -1;
  QTest::newRow("date place") << "2021" << 0 << 9999 << 2021;
}

void tst_TextFormat::digitsInRange() {
  QFETCH(QString, text);
  QFETCH(int, lo);
  QFETCH(int, hi);
  QFETCH(int, value);
  const std::optional<int> actual = TextFormat::digitsInRange(text, lo, hi);
  // -1 can stand for a refusal because no row has a lower limit below 0.
  QCOMPARE(actual.value_or(-1), value);
}

void tst_TextFormat::numberTypes_data() {
  QTest::addColumn<int>("type");
  QTest::addColumn<bool>("integer");
  QTest::addColumn<bool>("floating");
  QTest::newRow("int") << int(QMetaType::Int) << true << false;
  QTest::newRow("unsigned long long") << int(QMetaType::ULongLong) << true << false;
  // The one-byte types count as integers, whereas QChar at the end of the table is a character and
  // not a number.
  QTest::newRow("char") << int(QMetaType::Char) << true << false;
  QTest::newRow("unsigned char") << int(QMetaType::UChar) << true << false;
  QTest::newRow("double") << int(QMetaType::Double) << false << true;
  QTest::newRow("float") << int(QMetaType::Float) << false << true;
  // A bool is no number here, so code that branches on isNumberType has to deal with it
  // separately.
  QTest::newRow("bool") << int(QMetaType::Bool) << false << false;
  QTest::newRow("text") << int(QMetaType::QString) << false << false;
  QTest::newRow("date") << int(QMetaType::QDate) << false << false;
  QTest::newRow("character") << int(QMetaType::QChar) << false << false;
}

void tst_TextFormat::numberTypes() {
  QFETCH(int, type);
  QFETCH(bool, integer);
  QFETCH(bool, floating);
  QCOMPARE(isIntegerType(type), integer);
  QCOMPARE(isFloatType(type), floating);
  QCOMPARE(isNumberType(type), integer || floating);
}

void tst_TextFormat::qtConversions() {
  const QDateTime dt(QDate(2021, 3, 5), QTime(14, 30, 5, 250));
  TDateTime serial = 0;
  QVERIFY(fromQDateTime(dt, &serial));
  QCOMPARE(isoDateTimeText(serial), QStringLiteral("2021-03-05 14:30:05"));
  // The 250 milliseconds have to survive the way through the double, although the ISO text above
  // leaves them out.
  QCOMPARE(toQDateTime(serial), dt);
  QCOMPARE(toQDate(serial), QDate(2021, 3, 5));
  TDate day = 0;
  QVERIFY(fromQDate(QDate(1899, 12, 29), &day));
  QCOMPARE(day, -1.0);
  // An invalid date or moment is refused instead of becoming some serial.
  QVERIFY(!fromQDate(QDate(), &day));
  QVERIFY(!fromQDateTime(QDateTime(), &serial));
}

void tst_TextFormat::todayAndNow() {
  const TDate before = TextFormat::today();
  const TDateTime stamp = TextFormat::now();
  // Taken a second time, because midnight may pass while the test runs.
  const TDate after = TextFormat::today();
  QCOMPARE(before, std::floor(before));
  // If the day changed between the two calls, the current date is already the later one, and the
  // first reading belongs to the day before it.
  QCOMPARE(toQDate(before), QDate::currentDate().addDays(before == after ? 0 : -1));
  QVERIFY(stamp >= before && stamp < after + 1);
}

// The same texts whatever the process locale and Qt's default locale say. The program runs under
// a comma locale, CI under C; a point-and-comma locale like German's would expose any leak.
void tst_TextFormat::processLocaleDoesNotMatter() {
  // A QLocale made without arguments is a copy of the current default, which is put back at the
  // end.
  const QLocale saved;
  const char *names[] = {"C", "ru_RU.UTF-8", "de_DE.UTF-8", "en_US.UTF-8"};
  const QLocale qlocales[] = {QLocale::c(), QLocale(QLocale::Russian, QLocale::Russia),
                              QLocale(QLocale::German, QLocale::Germany),
                              QLocale(QLocale::English, QLocale::UnitedStates)};
  // The two arrays are walked in step, so the C library and Qt are set to the same language in
  // each round.
  for (int i = 0; i < 4; ++i) {
    std::setlocale(LC_ALL, names[i]); // may be missing on the machine; Qt's default still varies
    QLocale::setDefault(qlocales[i]);
    QCOMPARE(TextFormat::generalText(-1234.5), QStringLiteral("-1234,5"));
    QCOMPARE(TextFormat::generalText(1.5e20), QStringLiteral("1,5E20"));
    QCOMPARE(TextFormat::fixedText(1234567.891, 2), QStringLiteral("1234567,89"));
    // German would group with points; the no-break space has to stay under each locale.
    QCOMPARE(TextFormat::formatFloat(u",0.00", 1234567.891), "1" + NBSP + "234" + NBSP + "567,89");
    bool ok = false;
    QCOMPARE(TextFormat::toDouble(u"1,5", &ok), 1.5);
    QVERIFY(ok);
    // Under C and English a point is the usual decimal sign, so a reader that follows the locale
    // would accept this text.
    TextFormat::toDouble(u"1.5", &ok);
    QVERIFY(!ok);
    QCOMPARE(TextFormat::toInt(u"-42", &ok), -42);
    QCOMPARE(dateText(44260.0), QStringLiteral("05.03.2021"));
    QCOMPARE(isoDateText(44260.0), QStringLiteral("2021-03-05"));
  }
  std::setlocale(LC_ALL, "");
  QLocale::setDefault(saved);
}

TESVAR_TEST_GUILESS_MAIN(tst_TextFormat)
#include "tst_TextFormat.moc"
