#pragma once
// What the template library's tests share: a scratch database on the private MariaDB with the
// `templates` table made from our web API server's catalogue and filled, case by case, by the
// options object's template update from that server (the identity it issued, its certificate
// trusted), and the client data module on it. Copies and user templates are rows the tests add.
//
// Group 1 as the server publishes it: the document nodes (hidden templates) of types 1 and 3 and
// a base template under each, both with the same tag list of six items: type 1's enciphered under
// the organisation's key identifier, type 3's published in clear. A type without a base template
// is a node the tests add (AddNode).
//
//   void initTestCase() { f.Start(QStringLiteral("tst_X")); }
//   void cleanupTestCase() { f.Stop(); }
//   void init() { f.Enter(); }
//   void cleanup() { f.Leave(); }

#include "DtaTestSupport.h"
#include "Form_DownloadProgress.h"
#include "PromptScript.h"
#include "TextFiles.h"
#include "UCiphers.h"
#include "UApp_Options_Updates.h"
#include "UInstallSettings.h"
#include "UPrivilegedUsers.h"
#include "WebApiTestSupport.h"
#include "Web_Client_Datamodule.h"

#include <QFile>

namespace TemplatesTest {

struct TTemplatesFixture : DtaTest::TDtaFixture {
  WebApiTest::TEnv env;
  std::unique_ptr<TWebCLD> web;
  std::unique_ptr<TComponentUpdates> updates;
  // The rows of group 1 by what they are.
  int node1 = 0, base1 = 0, node3 = 0, base3 = 0;

  void Start(const QString &name) {
    const QStringList missing = env.Load();
    QVERIFY2(missing.isEmpty(), qPrintable(QStringLiteral("the web API server is not running "
                                                          "(scripts/test.sh starts it): missing ") +
                                           missing.join(QStringLiteral(", "))));
    DtaTest::TDtaFixture::Start(name);
    if (QTest::currentTestFailed())
      return;
    CreateFromCatalogue(QStringLiteral("templates"));
  }

  // The module as the client builds it on the scratch database, the templates loaded from the
  // server; the current user is not privileged.
  void Enter() {
    QVERIFY(control->Reset());
    QVERIFY(work.enter());
    QVERIFY(QFile::copy(env.identity, PClientIdentity::DefaultFileName()));
    QVERIFY(TextFiles::SaveLines(
        AppSettings::SystemFileName,
        QStringList{InstallSettings::KeyRC4 + QLatin1Char('=') +
                        ScrambleText(kScrambleSettingsVariant, env.appKey),
                    InstallSettings::KeyWebApiURL + QLatin1Char('=') + env.url,
                    InstallSettings::KeyWebApiCAFile + QLatin1Char('=') + env.ca}));
    log = std::make_unique<PLogStrings>(QStringLiteral("tests"), QStringLiteral("tests.log"));
    SetAppLog(log.get());
    options = std::make_unique<PApp_Options>(2, log.get());
    App_Options = options.get();
    QCOMPARE(options->Init(), rOk);
    options->SetLoc_Connection(scratch.db);
    options->Act_User.ID = userId;
    options->User_ID = userId;
    web = std::make_unique<TWebCLD>(options->Install(), options->Session());
    WebCLD = web.get();
    options->WebCLD = web.get();
    SetDownloadProgressMaker(DownloadProgressMaker(options->Install()));
    updates = std::make_unique<TComponentUpdates>(*options);
    options->SetComponentUpdates(updates.get());
    dta = std::make_unique<TDTA>(*options);
    DTA = dta.get();
    SetPrivilegedUserIds({});
    CheckIdInList(userId);

    QVERIFY(Exec(QStringLiteral("DROP TRIGGER IF EXISTS templates_test_fail")));
    QVERIFY(Exec(QStringLiteral("DELETE FROM templates")));
    PromptScript script;
    const TOperationResult loaded = options->TemplateVerValidate();
    QVERIFY2(loaded == rOk, qPrintable(LogText()));
    QVERIFY2(script.done(), qPrintable(script.report() + u'\n' + LogText()));
    node1 = Scalar(QStringLiteral("SELECT ID FROM templates WHERE TYPE = 1 AND DOC_ID IS NULL"))
                .toInt();
    base1 = Scalar(QStringLiteral("SELECT ID FROM templates WHERE TYPE = 1 AND DOC_ID = 0")).toInt();
    node3 = Scalar(QStringLiteral("SELECT ID FROM templates WHERE TYPE = 3 AND DOC_ID IS NULL"))
                .toInt();
    base3 = Scalar(QStringLiteral("SELECT ID FROM templates WHERE TYPE = 3 AND DOC_ID = 0")).toInt();
    QVERIFY(node1 > 0 && base1 > 0 && node3 > 0 && base3 > 0);
    log->LOG.clear();
  }

  void Leave() {
    Exec(QStringLiteral("DROP TRIGGER IF EXISTS templates_test_fail"));
    FreeDownloadProgress();
    SetDownloadProgressMaker({});
    SetPrivilegedUserIds(DefaultPrivilegedUserIds());
    CheckIdInList(0);
    if (options) {
      options->SetComponentUpdates(nullptr);
      options->WebCLD = nullptr;
    }
    updates.reset();
    WebCLD = nullptr;
    web.reset();
    DtaTest::TDtaFixture::Leave();
  }

  void Privileged(bool on) {
    SetPrivilegedUserIds(on ? QList<int>{userId} : QList<int>{});
    CheckIdInList(userId);
  }

  // A user template written directly: its id.
  int AddUserTemplate(int parent, int type, int docId, int srt, const QString &name,
                      const QVariant &blob = QVariant(QMetaType::fromType<QByteArray>()),
                      const QString &group = QStringLiteral("1")) {
    if (!Exec(QStringLiteral("INSERT INTO templates (PARENT_ID, DOC_ID, SRT, NAME, TYPE, GRP, "
                             "`BLOB`, INFO, TAGS) VALUES (?, ?, ?, ?, ?, ?, ?, '', '')"),
              {parent, docId, srt, name, type, group, blob}))
      return 0;
    return Scalar(QStringLiteral("SELECT LAST_INSERT_ID()")).toInt();
  }

  // A document node of a type the server has no template of, in group 1: its id.
  int AddNode(int type, const QString &name) {
    if (!Exec(QStringLiteral("INSERT INTO templates (PARENT_ID, DOC_ID, SRT, NAME, TYPE, GRP, "
                             "INFO, TAGS) VALUES (NULL, NULL, 0, ?, ?, '1', '', '')"),
              {name, type}))
      return 0;
    return Scalar(QStringLiteral("SELECT LAST_INSERT_ID()")).toInt();
  }

  // A trigger that makes every statement of the event on templates fail when the condition on
  // NEW holds ("1" for every row).
  void FailWhen(const char *event, const QString &condition) {
    QVERIFY(Exec(QStringLiteral("DROP TRIGGER IF EXISTS templates_test_fail")));
    QVERIFY(Exec(QStringLiteral("CREATE TRIGGER templates_test_fail BEFORE %1 ON templates FOR "
                                "EACH ROW BEGIN IF %2 THEN SIGNAL SQLSTATE '45000' SET "
                                "MESSAGE_TEXT = 'test failure'; END IF; END")
                     .arg(QLatin1String(event), condition)));
  }

  int Count(const QString &where = QStringLiteral("1 = 1")) {
    return Scalar(QStringLiteral("SELECT COUNT(*) FROM templates WHERE ") + where).toInt();
  }
  QVariant Column(const QString &column, int id) {
    return Scalar(QStringLiteral("SELECT `%1` FROM templates WHERE ID = ?").arg(column), {id});
  }
};

} // namespace TemplatesTest
