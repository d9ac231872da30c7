// labels: unit
// The layering check (scripts/check-layers.sh): on a small tree of libraries it names exactly
// the logic libraries that link Qt Widgets or a window library, directly or through another
// library, or use a widget symbol without linking widgets; on this build it passes, so every
// test run keeps logic libraries free of widgets.

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// The repository, as the build names it (__FILE__ is relative where the compiler cache rewrites
// paths).
QString layersRepoRoot() {
  return QStringLiteral(TESVAR_SOURCE_DIR);
}

struct Run {
  int exitCode = -1;
  QString output;
};

Run runProgram(const QString &program, const QStringList &arguments) {
  QProcess p;
  p.setProcessChannelMode(QProcess::MergedChannels);
  p.start(program, arguments);
  Run result;
  if (!p.waitForFinished(300000) || p.exitStatus() != QProcess::NormalExit) {
    result.output = program + QStringLiteral(" did not finish: ") + p.errorString() +
                    QString::fromUtf8(p.readAll());
    return result;
  }
  result.exitCode = p.exitCode();
  result.output = QString::fromUtf8(p.readAll());
  return result;
}

Run runCheck(const QString &manifest) {
  return runProgram(
      QStringLiteral("bash"),
      {QDir(layersRepoRoot()).filePath(QStringLiteral("scripts/check-layers.sh")), manifest});
}
} // namespace

class tst_LayerCheck : public QObject {
  Q_OBJECT

private slots:
  void initTestCase();
  void fixtureLibraries_data();
  void fixtureLibraries();
  void thisBuildPasses();

private:
  QTemporaryDir m_fixtureBuild;
  Run m_fixtureCheck;
};

// The fixture tree is configured and built once, with this build's generator, and checked.
void tst_LayerCheck::initTestCase() {
  QVERIFY(m_fixtureBuild.isValid());
  const Run configure =
      runProgram(QStringLiteral(TESVAR_CMAKE_COMMAND),
                 {QStringLiteral("-S"),
                  QDir(layersRepoRoot()).filePath(QStringLiteral("tests/tools/layers-fixture")),
                  QStringLiteral("-B"), m_fixtureBuild.path(), QStringLiteral("-G"),
                  QStringLiteral(TESVAR_CMAKE_GENERATOR),
                  QStringLiteral("-DTESVAR_SOURCE_DIR=") + layersRepoRoot()});
  QVERIFY2(configure.exitCode == 0, qPrintable(configure.output));
  const Run build = runProgram(QStringLiteral(TESVAR_CMAKE_COMMAND),
                               {QStringLiteral("--build"), m_fixtureBuild.path()});
  QVERIFY2(build.exitCode == 0, qPrintable(build.output));
  m_fixtureCheck = runCheck(m_fixtureBuild.filePath(QStringLiteral("tesvar_layers.txt")));
  QVERIFY2(m_fixtureCheck.exitCode == 1, qPrintable(m_fixtureCheck.output));
}

void tst_LayerCheck::fixtureLibraries_data() {
  QTest::addColumn<QString>("library");
  QTest::addColumn<QStringList>("faults"); // what the check says of it; none when it keeps the rule

  QTest::newRow("logic on Qt Core") << "fix_logic" << QStringList();
  QTest::newRow("window library") << "fix_ui" << QStringList();
  QTest::newRow("links Qt Widgets unused")
      << "fix_links_widgets" << QStringList{QStringLiteral("links Qt6::Widgets")};
  QTest::newRow("uses a widget without linking widgets")
      << "fix_uses_widgets"
      << QStringList{QStringLiteral("symbol(s) of Qt Widgets"), QStringLiteral("QWidget")};
  QTest::newRow("links a window library privately")
      << "fix_on_window"
      << QStringList{QStringLiteral("links fix_ui"), QStringLiteral("links Qt6::Widgets")};
  QTest::newRow("reaches widgets through a logic library")
      << "fix_through_logic" << QStringList{QStringLiteral("links Qt6::Widgets")};
}

void tst_LayerCheck::fixtureLibraries() {
  QFETCH(QString, library);
  QFETCH(QStringList, faults);
  const QString prefix = QStringLiteral("logic library ") + library + QLatin1Char(' ');
  QStringList said;
  for (const QString &line : m_fixtureCheck.output.split(QLatin1Char('\n')))
    if (line.contains(prefix))
      said << line;
  if (faults.isEmpty()) {
    QVERIFY2(said.isEmpty(), qPrintable(said.join(QLatin1Char('\n'))));
    return;
  }
  for (const QString &fault : faults)
    QVERIFY2(said.join(QLatin1Char('\n')).contains(fault),
             qPrintable(fault + QStringLiteral(" not in:\n") + m_fixtureCheck.output));
}

void tst_LayerCheck::thisBuildPasses() {
  const Run check = runCheck(QStringLiteral(TESVAR_LAYER_MANIFEST));
  QVERIFY2(check.exitCode == 0, qPrintable(check.output));
}

TESVAR_TEST_GUILESS_MAIN(tst_LayerCheck)
#include "tst_LayerCheck.moc"
