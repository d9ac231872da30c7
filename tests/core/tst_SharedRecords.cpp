// labels: unit
#include "TestFixtures.h"
#include "TesvarUtil.h"
#include "Tesvar_Types.h"

#include <QTest>

namespace {
using TestFixtures::dateOf;
} // namespace

// Fixes what the shared records hold after they are cleared or newly made, and the numbers behind
// the shared enumerations. The clearing tests first give the fields values unlike their cleared
// state, then clear the record and compare. Where a clear is meant to be partial, the fields that
// survive are checked too, so moving a field from one group to the other makes a test fail.
class tst_SharedRecords : public QObject {
  Q_OBJECT

private slots:
  void userClear();
  void forCalcClearKeepsInputs();
  void clearObjectSummary();
  void directoryRecNew();
  void namZatrClear();
  void enumerationOrdinals();
};

// Clear is no full reset: the id becomes -1 and LEVEL becomes 1 rather than 0, and three fields
// keep their old contents. Code that reuses a TUser for another person has to set those three
// itself.
void tst_SharedRecords::userClear() {
  TUser u;
  u.ID = 17;
  u.ID_CLIENT = 3;
  u.FIO = QStringLiteral("Иванов");
  u.GROUP_ID = 2;
  u.DOLJN_ID = 4;
  u.PWD = QStringLiteral("secret");
  u.PWD_E = QStringLiteral("enciphered");
  u.PHONE = u.FAX = u.MAIL = QStringLiteral("x");
  u.PERM_Str = QStringLiteral("[3][12]");
  u.LEVEL = 5;
  u.Activ = 1;
  u.PL = 9;
  u.UPD_USER = 8;
  u.DATE_CR = dateOf(2020, 5, 5);
  u.OpResult = rOk;

  // Clear stamps UPD_DATE from the clock, so the exact value is unknown here; it has to lie
  // between the two readings.
  const TDateTime before = TextFormat::now();
  u.Clear();
  const TDateTime after = TextFormat::now();

  QCOMPARE(u.ID, -1);
  QCOMPARE(u.ID_CLIENT, 0);
  QCOMPARE(u.FIO, QString());
  QCOMPARE(u.GROUP_ID, 0);
  // With id 0 goes a ready text and not an empty name. The leading blank belongs to it.
  QCOMPARE(u.GROUP_NAME, QStringLiteral(" - группа не выбрана -"));
  QCOMPARE(u.DOLJN_ID, 0);
  QCOMPARE(u.DOLJN_NAME, QStringLiteral(" - должность не выбрана -"));
  QCOMPARE(u.PWD, QString());
  QCOMPARE(u.PHONE, QString());
  QCOMPARE(u.FAX, QString());
  QCOMPARE(u.MAIL, QString());
  QCOMPARE(u.PERM_Str, QString());
  QCOMPARE(u.LEVEL, 1);
  QCOMPARE(u.Activ, 0);
  QCOMPARE(u.PL, 0);
  QCOMPARE(u.UPD_USER, 0);
  QVERIFY(u.UPD_DATE >= before && u.UPD_DATE <= after);
  // Kept.
  QCOMPARE(u.PWD_E, QStringLiteral("enciphered"));
  QCOMPARE(u.DATE_CR, dateOf(2020, 5, 5));
  QCOMPARE(u.OpResult, rOk);
}

// Clear prepares the record for another calculation with the same inputs. A new field of TForCalc
// belongs in one of the two groups checked here.
void tst_SharedRecords::forCalcClearKeepsInputs() {
  TForCalc c;
  // Every field set.
  for (VDouble *v : {&c.VALUE,
                     &c.NZT,
                     &c.KRAZ,
                     &c.KIND,
                     &c.BASECOST,
                     &c.COSTINDEX,
                     &c.NORMPRICE,
                     &c.NORMPRICESSR,
                     &c.NORMPRICESSRIND,
                     &c.NORMPRICESSROBL,
                     &c.NORMPRICESSROBLIND,
                     &c.PRICESSRUSED,
                     &c.DOGNZT,
                     &c.NZTTOTAL,
                     &c.DOGINDEX,
                     &c.COSTTOTAL,
                     &c.TOTALPRICE,
                     &c.TOTAX,
                     &c.TAXFREE,
                     &c.TAX,
                     &c.TAXSUM,
                     &c.TAXPRICE})
    v->VSet(1.5);
  c.RAZ.VSet(QStringLiteral("12"));
  c.SSRINDFORMULA.VSet(QStringLiteral("a*b"));
  c.FORMULA.VSet(QStringLiteral("x+y"));
  c.PARTNOSSR.VSet(1);
  c.DATEB.VSet(dateOf(2023, 1, 1));
  c.DATEE.VSet(dateOf(2023, 12, 31));
  // Replaces the 1.5 from the loop, so that the surviving rate is told apart from the other
  // inputs.
  c.TAX.VSet(20.0);

  c.Clear();

  // The outputs of the calculation are unset...
  for (const VDouble *v :
       {&c.VALUE, &c.NZT, &c.KRAZ, &c.NORMPRICE, &c.NORMPRICESSR, &c.NORMPRICESSRIND,
        &c.NORMPRICESSROBL, &c.NORMPRICESSROBLIND, &c.PRICESSRUSED, &c.NZTTOTAL, &c.COSTTOTAL,
        &c.TOTALPRICE, &c.TOTAX, &c.TAXSUM, &c.TAXPRICE}) {
    QVERIFY(v->IsNull());
    // An unset value also goes back to 0, so code that reads VALUE without asking IsNull gets 0
    // and not the last result.
    QCOMPARE(v->VALUE, 0.0);
  }
  QVERIFY(c.RAZ.IsNull());
  QVERIFY(c.SSRINDFORMULA.IsNull());
  QVERIFY(c.FORMULA.IsNull());
  QVERIFY(c.PARTNOSSR.IsNull());
  // ...its inputs stay: the period, the kind, base cost and index, the contract figures, the
  // tax-free share and the tax rate.
  QCOMPARE(c.DATEB.ToWinDate(), QStringLiteral("01.01.2023"));
  QVERIFY(!c.DATEB.IsNull());
  QCOMPARE(c.DATEE.ToWinDate(), QStringLiteral("31.12.2023"));
  QVERIFY(!c.DATEE.IsNull());
  for (const VDouble *v : {&c.KIND, &c.BASECOST, &c.COSTINDEX, &c.DOGNZT, &c.DOGINDEX, &c.TAXFREE})
    QCOMPARE(v->ToString(), QStringLiteral("1,5"));
  QCOMPARE(c.TAX.ToString(), QStringLiteral("20"));
}

void tst_SharedRecords::clearObjectSummary() {
  TObjectSummary s;
  // One list serves both loops, so a field that ClearObjectSummary passes over still holds 3 and
  // fails. TAXFREE is cleared here, while TForCalc::Clear keeps it.
  VDouble *all[] = {&s.NZT,   &s.NORMPRICE, &s.NZTTOTAL,  &s.TOTALPRICE,
                    &s.TOTAX, &s.TAXFREE,   &s.TAXSUM,    &s.TAXPRICE,
                    &s.SSR,   &s.SSRIND,    &s.SSR_TOTAX, &s.SSRIND_TOTAX};
  for (VDouble *v : all)
    v->VSet(3);
  ClearObjectSummary(s);
  for (VDouble *v : all)
    QVERIFY(v->IsNull());
}

// New takes only the directory id. The period is preset to 01.07.2014 - 01.01.2100 and the rest is
// empty or zero.
void tst_SharedRecords::directoryRecNew() {
  const TDate before = TextFormat::today();
  const TDirectory_Rec r = TDirectory_Rec::New(5);
  const TDate after = TextFormat::today();
  QCOMPARE(r.Dir_ID, 5);
  QCOMPARE(DateToDMY(r.Date_B), QStringLiteral("01.07.2014"));
  QCOMPARE(DateToDMY(r.Date_E), QStringLiteral("01.01.2100"));
  // Midnight may pass between the readings, so either day is accepted.
  QVERIFY(r.Upd_Date == before || r.Upd_Date == after);
  // 6 is rUndefine: no operation has given a result yet.
  QCOMPARE(int(r.OpResult), 6);
  // One nonzero field is enough to make the sum differ from 0; the failure does not tell which one
  // it was.
  QCOMPARE(r.ID + r.PARENT + r.Typ + r.Val + r.CanEdit + r.Dir_PL + r.Upd_User + r.ID_Client +
               r.Rec_Ver + r.State + r.Vis,
           0);
  QVERIFY(r.Name.isEmpty() && r.S_Name.isEmpty() && r.ValSt.isEmpty() && r.Upd_UsrName.isEmpty() &&
          r.Text.isEmpty());
}

// The period collapses to the current day, with both ends and the update date set to today. Date_B
// is given 1 beforehand to make the change visible.
void tst_SharedRecords::namZatrClear() {
  TNam_Zatr n;
  n.ID = 4;
  n.Nam_Sb = QStringLiteral("x");
  n.FLAG = true;
  n.STATE = 2;
  n.Date_B = 1;
  n.Clear();
  const TDate today = TextFormat::today();
  QCOMPARE(n.ID, 0);
  QVERIFY(n.Nam_Sb.isEmpty());
  QVERIFY(!n.FLAG);
  QCOMPARE(n.STATE, 0);
  QCOMPARE(n.Date_B, today);
  QCOMPARE(n.Date_E, today);
  QCOMPARE(n.Upd_Date, today);
}

// Other parts store and compare these ordinals; the order is the contract.
void tst_SharedRecords::enumerationOrdinals() {
  // Checked by the compiler, so a wider underlying type stops the build and not just the test.
  static_assert(sizeof(TOperationResult) == 1);
  // This enumeration is checked without gaps from 0 to 12, so a new result can only be added after
  // rNo.
  QCOMPARE(int(rOk), 0);
  QCOMPARE(int(rCancel), 1);
  QCOMPARE(int(rNotCreate), 2);
  QCOMPARE(int(rNotUpdate), 3);
  QCOMPARE(int(rNotFound), 4);
  QCOMPARE(int(rError), 5);
  QCOMPARE(int(rUndefine), 6);
  QCOMPARE(int(rNoUpdates), 7);
  QCOMPARE(int(rUpdated), 8);
  QCOMPARE(int(rNoAnswer), 9);
  QCOMPARE(int(rServerError), 10);
  QCOMPARE(int(rNoData), 11);
  QCOMPARE(int(rNo), 12);

  // From here on only some members are checked. An ordinal also counts the members before it, when
  // they are numbered in sequence: one inserted ahead of emNew would move it from 14 to 15.
  QCOMPARE(int(semEdit), 2);
  QCOMPARE(int(emEdit), 2);
  QCOMPARE(int(emGSel), 6);
  QCOMPARE(int(emNorm), 8);
  QCOMPARE(int(emNew), 14);
  QCOMPARE(int(amCopy), 1);
  QCOMPARE(int(ptC_Folder), 2);
  QCOMPARE(int(ptC_Object), 3);
  QCOMPARE(int(pfFTPFolder), 5);
  QCOMPARE(int(ptNone), 6);
  QCOMPARE(int(nb_Comments), 3);

  QCOMPARE(int(itColumn), 3);
  QCOMPARE(int(fmEdit), 1);
  QCOMPARE(int(lvClose), 1);
  QCOMPARE(int(mInfo), 0);
  QCOMPARE(int(mAttention), 3);
  QCOMPARE(int(mBlock), 4);
  QCOMPARE(int(bOk), 0);
  QCOMPARE(int(bNo), 5);
  QCOMPARE(int(bCancel), 7);
  QCOMPARE(int(bNil), 9);
  QCOMPARE(int(vsRepair), 3);
  QCOMPARE(int(vsBinding), 6);
  QCOMPARE(int(st18_1), 3);
  QCOMPARE(int(st18_4), 6);
  QCOMPARE(int(shMain), 3);
  QCOMPARE(int(shSSRTemplate), 7);
}

TESVAR_TEST_GUILESS_MAIN(tst_SharedRecords)
#include "tst_SharedRecords.moc"
