// labels: unit
// The installation of our programs into a folder of a temporary tree, every prompt answered by
// the script: what lands where (programs runnable, settings owner-only, the organisation's
// identity beside the module), the database server's administrative account left out of the
// installed settings, the desktop entry; a second installation into the same folder asked
// (No leaves it as it was, Yes replaces it); each failed step named and no success said; the
// Exec and Path lines of the desktop entry for folder names a shell or the entry format would
// read otherwise.

#include "PromptScript.h"
#include "SettingsFile.h"
#include "TestWorkDir.h"
#include "TextFiles.h"
#include "UInstallClient.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace {
const QString kAsk = QStringLiteral("будет установлено в папку");
const QString kOverwrite = QStringLiteral("уже установлено");
const QString kDone = QStringLiteral("Установка клиентского приложения успешно завершена");
const QString kWithErrors = QStringLiteral("Установка клиентского приложения завершена с ошибками");
const QString kMissing = QStringLiteral("Не найден исходный файл:\r");

bool writeBytes(const QString &path, const QByteArray &data,
                QFileDevice::Permissions mode = QFileDevice::ReadOwner | QFileDevice::WriteOwner) {
  QFile f(path);
  return f.open(QIODevice::WriteOnly) && f.write(data) == data.size() && f.setPermissions(mode);
}

const QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                            QFileDevice::ReadUser | QFileDevice::WriteUser;
const QFileDevice::Permissions kRunnable = QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                           QFileDevice::ExeOwner | QFileDevice::ReadGroup |
                                           QFileDevice::ExeGroup;

QFileDevice::Permissions ownerGroupOther(const QString &path) {
  // The User bits repeat the owner's as seen by the current user; only the file's mode counts.
  return QFile::permissions(path) &
         ~(QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser);
}
} // namespace

class tst_UInstallClient : public QObject {
  Q_OBJECT

  std::unique_ptr<QTemporaryDir> m_tree;
  TInstallClient m_client;

  QString path(const QString &name) const { return m_tree->filePath(name); }
  QString dest() const { return TInstallClient::DestOf(path(QStringLiteral("home"))); }
  QString admin() const { return TInstallClient::AdminFolder(dest()); }
  QString entry() const { return TInstallClient::DesktopEntryFile(m_client.ApplicationsDir); }

  // An installation's sources: two programs, the settings lines (the root account twice, as a
  // hand-edited file may have it) and the identity file.
  void makeSources() {
    m_tree = std::make_unique<QTemporaryDir>();
    QVERIFY(m_tree->isValid());
    QVERIFY(QDir().mkpath(path(QStringLiteral("bin"))));
    QVERIFY(QDir().mkpath(path(QStringLiteral("work"))));
    QVERIFY(QDir().mkpath(path(QStringLiteral("home"))));
    QVERIFY(writeBytes(path(QStringLiteral("bin/tesvar_admin")), "admin v1", kRunnable));
    QVERIFY(writeBytes(path(QStringLiteral("bin/tesvar_ini")), "ini v1", kRunnable));
    QVERIFY(writeBytes(path(QStringLiteral("work/Tesvar_Identity.key")), "line1\nline2\n",
                       QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    m_client = TInstallClient();
    m_client.ProgramDir = path(QStringLiteral("bin"));
    m_client.SettingsDir = path(QStringLiteral("work"));
    m_client.ApplicationsDir = path(QStringLiteral("xdg/applications"));
    m_client.SystemLines = {
        QStringLiteral("RC4_Key=AB12"),       QStringLiteral("Loc_Serv_IP  =10.0.0.5"),
        QStringLiteral("Loc_Serv_Port=3307"), QStringLiteral("Loc_DB_User=5A5A"),
        QStringLiteral("Loc_DB_Passw=6B6B"),  QStringLiteral("ProxyUser=7C7C"),
        QStringLiteral("Loc_DB_Passw=8D8D"),  QStringLiteral("APP_2=1;0;3")};
    m_client.ModuleLines = {QStringLiteral("Show_Wait=true"), QStringLiteral("TMainF_U_0_Left=10")};
  }

  // A whole installation answered Yes throughout.
  void installOnce() {
    PromptScript script;
    script.expectButton(kAsk, bYes).expectButton(kDone, bOk);
    QCOMPARE(m_client.Install(path(QStringLiteral("home"))), rOk);
    QVERIFY2(script.done(), qPrintable(script.report()));
  }

private slots:
  void init() { makeSources(); }
  void cleanup() { m_tree.reset(); }

  void installsProgramsSettingsAndEntry();
  void declinedFolderLeavesNothing();
  void secondInstallAsksBeforeOverwriting_data();
  void secondInstallAsksBeforeOverwriting();
  void failedStepsAreEachShown_data();
  void failedStepsAreEachShown();
  void desktopEntryQuotesTheFolder_data();
  void desktopEntryQuotesTheFolder();
};

void tst_UInstallClient::installsProgramsSettingsAndEntry() {
  PromptScript script;
  script.expectButton(kAsk, bYes).expectButton(kDone, bOk);
  QCOMPARE(m_client.Install(path(QStringLiteral("home"))), rOk);
  QVERIFY2(script.done(), qPrintable(script.report()));
  QCOMPARE(script.seen().first().Text,
           QStringLiteral("Программное обеспечение будет установлено в папку: \r") + dest());
  QVERIFY(dest().endsWith(QStringLiteral("/home/ТЕСВАР")));

  // The programs beside each other in the module's folder, runnable as their sources.
  QCOMPARE(TestFiles::readAll(admin() + QStringLiteral("/tesvar_admin")), QByteArray("admin v1"));
  QCOMPARE(TestFiles::readAll(admin() + QStringLiteral("/tesvar_ini")), QByteArray("ini v1"));
  QCOMPARE(ownerGroupOther(admin() + QStringLiteral("/tesvar_admin")),
           ownerGroupOther(path(QStringLiteral("bin/tesvar_admin"))));
  QVERIFY(!QFileInfo::exists(admin() + QStringLiteral("/tesvar_admin.part")));

  // The installation's settings in both folders, the module's beside the module, the identity
  // with them: owner-only, since they hold credentials and keys.
  const QStringList installed = {QStringLiteral("RC4_Key=AB12"),
                                 QStringLiteral("Loc_Serv_IP  =10.0.0.5"),
                                 QStringLiteral("Loc_Serv_Port=3307"),
                                 QStringLiteral("ProxyUser=7C7C"), QStringLiteral("APP_2=1;0;3")};
  for (const QString &file :
       {dest() + QStringLiteral("/Tesvar.ini"), admin() + QStringLiteral("/Tesvar.ini")}) {
    TSettingsFile f;
    QVERIFY(f.Load(file));
    QCOMPARE(f.Lines, installed);
    QCOMPARE(ownerGroupOther(file), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  }
  TSettingsFile module;
  QVERIFY(module.Load(admin() + QStringLiteral("/Tesvar_Client_Admin.ini")));
  QCOMPARE(module.Lines, m_client.ModuleLines);
  QCOMPARE(TestFiles::readAll(admin() + QStringLiteral("/Tesvar_Identity.key")),
           QByteArray("line1\nline2\n"));
  for (const QString &file : {admin() + QStringLiteral("/Tesvar_Client_Admin.ini"),
                              admin() + QStringLiteral("/Tesvar_Identity.key")})
    QCOMPARE(ownerGroupOther(file), QFileDevice::ReadOwner | QFileDevice::WriteOwner);

  // The desktop entry starts the module in its folder.
  QCOMPARE(entry(), path(QStringLiteral("xdg/applications/tesvar.desktop")));
  TextFiles::TTextEncoding enc;
  QCOMPARE(TextFiles::LoadLines(entry(), enc),
           QStringList({QStringLiteral("[Desktop Entry]"), QStringLiteral("Type=Application"),
                        QStringLiteral("Version=1.0"), QStringLiteral("Name=ТЕСВАР"),
                        QStringLiteral("Comment=Модуль администрирования"),
                        QStringLiteral("Exec=\"") + admin() + QStringLiteral("/tesvar_admin\""),
                        QStringLiteral("Path=") + admin(), QStringLiteral("Terminal=false"),
                        QStringLiteral("Categories=Office;")}));
}

void tst_UInstallClient::declinedFolderLeavesNothing() {
  PromptScript script;
  script.expectButton(kAsk, bNo);
  QCOMPARE(m_client.Install(path(QStringLiteral("home"))), rCancel);
  QVERIFY2(script.done(), qPrintable(script.report()));
  QVERIFY(!QFileInfo::exists(dest()));
  QVERIFY(!QFileInfo::exists(entry()));
}

// The first installation stands; the programs and settings have changed since. No leaves the
// installation exactly as it was; Yes replaces every file.
void tst_UInstallClient::secondInstallAsksBeforeOverwriting_data() {
  QTest::addColumn<int>("answer");
  QTest::newRow("no leaves it") << int(bNo);
  QTest::newRow("yes replaces it") << int(bYes);
}

void tst_UInstallClient::secondInstallAsksBeforeOverwriting() {
  QFETCH(int, answer);
  installOnce();
  if (QTest::currentTestFailed())
    return;
  QVERIFY(writeBytes(path(QStringLiteral("bin/tesvar_admin")), "admin v2", kRunnable));
  m_client.SystemLines = {QStringLiteral("Loc_Serv_Port=3308")};

  PromptScript script;
  script.expectButton(kAsk, bYes).expectButton(kOverwrite, answer);
  if (answer == bYes)
    script.expectButton(kDone, bOk);
  QCOMPARE(m_client.Install(path(QStringLiteral("home"))), answer == bYes ? rOk : rCancel);
  QVERIFY2(script.done(), qPrintable(script.report()));
  QVERIFY(script.seen().at(1).Text.contains(dest()));

  TSettingsFile system;
  QVERIFY(system.Load(admin() + QStringLiteral("/Tesvar.ini")));
  if (answer == bYes) {
    QCOMPARE(TestFiles::readAll(admin() + QStringLiteral("/tesvar_admin")), QByteArray("admin v2"));
    QCOMPARE(system.Lines, QStringList{QStringLiteral("Loc_Serv_Port=3308")});
  } else {
    QCOMPARE(TestFiles::readAll(admin() + QStringLiteral("/tesvar_admin")), QByteArray("admin v1"));
    QCOMPARE(system.Value(QStringLiteral("Loc_Serv_Port")), QStringLiteral("3307"));
  }
}

// Each failure is shown as it happens, the other steps still run, and the end says the
// installation has errors instead of success. The desktop entry is made only for a module that
// was installed.
void tst_UInstallClient::failedStepsAreEachShown_data() {
  QTest::addColumn<QStringList>("remove");    // sources taken away, under the tree
  QTest::addColumn<bool>("blockEntryFolder"); // the applications folder cannot be made
  QTest::addColumn<QStringList>("errors");    // each error box, in order (fragments)
  QTest::addColumn<bool>("entryMade");

  QTest::newRow("module missing") << QStringList{QStringLiteral("bin/tesvar_admin")} << false
                                  << QStringList{kMissing + QStringLiteral("%1/bin/tesvar_admin")}
                                  << false;
  QTest::newRow("settings tool missing")
      << QStringList{QStringLiteral("bin/tesvar_ini")} << false
      << QStringList{kMissing + QStringLiteral("%1/bin/tesvar_ini")} << true;
  QTest::newRow("both programs and the identity missing")
      << QStringList{QStringLiteral("bin/tesvar_admin"), QStringLiteral("bin/tesvar_ini"),
                     QStringLiteral("work/Tesvar_Identity.key")}
      << false
      << QStringList{kMissing + QStringLiteral("%1/bin/tesvar_admin"),
                     kMissing + QStringLiteral("%1/bin/tesvar_ini"),
                     kMissing + QStringLiteral("%1/work/Tesvar_Identity.key")}
      << false;
  QTest::newRow("desktop entry fails")
      << QStringList() << true << QStringList{QStringLiteral("Не удалось создать ярлык")} << false;
}

void tst_UInstallClient::failedStepsAreEachShown() {
  QFETCH(QStringList, remove);
  QFETCH(bool, blockEntryFolder);
  QFETCH(QStringList, errors);
  QFETCH(bool, entryMade);
  for (const QString &r : remove)
    QVERIFY(QFile::remove(path(r)));
  if (blockEntryFolder)
    QVERIFY(writeBytes(path(QStringLiteral("xdg")), "a file where a folder should be"));

  PromptScript script;
  script.expectButton(kAsk, bYes);
  for (QString e : errors)
    script.expectButton(e.replace(QStringLiteral("%1"), m_tree->path()), bClose);
  script.expectButton(kWithErrors, bClose);
  QCOMPARE(m_client.Install(path(QStringLiteral("home"))), rError);
  QVERIFY2(script.done(), qPrintable(script.report()));
  for (qsizetype i = 1; i < script.seen().size(); ++i)
    QCOMPARE(script.seen().at(i).MsgType, int(mError));
  QCOMPARE(QFileInfo::exists(entry()), entryMade);
  // What could be installed was.
  QVERIFY(QFileInfo::exists(admin() + QStringLiteral("/Tesvar.ini")));
}

void tst_UInstallClient::desktopEntryQuotesTheFolder_data() {
  QTest::addColumn<QString>("folder");
  QTest::addColumn<QString>("exec");
  QTest::addColumn<QString>("path");
  QTest::newRow("blanks") << QStringLiteral("/home/u/Мои программы")
                          << QStringLiteral("Exec=\"/home/u/Мои программы/ТЕСВАР/Tesvar_Admin/"
                                            "tesvar_admin\"")
                          << QStringLiteral("Path=/home/u/Мои программы/ТЕСВАР/Tesvar_Admin");
  // Quote, back-quote and dollar are escaped for the quoting, then every backslash once more
  // for the entry's string value; a percent sign is doubled.
  QTest::newRow("shell characters")
      << QStringLiteral("/opt/a\"b`c$d\\e%f")
      << QStringLiteral("Exec=\"/opt/a\\\\\"b\\\\`c\\\\$d\\\\\\\\e%%f/ТЕСВАР/Tesvar_Admin/"
                        "tesvar_admin\"")
      << QStringLiteral("Path=/opt/a\"b`c$d\\\\e%f/ТЕСВАР/Tesvar_Admin");
  QTest::newRow("line end") << QStringLiteral("/tmp/a\nb")
                            << QStringLiteral(
                                   "Exec=\"/tmp/a\\nb/ТЕСВАР/Tesvar_Admin/tesvar_admin\"")
                            << QStringLiteral("Path=/tmp/a\\nb/ТЕСВАР/Tesvar_Admin");
}

void tst_UInstallClient::desktopEntryQuotesTheFolder() {
  QFETCH(QString, folder);
  QFETCH(QString, exec);
  QFETCH(QString, path);
  const QStringList lines = TInstallClient::DesktopEntryLines(TInstallClient::DestOf(folder));
  QCOMPARE(lines.filter(QRegularExpression(QStringLiteral("^Exec="))), QStringList{exec});
  QCOMPARE(lines.filter(QRegularExpression(QStringLiteral("^Path="))), QStringList{path});
}

TESVAR_TEST_GUILESS_MAIN(tst_UInstallClient)
#include "tst_UInstallClient.moc"
