#pragma once
// Texts of numbers and dates exactly as the system stores, sends and shows them.
//
// Everything here is independent of the process locale (setlocale, LANG, QLocale::setDefault):
// the decimal separator is always a comma and the thousands separator a no-break space. Code
// that writes a number or a date into a stored or sent text, or reads one back, goes through
// this module; QLocale is only for what widgets show and accept.
//
// Numbers
//   generalText     15 significant digits, trailing zeros dropped, fixed form while
//                   0,00001 <= |x| and at most 15 integer digits, else "1E-6", "1,5E20".
//   fixedText       x written with 16 significant digits, then rounded half away from zero on
//                   that decimal text to the given number of decimals: 2.675 -> "2,68".
//   formatFloat     Delphi-style patterns: "0", "#", ",", ".", "E+0"/"E-0", quoted literals,
//                   up to three ';' sections (positive;negative;zero). ",0.00" -> "1 234,50".
//   toDouble        strict: "1,5" and " -1,5E3 " convert, "1.5" and "1,5x" do not.
//   toInt           strict signed 32-bit decimal.
//
// Dates are day serials counted from 30.12.1899 (TDateTime): the whole part is the day, the
// fraction the time of day. Before 30.12.1899 the serial is negative and its fraction is still
// a positive time of day (-1.25 is 29.12.1899 06:00). Valid days run from 01.01.0001 to
// 31.12.9999.

#include <QDateTime>
#include <QString>
#include <QStringView>

#include <optional>
#include <string>
#include <string_view>

// A day serial from 30.12.1899 with the time of day as its fraction.
using TDateTime = double;
// The same serial where only the day matters.
using TDate = double;

namespace TextFormat {

inline constexpr char16_t DecimalSeparator = u',';
inline constexpr char16_t ThousandSeparator = u'\u00A0';

// ---- numbers to text ----

// General number text (the system's FloatToStr): see the header comment. NaN gives "NAN",
// infinities "INF" and "-INF"; -0 gives "0".
QString generalText(double value);
// The same with another number of significant digits (1..17).
QString generalText(double value, int precision);
// generalText(value) as the UTF-8 (all ASCII) a JSON string is written from.
std::string generalTextUtf8(double value);

// Fixed-point text with `digits` decimals (clamped to 0..18), no thousands separators. Values
// with more than 16 integer digits cannot be shown in fixed form and get the general form with
// 16 significant digits. A result whose digits are all zero carries no minus sign.
QString fixedText(double value, int digits);

// Delphi FormatFloat. The value is taken with 16 significant digits and rounded half away from
// zero on its decimal text, exactly as fixedText rounds. An empty pattern gives generalText;
// values of 1E18 and above give generalText as well.
QString formatFloat(QStringView pattern, double value);

// "%.Nd": the sign, then at least minDigits digits (7, 2 -> "07"; -5, 2 -> "-05").
QString paddedNumber(qint64 value, int minDigits);

// ---- text to numbers ----

enum class Grouping {
  Refuse, // the stored-text form: no thousands separators
  Accept  // a blank or a no-break space may separate digit groups of the integer part
};

// Strict text to number: optional blanks around, optional sign, digits with at most one
// decimal comma (at least one digit), optional exponent "E"/"e" with optional sign and digits.
// A point is never a decimal separator. Overflow fails; underflow gives 0. On failure *ok is
// false and the result is 0.
double toDouble(QStringView text, bool *ok = nullptr, Grouping grouping = Grouping::Refuse);

// Strict text to a signed 32-bit integer: optional blanks around, optional sign, decimal
// digits only. On failure (empty, garbage, out of range) *ok is false and the result is 0.
int toInt(QStringView text, bool *ok = nullptr);

// The value of a text made of one to nine ASCII decimal digits (no blank, no sign) when it lies
// in [lo, hi]; nothing otherwise. Settings values, ids and the digit places of date texts are
// checked with it.
std::optional<int> digitsInRange(QStringView text, int lo, int hi);

// The quick readers of stored number texts (UTF-8, as a JSON string holds them), for the forms
// nearly every stored number has. True with *value exactly what toDouble / toInt give, for
// "-"? digits, then for readPlainNumber "," and digits, at most 15 digits in all (readPlainInt:
// at most 9). False, *value untouched, for every other text, which the caller then reads with
// toDouble / toInt: false never means the text is no number.
bool readPlainNumber(std::string_view text, double *value);
bool readPlainInt(std::string_view text, int *value);

// The variant types that carry a plain number (bool, dates and texts are not numbers).
bool isIntegerType(int typeId); // the integer types, char included
bool isFloatType(int typeId);   // double and float
bool isNumberType(int typeId);  // either

// ---- date serials ----

bool isValidDate(int year, int month, int day);
bool isValidTime(int hour, int minute, int second, int msec = 0);

// False, and *serial untouched, when the parts do not form a valid date or time.
bool tryEncodeDate(int year, int month, int day, TDate *serial);
bool tryEncodeTime(int hour, int minute, int second, int msec, TDateTime *fraction);
// The day and the time together; a negative day keeps the time as a positive fraction.
bool tryEncodeDateTime(int year, int month, int day, int hour, int minute, int second, int msec,
                       TDateTime *serial);

// False (parts untouched) for NaN, infinities and serials outside 01.01.0001..31.12.9999.
// Time is rounded to the millisecond; a time that rounds up to 24:00 moves to the next day.
bool decodeDate(TDateTime serial, int *year, int *month, int *day);
bool decodeDateTime(TDateTime serial, int *year, int *month, int *day, int *hour, int *minute,
                    int *second, int *msec);

TDate today();   // the local current day
TDateTime now(); // the local current day and time, to the millisecond

// Conversions to and from Qt's types; the local time zone is taken as is, no conversion.
// An invalid serial gives an invalid QDateTime / QDate, an invalid QDate/QDateTime gives false.
QDateTime toQDateTime(TDateTime serial);
QDate toQDate(TDateTime serial);
bool fromQDateTime(const QDateTime &dateTime, TDateTime *serial);
bool fromQDate(const QDate &date, TDate *serial);

// ---- date texts ----

// "dd.mm.yyyy" for people, "yyyy-mm-dd" for SQL and JSON, "yyyy-mm-dd hh:nn:ss". Empty text for
// a serial that decodeDate refuses.
QString dateText(TDateTime serial);
QString isoDateText(TDateTime serial);
QString isoDateTimeText(TDateTime serial);

// A moment for people. Seconds are shown whole (the milliseconds are dropped, not rounded).
enum class DateTimeForm {
  Full,  // "dd.mm.yyyy hh:nn:ss", always with the time
  Short, // "dd.mm.yyyy h:nn:ss", the hour without a leading zero; at midnight the date alone
};
QString dateTimeText(TDateTime serial, DateTimeForm form);

// Strict readers of exactly "dd.mm.yyyy" and exactly "yyyy-mm-dd" (ten characters, digits and
// separators in their places, a valid date). False, and *serial untouched, otherwise.
bool parseDateText(QStringView text, TDate *serial);
bool parseIsoDateText(QStringView text, TDate *serial);

// ---- tolerant date readers ----
// Each gives false, and leaves *serial untouched, when the text is no valid date (or time).

// Reading by character position: the separators play no part and each part is read with toInt
// (blanks around it allowed); a part that is no number counts as 0, which no valid date has.
enum class DatePositions {
  DayMonthYear, // characters 1-2 day, 4-5 month, 7-10 year ("05.03.2021")
  YearMonthDay  // characters 1-4 year, 6-7 month, 9-10 day ("2021-03-05"; "2021/03/05" too)
};
bool readDateAt(QStringView text, DatePositions positions, TDate *serial);
// The date by position, then the time from character 12: hour at its characters 1-2, minute
// 4-5, second 7-8, each of which must be a number ("2021-03-05 14:30:05").
bool readDateTimeAt(QStringView text, DatePositions positions, TDateTime *serial);

// Reading a date text by its shape; blanks around the text are allowed in every form.
enum class DateTextForm {
  // "d.m.y": day and month of one or two digits, a year of one to four; a year of one or two
  // digits lies in the hundred years that begin 50 years before the current one. No time.
  ShortDate,
  // "d.m.yyyy", optionally followed by blanks and "h:mm" or "h:mm:ss" (hour of one or two
  // digits): the texts a date or date-and-time cell of a table takes.
  ShortDateTime,
  // "dd.mm.yyyy" or "yyyy-mm-dd", optionally followed by one blank and "hh:nn" or "hh:nn:ss":
  // the people's and the SQL texts, as a variant holding a date may carry them.
  Stored
};
bool readDateText(QStringView text, DateTextForm form, TDateTime *serial);

} // namespace TextFormat
