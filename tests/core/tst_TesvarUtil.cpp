// labels: unit
#include "JsonFacade.h"
#include "TesvarUtil.h"

#include "MemTable.h"
#include "PromptScript.h"
#include "TestFixtures.h"
#include "ULogStrings.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>

namespace {
using TestFixtures::dateOf;

// Tests the general helpers for rounding, dates, texts, JSON placeholders, permissions and
// identifiers, mostly against tables of inputs and expected results. Where a test has a _data
// twin, Qt Test fills the rows from it and runs the test once per row, reading the columns with
// QFETCH. Bad input gets as much room as good input, because these helpers answer it with a
// fallback value; the constant below is the one the date parsers return. Helpers that show a
// message run under a PromptScript, and the one that logs gets a temporary log.
const double Default = 2.0; // 01.01.1900

// Every character CleanText keeps, in its four lists.
QString allowedCharacters() {
  QString s;
  for (char16_t c = u'а'; c <= u'я'; ++c)
    s += QChar(c);
  // The letter ё lies outside the а..я range in Unicode, so the loop does not reach it; the same
  // holds for the capital.
  s += QChar(u'ё');
  s += u' ';
  for (char16_t c = u'А'; c <= u'Я'; ++c)
    s += QChar(c);
  s += QChar(u'Ё');
  s += QStringLiteral("0123456789,");
  // The apostrophe, # and № are absent from this list, and the removal tests below count on that.
  s += QStringLiteral("+-*/%$@&\\|<>.=!?_~[]{}()\";:");
  for (char c = 'a'; c <= 'z'; ++c)
    s += QChar::fromLatin1(c);
  for (char c = 'A'; c <= 'Z'; ++c)
    s += QChar::fromLatin1(c);
  return s;
}
} // namespace

class tst_TesvarUtil : public QObject {
  Q_OBJECT

private slots:
  void roundDigits_data();
  void roundDigits();
  void floatToFixed_data();
  void floatToFixed();

  void dmyToDate_data();
  void dmyToDate();
  void dateTexts();
  void unixDateToDate_data();
  void unixDateToDate();
  void unixDateToDateWithoutLog();
  void ymdhms_data();
  void ymdhms();
  void vdateYearStart();
  void varToYMD_data();
  void varToYMD();
  void monthsBetweenDates_data();
  void monthsBetweenDates();
  void nowStamp();

  void safeStrToInt_data();
  void safeStrToInt();
  void safeVarToFloat_data();
  void safeVarToFloat();
  void isCalculatedStatus_data();
  void isCalculatedStatus();
  void smallNumbers();

  void safeFileName();
  void cleanTextKeepsAllowedSilently();
  void cleanTextRemovesAndTells_data();
  void cleanTextRemovesAndTells();
  void cleanTextForJson();
  void replacePlaceholders();
  void textIntoJsonStaysJson_data();
  void textIntoJsonStaysJson();
  void replaceEscaped();
  void replaceIntAndInPlace();
  void permissions_data();
  void permissions();
  void deleteListedFiles();

  void newNumericID();
  void getNextPL();
  void ipAddrToHostName_data();
  void ipAddrToHostName();
};

// ---- numbers ----

void tst_TesvarUtil::roundDigits_data() {
  QTest::addColumn<int>("digits");
  QTest::addColumn<double>("value");
  QTest::addColumn<double>("rounded");
  // 1640.625 is exact in binary, so this is a true tie. It goes away from zero; rounding to even
  // would give 1640.62.
  QTest::newRow("1640.625, 2") << 2 << 1640.625 << 1640.63;
  // The nearest double lies slightly below 2.675, so rounding the binary value would give 2.67.
  // The decimal text of the number decides instead, and the same goes for 1.005.
  QTest::newRow("2.675, 2") << 2 << 2.675 << 2.68;
  QTest::newRow("1.005, 2") << 2 << 1.005 << 1.01;
  QTest::newRow("-2.675, 2") << 2 << -2.675 << -2.68;
  QTest::newRow("0.0005, 3") << 3 << 0.0005 << 0.001;
  QTest::newRow("1/3, 6") << 6 << 1.0 / 3 << 0.333333;
  QTest::newRow("0.1 + 0.2, 2") << 2 << 0.1 + 0.2 << 0.3;
  QTest::newRow("2.5, 0") << 0 << 2.5 << 3.0;
  // The result must not be a negative zero, which could be printed with a minus.
  QTest::newRow("-0.004, 2 is a plain 0") << 2 << -0.004 << 0.0;
  QTest::newRow("big money") << 2 << 98765432.105 << 98765432.11;
  QTest::newRow("beyond 16 digits unchanged") << 2 << 1.5e20 << 1.5e20;
  QTest::newRow("NaN passes") << 2 << std::nan("") << std::nan("");
}

void tst_TesvarUtil::roundDigits() {
  QFETCH(int, digits);
  QFETCH(double, value);
  QFETCH(double, rounded);
  const double actual = RoundDigits(digits, value);
  // NaN is unequal even to itself, so it needs a check of its own.
  if (std::isnan(rounded)) {
    QVERIFY(std::isnan(actual));
    return;
  }
  // Exact: the rounded value is the double nearest to its text.
  QVERIFY2(actual == rounded && !std::signbit(actual) == !std::signbit(rounded),
           qPrintable(QString::number(actual, 'g', 17)));
}

void tst_TesvarUtil::floatToFixed_data() {
  QTest::addColumn<int>("digits");
  QTest::addColumn<double>("value");
  QTest::addColumn<QString>("text");
  // The text has a decimal comma and no separators between thousands. Zeros at the end are kept to
  // fill the asked number of digits, as in "3,000".
  QTest::newRow("1234567.891, 2") << 2 << 1234567.891 << "1234567,89";
  QTest::newRow("1640.625, 2") << 2 << 1640.625 << "1640,63";
  QTest::newRow("-2.675, 2") << 2 << -2.675 << "-2,68";
  QTest::newRow("3, 3") << 3 << 3.0 << "3,000";
  QTest::newRow("0.5, 0") << 0 << 0.5 << "1";
}

void tst_TesvarUtil::floatToFixed() {
  QFETCH(int, digits);
  QFETCH(double, value);
  QFETCH(QString, text);
  QCOMPARE(FloatToFixed(digits, value), text);
}

// ---- dates ----

void tst_TesvarUtil::dmyToDate_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<double>("serial");
  QTest::newRow("05.03.2021") << "05.03.2021" << dateOf(2021, 3, 5);
  QTest::newRow("empty") << "" << Default;
  // A day the month does not have is refused; it is neither cut to the 28th nor carried over into
  // March.
  QTest::newRow("31.02.2021") << "31.02.2021" << Default;
  QTest::newRow("31.02.2020") << "31.02.2020" << Default;
  QTest::newRow("abc") << "abc" << Default;
  // Day, month and year are taken from fixed places, so a date without leading zeros has its parts
  // in the wrong ones.
  QTest::newRow("positions are fixed") << "5.3.2021" << Default;
  QTest::newRow("separators play no part") << "05/03/2021" << dateOf(2021, 3, 5);
  QTest::newRow("only ten characters count") << "05.03.2021 10:00" << dateOf(2021, 3, 5);
  // Read by place, this gives day "20", month "1-" and year "3-05", which is no date.
  QTest::newRow("sql text") << "2021-03-05" << Default;
  QTest::newRow("29.02.2020") << "29.02.2020" << dateOf(2020, 2, 29);
  QTest::newRow("year 0") << "01.01.0000" << Default;
}

void tst_TesvarUtil::dmyToDate() {
  QFETCH(QString, text);
  QFETCH(double, serial);
  QCOMPARE(DMYToDate(text), serial);
}

void tst_TesvarUtil::dateTexts() {
  QCOMPARE(DateToDMY(dateOf(2021, 3, 5)), QStringLiteral("05.03.2021"));
  // 0.99 of a day is about 23:45. The time is cut off, so the date does not round up to the 6th.
  QCOMPARE(DateToYMD(dateOf(2021, 3, 5) + 0.99), QStringLiteral("2021-03-05"));
  QCOMPARE(DateToDMY(Default), QStringLiteral("01.01.1900"));
  QCOMPARE(DateToYMD(DMYToDate(DateToDMY(dateOf(1999, 12, 31)))), QStringLiteral("1999-12-31"));
}

void tst_TesvarUtil::unixDateToDate_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<double>("serial");
  QTest::addColumn<bool>("logged");
  QTest::newRow("2021-03-05") << "2021-03-05" << dateOf(2021, 3, 5) << false;
  QTest::newRow("only ten characters count") << "2021-03-05T10:00" << dateOf(2021, 3, 5) << false;
  QTest::newRow("separators play no part") << "2021/03/05" << dateOf(2021, 3, 5) << false;
  // An empty text means no date and is no error: it gives the same fallback as bad text but leaves
  // no line in the log.
  QTest::newRow("empty is 1900-01-01") << "" << Default << false;
  QTest::newRow("people's text") << "05.03.2021" << Default << true;
  QTest::newRow("impossible") << "2021-02-29" << Default << true;
  QTest::newRow("garbage") << "garbage" << Default << true;
}

void tst_TesvarUtil::unixDateToDate() {
  QFETCH(QString, text);
  QFETCH(double, serial);
  QFETCH(bool, logged);
  QTemporaryDir dir;
  QVERIFY(dir.isValid());
  const QString file = dir.filePath(QStringLiteral("app.log"));
  PLogStrings log(QStringLiteral("test"), file);
  SetAppLog(&log);
  // The log may hold lines of its own from the start, so the test counts from here and not from 0.
  const qsizetype before = log.LOG.size();

  QCOMPARE(UnixDateToDate(text), serial);

  // The log is a local object, so the shared pointer to it is dropped before a failing check below
  // can leave the function.
  SetAppLog(nullptr);
  if (!logged) {
    QCOMPARE(log.LOG.size(), before);
    // Without an error nothing is written to disk, not even an empty file.
    QVERIFY(!QFile::exists(file));
    return;
  }
  QCOMPARE(log.LOG.size(), before + 1);
  const QString line = QStringLiteral("Ошибка преобразования даты: UnixDateToDate (") + text + u')';
  QCOMPARE(log.LOG.last(), line);
  // The log was saved with the line in it.
  QFile saved(file);
  QVERIFY(saved.open(QIODevice::ReadOnly));
  QVERIFY(QString::fromUtf8(saved.readAll()).contains(line));
}

// The bad text has to give the fallback even when there is no log to write the error to.
void tst_TesvarUtil::unixDateToDateWithoutLog() {
  SetAppLog(nullptr);
  QCOMPARE(UnixDateToDate(QStringLiteral("bad")), Default);
}

void tst_TesvarUtil::ymdhms_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<bool>("ok");
  QTest::newRow("full") << "2021-03-05 14:30:05" << true;
  QTest::newRow("midnight") << "2000-01-01 00:00:00" << true;
  // 01.01.1900 is serial 2, so serial 0 is 30.12.1899 and this moment has a negative serial. The
  // time of day must still come back as 06:00.
  QTest::newRow("before 1900") << "1899-12-29 06:00:00" << true;
  QTest::newRow("empty") << "" << false;
  QTest::newRow("garbage") << "garbage" << false;
  // Both the date and the full time are required; a missing part is not taken as zero.
  QTest::newRow("date only") << "2021-03-05" << false;
  QTest::newRow("no seconds") << "2021-03-05 14:30" << false;
  QTest::newRow("impossible date") << "2021-02-30 10:00:00" << false;
  QTest::newRow("hour 24") << "2021-03-05 24:00:00" << false;
  QTest::newRow("minute 60") << "2021-03-05 10:60:00" << false;
}

void tst_TesvarUtil::ymdhms() {
  QFETCH(QString, text);
  QFETCH(bool, ok);
  const TDateTime serial = YMDHMSToDateTime(text);
  if (!ok) {
    QCOMPARE(serial, Default);
    return;
  }
  // Writing the serial back must give the same text, so the rows need no expected number.
  QCOMPARE(DateTimeToYMDHMS(serial), text);
}

void tst_TesvarUtil::vdateYearStart() {
  // The half day added here is noon; the result must be a whole day without it.
  const VDate start = VDateYearStart(VDate(dateOf(2021, 3, 15) + 0.5));
  QVERIFY(start.ASSIGN);
  QCOMPARE(start.VALUE, dateOf(2021, 1, 1));

  VDate unset(dateOf(2019, 7, 7));
  // VALUE still holds the date after the flag is taken away. The year comes from VALUE whatever
  // the flag says, and the result is always marked as set.
  unset.ASSIGN = false;
  const VDate fromUnset = VDateYearStart(unset);
  QVERIFY(fromUnset.ASSIGN);
  QCOMPARE(fromUnset.VALUE, dateOf(2019, 1, 1));

  QCOMPARE(VDateYearStart(VDate()).VALUE, dateOf(1900, 1, 1));
}

void tst_TesvarUtil::varToYMD_data() {
  QTest::addColumn<QVariant>("value");
  QTest::addColumn<QString>("text");
  QTest::newRow("null") << QVariant() << "";
  // This variant has a type but no value, so testing for an invalid variant alone would not catch
  // it.
  QTest::newRow("typed null") << QVariant(QMetaType(QMetaType::QDate)) << "";
  QTest::newRow("QDate") << QVariant(QDate(2021, 3, 5)) << "2021-03-05";
  QTest::newRow("QDateTime") << QVariant(QDateTime(QDate(2021, 3, 5), QTime(23, 59)))
                             << "2021-03-05";
  QTest::newRow("serial") << QVariant(dateOf(2021, 3, 5) + 0.75) << "2021-03-05";
  // 44260 counts days on the same scale, where 01.01.1900 is 2, and falls on 05.03.2021.
  QTest::newRow("integer serial") << QVariant(44260) << "2021-03-05";
  QTest::newRow("people's text") << QVariant(QStringLiteral("05.03.2021")) << "2021-03-05";
  QTest::newRow("people's text with time")
      << QVariant(QStringLiteral("05.03.2021 10:15")) << "2021-03-05";
  QTest::newRow("sql text") << QVariant(QStringLiteral("2021-03-05 10:15:00")) << "2021-03-05";
  // Here bad input gives an empty text, unlike DMYToDate, which falls back to 01.01.1900.
  QTest::newRow("impossible text") << QVariant(QStringLiteral("31.02.2020")) << "";
  QTest::newRow("unpadded people's text") << QVariant(QStringLiteral("5.3.2021")) << "";
  // Just one blank may stand between date and time, although blanks around the whole text are
  // dropped, as the next row shows.
  QTest::newRow("two blanks before the time")
      << QVariant(QStringLiteral("05.03.2021  10:15")) << "";
  QTest::newRow("blanks around") << QVariant(QStringLiteral(" 2021-03-05 ")) << "2021-03-05";
  QTest::newRow("garbage") << QVariant(QStringLiteral("garbage")) << "";
  QTest::newRow("empty text") << QVariant(QString()) << "";
  // A boolean converts to the number 1 in Qt, which would pass for a serial of 1899, so it has to
  // be turned away by its type.
  QTest::newRow("boolean") << QVariant(true) << "";
  QTest::newRow("invalid QDate") << QVariant(QDate()) << "";
  QTest::newRow("serial out of range") << QVariant(1e12) << "";
}

void tst_TesvarUtil::varToYMD() {
  QFETCH(QVariant, value);
  QFETCH(QString, text);
  QCOMPARE(VarToYMD(value), text);
}

void tst_TesvarUtil::monthsBetweenDates_data() {
  QTest::addColumn<double>("a");
  QTest::addColumn<double>("b");
  QTest::addColumn<int>("months");
  // One year and two months: 12 + (3 - 1) = 14. The fifteenth day adds nothing.
  QTest::newRow("15.03.2021 - 01.01.2020") << dateOf(2021, 3, 15) << dateOf(2020, 1, 1) << 14;
  QTest::newRow("reversed") << dateOf(2020, 1, 1) << dateOf(2021, 3, 15) << 14;
  // Only year and month are compared: two neighbouring days count as one month here, while 27 days
  // within February count as none.
  QTest::newRow("days do not count") << dateOf(2021, 1, 31) << dateOf(2021, 2, 1) << 1;
  QTest::newRow("same month") << dateOf(2021, 2, 1) << dateOf(2021, 2, 28) << 0;
}

void tst_TesvarUtil::monthsBetweenDates() {
  QFETCH(double, a);
  QFETCH(double, b);
  QFETCH(int, months);
  QCOMPARE(MonthsBetweenDates(a, b), months);
}

void tst_TesvarUtil::nowStamp() {
  const QDateTime before = QDateTime::currentDateTime();
  const QString stamp = NowStamp();
  const QDateTime after = QDateTime::currentDateTime();
  QCOMPARE(stamp.size(), 14);
  const QDateTime read = QDateTime::fromString(stamp, QStringLiteral("ddMMyyyyHHmmss"));
  QVERIFY2(read.isValid(), qPrintable(stamp));
  // The stamp has whole seconds only. If the test starts at 10:00:00.700, the stamp reads as
  // 10:00:00.000, so the lower bound is cut back to its full second.
  QVERIFY(read >= before.addMSecs(-before.time().msec()) && read <= after);
}

// ---- numbers ----

void tst_TesvarUtil::safeStrToInt_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<int>("value");
  QTest::newRow("12") << "12" << 12;
  QTest::newRow("negative") << "-12" << -12;
  QTest::newRow("empty") << "" << 0;
  QTest::newRow("garbage") << "x1" << 0;
  // A fraction makes the whole text invalid: the result is 0 and not 1.
  QTest::newRow("number with comma") << "1,5" << 0;
  QTest::newRow("number with point") << "1.5" << 0;
  // One above the largest int gives 0 and does not wrap round to a negative number.
  QTest::newRow("beyond 32 bits") << "2147483648" << 0;
  // Written as a subtraction because 2147483648 does not fit an int, so its negative cannot be
  // written as a plain int literal.
  QTest::newRow("lowest") << "-2147483648" << int(-2147483647 - 1);
}

void tst_TesvarUtil::safeStrToInt() {
  QFETCH(QString, text);
  QFETCH(int, value);
  QCOMPARE(SafeStrToInt(text), value);
}

void tst_TesvarUtil::safeVarToFloat_data() {
  QTest::addColumn<QVariant>("value");
  QTest::addColumn<double>("number");
  QTest::newRow("null") << QVariant() << 0.0;
  QTest::newRow("typed null") << QVariant(QMetaType(QMetaType::Double)) << 0.0;
  QTest::newRow("double") << QVariant(2.5) << 2.5;
  QTest::newRow("int") << QVariant(-7) << -7.0;
  // 2 to the power of 40 is beyond 32 bits, so the value must not pass through an int on its way.
  QTest::newRow("int64") << QVariant(qint64(1) << 40) << 1099511627776.0;
  QTest::newRow("comma text") << QVariant(QStringLiteral("1,5")) << 1.5;
  // Only the comma is a decimal sign here. A text with a point gives 0 without any error, so such
  // numbers have to be converted before the call.
  QTest::newRow("point text") << QVariant(QStringLiteral("1.5")) << 0.0;
  QTest::newRow("empty text") << QVariant(QString()) << 0.0;
  QTest::newRow("garbage text") << QVariant(QStringLiteral("abc")) << 0.0;
  QTest::newRow("bytes") << QVariant(QByteArray("-0,25")) << -0.25;
  // True counts as 1 here, whereas VarToYMD refuses booleans.
  QTest::newRow("boolean") << QVariant(true) << 1.0;
  QTest::newRow("date") << QVariant(QDate(1900, 1, 1)) << 2.0;
  QTest::newRow("list") << QVariant(QVariantList{1, 2}) << 0.0;
  // char is one of the integer types, as the tables take it.
  QTest::newRow("char") << QVariant::fromValue(char(5)) << 5.0;
  QTest::newRow("unsigned char") << QVariant::fromValue(uchar(200)) << 200.0;
}

void tst_TesvarUtil::safeVarToFloat() {
  QFETCH(QVariant, value);
  QFETCH(double, number);
  QCOMPARE(SafeVarToFloat(value), number);
}

void tst_TesvarUtil::isCalculatedStatus_data() {
  QTest::addColumn<int>("status");
  QTest::addColumn<bool>("calculated");
  QTest::newRow("90") << 90 << true;
  // The rows agree on the last two digits: 50 to 99 count as calculated, whatever stands before
  // them. So 1150 counts by its 50, while 1210 does not because of its 10.
  QTest::newRow("1150") << 1150 << true;
  QTest::newRow("1210") << 1210 << false;
  QTest::newRow("49") << 49 << false;
  QTest::newRow("50") << 50 << true;
  QTest::newRow("99") << 99 << true;
  QTest::newRow("deleted and locked") << 1099 << true;
  QTest::newRow("100") << 100 << false;
  QTest::newRow("0") << 0 << false;
  // Taken without its sign this status would count; a negative one never does in these rows.
  QTest::newRow("negative") << -90 << false;
}

void tst_TesvarUtil::isCalculatedStatus() {
  QFETCH(int, status);
  QFETCH(bool, calculated);
  QCOMPARE(IsCalculatedStatus(status), calculated);
}

void tst_TesvarUtil::smallNumbers() {
  QCOMPARE(MinInt(3, -4), -4);
  QCOMPARE(MinInt(-4, 3), -4);
  QCOMPARE(TwoDigitText(5), QStringLiteral("05"));
  QCOMPARE(TwoDigitText(0), QStringLiteral("00"));
  QCOMPARE(TwoDigitText(12), QStringLiteral("12"));
  // Two digits are the least and not the most: a longer number is not cut.
  QCOMPARE(TwoDigitText(2021), QStringLiteral("2021"));
  // The minus is not counted as one of the two places, so the zero goes between the sign and the
  // digit.
  QCOMPARE(TwoDigitText(-5), QStringLiteral("-05"));
}

// ---- texts ----

void tst_TesvarUtil::safeFileName() {
  QCOMPARE(SafeFileName(QStringLiteral("a:b*c?.txt")), QStringLiteral("a_b_c_.txt"));
  // Each of the eleven forbidden characters becomes one underscore, so the name keeps its length
  // and they do not merge into one.
  QCOMPARE(SafeFileName(QStringLiteral("\"%*+/:<>?\\|")), QString(11, u'_'));
  // Cyrillic, №, #, brackets, & and the apostrophe may stay in a file name, although CleanText
  // removes some of them from texts.
  const QString kept = QStringLiteral("Смета №5 (копия) & 'x' #1.xlsx");
  QCOMPARE(SafeFileName(kept), kept);
}

void tst_TesvarUtil::cleanTextKeepsAllowedSilently() {
  PromptScript script; // no prompt expected
  const QString allowed = allowedCharacters();
  // Checks the helper's own list: 67 is two alphabets of 33 letters and the blank, 11 the digits
  // and the comma, 27 the signs and 52 the Latin letters.
  QCOMPARE(allowed.size(), 67 + 11 + 27 + 52);
  QCOMPARE(CleanText(allowed), allowed);
  QCOMPARE(CleanText(QString()), QString());
  QVERIFY2(script.done(), qPrintable(script.report()));
}

void tst_TesvarUtil::cleanTextRemovesAndTells_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<QString>("cleaned");
  // Removed characters leave nothing behind, so words parted only by a line break run together.
  QTest::newRow("line break") << QStringLiteral("Привет\nмир") << QStringLiteral("Приветмир");
  QTest::newRow("carriage return and tab") << QStringLiteral("a\r\tb") << QStringLiteral("ab");
  QTest::newRow("apostrophe") << QStringLiteral("O'Neil") << QStringLiteral("ONeil");
  QTest::newRow("hash and numero") << QStringLiteral("#1 №2") << QStringLiteral("1 2");
  // The no-break space is a different character from the blank and is removed, which joins the
  // groups of a number.
  QTest::newRow("no-break space") << QStringLiteral("1\u00A0000") << QStringLiteral("1000");
  QTest::newRow("accented letter") << QStringLiteral("café") << QStringLiteral("caf");
  QTest::newRow("Ukrainian letter") << QStringLiteral("їжак") << QStringLiteral("жак");
  // The emoji takes two UTF-16 units in a QString, and both have to go.
  QTest::newRow("emoji") << QStringLiteral("a\U0001F600b") << QStringLiteral("ab");
  QTest::newRow("only removed") << QStringLiteral("\n\n") << QString();
}

void tst_TesvarUtil::cleanTextRemovesAndTells() {
  QFETCH(QString, text);
  QFETCH(QString, cleaned);
  PromptScript script;
  script.expectButton(QStringLiteral("Из текста удалены недопустимые символы:"), bOk);
  QCOMPARE(CleanText(text), cleaned);
  QVERIFY2(script.done(), qPrintable(script.report()));
  const TPromptRequest &r = script.seen().first();
  QCOMPARE(r.Kind, TPromptKind::Message);
  QCOMPARE(r.MsgType, int(mInfo));
  QCOMPARE(r.Buttons, QList<int>{bOk});
  // The message shows the text before and after the cleaning, with carriage returns in between, so
  // the user can see what was lost.
  QCOMPARE(r.Text, QStringLiteral("Из текста удалены недопустимые символы:\r  ") + text +
                       QStringLiteral(" -> \r  ") + cleaned);
}

void tst_TesvarUtil::cleanTextForJson() {
  {
    PromptScript script;
    // Quotes and backslashes are allowed characters, so they are escaped without a message.
    QCOMPARE(CleanTextForJson(QStringLiteral("a\"b\\c")), QStringLiteral("a\\\"b\\\\c"));
    QVERIFY2(script.done(), qPrintable(script.report()));
  }
  PromptScript script;
  script.expectButton(QStringLiteral("удалены"), bOk);
  // The cleaning must come before the escaping. The other way round the line break would become a
  // backslash and an n, both allowed, and would stay in the text.
  QCOMPARE(CleanTextForJson(QStringLiteral("\"x\"\n")), QStringLiteral("\\\"x\\\""));
  QVERIFY2(script.done(), qPrintable(script.report()));
}

void tst_TesvarUtil::replacePlaceholders() {
  // The value is escaped and put in at each occurrence. The quotes around it must already be in
  // the template, as nothing adds them here.
  QCOMPARE(ReplacePlaceholder(1, QStringLiteral("x=[1];y=[1]"), QStringLiteral("a\"b")),
           QStringLiteral("x=a\\\"b;y=a\\\"b"));
  // [1] is not a part of [10]; a backslash is escaped as JSON requires.
  QCOMPARE(ReplacePlaceholder(1, QStringLiteral("[10][1]"), QStringLiteral("c:\\")),
           QStringLiteral("[10]c:\\\\"));
  QCOMPARE(ReplacePlaceholder(2, QStringLiteral("none"), QStringLiteral("v")),
           QStringLiteral("none"));
  // A number goes in as it is, with its minus and without quotes.
  QCOMPARE(ReplacePlaceholderInt(2, QStringLiteral("[2]+[2]"), -7), QStringLiteral("-7+-7"));
}

// A value put into a JSON text comes back out of it unchanged, whatever it ends or is made of.
void tst_TesvarUtil::textIntoJsonStaysJson_data() {
  QTest::addColumn<QString>("value");
  QTest::newRow("ends in a backslash") << QStringLiteral("C:\\Temp\\");
  QTest::newRow("backslash before a quote") << QStringLiteral("a\\\"b");
  QTest::newRow("line breaks and a tab") << QStringLiteral("a\r\nb\tc");
  QTest::newRow("other control characters") << QString(QChar(1)) + QChar(0x1f);
  QTest::newRow("Cyrillic") << QStringLiteral("Смета \"К1\"");
}
// The second member "n" stands behind the placeholder. If a value closed its string too early, the
// text would no longer parse or "n" would come out changed.
void tst_TesvarUtil::textIntoJsonStaysJson() {
  QFETCH(QString, value);
  TJSON j;
  QVERIFY(
      Json::Parse(ReplacePlaceholder(1, QStringLiteral("{\"v\":\"[1]\",\"n\":\"2\"}"), value), j));
  QCOMPARE(Json::MemberText(j, QStringLiteral("v")).value_or(QString()), value);
  QCOMPARE(Json::MemberText(j, QStringLiteral("n")).value_or(QString()), QStringLiteral("2"));
  // The cleaned text of allowed characters goes in the same way.
  const QString clean = QStringLiteral("C:\\Temp\\ \"x\"");
  QVERIFY(Json::Parse(QStringLiteral("{\"v\":\"") + CleanTextForJson(clean) + QStringLiteral("\"}"),
                      j));
  QCOMPARE(Json::MemberText(j, QStringLiteral("v")).value_or(QString()), clean);
}

void tst_TesvarUtil::replaceEscaped() {
  // The search ignores case, so [text] finds [TEXT], and the value is escaped for JSON.
  QCOMPARE(ReplaceEscaped(QStringLiteral("v=\"[TEXT]\""), QStringLiteral("[text]"),
                          QStringLiteral("a\\b\"c")),
           QStringLiteral("v=\"a\\\\b\\\"c\""));
  // The search text is taken literally: the point is no pattern that matches any character.
  QCOMPARE(ReplaceEscaped(QStringLiteral("1.5"), QStringLiteral("."), QStringLiteral(",")),
           QStringLiteral("1,5"));
  // An empty search text changes nothing, although it could be said to match at each position.
  QCOMPARE(ReplaceEscaped(QStringLiteral("Aa"), QString(), QStringLiteral("x")),
           QStringLiteral("Aa"));
}

void tst_TesvarUtil::replaceIntAndInPlace() {
  QCOMPARE(ReplaceInt(QStringLiteral("id=[ID] and [ID]"), QStringLiteral("[ID]"), 42),
           QStringLiteral("id=42 and 42"));
  // Unlike ReplaceEscaped, ReplaceInt does respect case.
  QCOMPARE(ReplaceInt(QStringLiteral("[id]"), QStringLiteral("[ID]"), 42), QStringLiteral("[id]"));

  QString text = QStringLiteral("AbC + abc = ABC");
  ReplaceInPlace(text, QStringLiteral("abc"), QStringLiteral("Кв"));
  QCOMPARE(text, QStringLiteral("Кв + Кв = Кв"));
  // Case is ignored for Cyrillic letters as well, and the quotes go in unescaped. For JSON texts
  // ReplaceEscaped is the one to use.
  ReplaceInPlace(text, QStringLiteral("кВ"), QStringLiteral("\"x\""));
  QCOMPARE(text, QStringLiteral("\"x\" + \"x\" = \"x\""));
}

void tst_TesvarUtil::permissions_data() {
  QTest::addColumn<int>("id");
  QTest::addColumn<QString>("text");
  QTest::addColumn<bool>("has");
  // The brackets are part of the search; without them the id 1 would be found inside 12 and grant
  // a permission the user does not have.
  QTest::newRow("1 in [12]") << 1 << "[12]" << false;
  QTest::newRow("12 in [3][12]") << 12 << "[3][12]" << true;
  QTest::newRow("3 in [3][12]") << 3 << "[3][12]" << true;
  QTest::newRow("2 in empty") << 2 << "" << false;
  QTest::newRow("2 in 2") << 2 << "2" << false;
  QTest::newRow("negative") << -1 << "[-1]" << true;
}

void tst_TesvarUtil::permissions() {
  QFETCH(int, id);
  QFETCH(QString, text);
  QFETCH(bool, has);
  QCOMPARE(PermStrHasId(id, text), has);
  // UserHasPerm must give the same answer from the PERM_Str of the user record.
  TUser user;
  user.PERM_Str = text;
  QCOMPARE(UserHasPerm(id, user), has);
}

void tst_TesvarUtil::deleteListedFiles() {
  QTemporaryDir dir;
  QVERIFY(dir.isValid());
  const QString names[] = {dir.filePath("one.pdf"), dir.filePath("two.pdf"),
                           dir.filePath("три.pdf")};
  for (const QString &n : names) {
    QFile f(n);
    QVERIFY(f.open(QIODevice::WriteOnly));
  }
  TJSON list = TJSON::array();
  list.push_back({{"FILENAME", names[0].toStdString()}});
  // A number, an object without FILENAME and a file that does not exist stand between the two real
  // entries. None of them may stop the run, which the deletion of the last file proves.
  list.push_back(5);
  list.push_back({{"NAME", names[1].toStdString()}});
  list.push_back({{"FILENAME", dir.filePath("missing.pdf").toStdString()}});
  list.push_back({{"FILENAME", names[2].toStdString()}});
  DeleteListedFiles(Json::Dump(list));
  QVERIFY(!QFile::exists(names[0]));
  QVERIFY(QFile::exists(names[1]));
  QVERIFY(!QFile::exists(names[2]));

  // Text that is no JSON array deletes nothing.
  DeleteListedFiles(QStringLiteral("{\"FILENAME\":\"") + names[1] + QStringLiteral("\"}"));
  DeleteListedFiles(QStringLiteral("not json"));
  QVERIFY(QFile::exists(names[1]));
}

// ---- identifiers ----

void tst_TesvarUtil::newNumericID() {
  const QDateTime before = QDateTime::currentDateTime();
  const int first = NewNumericID();
  // The form: days since 01.01.2014, then the second of the day in five digits.
  const qint64 days = QDate(2014, 1, 1).daysTo(before.date());
  // The day part may be one higher when midnight passes after the first reading. As an example of
  // the form, one minute past midnight on 02.01.2014 gives 1 * 100000 + 60 = 100060.
  QVERIFY2(first / 100000 == days || first / 100000 == days + 1,
           qPrintable(QString::number(first)));
  // The seconds part may run past the 86400 of a day, as ids asked for in quick succession get
  // ahead of the clock; 1000 is the room left for that.
  QVERIFY(first % 100000 < 86400 + 1000);
  QVERIFY(first % 100000 >= before.time().msecsSinceStartOfDay() / 1000 || first / 100000 > days);

  // Calls within one second never repeat an id: each is above the last.
  int last = first;
  // A thousand calls take far less than a thousand seconds, so the clock alone could not supply
  // this many different ids. The rise has to come from the last id handed out.
  for (int i = 0; i < 1000; ++i) {
    const int next = NewNumericID();
    QVERIFY2(next > last, qPrintable(QStringLiteral("%1 after %2").arg(next).arg(last)));
    last = next;
  }
}

void tst_TesvarUtil::getNextPL() {
  TMemTable table;
  table.AddField(QStringLiteral("ID"), TFieldType::Integer);
  table.AddField(QStringLiteral("PL"), TFieldType::Integer);
  table.Open();
  QCOMPARE(GetNextPL(table), 1);

  // The highest position stands in the middle, so neither the last record nor the record count
  // gives the right answer: 5 + 1 = 6.
  const int pls[] = {1, 5, 3};
  for (int i = 0; i < 3; ++i) {
    table.Append();
    table.FieldByName(QStringLiteral("ID")).SetAsInteger(10 + i);
    table.FieldByName(QStringLiteral("PL")).SetAsInteger(pls[i]);
    table.Post();
  }
  // GetNextPL has to look through the table and still leave the caller on the same record. Record
  // numbers start at 1, so number 2 is the one with ID 11.
  table.SetRecNo(2);
  QCOMPARE(GetNextPL(table), 6);
  QCOMPARE(table.RecNo(), 2);
  QCOMPARE(table.FieldByName(QStringLiteral("ID")).AsInteger(), 11);

  // Only negative or empty positions: at least -1, so the next is 0.
  TMemTable negative;
  negative.AddField(QStringLiteral("ID"), TFieldType::Integer);
  // The field is named in lower case here but looked up as PL, so field names must match without
  // regard to case.
  negative.AddField(QStringLiteral("pl"), TFieldType::Integer);
  negative.Open();
  negative.Append();
  negative.FieldByName(QStringLiteral("PL")).SetAsInteger(-5);
  negative.Post();
  // The highest value found is -5, which is raised to -1, and one more gives 0. An empty table
  // gives 1 instead, as checked above.
  QCOMPARE(GetNextPL(negative), 0);
}

void tst_TesvarUtil::ipAddrToHostName_data() {
  QTest::addColumn<QString>("address");
  QTest::newRow("empty") << "";
  QTest::newRow("garbage") << "abc";
  QTest::newRow("octet too big") << "256.1.1.1";
  // Only IPv4 addresses are looked up, so even the IPv6 loop-back gives an empty name.
  QTest::newRow("IPv6") << "::1";
  // The address is not trimmed; a leading blank alone makes it invalid.
  QTest::newRow("blank around") << " 127.0.0.1";
}

void tst_TesvarUtil::ipAddrToHostName() {
  QFETCH(QString, address);
  QCOMPARE(IPAddrToHostName(address), QString());
  // The loop-back address has a name on every machine (the hosts file); upper case.
  const QString local = IPAddrToHostName(QStringLiteral("127.0.0.1"));
  QVERIFY(!local.isEmpty());
  QCOMPARE(local, local.toUpper());
}

TESVAR_TEST_GUILESS_MAIN(tst_TesvarUtil)
#include "tst_TesvarUtil.moc"
