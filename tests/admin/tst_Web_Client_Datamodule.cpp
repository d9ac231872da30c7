// labels: net gui
// The request protocol of the web API client against our web API server over HTTPS: the five
// forms with good answers, the server's error results and their dialogs, transport failures,
// timeouts, broken answers, the day key across midnight, one request at a time, and what the
// windows show and take while a request waits.

#include "Form_MsgW.h"
#include "RequestForm_Unit.h"
#include "TesvarUtil.h"
#include "UChild_List.h"
#include "UCiphers.h"
#include "UJsonReaders.h"
#include "WaitWin_Unit.h"
#include "WebApiTestSupport.h"

#include "PromptScript.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTimer>
#include <QVBoxLayout>

using namespace WebApiTest;

namespace {
const QString kUsers = QStringLiteral("users.php");
const QString kLicense = QStringLiteral("license.php");
// The transport and timeout tests look for this text in the client's dialog, and the transport
// test looks for it in the log as well, so a change of wording in the client has to be repeated
// here.
const QString kNoAnswer = QStringLiteral("Не получен или некорректный ответ сервера");
const QString kParseError = QStringLiteral("Ошибка разбора ответа сервера");

// The standard error dialog: the message box with an error icon and one OK button.
TPromptAnswer ok() {
  return TPromptAnswer{true, bOk, {}};
}

// Builds the text of a request: the action first, then the pairs in the order given. Values go in
// as strings, numbers too, so {{"APP_ID", "4"}} adds "APP_ID":"4" and not a bare 4.
QString actionJson(const QString &action, const QList<QPair<QString, QString>> &pairs = {}) {
  TJSON j = TJSON::object();
  Json::SetPair(j, QStringLiteral("action"), action);
  for (const auto &p : pairs)
    Json::SetPair(j, p.first, p.second);
  return Json::Dump(j);
}

// Runs f once the current request has begun waiting.
void During(int ms, std::function<void()> f) {
  // The timer starts at this call, not at the request, and fires only when the client's wait runs
  // the event loop. The fault's delay must therefore be clearly longer than ms, as with 300
  // against 1200, and whatever f captures by reference must outlive the request.
  QTimer::singleShot(ms, qApp, std::move(f));
}
} // namespace

// A test usually goes in four steps: arm a fault on the server through s.control, queue the
// expected dialogs in a PromptScript, send through runForm() or a client method, then compare the
// client's JSON and JSONArray, the log and the server's own list of requests. Client, server and
// the two global windows are shared by the tests, so init() and cleanup() must bring them back to
// a known state.
class tst_Web_Client_Datamodule : public QObject {
  Q_OBJECT

  TClientSetup s;
  // Dereferences s.client without a check, so it is for use only after the setup has run.
  TWebCLD &web() { return *s.client; }
  const PClientIdentity &L() { return s.Identity(); }

  // The last request the server saw.
  TJSON lastRequest() {
    const TJSON list = s.control->Requests();
    // back() needs a non-empty array. With no request seen the result is a null value, and the
    // comparisons that follow fail on it.
    return list.is_array() && !list.empty() ? list.back() : TJSON();
  }
  int requestCount() {
    const TJSON list = s.control->Requests();
    // -1 means that the list could not be read, which keeps that case apart from an empty list.
    // The exact counts in the tests hold only because each test starts with a cleared list.
    return list.is_array() ? int(list.size()) : -1;
  }
  // A redirect of every request (of the first only, once) to target + the script.
  bool redirectFault(const QString &target, bool once, int status = 307) {
    // The script name is appended to target, so target has to end with a slash. It is users.php
    // whatever script was asked for. With once set, a redirect that the client follows gets a real
    // answer on the second request; without it that request would be redirected again.
    TJSON f = TJSON::object();
    Json::SetPair(f, QStringLiteral("action"), QStringLiteral("*"));
    Json::SetPair(f, QStringLiteral("mode"), QStringLiteral("redirect"));
    Json::SetPair(f, QStringLiteral("target"), target + kUsers);
    f["status"] = status;
    f["once"] = once;
    return s.control->AddFault(f);
  }
  // size is the length in bytes of the whole answer, the same measure as MaxAnswerBytes:
  // answerCap() takes 8192 under a cap of 8192 and refuses 8193.
  bool bigFault(qint64 size) {
    TJSON f = TJSON::object();
    Json::SetPair(f, QStringLiteral("action"), QStringLiteral("*"));
    Json::SetPair(f, QStringLiteral("mode"), QStringLiteral("big"));
    f["size"] = size;
    return s.control->AddFault(f);
  }
  // The overload is chosen by the type of the last argument alone: an int is form A with that
  // EncodeTyp, a bool is form C, and no argument is form B. Writing 1 for true in the last call
  // would silently send form A. Note also that script and req change places between this function
  // and Exec_Request.
  bool runForm(const QString &form, const QString &script, const QString &req) {
    if (form == QLatin1String("A0"))
      return web().Exec_Request(L(), req, script, false, QString(), nullptr, 0);
    if (form == QLatin1String("A1"))
      return web().Exec_Request(L(), req, script, false, QString(), nullptr, 1);
    if (form == QLatin1String("A2"))
      return web().Exec_Request(L(), req, script, false, QString(), nullptr, 2);
    if (form == QLatin1String("B"))
      return web().Exec_Request(L(), req, script, false, QString(), nullptr);
    if (form == QLatin1String("C"))
      return web().Exec_Request(L(), req, script, false, QString(), nullptr, true);
    // qFatal ends the program, so a mistyped form letter in a data row cannot pass as a failed
    // request, which many tests expect.
    qFatal("unknown form");
  }

private slots:
  void initTestCase() {
    s.Init();
    // The client reaches both windows through these globals, so they have to exist before the
    // first request.
    WaitWin = new TWaitWin();
    RequestForm = new TRequestForm();
  }
  void cleanupTestCase() {
    delete WaitWin;
    // The pointers are cleared so that nothing run later, s.Cleanup() included, can reach a
    // deleted window.
    WaitWin = nullptr;
    delete RequestForm;
    RequestForm = nullptr;
    s.Cleanup();
  }
  void init() {
    // Several tests leave changed settings, a replaced Clock or a null reporter behind and restore
    // nothing, so they depend on this pair for a fresh start. If Reset fails, Qt Test does not run
    // the test function at all.
    QVERIFY(s.control->Reset());
    s.Defaults();
  }
  void cleanup() {
    // Runs after a failed test too, when a check has returned early with a fault still armed or a
    // window still open.
    s.control->Clear();
    RequestForm->hide();
    WaitWin->hide();
  }

  // ---- good answers ----

  void formsWithAGoodAnswer_data() {
    QTest::addColumn<QString>("form");
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("req");
    QTest::addColumn<QString>("keyKind"); // as the server opened q
    QTest::addColumn<QString>("firstElement");
    const QString perms = actionJson(QStringLiteral("get_permissions_list"));
    // Compared with the dump of the element as text, so the order of the members and the absence
    // of blanks count as well as the values.
    const QString perm1 = QStringLiteral(R"({"ID":"1","TEXT":"Работа с расчетами","PL":"1"})");
    QTest::newRow("A, enciphered both ways") << "A0" << kUsers << perms << "day" << perm1;
    QTest::newRow("A, answer data in clear")
        << "A2" << kLicense << actionJson(QStringLiteral("get_app_ver"), {{"APP_ID", "4"}}) << "day"
        << "";
    // The elements here are plain strings, and the dump of a JSON string keeps its quotes, hence
    // "103" with quotes inside the raw literal.
    QTest::newRow("B") << "B" << kLicense << actionJson(QStringLiteral("get_doc_temlpates_list"))
                       << "day"
                       << R"("103")";
    QTest::newRow("C, data taken as it comes")
        << "C" << kLicense << actionJson(QStringLiteral("get_forum_list")) << "day"
        << "";
  }
  void formsWithAGoodAnswer() {
    QFETCH(QString, form);
    QFETCH(QString, script);
    QFETCH(QString, req);
    QFETCH(QString, keyKind);
    QFETCH(QString, firstElement);
    // No dialog is expected, so done() further down also checks that a good answer is taken in
    // silence.
    PromptScript prompts;
    QVERIFY(runForm(form, script, req));
    QVERIFY2(prompts.done(), qPrintable(prompts.report()));
    QCOMPARE(Json::MemberText(web().JSON, QStringLiteral("result")).value_or(QString()), "200");
    QVERIFY(web().JSONArray.is_array());
    // front() below needs at least one element; a failed QVERIFY returns from the function before
    // it is reached.
    QVERIFY(!web().JSONArray.empty());
    if (!firstElement.isEmpty())
      QCOMPARE(Json::Dump(web().JSONArray.front()), firstElement);
    if (form == QLatin1String("A2")) {
      // The elements' own enciphered fields stay as they came.
      const TJSON &e = web().JSONArray.front();
      QCOMPARE(JsonToText(e, QStringLiteral("APP_NAME")), QStringLiteral("Программа запуска"));
      QString msg;
      // EncodeTyp 2 concerns the answer's data as a whole. APP_NAME is readable at once, while MSG
      // is still enciphered and has to be opened here with the key the client derives from
      // KEY_IDENT.
      QCOMPARE(RC4DecryptTextRC(JsonToText(e, QStringLiteral("MSG")),
                                web().Get_RC4KEY(L().KEY_IDENT), msg),
               rOk);
      QCOMPARE(msg, QStringLiteral(";TesvarStart.exe"));
    }
    // Form C neither opens nor converts the elements: the first one is still a string and not an
    // object, so decoding is left to whoever called it.
    if (form == QLatin1String("C")) {
      QCOMPARE(web().JSONArray.size(), size_t(4));
      QVERIFY(web().JSONArray.front().is_string());
    }
    // The server read the request the client meant, under the key the form names.
    const TJSON seen = lastRequest();
    QCOMPARE(JsonToText(seen, QStringLiteral("key")), keyKind);
    TJSON sent;
    // The request is parsed and dumped again so that both sides are written by the same code and
    // differences in spacing do not count.
    QVERIFY(Json::Parse(req, sent));
    QCOMPARE(Json::Dump(*Json::Member(seen, QStringLiteral("request"))), Json::Dump(sent));
    QVERIFY(!web().PQ.isEmpty());
  }

  // Form A with another EncodeTyp sends q in clear as it is; no action of the server takes a
  // clear request, so the server's refusal comes back as its error.
  void formAInClearIsRefusedByTheServer() {
    PromptScript prompts;
    prompts.expect(TPromptKind::Message, QStringLiteral("Запрос не зашифрован"), ok());
    const QString req = actionJson(QStringLiteral("get_permissions_list"));
    QVERIFY(!runForm("A1", kUsers, req));
    QVERIFY2(prompts.done(), qPrintable(prompts.report()));
    // The server lists a request even when it refuses it, which makes it possible to check that q
    // really went out in clear.
    const TJSON seen = lastRequest();
    QCOMPARE(JsonToText(seen, QStringLiteral("key")), QStringLiteral("clear"));
    TJSON sent;
    QVERIFY(Json::Parse(req, sent));
    QCOMPARE(Json::Dump(*Json::Member(seen, QStringLiteral("request"))), Json::Dump(sent));
  }

  void formsDAndE_data() {
    QTest::addColumn<bool>("useE");
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("faultResult"); // empty: the server answers itself
    QTest::addColumn<int>("expected");
    QTest::addColumn<QString>("dialog");
    // No action of the server takes the server day key yet: "200" comes from a fault, after the
    // server opened the request (its log names the key).
    QTest::newRow("D, 200 without an array") << false << "loc_DB.php"
                                             << "probe"
                                             << "200" << int(rOk) << "";
    QTest::newRow("E, 200 without an array") << true << "loc_DB.php"
                                             << "probe"
                                             << "200" << int(rOk) << "";
    // The error check does not treat 404 as an error, so no dialog appears. The caller learns of
    // it through rUndefine, which is distinct from rServerError.
    QTest::newRow("D, another result") << false << "loc_DB.php"
                                       << "probe"
                                       << "404" << int(rUndefine) << "";
    // This row arms no fault. The server opens the request with the server day key, finds that the
    // action wants the other key and refuses by itself.
    QTest::newRow("D, a day-key action under the server day key")
        << false << kUsers << "get_permissions_list"
        << "" << int(rServerError) << "Запрос зашифрован не тем ключом";
  }
  void formsDAndE() {
    QFETCH(bool, useE);
    QFETCH(QString, script);
    QFETCH(QString, action);
    QFETCH(QString, faultResult);
    QFETCH(int, expected);
    QFETCH(QString, dialog);
    if (!faultResult.isEmpty())
      QVERIFY(s.control->Fault(action, QStringLiteral("result"), faultResult));
    PromptScript prompts;
    if (!dialog.isEmpty())
      prompts.expect(TPromptKind::Message, dialog, ok());
    // Starts as an empty array and not as null, so that is_null() below proves the call itself
    // reset it when the answer brought no array.
    TJSON array = TJSON::array();
    const QString req = actionJson(action, {{"ID", "1"}});
    // Both calls end with a TJSON that receives the array and return a TOperationResult. They
    // differ only in the identity, which form D takes and form E does without.
    const TOperationResult r =
        useE ? web().Exec_Request(req, script, array) : web().Exec_Request(L(), req, script, array);
    QCOMPARE(int(r), expected);
    QVERIFY(array.is_null());
    QVERIFY2(prompts.done(), qPrintable(prompts.report()));
    const TJSON seen = lastRequest();
    QCOMPARE(JsonToText(seen, QStringLiteral("key")), QStringLiteral("server_day"));
    QCOMPARE(JsonToText(seen, QStringLiteral("action")), action);
  }

  // ---- the server's error results ----

  void checkErrors_data() {
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("text"); // empty: the check lets it pass
    const QString d = QStringLiteral("Описание ошибки");
    // The expected text is the server's description plus the client's hint, joined by carriage
    // returns: two for 500, one for 408, 423 and 424. 403, 401 and 400 show the description alone.
    // The whole text is compared, down to the blank that ends the 424 hint.
    QTest::newRow("500") << "500"
                         << d + "\r\rПроверьте сетевые настройки и соединение с сетью Интернет или "
                                "обратитесь к администраторам информационной системы.";
    QTest::newRow("408") << "408"
                         << d + "\rПроверьте установки текущего времени и параметры соединения с "
                                "сетью Интернет";
    QTest::newRow("403") << "403" << d;
    QTest::newRow("401") << "401" << d;
    QTest::newRow("400") << "400" << d;
    QTest::newRow("423") << "423" << d + "\rОбратитесь к локальному администратору системы";
    QTest::newRow("424") << "424" << d + "\rОбратитесь к глобальным администраторам ";
    QTest::newRow("404 passes") << "404"
                                << "";
  }
  void checkErrors() {
    QFETCH(QString, code);
    QFETCH(QString, text);
    QVERIFY(s.control->Fault(QStringLiteral("get_permissions_list"), QStringLiteral("result"), code,
                             QStringLiteral("Описание ошибки")));
    PromptScript prompts;
    // expect() is satisfied by a part of the dialog's text, here the description. The full text
    // with its hint is compared below from prompts.seen().
    if (!text.isEmpty())
      prompts.expect(TPromptKind::Message, QStringLiteral("Описание ошибки"), ok());
    // From this line on ok is the result and hides the helper ok(), so the dialog has to be queued
    // before it.
    const bool ok = runForm("B", kUsers, actionJson(QStringLiteral("get_permissions_list")));
    QVERIFY2(prompts.done(), qPrintable(prompts.report()));
    QCOMPARE(ok, text.isEmpty());
    if (!text.isEmpty()) {
      const TPromptRequest &shown = prompts.seen().last();
      QCOMPARE(shown.Text, text);
      QCOMPARE(shown.MsgType, int(mError));
      QCOMPARE(shown.Buttons, QList<int>{bOk});
      QVERIFY(s.LogText().contains(QStringLiteral("Ответ с ошибкой: ") + code));
    } else {
      // A code that passes the check is not turned into a failure: the call returns true, and the
      // code stays in JSON for the caller to judge.
      QCOMPARE(Json::MemberText(web().JSON, QStringLiteral("result")).value_or(QString()), code);
    }
  }

  // Without a scripted answerer the check shows the message box as the standard error dialog:
  // an error icon, the text with its carriage returns as line breaks, one OK button. The
  // server's description is text, never markup: tags, images and links show as written.
  void checkErrorsShowsTheStandardErrorBox_data() {
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("shown");
    // Check_Errors joins the hint with a carriage return; the box has to show it as a line break,
    // hence \n in the expected text.
    QTest::newRow("423") << "{\"result\":\"423\",\"description\":\"Доступ заблокирован\"}"
                         << "Доступ заблокирован\nОбратитесь к локальному администратору системы";
    QTest::newRow("rich text in the description")
        << "{\"result\":\"403\",\"description\":\"<b>Вход</b> <img src=\\\"x.png\\\"><a "
           "href=\\\"https://e.example/\\\">здесь</a>\"}"
        << "<b>Вход</b> <img src=\"x.png\"><a href=\"https://e.example/\">здесь</a>";
  }
  void checkErrorsShowsTheStandardErrorBox() {
    QFETCH(QString, answer);
    QFETCH(QString, shown);
    // Each of these starts at a value that the checks at the end refuse. If the timer finds no
    // message box, the test fails instead of passing on leftovers.
    QString text;
    Qt::TextFormat format = Qt::RichText;
    TmsgType type = mInfo;
    bool okShown = false, closeShown = true;
    // Has to be set before Check_Errors, which does not return while the modal box is open. The
    // timer fires inside the box's own event loop, reads the box while it is alive and then closes
    // it.
    During(100, [&] {
      auto *box = qobject_cast<TMsgW *>(QApplication::activeModalWidget());
      if (!box)
        return;
      // The box shows its text either in a memo or in a label, so the text is read from the one in
      // use.
      text = box->IsMemoMode() ? box->Memo->toPlainText() : box->lblText->text();
      format = box->lblText->textFormat();
      type = box->MsgType();
      // isVisibleTo asks whether the button would show together with the box, so the answer
      // depends on the button's own state and not on whether the box is on screen.
      okShown = box->Button(bOk)->isVisibleTo(box);
      closeShown = box->Button(bClose)->isVisibleTo(box);
      // This click ends the modal loop. Without it Check_Errors would go on waiting.
      QTest::mouseClick(box->Button(bOk), Qt::LeftButton);
    });
    TJSON a;
    QVERIFY(Json::Parse(answer, a));
    // The check is called directly with a parsed answer, so no request is sent and no fault is
    // needed.
    QVERIFY(!web().Check_Errors(a));
    QCOMPARE(text.trimmed(), shown);
    QCOMPARE(format, Qt::PlainText);
    QCOMPARE(type, mError);
    QVERIFY(okShown);
    QVERIFY(!closeShown);
  }

  // Without a reporter the client shows nothing: its errors go to the log.
  void withoutAReporterErrorsAreOnlyLogged() {
    web().SetReporter(nullptr);
    // The check's error, then the routine's own.
    QVERIFY(s.control->Fault(QStringLiteral("get_permissions_list"), QStringLiteral("result"),
                             QStringLiteral("403"), QStringLiteral("Доступ запрещен")));
    // The two faults serve one request each, in the order they were added. 403 is stopped by the
    // check with the server's description; 404 passes the check, and GetPermissions then fails
    // with a message of its own. The two texts looked for in the log come from these two paths.
    QVERIFY(s.control->Fault(QStringLiteral("get_permissions_list"), QStringLiteral("result"),
                             QStringLiteral("404")));
    PromptScript none;
    TMemTable perm;
    MakePermTable(perm);
    QVERIFY(!web().GetPermissions(L(), true, perm));
    // The wait window was asked for with true, so the failing path has to hide it as well, even
    // with no dialog to show.
    QVERIFY(!WaitWin->isVisible());
    QVERIFY(!web().GetPermissions(L(), true, perm));
    QVERIFY2(none.done(), qPrintable(none.report()));
    QVERIFY(!WaitWin->isVisible());
    QVERIFY(s.LogText().contains(QStringLiteral("Доступ запрещен")));
    QVERIFY(s.LogText().contains(QStringLiteral("Ошибка получения списка привилегий")));
  }

  // The server's own checks of the header, each ending in its dialog.
  void headerRefusedByTheServer_data() {
    QTest::addColumn<int>("clockShiftMinutes");
    QTest::addColumn<QString>("licId");
    QTest::addColumn<QString>("text");
    // A row changes one thing only: an empty licId keeps the real identity, and a shift of 0 keeps
    // the real time.
    QTest::newRow("clock an hour ahead: 408") << 60 << ""
                                              << "Проверьте установки текущего времени";
    QTest::newRow("unknown identity: 401") << 0 << "9999"
                                           << "Клиент не зарегистрирован";
  }
  void headerRefusedByTheServer() {
    QFETCH(int, clockShiftMinutes);
    QFETCH(QString, licId);
    QFETCH(QString, text);
    // A copy, so that the changed LIC_ID does not stay in the identity the other tests share.
    PClientIdentity other = L();
    if (!licId.isEmpty())
      other.LIC_ID = licId;
    // The client keeps this function after the test has returned, so the shift is captured by
    // value. 60 minutes become 3600 seconds.
    web().Clock = [clockShiftMinutes] {
      return QDateTime::currentDateTime().addSecs(clockShiftMinutes * 60);
    };
    PromptScript prompts;
    prompts.expect(TPromptKind::Message, text, ok());
    // Form B is called directly because runForm() always sends the identity of L().
    QVERIFY(!web().Exec_Request(other, actionJson(QStringLiteral("get_permissions_list")), kUsers,
                                false, QString(), nullptr));
    QVERIFY2(prompts.done(), qPrintable(prompts.report()));
  }

  // ---- transport failures ----

  void transportFailures_data() {
    QTest::addColumn<QString>("kind");
    // A regular expression and not plain text: the dropped connection may be reported under either
    // of two error names.
    QTest::addColumn<QString>("logged");
    QTest::newRow("closed port") << "closed port"
                                 << "ConnectionRefusedError :: ";
    // The HTTP client would send it again on a new connection; the request refuses to be read
    // a second time.
    QTest::newRow("connection dropped") << "drop"
                                        << "(ContentReSendError|RemoteHostClosedError) :: ";
    QTest::newRow("server certificate not trusted") << "no CA"
                                                    << "SslHandshakeFailedError :: ";
    QTest::newRow("CA file unreadable") << "bad CA"
                                        << "Не прочитан файл сертификатов: ";
    // The text looked for is the end of the URLError set in the test, so the log has to give the
    // reason the settings refused the address.
    QTest::newRow("address the settings refused") << "refused URL"
                                                  << "https://";
    QTest::newRow("no address") << "no URL"
                                << "не задан адрес веб-сервиса";
    QTest::newRow("redirect to another host") << "redirect"
                                              << "Redirect :: ";
    QTest::newRow("answer past the cap") << "big"
                                         << "AnswerTooLarge :: ";
  }
  void transportFailures() {
    QFETCH(QString, kind);
    QFETCH(QString, logged);
    TWebApiSettings &w = s.Settings();
    if (kind == QLatin1String("closed port")) {
      w.BaseURL = QStringLiteral("https://127.0.0.1:%1/tesvar_api/v1/").arg(ClosedPort());
    } else if (kind == QLatin1String("drop")) {
      // The last argument keeps the fault armed after its first use. Three requests follow, and
      // each has to meet the same failure.
      QVERIFY(s.control->Fault(QStringLiteral("*"), QStringLiteral("drop"), {}, {}, 0, false));
    } else if (kind == QLatin1String("no CA")) {
      // With no CA file the client has nothing to trust the test server's certificate by, so the
      // connection ends in the TLS handshake.
      w.CAFile.clear();
    } else if (kind == QLatin1String("bad CA")) {
      w.CAFile = s.dir.filePath("missing.pem");
    } else if (kind == QLatin1String("refused URL")) {
      w.BaseURL.clear();
      w.URLError = QStringLiteral("Settings :: адрес веб-сервиса должен начинаться с https://");
    } else if (kind == QLatin1String("no URL")) {
      w.BaseURL.clear();
    } else if (kind == QLatin1String("redirect")) {
      // The same server under another name: had the client followed, it would have been
      // answered.
      QVERIFY(redirectFault(
          QString(s.env.url).replace(QStringLiteral("127.0.0.1"), QStringLiteral("localhost")),
          false));
    } else if (kind == QLatin1String("big")) {
      // The answer is sixteen times the cap, 65536 bytes against 4096.
      w.MaxAnswerBytes = 4096;
      QVERIFY(bigFault(65536));
    }

    const QString req = actionJson(QStringLiteral("get_permissions_list"));
    {
      PromptScript prompts;
      // Form B reports a transport failure in a dialog that is answered with bClose, and the call
      // then returns false. Form C below has a text of its own and a single OK, while form D shows
      // the same dialog as B and returns rNoAnswer.
      prompts.expectButton(kNoAnswer, bClose);
      QVERIFY(!runForm("B", kUsers, req));
      QVERIFY2(prompts.done(), qPrintable(prompts.report()));
      // JSON is emptied on failure, so a caller cannot take an earlier answer for this one.
      QVERIFY(web().JSON.is_null());
      QVERIFY(s.LogText().contains(kNoAnswer));
      QVERIFY2(s.LogText().contains(QRegularExpression(logged)), qPrintable(s.LogText()));
    }
    {
      PromptScript prompts;
      prompts.expect(TPromptKind::Message, QStringLiteral("Ошибка выполнения запроса к серверу"),
                     ok());
      QVERIFY(!runForm("C", kLicense, actionJson(QStringLiteral("get_forum_list"))));
      QVERIFY2(prompts.done(), qPrintable(prompts.report()));
    }
    {
      PromptScript prompts;
      prompts.expectButton(kNoAnswer, bClose);
      TJSON array;
      QCOMPARE(web().Exec_Request(L(), req, kUsers, array), rNoAnswer);
      QVERIFY2(prompts.done(), qPrintable(prompts.report()));
    }
    // One request for each of the three forms. The redirect points to the same server under
    // another name, so a followed one would have raised the count.
    if (kind == QLatin1String("redirect"))
      QCOMPARE(requestCount(), 3); // none followed the redirect
    // Nothing was left behind: with the settings back, the next request goes through.
    s.control->Clear();
    s.Defaults();
    PromptScript none;
    QVERIFY(runForm("B", kUsers, req));
    QVERIFY2(none.done(), qPrintable(none.report()));
  }

  void slowAnswerPastTheTimeout_data() {
    QTest::addColumn<QString>("form");
    QTest::addColumn<QString>("mode");
    QTest::newRow("B, slow answer") << "B"
                                    << "delay";
    QTest::newRow("C, no answer at all") << "C"
                                         << "hang";
  }
  void slowAnswerPastTheTimeout() {
    QFETCH(QString, form);
    QFETCH(QString, mode);
    // One second against an answer held back for 5000 ms, so the timeout has to come first by a
    // wide margin.
    s.Settings().TimeoutSeconds = 1;
    QVERIFY(s.control->Fault(QStringLiteral("*"), mode, {}, {}, 5000));
    PromptScript prompts;
    if (form == QLatin1String("C"))
      prompts.expect(TPromptKind::Message, QStringLiteral("Ошибка выполнения запроса к серверу"),
                     ok());
    else
      prompts.expectButton(kNoAnswer, bClose);
    QElapsedTimer clock;
    clock.start();
    QVERIFY(!runForm(form, kUsers, actionJson(QStringLiteral("get_permissions_list"))));
    // The upper bound lies well below the 5 seconds of the fault, which shows that the client gave
    // up by itself. The lower bound shows that it really waited about a second and did not fail at
    // once for another reason.
    QVERIFY2(clock.elapsed() < 3500, qPrintable(QString::number(clock.elapsed())));
    QVERIFY(clock.elapsed() >= 900);
    QVERIFY2(prompts.done(), qPrintable(prompts.report()));
    QVERIFY(s.LogText().contains(QStringLiteral("Timeout :: ")));
  }

  // An answer that is not JSON is a server error for forms A, B and D: its log line and the
  // standard error dialog. Form C logs the answer (masked) and says nothing.
  void answerThatIsNoJson() {
    const QString req = actionJson(QStringLiteral("get_permissions_list"));
    // Kept armed with false, since forms B, C and D are each sent against it. The "*" covers every
    // action and script among them.
    QVERIFY(s.control->Fault(QStringLiteral("*"), QStringLiteral("badjson"), {}, {}, 0, false));
    {
      PromptScript prompts;
      prompts.expect(TPromptKind::Message, kParseError, ok());
      QVERIFY(!runForm("B", kUsers, req));
      QVERIFY2(prompts.done(), qPrintable(prompts.report()));
      QCOMPARE(prompts.seen().last().Buttons, QList<int>{bOk});
      QCOMPARE(prompts.seen().last().MsgType, int(mError));
    }
    QVERIFY(web().JSON.is_null());
    // That line belongs to answers which carry an error result. Here nothing could be parsed, so
    // there is no result to report.
    QVERIFY(!s.LogText().contains(QStringLiteral("Ответ с ошибкой")));
    QCOMPARE(s.LogText().count(kParseError), 1);
    {
      PromptScript none;
      QVERIFY(!runForm("C", kLicense, actionJson(QStringLiteral("get_forum_list"))));
      QVERIFY2(none.done(), qPrintable(none.report()));
    }
    QVERIFY(s.LogText().contains(QStringLiteral("Ошибка обработки ответа сервера")));
    QVERIFY(s.LogText().contains(QStringLiteral(R"({"result":"200","description":"OK")")));
    {
      PromptScript prompts;
      prompts.expect(TPromptKind::Message, kParseError, ok());
      TJSON array;
      // An answer that came but cannot be parsed is rServerError; rNoAnswer is kept for requests
      // that got no usable answer from the transport.
      QCOMPARE(web().Exec_Request(L(), req, QStringLiteral("loc_DB.php"), array), rServerError);
      QVERIFY(array.is_null());
      QVERIFY2(prompts.done(), qPrintable(prompts.report()));
    }
    // Form B wrote the line once and form D once more. The count of 2 also shows that form C, sent
    // in between, added none.
    QCOMPARE(s.LogText().count(kParseError), 2);
  }

  void dataThatDoesNotOpen_data() {
    QTest::addColumn<QString>("form");
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("req");
    QTest::addColumn<bool>("succeeds");
    QTest::addColumn<QString>("logged");
    QTest::newRow("B, data under another key")
        << "B" << kUsers << actionJson(QStringLiteral("get_permissions_list")) << false
        << "Не расшифрованы данные ответа сервера";
    // With EncodeTyp 2 the data is expected in clear, so it is parsed without being opened first
    // and fails as an array. Form B above fails one step earlier, at the deciphering.
    QTest::newRow("A, data in clear that is no array")
        << "A2" << kLicense << actionJson(QStringLiteral("get_app_ver"), {{"APP_ID", "1"}}) << false
        << "Не разобран JSONArray";
    // Form C hands data over as it comes; its readers judge it.
    QTest::newRow("C") << "C" << kLicense << actionJson(QStringLiteral("get_forum_list")) << true
                       << "";
  }
  void dataThatDoesNotOpen() {
    QFETCH(QString, form);
    QFETCH(QString, script);
    QFETCH(QString, req);
    QFETCH(bool, succeeds);
    QFETCH(QString, logged);
    QVERIFY(s.control->Fault(QStringLiteral("*"), QStringLiteral("garble")));
    PromptScript prompts;
    // A "200" whose data cannot be read is a server error where the data is read.
    if (!succeeds)
      prompts.expect(TPromptKind::Message, kParseError, ok());
    QCOMPARE(runForm(form, script, req), succeeds);
    QVERIFY2(prompts.done(), qPrintable(prompts.report()));
    // This holds for form C too, although it returns true: success there does not promise an
    // array, so its callers must test JSONArray before reading it.
    QVERIFY(web().JSONArray.is_null());
    if (!logged.isEmpty()) {
      QVERIFY2(s.LogText().contains(logged), qPrintable(s.LogText()));
      QVERIFY(s.LogText().contains(kParseError));
    }
  }

  // A redirect is followed only to the same scheme, host and port; any other fails the
  // request as a transport failure, and the request never reaches the other address.
  void redirects_data() {
    QTest::addColumn<QString>("target"); // "SAME", or what replaces "https://127.0.0.1:PORT"
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("followed");
    QTest::newRow("same server, 307") << "SAME" << 307 << true;
    QTest::newRow("same server, 308") << "SAME" << 308 << true;
    QTest::newRow("another host, 307") << "https://localhost:PORT" << 307 << false;
    QTest::newRow("another host, 302") << "https://localhost:PORT" << 302 << false;
    QTest::newRow("another scheme") << "http://127.0.0.1:PORT" << 307 << false;
    QTest::newRow("another port") << "https://127.0.0.1:OTHER" << 308 << false;
  }
  void redirects() {
    QFETCH(QString, target);
    QFETCH(int, status);
    QFETCH(bool, followed);
    const QUrl base(s.env.url);
    const QString origin = QStringLiteral("https://127.0.0.1:%1").arg(base.port());
    QString to = s.env.url;
    if (target != QLatin1String("SAME"))
      to.replace(origin, QString(target)
                             .replace(QStringLiteral("OTHER"), QString::number(ClosedPort()))
                             .replace(QStringLiteral("PORT"), QString::number(base.port())));
    // Armed for one request only, so that a redirect back to the same server is answered on the
    // second request instead of going round again.
    QVERIFY(redirectFault(to, true, status));
    PromptScript prompts;
    if (!followed)
      prompts.expectButton(kNoAnswer, bClose);
    QCOMPARE(runForm("B", kUsers, actionJson(QStringLiteral("get_permissions_list"))), followed);
    QVERIFY2(prompts.done(), qPrintable(prompts.report()));
    // Two when followed, the redirected request and the one that was answered. One when refused,
    // even for "localhost", where the same server would have seen a second request.
    QCOMPARE(requestCount(), followed ? 2 : 1);
    if (!followed)
      QVERIFY2(s.LogText().contains(QStringLiteral("Redirect :: ")), qPrintable(s.LogText()));
  }

  // One answer may not pass the cap; one that reaches it exactly is taken.
  void answerCap_data() {
    QTest::addColumn<qint64>("size");
    QTest::addColumn<bool>("taken");
    // These two rows fix the comparison: a length equal to the cap is still taken, and one byte
    // more is refused.
    QTest::newRow("at the cap") << qint64(8192) << true;
    QTest::newRow("a byte past it") << qint64(8193) << false;
    QTest::newRow("far past it") << qint64(8 * 1024 * 1024) << false;
  }
  void answerCap() {
    QFETCH(qint64, size);
    QFETCH(bool, taken);
    s.Settings().MaxAnswerBytes = 8192;
    QVERIFY(bigFault(size));
    PromptScript prompts;
    if (!taken)
      prompts.expect(TPromptKind::Message, QStringLiteral("Ошибка выполнения запроса к серверу"),
                     ok());
    // Form C takes data as it comes: the padded answer is a good one.
    QCOMPARE(runForm("C", kLicense, actionJson(QStringLiteral("get_forum_list"))), taken);
    QVERIFY2(prompts.done(), qPrintable(prompts.report()));
    if (!taken)
      QVERIFY2(s.LogText().contains(QStringLiteral("AnswerTooLarge :: ответ сервера больше 8192")),
               qPrintable(s.LogText()));
  }

  // A request sent in the last seconds of the year is answered under the key it went with.
  void dayKeyIsTakenOncePerRequest() {
    // The server's clock is set to the same moment as the client's first reading, so both sides
    // start from the same day.
    QVERIFY(s.control->SetClock(QStringLiteral("2024-12-31 23:59:50")));
    int calls = 0;
    // The first reading falls on 31 December and each later one on 1 January, 30 seconds on. A
    // client that read the clock again to open the answer would derive the new day's key, and the
    // data enciphered under the old one would not open.
    web().Clock = [&calls] {
      ++calls;
      return calls == 1 ? QDateTime(QDate(2024, 12, 31), QTime(23, 59, 50))
                        : QDateTime(QDate(2025, 1, 1), QTime(0, 0, 20));
    };
    PromptScript prompts;
    QVERIFY(runForm("B", kUsers, actionJson(QStringLiteral("get_permissions_list"))));
    QVERIFY2(prompts.done(), qPrintable(prompts.report()));
    // All eight permissions arrived, so the answer was opened with the key the request went out
    // with.
    QCOMPARE(web().JSONArray.size(), size_t(8));
    QCOMPARE(JsonToText(lastRequest(), QStringLiteral("key")), QStringLiteral("day"));
  }

  // ---- one request at a time ----

  void secondRequestIsRefusedWhileOneWaits() {
    // The answer is held for 1200 ms and the other calls are made after 300 ms, which leaves room
    // for both on a slow machine.
    QVERIFY(s.control->Fault(QStringLiteral("get_permissions_list"), QStringLiteral("delay"), {},
                             {}, 1200));
    TMemTable perm;
    MakePermTable(perm);
    bool busySeen = false;
    QString jsSeen;
    // Each result starts at a value other than the refusal expected for it, so a call that was not
    // made cannot pass.
    bool listResult = true, formBResult = true;
    TOperationResult formDResult = rOk;
    int forumResult = 0;
    PApp_List apps;
    TMemTable forum;
    MakeForumTable(forum);
    // Runs nested inside the GetPermissions call below, from the event loop in which the client
    // waits. A second request started by a timer or a window would arrive in the same way.
    During(300, [&] {
      busySeen = web().Busy();
      jsSeen = web().JS;
      listResult = web().GetAppList(L(), false, apps);
      formBResult = web().Exec_Request(L(), actionJson(QStringLiteral("get_forum_list")), kLicense,
                                       false, QString(), nullptr);
      TJSON a;
      formDResult = web().Exec_Request(L(), actionJson(QStringLiteral("x")), kUsers, a);
      forumResult = web().GetForumList(L(), false, forum);
    });
    PromptScript prompts;
    // The empty script also covers the four refused calls: they are turned away without a dialog.
    QVERIFY(web().GetPermissions(L(), false, perm));
    QVERIFY2(prompts.done(), qPrintable(prompts.report()));
    QVERIFY(busySeen);
    QVERIFY(jsSeen.contains(QStringLiteral("get_permissions_list")));
    QVERIFY(!listResult);
    QVERIFY(!formBResult);
    // The refusal takes the form of each call's own result: false from the list and form B,
    // rCancel from form D and -1 from the forum list.
    QCOMPARE(formDResult, rCancel);
    QCOMPARE(forumResult, -1);
    QVERIFY(apps.Items.isEmpty());
    // The first request got its own answer.
    QCOMPARE(perm.RecordCount(), 8);
    QVERIFY(web().JS.contains(QStringLiteral("get_permissions_list")));
    // The refused calls did not reach the server; they left only their four log lines, one for
    // each call.
    QCOMPARE(requestCount(), 1);
    QCOMPARE(s.LogText().count(QStringLiteral("Запрос к серверу отклонен")), 4);
    QVERIFY(!web().Busy());
  }

  void windowsTakeNoInputWhileWaiting() {
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *button = new QPushButton(QStringLiteral("Обновить"), &window);
    auto *edit = new QLineEdit(&window);
    layout->addWidget(button);
    layout->addWidget(edit);
    window.show();
    // The window has to be on screen first, or a missing click could be put down to the window and
    // not to the wait.
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    int clicks = 0;
    connect(button, &QPushButton::clicked, [&clicks] { ++clicks; });

    QVERIFY(s.control->Fault(QStringLiteral("get_permissions_list"), QStringLiteral("delay"), {},
                             {}, 800));
    Qt::CursorShape cursorDuring = Qt::ArrowCursor;
    // Comes 200 ms into an answer held for 800 ms, so the click and the keys fall inside the wait.
    During(200, [&] {
      QTest::mouseClick(button, Qt::LeftButton);
      QTest::keyClicks(edit, QStringLiteral("abc"));
      // overrideCursor() is null when no cursor is set. cursorDuring then stays an arrow, and the
      // comparison below fails.
      if (const QCursor *c = QGuiApplication::overrideCursor())
        cursorDuring = c->shape();
    });
    TMemTable perm;
    MakePermTable(perm);
    PromptScript prompts;
    QVERIFY(web().GetPermissions(L(), false, perm));
    QVERIFY2(prompts.done(), qPrintable(prompts.report()));
    QCOMPARE(clicks, 0);
    QVERIFY(edit->text().isEmpty());
    QCOMPARE(cursorDuring, Qt::WaitCursor);
    // Override cursors form a stack in Qt, so a null here means that the one set for the wait was
    // taken off again.
    QVERIFY(QGuiApplication::overrideCursor() == nullptr);
    // Once the answer is in, the window works again.
    QTest::mouseClick(button, Qt::LeftButton);
    QTest::keyClicks(edit, QStringLiteral("abc"));
    // Exactly one click and one "abc": the input made during the wait was dropped and not held
    // back to be delivered afterwards.
    QCOMPARE(clicks, 1);
    QCOMPARE(edit->text(), QStringLiteral("abc"));
  }

  // ---- the wait window and the request viewer ----

  void waitWindowWhileAnActionWaits() {
    QVERIFY(s.control->Fault(QStringLiteral("get_permissions_list"), QStringLiteral("delay"), {},
                             {}, 600));
    bool shown = false;
    QString text;
    During(200, [&] {
      shown = WaitWin->isVisible();
      text = WaitWin->lblInfo->text();
    });
    TMemTable perm;
    MakePermTable(perm);
    {
      PromptScript prompts;
      QVERIFY(web().GetPermissions(L(), true, perm));
      QVERIFY(shown);
      QCOMPARE(text, QStringLiteral("Получение списка привилегий..."));
      // GetPermissions opens and closes the window itself, unlike the bare form below, after which
      // the caller has to call Stop().
      QVERIFY(!WaitWin->isVisible());
      // A form leaves the window to the caller that asked for it.
      QVERIFY(web().Exec_Request(L(), actionJson(QStringLiteral("get_permissions_list")), kUsers,
                                 true, QStringLiteral("Ждите..."), nullptr));
      QVERIFY(WaitWin->isVisible());
      QCOMPARE(WaitWin->lblInfo->text(), QStringLiteral("Ждите..."));
      WaitWin->Stop();
      QVERIFY2(prompts.done(), qPrintable(prompts.report()));
    }
    // An error dialog is not hidden behind it.
    QVERIFY(s.control->Fault(QStringLiteral("get_permissions_list"), QStringLiteral("result"),
                             QStringLiteral("403"), QStringLiteral("Доступ запрещен")));
    int dialogs = 0;
    bool waitShownAtDialog = true;
    // A hand-made answerer in place of the script, since the state of the wait window has to be
    // read at the moment the dialog is asked for. After the call it would be hidden in any case.
    Prompts::SetAnswerer([&](const TPromptRequest &) {
      ++dialogs;
      waitShownAtDialog = WaitWin->isVisible();
      return ok();
    });
    // The helper ok() is hidden from this line on; the answerer above still means the function, as
    // the variable was not yet declared there.
    const bool ok = web().GetPermissions(L(), true, perm);
    // Removed before the checks, since a failed QVERIFY returns at once and would leave an
    // answerer that refers to locals which no longer exist.
    Prompts::SetAnswerer({});
    QVERIFY(!ok);
    QCOMPARE(dialogs, 1);
    QVERIFY(!waitShownAtDialog);
  }

  void viewerShowsTheExchangeWithoutSecrets() {
    // Opened before the request, so the exchange takes place while the viewer is on screen.
    RequestForm->show();
    QVERIFY(QTest::qWaitForWindowExposed(RequestForm));
    const QString secret = QStringLiteral("Секрет-123");
    PromptScript prompts;
    // An extra PWD member is sent with an ordinary action. The server still answers with the list,
    // so the request is a real one that happens to carry a password.
    QVERIFY(runForm("B", kUsers,
                    actionJson(QStringLiteral("get_permissions_list"), {{"PWD", secret}})));
    QVERIFY2(prompts.done(), qPrintable(prompts.report()));
    const QString request = RequestForm->Request_Memo->toPlainText();
    // The action is looked for as well, so that an empty memo cannot pass for one that hides the
    // password.
    QVERIFY(request.contains(QStringLiteral("get_permissions_list")));
    QVERIFY(!request.contains(secret));
    QVERIFY(RequestForm->Responce_Memo->toPlainText().contains(QStringLiteral("\"result\"")));
    // Form B's data travels enciphered, so this readable text shows that Memo1 holds the opened
    // data.
    QVERIFY(RequestForm->Memo1->toPlainText().contains(QStringLiteral("Работа с расчетами")));
    // Nor does the log hold the request, the keys or the token.
    const QString log = s.LogText();
    QVERIFY(!log.contains(secret));
    QVERIFY(!log.contains(L().KEY_IDENT));
    // The key derived from KEY_IDENT must stay out of the log as much as KEY_IDENT itself, for
    // either would let a reader of the log open the data.
    QVERIFY(!log.contains(web().Get_RC4KEY(L().KEY_IDENT)));
    QVERIFY(!log.contains(s.env.appKey));
    QVERIFY(!log.contains(web().PQ));
  }
};

// The class carries Q_OBJECT and is defined in this source file, so the moc output has to be
// included here, after the class is complete.
TESVAR_TEST_MAIN(tst_Web_Client_Datamodule)
#include "tst_Web_Client_Datamodule.moc"
