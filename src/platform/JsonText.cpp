// Reading and writing JSON text for the facade: Parse, Dump and DumpAscii.
//
// An estimate's text is some 14 MB. nlohmann's parser reads UTF-8 byte by byte through an
// adapter, gathers every token in a buffer and grows objects by doubling; its serializer writes
// a character at a time; and the QString <-> UTF-8 conversions around them copy the whole text
// twice more. The reader below takes the QString's UTF-16 as it is and builds the values in
// place; the writer copies plain runs of a string in one go. Plain runs are found 8 UTF-16
// characters (reading) or 16 bytes (writing) at a time where SSE2 is there, which on x86-64 it
// always is. Both give exactly what nlohmann
// gives (the facade's tests compare them with it): the same values from the same texts, the
// same refusals, the same bytes out.
#include "JsonFacade.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <locale.h>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace Json {

namespace {

// Texts nested deeper than this are refused: the recursive reader (and every reader that copies
// or compares what it read) would otherwise run out of stack on hostile input. No text the
// system writes comes anywhere near it.
constexpr int kMaxDepth = 512;

using TObjectT = TJSON::object_t;
using TArrayT = TJSON::array_t;
using TMember = TObjectT::value_type;

inline bool IsDigit(char16_t c) {
  return c >= u'0' && c <= u'9';
}

// Appends a code point as UTF-8.
inline void PutCodePoint(std::string &s, std::uint32_t cp) {
  if (cp < 0x80) {
    s.push_back(char(cp));
  } else if (cp < 0x800) {
    const char b[2] = {char(0xC0 | (cp >> 6)), char(0x80 | (cp & 0x3F))};
    s.append(b, 2);
  } else if (cp < 0x10000) {
    const char b[3] = {char(0xE0 | (cp >> 12)), char(0x80 | ((cp >> 6) & 0x3F)),
                       char(0x80 | (cp & 0x3F))};
    s.append(b, 3);
  } else {
    const char b[4] = {char(0xF0 | (cp >> 18)), char(0x80 | ((cp >> 12) & 0x3F)),
                       char(0x80 | ((cp >> 6) & 0x3F)), char(0x80 | (cp & 0x3F))};
    s.append(b, 4);
  }
}

// A decimal number text as nlohmann reads it: strtod in the "C" locale. from_chars gives the
// same correctly rounded double; strtod is asked only where from_chars gives up (out of range),
// so that underflow comes out as strtod's and overflow as its infinity, which is refused.
double ReadDouble(const char *first, const char *last) {
  double d = 0;
  const auto [end, ec] = std::from_chars(first, last, d);
  if (ec == std::errc{} && end == last)
    return d;
  static const locale_t cLocale = newlocale(LC_NUMERIC_MASK, "C", locale_t(nullptr));
  const std::string text(first, last); // strtod wants a terminated text
  return strtod_l(text.c_str(), nullptr, cLocale);
}

class TReader {
public:
  TReader(const char16_t *begin, const char16_t *end) : p_(begin), begin_(begin), end_(end) {}

  bool Document(TJSON &out) {
    // nlohmann skips a byte order mark at the very start of its UTF-8.
    if (p_ != end_ && *p_ == 0xFEFF)
      ++p_;
    SkipBlanks();
    if (!Value(out))
      return false;
    SkipBlanks();
    // A NUL ends nlohmann's input as the end of the text does: whatever follows is not read.
    return Peek() == 0;
  }

private:
  const char16_t *p_;
  const char16_t *const begin_;
  const char16_t *const end_;
  int depth_ = 0;
  // Members and elements of the objects and arrays being read, innermost last: each container
  // is made once its closing bracket is seen, with room for exactly what it holds.
  std::vector<TMember> members_;
  std::vector<TJSON> elements_;

  // The character at hand; NUL at the end.
  char16_t Peek() const { return p_ != end_ ? *p_ : char16_t(0); }

  // Texts the system writes have no blanks: one look settles it.
  void SkipBlanks() {
    while (p_ != end_ && *p_ <= u' ' &&
           (*p_ == u' ' || *p_ == u'\n' || *p_ == u'\r' || *p_ == u'\t'))
      ++p_;
  }

  // A value is always read into a null one (fresh, or one a vector made for it). Strings,
  // objects and arrays are made in its place: assigning one would pass through temporaries,
  // each destroyed by a call of its own, and a null holds nothing to free.
  static TJSON &Make(TJSON &v, TJSON::value_t kind) {
    return *::new (static_cast<void *>(&v)) TJSON(kind);
  }
  static std::string &MakeString(TJSON &v) {
    return Make(v, TJSON::value_t::string).get_ref<TJSON::string_t &>();
  }

  bool Value(TJSON &v) {
    switch (Peek()) {
    case u'{':
      return Object(v);
    case u'[':
      return Array(v);
    case u'"':
      ++p_;
      return String(MakeString(v));
    case u't':
      v = true;
      return Word(u"true", 4);
    case u'f':
      v = false;
      return Word(u"false", 5);
    case u'n':
      return Word(u"null", 4);
    default:
      return Number(v);
    }
  }

  // Reads a value into the null one slot() gives, kept in members_ or elements_: a string
  // (nearly every value) in place; anything else aside, since reading it may move the vector.
  template <class F> bool ValueInto(F slot) {
    if (Peek() == u'"') {
      ++p_;
      return String(MakeString(slot()));
    }
    TJSON value;
    if (!Value(value))
      return false;
    slot() = std::move(value);
    return true;
  }

  bool Word(const char16_t *word, std::size_t n) {
    if (std::size_t(end_ - p_) < n || std::memcmp(p_, word, n * sizeof(char16_t)) != 0)
      return false;
    p_ += n;
    return true;
  }

  bool Object(TJSON &v) {
    ++p_;
    if (++depth_ > kMaxDepth)
      return false;
    const std::size_t first = members_.size();
    // The keys read so far, a bit each: a key whose bit is not set is new, and most keys are
    // added without comparing them with the others.
    std::uint64_t seen[4] = {};
    SkipBlanks();
    if (Peek() == u'}') {
      ++p_;
    } else {
      for (;;) {
        if (Peek() != u'"')
          return false;
        ++p_;
        // The pair is read where it is kept, its key first.
        const std::size_t last = members_.size();
        members_.emplace_back();
        if (!String(members_[last].first))
          return false;
        SkipBlanks();
        if (Peek() != u':')
          return false;
        ++p_;
        SkipBlanks();
        if (!ValueInto([&]() -> TJSON & { return members_[last].second; }))
          return false;
        // A key given twice keeps the place of its first pair and the value of its last, as
        // nlohmann's reader leaves it with this map.
        const std::string &key = members_[last].first;
        const std::uint64_t h = KeyHash(key);
        std::uint64_t &word = seen[(h >> 6) & 3];
        const std::uint64_t bit = std::uint64_t(1) << (h & 63);
        if ((word & bit) != 0) {
          std::size_t at = first;
          while (at != last && members_[at].first != key)
            ++at;
          if (at != last) {
            members_[at].second = std::move(members_[last].second);
            members_.pop_back();
          }
        }
        word |= bit;
        SkipBlanks();
        if (Peek() == u'}') {
          ++p_;
          break;
        }
        if (Peek() != u',')
          return false;
        ++p_;
        SkipBlanks();
      }
    }
    auto &pairs = static_cast<TObjectT::Container &>(
        Make(v, TJSON::value_t::object).get_ref<TObjectT &>());
    const auto from = members_.begin() + std::ptrdiff_t(first);
    pairs.assign(std::make_move_iterator(from), std::make_move_iterator(members_.end()));
    members_.erase(from, members_.end());
    --depth_;
    return true;
  }

  bool Array(TJSON &v) {
    ++p_;
    if (++depth_ > kMaxDepth)
      return false;
    const std::size_t first = elements_.size();
    SkipBlanks();
    if (Peek() == u']') {
      ++p_;
    } else {
      for (;;) {
        const std::size_t last = elements_.size();
        elements_.emplace_back();
        if (!ValueInto([&]() -> TJSON & { return elements_[last]; }))
          return false;
        SkipBlanks();
        if (Peek() == u']') {
          ++p_;
          break;
        }
        if (Peek() != u',')
          return false;
        ++p_;
        SkipBlanks();
      }
    }
    auto &items = Make(v, TJSON::value_t::array).get_ref<TArrayT &>();
    const auto from = elements_.begin() + std::ptrdiff_t(first);
    items.assign(std::make_move_iterator(from), std::make_move_iterator(elements_.end()));
    elements_.erase(from, elements_.end());
    --depth_;
    return true;
  }

  // Four hex digits of a \u escape; -1 when they are not there.
  int Hex4() {
    if (end_ - p_ < 4)
      return -1;
    int cp = 0;
    for (int i = 0; i < 4; ++i) {
      const char16_t c = *p_++;
      int d;
      if (c >= u'0' && c <= u'9')
        d = c - u'0';
      else if (c >= u'a' && c <= u'f')
        d = c - u'a' + 10;
      else if (c >= u'A' && c <= u'F')
        d = c - u'A' + 10;
      else
        return -1;
      cp = cp * 16 + d;
    }
    return cp;
  }

  // Mixes the length, the first and the last 8 bytes of a key: keys of one object differ in
  // one of them nearly always.
  static std::uint64_t KeyHash(const std::string &key) {
    const std::size_t n = key.size();
    std::uint64_t head = 0, tail = 0;
    if (n >= 8) {
      std::memcpy(&head, key.data(), 8);
      std::memcpy(&tail, key.data() + n - 8, 8);
    } else {
      std::memcpy(&head, key.data(), n);
    }
    const std::uint64_t h = (head ^ (tail * 0x9E3779B97F4A7C15u) ^ n) * 0xFF51AFD7ED558CCDu;
    return h ^ (h >> 29);
  }

  // Moves p_ over the plain characters at hand (none a quote, a backslash or a control
  // character); true when all of them are ASCII.
  bool ScanRun() {
    const char16_t *p = p_;
    bool ascii = true;
#if defined(__SSE2__)
    const __m128i quote = _mm_set1_epi16(u'"');
    const __m128i backslash = _mm_set1_epi16(u'\\');
    const __m128i lastControl = _mm_set1_epi16(0x1F);
    const __m128i lastAscii = _mm_set1_epi16(0x7F);
    const __m128i zero = _mm_setzero_si128();
    // Each character less the last ASCII one, saturated, ORed: zero while all are ASCII.
    __m128i beyond = zero;
    while (end_ - p >= 8) {
      const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
      const __m128i stop =
          _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi16(x, quote), _mm_cmpeq_epi16(x, backslash)),
                       _mm_cmpeq_epi16(_mm_subs_epu16(x, lastControl), zero));
      const unsigned stops = unsigned(_mm_movemask_epi8(stop));
      const __m128i over = _mm_subs_epu16(x, lastAscii);
      if (stops == 0) {
        beyond = _mm_or_si128(beyond, over);
        p += 8;
        continue;
      }
      // Two mask bits a character: those of the characters before the stop.
      const int at = __builtin_ctz(stops);
      const unsigned before = (1u << at) - 1;
      const unsigned wide = ~unsigned(_mm_movemask_epi8(_mm_cmpeq_epi16(over, zero))) & before;
      p_ = p + at / 2;
      return wide == 0 && _mm_movemask_epi8(_mm_cmpeq_epi16(beyond, zero)) == 0xFFFF;
    }
    ascii = _mm_movemask_epi8(_mm_cmpeq_epi16(beyond, zero)) == 0xFFFF;
#endif
    char16_t bits = 0;
    while (p != end_ && *p >= 0x20 && *p != u'"' && *p != u'\\')
      bits |= *p++;
    p_ = p;
    return ascii && bits < 0x80;
  }

  // Characters of a run are turned into bytes this many at a time in a buffer on the stack, so
  // that a string gets one append per run (and most strings are one run).
  static constexpr std::size_t kPiece = 256;

  // Appends the ASCII characters [from, to) as bytes.
  void PutAscii(std::string &s, const char16_t *from, const char16_t *to) const {
    // The buffer starts 8 bytes in: a piece shorter than 8 characters is narrowed as the 8
    // characters that end it, and those before it land in the room ahead.
    char buffer[8 + kPiece];
    char *const out = buffer + 8;
    while (from != to) {
      const std::size_t n = std::min(std::size_t(to - from), kPiece);
      std::size_t i = 0;
#if defined(__SSE2__)
      const auto narrow8 = [](char *d, const char16_t *c) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i *>(c));
        _mm_storel_epi64(reinterpret_cast<__m128i *>(d), _mm_packus_epi16(x, x));
      };
      for (; i + 8 <= n; i += 8)
        narrow8(out + i, from + i);
      if (i != n && from + n - begin_ >= 8) {
        narrow8(out + n - 8, from + n - 8);
        i = n;
      }
#endif
      for (; i != n; ++i)
        out[i] = char(from[i]);
      s.append(out, n);
      from += n;
    }
  }

  // Appends the characters [from, to), none of them a quote, a backslash or a control
  // character, as UTF-8. A surrogate without its partner becomes '?', as QString::toUtf8 writes
  // it for nlohmann.
  static void PutWide(std::string &s, const char16_t *from, const char16_t *to) {
    // A piece may end one character late, so as not to part a surrogate pair.
    char buffer[3 * kPiece + 4];
    while (from != to) {
      const char16_t *const pieceEnd = from + std::min(std::size_t(to - from), kPiece);
      char *d = buffer;
      const char16_t *c = from;
      for (; c < pieceEnd; ++c) {
        std::uint32_t cp = *c;
        if (cp < 0x80) {
          *d++ = char(cp);
        } else if (cp < 0x800) {
          *d++ = char(0xC0 | (cp >> 6));
          *d++ = char(0x80 | (cp & 0x3F));
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
          if (cp <= 0xDBFF && c + 1 != to && c[1] >= 0xDC00 && c[1] <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (c[1] - 0xDC00u);
            ++c;
            *d++ = char(0xF0 | (cp >> 18));
            *d++ = char(0x80 | ((cp >> 12) & 0x3F));
            *d++ = char(0x80 | ((cp >> 6) & 0x3F));
            *d++ = char(0x80 | (cp & 0x3F));
          } else {
            *d++ = '?';
          }
        } else {
          *d++ = char(0xE0 | (cp >> 12));
          *d++ = char(0x80 | ((cp >> 6) & 0x3F));
          *d++ = char(0x80 | (cp & 0x3F));
        }
      }
      s.append(buffer, std::size_t(d - buffer));
      from = c;
    }
  }

  // The rest of a string after its opening quote.
  bool String(std::string &s) {
    for (;;) {
      const char16_t *const run = p_;
      const bool ascii = ScanRun();
      if (p_ != run) {
        if (ascii)
          PutAscii(s, run, p_);
        else
          PutWide(s, run, p_);
      }
      if (p_ == end_)
        return false;
      const char16_t c = *p_++;
      if (c == u'"')
        return true;
      if (c != u'\\' || p_ == end_)
        return false; // a control character, or a text ending in a backslash
      switch (*p_++) {
      case u'"':
        s.push_back('"');
        break;
      case u'\\':
        s.push_back('\\');
        break;
      case u'/':
        s.push_back('/');
        break;
      case u'b':
        s.push_back('\b');
        break;
      case u'f':
        s.push_back('\f');
        break;
      case u'n':
        s.push_back('\n');
        break;
      case u'r':
        s.push_back('\r');
        break;
      case u't':
        s.push_back('\t');
        break;
      case u'u': {
        int cp = Hex4();
        if (cp < 0 || (cp >= 0xDC00 && cp <= 0xDFFF))
          return false;
        if (cp >= 0xD800 && cp <= 0xDBFF) {
          if (end_ - p_ < 2 || p_[0] != u'\\' || p_[1] != u'u')
            return false;
          p_ += 2;
          const int low = Hex4();
          if (low < 0xDC00 || low > 0xDFFF)
            return false;
          cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
        }
        PutCodePoint(s, std::uint32_t(cp));
        break;
      }
      default:
        return false;
      }
    }
  }

  // A number: an integer without fraction or exponent is an unsigned when not negative, a
  // signed one when negative, and a double only when it fits neither, as nlohmann gives it.
  bool Number(TJSON &v) {
    const char16_t *const start = p_;
    const bool negative = Peek() == u'-';
    if (negative)
      ++p_;
    if (Peek() == u'0') {
      ++p_;
    } else if (Peek() >= u'1' && Peek() <= u'9') {
      while (IsDigit(Peek()))
        ++p_;
    } else {
      return false;
    }
    const char16_t *const integerEnd = p_;
    bool isFloat = false;
    if (Peek() == u'.') {
      ++p_;
      if (!IsDigit(Peek()))
        return false;
      while (IsDigit(Peek()))
        ++p_;
      isFloat = true;
    }
    if (Peek() == u'e' || Peek() == u'E') {
      ++p_;
      if (Peek() == u'+' || Peek() == u'-')
        ++p_;
      if (!IsDigit(Peek()))
        return false;
      while (IsDigit(Peek()))
        ++p_;
      isFloat = true;
    }
    if (!isFloat) {
      constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
      std::uint64_t m = 0;
      bool fits = true;
      for (const char16_t *c = start + (negative ? 1 : 0); c != integerEnd && fits; ++c) {
        const unsigned d = unsigned(*c - u'0');
        fits = m <= (kMax - d) / 10;
        m = m * 10 + d;
      }
      if (fits && !negative) {
        v = TJSON::number_unsigned_t(m);
        return true;
      }
      constexpr std::uint64_t kMinMagnitude = std::uint64_t{1} << 63;
      if (fits && m <= kMinMagnitude) {
        v = m == kMinMagnitude ? std::numeric_limits<TJSON::number_integer_t>::min()
                               : -TJSON::number_integer_t(m);
        return true;
      }
    }
    const std::size_t n = std::size_t(p_ - start);
    char small[64];
    std::string large;
    char *text = small;
    if (n > sizeof small) {
      large.resize(n);
      text = large.data();
    }
    for (std::size_t i = 0; i < n; ++i)
      text[i] = char(start[i]);
    const double d = ReadDouble(text, text + n);
    if (!std::isfinite(d))
      return false; // nlohmann refuses a number beyond the double range
    v = d;
    return true;
  }
};

// The length of the valid UTF-8 sequence starting at p (its first byte not ASCII), 0 when it
// is not valid: an overlong form, a surrogate, beyond U+10FFFF, or cut short.
inline int Utf8Sequence(const unsigned char *p, const unsigned char *end) {
  const auto cont = [](unsigned char b) { return (b & 0xC0) == 0x80; };
  const std::ptrdiff_t left = end - p;
  const unsigned char b = p[0];
  if (b >= 0xC2 && b <= 0xDF)
    return left >= 2 && cont(p[1]) ? 2 : 0;
  if (b >= 0xE0 && b <= 0xEF) {
    if (left < 3 || !cont(p[1]) || !cont(p[2]))
      return 0;
    if ((b == 0xE0 && p[1] < 0xA0) || (b == 0xED && p[1] > 0x9F))
      return 0;
    return 3;
  }
  if (b >= 0xF0 && b <= 0xF4) {
    if (left < 4 || !cont(p[1]) || !cont(p[2]) || !cont(p[3]))
      return 0;
    if ((b == 0xF0 && p[1] < 0x90) || (b == 0xF4 && p[1] > 0x8F))
      return 0;
    return 4;
  }
  return 0;
}

inline std::uint32_t DecodeValid(const unsigned char *p, int len) {
  switch (len) {
  case 2:
    return ((p[0] & 0x1Fu) << 6) | (p[1] & 0x3Fu);
  case 3:
    return ((p[0] & 0x0Fu) << 12) | ((p[1] & 0x3Fu) << 6) | (p[2] & 0x3Fu);
  default:
    return ((p[0] & 0x07u) << 18) | ((p[1] & 0x3Fu) << 12) | ((p[2] & 0x3Fu) << 6) | (p[3] & 0x3Fu);
  }
}

// Which bytes cannot be copied as they stand: controls, the quote, the backslash, and bytes
// beyond ASCII (checked as UTF-8; escaped too in the ASCII form, which also escapes DEL).
struct TByteKinds {
  bool special[2][256] = {};
  constexpr TByteKinds() {
    for (int ascii = 0; ascii < 2; ++ascii)
      for (int b = 0; b < 256; ++b)
        special[ascii][b] = b < 0x20 || b == '"' || b == '\\' || b >= 0x80 || (ascii && b == 0x7F);
  }
};
constexpr TByteKinds kByteKinds;

// dump(-1, ' ', ascii, error_handler_t::replace), byte for byte, into one UTF-8 text that is
// turned into the QString at once. (Writing the QString's UTF-16 directly took longer: Qt's
// conversion of a whole text beats decoding each string's bytes, and the exact size of the
// UTF-16 costs a pass of its own to find.)
class TWriter {
public:
  explicit TWriter(bool ascii) : ascii_(ascii), special_(kByteKinds.special[ascii]) {
#if defined(__SSE2__)
    // DEL is escaped in the ASCII form only; the other form looks for a second quote instead.
    del_ = _mm_set1_epi8(ascii ? 0x7F : '"');
#endif
  }

  // Written with a stack of its own rather than by recursion: a value is built by code, not
  // read from a text, so nothing bounds its depth, and a value nested a hundred thousand deep
  // must not take the process down with it. (Such a text is refused by the reader.)
  void Value(const TJSON &root) {
    const TJSON *v = &root;
    for (;;) {
      if (v->is_object() && !v->get_ref<const TObjectT &>().empty()) {
        const TObjectT &pairs = v->get_ref<const TObjectT &>();
        Put('{');
        stack_.push_back({true, pairs.begin(), pairs.end(), {}, {}, true});
      } else if (v->is_array() && !v->get_ref<const TArrayT &>().empty()) {
        const TArrayT &items = v->get_ref<const TArrayT &>();
        Put('[');
        stack_.push_back({false, {}, {}, items.begin(), items.end(), true});
      } else {
        Scalar(*v);
      }
      // The next value to write: the next member of the innermost container not yet closed.
      v = nullptr;
      while (v == nullptr && !stack_.empty()) {
        TFrame &f = stack_.back();
        if (f.object ? f.pair == f.pairsEnd : f.item == f.itemsEnd) {
          Put(f.object ? '}' : ']');
          stack_.pop_back();
          continue;
        }
        if (!f.first)
          Put(',');
        f.first = false;
        if (f.object) {
          String(f.pair->first);
          Put(':');
          v = &(f.pair++)->second;
        } else {
          v = &*f.item++;
        }
      }
      if (v == nullptr)
        return;
    }
  }

  // The text written: UTF-8, all ASCII in the ASCII form.
  std::string_view Text() const { return {text_.get(), size_}; }

private:
  // A container being written and where in it the writer stands.
  struct TFrame {
    bool object;
    TObjectT::const_iterator pair, pairsEnd;
    TArrayT::const_iterator item, itemsEnd;
    bool first = true;
  };

  const bool ascii_;
  const bool *const special_;
  std::vector<TFrame> stack_;
#if defined(__SSE2__)
  __m128i del_;
#endif
  // Filled up to size_; grown by doubling. Not a std::string, whose growth would clear the new
  // room first, twice the text's size of writes for nothing.
  std::unique_ptr<char[]> text_;
  std::size_t capacity_ = 0;
  std::size_t size_ = 0;

  char *Room(std::size_t n) {
    if (size_ + n > capacity_)
      Grow(n);
    return text_.get() + size_;
  }
  [[gnu::noinline]] void Grow(std::size_t n) {
    const std::size_t capacity = std::max({capacity_ * 2, size_ + n, std::size_t(64)});
    std::unique_ptr<char[]> text(new char[capacity]);
    if (size_ != 0)
      std::memcpy(text.get(), text_.get(), size_);
    text_ = std::move(text);
    capacity_ = capacity;
  }
  void Put(char c) {
    *Room(1) = c;
    ++size_;
  }
  void Put(const char *s, std::size_t n) {
    std::memcpy(Room(n), s, n);
    size_ += n;
  }

  // A value that is no container, or an empty one.
  void Scalar(const TJSON &v) {
    switch (v.type()) {
    case TJSON::value_t::object:
      Put("{}", 2);
      return;
    case TJSON::value_t::array:
      Put("[]", 2);
      return;
    case TJSON::value_t::string:
      String(v.get_ref<const TJSON::string_t &>());
      return;
    case TJSON::value_t::boolean:
      if (v.get<bool>())
        Put("true", 4);
      else
        Put("false", 5);
      return;
    case TJSON::value_t::null:
      Put("null", 4);
      return;
    case TJSON::value_t::number_integer:
      Integer(v.get<TJSON::number_integer_t>());
      return;
    case TJSON::value_t::number_unsigned:
      Integer(v.get<TJSON::number_unsigned_t>());
      return;
    case TJSON::value_t::number_float: {
      const double d = v.get<double>();
      if (!std::isfinite(d)) {
        Put("null", 4);
        return;
      }
      char *const at = Room(64);
      size_ += std::size_t(nlohmann::detail::to_chars(at, at + 64, d) - at);
      return;
    }
    default: { // binary and discarded values: nlohmann's own text of them
      const std::string text = v.dump(-1, ' ', ascii_, TJSON::error_handler_t::replace);
      Put(text.data(), text.size());
      return;
    }
    }
  }

  template <class N> void Integer(N n) {
    char *const at = Room(24);
    size_ += std::size_t(std::to_chars(at, at + 24, n).ptr - at);
  }

  static char *Escape(char *d, std::uint32_t cp) {
    static constexpr char kHex[] = "0123456789abcdef";
    d[0] = '\\';
    d[1] = 'u';
    d[2] = kHex[(cp >> 12) & 0xF];
    d[3] = kHex[(cp >> 8) & 0xF];
    d[4] = kHex[(cp >> 4) & 0xF];
    d[5] = kHex[cp & 0xF];
    return d + 6;
  }

  // Copies the plain bytes from p on to d, and moves d past them; gives where they end. A
  // block is stored whole even where a special byte cuts it short: String asks room for six
  // bytes a byte and 8 more, so that at least a block is free ahead of d.
  const unsigned char *CopyRun(const unsigned char *p, const unsigned char *end, char *&to) const {
    // Locals: a byte stored through d could otherwise be the pointer itself, reloaded each time.
    char *d = to;
#if defined(__SSE2__)
    // Compared as signed bytes, those below a space are the controls and all beyond ASCII.
    const __m128i space = _mm_set1_epi8(0x20);
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i backslash = _mm_set1_epi8('\\');
    const __m128i del = del_;
    const auto stops = [&](__m128i x) {
      return unsigned(_mm_movemask_epi8(
          _mm_or_si128(_mm_or_si128(_mm_cmplt_epi8(x, space), _mm_cmpeq_epi8(x, quote)),
                       _mm_or_si128(_mm_cmpeq_epi8(x, backslash), _mm_cmpeq_epi8(x, del)))));
    };
    while (end - p >= 16) {
      const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
      _mm_storeu_si128(reinterpret_cast<__m128i *>(d), x);
      if (const unsigned mask = stops(x); mask != 0) {
        const int at = __builtin_ctz(mask);
        to = d + at;
        return p + at;
      }
      p += 16;
      d += 16;
    }
    if (end - p >= 8) {
      const __m128i x = _mm_loadl_epi64(reinterpret_cast<const __m128i *>(p));
      _mm_storel_epi64(reinterpret_cast<__m128i *>(d), x);
      if (const unsigned mask = stops(x) & 0xFF; mask != 0) {
        const int at = __builtin_ctz(mask);
        to = d + at;
        return p + at;
      }
      p += 8;
      d += 8;
    }
    // Fewer than 8 left (most keys and numbers are shorter than that): gathered into 8 bytes by
    // loads that overlap rather than read past the end, tested and stored as one block.
    if (const std::ptrdiff_t left = end - p; left != 0) {
      std::uint64_t bytes;
      if (left >= 4) {
        std::uint32_t head, tail;
        std::memcpy(&head, p, 4);
        std::memcpy(&tail, end - 4, 4);
        bytes = head | (std::uint64_t(tail) << (8 * (left - 4)));
      } else {
        bytes = p[0] | (std::uint64_t(p[left / 2]) << (8 * (left / 2))) |
                (std::uint64_t(end[-1]) << (8 * (left - 1)));
      }
      const __m128i x = _mm_cvtsi64_si128(std::int64_t(bytes));
      _mm_storel_epi64(reinterpret_cast<__m128i *>(d), x);
      const unsigned mask = stops(x) | (1u << left);
      const int at = __builtin_ctz(mask);
      to = d + at;
      return p + at;
    }
    to = d;
    return p;
#else
    const bool *const special = special_;
    while (p != end && !special[*p])
      *d++ = char(*p++);
    to = d;
    return p;
#endif
  }

  void String(const std::string &s) {
    // Room for the worst case, every byte a \u escape, so the loop writes without checks, and
    // for a last block stored whole.
    char *const start = Room(2 + 6 * s.size() + 8);
    char *d = start;
    *d++ = '"';
    const auto *p = reinterpret_cast<const unsigned char *>(s.data());
    const auto *const end = p + s.size();
    while (p != end) {
      p = CopyRun(p, end, d);
      if (p == end)
        break;
      const unsigned char c = *p;
      if (c >= 0x80) {
        // Text beyond ASCII has plain runs a word long, too short for blocks: the rest of the
        // string up to the next special ASCII byte goes a byte or a character at a time.
        while (p != end && (*p >= 0x80 || !special_[*p])) {
          if (*p < 0x80) {
            *d++ = char(*p++);
            continue;
          }
          const int len = Utf8Sequence(p, end);
          if (len == 0) {
            // Not UTF-8: nlohmann's replacement rules (how many bytes each U+FFFD stands for)
            // are its own; let it write this string.
            const std::string text =
                TJSON(s).dump(-1, ' ', ascii_, TJSON::error_handler_t::replace);
            Put(text.data(), text.size());
            return;
          }
          if (!ascii_) {
            // Copies of a known length, made in place rather than by a call.
            if (len == 2)
              std::memcpy(d, p, 2);
            else if (len == 3)
              std::memcpy(d, p, 3);
            else
              std::memcpy(d, p, 4);
            d += len;
          } else if (const std::uint32_t cp = DecodeValid(p, len); cp <= 0xFFFF) {
            d = Escape(d, cp);
          } else {
            d = Escape(d, 0xD7C0 + (cp >> 10));
            d = Escape(d, 0xDC00 + (cp & 0x3FF));
          }
          p += len;
        }
        continue;
      }
      *d++ = '\\';
      switch (c) {
      case '"':
        *d++ = '"';
        break;
      case '\\':
        *d++ = '\\';
        break;
      case '\b':
        *d++ = 'b';
        break;
      case '\f':
        *d++ = 'f';
        break;
      case '\n':
        *d++ = 'n';
        break;
      case '\r':
        *d++ = 'r';
        break;
      case '\t':
        *d++ = 't';
        break;
      default:
        d = Escape(d - 1, c);
        break;
      }
      ++p;
    }
    *d++ = '"';
    size_ += std::size_t(d - start);
  }
};

} // namespace

bool Parse(const QString &text, TJSON &out) {
  const auto *begin = reinterpret_cast<const char16_t *>(text.constData());
  TReader reader(begin, begin + text.size());
  TJSON parsed;
  if (!reader.Document(parsed))
    return false;
  out = std::move(parsed);
  return true;
}

QString Dump(const TJSON &value) {
  TWriter writer(false);
  writer.Value(value);
  const std::string_view text = writer.Text();
  return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

QString DumpAscii(const TJSON &value) {
  TWriter writer(true);
  writer.Value(value);
  const std::string_view text = writer.Text();
  return QString::fromLatin1(text.data(), qsizetype(text.size()));
}

} // namespace Json
