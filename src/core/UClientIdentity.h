#pragma once
// The client identity of the installation: who the organisation is to the web API server, the
// keys its requests and rows are enciphered with, and the administrator password.
//
// It is issued to the organisation as a file kept beside the settings files in the working
// folder, "Tesvar_Identity.key" (mode 0600). The file is two lines of ASCII, each ending in
// one LF and nothing else before, between or after them:
//
//   line 1: RC4EncryptText(<JSON text>, RC4_Key), standard Base64;
//   line 2: HMAC-SHA256 of the exact bytes of line 1 (without its LF), keyed with the
//           Base64-decoded bytes of RC4_Key, as 64 lower-case hexadecimal digits.
//
// The cipher alone is malleable (a flipped bit flips the same bit of the JSON text), so the
// code is checked, in constant time, before anything is deciphered: a file that fails it
// yields no field at all. The layout is strict on purpose, so that no byte of the file can
// change without the load failing. Our web API server (tools/webapi-server) issues exactly
// this file; nothing else is read.
//
// The JSON text is one object whose values are all strings, with the pairs ID_CLIENT, LIC_ID
// (the identity id the request header carries), CLIENT_NAME, KEY_IDENT, F_KEY_IDENT,
// KEY_SERVER_DAY and PWD; other pairs are ignored. An identity is valid when:
// - ID_CLIENT is a positive whole number and LIC_ID a whole number (optional minus sign), each
//   of at most nine digits, since the header carries them as integers;
// - KEY_IDENT, F_KEY_IDENT and KEY_SERVER_DAY are each the canonical Base64 of exactly 16
//   bytes (24 characters ending in "=="). The server issues 16-byte keys, as the application
//   key is, and the ciphers use 16 key bytes: KEY_SERVER_DAY and F_KEY_IDENT key the text
//   cipher directly, the day key is a two-character prefix followed by the decoded KEY_IDENT,
//   and the row key replaces the first and the last character of the decoded KEY_IDENT by
//   two each. A shorter key would weaken all of these; a longer one would be cut unseen;
// - PWD is not empty (an empty administrator password would let an empty entry through the
//   start-up prompt and would become the database account's password) and neither begins nor
//   ends with a blank (a prompt entry could never match it).

#include <QByteArray>
#include <QString>

class PClientIdentity {
public:
  static QString DefaultFileName() { return QStringLiteral("Tesvar_Identity.key"); }

  // Reads the identity file, checks its code under the application key, deciphers it and
  // checks every pair. On any failure the identity is left empty, false is returned and *why
  // says what went wrong in words fit for the log: the file name and the kind of fault, never
  // what the file held.
  bool LoadFromFile(const QString &FileName, const QString &RC4Key, QString *why);
  // The pairs and their checks on the deciphered JSON text (what LoadFromFile does after the
  // code check and deciphering).
  bool LoadFromJson(const QString &JsonText, QString *why);
  void Clear();
  bool IsAssigned() const { return Assigned; }

  // The writing side of the layout above: the bytes of an identity file holding JsonText
  // under RC4Key; empty when RC4Key is not a usable key.
  static QByteArray SealedFileContent(const QString &JsonText, const QString &RC4Key);

  QString ID_CLIENT;
  QString LIC_ID;
  QString CLIENT_NAME;
  QString KEY_IDENT;
  QString F_KEY_IDENT;
  QString KEY_SERVER_DAY;
  QString PWD;

private:
  bool Assigned = false;
};
