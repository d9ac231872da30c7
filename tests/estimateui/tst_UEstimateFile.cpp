// labels: unit
// The estimate file's text: the level a file name asks for, the two enciphered lines and how a
// reader takes them apart. The editor's reading and writing are in tst_Form_OBL_File.

#include "TestIdentity.h"
#include "UCiphers.h"
#include "UEstimateFile.h"

#include <QTemporaryDir>
#include <QtTest>

namespace EstimateFileTest {
// Keys of two installations: the application key and each organisation's key identifier.
const QString kAppKey = TestIdentity::AppKey;
const QString kClientKey = QStringLiteral("ZmVkY2JhOTg3NjU0MzIxMA==");
const QString kOtherClientKey = QStringLiteral("cXdlcnR5dWlvcGFzZGZnaA==");
const QString kOpen = QStringLiteral("{\"OP_KIND\":\"1\",\"OP_SMETA_NAME\":\"Смета \\\"А\\\"\"}");
const QString kClosed = QStringLiteral("{\"VERSION\":\"2\",\"SMETA\":[{\"NAME\":\"Объект №1\"}]}");
} // namespace EstimateFileTest

using namespace EstimateFileTest;

class tst_UEstimateFile : public QObject {
  Q_OBJECT

private slots:
  void levelForFileName_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("level");
    QTest::newRow("spc") << "/tmp/Смета.spc" << int(lvClose);
    // Whatever the case the name was typed in, a protected file stays protected.
    QTest::newRow("SPC") << "/tmp/X.SPC" << int(lvClose);
    QTest::newRow("Spc") << "x.Spc" << int(lvClose);
    QTest::newRow("spo") << "x.spo" << int(lvOpen);
    QTest::newRow("other extension") << "x.txt" << int(lvOpen);
    QTest::newRow("no extension") << "spc" << int(lvOpen);
    QTest::newRow("spc before the extension") << "x.spc.bak" << int(lvOpen);
    QTest::newRow("folder named .spc") << "/tmp/a.spc/x" << int(lvOpen);
  }
  void levelForFileName() {
    QFETCH(QString, name);
    QFETCH(int, level);
    QCOMPARE(int(EstimateFile::LevelForFileName(name)), level);
  }

  // Both lines Base64 ended by CR LF; the open part under the application key whatever the
  // level, the closed part under the organisation's key identifier only at the protected level.
  void composedAndReadBack_data() {
    QTest::addColumn<int>("level");
    QTest::newRow("open") << int(lvOpen);
    QTest::newRow("protected") << int(lvClose);
  }
  void composedAndReadBack() {
    QFETCH(int, level);
    QByteArray text;
    QVERIFY(EstimateFile::Compose(kOpen, kClosed, TSmetaLevel(level), kAppKey, kClientKey, text));
    QVERIFY(text.endsWith("\r\n"));
    const QList<QByteArray> lines = text.chopped(2).split('\n');
    QCOMPARE(lines.size(), 2);
    QVERIFY(lines.at(0).endsWith('\r'));
    static const QRegularExpression base64(QStringLiteral("^[A-Za-z0-9+/=]+$"));
    for (const QByteArray &line : lines)
      QVERIFY(base64.match(QString::fromLatin1(line.trimmed())).hasMatch());

    QByteArray line1, line2;
    QString open, closed;
    QVERIFY(EstimateFile::SplitLines(text, line1, line2));
    QVERIFY(text.isEmpty());
    QVERIFY(EstimateFile::DecipherOpen(line1, kAppKey, open));
    QCOMPARE(open, kOpen);
    QVERIFY(EstimateFile::DecipherClosed(line2, TSmetaLevel(level), kAppKey, kClientKey, closed));
    QCOMPARE(closed, kClosed);
    // Another organisation of the same program reads the open form only.
    QCOMPARE(
        EstimateFile::DecipherClosed(line2, TSmetaLevel(level), kAppKey, kOtherClientKey, closed),
        level == lvOpen);
    if (level == lvOpen)
      QCOMPARE(closed, kClosed);
    // Read at the other level, the line is no text.
    QVERIFY(!EstimateFile::DecipherClosed(line2, TSmetaLevel(level == lvOpen ? lvClose : lvOpen),
                                          kAppKey, kClientKey, closed));
  }

  // Nothing is written that no reader would take.
  void composeRefuses_data() {
    QTest::addColumn<QString>("appKey");
    QTest::addColumn<QString>("clientKey");
    QTest::addColumn<int>("level");
    QTest::newRow("no application key") << QString() << kClientKey << int(lvOpen);
    QTest::newRow("no key identifier, protected") << kAppKey << QString() << int(lvClose);
  }
  void composeRefuses() {
    QFETCH(QString, appKey);
    QFETCH(QString, clientKey);
    QFETCH(int, level);
    QByteArray text = "old";
    QVERIFY(!EstimateFile::Compose(kOpen, kClosed, TSmetaLevel(level), appKey, clientKey, text));
  }

  void splitLines_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("read");
    QTest::newRow("CR LF") << QByteArray("QUJD\r\nREVG\r\n") << true;
    QTest::newRow("LF") << QByteArray("QUJD\nREVG\n") << true;
    QTest::newRow("no break after line 2") << QByteArray("QUJD\r\nREVG") << true;
    QTest::newRow("blank lines after") << QByteArray("QUJD\r\nREVG\r\n\r\n\n") << true;
    QTest::newRow("empty") << QByteArray() << false;
    QTest::newRow("one line") << QByteArray("QUJD\r\n") << false;
    QTest::newRow("empty line 1") << QByteArray("\r\nREVG\r\n") << false;
    QTest::newRow("empty line 2") << QByteArray("QUJD\r\n\r\n") << false;
    QTest::newRow("third line") << QByteArray("QUJD\r\nREVG\r\nR0hJ\r\n") << false;
    QTest::newRow("blank inside") << QByteArray("QU JD\r\nREVG\r\n") << false;
    QTest::newRow("not Base64") << QByteArray("QUJD\r\nRE*VG\r\n") << false;
    QTest::newRow("Cyrillic") << QString("QUJD\r\nСмета\r\n").toUtf8() << false;
    QTest::newRow("CR alone") << QByteArray("QUJD\rREVG\r\n") << false;
  }
  void splitLines() {
    QFETCH(QByteArray, text);
    QFETCH(bool, read);
    QByteArray line1 = "x", line2 = "y";
    QCOMPARE(EstimateFile::SplitLines(text, line1, line2), read);
    if (read) {
      QCOMPARE(line1, QByteArray("QUJD"));
      QCOMPARE(line2, QByteArray("REVG"));
    } else {
      QVERIFY(line1.isEmpty() && line2.isEmpty());
    }
  }

  // The file replaces the old one only when written whole.
  void writeAndRead() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString name = dir.filePath(QStringLiteral("Смета.spc"));
    QVERIFY(EstimateFile::WriteFile(name, "A\r\nB\r\n"));
    QVERIFY(EstimateFile::WriteFile(name, "C\r\nD\r\n"));
    QByteArray read;
    QVERIFY(EstimateFile::ReadFile(name, read));
    QCOMPARE(read, QByteArray("C\r\nD\r\n"));
    QVERIFY(!EstimateFile::WriteFile(dir.filePath(QStringLiteral("нет/x.spc")), "A\r\nB\r\n"));
    QVERIFY(!EstimateFile::ReadFile(dir.filePath(QStringLiteral("нет.spc")), read));
  }
};

TESVAR_TEST_GUILESS_MAIN(tst_UEstimateFile)
#include "tst_UEstimateFile.moc"
