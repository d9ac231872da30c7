/*
 * Turns raw request text into checked values and derives the keys tied to a day of the year.
 * ParseFormBody splits the body, ParseHeaderText reads the deciphered token, and HeaderSkewMinutes
 * and RequestKeyDays place that token, which carries no year, against the server's clock. The
 * functions keep no state, and bad input comes back as false or an empty string, not as an
 * exception.
 */
#include "WebApiProtocol.h"

#include <nlohmann/json.hpp>

#include <QByteArray>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdlib>
#include <limits>

namespace webapi {

namespace {

// Days from 1970-01-01 to the given civil date (proleptic Gregorian).
long long DaysFromCivil(int y, int m, int d) {
  // Counts the year from March, so the leap day falls at its very end. For 2024-01-01 y becomes
  // 2023, era 5, yoe 23, doy 306 and doe 8706, which gives 730485 + 8706 - 719468 = 19723 days.
  y -= m <= 2;
  const long long era = (y >= 0 ? y : y - 399) / 400;
  const long long yoe = y - era * 400;
  const long long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const long long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

long long MinuteOfEpoch(int year, int yday, int hour, int minute) {
  // yday counts from 1, hence the - 1: day 1 at 00:00 is exactly the first minute of the year.
  return (DaysFromCivil(year, 1, 1) + yday - 1) * 1440 + hour * 60 + minute;
}

bool TwoDigits(const std::string &text, int max, int &value) {
  if (text.size() != 2 || !std::isdigit(static_cast<unsigned char>(text[0])) ||
      !std::isdigit(static_cast<unsigned char>(text[1])))
    return false;
  // The value is written before the range check, so it may hold 24 for an hour that is refused.
  value = (text[0] - '0') * 10 + (text[1] - '0');
  return value <= max;
}

bool PositiveId(const std::string &text, long long &value) {
  // Zero and negative numbers fail, but leading zeros pass: "007" gives 7. Where they matter, as
  // for the day in ParseHeaderText, the caller has to refuse them itself.
  return !text.empty() && text[0] != '-' && ParseInteger(text, value) && value > 0;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9')
    return c - '0';
  if (c >= 'a' && c <= 'f')
    return c - 'a' + 10;
  if (c >= 'A' && c <= 'F')
    return c - 'A' + 10;
  return -1;
}

bool PercentDecode(std::string_view text, std::string &out) {
  out.clear();
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '+') {
      out += ' ';
    } else if (c == '%') {
      // Both hex digits must lie inside the text: "%41" passes with i = 0 and size 3, while "%4"
      // is refused before text[i + 2] could be read past the end.
      if (i + 2 >= text.size())
        return false;
      const int hi = HexValue(text[i + 1]);
      const int lo = HexValue(text[i + 2]);
      if (hi < 0 || lo < 0)
        return false;
      out += static_cast<char>(hi * 16 + lo);
      i += 2;
    } else {
      out += c;
    }
  }
  return true;
}

} // namespace

TLocalStamp StampOf(std::time_t moment) {
  std::tm parts{};
  localtime_r(&moment, &parts);
  // The C fields count years from 1900 and days from 0; the stamp uses the full year and days from
  // 1, like the header token.
  return {parts.tm_year + 1900, parts.tm_yday + 1, parts.tm_hour, parts.tm_min};
}

int DaysInYear(int year) {
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return leap ? 366 : 365;
}

std::string Base64Encode(std::string_view bytes) {
  return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())).toBase64().toStdString();
}

bool Base64Decode(std::string_view text, std::string &bytes) {
  // Qt accepts Base64 whose padding is missing even when it aborts on errors, so the length is
  // checked separately. Empty text passes and decodes to no bytes.
  if (text.size() % 4 != 0)
    return false;
  auto decoded =
      QByteArray::fromBase64Encoding(QByteArray(text.data(), static_cast<qsizetype>(text.size())),
                                     QByteArray::AbortOnBase64DecodingErrors);
  if (!decoded)
    return false;
  bytes = decoded.decoded.toStdString();
  return true;
}

std::string DayKeyPrefix(int dayOfYear) {
  // Day 6 gives "5" and then "50", the same prefix as day 51 or day 106; day 1 gives "00" and day
  // 366 gives "65".
  std::string prefix = std::to_string((dayOfYear - 1) % 100);
  if (prefix.size() == 1)
    prefix += '0';
  return prefix;
}

std::string DayKey(int dayOfYear, const std::string &keyIdent) {
  std::string ident;
  // An identifier that decodes to nothing is refused too, since the key would then consist of the
  // guessable prefix alone.
  if (!Base64Decode(keyIdent, ident) || ident.empty())
    return {};
  return Base64Encode(DayKeyPrefix(dayOfYear) + ident);
}

bool ParseHeaderText(const std::string &text, THeaderToken &out) {
  // With exceptions off, broken JSON yields a discarded value, which fails the object test below.
  const nlohmann::json token = nlohmann::json::parse(text, nullptr, false);
  if (!token.is_object())
    return false;
  auto field = [&token](const char *key, std::string &value) {
    const auto it = token.find(key);
    if (it == token.end() || !it->is_string())
      return false;
    value = it->get<std::string>();
    return true;
  };
  std::string client, lic, hour, minute, day;
  if (!field("Client_id", client) || !field("Lic_id", lic) || !field("H", hour) ||
      !field("M", minute) || !field("D", day))
    return false;
  // Filled separately and copied at the end, so out stays untouched when a later field is refused.
  THeaderToken parsed;
  long long dayValue = 0;
  if (!PositiveId(client, parsed.clientId) || !PositiveId(lic, parsed.licId) ||
      !TwoDigits(hour, 23, parsed.hour) || !TwoDigits(minute, 59, parsed.minute))
    return false;
  // The day goes out without leading zeros: "5", not "05" or "005".
  if (day.empty() || day[0] == '0' || !PositiveId(day, dayValue) || dayValue > 366)
    return false;
  parsed.day = static_cast<int>(dayValue);
  out = parsed;
  return true;
}

int HeaderSkewMinutes(const THeaderToken &header, const TLocalStamp &now) {
  const long long nowMinute = MinuteOfEpoch(now.year, now.yday, now.hour, now.minute);
  long long best = -1;
  // The token has no year, so the nearest one wins. With now at 00:01 on 1 January 2025, day 366
  // at 23:59 fits 2024 alone and gives a skew of 2 minutes.
  for (int year = now.year - 1; year <= now.year + 1; ++year) {
    if (header.day > DaysInYear(year))
      continue;
    const long long skew =
        std::llabs(MinuteOfEpoch(year, header.day, header.hour, header.minute) - nowMinute);
    if (best < 0 || skew < best)
      best = skew;
  }
  // Day 366 of three years none of which is a leap year is no moment at all.
  if (best < 0)
    return std::numeric_limits<int>::max();
  return static_cast<int>(std::min<long long>(best, std::numeric_limits<int>::max()));
}

std::vector<int> RequestKeyDays(const THeaderToken &header, const TLocalStamp &now) {
  // The header's own day comes first because the caller tries the keys in this order.
  std::vector<int> days{header.day};
  if (header.hour == 0 && header.minute == 0) {
    // Day 1 follows the last day of the year before the one the header's day belongs to;
    // near new year that is the server's previous year.
    const int previousYear = now.yday > 300 ? now.year : now.year - 1;
    days.push_back(header.day > 1 ? header.day - 1 : DaysInYear(previousYear));
  }
  return days;
}

bool ParseFormBody(std::string_view body, std::map<std::string, std::string> &fields) {
  fields.clear();
  std::size_t start = 0;
  // The last pair sets start to size + 1, which ends the loop. Empty pairs, as in "a=1&&b=2", are
  // skipped.
  while (start <= body.size()) {
    std::size_t end = body.find('&', start);
    if (end == std::string_view::npos)
      end = body.size();
    const std::string_view pair = body.substr(start, end - start);
    if (!pair.empty()) {
      // The first "=" separates, so a value may contain more of them; a pair without one is a
      // field with an empty value.
      const std::size_t eq = pair.find('=');
      std::string name, value;
      if (!PercentDecode(pair.substr(0, eq), name))
        return false;
      if (eq != std::string_view::npos && !PercentDecode(pair.substr(eq + 1), value))
        return false;
      if (!fields.emplace(std::move(name), std::move(value)).second)
        return false;
    }
    start = end + 1;
  }
  return true;
}

bool ParseInteger(std::string_view text, long long &value) {
  if (text.empty() || text[0] == '+')
    return false;
  const char *first = text.data();
  const char *last = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(first, last, value);
  // Requiring ptr == last refuses "12x", and a number too large for long long fails through ec.
  // The value can already be changed when trailing characters cause the refusal.
  return ec == std::errc() && ptr == last;
}

bool IsDateTimeText(std::string_view text) {
  // Checks the form alone: month 99 would pass, so callers cannot take the numbers to be in range.
  static constexpr std::string_view pattern = "dddd-dd-dd dd:dd:dd";
  if (text.size() != pattern.size())
    return false;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    const bool digit = std::isdigit(static_cast<unsigned char>(text[i])) != 0;
    if (pattern[i] == 'd' ? !digit : text[i] != pattern[i])
      return false;
  }
  return true;
}

} // namespace webapi
