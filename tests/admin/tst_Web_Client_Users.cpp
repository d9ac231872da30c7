// labels: net
// The user, organisation and workplace requests of the web API client against our web API
// server: each request as the server received it, the server's state after each write, what the
// list reads keep and how every failure is reported, and the rules the server keeps for an
// organisation's records.

#include "TesvarUtil.h"
#include "UCiphers.h"
#include "UDTACA.h"
#include "UJsonReaders.h"
#include "USecretMask.h"
#include "WebApiTestSupport.h"

#include "PromptScript.h"

using namespace WebApiTest;

namespace {

// Text that a request built by hand would break: quotes, a backslash, a line break, braces and
// Cyrillic. Each field gets its own, so that a field sent under another's name shows.
QString tricky(int n) {
  // The number closes the text in braces, so tricky(2) ends in {2}. When two fields are swapped, a
  // comparison shows at once whose text arrived where.
  return QStringLiteral("Фёдор \"Дом\" \\ C:\\Путь\n{%1}").arg(n);
}

// The expected values of a row: "T<n>" stands for tricky(n), "%D" for today, "%P" for the
// enciphered password of the row.
TJSON expand(const TJSON &v, const QString &pwdE) {
  // Works down through nested objects and leaves the keys as they are. Only whole values are
  // replaced: a marker inside a longer text stays literal, and an array is passed through as one
  // value.
  if (v.is_object()) {
    TJSON out = TJSON::object();
    for (auto it = v.begin(); it != v.end(); ++it)
      out[it.key()] = expand(it.value(), pwdE);
    return out;
  }
  // The markers are compared as text, so a plain value such as "27" passes the three tests below
  // and comes back untouched.
  const QString text = Json::ValueText(v);
  // Today is asked for when the row is checked, in the same yyyy-mm-dd form that the requests
  // carry.
  if (text == QLatin1String("%D"))
    return Json::Str(DateToYMD(TextFormat::today()));
  if (text == QLatin1String("%P"))
    return Json::Str(pwdE);
  // toInt() gives 0 for anything that is not a number, so "T12" becomes tricky(12) while a lone
  // "T" or a word beginning with T stays as it is.
  if (text.size() > 1 && text.front() == u'T' && text.mid(1).toInt() > 0)
    return Json::Str(tricky(text.mid(1).toInt()));
  return v;
}

// Unreadable text does not stop the test here: the warning names it, and the comparison that
// follows has to fail on the unfilled value. A typing error in a row's raw string is found through
// this warning.
TJSON parsed(const QString &text) {
  TJSON out;
  if (!Json::Parse(text, out))
    qWarning("not JSON: %s", qPrintable(text));
  return out;
}

// "message|text" or "error|text": the message box's error (one Close) or the standard error
// dialog (one OK); the text is a fragment.
void expectBoxes(PromptScript &prompts, const QStringList &boxes) {
  // The expectations are queued in the order of the list, so a row also fixes which box comes
  // first. The text is taken from the first bar to the end, so a further bar would stay part of
  // the fragment.
  for (const QString &b : boxes)
    ExpectBox(prompts, b.section(u'|', 0, 0), b.section(u'|', 1));
}

// Shown both when the answer is lost on the way and when nothing listens at the address, so the
// failure tables below share it.
const QString kNoAnswerMessage =
    QStringLiteral("message|Не получен или некорректный ответ сервера");

} // namespace

// Every test works on the same client, session and server control held in s, so the tests depend
// on init() putting the state back before each row. The seeded records the rows count on: accounts
// 10 to 15 and workplaces 1 to 3 belong to organisation 27, account 10 is its administrator,
// accounts 1 and 2 and workplace 4 belong to others, and 99 is an id nobody has.
class tst_Web_Client_Users : public QObject {
  Q_OBJECT

  TClientSetup s;
  // Dereferences the client held by the setup, so it can be used only once initTestCase() has run.
  TWebCLD &web() { return *s.client; }
  const PClientIdentity &L() { return s.Identity(); }
  // The key that account passwords are enciphered with. The tests use it to make PWD_E and to open
  // it again through User_Get.
  QString fKey() { return L().F_KEY_IDENT; }

  // A complete account record for the writers, with a separate tricky text in each free text
  // field. PL 2 is the position account 11 already has, so an update with this record does not
  // reorder the list.
  TUser user(int id) {
    TUser u;
    u.ID = id;
    u.ID_CLIENT = 27;
    u.PL = 2;
    u.FIO = tricky(1);
    u.PERM_Str = QStringLiteral("[2]");
    u.GROUP_ID = 3;
    u.DOLJN_ID = 4;
    // Only the enciphered form is filled and PWD stays unset, because the requests carry PWD_E.
    // The quotes and the backslash are in the clear text, so they test the cipher and not the
    // JSON.
    u.PWD_E = RC4EncryptText(QStringLiteral("Новый \"пароль\" \\1"), fKey());
    u.LEVEL = 0;
    u.PHONE = tricky(2);
    u.FAX = tricky(3);
    u.MAIL = tricky(4);
    u.Activ = 1;
    u.UPD_USER = 10;
    return u;
  }
  // USERS is left unset. The registration request has no such field, and the row for it expects
  // the server to store an empty list.
  TWorkPlace workplace(int id) {
    TWorkPlace wp;
    wp.ID = id;
    wp.ID_CLIENT = 27;
    wp.Name = tricky(1);
    wp.MAC = QStringLiteral("00-1A-2B-3C-4D-99");
    wp.HW_KEY = tricky(2);
    wp.LOC_IP = QStringLiteral("192.168.100.200");
    wp.STATE = 0;
    wp.MSG = QStringLiteral("не активировано");
    wp.UPD_USER = 10;
    // Matches "%D" in the expected requests, which is worked out separately from the same
    // function.
    wp.ACT_DATE = TextFormat::today();
    return wp;
  }
  // The sixteen texts are numbered in the order of the request's fields, which lets the row for
  // upd_client_info name them T1 to T16. State is not set: the request does not send it, and the
  // stored organisation has to keep its own.
  TClientInf clientInf(int id) {
    TClientInf c;
    c.ID = id;
    c.Name = tricky(1);
    c.ShortName = tricky(2);
    c.Login = tricky(3);
    c.Passw = tricky(4);
    c.OblID = 2;
    c.GosID = 3;
    c.Addr = tricky(5);
    c.RS = tricky(6);
    c.Bank = tricky(7);
    c.UNN = tricky(8);
    c.OKPO = tricky(9);
    c.D_RukID = 2;
    c.FIO_Ruk = tricky(10);
    c.FIO_RukR = tricky(11);
    c.Osn = tricky(12);
    c.Phone = tricky(13);
    c.Mail = tricky(14);
    c.WWW = tricky(15);
    c.Inf = tricky(16);
    return c;
  }

  // The writers as the windows call them; the user, workplace or organisation acted on is named
  // by the call.
  bool call(const QString &name, QString *pwdE = nullptr) {
    // The same flag goes to every writer, so the rows differ only in the call and its record.
    const bool w = false;
    TUser u = user(11);
    // Handed out before the call, so that the row can put the very cipher text that was sent in
    // place of "%P".
    if (pwdE)
      *pwdE = u.PWD_E;
    // Permissions, level and position differ from those of the update, so the two requests cannot
    // be mistaken for each other. The id -1 stands for an account the server has yet to number.
    if (name == QLatin1String("insert")) {
      u.ID = -1;
      u.PERM_Str = QStringLiteral("[1][3]");
      u.LEVEL = 1;
      u.PL = 7;
      return web().InsertUser(L(), w, u);
    }
    // "workplace 2" splits into the verb "workplace" and the id 2. A name without a number gives
    // id 0, which is why the plain "update" is matched as a whole first and keeps the record's own
    // id 11.
    const QString verb = name.section(u' ', 0, 0);
    const int id = name.section(u' ', 1).toInt();
    if (name == QLatin1String("update"))
      return web().UpdateUser(L(), w, u);
    if (verb == QLatin1String("update")) {
      // Sent back with the global block it was read with.
      u.ID = id;
      u.Activ = 3;
      return web().UpdateUser(L(), w, u);
    }
    // The record still has Activ 1 for the three calls below. The rows expect ACTIV 2 from a block
    // and 1 from an unblock, so the state sent is chosen by the method called and not by the
    // record.
    u.ID = id;
    if (verb == QLatin1String("delete"))
      return web().DeleteUser(L(), w, u);
    if (verb == QLatin1String("block"))
      return web().SetLocBlockUser(L(), w, u);
    if (verb == QLatin1String("unblock"))
      return web().DelLocBlockUser(L(), w, u);
    // Each account is passed with the position it has now: 11 at 2 and 12 at 3. The exchange is
    // the server's work, after which 11 is at 3.
    if (name == QLatin1String("move"))
      return web().ChangeUserPos(L(), w, 11, 2, 12, 3);
    if (name == QLatin1String("move unknown"))
      return web().ChangeUserPos(L(), w, 11, 2, 99, 3);
    if (name == QLatin1String("client"))
      return web().UpdClientInfo(L(), w, clientInf(27));
    if (name == QLatin1String("register"))
      return web().AddWorkPlaces(L(), w, workplace(-1));
    // The id is the only thing that differs between these calls: 2 is the organisation's own, 4 is
    // another's and 99 does not exist. State, message and user list are changed from the defaults,
    // so that they show in the stored record.
    if (verb == QLatin1String("workplace")) {
      TWorkPlace wp = workplace(id);
      wp.STATE = 1;
      wp.MSG = tricky(3);
      wp.USERS = QStringLiteral("[11][14]");
      return web().UpdWorkPlaces(L(), w, wp);
    }
    // A misspelt name returns false, which is also what a failure row waits for, so the warning is
    // what tells the two apart.
    qWarning("unknown call %s", qPrintable(name));
    return false;
  }

private slots:
  void initTestCase() { s.Init(); }
  void cleanupTestCase() { s.Cleanup(); }
  // Qt Test runs this before each data row and not just once per test function, so a row may
  // change or delete records without the next one noticing.
  void init() {
    QVERIFY(s.control->Reset());
    s.Defaults();
    // The active organisation as the options object makes it from the identity.
    TClientInf &client = s.r.session.Act_Client;
    // Cleared first, so that nothing a former test left in the session's organisation survives.
    // The list reads take the organisation's number and key from here and not from the identity.
    client = TClientInf();
    client.ID = L().ID_CLIENT.toInt();
    client.KEY_IDENT = L().KEY_IDENT;
    client.F_KEY_IDENT = L().F_KEY_IDENT;
  }
  void cleanup() { s.control->Clear(); }

  // ---- list reads ----

  void userLists_data() {
    QTest::addColumn<QString>("reader");
    QTest::addColumn<QString>("list");
    QTest::addColumn<QStringList>("ids");
    // Account 10 is the local administrator, so it is missing from each list that is read without
    // it.
    const QStringList allButAdmin{"11", "12", "13", "14", "15"};
    QTest::newRow("every level") << "GetUsers"
                                 << "" << QStringList{"10", "11", "12", "13", "14", "15"};
    QTest::newRow("all but the local administrator") << "GetOnlyUsers"
                                                     << "" << allButAdmin;
    QTest::newRow("the active organisation's") << "GetOnlyUsers()"
                                               << "" << allButAdmin;
    QTest::newRow("workplace naming nobody: everyone but the administrator") << "GetWPUsers"
                                                                             << "" << allButAdmin;
    QTest::newRow("workplace naming the administrator: left out")
        << "GetWPUsers"
        << "[10][11]" << QStringList{"11"};
    // Account numbers are matched with their brackets: "[112]" contains the digits of both 11 and
    // 12, yet neither is listed. Without the brackets this row would return three accounts.
    QTest::newRow("brackets are part of the match") << "GetWPUsers"
                                                    << "[112][14]" << QStringList{"14"};
    // Accounts 1 and 2 exist but are not in this organisation's answer, and 99 does not exist.
    // Finding nobody is a successful read with an empty table, not an error.
    QTest::newRow("named users of another organisation or none") << "GetWPUsers"
                                                                 << "[1][2][99]" << QStringList{};
  }
  // Runs the four readers against the same answer. The comparison of ids fixes the order of the
  // rows as well as which accounts are kept.
  void userLists() {
    QFETCH(QString, reader);
    QFETCH(QString, list);
    QFETCH(QStringList, ids);
    TMemTable t;
    TWebCLD::MakeUsersLayout(t);
    // A leftover row that a successful read has to remove. If the reader only appended, it would
    // show up in the list of ids.
    FillOneRow(t);
    PromptScript prompts;
    const TClientInf &client = s.r.session.Act_Client;
    TOperationResult r = rUndefine;
    if (reader == QLatin1String("GetUsers"))
      r = web().GetUsers(client, t);
    else if (reader == QLatin1String("GetOnlyUsers"))
      r = web().GetOnlyUsers(client, t);
    else if (reader == QLatin1String("GetOnlyUsers()"))
      r = web().GetOnlyUsers(t);
    else
      r = web().GetWPUsers(list, t);
    QCOMPARE(r, rOk);
    QVERIFY2(prompts.done(), qPrintable(prompts.report()));
    QCOMPARE(ColumnTexts(t, QStringLiteral("ID")), ids);
    // The request is the same for all four readers and names neither a level nor a workplace, so
    // leaving out the administrator and matching the user list happen in the client, after the
    // answer has come.
    const TJSON sent = s.control->LastLogged(QStringLiteral("Get_Client_Users"));
    QCOMPARE(JsonToText(sent, QStringLiteral("key")), QStringLiteral("server_day"));
    QCOMPARE(Json::Dump(TControl::RequestOf(sent)),
             QStringLiteral(R"({"action":"Get_Client_Users","ID_CLIENT":"27"})"));
    // The client keeps the parsed answer in a member shared by its requests. It has to be empty
    // again after the call, so that a later request cannot find old data there.
    QVERIFY(web().JSON.is_null());
  }

  // The five accounts between them have each of the four account states and three different
  // levels, so every caption here comes from a separate entry of the text tables.
  void userCaptions_data() {
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("level");
    QTest::addColumn<QString>("state");
    QTest::newRow("administrator") << "10"
                                   << "Локальный администратор"
                                   << "Активировано";
    QTest::newRow("blocked by the organisation") << "12"
                                                 << "Пользователь"
                                                 << "Локальная блокировка";
    QTest::newRow("not activated") << "13"
                                   << "Пользователь"
                                   << "Не активировано";
    QTest::newRow("guest") << "14"
                           << "Гость"
                           << "Активировано";
    QTest::newRow("blocked globally: the longest caption whole") << "15"
                                                                 << "Пользователь"
                                                                 << "Глобальная блокировка";
  }
  void userCaptions() {
    QFETCH(QString, id);
    QFETCH(QString, level);
    QFETCH(QString, state);
    TMemTable t;
    TWebCLD::MakeUsersLayout(t);
    QCOMPARE(web().GetUsers(s.r.session.Act_Client, t), rOk);
    // Makes the wanted account the current row. FieldByName reads the current row, so the two
    // comparisons depend on this step.
    QVERIFY(t.Locate(QStringLiteral("ID"), id));
    QCOMPARE(t.FieldByName(QStringLiteral("LEVEL_TEXT")).AsString(), level);
    QCOMPARE(t.FieldByName(QStringLiteral("ACTIV_TEXT")).AsString(), state);
  }

  // Every column of one row, and the same row read back into the record the windows work on.
  void userRow() {
    TMemTable t;
    TWebCLD::MakeUsersLayout(t);
    QCOMPARE(web().GetUsers(s.r.session.Act_Client, t), rOk);
    QVERIFY(t.Locate(QStringLiteral("ID"), 12));
    // Reads from whichever row is current when it is called, so it stays valid only while the
    // table is on account 12.
    auto col = [&t](const char *name) { return t.FieldByName(QString::fromLatin1(name)); };
    QCOMPARE(col("PL").AsInteger(), 3);
    QCOMPARE(col("PERM").AsString(), QStringLiteral("[1][2][5]"));
    QCOMPARE(col("ID_CLIENT").AsInteger(), 27);
    QCOMPARE(col("FIO").AsString(), QStringLiteral("Петров Игорь Сергеевич"));
    QCOMPARE(col("GROUP_ID").AsInteger(), 3);
    QCOMPARE(col("DOLJN_ID").AsInteger(), 5);
    // The table holds both forms: the cipher text as the server sent it, and beside it the clear
    // text opened with the organisation's key. The windows need the first to send an unchanged
    // password back.
    QCOMPARE(col("PWD_E").AsString(), QStringLiteral("UUTBbvv1XBGymZ18"));
    QCOMPARE(col("PWD").AsString(), QStringLiteral("Igr12Wx8k"));
    QCOMPARE(col("USER_LEVEL").AsInteger(), 1);
    QCOMPARE(col("EMAIL").AsString(), QStringLiteral("petrov@sever.example"));
    QCOMPARE(col("UPD_USER").AsInteger(), 10);
    QCOMPARE(col("ACTIV").AsInteger(), 2);
    QCOMPARE(DateToYMD(col("UPD_DATE").AsDateTime()), QStringLiteral("2024-03-11"));
    QCOMPARE(DateToYMD(col("DATE_CR").AsDateTime()), QStringLiteral("2023-01-09"));

    // Takes the row the table stands on, so it must follow the Locate above. It gets the key as
    // well, because the record carries the clear password.
    TDTACA dtaca;
    const TUser u = dtaca.User_Get(fKey(), t);
    QCOMPARE(u.OpResult, rOk);
    QCOMPARE(u.ID, 12);
    QCOMPARE(u.PWD, QStringLiteral("Igr12Wx8k"));
    QCOMPARE(u.PERM_Str, QStringLiteral("[1][2][5]"));
    QCOMPARE(u.Activ, 2);
    QCOMPARE(u.PL, 3);
    QCOMPARE(DateToYMD(u.DATE_CR), QStringLiteral("2023-01-09"));
    // Reading deciphers the password twice, once for the table and once for the record. Neither
    // may leave the clear text in the log.
    QVERIFY(!LogContains(QStringLiteral("Igr12Wx8k")));
  }

  // The counterpart of userLists() and userRow() for workplaces: which rows are listed, what was
  // asked, and one row read back into its record.
  void workplaceList() {
    TMemTable t;
    TWebCLD::MakeWorkPlacesLayout(t);
    FillOneRow(t);
    PromptScript prompts;
    QCOMPARE(web().GetWorkPlaces(t), rOk);
    QVERIFY2(prompts.done(), qPrintable(prompts.report()));
    // Organisation 1's workplace is not listed.
    QCOMPARE(ColumnTexts(t, QStringLiteral("ID")), (QStringList{"1", "2", "3"}));
    QCOMPARE(ColumnTexts(t, QStringLiteral("STATE_TEXT")),
             (QStringList{"Активировано", "Не активировано", "Локальная блокировка"}));
    // The third workplace names nobody and gives an empty text. GetWPUsers takes such a list to
    // mean everyone but the administrator, so the empty value has to come through unchanged.
    QCOMPARE(ColumnTexts(t, QStringLiteral("USERS")), (QStringList{"[10][11]", "[12]", ""}));
    const TJSON sent = s.control->LastLogged(QStringLiteral("Get_Client_Workplaces_new"));
    QCOMPARE(JsonToText(sent, QStringLiteral("key")), QStringLiteral("server_day"));
    QCOMPARE(Json::Dump(TControl::RequestOf(sent)),
             QStringLiteral(R"({"action":"Get_Client_Workplaces_new","ID_CLIENT":"27"})"));

    QVERIFY(t.Locate(QStringLiteral("ID"), 2));
    TDTACA dtaca;
    const TWorkPlace wp = dtaca.WP_Get(t);
    QCOMPARE(wp.Name, QStringLiteral("Сметный отдел"));
    QCOMPARE(wp.MAC, QStringLiteral("00-1A-2B-3C-4D-02"));
    QCOMPARE(wp.HW_KEY, QStringLiteral("SEVER-PC02"));
    QCOMPARE(wp.LOC_IP, QStringLiteral("192.168.10.22"));
    QCOMPARE(wp.STATE, 0);
    QCOMPARE(wp.MSG, QStringLiteral("Ожидает активации"));
    QCOMPARE(wp.USERS, QStringLiteral("[12]"));
    QCOMPARE(DateToYMD(wp.ACT_DATE), QStringLiteral("2024-03-11"));
  }

  // An organisation without accounts or workplaces: the lists come back empty, without a box.
  void emptyLists() {
    // Replaces the whole collections on the server, so every organisation is without records here.
    // init() brings them back for the next test.
    for (const char *collection : {"users", "workplaces"}) {
      QVERIFY(s.control->SetState(QString::fromLatin1(collection), TJSON::array()));
    }
    // Nothing is expected, so a box from either of the two reads makes the check at the end fail.
    PromptScript prompts;
    TMemTable users;
    TWebCLD::MakeUsersLayout(users);
    // Zero records at the end shows that an empty answer still clears the table. Without this row,
    // a reader that returned early would pass as well.
    FillOneRow(users);
    QCOMPARE(web().GetUsers(s.r.session.Act_Client, users), rOk);
    QCOMPARE(users.RecordCount(), 0);
    TMemTable places;
    TWebCLD::MakeWorkPlacesLayout(places);
    FillOneRow(places);
    QCOMPARE(web().GetWorkPlaces(places), rOk);
    QCOMPARE(places.RecordCount(), 0);
    QVERIFY2(prompts.done(), qPrintable(prompts.report()));
  }

  // A value longer than the widths a grid would give it comes back whole: what the windows send
  // back on a change is what they read.
  void longValuesComeBackWhole() {
    // The lengths are well beyond what a grid column would hold: 300 letters for the name, and 20
    // characters repeated 20 times, so 400, for the user list.
    const QString longName = QString(300, u'Щ');
    const QString address = QStringLiteral("255.255.255.255");
    const QString users = QStringLiteral("[11][12][13][14][15]").repeated(20);
    // SetPair puts the value straight into the server's state, so this part tests reading alone
    // and does not depend on a writer having sent the long text whole.
    QVERIFY(s.control->SetPair(QStringLiteral("workplaces"), QStringLiteral("1"),
                               QStringLiteral("NAME"), longName));
    QVERIFY(s.control->SetPair(QStringLiteral("workplaces"), QStringLiteral("1"),
                               QStringLiteral("LOC_IP"), address));
    QVERIFY(s.control->SetPair(QStringLiteral("workplaces"), QStringLiteral("1"),
                               QStringLiteral("USERS"), users));
    // Enciphered here with the organisation's key, as the server stores passwords in that form. A
    // cipher text cut anywhere would no longer open to the 200 letters compared below.
    const QString longPwd = RC4EncryptText(QString(200, u'п'), fKey());
    QVERIFY(s.control->SetPair(QStringLiteral("users"), QStringLiteral("11"), QStringLiteral("FIO"),
                               longName));
    QVERIFY(s.control->SetPair(QStringLiteral("users"), QStringLiteral("11"), QStringLiteral("PWD"),
                               longPwd));
    QVERIFY(s.control->SetPair(QStringLiteral("users"), QStringLiteral("11"),
                               QStringLiteral("PERM"), users));

    TMemTable wp;
    TWebCLD::MakeWorkPlacesLayout(wp);
    QCOMPARE(web().GetWorkPlaces(wp), rOk);
    QVERIFY(wp.Locate(QStringLiteral("ID"), 1));
    TDTACA dtaca;
    TWorkPlace place = dtaca.WP_Get(wp);
    QCOMPARE(place.Name, longName);
    QCOMPARE(place.LOC_IP, address);
    QCOMPARE(place.USERS, users);
    // Sends the record back exactly as it was read. Had the read shortened a field, this write
    // would store the shortened value on the server, which is what the two comparisons below guard
    // against.
    QVERIFY(web().UpdWorkPlaces(L(), false, place));
    const TJSON stored = s.control->Record(QStringLiteral("workplaces"), QStringLiteral("1"));
    QCOMPARE(JsonToText(stored, QStringLiteral("NAME")), longName);
    QCOMPARE(JsonToText(stored, QStringLiteral("USERS")), users);

    TMemTable u;
    TWebCLD::MakeUsersLayout(u);
    QCOMPARE(web().GetOnlyUsers(u), rOk);
    QVERIFY(u.Locate(QStringLiteral("ID"), 11));
    // Both forms of the password are compared: the clear text shows that the whole cipher text was
    // opened, PWD_E that it was also kept whole for sending back.
    const TUser account = dtaca.User_Get(fKey(), u);
    QCOMPARE(account.FIO, longName);
    QCOMPARE(account.PWD, QString(200, u'п'));
    QCOMPARE(account.PWD_E, longPwd);
    QCOMPARE(account.PERM_Str, users);
  }

  // A failed read is told in two stages. If the request fails, the table is not touched and its
  // one row stays. If the request succeeds but the data cannot be used, the table has already been
  // cleared and is left empty.
  void listFailures_data() {
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("result");
    QTest::addColumn<QStringList>("boxes");
    QTest::addColumn<QString>("logLine");
    QTest::addColumn<int>("rowsLeft"); // the table held one row before the read
    const QString users = QStringLiteral("Get_Client_Users");
    const QString wps = QStringLiteral("Get_Client_Workplaces_new");
    const QString usersFailed = QStringLiteral("message|Ошибка получения списка пользователей");
    const QString wpsFailed = QStringLiteral("message|Ошибка получения списка рабочих мест");
    // Two boxes in this order: first the common check of the result reports the server's own text,
    // then the reader adds what it was trying to get.
    QTest::newRow("users: server error") << users << "result"
                                         << "500" << QStringList{"error|Сбой сервера", usersFailed}
                                         << "WebCLD.GetUsers: Ошибка выпонения запроса" << 1;
    // The common check raises no box for a 404, so the reader's message is the only sign the user
    // gets. The read has to fail all the same.
    QTest::newRow("users: result the check lets through") << users << "result"
                                                          << "404" << QStringList{usersFailed}
                                                          << "WebCLD.GetUsers: Ошибка выпонения "
                                                             "запроса"
                                                          << 1;
    QTest::newRow("users: no answer") << users << "drop"
                                      << "" << QStringList{kNoAnswerMessage, usersFailed}
                                      << "WebCLD.GetUsers: Ошибка выпонения запроса" << 1;
    // The request itself went well, so there is no box about the server, and both the message and
    // the log line speak of processing instead of the request.
    QTest::newRow("users: data that is no list")
        << users << "garble"
        << "" << QStringList{"message|Ошибка обработки полученной информации о пользователях"}
        << "WebCLD.GetUsers: Ошибка обработки полученных данных" << 0;
    QTest::newRow("workplaces: server error")
        << wps << "result"
        << "500" << QStringList{"error|Сбой сервера", wpsFailed}
        << "WebCLD.GetWorkPlaces: Ошибка выпонения запроса" << 1;
    QTest::newRow("workplaces: no answer") << wps << "drop"
                                           << "" << QStringList{kNoAnswerMessage, wpsFailed}
                                           << "WebCLD.GetWorkPlaces: Ошибка выпонения запроса" << 1;
    QTest::newRow("workplaces: data that is no list")
        << wps << "garble"
        << "" << QStringList{"message|Ошибка обработки полученной информации о рабочих местах"}
        << "WebCLD.GetWorkPlaces: Ошибка обработки полученных данных" << 0;
  }
  void listFailures() {
    QFETCH(QString, action);
    QFETCH(QString, mode);
    QFETCH(QString, result);
    QFETCH(QStringList, boxes);
    QFETCH(QString, logLine);
    QFETCH(int, rowsLeft);
    // Has to be arranged before the read, since it tells the server how to answer the next request
    // for this action.
    QVERIFY(s.control->FailWith(action, mode, result));
    TMemTable t;
    const bool users = action == QLatin1String("Get_Client_Users");
    if (users)
      TWebCLD::MakeUsersLayout(t);
    else
      TWebCLD::MakeWorkPlacesLayout(t);
    // The row that rowsLeft counts: 1 if the failure came before the table was cleared, 0 if it
    // came after.
    FillOneRow(t);
    PromptScript prompts;
    expectBoxes(prompts, boxes);
    const TOperationResult r = users ? web().GetOnlyUsers(t) : web().GetWorkPlaces(t);
    QCOMPARE(r, rError);
    QVERIFY2(prompts.done(), qPrintable(prompts.report()));
    QCOMPARE(t.RecordCount(), rowsLeft);
    // The log line names the reader and the stage at which it failed, so a fault can be placed
    // from the log alone. The whole log is printed if the line is missing.
    QVERIFY2(s.LogText().contains(logLine), qPrintable(s.LogText()));
  }

  // A state, level or caption number outside the text tables cannot be shown, so the read fails
  // as unreadable; the rows before it stay, the rest are not read.
  void unreadableValues_data() {
    QTest::addColumn<QString>("collection");
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QStringList>("ids");
    QTest::addColumn<bool>("readable");
    const QStringList all{"10", "11", "12", "13", "14", "15"};
    // Account 12 is the one made unreadable. The accounts before it stay, and it is itself not
    // among them, so a row that could not be filled completely must not remain.
    const QStringList before12{"10", "11"};
    // The upper limit from both sides: level 4 still has a caption and the full list is read,
    // while level 5 in the next row ends the read at account 12.
    QTest::newRow("level 4: the highest caption") << "users"
                                                  << "12"
                                                  << "USER_LEVEL"
                                                  << "4" << all << true;
    QTest::newRow("level 5") << "users"
                             << "12"
                             << "USER_LEVEL"
                             << "5" << before12 << false;
    QTest::newRow("negative level") << "users"
                                    << "12"
                                    << "USER_LEVEL"
                                    << "-1" << before12 << false;
    QTest::newRow("account state 4") << "users"
                                     << "12"
                                     << "ACTIV"
                                     << "4" << before12 << false;
    // Text in a number column has to end the read like a number out of range does. It may not be
    // taken for 0, which is a valid state.
    QTest::newRow("account state not a number") << "users"
                                                << "12"
                                                << "ACTIV"
                                                << "x" << before12 << false;
    // Workplace 2 is spoilt, so only workplace 1 is left. The workplace reader follows the same
    // rule as the account reader.
    QTest::newRow("workplace state 4") << "workplaces"
                                       << "2"
                                       << "STATE"
                                       << "4" << QStringList{"1"} << false;
  }
  void unreadableValues() {
    QFETCH(QString, collection);
    QFETCH(QString, id);
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(QStringList, ids);
    QFETCH(bool, readable);
    QVERIFY(s.control->SetPair(collection, id, key, value));
    const bool users = collection == QLatin1String("users");
    TMemTable t;
    PromptScript prompts;
    // The readable row expects no box at all, so the same check of the script also proves that
    // level 4 passes silently.
    if (!readable)
      prompts.expect(
          TPromptKind::Message,
          users ? QStringLiteral("Ошибка обработки полученной информации о пользователях")
                : QStringLiteral("Ошибка обработки полученной информации о рабочих местах"),
          TPromptAnswer{true, bClose, {}});
    TOperationResult r = rUndefine;
    if (users) {
      TWebCLD::MakeUsersLayout(t);
      r = web().GetUsers(s.r.session.Act_Client, t);
    } else {
      TWebCLD::MakeWorkPlacesLayout(t);
      r = web().GetWorkPlaces(t);
    }
    QCOMPARE(r, readable ? rOk : rError);
    QVERIFY2(prompts.done(), qPrintable(prompts.report()));
    QCOMPARE(ColumnTexts(t, QStringLiteral("ID")), ids);
    // The read breaks off while a row is being filled. The table must not be left in the middle of
    // an insert or edit, or the window showing it could not go on using it.
    QCOMPARE(t.State(), TDataSetState::Browse);
  }

  // ---- writers ----

  void writers_data() {
    QTest::addColumn<QString>("call");
    QTest::addColumn<QString>("request"); // as the server received it
    QTest::addColumn<QString>("collection");
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("stored"); // pairs the record then holds; empty: it is gone
    // Several fields have one name in the request and another in the record: PHONE is stored as
    // TEL and MAIL as EMAIL. The new id is 16, the one after the last seeded account, and UPD_DATE
    // is set by the server as it is not sent.
    QTest::newRow("insert_user")
        << "insert"
        << R"({"action":"insert_user","ID_CLIENT":"27","FIO":"T1","PERM":"[1][3]","GROUP_ID":"3",)"
           R"("DOLJN_ID":"4","PWD":"%P","USER_LEVEL":"1","PHONE":"T2","FAX":"T3","MAIL":"T4",)"
           R"("ACTIV":"1","UPD_USER":"10","DATE_REG":"%D","PL":"7"})"
        << "users"
        << "16"
        << R"({"PL":"7","PERM":"[1][3]","ID_CLIENT":"27","FIO":"T1","GROUP_ID":"3","DOLJN_ID":"4",)"
           R"("PWD":"%P","USER_LEVEL":"1","TEL":"T2","FAX":"T3","EMAIL":"T4","UPD_USER":"10",)"
           R"("ACTIV":"1","UPD_DATE":"%D","DATE_REG":"%D"})";
    // The request does not name the organisation and sends no dates. The stored record must keep
    // organisation 27 and its registration date of 2022-05-20, and only UPD_DATE moves to today.
    QTest::newRow("update_user")
        << "update"
        << R"({"action":"update_user","ID":"11","PL":"2","FIO":"T1","PERM":"[2]","GROUP_ID":"3",)"
           R"("DOLJN_ID":"4","PWD":"%P","USER_LEVEL":"0","PHONE":"T2","FAX":"T3","MAIL":"T4",)"
           R"("ACTIV":"1","UPD_USER":"10"})"
        << "users"
        << "11"
        << R"({"PL":"2","PERM":"[2]","ID_CLIENT":"27","FIO":"T1","PWD":"%P","USER_LEVEL":"0",)"
           R"("TEL":"T2","FAX":"T3","EMAIL":"T4","ACTIV":"1","UPD_DATE":"%D",)"
           R"("DATE_REG":"2022-05-20"})";
    // An organisation may not set the global block, but it may save an account that already has
    // it, provided the state is sent back as it was. ACTIV 3 is therefore accepted here, whereas
    // insert_user is refused with it.
    QTest::newRow("update_user of a globally blocked account, its state unchanged")
        << "update 15"
        << R"({"action":"update_user","ID":"15","PL":"2","FIO":"T1","PERM":"[2]","GROUP_ID":"3",)"
           R"("DOLJN_ID":"4","PWD":"%P","USER_LEVEL":"0","PHONE":"T2","FAX":"T3","MAIL":"T4",)"
           R"("ACTIV":"3","UPD_USER":"10"})"
        << "users"
        << "15"
        << R"({"FIO":"T1","ACTIV":"3"})";
    QTest::newRow("delete_user") << "delete 13"
                                 << R"({"action":"delete_user","ID":"13","ID_CLIENT":"27",)"
                                    R"("UPD_USER":"10"})"
                                 << "users"
                                 << "13"
                                 << "";
    QTest::newRow("set_block_user: block")
        << "block 11"
        << R"({"action":"set_block_user","ID":"11","ACTIV":"2","UPD_USER":"10"})"
        << "users"
        << "11"
        << R"({"ACTIV":"2","UPD_USER":"10","UPD_DATE":"%D"})";
    // Account 12 starts out blocked by the organisation, so state 1 in the record can only come
    // from this request.
    QTest::newRow("set_block_user: unblock")
        << "unblock 12"
        << R"({"action":"set_block_user","ID":"12","ACTIV":"1","UPD_USER":"10"})"
        << "users"
        << "12"
        << R"({"ACTIV":"1"})";
    // Only account 11 is looked at here. That its neighbour moved the other way is shown by
    // moveReadsBack().
    QTest::newRow("change_user_pos: the upper row first")
        << "move"
        << R"({"action":"change_user_pos","ID1":"11","PL1":"2","ID2":"12","PL2":"3"})"
        << "users"
        << "11"
        << R"({"PL":"3"})";
    // State is not part of the request and must still be 1 afterwards, so the server changes the
    // fields it was sent and does not replace the whole organisation.
    QTest::newRow("upd_client_info")
        << "client"
        << R"({"action":"upd_client_info","ID":"27","Name":"T1","S_Name":"T2","Login":"T3",)"
           R"("Passw":"T4","Region":"2","Ved_ID":"3","Adres":"T5","Bank_Account":"T6",)"
           R"("Bank_Rekv":"T7","UNN":"T8","OKPO":"T9","Ruk_doljn_ID":"2","Ruk_FIO":"T10",)"
           R"("Ruk_FIO_rod":"T11","Osnov":"T12","Tel":"T13","Email":"T14","Site":"T15",)"
           R"("Inf":"T16","UPD_USER":"10"})"
        << "organisations"
        << "27"
        << R"({"Name":"T1","S_Name":"T2","Login":"T3","Passw":"T4","Region":"2","Ved_ID":"3",)"
           R"("Adres":"T5","Bank_Account":"T6","Bank_Rekv":"T7","UNN":"T8","OKPO":"T9",)"
           R"("Ruk_doljn_ID":"2","Ruk_FIO":"T10","Ruk_FIO_rod":"T11","Osnov":"T12","Tel":"T13",)"
           R"("Email":"T14","Site":"T15","Inf":"T16","State":"1"})";
    // The request has no USERS field, and the new workplace gets an empty list. Its id is 5, as 4
    // is taken by another organisation's workplace.
    QTest::newRow("add_client_workplaces")
        << "register"
        << R"({"action":"add_client_workplaces","ID_CLIENT":"27","NAME":"T1",)"
           R"("MAC":"00-1A-2B-3C-4D-99","HW_KEY":"T2","LOC_IP":"192.168.100.200","STATE":"0",)"
           R"("MESSAGE":"не активировано","UPD_USER":"10","ACT_DATE":"%D"})"
        << "workplaces"
        << "5"
        << R"({"ID_CLIENT":"27","NAME":"T1","MAC":"00-1A-2B-3C-4D-99","HW_KEY":"T2",)"
           R"("LOC_IP":"192.168.100.200","STATE":"0","MESSAGE":"не активировано","USERS":"",)"
           R"("UPD_USER":"10","ACT_DATE":"%D"})";
    // The action is spelt as the server knows it. Client and server have to agree on the text
    // letter for letter, so it cannot be changed on one side only.
    QTest::newRow("udp_client_workplaces")
        << "workplace 2"
        << R"({"action":"udp_client_workplaces","ID":"2","NAME":"T1","MAC":"00-1A-2B-3C-4D-99",)"
           R"("HW_KEY":"T2","LOC_IP":"192.168.100.200","STATE":"1","MESSAGE":"T3",)"
           R"("USERS":"[11][14]","UPD_USER":"10","ACT_DATE":"%D"})"
        << "workplaces"
        << "2"
        << R"({"ID_CLIENT":"27","NAME":"T1","MAC":"00-1A-2B-3C-4D-99","HW_KEY":"T2",)"
           R"("LOC_IP":"192.168.100.200","STATE":"1","MESSAGE":"T3","USERS":"[11][14]"})";
  }
  void writers() {
    QFETCH(QString, call);
    QFETCH(QString, request);
    QFETCH(QString, collection);
    QFETCH(QString, id);
    QFETCH(QString, stored);
    PromptScript prompts;
    QString pwdE;
    // The fetched row value is also named call and hides the method, hence the explicit this. The
    // call must come before the expected values are expanded, because it fills pwdE.
    QVERIFY(this->call(call, &pwdE));
    QVERIFY2(prompts.done(), qPrintable(prompts.report()));
    const TJSON expected = expand(parsed(request), pwdE);
    const TJSON sent = s.control->LastLogged(JsonToText(expected, QStringLiteral("action")));
    // Writes travel under the day key, while the list reads above use the server day key. The
    // server refuses an action sent under the other one.
    QCOMPARE(JsonToText(sent, QStringLiteral("key")), QStringLiteral("day"));
    QCOMPARE(JsonToText(sent, QStringLiteral("result")), QStringLiteral("200"));
    // The complete request is compared, so a field too many fails the row just as a missing or
    // wrong one does.
    QCOMPARE(Json::Dump(TControl::RequestOf(sent)), Json::Dump(expected));

    const TJSON record = s.control->Record(collection, id);
    // An empty column means the record has to be gone, and not merely marked as deleted.
    if (stored.isEmpty()) {
      QVERIFY(record.is_null());
    } else {
      QVERIFY2(record.is_object(), qPrintable(collection + u' ' + id));
      const TJSON want = expand(parsed(stored), pwdE);
      // Goes through the expected pairs only, so a row may name just the fields that matter to it.
      // Other fields of the record are not compared.
      for (auto it = want.begin(); it != want.end(); ++it)
        QCOMPARE(JsonToText(record, QString::fromStdString(it.key())), Json::ValueText(it.value()));
    }
    // The passwords never reach the log, and the request viewer's text shows them masked.
    const QString masked = MaskSecrets(web().JS);
    // Account requests carry PWD and the organisation's request Passw. A request with neither is
    // skipped, as there is nothing to hide in it.
    for (const char *secret : {"PWD", "Passw"}) {
      const TJSON *value = Json::Member(expected, QString::fromLatin1(secret));
      if (!value)
        continue;
      // The viewer's text is JSON, so the value is looked for in its quoted and escaped form. In
      // the log it is looked for as plain text.
      QVERIFY2(!masked.contains(Json::Dump(*value)), secret);
      QVERIFY(!LogContains(Json::ValueText(*value)));
    }
    QVERIFY(web().JSON.is_null());
  }

  // A reordered pair reads back in its new order.
  void moveReadsBack() {
    // Account 11 is at position 2 and 12 at 3 before the call. The list comes back in order of
    // position, so after the exchange 12 stands before 11.
    QVERIFY(web().ChangeUserPos(L(), false, 11, 2, 12, 3));
    TMemTable t;
    TWebCLD::MakeUsersLayout(t);
    QCOMPARE(web().GetOnlyUsers(t), rOk);
    QCOMPARE(ColumnTexts(t, QStringLiteral("ID")).mid(0, 2), (QStringList{"12", "11"}));
  }

  // The password of a new account, enciphered by the caller, reads back deciphered; the clear
  // text is never sent.
  void passwordRoundTrip() {
    // Quotes, a backslash and Cyrillic go through enciphering, sending, storing, reading and
    // deciphering, and have to come out the same.
    const QString plain = QStringLiteral("Пароль \"7\" \\ x");
    TUser u = user(-1);
    u.PWD = plain;
    u.PWD_E = RC4EncryptText(plain, fKey());
    // A position no other account has. The server chooses the new id, so the account is found
    // again by its position.
    u.PL = 9;
    QVERIFY(web().InsertUser(L(), false, u));
    const TJSON sent = s.control->LastLogged(QStringLiteral("insert_user"));
    // The client sends the caller's cipher text as it is. Enciphering it a second time would give
    // a password that no longer opens in one step.
    QCOMPARE(JsonToText(TControl::RequestOf(sent), QStringLiteral("PWD")), u.PWD_E);
    QVERIFY(!Json::Dump(TControl::RequestOf(sent)).contains(QStringLiteral("Пароль")));
    TMemTable t;
    TWebCLD::MakeUsersLayout(t);
    QCOMPARE(web().GetOnlyUsers(t), rOk);
    QVERIFY(t.Locate(QStringLiteral("PL"), 9));
    QCOMPARE(t.FieldByName(QStringLiteral("PWD")).AsString(), plain);
    QCOMPARE(t.FieldByName(QStringLiteral("PWD_E")).AsString(), u.PWD_E);
    // Under another organisation's key it does not open, and stays empty.
    TClientInf other = s.r.session.Act_Client;
    other.F_KEY_IDENT = QStringLiteral("AAAAAAAAAAAAAAAAAAAAAA==");
    QCOMPARE(web().GetOnlyUsers(other, t), rOk);
    // The second read has filled the table anew, so the account has to be looked up again before
    // its fields are read.
    QVERIFY(t.Locate(QStringLiteral("PL"), 9));
    QVERIFY(t.FieldByName(QStringLiteral("PWD")).AsString() != plain);
    QVERIFY(!LogContains(plain));
  }

  // The first box comes from the common check, or from the missing answer, and the second from the
  // writer. Which writers add a second box, and with which text, differs from action to action, so
  // each combination has its own row.
  void writerFailures_data() {
    QTest::addColumn<QString>("call");
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("mode"); // empty: the server's own refusal
    QTest::addColumn<QString>("result");
    QTest::addColumn<QStringList>("boxes");
    const QString check = QStringLiteral("error|Сбой сервера");
    // insert_user has two texts of its own: a general one when the request failed, and one about
    // creating the account when the server answered with a result the check lets through.
    QTest::newRow("insert_user: server error, then the failed request")
        << "insert"
        << "insert_user"
        << "result"
        << "500" << QStringList{check, "error|Ошибка выполнения запроса к серверу"};
    QTest::newRow("insert_user: result the check lets through")
        << "insert"
        << "insert_user"
        << "result"
        << "404" << QStringList{"error|Ошибка создания учетной записи пользователя"};
    QTest::newRow("insert_user: no answer")
        << "insert"
        << "insert_user"
        << "drop"
        << "" << QStringList{kNoAnswerMessage, "error|Ошибка выполнения запроса к серверу"};
    // The update adds nothing when the check has already reported an error. A second box here
    // would tell the user the same thing twice.
    QTest::newRow("update_user: server error, nothing more") << "update"
                                                             << "update_user"
                                                             << "result"
                                                             << "500" << QStringList{check};
    QTest::newRow("update_user: result the check lets through")
        << "update"
        << "update_user"
        << "result"
        << "404" << QStringList{"error|Ошибка обновления данных пользователя"};
    QTest::newRow("delete_user: no answer")
        << "delete 13"
        << "delete_user"
        << "drop"
        << "" << QStringList{kNoAnswerMessage, "error|Ошибка удаления учетной записи пользователя"};
    QTest::newRow("delete_user: the organisation's administrator")
        << "delete 10"
        << "delete_user"
        << ""
        << ""
        << QStringList{"error|администратора организации не может быть удалена",
                       "error|Ошибка удаления учетной записи пользователя"};
    // The server's answer for an unknown id is one the check raises no box for, so the only box is
    // the writer's. Compare the row above, where the refusal is explained first.
    QTest::newRow("delete_user: unknown account")
        << "delete 99"
        << "delete_user"
        << ""
        << "" << QStringList{"error|Ошибка удаления учетной записи пользователя"};
    QTest::newRow("set_block_user: another organisation's account")
        << "block 1"
        << "set_block_user"
        << ""
        << ""
        << QStringList{"error|другой организации",
                       "error|Ошибка блокировки учетной записи пользователя"};
    // Account 15 is blocked globally. The call asks for state 1 like any unblock, so the refusal
    // rests on the state the account has and not on the value sent.
    QTest::newRow("set_block_user: a global block is not lifted")
        << "unblock 15"
        << "set_block_user"
        << ""
        << ""
        << QStringList{"error|только глобальным администратором",
                       "error|Ошибка снятия блокировки учетной записи пользователя"};
    QTest::newRow("change_user_pos: unknown account")
        << "move unknown"
        << "change_user_pos"
        << ""
        << "" << QStringList{"error|Ошибка изменение позиции учетной записи пользователя"};
    QTest::newRow("upd_client_info: server error")
        << "client"
        << "upd_client_info"
        << "result"
        << "500" << QStringList{check, "error|Ошибка обновление информации о клиенте"};
    QTest::newRow("add_client_workplaces: no answer")
        << "register"
        << "add_client_workplaces"
        << "drop"
        << ""
        << QStringList{kNoAnswerMessage, "error|Ошибка регистрации рабочего места на сервере"};
    // An unknown workplace gets a text of its own about replacing it, different from the text for
    // other failed updates in the two rows below.
    QTest::newRow("udp_client_workplaces: unknown workplace")
        << "workplace 99"
        << "udp_client_workplaces"
        << ""
        << "" << QStringList{"error|Ошибка замены рабочего места на сервере"};
    QTest::newRow("udp_client_workplaces: another organisation's workplace")
        << "workplace 4"
        << "udp_client_workplaces"
        << ""
        << ""
        << QStringList{"error|другой организации",
                       "error|Ошибка обновления информации о рабочем месте на сервере"};
    QTest::newRow("udp_client_workplaces: server error")
        << "workplace 2"
        << "udp_client_workplaces"
        << "result"
        << "500"
        << QStringList{check, "error|Ошибка обновления информации о рабочем месте на сервере"};
  }
  void writerFailures() {
    QFETCH(QString, call);
    QFETCH(QString, action);
    QFETCH(QString, mode);
    QFETCH(QString, result);
    QFETCH(QStringList, boxes);
    // With an empty mode the server is left to answer by itself, so the same line serves both the
    // forced failures and the real refusals.
    QVERIFY(s.control->FailWith(action, mode, result));
    // Taken before the call and complete, so that a change to any account or workplace would show,
    // and not only one to the record named in the row.
    const TJSON usersBefore = s.control->State(QStringLiteral("users"));
    const TJSON placesBefore = s.control->State(QStringLiteral("workplaces"));
    PromptScript prompts;
    expectBoxes(prompts, boxes);
    QVERIFY(!this->call(call));
    QVERIFY2(prompts.done(), qPrintable(prompts.report()));
    // The shared answer has to be released on the failing paths too, or the next request would
    // start with the remains of this one.
    QVERIFY(web().JSON.is_null());
    // Nothing changed on the server, except where the answer was lost after the work.
    if (mode != QLatin1String("drop")) {
      QCOMPARE(Json::Dump(s.control->State(QStringLiteral("users"))), Json::Dump(usersBefore));
      QCOMPARE(Json::Dump(s.control->State(QStringLiteral("workplaces"))),
               Json::Dump(placesBefore));
    }
  }

  // The rules the server keeps whatever the client sends: the organisation's own records only,
  // whole numbers, known ids, states and levels of the tables, and each action in its form.
  void serverRules_data() {
    // These requests are written out by hand and bypass the client's own methods, because those
    // could not produce most of them. What is tested is that the server does not depend on the
    // client for its rules.
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("request");
    QTest::addColumn<bool>("serverDayKey");
    QTest::addColumn<QString>("result");
    QTest::addColumn<QString>("box"); // the check's dialog; empty for none
    // Everything after the ID, with the closing brace. A row puts the opening part and its own id
    // in front, so the rows differ in nothing but the id.
    const QString user11 =
        R"("PL":"2","FIO":"x","PERM":"","GROUP_ID":"1","DOLJN_ID":"1","PWD":"",)"
        R"("USER_LEVEL":"1","PHONE":"","FAX":"","MAIL":"","ACTIV":"1","UPD_USER":"10"})";
    // The four places are, in order, the organisation, the level, the state and the registration
    // date. Each row spoils one of them and leaves the other three valid, so the refusal can have
    // only that cause.
    const QString newUser =
        R"({"action":"insert_user","ID_CLIENT":"%1","FIO":"x","PERM":"","GROUP_ID":"1",)"
        R"("DOLJN_ID":"1","PWD":"","USER_LEVEL":"%2","PHONE":"","FAX":"","MAIL":"","ACTIV":"%3",)"
        R"("UPD_USER":"10","DATE_REG":"%4","PL":"1"})";
    QTest::newRow("update_user: id not a number")
        << "users.php"
        << R"({"action":"update_user","ID":"1x",)" + user11 << false << "400"
        << "Некорректное значение поля ID";
    // Many number conversions skip leading blanks and would read this as 11, an account that
    // exists. The server takes digits only.
    QTest::newRow("update_user: id with blanks")
        << "users.php"
        << R"({"action":"update_user","ID":" 11",)" + user11 << false << "400"
        << "Некорректное значение поля ID";
    QTest::newRow("update_user: another organisation's account")
        << "users.php"
        << R"({"action":"update_user","ID":"2",)" + user11 << false << "403"
        << "другой организации";
    // The one refusal here without a dialog: the result is 404, which the check passes on in
    // silence.
    QTest::newRow("update_user: unknown account")
        << "users.php"
        << R"({"action":"update_user","ID":"99",)" + user11 << false << "404"
        << "";
    QTest::newRow("insert_user: level 5")
        << "users.php" << newUser.arg("27", "5", "1", "2024-01-01") << false << "400"
        << "USER_LEVEL";
    QTest::newRow("insert_user: state 4")
        << "users.php" << newUser.arg("27", "1", "4", "2024-01-01") << false << "400"
        << "ACTIV";
    // State 3 is in the table, so the value is valid but not the organisation's to give, and the
    // result is 403. State 4 in the row above is not a state at all and gets 400.
    QTest::newRow("insert_user: globally blocked from the start")
        << "users.php" << newUser.arg("27", "1", "3", "2024-01-01") << false << "403"
        << "глобальным администратором";
    QTest::newRow("insert_user: date not yyyy-mm-dd")
        << "users.php" << newUser.arg("27", "1", "1", "01.01.2024") << false << "400"
        << "DATE_REG";
    QTest::newRow("insert_user: into another organisation")
        << "users.php" << newUser.arg("1", "1", "1", "2024-01-01") << false << "403"
        << "другой организации";
    // For this action 3 counts as a wrong value and gives 400, unlike the 403 of insert_user. The
    // account's own state does not matter here, as 11 is not blocked.
    QTest::newRow("set_block_user: a global block set by the organisation")
        << "users.php"
        << R"({"action":"set_block_user","ID":"11","ACTIV":"3","UPD_USER":"10"})" << false << "400"
        << "ACTIV";
    // Account 11 does belong to the caller. The request is refused for the organisation it names,
    // so that field is checked separately from the account.
    QTest::newRow("delete_user: in the name of another organisation")
        << "users.php"
        << R"({"action":"delete_user","ID":"11","ID_CLIENT":"1","UPD_USER":"10"})" << false << "403"
        << "другой организации";
    // The expected form is "[11][12]". GetWPUsers matches numbers with their brackets, so a list
    // stored with commas would name nobody.
    QTest::newRow("udp_client_workplaces: a user list of another shape")
        << "clients.php"
        << R"({"action":"udp_client_workplaces","ID":"1","NAME":"x","MAC":"x","HW_KEY":"x",)"
           R"("LOC_IP":"x","STATE":"1","MESSAGE":"","USERS":"11,12","UPD_USER":"10",)"
           R"("ACT_DATE":"2024-01-01"})"
        << false << "400"
        << "USERS";
    QTest::newRow("get_client_info: another organisation")
        << "clients.php"
        << R"({"action":"get_client_info","ID_CLIENT":"1"})" << false << "403"
        << "другой организации";
    QTest::newRow("Get_Client_Users: another organisation")
        << "users.php"
        << R"({"action":"Get_Client_Users","ID_CLIENT":"1"})" << true << "403"
        << "другой организации";
    // A lenient conversion could make 2 or 27 of this, and 27 would even be the caller's own
    // number. The server must refuse the text instead of repairing it.
    QTest::newRow("Get_Client_Workplaces_new: organisation not a number")
        << "clients.php"
        << R"({"action":"Get_Client_Workplaces_new","ID_CLIENT":"2 7"})" << true << "400"
        << "ID_CLIENT";
    // A correct request in every other respect. This row and the next fix that the key belongs to
    // the action: lists under the server day key, writes under the day key.
    QTest::newRow("Get_Client_Users under the day key")
        << "users.php"
        << R"({"action":"Get_Client_Users","ID_CLIENT":"27"})" << false << "400"
        << "не тем ключом";
    QTest::newRow("insert_user under the server day key")
        << "users.php" << newUser.arg("27", "1", "1", "2024-01-01") << true << "400"
        << "не тем ключом";
  }
  void serverRules() {
    QFETCH(QString, script);
    QFETCH(QString, request);
    QFETCH(bool, serverDayKey);
    QFETCH(QString, result);
    QFETCH(QString, box);
    const TJSON before = s.control->State(QStringLiteral("users"));
    PromptScript prompts;
    if (!box.isEmpty())
      prompts.expect(TPromptKind::Message, box, TPromptAnswer{true, bOk, {}});
    // The two overloads send under different keys: the one that fills an array uses the server day
    // key, the other the day key. The flag thus selects the key by selecting the overload.
    if (serverDayKey) {
      TJSON array;
      QVERIFY(web().Exec_Request(L(), request, script, array) != rOk);
    } else {
      // The return value is not looked at. The result the server logged, compared below, decides
      // the row.
      web().Exec_Request(L(), request, script, false, QString(), nullptr);
    }
    QVERIFY2(prompts.done(), qPrintable(prompts.report()));
    const TJSON sent = s.control->LastLogged(JsonToText(parsed(request), QStringLiteral("action")));
    QCOMPARE(JsonToText(sent, QStringLiteral("result")), result);
    // A refused request must leave the accounts exactly as they were, including the ones it did
    // not name.
    QCOMPARE(Json::Dump(s.control->State(QStringLiteral("users"))), Json::Dump(before));
  }

  // ---- the organisation ----

  void clientInfoRoundTrip() {
    PromptScript prompts;
    const TClientInf read = web().GetClientInfo(L(), false);
    QVERIFY2(prompts.done(), qPrintable(prompts.report()));
    QCOMPARE(read.ID, 27);
    QCOMPARE(read.Name, QStringLiteral("ООО «Проектное бюро „Север“»"));
    QCOMPARE(read.ShortName, QStringLiteral("ПБ Север"));
    QCOMPARE(read.Login, QStringLiteral("sever"));
    QCOMPARE(read.Passw, QStringLiteral("Sever-27!"));
    QCOMPARE(read.OblID, 2);
    QCOMPARE(read.GosID, 3);
    QCOMPARE(read.D_RukID, 2);
    QCOMPARE(read.State, 1);
    // The numbers 2, 3 and 2 arrive, but their captions are not looked up by this read, so the
    // three texts hold the standard wording for an undefined value.
    QCOMPARE(read.OblText, QStringLiteral("-- не опредено --"));
    QCOMPARE(read.GosText, QStringLiteral("-- не опредено --"));
    QCOMPARE(read.D_RukText, QStringLiteral("-- не опредено --"));
    QCOMPARE(read.Addr, QStringLiteral("г. Гродно, пр. Проектный, 27"));
    QCOMPARE(read.RS, QStringLiteral("BY00TEST00000000000000000027"));
    QCOMPARE(read.FIO_RukR, QStringLiteral("Смирнова Алексея Викторовича"));
    QCOMPARE(read.Mail, QStringLiteral("office@sever.example"));
    // The name travels enciphered: the answer's data holds it only as cipher text.
    const TJSON sent = s.control->LastLogged(QStringLiteral("get_client_info"));
    QCOMPARE(Json::Dump(TControl::RequestOf(sent)),
             QStringLiteral(R"({"action":"get_client_info","ID_CLIENT":"27"})"));

    // Each text field has a different tricky text, so a field written or read under another's name
    // shows in the second read.
    const TClientInf changed = clientInf(27);
    QVERIFY(web().UpdClientInfo(L(), false, changed));
    const TClientInf again = web().GetClientInfo(L(), false);
    QCOMPARE(again.ID, 27);
    QCOMPARE(again.Name, changed.Name);
    QCOMPARE(again.ShortName, changed.ShortName);
    QCOMPARE(again.Passw, changed.Passw);
    QCOMPARE(again.Addr, changed.Addr);
    QCOMPARE(again.Inf, changed.Inf);
    QCOMPARE(again.WWW, changed.WWW);
  }

  // Unlike most writers, this read shows one box in each case: its own text appears only when the
  // check has let the result through.
  void clientInfoFailures_data() {
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("result");
    QTest::addColumn<QStringList>("boxes");
    QTest::newRow("server error") << "result"
                                  << "500" << QStringList{"error|Сбой сервера"};
    QTest::newRow("result the check lets through")
        << "result"
        << "404" << QStringList{"error|Ошибка получения информации о клиенте"};
    QTest::newRow("data that does not open")
        << "garble"
        << "" << QStringList{"error|Ошибка разбора ответа сервера"};
    QTest::newRow("no answer") << "drop"
                               << "" << QStringList{kNoAnswerMessage};
  }
  void clientInfoFailures() {
    QFETCH(QString, mode);
    QFETCH(QString, result);
    QFETCH(QStringList, boxes);
    QVERIFY(s.control->FailWith(QStringLiteral("get_client_info"), mode, result));
    PromptScript prompts;
    expectBoxes(prompts, boxes);
    const TClientInf read = web().GetClientInfo(L(), false);
    QVERIFY2(prompts.done(), qPrintable(prompts.report()));
    // The record is returned by value, so a failure shows in its content: the id is -1 and the
    // fields are empty. A caller has to test the id before using the rest.
    QCOMPARE(read.ID, -1);
    QVERIFY(read.Name.isEmpty());
  }

  // ---- the address the server sees ----

  void getIP_data() {
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("result");
    QTest::addColumn<QStringList>("boxes");
    QTest::addColumn<QString>("ip");
    // The server runs on the same machine as the test, so it sees the loopback address.
    QTest::newRow("answered") << ""
                              << "" << QStringList{} << "127.0.0.1";
    // On failure the method returns a fixed text in place of an address. The comparison is exact,
    // so the spelling here has to follow the client's.
    QTest::newRow("server error") << "result"
                                  << "500" << QStringList{"error|Сбой сервера"} << "not detecdted";
    QTest::newRow("result the check lets through")
        << "result"
        << "404" << QStringList{"error|Ошибка получения IP"} << "not detecdted";
    QTest::newRow("no answer") << "drop"
                               << "" << QStringList{kNoAnswerMessage} << "not detecdted";
    QTest::newRow("no server") << "closed"
                               << "" << QStringList{kNoAnswerMessage} << "not detecdted";
  }
  void getIP() {
    QFETCH(QString, mode);
    QFETCH(QString, result);
    QFETCH(QStringList, boxes);
    QFETCH(QString, ip);
    // A server that cannot be reached cannot be told to fail, so this case points the client at a
    // port where nothing listens. The other modes are arranged on the running server.
    if (mode == QLatin1String("closed"))
      s.Settings().BaseURL =
          QStringLiteral("https://127.0.0.1:%1/tesvar_api/v1/").arg(ClosedPort());
    else
      QVERIFY(s.control->FailWith(QStringLiteral("get_IP"), mode, result));
    PromptScript prompts;
    expectBoxes(prompts, boxes);
    QCOMPARE(web().GetIP(L()), ip);
    QVERIFY2(prompts.done(), qPrintable(prompts.report()));
  }

private:
  // Every text contains the empty string, so an empty value would count as found in the log and
  // fail the checks that a password is absent. It is answered with false instead.
  bool LogContains(const QString &text) const {
    return !text.isEmpty() && s.LogText().contains(text);
  }
};

// The class with Q_OBJECT is defined in a .cpp file, so the generated .moc has to be included
// here, after the class is complete, or the slots would not be found.
TESVAR_TEST_MAIN(tst_Web_Client_Users)
#include "tst_Web_Client_Users.moc"
