#pragma once
// What the web API client tests share: the server started by scripts/test.sh (read from the
// TESVAR_TEST_* variables of webapi.env), its control requests, and the records the options
// object hands the client (the installation's settings, the session with the identity the server
// issued), made here by hand.

#include "FWebCLDReporter.h"
#include "JsonFacade.h"
#include "MemTable.h"
#include "TestDb.h"
#include "TestEnv.h"
#include "TestWebApiControl.h"
#include "UAppSession.h"
#include "UApp_Options.h"
#include "UClientIdentity.h"
#include "UInstallSettings.h"
#include "ULogStrings.h"
#include "Web_Client_Datamodule.h"

#include <QDir>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProcessEnvironment>
#include <QSqlDatabase>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

namespace WebApiTest {

struct TEnv {
  QString url, ca, control, identity, appKey;

  // The names of the variables that are missing; empty when all are there.
  QStringList Load() {
    QStringList missing;
    url = TestEnv::required("TESVAR_TEST_WEBAPI_URL", &missing);
    ca = TestEnv::required("TESVAR_TEST_WEBAPI_CA", &missing);
    control = TestEnv::required("TESVAR_TEST_WEBAPI_CONTROL", &missing);
    identity = TestEnv::required("TESVAR_TEST_IDENTITY", &missing);
    appKey = TestEnv::required("TESVAR_TEST_APP_KEY", &missing);
    return missing;
  }
};

// A loopback port with nothing listening on it.
inline quint16 ClosedPort() {
  QTcpServer s;
  s.listen(QHostAddress::LocalHost, 0);
  const quint16 port = s.serverPort();
  s.close();
  return port;
}

// What the options object owns and hands the client: settings with the server's address and CA
// (the address given as the settings reader leaves it, ending in the API path), the default
// timeout and answer cap, and an empty session.
struct TRecords {
  TRecords() { Defaults(); }
  void Defaults(const QString &url = QStringLiteral("https://127.0.0.1:1/tesvar_api/v1/"),
                const QString &ca = QString()) {
    install.WebApi = TWebApiSettings();
    install.WebApi.BaseURL = url;
    install.WebApi.CAFile = ca;
    install.WebApi.ForumOperatorID = 1;
  }
  TInstallSettings install;
  TAppSession session;
};

// The records, log and web API client of one test program, in a working folder of its own (the
// log writes its error files there). The client reports through the program's window reporter.
class TClientSetup {
public:
  // Fails (QVERIFY) when the server's variables are missing or its identity does not load.
  void Init() {
    const QStringList missing = env.Load();
    QVERIFY2(missing.isEmpty(), qPrintable(QStringLiteral("the web API server is not running "
                                                          "(scripts/test.sh starts it): missing ") +
                                           missing.join(QStringLiteral(", "))));
    QVERIFY(dir.isValid());
    QVERIFY(QDir::setCurrent(dir.path()));
    log = std::make_unique<PLogStrings>(QStringLiteral("tests"), QStringLiteral("tests.log"));
    SetAppLog(log.get());
    r.install.AppKey = env.appKey;
    QString why;
    QVERIFY2(r.session.Act_Identity->LoadFromFile(env.identity, env.appKey, &why), qPrintable(why));
    client = std::make_unique<TWebCLD>(r.install, r.session);
    client->tLog = log.get();
    client->SetReporter(WebCLDWindowReporter());
    WebCLD = client.get();
    control = std::make_unique<TControl>(env.control);
  }
  // Settings and the logged-in user as a test begins: the server's address and CA, the
  // default timeout and answer cap, the organisation's administrator.
  void Defaults() {
    r.Defaults(env.url, env.ca);
    r.session.Act_User = TUser();
    r.session.Act_User.ID = 10;
    r.session.Act_User.ID_CLIENT = Identity().ID_CLIENT.toInt();
    client->SetReporter(WebCLDWindowReporter());
    client->Clock = nullptr;
    log->LOG.clear();
  }
  void Cleanup() {
    WebCLD = nullptr;
    client.reset();
    SetAppLog(nullptr);
    log.reset();
  }
  const PClientIdentity &Identity() const { return *r.session.Act_Identity; }
  TWebApiSettings &Settings() { return r.install.WebApi; }
  QString LogText() const { return log->LOG.join(u'\n'); }

  TRecords r;
  TEnv env;
  QTemporaryDir dir;
  std::unique_ptr<PLogStrings> log;
  std::unique_ptr<TWebCLD> client;
  std::unique_ptr<TControl> control;
};

// A scratch database of the private MariaDB for one test program, open as connection `name`
// (its administration connection is `name`_admin). With an options object, that object is the
// program's App_Options and hands the client this connection as the local one.
class TScratchDb {
public:
  enum TOptions { NoOptions, WithOptions };

  // Fails (QVERIFY) when the database cannot be made or opened.
  void Init(const QString &name, TOptions options = NoOptions, PLogStrings *log = nullptr) {
    QString error;
    QVERIFY2(m_scratch.Open(name, &error), qPrintable(error));
    db = m_scratch.db;
    if (options == WithOptions) {
      m_options = std::make_unique<PApp_Options>(2, log);
      m_options->SetLoc_Connection(db);
      App_Options = m_options.get();
    }
  }
  void Cleanup() {
    if (m_options) {
      App_Options = nullptr;
      m_options.reset();
    }
    db = QSqlDatabase();
    m_scratch.Close();
  }

  // The options object; null without one.
  PApp_Options *Options() const { return m_options.get(); }

  QSqlDatabase db;

private:
  TestDb::Scratch m_scratch;
  std::unique_ptr<PApp_Options> m_options;
};

// A column of a table, top to bottom.
inline QStringList ColumnTexts(TMemTable &t, const QString &column) {
  QStringList out;
  for (t.First(); !t.Eof(); t.Next())
    out << t.FieldByName(column).AsString();
  return out;
}

// A row a reader must clear before it fills the table.
inline void FillOneRow(TMemTable &t) {
  t.Append();
  t.FieldByName(QStringLiteral("ID")).SetValue(99);
  t.Post();
}

// The layouts the callers give the readers.
inline void MakePermTable(TMemTable &t) {
  t.Close();
  t.ClearFields();
  t.AddField(QStringLiteral("ID"), TFieldType::Integer);
  t.AddField(QStringLiteral("TEXT"), TFieldType::String, 250);
  t.AddField(QStringLiteral("PL"), TFieldType::Integer);
  t.AddField(QStringLiteral("STATUS"), TFieldType::Boolean);
  t.Open();
}

inline void MakeForumTable(TMemTable &t) {
  t.Close();
  t.ClearFields();
  for (const char *name : {"ID", "Parent_ID", "Typ"})
    t.AddField(QString::fromLatin1(name), TFieldType::Integer);
  t.AddField(QStringLiteral("Msg"), TFieldType::Memo);
  t.AddField(QStringLiteral("Msg_Dev"), TFieldType::Memo);
  t.AddField(QStringLiteral("User_ID"), TFieldType::Integer);
  t.AddField(QStringLiteral("User_Name"), TFieldType::String, 250);
  t.AddField(QStringLiteral("Dat"), TFieldType::DateTime);
  t.AddField(QStringLiteral("Dev_ID"), TFieldType::Integer);
  t.AddField(QStringLiteral("Dev_FIO"), TFieldType::String, 250);
  t.AddField(QStringLiteral("Dev_Dat"), TFieldType::DateTime);
  for (const char *name : {"Vis", "ImgIndex", "Status", "SRT"})
    t.AddField(QString::fromLatin1(name), TFieldType::Integer);
  t.AddField(QStringLiteral("rtfMsg"), TFieldType::Memo);
  t.AddField(QStringLiteral("rtfMsg_Dev"), TFieldType::Memo);
  t.Open();
}

} // namespace WebApiTest
