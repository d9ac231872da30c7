// labels: unit
// Names from outside joined to a folder: what stays inside it (either separator, "." parts,
// names that merely begin with dots) and what is refused before anything is resolved (a parent
// part anywhere, absolute and drive-letter forms). A place made ready for writing, with links
// planted in the folder and at the file: where they lead decides, and nothing is made outside.

#include "SafePaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

// Runs two SafePaths functions through data tables, where Qt Test calls a slot once for each row
// of the slot named after it with _data. Under is checked on its resulting text alone, with
// folders that need not exist. PrepareFileUnder works on a real tree, built anew in a temporary
// directory for each row. In both tables an empty expected text means that the call must return
// nothing and give a reason, so that one column picks the branch of checks.
class tst_SafePaths : public QObject {
  Q_OBJECT

private slots:
  void under_data() {
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("relative");
    QTest::addColumn<QString>("expected"); // "" refused
    const QString app = QStringLiteral("/opt/tesvar");
    // An empty name is accepted and gives the folder itself, so a refusal shows only as a missing
    // optional.
    QTest::newRow("empty is the folder") << app << ""
                                         << "/opt/tesvar";
    QTest::newRow("plain") << app << "Bin/Tesvar.exe"
                           << "/opt/tesvar/Bin/Tesvar.exe";
    QTest::newRow("backslashes") << app << "Setup\\x64\\a.msi"
                                 << "/opt/tesvar/Setup/x64/a.msi";
    QTest::newRow("dot parts") << app << "./Bin/./a"
                               << "/opt/tesvar/Bin/a";
    // The parent check has to compare whole parts: a search for two dots in the text would refuse
    // both of these names.
    QTest::newRow("names with dots") << app << "..a/...b"
                                     << "/opt/tesvar/..a/...b";
    QTest::newRow("folder with a trailing slash") << "/opt/tesvar/"
                                                  << "a"
                                                  << "/opt/tesvar/a";
    // The root keeps its slash where other folders lose theirs; the join must give neither "//a"
    // nor "a".
    QTest::newRow("root folder") << "/"
                                 << "a"
                                 << "/a";
    QTest::newRow("parent") << app << ".."
                            << "";
    // This would end inside the folder again, yet the parent part alone is enough to refuse it.
    QTest::newRow("parent that comes back") << app << "Bin/../Bin/a"
                                            << "";
    QTest::newRow("parent with backslashes") << app << "Bin\\..\\..\\etc"
                                             << "";
    // Refused even though it names a place inside the folder: an absolute name is never compared
    // with the folder.
    QTest::newRow("absolute") << app << "/opt/tesvar/Bin"
                              << "";
    QTest::newRow("absolute with a backslash") << app << "\\etc\\passwd"
                                               << "";
    QTest::newRow("drive letter") << app << "C:\\Tesvar"
                                  << "";
    // No separator follows and the letter is small, so a letter with a colon must be enough.
    QTest::newRow("drive letter alone") << app << "c:"
                                        << "";
    QTest::newRow("no folder") << ""
                               << "a"
                               << "";
  }
  void under() {
    QFETCH(QString, folder);
    QFETCH(QString, relative);
    QFETCH(QString, expected);
    QString why;
    const auto path = SafePaths::Under(folder, relative, &why);
    if (expected.isEmpty()) {
      QVERIFY2(!path, qPrintable(path.value_or(QString())));
      QVERIFY(!why.isEmpty());
    } else {
      QVERIFY2(path, qPrintable(why));
      QCOMPARE(*path, expected);
    }
  }

  // The program folder "app" and a folder "out" beside it. links: "name>target" planted inside
  // app, target "@out/..." for a place in out, else relative to app; dirs and files made inside
  // app before.
  void prepareFileUnder_data() {
    QTest::addColumn<QStringList>("dirs");
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QStringList>("links");
    QTest::addColumn<QString>("relative");
    QTest::addColumn<QString>("expected"); // under the resolved app; "" refused
    // Whether a folder had to be made on the way to the file; compared only in rows that succeed.
    QTest::addColumn<bool>("created");
    const QStringList none;
    QTest::newRow("folders made one by one") << none << none << none << "Bin/x64/a.exe"
                                             << "Bin/x64/a.exe" << true;
    QTest::newRow("folder there, file replaced")
        << QStringList{"Bin"} << QStringList{"Bin/a.exe"} << none << "Bin/a.exe"
        << "Bin/a.exe" << false;
    QTest::newRow("file in the folder itself") << none << none << none << "a.exe"
                                               << "a.exe" << false;
    // The result names Real and not plugins: the link is resolved first, and "new" is then made in
    // the folder it leads to.
    QTest::newRow("folder link that stays inside")
        << QStringList{"Real"} << none << QStringList{"plugins>Real"} << "plugins/new/a.so"
        << "Real/new/a.so" << true;
    QTest::newRow("folder link that leads outside")
        << none << none << QStringList{"plugins>@out"} << "plugins/evil.so"
        << "" << false;
    // Two folders are missing below the link, so its target must be judged before the first of
    // them is made, or "new" would appear in out.
    QTest::newRow("folder to make under a link outside")
        << none << none << QStringList{"plugins>@out"} << "plugins/new/deeper/evil.so"
        << "" << false;
    QTest::newRow("deeper folder link outside")
        << QStringList{"Bin"} << none << QStringList{"Bin/plugins>@out"} << "Bin/plugins/evil.so"
        << "" << false;
    // The first link stays inside app; only following it to the end shows that b leads to out.
    QTest::newRow("link inside that leads out by a second link")
        << none << none << QStringList{"a>b", "b>@out"} << "a/evil.so"
        << "" << false;
    // The target does not exist, so the link must not be mistaken for a folder that is still to be
    // made.
    QTest::newRow("dangling folder link")
        << none << none << QStringList{"plugins>@out/none"} << "plugins/evil.so"
        << "" << false;
    QTest::newRow("file is a link outside")
        << QStringList{"Bin"} << none << QStringList{"Bin/a.exe>@out/victim"} << "Bin/a.exe"
        << "" << false;
    // Stricter than for folders: a link in the place of the file is refused even when its target
    // lies inside app.
    QTest::newRow("file is a link inside") << QStringList{"Bin"} << QStringList{"other"}
                                           << QStringList{"Bin/a.exe>other"} << "Bin/a.exe"
                                           << "" << false;
    // QFileInfo::exists follows links and says no here, so the link itself has to be asked about.
    QTest::newRow("file is a dangling link")
        << QStringList{"Bin"} << none << QStringList{"Bin/a.exe>@out/none"} << "Bin/a.exe"
        << "" << false;
    QTest::newRow("file is a folder") << QStringList{"Bin/a.exe"} << none << none << "Bin/a.exe"
                                      << "" << false;
    QTest::newRow("folder is a file") << none << QStringList{"Bin"} << none << "Bin/a.exe"
                                      << "" << false;
    QTest::newRow("parent part, as text") << none << none << none << "../out/a.exe"
                                          << "" << false;
    QTest::newRow("no file name") << none << none << none << "./"
                                  << "" << false;
  }
  // Builds the tree in the order folders, files, links, since files and links need their parent
  // folders, then calls PrepareFileUnder once and checks both its answer and the state of out.
  void prepareFileUnder() {
    QFETCH(QStringList, dirs);
    QFETCH(QStringList, files);
    QFETCH(QStringList, links);
    QFETCH(QString, relative);
    QFETCH(QString, expected);
    QFETCH(bool, created);
    QTemporaryDir top;
    QVERIFY(top.isValid());
    const QString app = top.filePath(QStringLiteral("app"));
    const QString out = top.filePath(QStringLiteral("out"));
    QVERIFY(QDir().mkpath(app) && QDir().mkpath(out));
    // Left empty on purpose, so that its size at the end shows whether anything was written
    // through a link.
    QVERIFY(QFile(out + QStringLiteral("/victim")).open(QIODevice::WriteOnly));
    for (const QString &d : dirs)
      QVERIFY(QDir(app).mkpath(d));
    for (const QString &f : files)
      QVERIFY(QFile(app + QLatin1Char('/') + f).open(QIODevice::WriteOnly));
    for (const QString &l : links) {
      const QString name = l.section(QLatin1Char('>'), 0, 0);
      QString target = l.section(QLatin1Char('>'), 1);
      // "@out" is four characters long, so "@out/none" becomes out + "/none" and a bare "@out"
      // becomes out itself.
      target = target.startsWith(QLatin1String("@out")) ? out + target.mid(4)
                                                        : app + QLatin1Char('/') + target;
      QVERIFY(QFile::link(target, app + QLatin1Char('/') + name));
    }
    // Taken after the links are planted and before the call, so any difference later comes from
    // the call.
    const QStringList outBefore = QDir(out).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);

    // The program folder named through a link of its own is still the program folder.
    const QString appLink = top.filePath(QStringLiteral("applink"));
    QVERIFY(QFile::link(app, appLink));
    QString why;
    // Starts as the opposite of the expected value, so a call that never sets the flag fails the
    // comparison.
    bool made = !created;
    const auto place = SafePaths::PrepareFileUnder(appLink, relative, &why, &made);
    if (expected.isEmpty()) {
      QVERIFY2(!place, qPrintable(place.value_or(QString())));
      QVERIFY(!why.isEmpty());
    } else {
      QVERIFY2(place, qPrintable(why));
      // The result is expected with links resolved, and the temporary directory may itself lie
      // below a link.
      const QString real = QFileInfo(app).canonicalFilePath();
      QCOMPARE(*place, real + QLatin1Char('/') + expected);
      QVERIFY(QFileInfo(QFileInfo(*place).absolutePath()).isDir());
      QCOMPARE(made, created);
    }
    // Nothing was made where a link led outside.
    QCOMPARE(QDir(out).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), outBefore);
    // The list of names would not change if victim were written to, so its size is checked too.
    QCOMPARE(QFileInfo(out + QStringLiteral("/victim")).size(), qint64(0));
  }
};

TESVAR_TEST_MAIN(tst_SafePaths)
#include "tst_SafePaths.moc"
