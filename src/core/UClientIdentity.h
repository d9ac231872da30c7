#pragma once
// The client identity of the installation: who the organisation is to the web API server, the
// keys its requests and rows are enciphered with, and the administrator password.
//
// It is issued to the organisation as a file kept beside the settings files in the working
// folder, "Tesvar_Identity.key" (mode 0600). The file holds RC4EncryptText(<JSON text>,
// RC4_Key): one JSON object whose values are all strings, with the pairs ID_CLIENT, LIC_ID
// (the identity id the request header carries), CLIENT_NAME, KEY_IDENT, F_KEY_IDENT,
// KEY_SERVER_DAY and PWD. Our web API server issues exactly this file.
//
// An identity is valid when every one of the seven pairs is there as a string, ID_CLIENT is a
// positive whole number and PWD is not empty (an empty administrator password would let an
// empty entry through the start-up prompt and would become the database account's password).

#include <QString>

class PClientIdentity {
public:
  static QString DefaultFileName() { return QStringLiteral("Tesvar_Identity.key"); }

  // Reads and deciphers the identity file under the application key. On any failure the
  // identity is left empty, false is returned and *why says what went wrong in words fit for
  // the log: the file name and the kind of fault, never what the file held.
  bool LoadFromFile(const QString &FileName, const QString &RC4Key, QString *why);
  // The same on the deciphered JSON text (also what LoadFromFile does after deciphering).
  bool LoadFromJson(const QString &JsonText, QString *why);
  void Clear();
  bool IsAssigned() const { return Assigned; }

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
