// labels: net
// The actions of the web API client against our web API server: component versions, the
// template list, the privilege list and its update, and the forum's topics and messages, read
// and written, with the server's state checked after each write.

#include "TesvarUtil.h"
#include "UChild_List.h"
#include "UCiphers.h"
#include "UJsonReaders.h"
#include "WebApiTestSupport.h"

#include "PromptScript.h"

#include <QCryptographicHash>
#include <QFile>
#include <QRegularExpression>
#include <QTextDocument>
#include <QTextEdit>

using namespace WebApiTest;

namespace {
// Shown both when the "data" part cannot be read and when the whole answer is not JSON, and in the
// second case also looked for in the log.
const QString kParseErrorText = QStringLiteral("Ошибка разбора ответа сервера");

// The type follows from the parent: 0 makes a topic, so message(1, 0, ...) has Typ 0, while
// message(12, 2, ...) is a message of topic 2 with Typ 1. Author 10 and the current time are only
// defaults that tests overwrite where they matter.
TForumMsg message(int id, int parent, const QString &text) {
  TForumMsg m;
  m.ID = id;
  m.Parent_ID = parent;
  m.Typ = parent == 0 ? 0 : 1;
  m.Msg = text;
  m.User_ID = 10;
  m.Dat = TextFormat::now();
  return m;
}

// The MD5 of a file as the running server serves it (the run's copy of its data folder, where
// the build's packed templates lie too).
QString fileMd5(const QString &relative) {
  // Gives upper-case hex, or an empty string when the file cannot be read. Callers must check for
  // the empty string before comparing, or a missing file would look like a wrong checksum.
  QFile f(qEnvironmentVariable("TESVAR_TEST_WEBAPI_DATA") + QStringLiteral("/files/") + relative);
  if (!f.open(QIODevice::ReadOnly))
    return QString();
  return QString::fromLatin1(
      QCryptographicHash::hash(f.readAll(), QCryptographicHash::Md5).toHex().toUpper());
}
} // namespace

// Calls each action of the client against the running test server and checks three things
// together: the result, the boxes shown and the data the server then holds. Before each test the
// server is reset and the session defaults are restored, so tests may change topics, rights or the
// acting user freely. Failures are made by telling the server beforehand how to spoil a given
// action; the expected box is also registered before the call. Read failures and write failures
// are kept apart because the methods leave the caller's table in different states.
class tst_Web_Client_Requests : public QObject {
  Q_OBJECT

  TClientSetup s;
  TWebCLD &web() { return *s.client; }
  const PClientIdentity &L() { return s.Identity(); }
private slots:
  void initTestCase() { s.Init(); }
  void cleanupTestCase() { s.Cleanup(); }
  void init() {
    QVERIFY(s.control->Reset());
    s.Defaults();
  }
  void cleanup() { s.control->Clear(); }

  // ---- component versions ----

  void getAppVer_data() {
    QTest::addColumn<int>("appId");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("major");
    QTest::addColumn<int>("minor");
    QTest::addColumn<int>("micro");
    QTest::addColumn<QString>("filePath");
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("docName"); // from UPD_INF; empty for programs
    QTest::newRow("client application") << 1 << "Тесвар" << 1 << 1 << 4 << "Bin"
                                        << "Tesvar.exe"
                                        << "/Bin/Tesvar.exe"
                                        << "";
    // The empty path is the edge case: the URL must be "/TesvarStart.exe" with a single slash, and
    // MSG becomes ";TesvarStart.exe".
    QTest::newRow("launcher at the top folder") << 4 << "Программа запуска" << 1 << 0 << 2 << ""
                                                << "TesvarStart.exe"
                                                << "/TesvarStart.exe"
                                                << "";
    QTest::newRow("document template")
        << 103 << "Шаблон договорной сметы" << 1 << 0 << 1 << "Templates"
        << "Dog_User.xlsx"
        << "/Templates/Dog_User.xlsx"
        << "Смета договорная";
  }
  void getAppVer() {
    QFETCH(int, appId);
    QFETCH(QString, name);
    QFETCH(int, major);
    QFETCH(int, minor);
    QFETCH(int, micro);
    QFETCH(QString, filePath);
    QFETCH(QString, fileName);
    QFETCH(QString, url);
    QFETCH(QString, docName);
    PromptScript prompts;
    PApp_Ver ver;
    // The only input; the method fills the other fields from the answer.
    ver.APP_ID = appId;
    QVERIFY(web().GetAppVer(L(), false, ver));
    QVERIFY2(prompts.done(), qPrintable(prompts.report()));
    QCOMPARE(ver.APP_ID, appId);
    QCOMPARE(ver.APP_NAME, name);
    QCOMPARE(ver.MAJOR_VER, major);
    QCOMPARE(ver.MINOR_VER, minor);
    QCOMPARE(ver.MICRO_VER, micro);
    QCOMPARE(ver.STATUS, 1);
    // Path and name joined by a semicolon, for example "Bin;Tesvar.exe".
    QCOMPARE(ver.MSG, filePath + u';' + fileName);
    QCOMPARE(ver.FilePath, filePath);
    QCOMPARE(ver.FileName, fileName);
    QCOMPARE(ver.URL, url);
    // Drops the leading slash, since fileMd5 adds its own: "/Bin/Tesvar.exe" becomes
    // "Bin/Tesvar.exe" under the files folder.
    const QString md5 = fileMd5(url.mid(1));
    QVERIFY(!md5.isEmpty());
    // Compared in upper case, so the server may send the checksum in either case.
    QCOMPARE(ver.CRC.toUpper(), md5);
    if (docName.isEmpty()) {
      QVERIFY(ver.UPD_INF.isEmpty());
    } else {
      // UPD_INF is Base64 of a JSON text in UTF-8, so it has to be decoded, read as UTF-8 and
      // parsed before the document name can be compared.
      TJSON info;
      QVERIFY(Json::Parse(QString::fromUtf8(QByteArray::fromBase64(ver.UPD_INF.toLatin1())), info));
      QCOMPARE(JsonToText(info, QStringLiteral("doc_name")), docName);
    }
    // The answer is freed once read.
    QVERIFY(web().JSON.is_null());
    QVERIFY(web().JSONArray.is_null());
    QCOMPARE(web().JS, QStringLiteral(R"({"action":"get_app_ver","APP_ID":"%1"})").arg(appId));
  }

  void getAppVerFailures_data() {
    QTest::addColumn<int>("appId");
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("result");
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("prompt");
    // The empty mode spoils nothing: the server itself answers 404 because it has no component
    // 999.
    QTest::newRow("unknown component: 404, its own dialog")
        << 999 << ""
        << ""
        << "error"
        << "Не удалось получить информацию о текущей версии";
    // A 500 brings up one box with the server's text. The method adds none of its own, though it
    // still puts its own text into ver.MSG.
    QTest::newRow("server error: the check's dialog only") << 1 << "result"
                                                           << "500"
                                                           << "error"
                                                           << "Сбой сервера";
    QTest::newRow("data that is no list") << 1 << "garble"
                                          << ""
                                          << "error" << kParseErrorText;
    // A lost answer is reported in a plain message box, not in the error dialog the other rows
    // expect.
    QTest::newRow("no answer") << 1 << "drop"
                               << ""
                               << "message"
                               << "Не получен или некорректный ответ сервера";
  }
  void getAppVerFailures() {
    QFETCH(int, appId);
    QFETCH(QString, mode);
    QFETCH(QString, result);
    QFETCH(QString, box);
    QFETCH(QString, prompt);
    QVERIFY(s.control->FailWith(QStringLiteral("get_app_ver"), mode, result));
    PromptScript prompts;
    if (!box.isEmpty())
      ExpectBox(prompts, box, prompt);
    PApp_Ver ver;
    ver.APP_ID = appId;
    // Filled in beforehand to show what a failure changes: APP_ID becomes -1 and MSG gets the
    // failure text, but the other fields are not cleared. A caller must therefore look at the
    // result before using them.
    ver.FileName = QStringLiteral("untouched");
    QVERIFY(!web().GetAppVer(L(), false, ver));
    QVERIFY2(prompts.done(), qPrintable(prompts.report()));
    QCOMPARE(ver.APP_ID, -1);
    QCOMPARE(ver.MSG, QStringLiteral("Не удалось получить информацию о текущей версии"));
    QCOMPARE(ver.FileName, QStringLiteral("untouched"));
  }

  // ---- the template list ----

  void getAppList() {
    PromptScript prompts;
    PApp_List list;
    list.Add(new PApp_Ver()); // the list is appended to
    QVERIFY(web().GetAppList(L(), false, list));
    QVERIFY2(prompts.done(), qPrintable(prompts.report()));
    // One entry put in by the test plus five templates from the server.
    QCOMPARE(list.Items.size(), 6);
    // The order is the server's, 103, 101, 104, 102, 105, and not by id; the client must keep it
    // as it comes.
    QCOMPARE(list.Items[1]->APP_ID, 103);
    QCOMPARE(list.Items[2]->APP_ID, 101);
    QCOMPARE(list.Items[3]->APP_ID, 104);
    QCOMPARE(list.Items[4]->APP_ID, 102);
    QCOMPARE(list.Items[5]->APP_ID, 105);
    QVERIFY(s.LogText().contains(QStringLiteral("Получение списка документов с сервера...")));
  }

  void getAppListFailures_data() {
    QTest::addColumn<QString>("result");
    QTest::addColumn<QString>("prompt");
    QTest::addColumn<QString>("logged");
    // With 404 the box and the log carry the same text of the method. With 500 the box shows the
    // server's text and the log a general line, so the two columns differ.
    QTest::newRow("404: its own dialog") << "404"
                                         << "Ошибка получения списка документов..."
                                         << "Ошибка получения списка документов...";
    QTest::newRow("500: the check's dialog") << "500"
                                             << "Сбой сервера"
                                             << "Ошибка выполнения запроса";
  }
  void getAppListFailures() {
    QFETCH(QString, result);
    QFETCH(QString, prompt);
    QFETCH(QString, logged);
    QVERIFY(s.control->FailWith(QStringLiteral("get_doc_temlpates_list"), QStringLiteral("result"),
                                result));
    PromptScript prompts;
    ExpectBox(prompts, QStringLiteral("error"), prompt);
    PApp_List list;
    QVERIFY(!web().GetAppList(L(), false, list));
    QVERIFY2(prompts.done(), qPrintable(prompts.report()));
    // Nothing may be added on failure, not even an empty entry.
    QVERIFY(list.Items.isEmpty());
    QVERIFY(s.LogText().contains(logged));
  }

  // ---- privileges ----

  void getPermissions() {
    TMemTable perm;
    MakePermTable(perm);
    // A row from before the call: the 8 rows counted below show that a good answer replaces the
    // table's content and does not append to it.
    FillOneRow(perm);
    PromptScript prompts;
    QVERIFY(web().GetPermissions(L(), false, perm));
    QVERIFY2(prompts.done(), qPrintable(prompts.report()));
    QCOMPARE(perm.RecordCount(), 8);
    QCOMPARE(ColumnTexts(perm, QStringLiteral("ID")),
             QStringList({"1", "2", "3", "4", "5", "6", "7", "8"}));
    perm.First();
    QCOMPARE(perm.FieldByName(QStringLiteral("TEXT")).AsString(),
             QStringLiteral("Работа с расчетами"));
    QCOMPARE(perm.FieldByName(QStringLiteral("PL")).AsInteger(), 1);
    // The list says which privileges exist, not who has them, so STATUS is false in each row
    // whatever rights the user holds.
    for (perm.First(); !perm.Eof(); perm.Next())
      QCOMPARE(perm.FieldByName(QStringLiteral("STATUS")).AsBoolean(), false);
  }

  void getPermissionsFailures_data() {
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("result");
    QTest::addColumn<QString>("prompt");
    QTest::newRow("404: its own dialog") << "result"
                                         << "404"
                                         << "Ошибка получения списка привилегий";
    QTest::newRow("403: the check's dialog") << "result"
                                             << "403"
                                             << "Сбой сервера";
    // The answer arrives but its data cannot be opened, and this method reports that in a box. The
    // forum readers only log the same case.
    QTest::newRow("data under another key") << "garble"
                                            << "" << kParseErrorText;
  }
  void getPermissionsFailures() {
    QFETCH(QString, mode);
    QFETCH(QString, result);
    QFETCH(QString, prompt);
    QVERIFY(s.control->FailWith(QStringLiteral("get_permissions_list"), mode, result));
    TMemTable perm;
    MakePermTable(perm);
    // One row to lose: the count of 1 at the end shows that a failed call leaves the table alone.
    FillOneRow(perm);
    PromptScript prompts;
    if (!prompt.isEmpty())
      ExpectBox(prompts, QStringLiteral("error"), prompt);
    QVERIFY(!web().GetPermissions(L(), false, perm));
    QVERIFY2(prompts.done(), qPrintable(prompts.report()));
    // What the table held stays: nothing came to replace it.
    QCOMPARE(perm.RecordCount(), 1);
  }

  void setPermissions() {
    TUser user;
    user.ID = 11;
    // The rights travel as one string of ids in brackets, here 1, 2 and 8. It replaces the user's
    // whole set on the server, so an empty string takes all rights away.
    user.PERM_Str = QStringLiteral("[1][2][8]");
    PromptScript prompts;
    QVERIFY(web().SetPermissions(L(), user, false));
    QVERIFY2(prompts.done(), qPrintable(prompts.report()));
    QCOMPARE(JsonToText(s.control->Record(QStringLiteral("users"), QStringLiteral("11")),
                        QStringLiteral("PERM")),
             QStringLiteral("[1][2][8]"));
    // All taken away.
    user.PERM_Str.clear();
    QVERIFY(web().SetPermissions(L(), user, false));
    QCOMPARE(JsonToText(s.control->Record(QStringLiteral("users"), QStringLiteral("11")),
                        QStringLiteral("PERM")),
             QString());
  }

  // Whoever calls it only looks at "result": data that does not open does not fail it.
  void setPermissionsDoesNotNeedTheData() {
    QVERIFY(
        s.control->FailWith(QStringLiteral("update_user_permissions"), QStringLiteral("garble")));
    TUser user;
    user.ID = 11;
    user.PERM_Str = QStringLiteral("[5]");
    PromptScript prompts;
    QVERIFY(web().SetPermissions(L(), user, false));
    QVERIFY2(prompts.done(), qPrintable(prompts.report()));
    // The server did store the rights although its data was unreadable, so reporting success is
    // right here.
    QCOMPARE(JsonToText(s.control->Record(QStringLiteral("users"), QStringLiteral("11")),
                        QStringLiteral("PERM")),
             QStringLiteral("[5]"));
  }

  void setPermissionsFailures_data() {
    QTest::addColumn<int>("userId");
    QTest::addColumn<QString>("prompt");
    // User 999 does not exist, and user 1 belongs to another organisation. The first gives the
    // method's own text, the second the server's reason.
    QTest::newRow("unknown user: 404, its own dialog") << 999 << "Ошибка обновления привилегий";
    QTest::newRow("user of another organisation: 403, the check's dialog")
        << 1 << "Пользователь принадлежит другой организации";
  }
  void setPermissionsFailures() {
    QFETCH(int, userId);
    QFETCH(QString, prompt);
    TUser user;
    user.ID = userId;
    user.PERM_Str = QStringLiteral("[1]");
    PromptScript prompts;
    ExpectBox(prompts, QStringLiteral("error"), prompt);
    QVERIFY(!web().SetPermissions(L(), user, false));
    QVERIFY2(prompts.done(), qPrintable(prompts.report()));
    // User 1 is checked in both rows: the refused write must not change those rights, and the
    // write aimed at 999 must not land on another user.
    QCOMPARE(JsonToText(s.control->Record(QStringLiteral("users"), QStringLiteral("1")),
                        QStringLiteral("PERM")),
             QStringLiteral("[1][2][3][4][5][6][7][8]"));
  }

  // ---- forum ----

  void forumList_data() {
    QTest::addColumn<QString>("operatorId");
    QTest::addColumn<int>("client");
    QTest::addColumn<QStringList>("ids");
    // Topics 1 and 2 are seen by all the clients listed here, topic 3 by client 27 and topic 4 by
    // client 5. Client 1 sees all four only while the operator id is also 1.
    QTest::newRow("organisation 27") << "1" << 27 << QStringList{"1", "2", "3"};
    QTest::newRow("the operator sees every topic") << "1" << 1 << QStringList{"1", "2", "3", "4"};
    QTest::newRow("organisation 5") << "1" << 5 << QStringList{"1", "2", "4"};
    // The same client 1 as in the operator row, but without an operator id: topics 3 and 4
    // disappear, so it is the match of the two ids that opens them.
    QTest::newRow("no operator set") << "" << 1 << QStringList{"1", "2"};
  }
  void forumList() {
    QFETCH(QString, operatorId);
    QFETCH(int, client);
    QFETCH(QStringList, ids);
    // An empty cell stands for "no operator" and becomes -1, which equals none of the client ids
    // used here.
    s.Settings().ForumOperatorID = operatorId.isEmpty() ? -1 : operatorId.toInt();
    // What is visible depends on the acting user's ID_CLIENT, so it has to be set before the list
    // is read.
    s.r.session.Act_User.ID_CLIENT = client;
    TMemTable forum;
    MakeForumTable(forum);
    FillOneRow(forum);
    PromptScript prompts;
    // Taken before the call for the check of Dat below, which allows one second of slack, written
    // as 1/86400 because a TDateTime counts in days.
    const TDateTime before = TextFormat::now();
    // The result is the highest SRT, not the number of rows: it is 4 even for client 27, who gets
    // three topics. On failure it would be -1.
    QCOMPARE(web().GetForumList(L(), false, forum), 4);
    QVERIFY2(prompts.done(), qPrintable(prompts.report()));
    QCOMPARE(ColumnTexts(forum, QStringLiteral("ID")), ids);
    QVERIFY(forum.Locate(QStringLiteral("ID"), 1));
    QCOMPARE(forum.FieldByName(QStringLiteral("Msg")).AsString(), QStringLiteral("Общие вопросы"));
    QCOMPARE(forum.FieldByName(QStringLiteral("User_ID")).AsInteger(), 1);
    QCOMPARE(forum.FieldByName(QStringLiteral("User_Name")).AsString(), QStringLiteral("ID = 1"));
    QCOMPARE(forum.FieldByName(QStringLiteral("Parent_ID")).AsInteger(), 0);
    QCOMPARE(forum.FieldByName(QStringLiteral("SRT")).AsInteger(), 1);
    // A topic's date is the moment it was read.
    QVERIFY(forum.FieldByName(QStringLiteral("Dat")).AsDateTime() >= before - 1.0 / 86400);
    // The controls must be enabled again after loading, or views bound to the table would no
    // longer follow it.
    QVERIFY(!forum.ControlsDisabled());
  }

  // The highest SRT counts every topic, also those the client may not see.
  void forumListWithNothingVisible() {
    PromptScript prompts;
    // Topics 1 and 2 are the ones every client could see. Giving them to client 5 leaves nothing
    // for client 99, while topics 3 and 4 stay as they were. SRT is set as well because the update
    // writes it along with the rest.
    for (int id : {1, 2}) {
      TForumMsg topic = message(id, 0, QStringLiteral("Тема %1").arg(id));
      topic.Vis = 5;
      topic.SRT = id;
      QVERIFY(web().ForumUpdateMsg(L(), false, topic));
    }
    s.r.session.Act_User.ID_CLIENT = 99;
    TMemTable forum;
    MakeForumTable(forum);
    QCOMPARE(web().GetForumList(L(), false, forum), 4);
    QVERIFY2(prompts.done(), qPrintable(prompts.report()));
    QVERIFY(forum.IsEmpty());
  }

  void forumMessages() {
    TMemTable forum;
    MakeForumTable(forum);
    // Supplies the document in which GetForumMessage renders each message; the test needs the full
    // application because of this widget.
    QTextEdit re;
    PromptScript prompts;
    // Again the highest SRT. Here it equals the number of rows by coincidence; forumSendMessage
    // has a topic where the two differ.
    QCOMPARE(web().GetForumMessage(L(), false, *re.document(), forum, 1), 2);
    QVERIFY2(prompts.done(), qPrintable(prompts.report()));
    QCOMPARE(ColumnTexts(forum, QStringLiteral("ID")), QStringList({"10", "11"}));

    QVERIFY(forum.Locate(QStringLiteral("ID"), 10));
    // Reads from the current row, so each group of checks must first move to its message with
    // Locate.
    auto text = [&forum](const char *c) {
      return forum.FieldByName(QString::fromLatin1(c)).AsString();
    };
    QCOMPARE(text("Msg"), QStringLiteral("Как обновить шаблоны документов?"));
    QCOMPARE(text("Msg_Dev"),
             QStringLiteral("Шаблоны обновляются автоматически при запуске программы."));
    QCOMPARE(text("User_Name"), QStringLiteral("Кузнецова Ольга Игоревна"));
    QCOMPARE(text("Dev_FIO"), QStringLiteral("Иванова Мария Петровна"));
    QCOMPARE(forum.FieldByName(QStringLiteral("Dev_ID")).AsInteger(), 2);
    QCOMPARE(forum.FieldByName(QStringLiteral("Status")).AsInteger(), 1);
    QCOMPARE(DateTimeToYMDHMS(forum.FieldByName(QStringLiteral("Dat")).AsDateTime()),
             QStringLiteral("2024-01-12 11:20:00"));
    QCOMPARE(DateTimeToYMDHMS(forum.FieldByName(QStringLiteral("Dev_Dat")).AsDateTime()),
             QStringLiteral("2024-01-12 15:02:41"));
    // The stored HTML is loaded into a separate document and compared as plain text, so the exact
    // markup may change. What is fixed is the heading with date and author, a line break and then
    // the message.
    QTextDocument doc;
    doc.setHtml(text("rtfMsg"));
    QCOMPARE(doc.toPlainText(),
             QStringLiteral("[12.01.2024 11:20:00] Кузнецова Ольга Игоревна\nКак обновить шаблоны "
                            "документов?"));
    QVERIFY(text("rtfMsg").contains(QStringLiteral("Verdana")));
    doc.setHtml(text("rtfMsg_Dev"));
    QCOMPARE(doc.toPlainText(),
             QStringLiteral("[12.01.2024 15:02:41] Иванова Мария Петровна\nШаблоны обновляются "
                            "автоматически при запуске программы."));

    // Without a support reply: no reply rendered, no reply date.
    QVERIFY(forum.Locate(QStringLiteral("ID"), 11));
    // These must be null, not empty text or a zero date, so that a missing reply can be told from
    // an empty one.
    QVERIFY(forum.FieldByName(QStringLiteral("rtfMsg_Dev")).IsNull());
    QVERIFY(forum.FieldByName(QStringLiteral("Dev_Dat")).IsNull());
    QVERIFY(!text("rtfMsg").isEmpty());
    // The control shows the last message rendered.
    QVERIFY(re.toPlainText().contains(QStringLiteral("Спасибо, обновилось.")));
  }

  void forumMessagesOfATopicForOneClient_data() {
    QTest::addColumn<int>("client");
    QTest::addColumn<int>("rows");
    // Topic 3 is visible to client 27 only; client 5 asks for it by number and still gets no
    // message.
    QTest::newRow("the topic's client") << 27 << 1;
    QTest::newRow("another client") << 5 << 0;
  }
  void forumMessagesOfATopicForOneClient() {
    QFETCH(int, client);
    QFETCH(int, rows);
    s.r.session.Act_User.ID_CLIENT = client;
    TMemTable forum;
    MakeForumTable(forum);
    QTextEdit re;
    PromptScript prompts;
    // The result is 1 for both clients although the second gets no row, so a caller must not read
    // it as a message count.
    QCOMPARE(web().GetForumMessage(L(), false, *re.document(), forum, 3), 1);
    QCOMPARE(forum.RecordCount(), rows);
  }

  void forumReaderFailures_data() {
    QTest::addColumn<bool>("messages"); // GetForumMessage, else GetForumList
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("result");
    QTest::addColumn<QString>("prompt");
    QTest::addColumn<QString>("logged");
    // Builds the same four failures for both readers, eight rows in all. Only the 404 text
    // differs, because it belongs to the method; the other texts are shared.
    for (bool messages : {false, true}) {
      const char *list = messages ? "messages" : "list";
      const QString own = messages ? QStringLiteral("Ошибка получения сообщений темы")
                                   : QStringLiteral("Ошибка получения списка тем");
      QTest::addRow("%s, 404: its own dialog", list) << messages << "result"
                                                     << "404" << own << "";
      QTest::addRow("%s, 500: the check's dialog", list) << messages << "result"
                                                         << "500"
                                                         << "Сбой сервера"
                                                         << "";
      // No box is expected here: data that does not open is only logged, so the log line is the
      // sole trace besides the result of -1.
      QTest::addRow("%s, data that does not open", list) << messages << "garble"
                                                         << ""
                                                         << ""
                                                         << "Ошибка разбора ответа сервера";
      // The forum readers show a lost answer in the error dialog with this text, while GetAppVer
      // uses a message box with another one.
      QTest::addRow("%s, no answer", list) << messages << "drop"
                                           << ""
                                           << "Ошибка выполнения запроса к серверу"
                                           << "";
    }
  }
  void forumReaderFailures() {
    QFETCH(bool, messages);
    QFETCH(QString, mode);
    QFETCH(QString, result);
    QFETCH(QString, prompt);
    QFETCH(QString, logged);
    QVERIFY(s.control->FailWith(messages ? QStringLiteral("get_forum_messages")
                                         : QStringLiteral("get_forum_list"),
                                mode, result));
    TMemTable forum;
    MakeForumTable(forum);
    // The row is there to be removed: unlike GetPermissions, both forum readers leave the table
    // empty after a failure, so messages of an earlier topic do not stay on screen.
    FillOneRow(forum);
    QTextEdit re;
    PromptScript prompts;
    // An empty prompt means that no box may appear, which the check of prompts.done() then covers.
    if (!prompt.isEmpty())
      ExpectBox(prompts, QStringLiteral("error"), prompt);
    const int r = messages ? web().GetForumMessage(L(), false, *re.document(), forum, 1)
                           : web().GetForumList(L(), false, forum);
    QCOMPARE(r, -1);
    QVERIFY2(prompts.done(), qPrintable(prompts.report()));
    QVERIFY(forum.IsEmpty());
    if (!logged.isEmpty())
      QVERIFY(s.LogText().contains(logged));
  }

  void forumSendMessage() {
    // The quotes and the line break have to survive the JSON text, the encryption and the way
    // back; the same string is compared in the server's record and again after reading.
    TForumMsg m = message(0, 2, QStringLiteral("Где задать коэффициент \"К1\"?\nСпасибо."));
    m.Vis = 27;
    m.SRT = 5;
    PromptScript prompts;
    // One second earlier because Dat is stored in whole seconds: a message sent at 10:00:00.700 is
    // stored as 10:00:00, which would lie before an exact start time.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    QVERIFY(web().ForumSendMsg(L(), false, m));
    QVERIFY2(prompts.done(), qPrintable(prompts.report()));
    const TJSON forum = s.control->State(QStringLiteral("forum"));
    // The server appends the new message, so it is the last element. The reference points into the
    // local copy above, which must outlive it.
    const TJSON &added = forum.back();
    QCOMPARE(JsonToText(added, QStringLiteral("Parent_ID")), QStringLiteral("2"));
    QCOMPARE(JsonToText(added, QStringLiteral("Msg")), m.Msg);
    QCOMPARE(JsonToText(added, QStringLiteral("User_ID")), QStringLiteral("10"));
    QCOMPARE(JsonToText(added, QStringLiteral("Vis")), QStringLiteral("27"));
    QCOMPARE(JsonToText(added, QStringLiteral("SRT")), QStringLiteral("5"));
    const QDateTime sent = QDateTime::fromString(JsonToText(added, QStringLiteral("Dat")),
                                                 QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    QVERIFY(sent.isValid());
    QVERIFY(sent >= before && sent <= QDateTime::currentDateTime().addSecs(1));
    // And it reads back.
    TMemTable table;
    MakeForumTable(table);
    QTextEdit re;
    // The result 5 is the SRT given to the message just sent; the topic itself holds only two
    // messages, as the next check shows.
    QCOMPARE(web().GetForumMessage(L(), false, *re.document(), table, 2), 5);
    QCOMPARE(table.RecordCount(), 2);
    table.Last();
    QCOMPARE(table.FieldByName(QStringLiteral("Msg")).AsString(), m.Msg);
  }

  void forumUpdateMessage() {
    // Message 12 of topic 2 already exists and is found by its id. The record is sent whole, so
    // reply, dates, status and SRT all have to be filled in.
    TForumMsg m = message(12, 2, QStringLiteral("Где задается коэффициент сложности?"));
    m.User_ID = 12;
    m.Msg_Dev = QStringLiteral("В параметрах сметы.");
    m.Dev_ID = 2;
    // This date and Dat below lie in the past, so finding them unchanged on the server shows that
    // an update sends the caller's dates and does not stamp the current time.
    m.Dev_Dat = YMDHMSToDateTime(QStringLiteral("2024-02-03 10:00:00"));
    m.Dat = YMDHMSToDateTime(QStringLiteral("2024-02-02 16:00:00"));
    m.Status = 1;
    m.SRT = 1;
    PromptScript prompts;
    QVERIFY(web().ForumUpdateMsg(L(), false, m));
    TJSON r = s.control->Record(QStringLiteral("forum"), QStringLiteral("12"));
    QCOMPARE(JsonToText(r, QStringLiteral("Msg")), m.Msg);
    QCOMPARE(JsonToText(r, QStringLiteral("Msg_Dev")), m.Msg_Dev);
    QCOMPARE(JsonToText(r, QStringLiteral("Dev_ID")), QStringLiteral("2"));
    QCOMPARE(JsonToText(r, QStringLiteral("Dev_Dat")), QStringLiteral("2024-02-03 10:00:00"));
    QCOMPARE(JsonToText(r, QStringLiteral("Dat")), QStringLiteral("2024-02-02 16:00:00"));
    QCOMPARE(JsonToText(r, QStringLiteral("Status")), QStringLiteral("1"));
    // A message without a reply keeps an empty reply date, so it reads back without one.
    TForumMsg plain = message(11, 1, QStringLiteral("Спасибо, всё обновилось."));
    plain.User_ID = 11;
    QVERIFY(web().ForumUpdateMsg(L(), false, plain));
    // Fetched again, because the earlier value is a copy of message 12 taken before this update.
    r = s.control->Record(QStringLiteral("forum"), QStringLiteral("11"));
    QCOMPARE(JsonToText(r, QStringLiteral("Dev_Dat")), QString());
    QCOMPARE(JsonToText(r, QStringLiteral("Msg")), plain.Msg);
    QVERIFY2(prompts.done(), qPrintable(prompts.report()));
  }

  void forumDeleteMessage() {
    PromptScript prompts;
    // Message 10 belongs to the same topic and must remain; a null record is how a deleted message
    // shows.
    QVERIFY(web().ForumDeleteMsg(L(), false, message(11, 1, QString())));
    QVERIFY2(prompts.done(), qPrintable(prompts.report()));
    QVERIFY(s.control->Record(QStringLiteral("forum"), QStringLiteral("11")).is_null());
    QVERIFY(!s.control->Record(QStringLiteral("forum"), QStringLiteral("10")).is_null());
  }

  void forumWriterFailures_data() {
    QTest::addColumn<QString>("writer");
    QTest::addColumn<QString>("mode");
    QTest::addColumn<bool>("succeeds");
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("prompt");
    // An empty mode leaves the server as it is, "garble" spoils the data, and another value is a
    // result code to force.
    QTest::newRow("send to no topic: 404") << "send"
                                           << "" << false << "message"
                                           << "Ошибка отправки сообщения";
    QTest::newRow("update of no message: 404") << "update"
                                               << "" << false << "message"
                                               << "Ошибка обновления сообщения";
    QTest::newRow("delete of no message: 404") << "delete"
                                               << "" << false << "message"
                                               << "Ошибка удаления сообщения";
    QTest::newRow("send, 500: the check's dialog only") << "send"
                                                        << "500" << false << "error"
                                                        << "Сбой сервера";
    // The one row that succeeds: ForumDeleteMsg looks at the result only, so unreadable data
    // neither fails it nor brings up a box.
    QTest::newRow("delete, data that does not open: not read") << "delete"
                                                               << "garble" << true << ""
                                                               << "";
  }
  // The ids follow from the row. With an empty mode the message and its topic are both 999, so the
  // server finds nothing and answers 404. The forced 500 uses message 999 in topic 1, and the
  // garbled delete aims at message 11 in topic 1, which exists.
  void forumWriterFailures() {
    QFETCH(QString, writer);
    QFETCH(QString, mode);
    QFETCH(bool, succeeds);
    QFETCH(QString, box);
    QFETCH(QString, prompt);
    const QString action = writer == QLatin1String("send")     ? QStringLiteral("add_message")
                           : writer == QLatin1String("update") ? QStringLiteral("update_message")
                                                               : QStringLiteral("delete_message");
    // "garble" is itself a way to fail, whereas a code such as "500" has to be passed as the value
    // of the "result" mode.
    if (mode == QLatin1String("garble"))
      QVERIFY(s.control->FailWith(action, mode));
    else if (!mode.isEmpty())
      QVERIFY(s.control->FailWith(action, QStringLiteral("result"), mode));
    PromptScript prompts;
    if (!box.isEmpty())
      ExpectBox(prompts, box, prompt);
    // The failures aim at what is not there; the garbled delete at a message that is.
    const TForumMsg m =
        message(succeeds ? 11 : 999, mode.isEmpty() ? 999 : 1, QStringLiteral("Текст"));
    bool r = false;
    if (writer == QLatin1String("send"))
      r = web().ForumSendMsg(L(), false, m);
    else if (writer == QLatin1String("update"))
      r = web().ForumUpdateMsg(L(), false, m);
    else
      r = web().ForumDeleteMsg(L(), false, m);
    QCOMPARE(r, succeeds);
    QVERIFY2(prompts.done(), qPrintable(prompts.report()));
  }

  // ---- what every action does with a broken answer or a lost one ----

  // An answer that is not JSON fails the action as a server error: its log line and the
  // standard error dialog, with nothing of the action's own on top.
  void brokenAnswerIsAServerError_data() {
    QTest::addColumn<QString>("routine");
    QTest::addColumn<QString>("action");
    // "*" spoils whatever action the routine sends, so the table needs no action names. The two
    // forum readers are absent because they treat an unreadable answer differently, as
    // forumReaderFailures shows.
    for (const char *r : {"GetAppVer", "GetAppList", "GetPermissions", "SetPermissions",
                          "ForumSendMsg", "ForumUpdateMsg", "ForumDeleteMsg"})
      QTest::newRow(r) << r << "*";
  }
  void brokenAnswerIsAServerError() {
    QFETCH(QString, routine);
    QFETCH(QString, action);
    QVERIFY(s.control->Fault(action, QStringLiteral("badjson"), {}, {}, 0, false));
    PromptScript prompts;
    ExpectBox(prompts, QStringLiteral("error"), kParseErrorText);
    // Starts as true so that a branch that forgot to store its result would fail the check below.
    bool r = true;
    if (routine == QLatin1String("GetAppVer")) {
      PApp_Ver ver;
      ver.APP_ID = 1;
      r = web().GetAppVer(L(), false, ver);
      // The failure mark in the record has to be set on this path too, not only for an error the
      // server reports itself.
      QCOMPARE(ver.APP_ID, -1);
    } else if (routine == QLatin1String("GetAppList")) {
      PApp_List list;
      r = web().GetAppList(L(), false, list);
    } else if (routine == QLatin1String("GetPermissions")) {
      TMemTable perm;
      MakePermTable(perm);
      r = web().GetPermissions(L(), false, perm);
    } else if (routine == QLatin1String("SetPermissions")) {
      TUser user;
      user.ID = 11;
      r = web().SetPermissions(L(), user, false);
    } else if (routine == QLatin1String("ForumSendMsg")) {
      r = web().ForumSendMsg(L(), false, message(0, 2, QStringLiteral("Текст")));
    } else if (routine == QLatin1String("ForumUpdateMsg")) {
      r = web().ForumUpdateMsg(L(), false, message(11, 2, QStringLiteral("Текст")));
    } else {
      r = web().ForumDeleteMsg(L(), false, message(11, 2, QString()));
    }
    QVERIFY(!r);
    QVERIFY2(prompts.done(), qPrintable(prompts.report()));
    // The box may offer OK and nothing else, such as a retry. Reading the last prompt is possible
    // because the line above made sure that one was shown.
    QCOMPARE(prompts.seen().last().Buttons, QList<int>{bOk});
    QVERIFY2(s.LogText().contains(kParseErrorText), qPrintable(s.LogText()));
  }

  // A server that does the work and then closes the connection without a word: the HTTP client
  // must not send the request again on a new connection, or the work is done twice.
  void aWriteIsSentAtMostOnce_data() {
    QTest::addColumn<QString>("action");
    QTest::newRow("add_message") << "add_message";
    QTest::newRow("update_user_permissions") << "update_user_permissions";
  }
  void aWriteIsSentAtMostOnce() {
    QFETCH(QString, action);
    // Counts all forum records, replies as well as topics, so one added message raises it by
    // exactly one.
    const int topicsBefore = int(s.control->State(QStringLiteral("forum")).size());
    // The server carries out the action and then drops the connection, which is the case where a
    // repeated request would do harm.
    QVERIFY(s.control->Fault(action, QStringLiteral("actdrop")));
    PromptScript prompts;
    // Only the beginning of the text is given; getAppVerFailures has the full sentence.
    ExpectBox(prompts, QStringLiteral("message"), QStringLiteral("Не получен или некорректный"));
    bool r = true;
    if (action == QLatin1String("add_message")) {
      r = web().ForumSendMsg(L(), false, message(0, 2, QStringLiteral("Один раз")));
    } else {
      TUser user;
      user.ID = 11;
      user.PERM_Str = QStringLiteral("[5]");
      r = web().SetPermissions(L(), user, false);
    }
    // The call reports failure although the work was done, since without an answer the client
    // cannot know. A caller must not take false as proof that nothing was written.
    QVERIFY(!r);
    QVERIFY2(prompts.done(), qPrintable(prompts.report()));
    // A second request, even one hidden inside the HTTP client, would make this 2. The count is
    // needed for the rights in particular, because writing "[5]" twice leaves the same record as
    // writing it once.
    QCOMPARE(s.control->Sent(action), 1);
    // The work was done, once.
    if (action == QLatin1String("add_message"))
      QCOMPARE(int(s.control->State(QStringLiteral("forum")).size()), topicsBefore + 1);
    else
      QCOMPARE(JsonToText(s.control->Record(QStringLiteral("users"), QStringLiteral("11")),
                          QStringLiteral("PERM")),
               QStringLiteral("[5]"));
    // The next request goes through as usual.
    TMemTable perm;
    // A plain read that needs a working connection, to show that the dropped one does not block
    // the client.
    MakePermTable(perm);
    QVERIFY(web().GetPermissions(L(), false, perm));
  }
};

TESVAR_TEST_MAIN(tst_Web_Client_Requests)
#include "tst_Web_Client_Requests.moc"
