#include "TextFormat.h"

#include <QDate>
#include <QMetaType>
#include <QTime>

#include <charconv>
#include <cstdint>
#include <cmath>
#include <limits>
#include <string>

namespace TextFormat {

namespace {

constexpr qint64 MSecsPerDay = 86400000;
// Julian day number of 30.12.1899, the day of serial 0.
constexpr qint64 SerialEpochJulianDay = 2415019;
// Serials of 01.01.0001 and of 31.12.9999.
constexpr double MinSerial = -693593.0;
constexpr double MaxSerialExclusive = 2958466.0;

// A finite value as decimal digits: value = 0.d1d2d3... x 10^exponent. Zero has no digits.
// Trailing zeros are never kept.
struct Decimal {
  bool negative = false;
  std::string digits;
  int exponent = 0;
};

void stripTrailingZeros(Decimal &d) {
  while (!d.digits.empty() && d.digits.back() == '0')
    d.digits.pop_back();
  if (d.digits.empty())
    d.exponent = 0;
}

// The digits and exponent of a scientific text "d.ddde+xx" as std::to_chars writes it, trailing
// zeros dropped.
void readScientific(const char *p, const char *end, Decimal &d) {
  // The digits gathered on the stack and handed over in one piece: the estimate engine writes
  // thousands of number texts per calculation.
  char digits[64];
  size_t count = 0;
  while (p < end && *p != 'e' && count < sizeof digits) {
    if (*p != '.')
      digits[count++] = *p;
    ++p;
  }
  while (count > 0 && digits[count - 1] == '0')
    --count;
  d.digits.assign(digits, count);
  int exp10 = 0;
  if (p < end) {
    ++p; // 'e'
    std::from_chars(*p == '+' ? p + 1 : p, end, exp10);
  }
  d.exponent = exp10 + 1;
  stripTrailingZeros(d);
}

void roundToDigits(Decimal &d, int keep);

// Whether the positive double is exactly the decimal (no digits beyond d's). Every double's
// exact decimal text has at most 767 significant digits, so that many show all of it.
bool isExactly(double value, const Decimal &d) {
  char exact[800];
  const auto res = std::to_chars(exact, exact + sizeof exact, value,
                                 std::chars_format::scientific, 766);
  size_t seen = 0;
  for (const char *p = exact; p < res.ptr && *p != 'e'; ++p) {
    if (*p == '.')
      continue;
    if (seen < d.digits.size() ? *p != d.digits[seen] : *p != '0')
      return false;
    ++seen;
  }
  return true;
}

// The shortest correctly rounded text with `precision` significant digits, taken apart.
// std::to_chars is the one conversion that neither the C locale nor Qt's locale touches.
//
// Most values come from decimal texts of few digits. Where the shortest text that reads back
// as the value has no more than `precision` (at most 15) digits, rounding the value to
// `precision` digits gives those very digits: a double is within 1.2e-16 of it, relatively, and
// half a unit in the 15th digit is at least 5e-16 (not so below the normal range, where doubles
// thin out). That text is far cheaper to find than a
// rounding to a fixed number of digits, which is left for the rest.
Decimal toDecimal(double value, int precision) {
  Decimal d;
  d.negative = std::signbit(value);
  if (value == 0.0)
    return d;
  char buf[64];
  if (precision <= 15 && std::isnormal(value)) {
    const auto shortest =
        std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::scientific);
    readScientific(buf, shortest.ptr, d);
    if (static_cast<int>(d.digits.size()) <= precision)
      return d;
    // to_chars settles an exact tie to even, while every other rounding of our texts goes half
    // away from zero. A value lying exactly on a tie at the last kept digit has that tie as its
    // shortest text (a double is far closer to its shortest text than the 5 units of the next
    // digit), so only such texts need the exact look.
    if (static_cast<int>(d.digits.size()) == precision + 1 && d.digits.back() == '5' &&
        isExactly(std::fabs(value), d)) {
      roundToDigits(d, precision);
      return d;
    }
  }
  const auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(value),
                                 std::chars_format::scientific, precision - 1);
  readScientific(buf, res.ptr, d);
  return d;
}

// Keeps the first `keep` significant digits, rounding half away from zero on the digit text.
void roundToDigits(Decimal &d, int keep) {
  if (keep >= static_cast<int>(d.digits.size()))
    return;
  if (keep < 0) {
    d.digits.clear();
    d.exponent = 0;
    return;
  }
  const bool up = d.digits[static_cast<size_t>(keep)] >= '5';
  d.digits.resize(static_cast<size_t>(keep));
  if (up) {
    int i = keep - 1;
    while (i >= 0 && d.digits[static_cast<size_t>(i)] == '9') {
      d.digits[static_cast<size_t>(i)] = '0';
      --i;
    }
    if (i < 0) {
      d.digits.insert(d.digits.begin(), '1');
      d.exponent += 1;
    } else {
      ++d.digits[static_cast<size_t>(i)];
    }
  }
  stripTrailingZeros(d);
}

char digitAt(const Decimal &d, int index) {
  return index >= 0 && index < static_cast<int>(d.digits.size())
             ? d.digits[static_cast<size_t>(index)]
             : '0';
}

// Fixed form of an already rounded decimal with exactly `decimals` decimals.
void appendFixed(std::string &out, const Decimal &d, int decimals) {
  const int e = d.exponent;
  if (e <= 0) {
    out.push_back('0');
  } else {
    for (int i = 0; i < e; ++i)
      out.push_back(digitAt(d, i));
  }
  if (decimals > 0) {
    out.push_back(',');
    for (int i = e; i < e + decimals; ++i)
      out.push_back(digitAt(d, i));
  }
}

QString nonFiniteText(double value) {
  if (std::isnan(value))
    return QStringLiteral("NAN");
  return value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
}

QString fromAscii(const std::string &s) {
  return QString::fromLatin1(s.data(), qsizetype(s.size()));
}

// ---- FormatFloat ----

struct PatternSection {
  QStringView text;
  int intPlaceholders = 0;  // '0' and '#' before the decimal point
  int minIntDigits = 0;     // placeholders from the first '0' before the point
  int fracPlaceholders = 0; // '0' and '#' after the point
  int minFracDigits = 0;    // placeholders up to the last '0' after the point
  bool grouping = false;
  bool scientific = false;
};

bool isQuote(QChar c) {
  return c == u'\'' || c == u'"';
}

bool isExponentAt(QStringView s, qsizetype i) {
  return (s[i] == u'E' || s[i] == u'e') && i + 1 < s.size() &&
         (s[i + 1] == u'+' || s[i + 1] == u'-');
}

PatternSection analyse(QStringView text) {
  PatternSection sec;
  sec.text = text;
  bool afterPoint = false;
  int firstZero = -1;
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    if (isQuote(c)) {
      const qsizetype close = text.indexOf(c, i + 1);
      i = close < 0 ? text.size() : close;
    } else if (c == u'0' || c == u'#') {
      if (afterPoint) {
        ++sec.fracPlaceholders;
        if (c == u'0')
          sec.minFracDigits = sec.fracPlaceholders;
      } else {
        if (c == u'0' && firstZero < 0)
          firstZero = sec.intPlaceholders;
        ++sec.intPlaceholders;
      }
    } else if (c == u'.') {
      afterPoint = true;
    } else if (c == u',') {
      sec.grouping = true;
    } else if (isExponentAt(text, i)) {
      sec.scientific = true;
      break; // the exponent's own zeros are read when it is written out
    }
  }
  sec.minIntDigits = firstZero < 0 ? 0 : sec.intPlaceholders - firstZero;
  return sec;
}

QList<QStringView> splitSections(QStringView pattern) {
  QList<QStringView> parts;
  qsizetype start = 0;
  for (qsizetype i = 0; i < pattern.size(); ++i) {
    if (isQuote(pattern[i])) {
      const qsizetype close = pattern.indexOf(pattern[i], i + 1);
      i = close < 0 ? pattern.size() - 1 : close;
    } else if (pattern[i] == u';') {
      parts.append(pattern.mid(start, i - start));
      start = i + 1;
    }
  }
  parts.append(pattern.mid(start));
  return parts;
}

QString applySection(const PatternSection &sec, double absValue, bool minus) {
  // 16 digits, as fixedText: the money text of a value is the text of the value RoundDigits
  // keeps.
  Decimal d = toDecimal(absValue, 16);
  std::string intDigits;  // digits before the decimal comma, as many as shown
  std::string fracDigits; // digits after the decimal comma, as many as shown
  int exponent = 0;
  if (sec.scientific) {
    const int mantissaInt = std::max(1, sec.intPlaceholders);
    roundToDigits(d, mantissaInt + sec.fracPlaceholders);
    exponent = d.digits.empty() ? 0 : d.exponent - mantissaInt;
    for (int i = 0; i < mantissaInt; ++i)
      intDigits.push_back(digitAt(d, i));
    for (int i = 0; i < sec.fracPlaceholders; ++i)
      fracDigits.push_back(digitAt(d, mantissaInt + i));
  } else {
    roundToDigits(d, d.exponent + sec.fracPlaceholders);
    for (int i = 0; i < d.exponent; ++i)
      intDigits.push_back(digitAt(d, i));
    while (static_cast<int>(intDigits.size()) < sec.minIntDigits)
      intDigits.insert(intDigits.begin(), '0');
    for (int i = 0; i < sec.fracPlaceholders; ++i)
      fracDigits.push_back(digitAt(d, d.exponent + i));
  }
  while (static_cast<int>(fracDigits.size()) > sec.minFracDigits && !fracDigits.empty() &&
         fracDigits.back() == '0')
    fracDigits.pop_back();

  QString out;
  if (minus && !d.digits.empty())
    out.append(u'-');
  const QStringView s = sec.text;
  const int intLen = static_cast<int>(intDigits.size());
  const int offset = intLen - (sec.scientific ? intLen : sec.intPlaceholders);
  int intIndex = 0;
  int fracIndex = 0;
  bool afterPoint = false;
  auto putIntDigit = [&](int pos) {
    out.append(QChar::fromLatin1(intDigits[static_cast<size_t>(pos)]));
    const int rest = intLen - 1 - pos;
    if (sec.grouping && !sec.scientific && rest > 0 && rest % 3 == 0)
      out.append(QChar(ThousandSeparator));
  };
  for (qsizetype i = 0; i < s.size(); ++i) {
    const QChar c = s[i];
    if (isQuote(c)) {
      const qsizetype close = s.indexOf(c, i + 1);
      const qsizetype stop = close < 0 ? s.size() : close;
      out.append(s.mid(i + 1, stop - i - 1));
      i = stop;
    } else if (c == u'0' || c == u'#') {
      if (afterPoint) {
        if (fracIndex < static_cast<int>(fracDigits.size()))
          out.append(QChar::fromLatin1(fracDigits[static_cast<size_t>(fracIndex)]));
        ++fracIndex;
      } else if (sec.scientific) {
        // One placeholder stands for the whole mantissa integer part.
        if (intIndex == 0)
          for (int p = 0; p < intLen; ++p)
            putIntDigit(p);
        ++intIndex;
      } else {
        const int from = intIndex == 0 ? 0 : offset + intIndex;
        for (int p = std::max(0, from); p <= offset + intIndex; ++p)
          putIntDigit(p);
        ++intIndex;
      }
    } else if (c == u'.') {
      if (!afterPoint) {
        // A pattern without integer placeholders still shows the integer digits.
        if (intIndex == 0 && !sec.scientific)
          for (int p = 0; p < intLen; ++p)
            putIntDigit(p);
        if (!fracDigits.empty())
          out.append(QChar(DecimalSeparator));
      }
      afterPoint = true;
    } else if (c == u',') {
      // grouping flag only
    } else if (isExponentAt(s, i)) {
      const bool plus = s[i + 1] == u'+';
      i += 2;
      int minDigits = 0;
      while (i < s.size() && s[i] == u'0') {
        ++minDigits;
        ++i;
      }
      --i;
      out.append(c);
      if (exponent < 0)
        out.append(u'-');
      else if (plus)
        out.append(u'+');
      out.append(paddedNumber(std::abs(exponent), minDigits));
    } else {
      out.append(c);
    }
  }
  return out;
}

bool isBlank(QChar c) {
  return c == u' ' || c == u'\t' || c == QChar(ThousandSeparator);
}

QStringView trimmedBlanks(QStringView text) {
  qsizetype b = 0;
  qsizetype e = text.size();
  while (b < e && text[b].isSpace())
    ++b;
  while (e > b && text[e - 1].isSpace())
    --e;
  return text.mid(b, e - b);
}

bool isAsciiDigit(QChar c) {
  return c >= u'0' && c <= u'9';
}

bool decodeDay(TDateTime serial, QDate *date, qint64 *msOfDay) {
  if (!std::isfinite(serial))
    return false;
  const double whole = std::trunc(serial);
  if (whole < MinSerial || whole >= MaxSerialExclusive)
    return false;
  qint64 day = static_cast<qint64>(whole);
  qint64 ms = std::llround(std::fabs(serial - whole) * double(MSecsPerDay));
  if (ms >= MSecsPerDay) {
    ms -= MSecsPerDay;
    day += 1;
  }
  *date = QDate::fromJulianDay(SerialEpochJulianDay + day);
  if (date->year() < 1 || date->year() > 9999)
    return false;
  if (msOfDay)
    *msOfDay = ms;
  return true;
}

} // namespace

// ---- numbers to text ----

namespace {

// The general text of the values most stored numbers are (amounts, rates and shares of at most
// six decimals below a thousand million), found without taking the value apart into digits: the
// estimate writes hundreds of thousands of them per save.
//
// n / 10^6 is the correctly rounded quotient of two exact doubles, so when it gives the value
// back, the decimal n * 10^-6 reads back as the value. It is also the shortest text that does
// (what toDecimal finds): any other decimal that reads back as the value lies within one unit in
// the last place of it, at most 1.2e-7 below 1e9, and one with no more significant digits would
// be a multiple of 10^-6 too, at least 10^-6 away. At most 15 significant digits and a magnitude
// from 0,00001 to below 1e9 put it in the fixed form. False when the value is not such a number.
bool appendGeneralFast(std::string &out, double value) {
  const double magnitude = std::fabs(value);
  if (!(magnitude < 1e9))
    return false;
  const long long n = std::llround(magnitude * 1e6);
  if (n < 10 || double(n) / 1e6 != magnitude)
    return false;
  char buf[32];
  char *d = buf;
  if (value < 0)
    *d++ = '-';
  d = std::to_chars(d, buf + sizeof buf, n / 1000000).ptr;
  long long fraction = n % 1000000;
  if (fraction != 0) {
    int decimals = 6;
    while (fraction % 10 == 0) {
      fraction /= 10;
      --decimals;
    }
    *d++ = ',';
    char *const end = d + decimals;
    for (char *c = end; c != d;) {
      *--c = char('0' + fraction % 10);
      fraction /= 10;
    }
    d = end;
  }
  out.append(buf, std::size_t(d - buf));
  return true;
}

void appendGeneral(std::string &out, double value, int precision) {
  const Decimal d = toDecimal(value, precision);
  if (d.digits.empty()) {
    out.push_back('0');
    return;
  }
  if (d.negative)
    out.push_back('-');
  const int size = static_cast<int>(d.digits.size());
  if (d.exponent >= -4 && d.exponent <= precision) {
    appendFixed(out, d, std::max(0, size - d.exponent));
  } else {
    out.push_back(d.digits[0]);
    if (size > 1) {
      out.push_back(',');
      out.append(d.digits, 1, std::string::npos);
    }
    out.push_back('E');
    out.append(std::to_string(d.exponent - 1));
  }
}

} // namespace

QString generalText(double value) {
  if (!std::isfinite(value))
    return nonFiniteText(value);
  std::string out;
  if (!appendGeneralFast(out, value))
    appendGeneral(out, value, 15);
  return fromAscii(out);
}

std::string generalTextUtf8(double value) {
  if (!std::isfinite(value))
    return nonFiniteText(value).toStdString();
  std::string out;
  if (!appendGeneralFast(out, value))
    appendGeneral(out, value, 15);
  return out;
}

QString generalText(double value, int precision) {
  if (!std::isfinite(value))
    return nonFiniteText(value);
  std::string out;
  appendGeneral(out, value, std::clamp(precision, 1, 17));
  return fromAscii(out);
}

QString fixedText(double value, int digits) {
  if (!std::isfinite(value))
    return nonFiniteText(value);
  digits = std::clamp(digits, 0, 18);
  Decimal d = toDecimal(value, 16);
  if (d.exponent > 16)
    return generalText(value, 16);
  roundToDigits(d, d.exponent + digits);
  std::string out;
  if (d.negative && !d.digits.empty())
    out.push_back('-');
  appendFixed(out, d, digits);
  return fromAscii(out);
}

QString formatFloat(QStringView pattern, double value) {
  if (!std::isfinite(value))
    return nonFiniteText(value);
  if (pattern.isEmpty() || std::fabs(value) >= 1e18)
    return generalText(value);
  const QList<QStringView> parts = splitSections(pattern);
  QStringView chosen = parts[0];
  bool minus = value < 0;
  if (value == 0.0 && parts.size() >= 3 && !parts[2].isEmpty()) {
    chosen = parts[2];
  } else if (value < 0 && parts.size() >= 2 && !parts[1].isEmpty()) {
    chosen = parts[1];
    minus = false;
  }
  return applySection(analyse(chosen), std::fabs(value), minus);
}

QString paddedNumber(qint64 value, int minDigits) {
  // qint64's lowest value has no positive counterpart, so the digits come from the unsigned form.
  const quint64 magnitude =
      value < 0 ? quint64(0) - static_cast<quint64>(value) : static_cast<quint64>(value);
  QString digits = QString::number(magnitude);
  if (digits.size() < minDigits)
    digits.prepend(QString(minDigits - digits.size(), u'0'));
  if (value < 0)
    digits.prepend(u'-');
  return digits;
}

// ---- text to numbers ----

double toDouble(QStringView text, bool *ok, Grouping grouping) {
  if (ok)
    *ok = false;
  const QStringView s = trimmedBlanks(text);
  std::string ascii;
  ascii.reserve(static_cast<size_t>(s.size()) + 1);
  qsizetype i = 0;
  bool negative = false;
  if (i < s.size() && (s[i] == u'+' || s[i] == u'-')) {
    negative = s[i] == u'-';
    ++i;
  }
  int mantissaDigits = 0;
  int leadingZeros = 0;   // zeros before the first significant digit
  int intSignificant = 0; // significant digits before the comma
  bool seenSignificant = false;
  bool afterComma = false;
  for (; i < s.size(); ++i) {
    const QChar c = s[i];
    if (isAsciiDigit(c)) {
      ++mantissaDigits;
      if (c != u'0')
        seenSignificant = true;
      if (!seenSignificant)
        ++leadingZeros;
      else if (!afterComma)
        ++intSignificant;
      ascii.push_back(char(c.unicode()));
    } else if (c == QChar(DecimalSeparator) && !afterComma) {
      afterComma = true;
      if (mantissaDigits == 0)
        ascii.push_back('0');
      ascii.push_back('.');
    } else if (grouping == Grouping::Accept && !afterComma && isBlank(c) && c != u'\t' && i > 0 &&
               isAsciiDigit(s[i - 1]) && i + 1 < s.size() && isAsciiDigit(s[i + 1])) {
      continue;
    } else {
      break;
    }
  }
  if (mantissaDigits == 0)
    return 0.0;
  if (ascii.back() == '.')
    ascii.push_back('0');
  int exp10 = 0;
  if (i < s.size() && (s[i] == u'E' || s[i] == u'e')) {
    ++i;
    bool expNegative = false;
    if (i < s.size() && (s[i] == u'+' || s[i] == u'-')) {
      expNegative = s[i] == u'-';
      ++i;
    }
    int expDigits = 0;
    long long e = 0;
    for (; i < s.size() && isAsciiDigit(s[i]); ++i) {
      ++expDigits;
      if (e < 100000)
        e = e * 10 + (s[i].unicode() - u'0');
    }
    if (expDigits == 0)
      return 0.0;
    exp10 = static_cast<int>(expNegative ? -e : e);
    ascii.push_back('e');
    ascii.append(std::to_string(exp10));
  }
  if (i != s.size())
    return 0.0;
  double value = 0.0;
  const auto res = std::from_chars(ascii.data(), ascii.data() + ascii.size(), value);
  if (res.ec == std::errc::result_out_of_range) {
    // Decimal magnitude of the text: below 1 it is an underflow (0), above an overflow.
    const int magnitude =
        !seenSignificant ? -1 : (intSignificant > 0 ? intSignificant : -leadingZeros) + exp10;
    if (magnitude > 0)
      return 0.0;
    value = 0.0;
  } else if (res.ec != std::errc() || res.ptr != ascii.data() + ascii.size()) {
    return 0.0;
  }
  if (ok)
    *ok = true;
  return negative ? -value : value;
}

int toInt(QStringView text, bool *ok) {
  if (ok)
    *ok = false;
  const QStringView s = trimmedBlanks(text);
  qsizetype i = 0;
  bool negative = false;
  if (i < s.size() && (s[i] == u'+' || s[i] == u'-')) {
    negative = s[i] == u'-';
    ++i;
  }
  if (i == s.size())
    return 0;
  qint64 v = 0;
  for (; i < s.size(); ++i) {
    if (!isAsciiDigit(s[i]))
      return 0;
    v = v * 10 + (s[i].unicode() - u'0');
    if (v > qint64(std::numeric_limits<int>::max()) + 1)
      return 0;
  }
  if (negative)
    v = -v;
  if (v > std::numeric_limits<int>::max() || v < std::numeric_limits<int>::min())
    return 0;
  if (ok)
    *ok = true;
  return static_cast<int>(v);
}

bool readPlainNumber(std::string_view text, double *value) {
  // Digits are gathered as one integer; with at most 15 of them it and the power of ten are
  // exact doubles, and their quotient is the correctly rounded value of the text, as toDouble
  // reads it.
  constexpr double kPowers[] = {1e0, 1e1, 1e2, 1e3, 1e4,  1e5,  1e6, 1e7,
                                1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
  const char *p = text.data();
  const char *const end = p + text.size();
  const bool negative = p != end && *p == '-';
  if (negative)
    ++p;
  std::uint64_t mantissa = 0;
  int digits = 0;
  const char *const intStart = p;
  for (; p != end && *p >= '0' && *p <= '9'; ++p, ++digits)
    mantissa = mantissa * 10 + std::uint64_t(*p - '0');
  if (p == intStart)
    return false;
  int decimals = 0;
  if (p != end && *p == ',') {
    ++p;
    const char *const fracStart = p;
    for (; p != end && *p >= '0' && *p <= '9'; ++p, ++digits)
      mantissa = mantissa * 10 + std::uint64_t(*p - '0');
    decimals = int(p - fracStart);
    if (decimals == 0)
      return false;
  }
  if (p != end || digits > 15)
    return false;
  const double v = double(mantissa) / kPowers[decimals];
  *value = negative ? -v : v;
  return true;
}

bool readPlainInt(std::string_view text, int *value) {
  const char *p = text.data();
  const char *const end = p + text.size();
  const bool negative = p != end && *p == '-';
  if (negative)
    ++p;
  if (p == end || end - p > 9)
    return false;
  int v = 0;
  for (; p != end; ++p) {
    if (*p < '0' || *p > '9')
      return false;
    v = v * 10 + (*p - '0');
  }
  *value = negative ? -v : v;
  return true;
}

std::optional<int> digitsInRange(QStringView text, int lo, int hi) {
  // Nine digits always fit an int.
  if (text.isEmpty() || text.size() > 9)
    return std::nullopt;
  int v = 0;
  for (const QChar c : text) {
    if (!isAsciiDigit(c))
      return std::nullopt;
    v = v * 10 + (c.unicode() - u'0');
  }
  if (v < lo || v > hi)
    return std::nullopt;
  return v;
}

bool isIntegerType(int typeId) {
  switch (typeId) {
  case QMetaType::Int:
  case QMetaType::UInt:
  case QMetaType::Long:
  case QMetaType::ULong:
  case QMetaType::LongLong:
  case QMetaType::ULongLong:
  case QMetaType::Short:
  case QMetaType::UShort:
  case QMetaType::Char:
  case QMetaType::SChar:
  case QMetaType::UChar:
    return true;
  default:
    return false;
  }
}

bool isFloatType(int typeId) {
  return typeId == QMetaType::Double || typeId == QMetaType::Float;
}

bool isNumberType(int typeId) {
  return isIntegerType(typeId) || isFloatType(typeId);
}

// ---- date serials ----

bool isValidDate(int year, int month, int day) {
  return year >= 1 && year <= 9999 && QDate::isValid(year, month, day);
}

bool isValidTime(int hour, int minute, int second, int msec) {
  return hour >= 0 && hour < 24 && minute >= 0 && minute < 60 && second >= 0 && second < 60 &&
         msec >= 0 && msec < 1000;
}

bool tryEncodeDate(int year, int month, int day, TDate *serial) {
  if (!isValidDate(year, month, day))
    return false;
  *serial = double(QDate(year, month, day).toJulianDay() - SerialEpochJulianDay);
  return true;
}

bool tryEncodeTime(int hour, int minute, int second, int msec, TDateTime *fraction) {
  if (!isValidTime(hour, minute, second, msec))
    return false;
  const qint64 ms = ((qint64(hour) * 60 + minute) * 60 + second) * 1000 + msec;
  *fraction = double(ms) / double(MSecsPerDay);
  return true;
}

bool tryEncodeDateTime(int year, int month, int day, int hour, int minute, int second, int msec,
                       TDateTime *serial) {
  TDate date = 0;
  TDateTime time = 0;
  if (!tryEncodeDate(year, month, day, &date) || !tryEncodeTime(hour, minute, second, msec, &time))
    return false;
  *serial = date < 0 ? date - time : date + time;
  return true;
}

bool decodeDate(TDateTime serial, int *year, int *month, int *day) {
  QDate date;
  if (!decodeDay(serial, &date, nullptr))
    return false;
  date.getDate(year, month, day);
  return true;
}

bool decodeDateTime(TDateTime serial, int *year, int *month, int *day, int *hour, int *minute,
                    int *second, int *msec) {
  QDate date;
  qint64 ms = 0;
  if (!decodeDay(serial, &date, &ms))
    return false;
  date.getDate(year, month, day);
  *hour = int(ms / 3600000);
  *minute = int(ms / 60000 % 60);
  *second = int(ms / 1000 % 60);
  *msec = int(ms % 1000);
  return true;
}

TDate today() {
  TDate serial = 0;
  fromQDate(QDate::currentDate(), &serial);
  return serial;
}

TDateTime now() {
  TDateTime serial = 0;
  fromQDateTime(QDateTime::currentDateTime(), &serial);
  return serial;
}

QDateTime toQDateTime(TDateTime serial) {
  QDate date;
  qint64 ms = 0;
  if (!decodeDay(serial, &date, &ms))
    return {};
  return QDateTime(date, QTime::fromMSecsSinceStartOfDay(int(ms)));
}

QDate toQDate(TDateTime serial) {
  QDate date;
  if (!decodeDay(serial, &date, nullptr))
    return {};
  return date;
}

bool fromQDateTime(const QDateTime &dateTime, TDateTime *serial) {
  if (!dateTime.isValid())
    return false;
  const QDate d = dateTime.date();
  const QTime t = dateTime.time();
  return tryEncodeDateTime(d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second(), t.msec(),
                           serial);
}

bool fromQDate(const QDate &date, TDate *serial) {
  if (!date.isValid())
    return false;
  return tryEncodeDate(date.year(), date.month(), date.day(), serial);
}

// ---- date texts ----

namespace {
// Writes value as exactly `width` digits (the values here are never wider).
QChar *putDigits(QChar *p, int value, int width) {
  for (int i = width - 1; i >= 0; --i) {
    p[i] = QChar(char16_t(u'0' + value % 10));
    value /= 10;
  }
  return p + width;
}
} // namespace

// The date texts are built in place: they are written for every row the loaders touch.
QString dateText(TDateTime serial) {
  int y = 0, m = 0, d = 0;
  if (!decodeDate(serial, &y, &m, &d))
    return {};
  QString out(10, Qt::Uninitialized);
  QChar *p = out.data();
  p = putDigits(p, d, 2);
  *p++ = u'.';
  p = putDigits(p, m, 2);
  *p++ = u'.';
  putDigits(p, y, 4);
  return out;
}

QString isoDateText(TDateTime serial) {
  int y = 0, m = 0, d = 0;
  if (!decodeDate(serial, &y, &m, &d))
    return {};
  QString out(10, Qt::Uninitialized);
  QChar *p = out.data();
  p = putDigits(p, y, 4);
  *p++ = u'-';
  p = putDigits(p, m, 2);
  *p++ = u'-';
  putDigits(p, d, 2);
  return out;
}

QString isoDateTimeText(TDateTime serial) {
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0, ms = 0;
  if (!decodeDateTime(serial, &y, &mo, &d, &h, &mi, &s, &ms))
    return {};
  QString out(19, Qt::Uninitialized);
  QChar *p = out.data();
  p = putDigits(p, y, 4);
  *p++ = u'-';
  p = putDigits(p, mo, 2);
  *p++ = u'-';
  p = putDigits(p, d, 2);
  *p++ = u' ';
  p = putDigits(p, h, 2);
  *p++ = u':';
  p = putDigits(p, mi, 2);
  *p++ = u':';
  putDigits(p, s, 2);
  return out;
}

QString dateTimeText(TDateTime serial, DateTimeForm form) {
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0, ms = 0;
  if (!decodeDateTime(serial, &y, &mo, &d, &h, &mi, &s, &ms))
    return {};
  QString out = dateText(serial);
  if (form == DateTimeForm::Short) {
    if (h == 0 && mi == 0 && s == 0 && ms == 0)
      return out;
    out += u' ' + QString::number(h);
  } else {
    out += u' ' + paddedNumber(h, 2);
  }
  out += u':' + paddedNumber(mi, 2) + u':' + paddedNumber(s, 2);
  return out;
}

namespace {
// Digits at fixed places of a ten-character date text; -1 when a place holds something else.
int fixedDigits(QStringView text, qsizetype from, qsizetype count) {
  return digitsInRange(text.mid(from, count), 0, 9999).value_or(-1);
}
} // namespace

bool parseDateText(QStringView text, TDate *serial) {
  if (text.size() != 10 || text[2] != u'.' || text[5] != u'.')
    return false;
  const int d = fixedDigits(text, 0, 2);
  const int m = fixedDigits(text, 3, 2);
  const int y = fixedDigits(text, 6, 4);
  if (d < 0 || m < 0 || y < 0)
    return false;
  return tryEncodeDate(y, m, d, serial);
}

bool parseIsoDateText(QStringView text, TDate *serial) {
  if (text.size() != 10 || text[4] != u'-' || text[7] != u'-')
    return false;
  const int y = fixedDigits(text, 0, 4);
  const int m = fixedDigits(text, 5, 2);
  const int d = fixedDigits(text, 8, 2);
  if (d < 0 || m < 0 || y < 0)
    return false;
  return tryEncodeDate(y, m, d, serial);
}

// ---- tolerant date readers ----

namespace {
// Characters from..from+count-1 (0-based) read with toInt; 0 when they are no number.
int numberAt(QStringView text, qsizetype from, qsizetype count, bool *ok = nullptr) {
  return toInt(text.mid(from, count), ok);
}

void datePartsAt(QStringView text, DatePositions positions, int *y, int *m, int *d) {
  if (positions == DatePositions::DayMonthYear) {
    *d = numberAt(text, 0, 2);
    *m = numberAt(text, 3, 2);
    *y = numberAt(text, 6, 4);
  } else {
    *y = numberAt(text, 0, 4);
    *m = numberAt(text, 5, 2);
    *d = numberAt(text, 8, 2);
  }
}
} // namespace

bool readDateAt(QStringView text, DatePositions positions, TDate *serial) {
  int y = 0, m = 0, d = 0;
  datePartsAt(text, positions, &y, &m, &d);
  return tryEncodeDate(y, m, d, serial);
}

bool readDateTimeAt(QStringView text, DatePositions positions, TDateTime *serial) {
  int y = 0, m = 0, d = 0;
  datePartsAt(text, positions, &y, &m, &d);
  bool okH = false, okM = false, okS = false;
  const int h = numberAt(text, 11, 2, &okH);
  const int mi = numberAt(text, 14, 2, &okM);
  const int s = numberAt(text, 17, 2, &okS);
  if (!okH || !okM || !okS)
    return false;
  return tryEncodeDateTime(y, m, d, h, mi, s, 0, serial);
}

namespace {
// What each form of readDateText takes.
struct DateShape {
  int dayMonthMinDigits; // day and month: this many digits up to two
  int yearMinDigits;     // year: this many digits up to four; one or two: the century window
  bool iso;              // "yyyy-mm-dd" as well
  bool time;             // a time may follow the date
  bool oneBlank;         // exactly one blank before the time; otherwise one or more
  int hourMinDigits;     // hour: this many digits up to two
};

DateShape shapeOf(DateTextForm form) {
  switch (form) {
  case DateTextForm::ShortDate:
    return {1, 1, false, false, false, 2};
  case DateTextForm::ShortDateTime:
    return {1, 4, false, true, false, 1};
  case DateTextForm::Stored:
    break;
  }
  return {2, 4, true, true, true, 2};
}

// A run of ASCII digits at *pos of minDigits..maxDigits characters; its value, *pos past it.
std::optional<int> digitRun(QStringView s, qsizetype *pos, int minDigits, int maxDigits) {
  const qsizetype from = *pos;
  while (*pos < s.size() && isAsciiDigit(s[*pos]))
    ++*pos;
  const qsizetype length = *pos - from;
  if (length < minDigits || length > maxDigits)
    return std::nullopt;
  return digitsInRange(s.mid(from, length), 0, 9999);
}

bool takeChar(QStringView s, qsizetype *pos, QChar c) {
  if (*pos >= s.size() || s[*pos] != c)
    return false;
  ++*pos;
  return true;
}

// A year of one or two digits lies in the hundred years that begin 50 years before this one.
std::optional<int> windowedYear(int year) {
  int current = 0, m = 0, d = 0;
  if (!decodeDate(today(), &current, &m, &d))
    return std::nullopt;
  const int windowStart = current - 50;
  year += windowStart / 100 * 100;
  if (year < windowStart)
    year += 100;
  return year;
}
} // namespace

bool readDateText(QStringView text, DateTextForm form, TDateTime *serial) {
  const DateShape shape = shapeOf(form);
  const QStringView s = trimmedBlanks(text);
  qsizetype pos = 0;
  const std::optional<int> first = digitRun(s, &pos, 1, 4);
  if (!first)
    return false;
  const qsizetype firstLength = pos;
  std::optional<int> year, month, day;
  if (shape.iso && firstLength == 4 && takeChar(s, &pos, u'-')) {
    year = first;
    month = digitRun(s, &pos, 2, 2);
    if (!month || !takeChar(s, &pos, u'-'))
      return false;
    day = digitRun(s, &pos, 2, 2);
  } else if (firstLength >= shape.dayMonthMinDigits && firstLength <= 2 &&
             takeChar(s, &pos, u'.')) {
    day = first;
    month = digitRun(s, &pos, shape.dayMonthMinDigits, 2);
    if (!month || !takeChar(s, &pos, u'.'))
      return false;
    const qsizetype yearStart = pos;
    year = digitRun(s, &pos, shape.yearMinDigits, 4);
    if (year && pos - yearStart <= 2)
      year = windowedYear(*year);
  }
  if (!year || !month || !day)
    return false;

  int hour = 0, minute = 0, second = 0;
  if (pos < s.size()) {
    if (!shape.time)
      return false;
    if (shape.oneBlank) {
      if (!takeChar(s, &pos, u' '))
        return false;
    } else {
      const qsizetype blanksStart = pos;
      while (pos < s.size() && s[pos].isSpace())
        ++pos;
      if (pos == blanksStart)
        return false;
    }
    const std::optional<int> h = digitRun(s, &pos, shape.hourMinDigits, 2);
    if (!h || !takeChar(s, &pos, u':'))
      return false;
    const std::optional<int> mi = digitRun(s, &pos, 2, 2);
    if (!mi)
      return false;
    std::optional<int> sec = 0;
    if (takeChar(s, &pos, u':'))
      sec = digitRun(s, &pos, 2, 2);
    if (!sec || pos != s.size())
      return false;
    hour = *h;
    minute = *mi;
    second = *sec;
  }
  return tryEncodeDateTime(*year, *month, *day, hour, minute, second, 0, serial);
}

} // namespace TextFormat
