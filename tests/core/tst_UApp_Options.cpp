// labels: unit gui
// The options object: the two settings files (look-up rules, exact round trip, scrambled
// credentials, file modes, the encoding they had, the system file shared with other programs),
// the installation's settings it reads once, the start-up initialisation with its log lines, the
// proxy push, the client identity, the FTP store client it owns, window positions, the facades
// for dialogs, the wait window and the log window, and what Init hands to the core services
// (privileged users, the server day key); this computer's address, hardware address and
// volume id over fixed machine identities, the active user's privileges and the server's
// enciphered answers; the local-database and update members forwarded to the services the
// start-up owner hands over.

#include "FAppWindows.h"
#include "Form_LOG.h"
#include "JsonFacade.h"
#include "MachineIdentity.h"
#include "MemTable.h"
#include "PromptScript.h"
#include "TestFixtures.h"
#include "TestIdentity.h"
#include "TestWorkDir.h"
#include "TextFormat.h"
#include "UApp_Options.h"
#include "UChild_List.h"
#include "UCiphers.h"
#include "UInterfaceHelpers.h"
#include "UJsonReaders.h"
#include "ULogStrings.h"
#include "WaitWin_Unit.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTest>
#include <QWidget>

namespace {
// The base64 text of sixteen bytes. The system file carries this text scrambled under RC4_Key, and
// the tests expect Init to hand back the text itself, not the sixteen bytes.
const QString kAppKey = QString::fromLatin1(QByteArray("TestApplKey_16ch").toBase64());
// Holds Cyrillic letters besides ASCII, so a password put through the wrong encoding on its way
// from the identity to LocDB would no longer compare equal.
const QString kAdminPwd = QStringLiteral("Адм1н-пароль");
// The key that the test identity carries. Tests encipher server texts with it, and these can be
// deciphered only after Init has loaded an identity holding the same key.
const QString kServerDayKey = TestIdentity::ServerDayKey;

// Opened without the text flag, so CR LF reaches the comparison untouched. A file that cannot be
// opened gives an empty array and so looks the same as an empty file.
QByteArray readAll(const QString &path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Writes the bytes as they are, with no line-end or encoding conversion. The checks are macros
// that return from this helper alone: after a failed write the test is marked as failed, but its
// own next line still runs.
void writeAll(const QString &path, const QByteArray &data) {
  QFile f(path);
  QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  QCOMPARE(f.write(data), data.size());
}

// Builds a fresh object on each call, so a test may change its copy, as the empty-password row
// does, without touching the others. The tests rely on client id 27 and licence 2701 coming from
// it.
TJSON identityJson() {
  return TestIdentity::client27(QStringLiteral("ООО «Проектное бюро „Север“»"), kAdminPwd);
}

// The default key is the one writeSystemFile stores, which is why the two calls together give Init
// an identity it can decipher. A system file without that key makes the same identity unreadable.
void writeIdentity(const QString &jsonText, const QString &key = kAppKey) {
  TestIdentity::writeFile(jsonText, key);
}

// Settings credentials must be scrambled with this variant for Init to decode them. The byte-level
// tests pass the result through toLatin1, so they depend on it holding no character outside
// Latin-1.
QString scrambled(const QString &text) {
  return ScrambleText(kScrambleSettingsVariant, text);
}

// A system settings file that lets the module run.
void writeSystemFile(const QStringList &extra = {}) {
  // The key line comes first and the extra lines follow in the order given. Look-up takes the
  // first line with a matching key, so a second RC4_Key among the extras would have no effect.
  QStringList lines{QStringLiteral("RC4_Key=") + scrambled(kAppKey)};
  lines += extra;
  QVERIFY(TextFiles::SaveLines(AppSettings::SystemFileName, lines));
}

using TestFixtures::dateOf;

// The dialogs of the application's top-level windows and of the parent: none may outlive a call
// of a dialog facade.
int dialogsAlive(const QWidget &parent) {
  // A dialog with a parent is still a top-level window, so one dialog can be counted twice, once
  // in each search. The number therefore means something only against an earlier count for the
  // same parent, where any leftover makes it larger.
  int n = int(parent.findChildren<QDialog *>().size());
  for (QWidget *w : QApplication::topLevelWidgets())
    if (qobject_cast<QDialog *>(w))
      ++n;
  return n;
}

// What the store client maker was last given. The count tells a client that was made anew from one
// that was merely kept, which the other values cannot show when they stay at the defaults.
struct FtpCall {
  QString user, password, host;
  quint16 port = 0;
  int count = 0;
};

// A store client that only remembers what it was made with.
class FakeFtp : public IFTPStoreClient {
public:
  // Takes a copy of the record: the test's own record is overwritten at the next making, while a
  // client already handed out must go on reporting the values it was made with.
  explicit FakeFtp(const FtpCall &c) : m_call(c) {}
  QString UserName() const override { return m_call.user; }
  QString Host() const override { return m_call.host; }
  quint16 Port() const override { return m_call.port; }

private:
  FtpCall m_call;
};

// Reading and writing for the owner and nothing for group or others, mode 0600 in Unix terms.
constexpr QFileDevice::Permissions kOwnerRW = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
// QFile also reports what the current user may do, in flags separate from the owner's. The mask
// drops those flags; left in, they would make a file of mode 0600 differ from kOwnerRW.
QFileDevice::Permissions modeOf(const QString &path) {
  return QFile::permissions(path) &
         (QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
          QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
          QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther);
}
} // namespace

// The services the start-up owner hands the options object: each call is recorded with what it
// was given, and answers with a result no forwarding would make up.
class RecordingServices : public ILocalDBMaintenance, public IComponentUpdates {
public:
  // One text per call in the order of arrival, made of the member's name and those arguments that
  // can be put into words. A whole call is then checked by comparing one string.
  QStringList calls;
  TOperationResult answer = rNoUpdates;
  // Kept as a bare address and never read through. Equal addresses prove that the caller's own
  // object arrived, which equal contents would not, since a copy has those too.
  const void *lastTarget = nullptr; // the table, row or component the call was given

  // The user name goes into the text and the address into lastTarget, so a forwarding that passed
  // another account or a copy of this one would be noticed.
  TOperationResult Local_DB_ConnectAs(const TLocDB &DB) override {
    return record(QStringLiteral("ConnectAs ") + DB.USER_NAME, &DB);
  }
  TOperationResult Local_DB_Connect() override { return record(QStringLiteral("Connect")); }
  TOperationResult Local_DB_Connect_root() override {
    return record(QStringLiteral("Connect_root"));
  }
  TOperationResult Local_DB_Exist(const QString &DB_Name) override {
    return record(QStringLiteral("Exist ") + DB_Name);
  }
  TOperationResult Local_DB_Create() override { return record(QStringLiteral("Create")); }
  TOperationResult Local_DB_Validate(TMemTable &MLTS) override {
    return record(QStringLiteral("Validate"), &MLTS);
  }
  // The first table is left out of the record; the row is the object compared. With FullUpdate
  // set, a row named measure gives "Validate_Table measure full", and without it the last word is
  // missing.
  TOperationResult Local_DB_Validate_Table(TMemTable &, TLocTable &LT, bool FullUpdate) override {
    return record(QStringLiteral("Validate_Table ") + LT.Table_Name +
                      (FullUpdate ? QStringLiteral(" full") : QString()),
                  &LT);
  }
  TOperationResult CL_all_v2() override { return record(QStringLiteral("CL_all_v2")); }
  // The flag shows up as a last word: id 7 gives "AppVersionsValidate 7 shown" when it is set and
  // "AppVersionsValidate 7" when it is not. That is how the test sees which default the caller's
  // side supplies.
  TOperationResult AppVersionsValidate(PApp_Ver &App_Ver, bool ShowMsg) override {
    return record(QStringLiteral("AppVersionsValidate ") + QString::number(App_Ver.APP_ID) +
                      (ShowMsg ? QStringLiteral(" shown") : QString()),
                  &App_Ver);
  }
  TOperationResult TemplateVerValidate() override {
    return record(QStringLiteral("TemplateVerValidate"));
  }
  TOperationResult Verify_DB_Info(PApp_Ver &App_Ver) override {
    return record(QStringLiteral("Verify_DB_Info ") + QString::number(App_Ver.APP_ID), &App_Ver);
  }

private:
  // Every member ends here. A call without an object sets lastTarget back to null, so an address
  // left by an earlier call cannot pass for the present one. The answer is read at call time, so a
  // test may change it between two calls.
  TOperationResult record(const QString &call, const void *target = nullptr) {
    calls << call;
    lastTarget = target;
    return answer;
  }
};

// Q_OBJECT gives the class its own name in the meta-object. The saved position keys start with
// that name; without the macro it would be QWidget and the TestWindow keys would not be found.
class TestWindow : public QWidget {
  Q_OBJECT
};

class tst_UApp_Options : public QObject {
  Q_OBJECT

private slots:
  // Qt Test runs init before and cleanup after each test function, and again for each data row.
  // Much of what the tests set is process-wide, so a new registration made here needs its
  // counterpart in cleanup.
  void init();
  void cleanup();

  void lookUp_data();
  void lookUp();
  void setValueReplacesFirstOrAppends();
  void filesRoundTripExactly();
  void settingsFilesOwnerOnly();
  void anotherProgramsKeysSurviveTheSave();
  void windows1251FilesRoundTripExactly();
  void installSettings_data();
  void installSettings();
  void initReadsSettingsAndLogs();
  void initReadsBooleanSettingsExactly_data();
  void initReadsBooleanSettingsExactly();
  void proxyPush_data();
  void proxyPush();
  void identity_data();
  void identity();
  void identityReadableByOthersIsReported_data();
  void identityReadableByOthersIsReported();
  void ftpStoreClientTakesItsSettings_data();
  void ftpStoreClientTakesItsSettings();
  void secretsNeverReachTheLog();
  void failedSaveIsReportedAndKeepsOldFile();
  void windowPositions();
  void formPositionStoreLeavesWithTheObject();
  void dialogFacades_data();
  void dialogFacades();
  void facadesWithoutWindows();
  void waitWindowFacade();
  void logWindowShownWhenAsked_data();
  void logWindowShownWhenAsked();
  void serverDayKeyFromTheIdentity();
  void privilegedUsersFromSystemFile_data();
  void privilegedUsersFromSystemFile();
  void machineIdentity_data();
  void machineIdentity();
  void ipAddrToName_data();
  void ipAddrToName();
  void checkUserPerm_data();
  void checkUserPerm();
  void decodeServerAnswer_data();
  void decodeServerAnswer();
  void servicesForwarded_data();
  void servicesForwarded();

private:
  TestWorkDir m_work;
  // The options objects get this log as a plain pointer, so it must outlive them. They are locals
  // of the test functions and are gone by the time cleanup frees the log.
  std::unique_ptr<PLogStrings> m_log;
  FtpCall m_ftp;

  // Gives an object on which Init has not run: settings, identity and keys are still to be read.
  // The constructor does call the store client maker, so each use of this helper raises
  // m_ftp.count by one.
  std::unique_ptr<PApp_Options> makeOptions() {
    return std::make_unique<PApp_Options>(2, m_log.get());
  }
  QString logText() const { return m_log->LOG.join('\n'); }
};

// The working folder is entered first because the log and the settings files are named without a
// path. The maker has to be registered before a test makes its options object, whose constructor
// already asks for a client.
void tst_UApp_Options::init() {
  QVERIFY(m_work.enter());
  m_log = std::make_unique<PLogStrings>(QStringLiteral("Tesvar_Client_Admin"),
                                        QStringLiteral("Tesvar_Client_Admin.log"));
  m_ftp = FtpCall();
  SetFTPStoreClientMaker([this](const QString &u, const QString &p, const QString &h,
                                quint16 port) -> std::unique_ptr<IFTPStoreClient> {
    // The braces are evaluated before the assignment, so the new count is the old one plus one,
    // although the record is being replaced as a whole.
    m_ftp = {u, p, h, port, m_ftp.count + 1};
    return std::make_unique<FakeFtp>(m_ftp);
  });
}

// Undoes the process-wide registrations so that the next row starts from the same state. The
// window side goes before the wait window it drives, and the log is freed while its working folder
// is still the current one.
void tst_UApp_Options::cleanup() {
  SetAppWindows(nullptr);
  delete WaitWin;
  // Most tests make no wait window and the delete then does nothing. After a real delete the
  // pointer has to be cleared, or the next cleanup would free the same window again.
  WaitWin = nullptr;
  SetFTPStoreClientMaker({});
  SetPrivilegedUserIds(DefaultPrivilegedUserIds());
  SetMachineIdentity(nullptr);
  m_log.reset();
  m_work.leave();
}

// The rule behind all rows: a line is cut at its first equals sign, and the part before it must
// match the name character for character, blanks and case included. The first matching line wins.
void tst_UApp_Options::lookUp_data() {
  QTest::addColumn<QStringList>("lines");
  QTest::addColumn<QString>("name");
  QTest::addColumn<bool>("found");
  QTest::addColumn<QString>("value");

  const QStringList ip{QStringLiteral("Loc_Serv_IP=1.1.1.1"),
                       QStringLiteral("Loc_Serv_IP  =10.0.0.5")};
  QTest::newRow("two trailing blanks are part of the key")
      << ip << QStringLiteral("Loc_Serv_IP  ") << true << QStringLiteral("10.0.0.5");
  QTest::newRow("the key without blanks is another key")
      << ip << QStringLiteral("Loc_Serv_IP") << true << QStringLiteral("1.1.1.1");
  QTest::newRow("without blanks only, the blank key is absent")
      << QStringList{QStringLiteral("Loc_Serv_IP=1.1.1.1")} << QStringLiteral("Loc_Serv_IP  ")
      << false << QString();
  // Only the first equals sign divides: Show_Wait=true=1 gives the value "true=1". Base64 values
  // ending in padding depend on this too.
  QTest::newRow("value holds further =")
      << QStringList{QStringLiteral("Show_Wait=true=1")} << QStringLiteral("Show_Wait") << true
      << QStringLiteral("true=1");
  QTest::newRow("case matters") << QStringList{QStringLiteral("show_wait=true")}
                                << QStringLiteral("Show_Wait") << false << QString();
  QTest::newRow("first of two wins")
      << QStringList{QStringLiteral("ProxyServer=a"), QStringLiteral("ProxyServer=b")}
      << QStringLiteral("ProxyServer") << true << QStringLiteral("a");
  QTest::newRow("nothing is trimmed")
      << QStringList{QStringLiteral("Key= spaced value ")} << QStringLiteral("Key") << true
      << QStringLiteral(" spaced value ");
  QTest::newRow("a leading blank makes another key")
      << QStringList{QStringLiteral(" Key=v")} << QStringLiteral("Key") << false << QString();
  // Present but empty differs from absent although both read as an empty text; the found column is
  // what separates them. Some settings give the two cases different meanings, the privileged users
  // among them.
  QTest::newRow("empty value is present")
      << QStringList{QStringLiteral("Key=")} << QStringLiteral("Key") << true << QString();
  QTest::newRow("a line without = has the empty key")
      << QStringList{QStringLiteral("Key")} << QStringLiteral("Key") << false << QString();
}

// The same lines go into the module's and the system's list, so both look-ups are held to one set
// of rules. GetIniVal and GetGIniVal turn an absent key into an empty text; GetIniPar and
// GetGIniPar keep the difference.
void tst_UApp_Options::lookUp() {
  QFETCH(QStringList, lines);
  QFETCH(QString, name);
  QFETCH(bool, found);
  QFETCH(QString, value);
  auto o = makeOptions();
  o->Options = lines;
  o->OptionsG = lines;
  const auto module = o->GetIniPar(name);
  const auto system = o->GetGIniPar(name);
  QCOMPARE(module.has_value(), found);
  QCOMPARE(system.has_value(), found);
  QCOMPARE(o->GetIniVal(name), value);
  QCOMPARE(o->GetGIniVal(name), value);
  // An empty value that is present must be an empty string and not a null one. The check also
  // needs the guard, since an absent key has no value to look into.
  if (found)
    QCOMPARE(module->isNull(), false);
}

// The new value c=d replaces the first ProxyServer line in its place, and the second one stays as
// it was. The blank-padded key matches no line and is added at the end.
void tst_UApp_Options::setValueReplacesFirstOrAppends() {
  auto o = makeOptions();
  o->OptionsG = {QStringLiteral("ProxyServer=a"), QStringLiteral("x"),
                 QStringLiteral("ProxyServer=b")};
  o->SetGIniVal(QStringLiteral("ProxyServer"), QStringLiteral("c=d"));
  o->SetGIniVal(QStringLiteral("Loc_Serv_IP  "), QStringLiteral("10.1.1.1"));
  QCOMPARE(o->OptionsG, (QStringList{QStringLiteral("ProxyServer=c=d"), QStringLiteral("x"),
                                     QStringLiteral("ProxyServer=b"),
                                     QStringLiteral("Loc_Serv_IP  =10.1.1.1")}));
  // Only the lines in memory change.
  QVERIFY(!QFile::exists(AppSettings::SystemFileName));
}

void tst_UApp_Options::filesRoundTripExactly() {
  // Lines that are no settings are mixed in on purpose: an empty one, one without an equals sign,
  // and a value with a trailing blank. Rebuilding the file from parsed pairs would lose or change
  // them, so the comparison needs whole lines to be kept.
  const QByteArray module = "TMainF_U_0_Left=12\n"
                            "Show_Wait=true=1\n"
                            "\n"
                            "строка без знака равенства\n"
                            "Заметка=значение с = внутри \n";
  // The credentials are stored scrambled and one of them holds an equals sign in clear, so
  // decoding has to come after the line is cut. APP_2 belongs to no setting read here and must
  // still survive.
  const QByteArray system = "RC4_Key=" + scrambled(kAppKey).toLatin1() +
                            "\n"
                            "Loc_Serv_IP  =192.168.0.10\n"
                            "Loc_Serv_Port=3306\n"
                            "Loc_DB_User=" +
                            scrambled(QStringLiteral("root")).toLatin1() +
                            "\n"
                            "Loc_DB_Passw=" +
                            scrambled(QStringLiteral("пароль=секрет")).toLatin1() +
                            "\n"
                            "APP_2=abc==\n";
  writeAll(QStringLiteral("Tesvar_Client_Admin.ini"), module);
  writeAll(AppSettings::SystemFileName, system);

  auto o = makeOptions();
  QCOMPARE(o->Init(), rError); // no identity here; the settings are read all the same
  QCOMPARE(o->LocDB_Root.IP, QStringLiteral("192.168.0.10"));
  QCOMPARE(o->LocDB_Root.USER_PASSW, QStringLiteral("пароль=секрет"));
  QCOMPARE(o->GetIniVal(QStringLiteral("Заметка")), QStringLiteral("значение с = внутри "));
  // Nothing was changed since reading, so both saves must reproduce the files to the byte,
  // including the order of the lines and the final line end.
  QVERIFY(o->SaveOptions());
  QVERIFY(o->SaveGOptions());
  QCOMPARE(readAll(QStringLiteral("Tesvar_Client_Admin.ini")), module);
  QCOMPARE(readAll(AppSettings::SystemFileName), system);

  // A changed value is written back in place; the scrambled credentials read back the same.
  o->SetGIniVal(QStringLiteral("Loc_DB_Passw"), scrambled(QStringLiteral("новый")));
  QVERIFY(o->SaveGOptions());
  auto again = makeOptions();
  again->Init();
  QCOMPARE(again->LocDB_Root.USER_NAME, QStringLiteral("root"));
  QCOMPARE(again->LocDB_Root.USER_PASSW, QStringLiteral("новый"));
  // Still six lines, with the password at index 4 where it stood before: the change replaced the
  // line and added none. The thirteen characters compared are the key and its equals sign.
  QCOMPARE(again->OptionsG.size(), 6);
  QCOMPARE(again->OptionsG[4].left(13), QStringLiteral("Loc_DB_Passw="));

  // Lines ending in CR LF and a byte-order mark are read as well.
  writeAll(QStringLiteral("Tesvar_Client_Admin.ini"), "\xEF\xBB\xBFShow_Wait=true\r\nA=1\r\n");
  auto crlf = makeOptions();
  crlf->Init();
  // Would fail if either mark stayed in the text: the byte-order mark would become part of the
  // first key, and a leftover CR would turn the value into something other than "true".
  QVERIFY(crlf->Wait_win);
  QCOMPARE(crlf->GetIniVal(QStringLiteral("A")), QStringLiteral("1"));
}

// Settings files hold credentials: whatever mode a file had, a save leaves it to its owner.
void tst_UApp_Options::settingsFilesOwnerOnly() {
  writeSystemFile();
  // The system file exists and may be read by everyone, while the module file does not exist yet.
  // The two saves thus cover both cases, replacing a file with a looser mode and creating a new
  // one.
  QVERIFY(QFile::setPermissions(AppSettings::SystemFileName,
                                kOwnerRW | QFileDevice::ReadGroup | QFileDevice::ReadOther));
  auto o = makeOptions();
  o->Init();
  QVERIFY(!QFile::exists(o->OptionsFile));
  o->SetIniVal(QStringLiteral("Show_Wait"), QStringLiteral("true"));
  o->SetGIniVal(QStringLiteral("ODBC_Ver"), QStringLiteral("3.1"));
  QVERIFY(o->SaveOptions());
  QVERIFY(o->SaveGOptions());
  QCOMPARE(modeOf(o->OptionsFile), kOwnerRW);
  QCOMPARE(modeOf(o->OptionsGFile), kOwnerRW);
}

// The system file is shared: what another program writes into it while the module runs
// survives the module's save, and what the module changed wins for its own keys.
void tst_UApp_Options::anotherProgramsKeysSurviveTheSave() {
  writeSystemFile({QStringLiteral("Loc_Serv_Port=3306"), QStringLiteral("ODBC_Ver=3.0")});
  auto o = makeOptions();
  o->Init();
  // Taken after Init and before the other program writes. It is the common starting point from
  // which both the outside change and the expected result are built.
  const QByteArray started = readAll(AppSettings::SystemFileName);

  // The other program: a new key of its own and a changed key the module leaves alone.
  writeAll(AppSettings::SystemFileName,
           QByteArray(started).replace("Loc_Serv_Port=3306", "Loc_Serv_Port=3307") +
               "APP_12=component record\n");

  // The object still holds port 3306 from the start but did not change it, so 3307 from the file
  // must win. Its own changes, ODBC_Ver and the new Use_Proxy, must win over what the file says.
  o->SetGIniVal(QStringLiteral("ODBC_Ver"), QStringLiteral("3.1"));
  o->SetGIniVal(QStringLiteral("Use_Proxy"), QStringLiteral("False"));
  QVERIFY(o->SaveGOptions());
  // Changed values stay in their places. The other program's new line comes before the module's,
  // because the module's new key is added to the end of the file as it is found at saving.
  QCOMPARE(readAll(AppSettings::SystemFileName),
           QByteArray(started)
                   .replace("Loc_Serv_Port=3306", "Loc_Serv_Port=3307")
                   .replace("ODBC_Ver=3.0", "ODBC_Ver=3.1") +
               "APP_12=component record\nUse_Proxy=False\n");
  // The save also brings the merged lines into memory, so a key that another program wrote can be
  // read without another Init.
  QCOMPARE(o->GetGIniVal(QStringLiteral("APP_12")), QStringLiteral("component record"));
}

// A Windows installation writes its settings in Windows-1251 with CR LF: they are read as such
// and written back byte for byte, a changed value in the same encoding.
void tst_UApp_Options::windows1251FilesRoundTripExactly() {
  // "Заметка=Проект №5" and "Путь=C:\Сметы" in Windows-1251.
  const QByteArray module = "Show_Wait=true\r\n"
                            "\xC7\xE0\xEC\xE5\xF2\xEA\xE0=\xCF\xF0\xEE\xE5\xEA\xF2 \xB9"
                            "5\r\n";
  const QByteArray system = "RC4_Key=" + scrambled(kAppKey).toLatin1() +
                            "\r\n"
                            "Loc_Serv_IP  =10.0.0.9\r\n"
                            "\xCF\xF3\xF2\xFC=C:\\\xD1\xEC\xE5\xF2\xFB\r\n";
  // In the module text the 5 after the last escape stands in a string of its own. A hex escape
  // swallows all hex digits that follow it, so joined together they would form one number too
  // large for a byte.
  writeAll(QStringLiteral("Tesvar_Client_Admin.ini"), module);
  writeAll(AppSettings::SystemFileName, system);

  auto o = makeOptions();
  o->Init();
  QVERIFY(o->Wait_win);
  QCOMPARE(o->GetIniVal(QStringLiteral("Заметка")), QStringLiteral("Проект №5"));
  QCOMPARE(o->GetGIniVal(QStringLiteral("Путь")), QStringLiteral("C:\\Сметы"));
  QCOMPARE(o->RC4_Key, kAppKey);
  QCOMPARE(o->LocDB_Root.IP, QStringLiteral("10.0.0.9"));
  // Saved unchanged first: this shows that the encoding and the line ends found at reading are
  // remembered for each file and used again at writing.
  QVERIFY(o->SaveOptions());
  QVERIFY(o->SaveGOptions());
  QCOMPARE(readAll(QStringLiteral("Tesvar_Client_Admin.ini")), module);
  QCOMPARE(readAll(AppSettings::SystemFileName), system);

  o->SetGIniVal(QStringLiteral("Путь"), QStringLiteral("D:\\Архив"));
  QVERIFY(o->SaveGOptions());
  // The new Cyrillic word takes five bytes, one for each letter. Written as UTF-8 it would take
  // ten, and a file with both encodings in it could no longer be read as one text.
  QCOMPARE(readAll(AppSettings::SystemFileName),
           QByteArray(system).replace("C:\\\xD1\xEC\xE5\xF2\xFB", "D:\\\xC0\xF0\xF5\xE8\xE2"));
}

void tst_UApp_Options::installSettings_data() {
  QTest::addColumn<QStringList>("settings");
  QTest::addColumn<QString>("baseURL");
  QTest::addColumn<QString>("urlError");
  QTest::addColumn<int>("timeout");
  QTest::addColumn<QString>("caFile");
  QTest::addColumn<int>("forumOperator");
  QTest::addColumn<qint64>("maxAnswer");
  QTest::addColumn<QString>("logged");

  // Typed as qint64 because the column is: a data row must supply exactly the column's type, and
  // 256 times a plain int would be refused when the row is added.
  constexpr qint64 MB = 1024 * 1024;
  const QString noURL = QStringLiteral("Settings :: не задан адрес веб-сервиса (WebAPI_URL)");
  const QString notHttps =
      QStringLiteral("Settings :: адрес веб-сервиса должен начинаться с https://");
  const QString https = QStringLiteral("WebAPI_URL=https://api.local:8443");
  const QString base = QStringLiteral("https://api.local:8443/tesvar_api/v1/");
  // The defaults the other rows fall back on: an empty address with its reason, 30 seconds, no
  // certificate file, operator -1 and a limit of 256 MB.
  QTest::newRow("nothing set") << QStringList{} << "" << noURL << 30 << "" << -1 << 256 * MB << "";
  QTest::newRow("a blank before the key makes another key")
      << QStringList{" WebAPI_URL=https://api.local:8443"} << "" << noURL << 30 << "" << -1
      << 256 * MB << "";
  QTest::newRow("keys exact, values trimmed")
      << QStringList{"WebAPI_URL= https://api.local:8443 ", "WebAPI_Timeout=120",
                     "WebAPI_CA_File= /etc/tesvar/ca.pem ", "Forum_Operator_ID=69",
                     "WebAPI_Max_Answer_MB=512"}
      << base << "" << 120 << "/etc/tesvar/ca.pem" << 69 << 512 * MB << "";
  // The path is not added twice when the setting already ends with it; the closing slash alone is
  // supplied.
  QTest::newRow("path already there")
      << QStringList{"WebAPI_URL=https://h.local/tesvar_api/v1"} << "https://h.local/tesvar_api/v1/"
      << "" << 30 << "" << -1 << 256 * MB << "";
  QTest::newRow("http refused") << QStringList{"WebAPI_URL=http://api.local"} << "" << notHttps
                                << 30 << "" << -1 << 256 * MB << "";
  // The right scheme is not enough: with no host after it, the address is refused with the same
  // message as http, and the base address stays empty.
  QTest::newRow("no host") << QStringList{"WebAPI_URL=https://"} << "" << notHttps << 30 << "" << -1
                           << 256 * MB << "";
  // A value out of range does not stop Init. The default of 30 seconds is used and the refused
  // text is logged. With the rows below, 3600 is the last accepted value and 3601 the first
  // refused one.
  QTest::newRow("timeout zero") << QStringList{https, "WebAPI_Timeout=0"} << base << "" << 30 << ""
                                << -1 << 256 * MB << "Неверное время ожидания ответа сервера: 0";
  QTest::newRow("timeout past an hour")
      << QStringList{https, "WebAPI_Timeout=3601"} << base << "" << 30 << "" << -1 << 256 * MB
      << "Неверное время ожидания ответа сервера: 3601";
  QTest::newRow("timeout an hour") << QStringList{https, "WebAPI_Timeout=3600"} << base << ""
                                   << 3600 << "" << -1 << 256 * MB << "";
  QTest::newRow("timeout not a number")
      << QStringList{https, "WebAPI_Timeout=30s"} << base << "" << 30 << "" << -1 << 256 * MB
      << "Неверное время ожидания ответа сервера: 30s";
  // Falls back to -1 without a log line, unlike a bad timeout or a bad answer limit.
  QTest::newRow("forum operator not a number") << QStringList{https, "Forum_Operator_ID=x"} << base
                                               << "" << 30 << "" << -1 << 256 * MB << "";
  QTest::newRow("answer cap 1 MB")
      << QStringList{https, "WebAPI_Max_Answer_MB=1"} << base << "" << 30 << "" << -1 << MB << "";
  QTest::newRow("answer cap zero")
      << QStringList{https, "WebAPI_Max_Answer_MB=0"} << base << "" << 30 << "" << -1 << 256 * MB
      << "Неверный предел размера ответа сервера: 0";
  // A number with a fraction is refused as a whole and not cut to 1 MB, so a mistyped limit leaves
  // the default of 256 MB in force.
  QTest::newRow("answer cap not whole")
      << QStringList{https, "WebAPI_Max_Answer_MB=1,5"} << base << "" << 30 << "" << -1 << 256 * MB
      << "Неверный предел размера ответа сервера: 1,5";
  QTest::newRow("answer cap past 4 GB")
      << QStringList{https, "WebAPI_Max_Answer_MB=4097"} << base << "" << 30 << "" << -1 << 256 * MB
      << "Неверный предел размера ответа сервера: 4097";
}

// The web API client's settings are read and checked once, by Init.
void tst_UApp_Options::installSettings() {
  QFETCH(QStringList, settings);
  QFETCH(QString, baseURL);
  QFETCH(QString, urlError);
  QFETCH(int, timeout);
  QFETCH(QString, caFile);
  QFETCH(int, forumOperator);
  QFETCH(qint64, maxAnswer);
  QFETCH(QString, logged);
  writeSystemFile(settings);
  auto o = makeOptions();
  o->Init();
  // A reference into the options object, valid as long as that object lives. The settings are
  // filled by Init, so it has to run before they are read here.
  const TWebApiSettings &w = o->Install().WebApi;
  QCOMPARE(w.BaseURL, baseURL);
  QCOMPARE(w.URLError, urlError);
  QCOMPARE(w.TimeoutSeconds, timeout);
  QCOMPARE(w.CAFile, caFile);
  QCOMPARE(w.ForumOperatorID, forumOperator);
  QCOMPARE(w.MaxAnswerBytes, maxAnswer);
  QCOMPARE(o->Install().AppKey, kAppKey);
  // The word stem is shared by the messages about the timeout, the answer limit and the ports. A
  // row that expects no complaint therefore fails on any of them, not just on one exact text.
  if (logged.isEmpty())
    QVERIFY2(!logText().contains(QStringLiteral("Неверн")), qPrintable(logText()));
  else
    QVERIFY2(logText().contains(logged), qPrintable(logText()));
}

void tst_UApp_Options::initReadsSettingsAndLogs() {
  writeSystemFile({QStringLiteral("Loc_Serv_IP  =10.0.0.7"), QStringLiteral("Loc_Serv_Port=3307"),
                   QStringLiteral("ODBC_Ver=3.0"),
                   QStringLiteral("Loc_DB_User=") + scrambled(QStringLiteral("root")),
                   QStringLiteral("Loc_DB_Passw=") + scrambled(QStringLiteral("rootpw")),
                   QStringLiteral("ProxyUser=not-scrambled")});
  writeIdentity(Json::Dump(identityJson()));

  auto o = makeOptions();
  QCOMPARE(o->Init(), rOk);
  QVERIFY(o->Can_run);
  QCOMPARE(o->App_Type, 2);
  QCOMPARE(o->AppPath, QDir::currentPath());
  QCOMPARE(o->OptionsFile, QDir::current().filePath(QStringLiteral("Tesvar_Client_Admin.ini")));
  QCOMPARE(o->OptionsGFile, QDir::current().filePath(QStringLiteral("Tesvar.ini")));
  QCOMPARE(o->RC4_Key, kAppKey);
  QCOMPARE(o->LocDB_Root.PORT, QStringLiteral("3307"));
  QCOMPARE(o->LocDB_Root.USER_NAME, QStringLiteral("root"));
  QCOMPARE(o->LocDB_Root.USER_PASSW, QStringLiteral("rootpw"));
  // The raw setting is present but was never scrambled. Passing it on as it stands would use
  // unusable text as an account name.
  QCOMPARE(o->LocDB_Root.PROXY_USER, QString()); // a value that does not decode reads as empty
  // The two connections differ: the root one takes its account from the settings and names no
  // database, while LocDB gets a fixed database and user name and the password from the identity.
  // They share the server address.
  QVERIFY(o->LocDB_Root.DataBaseName.isEmpty());
  QCOMPARE(o->LocDB.IP, QStringLiteral("10.0.0.7"));
  QCOMPARE(o->LocDB.DataBaseName, QStringLiteral("Tesvar_Local"));
  QCOMPARE(o->LocDB.USER_NAME, QStringLiteral("Tesvar_Loc_Admin"));
  QCOMPARE(o->LocDB.USER_PASSW, kAdminPwd);
  QCOMPARE(o->Act_Identity->ID_CLIENT, QStringLiteral("27"));
  QCOMPARE(o->Act_Identity->LIC_ID, QStringLiteral("2701"));
  QCOMPARE(o->Act_Client.ID, 27);
  QCOMPARE(o->Act_Client.Name, QStringLiteral("ООО «Проектное бюро „Север“»"));
  QCOMPARE(o->Act_Client.KEY_IDENT, o->Act_Identity->KEY_IDENT);
  QCOMPARE(o->Act_Client.F_KEY_IDENT, o->Act_Identity->F_KEY_IDENT);
  QVERIFY(o->TEMP_FOLDER.endsWith(QStringLiteral("/Temp/")));
  QCOMPARE(o->User_ID, 0);

  // The log lines of the initialisation, in their order (each after the time stamp).
  const QStringList expected{
      QStringLiteral("] Не найден ini файл модуля: ") +
          QDir::current().filePath(QStringLiteral("Tesvar_Client_Admin.ini")),
      QStringLiteral("]  Открытие ini файла системы: ") +
          QDir::current().filePath(QStringLiteral("Tesvar.ini")),
      QStringLiteral("]  IP: 10.0.0.7 Port: 3307 ODBC_Ver: 3.0"),
      QStringLiteral("] Идентификация клиента загружена")};
  // The position is not set back between the searches, so each line must be found at or after the
  // one before it. Other lines may stand between them; a missing or misplaced one runs the search
  // to the end of the log.
  qsizetype at = 0;
  for (const QString &line : expected) {
    while (at < m_log->LOG.size() && !m_log->LOG[at].endsWith(line))
      ++at;
    QVERIFY2(at < m_log->LOG.size(), qPrintable("missing or out of order: " + line));
  }

  // With the module file present its opening is logged instead.
  writeAll(QStringLiteral("Tesvar_Client_Admin.ini"), "Show_Wait=true\n");
  // Empties the log so that the line looked for next can only come from the second Init.
  m_log->Cleare();
  auto o2 = makeOptions();
  o2->Init();
  QVERIFY(logText().contains(QStringLiteral("] Открытите ini файла модуля: ")));
}

// The two switches are spelled differently: Show_Wait is on only for "true", Use_Proxy only for
// "True". Any other text, a trailing blank or another case of the key included, counts as off.
void tst_UApp_Options::initReadsBooleanSettingsExactly_data() {
  QTest::addColumn<QString>("showWait");
  QTest::addColumn<QString>("useProxy");
  QTest::addColumn<bool>("waitWin");
  QTest::addColumn<bool>("proxy");
  QTest::newRow("exact") << "Show_Wait=true"
                         << "Use_Proxy=True" << true << true;
  QTest::newRow("other case") << "Show_Wait=True"
                              << "Use_Proxy=true" << false << false;
  QTest::newRow("more after =") << "Show_Wait=true=1"
                                << "Use_Proxy=True " << false << false;
  QTest::newRow("key in lower case") << "show_wait=true"
                                     << "use_proxy=True" << false << false;
  QTest::newRow("absent") << ""
                          << "" << false << false;
}

void tst_UApp_Options::initReadsBooleanSettingsExactly() {
  QFETCH(QString, showWait);
  QFETCH(QString, useProxy);
  QFETCH(bool, waitWin);
  QFETCH(bool, proxy);
  writeAll(QStringLiteral("Tesvar_Client_Admin.ini"), showWait.toUtf8() + "\n");
  // The port is the same in all rows, so the Use_Proxy line is what decides the result. In the row
  // for absent keys the empty text becomes an empty line, which Init has to pass over.
  writeSystemFile({useProxy, QStringLiteral("ProxyPort=8080")});
  auto o = makeOptions();
  o->Init();
  QCOMPARE(o->Wait_win, waitWin);
  QCOMPARE(o->LocDB_Root.USE_PROXY, proxy);
  QCOMPARE(o->Show_Log, false);
}

void tst_UApp_Options::proxyPush_data() {
  QTest::addColumn<QStringList>("settings");
  QTest::addColumn<int>("type");
  QTest::addColumn<QString>("host");
  QTest::addColumn<int>("port");
  QTest::addColumn<QString>("logged");

  const QStringList account{QStringLiteral("ProxyServer=proxy.local"),
                            QStringLiteral("ProxyUser=") + scrambled(QStringLiteral("ivanov")),
                            QStringLiteral("ProxyPassw=") + scrambled(QStringLiteral("pp"))};
  QTest::newRow("proxy used") << account + QStringList{"Use_Proxy=True", "ProxyPort=3128"}
                              << int(QNetworkProxy::HttpProxy) << "proxy.local" << 3128
                              << " WebCLD_RestClient = Ok";
  // The account and the server are set but the switch is off: the client must end up with an
  // explicit "no proxy" and with none of those details in it.
  QTest::newRow("proxy not used") << account + QStringList{"Use_Proxy=False", "ProxyPort=3128"}
                                  << int(QNetworkProxy::NoProxy) << "" << 0 << "";
  // A proxy without a usable port is not applied in part. The text 31x8 is logged, and the client
  // goes without a proxy although the switch is on.
  QTest::newRow("port not a number")
      << account + QStringList{"Use_Proxy=True", "ProxyPort=31x8"} << int(QNetworkProxy::NoProxy)
      << "" << 0 << " Неверный порт прокси сервера: 31x8";
}

void tst_UApp_Options::proxyPush() {
  QFETCH(QStringList, settings);
  QFETCH(int, type);
  QFETCH(QString, host);
  QFETCH(int, port);
  QFETCH(QString, logged);
  writeSystemFile(settings);
  // Declared before the options object, which keeps a plain pointer to it. Locals are destroyed in
  // reverse order, so the client is still there when the object goes.
  QNetworkAccessManager web;
  // A proxy of the client's own that the settings replace.
  web.setProxy(QNetworkProxy(QNetworkProxy::Socks5Proxy, QStringLiteral("old"), 1080));
  auto o = makeOptions();
  // Has to be set before Init, which is where the proxy settings are pushed to the client.
  o->WebCLD_RestClient = &web;
  o->Init();
  QCOMPARE(int(web.proxy().type()), type);
  QCOMPARE(web.proxy().hostName(), host);
  QCOMPARE(int(web.proxy().port()), port);
  if (type == QNetworkProxy::HttpProxy) {
    QCOMPARE(web.proxy().user(), QStringLiteral("ivanov"));
    QCOMPARE(web.proxy().password(), QStringLiteral("pp"));
  }
  if (!logged.isEmpty())
    QVERIFY2(logText().contains(logged), qPrintable(logText()));
  if (type == QNetworkProxy::HttpProxy) {
    QVERIFY(logText().contains(QStringLiteral(" Use_Proxy = True")));
    QVERIFY(logText().contains(QStringLiteral(" PROXY_SERVER = proxy.local")));
    // The proxy lines are saved to the module's log file at once.
    QVERIFY(readAll(QStringLiteral("Tesvar_Client_Admin.log")).contains("WebCLD_RestClient"));
  }
}

// The identity file's own rules are pinned in tst_UClientIdentity; here, what Init makes of it.
void tst_UApp_Options::identity_data() {
  QTest::addColumn<QString>("fileText"); // "" = no file; "@json:" + text = enciphered JSON
  QTest::addColumn<bool>("withKey");
  QTest::addColumn<QString>("why");

  // Complete in every other respect, so the row shows that a missing password alone is enough to
  // refuse the identity.
  TJSON emptyPwd = identityJson();
  emptyPwd["PWD"] = "";
  QTest::newRow("valid") << "@json:" + Json::Dump(identityJson()) << true << "";
  QTest::newRow("no file") << "" << true << "Не найден файл идентификации клиента";
  // The identity is in order but the system file is empty. The reason given must be the missing
  // key, not a failure to decipher.
  QTest::newRow("no application key")
      << "@json:" + Json::Dump(identityJson()) << false << "Не задан ключ приложения";
  QTest::newRow("not enciphered") << "plain text, not base64!" << true
                                  << "Не удалось расшифровать файл идентификации клиента";
  QTest::newRow("empty password") << "@json:" + Json::Dump(emptyPwd) << true
                                  << "пустой пароль администратора";
}

void tst_UApp_Options::identity() {
  QFETCH(QString, fileText);
  QFETCH(bool, withKey);
  QFETCH(QString, why);
  writeSystemFile();
  // Overwrites the system file just written with an empty one, so the application key is gone
  // while the file itself still exists.
  if (!withKey)
    QVERIFY(TextFiles::SaveLines(AppSettings::SystemFileName, {}));
  // The marker is six characters long; what follows it is enciphered with the key of the system
  // file. Any other text is written as it stands, to serve as a damaged identity.
  if (fileText.startsWith(QStringLiteral("@json:")))
    writeIdentity(fileText.mid(6));
  else if (!fileText.isEmpty())
    writeAll(PClientIdentity::DefaultFileName(), fileText.toUtf8());

  auto o = makeOptions();
  const TOperationResult r = o->Init();
  if (why.isEmpty()) {
    QCOMPARE(r, rOk);
    QVERIFY(o->Can_run);
    QVERIFY(o->Act_Identity->IsAssigned());
    return;
  }
  QCOMPARE(r, rError);
  // A refused identity must leave nothing half loaded: no permission to run, no password in the
  // identity or in LocDB, no client id. Code that looks at just one of these then still sees the
  // failure.
  QVERIFY(!o->Can_run);
  QVERIFY(!o->Act_Identity->IsAssigned());
  QVERIFY(o->Act_Identity->PWD.isEmpty());
  QVERIFY(o->LocDB.USER_PASSW.isEmpty());
  QCOMPARE(o->Act_Client.ID, 0);
  QVERIFY2(logText().contains(why), qPrintable(logText()));
  // The log says why, never what the file held.
  QVERIFY(!logText().contains(QStringLiteral("VnFfdTNMYXdBZ0p2ayMjSw==")));
  QVERIFY(!logText().contains(kAdminPwd));
}

void tst_UApp_Options::identityReadableByOthersIsReported_data() {
  // Passed as a number and turned back into permissions in the test, which spares the flag type a
  // registration with the meta-type system.
  QTest::addColumn<int>("mode");
  QTest::addColumn<bool>("reported");
  QTest::newRow("owner only") << int(kOwnerRW) << false;
  QTest::newRow("owner read only") << int(QFileDevice::ReadOwner) << false;
  QTest::newRow("group may read") << int(kOwnerRW | QFileDevice::ReadGroup) << true;
  QTest::newRow("all may read") << int(kOwnerRW | QFileDevice::ReadGroup | QFileDevice::ReadOther)
                                << true;
}

// The identity file holds the administrator's password and the client's keys: start-up says so
// when others may read it, and still starts.
void tst_UApp_Options::identityReadableByOthersIsReported() {
  QFETCH(int, mode);
  QFETCH(bool, reported);
  writeSystemFile();
  writeIdentity(Json::Dump(identityJson()));
  // The mode is set last, after the file has been written, since it can be changed only on a file
  // that exists.
  QVERIFY(
      QFile::setPermissions(PClientIdentity::DefaultFileName(), QFileDevice::Permissions(mode)));
  auto o = makeOptions();
  QCOMPARE(o->Init(), rOk);
  const QString warning =
      QStringLiteral("Внимание: файл идентификации клиента доступен для чтения другим "
                     "пользователям: ") +
      QDir::current().filePath(PClientIdentity::DefaultFileName());
  // Compared with the expected value, so the row checks both ways: the warning with the full path
  // must be there for loose modes and must be missing for the owner's own.
  QCOMPARE(logText().contains(warning), reported);
}

void tst_UApp_Options::ftpStoreClientTakesItsSettings_data() {
  QTest::addColumn<QStringList>("settings");
  QTest::addColumn<QString>("account");
  QTest::addColumn<QString>("host");
  QTest::addColumn<int>("port");
  QTest::newRow("defaults") << QStringList{} << "Qhyx"
                            << "127.0.0.1" << 21;
  // There is one scrambled account setting and no separate password: the same decoded text serves
  // as login and as password.
  QTest::newRow("from the settings")
      << QStringList{QStringLiteral("FTP_Account=") + scrambled(QStringLiteral("store_user")),
                     "FTP_Host=files.local", "FTP_Port=2121"}
      << "store_user"
      << "files.local" << 2121;
  // Each bad value falls back by itself, the account to its default text and port 0 to 21. Only
  // the port is expected to be reported with its own message.
  QTest::newRow("undecodable account, bad port")
      << QStringList{"FTP_Account=plain", "FTP_Port=0"} << "Qhyx"
      << "127.0.0.1" << 21;
}

void tst_UApp_Options::ftpStoreClientTakesItsSettings() {
  QFETCH(QStringList, settings);
  QFETCH(QString, account);
  QFETCH(QString, host);
  QFETCH(int, port);
  // Made before the settings file is written, which separates the two makings: the constructor
  // works with the defaults, and Init replaces the client with one that follows the settings.
  auto o = makeOptions();
  // The constructor already hands over a client made with the defaults.
  QVERIFY(o->FTP);
  QCOMPARE(m_ftp.count, 1);
  QCOMPARE(m_ftp.user, QStringLiteral("Qhyx"));
  QCOMPARE(m_ftp.password, QStringLiteral("Qhyx"));
  QCOMPARE(m_ftp.host, QStringLiteral("127.0.0.1"));
  QCOMPARE(m_ftp.port, quint16(21));

  writeSystemFile(settings);
  o->Init();
  QVERIFY(o->FTP);
  // Two, because Init asks for a new client even when the settings change nothing, as in the row
  // of defaults.
  QCOMPARE(m_ftp.count, 2);
  QCOMPARE(m_ftp.user, account);
  QCOMPARE(m_ftp.password, account);
  QCOMPARE(m_ftp.host, host);
  QCOMPARE(int(m_ftp.port), port);
  QCOMPARE(o->FTP_LOGIN, account);
  QCOMPARE(o->FTP_PASSWORD, account);
  QCOMPARE(o->FTP_HOST, host);
  QCOMPARE(o->FTP_PORT, port);
  QCOMPARE(o->FTP->UserName(), account);
  QCOMPARE(o->FTP->Host(), host);
  QCOMPARE(int(o->FTP->Port()), port);
  QCOMPARE(o->Install().FTPStore.Login, account);
  QCOMPARE(int(o->Install().FTPStore.Port), port);
  // The list is searched for a whole element, so just the row with port 0 expects the message;
  // FTP_Port=2121 does not match.
  QCOMPARE(logText().contains(QStringLiteral("Неверный порт FTP сервера")),
           settings.contains("FTP_Port=0"));

  // Without a registered maker the object holds no client.
  SetFTPStoreClientMaker({});
  QVERIFY(!makeOptions()->FTP);
}

void tst_UApp_Options::secretsNeverReachTheLog() {
  writeSystemFile({QStringLiteral("Use_Proxy=True"), QStringLiteral("ProxyServer=p"),
                   QStringLiteral("ProxyPort=3128"),
                   QStringLiteral("ProxyUser=") + scrambled(QStringLiteral("proxy-account")),
                   QStringLiteral("ProxyPassw=") + scrambled(QStringLiteral("proxy-secret")),
                   QStringLiteral("Loc_DB_Passw=") + scrambled(QStringLiteral("root-secret")),
                   QStringLiteral("FTP_Account=") + scrambled(QStringLiteral("ftp-secret"))});
  writeIdentity(Json::Dump(identityJson()));
  QNetworkAccessManager web;
  auto o = makeOptions();
  o->WebCLD_RestClient = &web;
  QCOMPARE(o->Init(), rOk);
  // Shows that the account was really decoded and used. Without this, its absence from the log
  // would prove nothing, since it might never have been read.
  QCOMPARE(web.proxy().user(), QStringLiteral("proxy-account"));
  // The lines in memory and the saved file are searched together, because the proxy lines are
  // written to disk during Init.
  const QString text = logText() + QString::fromUtf8(readAll("Tesvar_Client_Admin.log"));
  // That a proxy is used is logged, not whose account it uses.
  QVERIFY(text.contains(QStringLiteral(" Use_Proxy = True")));
  for (const QString &secret : {QStringLiteral("proxy-account"), QStringLiteral("proxy-secret"),
                                QStringLiteral("root-secret"), QStringLiteral("ftp-secret"),
                                kAdminPwd, kAppKey, QStringLiteral("IUnOPi5bHKGRL1rxBJSodd==")})
    QVERIFY2(!text.contains(secret), qPrintable(secret));
}

void tst_UApp_Options::failedSaveIsReportedAndKeepsOldFile() {
  writeSystemFile();
  auto o = makeOptions();
  // Init runs before the folder is made, so it finds no module file and starts normally; the
  // obstacle affects just the later save.
  o->Init();
  // A folder stands where the module file should go: the write fails and says so.
  QVERIFY(QDir().mkdir(QStringLiteral("Tesvar_Client_Admin.ini")));
  o->SetIniVal(QStringLiteral("Show_Wait"), QStringLiteral("true"));
  QVERIFY(!o->SaveOptions());
  QVERIFY(logText().contains(QStringLiteral("Не удалось сохранить ini файл модуля: ")));

  // A successful write replaces the whole file; no temporary file is left beside it.
  const QByteArray before = readAll(AppSettings::SystemFileName);
  o->SetGIniVal(QStringLiteral("ODBC_Ver"), QStringLiteral("3.1"));
  QVERIFY(o->SaveGOptions());
  QCOMPARE(readAll(AppSettings::SystemFileName), before + "ODBC_Ver=3.1\n");
  // The one file is the system file. The folder made above is not counted, and an additional file
  // left by the save would raise the number to two.
  QCOMPARE(QDir::current().entryList(QDir::Files).size(), 1);
}

void tst_UApp_Options::windowPositions() {
  // The windows are read and placed by the window side.
  SetAppWindows(std::make_unique<TAppWindows>());
  auto o = makeOptions();
  TestWindow w;
  w.resize(300, 200);

  // Nothing saved: centred on the screen with the window's own size.
  const QSize screen = w.screen()->geometry().size();
  o->RestoreFormPos(&w);
  QCOMPARE(w.pos(), QPoint((screen.width() - 300) / 2, (screen.height() - 200) / 2));
  QCOMPARE(w.size(), QSize(300, 200));

  // Keys: class name, suffix, "_U_", the user number, the ending.
  w.move(40, 50);
  w.resize(320, 240);
  o->SaveFormPos(&w);
  // Changing the user number changes the keys, so the second save cannot overwrite the first. With
  // the suffix as well, the width goes under TestWindow_Grid_U_7_Width.
  o->User_ID = 7;
  w.resize(330, 250);
  o->SaveFormPos(&w, QStringLiteral("_Grid"));
  QCOMPARE(o->GetIniVal(QStringLiteral("TestWindow_U_0_Left")), QStringLiteral("40"));
  QCOMPARE(o->GetIniVal(QStringLiteral("TestWindow_U_0_Top")), QStringLiteral("50"));
  QCOMPARE(o->GetIniVal(QStringLiteral("TestWindow_U_0_Width")), QStringLiteral("320"));
  QCOMPARE(o->GetIniVal(QStringLiteral("TestWindow_U_0_Height")), QStringLiteral("240"));
  QCOMPARE(o->GetIniVal(QStringLiteral("TestWindow_Grid_U_7_Width")), QStringLiteral("330"));

  // Back to user 0 and without a suffix, so the values of the first save must return: 40, 50 and
  // 320 by 240, not the 330 by 250 of user 7. The window is moved away first, or the restore would
  // have nothing to do.
  o->User_ID = 0;
  w.move(0, 0);
  w.resize(100, 100);
  o->RestoreFormPos(&w);
  QCOMPARE(w.pos(), QPoint(40, 50));
  QCOMPARE(w.size(), QSize(320, 240));

  // A value that is not a whole number counts as absent: Left centres, Width stays.
  o->SetIniVal(QStringLiteral("TestWindow_U_0_Left"), QStringLiteral("4O"));
  o->SetIniVal(QStringLiteral("TestWindow_U_0_Width"), QStringLiteral(""));
  o->SetIniVal(QStringLiteral("TestWindow_U_0_Top"), QStringLiteral("-20"));
  w.resize(100, 100);
  o->RestoreFormPos(&w);
  // A place above the screen comes back onto it.
  QCOMPARE(w.pos(), QPoint((screen.width() - 100) / 2, w.screen()->availableGeometry().top()));
  QCOMPARE(w.size(), QSize(100, 240));

  QVERIFY(o->FormExist(&w));
  // Passing the options object itself gives the opposite case: an object that exists but is not a
  // window.
  QVERIFY(!o->FormExist(o.get()));

  // Base windows reach the same keys through the window-position store.
  IFormPositions *store = o.get();
  w.move(60, 70);
  store->SaveFormPos(&w, QStringLiteral("_Grid"));
  QCOMPARE(o->GetIniVal(QStringLiteral("TestWindow_Grid_U_0_Left")), QStringLiteral("60"));
  w.move(0, 0);
  store->RestoreFormPos(&w, QStringLiteral("_Grid"));
  QCOMPARE(w.pos(), QPoint(60, 70));
}

// A store registered by whoever made the object must not outlive it; another object's
// registration stays.
void tst_UApp_Options::formPositionStoreLeavesWithTheObject() {
  auto o = makeOptions();
  SetFormPositions(o.get());
  // Freeing the object has to withdraw its registration, since the registry keeps a plain pointer
  // that would be left dangling.
  o.reset();
  QVERIFY(!FormPositions());

  auto kept = makeOptions();
  SetFormPositions(kept.get());
  // A second object is made and freed while another one is registered. Its destructor must compare
  // before clearing, or it would take away a registration that is not its own.
  makeOptions().reset();
  QCOMPARE(FormPositions(), static_cast<IFormPositions *>(kept.get()));
  SetFormPositions(nullptr);
}

void tst_UApp_Options::dialogFacades_data() {
  QTest::addColumn<QString>("facade");
  QTest::addColumn<QString>("entry"); // what the user types; "<cancel>" = Cancel
  QTest::addColumn<QString>("result");
  QTest::addColumn<int>("opResult"); // GetText only

  QTest::newRow("date answered") << "date"
                                 << "29.02.2020"
                                 << "29.02.2020" << 0;
  QTest::newRow("date cancelled") << "date"
                                  << "<cancel>"
                                  << "05.03.2021" << 0;
  // With no date passed, the dialog starts from today, and cancelling gives that date back.
  QTest::newRow("date of today cancelled")
      << "today"
      << "<cancel>" << TextFormat::dateText(TextFormat::today()) << 0;
  QTest::newRow("text answered") << "text"
                                 << "  Новый объект "
                                 << "Новый объект" << int(rOk);
  // An empty answer is still an answer: the result is rOk with an empty text. Only cancelling
  // gives the starting text back.
  QTest::newRow("text answered empty") << "text"
                                       << ""
                                       << "" << int(rOk);
  // The starting text is passed with blanks around it and comes back trimmed, so a cancelled
  // dialog gives "Проект" together with rCancel.
  QTest::newRow("text cancelled") << "text"
                                  << "<cancel>"
                                  << "Проект" << int(rCancel);
  QTest::newRow("integer answered") << "integer"
                                    << "42"
                                    << "42" << 0;
  QTest::newRow("integer cancelled") << "integer"
                                     << "<cancel>"
                                     << "5" << 0;
}

void tst_UApp_Options::dialogFacades() {
  QFETCH(QString, facade);
  QFETCH(QString, entry);
  QFETCH(QString, result);
  QFETCH(int, opResult);
  auto o = makeOptions();
  SetAppWindows(std::make_unique<TAppWindows>());
  QWidget parent;
  parent.resize(640, 480);
  // Counted before the call, with the parent already made, so that the same number afterwards
  // means that the facade left no dialog behind.
  const int before = dialogsAlive(parent);

  const bool cancel = entry == QStringLiteral("<cancel>");
  const TPromptKind kind = facade == QStringLiteral("text")      ? TPromptKind::Text
                           : facade == QStringLiteral("integer") ? TPromptKind::Integer
                                                                 : TPromptKind::Date;
  const QString label = kind == TPromptKind::Date ? QStringLiteral("Дата:")
                        : kind == TPromptKind::Text ? QStringLiteral("Название объекта:")
                                                    : QStringLiteral("Количество листов:");
  PromptScript script;
  // Has to be set up before the facade is called, because the call does not return until its
  // dialog is closed. The last argument tells whether the scripted user confirms or cancels.
  script.expectText(kind, label, cancel ? QString() : entry, !cancel);

  QString got;
  if (facade == QStringLiteral("date")) {
    got = TextFormat::dateText(o->GetDate(&parent, dateOf(2021, 3, 5)));
  } else if (facade == QStringLiteral("today")) {
    got = TextFormat::dateText(o->GetDate(&parent));
  } else if (facade == QStringLiteral("text")) {
    // A mark that should never survive: it shows that GetText writes the result on cancelling as
    // well.
    got = QStringLiteral("unchanged");
    const TOperationResult r =
        o->GetText(&parent, QStringLiteral("Объект"), label, QStringLiteral(" Проект "), 300, got);
    QCOMPARE(int(r), opResult);
  } else {
    got = QString::number(o->GetInteger(&parent, QStringLiteral("Листы"), label, 5, 200));
  }
  // Without this check a facade that opened no dialog would pass the cancelled rows, since it
  // returns the same values.
  QVERIFY2(script.done(), qPrintable(script.report()));
  QCOMPARE(got, result);
  if (kind != TPromptKind::Date)
    QCOMPARE(script.seen().first().Caption,
             kind == TPromptKind::Text ? QStringLiteral("Объект") : QStringLiteral("Листы"));
  // Each facade frees its dialog.
  QCOMPARE(dialogsAlive(parent), before);
}

// Without registered windows no dialog opens: each facade gives what a cancelled dialog gives.
void tst_UApp_Options::facadesWithoutWindows() {
  // No window side is registered here; the cleanup after the test before has taken it away.
  auto o = makeOptions();
  QWidget parent;
  const int before = dialogsAlive(parent);
  const QStringList logBefore = m_log->LOG;
  PromptScript script; // no prompt is expected
  QCOMPARE(o->GetDate(&parent, dateOf(2021, 3, 5)), dateOf(2021, 3, 5));
  QCOMPARE(o->GetDate(&parent), TextFormat::today());
  // Another mark: the starting text is stored, trimmed, even when there is no dialog to show it.
  QString value = QStringLiteral("unchanged");
  QCOMPARE(o->GetText(&parent, QStringLiteral("Объект"), QStringLiteral("Название:"),
                      QStringLiteral(" Проект "), 300, value),
           rCancel);
  QCOMPARE(value, QStringLiteral("Проект"));
  QCOMPARE(o->GetInteger(&parent, QStringLiteral("Листы"), QStringLiteral("Количество:"), 5, 200),
           5);
  o->WaitWin_Start(&parent, true);
  o->WaitWin_SetMessage(QStringLiteral("Загрузка"), Qt::red);
  // Starting leaves no current wait window, so the message and the stop that follow find nothing
  // to work on and must do so quietly.
  QVERIFY(!o->Wait_win_Form);
  o->WaitWin_Stop();
  QVERIFY2(script.done(), qPrintable(script.report()));
  QCOMPARE(dialogsAlive(parent), before);
  QCOMPARE(m_log->LOG, logBefore);
}

// The wait facade drives the program's one wait window and never frees it.
void tst_UApp_Options::waitWindowFacade() {
  // Placed in the program-wide pointer, where the window side finds it. The test leaves the
  // freeing to cleanup, because the facade does not own the window.
  WaitWin = new TWaitWin();
  SetAppWindows(std::make_unique<TAppWindows>());
  auto o = makeOptions();
  QWidget parent;
  parent.resize(640, 480);

  o->WaitWin_Start(&parent, QStringLiteral("Загрузка таблиц")); // Show_Wait off: not shown
  // The window becomes the current one and takes text and parent even when the setting keeps it
  // hidden. The setting decides about showing it, not about using it.
  QCOMPARE(o->Wait_win_Form.data(), static_cast<QWidget *>(WaitWin));
  QVERIFY(!WaitWin->isVisible());
  QCOMPARE(WaitWin->lblInfo->text(), QStringLiteral("Загрузка таблиц"));
  QCOMPARE(WaitWin->ParForm.data(), &parent);

  o->Wait_win = true;
  o->WaitWin_Start(&parent);
  QVERIFY(WaitWin->isVisible());
  // Starting without a text clears the one from the run before, so an old message does not come up
  // again.
  QVERIFY(WaitWin->lblInfo->text().isEmpty());
  o->WaitWin_SetMessage(QStringLiteral("Ошибка"), Qt::red);
  QCOMPARE(WaitWin->lblInfo->text(), QStringLiteral("Ошибка"));
  QCOMPARE(WaitWin->lblInfo->palette().color(QPalette::WindowText), QColor(Qt::red));

  o->WaitWin_Stop();
  // Stopping only lets go of the window and hides it. The window itself stays, with its last text,
  // ready for the next start.
  QVERIFY(!o->Wait_win_Form);
  QVERIFY(WaitWin);
  QVERIFY(!WaitWin->isVisible());
  // Nothing current: the messages go nowhere.
  o->WaitWin_SetMessage(QStringLiteral("после"));
  QCOMPARE(WaitWin->lblInfo->text(), QStringLiteral("Ошибка"));
  QCOMPARE(QApplication::topLevelWidgets().count(WaitWin), 1);
}

void tst_UApp_Options::logWindowShownWhenAsked_data() {
  QTest::addColumn<QString>("showLog");
  QTest::addColumn<bool>("shown");
  QTest::newRow("Show_Log=true") << "Show_Log=true" << true;
  QTest::newRow("Show_Log=True") << "Show_Log=True" << false;
  QTest::newRow("absent") << "" << false;
}

// The log window is the one the program made and attached the log to; Show_Log shows it where
// it was left, and no second one appears.
void tst_UApp_Options::logWindowShownWhenAsked() {
  QFETCH(QString, showLog);
  QFETCH(bool, shown);
  // The position keys carry user number 0, the number in force during Init, and the class name of
  // the log window. Without them the window would be placed by the rules for unsaved positions.
  writeAll(QStringLiteral("Tesvar_Client_Admin.ini"),
           showLog.toUtf8() + "\nTLogStringsForm_U_0_Left=31\nTLogStringsForm_U_0_Top=32\n"
                              "TLogStringsForm_U_0_Width=401\nTLogStringsForm_U_0_Height=302\n");
  writeSystemFile();
  TLogStringsForm logForm;
  logForm.AttachLog(m_log.get());
  SetAppWindows(std::make_unique<TAppWindows>(&logForm));
  auto o = makeOptions();
  o->Init();
  QCOMPARE(o->Show_Log, shown);
  QCOMPARE(logForm.isVisible(), shown);
  // The window made here is among the top-level ones whether it is shown or not, so the right
  // count is one in every row.
  int logWindows = 0;
  for (QWidget *w : QApplication::topLevelWidgets())
    if (qobject_cast<TLogStringsForm *>(w))
      ++logWindows;
  QCOMPARE(logWindows, 1);
  if (shown) {
    QCOMPARE(logForm.pos(), QPoint(31, 32));
    QCOMPARE(logForm.size(), QSize(401, 302));
    QVERIFY(logForm.Memo->toPlainText().contains(QStringLiteral("Открытие ini файла системы")));
  }
  // Detached before the form goes out of scope: the log belongs to the fixture and lives until
  // cleanup, longer than the form.
  logForm.AttachLog(nullptr);
}

// The JSON readers decipher under the server day key of the identity Init loaded, and only while
// the object that loaded it lives.
void tst_UApp_Options::serverDayKeyFromTheIdentity() {
  QString cipher;
  QCOMPARE(RC4EncryptTextRC(QStringLiteral("Проектирование"), kServerDayKey, cipher), rOk);
  TJSON obj = TJSON::object();
  obj["NAME"] = cipher.toStdString();
  // Deciphers again at each call, under the key in force at that moment, and so shows when the key
  // comes and goes. A null value means that the text could not be deciphered.
  auto read = [&obj] {
    VString v;
    JsonToVStringDecrypted(obj, QStringLiteral("NAME"), v);
    return v;
  };

  writeSystemFile();
  // Without an identity the key is empty: nothing deciphers.
  {
    auto none = makeOptions();
    // Init fails for want of an identity but has still read the settings. It must not leave the
    // readers with a key.
    QCOMPARE(none->Init(), rError);
    QVERIFY(read().IsNull());
  }

  writeIdentity(Json::Dump(identityJson()));
  auto o = makeOptions();
  QVERIFY(read().IsNull()); // not before Init
  QCOMPARE(o->Init(), rOk);
  VString v = read();
  QVERIFY(!v.IsNull());
  QCOMPARE(v.VALUE, QStringLiteral("Проектирование"));

  // An object freed after another one was initialised leaves that one's key in place.
  auto older = std::move(o);
  // The move has emptied the pointer, so this assignment frees nothing: both objects are alive
  // until older is reset, and the later Init is the one whose key counts.
  o = makeOptions();
  QCOMPARE(o->Init(), rOk);
  older.reset();
  QCOMPARE(read().VALUE, QStringLiteral("Проектирование"));

  // Freed: the key goes with it.
  o.reset();
  QVERIFY(read().IsNull());
}

void tst_UApp_Options::privilegedUsersFromSystemFile_data() {
  // The column of numbers has to be filled with exactly this list type. An absent setting and an
  // empty one are told apart: the first keeps the built-in list, the second privileges nobody.
  QTest::addColumn<QStringList>("settings");
  QTest::addColumn<QList<int>>("ids");
  QTest::newRow("absent: the built-in list") << QStringList{} << DefaultPrivilegedUserIds();
  QTest::newRow("listed") << QStringList{"Privileged_Users=[7][112]"} << QList<int>{7, 112};
  // Just numbers in complete brackets count: x is no number, 10 has no brackets and 11 lacks the
  // closing one, so 9 is all that remains.
  QTest::newRow("items that are no id are skipped")
      << QStringList{"Privileged_Users=[x][9] 10 [11"} << QList<int>{9};
  QTest::newRow("present and empty: nobody") << QStringList{"Privileged_Users="} << QList<int>{};
  QTest::newRow("the key is exact")
      << QStringList{"privileged_users=[7]", "Privileged_Users =[8]"} << DefaultPrivilegedUserIds();
}

void tst_UApp_Options::privilegedUsersFromSystemFile() {
  QFETCH(QStringList, settings);
  QFETCH(QList<int>, ids);
  writeSystemFile(settings);
  // A list left from before is not what the installation says.
  SetPrivilegedUserIds({99});
  auto o = makeOptions();
  o->Init();
  QCOMPARE(PrivilegedUserIds(), ids);
  // CheckIdInList sets the flag that IsPrivilegedUser reads, so the two calls belong together in
  // this order. Number 99 stands for the list left from before and must be refused once Init has
  // run.
  for (int id : {7, 9, 53, 99}) {
    CheckIdInList(id);
    QCOMPARE(IsPrivilegedUser(), ids.contains(id));
  }
}

void tst_UApp_Options::machineIdentity_data() {
  using Nic = std::optional<TMachineInterface>;
  QTest::addColumn<Nic>("nic");
  QTest::addColumn<std::optional<quint32>>("volume");
  QTest::addColumn<QString>("ip");
  QTest::addColumn<QString>("mac");
  QTest::addColumn<QString>("vol");

  const QByteArray mac = QByteArray::fromHex("001a2b3c4d5e");
  // The volume number is written as eight hex digits in two halves, with leading zeros kept:
  // 0x0A0B0C0D gives 0A0B-0C0D. The address bytes come out in upper case joined by hyphens.
  QTest::newRow("interface with a hardware address")
      << Nic(TMachineInterface{QStringLiteral("192.168.10.7"), mac})
      << std::optional<quint32>(0x0A0B0C0D) << QStringLiteral("192.168.10.7")
      << QStringLiteral("00-1A-2B-3C-4D-5E") << QStringLiteral("0A0B-0C0D");
  // An interface without a hardware address gives a fixed text. The volume id steps in only when
  // there is no interface at all, as in the next row.
  QTest::newRow("interface without a hardware address")
      << Nic(TMachineInterface{QStringLiteral("10.8.0.2"), QByteArray()})
      << std::optional<quint32>(0xCAFE0001) << QStringLiteral("10.8.0.2")
      << QStringLiteral("mac not found") << QStringLiteral("CAFE-0001");
  QTest::newRow("no interface: the volume id stands in")
      << Nic() << std::optional<quint32>(0xDEADBEEF) << QString() << QStringLiteral("DEAD-BEEF")
      << QStringLiteral("DEAD-BEEF");
  QTest::newRow("no interface and no volume id")
      << Nic() << std::optional<quint32>() << QString() << QString() << QString();
}

void tst_UApp_Options::machineIdentity() {
  QFETCH(std::optional<TMachineInterface>, nic);
  QFETCH(std::optional<quint32>, volume);
  QFETCH(QString, ip);
  QFETCH(QString, mac);
  QFETCH(QString, vol);
  // Replaces the real computer's data for the whole process, so the results do not depend on where
  // the test runs. The registry takes over the object, and cleanup removes it.
  SetMachineIdentity(std::make_unique<TFixedMachineIdentity>(nic, volume));
  auto o = makeOptions();
  QCOMPARE(o->GetLocalIP(), ip);
  QCOMPARE(o->GetMACAddress(), mac);
  QCOMPARE(o->GetHDD_Vol_ID(), vol);
}

void tst_UApp_Options::ipAddrToName_data() {
  QTest::addColumn<QString>("address");
  QTest::addColumn<QString>("name");
  // The test machine's hosts file names the loopback address.
  QTest::newRow("loopback, upper case")
      << QStringLiteral("127.0.0.1") << QStringLiteral("LOCALHOST");
  // The argument has to be an address already. A host name is not resolved to itself but gives an
  // empty text, as do an IPv6 address and an empty argument.
  QTest::newRow("no address") << QStringLiteral("localhost") << QString();
  QTest::newRow("IPv6 is not looked up") << QStringLiteral("::1") << QString();
  QTest::newRow("empty") << QString() << QString();
}

void tst_UApp_Options::ipAddrToName() {
  QFETCH(QString, address);
  QFETCH(QString, name);
  auto o = makeOptions();
  QCOMPARE(o->IPAddrToName(address), name);
}

// A privilege counts only together with its brackets. That keeps [11] from passing for 1, which a
// search for the bare digits would allow.
void tst_UApp_Options::checkUserPerm_data() {
  QTest::addColumn<QString>("perms");
  QTest::addColumn<int>("id");
  QTest::addColumn<TOperationResult>("result");
  QTest::newRow("held") << QStringLiteral("[1][5][17]") << 5 << rOk;
  QTest::newRow("first") << QStringLiteral("[1][5][17]") << 1 << rOk;
  QTest::newRow("[11] does not hold [1]") << QStringLiteral("[11]") << 1 << rNo;
  QTest::newRow("[1] does not hold [11]") << QStringLiteral("[1]") << 11 << rNo;
  QTest::newRow("bare number is no privilege") << QStringLiteral("1,5") << 1 << rNo;
  QTest::newRow("largest id") << QStringLiteral("[255]") << 255 << rOk;
  QTest::newRow("zero") << QStringLiteral("[0]") << 0 << rOk;
  QTest::newRow("no privileges") << QString() << 1 << rNo;
}

void tst_UApp_Options::checkUserPerm() {
  QFETCH(QString, perms);
  QFETCH(int, id);
  QFETCH(TOperationResult, result);
  auto o = makeOptions();
  o->Act_User.PERM_Str = perms;
  // The number is narrowed to eight bits, so 255 is the largest that arrives unchanged; a larger
  // one in a row would wrap round to another id.
  QCOMPARE(o->CheckUserPerm(quint8(id)), result);
}

void tst_UApp_Options::decodeServerAnswer_data() {
  QTest::addColumn<QString>("answer");
  QTest::addColumn<QString>("text");
  QString cipher;
  QVERIFY(RC4EncryptTextRC(QStringLiteral("{\"APP_ID\":\"1\",\"MSG\":\"Версия актуальна\"}"),
                           kServerDayKey, cipher) == rOk);
  QTest::newRow("round trip") << cipher
                              << QStringLiteral("{\"APP_ID\":\"1\",\"MSG\":\"Версия актуальна\"}");
  QString other;
  // Enciphered correctly but with the application's key. The expected result is an empty text, so
  // a wrong key must be noticed and not turned into unreadable characters.
  QVERIFY(RC4EncryptTextRC(QStringLiteral("чужой ключ"), kAppKey, other) == rOk);
  QTest::newRow("another key") << other << QString();
  QTest::newRow("plain text") << QStringLiteral("Ошибка сервера") << QString();
  // Three characters are missing at the end. No readable part may be returned, since half an
  // answer could be taken for a whole one.
  QTest::newRow("cut short") << cipher.left(cipher.size() - 3) << QString();
  QTest::newRow("empty") << QString() << QString();
}

void tst_UApp_Options::decodeServerAnswer() {
  QFETCH(QString, answer);
  QFETCH(QString, text);
  writeSystemFile();
  // The object exists before there is an identity file, so the same answer can be tried without a
  // key and again after Init.
  auto o = makeOptions();
  // Before an identity is loaded there is no key: nothing deciphers.
  QCOMPARE(o->DecodeServerAnswer(answer), QString());
  writeIdentity(Json::Dump(identityJson()));
  QCOMPARE(o->Init(), rOk);
  QCOMPARE(o->DecodeServerAnswer(answer), text);
}

// The local-database and update members reach the service the start-up owner gave, with the
// caller's own objects and the service's result; without a service they fail and say which
// member found none, so a program that forgot to hand one over never reports success.
void tst_UApp_Options::servicesForwarded_data() {
  QTest::addColumn<QString>("member");
  QTest::addColumn<QString>("call"); // what the service saw; empty: no target to compare
  QTest::addColumn<bool>("givesTarget");
  QTest::newRow("connect as") << "Local_DB_ConnectAs"
                              << "ConnectAs Tesvar_Loc_Admin" << true;
  QTest::newRow("connect") << "Local_DB_Connect"
                           << "Connect" << false;
  QTest::newRow("connect root") << "Local_DB_Connect_root"
                                << "Connect_root" << false;
  QTest::newRow("exists") << "Local_DB_Exist"
                          << "Exist Tesvar_Local" << false;
  QTest::newRow("create") << "Local_DB_Create"
                          << "Create" << false;
  QTest::newRow("validate") << "Local_DB_Validate"
                            << "Validate" << true;
  QTest::newRow("validate table") << "Local_DB_Validate_Table"
                                  << "Validate_Table measure full" << true;
  QTest::newRow("calculation list migration") << "CL_all_v2"
                                              << "CL_all_v2" << false;
  QTest::newRow("component, message shown") << "AppVersionsValidate"
                                            << "AppVersionsValidate 7 shown" << true;
  // The second word selects the branch that leaves out the flag, and the expected text has no
  // "shown". It is cut off again before the member's name is looked for in the log.
  QTest::newRow("component, quietly") << "AppVersionsValidate quietly"
                                      << "AppVersionsValidate 7" << true;
  QTest::newRow("templates") << "TemplateVerValidate"
                             << "TemplateVerValidate" << false;
  QTest::newRow("template row") << "Verify_DB_Info"
                                << "Verify_DB_Info 7" << true;
}

void tst_UApp_Options::servicesForwarded() {
  QFETCH(QString, member);
  QFETCH(QString, call);
  QFETCH(bool, givesTarget);
  auto options = makeOptions();
  TLocDB account;
  account.USER_NAME = QStringLiteral("Tesvar_Loc_Admin");
  TMemTable states;
  TLocTable table;
  table.Table_Name = QStringLiteral("measure");
  PApp_Ver component;
  component.APP_ID = 7;
  // Filled by the lambda for those members that take an object, with the address of the local one.
  // The comparison at the end uses it.
  const void *target = nullptr;
  // Makes the one call that the row names. It is run without a service, with one and after its
  // removal, so the three results differ only by what was registered.
  auto run = [&]() -> TOperationResult {
    if (member == QLatin1String("Local_DB_ConnectAs")) {
      target = &account;
      return options->Local_DB_ConnectAs(account);
    }
    if (member == QLatin1String("Local_DB_Connect"))
      return options->Local_DB_Connect();
    if (member == QLatin1String("Local_DB_Connect_root"))
      return options->Local_DB_Connect_root();
    if (member == QLatin1String("Local_DB_Exist"))
      return options->Local_DB_Exist(QStringLiteral("Tesvar_Local"));
    if (member == QLatin1String("Local_DB_Create"))
      return options->Local_DB_Create();
    if (member == QLatin1String("Local_DB_Validate")) {
      target = &states;
      return options->Local_DB_Validate(states);
    }
    if (member == QLatin1String("Local_DB_Validate_Table")) {
      target = &table;
      return options->Local_DB_Validate_Table(states, table, true);
    }
    if (member == QLatin1String("CL_all_v2"))
      return options->CL_all_v2();
    if (member == QLatin1String("AppVersionsValidate")) {
      target = &component;
      return options->AppVersionsValidate(component, true);
    }
    if (member == QLatin1String("AppVersionsValidate quietly")) {
      target = &component;
      return options->AppVersionsValidate(component);
    }
    if (member == QLatin1String("TemplateVerValidate"))
      return options->TemplateVerValidate();
    if (member == QLatin1String("Verify_DB_Info")) {
      target = &component;
      return options->Verify_DB_Info(component);
    }
    // A misspelt member in the table ends the program here, so such a row cannot pass without
    // having called anything.
    qFatal("unknown member");
  };

  // No service handed over: a failure naming the member, never a success.
  QCOMPARE(run(), rError);
  // Keeps the part before the first blank, so "AppVersionsValidate quietly" becomes the name the
  // log is expected to hold.
  const QString memberName = member.section(QLatin1Char(' '), 0, 0);
  QVERIFY2(logText().contains(QStringLiteral("Служба не подключена, операция не выполнена: ") +
                              memberName),
           qPrintable(logText()));

  RecordingServices services;
  options->SetLocalDBMaintenance(&services);
  options->SetComponentUpdates(&services);
  // Two different answers in turn: a forwarding that returned a fixed result could match one of
  // them but not both.
  for (const TOperationResult answer : {rNoUpdates, rNotFound}) {
    services.answer = answer;
    QCOMPARE(run(), answer);
  }
  // Exactly two entries, both alike: the first run, without a service, reached nothing, and each
  // later run arrived once.
  QCOMPARE(services.calls, QStringList({call, call}));
  if (givesTarget)
    QCOMPARE(services.lastTarget, target);

  // Taken back: failing again, the service no longer called.
  options->SetLocalDBMaintenance(nullptr);
  options->SetComponentUpdates(nullptr);
  QCOMPARE(run(), rError);
  // Still the two calls from the loop, so the last run failed without reaching the former service.
  QCOMPARE(services.calls.size(), 2);
}

// The moc output is included below because classes with Q_OBJECT are defined in this source file
// itself. Without it their meta-objects would be missing when the program is linked.
TESVAR_TEST_MAIN(tst_UApp_Options)
#include "tst_UApp_Options.moc"
