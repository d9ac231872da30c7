#pragma once
// TPFTP: the only gateway to the FTP store that keeps the documents attached to construction
// objects. The options object owns one, made at start-up with the store's account and server;
// windows that transfer files make private ones from the same settings.
//
// Only the object and its connection settings stand here; the connection itself is made by the
// store operations, and nothing connects when the object is created.

#include "UApp_Options.h"

#include <QString>
#include <memory>

// The connection object of one store client: the account and server it logs in to and the
// transfer settings every session of the store uses.
struct TFTPClient {
  QString Username;
  QString Password;
  QString Host;
  quint16 Port = 21;
  bool BinaryTransfer = true; // documents are never translated
  bool Passive = true;
  bool UseMLIS = true;   // machine-readable listings where the server offers them
  bool AutoLogin = true; // connecting logs in with the account
};

class TPFTP : public IFTPStoreClient {
public:
  TPFTP(const QString &UserName, const QString &Password, const QString &Host, quint16 Port);
  ~TPFTP() override;
  TPFTP(const TPFTP &) = delete;
  TPFTP &operator=(const TPFTP &) = delete;

  QString UserName() const override { return FTP->Username; }
  QString Host() const override { return FTP->Host; }
  quint16 Port() const override { return FTP->Port; }

  int CODE = 0; // code of the reply to the last raw command the class sent
  QString MSG;  // its text lines, without the code
  std::unique_ptr<TFTPClient> FTP;
};

// The maker the program body registers with the options object (SetFTPStoreClientMaker).
std::unique_ptr<IFTPStoreClient> MakeTPFTP(const QString &UserName, const QString &Password,
                                           const QString &Host, quint16 Port);
