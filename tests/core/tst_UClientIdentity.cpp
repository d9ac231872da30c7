// labels: unit
// The client identity file: enciphered JSON under the application key with its code beside it,
// every pair a string of its own form, and a failure that says why without saying what the
// file held.

#include "JsonFacade.h"
#include "TestIdentity.h"
#include "UClientIdentity.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {
// The loader takes the application key as Base64 text and decodes it itself; here the text stands
// for 16 raw bytes.
const QString kKey = QString::fromLatin1(QByteArray("0123456789abcdef").toBase64());
// It has the same form and length as kKey, so a file sealed under it is refused for the key's
// value and not for its shape.
const QString kOtherKey = QString::fromLatin1(QByteArray("fedcba9876543210").toBase64());

// A set of pairs that loads. Rows change or drop one pair of it, so a refusal can be put down to
// that pair. Each of the three keys is 24 Base64 characters ending in "==", which gives 24 / 4 * 3
// - 2 = 16 bytes.
TJSON goodJson() {
  TJSON j = TJSON::object();
  j["ID_CLIENT"] = "1";
  j["LIC_ID"] = "101";
  j["CLIENT_NAME"] = "ООО «Тесвар»";
  j["KEY_IDENT"] = "ek1RUkRrbGxxamx6eVhORw==";
  j["F_KEY_IDENT"] = "TEZlJUxQNkVCRGtiMTJLYw==";
  j["KEY_SERVER_DAY"] = "cVeMO0OPYgw6YP3FBK9bEU==";
  j["PWD"] = "Пароль-Адм-77";
  return j;
}

QByteArray sealed(const QString &text, const QString &key = kKey) {
  return TestIdentity::sealed(text, key);
}

// Replaces one pair and then seals the whole anew, so the code fits the changed text and the
// loader gets as far as judging the field. The value is a TJSON so that a row can also put a
// number where a string belongs.
QByteArray sealedWith(const char *key, const TJSON &value) {
  TJSON j = goodJson();
  j[key] = value;
  return sealed(Json::Dump(j));
}

// Each call with the same dir rewrites the same file, hence Truncate. The QFile closes when the
// function returns, so the bytes are on disk before the caller loads the path. QVERIFY returns
// without a value and cannot be used in a function that returns one, so a failed write ends the
// run through qFatal.
QString writeTemp(const QTemporaryDir &dir, const QByteArray &bytes) {
  const QString path = QDir(dir.path()).filePath(PClientIdentity::DefaultFileName());
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
    qFatal("cannot write the identity fixture");
  return path;
}

// QVERIFY leaves only the function it stands in: a failure here is recorded, but the calling test
// goes on with its next statement.
void expectEmpty(const PClientIdentity &id) {
  QVERIFY(!id.IsAssigned());
  for (const QString *field : {&id.ID_CLIENT, &id.LIC_ID, &id.CLIENT_NAME, &id.KEY_IDENT,
                               &id.F_KEY_IDENT, &id.KEY_SERVER_DAY, &id.PWD})
    QVERIFY(field->isEmpty());
}
} // namespace

// QtTest runs the private slots as tests and pairs load_data with load by name, so the two must be
// renamed together.
class tst_UClientIdentity : public QObject {
  Q_OBJECT

private slots:
  void load_data();
  void load();
  void flippedBitAnywhereRefuses();
  void layoutOfTheFile();
  void pairsInAnyOrderAndExtraPairs();
};

void tst_UClientIdentity::load_data() {
  QTest::addColumn<QByteArray>("file"); // the bytes of the file; empty: no file at all
  QTest::addColumn<QString>("key");
  QTest::addColumn<QString>("why"); // "" when the identity loads

  const QString good = Json::Dump(goodJson());
  const QByteArray goodFile = sealed(good);
  // The sealed file ends in LF, so the split gives three parts: the cipher line, the code line and
  // an empty tail. The layout rows below are built from parts 0 and 1.
  const QList<QByteArray> goodLines = goodFile.split('\n');
  auto without = [](const char *key) {
    TJSON j = goodJson();
    j.erase(key);
    return Json::Dump(j);
  };
  // Two refusals are kept apart: this one is for a file whose lines have the wrong shape, the next
  // for well-formed lines whose code does not match under the given key.
  const QString notOurs = QStringLiteral("(не файл идентификации)");
  const QString altered = QStringLiteral("изменён или выдан под другой ключ приложения");

  QTest::newRow("valid") << goodFile << kKey << "";
  // Empty bytes tell load() to write nothing. The expected text ends with the slash that begins an
  // absolute path, so the reason has to name the full path.
  QTest::newRow("missing file") << QByteArray() << kKey
                                << "Не найден файл идентификации клиента: /";
  QTest::newRow("no application key") << goodFile << ""
                                      << "Не задан ключ";
  QTest::newRow("application key not Base64") << goodFile << "%%%"
                                              << "ключ приложения не в Base64";
  QTest::newRow("another application key") << sealed(good, kOtherKey) << kKey << altered;
  // These 102400 bytes must be refused at reading, with a different reason from the one the layout
  // rows expect.
  QTest::newRow("oversized file") << QByteArray(100 * 1024, 'A') << kKey << "Не удалось прочитать";

  // The layout: exactly the cipher line and the code line, each ending in LF.
  QTest::newRow("enciphered text alone") << goodLines[0] << kKey << notOurs;
  QTest::newRow("enciphered text and a line break") << goodLines[0] + "\n" << kKey << notOurs;
  QTest::newRow("no line break at the end")
      << goodLines[0] + "\n" + goodLines[1] << kKey << notOurs;
  QTest::newRow("CR LF line ends") << goodLines[0] + "\r\n" + goodLines[1] + "\r\n"
                                   << kKey << notOurs;
  QTest::newRow("empty line after") << goodFile + "\n" << kKey << notOurs;
  QTest::newRow("blank after the code") << goodLines[0] + "\n" + goodLines[1] + " \n"
                                        << kKey << notOurs;
  QTest::newRow("code in upper case") << goodLines[0] + "\n" + goodLines[1].toUpper() + "\n"
                                      << kKey << notOurs;
  // The full code is 64 hex digits; 62 of them are still 31 whole bytes of valid hex, so the
  // length alone is wrong.
  QTest::newRow("code cut short") << goodLines[0] + "\n" + goodLines[1].left(62) + "\n"
                                  << kKey << notOurs;
  QTest::newRow("blank file") << QByteArray(" \n") << kKey << notOurs;
  QTest::newRow("not an identity") << QByteArray("%%% not an identity %%%\n") << kKey << notOurs;
  // Both lines are well formed and sealed under kKey, but the code belongs to a file with another
  // password. Only comparing the code with the cipher line can refuse this.
  QTest::newRow("code of another identity")
      << goodLines[0] + "\n" + sealedWith("PWD", "other").split('\n')[1] + "\n"
      << kKey << altered;

  // The deciphered text.
  QTest::newRow("JSON array") << sealed("[1,2]") << kKey << "не объект JSON";
  QTest::newRow("truncated JSON") << sealed(good.left(good.size() - 2)) << kKey << "не объект JSON";
  for (const char *key :
       {"ID_CLIENT", "LIC_ID", "CLIENT_NAME", "KEY_IDENT", "F_KEY_IDENT", "KEY_SERVER_DAY", "PWD"})
    QTest::addRow("without %s", key)
        << sealed(without(key)) << kKey << QStringLiteral("(нет поля ") + key + ")";
  // A pair of the wrong JSON type is reported like an absent one; 101 is not turned into "101".
  QTest::newRow("number where a string belongs")
      << sealedWith("LIC_ID", 101) << kKey << "нет поля LIC_ID";

  struct Bad {
    const char *row;
    const char *key;
    const char *value;
    const char *why;
  };
  const char *const notId = "ID_CLIENT не является номером клиента";
  const char *const notLic = "LIC_ID не является целым числом";
  // The ten digits of "1234567890" are below 2147483647, so those rows are refused for length and
  // not for int overflow. The key lengths follow from the text: 20 characters without padding are
  // 15 bytes, 24 with one "=" are 17. In the stray bits row, 22 characters carry 132 bits for a
  // 128-bit key, so the last four must be zero: "w" is 48 (110000) and passes, "x" is 49 (110001)
  // and does not.
  const Bad bad[] = {
      {"client id zero", "ID_CLIENT", "0", notId},
      {"client id negative", "ID_CLIENT", "-1", notId},
      {"client id with blank", "ID_CLIENT", " 1", notId},
      {"client id not a number", "ID_CLIENT", "27a", notId},
      {"client id too long", "ID_CLIENT", "1234567890", notId},
      {"client id empty", "ID_CLIENT", "", notId},
      {"licence id empty", "LIC_ID", "", notLic},
      {"licence id with blank", "LIC_ID", "101 ", notLic},
      {"licence id with plus", "LIC_ID", "+101", notLic},
      {"licence id minus alone", "LIC_ID", "-", notLic},
      {"licence id fraction", "LIC_ID", "10.1", notLic},
      {"licence id too long", "LIC_ID", "1234567890", notLic},
      {"key empty", "KEY_IDENT", "", "KEY_IDENT не является ключом"},
      {"key of 15 bytes", "KEY_IDENT", "ek1RUkRrbGxxamx6eVhO", "KEY_IDENT не является ключом"},
      {"key of 17 bytes", "F_KEY_IDENT",
       "TEZlJUxQNkVCRGtiMTJLYzE=", "F_KEY_IDENT не является ключом"},
      {"key not Base64", "KEY_SERVER_DAY",
       "cVlYY2FQSkx6WG9TNE5sT!==", "KEY_SERVER_DAY не является ключом"},
      {"key without padding", "KEY_SERVER_DAY", "cVlYY2FQSkx6WG9TNE5sTA",
       "KEY_SERVER_DAY не является ключом"},
      {"key with stray bits", "KEY_IDENT",
       "ek1RUkRrbGxxamx6eVhORx==", "KEY_IDENT не является ключом"},
      {"key with a line break", "KEY_IDENT",
       "ek1RUkRrbGxx\namx6eVhORw==", "KEY_IDENT не является ключом"},
      {"key in URL form", "F_KEY_IDENT", "TEZlJUxQNkVCRGtiMTJLYw-_",
       "F_KEY_IDENT не является ключом"},
      {"empty password", "PWD", "", "пустой пароль администратора"},
      {"password with a leading blank", "PWD", " secret", "начинается или кончается пробелом"},
      {"password with a trailing blank", "PWD", "secret ", "начинается или кончается пробелом"},
      {"password with a trailing tab", "PWD", "secret\t", "начинается или кончается пробелом"},
      {"password all blanks", "PWD", "   ", "начинается или кончается пробелом"},
  };
  for (const Bad &b : bad)
    QTest::newRow(b.row) << sealedWith(b.key, b.value) << kKey << QString::fromUtf8(b.why);

  const struct {
    const char *row;
    const char *key;
    const char *value;
  } fine[] = {{"licence id negative", "LIC_ID", "-5"},
              {"password with an inner blank", "PWD", "two words"},
              {"empty client name", "CLIENT_NAME", ""}};
  // These mark the edges of the rules above: LIC_ID may be negative where ID_CLIENT may not, a
  // blank inside a password is kept, and CLIENT_NAME may be empty although the pair itself must be
  // there.
  for (const auto &f : fine)
    QTest::newRow(f.row) << sealedWith(f.key, f.value) << kKey << "";
}

void tst_UClientIdentity::load() {
  QFETCH(QByteArray, file);
  QFETCH(QString, key);
  QFETCH(QString, why);
  QTemporaryDir dir;
  QVERIFY(dir.isValid());
  const QString path = file.isEmpty()
                           ? QDir(dir.path()).filePath(PClientIdentity::DefaultFileName())
                           : writeTemp(dir, file);

  PClientIdentity id;
  // A value left from before makes the failing rows prove that a refused load clears the object,
  // not merely that it leaves a new one untouched.
  id.PWD = QStringLiteral("left over");
  QString reason;
  const bool ok = id.LoadFromFile(path, key, &reason);
  if (why.isEmpty()) {
    QVERIFY2(ok, qPrintable(reason));
    QVERIFY(id.IsAssigned());
    QVERIFY(!id.ID_CLIENT.isEmpty());
    QVERIFY(!id.PWD.isEmpty());
    // The tag is a char pointer; wrapping it in QByteArray compares the text and not the
    // addresses.
    if (QByteArray(QTest::currentDataTag()) == "valid") {
      QCOMPARE(id.ID_CLIENT, QStringLiteral("1"));
      QCOMPARE(id.LIC_ID, QStringLiteral("101"));
      QCOMPARE(id.CLIENT_NAME, QStringLiteral("ООО «Тесвар»"));
      QCOMPARE(id.KEY_IDENT, QStringLiteral("ek1RUkRrbGxxamx6eVhORw=="));
      QCOMPARE(id.F_KEY_IDENT, QStringLiteral("TEZlJUxQNkVCRGtiMTJLYw=="));
      QCOMPARE(id.KEY_SERVER_DAY, QStringLiteral("cVeMO0OPYgw6YP3FBK9bEU=="));
      QCOMPARE(id.PWD, QStringLiteral("Пароль-Адм-77"));
    }
    return;
  }
  QVERIFY(!ok);
  expectEmpty(id);
  // The rows give a part of the reason, so the wording around it may change without breaking them.
  QVERIFY2(reason.contains(why), qPrintable(reason));
  // The reason never carries what the file held.
  for (const QString &secret :
       {QStringLiteral("Пароль-Адм-77"), QStringLiteral("ek1RUkRrbGxxamx6eVhORw=="),
        QStringLiteral("cVeMO0OPYgw6YP3FBK9bEU=="), QStringLiteral("secret")})
    QVERIFY(!reason.contains(secret));
}

// The cipher alone would let a flipped bit through as a quietly changed field; with the code
// beside it no bit of the file can change unnoticed, and nothing of such a file is taken.
void tst_UClientIdentity::flippedBitAnywhereRefuses() {
  QTemporaryDir dir;
  QVERIFY(dir.isValid());
  const QByteArray good = sealed(Json::Dump(goodJson()));
  PClientIdentity id;
  QString why;
  // This load fills id, so the first damaged file below must also wipe a complete identity.
  QVERIFY2(id.LoadFromFile(writeTemp(dir, good), kKey, &why), qPrintable(why));
  // The walk covers the code line and both line breaks too. Flipping bit 5 of a hex "a" (0x61)
  // gives "A" (0x41), so a reader that ignored the case of the code would fail here.
  for (qsizetype at = 0; at < good.size(); ++at) {
    for (int bit = 0; bit < 8; ++bit) {
      QByteArray bytes = good;
      bytes[at] = char(bytes[at] ^ (1 << bit));
      const QString path = writeTemp(dir, bytes);
      const bool loaded = id.LoadFromFile(path, kKey, &why);
      if (loaded)
        QFAIL(qPrintable(QStringLiteral("loaded with bit %1 of byte %2 flipped").arg(bit).arg(at)));
      expectEmpty(id);
    }
  }
}

// Pinned against a file made outside the program (RC4 and HMAC-SHA256 by hand), so that the
// issuer and the reader cannot drift apart together.
void tst_UClientIdentity::layoutOfTheFile() {
  // The JSON is 38 bytes in UTF-8, yet the 72-character cipher line decodes to 52 bytes, which is
  // the length of 38 bytes written in Base64. RC4 keeps the length, so enciphering the bare UTF-8
  // text would not give this line. Two pairs are enough, as sealing does not ask for a complete
  // identity.
  const QString json = QStringLiteral(R"({"ID_CLIENT":"1","PWD":"Пароль"})");
  QCOMPARE(PClientIdentity::SealedFileContent(json, kKey),
           QByteArray("4REKE68ImdxdszbYlP8CLK2EYajFWIwDuQAp6hNdCG09rOJFQSD8IhXx6koXZYZB7cJUhg==\n"
                      "f99d8231e286437d1898cc09d767a3875312bdbac2272d8ab2670e15bf3463be\n"));
  // Without a usable key the result is empty, so a caller must check for that before writing a
  // file.
  QVERIFY(PClientIdentity::SealedFileContent(json, QString()).isEmpty());
  QVERIFY(PClientIdentity::SealedFileContent(json, QStringLiteral("%%%")).isEmpty());
}

// LoadFromJson takes the clear text, so no key or code plays a part. The unknown pair ISSUED is
// passed over, not refused.
void tst_UClientIdentity::pairsInAnyOrderAndExtraPairs() {
  PClientIdentity id;
  QString why;
  QVERIFY2(
      id.LoadFromJson(QStringLiteral(R"({"PWD":"p","ISSUED":"2024-01-01",)"
                                     R"("KEY_SERVER_DAY":"cVlYY2FQSkx6WG9TNE5sTA==",)"
                                     R"("F_KEY_IDENT":"TEZlJUxQNkVCRGtiMTJLYw==",)"
                                     R"("KEY_IDENT":"ek1RUkRrbGxxamx6eVhORw==","CLIENT_NAME":"",)"
                                     R"("LIC_ID":"9","ID_CLIENT":"42"})"),
                      &why),
      qPrintable(why));
  QCOMPARE(id.ID_CLIENT, QStringLiteral("42"));
  // QString compares null and empty as equal, so this holds for either.
  QCOMPARE(id.CLIENT_NAME, QString());
  id.Clear();
  QVERIFY(!id.IsAssigned());
  QVERIFY(id.PWD.isEmpty());
}

// The Q_OBJECT class is declared in a .cpp file, so the moc output has to be included here after
// it.
TESVAR_TEST_MAIN(tst_UClientIdentity)
#include "tst_UClientIdentity.moc"
