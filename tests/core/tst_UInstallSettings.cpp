// labels: unit
// Where component files are fetched from: the update web address and the update FTP server as
// the installation's settings name them, and what stands in for each one that is missing; the
// largest file a download accepts.
#include "SettingsFile.h"
#include "UCiphers.h"
#include "UInstallSettings.h"

#include <QtTest>

// Feeds key and value lines through TSettingsFile into ReadInstallSettings, then checks the Update
// and Office parts of the result together with the lines handed to the log callback. Each test
// slot takes its rows from the slot of the same name ending in _data, and each row starts with an
// empty settings object and an empty log. The expected log texts are matched literally, so
// rewording a message in the reader can fail a test even when the values stay right. Rows that
// expect no complaint also check that the log is silent on that subject.
class tst_UInstallSettings : public QObject {
  Q_OBJECT

  static QString scrambled(const QString &text) {
    // Credentials are put into the settings scrambled while the expected columns hold plain text,
    // so a row passes only if the reader reverses this variant of the scrambling.
    return ScrambleText(kScrambleSettingsVariant, text);
  }

private slots:
  void updateServerSettings_data() {
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("ftpHost");
    QTest::addColumn<int>("ftpPort");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("logged");
    // Both defaults derive from this address: the update URL keeps the scheme, host and port 8443
    // but swaps the path /tesvar_api/v1/ for /TesvarUpdate, while the FTP host takes the bare name
    // and its own port 21.
    const QString api = QStringLiteral("WebAPI_URL=https://api.example.org:8443/tesvar_api/v1/");
    QTest::newRow("defaults: the web API's server, anonymous FTP")
        << QStringList{api} << "https://api.example.org:8443/TesvarUpdate"
        << "api.example.org" << 21 << "anonymous"
        << "" << false;
    // The trailing slash of Update_URL must not be doubled when TesvarUpdate is appended.
    QTest::newRow("named in the settings")
        << QStringList{api,
                       "Update_URL=https://upd.example.org/",
                       "Update_FTP_Host=ftp.example.org",
                       "Update_FTP_Port=2121",
                       QStringLiteral("Update_FTP_User=") + scrambled(QStringLiteral("upd_user")),
                       QStringLiteral("Update_FTP_Passw=") + scrambled(QStringLiteral("upd_pw"))}
        << "https://upd.example.org/TesvarUpdate"
        << "ftp.example.org" << 2121 << "upd_user"
        << "upd_pw" << false;
    // With no web API address at all, the FTP host falls back to the host of Update_URL, and a
    // path that already ends in TesvarUpdate is not extended again.
    QTest::newRow("update path already given")
        << QStringList{"Update_URL=https://upd.example.org/TesvarUpdate"}
        << "https://upd.example.org/TesvarUpdate"
        << "upd.example.org" << 21 << "anonymous"
        << "" << false;
    // A refused address leaves BaseURL empty instead of falling back to the https web API, yet its
    // host still names the FTP server. Port 70000 is above 65535, the highest TCP port, so 21
    // stands and the log says so.
    QTest::newRow("plain http refused, bad port")
        << QStringList{api, "Update_URL=http://upd.example.org", "Update_FTP_Port=70000"} << ""
        << "upd.example.org" << 21 << "anonymous"
        << "" << true;
    QTest::newRow("a password without a user is not used")
        << QStringList{api, QStringLiteral("Update_FTP_Passw=") + scrambled(QStringLiteral("pw"))}
        << "https://api.example.org:8443/TesvarUpdate"
        << "api.example.org" << 21 << "anonymous"
        << "" << false;
  }
  void updateServerSettings() {
    QFETCH(QStringList, lines);
    QFETCH(QString, url);
    QFETCH(QString, ftpHost);
    QFETCH(int, ftpPort);
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(bool, logged);
    TSettingsFile file;
    // The split is at the first equals sign only: "A=b=c" gives the key "A" and the value "b=c",
    // so a value may contain the sign itself.
    for (const QString &line : lines)
      file.Set(line.section(QLatin1Char('='), 0, 0), line.section(QLatin1Char('='), 1));
    file.Set(QStringLiteral("WebAPI_CA_File"), QStringLiteral("/etc/tesvar/ca.pem"));
    QStringList log;
    const TInstallSettings s =
        ReadInstallSettings(file, [&log](const QString &line) { log << line; });
    QCOMPARE(s.Update.BaseURL, url);
    // The error text and the address exclude each other: URLError is empty exactly when a base
    // address was accepted.
    QCOMPARE(s.Update.URLError.isEmpty(), !url.isEmpty());
    QCOMPARE(s.Update.FTPHost, ftpHost);
    QCOMPARE(int(s.Update.FTPPort), ftpPort);
    QCOMPARE(s.Update.FTPUser, user);
    QCOMPARE(s.Update.FTPPassword, password);
    QCOMPARE(s.Update.CAFile, QStringLiteral("/etc/tesvar/ca.pem"));
    QCOMPARE(!log.filter(QStringLiteral("FTP сервера обновлений")).isEmpty(), logged);
    // A credential never reaches the log.
    QVERIFY(log.filter(QStringLiteral("upd_pw")).isEmpty());
  }

  // The largest component file: MB in the settings, bytes for the transports; a value out of
  // range or not a number is logged and the default stands.
  void updateFileLimit_data() {
    QTest::addColumn<QString>("value"); // "-" no key
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<bool>("logged");
    // A 64-bit factor keeps the products from overflowing: 16384 * 1048576 is 17179869184, far
    // beyond a 32-bit int.
    const qint64 mb = 1024 * 1024;
    QTest::newRow("missing: the default") << "-" << 1024 * mb << false;
    QTest::newRow("smallest") << "1" << mb << false;
    QTest::newRow("largest") << "16384" << 16384 * mb << false;
    QTest::newRow("zero") << "0" << 1024 * mb << true;
    // One past the limit gives the default of 1024 MB, not the nearest allowed 16384 MB: values
    // are not clamped.
    QTest::newRow("above the range") << "16385" << 1024 * mb << true;
    QTest::newRow("negative") << "-5" << 1024 * mb << true;
    QTest::newRow("not a number") << "много" << 1024 * mb << true;
    // A key that is present but empty counts as a bad value and is logged, unlike a missing key;
    // the "-" marker keeps the two cases apart.
    QTest::newRow("empty") << "" << 1024 * mb << true;
  }
  void updateFileLimit() {
    QFETCH(QString, value);
    QFETCH(qint64, bytes);
    QFETCH(bool, logged);
    TSettingsFile file;
    if (value != QLatin1String("-"))
      file.Set(InstallSettings::KeyUpdateMaxFileMB, value);
    QStringList log;
    const TInstallSettings s =
        ReadInstallSettings(file, [&log](const QString &line) { log << line; });
    QCOMPARE(s.Update.MaxFileBytes, bytes);
    const QStringList said = log.filter(QStringLiteral("размера файла обновления"));
    QCOMPARE(!said.isEmpty(), logged);
    if (logged)
      QVERIFY2(said.first().endsWith(QStringLiteral(": ") + value), qPrintable(said.first()));
  }

  // The office engine's settings: a value out of range or not a number is logged and the
  // default stands; the program is taken as written (trimmed).
  void office_data() {
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("program");
    QTest::addColumn<int>("timeout");
    QTest::addColumn<int>("jobs");
    QTest::addColumn<QString>("logged"); // the start of the logged line, empty for none
    const QString deb = InstallSettings::DefaultOfficeProgram;
    QTest::newRow("nothing: the defaults") << QStringList() << deb << 60 << 200 << QString();
    // The spaces around the path must be gone from the result.
    QTest::newRow("all given") << QStringList{"Office_Program= /opt/office/program/soffice ",
                                              "Office_Timeout=5", "Office_Restart_Jobs=1"}
                               << "/opt/office/program/soffice" << 5 << 1 << QString();
    QTest::newRow("largest") << QStringList{"Office_Timeout=3600", "Office_Restart_Jobs=1000000"}
                             << deb << 3600 << 1000000 << QString();
    // Unlike an empty number, an empty program name falls back without a log line.
    QTest::newRow("empty program: the default")
        << QStringList{"Office_Program="} << deb << 60 << 200 << QString();
    QTest::newRow("timeout zero") << QStringList{"Office_Timeout=0"} << deb << 60 << 200
                                  << "Неверное время ожидания офисного пакета: 0";
    // The whole value has to be a number; "1m" is not read as 1.
    QTest::newRow("timeout not a number") << QStringList{"Office_Timeout=1m"} << deb << 60 << 200
                                          << "Неверное время ожидания офисного пакета: 1m";
    QTest::newRow("jobs above the range")
        << QStringList{"Office_Restart_Jobs=1000001"} << deb << 60 << 200
        << "Неверное число документов до перезапуска офисного пакета: 1000001";
  }
  void office() {
    QFETCH(QStringList, lines);
    QFETCH(QString, program);
    QFETCH(int, timeout);
    QFETCH(int, jobs);
    QFETCH(QString, logged);
    TSettingsFile file;
    for (const QString &line : lines)
      file.Set(line.section(QLatin1Char('='), 0, 0), line.section(QLatin1Char('='), 1));
    QStringList log;
    const TInstallSettings s =
        ReadInstallSettings(file, [&log](const QString &line) { log << line; });
    QCOMPARE(s.Office.Program, program);
    QCOMPARE(s.Office.TimeoutSeconds, timeout);
    QCOMPARE(s.Office.RestartJobs, jobs);
    // Both numeric complaints contain these words, and the complete list is compared below, so a
    // bad row must log exactly one such line.
    const QStringList said = log.filter(QStringLiteral("офисного пакета"));
    if (logged.isEmpty())
      QVERIFY2(said.isEmpty(), qPrintable(said.join(u'|')));
    else
      QCOMPARE(said, QStringList{logged});
  }
};

TESVAR_TEST_GUILESS_MAIN(tst_UInstallSettings)
#include "tst_UInstallSettings.moc"
