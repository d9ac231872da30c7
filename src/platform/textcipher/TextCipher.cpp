#include "TextCipher.h"

#include <QStringDecoder>

#include <openssl/evp.h>
#include <openssl/provider.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstring>
#include <memory>

namespace {

constexpr qsizetype kRC4KeyBytes = 16; // the first 128 bits of the key are used
constexpr qsizetype kBase64LineLength = 76;

// --- RC4 ---------------------------------------------------------------------------------------

// RC4 lives in OpenSSL's legacy provider; loading it makes the default provider stop loading
// itself, so both are loaded, once, together with the one cipher object every call shares.
const EVP_CIPHER *rc4Cipher() {
  static const EVP_CIPHER *const cipher = [] {
    OSSL_PROVIDER_load(nullptr, "legacy");
    OSSL_PROVIDER_load(nullptr, "default");
    EVP_CIPHER *c = EVP_CIPHER_fetch(nullptr, "RC4", nullptr);
    if (!c)
      qWarning("RC4 is not available from OpenSSL (legacy provider missing?): every cipher "
               "call fails");
    return c;
  }();
  return cipher;
}

struct CipherCtxFree {
  void operator()(EVP_CIPHER_CTX *ctx) const { EVP_CIPHER_CTX_free(ctx); }
};

// The thread's RC4 context: set up for each call's key, or copied from a schedule made
// beforehand, and reset after it. The reset frees the provider's state, cleansed, so no key
// schedule stays behind; measured, making it again costs less than overwriting it with a
// schedule of zeros (about 8,400 instructions a call against 10,200, the key schedule being most
// of either). A page of rows takes two keys a row: the day key's schedule is made once a page
// (TKeySchedule), the row key's for each row.
struct TRc4Context {
  std::unique_ptr<EVP_CIPHER_CTX, CipherCtxFree> ctx{EVP_CIPHER_CTX_new()};

  static int lengthOf(QByteArrayView key) {
    return static_cast<int>(std::min(key.size(), kRC4KeyBytes));
  }
  bool rekey(const EVP_CIPHER *cipher, QByteArrayView key) {
    return ctx && EVP_CipherInit_ex2(ctx.get(), cipher, nullptr, nullptr, 1, nullptr) == 1 &&
           EVP_CIPHER_CTX_set_key_length(ctx.get(), lengthOf(key)) == 1 && setKey(key);
  }
  // A context already set up for RC4 with this key's length takes the new key's schedule in
  // place of the old one.
  bool setKey(QByteArrayView key) {
    return EVP_CipherInit_ex2(ctx.get(), nullptr,
                              reinterpret_cast<const unsigned char *>(key.data()), nullptr, 1,
                              nullptr) == 1;
  }
  void wipe() { EVP_CIPHER_CTX_reset(ctx.get()); }
};

// Runs RC4 over len bytes in place with the context as it stands (keyed, at the start of its
// stream).
bool rc4Run(EVP_CIPHER_CTX *ctx, char *data, qsizetype len) {
  auto *p = reinterpret_cast<unsigned char *>(data);
  while (len > 0) {
    const int chunk = static_cast<int>(std::min<qsizetype>(len, INT_MAX / 2));
    int outLen = 0;
    if (EVP_CipherUpdate(ctx, p, &outLen, p, chunk) != 1 || outLen != chunk)
      return false;
    p += chunk;
    len -= chunk;
  }
  return true;
}

thread_local TRc4Context tRc4;

// Enciphers or deciphers (the same for RC4) len bytes in place. The key schedule is erased
// before returning.
bool rc4InPlace(QByteArrayView key, char *data, qsizetype len) {
  const EVP_CIPHER *cipher = rc4Cipher();
  if (!cipher || key.isEmpty())
    return false;
  const bool ok = tRc4.rekey(cipher, key) && rc4Run(tRc4.ctx.get(), data, len);
  tRc4.wipe();
  return ok;
}

// As rc4InPlace, starting from a schedule made beforehand.
bool rc4InPlace(const EVP_CIPHER_CTX *keyed, char *data, qsizetype len) {
  const bool ok = tRc4.ctx && EVP_CIPHER_CTX_copy(tRc4.ctx.get(), keyed) == 1 &&
                  rc4Run(tRc4.ctx.get(), data, len);
  tRc4.wipe();
  return ok;
}

// --- Base64 ------------------------------------------------------------------------------------

// The value of each Base64 character; 0x80 for every other byte ('=' included: padding is read
// apart).
constexpr std::array<unsigned char, 256> kBase64Values = [] {
  std::array<unsigned char, 256> t{};
  t.fill(0x80);
  const char *alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  for (unsigned char v = 0; v < 64; ++v)
    t[static_cast<unsigned char>(alphabet[v])] = v;
  return t;
}();

// Standard padded Base64 only ('=' closes the last group and nowhere else). Everything our
// encoders write has this form; anything else is not one of our cipher texts. Decoded in place,
// a group at a time: every row of a page goes through here twice, and the platform decoder,
// a character at a time, was a tenth of what converting a row cost. On failure text is spoiled.
bool decodeStrict(QByteArray &text) {
  const qsizetype n = text.size();
  if (n % 4 != 0)
    return false;
  if (n == 0)
    return true;
  auto *p = reinterpret_cast<unsigned char *>(text.data());
  const int pads = p[n - 1] != '=' ? 0 : (p[n - 2] == '=' ? 2 : 1);
  // The last group's padding stands for zero bits; any other '=' is refused below.
  if (pads > 0)
    p[n - 1] = 'A';
  if (pads > 1)
    p[n - 2] = 'A';
  qsizetype out = 0;
  unsigned char bad = 0;
  for (qsizetype i = 0; i < n; i += 4) {
    const unsigned char a = kBase64Values[p[i]];
    const unsigned char b = kBase64Values[p[i + 1]];
    const unsigned char c = kBase64Values[p[i + 2]];
    const unsigned char d = kBase64Values[p[i + 3]];
    bad |= a | b | c | d;
    const quint32 group = quint32(a & 0x3F) << 18 | quint32(b & 0x3F) << 12 |
                          quint32(c & 0x3F) << 6 | quint32(d & 0x3F);
    // Never ahead of the reading: three bytes written for every four read.
    p[out++] = static_cast<unsigned char>(group >> 16);
    p[out++] = static_cast<unsigned char>(group >> 8);
    p[out++] = static_cast<unsigned char>(group);
  }
  if (bad & 0x80)
    return false;
  text.truncate(out - pads);
  return true;
}

// Standard padded Base64. With lineBreaks, the platform encoder's form: CR LF after every 76
// characters, between lines only (none after the last one). The lines are spread out in the
// encoder's own buffer, from the end: a large estimate's text is tens of megabytes, and every
// extra buffer of that size costs more in fresh pages than the copying itself.
QByteArray encodeBase64(const QByteArray &bytes, bool lineBreaks) {
  constexpr qsizetype lineBytes = kBase64LineLength / 4 * 3;
  if (!lineBreaks || bytes.size() <= lineBytes)
    return bytes.toBase64();
  // Written line by line into its final size: an estimate's text is megabytes, and encoding it
  // whole and then opening the line breaks cost a second buffer and a pass over it.
  const qsizetype plain = (bytes.size() + 2) / 3 * 4;
  const qsizetype breaks = (plain - 1) / kBase64LineLength;
  QByteArray out(plain + 2 * breaks, Qt::Uninitialized);
  auto *w = reinterpret_cast<unsigned char *>(out.data());
  const auto *r = reinterpret_cast<const unsigned char *>(bytes.constData());
  for (qsizetype from = 0; from < bytes.size(); from += lineBytes) {
    if (from > 0) {
      *w++ = '\r';
      *w++ = '\n';
    }
    // The encoder ends what it writes with a NUL: inside the text the next line break covers
    // it, after the last line it lands on the array's own terminator.
    w += EVP_EncodeBlock(w, r + from, int(std::min(lineBytes, bytes.size() - from)));
  }
  return out;
}

void dropLineBreaks(QByteArray &text) {
  char *const begin = text.data();
  const char *const end = begin + text.size();
  char *w = begin;
  for (const char *r = begin; r < end; ++r) {
    const char c = *r;
    *w = c;
    w += (c != '\r') & (c != '\n');
  }
  text.truncate(w - begin);
}

// Strict UTF-8: a wrong key must not come back as text full of replacement characters.
bool fromUtf8Strict(QByteArrayView bytes, QString &text) {
  QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless |
                                                     QStringConverter::Flag::ConvertInitialBom);
  text = decoder.decode(bytes);
  return !decoder.hasError();
}

// The inner text of a deciphered text: Base64 with line breaks over UTF-8.
bool openInner(QByteArray &data, QString &text) {
  dropLineBreaks(data);
  return decodeStrict(data) && fromUtf8Strict(data, text);
}

} // namespace

namespace TextCipher {

bool DecodeKey(const QString &key, QByteArray &bytes) {
  auto r = QByteArray::fromBase64Encoding(key.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
  if (!r || r.decoded.isEmpty())
    return false;
  bytes = std::move(r.decoded);
  return true;
}

bool EncipherWithKey(const QString &text, QByteArrayView key, QByteArray &cipherBase64) {
  QByteArray inner = encodeBase64(text.toUtf8(), true);
  if (!rc4InPlace(key, inner.data(), inner.size()))
    return false;
  cipherBase64 = encodeBase64(inner, false);
  return true;
}

// Takes the cipher text's buffer over: every step works in place.
bool DecipherWithKey(QByteArray data, QByteArrayView key, QString &text) {
  if (!decodeStrict(data) || !rc4InPlace(key, data.data(), data.size()))
    return false;
  return openInner(data, text);
}

struct TKeySchedule::TState {
  std::unique_ptr<EVP_CIPHER_CTX, CipherCtxFree> Keyed;
};

TKeySchedule::TKeySchedule(QByteArrayView key) {
  const EVP_CIPHER *cipher = rc4Cipher();
  if (!cipher || key.isEmpty())
    return;
  TRc4Context keyed;
  if (keyed.rekey(cipher, key))
    d.reset(new TState{std::move(keyed.ctx)});
}

// The context's reset cleanses the schedule as it frees it.
TKeySchedule::~TKeySchedule() = default;

bool TKeySchedule::Decipher(QByteArray data, QString &text) const {
  if (!d || !decodeStrict(data) || !rc4InPlace(d->Keyed.get(), data.data(), data.size()))
    return false;
  return openInner(data, text);
}

struct TKeyedRun::TState {
  TRc4Context Context;
  int KeyLength = 0; // the key length the context is set up for; 0 when it is not
};

TKeyedRun::TKeyedRun() : d(new TState) {}

// The context's reset cleanses the last schedule as it frees it.
TKeyedRun::~TKeyedRun() = default;

bool TKeyedRun::Encipher(const QString &text, QByteArrayView key, QByteArray &cipherBase64) {
  const EVP_CIPHER *cipher = rc4Cipher();
  if (!cipher || key.isEmpty() || !d->Context.ctx)
    return false;
  const int length = TRc4Context::lengthOf(key);
  const bool keyed = length == d->KeyLength ? d->Context.setKey(key)
                                            : d->Context.rekey(cipher, key);
  d->KeyLength = keyed ? length : 0;
  if (!keyed)
    return false;
  QByteArray inner = encodeBase64(text.toUtf8(), true);
  if (!rc4Run(d->Context.ctx.get(), inner.data(), inner.size())) {
    d->KeyLength = 0;
    return false;
  }
  cipherBase64 = encodeBase64(inner, false);
  return true;
}

bool Encipher(const QString &text, const QString &key, QString &result) {
  result.clear();
  QByteArray keyBytes;
  QByteArray out;
  if (!DecodeKey(key, keyBytes) || !EncipherWithKey(text, keyBytes, out))
    return false;
  result = QString::fromLatin1(out);
  return true;
}

bool Decipher(const QString &data, const QString &key, QString &result) {
  result.clear();
  QByteArray keyBytes;
  if (!DecodeKey(key, keyBytes) || !DecipherWithKey(data.toLatin1(), keyBytes, result)) {
    result.clear();
    return false;
  }
  return true;
}

} // namespace TextCipher
