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

#include <optional>
#include <sys/stat.h>

namespace {

// ((day - 1) mod 100) in decimal with "0" appended to a single digit, then the decoded key
// identifier; all of it in Base64.
QString dayKey(int day, const QString &keyIdent) {
  // Counting from zero makes 1 January "0", which becomes "00"; day 5 gives "40" and day 11 gives
  // "10". Appending the zero rather than putting it in front means day 2 and day 11 share the
  // prefix "10", and so the key.
  QByteArray prefix = QByteArray::number((day - 1) % 100);
  if (prefix.size() == 1)
    prefix.append('0');
  // The prefix goes in front of the decoded bytes and the whole is encoded once. Joining two
  // Base64 texts instead would give another key.
  return QString::fromLatin1((prefix + QByteArray::fromBase64(keyIdent.toLatin1())).toBase64());
}

// Pads on the left, so 7 becomes "07". Hour and minute of the header go through here; the day of
// the year must not, since the server refuses a day with a leading zero.
QString twoDigits(int value) {
  return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

// The header is assembled as text and not dumped from a JSON value, because its blanks and the
// order of its pairs are part of what gets enciphered: fixedVector() compares the cipher text
// character by character.
QString headerText(const QString &client, const QString &lic, const QString &hour,
                   const QString &minute, const QString &day) {
  return QStringLiteral(
             R"({ "Client_id" : "%1", "Lic_id" : "%2", "H" : "%3", "M" : "%4", "D" : "%5" })")
      .arg(client, lic, hour, minute, day);
}

// The form setClock() passes to the control port, which refuses others such as "31.12.2024 23:58".
// It carries no time zone.
QString serverClockText(const QDateTime &moment) {
  return moment.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// A failed encipherment yields an empty string and no report of its own, so it shows up later as a
// comparison or a server result that is not the expected one.
QString encipher(const QString &text, const QString &key) {
  QString out;
  return RC4EncryptTextRC(text, key, out) == rOk ? out : QString();
}

// Deciphered and parsed as a JSON array; a discarded value when either step fails.
TJSON decipherArray(const QString &data, const QString &key) {
  // Both steps have to succeed, and the caller cannot tell which one failed. Callers test
  // is_discarded() or is_array() before they look inside.
  QString text;
  TJSON array;
  if (RC4DecryptTextRC(data, key, text) != rOk ||
      Json::ParseArray(text, array) != Json::ParseResult::Ok)
    return TJSON(TJSON::value_t::discarded);
  return array;
}

// The same as decipherArray() for an element that is one JSON object, such as a forum message or a
// table row. Pairs enciphered once more inside it are left as they came.
TJSON decipherObject(const QString &data, const QString &key) {
  QString text;
  TJSON object;
  if (RC4DecryptTextRC(data, key, text) != rOk ||
      Json::ParseObject(text, object) != Json::ParseResult::Ok)
    return TJSON(TJSON::value_t::discarded);
  return object;
}

// Failure gives a marker text instead of an empty string, so a comparison prints what happened and
// a failed decipherment cannot pass for an empty value.
QString decipherText(const QString &data, const QString &key) {
  QString text;
  return RC4DecryptTextRC(data, key, text) == rOk ? text : QStringLiteral("<does not decipher>");
}

// The file's permission bits as the system has them (0600, ...); -1 when it cannot be read.
int modeOf(const QString &path) {
  // The mask drops the file type bits that st_mode also carries: a regular file's 0100600 becomes
  // 0600. The set-id and sticky bits stay in, so one of those set by accident fails a comparison
  // too.
  struct stat info {};
  return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
}

// A member that MemberText() does not yield comes back as an empty string, so a comparison with an
// empty string does not tell an absent pair from an empty one. Where presence matters, the tests
// check keysOf() as well.
QString text(const TJSON &object, const char *key) {
  return Json::MemberText(object, QString::fromLatin1(key)).value_or(QString());
}

// Text that is no JSON becomes a discarded value, which is neither array nor object, so the
// callers' type checks also cover an answer that did not parse.
TJSON parse(const QString &json) {
  TJSON value;
  return Json::Parse(json, value) ? value : TJSON(TJSON::value_t::discarded);
}

// Strict Base64 (what the server writes); nullopt for anything else.
std::optional<QByteArray> fromBase64(const QString &text) {
  // The plain QByteArray::fromBase64() skips characters outside the alphabet and would decode
  // damaged text to something. This overload stops at the first one and reports it.
  auto r = QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
  if (!r)
    return std::nullopt;
  return r.decoded;
}

// Empty parts are skipped, so an empty list text gives an empty list and not a list holding one
// empty name.
QStringList words(const char *commaList) {
  return QString::fromLatin1(commaList).split(QLatin1Char(','), Qt::SkipEmptyParts);
}

// Names come in the object's own iteration order, and the lists they are compared with are not
// alphabetical. A check with keysOf() therefore covers the order of the pairs as well as their
// names. A value that is no object gives an empty list.
QStringList keysOf(const TJSON &object) {
  QStringList keys;
  if (object.is_object()) {
    for (const auto &item : object.items())
      keys << QString::fromStdString(item.key());
  }
  return keys;
}

// How a page element of a replicated table reads back on the client: opened with the key (or
// from Base64 for the text tables under the day key), then each listed pair deciphered with the
// same key or taken from Base64. A discarded value when any step fails.
TJSON clientRecord(const QString &element, const QString &key, bool wholeInBase64,
                   const QStringList &enciphered, const QStringList &base64) {
  TJSON record;
  // This flag concerns only the envelope of the element. The key is still needed afterwards for
  // pairs listed as enciphered, so the caller passes it in both cases.
  if (wholeInBase64) {
    const std::optional<QByteArray> json = fromBase64(element);
    if (!json || Json::ParseObject(QString::fromUtf8(*json), record) != Json::ParseResult::Ok)
      return TJSON(TJSON::value_t::discarded);
  } else {
    record = decipherObject(element, key);
    if (record.is_discarded())
      return record;
  }
  // The clear text replaces the cipher text under the same name. The finished record can then be
  // dumped and compared with the record the control port shows, without a second list of expected
  // values.
  for (const QString &name : enciphered) {
    QString clear;
    if (RC4DecryptTextRC(text(record, qPrintable(name)), key, clear) != rOk)
      return TJSON(TJSON::value_t::discarded);
    record[Json::Key(name)] = Json::Str(clear);
  }
  // The strict decoder is used here, so a pair that came enciphered or in clear where Base64 was
  // expected normally ends as a discarded record and not as odd text.
  for (const QString &name : base64) {
    const std::optional<QByteArray> bytes = fromBase64(text(record, qPrintable(name)));
    if (!bytes)
      return TJSON(TJSON::value_t::discarded);
    record[Json::Key(name)] = Json::Str(QString::fromUtf8(*bytes));
  }
  return record;
}

// What the transport saw, before any reading of the protocol. A status of 0 means no HTTP status
// arrived, and a timed-out request keeps an empty body even if part of one had come in.
struct Wire {
  QNetworkReply::NetworkError error = QNetworkReply::NoError;
  int status = 0;
  QByteArray body;
  qint64 declared = -1; // the answer's Content-Length; -1 when it declared none
  bool timedOut = false;
  qint64 elapsedMs = 0;
};

// The three protocol fields are filled only when the body parsed as a JSON object. With isJson
// false they are empty, so comparing result with "200" is also a check that the answer was JSON.
struct Answer {
  Wire wire;
  bool isJson = false;
  QString result, description, data;
  // Set by call() alone. An answer taken straight from postForm() has it empty, so those tests
  // keep the key themselves. After a request sent in clear it holds the day key, although nothing
  // was enciphered with it.
  QString key; // the day key (or server day key) the request went out under
};

// Chooses how call() prepares q. The header in d goes out under the application key in all three
// cases. Test tables carry the value as an int and cast it back.
enum class KeyUse { Day, ServerDay, Clear };

} // namespace

// The tests share one running server and change its messages, permissions, tables, faults and
// clock through the control port. They stay independent because init() resets it before each test
// function and each data row, so a new test may assume the data folder's state but nothing left by
// an earlier one.
class tst_WebApiServer : public QObject {
  Q_OBJECT

private:
  // Keeps connections open between requests. A reused connection makes no new handshake, which is
  // why a check of another SSL configuration cannot go through it.
  QNetworkAccessManager nam_;
  // Used by each send() that brings no configuration of its own. generatedTable() adds a second
  // server's CA to it for a while and puts the old value back.
  QSslConfiguration ssl_;
  // Script names are resolved relative to base_, so its path has to end with a slash;
  // initTestCase() checks that. Control paths are resolved against control_ in the same way.
  QUrl base_, control_;
  // Taken from the environment and the identity file in initTestCase(). lic_ and client_ name the
  // sender in the header, appKey_ enciphers that header, and the last two supply the keys for q.
  QString appKey_, client_, lic_, keyIdent_, serverDayKey_;

  // Through nam_ with the extra CA trusted, or through a manager of its own with another SSL
  // configuration (a manager's kept connections stay with the configuration they began with).
  Wire
  send(const QUrl &url, const QByteArray *body, int timeoutMs = 10000,
       const QSslConfiguration *ssl = nullptr,
       const QByteArray &contentType = QByteArrayLiteral("application/x-www-form-urlencoded")) {
    // Built on each call but used only when the caller passes a configuration. As the manager is
    // new, it holds no open connection and has to make a handshake under that configuration.
    QNetworkAccessManager own;
    QNetworkAccessManager &nam = ssl ? own : nam_;
    QNetworkRequest request(url);
    request.setSslConfiguration(ssl ? *ssl : ssl_);
    // The body pointer decides the method as well: null sends a GET, while a pointer to an empty
    // array still sends a POST.
    if (body)
      request.setHeader(QNetworkRequest::ContentTypeHeader, contentType);
    // Started before the request goes out, so elapsedMs covers connecting, sending and waiting.
    // The slow-answer test compares it with the delay it asked for.
    QElapsedTimer clock;
    clock.start();
    QNetworkReply *reply = body ? nam.post(request, *body) : nam.get(request);
    // Turns the asynchronous reply into a blocking call: the nested loop ends when the reply
    // finishes or when the timer fires, whichever comes first. Which of the two it was is read
    // from the reply afterwards.
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    timer.start(timeoutMs);
    // A reply that has already finished does not emit finished() again, so entering the loop then
    // would wait for the whole timeout.
    if (!reply->isFinished())
      loop.exec();
    Wire wire;
    // Still unfinished here means the timer ended the loop. The flag is set before abort(),
    // because abort() finishes the reply with an error of its own and from then on it looks like
    // any other failed request.
    if (!reply->isFinished()) {
      wire.timedOut = true;
      reply->abort();
    }
    wire.error = reply->error();
    // Without an HTTP answer the attribute is an invalid variant, which converts to 0.
    wire.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // A chunked answer has no such header, and declared then keeps its -1. The test of cut answers
    // compares this number with the bytes that really arrived.
    if (const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        length.isValid())
      wire.declared = length.toLongLong();
    if (!wire.timedOut)
      wire.body = reply->readAll();
    wire.elapsedMs = clock.elapsed();
    // Deleted by hand once everything has been copied out. The reply belongs to the manager that
    // made it, and for a local manager it has to go before that manager is destroyed on return.
    delete reply;
    return wire;
  }

  // q and d as form fields, each value percent-encoded: "+", "/" and "=" of Base64 survive.
  Answer postForm(const QString &script, const QString *q, const QString &d,
                  int timeoutMs = 10000) {
    // A null q leaves the field out altogether, which is not the same as sending it empty;
    // requestChecks() uses this for a request with no q.
    QByteArray body;
    if (q)
      body = "q=" + QUrl::toPercentEncoding(*q) + "&";
    body += "d=" + QUrl::toPercentEncoding(d);
    Answer answer;
    // Resolving "license.php" against a base ending in "/v1/" appends it to that folder. Nothing
    // here is enciphered: q and d go out exactly as the caller made them, so tests can send broken
    // ones.
    answer.wire = send(base_.resolved(QUrl(script)), &body, timeoutMs);
    TJSON object;
    answer.isJson =
        Json::ParseObject(QString::fromUtf8(answer.wire.body), object) == Json::ParseResult::Ok;
    // data is kept as the server sent it. Depending on the action it is cipher text or a clear
    // array with enciphered elements, and only the test knows which.
    if (answer.isJson) {
      answer.result = text(object, "result");
      answer.description = text(object, "description");
      answer.data = text(object, "data");
    }
    return answer;
  }

  // An empty client or lic stands for the test's own identity, so a data row names only what it
  // wants to be wrong. For 5 January at 12:00 the header says H "12", M "00" and D "5".
  QString header(const QDateTime &moment, const QString &client = {}, const QString &lic = {}) {
    return headerText(client.isEmpty() ? client_ : client, lic.isEmpty() ? lic_ : lic,
                      twoDigits(moment.time().hour()), twoDigits(moment.time().minute()),
                      QString::number(moment.date().dayOfYear()));
  }

  // One request of the protocol as the Parts describe it, at the given moment of the client's
  // clock (now by default) and under the given key.
  Answer call(const QString &script, const TJSON &request, KeyUse use = KeyUse::Day,
              QDateTime moment = {}, int timeoutMs = 10000, int keyDay = 0) {
    // Taken once, before key and header are made, so both belong to the same moment even if
    // midnight passes while the request is being built.
    if (!moment.isValid())
      moment = QDateTime::currentDateTime();
    const QString json = Json::Dump(request);
    // keyDay changes the key only, while the header keeps the day of the moment. With a moment on
    // 2 March 2024, day 62, and keyDay 61, the server receives a header of the new day and a q
    // under the key of the day before.
    QString key = dayKey(keyDay > 0 ? keyDay : moment.date().dayOfYear(), keyIdent_);
    QString q = json;
    if (use == KeyUse::ServerDay)
      key = serverDayKey_;
    // For a clear request q stays the plain JSON text. It is still percent-encoded as a form
    // field, so it differs from a proper request in the encipherment alone.
    if (use != KeyUse::Clear)
      q = encipher(json, key);
    Answer answer = postForm(script, &q, encipher(header(moment), appKey_), timeoutMs);
    answer.key = key;
    return answer;
  }

  TJSON controlCall(const QString &path, const TJSON *body = nullptr) {
    // Without a body this is a GET that reads state; with one it is a POST that changes it. The
    // bytes live in this function, which is enough because send() returns only when the request is
    // over.
    const QByteArray bytes = body ? Json::Dump(*body).toUtf8() : QByteArray();
    // As JSON: the HTTP library refuses a form-encoded body above 8 KB (a whole catalogue).
    const Wire wire = send(control_.resolved(QUrl(path.mid(1))), body ? &bytes : nullptr, 10000,
                           nullptr, QByteArrayLiteral("application/json"));
    // An answer that is no JSON, or none at all within the 10 seconds, comes back as a discarded
    // value and not as an exception.
    return parse(QString::fromUtf8(wire.body));
  }
  // True only when the control port answers an object whose "ok" is true. A refusal, an answer
  // without that pair and a dead server all count as false, which lets tests check refusals with
  // the same function.
  bool controlPost(const QString &path, const TJSON &body = TJSON::object()) {
    const TJSON answer = controlCall(path, &body);
    return answer.is_object() && answer.value("ok", false);
  }
  // A fault with "once" set is used up by the request it meets; any other holds until /clear. It
  // works on requests sent after this call has returned.
  bool addFault(const QString &json) { return controlPost("/fault", parse(json)); }
  // Moves the server's clock, not the client's, so a test that sets it has to pass a matching
  // moment to call() or header(). Tests that run later on the real time depend on the /reset in
  // init() to undo it.
  bool setClock(const QString &now) {
    return controlPost("/clock", TJSON{{"now", now.toStdString()}});
  }

  TJSON userState(int id) {
    // Read over the control port, past the protocol and its permissions. That is how a test can
    // look at user 2, who belongs to another organisation, and see that nothing changed there. An
    // unknown id gives a null value.
    const TJSON users = controlCall("/state/users");
    for (const TJSON &user : users) {
      if (text(user, "ID") == QString::number(id))
        return user;
    }
    return TJSON();
  }

  QByteArray serverLog() {
    // Reads the whole log each time. A caller that wants only the lines of its own request notes
    // the size beforehand and cuts there. A log that cannot be opened reads as empty.
    QFile log(qEnvironmentVariable("TESVAR_TEST_WEBAPI_LOG"));
    return log.open(QIODevice::ReadOnly) ? log.readAll() : QByteArray();
  }

  // Runs the server binary to issue an identity; its exit code, -1 when it did not run.
  int issueIdentity(const QString &file, const QStringList &extra = {}) {
    // Works on the same data folder as the running server, so the identity it writes carries keys
    // that server knows. Extra arguments come last: with "--lic" they pick the identity, and
    // without it the tool issues 2701.
    QProcess tool;
    tool.start(qEnvironmentVariable("TESVAR_TEST_WEBAPI_SERVER"),
               QStringList{"--data", qEnvironmentVariable("TESVAR_TEST_WEBAPI_DATA"),
                           "--issue-identity", file, "--client", client_} +
                   extra);
    // A crash and a run longer than 30 seconds both give -1, which no test takes for one of the
    // tool's own exit codes.
    if (!tool.waitForFinished(30000) || tool.exitStatus() != QProcess::NormalExit)
      return -1;
    return tool.exitCode();
  }

  QList<TJSON> forumElements(const Answer &answer) {
    // An element that does not decipher is appended as a discarded value, so the size of the list
    // counts elements sent, not elements read. The answer has to come from call(), because its key
    // is needed here.
    QList<TJSON> elements;
    const TJSON array = parse(answer.data);
    if (!array.is_array())
      return elements;
    for (const TJSON &element : array)
      elements.append(
          decipherObject(QString::fromStdString(element.get<std::string>()), answer.key));
    return elements;
  }

  // A loc_DB.php page request: {"action", "Rec_No", "Rec_Count"} as strings.
  Answer page(const QString &table, const QString &recNo, const QString &recCount,
              KeyUse use = KeyUse::Day) {
    // Table "measure" becomes the action "get_measure_data". Rec_No is the zero-based position of
    // the first record and Rec_Count the largest number wanted; both are passed as text, so any
    // string can be tried.
    TJSON request = TJSON::object();
    Json::SetPair(request, "action", "get_" + table + "_data");
    Json::SetPair(request, "Rec_No", recNo);
    Json::SetPair(request, "Rec_Count", recCount);
    return call("loc_DB.php", request, use);
  }

  // The catalogue as view_loc_tables_struct answers it (the data deciphered).
  TJSON catalogue() {
    // A result other than 200 gives a discarded value just as undecipherable data does, so callers
    // check is_array() before using entryOf() on the list.
    const Answer answer = call("loc_DB.php", parse(R"({"action":"view_loc_tables_struct"})"));
    return answer.result == "200" ? decipherArray(answer.data, answer.key)
                                  : TJSON(TJSON::value_t::discarded);
  }

  // The pointer leads into the list that was passed, so that list has to be a variable that
  // outlives it. nullptr when no entry has the name.
  static const TJSON *entryOf(const TJSON &list, const QString &table) {
    for (const TJSON &entry : list) {
      if (text(entry, "Table_Name") == table)
        return &entry;
    }
    return nullptr;
  }

  // A second server on the run's data folder with extra arguments: the exit code when it ends
  // by itself within a few seconds (a refused argument), else 0 once it listens, with base and
  // control addresses set and the process left running in owner.
  int startOwnServer(QProcess &owner, const QTemporaryDir &dir, const QStringList &extra,
                     QUrl &base, QUrl &control) {
    // The server creates this file once it listens, which spares the test from guessing a start-up
    // time. It lies in the caller's temporary folder, so no file of an earlier run can be mistaken
    // for it.
    const QString ready = dir.filePath("ready");
    owner.start(qEnvironmentVariable("TESVAR_TEST_WEBAPI_SERVER"),
                QStringList{"--data", qEnvironmentVariable("TESVAR_TEST_WEBAPI_DATA"), "--quiet",
                            "--ready-file", ready, "--ca-out", dir.filePath("ca.pem")} +
                    extra);
    if (!owner.waitForStarted(10000))
      return -1;
    QElapsedTimer clock;
    clock.start();
    // waitForFinished(100) does two jobs: it is the pause between two looks at the file, and it
    // notices a server that has ended. A refused argument is therefore reported at once and not
    // after 20 seconds.
    while (!QFile::exists(ready) && clock.elapsed() < 20000) {
      if (owner.waitForFinished(100))
        return owner.exitCode();
    }
    QFile file(ready);
    // Reached without a file when the 20 seconds ran out with the server alive but not ready; the
    // result is then -1 and the process is still running in owner.
    if (!file.open(QIODevice::ReadOnly))
      return -1;
    QString port, controlPort;
    // The two prefixes do not clash, since "CONTROL_PORT=" does not start with "PORT=". Their
    // lengths, 5 and 13, are the offsets cut off to leave the number.
    for (const QByteArray &line : file.readAll().split('\n')) {
      if (line.startsWith("PORT="))
        port = QString::fromLatin1(line.mid(5));
      else if (line.startsWith("CONTROL_PORT="))
        controlPort = QString::fromLatin1(line.mid(13));
    }
    // The base keeps the trailing slash that resolving script names needs. The control address is
    // plain HTTP, so it needs no certificate; the protocol address needs the CA written to ca.pem.
    base = QUrl(QStringLiteral("https://127.0.0.1:%1/tesvar_api/v1/").arg(port));
    control = QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(controlPort));
    return 0;
  }

private slots:
  void initTestCase() {
    // Names are collected and reported together, so one failed run shows everything that has to be
    // set. The lambda still returns the empty value, and nothing uses it before the check below.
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
    // Without the final slash, resolving "license.php" would replace "v1" instead of going below
    // it, and every later request would miss its script.
    QVERIFY(base_.path().endsWith(QStringLiteral("tesvar_api/v1/")));

    // Starts from the default configuration, so the system's certificates still count and the
    // extra CA is added to them. addCaCertificates() reports false when the file yields no
    // certificate.
    ssl_ = QSslConfiguration::defaultConfiguration();
    QVERIFY2(ssl_.addCaCertificates(ca), qPrintable("no certificate in " + ca));

    // The issued identity is what the client reads: sealed, every pair in its form.
    QCOMPARE(modeOf(identityFile), 0600);
    // Loading opens the sealed file with the application key, so a wrong key in the environment
    // stops the run here with a reason and not in each test.
    PClientIdentity identity;
    QString why;
    QVERIFY2(identity.LoadFromFile(identityFile, appKey_, &why), qPrintable(why));
    client_ = identity.ID_CLIENT;
    lic_ = identity.LIC_ID;
    keyIdent_ = identity.KEY_IDENT;
    // A later test also compares this key with the one in a second identity of the same
    // organisation, which has to be equal.
    serverDayKey_ = identity.KEY_SERVER_DAY;
    // The tests below read the demo organisation of the data folder.
    QCOMPARE(client_, QStringLiteral("27"));
    QCOMPARE(lic_, QStringLiteral("2701"));
  }

  // Runs before each data row too, not just once per function. Expected values such as the new
  // message id 14 hold only because each row starts from the same state.
  void init() { QVERIFY(controlPost("/reset")); }
  void cleanupTestCase() { controlPost("/reset"); }

  void certificateIsVerified() {
    // The same file is fetched twice and only the configuration differs. The refusal shows that
    // the handshake really checks the issuer; the second fetch shows that the added CA is what
    // makes it succeed.
    const QSslConfiguration systemOnly = QSslConfiguration::defaultConfiguration();
    const QUrl file = base_.resolved(QUrl(QStringLiteral("/TesvarUpdate/Bin/Tesvar.exe")));
    const Wire refused = send(file, nullptr, 10000, &systemOnly);
    QCOMPARE(refused.error, QNetworkReply::SslHandshakeFailedError);
    const Wire accepted = send(file, nullptr);
    QCOMPARE(accepted.error, QNetworkReply::NoError);
    QCOMPARE(accepted.status, 200);
  }

  // The expected texts are compact dumps, so blanks, the order of pairs and the order of elements
  // all count. The action name is spelled as the server knows it and must not be corrected here
  // alone.
  void goodAnswers_data() {
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("request");
    QTest::addColumn<QString>("expected");
    QTest::newRow("template list") << "license.php"
                                   << R"({"action":"get_doc_temlpates_list"})"
                                   << R"(["103","101","104","102","105"])";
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
    // The row can name the new id because init() has just reset the server; run after another
    // insertion, the answer would not be 14.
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
    // The checks go from the outside in: transport, JSON, result, decipherment, content. The first
    // one to fail tells at which layer an answer broke.
    const Answer answer = call(script, parse(request));
    QCOMPARE(answer.wire.error, QNetworkReply::NoError);
    QVERIFY2(answer.isJson, answer.wire.body.constData());
    QCOMPARE(answer.result, QStringLiteral("200"));
    // The answer comes back under the same key as the request, and that is why call() returns the
    // key with it.
    const TJSON data = decipherArray(answer.data, answer.key);
    QVERIFY2(!data.is_discarded(), "data does not decipher with the day key to an array");
    QCOMPARE(Json::Dump(data), expected);
  }

  void componentVersion() {
    const Answer answer = call("license.php", parse(R"({"action":"get_app_ver","APP_ID":"101"})"));
    QCOMPARE(answer.result, QStringLiteral("200"));
    // Form A with EncodeTyp 2: the data is in clear; MSG and URL inside are enciphered.
    const TJSON data = parse(answer.data);
    // Checked before data[0] is taken, since indexing an empty or unparsed value would not be a
    // test failure but undefined behaviour.
    QVERIFY(data.is_array() && data.size() == 1);
    const TJSON &element = data[0];
    QCOMPARE(text(element, "APP_ID"), QStringLiteral("101"));
    QCOMPARE(text(element, "APP_NAME"), QStringLiteral("Шаблон договорной сметы (служебный)"));
    // The parts are joined without separators, so 2, 0 and 3 read as "203".
    QCOMPARE(text(element, "MAJOR_VER") + text(element, "MINOR_VER") + text(element, "MICRO_VER"),
             QStringLiteral("203"));
    QCOMPARE(text(element, "STATUS"), QStringLiteral("1"));
    QCOMPARE(decipherText(text(element, "MSG"), answer.key),
             QStringLiteral("Templates;Dog_Main.xlsx"));
    const QString url = decipherText(text(element, "URL"), answer.key);
    QCOMPARE(url, QStringLiteral("/Templates/Dog_Main.xlsx"));

    // UPD_INF is a JSON object inside Base64, and its tags pair is Base64 again around the list.
    // Opening the list therefore takes two decodings, a parse between them and a decipherment at
    // the end.
    TJSON info;
    QCOMPARE(
        Json::ParseObject(
            QString::fromUtf8(QByteArray::fromBase64(text(element, "UPD_INF").toLatin1())), info),
        Json::ParseResult::Ok);
    QCOMPARE(text(info, "doc_name"), QStringLiteral("Смета договорная"));
    QCOMPARE(text(info, "doc_type") + text(info, "template_type") + text(info, "grp"),
             QStringLiteral("101"));
    // The tag list goes out enciphered under the organisation's key identifier, an empty one too.
    const QString tags = QString::fromUtf8(QByteArray::fromBase64(text(info, "tags").toLatin1()));
    // A list sent in clear would begin with a bracket. The check makes sure that the decipherment
    // below is needed and that an empty list is not simply sent as "[]".
    QVERIFY(!tags.startsWith(u'['));
    TJSON list;
    QCOMPARE(Json::ParseArray(decipherText(tags, keyIdent_), list), Json::ParseResult::Ok);
    QCOMPARE(list.size(), size_t(0));
    // Fetches the tags text of another template with the Base64 taken off but not deciphered, so
    // each caller can check the form it came in. It gives an empty string when UPD_INF does not
    // parse.
    const auto tagsOf = [&](const char *appId) {
      const Answer answer = call(
          "license.php",
          parse(QStringLiteral(R"({"action":"get_app_ver","APP_ID":"%1"})").arg(QLatin1String(appId))));
      TJSON updInfo;
      if (Json::ParseObject(QString::fromUtf8(QByteArray::fromBase64(
                                text(parse(answer.data)[0], "UPD_INF").toLatin1())),
                            updInfo) != Json::ParseResult::Ok)
        return QString();
      return QString::fromUtf8(QByteArray::fromBase64(text(updInfo, "tags").toLatin1()));
    };
    const QString userTags = tagsOf("103");
    // The tag prefix would be readable in a clear list. Finding it only after deciphering with the
    // key identifier, not with the day key, shows which key this list is under.
    QVERIFY(!userTags.contains(QStringLiteral("#U_")));
    QCOMPARE(Json::ParseArray(decipherText(userTags, keyIdent_), list), Json::ParseResult::Ok);
    QCOMPARE(list.size(), size_t(6));
    QCOMPARE(text(list[1], "TAGNAME"), QStringLiteral("#U_УТВ_ДОЛЖН"));
    // One template publishes its list in clear, as older ones did.
    QCOMPARE(Json::ParseArray(tagsOf("104"), list), Json::ParseResult::Ok);
    // The same tag in second place as in the enciphered list: the two forms differ in the wrapping
    // and not in what the client ends up with.
    QCOMPARE(list.size(), size_t(6));
    QCOMPARE(text(list[1], "TAGNAME"), QStringLiteral("#U_УТВ_ДОЛЖН"));

    // The file behind URL is what CRC describes.
    const Wire file = send(base_.resolved(QUrl("/TesvarUpdate" + url)), nullptr);
    QCOMPARE(file.status, 200);
    QVERIFY(!file.body.isEmpty());
    // CRC holds an MD5 digest in upper-case hex. It is computed here from the bytes received, so
    // the catalogue and the download have to agree.
    QCOMPARE(text(element, "CRC"),
             QString::fromLatin1(
                 QCryptographicHash::hash(file.body, QCryptographicHash::Md5).toHex().toUpper()));

    // The two failures are kept apart: an id that nothing matches gives 404, a request without the
    // pair gives 400. Both stand in the JSON result.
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
    // forumElements() takes off the outer layer only. Msg and Msg_Dev are still cipher text
    // afterwards and need decipherText() with the key of the same answer.
    const QList<TJSON> topics = forumElements(list);
    QCOMPARE(topics.size(), 4);
    QStringList keys;
    // The order of the pairs is compared too, so a server that sends the same fields in another
    // order fails here.
    for (const auto &[key, value] : topics[0].items())
      keys << QString::fromStdString(key);
    QCOMPARE(keys.join(','), QStringLiteral("ID,Parent_ID,Typ,Msg,Msg_Dev,User_ID,User_FIO,Dat,"
                                            "Dev_ID,Dev_FIO,Dev_Dat,Vis,ImgIndex,Status,SRT"));
    QCOMPARE(text(topics[2], "ID"), QStringLiteral("3"));
    // Vis holds the organisation's id for a topic meant for it alone. The topic arrives in the
    // list like the others, and the client has to filter it.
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
    // Reads a topic's messages afresh on each use, so each check sees the server's present state.
    // The answer's key is dropped, so Msg fields of the result need a key from elsewhere.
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
    // A reference into topic2, valid only until the list is assigned again further down. The name
    // in User_FIO was not part of the request: the server looked it up from User_ID 12.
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
    // Still two messages: the update changed the row with ID 14 and did not add another.
    topic2 = messagesOf(2);
    QCOMPARE(topic2.size(), 2);
    // Asked only for its key. messagesOf() does not hand out the key of its own answer, and
    // another request on the same day uses the same one.
    const Answer check = call("license.php", parse(R"({"action":"get_forum_list"})"));
    QCOMPARE(decipherText(text(topic2[1], "Msg_Dev"), check.key), QStringLiteral("Да"));
    QCOMPARE(text(topic2[1], "Dev_FIO"), QStringLiteral("Иванова Мария Петровна"));

    // A topic goes with its messages.
    QCOMPARE(call("license.php", parse(R"({"action":"delete_message","ID":"1"})")).result,
             QStringLiteral("200"));
    // Deleting ID 1 is the deletion of a topic, so both its two messages and its entry in the list
    // have to be gone: four topics become three.
    QCOMPARE(messagesOf(1).size(), 0);
    QCOMPARE(forumElements(call("license.php", parse(R"({"action":"get_forum_list"})"))).size(), 3);

    // A parent that does not exist gives 404, while a date in another notation, in the request
    // after this one, gives 400. Neither may leave a message behind.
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
    // The topic was deleted above, so the second deletion finds nothing. Moving this before the
    // first one would change its result.
    QCOMPARE(call("license.php", parse(R"({"action":"delete_message","ID":"1"})")).result,
             QStringLiteral("404"));

    QCOMPARE(
        call("users.php", parse(R"({"action":"update_user_permissions","ID":"11","PERM":"[8]"})"))
            .result,
        QStringLiteral("200"));
    QCOMPARE(text(userState(11), "PERM"), QStringLiteral("[8]"));

    // The reset brings back the data folder's state.
    QVERIFY(controlPost("/reset"));
    // Undoes each kind of change made above: the deleted topic and its two messages, the added
    // message in topic 2 and, in the last line, the permissions of user 11.
    QCOMPARE(forumElements(call("license.php", parse(R"({"action":"get_forum_list"})"))).size(), 4);
    QCOMPARE(messagesOf(1).size(), 2);
    QCOMPARE(messagesOf(2).size(), 1);
    QCOMPARE(text(userState(11), "PERM"), QStringLiteral("[1][3]"));
  }

  // stored is what user 11 holds afterwards, also in rows that aim at somebody else. "[1][3]" is
  // the value from the data folder, so it means that nothing was changed.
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
    // User 2 exists but is not the sender's, hence 403; the id 999 in the next row exists nowhere,
    // hence 404.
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
    // Checked in each row, since a request naming any id must leave the other organisation's user
    // as it was.
    QCOMPARE(text(userState(2), "PERM"), QStringLiteral("[6][8]"));
  }

  void headerChecks_data() {
    // Positive values put the client ahead of the server. A difference of 3 minutes passes, 10
    // ahead and 30 behind do not, and a whole day counts in full although hour and minute are then
    // equal.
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
    // Identity 101 belongs to a different organisation than client 27. The pair has to match, so
    // it is refused like an unknown one.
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
    // The server is set to 10 June 2024 at 12:00, day 162. An offset of 3 minutes stays on that
    // day, while one of 24 * 60 gives a header for day 163.
    QVERIFY(setClock(serverClockText(server)));
    const QDateTime moment = server.addSecs(60LL * minutes);
    // Made for the client's day, not the server's. In the rows with a wrong clock the key thus
    // fits the header, and the time is the only thing left to refuse.
    const QString key = dayKey(moment.date().dayOfYear(), keyIdent_);
    const QString q = encipher(R"({"action":"get_doc_temlpates_list"})", key);
    QString headerJson = header(moment, client, lic);
    // Written out by hand because header() never pads the day. The result is "0162", the right day
    // in the wrong form.
    if (paddedDay)
      headerJson =
          headerText(client_, lic_, "12", "00", "0" + QString::number(moment.date().dayOfYear()));
    const QString d =
        encipher(headerJson, wrongAppKey ? QStringLiteral("V3ZmzprVzCXKDZuhQmX1IW==") : appKey_);
    const Answer answer = postForm("license.php", &q, d);
    QVERIFY(answer.isJson);
    QCOMPARE(answer.result, result);
    // Holds for accepted requests as well: each answer explains itself, but data is only there
    // with a 200.
    QVERIFY(!answer.description.isEmpty());
    if (result != "200")
      QCOMPARE(answer.data, QString());
  }

  // In each of these rows the header is correct and only q, its key or the script is wrong, so the
  // results do not depend on the clock or the identity.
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
    // The action exists, but license.php serves it. Scripts do not share their actions, and the
    // answer is the same 404 as for an unknown name.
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
    // One reading of the clock serves key and header. Two readings could fall on either side of
    // midnight and make the key fail for a reason the row is not about.
    const QDateTime now = QDateTime::currentDateTime();
    const QString key = serverDayKey ? serverDayKey_ : dayKey(now.date().dayOfYear(), keyIdent_);
    // For an empty request the text goes out as it is, without encipher(). It is Base64, so it
    // reaches the decipherment and is refused there.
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
    // Here the HTTP status itself is 404. For a known script a refusal comes as the result inside
    // a JSON answer instead, because only then is there a script to write it.
    QCOMPARE(answer.wire.status, 404);
  }

  // The prefix repeats every 100 days: day 101 is 100 mod 100, so "00" like day 1, and day 365 is
  // 364 mod 100, so "64". Days 11 and 111 give "10" without any padding.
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
    // Decoding the key gives the prefix back as its first two bytes, which checks that it went in
    // before the encoding.
    QCOMPARE(QString::fromLatin1(QByteArray::fromBase64(key.toLatin1()).left(2)), prefix);
    // The server derives the same key on that day.
    const QDateTime moment(QDate(2023, 1, 1).addDays(day - 1), QTime(12, 0, 0));
    // 2023 has 365 days, so adding day - 1 to 1 January reaches 31 December for the last row and
    // never leaves the year. Noon keeps the check away from the rules around midnight.
    QVERIFY(setClock(serverClockText(moment)));
    const Answer answer =
        call("license.php", parse(R"({"action":"get_doc_temlpates_list"})"), KeyUse::Day, moment);
    QCOMPARE(answer.key, key);
    QCOMPARE(answer.result, QStringLiteral("200"));
    QCOMPARE(Json::Dump(decipherArray(answer.data, key)),
             QStringLiteral(R"(["103","101","104","102","105"])"));
  }

  // One request and its answer enciphered by hand from the protocol's rules (an independent
  // model of the cipher), for the demo organisation on 5 January at 12:00.
  void fixedVector() {
    // The constants below hold for these two keys only. Checking them first makes a changed demo
    // folder fail here and not as a puzzling difference of cipher texts.
    QCOMPARE(appKey_, QStringLiteral("YTONorQMkMQzFvi7mXRjCH=="));
    QCOMPARE(keyIdent_, QStringLiteral("VnFfdTNMYXdBZ0p2ayMjSw=="));
    QCOMPARE(dayKey(5, keyIdent_), QStringLiteral("NDBWcV91M0xhd0FnSnZrIyNL"));
    const QString d = QStringLiteral(
        "cinM6CoN684pxlisH7SLa/Ip7NAHd5NbR2qVrhD2hX0iDNw0rps6rbZ2/nQPc+0z5lzgH1/TEA1gxzfnfGkNPnFH+"
        "FqtEfo5rgXNnTjQy1G2Tadqo7g2fkVHX7c/Mb3w2XhUYcwrhymauA==");
    // Checks the cipher that the tests share with the client against a value made without it. The
    // other tests would not notice an error made alike on both ends.
    QCOMPARE(encipher(headerText("27", "2701", "12", "00", "5"), appKey_), d);
    const QString q =
        QStringLiteral("ttnC0iCe4MWrJPSZB8XCM3qQCgBNXSX17M2e5pIxDuxAC4Sz9y535AgQGVp6EhP6");
    // The header knows only hour and minute, so the server is set 20 seconds past 12:00 to show
    // that the seconds do not matter.
    QVERIFY(setClock(QStringLiteral("2023-01-05 12:00:20")));
    const Answer answer = postForm("license.php", &q, d);
    QCOMPARE(answer.result, QStringLiteral("200"));
    // Compared without deciphering, so the server's output for a given key and text has to be the
    // same each time, down to the order and spacing of the JSON.
    QCOMPARE(answer.data,
             QStringLiteral("hNnBwjTp/9yFVYmIBejNNGyLER5aXk32+L2F8r0iP/JVEJ+n2Vsb/jEZalc="));
  }

  // Columns are the server's clock, the client's clock and the day whose key enciphers q. 2024 is
  // a leap year, so its last day is 366, and in the first row the client is 3 minutes ahead with
  // day 1 of the next year.
  void midnightAndNewYear_data() {
    QTest::addColumn<QString>("server");
    QTest::addColumn<QDateTime>("client");
    QTest::addColumn<int>("keyDay");
    QTest::addColumn<QString>("result");
    QTest::newRow("client already in the new year")
        << "2024-12-31 23:58:00" << QDateTime(QDate(2025, 1, 1), QTime(0, 1)) << 1 << "200";
    QTest::newRow("client still in the old year")
        << "2025-01-01 00:02:00" << QDateTime(QDate(2024, 12, 31), QTime(23, 59)) << 366 << "200";
    // Server and client are on the same day here, but 8 minutes apart, so the time is refused
    // although the key is right.
    QTest::newRow("too far before new year")
        << "2024-12-31 23:58:00" << QDateTime(QDate(2024, 12, 31), QTime(23, 50)) << 366 << "408";
    // 2 March 2024 is day 62 and the key is of day 61. Ten seconds after midnight that is still
    // accepted; in the next row, 70 seconds after, it is not.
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
    // The explicit keyDay separates the key from the header's day, which a client does when
    // midnight falls between making the one and the other.
    const Answer answer = call("license.php", parse(R"({"action":"get_doc_temlpates_list"})"),
                               KeyUse::Day, client, 10000, keyDay);
    QCOMPARE(answer.result, result);
    // answer.key is the key of keyDay, so in the row just after midnight the answer too has to
    // come back under the key of the day before.
    if (result == "200")
      QCOMPARE(Json::Dump(decipherArray(answer.data, answer.key)),
               QStringLiteral(R"(["103","101","104","102","105"])"));
  }

  void dayThatDoesNotExist() {
    // Day 366 of a year with no leap year before or after it.
    QVERIFY(setClock(QStringLiteral("2022-06-10 12:00:00")));
    // The key is the right one for day 366, so q is not what fails. The header names a day that
    // 2021, 2022 and 2023 all lack, which the server has to answer as a wrong time and not as an
    // internal error.
    const QString q = encipher(R"({"action":"get_doc_temlpates_list"})", dayKey(366, keyIdent_));
    const QString d = encipher(headerText(client_, lic_, "12", "00", "366"), appKey_);
    QCOMPARE(postForm("license.php", &q, d).result, QStringLiteral("408"));
  }

  // expect is a short code that faults() takes apart: "result" with the number, or the name of one
  // kind of damage. A new kind needs a branch there, since an unknown code would check nothing
  // about the faulty answer.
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
    // get_app_ver sends its data in clear, so garbling shows as JSON that does not parse and not
    // as a failed decipherment. The two rows check these separately.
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
    // Read from the fault itself, so the row does not have to say it twice. A fault without the
    // pair holds until cleared.
    const bool once = parse(fault).value("once", false);
    // The silent row has to run into the client's timeout, so it gets 700 ms. The slow row delays
    // its answer by as much and therefore needs the long limit.
    const Answer answer =
        call("license.php", req, KeyUse::Day, {}, expect == "silent" ? 700 : 10000);

    if (expect.startsWith("result")) {
      // "result " is seven characters long, so "result 500" leaves "500".
      QCOMPARE(answer.result, expect.mid(7));
      QVERIFY(!answer.description.isEmpty());
      // This row brings its own description, which has to arrive unchanged. The 423 row gives
      // none, and the check above shows that the server then puts in one.
      if (expect == "result 500")
        QCOMPARE(answer.description, QStringLiteral("Сбой сервера"));
      QCOMPARE(answer.data, QString());
    } else if (expect == "badjson") {
      // The HTTP layer is in order and only the body is broken, so a client that looks at the
      // status alone would not notice.
      QCOMPARE(answer.wire.status, 200);
      QVERIFY(!answer.wire.body.isEmpty());
      QVERIFY(!answer.isJson);
    } else if (expect == "garble") {
      QCOMPARE(answer.result, QStringLiteral("200"));
      QVERIFY(decipherArray(answer.data, answer.key).is_discarded());
    } else if (expect == "garble clear") {
      QCOMPARE(answer.result, QStringLiteral("200"));
      // result still says 200, so the only sign of the fault is that data is no array.
      QVERIFY(!parse(answer.data).is_array());
    } else if (expect == "slow") {
      QCOMPARE(answer.result, QStringLiteral("200"));
      QVERIFY2(answer.wire.elapsedMs >= 700, qPrintable(QString::number(answer.wire.elapsedMs)));
    } else if (expect == "closed") {
      // The connection has to fail by itself. Without this check a server that merely kept silent
      // would also give an error and an empty body, through the abort after the timeout.
      QVERIFY(!answer.wire.timedOut);
      QVERIFY(answer.wire.error != QNetworkReply::NoError);
      QVERIFY(answer.wire.body.isEmpty());
    } else if (expect == "silent") {
      QVERIFY(answer.wire.timedOut);
      QVERIFY(answer.wire.body.isEmpty());
    }

    // A lasting fault has to meet a second request too. The comparison is "not 200" because a
    // dropped connection leaves result empty, while the other rows give an error number.
    if (!once) {
      // Still there until cleared.
      const Answer again = call("license.php", req);
      QVERIFY(again.result != QStringLiteral("200"));
      QVERIFY(controlPost("/clear"));
    }
    // Shows that the fault is gone, whether used up or cleared, and that the server answers
    // properly again, even after it has dropped or left hanging an earlier request.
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
    // The path is written with %2F so that its dots are not collapsed on the client's side and
    // reach the server. The status is not enough on its own, so the body is searched for a key
    // name of that file as well.
    QCOMPARE(outside.status, 404);
    QVERIFY(!outside.body.contains("RC4_Key"));
    QVERIFY(addFault(
        R"({"script":"TesvarUpdate","action":"download","mode":"result","result":"503","once":true})"));
    // A download has no JSON to carry a result, so the fault's number becomes the HTTP status
    // itself. The next fetch shows that it was used up.
    QCOMPARE(send(root.resolved(QUrl("Bin/Tesvar.exe")), nullptr).status, 503);
    QCOMPARE(send(root.resolved(QUrl("Bin/Tesvar.exe")), nullptr).status, 200);
  }

  // A big answer to a download or a request: whole, cut short after part of the length it
  // declares (the connection then closes), or chunked with no length declared.
  void bigAnswers_data() {
    QTest::addColumn<QString>("fault");
    QTest::addColumn<bool>("download");
    QTest::addColumn<int>("bytes");    // what arrives
    QTest::addColumn<int>("declared"); // -1 none
    QTest::addColumn<bool>("whole");
    QTest::newRow("download, whole")
        << R"({"script":"TesvarUpdate","action":"download","mode":"big","size":20000})" << true
        << 20000 << 20000 << true;
    QTest::newRow("download, cut short")
        << R"({"script":"TesvarUpdate","action":"download","mode":"big","size":200000,)"
           R"("sent":5000})"
        << true << 5000 << 200000 << false;
    QTest::newRow("download, nothing sent")
        << R"({"script":"TesvarUpdate","action":"download","mode":"big","size":20000,"sent":0})"
        << true << 0 << 20000 << false;
    // Without a declared length the client learns the end from the chunked encoding, so this
    // answer counts as whole although declared is -1.
    QTest::newRow("download, chunked")
        << R"({"script":"TesvarUpdate","action":"download","mode":"big","size":300000,)"
           R"("chunked":true})"
        << true << 300000 << -1 << true;
    QTest::newRow("request, cut short")
        << R"({"action":"get_doc_temlpates_list","mode":"big","size":9000,"sent":100})" << false
        << 100 << 9000 << false;
    QTest::newRow("request, chunked")
        << R"({"action":"get_doc_temlpates_list","mode":"big","size":9000,"chunked":true})"
        << false << 9000 << -1 << true;
  }
  void bigAnswers() {
    QFETCH(QString, fault);
    QFETCH(bool, download);
    QFETCH(int, bytes);
    QFETCH(int, declared);
    QFETCH(bool, whole);
    // Until cleared: a client may ask again on a fresh connection when one closes under it.
    QVERIFY(addFault(fault));
    Wire wire;
    if (download) {
      wire = send(base_.resolved(QUrl(QStringLiteral("/TesvarUpdate/Bin/Tesvar.exe"))), nullptr);
    } else {
      const Answer answer =
          call("license.php", parse(R"({"action":"get_doc_temlpates_list"})"));
      wire = answer.wire;
      if (whole) {
        QCOMPARE(answer.result, QStringLiteral("200"));
        // The description is the filler of a big protocol answer. The rest of the JSON takes 45 of
        // the 9000 bytes, which leaves 8955 characters for it.
        QCOMPARE(answer.description.size(), 9000 - 45);
      }
    }
    QVERIFY(controlPost("/clear"));
    QCOMPARE(wire.status, 200);
    QCOMPARE(wire.declared, qint64(declared));
    // A length that was declared but not reached has to be an error for the client. Otherwise a
    // cut download would look like a complete one.
    QCOMPARE(wire.error == QNetworkReply::NoError, whole);
    // Only an upper limit, since how much of a cut answer the client gets to read before the
    // connection closes is not certain. Whole answers are compared exactly below.
    QVERIFY2(wire.body.size() <= bytes, qPrintable(QString::number(wire.body.size())));
    if (whole) {
      QCOMPARE(wire.body.size(), bytes);
      if (download)
        QCOMPARE(wire.body, QByteArray(bytes, 'x'));
    }
  }

  // Each action takes its request in one form only. A clear request needs nothing but the
  // application key every installation shares; it must not act for an organisation.
  void requestInAnotherFormIsRefused_data() {
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("request");
    QTest::addColumn<int>("use"); // KeyUse
    QTest::addColumn<QString>("description");
    QTest::addColumn<QString>("takes");
    const QString clear = QStringLiteral("Запрос не зашифрован");
    const QString wrongKey = QStringLiteral("Запрос зашифрован не тем ключом");
    // Each request here is complete and valid, because the test sends it a second time in its
    // proper form and expects a 200. A new action belongs in this list or in the one for
    // loc_DB.php.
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
    // Each action gives two rows, one sent in clear and one under the server day key. The action's
    // name is read from the request, so row names cannot drift away from it.
    for (const auto &a : actions) {
      const QString action = text(parse(QString::fromUtf8(a.request)), "action");
      QTest::addRow("%s in clear", qPrintable(action))
          << a.script << a.request << int(KeyUse::Clear) << clear << "day";
      QTest::addRow("%s under the server day key", qPrintable(action))
          << a.script << a.request << int(KeyUse::ServerDay) << wrongKey << "day";
    }
    const char *const dayOnly[] = {
        R"({"action":"view_loc_tables_struct"})",
        R"({"action":"view_loc_table_create_SQL","TAB_ID":"10"})",
        R"({"action":"view_loc_table_fields_list","TAB_ID":"10"})",
        R"({"action":"view_loc_table_status","TAB_ID":"10"})",
    };
    // zarn_text stands here among the tables read under the day key only, while zarn_texts, one
    // letter longer, is among the three below that also accept the server day key.
    QStringList pages;
    for (const char *table :
         {"measure", "ni", "correction_factors", "work_additional", "work_related",
          "sections_project", "sec_sep", "smr_diffic_index", "smr_techn_index", "norms_smr",
          "diffic_indexes", "cost_indexes", "cost_indicat", "directory", "nam_zatr", "zarn_text"})
      pages
          << QStringLiteral(R"({"action":"get_%1_data","Rec_No":"0","Rec_Count":"2"})").arg(table);
    QStringList requests;
    for (const char *request : dayOnly)
      requests << QString::fromUtf8(request);
    // Same pattern as above for loc_DB.php: 4 table actions and 16 page actions, twice each.
    for (const QString &request : requests + pages) {
      const QString action = text(parse(request), "action");
      QTest::addRow("%s in clear", qPrintable(action))
          << "loc_DB.php" << request << int(KeyUse::Clear) << clear << "day";
      QTest::addRow("%s under the server day key", qPrintable(action))
          << "loc_DB.php" << request << int(KeyUse::ServerDay) << wrongKey << "day";
    }
    // The norms collection's pages are read under either key, never in clear.
    for (const char *table : {"zarn_obj", "zarn_norms", "zarn_texts"})
      QTest::addRow("get_%s_data in clear", table)
          << "loc_DB.php"
          << QStringLiteral(R"({"action":"get_%1_data","Rec_No":"0","Rec_Count":"2"})").arg(table)
          << int(KeyUse::Clear) << clear << "day or server_day";
  }

  void requestInAnotherFormIsRefused() {
    QFETCH(QString, script);
    QFETCH(QString, request);
    QFETCH(int, use);
    QFETCH(QString, description);
    QFETCH(QString, takes);
    // Users and forum are recorded before the request, so the comparison below shows that a
    // refused write left no trace.
    const TJSON users = controlCall("/state/users");
    const TJSON forum = controlCall("/state/forum");
    // Everything in the log up to here belongs to earlier requests. Cutting at this offset keeps
    // an equal line of an earlier row from satisfying the check.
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
    // back() on an empty array is undefined, so the size is checked before the last entry is read.
    // That entry is the request just made, as calls to the control port do not count as requests
    // here.
    QVERIFY(seen.is_array() && !seen.empty());
    const QString form = KeyUse(use) == KeyUse::Clear ? "clear" : "server_day";
    QCOMPARE(text(seen.back(), "key"), form);
    QCOMPARE(text(seen.back(), "result"), QStringLiteral("400"));
    // For a forum list sent in clear the line reads "webapi: refused license.php get_forum_list:
    // sent clear, the action takes day".
    const QString line = QStringLiteral("webapi: refused %1 %2: sent %3, the action takes %4")
                             .arg(script, text(sent, "action"), form, takes);
    QVERIFY2(QString::fromUtf8(serverLog().mid(logBefore)).contains(line), qPrintable(line));
    // The same request in its own form is taken.
    QCOMPARE(call(script, sent).result, QStringLiteral("200"));
  }

  // ---- loc_DB.php -------------------------------------------------------------------------

  void locCatalogue() {
    const TJSON list = catalogue();
    QVERIFY2(list.is_array(), "the catalogue does not decipher with the day key to an array");
    QVERIFY(!list.empty());
    QCOMPARE(text(list.front(), "Table_Name"), QStringLiteral("loc_tables_state"));
    QCOMPARE(text(list.front(), "TAB_ID"), QStringLiteral("1"));
    // The exact names and order for each entry. Other tests rely on these pairs, among them the
    // comparison with the status action.
    const QStringList keys = words("ID,TAB_ID,Table_Name,Table_Type,Table_Ver,Struct_Ver,Rec_Count,"
                                   "Upd_Rec,Date_Upd");
    const QStringList replicated =
        words("measure,ni,zarn_obj,zarn_norms,correction_factors,work_additional,work_related,"
              "sections_project,sec_sep,smr_diffic_index,smr_techn_index,norms_smr,"
              "diffic_indexes,cost_indexes,cost_indicat,directory,nam_zatr,zarn_text,zarn_texts");
    // Types "1" and "2" are sorted into lists of their own, and whatever has another type lands in
    // the third, which has to hold exactly one table.
    QStringList local, other, seen;
    QSet<QString> tabIds;
    for (const TJSON &entry : list) {
      QCOMPARE(keysOf(entry), keys);
      const QString name = text(entry, "Table_Name");
      QVERIFY2(!tabIds.contains(text(entry, "TAB_ID")), qPrintable("TAB_ID twice: " + name));
      tabIds.insert(text(entry, "TAB_ID"));
      QVERIFY(QDate::fromString(text(entry, "Date_Upd"), "yyyy-MM-dd").isValid());
      const QString type = text(entry, "Table_Type");
      if (type == "1")
        local << name;
      else if (type == "2")
        seen << name;
      else
        other << name;
      // Rec_Count is what the server holds of the table right now.
      const TJSON records = controlCall("/state/ref_" + name);
      // A table for which the server keeps no records answers something other than an array and
      // counts as 0. Replicated tables may not be empty, because the row and paging tests need
      // records.
      const int count = records.is_array() ? int(records.size()) : 0;
      QCOMPARE(text(entry, "Rec_Count"), QString::number(count));
      if (type == "2")
        QVERIFY2(count > 0, qPrintable(name + " has no records"));
    }
    // The lists are compared in order, so a table added to the catalogue has to be added at the
    // same place here.
    QCOMPARE(local, words("loc_tables_state,templates,loc_settings,loc_directory,"
                          "loc_constr_objects,loc_contracts,loc_customers,loc_perfomers,"
                          "loc_objects,sec_sep_loc,loc_expand,calculation_list"));
    QCOMPARE(seen, replicated);
    QCOMPARE(other.size(), 1);
    QCOMPARE(text(*entryOf(list, "zarn_text"), "Upd_Rec"), QStringLiteral("NotDownload"));
    QCOMPARE(text(*entryOf(list, "measure"), "Struct_Ver"), QStringLiteral("2"));
    QCOMPARE(text(*entryOf(list, "calculation_list"), "Struct_Ver"), QStringLiteral("2"));
    // Version 2 of the factor and work tables brings the indexes of their ids.
    const QStringList indexed = words("correction_factors,work_additional,work_related");
    // zarn_text is left out of the first check and measure out of the second, as their values
    // differ and are checked above. The rest have an empty Upd_Rec, and version 2 only where an
    // index was added.
    for (const QString &name : replicated) {
      if (name != "zarn_text")
        QCOMPARE(text(*entryOf(list, name), "Upd_Rec"), QString());
      if (name != "measure")
        QCOMPARE(text(*entryOf(list, name), "Struct_Ver"),
                 QString::fromLatin1(indexed.contains(name) ? "2" : "1"));
    }
  }

  // Every catalogue entry's statement and column list, each enciphered again with the day key
  // inside the enciphered data.
  void locTableStatements() {
    const TJSON list = catalogue();
    QVERIFY(list.is_array());
    for (const TJSON &entry : list) {
      const QString name = text(entry, "Table_Name");
      const QString tabId = text(entry, "TAB_ID");
      // Each table takes three requests: statement, column list and status. Each answer is opened
      // with its own key, so a run across midnight does not mix them up.
      const Answer sql = call("loc_DB.php", TJSON{{"action", "view_loc_table_create_SQL"},
                                                  {"TAB_ID", tabId.toStdString()}});
      QCOMPARE(sql.result, QStringLiteral("200"));
      const TJSON sqlData = decipherArray(sql.data, sql.key);
      QVERIFY(sqlData.is_array() && sqlData.size() == 1);
      QCOMPARE(keysOf(sqlData.front()), QStringList{"Create_SQL"});
      // The second decipherment: the array has been opened already, but the statement inside it is
      // cipher text again under the same key.
      const QString statement = decipherText(text(sqlData.front(), "Create_SQL"), sql.key);
      QVERIFY2(statement.startsWith("CREATE TABLE `" + name + "` ("), qPrintable(statement));
      QVERIFY2(statement.contains("PRIMARY KEY (") && statement.contains("ENGINE=InnoDB"),
               qPrintable(statement));
      // No semicolon at all, so the text is one single statement without a terminator.
      QVERIFY2(!statement.contains(';'), qPrintable(statement));
      if (text(entry, "Table_Type") == "2") {
        QVERIFY2(statement.contains("`TEXT` LONGTEXT"), qPrintable(statement));
        // zarn_obj is the exception with a key of two columns: the same ID may appear again with
        // another DATE_B.
        const QString key =
            name == "zarn_obj" ? "PRIMARY KEY (`ID`, `DATE_B`)" : "PRIMARY KEY (`ID`)";
        QVERIFY2(statement.contains(key), qPrintable(statement));
      }

      const Answer fields = call("loc_DB.php", TJSON{{"action", "view_loc_table_fields_list"},
                                                     {"TAB_ID", tabId.toStdString()}});
      QCOMPARE(fields.result, QStringLiteral("200"));
      const TJSON fieldData = decipherArray(fields.data, fields.key);
      QVERIFY(fieldData.is_array() && fieldData.size() == 1);
      // Columns_List is JSON text inside an enciphered pair, so it has to be deciphered and then
      // parsed. An empty list still has to be an array.
      const TJSON columns =
          parse(decipherText(text(fieldData.front(), "Columns_List"), fields.key));
      QVERIFY2(columns.is_array(), qPrintable(name));
      if (name == "measure" || name == "templates") {
        // Structure version 2 adds one column (the unit's code, the template's position): named
        // with its statement, and already in the creation statement of a new table.
        QCOMPARE(columns.size(), std::size_t(1));
        QCOMPARE(keysOf(columns.front()), words("COL_NAME,ACTION,SQL"));
        const QString column = text(columns.front(), "COL_NAME");
        // ACTION is a word, a "#" and possibly the name of something to run afterwards. Only the
        // beginning is checked here, because what follows may differ between the two tables.
        QVERIFY(text(columns.front(), "ACTION").startsWith("CREATE#"));
        QVERIFY(text(columns.front(), "SQL")
                    .startsWith("ALTER TABLE `" + name + "` ADD COLUMN `" + column + "` "));
        // A new table is made from the statement alone, so a column that is only in the upgrade
        // list would be absent from it.
        QVERIFY(statement.contains("`" + column + "` "));
      } else if (name == "calculation_list") {
        // Structure version 2 adds the tree's columns; the last one to be added asks for the
        // conversion of the older rows, so it runs once all four exist.
        QStringList names, actions;
        for (const TJSON &column : columns) {
          QCOMPARE(keysOf(column), words("COL_NAME,ACTION,SQL"));
          const QString col = text(column, "COL_NAME");
          names << col;
          actions << text(column, "ACTION");
          QVERIFY2(text(column, "SQL")
                       .startsWith("ALTER TABLE `calculation_list` ADD COLUMN `" + col + "` "),
                   qPrintable(text(column, "SQL")));
          QVERIFY(statement.contains("`" + col + "` "));
        }
        // The order is part of the contract: the conversion named after "#" needs all four
        // columns, so it has to hang on NAME, the last of them.
        QCOMPARE(names, words("PID,CID,TID,NAME"));
        QCOMPARE(actions, words("CREATE,CREATE,CREATE,CREATE#CL_all_v2"));
        QVERIFY(statement.contains("`NAME` LONGTEXT"));
        for (const char *index : {"CID", "OBJECT_ID", "CONTRACT_ID", "CUSTOMER_ID"})
          QVERIFY2(statement.contains(QStringLiteral("KEY `%1` (`%1`)").arg(index)),
                   qPrintable(statement));
      } else if (const QString id = name == "correction_factors" ? "KOEFF_ID"
                                    : name == "work_additional"  ? "WA_ID"
                                    : name == "work_related"     ? "WR_ID"
                                                                 : QString();
                 !id.isEmpty()) {
        // Structure version 2 adds the index of the id rows are looked up by, which a new
        // table's creation statement has already.
        QCOMPARE(columns.size(), std::size_t(1));
        // COL_NAME names the column to be indexed, and the SQL adds an index of the same name, not
        // a column. The statement for a new table has to contain the matching KEY.
        QCOMPARE(text(columns.front(), "COL_NAME"), id);
        QCOMPARE(text(columns.front(), "ACTION"), QStringLiteral("CREATE#"));
        QCOMPARE(text(columns.front(), "SQL"),
                 QStringLiteral("ALTER TABLE `%1` ADD INDEX `%2` (`%2`)").arg(name, id));
        QVERIFY2(statement.contains(QStringLiteral("KEY `%1` (`%1`)").arg(id)),
                 qPrintable(statement));
      } else {
        // The remaining tables are still in their first structure and have nothing to add. A table
        // that gets an upgrade needs a branch above.
        QVERIFY2(columns.empty(), qPrintable(name));
      }

      const Answer status = call("loc_DB.php", TJSON{{"action", "view_loc_table_status"},
                                                     {"TAB_ID", tabId.toStdString()}});
      QCOMPARE(status.result, QStringLiteral("200"));
      const TJSON statusData = decipherArray(status.data, status.key);
      QVERIFY(statusData.is_array() && statusData.size() == 1);
      QCOMPARE(keysOf(statusData.front()), words("ID,Table_Name,Table_Ver,Struct_Ver,Rec_Count"));
      // The status answers the same values as the catalogue, pair by pair, so a client may use
      // either to decide whether its copy is out of date.
      for (const char *key : {"ID", "Table_Name", "Table_Ver", "Struct_Ver", "Rec_Count"})
        QCOMPARE(text(statusData.front(), key), text(entry, key));
    }
  }

  void locTableUnknown_data() {
    QTest::addColumn<QString>("request");
    QTest::addColumn<QString>("result");
    for (const char *action :
         {"view_loc_table_create_SQL", "view_loc_table_fields_list", "view_loc_table_status"}) {
      // 999 is a proper number that no table has, so 404. Text that is not entirely a number, or
      // no TAB_ID at all, is refused with 400 before any lookup.
      QTest::addRow("%s of an unknown table", action)
          << QStringLiteral(R"({"action":"%1","TAB_ID":"999"})").arg(action) << "404";
      QTest::addRow("%s of a TAB_ID that is no number", action)
          << QStringLiteral(R"({"action":"%1","TAB_ID":"10; DROP TABLE x"})").arg(action) << "400";
      QTest::addRow("%s without TAB_ID", action)
          << QStringLiteral(R"({"action":"%1"})").arg(action) << "400";
    }
  }

  void locTableUnknown() {
    QFETCH(QString, request);
    QFETCH(QString, result);
    const Answer answer = call("loc_DB.php", parse(request));
    QCOMPARE(answer.result, result);
    QVERIFY(!answer.description.isEmpty());
    QCOMPARE(answer.data, QString());
  }

  // Each table's whole content in one page, read back as the client reads it: the record keys
  // of its rows, the pairs that travel enciphered or in Base64, and the values as stored.
  void locTableRows_data() {
    QTest::addColumn<QString>("table");
    QTest::addColumn<int>("use"); // KeyUse
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("enciphered");
    QTest::addColumn<QString>("base64");
    // enciphered and base64 name the pairs that are wrapped a second time inside the record when
    // it is read under the day key. A pair listed wrongly makes the record fail to open or differ
    // from the stored one.
    const struct {
      const char *table, *keys, *enciphered, *base64;
    } tables[] = {
        {"measure", "ID,PL,NAME,S_NAME,REC_VER", "", ""},
        {"ni", "ID,PL,NAME,S_NAME,REC_VER", "", ""},
        {"zarn_obj",
         "ID,OBJ_ID,PARENT_ID,TYPE,SB,CHAPT,PART,TAB,OBJECT,Max_K,NAME,S_NAME,INF,NAT_INDIC_ID,"
         "MEASURE_ID,DOC_ID,REC_VER,STATE,PL,DATE_B,DATE_E",
         "NAME,S_NAME,INF", ""},
        {"zarn_norms",
         "ID,ID_NORM,OBJECT_ID,NORM_IDNT,NORM_IND,NAT_IND_VAL,IND_DIF,NZT,PARAM,INFO,STATE,SRT,"
         "DOC_ID,REC_VER,DATE_B,DATE_E",
         "", ""},
        {"correction_factors",
         "ID,KOEFF_ID,PL,SB,PART,CHAPT,TAB,OBJECT,DATE_B,DATE_E,PARENT,DOC_ID,DOC_P,NK,DOC_NAME,"
         "NAME_FACTOR,NAME_KOEFF,S_NAME,COMMENT,TYPE,KODUSL,VAL_MIN,VAL_MAX,REC_VER",
         "DOC_NAME,NAME_FACTOR,NAME_KOEFF,S_NAME", "COMMENT"},
        {"work_additional",
         "ID,WA_ID,SRT,SB,PART,CHAPT,TAB,OBJECT,DATE_B,DATE_E,PARENT,DOC_ID,DOC_P,VALUE,DOC_NAME,"
         "NAME,S_NAME,COMMENT,MET_INF,CALC_METHOD,REC_VER",
         "DOC_NAME,NAME,S_NAME,COMMENT,MET_INF", ""},
        {"work_related",
         "ID,WR_ID,STATE,SB,PART,CHAPT,TAB,OBJECT,DATE_B,DATE_E,PARENT,DOC_ID,DOC_P,DOC_NAME,NAME,"
         "S_NAME,COMMENT,MET_INF,CM,REC_VER,VALUE",
         "DOC_NAME,NAME,S_NAME,COMMENT,MET_INF", ""},
        {"sections_project", "ID,PL,DOC_ID,DOC_P,NAME,S_NAME,COMMENT,DATE_B,DATE_E,REC_VER",
         "NAME,S_NAME,COMMENT", ""},
        {"sec_sep", "ID,SS_ID,OBJ_ID,DATE_B,DATE_E,DOC_ID,DOC_P,ST1,ST2,ST3,DOC_NAME,REC_VER",
         "ST1,ST2,ST3", ""},
        {"smr_diffic_index",
         "ID,ID_DI,SRT,DATE_B,DATE_E,LIST,Object_Type,DETAIL,PARENT,Diffic_Index,Doc_ID,Rec_Ver",
         "LIST", ""},
        {"smr_techn_index",
         "ID,ID_TI,SRT,DATE_B,DATE_E,Econ_Sector,Kod_Econ_Sector,Techn_Prop,Techn_Index,Doc_ID,"
         "Rec_Ver",
         "", ""},
        {"norms_smr", "ID,SRT,DATE_B,DATE_E,Date_SMR,Cost_SMR,NZT,Doc_ID,Rec_Ver", "", ""},
        {"diffic_indexes", "ID,Diffic_Index,DATE_B,DATE_E,Tarif_index,Doc_ID,Rec_Ver", "", ""},
        {"cost_indexes", "ID,TYPE,SRT,MY,DATE_B,DATE_E,MONTH,YEAR,Value_Index,Doc_ID,Rec_Ver", "",
         ""},
        {"cost_indicat", "ID,TYPE,SRT,DATE_B,DATE_E,DATE_INDICAT,VALUE_INDICAT,Doc_ID,Rec_Ver", "",
         ""},
        {"directory",
         "ID,Dir_ID,Dir_PL,Date_B,Date_E,Typ,Parent_ID,Name,SName,Val,Valst,CanEdit,Rec_Ver,Vis",
         "Name,SName", ""},
        {"nam_zatr", "ID,SB,CHAPT,PART,TAB,LEV,SRT,DATE_B,DATE_E,PARENTS,Nam_Sb,VISIBLE,Rec_Ver",
         "Nam_Sb", ""},
        {"zarn_text",
         "ID,SB,CHAPT,PART,TAB,SRT,DATE_B,DATE_E,P,PP,PPP,CONTENT,DOC_ID,SUBPART,REC_VER,PARENT,"
         "TYPE",
         "", "CONTENT"},
        {"zarn_texts", "ID,SB,CHAPT,PART,TAB,SRT,DATE_B,DATE_E,P,PP,PPP,CONTENT,DOC_ID,REC_VER", "",
         "CONTENT"},
    };
    for (const auto &t : tables) {
      QTest::addRow("%s", t.table)
          << t.table << int(KeyUse::Day) << t.keys << t.enciphered << t.base64;
      // Under the server day key nothing travels in Base64, so the pairs from both lists are
      // deciphered. Joining an empty list leaves a stray comma, which locTableRows() drops when it
      // splits the text.
      const QString table = QString::fromLatin1(t.table);
      // The norms collection's own reader: everything under the server day key.
      if (table == "zarn_obj" || table == "zarn_norms" || table == "zarn_texts")
        QTest::addRow("%s under the server day key", t.table)
            << t.table << int(KeyUse::ServerDay) << t.keys
            << (QStringList{t.enciphered, t.base64}.join(',')) << QString();
    }
  }

  void locTableRows() {
    QFETCH(QString, table);
    QFETCH(int, use);
    QFETCH(QString, keys);
    QFETCH(QString, enciphered);
    QFETCH(QString, base64);
    // The records as the server holds them in clear. They serve as the expected values, so no copy
    // of the demo data is kept in the test.
    const TJSON stored = controlCall("/state/ref_" + table);
    QVERIFY(stored.is_array() && !stored.empty());
    // The count is far above the size of any demo table, so one page brings everything; the equal
    // sizes below confirm it.
    const Answer answer = page(table, "0", "100000", KeyUse(use));
    QCOMPARE(answer.result, QStringLiteral("200"));
    const TJSON elements = parse(answer.data);
    QVERIFY2(elements.is_array(), "the data of a page goes out as a clear array");
    QCOMPARE(elements.size(), stored.size());
    // Only the two text tables, and only under the day key, have their elements in plain Base64.
    // The same zarn_texts read under the server day key comes enciphered.
    const bool wholeInBase64 =
        KeyUse(use) == KeyUse::Day && (table == "zarn_text" || table == "zarn_texts");
    const QStringList encipheredKeys = enciphered.split(',', Qt::SkipEmptyParts);
    const QStringList base64Keys = base64.split(',', Qt::SkipEmptyParts);
    QSet<QString> rowKeys;
    for (std::size_t i = 0; i < elements.size(); ++i) {
      QVERIFY(elements[i].is_string());
      const QString element = QString::fromStdString(elements[i].get<std::string>());
      const TJSON record =
          clientRecord(element, answer.key, wholeInBase64, encipheredKeys, base64Keys);
      QVERIFY2(!record.is_discarded(), qPrintable(QString("%1, element %2").arg(table).arg(i)));
      QCOMPARE(keysOf(record), keys.split(','));
      // The dump covers each value and the order of the pairs, so this one line checks that the
      // unwrapping lost and changed nothing.
      QCOMPARE(Json::Dump(record), Json::Dump(stored[i]));
      // The rows a table's primary key is made of never repeat.
      const QString rowKey = table == "zarn_obj"
                                 ? text(record, "OBJ_ID") + "/" + text(record, "DATE_B")
                                 : text(record, "ID");
      // zarn_obj may repeat an object with another start date, so its rows are told apart by
      // OBJ_ID and DATE_B together; elsewhere ID alone has to be unique.
      QVERIFY2(!rowKeys.contains(rowKey), qPrintable(table + " repeats " + rowKey));
      rowKeys.insert(rowKey);
    }
  }

  // The table has 13 records at positions 0 to 12. Five from position 10 gives 3, and from 13 on
  // the answer is an empty page and not an error.
  void locPaging_data() {
    QTest::addColumn<QString>("recNo");
    QTest::addColumn<QString>("recCount");
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("count");
    QTest::newRow("first page") << "0"
                                << "5" << 0 << 5;
    QTest::newRow("middle page") << "5"
                                 << "5" << 5 << 5;
    QTest::newRow("page across the end") << "10"
                                         << "5" << 10 << 3;
    QTest::newRow("one record") << "12"
                                << "1" << 12 << 1;
    QTest::newRow("at the end") << "13"
                                << "5" << 13 << 0;
    QTest::newRow("far past the end") << "1000"
                                      << "100" << 1000 << 0;
    QTest::newRow("no records asked") << "3"
                                      << "0" << 3 << 0;
    // The largest signed 64-bit number. Adding it to the position 11 would overflow, so the server
    // has to limit the count to the 2 records that are left.
    QTest::newRow("huge count") << "11"
                                << "9223372036854775807" << 11 << 2;
  }

  void locPaging() {
    QFETCH(QString, recNo);
    QFETCH(QString, recCount);
    QFETCH(int, first);
    QFETCH(int, count);
    const TJSON stored = controlCall("/state/ref_measure");
    // The rows count on exactly this many records. A unit added to the demo data fails here first,
    // with a clear number.
    QCOMPARE(stored.size(), std::size_t(13)); // the demo units the rows above page through
    const Answer answer = page("measure", recNo, recCount);
    QCOMPARE(answer.result, QStringLiteral("200"));
    const TJSON elements = parse(answer.data);
    QVERIFY(elements.is_array());
    QCOMPARE(int(elements.size()), count);
    for (int i = 0; i < count; ++i) {
      const TJSON record =
          decipherObject(QString::fromStdString(elements[i].get<std::string>()), answer.key);
      // Record i of the page is record first + i of the table, so a page of the right length from
      // the wrong place fails as well.
      QCOMPARE(Json::Dump(record), Json::Dump(stored[first + i]));
    }
  }

  // Several of these, such as " 1" and "+1", would pass a lenient number parser. The protocol
  // takes digits only, so they are errors like a missing pair or a number that does not fit into
  // 64 bits.
  void locBadPaging_data() {
    QTest::addColumn<QString>("request");
    QTest::newRow("negative position")
        << R"({"action":"get_ni_data","Rec_No":"-1","Rec_Count":"5"})";
    QTest::newRow("negative count") << R"({"action":"get_ni_data","Rec_No":"0","Rec_Count":"-5"})";
    QTest::newRow("position not a number")
        << R"({"action":"get_ni_data","Rec_No":"abc","Rec_Count":"5"})";
    QTest::newRow("fractional count")
        << R"({"action":"get_ni_data","Rec_No":"0","Rec_Count":"2.5"})";
    QTest::newRow("blank in the number")
        << R"({"action":"get_ni_data","Rec_No":" 1","Rec_Count":"5"})";
    QTest::newRow("plus sign") << R"({"action":"get_ni_data","Rec_No":"+1","Rec_Count":"5"})";
    QTest::newRow("empty count") << R"({"action":"get_ni_data","Rec_No":"0","Rec_Count":""})";
    QTest::newRow("no position") << R"({"action":"get_ni_data","Rec_Count":"5"})";
    QTest::newRow("no count") << R"({"action":"get_zarn_obj_data","Rec_No":"0"})";
    QTest::newRow("beyond 64 bits")
        << R"({"action":"get_ni_data","Rec_No":"0","Rec_Count":"99999999999999999999"})";
    QTest::newRow("count an object") << R"({"action":"get_ni_data","Rec_No":"0","Rec_Count":{}})";
  }

  void locBadPaging() {
    QFETCH(QString, request);
    const Answer answer = call("loc_DB.php", parse(request));
    QCOMPARE(answer.result, QStringLiteral("400"));
    QVERIFY(!answer.description.isEmpty());
    QCOMPARE(answer.data, QString());
  }

  // A test changes what the server holds; a reset brings the data folder back.
  void locStateReplaced() {
    TJSON list = controlCall("/state/loc_tables");
    QVERIFY(list.is_array() && !list.empty());
    // Changed in the copy the test holds; the server knows nothing of it until the whole list is
    // posted back.
    for (TJSON &entry : list) {
      if (text(entry, "Table_Name") == "ni")
        Json::SetPair(entry, "Table_Ver", "99");
    }
    QVERIFY(controlPost("/state/loc_tables", list));
    QVERIFY(controlPost("/state/ref_measure", TJSON::array()));
    const TJSON changed = catalogue();
    QVERIFY(changed.is_array());
    QCOMPARE(text(*entryOf(changed, "ni"), "Table_Ver"), QStringLiteral("99"));
    // Nobody changed Rec_Count in the posted list. It is 0 because the server counts the records
    // when it answers, and they have just been replaced by an empty array.
    QCOMPARE(text(*entryOf(changed, "measure"), "Rec_Count"), QStringLiteral("0"));
    const Answer empty = page("measure", "0", "10");
    QCOMPARE(empty.result, QStringLiteral("200"));
    // The array of a page is in clear and only its elements are enciphered, so an empty page is
    // literally "[]".
    QCOMPARE(empty.data, QStringLiteral("[]"));
    // Only a JSON array replaces a collection.
    QVERIFY(!controlPost("/state/ref_ni", TJSON::object()));
    // Reads the table again after the refused replacement, to see that its old records are still
    // there.
    const TJSON units = controlCall("/state/ref_ni", nullptr);
    QVERIFY(units.is_array() && !units.empty());

    QVERIFY(controlPost("/reset"));
    const TJSON restored = catalogue();
    QVERIFY(restored.is_array());
    QVERIFY(text(*entryOf(restored, "ni"), "Table_Ver") != "99");
    QCOMPARE(text(*entryOf(restored, "measure"), "Rec_Count"), QStringLiteral("13"));
  }

  // A failure in the middle of a run of pages: the first requests pass, then the fault applies.
  void faultAfterSomeRequests_data() {
    QTest::addColumn<bool>("once");
    QTest::addColumn<QString>("expected"); // result of each request in turn
    // With "after" at 2 the first two requests pass and the third fails; as the fault applies
    // once, the fourth and fifth pass again. In the other row three pass and the rest fail.
    QTest::newRow("once, after two") << true << "200 200 500 200 200";
    QTest::newRow("until cleared, after three") << false << "200 200 200 500 500";
  }

  void faultAfterSomeRequests() {
    QFETCH(bool, once);
    QFETCH(QString, expected);
    // Has to agree with the expected texts of the data rows, which are written out for these two
    // numbers.
    const int after = once ? 2 : 3;
    QVERIFY(controlPost("/fault", TJSON{{"action", "get_measure_data"},
                                        {"mode", "result"},
                                        {"result", "500"},
                                        {"after", after},
                                        {"once", once}}));
    // A request of another action is not counted.
    QCOMPARE(page("ni", "0", "1").result, QStringLiteral("200"));
    QStringList results;
    for (int i = 0; i < 5; ++i)
      results << page("measure", QString::number(i), "1").result;
    QCOMPARE(results.join(' '), expected);
  }

  // Synthetic tables for the speed benchmark: valid records, the same for the same count, made
  // again after a reset.
  void generatedTable() {
    // Declared before the process, so it is destroyed after it: the folder with the ready file and
    // the certificate outlives the server using it.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QProcess own;
    QUrl base, control;
    QCOMPARE(startOwnServer(own, dir, {"--generate", "zarn_norms=2500", "--generate", "measure=7"},
                            base, control),
             0);
    // The helpers all work on these members, so pointing them at the second server lets
    // catalogue(), page() and the rest be used unchanged. The identity's keys still fit, as both
    // servers read the same data folder.
    const QUrl savedBase = base_, savedControl = control_;
    const QSslConfiguration savedSsl = ssl_;
    // A failed check returns from the function at once. The guard runs even then, so later tests
    // do not talk to a server that is gone, and the process is stopped.
    auto restore = qScopeGuard([&] {
      base_ = savedBase;
      control_ = savedControl;
      ssl_ = savedSsl;
      own.kill();
      own.waitForFinished(5000);
    });
    base_ = base;
    control_ = control;
    // Added to the shared configuration because this server has written a CA file of its own. The
    // guard takes it out again.
    QVERIFY(ssl_.addCaCertificates(dir.filePath("ca.pem")));

    const TJSON norms = controlCall("/state/ref_zarn_norms");
    QCOMPARE(norms.size(), std::size_t(2500));
    QCOMPARE(keysOf(norms.front()),
             words("ID,ID_NORM,OBJECT_ID,NORM_IDNT,NORM_IND,NAT_IND_VAL,IND_DIF,NZT,PARAM,INFO,"
                   "STATE,SRT,DOC_ID,REC_VER,DATE_B,DATE_E"));
    QSet<QString> ids;
    for (const TJSON &record : norms) {
      ids.insert(text(record, "ID"));
      bool ok = false;
      // Generated records have to be usable and not merely present: a factor that is no number or
      // a date that does not parse would make a benchmark measure error handling.
      text(record, "NZT").toDouble(&ok);
      QVERIFY(ok);
      QVERIFY(QDate::fromString(text(record, "DATE_B"), "yyyy-MM-dd").isValid());
    }
    // The set drops repeated ids, so its size equals the number of records only if all of them
    // differ.
    QCOMPARE(ids.size(), 2500);
    QCOMPARE(controlCall("/state/ref_measure").size(), std::size_t(7));
    const TJSON list = catalogue();
    QVERIFY(list.is_array());
    QCOMPARE(text(*entryOf(list, "zarn_norms"), "Rec_Count"), QStringLiteral("2500"));
    // The last page, as the client's replication and the norms store read it.
    for (const KeyUse use : {KeyUse::Day, KeyUse::ServerDay}) {
      // Position 2400 with 100 records ends exactly at 2500, so the last element has to be the
      // last record. This table has no pairs wrapped a second time, so opening the element is
      // enough under either key.
      const Answer last = page("zarn_norms", "2400", "100", use);
      QCOMPARE(last.result, QStringLiteral("200"));
      const TJSON elements = parse(last.data);
      QCOMPARE(elements.size(), std::size_t(100));
      const TJSON record =
          decipherObject(QString::fromStdString(elements.back().get<std::string>()), last.key);
      QCOMPARE(Json::Dump(record), Json::Dump(norms.back()));
    }
    QVERIFY(controlPost("/reset"));
    // The tables have to be made again with the same content after a reset, or results measured
    // before and after it could not be compared.
    QCOMPARE(Json::Dump(controlCall("/state/ref_zarn_norms")), Json::Dump(norms));
  }

  void generateRefused_data() {
    QTest::addColumn<QString>("argument");
    // Only replicated tables can be generated, so the catalogue itself and a local table are
    // refused like a bad count.
    QTest::newRow("unknown table") << "loc_tables=10";
    QTest::newRow("local table") << "templates=10";
    QTest::newRow("no count") << "measure";
    QTest::newRow("negative count") << "measure=-1";
    QTest::newRow("count not a number") << "measure=many";
  }

  void generateRefused() {
    QFETCH(QString, argument);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QProcess own;
    QUrl base, control;
    const int code = startOwnServer(own, dir, {"--generate", argument}, base, control);
    // A zero means the server took the argument and is now running, so it has to be stopped before
    // the comparison fails the test.
    if (code == 0) {
      own.kill();
      own.waitForFinished(5000);
    }
    // The server ends with 2 for arguments it does not accept. The identity tool's 1 for an
    // unknown identity is a different case.
    QCOMPARE(code, 2);
  }

  // The issuing tool writes the sealed form the client reads, 0600 whatever the umask, and
  // keeps a stricter mode the file already has.
  void issuedIdentity() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString file = dir.filePath(PClientIdentity::DefaultFileName());
    // The child process inherits this mask. A file created in the ordinary way would come out as
    // 0644 under it, so 0600 can only come from the tool setting it. The old mask is put back
    // before any check can leave the function.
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
    // Belongs to the organisation and not to the identity, so it equals the key of identity 2701
    // although this file was issued for 2702.
    QCOMPARE(identity.KEY_SERVER_DAY, serverDayKey_);
    QCOMPARE(identity.F_KEY_IDENT, QStringLiteral("dHpUWmghSkNQQ19Id3NCSg=="));
    QVERIFY(!identity.PWD.isEmpty());

    // Now not even the owner may write to the file. Issuing again still has to succeed, replace
    // the content and leave the mode at 0400.
    QCOMPARE(::chmod(QFile::encodeName(file).constData(), 0400), 0);
    QCOMPARE(issueIdentity(file), 0);
    QCOMPARE(modeOf(file), 0400);
    QVERIFY2(identity.LoadFromFile(file, appKey_, &why), qPrintable(why));
    // Without "--lic" the tool issues the organisation's 2701, so the changed id also proves that
    // the file was really written anew.
    QCOMPARE(identity.LIC_ID, QStringLiteral("2701"));

    QCOMPARE(issueIdentity(file, {"--lic", "9999"}), 1);
  }

  void controlRefusesBadFaults() {
    QVERIFY(!addFault(R"({"action":"get_app_ver","mode":"sometimes"})"));
    QVERIFY(!addFault(R"({"mode":"drop"})"));
    QVERIFY(!addFault(R"({"action":"get_app_ver","mode":"result","result":"abc"})"));
    QVERIFY(!addFault(R"({"action":"get_measure_data","mode":"result","after":"-1"})"));
    QVERIFY(!addFault(R"({"action":"get_measure_data","mode":"result","after":"two"})"));
    // sent has to be smaller than size, since sending all of it would be no cut. It also needs the
    // "big" mode and cannot go with "chunked", which declares no length to fall short of.
    QVERIFY(!addFault(R"({"action":"*","mode":"big","size":1000,"sent":1000})"));
    QVERIFY(!addFault(R"({"action":"*","mode":"big","size":1000,"sent":-1})"));
    QVERIFY(!addFault(R"({"action":"*","mode":"result","sent":10})"));
    QVERIFY(!addFault(R"({"action":"*","mode":"big","size":1000,"sent":10,"chunked":true})"));
    QVERIFY(!addFault(R"({"action":"*","mode":"drop","chunked":true})"));
    QVERIFY(!addFault(R"({"action":"*","mode":"big","size":1000,"chunked":"yes"})"));
    QVERIFY(!setClock(QStringLiteral("31.12.2024 23:58")));
    // A refused fault must not be kept in part. init() has emptied the list before this test, so
    // anything found here would come from the requests above.
    QVERIFY(controlCall("/faults").empty());
  }
};

// Stands in place of a main of its own: the folder's runner holds this class and runs it by name.
// The class named here has to be the one the file is called after, or the build refuses the file.
TESVAR_TEST_GUILESS_MAIN(tst_WebApiServer)
#include "tst_WebApiServer.moc"
