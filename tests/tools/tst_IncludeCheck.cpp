// labels: unit
// The include check (scripts/check-includes.sh): on small trees it fails exactly where a logic
// unit includes a window unit, and on this repository's own tree it passes, so the build's
// tests keep the rule.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// The repository, as the build names it (__FILE__ is relative where the compiler cache rewrites
// paths).
QString repoRoot() {
  return QStringLiteral(TESVAR_SOURCE_DIR);
}

struct CheckRun {
  int exitCode = -1;
  QString output;
};

CheckRun runIncludeCheck(const QString &root) {
  QProcess p;
  p.setProcessChannelMode(QProcess::MergedChannels);
  p.start(QStringLiteral("bash"),
          {QDir(repoRoot()).filePath(QStringLiteral("scripts/check-includes.sh")), root});
  CheckRun run;
  if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit) {
    run.output = QStringLiteral("the check did not finish: ") + p.errorString();
    return run;
  }
  run.exitCode = p.exitCode();
  run.output = QString::fromUtf8(p.readAll());
  return run;
}

bool writeFile(const QString &path, const QByteArray &text) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile f(path);
  return f.open(QIODevice::WriteOnly) && f.write(text) == text.size();
}
} // namespace

class tst_IncludeCheck : public QObject {
  Q_OBJECT

private slots:
  void fixtureTree_data();
  void fixtureTree();
  void repositoryTreePasses();
};

void tst_IncludeCheck::fixtureTree_data() {
  QTest::addColumn<QString>("file"); // path under the fixture's src/
  QTest::addColumn<QByteArray>("text");
  QTest::addColumn<bool>("passes");

  // Every fixture tree also holds a window unit, a logic unit and the program body.
  QTest::newRow("logic unit includes a window unit")
      << "core/UBad.cpp" << QByteArray("#include \"UBad.h\"\n#include \"Form_MsgW.h\"\n") << false;
  QTest::newRow("logic header includes a window header")
      << "core/UBad.h" << QByteArray("#pragma once\n#  include <WaitWin_Unit.h>\n") << false;
  QTest::newRow("data module includes the request viewer")
      << "admin/UDTACA_Datamodule.cpp" << QByteArray("#include \"RequestForm_Unit.h\"\n") << false;
  QTest::newRow("T unit includes an F window")
      << "core/TesvarUtil.cpp" << QByteArray("#include \"FWaitWindow.h\"\n") << false;
  QTest::newRow("platform layer includes a Frm window")
      << "platform/MemTable.cpp" << QByteArray("#include \"Frm_Options.h\"\n") << false;
  QTest::newRow("logic unit includes logic units")
      << "core/UGood.cpp"
      << QByteArray("#include \"UGood.h\"\n#include \"FTP_Unit.h\"\n#include <QWidget>\n") << true;
  QTest::newRow("window unit includes windows and logic")
      << "core/Form_Other.cpp"
      << QByteArray("#include \"Form_MsgW.h\"\n#include \"WaitWin_Unit.h\"\n#include \"UGood.h\"\n")
      << true;
  QTest::newRow("an include in a comment is no include")
      << "core/UGood.cpp" << QByteArray("// #include \"Form_MsgW.h\"\n/* Form_MsgW.h */\n") << true;
}

void tst_IncludeCheck::fixtureTree() {
  QFETCH(QString, file);
  QFETCH(QByteArray, text);
  QFETCH(bool, passes);
  QTemporaryDir tree;
  QVERIFY(tree.isValid());
  const QString src = tree.filePath(QStringLiteral("src"));
  QVERIFY(
      writeFile(src + QStringLiteral("/core/Form_MsgW.h"), "#pragma once\n#include \"UGood.h\"\n"));
  QVERIFY(writeFile(src + QStringLiteral("/core/UGood.h"), "#pragma once\n"));
  QVERIFY(writeFile(src + QStringLiteral("/refbooks/FTP_Unit.h"), "#pragma once\n"));
  QVERIFY(writeFile(src + QStringLiteral("/app/main.cpp"),
                    "#include \"Form_MainF.h\"\n#include \"ConnectForm_Unit.h\"\n"));
  QVERIFY(writeFile(src + QLatin1Char('/') + file, text));

  const CheckRun run = runIncludeCheck(tree.path());
  QCOMPARE(run.exitCode, passes ? 0 : 1);
  if (!passes) {
    // The fault names the unit and what it includes.
    QVERIFY2(run.output.contains(QStringLiteral("src/") + file), qPrintable(run.output));
    QVERIFY2(run.output.contains(QStringLiteral("includes window unit")), qPrintable(run.output));
  }
}

void tst_IncludeCheck::repositoryTreePasses() {
  const CheckRun run = runIncludeCheck(repoRoot());
  QVERIFY2(run.exitCode == 0, qPrintable(run.output));
}

TESVAR_TEST_GUILESS_MAIN(tst_IncludeCheck)
#include "tst_IncludeCheck.moc"
