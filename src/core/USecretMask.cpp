#include "USecretMask.h"

#include <QRegularExpression>
#include <QSet>

#include <array>
#include <vector>

namespace {

const std::array<QLatin1String, 3> kSecretWords{QLatin1String("PWD"), QLatin1String("PASSW"),
                                                QLatin1String("KEY")};
const QString kQuotedMask = u'"' + kSecretMask + u'"';

// Strings inside strings inside strings: past this depth nothing is read any more, and a text
// that still names a secret down there is not understood.
constexpr int kMaxDepth = 32;

bool hasSecretWord(QStringView text) {
  for (const QLatin1String &w : kSecretWords)
    if (text.contains(w, Qt::CaseInsensitive))
      return true;
  return false;
}

// Whether a decoded string still holds an escape that may spell a letter: JSON carried in the
// string may name a secret in escapes of its own, decoded only when it is read in turn.
bool hasUnicodeEscape(QStringView text) {
  return text.contains(QLatin1String("\\u"));
}

bool isPunct(QChar c) {
  return c == u'{' || c == u'}' || c == u'[' || c == u']' || c == u':' || c == u',';
}

// The reader's pieces: a string (from its quote to its closing quote, or to the end of a cut
// text), one of { } [ ] : , or a bare run of anything else up to a blank, a quote or one of
// those.
enum class TTok { String, Bare, Punct };
struct TToken {
  TTok kind;
  qsizetype begin;
  qsizetype end;
  bool closed = true; // a string that has its closing quote
};

std::vector<TToken> tokenize(const QString &t) {
  std::vector<TToken> out;
  const qsizetype n = t.size();
  qsizetype i = 0;
  while (i < n) {
    const QChar c = t[i];
    if (c.isSpace()) {
      ++i;
    } else if (c == u'"') {
      qsizetype j = i + 1;
      bool closed = false;
      while (j < n) {
        if (t[j] == u'\\') {
          j += 2;
        } else if (t[j] == u'"') {
          closed = true;
          ++j;
          break;
        } else {
          ++j;
        }
      }
      j = std::min(j, n);
      out.push_back({TTok::String, i, j, closed});
      i = j;
    } else if (isPunct(c)) {
      out.push_back({TTok::Punct, i, i + 1});
      ++i;
    } else {
      qsizetype j = i;
      while (j < n && !t[j].isSpace() && t[j] != u'"' && !isPunct(t[j]))
        ++j;
      out.push_back({TTok::Bare, i, j});
      i = j;
    }
  }
  return out;
}

QStringView stringContent(const QString &t, const TToken &k) {
  const qsizetype end = k.closed ? k.end - 1 : k.end;
  return QStringView(t).mid(k.begin + 1, std::max<qsizetype>(0, end - k.begin - 1));
}

int hexValue(QChar c) {
  const char16_t u = c.unicode();
  if (u >= u'0' && u <= u'9')
    return u - u'0';
  if (u >= u'a' && u <= u'f')
    return u - u'a' + 10;
  if (u >= u'A' && u <= u'F')
    return u - u'A' + 10;
  return -1;
}

// The text a JSON string stands for; escapes that are not JSON's give the character after the
// backslash, a backslash at the end of a cut text is dropped.
QString decode(QStringView s) {
  QString out;
  out.reserve(s.size());
  for (qsizetype i = 0; i < s.size(); ++i) {
    if (s[i] != u'\\') {
      out += s[i];
      continue;
    }
    if (++i >= s.size())
      break;
    switch (s[i].unicode()) {
    case u'n':
      out += u'\n';
      break;
    case u'r':
      out += u'\r';
      break;
    case u't':
      out += u'\t';
      break;
    case u'b':
      out += u'\b';
      break;
    case u'f':
      out += u'\f';
      break;
    case u'u': {
      int code = 0;
      bool ok = i + 4 < s.size();
      for (qsizetype h = 1; ok && h <= 4; ++h) {
        const int v = hexValue(s[i + h]);
        ok = v >= 0;
        code = code * 16 + v;
      }
      if (ok) {
        out += QChar(char16_t(code));
        i += 4;
      } else {
        out += u'u';
      }
      break;
    }
    default:
      out += s[i];
    }
  }
  return out;
}

QString encode(const QString &s) {
  QString out;
  out.reserve(s.size() + 8);
  for (const QChar c : s) {
    switch (c.unicode()) {
    case u'"':
      out += QLatin1String("\\\"");
      break;
    case u'\\':
      out += QLatin1String("\\\\");
      break;
    case u'\n':
      out += QLatin1String("\\n");
      break;
    case u'\r':
      out += QLatin1String("\\r");
      break;
    case u'\t':
      out += QLatin1String("\\t");
      break;
    case u'\b':
      out += QLatin1String("\\b");
      break;
    case u'\f':
      out += QLatin1String("\\f");
      break;
    default:
      if (c.unicode() < 0x20)
        out += QStringLiteral("\\u%1").arg(int(c.unicode()), 4, 16, QLatin1Char('0'));
      else
        out += c;
    }
  }
  return out;
}

// name=value inside a bare run (an address's query, a line of settings).
QString maskAssignments(const QString &run) {
  static const QRegularExpression re(
      QStringLiteral(R"(([^\s&;,=]*(?:pwd|passw|key)[^\s&;,=]*)=([^\s&;,]*))"),
      QRegularExpression::CaseInsensitiveOption);
  QString out;
  qsizetype last = 0;
  for (auto it = re.globalMatch(run); it.hasNext();) {
    const QRegularExpressionMatch m = it.next();
    const QString value = m.captured(2);
    // Base64 padding after a name-like run is no value.
    if (value.isEmpty() || value == kSecretMask || value.count(u'=') == value.size())
      continue;
    out += run.mid(last, m.capturedStart(2) - last) + kSecretMask;
    last = m.capturedEnd(2);
  }
  return last == 0 ? run : out + run.mid(last);
}

QString maskLevel(const QString &t, int depth, bool &failed) {
  if (depth > kMaxDepth) {
    if (hasSecretWord(t))
      failed = true;
    return t;
  }
  const std::vector<TToken> toks = tokenize(t);
  const size_t n = toks.size();
  QString out;
  qsizetype last = 0;
  auto replace = [&](qsizetype begin, qsizetype end, const QString &with) {
    out += QStringView(t).mid(last, begin - last);
    out += with;
    last = end;
  };
  auto punctIs = [&](size_t i, char16_t c) {
    return i < n && toks[i].kind == TTok::Punct && t[toks[i].begin] == c;
  };

  for (size_t i = 0; i < n; ++i) {
    const TToken &k = toks[i];
    if (k.kind == TTok::Punct)
      continue;
    const QString name =
        k.kind == TTok::String ? decode(stringContent(t, k)) : t.mid(k.begin, k.end - k.begin);
    if (punctIs(i + 1, u':') && IsSecretKey(name)) {
      // Backslashes between the colon and the value are what is left of the escapes of a
      // damaged inner text: the value comes after them.
      size_t j = i + 2;
      while (j < n && toks[j].kind == TTok::Bare &&
             t.mid(toks[j].begin, toks[j].end - toks[j].begin).count(u'\\') ==
                 toks[j].end - toks[j].begin)
        ++j;
      if (j >= n)
        break; // cut after the name: no value to hide
      const qsizetype from = toks[i + 2 < n ? i + 2 : j].begin;
      const TToken &v = toks[j];
      size_t next = j;
      qsizetype end = v.end;
      bool mask = false;
      if (v.kind == TTok::String) {
        mask = !stringContent(t, v).isEmpty();
      } else if (v.kind == TTok::Bare) {
        mask =
            t.mid(v.begin, v.end - v.begin).compare(QLatin1String("null"), Qt::CaseInsensitive) !=
            0;
      } else if (punctIs(j, u'{') || punctIs(j, u'[')) {
        // The whole object or array, up to where it closes or the text ends.
        int level = 0;
        for (next = j; next < n; ++next) {
          if (punctIs(next, u'{') || punctIs(next, u'['))
            ++level;
          else if ((punctIs(next, u'}') || punctIs(next, u']')) && --level == 0)
            break;
        }
        next = std::min(next, n - 1);
        end = toks[next].end;
        mask = true;
      }
      if (mask)
        replace(from, end, kQuotedMask);
      i = mask ? next : i + 1;
      continue;
    }
    if (k.kind == TTok::String) {
      const QStringView raw = stringContent(t, k);
      if (!hasSecretWord(raw) && !raw.contains(u'\\'))
        continue;
      if (!hasSecretWord(name) && !hasUnicodeEscape(name))
        continue;
      const QString masked = maskLevel(name, depth + 1, failed);
      if (masked != name)
        replace(k.begin, k.end,
                u'"' + encode(masked) + (k.closed ? QStringLiteral("\"") : QString()));
    } else if (hasSecretWord(name)) {
      const QString masked = maskAssignments(name);
      if (masked != name)
        replace(k.begin, k.end, masked);
    }
  }
  if (last == 0)
    return t;
  out += QStringView(t).mid(last);
  return out;
}

bool isNameChar(QChar c) {
  return c.isLetterOrNumber() || c == u'_' || c == u'-' || c == u'.';
}

// The text with every \u escape of a name's character written as that character, whatever the
// backslashes before it (one per level of JSON the name is carried in): the checks below look
// for secret names, and "P\\u0057D" in JSON carried in a string names one as surely as "PWD".
// Escapes of quotes, backslashes and the like stay, so the text keeps its shape.
QString revealEscapedNames(const QString &t) {
  if (!hasUnicodeEscape(t))
    return t;
  QString out;
  out.reserve(t.size());
  const qsizetype n = t.size();
  qsizetype i = 0;
  while (i < n) {
    if (t[i] != u'\\') {
      out += t[i++];
      continue;
    }
    qsizetype u = i;
    while (u < n && t[u] == u'\\')
      ++u;
    int code = -1;
    if (u + 4 < n && t[u] == u'u') {
      code = 0;
      for (qsizetype h = u + 1; h <= u + 4 && code >= 0; ++h) {
        const int v = hexValue(t[h]);
        code = v < 0 ? -1 : code * 16 + v;
      }
    }
    if (code >= 0 && isNameChar(QChar(char16_t(code)))) {
      out += QChar(char16_t(code));
      i = u + 5;
    } else {
      out += QStringView(t).mid(i, u - i);
      i = u;
    }
  }
  return out;
}

// Where a secret name is followed by blanks, quotes or backslashes around a ":" or "=": the
// places where its value starts, in order. -1 never comes back.
std::vector<qsizetype> secretValueStarts(const QString &t) {
  std::vector<qsizetype> starts;
  const qsizetype n = t.size();
  for (const QLatin1String &w : kSecretWords) {
    for (qsizetype p = t.indexOf(w, 0, Qt::CaseInsensitive); p >= 0;
         p = t.indexOf(w, p + 1, Qt::CaseInsensitive)) {
      qsizetype q = p + w.size();
      while (q < n && isNameChar(t[q]))
        ++q;
      bool assigned = false;
      while (q < n) {
        const QChar c = t[q];
        if (c == u'"' || c == u'\'' || c.isSpace()) {
          ++q;
        } else if (c == u'\\') {
          // An escaped line break or tab is a blank too.
          q += (q + 1 < n && (t[q + 1] == u'n' || t[q + 1] == u'r' || t[q + 1] == u't')) ? 2 : 1;
        } else if (c == u':' || c == u'=') {
          assigned = true;
          ++q;
        } else {
          break;
        }
      }
      if (assigned && q < n)
        starts.push_back(q);
    }
  }
  return starts;
}

bool endsRun(QChar c) {
  return c.isSpace() || c == u'"' || c == u'\'' || c == u'\\' || c == u',' || c == u'}' ||
         c == u']' || c == u'{' || c == u'[' || c == u':' || c == u'=';
}

QStringView runAt(const QString &t, qsizetype q) {
  qsizetype e = q;
  while (e < t.size() && !endsRun(t[e]))
    ++e;
  return QStringView(t).mid(q, e - q);
}

// What the reader may have missed, seen in the masked text: a secret name still followed by a
// value that is neither the mask, nor empty, nor null, or by one glued to the mask.
bool secretLeftUnmasked(const QString &t) {
  const qsizetype n = t.size();
  for (const qsizetype q : secretValueStarts(t)) {
    const QChar c = t[q];
    if (c == u',' || c == u'}' || c == u']')
      continue;
    const QStringView rest = QStringView(t).mid(q);
    if (rest.startsWith(kSecretMask)) {
      qsizetype r = q + kSecretMask.size();
      while (r < n && (t[r] == u'"' || t[r] == u'\\' || t[r] == u'\''))
        ++r;
      if (r < n && t[r].isLetterOrNumber())
        return true;
      continue;
    }
    if (rest.startsWith(QLatin1String("null"), Qt::CaseInsensitive) &&
        (rest.size() == 4 || !isNameChar(rest[4])))
      continue;
    return true;
  }
  return false;
}

// The same seen from the original text: a value that stood after a secret name comes out
// nowhere (a name the reader swallowed as another pair's value is no longer in the masked
// text to be seen there). Values shorter than this are left to the reader alone, so that a
// "1" of a secret pair does not hide every other "1".
constexpr qsizetype kShortestTracedValue = 4;

bool secretValueCameOut(const QString &text, const QString &masked) {
  QSet<QStringView> values;
  for (const qsizetype q : secretValueStarts(text)) {
    const QStringView v = runAt(text, q);
    if (v.size() >= kShortestTracedValue && v != kSecretMask &&
        v.compare(QLatin1String("null"), Qt::CaseInsensitive) != 0)
      values.insert(v);
  }
  if (values.isEmpty())
    return false;
  for (qsizetype q = 0; q < masked.size();) {
    if (endsRun(masked[q])) {
      ++q;
      continue;
    }
    const QStringView v = runAt(masked, q);
    if (values.contains(v))
      return true;
    q += v.size();
  }
  return false;
}

} // namespace

bool IsSecretKey(const QString &key) {
  return hasSecretWord(key);
}

QString MaskedLengthText(const QString &text) {
  return QStringLiteral("[текст скрыт: %1 симв.]").arg(text.size());
}

QString MaskSecrets(const QString &text) {
  if (!hasSecretWord(text) && !text.contains(QLatin1String("\\u"), Qt::CaseInsensitive))
    return text;
  bool failed = false;
  const QString masked = maskLevel(text, 0, failed);
  if (failed)
    return MaskedLengthText(text);
  const QString seen = revealEscapedNames(masked);
  if (secretLeftUnmasked(seen) || secretValueCameOut(revealEscapedNames(text), seen))
    return MaskedLengthText(text);
  return masked;
}
