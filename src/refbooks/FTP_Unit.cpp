/*
 * Fills a store client's connection record with the given account and server; the maker passes its
 * ownership to the caller.
 */
#include "FTP_Unit.h"

TPFTP::TPFTP(const QString &UserName, const QString &Password, const QString &Host, quint16 Port)
    : FTP(std::make_unique<TFTPClient>()) {
  // Only these four are set; the transfer flags keep their TFTPClient defaults.
  FTP->Username = UserName;
  FTP->Password = Password;
  FTP->Host = Host;
  FTP->Port = Port;
}

TPFTP::~TPFTP() = default;

std::unique_ptr<IFTPStoreClient> MakeTPFTP(const QString &UserName, const QString &Password,
                                           const QString &Host, quint16 Port) {
  return std::make_unique<TPFTP>(UserName, Password, Host, Port);
}
