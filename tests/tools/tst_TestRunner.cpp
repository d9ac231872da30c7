// labels: unit
// The test folders' runners (tests/support/TestMain.h): the build refuses a test source that
// still has a main of its own or registers a class other than its file's, each class becomes a
// CTest test of its own running that class in the folder's runner, and the runner refuses a
// class it does not hold.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// The repository, as the build names it (a compiler cache may make __FILE__ relative).
QString runnerRepoRoot() {
  return QStringLiteral(TESVAR_SOURCE_DIR);
}

struct TRun {
  int exitCode = -1;
  QString output;
};

TRun run(const QString &program, const QStringList &args, int timeoutMs = 300000) {
  QProcess p;
  p.setProcessChannelMode(QProcess::MergedChannels);
  p.start(program, args);
  TRun r;
  if (!p.waitForFinished(timeoutMs) || p.exitStatus() != QProcess::NormalExit) {
    r.output = program + QStringLiteral(" did not finish: ") + p.errorString();
    return r;
  }
  r.exitCode = p.exitCode();
  r.output = QString::fromUtf8(p.readAll());
  return r;
}

bool writeText(const QString &path, const QByteArray &text) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile f(path);
  return f.open(QIODevice::WriteOnly) && f.write(text) == text.size();
}
} // namespace

class tst_TestRunner : public QObject {
  Q_OBJECT

private slots:
  void testFolder_data();
  void testFolder();
  void unknownClassRefused_data();
  void unknownClassRefused();
};

void tst_TestRunner::testFolder_data() {
  QTest::addColumn<QByteArray>("lastLine"); // the last line of scratch/tst_Two.cpp
  QTest::addColumn<QString>("refusal");     // empty: the folder is accepted

  QTest::newRow("registered") << QByteArray("TESVAR_TEST_GUILESS_MAIN(tst_Two)") << QString();
  QTest::newRow("own application class")
      << QByteArray("TESVAR_TEST_APP_MAIN(tst_Two, QCoreApplication)") << QString();
  QTest::newRow("Qt's main") << QByteArray("QTEST_MAIN(tst_Two)")
                             << QStringLiteral("write TESVAR_TEST_MAIN(tst_Two) for QTEST_MAIN");
  QTest::newRow("Qt's guiless main") << QByteArray("  QTEST_GUILESS_MAIN(tst_Two)")
                                     << QStringLiteral("has a main of its own");
  QTest::newRow("a main of its own") << QByteArray("int main(int, char **) { return 0; }")
                                     << QStringLiteral("has a main of its own");
  QTest::newRow("another class registered") << QByteArray("TESVAR_TEST_MAIN(tst_One)")
                                            << QStringLiteral("does not register its class");
  QTest::newRow("nothing registered") << QByteArray("// no main")
                                      << QStringLiteral("does not register its class");
}

// A scratch project with one test folder of two classes, configured with the project's own
// test-folder function.
void tst_TestRunner::testFolder() {
  QFETCH(QByteArray, lastLine);
  QFETCH(QString, refusal);
  QTemporaryDir dir;
  QVERIFY(dir.isValid());
  const QByteArray cmake = QDir(runnerRepoRoot()).filePath(QStringLiteral("cmake")).toUtf8();
  QVERIFY(writeText(dir.filePath(QStringLiteral("src/CMakeLists.txt")),
                    "cmake_minimum_required(VERSION 3.25)\nproject(Scratch LANGUAGES CXX)\n"
                    "find_package(Qt6 REQUIRED COMPONENTS Core Test)\n"
                    "set(TESVAR_PCH OFF)\ninclude(" +
                        cmake +
                        "/TesvarLibrary.cmake)\n"
                        "enable_testing()\nadd_subdirectory(scratch)\n"));
  QVERIFY(writeText(dir.filePath(QStringLiteral("src/scratch/CMakeLists.txt")),
                    "tesvar_tests(scratch DEPENDS Qt6::Core)\n"));
  QVERIFY(writeText(dir.filePath(QStringLiteral("src/scratch/tst_One.cpp")),
                    "// labels: unit db\nTESVAR_TEST_MAIN(tst_One)\n"));
  QVERIFY(writeText(dir.filePath(QStringLiteral("src/scratch/tst_Two.cpp")),
                    "// labels: net gui\n" + lastLine + '\n'));

  const TRun configure =
      run(QStringLiteral("cmake"), {QStringLiteral("-S"), dir.filePath(QStringLiteral("src")),
                                    QStringLiteral("-B"), dir.filePath(QStringLiteral("build")),
                                    QStringLiteral("-G"), QStringLiteral("Ninja")});
  if (!refusal.isEmpty()) {
    QVERIFY2(configure.exitCode != 0, qPrintable(configure.output));
    // The refusal names the source and what to write instead.
    const QString flat = configure.output.simplified();
    QVERIFY2(flat.contains(QStringLiteral("tst_Two.cpp")), qPrintable(configure.output));
    QVERIFY2(flat.contains(refusal), qPrintable(configure.output));
    return;
  }
  QVERIFY2(configure.exitCode == 0, qPrintable(configure.output));

  // One test per class, each running its class in the folder's runner, with its own labels.
  const TRun list = run(QStringLiteral("ctest"),
                        {QStringLiteral("--test-dir"), dir.filePath(QStringLiteral("build")),
                         QStringLiteral("--show-only=json-v1")});
  QCOMPARE(list.exitCode, 0);
  const QJsonArray tests =
      QJsonDocument::fromJson(list.output.toUtf8()).object().value(QStringLiteral("tests")).toArray();
  QCOMPARE(tests.size(), 2);
  QFile ctestFile(dir.filePath(QStringLiteral("build/scratch/CTestTestfile.cmake")));
  QVERIFY(ctestFile.open(QIODevice::ReadOnly));
  const QString testFile = QString::fromUtf8(ctestFile.readAll());
  const QStringList names{QStringLiteral("scratch/tst_One"), QStringLiteral("scratch/tst_Two")};
  const QStringList labels{QStringLiteral("db unit"), QStringLiteral("gui net")}; // sorted
  for (int i = 0; i < 2; ++i) {
    const QJsonObject test = tests.at(i).toObject();
    QCOMPARE(test.value(QStringLiteral("name")).toString(), names.at(i));
    // Its command (CTest names it only once the program is built): the runner and the class.
    const QRegularExpression command(QStringLiteral("add_test\\(\\[=\\[%1\\]=\\] \"[^\"]*/"
                                                    "tests_scratch\" \"%2\"\\)")
                                         .arg(names.at(i), names.at(i).section(QLatin1Char('/'), 1)));
    QVERIFY2(command.match(testFile).hasMatch(), qPrintable(testFile));
    QStringList testLabels;
    bool locked = false;
    for (const QJsonValue property : test.value(QStringLiteral("properties")).toArray()) {
      const QJsonObject p = property.toObject();
      if (p.value(QStringLiteral("name")) == QStringLiteral("LABELS"))
        for (const QJsonValue label : p.value(QStringLiteral("value")).toArray())
          testLabels << label.toString();
      if (p.value(QStringLiteral("name")) == QStringLiteral("RESOURCE_LOCK"))
        locked = true;
    }
    testLabels.sort();
    QCOMPARE(testLabels.join(QLatin1Char(' ')), labels.at(i));
    // The tests of the web API server take turns.
    QCOMPARE(locked, labels.at(i).contains(QStringLiteral("net")));
  }
}

void tst_TestRunner::unknownClassRefused_data() {
  QTest::addColumn<QStringList>("args");
  QTest::newRow("no class") << QStringList();
  QTest::newRow("an option first") << QStringList{QStringLiteral("-functions")};
  QTest::newRow("a class of another folder") << QStringList{QStringLiteral("tst_TextFormat")};
}

// This runner itself: a command line that names no class of its folder runs nothing and fails,
// listing the classes it holds.
void tst_TestRunner::unknownClassRefused() {
  QFETCH(QStringList, args);
  const TRun r = run(QCoreApplication::applicationFilePath(), args, 60000);
  QCOMPARE(r.exitCode, 2);
  QVERIFY2(r.output.contains(QStringLiteral("tst_TestRunner")), qPrintable(r.output));
  QVERIFY2(r.output.contains(QStringLiteral("tst_IncludeCheck")), qPrintable(r.output));
  QVERIFY2(!r.output.contains(QStringLiteral("PASS")), qPrintable(r.output));
}

TESVAR_TEST_GUILESS_MAIN(tst_TestRunner)

#include "tst_TestRunner.moc"
