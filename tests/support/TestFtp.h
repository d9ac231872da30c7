#pragma once
// The FTP server of the tests. scripts/ftp-start.sh starts it (serving the run's copy of the web
// API server's component files) and hands it over in TESVAR_TEST_FTP_HOST, _PORT, _USER,
// _PASSWORD and _ROOT (ftp.env). A test that needs it fails when these are missing: it never
// skips.

#include "FileTransfer.h"

#include <QString>

namespace TestFtp {
struct Server {
  TFtpAccount account; // the update account the server accepts
  QString root;        // the folder it serves, for a test that adds or checks files there
};
// False (and why in *error) when the environment does not name a server.
bool server(Server *out, QString *error);
} // namespace TestFtp
