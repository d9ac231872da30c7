// labels: office db
// A template edited in an office of its own: the workbook saved when it closes, the question
// asked every time and the template written back only on Yes (a real `templates` row), the
// write-back's failure, a file that is no workbook, an office that does not start, a fresh
// profile's restart, another workbook of the same office, an office that ends under the editor,
// an editor dropped with its workbook open, and the user's own profile left alone.

#include "FTemplates_Excel.h"
#include "OfficeDocDriver.h"
#include "PromptScript.h"
#include "TestDb.h"
#include "TestWorkDir.h"
#include "UOfficeEngine.h"
#include "UTemplateEditorHost.h"
#include "WorkbookTestSupport.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <memory>

using namespace WorkbookTest;

namespace {

// How long a wait on the office's own work (saving and copying at a close, ending) may last on a
// loaded two-core machine; each wait ends as soon as what it waits for holds.
constexpr int kOfficeWaitMs = 30000;

// The library's side as the editor sees it. Blobs go into a `templates` row of the scratch
// database when there is one (bound values, as the library writes them); Refuse makes SetBlob
// fail as the library's does for a file its engine cannot open.
class TTestHost : public TTemplateEditorHost {
public:
  QString Path;
  QSqlDatabase Db;
  bool Refuse = false;
  QStringList TempFiles;
  QStringList BlobFiles; // what SetBlob was handed
  bool Released = false;
  std::unique_ptr<TPExcel> Editor; // owned as the library owns its editors

  QString EditorPath() const override { return Path; }
  void AddTempFile(const QString &fileName) override { TempFiles << fileName; }
  bool SetBlob(const QString &fileName, int id) override {
    BlobFiles << fileName;
    if (Refuse)
      return false;
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
      return false;
    QSqlQuery q(Db);
    q.prepare(QStringLiteral("update templates set `BLOB` = ? where ID = ?"));
    q.addBindValue(f.readAll());
    q.addBindValue(id);
    return q.exec() && q.numRowsAffected() == 1;
  }
  void ReleaseEditor(TPExcel *editor) override {
    QVERIFY(editor == Editor.get());
    Released = true;
    Editor.reset();
  }
};

// The office processes this test program started and has not reaped, by their command names.
QStringList childOffices() {
  QStringList out;
  const QString self = QString::number(::getpid());
  QDirIterator it(QStringLiteral("/proc"), QDir::Dirs | QDir::NoDotAndDotDot);
  while (it.hasNext()) {
    const QString dir = it.next();
    QFile stat(dir + QStringLiteral("/stat"));
    if (!stat.open(QIODevice::ReadOnly))
      continue;
    const QString line = QString::fromUtf8(stat.readAll());
    const int close = line.lastIndexOf(u')');
    const QStringList rest = line.mid(close + 2).split(u' ');
    if (rest.size() > 1 && rest[1] == self && line.contains(QStringLiteral("soffice")))
      out << line.left(close + 1);
  }
  return out;
}

bool processGone(qint64 pid) {
  return pid > 0 && ::kill(pid_t(pid), 0) != 0;
}

} // namespace

class tst_FTemplates_Excel : public QObject {
  Q_OBJECT
  QTemporaryDir m_dir;
  QByteArray m_oldHome;
  TestDb::Scratch m_db;
  QString m_template;
  QByteArray m_templateBytes;
  int m_id = 0;
  std::unique_ptr<TTestHost> m_host;
  int m_file = 0;

  QString path(const QString &name) const { return m_dir.filePath(name); }

  // The library's working copy of the template, as it makes it for the editor.
  QString workingCopy() {
    const QString file =
        QDir(m_host->Path).filePath(QStringLiteral("~edittemplate%1.xlsx").arg(++m_file));
    if (!TestFiles::writeAll(file, m_templateBytes))
      return {};
    return file;
  }
  QByteArray storedBlob() {
    QSqlQuery q(m_db.db);
    q.prepare(QStringLiteral("select `BLOB` from templates where ID = ?"));
    q.addBindValue(m_id);
    if (!q.exec() || !q.next())
      return {};
    return q.value(0).toByteArray();
  }
  static QString firstCell(const QString &file) {
    const TJSON book = dump(file);
    if (!book.contains("sheets") || book["sheets"].empty())
      return QStringLiteral("<no workbook>");
    const TJSON &cells = book["sheets"][0]["cells"];
    return cells.contains("A1") ? text(cells["A1"]) : QString();
  }
  static QString blobFirstCell(const QByteArray &bytes, const QString &file) {
    if (!TestFiles::writeAll(file, bytes))
      return QStringLiteral("<not written>");
    return firstCell(file);
  }
  QStringList copiesLeft() const {
    return QDir(m_host->Path).entryList({QStringLiteral("~*_*.xlsx")}, QDir::Files);
  }
  // A stand-in office program: a shell script.
  QString standIn(const QString &name, const QString &body) {
    const QString file = path(name);
    if (!TestFiles::writeAll(file, ("#!/bin/sh\n" + body + "\n").toUtf8()))
      return {};
    QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return file;
  }
  static QString question(const QString &name) {
    return QStringLiteral("Обновить шаблон\r\"%1\"?").arg(name);
  }
  static QString failure(const QString &name) {
    return QStringLiteral("Не удалось обновить шаблон\r\"%1\"").arg(name);
  }

private slots:
  void initTestCase() {
    QVERIFY(m_dir.isValid());
    // The editor's office must never touch the user's own profile: the tests' home is a fresh
    // folder that must stay without one.
    m_oldHome = qgetenv("HOME");
    QVERIFY(QDir().mkpath(path(QStringLiteral("home"))));
    qputenv("HOME", path(QStringLiteral("home")).toLocal8Bit());
    m_template = path(QStringLiteral("template.xlsx"));
    QVERIFY(make(QStringLiteral("sheets"), m_template));
    m_templateBytes = TestFiles::readAll(m_template);
    QVERIFY(!m_templateBytes.isEmpty());
    QString error;
    QVERIFY2(m_db.Open(QStringLiteral("tpexcel"), &error), qPrintable(error));
    QSqlQuery q(m_db.db);
    QVERIFY2(q.exec(QStringLiteral(
                 "CREATE TABLE `templates` (`ID` INT NOT NULL AUTO_INCREMENT, `PARENT_ID` INT "
                 "NULL DEFAULT NULL, `DOC_ID` INT NULL DEFAULT NULL, `DOC_VER` INT NOT NULL "
                 "DEFAULT 0, `NAME` VARCHAR(255) NOT NULL DEFAULT '', `TYPE` INT NOT NULL DEFAULT "
                 "0, `GRP` VARCHAR(100) NOT NULL DEFAULT '', `BLOB` LONGBLOB, `INFO` LONGTEXT, "
                 "`TAGS` LONGTEXT, `CRC` VARCHAR(32) NOT NULL DEFAULT '', PRIMARY KEY (`ID`)) "
                 "ENGINE=InnoDB DEFAULT CHARSET=utf8mb4")),
             qPrintable(q.lastError().text()));
    q.prepare(
        QStringLiteral("insert into templates (DOC_ID, NAME, TYPE, `BLOB`) values (0, ?, 1, ?)"));
    q.addBindValue(QStringLiteral("Смета \"основная\""));
    q.addBindValue(m_templateBytes);
    QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
    m_id = q.lastInsertId().toInt();
  }
  void cleanupTestCase() {
    m_host.reset();
    m_db.Close();
    const QStringList offices = childOffices();
    const QStringList left = QDir(path(QStringLiteral("home")))
                                 .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    qputenv("HOME", m_oldHome);
    QVERIFY2(left.isEmpty(), qPrintable(left.join(u',')));
    QVERIFY2(offices.isEmpty(), qPrintable(offices.join(u',')));
  }
  void init() {
    m_host = std::make_unique<TTestHost>();
    m_host->Path = path(QStringLiteral("editor%1").arg(++m_file));
    QVERIFY(QDir().mkpath(m_host->Path));
    m_host->Db = m_db.db;
    QSqlQuery q(m_db.db);
    q.prepare(QStringLiteral("update templates set `BLOB` = ? where ID = ?"));
    q.addBindValue(m_templateBytes);
    q.addBindValue(m_id);
    QVERIFY(q.exec());
  }
  void cleanup() {
    m_host.reset();
    QTRY_VERIFY2(childOffices().isEmpty(), qPrintable(childOffices().join(u',')));
  }

  // The user closes the workbook, changed or not: it is saved in its own file, the question
  // comes every time, and only Yes writes the workbook into the template. The copy made for
  // the write-back is removed, the working file is left for the library to remove, and the
  // editor's office ends with it.
  // The window's close goes the office's own way, whose question about unsaved changes must
  // not come: the workbook is saved before it.
  void closeWorkbook_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("byWindow");
    const QString typed = QStringLiteral("изменено в офисе");
    QTest::newRow("changed, Yes") << typed << int(bYes) << false;
    QTest::newRow("changed, No") << typed << int(bNo) << false;
    QTest::newRow("unchanged, Yes") << QString() << int(bYes) << false;
    QTest::newRow("unchanged, No") << QString() << int(bNo) << false;
    QTest::newRow("window closed, changed, Yes") << typed << int(bYes) << true;
    QTest::newRow("window closed, changed, No") << typed << int(bNo) << true;
    QTest::newRow("window closed, unchanged, No") << QString() << int(bNo) << true;
  }
  void closeWorkbook() {
    QFETCH(QString, typed);
    QFETCH(int, answer);
    QFETCH(bool, byWindow);
    const QString name = QStringLiteral("Смета \"основная\"");
    const QString file = workingCopy();
    QVERIFY(!file.isEmpty());
    const QString before = firstCell(m_template);
    m_host->Editor = std::make_unique<TPExcel>(m_id, name, file, m_host.get(), settings());
    TOfficeEngine &office = m_host->Editor->Office();
    const qint64 pid = office.ProcessId();
    QVERIFY(pid > 0);
    QCOMPARE(OfficeDocDriver::Author(office, file), TPExcel::Author());
    if (!typed.isEmpty())
      OfficeDocDriver::SetCell(office, file, 0, 0, typed);
    PromptScript script;
    script.expectButton(question(name), answer);
    if (byWindow)
      OfficeDocDriver::CloseWindow(office, file);
    else
      OfficeDocDriver::Close(office, file);
    QTRY_VERIFY_WITH_TIMEOUT(m_host->Released, kOfficeWaitMs);
    QVERIFY2(script.done(), qPrintable(script.report()));
    const QString expected = typed.isEmpty() ? before : typed;
    QCOMPARE(firstCell(file), expected);
    QCOMPARE(m_host->TempFiles, QStringList{file});
    if (answer == bYes) {
      QCOMPARE(m_host->BlobFiles.size(), 1);
      QCOMPARE(blobFirstCell(storedBlob(), path(QStringLiteral("stored.xlsx"))), expected);
    } else {
      QVERIFY(m_host->BlobFiles.isEmpty());
      QCOMPARE(storedBlob(), m_templateBytes);
    }
    QVERIFY2(copiesLeft().isEmpty(), qPrintable(copiesLeft().join(u',')));
    QVERIFY(QFile::exists(file));
    QTRY_VERIFY_WITH_TIMEOUT(processGone(pid), kOfficeWaitMs);
  }

  // The close comes while the interface thread waits on a call to the same office, serving its
  // events: the question and the release wait for the call to end, and the editor's office is
  // not ended under it.
  void closedDuringCall() {
    const QString file = workingCopy();
    m_host->Editor =
        std::make_unique<TPExcel>(m_id, QStringLiteral("Т"), file, m_host.get(), settings());
    TOfficeEngine &office = m_host->Editor->Office();
    OfficeDocDriver::SetCell(office, file, 0, 0, QStringLiteral("во время вызова"));
    PromptScript script;
    script.expectButton(question(QStringLiteral("Т")), bYes);
    OfficeDocDriver::Close(office, file, 500);
    QVERIFY(!m_host->Released);
    QTRY_VERIFY_WITH_TIMEOUT(m_host->Released, kOfficeWaitMs);
    QVERIFY2(script.done(), qPrintable(script.report()));
    QCOMPARE(blobFirstCell(storedBlob(), path(QStringLiteral("stored.xlsx"))),
             QStringLiteral("во время вызова"));
  }

  // The write-back fails: the library refuses the file, or the copy could not be written (the
  // folder of copies cannot be made: a file stands in its way). The template stays as it was
  // and the box says so.
  void writeBackFails_data() {
    QTest::addColumn<bool>("refuse");
    QTest::addColumn<bool>("noCopyFolder");
    QTest::newRow("library refuses the file") << true << false;
    QTest::newRow("copy not written") << false << true;
  }
  void writeBackFails() {
    QFETCH(bool, refuse);
    QFETCH(bool, noCopyFolder);
    const QString name = QStringLiteral("Акт");
    const QString file = workingCopy();
    m_host->Refuse = refuse;
    if (noCopyFolder) {
      QVERIFY(TestFiles::writeAll(path(QStringLiteral("a-file")), "x"));
      m_host->Path = path(QStringLiteral("a-file/copies"));
    }
    m_host->Editor = std::make_unique<TPExcel>(m_id, name, file, m_host.get(), settings());
    TOfficeEngine &office = m_host->Editor->Office();
    OfficeDocDriver::SetCell(office, file, 0, 0, QStringLiteral("не попадет в шаблон"));
    PromptScript script;
    script.expectButton(question(name), bYes);
    script.expectButton(failure(name), bOk);
    OfficeDocDriver::Close(office, file);
    QTRY_VERIFY_WITH_TIMEOUT(m_host->Released, kOfficeWaitMs);
    QVERIFY2(script.done(), qPrintable(script.report()));
    QCOMPARE(m_host->BlobFiles.size(), 1);
    QCOMPARE(storedBlob(), m_templateBytes);
  }

  // The working file cannot be saved at the close (a folder took its name): the copy is made all
  // the same and the template gets the change.
  void workingFileNotSaved() {
    const QString file = workingCopy();
    m_host->Editor = std::make_unique<TPExcel>(m_id, QStringLiteral("Т"), file, m_host.get(),
                                               settings());
    TOfficeEngine &office = m_host->Editor->Office();
    OfficeDocDriver::SetCell(office, file, 0, 0, QStringLiteral("только в копии"));
    QVERIFY(QFile::remove(file));
    QVERIFY(QDir().mkpath(file + QStringLiteral("/x")));
    PromptScript script;
    script.expectButton(question(QStringLiteral("Т")), bYes);
    OfficeDocDriver::Close(office, file);
    QTRY_VERIFY_WITH_TIMEOUT(m_host->Released, kOfficeWaitMs);
    QVERIFY2(script.done(), qPrintable(script.report()));
    QVERIFY(QFileInfo(file).isDir());
    QCOMPARE(blobFirstCell(storedBlob(), path(QStringLiteral("stored.xlsx"))),
             QStringLiteral("только в копии"));
  }

  // A file the office cannot read as a workbook is refused when the editor starts: nothing
  // runs, nothing is asked or stored.
  void notAWorkbook_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("text") << QByteArray("это не книга\n1;2;3\n");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("broken archive") << QByteArray("PK\x03\x04 broken archive", 19);
  }
  void notAWorkbook() {
    QFETCH(QByteArray, bytes);
    const QString file = QDir(m_host->Path).filePath(QStringLiteral("~edittemplate0.xlsx"));
    QVERIFY(TestFiles::writeAll(file, bytes));
    PromptScript script;
    QVERIFY_THROWS_EXCEPTION(EOfficeError,
                             TPExcel(m_id, QStringLiteral("Т"), file, m_host.get(), settings()));
    QVERIFY(childOffices().isEmpty());
    QVERIFY(m_host->BlobFiles.isEmpty());
    QVERIFY2(script.done(), qPrintable(script.report()));
  }

  // The office cannot be started: the editor's creation fails saying so, nothing is left.
  void officeMissing_data() {
    QTest::addColumn<QString>("program");
    QTest::newRow("no such program") << QStringLiteral("no-office/soffice");
    QTest::newRow("ends at once") << QStringLiteral("fails");
    QTest::newRow("a folder") << QStringLiteral("home");
  }
  void officeMissing() {
    QFETCH(QString, program);
    TOfficeSettings s = settings();
    s.Program = program == QLatin1String("fails") ? standIn(program, QStringLiteral("exit 3"))
                                                  : path(program);
    const QString file = workingCopy();
    PromptScript script;
    try {
      TPExcel editor(m_id, QStringLiteral("Т"), file, m_host.get(), s);
      QFAIL("an editor without an office");
    } catch (const EOfficeError &e) {
      QVERIFY2(e.Message().startsWith(TOfficeEngine::NotStartedText()), qPrintable(e.Message()));
    }
    QVERIFY(childOffices().isEmpty());
    QVERIFY(m_host->TempFiles.isEmpty());
    QVERIFY2(script.done(), qPrintable(script.report()));
  }

  // The first start on a fresh profile ends with 81 and asks to be started again: the editor
  // opens its workbook in the second start and goes on until the workbook closes.
  void freshProfileRestart() {
    const QString marker = path(QStringLiteral("restarted-once"));
    TOfficeSettings s = settings();
    s.Program = standIn(QStringLiteral("office81"),
                        QStringLiteral("if [ ! -e '%1' ]; then touch '%1'; exit 81; fi\n"
                                       "exec /usr/lib/libreoffice/program/soffice.bin \"$@\"")
                            .arg(marker));
    const QString file = workingCopy();
    m_host->Editor = std::make_unique<TPExcel>(m_id, QStringLiteral("Т"), file, m_host.get(), s);
    QVERIFY(QFile::exists(marker));
    QTest::qWait(1500); // the editor's look at its office comes round more than once
    QVERIFY(!m_host->Released);
    QVERIFY(OfficeDocDriver::IsOpen(m_host->Editor->Office(), file));
    PromptScript script;
    script.expectButton(question(QStringLiteral("Т")), bNo);
    OfficeDocDriver::Close(m_host->Editor->Office(), file);
    QTRY_VERIFY_WITH_TIMEOUT(m_host->Released, kOfficeWaitMs);
    QVERIFY2(script.done(), qPrintable(script.report()));
  }

  // Another workbook the user opens in the editor's office closes without a question; the
  // template's workbook is still the one that counts.
  void otherWorkbookClosed() {
    const QString file = workingCopy();
    const QString other = path(QStringLiteral("other.xlsx"));
    QVERIFY(TestFiles::writeAll(other, m_templateBytes));
    m_host->Editor =
        std::make_unique<TPExcel>(m_id, QStringLiteral("Т"), file, m_host.get(), settings());
    TOfficeEngine &office = m_host->Editor->Office();
    {
      PromptScript none;
      OfficeDocDriver::Open(office, other);
      OfficeDocDriver::SetCell(office, other, 0, 0, QStringLiteral("чужая"));
      OfficeDocDriver::Close(office, other);
      QTest::qWait(300);
      QVERIFY2(none.done(), qPrintable(none.report()));
    }
    QVERIFY(!m_host->Released);
    QVERIFY(!m_host->Editor->Closed());
    PromptScript script;
    script.expectButton(question(QStringLiteral("Т")), bYes);
    OfficeDocDriver::Close(office, file);
    QTRY_VERIFY_WITH_TIMEOUT(m_host->Released, kOfficeWaitMs);
    QVERIFY2(script.done(), qPrintable(script.report()));
    QCOMPARE(m_host->BlobFiles.size(), 1);
  }

  // The office ends under the editor (a crash): the editor lets itself go without a question
  // and without touching the template.
  void officeEndsUnderEditor() {
    const QString file = workingCopy();
    m_host->Editor =
        std::make_unique<TPExcel>(m_id, QStringLiteral("Т"), file, m_host.get(), settings());
    const qint64 pid = m_host->Editor->Office().ProcessId();
    PromptScript none;
    QCOMPARE(::kill(pid_t(pid), SIGKILL), 0);
    QTRY_VERIFY_WITH_TIMEOUT(m_host->Released, kOfficeWaitMs);
    QVERIFY2(none.done(), qPrintable(none.report()));
    QVERIFY(m_host->BlobFiles.isEmpty());
    QCOMPARE(m_host->TempFiles, QStringList{file});
    QCOMPARE(storedBlob(), m_templateBytes);
  }

  // An editor dropped while its workbook is open (the library's last resort): its office ends
  // at once, without a question and without a write-back.
  void droppedWithWorkbookOpen() {
    const QString file = workingCopy();
    m_host->Editor =
        std::make_unique<TPExcel>(m_id, QStringLiteral("Т"), file, m_host.get(), settings());
    OfficeDocDriver::SetCell(m_host->Editor->Office(), file, 0, 0, QStringLiteral("брошено"));
    const qint64 pid = m_host->Editor->Office().ProcessId();
    PromptScript none;
    QElapsedTimer t;
    t.start();
    m_host->Editor.reset();
    QVERIFY2(t.elapsed() < kOfficeWaitMs, qPrintable(QString::number(t.elapsed())));
    QVERIFY(processGone(pid));
    QTest::qWait(200);
    QVERIFY2(none.done(), qPrintable(none.report()));
    QVERIFY(m_host->BlobFiles.isEmpty());
    QCOMPARE(storedBlob(), m_templateBytes);
  }
};

TESVAR_TEST_GUILESS_MAIN(tst_FTemplates_Excel)
#include "tst_FTemplates_Excel.moc"
