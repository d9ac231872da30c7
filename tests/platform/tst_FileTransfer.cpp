// labels: net
// Component files fetched from our web API server's update path over HTTPS and from the FTP
// server over the one FTP transport: a target is replaced only by a whole, accepted transfer,
// and a failed one leaves the old file and no temporary file behind.
#include "FileTransfer.h"
#include "TestFtp.h"
#include "TestWebApiControl.h"
#include "TestWorkDir.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

namespace {
const QString kOld = QStringLiteral("the file as it was before");

struct TProgressLog {
  QList<QPair<qint64, qint64>> calls;
  FileTransfer::TProgress callback() {
    return [this](qint64 total, qint64 done) { calls.append({total, done}); };
  }
  // Done never goes back, never passes the total, and ends at Size.
  bool reaches(qint64 size, QString *why) const {
    qint64 last = -1;
    for (const auto &[total, done] : calls) {
      if (done < last || (total >= 0 && done > total)) {
        *why =
            QStringLiteral("progress went back or past the total: %1 of %2").arg(done).arg(total);
        return false;
      }
      last = done;
    }
    if (calls.isEmpty() || calls.last().second != size || calls.last().first != size) {
      *why = QStringLiteral("progress did not end at %1 of %1").arg(size);
      return false;
    }
    return true;
  }
};

QByteArray randomBytes(int size) {
  QByteArray b(size, Qt::Uninitialized);
  for (char &c : b)
    c = char(QRandomGenerator::global()->bounded(256));
  return b;
}
} // namespace

class tst_FileTransfer : public QObject {
  Q_OBJECT

  QString m_updateBase; // https://host:port/TesvarUpdate/
  QString m_ca;
  QString m_files; // the folder the web API server serves its update path from
  std::unique_ptr<WebApiTest::TControl> m_control;
  TestFtp::Server m_ftp;
  QTemporaryDir m_work;
  QString m_target;
  // A file the servers offer that is large enough to arrive in many pieces.
  const QString m_bigPath = QStringLiteral("TransferTest/big file.bin");
  QByteArray m_big;

  QStringList leftovers() const {
    return QDir(QFileInfo(m_target).absolutePath())
        .entryList({QStringLiteral("*.part")}, QDir::Files | QDir::Hidden);
  }

private slots:
  void initTestCase() {
    const QString url = qEnvironmentVariable("TESVAR_TEST_WEBAPI_URL");
    m_ca = qEnvironmentVariable("TESVAR_TEST_WEBAPI_CA");
    const QString control = qEnvironmentVariable("TESVAR_TEST_WEBAPI_CONTROL");
    const QString data = qEnvironmentVariable("TESVAR_TEST_WEBAPI_DATA");
    QVERIFY2(!url.isEmpty() && !m_ca.isEmpty() && !control.isEmpty() && !data.isEmpty(),
             "the web API server is not running (scripts/test.sh starts it)");
    m_updateBase = QUrl(url).resolved(QUrl(QStringLiteral("/TesvarUpdate/"))).toString();
    m_files = data + QStringLiteral("/files");
    m_control = std::make_unique<WebApiTest::TControl>(control);
    QString why;
    QVERIFY2(TestFtp::server(&m_ftp, &why), qPrintable(why));
    QVERIFY(m_work.isValid());

    m_big = randomBytes(3 * 1024 * 1024 + 17);
    QVERIFY(TestFiles::writeAll(m_files + QLatin1Char('/') + m_bigPath, m_big));
    if (QDir(m_ftp.root).canonicalPath() != QDir(m_files).canonicalPath())
      QVERIFY(TestFiles::writeAll(m_ftp.root + QLatin1Char('/') + m_bigPath, m_big));
  }

  void init() {
    QVERIFY(m_control->Reset());
    m_target = m_work.path() + QStringLiteral("/Bin/target.exe");
    QVERIFY(TestFiles::writeAll(m_target, kOld.toUtf8()));
  }

  void cleanupTestCase() {
    QFile::remove(m_files + QLatin1Char('/') + m_bigPath);
    QFile::remove(m_ftp.root + QLatin1Char('/') + m_bigPath);
    if (m_control)
      m_control->Reset();
  }

  void httpsDownloadReplacesTargetWithProgress() {
    TProgressLog progress;
    FileTransfer::THttpSettings settings;
    settings.CAFile = m_ca;
    QString error;
    QVERIFY2(FileTransfer::HttpDownload(QUrl(m_updateBase + m_bigPath), m_target, settings,
                                        progress.callback(), {}, &error),
             qPrintable(error));
    QCOMPARE(TestFiles::readAll(m_target), m_big);
    QString why;
    QVERIFY2(progress.reaches(m_big.size(), &why), qPrintable(why));
    QVERIFY(leftovers().isEmpty());
  }

  void httpsDownloadMakesMissingTarget() {
    QVERIFY(QFile::remove(m_target));
    FileTransfer::THttpSettings settings;
    settings.CAFile = m_ca;
    QString error;
    QVERIFY2(FileTransfer::HttpDownload(QUrl(m_updateBase + QStringLiteral("Bin/Tesvar.exe")),
                                        m_target, settings, {}, {}, &error),
             qPrintable(error));
    QCOMPARE(TestFiles::readAll(m_target),
             TestFiles::readAll(m_files + QStringLiteral("/Bin/Tesvar.exe")));
  }

  void httpsFailureLeavesTargetUntouched_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("faultResult"); // "" for no fault
    QTest::addColumn<bool>("trustCA");
    QTest::addColumn<bool>("checkAccepts");
    QTest::addColumn<QString>("errorPart");
    QTest::newRow("error page 404") << QStringLiteral("Bin/Tesvar.exe") << QStringLiteral("404")
                                    << true << true << QStringLiteral("404");
    QTest::newRow("server fault 500") << QStringLiteral("Bin/Tesvar.exe") << QStringLiteral("500")
                                      << true << true << QStringLiteral("500");
    QTest::newRow("no such file") << QStringLiteral("Bin/none.exe") << QString() << true << true
                                  << QStringLiteral("404");
    QTest::newRow("certificate not trusted")
        << QStringLiteral("Bin/Tesvar.exe") << QString() << false << true << QString();
    QTest::newRow("caller's check refuses")
        << QStringLiteral("Bin/Tesvar.exe") << QString() << true << false << QStringLiteral("MD5");
  }
  void httpsFailureLeavesTargetUntouched() {
    QFETCH(QString, path);
    QFETCH(QString, faultResult);
    QFETCH(bool, trustCA);
    QFETCH(bool, checkAccepts);
    QFETCH(QString, errorPart);
    if (!faultResult.isEmpty())
      QVERIFY(m_control->Fault(QStringLiteral("download"), QStringLiteral("result"), faultResult,
                               QStringLiteral("<html>error page</html>"), 0, true,
                               QStringLiteral("TesvarUpdate")));
    FileTransfer::THttpSettings settings;
    if (trustCA)
      settings.CAFile = m_ca;
    bool checked = false;
    const FileTransfer::TCheck check = [&](const QString &temp, QString &why) {
      checked = true;
      // The check sees the whole new file, before the target is touched.
      if (TestFiles::readAll(temp) != TestFiles::readAll(m_files + QLatin1Char('/') + path) ||
          TestFiles::readAll(m_target) != kOld.toUtf8())
        return false;
      why = QStringLiteral("MD5 не совпадает");
      return checkAccepts;
    };
    QString error;
    QVERIFY(!FileTransfer::HttpDownload(QUrl(m_updateBase + path), m_target, settings, {}, check,
                                        &error));
    QVERIFY(!error.isEmpty());
    QVERIFY2(error.contains(errorPart), qPrintable(error));
    QCOMPARE(checked, !checkAccepts);
    QCOMPARE(TestFiles::readAll(m_target), kOld.toUtf8());
    QVERIFY(leftovers().isEmpty());
  }

  void httpAddressRefused() {
    QString error;
    QVERIFY(!FileTransfer::HttpDownload(QUrl(QStringLiteral("http://127.0.0.1:1/TesvarUpdate/x")),
                                        m_target, {}, {}, {}, &error));
    QVERIFY(error.contains(QStringLiteral("https")));
    QCOMPARE(TestFiles::readAll(m_target), kOld.toUtf8());
  }

  void ftpDownloadReplacesTargetWithProgress() {
    TFtpSession session(m_ftp.account);
    QString error;
    QCOMPARE(session.Size(m_bigPath, &error), qint64(m_big.size()));
    TProgressLog progress;
    QVERIFY2(session.Get(m_bigPath, m_target, progress.callback(), {}, &error), qPrintable(error));
    QCOMPARE(TestFiles::readAll(m_target), m_big);
    QString why;
    QVERIFY2(progress.reaches(m_big.size(), &why), qPrintable(why));
    QVERIFY(leftovers().isEmpty());
    // The same session fetches again over its connection.
    QVERIFY2(session.Get(QStringLiteral("/Bin/Tesvar.exe"), m_target, {}, {}, &error),
             qPrintable(error));
    QCOMPARE(TestFiles::readAll(m_target),
             TestFiles::readAll(m_ftp.root + QStringLiteral("/Bin/Tesvar.exe")));
    QVERIFY(session.Connected());
  }

  void ftpFailureLeavesTargetUntouched_data() {
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("checkAccepts");
    QTest::newRow("wrong password")
        << QString() << QStringLiteral("wrong") << QStringLiteral("Bin/Tesvar.exe") << true;
    QTest::newRow("unknown user") << QStringLiteral("nobody") << QString()
                                  << QStringLiteral("Bin/Tesvar.exe") << true;
    QTest::newRow("missing file") << QString() << QString() << QStringLiteral("Bin/none.exe")
                                  << true;
    QTest::newRow("caller's check refuses")
        << QString() << QString() << QStringLiteral("Bin/Tesvar.exe") << false;
  }
  void ftpFailureLeavesTargetUntouched() {
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(QString, path);
    QFETCH(bool, checkAccepts);
    TFtpAccount account = m_ftp.account;
    if (!user.isEmpty())
      account.User = user;
    if (!password.isEmpty())
      account.Password = password;
    TFtpSession session(account);
    const FileTransfer::TCheck check = [&](const QString &, QString &) { return checkAccepts; };
    QString error;
    QVERIFY(!session.Get(path, m_target, {}, check, &error));
    QVERIFY(!error.isEmpty());
    // The reason never carries the password.
    QVERIFY(!error.contains(account.Password));
    QCOMPARE(TestFiles::readAll(m_target), kOld.toUtf8());
    QVERIFY(leftovers().isEmpty());
  }

  void ftpSizeOfMissingFileFails() {
    TFtpSession session(m_ftp.account);
    QString error;
    QCOMPARE(session.Size(QStringLiteral("Bin/none.exe"), &error), qint64(-1));
    QVERIFY(!error.isEmpty());
  }

  void ftpServerMissingFails() {
    TFtpAccount account = m_ftp.account;
    account.Port = 1;
    TFtpSession session(account);
    QString error;
    QVERIFY(!session.Connect(&error));
    QVERIFY(!error.isEmpty());
    QVERIFY(!session.Connected());
  }
};

TESVAR_TEST_GUILESS_MAIN(tst_FileTransfer)
#include "tst_FileTransfer.moc"
