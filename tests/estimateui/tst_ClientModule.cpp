// labels: db net gui
// The estimating client's start-up through its one owner, as its program body builds it: the
// settings files and identity of the working folder, the local database the administration
// module prepared, the login by workplace against our web API server (this computer a demo
// workplace, a wrong password and then the right one), the users list, the calculations
// window and the template library's tags window; a cancelled login ends the program with its
// log in the error file; closing the window saves the log and the settings.

#include "ClientModule.h"
#include "Datamodule.h"
#include "FTags.h"
#include "FTemplates.h"
#include "Form_Calculations.h"
#include "Form_Login.h"
#include "LocDBTestSupport.h"
#include "MachineIdentity.h"
#include "UCalcWindows.h"
#include "UCiphers.h"
#include "UInterfaceHelpers.h"

#include <QLineEdit>
#include <QtTest>

namespace {
// The demo organisation's workplace of its chief engineer, account 11.
void useDemoWorkplace() {
  SetMachineIdentity(std::make_unique<TFixedMachineIdentity>(
      TMachineInterface{QStringLiteral("192.168.10.1"), QByteArray::fromHex("001A2B3C4D01")},
      0x1A2B3C4Du));
}

// Works the login dialog: each entry typed in turn, or Esc when there is none left.
class TLoginRun {
public:
  explicit TLoginRun(QStringList entries) : m_entries(std::move(entries)) {
    SetModalDriver([this](QDialog *d) {
      auto *login = qobject_cast<TFLogin *>(d);
      if (!login)
        return false;
      ++shown;
      while (!m_entries.isEmpty() && login->isVisible()) {
        login->edPwd->setText(m_entries.takeFirst());
        login->btnLoginClick();
      }
      if (login->isVisible())
        login->reject();
      return true;
    });
  }
  ~TLoginRun() { SetModalDriver({}); }
  int shown = 0;

private:
  QStringList m_entries;
};
} // namespace

class tst_ClientModule : public QObject {
  Q_OBJECT
  LocDBTest::TLocalDbFixture f;
  QString m_pwd;

private slots:
  void initTestCase() {
    f.Start(QStringLiteral("tst_ClientModule"));
    if (QTest::currentTestFailed())
      return;
    useDemoWorkplace();
  }
  void cleanupTestCase() {
    SetMachineIdentity(nullptr);
    f.Stop();
  }
  // The administration module's database ready, its own objects gone again before the client
  // is built in the same folder.
  void init() {
    f.Enter();
    if (QTest::currentTestFailed())
      return;
    f.createDatabase();
    const TJSON stored = f.control->Record(QStringLiteral("users"), QStringLiteral("11"));
    m_pwd = RC4DecryptText(Json::MemberText(stored, QStringLiteral("PWD")).value_or(QString()),
                           f.options->Act_Identity->F_KEY_IDENT);
    QVERIFY(!m_pwd.isEmpty());
    f.ReleaseModule();
  }
  void cleanup() {
    f.dropAll();
    f.Leave();
  }

  void loginThenCalculationsWindow();
  void cancelledLoginEndsWithItsLog();
};

void tst_ClientModule::loginThenCalculationsWindow() {
  PromptScript script;
  script.expectButton(QStringLiteral("Неверно указан пароль"), bOk);
  {
    TLoginRun run({QStringLiteral("не тот"), m_pwd});
    ClientModule client;
    QVERIFY(client.Init());
    QCOMPARE(run.shown, 1);
    QVERIFY2(script.done(), qPrintable(script.report()));
    QCOMPARE(App_Options->App_Type, 1);
    QVERIFY(App_Options->OptionsFile.endsWith(QStringLiteral("/Tesvar_Client.ini")));
    QCOMPARE(App_Options->Act_User.ID, 11);
    QVERIFY(DTA && DTA->MUsers.RecordCount() > 0);
    QVERIFY(!DTA->MUsers.FindField(QStringLiteral("PWD")).IsValid());
    CalculationsWindow *w = client.mainWindow();
    QVERIFY(w);
    w->show();
    // The window works on the module's database.
    TLoc_ConstrObjects_Rec o;
    o.NAME = QStringLiteral("Объект клиента");
    o.PERMISS_VIEW = o.PERMISS_EDIT = QStringLiteral("[11]");
    QVERIFY(DTA->Loc_ConstrObjects_Rec_Insert(o));
    w->ChangeFilter(clfObject, o.ID, o.NAME);
    QVERIFY(w->Action(CalcListRules::TAction::NewCalc)->isEnabled() ==
            (CalcParWindow() != nullptr));
    // The template library's tags action opens the tags window the client registered.
    f.adminExec(QStringLiteral(
        "INSERT INTO tesvar_local.templates (ID, PARENT_ID, DOC_ID, SRT, NAME, TYPE, GRP, INFO, "
        "TAGS) VALUES (900001, NULL, NULL, 0, 'Узел', 1, '1', '', ''), (900002, 900001, 1, 1, "
        "'Шаблон пользователя', 1, '1', '', '')"));
    {
      TTemplates library;
      library.Init(QString());
      QVERIFY(library.LoadTemplates(1));
      QVERIFY(library.FocusID(900002));
      QVERIFY(library.acEditTag->isEnabled());
      library.acEditTag->trigger();
      QVERIFY(qobject_cast<TFormTags *>(library.FormTags.data()));
      QVERIFY(library.close());
      QVERIFY(!library.FormTags);
    }
    w->close();
  }
  QVERIFY(QFile::exists(ClientModule::LogFile));
  QVERIFY(QFile::exists(QStringLiteral("Tesvar_Client.ini")));
  QVERIFY(!QFile::exists(ClientModule::ErrorLogFile));
}

void tst_ClientModule::cancelledLoginEndsWithItsLog() {
  TLoginRun run({});
  ClientModule client;
  QVERIFY(!client.Init());
  QCOMPARE(run.shown, 1);
  QVERIFY(!client.mainWindow());
  QVERIFY(QFile::exists(ClientModule::ErrorLogFile));
  QVERIFY(!QFile::exists(ClientModule::LogFile));
}

TESVAR_TEST_MAIN(tst_ClientModule)
#include "tst_ClientModule.moc"
