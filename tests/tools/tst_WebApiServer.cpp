// labels: net
// Our web API server (tools/webapi-server) as a client meets it: the request protocol spoken by
// hand over HTTPS with its CA trusted in addition to the system's, against the server that
// scripts/webapi-start.sh started (TESVAR_TEST_WEBAPI_* and TESVAR_TEST_IDENTITY/_APP_KEY).
// The day key and the header token are built here from the protocol's rules, independently of
// both the server and the client class; only the text cipher is shared.
#include "JsonFacade.h"
#include "UCiphers.h"
#include "UClientIdentity.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QSslConfiguration>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <sys/stat.h>

namespace {

// ((day - 1) mod 100) in decimal with "0" appended to a single digit, then the decoded key
// identifier; all of it in Base64.
QString dayKey(int day, const QString &keyIdent) {
  QByteArray prefix = QByteArray::number((day - 1) % 100);
  if (prefix.size() == 1)
    prefix.append('0');
  return QString::fromLatin1((prefix + QByteArray::fromBase64(keyIdent.toLatin1())).toBase64());
}

QString twoDigits(int value) {
  return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

QString headerText(const QString &client, const QString &lic, const QString &hour,
                   const QString &minute, const QString &day) {
  return QStringLiteral(
             R"({ "Client_id" : "%1", "Lic_id" : "%2", "H" : "%3", "M" : "%4", "D" : "%5" })")
      .arg(client, lic, hour, minute, day);
}

QString serverClockText(const QDateTime &moment) {
  return moment.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QString encipher(const QString &text, const QString &key) {
  QString out;
  return RC4EncryptTextRC(text, key, out) == rOk ? out : QString();
}

// Deciphered and parsed as a JSON array; a discarded value when either step fails.
TJSON decipherArray(const QString &data, const QString &key) {
  QString text;
  TJSON array;
  if (RC4DecryptTextRC(data, key, text) != rOk ||
      Json::ParseArray(text, array) != Json::ParseResult::Ok)
    return TJSON(TJSON::value_t::discarded);
  return array;
}

TJSON decipherObject(const QString &data, const QString &key) {
  QString text;
  TJSON object;
  if (RC4DecryptTextRC(data, key, text) != rOk ||
      Json::ParseObject(text, object) != Json::ParseResult::Ok)
    return TJSON(TJSON::value_t::discarded);
  return object;
}

QString decipherText(const QString &data, const QString &key) {
  QString text;
  return RC4DecryptTextRC(data, key, text) == rOk ? text : QStringLiteral("<does not decipher>");
}

// The file's permission bits as the system has them (0600, ...); -1 when it cannot be read.
int modeOf(const QString &path) {
  struct stat info {};
  return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
}

QString text(const TJSON &object, const char *key) {
  return Json::MemberText(object, QString::fromLatin1(key)).value_or(QString());
}

TJSON parse(const QString &json) {
  TJSON value;
  return Json::Parse(json, value) ? value : TJSON(TJSON::value_t::discarded);
}

struct Wire {
  QNetworkReply::NetworkError error = QNetworkReply::NoError;
  int status = 0;
  QByteArray body;
  bool timedOut = false;
  qint64 elapsedMs = 0;
};

struct Answer {
  Wire wire;
  bool isJson = false;
  QString result, description, data;
  QString key; // the day key (or server day key) the request went out under
};

enum class KeyUse { Day, ServerDay, Clear };

} // namespace

class tst_WebApiServer : public QObject {
  Q_OBJECT

private:
  QNetworkAccessManager nam_;
  QSslConfiguration ssl_;
  QUrl base_, control_;
  QString appKey_, client_, lic_, keyIdent_, serverDayKey_;

  // Through nam_ with the extra CA trusted, or through a manager of its own with another SSL
  // configuration (a manager's kept connections stay with the configuration they began with).
  Wire send(const QUrl &url, const QByteArray *body, int timeoutMs = 10000,
            const QSslConfiguration *ssl = nullptr) {
    QNetworkAccessManager own;
    QNetworkAccessManager &nam = ssl ? own : nam_;
    QNetworkRequest request(url);
    request.setSslConfiguration(ssl ? *ssl : ssl_);
    if (body)
      request.setHeader(QNetworkRequest::ContentTypeHeader,
                        QByteArrayLiteral("application/x-www-form-urlencoded"));
    QElapsedTimer clock;
    clock.start();
    QNetworkReply *reply = body ? nam.post(request, *body) : nam.get(request);
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    timer.start(timeoutMs);
    if (!reply->isFinished())
      loop.exec();
    Wire wire;
    if (!reply->isFinished()) {
      wire.timedOut = true;
      reply->abort();
    }
    wire.error = reply->error();
    wire.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (!wire.timedOut)
      wire.body = reply->readAll();
    wire.elapsedMs = clock.elapsed();
    delete reply;
    return wire;
  }

  // q and d as form fields, each value percent-encoded: "+", "/" and "=" of Base64 survive.
  Answer postForm(const QString &script, const QString *q, const QString &d,
                  int timeoutMs = 10000) {
    QByteArray body;
    if (q)
      body = "q=" + QUrl::toPercentEncoding(*q) + "&";
    body += "d=" + QUrl::toPercentEncoding(d);
    Answer answer;
    answer.wire = send(base_.resolved(QUrl(script)), &body, timeoutMs);
    TJSON object;
    answer.isJson =
        Json::ParseObject(QString::fromUtf8(answer.wire.body), object) == Json::ParseResult::Ok;
    if (answer.isJson) {
      answer.result = text(object, "result");
      answer.description = text(object, "description");
      answer.data = text(object, "data");
    }
    return answer;
  }

  QString header(const QDateTime &moment, const QString &client = {}, const QString &lic = {}) {
    return headerText(client.isEmpty() ? client_ : client, lic.isEmpty() ? lic_ : lic,
                      twoDigits(moment.time().hour()), twoDigits(moment.time().minute()),
                      QString::number(moment.date().dayOfYear()));
  }

  // One request of the protocol as the Parts describe it, at the given moment of the client's
  // clock (now by default) and under the given key.
  Answer call(const QString &script, const TJSON &request, KeyUse use = KeyUse::Day,
              QDateTime moment = {}, int timeoutMs = 10000, int keyDay = 0) {
    if (!moment.isValid())
      moment = QDateTime::currentDateTime();
    const QString json = Json::Dump(request);
    QString key = dayKey(keyDay > 0 ? keyDay : moment.date().dayOfYear(), keyIdent_);
    QString q = json;
    if (use == KeyUse::ServerDay)
      key = serverDayKey_;
    if (use != KeyUse::Clear)
      q = encipher(json, key);
    Answer answer = postForm(script, &q, encipher(header(moment), appKey_), timeoutMs);
    answer.key = key;
    return answer;
  }

  TJSON controlCall(const QString &path, const TJSON *body = nullptr) {
    const QByteArray bytes = body ? Json::Dump(*body).toUtf8() : QByteArray();
    const Wire wire = send(control_.resolved(QUrl(path.mid(1))), body ? &bytes : nullptr);
    return parse(QString::fromUtf8(wire.body));
  }
  bool controlPost(const QString &path, const TJSON &body = TJSON::object()) {
    const TJSON answer = controlCall(path, &body);
    return answer.is_object() && answer.value("ok", false);
  }
  bool addFault(const QString &json) { return controlPost("/fault", parse(json)); }
  bool setClock(const QString &now) {
    return controlPost("/clock", TJSON{{"now", now.toStdString()}});
  }

  TJSON userState(int id) {
    const TJSON users = controlCall("/state/users");
    for (const TJSON &user : users) {
      if (text(user, "ID") == QString::number(id))
        return user;
    }
    return TJSON();
  }

  QByteArray serverLog() {
    QFile log(qEnvironmentVariable("TESVAR_TEST_WEBAPI_LOG"));
    return log.open(QIODevice::ReadOnly) ? log.readAll() : QByteArray();
  }

  // Runs the server binary to issue an identity; its exit code, -1 when it did not run.
  int issueIdentity(const QString &file, const QStringList &extra = {}) {
    QProcess tool;
    tool.start(qEnvironmentVariable("TESVAR_TEST_WEBAPI_SERVER"),
               QStringList{"--data", qEnvironmentVariable("TESVAR_TEST_WEBAPI_DATA"),
                           "--issue-identity", file, "--client", client_} +
                   extra);
    if (!tool.waitForFinished(30000) || tool.exitStatus() != QProcess::NormalExit)
      return -1;
    return tool.exitCode();
  }

  QList<TJSON> forumElements(const Answer &answer) {
    QList<TJSON> elements;
    const TJSON array = parse(answer.data);
    if (!array.is_array())
      return elements;
    for (const TJSON &element : array)
      elements.append(
          decipherObject(QString::fromStdString(element.get<std::string>()), answer.key));
    return elements;
  }

private slots:
  void initTestCase() {
    QStringList missing;
    auto env = [&missing](const char *name) {
      const QString value = qEnvironmentVariable(name);
      if (value.isEmpty())
        missing << QString::fromLatin1(name);
      return value;
    };
    base_ = QUrl(env("TESVAR_TEST_WEBAPI_URL"));
    const QString ca = env("TESVAR_TEST_WEBAPI_CA");
    control_ = QUrl(env("TESVAR_TEST_WEBAPI_CONTROL"));
    const QString identityFile = env("TESVAR_TEST_IDENTITY");
    appKey_ = env("TESVAR_TEST_APP_KEY");
    if (!missing.isEmpty())
      QFAIL(qPrintable("the web API server is not there (scripts/webapi-start.sh): missing " +
                       missing.join(QStringLiteral(", "))));
    QVERIFY(base_.path().endsWith(QStringLiteral("tesvar_api/v1/")));

    ssl_ = QSslConfiguration::defaultConfiguration();
    QVERIFY2(ssl_.addCaCertificates(ca), qPrintable("no certificate in " + ca));

    // The issued identity is what the client reads: sealed, every pair in its form.
    QCOMPARE(modeOf(identityFile), 0600);
    PClientIdentity identity;
    QString why;
    QVERIFY2(identity.LoadFromFile(identityFile, appKey_, &why), qPrintable(why));
    client_ = identity.ID_CLIENT;
    lic_ = identity.LIC_ID;
    keyIdent_ = identity.KEY_IDENT;
    serverDayKey_ = identity.KEY_SERVER_DAY;
    // The tests below read the demo organisation of the data folder.
    QCOMPARE(client_, QStringLiteral("27"));
    QCOMPARE(lic_, QStringLiteral("2701"));
  }

  void init() { QVERIFY(controlPost("/reset")); }
  void cleanupTestCase() { controlPost("/reset"); }

  void certificateIsVerified() {
    const QSslConfiguration systemOnly = QSslConfiguration::defaultConfiguration();
    const QUrl file = base_.resolved(QUrl(QStringLiteral("/TesvarUpdate/Bin/Tesvar.exe")));
    const Wire refused = send(file, nullptr, 10000, &systemOnly);
    QCOMPARE(refused.error, QNetworkReply::SslHandshakeFailedError);
    const Wire accepted = send(file, nullptr);
    QCOMPARE(accepted.error, QNetworkReply::NoError);
    QCOMPARE(accepted.status, 200);
  }

  void goodAnswers_data() {
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("request");
    QTest::addColumn<QString>("expected");
    QTest::newRow("template list") << "license.php"
                                   << R"({"action":"get_doc_temlpates_list"})"
                                   << R"(["101","102","103"])";
    QTest::newRow("privilege list")
        << "users.php"
        << R"({"action":"get_permissions_list"})"
        << R"([{"ID":"1","TEXT":"Работа с расчетами","PL":"1"},)"
           R"({"ID":"2","TEXT":"Редактирование справочников","PL":"2"},)"
           R"({"ID":"3","TEXT":"Формирование документов","PL":"3"},)"
           R"({"ID":"4","TEXT":"Обновление локальной базы данных","PL":"4"},)"
           R"({"ID":"5","TEXT":"Управление рабочими местами","PL":"5"},)"
           R"({"ID":"6","TEXT":"Просмотр журнала работы","PL":"6"},)"
           R"({"ID":"7","TEXT":"Экспорт расчетов","PL":"7"},)"
           R"({"ID":"8","TEXT":"Участие в форуме","PL":"8"}])";
    QTest::newRow("privilege update")
        << "users.php"
        << R"({"action":"update_user_permissions","ID":"11","PERM":"[2][7]"})"
        << "[]";
    QTest::newRow("message added")
        << "license.php"
        << R"({"action":"add_message","Parent_ID":"1","Typ":"1","Msg":"Новое сообщение",)"
           R"("User_ID":"11","Dat":"2024-05-06 07:08:09","Vis":"0","ImgIndex":"0","Status":"0",)"
           R"("SRT":"3"})"
        << R"([{"ID":"14"}])";
    QTest::newRow("message updated")
        << "license.php"
        << R"({"action":"update_message","ID":"11","Parent_ID":"1","Typ":"1","Msg":"Спасибо",)"
           R"("Msg_Dev":"Пожалуйста","User_ID":"11","Dat":"2024-01-13 08:45:10","Dev_ID":"2",)"
           R"("Dev_Dat":"2024-01-14 10:00:00","Vis":"0","ImgIndex":"0","Status":"1","SRT":"2"})"
        << "[]";
    QTest::newRow("message deleted") << "license.php"
                                     << R"({"action":"delete_message","ID":"11"})"
                                     << "[]";
  }

  void goodAnswers() {
    QFETCH(QString, script);
    QFETCH(QString, request);
    QFETCH(QString, expected);
    const Answer answer = call(script, parse(request));
    QCOMPARE(answer.wire.error, QNetworkReply::NoError);
    QVERIFY2(answer.isJson, answer.wire.body.constData());
    QCOMPARE(answer.result, QStringLiteral("200"));
    const TJSON data = decipherArray(answer.data, answer.key);
    QVERIFY2(!data.is_discarded(), "data does not decipher with the day key to an array");
    QCOMPARE(Json::Dump(data), expected);
  }

  void componentVersion() {
    const Answer answer = call("license.php", parse(R"({"action":"get_app_ver","APP_ID":"101"})"));
    QCOMPARE(answer.result, QStringLiteral("200"));
    // Form A with EncodeTyp 2: the data is in clear; MSG and URL inside are enciphered.
    const TJSON data = parse(answer.data);
    QVERIFY(data.is_array() && data.size() == 1);
    const TJSON &element = data[0];
    QCOMPARE(text(element, "APP_ID"), QStringLiteral("101"));
    QCOMPARE(text(element, "APP_NAME"), QStringLiteral("Шаблон сметы на проектные работы"));
    QCOMPARE(text(element, "MAJOR_VER") + text(element, "MINOR_VER") + text(element, "MICRO_VER"),
             QStringLiteral("203"));
    QCOMPARE(text(element, "STATUS"), QStringLiteral("1"));
    QCOMPARE(decipherText(text(element, "MSG"), answer.key),
             QStringLiteral("Templates;Smeta_PR.xlsx"));
    const QString url = decipherText(text(element, "URL"), answer.key);
    QCOMPARE(url, QStringLiteral("/Templates/Smeta_PR.xlsx"));

    TJSON info;
    QCOMPARE(
        Json::ParseObject(
            QString::fromUtf8(QByteArray::fromBase64(text(element, "UPD_INF").toLatin1())), info),
        Json::ParseResult::Ok);
    QCOMPARE(text(info, "doc_name"), QStringLiteral("Смета на проектные работы"));
    QCOMPARE(text(info, "doc_type") + text(info, "template_type") + text(info, "grp"),
             QStringLiteral("101"));
    QCOMPARE(QString::fromUtf8(QByteArray::fromBase64(text(info, "tags").toLatin1())),
             QStringLiteral(R"(["OBJ_NAME","CUSTOMER","TOTAL"])"));

    // The file behind URL is what CRC describes.
    const Wire file = send(base_.resolved(QUrl("/TesvarUpdate" + url)), nullptr);
    QCOMPARE(file.status, 200);
    QVERIFY(!file.body.isEmpty());
    QCOMPARE(text(element, "CRC"),
             QString::fromLatin1(
                 QCryptographicHash::hash(file.body, QCryptographicHash::Md5).toHex().toUpper()));

    QCOMPARE(call("license.php", parse(R"({"action":"get_app_ver","APP_ID":"999"})")).result,
             QStringLiteral("404"));
    QCOMPARE(call("license.php", parse(R"({"action":"get_app_ver"})")).result,
             QStringLiteral("400"));
  }

  void forumReads() {
    // Form C: the data is in clear, each element enciphered, Msg and Msg_Dev once more. The
    // server sends every topic; whom a topic is shown to is the client's business (Vis).
    const Answer list = call("license.php", parse(R"({"action":"get_forum_list"})"));
    QCOMPARE(list.result, QStringLiteral("200"));
    const QList<TJSON> topics = forumElements(list);
    QCOMPARE(topics.size(), 4);
    QStringList keys;
    for (const auto &[key, value] : topics[0].items())
      keys << QString::fromStdString(key);
    QCOMPARE(keys.join(','), QStringLiteral("ID,Parent_ID,Typ,Msg,Msg_Dev,User_ID,User_FIO,Dat,"
                                            "Dev_ID,Dev_FIO,Dev_Dat,Vis,ImgIndex,Status,SRT"));
    QCOMPARE(text(topics[2], "ID"), QStringLiteral("3"));
    QCOMPARE(text(topics[2], "Vis"), QStringLiteral("27"));
    QCOMPARE(decipherText(text(topics[2], "Msg"), list.key),
             QStringLiteral("Обращение ПБ «Север»"));

    const Answer messages =
        call("license.php", parse(R"({"action":"get_forum_messages","Parent_ID":"1"})"));
    QCOMPARE(messages.result, QStringLiteral("200"));
    const QList<TJSON> items = forumElements(messages);
    QCOMPARE(items.size(), 2);
    QCOMPARE(decipherText(text(items[0], "Msg"), messages.key),
             QStringLiteral("Как обновить шаблоны документов?"));
    QCOMPARE(decipherText(text(items[0], "Msg_Dev"), messages.key),
             QStringLiteral("Шаблоны обновляются автоматически при запуске программы."));
    QCOMPARE(text(items[0], "User_FIO"), QStringLiteral("Кузнецова Ольга Игоревна"));
    QCOMPARE(text(items[0], "Dev_FIO"), QStringLiteral("Иванова Мария Петровна"));
    QCOMPARE(text(items[0], "Dev_Dat"), QStringLiteral("2024-01-12 15:02:41"));
    // No support reply: both stay empty.
    QCOMPARE(text(items[1], "Msg_Dev"), QString());
    QCOMPARE(text(items[1], "Dev_Dat"), QString());
  }

  void forumWritesAndReset() {
    auto messagesOf = [this](int topic) {
      TJSON request{{"action", "get_forum_messages"}, {"Parent_ID", std::to_string(topic)}};
      return forumElements(call("license.php", request));
    };
    const Answer added =
        call("license.php",
             parse(R"({"action":"add_message","Parent_ID":"2","Typ":"1","Msg":"Коэффициент 1,15?",)"
                   R"("User_ID":"12","Dat":"2024-05-06 07:08:09","Vis":"27","ImgIndex":"0",)"
                   R"("Status":"0","SRT":"2"})"));
    QCOMPARE(added.result, QStringLiteral("200"));
    QList<TJSON> topic2 = messagesOf(2);
    QCOMPARE(topic2.size(), 2);
    const TJSON &fresh = topic2[1];
    QCOMPARE(text(fresh, "ID"), QStringLiteral("14"));
    QCOMPARE(text(fresh, "User_FIO"), QStringLiteral("Петров Игорь Сергеевич"));
    QCOMPARE(text(fresh, "Dat"), QStringLiteral("2024-05-06 07:08:09"));
    QCOMPARE(text(fresh, "Vis"), QStringLiteral("27"));

    QCOMPARE(call("license.php",
                  parse(R"({"action":"update_message","ID":"14","Parent_ID":"2","Typ":"1",)"
                        R"("Msg":"Коэффициент 1,15?","Msg_Dev":"Да","User_ID":"12",)"
                        R"("Dat":"2024-05-06 07:08:09","Dev_ID":"2","Dev_Dat":"2024-05-07 )"
                        R"(10:00:00","Vis":"27","ImgIndex":"0","Status":"1","SRT":"2"})"))
                 .result,
             QStringLiteral("200"));
    topic2 = messagesOf(2);
    QCOMPARE(topic2.size(), 2);
    const Answer check = call("license.php", parse(R"({"action":"get_forum_list"})"));
    QCOMPARE(decipherText(text(topic2[1], "Msg_Dev"), check.key), QStringLiteral("Да"));
    QCOMPARE(text(topic2[1], "Dev_FIO"), QStringLiteral("Иванова Мария Петровна"));

    // A topic goes with its messages.
    QCOMPARE(call("license.php", parse(R"({"action":"delete_message","ID":"1"})")).result,
             QStringLiteral("200"));
    QCOMPARE(messagesOf(1).size(), 0);
    QCOMPARE(forumElements(call("license.php", parse(R"({"action":"get_forum_list"})"))).size(), 3);

    QCOMPARE(call("license.php",
                  parse(R"({"action":"add_message","Parent_ID":"77","Typ":"1","Msg":"x",)"
                        R"("User_ID":"12","Dat":"2024-05-06 07:08:09","Vis":"0","ImgIndex":"0",)"
                        R"("Status":"0","SRT":"1"})"))
                 .result,
             QStringLiteral("404"));
    QCOMPARE(call("license.php",
                  parse(R"({"action":"add_message","Parent_ID":"2","Typ":"1","Msg":"x",)"
                        R"("User_ID":"12","Dat":"06.05.2024 07:08:09","Vis":"0","ImgIndex":"0",)"
                        R"("Status":"0","SRT":"1"})"))
                 .result,
             QStringLiteral("400"));
    QCOMPARE(call("license.php", parse(R"({"action":"delete_message","ID":"1"})")).result,
             QStringLiteral("404"));

    QCOMPARE(
        call("users.php", parse(R"({"action":"update_user_permissions","ID":"11","PERM":"[8]"})"))
            .result,
        QStringLiteral("200"));
    QCOMPARE(text(userState(11), "PERM"), QStringLiteral("[8]"));

    // The reset brings back the data folder's state.
    QVERIFY(controlPost("/reset"));
    QCOMPARE(forumElements(call("license.php", parse(R"({"action":"get_forum_list"})"))).size(), 4);
    QCOMPARE(messagesOf(1).size(), 2);
    QCOMPARE(messagesOf(2).size(), 1);
    QCOMPARE(text(userState(11), "PERM"), QStringLiteral("[1][3]"));
  }

  void userPermissions_data() {
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("perm");
    QTest::addColumn<QString>("result");
    QTest::addColumn<QString>("stored"); // PERM of user 11 afterwards
    QTest::newRow("own organisation") << "11"
                                      << "[2][7]"
                                      << "200"
                                      << "[2][7]";
    QTest::newRow("nothing granted") << "11"
                                     << ""
                                     << "200"
                                     << "";
    QTest::newRow("user of another organisation") << "2"
                                                  << "[1]"
                                                  << "403"
                                                  << "[1][3]";
    QTest::newRow("unknown user") << "999"
                                  << "[1]"
                                  << "404"
                                  << "[1][3]";
    QTest::newRow("not a privilege string") << "11"
                                            << "2,7"
                                            << "400"
                                            << "[1][3]";
  }

  void userPermissions() {
    QFETCH(QString, id);
    QFETCH(QString, perm);
    QFETCH(QString, result);
    QFETCH(QString, stored);
    const TJSON request{{"action", "update_user_permissions"},
                        {"ID", id.toStdString()},
                        {"PERM", perm.toStdString()}};
    QCOMPARE(call("users.php", request).result, result);
    QCOMPARE(text(userState(11), "PERM"), stored);
    QCOMPARE(text(userState(2), "PERM"), QStringLiteral("[6][8]"));
  }

  void headerChecks_data() {
    QTest::addColumn<int>("minutes"); // the client's clock against the server's
    QTest::addColumn<QString>("client");
    QTest::addColumn<QString>("lic");
    QTest::addColumn<bool>("wrongAppKey");
    QTest::addColumn<bool>("paddedDay");
    QTest::addColumn<QString>("result");
    QTest::newRow("within the tolerance") << 3 << ""
                                          << "" << false << false << "200";
    QTest::newRow("ahead") << 10 << ""
                           << "" << false << false << "408";
    QTest::newRow("behind") << -30 << ""
                            << "" << false << false << "408";
    QTest::newRow("same time a day later") << 24 * 60 << ""
                                           << "" << false << false << "408";
    QTest::newRow("unknown client") << 0 << "999"
                                    << "" << false << false << "401";
    QTest::newRow("unknown identity") << 0 << ""
                                      << "9999" << false << false << "401";
    QTest::newRow("identity of another organisation") << 0 << ""
                                                      << "101" << false << false << "401";
    QTest::newRow("header under another key") << 0 << ""
                                              << "" << true << false << "400";
    QTest::newRow("day with a leading zero") << 0 << ""
                                             << "" << false << true << "400";
  }

  void headerChecks() {
    QFETCH(int, minutes);
    QFETCH(QString, client);
    QFETCH(QString, lic);
    QFETCH(bool, wrongAppKey);
    QFETCH(bool, paddedDay);
    QFETCH(QString, result);
    // A fixed server clock away from midnight, so the offsets never cross a day by accident.
    const QDateTime server(QDate(2024, 6, 10), QTime(12, 0, 0));
    QVERIFY(setClock(serverClockText(server)));
    const QDateTime moment = server.addSecs(60LL * minutes);
    const QString key = dayKey(moment.date().dayOfYear(), keyIdent_);
    const QString q = encipher(R"({"action":"get_doc_temlpates_list"})", key);
    QString headerJson = header(moment, client, lic);
    if (paddedDay)
      headerJson =
          headerText(client_, lic_, "12", "00", "0" + QString::number(moment.date().dayOfYear()));
    const QString d =
        encipher(headerJson, wrongAppKey ? QStringLiteral("V3JvbmdBcHBLZXkxMjM0NQ==") : appKey_);
    const Answer answer = postForm("license.php", &q, d);
    QVERIFY(answer.isJson);
    QCOMPARE(answer.result, result);
    QVERIFY(!answer.description.isEmpty());
    if (result != "200")
      QCOMPARE(answer.data, QString());
  }

  void requestChecks_data() {
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("request"); // empty: a q that is no cipher text at all
    QTest::addColumn<bool>("serverDayKey");
    QTest::addColumn<bool>("withoutQ");
    QTest::addColumn<QString>("result");
    QTest::newRow("day-key action under the server day key")
        << "users.php"
        << R"({"action":"get_permissions_list"})" << true << false << "400";
    QTest::newRow("q that does not decipher") << "license.php"
                                              << "" << false << false << "400";
    QTest::newRow("q missing") << "license.php"
                               << R"({"action":"get_forum_list"})" << false << true << "400";
    QTest::newRow("unknown action") << "license.php"
                                    << R"({"action":"get_forum_lists"})" << false << false << "404";
    QTest::newRow("action of another script")
        << "users.php"
        << R"({"action":"get_app_ver","APP_ID":"1"})" << false << false << "404";
  }

  void requestChecks() {
    QFETCH(QString, script);
    QFETCH(QString, request);
    QFETCH(bool, serverDayKey);
    QFETCH(bool, withoutQ);
    QFETCH(QString, result);
    const QDateTime now = QDateTime::currentDateTime();
    const QString key = serverDayKey ? serverDayKey_ : dayKey(now.date().dayOfYear(), keyIdent_);
    const QString q =
        request.isEmpty() ? QStringLiteral("bm90IGEgY2lwaGVyIHRleHQ=") : encipher(request, key);
    const Answer answer = postForm(script, withoutQ ? nullptr : &q, encipher(header(now), appKey_));
    QVERIFY(answer.isJson);
    QCOMPARE(answer.result, result);
  }

  void unknownScript() {
    const QString q = encipher(R"({"action":"get_forum_list"})",
                               dayKey(QDate::currentDate().dayOfYear(), keyIdent_));
    const Answer answer =
        postForm("nothing.php", &q, encipher(header(QDateTime::currentDateTime()), appKey_));
    QCOMPARE(answer.wire.status, 404);
  }

  void dayKeys_data() {
    QTest::addColumn<int>("day");
    QTest::addColumn<QString>("prefix");
    QTest::newRow("day 1") << 1 << "00";
    QTest::newRow("day 5") << 5 << "40";
    QTest::newRow("day 10") << 10 << "90";
    QTest::newRow("day 11") << 11 << "10";
    QTest::newRow("day 101") << 101 << "00";
    QTest::newRow("day 111") << 111 << "10";
    QTest::newRow("day 365") << 365 << "64";
  }

  void dayKeys() {
    QFETCH(int, day);
    QFETCH(QString, prefix);
    const QString key = dayKey(day, keyIdent_);
    QCOMPARE(QString::fromLatin1(QByteArray::fromBase64(key.toLatin1()).left(2)), prefix);
    // The server derives the same key on that day.
    const QDateTime moment(QDate(2023, 1, 1).addDays(day - 1), QTime(12, 0, 0));
    QVERIFY(setClock(serverClockText(moment)));
    const Answer answer =
        call("license.php", parse(R"({"action":"get_doc_temlpates_list"})"), KeyUse::Day, moment);
    QCOMPARE(answer.key, key);
    QCOMPARE(answer.result, QStringLiteral("200"));
    QCOMPARE(Json::Dump(decipherArray(answer.data, key)), QStringLiteral(R"(["101","102","103"])"));
  }

  // One request and its answer enciphered by hand from the protocol's rules (an independent
  // model of the cipher), for the demo organisation on 5 January at 12:00.
  void fixedVector() {
    QCOMPARE(appKey_, QStringLiteral("YTVFckZWbWJuRyp5eXZyRA=="));
    QCOMPARE(keyIdent_, QStringLiteral("VnFfdTNMYXdBZ0p2ayMjSw=="));
    QCOMPARE(dayKey(5, keyIdent_), QStringLiteral("NDBWcV91M0xhd0FnSnZrIyNL"));
    const QString d = QStringLiteral(
        "cinM6CoN684pxlisH7SLa/Ip7NAHd5NbR2qVrhD2hX0iDNw0rps6rbZ2/nQPc+0z5lzgH1/TEA1gxzfnfGkNPnFH+"
        "FqtEfo5rgXNnTjQy1G2Tadqo7g2fkVHX7c/Mb3w2XhUYcwrhymauA==");
    QCOMPARE(encipher(headerText("27", "2701", "12", "00", "5"), appKey_), d);
    const QString q =
        QStringLiteral("ttnC0iCe4MWrJPSZB8XCM3qQCgBNXSX17M2e5pIxDuxAC4Sz9y535AgQGVp6EhP6");
    QVERIFY(setClock(QStringLiteral("2023-01-05 12:00:20")));
    const Answer answer = postForm("license.php", &q, d);
    QCOMPARE(answer.result, QStringLiteral("200"));
    QCOMPARE(answer.data, QStringLiteral("hNnBwjTp99yFVYmIBejBNGyLER5aXlH27K/xtw=="));
  }

  void midnightAndNewYear_data() {
    QTest::addColumn<QString>("server");
    QTest::addColumn<QDateTime>("client");
    QTest::addColumn<int>("keyDay");
    QTest::addColumn<QString>("result");
    QTest::newRow("client already in the new year")
        << "2024-12-31 23:58:00" << QDateTime(QDate(2025, 1, 1), QTime(0, 1)) << 1 << "200";
    QTest::newRow("client still in the old year")
        << "2025-01-01 00:02:00" << QDateTime(QDate(2024, 12, 31), QTime(23, 59)) << 366 << "200";
    QTest::newRow("too far before new year")
        << "2024-12-31 23:58:00" << QDateTime(QDate(2024, 12, 31), QTime(23, 50)) << 366 << "408";
    QTest::newRow("key taken just before midnight")
        << "2024-03-02 00:00:10" << QDateTime(QDate(2024, 3, 2), QTime(0, 0)) << 61 << "200";
    QTest::newRow("key of the day before, later on")
        << "2024-03-02 00:01:10" << QDateTime(QDate(2024, 3, 2), QTime(0, 1)) << 61 << "400";
  }

  void midnightAndNewYear() {
    QFETCH(QString, server);
    QFETCH(QDateTime, client);
    QFETCH(int, keyDay);
    QFETCH(QString, result);
    QVERIFY(setClock(server));
    const Answer answer = call("license.php", parse(R"({"action":"get_doc_temlpates_list"})"),
                               KeyUse::Day, client, 10000, keyDay);
    QCOMPARE(answer.result, result);
    if (result == "200")
      QCOMPARE(Json::Dump(decipherArray(answer.data, answer.key)),
               QStringLiteral(R"(["101","102","103"])"));
  }

  void dayThatDoesNotExist() {
    // Day 366 of a year with no leap year before or after it.
    QVERIFY(setClock(QStringLiteral("2022-06-10 12:00:00")));
    const QString q = encipher(R"({"action":"get_doc_temlpates_list"})", dayKey(366, keyIdent_));
    const QString d = encipher(headerText(client_, lic_, "12", "00", "366"), appKey_);
    QCOMPARE(postForm("license.php", &q, d).result, QStringLiteral("408"));
  }

  void faults_data() {
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("request");
    QTest::addColumn<QString>("expect");
    const QString templates = R"({"action":"get_doc_temlpates_list"})";
    QTest::newRow("error result, once")
        << R"({"action":"get_doc_temlpates_list","mode":"result","result":"500",)"
           R"("description":"Сбой сервера","once":true})"
        << templates << "result 500";
    QTest::newRow("error result for every action until cleared")
        << R"({"action":"*","mode":"result","result":"423"})" << templates << "result 423";
    QTest::newRow("broken JSON") << R"({"action":"*","mode":"badjson","once":true})" << templates
                                 << "badjson";
    QTest::newRow("data that does not decipher")
        << R"({"action":"get_doc_temlpates_list","mode":"garble","once":true})" << templates
        << "garble";
    QTest::newRow("clear data that does not parse")
        << R"({"action":"get_app_ver","mode":"garble","once":true})"
        << R"({"action":"get_app_ver","APP_ID":"1"})"
        << "garble clear";
    QTest::newRow("slow answer")
        << R"({"action":"get_doc_temlpates_list","mode":"delay","delay_ms":700,"once":true})"
        << templates << "slow";
    // Until cleared: a client may send a request again on a fresh connection when a kept-alive
    // one closes under it, and the second attempt must meet the same fault.
    QTest::newRow("connection closed")
        << R"({"action":"*","mode":"drop"})" << templates << "closed";
    QTest::newRow("no answer") << R"({"action":"*","mode":"hang","once":true})" << templates
                               << "silent";
  }

  void faults() {
    QFETCH(QString, fault);
    QFETCH(QString, request);
    QFETCH(QString, expect);
    QVERIFY(addFault(fault));
    const TJSON req = parse(request);
    const bool once = parse(fault).value("once", false);
    const Answer answer =
        call("license.php", req, KeyUse::Day, {}, expect == "silent" ? 700 : 10000);

    if (expect.startsWith("result")) {
      QCOMPARE(answer.result, expect.mid(7));
      QVERIFY(!answer.description.isEmpty());
      if (expect == "result 500")
        QCOMPARE(answer.description, QStringLiteral("Сбой сервера"));
      QCOMPARE(answer.data, QString());
    } else if (expect == "badjson") {
      QCOMPARE(answer.wire.status, 200);
      QVERIFY(!answer.wire.body.isEmpty());
      QVERIFY(!answer.isJson);
    } else if (expect == "garble") {
      QCOMPARE(answer.result, QStringLiteral("200"));
      QVERIFY(decipherArray(answer.data, answer.key).is_discarded());
    } else if (expect == "garble clear") {
      QCOMPARE(answer.result, QStringLiteral("200"));
      QVERIFY(!parse(answer.data).is_array());
    } else if (expect == "slow") {
      QCOMPARE(answer.result, QStringLiteral("200"));
      QVERIFY2(answer.wire.elapsedMs >= 700, qPrintable(QString::number(answer.wire.elapsedMs)));
    } else if (expect == "closed") {
      QVERIFY(!answer.wire.timedOut);
      QVERIFY(answer.wire.error != QNetworkReply::NoError);
      QVERIFY(answer.wire.body.isEmpty());
    } else if (expect == "silent") {
      QVERIFY(answer.wire.timedOut);
      QVERIFY(answer.wire.body.isEmpty());
    }

    if (!once) {
      // Still there until cleared.
      const Answer again = call("license.php", req);
      QVERIFY(again.result != QStringLiteral("200"));
      QVERIFY(controlPost("/clear"));
    }
    const Answer after = call("license.php", req);
    QCOMPARE(after.result, QStringLiteral("200"));
    if (text(req, "action") == "get_app_ver")
      QVERIFY(parse(after.data).is_array());
    else
      QVERIFY(!decipherArray(after.data, after.key).is_discarded());
  }

  void downloads() {
    const QUrl root = base_.resolved(QUrl(QStringLiteral("/TesvarUpdate/")));
    const Wire file = send(root.resolved(QUrl("Bin/Tesvar.exe")), nullptr);
    QCOMPARE(file.status, 200);
    QVERIFY(file.body.startsWith("Tesvar demo component 1"));
    // Decoded by the server into "Bin/../../config.json": refused, never resolved.
    const Wire outside = send(QUrl(root.toString() + "Bin%2F..%2F..%2Fconfig.json"), nullptr);
    QCOMPARE(outside.status, 404);
    QVERIFY(!outside.body.contains("RC4_Key"));
    QVERIFY(addFault(
        R"({"script":"TesvarUpdate","action":"download","mode":"result","result":"503","once":true})"));
    QCOMPARE(send(root.resolved(QUrl("Bin/Tesvar.exe")), nullptr).status, 503);
    QCOMPARE(send(root.resolved(QUrl("Bin/Tesvar.exe")), nullptr).status, 200);
  }

  // Each action takes its request in one form only. A clear request needs nothing but the
  // application key every installation shares; it must not act for an organisation.
  void requestInAnotherFormIsRefused_data() {
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("request");
    QTest::addColumn<int>("use"); // KeyUse
    QTest::addColumn<QString>("description");
    const QString clear = QStringLiteral("Запрос не зашифрован");
    const QString wrongKey = QStringLiteral("Запрос зашифрован не тем ключом");
    const struct {
      const char *script;
      const char *request;
    } actions[] = {
        {"license.php", R"({"action":"get_app_ver","APP_ID":"101"})"},
        {"license.php", R"({"action":"get_doc_temlpates_list"})"},
        {"license.php", R"({"action":"get_forum_list"})"},
        {"license.php", R"({"action":"get_forum_messages","Parent_ID":"1"})"},
        {"license.php",
         R"({"action":"add_message","Parent_ID":"1","Typ":"1","Msg":"Чужое сообщение",)"
         R"("User_ID":"11","Dat":"2024-05-06 07:08:09","Vis":"0","ImgIndex":"0","Status":"0",)"
         R"("SRT":"3"})"},
        {"license.php",
         R"({"action":"update_message","ID":"11","Parent_ID":"1","Typ":"1","Msg":"Подмена",)"
         R"("Msg_Dev":"","User_ID":"11","Dat":"2024-01-13 08:45:10","Dev_ID":"0",)"
         R"("Dev_Dat":"","Vis":"0","ImgIndex":"0","Status":"0","SRT":"2"})"},
        {"license.php", R"({"action":"delete_message","ID":"1"})"},
        {"users.php", R"({"action":"get_permissions_list"})"},
        {"users.php", R"({"action":"update_user_permissions","ID":"11","PERM":"[1][2][3][4]"})"},
    };
    for (const auto &a : actions) {
      const QString action = text(parse(QString::fromUtf8(a.request)), "action");
      QTest::addRow("%s in clear", qPrintable(action))
          << a.script << a.request << int(KeyUse::Clear) << clear;
      QTest::addRow("%s under the server day key", qPrintable(action))
          << a.script << a.request << int(KeyUse::ServerDay) << wrongKey;
    }
  }

  void requestInAnotherFormIsRefused() {
    QFETCH(QString, script);
    QFETCH(QString, request);
    QFETCH(int, use);
    QFETCH(QString, description);
    const TJSON users = controlCall("/state/users");
    const TJSON forum = controlCall("/state/forum");
    const qsizetype logBefore = serverLog().size();
    const TJSON sent = parse(request);
    const Answer answer = call(script, sent, KeyUse(use));
    QVERIFY2(answer.isJson, answer.wire.body.constData());
    QCOMPARE(answer.result, QStringLiteral("400"));
    QCOMPARE(answer.description, description);
    QCOMPARE(answer.data, QString());
    // Nothing ran.
    QCOMPARE(Json::Dump(controlCall("/state/users")), Json::Dump(users));
    QCOMPARE(Json::Dump(controlCall("/state/forum")), Json::Dump(forum));
    // Logged: in the request log with the form it came in, and as a line of its own.
    const TJSON seen = controlCall("/requests");
    QVERIFY(seen.is_array() && !seen.empty());
    const QString form = KeyUse(use) == KeyUse::Clear ? "clear" : "server_day";
    QCOMPARE(text(seen.back(), "key"), form);
    QCOMPARE(text(seen.back(), "result"), QStringLiteral("400"));
    const QString line = QStringLiteral("webapi: refused %1 %2: sent %3, the action takes day")
                             .arg(script, text(sent, "action"), form);
    QVERIFY2(QString::fromUtf8(serverLog().mid(logBefore)).contains(line), qPrintable(line));
    // The same request in its own form is taken.
    QCOMPARE(call(script, sent).result, QStringLiteral("200"));
  }

  // The issuing tool writes the sealed form the client reads, 0600 whatever the umask, and
  // keeps a stricter mode the file already has.
  void issuedIdentity() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString file = dir.filePath(PClientIdentity::DefaultFileName());
    const mode_t umaskBefore = ::umask(022);
    const int code = issueIdentity(file, {"--lic", "2702"});
    ::umask(umaskBefore);
    QCOMPARE(code, 0);
    QCOMPARE(modeOf(file), 0600);
    PClientIdentity identity;
    QString why;
    QVERIFY2(identity.LoadFromFile(file, appKey_, &why), qPrintable(why));
    QCOMPARE(identity.ID_CLIENT, QStringLiteral("27"));
    QCOMPARE(identity.LIC_ID, QStringLiteral("2702"));
    QCOMPARE(identity.CLIENT_NAME, QStringLiteral("ООО «Проектное бюро „Север“»"));
    QCOMPARE(identity.KEY_SERVER_DAY, serverDayKey_);
    QCOMPARE(identity.F_KEY_IDENT, QStringLiteral("dHpUWmghSkNQQ19Id3NCSg=="));
    QVERIFY(!identity.PWD.isEmpty());

    QCOMPARE(::chmod(QFile::encodeName(file).constData(), 0400), 0);
    QCOMPARE(issueIdentity(file), 0);
    QCOMPARE(modeOf(file), 0400);
    QVERIFY2(identity.LoadFromFile(file, appKey_, &why), qPrintable(why));
    QCOMPARE(identity.LIC_ID, QStringLiteral("2701"));

    QCOMPARE(issueIdentity(file, {"--lic", "9999"}), 1);
  }

  void controlRefusesBadFaults() {
    QVERIFY(!addFault(R"({"action":"get_app_ver","mode":"sometimes"})"));
    QVERIFY(!addFault(R"({"mode":"drop"})"));
    QVERIFY(!addFault(R"({"action":"get_app_ver","mode":"result","result":"abc"})"));
    QVERIFY(!setClock(QStringLiteral("31.12.2024 23:58")));
    QVERIFY(controlCall("/faults").empty());
  }
};

QTEST_GUILESS_MAIN(tst_WebApiServer)
#include "tst_WebApiServer.moc"
