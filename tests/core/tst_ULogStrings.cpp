// labels: unit gui
// The application log: exact line formats, the stopped state, the files it writes (appended
// to, yet always holding exactly the log's lines) and the log window it mirrors into.
#include "Form_LOG.h"
#include "TextFiles.h"
#include "ULogStrings.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTime>
#include <QtTest>

#include <sys/stat.h>

namespace {
QString today() {
  return QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy"));
}

QStringList fileLines(const QString &path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly))
    return {QStringLiteral("<cannot open %1>").arg(path)};
  QString text = QString::fromUtf8(f.readAll());
  if (!text.endsWith(QLatin1Char('\n')))
    return {QStringLiteral("<no final line break>")};
  text.chop(1);
  return text.split(QLatin1Char('\n'));
}
} // namespace

class tst_ULogStrings : public QObject {
  Q_OBJECT
  QTemporaryDir m_dir;
  QString m_oldCwd;

private slots:
  void init() {
    QVERIFY(m_dir.isValid());
    m_oldCwd = QDir::currentPath();
    QVERIFY(QDir::setCurrent(m_dir.path()));
  }
  void cleanup() {
    QDir::setCurrent(m_oldCwd);
    QLocale::setDefault(QLocale::c());
    QDir(m_dir.path()).removeRecursively();
    QDir().mkpath(m_dir.path());
  }

  void freshLogHoldsTheDateBlock() {
    PLogStrings log(QStringLiteral("Tesvar_Client_Admin"),
                    QStringLiteral("Tesvar_Client_Admin.log"));
    QVERIFY(log.Active);
    QCOMPARE(log.Path, QDir::currentPath());
    const QStringList expected{
        QString(), QStringLiteral("--------   ") + today() + QStringLiteral("   ----------"),
        QString()};
    QCOMPARE(log.LOG, expected);
    QVERIFY(log.Save());
    QCOMPARE(fileLines(QStringLiteral("Tesvar_Client_Admin.log")), expected);
  }

  void lineFormatsDoNotFollowTheLocale() {
    // Digits of another script would show up here if the time or date used the locale.
    QLocale::setDefault(QLocale(QLocale::Arabic, QLocale::Egypt));
    PLogStrings log(QStringLiteral("app"), QStringLiteral("app.log"));
    log.LOG.clear();
    const QTime before = QTime::currentTime();
    log.Addt(QStringLiteral("x"));
    const QTime after = QTime::currentTime();
    log.Add(QStringLiteral("  как есть  "));
    log.AddSep();
    log.AddDate();
    QCOMPARE(log.LOG.size(), 6);

    static const QRegularExpression stamp(
        QStringLiteral("^\\[(\\d\\d):(\\d\\d):(\\d\\d):(\\d\\d\\d)\\] x$"));
    const QRegularExpressionMatch m = stamp.match(log.LOG[0]);
    QVERIFY2(m.hasMatch(), qPrintable(log.LOG[0]));
    const QTime t(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt(),
                  m.captured(4).toInt());
    if (after >= before) // not across midnight
      QVERIFY(t >= before && t <= after);
    QCOMPARE(log.LOG[1], QStringLiteral("  как есть  "));
    QCOMPARE(log.LOG[2], QString());
    QCOMPARE(log.LOG.mid(3),
             (QStringList{QString(),
                          QStringLiteral("--------   ") + today() + QStringLiteral("   ----------"),
                          QString()}));
  }

  void addpRecordsNothing() {
    PLogStrings log(QStringLiteral("app"), QStringLiteral("app.log"));
    TLogStringsForm window;
    window.AttachLog(&log);
    const QStringList before = log.LOG;
    log.Addp(QStringLiteral("nothing"));
    QCOMPARE(log.LOG, before);
    QCOMPARE(window.Memo->toPlainText(), QString());
    QVERIFY(QDir::current().entryList(QDir::Files).isEmpty());
  }

  void stoppedLogChangesNothingButErrorStillWrites() {
    PLogStrings log(QStringLiteral("app"), QStringLiteral("app.log"));
    TLogStringsForm window;
    QPlainTextEdit &memo = *window.Memo;
    window.AttachLog(&log);
    log.Add(QStringLiteral("kept"));
    const QStringList before = log.LOG;
    log.Stop();
    QVERIFY(!log.Active);
    log.Add(QStringLiteral("a"));
    log.Addt(QStringLiteral("b"));
    log.AddDate();
    log.AddSep();
    log.Cleare();
    QCOMPARE(log.LOG, before);
    QCOMPARE(memo.toPlainText(), QStringLiteral("kept"));

    log.Error(QStringLiteral("failure"));
    QCOMPARE(log.LOG, before);
    QCOMPARE(fileLines(QDir(log.Path).filePath(QStringLiteral("Error_app.log"))), before);

    // Save and Show work while stopped.
    QVERIFY(log.Save(QStringLiteral("stopped.log")));
    QCOMPARE(fileLines(QStringLiteral("stopped.log")), before);
    log.Show();
    QCOMPARE(memo.toPlainText(), before.join(QLatin1Char('\n')));

    log.Start();
    log.Add(QStringLiteral("again"));
    QCOMPARE(log.LOG.last(), QStringLiteral("again"));
  }

  void errorAddsTheLineAndWritesIntoPathNotTheCurrentDirectory() {
    PLogStrings log(QStringLiteral("app"), QStringLiteral("app.log"));
    QVERIFY(QDir().mkdir(QStringLiteral("elsewhere")));
    QVERIFY(QDir::setCurrent(QStringLiteral("elsewhere")));
    log.Error(QStringLiteral("сбой"));
    QVERIFY(log.LOG.last().endsWith(QStringLiteral("] сбой")));
    QCOMPARE(fileLines(m_dir.filePath(QStringLiteral("Error_app.log"))), log.LOG);
    QVERIFY(!QFile::exists(QStringLiteral("Error_app.log")));

    // The bare Save takes the current directory at the time of saving.
    QVERIFY(log.Save());
    QCOMPARE(fileLines(QStringLiteral("app.log")), log.LOG);
    QVERIFY(!QFile::exists(m_dir.filePath(QStringLiteral("app.log"))));
  }

  void saveReplacesTheWholeFile() {
    PLogStrings log(QStringLiteral("app"), QStringLiteral("app.log"));
    QFile old(QStringLiteral("out.log"));
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write(QByteArray(10000, 'z'));
    old.close();
    QVERIFY(log.Save(QStringLiteral("out.log")));
    QCOMPARE(fileLines(QStringLiteral("out.log")), log.LOG);
    // Nothing is left beside it.
    QCOMPARE(QDir::current().entryList(QDir::Files), QStringList{QStringLiteral("out.log")});
  }

  void unwritableTargetFallsBackToLogErrorLog() {
    PLogStrings log(QStringLiteral("app"), QStringLiteral("app.log"));
    log.Add(QStringLiteral("line"));
    QVERIFY(QDir().mkdir(QStringLiteral("target.log")));
    QVERIFY(log.Save(QStringLiteral("target.log")));
    QVERIFY(QFileInfo(QStringLiteral("target.log")).isDir());
    QCOMPARE(fileLines(QStringLiteral("LogError.log")), log.LOG);

    // When the fallback cannot be written either, the caller learns it.
    QVERIFY(QFile::remove(QStringLiteral("LogError.log")));
    QVERIFY(QDir().mkdir(QStringLiteral("LogError.log")));
    QVERIFY(!log.Save(QStringLiteral("target.log")));
  }

  // The log names paths and servers: its files are the owner's alone under a umask that lets
  // others read, whichever way they are written (first save, append, the error file, the
  // fallback), and an older file that others could read is closed to them when rewritten.
  void filesAreTheOwnersOnly_data() {
    QTest::addColumn<QString>("way");
    QTest::newRow("new file") << "save";
    QTest::newRow("appended to") << "append";
    QTest::newRow("error file") << "error";
    QTest::newRow("fallback file") << "fallback";
    QTest::newRow("older file readable by all") << "older";
  }
  void filesAreTheOwnersOnly() {
    QFETCH(QString, way);
    const mode_t oldMask = ::umask(022);
    PLogStrings log(QStringLiteral("app"), QStringLiteral("app.log"));
    log.Add(QStringLiteral("сервер https://127.0.0.1:8443/"));
    QString file = QStringLiteral("app.log");
    bool saved = false;
    if (way == QLatin1String("save")) {
      saved = log.Save();
    } else if (way == QLatin1String("append")) {
      saved = log.Save();
      log.Add(QStringLiteral("next"));
      saved = saved && log.Save();
    } else if (way == QLatin1String("error")) {
      log.Error(QStringLiteral("сбой"));
      file = QStringLiteral("Error_app.log");
      saved = true;
    } else if (way == QLatin1String("fallback")) {
      saved = QDir().mkdir(QStringLiteral("app.log")) && log.Save();
      file = QStringLiteral("LogError.log");
    } else {
      QFile older(file);
      saved = older.open(QIODevice::WriteOnly) && older.write("old\n") == 4;
      older.close();
      saved = saved && QFileInfo(file).permissions().testFlag(QFileDevice::ReadOther) && log.Save();
    }
    ::umask(oldMask);
    QVERIFY(saved);
    QCOMPARE(fileLines(file), log.LOG);
    struct stat st;
    QCOMPARE(::stat(QFile::encodeName(file).constData(), &st), 0);
    QCOMPARE(st.st_mode & 0777, mode_t(0600));
  }

  void memoMirrorsAppendsAndShowReplacesIt() {
    PLogStrings log(QStringLiteral("app"), QStringLiteral("app.log"));
    TLogStringsForm window;
    QPlainTextEdit &memo = *window.Memo;
    window.AttachLog(&log);
    QCOMPARE(log.Sink(), static_cast<ILogSink *>(&window));
    log.Add(QStringLiteral("one"));
    log.Addt(QStringLiteral("two"));
    log.AddDate();
    QCOMPARE(memo.toPlainText().split(QLatin1Char('\n')), log.LOG.mid(3));

    log.Cleare();
    QVERIFY(log.LOG.isEmpty());
    QVERIFY(memo.toPlainText().startsWith(QStringLiteral("one")));
    log.Show();
    QCOMPARE(memo.toPlainText(), QString());

    log.Add(QStringLiteral("a"));
    log.Add(QStringLiteral("b"));
    memo.setPlainText(QStringLiteral("foreign text"));
    log.Show();
    QCOMPARE(memo.toPlainText(), QStringLiteral("a\nb"));
  }

  void windowThatGoesAwayIsDetached() {
    PLogStrings log(QStringLiteral("app"), QStringLiteral("app.log"));
    auto *window = new TLogStringsForm;
    window->AttachLog(&log);
    delete window;
    QCOMPARE(log.Sink(), nullptr);
    log.Add(QStringLiteral("still logged"));
    log.Show();
    QCOMPARE(log.LOG.last(), QStringLiteral("still logged"));
  }

  void logThatGoesAwayLeavesTheWindowDetached() {
    TLogStringsForm window;
    {
      PLogStrings log(QStringLiteral("app"), QStringLiteral("app.log"));
      window.AttachLog(&log);
      log.Add(QStringLiteral("shown"));
    }
    QCOMPARE(window.AttachedLog(), nullptr);
    window.AttachLog(nullptr); // nothing left to detach from
    QVERIFY(window.Memo->toPlainText().endsWith(QStringLiteral("shown")));
  }

  // Another window attached takes the lines; the first one keeps what it had.
  void secondWindowReplacesTheFirst() {
    PLogStrings log(QStringLiteral("app"), QStringLiteral("app.log"));
    TLogStringsForm first, second;
    first.AttachLog(&log);
    second.AttachLog(&log);
    log.Add(QStringLiteral("to the second"));
    QVERIFY(!first.Memo->toPlainText().contains(QStringLiteral("to the second")));
    QVERIFY(second.Memo->toPlainText().endsWith(QStringLiteral("to the second")));
    // The first window knows it is no longer attached, so it never reaches the log again (the
    // log may be freed before the window).
    QCOMPARE(first.AttachedLog(), nullptr);
    QCOMPARE(second.AttachedLog(), &log);
    first.AttachLog(nullptr);
    QCOMPARE(log.Sink(), static_cast<ILogSink *>(&second));
  }

  // Nothing queued runs in the middle of a log call, with or without a window.
  void loggingRunsNoPendingEvents() {
    PLogStrings log(QStringLiteral("app"), QStringLiteral("app.log"));
    TLogStringsForm window;
    window.AttachLog(&log);
    int ran = 0;
    QMetaObject::invokeMethod(
        this, [&ran] { ++ran; }, Qt::QueuedConnection);
    log.Add(QStringLiteral("a"));
    log.Addt(QStringLiteral("b"));
    log.AddDate();
    log.AddSep();
    log.Show();
    log.Error(QStringLiteral("c"));
    QCOMPARE(ran, 0);
    QCoreApplication::processEvents();
    QCOMPARE(ran, 1);
  }

  // However a file is reached (first save, appends, a cleared log, a file changed by someone
  // else or removed, lines changed in place), it holds exactly the log's lines afterwards.
  void savedFilesAlwaysHoldTheWholeLog() {
    PLogStrings log(QStringLiteral("app"), QStringLiteral("app.log"));
    const QString error = QDir(log.Path).filePath(QStringLiteral("Error_app.log"));
    for (int i = 0; i < 50; ++i) {
      log.Addt(QStringLiteral("поле %1 не прочитано").arg(i));
      QVERIFY(log.Save());
      QCOMPARE(fileLines(QStringLiteral("app.log")), log.LOG);
      if (i % 7 == 0) {
        log.Error(QStringLiteral("сбой %1").arg(i));
        QCOMPARE(fileLines(error), log.LOG);
      }
    }
    QCOMPARE(fileLines(error), log.LOG);

    log.Cleare();
    log.Add(QStringLiteral("после очистки"));
    QVERIFY(log.Save());
    QCOMPARE(fileLines(QStringLiteral("app.log")), log.LOG);

    // Someone else writes the file: the next save writes it whole again.
    QVERIFY(TextFiles::SaveLines(QStringLiteral("app.log"), {QStringLiteral("чужое")}));
    log.Add(QStringLiteral("дальше"));
    QVERIFY(log.Save());
    QCOMPARE(fileLines(QStringLiteral("app.log")), log.LOG);

    // The same lines of a log cut short in place (not through Cleare).
    log.LOG.removeLast();
    QVERIFY(log.Save());
    QCOMPARE(fileLines(QStringLiteral("app.log")), log.LOG);

    // Another line changed in place, the count kept.
    log.LOG.last() = QStringLiteral("заменено");
    QVERIFY(log.Save());
    QCOMPARE(fileLines(QStringLiteral("app.log")), log.LOG);

    // The file removed between two saves.
    QVERIFY(QFile::remove(QStringLiteral("app.log")));
    log.Add(QStringLiteral("снова"));
    QVERIFY(log.Save());
    QCOMPARE(fileLines(QStringLiteral("app.log")), log.LOG);

    log.Error(QStringLiteral("последний"));
    QCOMPARE(fileLines(error), log.LOG);
    QCoreApplication::processEvents(); // the queued sync
    QCOMPARE(fileLines(error), log.LOG);
  }

  // A second log writing the same file: each save still leaves that log's lines.
  void twoLogsOnOneFile() {
    PLogStrings a(QStringLiteral("a"), QStringLiteral("shared.log"));
    PLogStrings b(QStringLiteral("b"), QStringLiteral("shared.log"));
    a.Add(QStringLiteral("a1"));
    QVERIFY(a.Save());
    b.Add(QStringLiteral("b1"));
    b.Add(QStringLiteral("b2"));
    QVERIFY(b.Save());
    a.Add(QStringLiteral("a2"));
    QVERIFY(a.Save());
    QCOMPARE(fileLines(QStringLiteral("shared.log")), a.LOG);
  }

  void registeredLogUnregistersOnDestruction() {
    QCOMPARE(AppLog(), nullptr);
    {
      PLogStrings log(QStringLiteral("app"), QStringLiteral("app.log"));
      SetAppLog(&log);
      QCOMPARE(AppLog(), &log);
    }
    QCOMPARE(AppLog(), nullptr);
  }
};

TESVAR_TEST_MAIN(tst_ULogStrings)
#include "tst_ULogStrings.moc"
