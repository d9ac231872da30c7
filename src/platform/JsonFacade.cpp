#include "JsonFacade.h"

#include <algorithm>
#include <cassert>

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

namespace {

// The UTF-8 of a key or value, without a heap allocation for the short ASCII keys the system
// writes and reads by the hundred thousand per estimate; anything else goes through Qt.
class TUtf8 {
public:
  explicit TUtf8(QAnyStringView text) {
    text.visit([this](auto v) { take(v); });
  }
  TUtf8(const TUtf8 &) = delete;
  TUtf8 &operator=(const TUtf8 &) = delete;

  std::string_view view;

  // The text as a std::string of its own: one allocation at most (none for short ASCII).
  static std::string String(const QString &text) {
    std::string out(std::size_t(text.size()), '\0');
    if (narrow(reinterpret_cast<const char16_t *>(text.utf16()), text.size(), out.data()))
      return out;
    return text.toStdString();
  }

private:
  void take(QUtf8StringView text) {
    view = std::string_view(reinterpret_cast<const char *>(text.data()), std::size_t(text.size()));
  }
  void take(QLatin1StringView text) {
    const auto *latin1 = reinterpret_cast<const unsigned char *>(text.data());
    if (std::all_of(latin1, latin1 + text.size(), [](unsigned char c) { return c < 0x80; }))
      view = std::string_view(text.data(), std::size_t(text.size()));
    else
      keep(text.toString());
  }
  void take(QStringView text) {
    const qsizetype n = text.size();
    if (n <= qsizetype(sizeof small) && narrow(text.utf16(), n, small))
      view = std::string_view(small, std::size_t(n));
    else
      keep(text.toString());
  }
  void keep(const QString &text) {
    heap = text.toStdString();
    view = heap;
  }

  // ASCII copied byte for byte; false (and out spoiled) at the first character beyond it.
  static bool narrow(const char16_t *u, qsizetype n, char *out) {
    for (qsizetype i = 0; i < n; ++i) {
      if (u[i] >= 0x80)
        return false;
      out[i] = char(u[i]);
    }
    return true;
  }

  char small[64];
  std::string heap;
};

// The pair of this key moved to the end of the object (the others keep their order), or null
// when there is none: what removing it and appending it anew would give, without taking the
// pairs apart.
TJSON *MoveToEnd(TJSON::object_t &pairs, std::string_view key) {
  const auto it = pairs.find(key);
  if (it == pairs.end())
    return nullptr;
  std::rotate(it, it + 1, pairs.end());
  return &pairs.back().second;
}

// During a rewrite: the value of this key in its old place when it is the next pair of the old
// order, which then counts as written. Otherwise the pairs are settled first (the write breaks
// the old order, or there is no rewrite) and null comes back.
TJSON *RewriteInPlace(TJSON::object_t &pairs, std::string_view key) {
  if (pairs.rewritten == TJSON::object_t::kSettled)
    return nullptr;
  if (pairs.rewritten < pairs.size()) {
    // The storage as it stands: the map's own begin is for readers of the settled order.
    auto &at = static_cast<TJSON::object_t::Container &>(pairs)[pairs.rewritten];
    if (at.first == key) {
      ++pairs.rewritten;
      return &at.second;
    }
  }
  pairs.Settle();
  return nullptr;
}

// The value of this key where a write puts it: in place during a rewrite that keeps the old
// order, else moved to the end; null when there is no such pair.
TJSON *PairToWrite(TJSON::object_t &pairs, std::string_view key) {
  if (TJSON *inPlace = RewriteInPlace(pairs, key))
    return inPlace;
  return MoveToEnd(pairs, key);
}

} // namespace

TRewrite::TRewrite(TJSON &obj) : obj_(obj) {
  if (!obj.is_object())
    return;
  auto &pairs = obj.get_ref<TJSON::object_t &>();
  // A rewrite already under way (an outer writer of the same object) goes on as it is.
  if (pairs.rewritten == TJSON::object_t::kSettled) {
    pairs.rewritten = 0;
    owner_ = true;
  }
}

TRewrite::~TRewrite() {
  // An object replaced or moved out meanwhile breaks the guard's rule (asserted where assertions
  // are on); what stands there now is not this rewrite's to settle.
  if (owner_ && obj_.is_object())
    obj_.get_ref<TJSON::object_t &>().Settle();
}

TJSON Str(const QString &text) {
  return TJSON(TUtf8::String(text));
}

const TJSON *Member(const TJSON &obj, QAnyStringView key) {
  if (!obj.is_object())
    return nullptr;
  const auto &pairs = obj.get_ref<const TJSON::object_t &>();
  const TUtf8 k(key);
  const auto it = pairs.find(k.view);
  return it == pairs.end() ? nullptr : &it->second;
}

TJSON *Member(TJSON &obj, QAnyStringView key) {
  return const_cast<TJSON *>(Member(static_cast<const TJSON &>(obj), key));
}

std::optional<QString> MemberText(const TJSON &obj, QAnyStringView key) {
  const TJSON *member = Member(obj, key);
  if (member == nullptr)
    return std::nullopt;
  return ValueText(*member);
}

namespace {
// The pairs of an object to write into (a null value becomes an empty object); null for any
// other kind.
TJSON::object_t *WritablePairs(TJSON &obj) {
  if (obj.is_null())
    obj = TJSON::object();
  return obj.is_object() ? &obj.get_ref<TJSON::object_t &>() : nullptr;
}
} // namespace

bool SetPair(TJSON &obj, QAnyStringView key, TJSON value) {
  TJSON::object_t *pairs = WritablePairs(obj);
  if (pairs == nullptr)
    return false;
  const TUtf8 k(key);
  if (TJSON *existing = PairToWrite(*pairs, k.view))
    *existing = std::move(value);
  else
    pairs->emplace_back(std::string(k.view), std::move(value));
  return true;
}

namespace {
// A text pair: a string already there keeps its storage, so that writing a part's texts again
// allocates nothing.
bool setUtf8Pair(TJSON &obj, QAnyStringView key, std::string_view text) {
  TJSON::object_t *pairs = WritablePairs(obj);
  if (pairs == nullptr)
    return false;
  const TUtf8 k(key);
  TJSON *existing = PairToWrite(*pairs, k.view);
  if (existing != nullptr && existing->is_string())
    existing->get_ref<std::string &>().assign(text);
  else if (existing != nullptr)
    *existing = TJSON(std::string(text));
  else
    pairs->emplace_back(std::string(k.view), TJSON(std::string(text)));
  return true;
}
} // namespace

bool SetPair(TJSON &obj, QAnyStringView key, const QString &text) {
  return setUtf8Pair(obj, key, TUtf8::String(text));
}

bool SetPair(TJSON &obj, QAnyStringView key, const char *utf8Text) {
  return setUtf8Pair(obj, key, utf8Text == nullptr ? std::string_view() : utf8Text);
}

bool SetPair(TJSON &obj, QAnyStringView key, const std::string &utf8Text) {
  return setUtf8Pair(obj, key, utf8Text);
}

void Assign(TJSON &target, const TJSON &source) {
  if (&target == &source)
    return;
  switch (source.type()) {
  case TJSON::value_t::object: {
    if (!target.is_object())
      break;
    // Read pair by pair in storage order, which a rewrite under way does not keep (a plain
    // copy, below, does).
    assert(source.get_ref<const TJSON::object_t &>().rewritten == TJSON::object_t::kSettled);
    target.get_ref<TJSON::object_t &>().Settle();
    // As the vectors they are: the map's own [] looks a key up.
    auto &to = static_cast<TJSON::object_t::Container &>(target.get_ref<TJSON::object_t &>());
    const auto &from =
        static_cast<const TJSON::object_t::Container &>(source.get_ref<const TJSON::object_t &>());
    // Pair by pair: a key is overwritten where it differs, so the keys stay those of source,
    // which are distinct.
    const std::size_t common = std::min(to.size(), from.size());
    for (std::size_t i = 0; i < common; ++i) {
      if (to[i].first != from[i].first)
        to[i].first = from[i].first;
      Assign(to[i].second, from[i].second);
    }
    if (to.size() > from.size())
      to.erase(to.begin() + std::ptrdiff_t(from.size()), to.end());
    for (std::size_t i = common; i < from.size(); ++i)
      to.emplace_back(from[i].first, from[i].second);
    return;
  }
  case TJSON::value_t::array: {
    if (!target.is_array())
      break;
    auto &to = target.get_ref<TJSON::array_t &>();
    const auto &from = source.get_ref<const TJSON::array_t &>();
    const std::size_t common = std::min(to.size(), from.size());
    for (std::size_t i = 0; i < common; ++i)
      Assign(to[i], from[i]);
    if (to.size() > from.size())
      to.erase(to.begin() + std::ptrdiff_t(from.size()), to.end());
    for (std::size_t i = common; i < from.size(); ++i)
      to.push_back(from[i]);
    return;
  }
  case TJSON::value_t::string:
    if (!target.is_string())
      break;
    target.get_ref<std::string &>() = source.get_ref<const std::string &>();
    return;
  default:
    break;
  }
  target = source;
}

void AssignParts(TJSON &target, const TJSON &source, std::initializer_list<TPart> parts) {
  if (!source.is_object()) {
    Assign(target, source);
    return;
  }
  assert(source.get_ref<const TJSON::object_t &>().rewritten == TJSON::object_t::kSettled);
  if (!target.is_object())
    target = TJSON::object();
  target.get_ref<TJSON::object_t &>().Settle();
  auto &to = static_cast<TJSON::object_t::Container &>(target.get_ref<TJSON::object_t &>());
  const auto &from =
      static_cast<const TJSON::object_t::Container &>(source.get_ref<const TJSON::object_t &>());
  if (to.size() > from.size())
    to.erase(to.begin() + std::ptrdiff_t(from.size()), to.end());
  for (std::size_t i = 0; i < from.size(); ++i) {
    if (i == to.size())
      to.emplace_back(from[i].first, TJSON());
    else if (to[i].first != from[i].first)
      to[i].first = from[i].first;
    const TPart *part = nullptr;
    for (const TPart &p : parts)
      if (p.Key == from[i].first) {
        part = &p;
        break;
      }
    if (part != nullptr)
      part->Write(to[i].second);
    else
      Assign(to[i].second, from[i].second);
  }
}

TJSON::array_t *ArrayPair(TJSON &obj, QAnyStringView key, std::size_t n) {
  TJSON::object_t *pairs = WritablePairs(obj);
  if (pairs == nullptr)
    return nullptr;
  const TUtf8 k(key);
  TJSON *value = PairToWrite(*pairs, k.view);
  if (value == nullptr)
    value = &pairs->emplace_back(std::string(k.view), TJSON()).second;
  if (!value->is_array())
    *value = TJSON::array();
  auto &items = value->get_ref<TJSON::array_t &>();
  items.resize(n);
  return &items;
}

TJSON Object(std::size_t pairs) {
  TJSON obj = TJSON::object();
  obj.get_ref<TJSON::object_t &>().reserve(pairs);
  return obj;
}

bool AppendPair(TJSON &obj, std::string_view key, TJSON value) {
  TJSON::object_t *pairs = WritablePairs(obj);
  if (pairs == nullptr)
    return false;
  pairs->Settle();
  pairs->emplace_back(std::string(key), std::move(value));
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
