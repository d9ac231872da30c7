#pragma once
// The wire rules of the request protocol as the server reads them: the form body, the header
// token, the day key and the clock. Written apart from the client's code on purpose, so that a
// misreading on either side makes requests fail instead of cancelling out.

#include <ctime>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace webapi {

// A moment of the server's local clock, as the header token counts it.
struct TLocalStamp {
  int year = 0;
  int yday = 0; // day of the year, 1..366
  int hour = 0;
  int minute = 0;
};
TLocalStamp StampOf(std::time_t moment);
int DaysInYear(int year);

// Base64 of raw bytes, and its strict inverse (padding required, no stray characters).
std::string Base64Encode(std::string_view bytes);
bool Base64Decode(std::string_view text, std::string &bytes);

// The two characters that lead the day key: ((day - 1) mod 100) in decimal, with "0" appended
// (not prepended) when that is a single digit.
std::string DayKeyPrefix(int dayOfYear);
// Base64 of the prefix followed by the decoded key identifier; empty when keyIdent is not
// Base64.
std::string DayKey(int dayOfYear, const std::string &keyIdent);

// The deciphered header token: {"Client_id", "Lic_id", "H", "M", "D"}, all strings; H and M
// two digits, D the day of the year without leading zeros.
struct THeaderToken {
  long long clientId = 0;
  long long licId = 0;
  int hour = 0;
  int minute = 0;
  int day = 0;
};
bool ParseHeaderText(const std::string &text, THeaderToken &out);
// Minutes between the header's moment and now, whichever of last, this or next year the
// header's day falls in most closely (a request sent at 23:59 on 31 December may arrive in
// January).
int HeaderSkewMinutes(const THeaderToken &header, const TLocalStamp &now);
// The days whose key may have enciphered the request: the header's own day, and in the first
// minute of a day also the day before (the client may have taken its key a moment before it
// took the time for the header).
std::vector<int> RequestKeyDays(const THeaderToken &header, const TLocalStamp &now);

// application/x-www-form-urlencoded body into its fields: each name and value percent-decoded,
// "+" standing for a blank. False on a damaged percent sequence or a repeated field.
bool ParseFormBody(std::string_view body, std::map<std::string, std::string> &fields);

// A decimal integer text (optional minus sign, digits only, no blanks).
bool ParseInteger(std::string_view text, long long &value);
// "yyyy-mm-dd hh:nn:ss" with digits in every place.
bool IsDateTimeText(std::string_view text);

} // namespace webapi
