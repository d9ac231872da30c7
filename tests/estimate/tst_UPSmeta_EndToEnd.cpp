// labels: db net
// An estimate recalculated end to end against the demo norms collection of our web API server,
// stored in a private MariaDB database the way the replication stores it: objects normed by
// their norm table, by one norm row per unit, by the analog's cost, a user object, an object
// the collection no longer has and one whose collection row changed. Then the statuses, the
// totals and the rows of the editor's tree.

#include "DtaReplicatedRows.h"
#include "WorkBaseFixture.h"
#include "DtaTestSupport.h"
#include "PromptScript.h"
#include "UPSmeta.h"
#include "UWorkAdditional.h"

#include <QSignalSpy>
#include <QtTest>

using namespace DtaTest;

using namespace EstimateTest;

namespace {



// The collection tables the recalculation reads, with the demo rows of each.
const QStringList kCollection = {
    QStringLiteral("zarn_obj"),       QStringLiteral("zarn_norms"),
    QStringLiteral("norms_smr"),      QStringLiteral("cost_indexes"),
    QStringLiteral("diffic_indexes"), QStringLiteral("work_additional"),
    QStringLiteral("work_related")};

// The objects of the estimate, by their place in it.
enum TPlace { pTable, pPerUnit, pCostBased, pUser, pGone, pChanged, pCount };

// A design object of the collection as an estimate stored it: its position, type, version and
// natural indicator.
TPObject *collectionObject(TPSmeta &smeta, const QString &name, int objectId, int type, int recVer,
                           double np, std::array<int, 5> position, double maxK) {
  auto o = std::make_unique<TPObject>(&smeta);
  o->Init();
  o->NAME = name;
  o->OBJECT_ID = objectId;
  o->OBJECT_TYPE = type;
  o->TYPECALC = type;
  o->REC_VER = recVer;
  o->SB = position[0];
  o->CHAPT = position[1];
  o->PART = position[2];
  o->TAB = position[3];
  o->OBJ = position[4];
  o->WBList->BaseData->NP = np;
  o->WBList->CoeffList->MAXVALUE = maxK;
  TPObject *raw = o.get();
  smeta.Add(std::move(o));
  return raw;
}

} // namespace

class tst_UPSmeta_EndToEnd : public QObject {
  Q_OBJECT

  TDtaFixture f;

  // The demo rows of a table as our server publishes them.
  void storeDemoRows(const QString &table) {
    const TJSON demo = f.control->State(QStringLiteral("ref_") + table);
    QVERIFY2(demo.is_array() && !demo.empty(), qPrintable(table));
    QList<TJSON> rows;
    for (const TJSON &r : demo)
      rows << r;
    StoreReplicated(f, table, rows);
  }

private slots:
  void initTestCase() { f.Start(QStringLiteral("tst_UPSmeta_EndToEnd")); }
  void cleanupTestCase() { f.Stop(); }
  void init() {
    f.Enter();
    for (const QString &t : kCollection) {
      f.CreateFromCatalogue(t);
      storeDemoRows(t);
    }
    // No object of the estimate carries a correction factor.
    f.CreateFromCatalogue(QStringLiteral("correction_factors"));
  }
  void cleanup() { f.Leave(); }

  void recalc();
};

void tst_UPSmeta_EndToEnd::recalc() {
  const TDate date = ymd(2024, 3, 1);
  QVERIFY(f.dta->LoadRazIndexes(date));

  TPSmeta smeta;
  TCalculation_List_Rec rec;
  rec.TYP = 1;
  smeta.Init(nullptr, rec);
  POptions &o = *smeta.Options;
  o.DATEPRO = ymd(2024, 1, 1);
  o.COSTDATE = ymd(2024, 1, 1);
  o.DATEB = ymd(2024, 1, 1);
  o.DATEE = ymd(2024, 3, 31);
  o.SSR_DATE = ymd(2024, 1, 1);
  o.COST = 1000.0;
  o.NDS = 20.0;
  o.USN_FLAG = false;
  o.DOG_COEFF_NZT = 1.0;
  o.DOG_COEFF_COST = 1.0;
  TDebugLines lines;
  PromptScript script; // nothing is asked
  smeta.SetDateCalc(date);
  QCOMPARE(smeta.Options->SMR_DATE_BASE.ToString(), QStringLiteral("01.01.2023"));
  QCOMPARE(smeta.MSMR->RecordCount(), 7);

  collectionObject(smeta, QStringLiteral("Общежитие на 150 мест"), 1113, 20010, 1, 150.0,
                   {1, 1, 1, 1, 3}, 1.8);
  collectionObject(smeta, QStringLiteral("Жилой дом 120 м2"), 1121, 20001, 1, 120.0,
                   {1, 1, 1, 2, 1}, 1.5);
  TPObject *costBased = collectionObject(smeta, QStringLiteral("Больница, реконструкция"), 1222,
                                         20010, 1, 300.0, {1, 2, 1, 2, 2}, 2.0);
  costBased->SetConstructionType(vsReconstruction);
  costBased->SMR_SSO = 50000.0;
  costBased->SMR_STO = 10000.0;
  costBased->SMR_DATE_SSO = ymd(2022, 12, 1);
  costBased->SMR_RAZ = QStringLiteral("12,0");
  costBased->SMR_PERCENT_LIMIT = 20.0;
  TPObject *user =
      collectionObject(smeta, QStringLiteral("Навес"), 0, 1000, 0, 10.0, {0, 0, 0, 0, 0}, 2.0);
  user->REC_VER.Clear();
  // The norm the user entered for an object outside the collection.
  user->WBList->BaseData->R.NZT = 25.0;
  user->WBList->BaseData->R.RAZ = QStringLiteral("12,0");
  collectionObject(smeta, QStringLiteral("Склад"), 1124, 20010, 1, 100.0, {1, 1, 2, 4, 1}, 1.5);
  collectionObject(smeta, QStringLiteral("Школа на 500 мест"), 1211, 20010, 1, 500.0,
                   {1, 2, 1, 1, 1}, 1.5);
  QCOMPARE(smeta.ObjectsCount(), int(pCount));

  smeta.Recalc();
  smeta.Calculate();
  QVERIFY2(script.done(), qPrintable(script.report()));

  // The norm each path found.
  const auto nzt = [&smeta](int i) { return shown(smeta.GetObject(i)->WBList->BaseData->R.NZT); };
  // 94,8 + (146,5 - 94,8) / (200 - 100) * (150 - 100)
  QCOMPARE(nzt(pTable), QStringLiteral("120,65"));
  // 0,085 per square metre
  QCOMPARE(nzt(pPerUnit), QStringLiteral("10,2"));
  // The analog's cost of 50000 at 01.12.2022 brought to 01.01.2023 and looked up between the
  // rows of 11800 and 59000, then raised by the limit of 20 %.
  QVERIFY(smeta.GetObject(pCostBased)->SMR_FLAG);
  QCOMPARE(nzt(pCostBased), QStringLiteral("570,91"));
  QCOMPARE(smeta.GetObject(pCostBased)->SMR_NZT.ToString(), nzt(pCostBased));
  // The 2023 edition's table: 252,4 + (389,1 - 252,4) / (600 - 300) * (500 - 300)
  QCOMPARE(nzt(pChanged), QStringLiteral("343,53"));
  TPObject *changed = smeta.GetObject(pChanged);
  QCOMPARE(changed->REC_VER.VALUE, 2);
  QCOMPARE(changed->CATNAME.VALUE, QStringLiteral("Общеобразовательная организация (школа)"));

  // Statuses: the changed object is calculated with a warning, the one gone is deleted.
  QList<int> statuses;
  for (const auto &obj : smeta.List)
    statuses << obj->Get_ST_Status();
  // The user object keeps the norm its user entered; the changed object's warning gives way to
  // the status its norm step reached.
  QCOMPARE(statuses, (QList<int>{90, 90, 90, 90, 1000, 90}));
  QCOMPARE(nzt(pUser), QStringLiteral("25"));
  QVERIFY(smeta.GetObject(pGone)->is_ST_Deleted());
  QCOMPARE(smeta.GetSmetaStatus(), 7);

  // The estimate's totals are those of its calculated objects that are not deleted.
  VDouble total, nztTotal;
  for (const auto &obj : smeta.List)
    if (obj->is_Calculated() && !obj->is_ST_Deleted()) {
      total = total + obj->R.TOTALPRICE;
      nztTotal = nztTotal + obj->R.NZT;
    }
  QCOMPARE(shown(smeta.R.TOTALPRICE), total.ToString());
  QCOMPARE(shown(smeta.R.NZT), nztTotal.ToString());
  // 120,65 x 1,39 x 1013,62 + 10,2 x 1,325 x 1013,62 + 570,91 x 1,52 x 1013,62
  // + 25 x 1,52 x 1013,62 (the user's norm) + 343,53 x 1,52 x 1013,62 (category indexes of
  // 01.03.2024, man-day 1000 x 1,013618)
  QCOMPARE(shown(smeta.R.TOTALPRICE), QStringLiteral("1631084,16"));
  TObjectSummary summary;
  smeta.GetSummary(summary);
  QCOMPARE(shown(summary.TOTALPRICE), shown(smeta.R.TOTALPRICE));
  smeta.GetSummaryO(summary);
  QCOMPARE(shown(summary.NZT), QStringLiteral("1070,29"));

  // The tree: filled in one reset, each object's row at its place with its image and totals.
  TMemTable &ol = *smeta.Table;
  QSignalSpy resets(&ol, &TMemTable::resetDone);
  smeta.Redraw();
  QCOMPARE(resets.count(), 1);
  QVERIFY(!ol.ControlsDisabled());
  QStringList objectRows;
  for (int row = 0; row < ol.RecordCount(); ++row) {
    ol.SetRow(row);
    if (ol.FieldByName(QStringLiteral("CLASS")).AsString() != QLatin1String("O"))
      continue;
    const int num = ol.FieldByName(QStringLiteral("NUM")).AsInteger();
    const TPObject &obj = *smeta.GetObject(num);
    QCOMPARE(ol.FieldByName(QStringLiteral("ID")).AsLargeInt(),
             qint64(obj.GetIDByIndex(QString::number(oiObject))));
    QCOMPARE(ol.FieldByName(QStringLiteral("PARENT_ID")).AsInteger(), 0);
    QCOMPARE(ol.FieldByName(QStringLiteral("STATUS")).AsInteger(), obj.ST_ImageIndex());
    const TField price = ol.FieldByName(QStringLiteral("TOTALPRICE"));
    QCOMPARE(price.IsNull(), obj.R.TOTALPRICE.IsNull() || obj.is_ST_Deleted());
    if (!price.IsNull())
      QCOMPARE(VDouble(price.AsFloat()).ToString(), obj.R.TOTALPRICE.ToString());
    objectRows << QStringLiteral("%1 %2 %3")
                      .arg(num)
                      .arg(ol.FieldByName(QStringLiteral("NAME")).AsString())
                      .arg(ol.FieldByName(QStringLiteral("STATUS")).AsInteger());
  }
  QCOMPARE(objectRows,
           (QStringList{
               QStringLiteral("0 Общежитие на 150 мест 10"),
               QStringLiteral("1 Жилой дом 120 м2 10"),
               QStringLiteral("2 Больница, реконструкция 10"),
               QStringLiteral("3 Навес 10"),
               QStringLiteral("4 Склад 12"),
               QStringLiteral("5 Школа на 500 мест 10"),
           }));
  // Redraw on a handle: the cursor on that object's row.
  const quintptr handle = smeta.GetObject(pChanged)->GetIDByIndex(QString::number(oiObject));
  smeta.Redraw(handle);
  QCOMPARE(ol.FieldByName(QStringLiteral("NAME")).AsString(), QStringLiteral("Школа на 500 мест"));
  // No collection text reaches the log window.
  for (const QString &l : lines.Lines)
    QVERIFY2(!l.contains(QStringLiteral("Общеобразовательная организация")), qPrintable(l));
}

TESVAR_TEST_MAIN(tst_UPSmeta_EndToEnd)
#include "tst_UPSmeta_EndToEnd.moc"
