#pragma once
// What the calculation tree's tests share: the client data module's fixture (a scratch database
// on the private MariaDB, the options object with the test client's identity and a current user,
// DTA on it) with calculation_list and the registers it names made from our web API server's
// catalogue, MUsers filled by the test, rows written and read as the tree writes them, and test
// implementations of the windows the tree opens (they record each call and run the callback).
//
//   void initTestCase() { f.Start(QStringLiteral("tst_X")); }
//   void cleanupTestCase() { f.Stop(); }
//   void init() { f.Enter(); }        // module built, the tables empty, users 7 and 3 known
//   void cleanup() { f.Leave(); }

#include "DtaTestSupport.h"
#include "UCalcWindows.h"
#include "UCalculation.h"
#include "UCiphers.h"

#include <QSqlQuery>
#include <QStringList>

namespace CalcTest {

// The tables the tree reads and writes (and those the registers' look-ups read), as the
// catalogue names them.
inline const QStringList &Tables() {
  static const QStringList names = {
      QStringLiteral("calculation_list"), QStringLiteral("loc_constr_objects"),
      QStringLiteral("loc_contracts"), QStringLiteral("loc_customers"),
      QStringLiteral("loc_perfomers")};
  return names;
}

struct TCalcFixture : DtaTest::TDtaFixture {
  // Another user of the organisation.
  int otherId = 3;

  void Start(const QString &name) {
    DtaTest::TDtaFixture::Start(name);
    if (QTest::currentTestFailed())
      return;
    for (const QString &t : Tables()) {
      CreateFromCatalogue(t);
      if (QTest::currentTestFailed())
        return;
    }
  }

  void Enter() {
    DtaTest::TDtaFixture::Enter();
    if (QTest::currentTestFailed())
      return;
    QVERIFY(Exec(QStringLiteral("DROP TRIGGER IF EXISTS calc_test_fail")));
    for (const QString &t : Tables())
      QVERIFY(Exec(QStringLiteral("DELETE FROM `%1`").arg(t)));
    AddUser(userId, QStringLiteral("Иванов И.И."));
    AddUser(otherId, QStringLiteral("Сидоров С.С."));
  }

  void AddUser(int id, const QString &fio) {
    TMemTable &u = dta->MUsers;
    u.Append();
    u.FieldByName(QStringLiteral("ID")).SetAsInteger(id);
    u.FieldByName(QStringLiteral("FIO")).SetAsString(fio);
    u.Post();
  }

  // A column of a row deciphered with the row's id; empty when there is no such row.
  QString Deciphered(const QString &column, int id) {
    const QString c =
        Scalar(QStringLiteral("SELECT `%1` FROM calculation_list WHERE ID = ?").arg(column), {id})
            .toString();
    return RowDecrypt(c, KeyIdent(), id);
  }
  TJSON DecipheredObject(const QString &column, int id) {
    TJSON obj;
    if (!Json::Parse(Deciphered(column, id), obj))
      return TJSON();
    return obj;
  }
  QString Enciphered(const QString &text, int id) { return RowEncrypt(text, KeyIdent(), id); }

  // A row of the tree written directly: the key columns and the three texts enciphered with
  // the row's id (an empty text stays NULL).
  void InsertRow(int id, int pid, int cid, int tid, const QString &name,
                 const QString &text = QString(), const QString &description = QString(),
                 int objectId = 1, int contractId = 2, int customerId = 3) {
    auto enc = [&](const QString &t) {
      return t.isEmpty() ? QVariant() : QVariant(Enciphered(t, id));
    };
    QVERIFY(Exec(QStringLiteral("INSERT INTO calculation_list (ID, SRT, CUSTOMER_ID, CONTRACT_ID, "
                                "OBJECT_ID, PID, CID, TID, NAME, TEXT, DESCRIPTION) VALUES "
                                "(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                 {id, id, customerId, contractId, objectId, pid, cid, tid, enc(name), enc(text),
                  enc(description)}));
  }

  // A NAME text in the tree's key order.
  static QString NameText(const QString &name, int owner, const QString &view, const QString &edit,
                          int inUse = 0, int status = -1) {
    QString t = QStringLiteral(R"({"NAME":"%1","USER_ID":"%2","PERMISS_VIEW":%3,)"
                               R"("PERMISS_EDIT":%4,"INUSE":"%5")")
                    .arg(name)
                    .arg(owner)
                    .arg(view, edit)
                    .arg(inUse);
    if (status >= 0)
      t += QStringLiteral(R"(,"STATUS":"%1")").arg(status);
    return t + u'}';
  }

  // A trigger that makes the inserts or updates of rows with the given TID fail.
  void FailRowsOfKind(const char *event, int tid) {
    QVERIFY(Exec(QStringLiteral("DROP TRIGGER IF EXISTS calc_test_fail")));
    QVERIFY(Exec(QStringLiteral("CREATE TRIGGER calc_test_fail BEFORE %1 ON calculation_list FOR "
                                "EACH ROW BEGIN IF NEW.TID = %2 THEN SIGNAL SQLSTATE '45000' SET "
                                "MESSAGE_TEXT = 'test failure'; END IF; END")
                     .arg(QLatin1String(event))
                     .arg(tid)));
  }

  int Count(const QString &where = QStringLiteral("1 = 1")) {
    return Scalar(QStringLiteral("SELECT COUNT(*) FROM calculation_list WHERE ") + where).toInt();
  }
};

// The windows, recording each call and then running the callback with the item as the real
// window does after saving.
struct TTestWindows : ICalcParWindow, IPermissionWindow, ICalcNotNormWindow, ISmetaParWindow {
  QStringList calls;
  QWidget *lastParent = nullptr;
  std::unique_ptr<TPCalc> copy;

  TTestWindows() {
    SetCalcParWindow(this);
    SetPermissionWindow(this);
    SetCalcNotNormWindow(this);
    SetSmetaParWindow(this);
  }
  ~TTestWindows() override {
    SetCalcParWindow(nullptr);
    SetPermissionWindow(nullptr);
    SetCalcNotNormWindow(nullptr);
    SetSmetaParWindow(nullptr);
  }
  TTestWindows(const TTestWindows &) = delete;
  TTestWindows &operator=(const TTestWindows &) = delete;

  void NewCalc(QWidget *aParent_Form, TPCalc &ACalc, TCalcCallBack CallBack) override {
    record(QStringLiteral("NewCalc"), aParent_Form, ACalc.ID);
    if (CallBack)
      CallBack(&ACalc);
  }
  void EditCalc(QWidget *aParent_Form, TPCalc &ACalc, TCalcCallBack CallBack) override {
    record(QStringLiteral("EditCalc"), aParent_Form, ACalc.ID);
    if (CallBack)
      CallBack(&ACalc);
  }
  void EditPermissions(QWidget *aParent_Form, TPCalcData &AItem, TPermissionsType AType,
                       TCalcDataCallBack CallBack) override {
    record(QStringLiteral("EditPermissions:%1").arg(int(AType)), aParent_Form, AItem.ID);
    if (CallBack)
      CallBack(&AItem);
  }
  void Edit(TPCalc &ACalc) override { record(QStringLiteral("NotNorm"), nullptr, ACalc.ID); }
  // The new entry in the window's own copy of the calculation.
  void AddSmeta(QWidget *aParent_Form, TPCalc &ACalc, TSmetaCallBack CallBack) override {
    record(QStringLiteral("AddSmeta"), aParent_Form, ACalc.ID);
    copy = std::make_unique<TPCalc>();
    copy->CopyFrom(ACalc);
    copy->PLAN->NodeList.push_back(std::make_unique<TPCalcSmeta>(copy->PLAN.get()));
    if (CallBack)
      CallBack(copy->PLAN->NodeList.back().get());
  }
  void EditSmeta(QWidget *aParent_Form, TPCalcSmeta &ASmeta, TSmetaCallBack CallBack) override {
    record(QStringLiteral("EditSmeta"), aParent_Form, ASmeta.ID);
    if (CallBack)
      CallBack(&ASmeta);
  }

private:
  void record(const QString &what, QWidget *parent, int id) {
    calls << QStringLiteral("%1 %2").arg(what).arg(id);
    lastParent = parent;
  }
};

} // namespace CalcTest
