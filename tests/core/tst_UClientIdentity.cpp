// labels: unit
// The client identity file: enciphered JSON under the application key, every pair a string,
// and a failure that says why without saying what the file held.

#include "JsonFacade.h"
#include "TestIdentity.h"
#include "UCiphers.h"
#include "UClientIdentity.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {
const QString kKey = QString::fromLatin1(QByteArray("0123456789abcdef").toBase64());

TJSON goodJson() {
  TJSON j = TJSON::object();
  j["ID_CLIENT"] = "1";
  j["LIC_ID"] = "101";
  j["CLIENT_NAME"] = "ООО «Тесвар»";
  j["KEY_IDENT"] = "ek1RUkRrbGxxamx6eVhORw==";
  j["F_KEY_IDENT"] = "TEZlJUxQNkVCRGtiMTJLYw==";
  j["KEY_SERVER_DAY"] = "cVlYY2FQSkx6WG9TNE5sTA==";
  j["PWD"] = "Пароль-Адм-77";
  return j;
}

QString enciphered(const QString &text, const QString &key = kKey) {
  return TestIdentity::enciphered(text, key);
}
} // namespace

class tst_UClientIdentity : public QObject {
  Q_OBJECT

private slots:
  void load_data();
  void load();
  void pairsInAnyOrderAndExtraPairs();
};

void tst_UClientIdentity::load_data() {
  QTest::addColumn<QByteArray>("file"); // the bytes of the file; empty: no file at all
  QTest::addColumn<QString>("key");
  QTest::addColumn<QString>("why"); // "" when the identity loads

  const QString good = Json::Dump(goodJson());
  auto without = [](const char *key) {
    TJSON j = goodJson();
    j.erase(key);
    return Json::Dump(j);
  };
  auto with = [](const char *key, const TJSON &value) {
    TJSON j = goodJson();
    j[key] = value;
    return Json::Dump(j);
  };

  QTest::newRow("valid") << enciphered(good).toLatin1() << kKey << "";
  QTest::newRow("valid, line break at the end") << enciphered(good).toLatin1() + "\n" << kKey << "";
  QTest::newRow("missing file") << QByteArray() << kKey
                                << "Не найден файл идентификации клиента: /";
  QTest::newRow("no application key") << enciphered(good).toLatin1() << ""
                                      << "Не задан ключ";
  QTest::newRow("another application key")
      << enciphered(good, QString::fromLatin1(QByteArray("fedcba9876543210").toBase64())).toLatin1()
      << kKey << "идентификации клиента: /";
  QTest::newRow("not base64") << QByteArray("%%% not an identity %%%") << kKey
                              << "Не удалось расшифровать";
  QTest::newRow("blank file") << QByteArray(" \n") << kKey << "Не удалось расшифровать";
  QTest::newRow("JSON array") << enciphered("[1,2]").toLatin1() << kKey << "не объект JSON";
  QTest::newRow("truncated JSON") << enciphered(good.left(good.size() - 2)).toLatin1() << kKey
                                  << "не объект JSON";
  for (const char *key :
       {"ID_CLIENT", "LIC_ID", "CLIENT_NAME", "KEY_IDENT", "F_KEY_IDENT", "KEY_SERVER_DAY", "PWD"})
    QTest::addRow("without %s", key)
        << enciphered(without(key)).toLatin1() << kKey << QStringLiteral("нет поля ") + key;
  QTest::newRow("number where a string belongs")
      << enciphered(with("LIC_ID", 101)).toLatin1() << kKey << "нет поля LIC_ID";
  QTest::newRow("client id zero") << enciphered(with("ID_CLIENT", "0")).toLatin1() << kKey
                                  << "ID_CLIENT не является номером клиента";
  QTest::newRow("client id with blank") << enciphered(with("ID_CLIENT", " 1")).toLatin1() << kKey
                                        << "ID_CLIENT не является номером клиента";
  QTest::newRow("empty password") << enciphered(with("PWD", "")).toLatin1() << kKey
                                  << "пустой пароль администратора";
  QTest::newRow("oversized file") << QByteArray(100 * 1024, 'A') << kKey << "Не удалось прочитать";
}

void tst_UClientIdentity::load() {
  QFETCH(QByteArray, file);
  QFETCH(QString, key);
  QFETCH(QString, why);
  QTemporaryDir dir;
  QVERIFY(dir.isValid());
  const QString path = QDir(dir.path()).filePath(PClientIdentity::DefaultFileName());
  if (!file.isEmpty()) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(file);
  }

  PClientIdentity id;
  id.PWD = QStringLiteral("left over");
  QString reason;
  const bool ok = id.LoadFromFile(path, key, &reason);
  if (why.isEmpty()) {
    QVERIFY2(ok, qPrintable(reason));
    QVERIFY(id.IsAssigned());
    QCOMPARE(id.ID_CLIENT, QStringLiteral("1"));
    QCOMPARE(id.LIC_ID, QStringLiteral("101"));
    QCOMPARE(id.CLIENT_NAME, QStringLiteral("ООО «Тесвар»"));
    QCOMPARE(id.KEY_IDENT, QStringLiteral("ek1RUkRrbGxxamx6eVhORw=="));
    QCOMPARE(id.F_KEY_IDENT, QStringLiteral("TEZlJUxQNkVCRGtiMTJLYw=="));
    QCOMPARE(id.KEY_SERVER_DAY, QStringLiteral("cVlYY2FQSkx6WG9TNE5sTA=="));
    QCOMPARE(id.PWD, QStringLiteral("Пароль-Адм-77"));
    return;
  }
  QVERIFY(!ok);
  QVERIFY(!id.IsAssigned());
  QVERIFY(id.ID_CLIENT.isEmpty());
  QVERIFY(id.PWD.isEmpty());
  QVERIFY2(reason.contains(why), qPrintable(reason));
  // The reason never carries what the file held.
  for (const QString &secret :
       {QStringLiteral("Пароль-Адм-77"), QStringLiteral("ek1RUkRrbGxxamx6eVhORw=="),
        QStringLiteral("cVlYY2FQSkx6WG9TNE5sTA==")})
    QVERIFY(!reason.contains(secret));
}

void tst_UClientIdentity::pairsInAnyOrderAndExtraPairs() {
  PClientIdentity id;
  QString why;
  QVERIFY2(
      id.LoadFromJson(QStringLiteral(R"({"PWD":"p","ISSUED":"2024-01-01","KEY_SERVER_DAY":"s",)"
                                     R"("F_KEY_IDENT":"f","KEY_IDENT":"k","CLIENT_NAME":"",)"
                                     R"("LIC_ID":"9","ID_CLIENT":"42"})"),
                      &why),
      qPrintable(why));
  QCOMPARE(id.ID_CLIENT, QStringLiteral("42"));
  QCOMPARE(id.CLIENT_NAME, QString());
  id.Clear();
  QVERIFY(!id.IsAssigned());
  QVERIFY(id.PWD.isEmpty());
}

QTEST_MAIN(tst_UClientIdentity)
#include "tst_UClientIdentity.moc"
