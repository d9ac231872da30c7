// labels: net
// Component files fetched from our web API server's update path over HTTPS and from the FTP
// server over the one FTP transport: a target is replaced only by a whole, accepted transfer
// within the size limit, never through a link, and a failed one leaves the old file and no
// temporary file behind.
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

// Collects the progress calls of one transfer as (total, done) pairs. The callback holds a pointer
// to this object, so the log must stay in place and outlive the transfer it is given to.
struct TProgressLog {
  QList<QPair<qint64, qint64>> calls;
  FileTransfer::TProgress callback() {
    return [this](qint64 total, qint64 done) { calls.append({total, done}); };
  }
  // Done never goes back, never passes the total, and ends at Size.
  bool reaches(qint64 size, QString *why) const {
    // Starts below zero so that a first report of 0 bytes is not taken for a step back.
    qint64 last = -1;
    for (const auto &[total, done] : calls) {
      // A negative total stands for a length that is not known, so then only the order of the done
      // values is checked.
      if (done < last || (total >= 0 && done > total)) {
        *why =
            QStringLiteral("progress went back or past the total: %1 of %2").arg(done).arg(total);
        return false;
      }
      last = done;
    }
    // The last call must have both total and done equal to size; a transfer that reported nothing
    // fails as well.
    if (calls.isEmpty() || calls.last().second != size || calls.last().first != size) {
      *why = QStringLiteral("progress did not end at %1 of %1").arg(size);
      return false;
    }
    return true;
  }
};

// Random content makes a lost, repeated or swapped piece show up when the file is compared; a
// uniform fill would hide a swap.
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

  // Names of temporary files next to the target, hidden ones included. The list must be empty
  // after success as well as after failure.
  QStringList leftovers() const {
    return QDir(QFileInfo(m_target).absolutePath())
        .entryList({QStringLiteral("*.part")}, QDir::Files | QDir::Hidden);
  }

private slots:
  // Needs the four environment variables of a running web API server, and an FTP server. A failure
  // here makes Qt Test skip the tests that follow.
  void initTestCase() {
    const QString url = qEnvironmentVariable("TESVAR_TEST_WEBAPI_URL");
    m_ca = qEnvironmentVariable("TESVAR_TEST_WEBAPI_CA");
    const QString control = qEnvironmentVariable("TESVAR_TEST_WEBAPI_CONTROL");
    const QString data = qEnvironmentVariable("TESVAR_TEST_WEBAPI_DATA");
    QVERIFY2(!url.isEmpty() && !m_ca.isEmpty() && !control.isEmpty() && !data.isEmpty(),
             "the web API server is not running (scripts/test.sh starts it)");
    // The leading slash replaces the whole path of the server's address and keeps its scheme, host
    // and port; the trailing one lets file paths simply be appended.
    m_updateBase = QUrl(url).resolved(QUrl(QStringLiteral("/TesvarUpdate/"))).toString();
    m_files = data + QStringLiteral("/files");
    m_control = std::make_unique<WebApiTest::TControl>(control);
    QString why;
    QVERIFY2(TestFtp::server(&m_ftp, &why), qPrintable(why));
    QVERIFY(m_work.isValid());

    // 3145745 bytes, 17 over 3 MiB, so the last block is a partial one for the usual buffer sizes.
    m_big = randomBytes(3 * 1024 * 1024 + 17);
    QVERIFY(TestFiles::writeAll(m_files + QLatin1Char('/') + m_bigPath, m_big));
    // The two servers may share one folder, in which case the first write has served both.
    // Canonical paths are compared so that a link or a different spelling does not matter.
    if (QDir(m_ftp.root).canonicalPath() != QDir(m_files).canonicalPath())
      QVERIFY(TestFiles::writeAll(m_ftp.root + QLatin1Char('/') + m_bigPath, m_big));
  }

  // Qt Test runs this before each data row too, so a row starts with the old file even when the
  // one before replaced or removed it.
  void init() {
    QVERIFY(m_control->Reset());
    m_target = m_work.path() + QStringLiteral("/Bin/target.exe");
    QVERIFY(TestFiles::writeAll(m_target, kOld.toUtf8()));
  }

  // Also runs when initTestCase() failed, perhaps before the control was made, hence the null
  // check.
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
    // The path holds a space, which QUrl encodes for the request. No check is passed, so a whole
    // transfer is accepted as it is.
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
    // The wording of the TLS error is left open, so this row asks only for a failure with some
    // error text.
    QTest::newRow("certificate not trusted")
        << QStringLiteral("Bin/Tesvar.exe") << QString() << false << true << QString();
    // The only row whose transfer completes: here the refusal alone must keep the old file.
    QTest::newRow("caller's check refuses")
        << QStringLiteral("Bin/Tesvar.exe") << QString() << true << false << QStringLiteral("MD5");
  }
  void httpsFailureLeavesTargetUntouched() {
    QFETCH(QString, path);
    QFETCH(QString, faultResult);
    QFETCH(bool, trustCA);
    QFETCH(bool, checkAccepts);
    QFETCH(QString, errorPart);
    // The fault must be set before the download starts, and only for rows that name a result; "no
    // such file" gets its 404 from the server itself.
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
      // Set only after the comparison above has passed. Were the check given a partial file, or
      // called after the target changed, the error would lack "MD5" and the row would fail.
      why = QStringLiteral("MD5 не совпадает");
      return checkAccepts;
    };
    QString error;
    QVERIFY(!FileTransfer::HttpDownload(QUrl(m_updateBase + path), m_target, settings, {}, check,
                                        &error));
    QVERIFY(!error.isEmpty());
    QVERIFY2(error.contains(errorPart), qPrintable(error));
    // The check runs in the refusing row and in no other: a transfer that has already failed must
    // not reach it.
    QCOMPARE(checked, !checkAccepts);
    QCOMPARE(TestFiles::readAll(m_target), kOld.toUtf8());
    QVERIFY(leftovers().isEmpty());
  }

  // What the server declares against what it sends, and the size limit: a transfer cut short
  // (the connection closed after part of the declared length) is never whole, even with no
  // check to catch it; a file over the limit fails whether its length is declared (before the
  // body is read) or only counted as it comes (chunked). A file at the limit is taken.
  void httpsLengthAndLimit_data() {
    QTest::addColumn<qint64>("size");
    QTest::addColumn<qint64>("sent"); // -1: all of it
    QTest::addColumn<bool>("chunked");
    QTest::addColumn<qint64>("limit"); // 0: none
    QTest::addColumn<bool>("ok");
    QTest::newRow("declares 16000, sends 8000") << 16000LL << 8000LL << false << 0LL << false;
    QTest::newRow("declares 16000, sends none") << 16000LL << 0LL << false << 0LL << false;
    // One byte short is enough to fail, so the received count must match the declared length
    // exactly.
    QTest::newRow("declares 300000, sends all but one")
        << 300000LL << 299999LL << false << 0LL << false;
    QTest::newRow("declared, at the limit") << 16000LL << -1LL << false << 16000LL << true;
    QTest::newRow("chunked, at the limit") << 300000LL << -1LL << true << 300000LL << true;
    // Declares 1 GiB against a limit of 100000, so the refusal has to come from the header, with
    // no body bytes reported as received.
    QTest::newRow("declared over the limit")
        << 1024LL * 1024 * 1024 << -1LL << false << 100000LL << false;
    QTest::newRow("chunked over the limit")
        << 3LL * 1024 * 1024 << -1LL << true << 100000LL << false;
    // With no declared length the excess shows only when byte 300001 is counted.
    QTest::newRow("chunked, one byte over the limit")
        << 300001LL << -1LL << true << 300000LL << false;
  }
  void httpsLengthAndLimit() {
    QFETCH(qint64, size);
    QFETCH(qint64, sent);
    QFETCH(bool, chunked);
    QFETCH(qint64, limit);
    QFETCH(bool, ok);
    TJSON fault = TJSON::object();
    Json::SetPair(fault, QStringLiteral("script"), QStringLiteral("TesvarUpdate"));
    Json::SetPair(fault, QStringLiteral("action"), QStringLiteral("download"));
    Json::SetPair(fault, QStringLiteral("mode"), QStringLiteral("big"));
    fault["size"] = size;
    // -1 leaves the key out, and the server then sends the full size.
    if (sent >= 0)
      fault["sent"] = sent;
    if (chunked)
      fault["chunked"] = true;
    fault["once"] = true;
    QVERIFY(m_control->AddFault(fault));
    FileTransfer::THttpSettings settings;
    settings.CAFile = m_ca;
    settings.MaxBytes = limit;
    TProgressLog progress;
    QString error;
    const bool done =
        FileTransfer::HttpDownload(QUrl(m_updateBase + QStringLiteral("Bin/Tesvar.exe")), m_target,
                                   settings, progress.callback(), {}, &error);
    QVERIFY(leftovers().isEmpty());
    if (ok) {
      QVERIFY2(done, qPrintable(error));
      // The fault's body is made of 'x' bytes, not of the named file, and size says how many.
      QCOMPARE(TestFiles::readAll(m_target), QByteArray(int(size), 'x'));
      return;
    }
    QVERIFY(!done);
    QVERIFY(!error.isEmpty());
    QCOMPARE(TestFiles::readAll(m_target), kOld.toUtf8());
    // Only the rows with a limit must name the size limit as the reason; a transfer cut short just
    // needs some error.
    if (limit > 0) {
      QVERIFY2(error.contains(QStringLiteral("допустимого размера")), qPrintable(error));
      // A declared length stopped the transfer before any of its body was read.
      if (!chunked)
        for (const auto &[total, received] : progress.calls)
          QVERIFY2(received == 0, qPrintable(QStringLiteral("%1 of %2").arg(received).arg(total)));
    }
  }

  void ftpLimit_data() {
    QTest::addColumn<qint64>("below"); // the limit this far below the file's size
    QTest::newRow("one byte over the limit") << 1LL;
    QTest::newRow("far over the limit") << 3LL * 1024 * 1024;
    QTest::newRow("at the limit") << 0LL;
  }
  void ftpLimit() {
    QFETCH(qint64, below);
    TFtpSession session(m_ftp.account);
    // The file has 3145745 bytes. With below = 1 the limit is 3145744; with 3 MiB it is just 17;
    // with 0 it equals the size and the file must be taken.
    session.SetMaxFileBytes(m_big.size() - below);
    TProgressLog progress;
    QString error;
    const bool done = session.Get(m_bigPath, m_target, progress.callback(), {}, &error);
    QVERIFY(leftovers().isEmpty());
    if (below == 0) {
      QVERIFY2(done, qPrintable(error));
      QCOMPARE(TestFiles::readAll(m_target), m_big);
      return;
    }
    QVERIFY(!done);
    QVERIFY2(error.contains(QStringLiteral("допустимого размера")), qPrintable(error));
    QCOMPARE(TestFiles::readAll(m_target), kOld.toUtf8());
    // The size the server reports fails the transfer before its body comes.
    for (const auto &[total, received] : progress.calls)
      QCOMPARE(received, qint64(0));
    // The session goes on once the limit is lifted.
    session.SetMaxFileBytes(0);
    // A refused transfer must not leave the session's connection out of step: the next Get on it
    // has to succeed.
    QVERIFY2(session.Get(QStringLiteral("Bin/Tesvar.exe"), m_target, {}, {}, &error),
             qPrintable(error));
  }

  // A target that is itself a link is refused on either transport: the link stays, and the
  // file it names is not written through it.
  void linkAtTargetRefused_data() {
    QTest::addColumn<bool>("ftp");
    QTest::newRow("https") << false;
    QTest::newRow("ftp") << true;
  }
  void linkAtTargetRefused() {
    QFETCH(bool, ftp);
    const QString victim = m_work.path() + QStringLiteral("/victim.txt");
    QVERIFY(TestFiles::writeAll(victim, kOld.toUtf8()));
    // The name must be free first, as QFile::link does not overwrite an existing file.
    QVERIFY(QFile::remove(m_target));
    QVERIFY(QFile::link(victim, m_target));
    QString error;
    bool done = false;
    if (ftp) {
      TFtpSession session(m_ftp.account);
      done = session.Get(QStringLiteral("Bin/Tesvar.exe"), m_target, {}, {}, &error);
    } else {
      FileTransfer::THttpSettings settings;
      settings.CAFile = m_ca;
      done = FileTransfer::HttpDownload(QUrl(m_updateBase + QStringLiteral("Bin/Tesvar.exe")),
                                        m_target, settings, {}, {}, &error);
    }
    QVERIFY(!done);
    QVERIFY2(error.contains(QStringLiteral("ссылкой")), qPrintable(error));
    // Two things are checked: the link was not replaced by a file, and the file it names kept its
    // content.
    QCOMPARE(QFileInfo(m_target).symLinkTarget(), victim);
    QCOMPARE(TestFiles::readAll(victim), kOld.toUtf8());
    QVERIFY(leftovers().isEmpty());
    // Removes the link itself, not the file it points to. Otherwise init() would write the next
    // test's old file through it into victim.txt.
    QVERIFY(QFile::remove(m_target));
  }

  void httpAddressRefused() {
    QString error;
    // The error has to mention https, so the refusal comes from the address's scheme and not from
    // a failed connection to the port.
    QVERIFY(!FileTransfer::HttpDownload(QUrl(QStringLiteral("http://127.0.0.1:1/TesvarUpdate/x")),
                                        m_target, {}, {}, {}, &error));
    QVERIFY(error.contains(QStringLiteral("https")));
    QCOMPARE(TestFiles::readAll(m_target), kOld.toUtf8());
  }

  void ftpDownloadReplacesTargetWithProgress() {
    TFtpSession session(m_ftp.account);
    QString error;
    // Size and Get share one session and must agree: the progress below ends at the same length.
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
    // An empty user or password in a row keeps the working account's own value.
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
    // A copy, so a wrong user or password does not reach the tests that follow.
    TFtpAccount account = m_ftp.account;
    if (!user.isEmpty())
      account.User = user;
    if (!password.isEmpty())
      account.Password = password;
    TFtpSession session(account);
    // Gives no reason for its refusal, yet the error must not be empty: the session has to supply
    // a text of its own.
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
    // -1 marks failure, since 0 could be the size of an empty file.
    QCOMPARE(session.Size(QStringLiteral("Bin/none.exe"), &error), qint64(-1));
    QVERIFY(!error.isEmpty());
  }

  void ftpServerMissingFails() {
    TFtpAccount account = m_ftp.account;
    // Relies on no FTP server listening on port 1, so the connection itself fails.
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
