#pragma once
// The JSON texts the system stores and sends, over nlohmann::ordered_json: pairs keep the
// order in which they were written, so "append a pair at the end" means what it says.
// Qt's JSON classes sort keys and must never write such a text.

#include "JsonFacadeFwd.h"

#include <QAnyStringView>
#include <QString>
#include <nlohmann/json.hpp>

#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

namespace Json {

// Parses a whole text. False, and out left untouched, when the text is not JSON. Never throws.
bool Parse(const QString &text, TJSON &out);

// Parsing a text that should hold one kind of JSON: out is set only on Ok.
enum class ParseResult { Ok, NotJson, OtherKind };
ParseResult ParseObject(const QString &text, TJSON &out);
ParseResult ParseArray(const QString &text, TJSON &out);

// Compact text (no blanks), UTF-8 characters kept as they are, control characters escaped.
// A string holding bytes that are not UTF-8 is written with U+FFFD in their place; never throws.
QString Dump(const TJSON &value);
// Dump with every character outside ASCII written as a \u sequence (a pair of them beyond the
// basic plane), for a file whose readers take it in a single-byte code page: the text is all
// ASCII and loses nothing.
QString DumpAscii(const TJSON &value);

// The value text of a scalar: the characters of a string, the text of a number, "true" or
// "false"; the compact text of an array or object; empty for null.
//
// Number texts are not kept as written: nlohmann holds a number as an integer or a double, and
// gives back its own shortest round-trip text for it. Integers come back exactly; a number
// written with a fraction or an exponent comes back as a double's text, which keeps "7.0" and
// "12.5" but turns "1e2" into "100.0" and "0.50" into "0.5".
QString ValueText(const TJSON &value);

inline std::string Key(const QString &key) {
  return key.toStdString();
}
// A JSON string of the text's UTF-8.
TJSON Str(const QString &text);

// Kinds; a null pointer (a missing member) is of no kind.
inline bool IsObject(const TJSON *v) {
  return v != nullptr && v->is_object();
}
inline bool IsArray(const TJSON *v) {
  return v != nullptr && v->is_array();
}
inline bool IsString(const TJSON *v) {
  return v != nullptr && v->is_string();
}
inline bool IsNumber(const TJSON *v) {
  return v != nullptr && v->is_number();
}
inline bool IsBool(const TJSON *v) {
  return v != nullptr && v->is_boolean();
}
inline bool IsNull(const TJSON *v) {
  return v != nullptr && v->is_null();
}

// Keys are views: a literal (QStringLiteral, QLatin1String, u8"" text) is looked up without
// being turned into a QString first, which is most of the cost of a look-up made by the hundred
// thousand per estimate.
//
// The member with exactly this key (case matters); null when obj is not an object or has no
// such key. Never throws.
const TJSON *Member(const TJSON &obj, QAnyStringView key);
TJSON *Member(TJSON &obj, QAnyStringView key);
// ValueText of the member; nullopt when there is no such member.
std::optional<QString> MemberText(const TJSON &obj, QAnyStringView key);

// Writes the pair at the end of the object, removing an existing pair of that key first, so an
// object keeps one pair per key in the order of the last writes. A null value becomes an
// object; any other kind is left alone and gives false.
bool SetPair(TJSON &obj, QAnyStringView key, TJSON value);
bool SetPair(TJSON &obj, QAnyStringView key, const QString &text);
bool SetPair(TJSON &obj, QAnyStringView key, const char *utf8Text);
bool SetPair(TJSON &obj, QAnyStringView key, const std::string &utf8Text);
// Writers that write the same values again and again (an estimate's closed part is put together
// anew on every save): a copy that reuses the storage the old value already has, instead
// of dropping a whole tree and allocating it again.
//
// Makes target equal to source. Where target already holds an object, array or string, its
// pairs, elements and texts are overwritten in place as far as they go. source must not lie
// inside target.
void Assign(TJSON &target, const TJSON &source);
// An object whose parts keep their own JSON apart (an estimate's design object and its works):
// its own pairs hold only a stand-in for each part's value, and the whole object exists only
// where it is written out. Assign of source, except that the value of each pair named by a part
// is written by the part itself, onto what the target already holds there. A part whose key
// source lacks is not written.
struct TPart {
  std::string_view Key;
  std::function<void(TJSON &)> Write;
};
void AssignParts(TJSON &target, const TJSON &source, std::initializer_list<TPart> parts);
// The value of the pair of this key moved to the end of the object (a new null pair when there
// is none), made an array of exactly n elements that keeps its first ones: for a writer that
// fills a list in place with Assign. Null when obj is neither an object nor null.
TJSON::array_t *ArrayPair(TJSON &obj, QAnyStringView key, std::size_t n);

// A writer rewriting a whole object for the scope of this guard: SetPair and ArrayPair give
// exactly what they give without it, but the pairs written in the order they already stand in
// are overwritten in place instead of each being moved to the end. Look-ups, writes and copies
// work throughout (a copy comes in the final order); the pairs themselves stand in their final
// order only once the guard is gone (or a write breaks the old order), so meanwhile nothing may
// iterate, dump, compare or Assign from the object, nor replace it or move it out. Where
// assertions are on, the object's pair list checks this (JsonOrderedMap.h).
class TRewrite {
public:
  explicit TRewrite(TJSON &obj);
  ~TRewrite();
  TRewrite(const TRewrite &) = delete;
  TRewrite &operator=(const TRewrite &) = delete;

private:
  TJSON &obj_;
  bool owner_ = false;
};

// An empty object with room for this many pairs, for a writer that knows how many it writes.
TJSON Object(std::size_t pairs);
// SetPair for a writer filling a fresh object with keys it knows to be distinct: the pair goes
// at the end without looking for an earlier one of that key, so a whole object is written in
// one pass rather than one scan per pair. A key already there would be kept twice: a caller
// that cannot vouch for its keys uses SetPair.
bool AppendPair(TJSON &obj, std::string_view key, TJSON value);
bool AppendPair(TJSON &obj, std::string_view key, const QString &text);
bool AppendPair(TJSON &obj, std::string_view key, const char *utf8Text);

// Appends an element at the end of an array; a null value becomes an array; any other kind is
// left alone and gives false.
bool Append(TJSON &array, TJSON value);
bool Append(TJSON &array, const QString &text);
bool Append(TJSON &array, const char *utf8Text);

} // namespace Json
