/*
 * Builds the test client's identity as JSON, and enciphers or seals text under the key the caller
 * passes. writeFile gets its bytes from sealed before it touches the disk, so a key that cannot
 * seal stops the program with the old file still in place.
 */
#include "TestIdentity.h"

#include "UCiphers.h"
#include "UClientIdentity.h"

#include <QFile>
#include <QTest>

namespace TestIdentity {

TJSON client27(const QString &clientName, const QString &pwd) {
  TJSON j = TJSON::object();
  j["ID_CLIENT"] = "27";
  j["LIC_ID"] = "2701";
  j["CLIENT_NAME"] = clientName.toStdString();
  j["KEY_IDENT"] = "VnFfdTNMYXdBZ0p2ayMjSw==";
  j["F_KEY_IDENT"] = "dHpUWmghSkNQQ19Id3NCSg==";
  j["KEY_SERVER_DAY"] = ServerDayKey.toStdString();
  j["PWD"] = pwd.toStdString();
  return j;
}

QString enciphered(const QString &text, const QString &key) {
  QString out;
  if (RC4EncryptTextRC(text, key, out) != rOk)
    qFatal("cannot encipher the fixture");
  return out;
}

QByteArray sealed(const QString &jsonText, const QString &key) {
  const QByteArray content = PClientIdentity::SealedFileContent(jsonText, key);
  if (content.isEmpty())
    qFatal("cannot seal the identity fixture");
  return content;
}

void writeFile(const QString &jsonText, const QString &key) {
  const QByteArray data = sealed(jsonText, key);
  // NewOnly below refuses an existing file, and the owner-only permissions apply only when the
  // file is created.
  QFile::remove(PClientIdentity::DefaultFileName());
  QFile f(PClientIdentity::DefaultFileName());
  // A failed QVERIFY returns from this function only; the calling test function runs on.
  QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::NewOnly,
                 QFileDevice::ReadOwner | QFileDevice::WriteOwner));
  QCOMPARE(f.write(data), data.size());
}

} // namespace TestIdentity
