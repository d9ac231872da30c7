/*
 * Fills a local Server from the environment and checks it step by step: the five variables are
 * set, the port is in range, the served folder exists. The caller's *out is written only after the
 * last check, so a failure leaves it untouched.
 */
#include "TestFtp.h"

#include "TestEnv.h"
#include "TextFormat.h"

#include <QDir>
#include <QStringList>

namespace TestFtp {

bool server(Server *out, QString *error) {
  QStringList missing;
  const auto get = [&missing](const char *name) { return TestEnv::required(name, &missing); };
  Server s;
  s.account.Host = get("TESVAR_TEST_FTP_HOST");
  const QString port = get("TESVAR_TEST_FTP_PORT");
  s.account.User = get("TESVAR_TEST_FTP_USER");
  s.account.Password = get("TESVAR_TEST_FTP_PASSWORD");
  s.root = get("TESVAR_TEST_FTP_ROOT");
  if (!missing.isEmpty()) {
    *error = QStringLiteral("the FTP server is not running (scripts/test.sh starts it): missing ") +
             missing.join(QStringLiteral(", "));
    return false;
  }
  // The range keeps the quint16 cast below exact; 65536 would wrap to 0.
  const auto p = TextFormat::digitsInRange(port, 1, 65535);
  if (!p) {
    *error = QStringLiteral("TESVAR_TEST_FTP_PORT is no port: ") + port;
    return false;
  }
  if (!QDir(s.root).exists()) {
    *error = QStringLiteral("the FTP server's folder is missing: ") + s.root;
    return false;
  }
  s.account.Port = quint16(*p);
  *out = s;
  return true;
}

} // namespace TestFtp
