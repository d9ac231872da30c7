#pragma once
// The document templates of our web API server in the module's database, stored the way the
// database window's template step stores them (the administration module's template update,
// over HTTPS with the test FTP server behind it): what the tests of the documents start from,
// since the documents read their templates from the local table `templates`.
//
// The program calls StartWithTemplates from initTestCase and StopAll from cleanupTestCase; in
// between the module stays entered (settings, identity, connections) and the templates stay
// stored. The module's database name is fixed (see LocDBTestSupport.h): such a program runs
// alone among the net tests.

#include "Form_DownloadProgress.h"
#include "LocDBTestSupport.h"
#include "TestFtp.h"
#include "UDownloadProgress.h"

#include <QFile>
#include <QMap>

namespace DemoTemplates {

// The templates' files by their id on the server.
inline const QMap<int, QString> &Files() {
  static const QMap<int, QString> files{{101, QStringLiteral("Dog_Main.xlsx")},
                                        {102, QStringLiteral("SSR_Main.xlsx")},
                                        {103, QStringLiteral("Dog_User.xlsx")},
                                        {104, QStringLiteral("SSR_User.xlsx")},
                                        {105, QStringLiteral("Export_Main.xlsx")}};
  return files;
}

// A template's file as the running server hands it out (the run's copy of its data, where
// the build's packed templates lie); empty when it cannot be read.
inline QByteArray Served(int serverId) {
  QFile f(qEnvironmentVariable("TESVAR_TEST_WEBAPI_DATA") + QStringLiteral("/files/Templates/") +
          Files().value(serverId));
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

struct TFixture : LocDBTest::TLocalDbFixture {
  TestFtp::Server ftp;

  // The module entered with the update FTP server and the download window, its database made
  // afresh with every table, and the templates stored by the update. A failure fails the
  // running test (QTest::currentTestFailed()).
  void StartWithTemplates(const QString &connection) {
    Start(connection);
    if (QTest::currentTestFailed())
      return;
    QString why;
    QVERIFY2(TestFtp::server(&ftp, &why), qPrintable(why));
    Enter(
        {InstallSettings::KeyUpdateFTPHost + QLatin1Char('=') + ftp.account.Host,
         InstallSettings::KeyUpdateFTPPort + QLatin1Char('=') + QString::number(ftp.account.Port),
         InstallSettings::KeyUpdateFTPUser + QLatin1Char('=') + scrambled(ftp.account.User),
         InstallSettings::KeyUpdateFTPPassw + QLatin1Char('=') + scrambled(ftp.account.Password)});
    if (QTest::currentTestFailed())
      return;
    SetDownloadProgressMaker(DownloadProgressMaker(options->Install()));
    createDatabase();
    if (QTest::currentTestFailed())
      return;
    PromptScript script;
    QCOMPARE(options->TemplateVerValidate(), rOk);
    QVERIFY2(script.done(), qPrintable(script.report() + u'\n' + logText()));
  }
  void StopAll() {
    FreeDownloadProgress();
    SetDownloadProgressMaker({});
    if (options)
      Leave();
    Stop();
  }
};

} // namespace DemoTemplates
