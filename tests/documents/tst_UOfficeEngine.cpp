// labels: office
// The resident office process and its faults: a missing program, an office killed under a call
// or stopped (the watchdog ends it), files that are no workbook, a template whose external link
// must not be fetched, two workbooks from one template at once, the restart after a number of
// workbooks, the user's own LibreOffice profile left alone, and the program's resident office.

#include "FlexXLS.h"
#include "TestWorkDir.h"
#include "UOfficeEngine.h"
#include "WorkbookTestSupport.h"

#include <QElapsedTimer>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <csignal>
#include <memory>

using namespace WorkbookTest;

class tst_UOfficeEngine : public QObject {
  Q_OBJECT
  QTemporaryDir m_dir;
  QString m_template;
  QByteArray m_oldHome;
  QStringList m_log;

  QString path(const QString &name) const { return m_dir.filePath(name); }
  std::unique_ptr<TOfficeEngine> engine(int timeoutSeconds = 60, int restartJobs = 200) {
    return std::make_unique<TOfficeEngine>(settings(timeoutSeconds, restartJobs),
                                           [this](const QString &line) { m_log << line; });
  }
  // A workbook of the template with A1 of its OUT sheet set.
  static void fill(TMyExcelFile &x, const QString &text) {
    x.ActivatePage(QStringLiteral("OUT"));
    x.SetValue(1, 1, text);
  }

private slots:
  void initTestCase() {
    QVERIFY(m_dir.isValid());
    // The office must never touch the user's own profile: the tests' home is a fresh folder
    // that must stay without one.
    m_oldHome = qgetenv("HOME");
    QVERIFY(QDir().mkpath(path(QStringLiteral("home"))));
    qputenv("HOME", path(QStringLiteral("home")).toLocal8Bit());
    m_template = path(QStringLiteral("markers.xlsx"));
    QVERIFY(make(QStringLiteral("markers"), m_template));
  }
  void cleanupTestCase() {
    const QStringList left = QDir(path(QStringLiteral("home")))
                                 .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    qputenv("HOME", m_oldHome);
    QVERIFY2(left.isEmpty(), qPrintable(left.join(u',')));
  }
  void init() { m_log.clear(); }

  // The program is missing: the first workbook fails to open, saying why.
  void programMissing() {
    TOfficeSettings s = settings();
    s.Program = path(QStringLiteral("no-office/soffice"));
    TOfficeEngine e(s, [this](const QString &line) { m_log << line; });
    TMyExcelFile x(e);
    try {
      x.Init(m_template);
      QFAIL("opened without an office");
    } catch (const EOfficeError &err) {
      QVERIFY2(err.Message().startsWith(TOfficeEngine::NotStartedText()),
               qPrintable(err.Message()));
    }
    QCOMPARE(e.ProcessId(), 0);
  }

  // Files that are no XLSX workbook fail to open; the office goes on working.
  void notAWorkbook_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("text") << QByteArray("это не книга\n1;2;3\n");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("zip of something else") << QByteArray("PK\x03\x04 broken archive", 19);
  }
  void notAWorkbook() {
    QFETCH(QByteArray, bytes);
    auto e = engine();
    const QString file = path(QStringLiteral("bad.xlsx"));
    QVERIFY(TestFiles::writeAll(file, bytes));
    {
      TMyExcelFile x(*e);
      QVERIFY_THROWS_EXCEPTION(EOfficeError, x.Init(file));
    }
    TMyExcelFile good(*e);
    good.Init(m_template);
    QCOMPARE(good.SheetCount(), 2);
    TMyExcelFile none(*e);
    QVERIFY_THROWS_EXCEPTION(EOfficeError, none.Init(path(QStringLiteral("missing.xlsx"))));
  }

  // A stopped office: the watchdog kills it once the timeout has passed, the call fails with
  // the message logged, the workbook is lost and the next one runs on a fresh process. The
  // timeout leaves room for the office's own start and opening on a loaded two-core machine
  // (3 s did not, now and then); the upper bound only says the call does not hang.
  void stoppedOffice() {
    auto e = engine(6);
    auto x = std::make_unique<TMyExcelFile>(*e);
    x->Init(m_template);
    const qint64 pid = e->ProcessId();
    QVERIFY(pid > 0);
    QCOMPARE(::kill(pid_t(pid), SIGSTOP), 0);
    QElapsedTimer t;
    t.start();
    try {
      fill(*x, QStringLiteral("x"));
      QFAIL("a stopped office answered");
    } catch (const EOfficeError &err) {
      QCOMPARE(err.Message(), TOfficeEngine::NotRespondingText());
    }
    QVERIFY2(t.elapsed() < 15000, qPrintable(QString::number(t.elapsed())));
    QVERIFY(t.elapsed() >= 5900);
    QVERIFY2(m_log.join(u'\n').contains(TOfficeEngine::NotRespondingText() +
                                        QStringLiteral(" (SetValue")),
             qPrintable(m_log.join(u'\n')));
    QVERIFY_THROWS_EXCEPTION(EOfficeError, x->GetValue(1, 1)); // lost with its office
    x.reset();
    TMyExcelFile next(*e);
    next.Init(m_template);
    QVERIFY(e->ProcessId() != pid);
    fill(next, QStringLiteral("снова"));
    QCOMPARE(next.GetValue(1, 1), QStringLiteral("снова"));
  }

  // The office killed while a call waits on it: the call ends at once with the same failure,
  // and the next workbook works.
  void killedDuringCall() {
    auto e = engine(30);
    auto x = std::make_unique<TMyExcelFile>(*e);
    x->Init(m_template);
    const qint64 pid = e->ProcessId();
    QCOMPARE(::kill(pid_t(pid), SIGSTOP), 0);
    QTimer::singleShot(300, [pid] { ::kill(pid_t(pid), SIGKILL); });
    QElapsedTimer t;
    t.start();
    QVERIFY_THROWS_EXCEPTION(EOfficeError, fill(*x, QStringLiteral("x")));
    // Far below the 30 s timeout: the death is seen, not waited out.
    QVERIFY2(t.elapsed() < 10000, qPrintable(QString::number(t.elapsed())));
    x.reset();
    TMyExcelFile next(*e);
    next.Init(m_template);
    fill(next, QStringLiteral("дальше"));
    QCOMPARE(next.GetValue(1, 1), QStringLiteral("дальше"));
  }

  // Two workbooks from one template at once: each its own, the template untouched.
  void twoFromOneTemplate() {
    auto e = engine();
    const QByteArray before = TestFiles::readAll(m_template);
    TMyExcelFile a(*e), b(*e);
    a.Init(m_template);
    b.Init(m_template);
    fill(a, QStringLiteral("первая"));
    fill(b, QStringLiteral("вторая"));
    a.SaveAs(path(QStringLiteral("a.xlsx")));
    b.SaveAs(path(QStringLiteral("b.xlsx")));
    QCOMPARE(
        text((*sheet(dump(path(QStringLiteral("a.xlsx"))), QStringLiteral("OUT")))["cells"]["A1"]),
        QStringLiteral("первая"));
    QCOMPARE(
        text((*sheet(dump(path(QStringLiteral("b.xlsx"))), QStringLiteral("OUT")))["cells"]["A1"]),
        QStringLiteral("вторая"));
    QCOMPARE(TestFiles::readAll(m_template), before);
    const QStringList locks =
        QDir(m_dir.path()).entryList({QStringLiteral(".~lock*")}, QDir::Hidden | QDir::Files);
    QVERIFY2(locks.isEmpty(), qPrintable(locks.join(u',')));
  }

  // After Office_Restart_Jobs workbooks the process is started afresh, but only once no
  // workbook is held.
  void restartAfterJobs() {
    auto e = engine(60, 2);
    qint64 first = 0;
    {
      TMyExcelFile a(*e);
      a.Init(m_template);
      first = e->ProcessId();
      TMyExcelFile b(*e);
      b.Init(m_template); // two held: no restart under them
      TMyExcelFile c(*e);
      c.Init(m_template);
      QCOMPARE(e->ProcessId(), first);
      fill(a, QStringLiteral("a"));
    }
    TMyExcelFile d(*e);
    d.Init(m_template);
    QVERIFY(e->ProcessId() != first);
    QVERIFY(e->ProcessId() > 0);
    fill(d, QStringLiteral("d"));
    QCOMPARE(d.GetValue(1, 1), QStringLiteral("d"));
  }

  // A template whose formula asks the web for data: nothing is fetched when it is opened,
  // saved and printed.
  void externalLinkNotFetched() {
    QTcpServer server;
    QVERIFY(server.listen(QHostAddress::LocalHost));
    int connections = 0;
    connect(&server, &QTcpServer::newConnection, this, [&] {
      while (QTcpSocket *s = server.nextPendingConnection()) {
        ++connections;
        s->close();
      }
    });
    const QString file = path(QStringLiteral("link.xlsx"));
    QVERIFY(make(QStringLiteral("link"), file,
                 {QStringLiteral("http://127.0.0.1:%1/data").arg(server.serverPort())}));
    auto e = engine();
    TMyExcelFile x(*e);
    x.Init(file);
    x.SaveAs(path(QStringLiteral("link-out.xlsx")));
    QVERIFY(x.SaveAsPDF(path(QStringLiteral("link.pdf"))));
    QCOMPARE(x.GetValue(2, 1), QStringLiteral("ссылка"));
    QTest::qWait(300);
    QCOMPARE(connections, 0);
  }

  // The program's resident office: one engine at every use, its process ended on demand (the
  // next use makes another); an installed engine takes its place until it is taken back.
  void residentOffice() {
    TOfficeEngine &first = ResidentOffice();
    QCOMPARE(&ResidentOffice(), &first);
    {
      TMyExcelFile x(first);
      x.Init(m_template);
    }
    const qint64 pid = first.ProcessId();
    QVERIFY(pid != 0);
    EndResidentOffice();
    QCOMPARE(::kill(pid_t(pid), 0), -1);
    auto mine = engine();
    SetResidentOffice(mine.get());
    QCOMPARE(&ResidentOffice(), mine.get());
    SetResidentOffice(nullptr);
    QVERIFY(&ResidentOffice() != mine.get());
    EndResidentOffice();
  }
};

TESVAR_TEST_GUILESS_MAIN(tst_UOfficeEngine)
#include "tst_UOfficeEngine.moc"
