// labels: db net gui
// Component and template updates against our web API server (HTTPS), the test FTP server and the
// private MariaDB server, fetching through the real download window offscreen: what an
// installed-component record and the file on disk decide (no record, a version newer on either
// side, equal, the record's MD5, a damaged or missing file, the two version weightings); a wrong
// file over HTTPS or an HTTP error fetched again over FTP; a file that never verifies (one try
// of each, the installed file and the record untouched); folders and names from the server that
// would leave the program's folder, as text or through links planted there; the size limit on
// both transports; document templates written base first whatever the server's
// order, repeated base rows replaced by one, rows whose version and MD5 agree left alone.
//
// The module's database name is fixed ("Tesvar_Local"): this program drops it and the module
// account before it starts and when it ends, and the net tests never run side by side.

#include "Form_DownloadProgress.h"
#include "JsonFacade.h"
#include "LocDBTestSupport.h"
#include "PromptScript.h"
#include "SettingsFile.h"
#include "TestFtp.h"
#include "TestWorkDir.h"
#include "UChild_List.h"
#include "UCiphers.h"
#include "UDownloadProgress.h"

#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>

using namespace WebApiTest;

namespace {
// Contents that differ from each file the tests expect to be installed, so reading them back
// proves an installed file was left alone and reading anything else proves it was replaced.
const QByteArray kOld = QByteArrayLiteral("the component as it was installed");

// Lets a test demand an exact number of log lines, where contains() could not tell one retry from
// two. The cast to int lets QCOMPARE set the result against plain int literals.
int count(const QString &text, const QString &fragment) {
  return int(text.count(fragment));
}
} // namespace

// A test sets the server's state through control, puts a record and a file in the working folder,
// clears the log, runs one check under a PromptScript, then compares the log, the request count,
// the disk and the saved settings with what they were before. That order matters: values taken as
// "before" must come after the preparation and ahead of the check.
class tst_UApp_Options_Updates : public QObject, LocDBTest::TLocalDbFixture {
  Q_OBJECT

  TestFtp::Server m_ftp;
  // Set once in initTestCase(). The server's URLs start with a slash, so they are appended to this
  // path without a separator.
  QString m_files; // the component files the server serves

  // Asks for the current directory at each call, so it agrees with relative names such as
  // AppSettings::SystemFileName, which the tests also open directly.
  QString workDir() const { return QDir::currentPath(); }

  // ---- the server's components ----
  TJSON components() { return control->State(QStringLiteral("components")); }
  // The result points into the caller's array, so the array has to outlive it and must not grow
  // meanwhile. Identifiers are compared as text because the number is turned into a string first;
  // an unknown id gives nullptr.
  TJSON *component(TJSON &all, int id) {
    for (TJSON &c : all)
      if (Json::MemberText(c, QStringLiteral("APP_ID")).value_or(QString()) == QString::number(id))
        return &c;
    return nullptr;
  }
  // Sends the whole collection, not a difference, so a caller that changes one entry must send the
  // others along. A failed check leaves this helper alone: the calling test goes on unless it asks
  // QTest::currentTestFailed().
  void putState(const QString &collection, const TJSON &value) {
    const TJSON answer = control->Request("POST", QStringLiteral("state/") + collection, value);
    const TJSON *ok = Json::Member(answer, QStringLiteral("ok"));
    QVERIFY2(ok && ok->is_boolean() && ok->get<bool>(), "the server did not take the state");
  }
  // Changes pairs of one component as the server publishes it.
  void changeComponent(int id, const QList<QPair<QString, QString>> &pairs) {
    // Read, change, write back: the full list is fetched first so that posting it keeps the
    // components that are not being changed.
    TJSON all = components();
    TJSON *c = component(all, id);
    QVERIFY(c);
    for (const auto &p : pairs)
      Json::SetPair(*c, p.first, p.second);
    putState(QStringLiteral("components"), all);
  }
  // An unknown component and a missing key both come back as an empty string, so a test that
  // relies on the value has to check that it is not empty.
  QString serverValue(int id, const QString &key) {
    TJSON all = components();
    const TJSON *c = component(all, id);
    return c ? Json::MemberText(*c, key).value_or(QString()) : QString();
  }
  QByteArray serverFile(const QString &url) { return TestFiles::readAll(m_files + url); }

  // File downloads the server answered over HTTPS so far.
  int httpDownloads() {
    // Counts entries in the server's own request log, including requests answered with an error or
    // a wrong file. FTP transfers do not pass through it, so a retry over FTP leaves the number as
    // it was. Tests compare it with an earlier reading, not with a fixed total.
    int n = 0;
    for (const TJSON &r : control->Requests())
      n += Json::MemberText(r, QStringLiteral("script")).value_or(QString()) ==
           QLatin1String("TesvarUpdate");
    return n;
  }

  // ---- installed-component records ----
  QString key() const { return options->Act_Identity->KEY_IDENT; }
  // Writes a record in the form the module reads back: a JSON object enciphered with both the key
  // identifier and the component's id, so it belongs to that id. The folder comes before the file
  // name in the parameters, the other way round from the JSON pairs.
  void putRecord(int id, const QString &version, const QString &md5, const QString &fp,
                 const QString &fn) {
    const QStringList v = version.split(QLatin1Char('.'));
    // Guards the indexing below: a version must have exactly three parts, as in "1.1.3".
    QCOMPARE(v.size(), 3);
    TJSON r = TJSON::object();
    Json::SetPair(r, QStringLiteral("MAJOR_VER"), v[0]);
    Json::SetPair(r, QStringLiteral("MINOR_VER"), v[1]);
    Json::SetPair(r, QStringLiteral("MICRO_VER"), v[2]);
    Json::SetPair(r, QStringLiteral("MD5"), md5);
    Json::SetPair(r, QStringLiteral("FN"), fn);
    Json::SetPair(r, QStringLiteral("FP"), fp);
    Json::SetPair(r, QStringLiteral("ID"), QString::number(id));
    // Set in memory and then saved, because savedRecord() and savedText() read the settings file
    // on disk and not the options object.
    options->SetGIniVal(QStringLiteral("APP_") + QString::number(id),
                        RowEncrypt(Json::Dump(r), key(), id));
    QVERIFY(options->SaveGOptions());
  }
  // The record as the system settings file on disk holds it; null when there is none.
  TJSON savedRecord(int id) {
    // Loads the file afresh instead of asking options, so a change that was made in memory but not
    // saved would show up as a failure.
    TSettingsFile f;
    f.Load(QDir(workDir()).filePath(AppSettings::SystemFileName));
    const auto value = f.Find(QStringLiteral("APP_") + QString::number(id));
    TJSON r;
    if (!value)
      return r;
    Json::ParseObject(RowDecrypt(*value, key(), id), r);
    return r;
  }
  // The stored text as it stands, still enciphered. Comparing it before and after a check covers
  // all fields of the record at once.
  QString savedText(int id) {
    TSettingsFile f;
    f.Load(QDir(workDir()).filePath(AppSettings::SystemFileName));
    return f.Value(QStringLiteral("APP_") + QString::number(id));
  }

  // Fills in the id alone; what is installed and what is current has to be found by the check
  // itself. showMsg asks for the message boxes of an interactive check.
  TOperationResult validate(int id, bool showMsg) {
    PApp_Ver ver;
    ver.APP_ID = id;
    return options->AppVersionsValidate(ver, showMsg);
  }

  // ---- the templates table ----
  bool templatesTableExists() {
    // The number of rows does not matter here: a query that fails is taken to mean that the table
    // has yet to be made.
    QSqlQuery q(admin());
    return q.exec(QStringLiteral("SELECT COUNT(*) FROM tesvar_local.templates")) && q.next();
  }
  // The module's database with its tables as the local database check makes them, the
  // templates table empty, the module account connected.
  void emptyTemplates() {
    // The database is made the first time a test needs it; later calls find the table and just
    // empty it. The early return is needed because a failed assertion inside createDatabase() ends
    // that function, not this one.
    if (!templatesTableExists()) {
      createDatabase();
      if (QTest::currentTestFailed())
        return;
    }
    adminExec(QStringLiteral("DELETE FROM tesvar_local.templates"));
    // Each test row has its own module, so the connection may be closed or belong to another
    // account. It is opened again unless it is both open and under the module account.
    if (options->Loc_Connection().userName() != QLatin1String("Tesvar_Loc_Admin") ||
        !options->Loc_Connection().isOpen())
      QCOMPARE(options->Local_DB_Connect(), rOk);
    // Drops what connecting has logged, so that the assertions on the log see the template check
    // alone.
    log->LOG.clear();
  }
  struct TRow {
    int id = 0;
    // Kept as QVariant because NULL and 0 mean different things here: DOC_ID is NULL in a base row
    // and 0 in a dependent one, and toInt() would give 0 for both.
    QVariant parentId, docId;
    int docVer = 0, type = 0;
    QString name, grp, info, tags, crc;
    QByteArray blob;
  };
  QList<TRow> templateRows() {
    // Reads through the administrator's connection, apart from the module's own. The order by ID
    // lets two readings be compared index by index. A failed query gives an empty list, so tests
    // that expect rows check the size before indexing.
    QSqlQuery q(admin());
    QList<TRow> rows;
    if (!q.exec(QStringLiteral("SELECT ID, PARENT_ID, DOC_ID, DOC_VER, NAME, TYPE, GRP, `BLOB`, "
                               "INFO, TAGS, CRC FROM tesvar_local.templates ORDER BY ID")))
      return rows;
    // The values follow the order of TRow's fields, not of the SELECT: TYPE (column 5) goes before
    // NAME (column 4), and BLOB (column 7) comes last. A field added to TRow or a column added to
    // the query means renumbering here.
    while (q.next())
      rows.append({q.value(0).toInt(), q.value(1), q.value(2), q.value(3).toInt(),
                   q.value(5).toInt(), q.value(4).toString(), q.value(6).toString(),
                   q.value(8).toString(), q.value(9).toString(), q.value(10).toString(),
                   q.value(7).toByteArray()});
    return rows;
  }
  // The rows of one kind: base (DOC_ID NULL) or dependent.
  QList<TRow> rowsOf(int type, bool base) {
    // Queries the table again at each call, so a list taken before a check keeps the old rows.
    // Rows stay in ID order.
    QList<TRow> out;
    for (const TRow &r : templateRows())
      if (r.type == type && r.docId.isNull() == base)
        out.append(r);
    return out;
  }
  // For runs that should raise no message box: the script has no expected buttons, and its report
  // goes into the failure text together with the log.
  TOperationResult validateTemplates() {
    PromptScript script;
    const TOperationResult r = options->TemplateVerValidate();
    // QVERIFY2 expands to a return without a value, which would not compile in a function that
    // returns a result; the lambda gives it a void function to leave. A failure is still recorded,
    // and the result is returned all the same.
    [&] { QVERIFY2(script.done(), qPrintable(script.report() + u'\n' + logText())); }();
    return r;
  }

  // The module as start-up builds it, with the update FTP server of the tests and the download
  // window the program body registers; more: further lines of the system settings.
  void enter(const QStringList &more = {}) {
    // Host and port are written in clear, user and password in the scrambled form. The additional
    // lines go after these four.
    Enter(QStringList{InstallSettings::KeyUpdateFTPHost + QLatin1Char('=') + m_ftp.account.Host,
                      InstallSettings::KeyUpdateFTPPort + QLatin1Char('=') +
                          QString::number(m_ftp.account.Port),
                      InstallSettings::KeyUpdateFTPUser + QLatin1Char('=') +
                          scrambled(m_ftp.account.User),
                      InstallSettings::KeyUpdateFTPPassw + QLatin1Char('=') +
                          scrambled(m_ftp.account.Password)} +
          more);
    // A failed Enter() has only returned from itself, and the next line uses options, so stop
    // here.
    if (QTest::currentTestFailed())
      return;
    // Comes after Enter(), since the maker is built from the installation settings that options
    // holds.
    SetDownloadProgressMaker(DownloadProgressMaker(options->Install()));
  }
  // Undoes enter() in reverse: the window goes first, then the maker built from
  // options->Install(), and the module last, so neither is left registered once Leave() has run.
  void leave() {
    FreeDownloadProgress();
    SetDownloadProgressMaker({});
    Leave();
  }

private slots:
  // If a check fails here, Qt Test runs none of the test functions, so they may rely on m_ftp and
  // m_files being filled in.
  void initTestCase() {
    Start(QStringLiteral("updates_admin"));
    QString why;
    QVERIFY2(TestFtp::server(&m_ftp, &why), qPrintable(why));
    // The folder comes from the environment because the tests read the served files directly, to
    // compare them byte for byte with what was installed.
    const QString data = qEnvironmentVariable("TESVAR_TEST_WEBAPI_DATA");
    QVERIFY2(!data.isEmpty(), "the web API server's data folder is not named");
    m_files = data + QStringLiteral("/files");
  }
  void cleanupTestCase() { Stop(); }
  // Qt Test calls init() and cleanup() around each data row, not once per function, and cleanup()
  // also after a failed row. A row can therefore change settings and files without tidying up the
  // module itself.
  void init() { enter(); }
  void cleanup() { leave(); }

  // What the record and the file on disk decide for component 1 (Bin/Tesvar.exe, 1.1.4 on the
  // server unless the row publishes another version).
  void recordAndFileDecide_data() {
    QTest::addColumn<QString>("serverVersion"); // "" as published
    QTest::addColumn<QString>("recordVersion"); // "" no record
    QTest::addColumn<QString>("recordMd5");     // "server", "lower" (its lower case), or a text
    QTest::addColumn<QString>("onDisk");        // "right", "damaged" or "missing"
    // Held as int and cast back in the test, so the result type need not be registered with Qt's
    // meta-type system to serve as a column.
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("logged");
    const QString server = QStringLiteral("server");
    const QString right = QStringLiteral("right");
    // With no record version, putRecord() is not called, so the "server" in the MD5 column has no
    // effect in this row and the next.
    QTest::newRow("no record") << ""
                               << "" << server << "missing" << int(rUpdated)
                               << "Загрузка файла с сервера /Bin/Tesvar.exe";
    // A correct file on disk is not enough: without a record the component is fetched again, and
    // the record is written.
    QTest::newRow("no record, file there")
        << ""
        << "" << server << right << int(rUpdated) << "Загрузка файла с сервера";
    QTest::newRow("newer on the server")
        << ""
        << "1.1.3" << server << right << int(rUpdated) << "Версии отличаются";
    // The check asks whether the versions differ, not which is greater: a local 1.2.0 is replaced
    // by the server's 1.1.4.
    QTest::newRow("newer locally")
        << ""
        << "1.2.0" << server << right << int(rUpdated) << "Версии отличаются";
    QTest::newRow("equal") << ""
                           << "1.1.4" << server << right << int(rNoUpdates)
                           << "Текущая версия: Тесвар 1.1.4";
    // The MD5 is compared without regard to letter case, so a record in lower case does not cause
    // a download.
    QTest::newRow("equal, MD5 in lower case")
        << ""
        << "1.1.4"
        << "lower" << right << int(rNoUpdates) << "Обновление не требуется";
    // The file itself is right here; the record's MD5 alone is enough to have it fetched again.
    QTest::newRow("record's MD5 differs")
        << ""
        << "1.1.4"
        << "0123456789ABCDEF0123456789ABCDEF" << right << int(rUpdated)
        << "Контрольная сумма файла [0123456789ABCDEF0123456789ABCDEF] не совпадает c эталоном";
    // Version and recorded MD5 both agree with the server, so the difference can be found only by
    // computing the sum of the file on disk.
    QTest::newRow("damaged on disk")
        << ""
        << "1.1.4" << server << "damaged" << int(rUpdated) << "Контрольная сумма файла [";
    QTest::newRow("missing on disk")
        << ""
        << "1.1.4" << server << "missing" << int(rUpdated) << "Файл не найден: ";
    // 1.2.3 and 1.1.103 are one number under the templates' weighting, not under this one.
    QTest::newRow("1.2.3 is 1002003, not 1.1.103")
        << "1.2.3"
        << "1.1.103" << server << right << int(rUpdated) << "Версии отличаются";
    // Pair to the row above. With these weights 1.1.103 gives 1000000 + 1000 + 103 = 1001103
    // against 1002003 for 1.2.3, so they differ; with the templates' weights both give 10203
    // (10000 + 200 + 3 and 10000 + 100 + 103). An equal version must still count as equal.
    QTest::newRow("1.2.3 equal") << "1.2.3"
                                 << "1.2.3" << server << right << int(rNoUpdates)
                                 << "Актуальная версия: Тесвар: v.1.2.3 [CRC = ";
  }
  void recordAndFileDecide() {
    QFETCH(QString, serverVersion);
    QFETCH(QString, recordVersion);
    QFETCH(QString, recordMd5);
    QFETCH(QString, onDisk);
    QFETCH(int, result);
    QFETCH(QString, logged);
    // Publishes just another version number: the file and its MD5 stay as they are, so the version
    // is what the check has to decide on.
    if (!serverVersion.isEmpty()) {
      const QStringList v = serverVersion.split(QLatin1Char('.'));
      changeComponent(1, {{QStringLiteral("MAJOR_VER"), v[0]},
                          {QStringLiteral("MINOR_VER"), v[1]},
                          {QStringLiteral("MICRO_VER"), v[2]}});
    }
    const QString crc = serverValue(1, QStringLiteral("CRC"));
    QVERIFY(!crc.isEmpty());
    const QByteArray published = serverFile(QStringLiteral("/Bin/Tesvar.exe"));
    const QString installed = QDir(workDir()).filePath(QStringLiteral("Bin/Tesvar.exe"));
    // "missing" writes nothing and relies on the working folder having no such file when the row
    // starts.
    if (onDisk == QLatin1String("right"))
      QVERIFY(TestFiles::writeAll(installed, published));
    else if (onDisk == QLatin1String("damaged"))
      QVERIFY(TestFiles::writeAll(installed, kOld));
    // "server" and "lower" are replaced by the published MD5, as it is or in lower case; anything
    // else is stored literally as a sum that does not match.
    if (!recordVersion.isEmpty())
      putRecord(1, recordVersion,
                recordMd5 == QLatin1String("server")  ? crc
                : recordMd5 == QLatin1String("lower") ? crc.toLower()
                                                      : recordMd5,
                QStringLiteral("Bin"), QStringLiteral("Tesvar.exe"));
    // Both readings are taken after putRecord(), so that the preparation is not mistaken for a
    // change made by the check.
    const QString recordBefore = savedText(1);
    const int downloadsBefore = httpDownloads();
    log->LOG.clear();

    PromptScript script;
    // With showMsg on, a box is expected only when there is nothing to do; an update is to finish
    // without one.
    if (result == rNoUpdates)
      script.expectButton(QStringLiteral("Обновление не требуется"), bOk);
    const TOperationResult r = validate(1, true);
    QVERIFY2(script.done(), qPrintable(script.report() + u'\n' + logText()));
    QVERIFY2(r == TOperationResult(result), qPrintable(logText()));
    QVERIFY2(logText().contains(logged), qPrintable(logText()));
    // Holds for both outcomes: after an update the published file has been put in place, and
    // without one it was there from the start.
    QCOMPARE(TestFiles::readAll(installed), published);
    if (result == rNoUpdates) {
      // No update means no request for the file and no change to the stored record.
      QCOMPARE(httpDownloads(), downloadsBefore);
      QCOMPARE(savedText(1), recordBefore);
      return;
    }
    // One request exactly: the file verified on the first transport, so there was no second try
    // over HTTPS.
    QCOMPARE(httpDownloads(), downloadsBefore + 1);
    QVERIFY(logText().contains(QStringLiteral("Обновление информации в ini файле")));
    // The record now claims what was installed, in its own order.
    const QString version = serverVersion.isEmpty() ? QStringLiteral("1.1.4") : serverVersion;
    const QStringList v = version.split(QLatin1Char('.'));
    // The pairs are added in the order the module writes them, because the comparison below is
    // between dumped texts and a different order would fail it.
    TJSON expected = TJSON::object();
    Json::SetPair(expected, QStringLiteral("MAJOR_VER"), v[0]);
    Json::SetPair(expected, QStringLiteral("MINOR_VER"), v[1]);
    Json::SetPair(expected, QStringLiteral("MICRO_VER"), v[2]);
    Json::SetPair(expected, QStringLiteral("MD5"), crc);
    Json::SetPair(expected, QStringLiteral("FN"), QStringLiteral("Tesvar.exe"));
    Json::SetPair(expected, QStringLiteral("FP"), QStringLiteral("Bin"));
    Json::SetPair(expected, QStringLiteral("ID"), QStringLiteral("1"));
    QCOMPARE(Json::Dump(savedRecord(1)), Json::Dump(expected));
    // Nothing but the file itself is left in its folder.
    QCOMPARE(QDir(QFileInfo(installed).absolutePath()).entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("Tesvar.exe")});
  }

  // A file that does not verify over HTTPS is fetched again over FTP.
  void secondTryOverFtp_data() {
    // "garble" spoils the file and needs no status; "result" answers with the HTTP status of the
    // next column. The logged text has to name the reason the first try failed.
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("logged");
    QTest::newRow("wrong MD5") << "garble"
                               << ""
                               << "контрольная сумма файла не совпадает";
    QTest::newRow("HTTP 404") << "result"
                              << "404"
                              << "404";
    QTest::newRow("HTTP 500") << "result"
                              << "500"
                              << "500";
  }
  void secondTryOverFtp() {
    QFETCH(QString, mode);
    QFETCH(QString, status);
    QFETCH(QString, logged);
    const QString installed = QDir(workDir()).filePath(QStringLiteral("Bin/Tesvar.exe"));
    // An old file and a 1.1.3 record make the update due, and the old contents show that the file
    // from the second try really replaced it.
    QVERIFY(TestFiles::writeAll(installed, kOld));
    putRecord(1, QStringLiteral("1.1.3"), serverValue(1, QStringLiteral("CRC")),
              QStringLiteral("Bin"), QStringLiteral("Tesvar.exe"));
    // Confined to the TesvarUpdate script, the one httpDownloads() counts, so the version request
    // before it is answered normally.
    QVERIFY(control->Fault(QStringLiteral("download"), mode, status,
                           QStringLiteral("<html>нет такого файла</html>"), 0, true,
                           QStringLiteral("TesvarUpdate")));
    const int downloadsBefore = httpDownloads();
    log->LOG.clear();
    PromptScript script;
    QCOMPARE(validate(1, false), rUpdated);
    QVERIFY2(script.done(), qPrintable(script.report()));
    // The one HTTPS request is the failed try. The retry appears in the log as number 2 but not
    // among the web requests, which shows that it went over FTP.
    QCOMPARE(httpDownloads(), downloadsBefore + 1);
    const QString text = logText();
    QVERIFY2(text.contains(QStringLiteral("Ошибка загрузки файла: ")) && text.contains(logged),
             qPrintable(text));
    QCOMPARE(count(text, QStringLiteral("Повторная загрузка № 2")), 1);
    QCOMPARE(TestFiles::readAll(installed), serverFile(QStringLiteral("/Bin/Tesvar.exe")));
    // The micro part of the published 1.1.4; the record held 3 before, so the record was rewritten
    // after the FTP try as well.
    QCOMPARE(Json::MemberText(savedRecord(1), QStringLiteral("MICRO_VER")).value_or(QString()),
             QStringLiteral("4"));
  }

  // A file whose MD5 never matches: one try over each transport, then the failure; what was
  // installed and recorded stays.
  void neverVerifies_data() {
    QTest::addColumn<bool>("recorded");
    QTest::newRow("no record") << false;
    QTest::newRow("older record") << true;
  }
  void neverVerifies() {
    QFETCH(bool, recorded);
    // Only the published sum is changed and the served file is not, so both transports deliver a
    // complete file that fails the comparison.
    changeComponent(1,
                    {{QStringLiteral("CRC"), QStringLiteral("00000000000000000000000000000000")}});
    const QString installed = QDir(workDir()).filePath(QStringLiteral("Bin/Tesvar.exe"));
    QVERIFY(TestFiles::writeAll(installed, kOld));
    // The record gives the true MD5 of the old file, so the older version is a plain reason to
    // update and the record is consistent in itself.
    if (recorded)
      putRecord(1, QStringLiteral("1.1.3"), FileMD5(installed), QStringLiteral("Bin"),
                QStringLiteral("Tesvar.exe"));
    const QString recordBefore = savedText(1);
    const int downloadsBefore = httpDownloads();
    log->LOG.clear();
    PromptScript script;
    QCOMPARE(validate(1, false), rError);
    QVERIFY2(script.done(), qPrintable(script.report()));
    const QString text = logText();
    // One HTTPS request, one line for try number 2 and two checksum lines together mean one
    // download per transport and then an end.
    QCOMPARE(httpDownloads(), downloadsBefore + 1);
    QCOMPARE(count(text, QStringLiteral("Повторная загрузка № 2")), 1);
    QCOMPARE(count(text, QStringLiteral("Контрольная сумма скаченного файла [")), 2);
    QVERIFY(text.contains(QStringLiteral("Не удалось скачать файл: /Bin/Tesvar.exe")));
    QVERIFY(!text.contains(QStringLiteral("Обновление информации в ini файле")));
    QCOMPARE(TestFiles::readAll(installed), kOld);
    QCOMPARE(savedText(1), recordBefore);
    // The failure neither creates a record where there was none nor drops an existing one.
    QCOMPARE(options->GetGIniPar(QStringLiteral("APP_1")).has_value(), recorded);
    // Hidden files are listed too, so a temporary file left beside the installed one would fail
    // this.
    QCOMPARE(QDir(QFileInfo(installed).absolutePath()).entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("Tesvar.exe")});
  }

  // Folders and names from the server land under the program's folder or are refused.
  void serverPaths_data() {
    QTest::addColumn<QString>("filePath");
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("placed"); // under the working folder; "" refused
    QTest::newRow("backslashes") << "Bin\\x64"
                                 << "Tesvar.exe"
                                 << "Bin/x64/Tesvar.exe";
    // An empty folder means the program's folder itself.
    QTest::newRow("no folder") << ""
                               << "Tesvar.exe"
                               << "Tesvar.exe";
    QTest::newRow("parent folder") << ".."
                                   << "Tesvar.exe"
                                   << "";
    // The first ".." takes back "Bin" and the second leaves the program's folder, so looking at
    // the start of the path is not enough.
    QTest::newRow("parent inside") << "Bin/../../out"
                                   << "Tesvar.exe"
                                   << "";
    // The same kind of escape written with backslashes; it has to be recognised after the
    // separators are made uniform, since backslashes are accepted in a good path.
    QTest::newRow("parent with backslashes") << "Bin\\..\\.."
                                             << "Tesvar.exe"
                                             << "";
    // The file name is checked as well as the folder: a good folder does not excuse a name that
    // climbs out of it.
    QTest::newRow("parent in the name") << "Bin"
                                        << "../../Tesvar.exe"
                                        << "";
    QTest::newRow("absolute folder") << "/tmp/tesvar-update-test"
                                     << "Tesvar.exe"
                                     << "";
    QTest::newRow("absolute name") << "Bin"
                                   << "/tmp/tesvar-update-test.exe"
                                   << "";
    QTest::newRow("drive letter") << "C:\\Tesvar\\Bin"
                                  << "Tesvar.exe"
                                  << "";
    QTest::newRow("no name") << "Bin"
                             << ""
                             << "";
  }
  void serverPaths() {
    QFETCH(QString, filePath);
    QFETCH(QString, fileName);
    QFETCH(QString, placed);
    changeComponent(
        1, {{QStringLiteral("FILE_PATH"), filePath}, {QStringLiteral("FILE_NAME"), fileName}});
    // Where the names would have led had they been taken as they stand.
    QString rel = filePath + QLatin1Char('/') + fileName;
    rel.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // For example "Bin/../../out" with "Tesvar.exe" becomes a path in "out" beside the working
    // folder, while a folder that starts with a slash is taken as absolute. With an empty name the
    // result is the "Bin" folder, so the check at the end also proves that no folder was made.
    const QString escaped = QDir::cleanPath(
        rel.startsWith(QLatin1Char('/')) ? rel : workDir() + QLatin1Char('/') + rel);
    const int downloadsBefore = httpDownloads();
    log->LOG.clear();
    PromptScript script;
    // A refused path raises a box even though the check runs with showMsg off.
    if (placed.isEmpty())
      script.expectButton(QStringLiteral("Ошибка проверки версий"), bClose);
    const TOperationResult r = validate(1, false);
    QVERIFY2(script.done(), qPrintable(script.report() + u'\n' + logText()));
    if (!placed.isEmpty()) {
      QCOMPARE(r, rUpdated);
      QCOMPARE(TestFiles::readAll(QDir(workDir()).filePath(placed)),
               serverFile(QStringLiteral("/Bin/Tesvar.exe")));
      // The record keeps the folder as the server sent it, backslashes included, although the file
      // was placed under "Bin/x64".
      QCOMPARE(Json::MemberText(savedRecord(1), QStringLiteral("FP")).value_or(QString()),
               filePath);
      return;
    }
    QCOMPARE(r, rError);
    QCOMPARE(script.seen().first().Text,
             QStringLiteral("Ошибка проверки версий \r\rПовторите попытку позже."));
    QVERIFY2(logText().contains(QStringLiteral("Error: EUpdateError::")), qPrintable(logText()));
    // The refusal comes before any transfer, so neither a request nor a record may appear.
    QCOMPARE(httpDownloads(), downloadsBefore);
    QVERIFY(!options->GetGIniPar(QStringLiteral("APP_1")));
    QVERIFY2(!QFileInfo::exists(escaped), qPrintable(escaped));
    // For the absolute folder the directory itself must not have been created, not just the file
    // in it.
    QVERIFY(!QFileInfo::exists(QStringLiteral("/tmp/tesvar-update-test")));
  }

  // Links planted in the program folder and at the file: a place they lead to outside the
  // program's folder is refused before anything is fetched, and nothing is written there; a
  // link that stays inside is followed.
  void linksInProgramFolder_data() {
    QTest::addColumn<QString>("link"); // "name>target": target "@out..." outside, else inside
    QTest::addColumn<QString>("filePath");
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("placed"); // under the working folder; "" refused
    QTest::newRow("folder link leading outside") << "plugins>@out"
                                                 << "plugins"
                                                 << "evil.so"
                                                 << "";
    // "plugins/new" does not exist yet, so the path as a whole cannot be resolved; the link above
    // it has to be noticed before the folder is made, or "new" would appear outside.
    QTest::newRow("folder to make under a link outside") << "plugins>@out"
                                                         << "plugins/new"
                                                         << "evil.so"
                                                         << "";
    // The folder "Bin" is real and the link hides in the file name, so the folder part of the name
    // has to be resolved as well.
    QTest::newRow("file name through a folder link") << "Bin/plugins>@out"
                                                     << "Bin"
                                                     << "plugins/evil.so"
                                                     << "";
    QTest::newRow("file is a link outside") << "Bin/Tesvar.exe>@out/victim"
                                            << "Bin"
                                            << "Tesvar.exe"
                                            << "";
    // A link standing in place of the file is refused even though its target is inside the
    // program's folder; it is a folder link, as in the last row, that may be followed.
    QTest::newRow("file is a link inside") << "Bin/Tesvar.exe>Tesvar.ini"
                                           << "Bin"
                                           << "Tesvar.exe"
                                           << "";
    QTest::newRow("folder link that stays inside") << "plugins>Real"
                                                   << "plugins"
                                                   << "Tesvar.exe"
                                                   << "Real/Tesvar.exe";
  }
  void linksInProgramFolder() {
    QFETCH(QString, link);
    QFETCH(QString, filePath);
    QFETCH(QString, fileName);
    QFETCH(QString, placed);
    // Lies outside the working folder and is removed with everything in it when the row ends.
    QTemporaryDir out;
    QVERIFY(out.isValid());
    QVERIFY(TestFiles::writeAll(out.filePath(QStringLiteral("victim")), kOld));
    QVERIFY(QDir(workDir()).mkpath(QStringLiteral("Real")));
    const QString name = QDir(workDir()).filePath(link.section(QLatin1Char('>'), 0, 0));
    QString target = link.section(QLatin1Char('>'), 1);
    // "@out/victim" loses its first four characters and becomes the temporary folder's path plus
    // "/victim"; a bare "@out" is that folder itself. Other targets are taken relative to the
    // working folder.
    target = target.startsWith(QLatin1String("@out")) ? out.path() + target.mid(4)
                                                      : QDir(workDir()).filePath(target);
    // QFile::link() does not create folders, so the parent of a link such as "Bin/plugins" must be
    // there first.
    QVERIFY(QDir().mkpath(QFileInfo(name).absolutePath()));
    QVERIFY(QFile::link(target, name));
    // Taken after the link is planted and before the check; the comparison at the end shows that a
    // refused update wrote nothing to the settings, through a link or otherwise.
    const QByteArray settingsBefore = TestFiles::readAll(AppSettings::SystemFileName);
    changeComponent(
        1, {{QStringLiteral("FILE_PATH"), filePath}, {QStringLiteral("FILE_NAME"), fileName}});
    const int downloadsBefore = httpDownloads();
    log->LOG.clear();
    PromptScript script;
    if (placed.isEmpty())
      script.expectButton(QStringLiteral("Ошибка проверки версий"), bClose);
    const TOperationResult r = validate(1, false);
    QVERIFY2(script.done(), qPrintable(script.report() + u'\n' + logText()));
    // The link is still the link it was.
    QCOMPARE(QFileInfo(name).symLinkTarget(), QFileInfo(target).absoluteFilePath());
    if (!placed.isEmpty()) {
      QCOMPARE(r, rUpdated);
      QCOMPARE(TestFiles::readAll(QDir(workDir()).filePath(placed)),
               serverFile(QStringLiteral("/Bin/Tesvar.exe")));
      return;
    }
    QCOMPARE(r, rError);
    QVERIFY2(logText().contains(QStringLiteral("Error: EUpdateError::")), qPrintable(logText()));
    QCOMPARE(httpDownloads(), downloadsBefore);
    QVERIFY(!options->GetGIniPar(QStringLiteral("APP_1")));
    // The outside folder must still hold just the file put there, which rules out new folders and
    // temporary files as well as the component.
    QCOMPARE(QDir(out.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("victim")});
    QCOMPARE(TestFiles::readAll(out.filePath(QStringLiteral("victim"))), kOld);
    QCOMPARE(TestFiles::readAll(AppSettings::SystemFileName), settingsBefore);
  }

  // Update_Max_File_MB bounds both transports: a file over it fails over HTTPS and again over
  // FTP, the installed file and its record stay, and no temporary file is left; a file at the
  // limit is installed.
  void sizeLimitOnBothTransports_data() {
    // The limit is inclusive: 1 MB is 1024 * 1024 = 1048576 bytes, which passes, while 1048577 is
    // refused.
    QTest::addColumn<int>("over"); // bytes beyond 1 MB
    QTest::newRow("one byte over 1 MB") << 1;
    QTest::newRow("exactly 1 MB") << 0;
  }
  void sizeLimitOnBothTransports() {
    QFETCH(int, over);
    // init() has already built the module without the limit, so it is taken down and built again
    // with the extra settings line. cleanup() then ends this second one.
    leave();
    enter({InstallSettings::KeyUpdateMaxFileMB + QStringLiteral("=1")});
    if (QTest::currentTestFailed())
      return;
    const QString url = QStringLiteral("/Bin/Large.bin");
    const QByteArray large(1024 * 1024 + over, 'L');
    QVERIFY(TestFiles::writeAll(m_files + url, large));
    // The FTP server may serve the same folder as the web server. Then one copy does for both, and
    // it is written and removed once.
    const bool sameRoot = QDir(m_ftp.root).canonicalPath() == QDir(m_files).canonicalPath();
    if (!sameRoot)
      QVERIFY(TestFiles::writeAll(m_ftp.root + url, large));
    // Runs on each way out, including an early return from a failed assertion, so the large file
    // does not stay in folders shared with the other tests.
    const auto removeLarge = qScopeGuard([&] {
      QFile::remove(m_files + url);
      if (!sameRoot)
        QFile::remove(m_ftp.root + url);
    });
    // The published sum is that of the large file, which leaves its size as the one reason to
    // refuse it. The component's folder and name are unchanged, so it would be installed as
    // Bin/Tesvar.exe.
    changeComponent(
        1, {{QStringLiteral("URL"), url}, {QStringLiteral("CRC"), FileMD5(m_files + url)}});
    const QString installed = QDir(workDir()).filePath(QStringLiteral("Bin/Tesvar.exe"));
    QVERIFY(TestFiles::writeAll(installed, kOld));
    putRecord(1, QStringLiteral("1.1.3"), FileMD5(installed), QStringLiteral("Bin"),
              QStringLiteral("Tesvar.exe"));
    const QString recordBefore = savedText(1);
    log->LOG.clear();
    PromptScript script;
    const TOperationResult r = validate(1, false);
    QVERIFY2(script.done(), qPrintable(script.report()));
    const QString text = logText();
    // Checked ahead of the branch because it holds for both outcomes: neither a refused nor an
    // installed download leaves a temporary file behind.
    QCOMPARE(QDir(QFileInfo(installed).absolutePath()).entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("Tesvar.exe")});
    if (over == 0) {
      QVERIFY2(r == rUpdated, qPrintable(text));
      QCOMPARE(TestFiles::readAll(installed), large);
      return;
    }
    QVERIFY2(r == rError, qPrintable(text));
    // Once for each transport: the size failure over HTTPS leads to the FTP try like any other
    // failure, and the limit applies there too.
    QCOMPARE(count(text, QStringLiteral("Ошибка загрузки файла: файл больше допустимого размера")),
             2);
    QCOMPARE(TestFiles::readAll(installed), kOld);
    QCOMPARE(savedText(1), recordBefore);
  }

  // When the current version cannot be learned, the check ends in an error before it touches the
  // disk; not even the component's folder may appear.
  void versionRequestFails() {
    QVERIFY(control->Fault(QStringLiteral("get_app_ver"), QStringLiteral("result"),
                           QStringLiteral("500")));
    PromptScript script;
    // The web client's own box, then the check's.
    script.expectButton(QString(), bOk)
        .expectButton(QStringLiteral("Ошибка проверки актуальности версий приложений."), bClose);
    QCOMPARE(validate(1, true), rError);
    QVERIFY2(script.done(), qPrintable(script.report()));
    QCOMPARE(script.seen().last().Text,
             QStringLiteral("Ошибка проверки актуальности версий приложений.\r\rПопробуйте "
                            "выполнить операцию позже. "));
    QVERIFY(logText().contains(
        QStringLiteral("Ошибка получения информации об актуальной версии с сервера: 1")));
    QVERIFY(!QFileInfo::exists(QDir(workDir()).filePath(QStringLiteral("Bin"))));
  }

  // Base and dependent templates, whichever the server lists first.
  void templatesBaseFirst_data() {
    // The ids in the order the server lists them. 101, 102 and 105 are base templates, 103 and 104
    // depend on a base row of their own type.
    QTest::addColumn<QString>("order");
    QTest::newRow("dependent listed first") << "103,101,104,102,105";
    QTest::newRow("base listed first") << "101,102,105,103,104";
  }
  void templatesBaseFirst() {
    QFETCH(QString, order);
    emptyTemplates();
    if (QTest::currentTestFailed())
      return;
    // The list is an array of ids as text, matching the way component ids are compared.
    TJSON list = TJSON::array();
    for (const QString &id : order.split(QLatin1Char(',')))
      Json::Append(list, id);
    putState(QStringLiteral("templates"), list);
    // Template 102 at 1.2.3: stored as 10203.
    changeComponent(102, {{QStringLiteral("MAJOR_VER"), QStringLiteral("1")},
                          {QStringLiteral("MINOR_VER"), QStringLiteral("2")},
                          {QStringLiteral("MICRO_VER"), QStringLiteral("3")}});

    QCOMPARE(validateTemplates(), rOk);
    QCOMPARE(templateRows().size(), 5);
    // Types 1 and 3 have a base and a dependent template each, type 8 a base one alone, which
    // makes up the five rows.
    const QList<TRow> base1 = rowsOf(1, true), base3 = rowsOf(3, true), base8 = rowsOf(8, true);
    const QList<TRow> dep1 = rowsOf(1, false), dep3 = rowsOf(3, false);
    QCOMPARE(base1.size(), 1);
    QCOMPARE(base3.size(), 1);
    QCOMPARE(base8.size(), 1);
    QCOMPARE(dep1.size(), 1);
    QCOMPARE(dep3.size(), 1);
    QVERIFY(rowsOf(8, false).isEmpty());
    QVERIFY(base1[0].parentId.isNull());
    QVERIFY(base3[0].parentId.isNull());
    QVERIFY(base8[0].parentId.isNull());
    QCOMPARE(dep1[0].docId.toInt(), 0);
    QCOMPARE(dep3[0].docId.toInt(), 0);
    QVERIFY(!dep1[0].parentId.isNull());
    // The dependent row must carry the id its base row got on insertion. That id is not known
    // until the base is written, hence base first, whichever order the server used.
    QCOMPARE(dep1[0].parentId.toInt(), base1[0].id);
    QCOMPARE(dep3[0].parentId.toInt(), base3[0].id);

    // Stored as major * 10000 + minor * 100 + micro: 20003 is 2.0.3, and 10001 further down is
    // 1.0.1.
    QCOMPARE(base1[0].docVer, 20003);
    QCOMPARE(base3[0].docVer, 10203);
    QCOMPARE(dep1[0].docVer, 10001);
    QCOMPARE(base1[0].name, QStringLiteral("Смета договорная"));
    QCOMPARE(base8[0].name, QStringLiteral("Экспорт сметы в Excel"));
    QCOMPARE(base8[0].grp, QStringLiteral("10"));
    QCOMPARE(dep1[0].grp, QStringLiteral("1"));
    QCOMPARE(dep1[0].info, QStringLiteral("Шапки и подписи договорной сметы"));
    // The tag list is stored as the server sends it: enciphered under the client key identifier,
    // or in clear for the template the server publishes so.
    TJSON tags;
    // Parsing succeeds only after decryption with key(), and the plain tag name must not be found
    // in the stored text; the type 3 row is the one kept in clear.
    QCOMPARE(Json::ParseArray(RC4DecryptText(dep1[0].tags, key()), tags), Json::ParseResult::Ok);
    QCOMPARE(tags.size(), size_t(6));
    QVERIFY(!dep1[0].tags.contains(QStringLiteral("$COL-ДОЛЖНОСТЬ")));
    QVERIFY(dep3[0].tags.startsWith(QStringLiteral("[{\"ID\":\"1\"")));
    QVERIFY(dep3[0].tags.contains(QStringLiteral("$COL-ДОЛЖНОСТЬ")));
    QCOMPARE(dep1[0].crc, serverValue(103, QStringLiteral("CRC")));
    QCOMPARE(dep1[0].blob, serverFile(QStringLiteral("/Templates/Dog_User.xlsx")));
    QCOMPARE(base3[0].blob, serverFile(QStringLiteral("/Templates/SSR_Main.xlsx")));
    QCOMPARE(base8[0].blob, serverFile(QStringLiteral("/Templates/Export_Main.xlsx")));
    // A template is fetched as a component too, so it also leaves an installed-component record,
    // here with the micro part of 1.2.3.
    QCOMPARE(Json::MemberText(savedRecord(102), QStringLiteral("MICRO_VER")).value_or(QString()),
             QStringLiteral("3"));
    QVERIFY(logText().contains(QStringLiteral("Проверка актуальности шаблона: [103]")));
  }

  void repeatedBaseRowsBecomeOne() {
    emptyTemplates();
    if (QTest::currentTestFailed())
      return;
    // Two base rows of the same type with a version and sum unlike the server's; the row ids are
    // left to the database.
    for (int i = 0; i < 2; ++i)
      adminExec(QStringLiteral("INSERT INTO tesvar_local.templates (PARENT_ID, DOC_ID, DOC_VER, "
                               "NAME, TYPE, CRC) VALUES (NULL, NULL, 1, 'старый', 1, 'X')"));
    const QList<TRow> before = rowsOf(1, true);
    QCOMPARE(before.size(), 2);
    QCOMPARE(validateTemplates(), rOk);
    QVERIFY(logText().contains(QStringLiteral("Шаблонов в базе данных: 2")));
    const QList<TRow> base1 = rowsOf(1, true);
    QCOMPARE(base1.size(), 1);
    // Neither old row is kept and updated: both go and a new one is inserted under a new id, to
    // which the dependent row must then point.
    QVERIFY(base1[0].id != before[0].id && base1[0].id != before[1].id);
    QCOMPARE(base1[0].docVer, 20003);
    QCOMPARE(rowsOf(1, false).first().parentId.toInt(), base1[0].id);
  }

  // A second check writes only the rows whose MD5 or version differ from the server's.
  void secondCheckTouchesOnlyChangedRows_data() {
    // A fragment for the SET clause, applied to the base row of type 3.
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("rewritten");
    QTest::newRow("name only") << "NAME = 'изменено'" << false;
    // As with component records, the case of the MD5 does not count as a difference.
    QTest::newRow("MD5 in lower case") << "CRC = LOWER(CRC)" << false;
    QTest::newRow("other MD5") << "CRC = 'ABC'" << true;
    QTest::newRow("other version") << "DOC_VER = DOC_VER + 1" << true;
  }
  void secondCheckTouchesOnlyChangedRows() {
    QFETCH(QString, change);
    QFETCH(bool, rewritten);
    emptyTemplates();
    if (QTest::currentTestFailed())
      return;
    // The first check fills the table and the files; what follows measures the second one against
    // that state.
    QCOMPARE(validateTemplates(), rOk);
    const QList<TRow> first = templateRows();
    QCOMPARE(first.size(), 5);
    const int hidden3 = rowsOf(3, true).first().id;
    // The altered name is a marker: it is not compared by the check, so it survives if the row is
    // left alone and turns back into the server's name if the row is rewritten.
    adminExec(QStringLiteral("UPDATE tesvar_local.templates SET ") + change +
              QStringLiteral(", NAME = 'изменено' WHERE ID = ") + QString::number(hidden3));
    const int downloadsBefore = httpDownloads();
    QCOMPARE(validateTemplates(), rOk);
    // The files on disk and their records agree with the server: nothing is fetched.
    QCOMPARE(httpDownloads(), downloadsBefore);
    const QList<TRow> second = templateRows();
    QCOMPARE(second.size(), 5);
    for (int i = 0; i < 5; ++i) {
      // The same ids show that a changed row is updated in place, unlike repeated base rows, which
      // are replaced.
      QCOMPARE(second[i].id, first[i].id);
      if (second[i].id != hidden3)
        QCOMPARE(second[i].name, first[i].name);
    }
    const TRow row = rowsOf(3, true).first();
    QCOMPARE(row.name,
             rewritten ? QStringLiteral("Смета для включения в ССР") : QStringLiteral("изменено"));
    if (rewritten) {
      QCOMPARE(row.crc, serverValue(102, QStringLiteral("CRC")));
      // Version 1.4.0 as the server publishes it: 10000 + 400 + 0.
      QCOMPARE(row.docVer, 10400);
    }
  }

  void templateFailuresWriteNoRows_data() {
    QTest::addColumn<QString>("fault");
    // The title of a box raised by the version check. The refused list raises the web client's own
    // box instead, which the test adds itself, and a template that fails to verify raises none.
    QTest::addColumn<QString>("box");
    QTest::newRow("list refused") << "list"
                                  << "";
    QTest::newRow("a template never verifies") << "crc"
                                               << "";
    QTest::newRow("a template's path leaves the folder") << "path"
                                                         << "Ошибка проверки версий";
  }
  void templateFailuresWriteNoRows() {
    QFETCH(QString, fault);
    QFETCH(QString, box);
    emptyTemplates();
    if (QTest::currentTestFailed())
      return;
    // Declared here and not through validateTemplates(), whose script expects no boxes. The
    // buttons must be queued before the check starts.
    PromptScript script;
    if (fault == QLatin1String("list")) {
      QVERIFY(control->Fault(QStringLiteral("get_doc_temlpates_list"), QStringLiteral("result"),
                             QStringLiteral("500")));
      script.expectButton(QString(), bOk);
    } else if (fault == QLatin1String("crc")) {
      // An MD5 is written with 32 hexadecimal digits, so "0" can match no file and both transports
      // fail.
      changeComponent(102, {{QStringLiteral("CRC"), QStringLiteral("0")}});
    } else {
      changeComponent(102, {{QStringLiteral("FILE_PATH"), QStringLiteral("../Templates")}});
    }
    if (!box.isEmpty())
      script.expectButton(box, bClose);
    // Whichever step fails, the whole check reports an error and logs the same closing line.
    QCOMPARE(options->TemplateVerValidate(), rError);
    QVERIFY2(script.done(), qPrintable(script.report() + u'\n' + logText()));
    QVERIFY(logText().contains(QStringLiteral("Ошибка получения списка шаблонов с сервера")));
    // In two of the cases template 102 alone is bad, and still no row of the other four is
    // written: the table is filled when all templates are at hand, or not at all.
    QVERIFY(templateRows().isEmpty());
  }
};

TESVAR_TEST_MAIN(tst_UApp_Options_Updates)
#include "tst_UApp_Options_Updates.moc"
