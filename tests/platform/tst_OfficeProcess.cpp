// labels: unit
// The office launcher with stand-in programs (shell scripts): which binary a setting leads to,
// the profile, temporary and configuration folders kept in the private folder, the arguments,
// an exit with 81 on a fresh profile taken for a restart (and not forever), an end and a kill
// told apart, and a process left running ended with its launcher.

#include "OfficeProcess.h"
#include "TestWorkDir.h"

#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

class tst_OfficeProcess : public QObject {
  Q_OBJECT
  QTemporaryDir m_dir;
  int m_n = 0;

  QString path(const QString &name) const { return m_dir.filePath(name); }
  QString script(const QString &name, const QString &body) {
    const QString file = path(name);
    if (!TestFiles::writeAll(file, ("#!/bin/sh\n" + body + "\n").toUtf8()))
      return {};
    QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return file;
  }
  TOfficeProcess::TOptions options(const QString &program) {
    return {program, path(QStringLiteral("private%1").arg(++m_n)), QByteArray("<settings/>")};
  }
  static TOfficeProcess::TState waitState(TOfficeProcess &p, TOfficeProcess::TState want) {
    TOfficeProcess::TState s = p.Poll();
    for (int i = 0; i < 250 && s != want; ++i) {
      QTest::qWait(20);
      s = p.Poll();
    }
    return s;
  }

private slots:
  void initTestCase() { QVERIFY(m_dir.isValid()); }

  // A launcher is followed to the binary beside it, whose pid is the working process's.
  void officeBinary_data() {
    QTest::addColumn<QString>("setting");
    QTest::addColumn<QString>("expected");
    QTest::newRow("launcher link beside the binary")
        << QStringLiteral("inst/soffice") << QStringLiteral("inst/soffice.bin");
    QTest::newRow("the binary itself")
        << QStringLiteral("inst/soffice.bin") << QStringLiteral("inst/soffice.bin");
    QTest::newRow("a program alone")
        << QStringLiteral("alone/office") << QStringLiteral("alone/office");
    QTest::newRow("relative name") << QStringLiteral("soffice") << QString();
    QTest::newRow("missing") << QStringLiteral("none/soffice") << QString();
    QTest::newRow("not executable") << QStringLiteral("plain/soffice") << QString();
    QTest::newRow("a folder") << QStringLiteral("inst") << QString();
  }
  void officeBinary() {
    QFETCH(QString, setting);
    QFETCH(QString, expected);
    const QString root = path(QStringLiteral("bin"));
    if (!QFile::exists(root)) {
      QVERIFY(TestFiles::writeAll(root + QStringLiteral("/inst/soffice.bin"), "#!/bin/sh\n"));
      QFile::setPermissions(root + QStringLiteral("/inst/soffice.bin"),
                            QFile::ReadOwner | QFile::ExeOwner);
      QVERIFY(QFile::link(root + QStringLiteral("/inst/soffice.bin"),
                          root + QStringLiteral("/inst/soffice")));
      QVERIFY(TestFiles::writeAll(root + QStringLiteral("/alone/office"), "#!/bin/sh\n"));
      QFile::setPermissions(root + QStringLiteral("/alone/office"),
                            QFile::ReadOwner | QFile::ExeOwner);
      QVERIFY(TestFiles::writeAll(root + QStringLiteral("/plain/soffice"), "text"));
      QFile::setPermissions(root + QStringLiteral("/plain/soffice"), QFile::ReadOwner);
    }
    const QString program = setting.startsWith(u's') ? setting : root + u'/' + setting;
    QCOMPARE(TOfficeProcess::OfficeBinary(program),
             expected.isEmpty() ? QString() : root + u'/' + expected);
  }

  // The office gets its own profile first, then the caller's arguments; its temporary and
  // configuration folders lie in the private folder; a fresh profile gets the settings, a used
  // one keeps its own.
  void argumentsAndFolders() {
    const QString out = path(QStringLiteral("seen.txt"));
    const QString program = script(
        QStringLiteral("recorder"),
        QStringLiteral("printf '%s\\n' \"$@\" > '%1'\n"
                       "printf 'TMPDIR=%s\\nXDG=%s %s %s\\n' \"$TMPDIR\" "
                       "\"$XDG_CONFIG_HOME\" \"$XDG_CACHE_HOME\" \"$XDG_DATA_HOME\" >> '%1'\n"
                       "echo 'to the log'\nexit 0")
            .arg(out));
    TOfficeProcess::TOptions o = options(program);
    const QString priv = o.PrivateFolder;
    TOfficeProcess p(o);
    QVERIFY(p.Start({QStringLiteral("--one"), QStringLiteral("два три")}));
    QCOMPARE(waitState(p, TOfficeProcess::TState::Ended), TOfficeProcess::TState::Ended);
    QCOMPARE(p.ExitCode(), 0);
    const QStringList seen = QString::fromUtf8(TestFiles::readAll(out)).split(u'\n');
    QCOMPARE(seen.value(0), QStringLiteral("-env:UserInstallation=") +
                                QUrl::fromLocalFile(priv + QStringLiteral("/profile")).toString());
    QCOMPARE(seen.value(1), QStringLiteral("--norestore"));
    QCOMPARE(seen.value(2), QStringLiteral("--one"));
    QCOMPARE(seen.value(3), QStringLiteral("два три"));
    QCOMPARE(seen.value(4), QStringLiteral("TMPDIR=") + priv + QStringLiteral("/tmp"));
    QCOMPARE(seen.value(5), QStringLiteral("XDG=%1/xdg/config %1/xdg/cache %1/xdg/data").arg(priv));
    QCOMPARE(p.ProfileFolder(), priv + QStringLiteral("/profile"));
    const QString settings = priv + QStringLiteral("/profile/user/registrymodifications.xcu");
    QCOMPARE(TestFiles::readAll(settings), QByteArray("<settings/>"));
    QCOMPARE(TestFiles::readAll(p.MessagesFile()), QByteArray("to the log\n"));
    // The profile now holds what the office made of it: a second start leaves it so.
    QVERIFY(TestFiles::writeAll(settings, "<used/>"));
    QVERIFY(p.Start({}));
    QCOMPARE(waitState(p, TOfficeProcess::TState::Ended), TOfficeProcess::TState::Ended);
    QCOMPARE(TestFiles::readAll(settings), QByteArray("<used/>"));
  }

  // 81 is a restart while the fresh profile asks for one; a program that asks for ever ends
  // there; any other code, or a signal, is the end.
  void endings_data() {
    QTest::addColumn<QString>("body");
    QTest::addColumn<QList<int>>("states"); // TState ordinals in the order Poll sees them
    QTest::addColumn<int>("exitCode");
    using S = TOfficeProcess::TState;
    const QString once =
        QStringLiteral("if [ ! -e \"$0.done\" ]; then : > \"$0.done\"; exit 81; fi\n");
    QTest::newRow("81 once, then runs") << once + QStringLiteral("exec sleep 30")
                                        << QList<int>{int(S::Restarted), int(S::Running)} << 81;
    QTest::newRow("81 once, then ends with 0")
        << once + QStringLiteral("exit 0") << QList<int>{int(S::Restarted), int(S::Ended)} << 0;
    QTest::newRow("81 for ever") << QStringLiteral("exit 81")
                                 << QList<int>{int(S::Restarted), int(S::Restarted), int(S::Ended)}
                                 << 81;
    QTest::newRow("another code") << QStringLiteral("exit 3") << QList<int>{int(S::Ended)} << 3;
    QTest::newRow("a signal") << QStringLiteral("kill -9 $$") << QList<int>{int(S::Ended)} << -1;
  }
  void endings() {
    QFETCH(QString, body);
    QFETCH(QList<int>, states);
    QFETCH(int, exitCode);
    const QString program = script(QStringLiteral("ending%1").arg(++m_n), body);
    TOfficeProcess p(options(program));
    QCOMPARE(p.Poll(), TOfficeProcess::TState::NotStarted);
    QVERIFY(p.Start({}));
    QVERIFY(p.Pid() > 0);
    for (const int want : states) {
      // Restarts come one Poll each: wait for the change from Running.
      TOfficeProcess::TState s = p.Poll();
      for (int i = 0; i < 250 && s == TOfficeProcess::TState::Running &&
                      want != int(TOfficeProcess::TState::Running);
           ++i) {
        QTest::qWait(20);
        s = p.Poll();
      }
      QCOMPARE(int(s), want);
    }
    if (states.last() == int(TOfficeProcess::TState::Ended)) {
      QCOMPARE(p.Pid(), 0);
      QCOMPARE(p.ExitCode(), exitCode);
      QVERIFY(p.Ended());
    }
  }

  // Ended looks without reaping: the code is still there for Poll. Kill ends a running office
  // at once; the launcher's end takes its process with it.
  void endedKillAndDestruction() {
    const QString ends = script(QStringLiteral("ends"), QStringLiteral("exit 5"));
    TOfficeProcess a(options(ends));
    QVERIFY(a.Start({}));
    QTRY_VERIFY(a.Ended());
    QVERIFY(a.Pid() > 0);
    QCOMPARE(a.Poll(), TOfficeProcess::TState::Ended);
    QCOMPARE(a.ExitCode(), 5);

    const QString runs = script(QStringLiteral("runs"), QStringLiteral("exec sleep 30"));
    TOfficeProcess b(options(runs));
    QVERIFY(b.Start({}));
    const qint64 pid = b.Pid();
    QVERIFY(!b.Ended());
    QVERIFY(!b.WaitEnded(100));
    b.Kill();
    QCOMPARE(b.Pid(), 0);
    QCOMPARE(::kill(pid_t(pid), 0), -1);
    QCOMPARE(b.Poll(), TOfficeProcess::TState::Ended);

    qint64 left = 0;
    {
      TOfficeProcess c(options(runs));
      QVERIFY(c.Start({}));
      left = c.Pid();
    }
    QCOMPARE(::kill(pid_t(left), 0), -1);
  }

  // A program that is not there is refused with the reason, and nothing runs.
  void notStarted() {
    TOfficeProcess p(options(path(QStringLiteral("no/soffice"))));
    QString why;
    QVERIFY(!p.Start({}, &why));
    QVERIFY2(why.contains(QStringLiteral("no/soffice")), qPrintable(why));
    QCOMPARE(p.Pid(), 0);
    QCOMPARE(p.Poll(), TOfficeProcess::TState::NotStarted);
  }
};

TESVAR_TEST_GUILESS_MAIN(tst_OfficeProcess)
#include "tst_OfficeProcess.moc"
