#include "TextCipher.h"

#include <QStringDecoder>

#include <openssl/evp.h>
#include <openssl/provider.h>

#include <algorithm>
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

// Base64 runs through OpenSSL's block coder in pieces of this many characters (a whole number
// of groups): its lengths are ints.
constexpr qsizetype kBase64PieceChars = qsizetype(1) << 30;

// Standard padded Base64 only ('=' closes the last group and nowhere else). Everything our
// encoders write has this form; anything else is not one of our cipher texts.
//
// Decoded by OpenSSL's block decoder, not Qt's: Qt's tests every character with a chain of
// branches, and a cipher text's characters are random, so nearly every test is mispredicted
// (measured on the 25 MB closed part of a 1,000-object estimate file: 225 ms against 14 ms).
// The block decoder is lenient where we are not: it reads '=' as 'A' wherever it stands and
// passes over blanks and line breaks at either end. The padding is checked here first, and a
// piece must give three bytes for each four characters, which it does only when it took every
// character as one of the alphabet.
bool decodeStrict(QByteArray &text) {
  const qsizetype size = text.size();
  if (size % 4 != 0)
    return false;
  if (size == 0)
    return true;
  const char *const from = text.constData();
  const qsizetype padding = from[size - 1] != '=' ? 0 : from[size - 2] != '=' ? 1 : 2;
  const qsizetype firstPad = text.indexOf('=');
  if (firstPad >= 0 && firstPad != size - padding)
    return false;
  QByteArray bytes(size / 4 * 3, Qt::Uninitialized);
  auto *to = reinterpret_cast<unsigned char *>(bytes.data());
  for (qsizetype done = 0; done < size;) {
    const qsizetype piece = std::min(size - done, kBase64PieceChars);
    if (EVP_DecodeBlock(to, reinterpret_cast<const unsigned char *>(from + done), int(piece)) !=
        piece / 4 * 3)
      return false;
    to += piece / 4 * 3;
    done += piece;
  }
  bytes.truncate(bytes.size() - padding);
  text = std::move(bytes);
  return true;
}

// Standard padded Base64. With lineBreaks, the platform encoder's form: CR LF after every 76
// characters, between lines only (none after the last one). Written line by line (or piece by
// piece) into its final size: an estimate's text is megabytes, and encoding it whole and then
// opening the line breaks cost a second buffer and a pass over it. OpenSSL's block encoder
// writes the text in about half the time Qt's takes.
QByteArray encodeBase64(const QByteArray &bytes, bool lineBreaks) {
  const qsizetype lineBytes = lineBreaks ? kBase64LineLength / 4 * 3 : kBase64PieceChars / 4 * 3;
  const qsizetype plain = (bytes.size() + 2) / 3 * 4;
  const qsizetype breaks = lineBreaks && plain > 0 ? (plain - 1) / kBase64LineLength : 0;
  QByteArray out(plain + 2 * breaks, Qt::Uninitialized);
  auto *w = reinterpret_cast<unsigned char *>(out.data());
  const auto *r = reinterpret_cast<const unsigned char *>(bytes.constData());
  for (qsizetype from = 0; from < bytes.size(); from += lineBytes) {
    if (from > 0 && lineBreaks) {
      *w++ = '\r';
      *w++ = '\n';
    }
    // The encoder ends what it writes with a NUL: inside the text the next line break or piece
    // covers it, after the last one it lands on the array's own terminator.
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
  TKeyedRun run;
  return run.Encipher(text, key, cipherBase64);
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
