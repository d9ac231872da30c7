// labels: db net gui
// The client demo's seed against the private servers: the local database prepared as the
// administration module prepares it, this computer registered and activated for the estimator
// (a new computer, and one the organisation registered but never activated), his object,
// calculation and estimate stored; then the estimating client started in the same folder, the
// estimator logged in with the printed password, the object picked and "Открыть смета" opens
// the seeded estimate in the editor. A refused registration stops the seed before anything of
// the estimator is stored.

#include "ClientModule.h"
#include "Form_Calculations.h"
#include "Form_Login.h"
#include "Form_OBL.h"
#include "LocDBTestSupport.h"
#include "MachineIdentity.h"
#include "UDemoSeed.h"
#include "UInterfaceHelpers.h"
#include "UPSmeta.h"

#include <QPointer>
#include <QtTest>

namespace {
void useComputer(const QByteArray &mac) {
  SetMachineIdentity(std::make_unique<TFixedMachineIdentity>(
      TMachineInterface{QStringLiteral("192.168.10.40"), mac}, 0x5EED0001u));
}

// The login dialog answered with the password; Esc when it is asked again.
class TDemoLogin {
public:
  explicit TDemoLogin(const QString &password) : m_password(password) {
    SetModalDriver([this](QDialog *d) {
      auto *login = qobject_cast<TFLogin *>(d);
      if (!login)
        return false;
      ++shown;
      offered = login->MUsers.RecordCount();
      login->edPwd->setText(m_password);
      login->btnLoginClick();
      if (login->isVisible())
        login->reject();
      return true;
    });
  }
  ~TDemoLogin() { SetModalDriver({}); }
  int shown = 0, offered = -1;

private:
  QString m_password;
};

int workplaceCount(WebApiTest::TControl &control) {
  const TJSON all = control.State(QStringLiteral("workplaces"));
  return all.is_array() ? int(all.size()) : -1;
}
} // namespace

class tst_DemoSeed : public QObject {
  Q_OBJECT
  LocDBTest::TLocalDbFixture f;

private slots:
  void initTestCase() { f.Start(QStringLiteral("tst_DemoSeed")); }
  void cleanupTestCase() {
    SetMachineIdentity(nullptr);
    f.Stop();
  }
  // The working folder with the demo's settings and identity; the seed builds its own module.
  void init() {
    f.Enter();
    if (QTest::currentTestFailed())
      return;
    f.ReleaseModule();
    f.dropAll();
  }
  void cleanup() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    f.dropAll();
    f.Leave();
  }

  void seedOpensInTheEditor_data();
  void seedOpensInTheEditor();
  void refusedRegistrationStoresNothing();
};

void tst_DemoSeed::seedOpensInTheEditor_data() {
  QTest::addColumn<QByteArray>("mac");
  QTest::addColumn<int>("addedWorkplaces");
  QTest::addColumn<QString>("workplaceId");
  // A computer the organisation does not know is registered.
  QTest::newRow("new computer") << QByteArray::fromHex("02005E100001") << 1 << QString();
  // The organisation's workplace 2, registered but not activated and allowed to another user,
  // is activated for the estimator alone.
  QTest::newRow("registered, not activated")
      << QByteArray::fromHex("001A2B3C4D02") << 0 << QStringLiteral("2");
}

void tst_DemoSeed::seedOpensInTheEditor() {
  QFETCH(QByteArray, mac);
  QFETCH(int, addedWorkplaces);
  QFETCH(QString, workplaceId);
  useComputer(mac);
  const int workplacesBefore = workplaceCount(*f.control);

  TDemoSeedResult seeded;
  QString seedLog;
  {
    PromptScript script;
    script.expectButton(QStringLiteral("Создание базы данных"), bOk);
    TDemoSeed seed;
    QString why;
    QVERIFY2(seed.Run(seeded, why), qPrintable(why + u'\n' + seed.Log().LOG.join(u'\n')));
    QVERIFY2(script.done(), qPrintable(script.report()));
    // The password never reaches the log.
    seedLog = seed.Log().LOG.join(u'\n');
    QVERIFY(!seedLog.contains(seeded.Password));
  }
  // The demo organisation's first active account of user level.
  QCOMPARE(seeded.UserID, 11);
  QVERIFY(!seeded.Password.isEmpty());
  QCOMPARE(seeded.Objects, 3);
  // Every object finds its norm in the rows the replication stored (enciphered under ID_NORM).
  QVERIFY2(seeded.Calculated == 3, qPrintable(seedLog));

  // The server knows the computer as an active workplace of the estimator alone.
  QCOMPARE(workplaceCount(*f.control), workplacesBefore + addedWorkplaces);
  const TJSON place =
      f.control->Record(QStringLiteral("workplaces"), QString::number(seeded.WorkplaceID));
  QVERIFY(!place.is_null());
  if (!workplaceId.isEmpty())
    QCOMPARE(QString::number(seeded.WorkplaceID), workplaceId);
  QCOMPARE(Json::MemberText(place, QStringLiteral("MAC")).value_or(QString()),
           MachineIdentityText::MAC(mac));
  QCOMPARE(Json::MemberText(place, QStringLiteral("STATE")).value_or(QString()),
           QStringLiteral("1"));
  QCOMPARE(Json::MemberText(place, QStringLiteral("USERS")).value_or(QString()),
           QStringLiteral("[11]"));

  // The client in the same folder: the estimator logs in, picks the object and opens the
  // estimate.
  TDemoLogin login(seeded.Password);
  ClientModule client;
  QVERIFY(client.Init());
  QCOMPARE(login.shown, 1);
  QCOMPARE(login.offered, 1);
  QCOMPARE(App_Options->Act_User.ID, seeded.UserID);
  CalculationsWindow *w = client.mainWindow();
  QVERIFY(w);
  w->show();
  w->ChangeFilter(clfObject, seeded.ObjectID, seeded.ObjectName);
  QVERIFY(w->FocusRow(seeded.EntryID));
  w->UpdateActions();
  QVERIFY(w->Action(CalcListRules::TAction::OpenSmeta)->isEnabled());
  w->Action(CalcListRules::TAction::OpenSmeta)->trigger();
  QPointer<TOBL> editor = w->EditorOf(seeded.EntryID);
  QVERIFY(editor);
  QCOMPARE(editor->SEMode, semEdit);
  QVERIFY(editor->isVisible());
  TPSmeta &smeta = *editor->Smeta;
  QCOMPARE(smeta.ObjectsCount(), 3);
  QStringList names;
  for (int i = 0; i < smeta.ObjectsCount(); ++i)
    names << smeta.GetObject(i)->NAME.ToString();
  QCOMPARE(names, (QStringList{QStringLiteral("Общежитие на 150 мест"),
                               QStringLiteral("Жилой дом 120 м2"),
                               QStringLiteral("Школа на 500 мест")}));
  // The window's row shows the totals stored with the estimate.
  const int row = w->DataSet.FindRow({QStringLiteral("ID")}, {seeded.EntryID});
  QVERIFY(row >= 0);
  QVERIFY(w->DataSet.CellValue(row, w->DataSet.FindFieldIndex(QStringLiteral("T4"))).toDouble() >
          0);
  // Nothing was changed: both close without a question.
  w->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QVERIFY(!editor);
}

void tst_DemoSeed::refusedRegistrationStoresNothing() {
  useComputer(QByteArray::fromHex("02005E100002"));
  const int workplacesBefore = workplaceCount(*f.control);
  QVERIFY(f.control->Fault(QStringLiteral("add_client_workplaces"), QStringLiteral("result"),
                           QStringLiteral("500"), QStringLiteral("Сбой сервера")));
  PromptScript script;
  script.expectButton(QStringLiteral("Создание базы данных"), bOk);
  TDemoSeedResult seeded;
  QString why;
  {
    TDemoSeed seed;
    QVERIFY(!seed.Run(seeded, why));
  }
  QVERIFY2(script.done(), qPrintable(script.report()));
  QCOMPARE(why, QStringLiteral("рабочее место не зарегистрировано"));
  QCOMPARE(workplaceCount(*f.control), workplacesBefore);
  QCOMPARE(seeded.ObjectID, 0);
  QSqlQuery q(f.admin());
  QVERIFY(q.exec(QStringLiteral("SELECT COUNT(*) FROM Tesvar_Local.loc_constr_objects")));
  QVERIFY(q.next());
  QCOMPARE(q.value(0).toInt(), 0);
}

TESVAR_TEST_MAIN(tst_DemoSeed)
#include "tst_DemoSeed.moc"
