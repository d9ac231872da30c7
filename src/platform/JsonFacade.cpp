#include "JsonFacade.h"

namespace Json {

namespace {
ParseResult ParseKind(const QString &text, TJSON::value_t kind, TJSON &out) {
  TJSON parsed;
  if (!Parse(text, parsed))
    return ParseResult::NotJson;
  if (parsed.type() != kind)
    return ParseResult::OtherKind;
  out = std::move(parsed);
  return ParseResult::Ok;
}
} // namespace

ParseResult ParseObject(const QString &text, TJSON &out) {
  return ParseKind(text, TJSON::value_t::object, out);
}

ParseResult ParseArray(const QString &text, TJSON &out) {
  return ParseKind(text, TJSON::value_t::array, out);
}

QString ValueText(const TJSON &value) {
  switch (value.type()) {
  case TJSON::value_t::string:
    return QString::fromStdString(value.get_ref<const std::string &>());
  case TJSON::value_t::null:
  case TJSON::value_t::discarded:
    return {};
  default:
    return Dump(value);
  }
}

const TJSON *Member(const TJSON &obj, const QString &key) {
  if (!obj.is_object())
    return nullptr;
  const auto it = obj.find(Key(key));
  return it == obj.end() ? nullptr : &*it;
}

TJSON *Member(TJSON &obj, const QString &key) {
  return const_cast<TJSON *>(Member(static_cast<const TJSON &>(obj), key));
}

std::optional<QString> MemberText(const TJSON &obj, const QString &key) {
  const TJSON *member = Member(obj, key);
  if (member == nullptr)
    return std::nullopt;
  return ValueText(*member);
}

bool SetPair(TJSON &obj, const QString &key, TJSON value) {
  if (obj.is_null())
    obj = TJSON::object();
  if (!obj.is_object())
    return false;
  const std::string k = Key(key);
  obj.erase(k);
  obj.emplace(k, std::move(value));
  return true;
}

bool SetPair(TJSON &obj, const QString &key, const QString &text) {
  return SetPair(obj, key, Str(text));
}

bool SetPair(TJSON &obj, const QString &key, const char *utf8Text) {
  return SetPair(obj, key, TJSON(std::string(utf8Text == nullptr ? "" : utf8Text)));
}

TJSON Object(std::size_t pairs) {
  TJSON obj = TJSON::object();
  obj.get_ref<TJSON::object_t &>().reserve(pairs);
  return obj;
}

bool AppendPair(TJSON &obj, std::string_view key, TJSON value) {
  if (obj.is_null())
    obj = TJSON::object();
  if (!obj.is_object())
    return false;
  obj.get_ref<TJSON::object_t &>().emplace_back(std::string(key), std::move(value));
  return true;
}

bool AppendPair(TJSON &obj, std::string_view key, const QString &text) {
  return AppendPair(obj, key, Str(text));
}

bool AppendPair(TJSON &obj, std::string_view key, const char *utf8Text) {
  return AppendPair(obj, key, TJSON(std::string(utf8Text == nullptr ? "" : utf8Text)));
}

bool Append(TJSON &array, TJSON value) {
  if (array.is_null())
    array = TJSON::array();
  if (!array.is_array())
    return false;
  array.push_back(std::move(value));
  return true;
}

bool Append(TJSON &array, const QString &text) {
  return Append(array, Str(text));
}

bool Append(TJSON &array, const char *utf8Text) {
  return Append(array, TJSON(std::string(utf8Text == nullptr ? "" : utf8Text)));
}

} // namespace Json
