// labels: unit
// The settings file: the look-up rule on its lines, the encoding and line ends a file is read
// with and written back in, owner-only file modes, and the save that keeps what another program
// wrote meanwhile.

#include "SettingsFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

namespace {
// No text mode, so CR LF arrives as it is on disk. A file that cannot be opened reads as empty and
// then fails the comparison with the expected bytes.
QByteArray readAll(const QString &path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Also without text mode, so the line ends under test reach the disk unchanged; a short write
// counts as failure.
bool writeAll(const QString &path, const QByteArray &data) {
  QFile f(path);
  return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(data) == data.size();
}

constexpr QFileDevice::Permissions kOwnerRW = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
constexpr QFileDevice::Permissions kAllBits =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
    QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
    QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;

// Qt also reports the rights of the current user in bits of their own; the mask drops them, so a
// result can be compared with kOwnerRW exactly.
QFileDevice::Permissions modeOf(const QString &path) {
  return QFile::permissions(path) & kAllBits;
}
} // namespace

// Each test writes raw bytes, loads them into a TSettingsFile, changes and saves it, and compares
// the bytes on disk. Both ways of saving are covered: Save writes what memory holds, SaveChanges
// carries this object's changes over to what the file holds by then.
class tst_SettingsFile : public QObject {
  Q_OBJECT

private slots:
  void init();

  void encodingRoundTrip_data();
  void encodingRoundTrip();
  void changedValueKeepsEncoding();
  void characterWithoutCp1251ByteIsWrittenAsQuestionMark();
  void fileModes_data();
  void fileModes();
  void saveChangesKeepsAnotherWritersKeys();
  void saveChangesWithoutTheFileWritesEverything();
  void failedSaveKeepsTheOldFile();

private:
  std::unique_ptr<QTemporaryDir> m_dir;
  QString path(const QString &name = QStringLiteral("Tesvar.ini")) const {
    return m_dir->filePath(name);
  }
};

// Qt Test calls this before each test and each data row. Replacing the pointer deletes the
// previous directory with its files, so no row sees another's settings.
void tst_SettingsFile::init() {
  m_dir = std::make_unique<QTemporaryDir>();
  QVERIFY(m_dir->isValid());
}

void tst_SettingsFile::encodingRoundTrip_data() {
  QTest::addColumn<QByteArray>("bytes");
  QTest::addColumn<bool>("cp1251");
  QTest::addColumn<bool>("crlf");
  QTest::addColumn<QString>("key");
  QTest::addColumn<QString>("value");

  // "Путь=C:\Проекты" and "Пользователь=Иванов" in Windows-1251.
  const QByteArray cp1251 = "\xCF\xF3\xF2\xFC=C:\\\xCF\xF0\xEE\xE5\xEA\xF2\xFB\r\n"
                            "\xCF\xEE\xEB\xFC\xE7\xEE\xE2\xE0\xF2\xE5\xEB\xFC="
                            "\xC8\xE2\xE0\xED\xEE\xE2\r\n";
  QTest::newRow("cp1251, CR LF") << cp1251 << true << true << QStringLiteral("Путь")
                                 << QStringLiteral("C:\\Проекты");
  // The letter ё has its byte apart from the block that holds the rest of the alphabet. The
  // missing last line end must stay missing after a save.
  QTest::newRow("cp1251, LF, no last line end")
      << QByteArray("A=1\n\xC8\xEC\xFF=\xB8\xEB\xEA\xE0") << true << false << QStringLiteral("Имя")
      << QStringLiteral("ёлка");
  // Every byte reads as one character and writes back as itself (0x98 has no letter).
  QByteArray everyByte = "K=";
  for (int b = 0x80; b <= 0xFF; ++b)
    if (b != '\r' && b != '\n')
      everyByte += char(b);
  everyByte += "\r\n";
  // The value is left empty, which skips the look-up in the test; this row is about the bytes
  // alone.
  QTest::newRow("cp1251, every high byte")
      << everyByte << true << true << QStringLiteral("K") << QString();
  QTest::newRow("UTF-8, LF") << QStringLiteral("Путь=C:\\Проекты\nB=2\n").toUtf8() << false << false
                             << QStringLiteral("Путь") << QStringLiteral("C:\\Проекты");
  // The mark must not become part of the first key, and it has to be written back.
  QTest::newRow("UTF-8 with mark, CR LF")
      << QByteArray("\xEF\xBB\xBF") + QStringLiteral("Ключ=значение\r\n").toUtf8() << false << true
      << QStringLiteral("Ключ") << QStringLiteral("значение");
  // The first "=" divides the line, so "B==2" has the key B and the value "=2". Lines that hold no
  // key must survive the save as well.
  QTest::newRow("ASCII, blank lines and a line without =")
      << QByteArray("A=1\n\njust text\nB==2\n") << false << false << QStringLiteral("B")
      << QStringLiteral("=2");
}

void tst_SettingsFile::encodingRoundTrip() {
  QFETCH(QByteArray, bytes);
  QFETCH(bool, cp1251);
  QFETCH(bool, crlf);
  QFETCH(QString, key);
  QFETCH(QString, value);
  QVERIFY(writeAll(path(), bytes));

  TSettingsFile f;
  QVERIFY(f.Load(path()));
  QCOMPARE(f.Encoding().Cp1251, cp1251);
  QCOMPARE(f.Encoding().CrLf, crlf);
  if (!value.isEmpty())
    QCOMPARE(f.Value(key), value);
  QVERIFY(f.Save());
  QCOMPARE(readAll(path()), bytes);
  // Nothing was set since loading, so the merge with the file must also leave each byte alone.
  QVERIFY(f.SaveChanges());
  QCOMPARE(readAll(path()), bytes);
}

void tst_SettingsFile::changedValueKeepsEncoding() {
  // "Город=Тула" in Windows-1251, CR LF.
  QVERIFY(writeAll(path(), "A=1\r\n\xC3\xEE\xF0\xEE\xE4=\xD2\xF3\xEB\xE0\r\n"));
  TSettingsFile f;
  QVERIFY(f.Load(path()));
  f.Set(QStringLiteral("Город"), QStringLiteral("Омск"));
  // A key the file never had goes to the end and takes on the file's encoding and line end.
  f.Set(QStringLiteral("Новый"), QStringLiteral("ключ"));
  QVERIFY(f.SaveChanges());
  QCOMPARE(readAll(path()), QByteArray("A=1\r\n\xC3\xEE\xF0\xEE\xE4=\xCE\xEC\xF1\xEA\r\n"
                                       "\xCD\xEE\xE2\xFB\xE9=\xEA\xEB\xFE\xF7\r\n"));
}

void tst_SettingsFile::characterWithoutCp1251ByteIsWrittenAsQuestionMark() {
  QVERIFY(writeAll(path(), "\xC0=1\n"));
  TSettingsFile f;
  QVERIFY(f.Load(path()));
  f.Set(QStringLiteral("B"), QStringLiteral("日本"));
  QVERIFY(f.Save());
  QCOMPARE(readAll(path()), QByteArray("\xC0=1\nB=??\n"));
}

void tst_SettingsFile::fileModes_data() {
  QTest::addColumn<int>("before"); // -1: no file yet
  QTest::addColumn<int>("after");
  QTest::newRow("new file") << -1 << int(kOwnerRW);
  QTest::newRow("readable by all")
      << int(kOwnerRW | QFileDevice::ReadGroup | QFileDevice::ReadOther) << int(kOwnerRW);
  QTest::newRow("writable by the group")
      << int(kOwnerRW | QFileDevice::ReadGroup | QFileDevice::WriteGroup) << int(kOwnerRW);
  QTest::newRow("owner only stays") << int(kOwnerRW) << int(kOwnerRW);
}

void tst_SettingsFile::fileModes() {
  QFETCH(int, before);
  QFETCH(int, after);
  // Both ways of saving must end in the same mode; each has its own file, so the second does not
  // start from what the first left.
  for (const bool merged : {false, true}) {
    const QString name = path(merged ? QStringLiteral("merged.ini") : QStringLiteral("whole.ini"));
    if (before >= 0) {
      QVERIFY(writeAll(name, "A=1\n"));
      QVERIFY(QFile::setPermissions(name, QFileDevice::Permissions(before)));
    }
    TSettingsFile f;
    // The result is not checked, because in the row without a file there is nothing to load.
    f.Load(name);
    f.Set(QStringLiteral("B"), QStringLiteral("2"));
    QVERIFY(merged ? f.SaveChanges() : f.Save());
    QCOMPARE(int(modeOf(name)), after);
    QVERIFY(readAll(name).endsWith("B=2\n"));
  }
}

void tst_SettingsFile::saveChangesKeepsAnotherWritersKeys() {
  QVERIFY(writeAll(path(), "Shared=old\nMine=1\nTheirs=a\nGone=x\nDup=first\nDup=second\n"));
  TSettingsFile f;
  QVERIFY(f.Load(path()));

  // Another program writes the file while this one runs: it changes a key this one leaves
  // alone, adds one, and changes one this one changes too.
  QVERIFY(writeAll(path(), "Shared=theirs\nMine=1\nTheirs=b\nGone=x\nDup=first\nDup=second\n"
                           "Added=new\n"));

  f.Set(QStringLiteral("Shared"), QStringLiteral("mine"));
  f.Set(QStringLiteral("Mine"), QStringLiteral("2"));
  // Set changes the first line with the key; the second Dup line stays as it was.
  f.Set(QStringLiteral("Dup"), QStringLiteral("changed"));
  f.Set(QStringLiteral("Appended"), QStringLiteral("z"));
  // Taking a line out of Lines counts as a change too: Gone must vanish although the file still
  // has it.
  f.Lines.removeAll(QStringLiteral("Gone=x"));
  QVERIFY(f.SaveChanges());

  // Where both sides changed Shared, this object wins. Theirs=b and Added=new come from the file,
  // whose order is kept, and the key new to it follows last.
  const QByteArray expected = "Shared=mine\nMine=2\nTheirs=b\nDup=changed\nDup=second\n"
                              "Added=new\nAppended=z\n";
  QCOMPARE(readAll(path()), expected);
  // Memory holds what the file holds; a second save with nothing changed writes it as it is.
  QCOMPARE(f.Value(QStringLiteral("Added")), QStringLiteral("new"));
  // Later appears after the first save. An object that wrote its own lines again instead of
  // merging would lose it.
  QVERIFY(writeAll(path(), expected + "Later=1\n"));
  QVERIFY(f.SaveChanges());
  QCOMPARE(readAll(path()), expected + "Later=1\n");
}

// With no file to merge into, the unchanged A has to be written along with the changed B.
void tst_SettingsFile::saveChangesWithoutTheFileWritesEverything() {
  QVERIFY(writeAll(path(), "A=1\nB=2\n"));
  TSettingsFile f;
  QVERIFY(f.Load(path()));
  f.Set(QStringLiteral("B"), QStringLiteral("3"));
  QVERIFY(QFile::remove(path()));
  QVERIFY(f.SaveChanges());
  QCOMPARE(readAll(path()), QByteArray("A=1\nB=3\n"));
}

void tst_SettingsFile::failedSaveKeepsTheOldFile() {
  QVERIFY(writeAll(path(), "A=1\n"));
  TSettingsFile f;
  QVERIFY(f.Load(path()));
  f.Set(QStringLiteral("A"), QStringLiteral("2"));
  // A folder stands where the file should go (modes would not stop a test run as root).
  QVERIFY(QFile::remove(path()));
  QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("Tesvar.ini")));
  QVERIFY(!f.Save());
  QVERIFY(!f.SaveChanges());
  QVERIFY(QFileInfo(path()).isDir());
  // No plain file may remain beside the folder, so a temporary file left by a failed save would
  // show here.
  QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files), QStringList());
}

TESVAR_TEST_GUILESS_MAIN(tst_SettingsFile)
#include "tst_SettingsFile.moc"
