// labels: unit
// The application log: exact line formats, the stopped state, the files it writes and the memo
// it mirrors into.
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

class TestULogStrings : public QObject {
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
    QPlainTextEdit memo;
    log.Vis = &memo;
    const QStringList before = log.LOG;
    log.Addp(QStringLiteral("nothing"));
    QCOMPARE(log.LOG, before);
    QCOMPARE(memo.toPlainText(), QString());
    QVERIFY(QDir::current().entryList(QDir::Files).isEmpty());
  }

  void stoppedLogChangesNothingButErrorStillWrites() {
    PLogStrings log(QStringLiteral("app"), QStringLiteral("app.log"));
    QPlainTextEdit memo;
    log.Vis = &memo;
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

  void memoMirrorsAppendsAndShowReplacesIt() {
    PLogStrings log(QStringLiteral("app"), QStringLiteral("app.log"));
    QWidget window;
    QPlainTextEdit memo(&window);
    log.Vis_Form = &window;
    log.Vis = &memo;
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

  void memoThatGoesAwayIsDetached() {
    PLogStrings log(QStringLiteral("app"), QStringLiteral("app.log"));
    auto *memo = new QPlainTextEdit;
    log.Vis = memo;
    delete memo;
    log.Add(QStringLiteral("still logged"));
    log.Show();
    QCOMPARE(log.LOG.last(), QStringLiteral("still logged"));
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

QTEST_MAIN(TestULogStrings)
#include "tst_ULogStrings.moc"
