#pragma once
// The text cipher: RC4 under a Base64 key, Base64 out. It enciphers the web requests and answers
// and the open part of saved estimate files, and it is what the row cipher builds on. It is the
// one piece our web API server shares with the client code, so it sits on its own with nothing
// but Qt Core and libcrypto below it: the server links this and not the program's libraries.
//
// The layering is the installation's stored format: the UTF-8 text goes to Base64 with a line
// break (CR LF) after every 76 characters, RC4 runs over that text under the first 16 key bytes
// (a shorter key whole), and the result goes to Base64 again, on one line. Nothing here logs a
// key or a text.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <memory>

namespace TextCipher {

// The key's Base64 text as the settings hold it; padding may be left off. False for an empty or
// undecodable key.
bool DecodeKey(const QString &key, QByteArray &bytes);

// On key bytes. False when RC4 fails (no key, no RC4 in OpenSSL); cipherBase64 is untouched then.
bool EncipherWithKey(const QString &text, QByteArrayView key, QByteArray &cipherBase64);
// The inverse; takes the cipher text's buffer over. False when data is not a cipher text of this
// key (wrong key, damaged text); text holds no meaningful value then.
bool DecipherWithKey(QByteArray data, QByteArrayView key, QString &text);

// One key's schedule, made once for many texts under that key: a page of rows opened with the
// day key. Making a schedule is most of what deciphering a short text costs. The schedule is
// erased when the object goes.
class TKeySchedule {
public:
  // An empty key, or no RC4 in OpenSSL, gives a schedule that deciphers nothing.
  explicit TKeySchedule(QByteArrayView key);
  ~TKeySchedule();
  TKeySchedule(const TKeySchedule &) = delete;
  TKeySchedule &operator=(const TKeySchedule &) = delete;

  // As DecipherWithKey under the schedule's key.
  bool Decipher(QByteArray data, QString &text) const;

private:
  struct TState;
  std::unique_ptr<TState> d;
};

// A run of texts enciphered each under a key of its own (a page of rows, each keyed by its row
// id). One RC4 context serves the whole run and is keyed anew for each text, where the single
// calls set one up and tear it down every time (most of what enciphering a short text costs);
// the schedule of the last key is erased when the run ends. Gives exactly what EncipherWithKey
// gives.
class TKeyedRun {
public:
  TKeyedRun();
  ~TKeyedRun();
  TKeyedRun(const TKeyedRun &) = delete;
  TKeyedRun &operator=(const TKeyedRun &) = delete;

  bool Encipher(const QString &text, QByteArrayView key, QByteArray &cipherBase64);

private:
  struct TState;
  std::unique_ptr<TState> d;
};

// Under the key's Base64 text. The result is cleared first and stays empty on failure. Empty
// text enciphers to empty text and back.
bool Encipher(const QString &text, const QString &key, QString &result);
bool Decipher(const QString &data, const QString &key, QString &result);

} // namespace TextCipher
