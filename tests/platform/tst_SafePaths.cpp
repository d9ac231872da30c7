// labels: unit
// Names from outside joined to a folder: what stays inside it (either separator, "." parts,
// names that merely begin with dots) and what is refused before anything is resolved (a parent
// part anywhere, absolute and drive-letter forms).

#include "SafePaths.h"

#include <QTest>

class tst_SafePaths : public QObject {
  Q_OBJECT

private slots:
  void under_data() {
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("relative");
    QTest::addColumn<QString>("expected"); // "" refused
    const QString app = QStringLiteral("/opt/tesvar");
    QTest::newRow("empty is the folder") << app << ""
                                         << "/opt/tesvar";
    QTest::newRow("plain") << app << "Bin/Tesvar.exe"
                           << "/opt/tesvar/Bin/Tesvar.exe";
    QTest::newRow("backslashes") << app << "Setup\\x64\\a.msi"
                                 << "/opt/tesvar/Setup/x64/a.msi";
    QTest::newRow("dot parts") << app << "./Bin/./a"
                               << "/opt/tesvar/Bin/a";
    QTest::newRow("names with dots") << app << "..a/...b"
                                     << "/opt/tesvar/..a/...b";
    QTest::newRow("folder with a trailing slash") << "/opt/tesvar/"
                                                  << "a"
                                                  << "/opt/tesvar/a";
    QTest::newRow("root folder") << "/"
                                 << "a"
                                 << "/a";
    QTest::newRow("parent") << app << ".."
                            << "";
    QTest::newRow("parent that comes back") << app << "Bin/../Bin/a"
                                            << "";
    QTest::newRow("parent with backslashes") << app << "Bin\\..\\..\\etc"
                                             << "";
    QTest::newRow("absolute") << app << "/opt/tesvar/Bin"
                              << "";
    QTest::newRow("absolute with a backslash") << app << "\\etc\\passwd"
                                               << "";
    QTest::newRow("drive letter") << app << "C:\\Tesvar"
                                  << "";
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
};

TESVAR_TEST_MAIN(tst_SafePaths)
#include "tst_SafePaths.moc"
