// labels: db net
// The design object: its creation defaults and handles, construction type switching to the
// cost-based norm, totals over its parts, copies, its stored form, the network check and its
// recalculation against the norms collection's rows on a private MariaDB server.

#include "DtaReplicatedRows.h"
#include "DtaTestSupport.h"
#include "PromptScript.h"
#include "UPSmeta.h"
#include "UWorkAdditional.h"
#include "WorkBaseFixture.h"

#include <QSqlQuery>
#include <QtTest>

using namespace DtaTest;
using EstimateTest::keysOf;
using EstimateTest::ymd;

namespace {

// An estimate with one new design object.
struct TEstimate : TWorkBaseFixture {
  // Taken from the base fixture, whose constructor has finished before this initialiser runs.
  TPObject *obj = object;

  // DATECALC and DATEPRO get the same date, so a test that passes dateCalc cannot tell which of
  // the two decides a result. The options are filled before Init, so whatever Init reads from the
  // estimate already sees them.
  explicit TEstimate(int typ = 0, TDate dateCalc = ymd(2024, 3, 1)) : TWorkBaseFixture(typ) {
    POptions &o = Options();
    o.DATECALC = dateCalc;
    o.DATEPRO = dateCalc;
    o.DATEB = ymd(2024, 4, 1);
    o.DATEE = ymd(2024, 6, 30);
    o.COST = 100.0;
    o.NDS = 20.0;
    obj->Init();
  }
};

// A ready work with its sums in place.
void addPriced(TWorkList &list, double total) {
  // The sums are put in by hand in a fixed ratio, man-days being a tenth of the price: a total of
  // 200 carries 20. The work is marked calculated to match. Its period, April to June 2024, is the
  // estimate's own, and totals() relies on that end date.
  TWork *w = list.Append();
  w->Set_ST_Calculated();
  w->R.NZT = total / 10;
  w->R.NORMPRICE = total;
  w->R.NZTTOTAL = total / 10;
  w->R.TOTALPRICE = total;
  w->R.DATEB = ymd(2024, 4, 1);
  w->R.DATEE = ymd(2024, 6, 30);
}

// A collection object row as the server sends it.
TJSON objRecord(int id, int recVer, int type = 20001) {
  // The id also goes into the names and PL, so a row can be recognised by its text. The word
  // "Секретное" in NAME is a marker: recalc() expects it in CATNAME but not in the debug lines.
  // The validity from 2020 to 2099 covers the dates these tests ask for.
  return Record(QStringLiteral(R"({"ID":"%1","OBJ_ID":"%1","PARENT_ID":"0","TYPE":"%3","SB":"5",)"
                               R"("CHAPT":"1","PART":"0","TAB":"0","OBJECT":"%1","Max_K":"1.5",)"
                               R"("NAME":"Секретное имя %1","S_NAME":"О%1","INF":"сведения",)"
                               R"("NAT_INDIC_ID":"3","MEASURE_ID":"4","DOC_ID":"12",)"
                               R"("REC_VER":"%2","STATE":"0","PL":"%1",)"
                               R"("DATE_B":"2020-01-01","DATE_E":"2099-12-31"})")
                    .arg(id)
                    .arg(recVer)
                    .arg(type));
}

// An editor that only records what the estimate asks of it.
struct TRecordingEditor : IEstimateEditor {
  // Holds the calls in the order they came. The two const queries return nothing and leave no
  // trace here, so an empty list means that none of the four actions was asked for.
  QStringList calls;
  void SetModified(bool Value) override { calls << QStringLiteral("SetModified %1").arg(Value); }
  void DoSummary() override { calls << QStringLiteral("DoSummary"); }
  void SaveNodeExp() override { calls << QStringLiteral("SaveNodeExp"); }
  void RestoreNodeExp() override { calls << QStringLiteral("RestoreNodeExp"); }
  QVariant TopVisibleRowID() const override { return {}; }
  QList<TRowState> RowsInDisplayOrder() const override { return {}; }
};

} // namespace

// The slots share one database fixture, started once and entered and left around each test row, so
// rows stored by one case are not meant for the next. Most cases build a TEstimate, plant values
// in the object or its parts, make one call and compare what was changed, cleared or left alone.
class tst_UPObject : public QObject {
  Q_OBJECT

  TDtaFixture f;

private slots:
  void initTestCase() { f.Start(QStringLiteral("tst_UPObject")); }
  void cleanupTestCase() { f.Stop(); }
  void init() {
    f.Enter();
    // QtTest runs init() before each data row, so the tables are created again for every row of a
    // table-driven test.
    for (const QString &t : {QStringLiteral("zarn_obj"), QStringLiteral("zarn_norms"),
                             QStringLiteral("cost_indexes"), QStringLiteral("work_additional"),
                             QStringLiteral("work_related"), QStringLiteral("correction_factors")})
      f.CreateFromCatalogue(t);
    // The index is listed under both spellings of the grade, "8" and "8,0". Assigning the whole
    // list also drops the "3,0" entry that the analog row of recalc() appends.
    f.dta->RazIndexList = {QStringLiteral("8=1,2"), QStringLiteral("8,0=1,2")};
  }
  void cleanup() { f.Leave(); }

  void newObject_data();
  void newObject();
  void handles();
  void setConstructionType_data();
  void setConstructionType();
  void totals_data();
  void totals();
  void copyLeavesResult();
  void jsonWrittenTwice();
  void checkNetwork_data();
  void checkNetwork();
  void recalc_data();
  void recalc();
  void collectionRowReadOnce();
  void applyNDS_data();
  void applyNDS();
};

void tst_UPObject::newObject_data() {
  QTest::addColumn<int>("typ");
  QTest::addColumn<int>("stage");
  QTest::newRow("calculation") << 0 << int(stSingle);
  QTest::newRow("calculation of type 2") << 2 << int(st18_1);
}

void tst_UPObject::newObject() {
  QFETCH(int, typ);
  QFETCH(int, stage);
  TPSmeta smeta;
  // The type has to be set before the object is built: the stage is already compared before Init
  // is called, so it comes from the constructor.
  smeta.CLR.TYP = typ;
  TPObject obj(&smeta);
  // Creation sets the enumerators; Init the defaults of a new object.
  QCOMPARE(int(obj.WBList->STAGE->STAGE), stage);
  QCOMPARE(int(obj.WBList->ConType->CON_TYPE), int(vsConstruction));
  // A new object without any sums already counts as calculated and used. Tests that expect another
  // status must therefore see it set by the call they make.
  QVERIFY(obj.is_Calculated() && obj.is_ST_Used() && !obj.is_ST_Deleted());
  // The three part keys are there from creation, before anything has been generated.
  QCOMPARE(keysOf(obj.JSON), (QStringList{"BASEWORK", "ADDWORK", "RELWORK"}));
  obj.Init();
  const TBaseData &bd = *obj.WBList->BaseData;
  QCOMPARE(int(obj.WBList->ConType->CON_TYPE), int(vsConstruction));
  QCOMPARE(bd.PERCENT.ToString(), QStringLiteral("100"));
  QCOMPARE(bd.NPP.ToString(), QStringLiteral("0"));
  QVERIFY(bd.NP.IsNull());
  QVERIFY(bd.CALCBASEDATA);
  QVERIFY(!obj.SMR_FLAG && !obj.OBJ_CALC);
  QVERIFY(obj.NET_ID.IsNull() && obj.NET_SECTION_ID.IsNull());
  // An unset date is written as empty text, and that text must read back as no date and not as
  // some default day.
  const TJSON &json = obj.JSGenerate();
  QCOMPARE(JsonToText(json, QStringLiteral("SMR_DATE_SSO")), QString());
  VDate back;
  JsonToVDate(json, QStringLiteral("SMR_DATE_SSO"), back);
  QVERIFY(back.IsNull());
}

void tst_UPObject::handles() {
  TEstimate e;
  TPObject &obj = *e.obj;
  // Texts that are no number and numbers without a part of their own both give handle 0, which is
  // why the loop below demands a handle other than 0.
  for (const char *index : {"0", "8", "x", "", "11", "-1"})
    QCOMPARE(obj.GetIDByIndex(QLatin1String(index)), quintptr(0));
  QSet<quintptr> seen;
  for (int i = oiObject; i <= oiRelWork; ++i) {
    // Leaving out oiKB here and in the loop over the copy gives nine handles for an object.
    if (i == oiKB)
      continue;
    const quintptr h = obj.GetIDByIndex(QString::number(i));
    QVERIFY(h != 0);
    seen.insert(h);
  }
  // A copy is a new item: its parts are new nodes of the editor's tree.
  TPObject copy(&e.smeta);
  QVERIFY(copy.CopyFrom(obj));
  for (int i = oiObject; i <= oiRelWork; ++i)
    if (i != oiKB)
      seen.insert(copy.GetIDByIndex(QString::number(i)));
  // Nine handles of the original and nine of the copy. The set drops duplicates, so a single
  // handle shared between the two objects, or between two parts of one, would make the count 17 or
  // less.
  QCOMPARE(seen.size(), 18);
}

void tst_UPObject::setConstructionType_data() {
  QTest::addColumn<int>("type");
  QTest::addColumn<TDate>("date");
  QTest::addColumn<bool>("flagBefore");
  QTest::addColumn<QString>("value");
  QTest::addColumn<bool>("flagAfter");
  QTest::addColumn<bool>("cleared");
  // The first day of the switch: the flag goes up, the repair factor becomes 1 and the old results
  // are cleared.
  QTest::newRow("repair from 06.02.2023")
      << int(vsRepair) << ymd(2023, 2, 6) << false << "1" << true << true;
  // One day earlier the repair factor is still 0,15. A flag that was already up stays up, and the
  // results are not cleared.
  QTest::newRow("repair on 05.02.2023, flag kept")
      << int(vsRepair) << ymd(2023, 2, 5) << true << "0,15" << true << false;
  QTest::newRow("repair on 05.02.2023, no flag")
      << int(vsRepair) << ymd(2023, 2, 5) << false << "0,15" << false << false;
  QTest::newRow("construction never switches")
      << int(vsConstruction) << ymd(2024, 1, 1) << false << "1" << false << false;
  QTest::newRow("binding never switches")
      << int(vsBinding) << ymd(2024, 1, 1) << false << "0,1" << false << false;
}

void tst_UPObject::setConstructionType() {
  QFETCH(int, type);
  QFETCH(TDate, date);
  QFETCH(bool, flagBefore);
  QFETCH(QString, value);
  QFETCH(bool, flagAfter);
  QFETCH(bool, cleared);
  TEstimate e(0, date);
  TPObject &obj = *e.obj;
  // State from an earlier calculation is planted at three levels, base data, base work and object,
  // so that the checks can tell a full clearing from a partial one.
  obj.SMR_FLAG = flagBefore;
  obj.OBJ_CALC = true;
  TWorkBase &wb = *obj.WBList;
  wb.BaseData->R.NZT = 12.5;
  wb.BaseData->R.KIND = 1.05;
  wb.R.TOTALPRICE = 300.0;
  obj.R.TOTALPRICE = 300.0;
  obj.SetConstructionType(TPConstructionType(type));
  QCOMPARE(wb.ConType->VALUE.ToString(), value);
  QCOMPARE(obj.SMR_FLAG, flagAfter);
  // OBJ_CALC falls together with the results; where nothing is cleared it must still be true.
  QCOMPARE(obj.OBJ_CALC, !cleared);
  QCOMPARE(wb.BaseData->R.NZT.IsNull(), cleared);
  QCOMPARE(wb.R.TOTALPRICE.IsNull(), cleared);
  QCOMPARE(obj.R.TOTALPRICE.IsNull(), cleared);
  // Inputs of the price chain stay.
  QCOMPARE(wb.BaseData->R.KIND.ToString(), QStringLiteral("1,05"));
}

void tst_UPObject::totals_data() {
  QTest::addColumn<bool>("normed");
  QTest::addColumn<double>("baseTotal");
  QTest::addColumn<double>("added");
  QTest::addColumn<bool>("usn");
  QTest::addColumn<QStringList>("expected"); // TOTALPRICE, TOTAX, TAXSUM, TAXPRICE, NZT
  // 1000 + 200 = 1200, tax at 20 % is 240, and the price with tax is 1440. Man-days are a tenth of
  // each part: 100 + 20 = 120.
  QTest::newRow("normed base work and a work")
      << true << 1000.0 << 200.0 << false << QStringList{"1200", "1200", "240", "1440", "120"};
  // The base work still holds its 1000, but with CALCBASEDATA off it is not counted: 200, tax 40,
  // together 240.
  QTest::newRow("no base data: the works alone")
      << false << 1000.0 << 200.0 << false << QStringList{"200", "200", "40", "240", "20"};
  // Under the simplified tax the 20 % is a share of the final price and not an addition to the net
  // one: 940 / 0.8 = 1175, of which 235 is tax. Added on top it would be 188.
  QTest::newRow("simplified tax") << true << 940.0 << 0.0 << true
                                  << QStringList{"940", "940", "235", "1175", "94"};
  // A sum of zero ends up unassigned, so it shows as empty text and not as "0".
  QTest::newRow("zero totals unassigned")
      << true << 0.0 << 0.0 << false << QStringList{"", "", "", "", ""};
}

void tst_UPObject::totals() {
  QFETCH(bool, normed);
  QFETCH(double, baseTotal);
  QFETCH(double, added);
  QFETCH(bool, usn);
  QFETCH(QStringList, expected);
  TEstimate e;
  e.smeta.Options->USN_FLAG = usn;
  TPObject &obj = *e.obj;
  TWorkBase &wb = *obj.WBList;
  wb.BaseData->CALCBASEDATA = normed;
  wb.BaseData->Set_ST_Calculated();
  wb.R.TOTALPRICE = baseTotal;
  wb.R.TOTAX = baseTotal;
  wb.R.NZT = baseTotal / 10;
  // May lies inside the works' period of April to June, so the end date tells whether a work was
  // counted: 30 June with one, 31 May without.
  wb.R.DATEB = ymd(2024, 5, 1);
  wb.R.DATEE = ymd(2024, 5, 31);
  // With nothing to add, no work is appended at all, so the list stays empty instead of holding a
  // work priced at zero.
  if (added != 0)
    addPriced(*obj.WAList, added);
  obj.Calculate();
  const TForCalc &R = obj.R;
  QCOMPARE((QStringList{R.TOTALPRICE.ToString(), R.TOTAX.ToString(), R.TAXSUM.ToString(),
                        R.TAXPRICE.ToString(), R.NZT.ToString()}),
           expected);
  QVERIFY(obj.is_Calculated());
  // The remaining sums must be unassigned as well, and the stored form must hold empty text for
  // the total.
  if (expected[0].isEmpty()) {
    for (const VDouble *v : {&R.NORMPRICE, &R.NZTTOTAL, &R.TAXFREE, &R.NORMPRICESSR,
                             &R.NORMPRICESSRIND, &R.NORMPRICESSROBL, &R.NORMPRICESSROBLIND})
      QVERIFY(v->IsNull());
    QCOMPARE(JsonToText(obj.JSGenerate(), QStringLiteral("R-TOTALPRICE")), QString());
  }
  // The period spans the base work and the works.
  QCOMPARE(R.DATEE.VALUE, added != 0 ? ymd(2024, 6, 30) : ymd(2024, 5, 31));
}

// The description, the status and the parts with their contents go into the copy. The id and the
// calculated sums do not, so the copy has no total until it is calculated itself.
void tst_UPObject::copyLeavesResult() {
  TEstimate e;
  TPObject &src = *e.obj;
  src.NAME = QStringLiteral("Котельная");
  src.OBJECT_ID = 77;
  src.SMR_SSO = 1000.0;
  src.SMR_TYPE = smtBetween;
  src.ID = 5;
  src.R.TOTALPRICE = 500.0;
  src.WBList->BaseData->NP = 12.0;
  addPriced(*src.WAList, 100.0);
  // Set after the work is added, so that it is the status the object has when it is copied.
  src.Set_ST_Warning();
  TPObject copy(&e.smeta);
  QVERIFY(copy.CopyFrom(src));
  QCOMPARE(copy.NAME.VALUE, QStringLiteral("Котельная"));
  QCOMPARE(copy.OBJECT_ID.VALUE, 77);
  QCOMPARE(copy.SMR_SSO.ToString(), QStringLiteral("1000"));
  QCOMPARE(int(copy.SMR_TYPE), int(smtBetween));
  QCOMPARE(copy.Get_ST_Status(), ST_WARNING);
  QCOMPARE(copy.WBList->BaseData->NP.ToString(), QStringLiteral("12"));
  QCOMPARE(copy.WAList->Count(), 1);
  QCOMPARE(copy.ID, 0);
  QVERIFY(copy.R.TOTALPRICE.IsNull());
}

void tst_UPObject::jsonWrittenTwice() {
  TEstimate e;
  TPObject &obj = *e.obj;
  obj.NAME = QStringLiteral("Склад");
  obj.SMR_DATE_SSO = ymd(2022, 12, 1);
  obj.SMR_PERCENT = 12.5;
  // A pair the object does not write itself. It is added after the three part keys but is expected
  // in front of them, because generating puts the object's own keys behind the ones it does not
  // know.
  Json::SetPair(obj.JSON, QStringLiteral("LINES"), QStringLiteral("kept"));
  addPriced(*obj.WAList, 100.0);
  // The list's JSON is generated on its own, since composing takes a part's JSON as it stands. A
  // work appended without this step would not be sure to appear in the whole.
  obj.WAList->JSGenerate();
  obj.Calculate();
  // Generating replaces the object's pairs and does not add to them, so a second run gives the
  // same text.
  const QString first = Json::Dump(obj.JSGenerate());
  const QString second = Json::Dump(obj.JSGenerate());
  QCOMPARE(second, first);
  const QStringList keys = keysOf(obj.JSON);
  QCOMPARE(keys.mid(0, 4), (QStringList{"LINES", "BASEWORK", "ADDWORK", "RELWORK"}));
  QCOMPARE(keys[4], QStringLiteral("UID"));
  QCOMPARE(JsonToText(obj.JSON, QStringLiteral("SMR_DATE_SSO")), QStringLiteral("2022-12-01"));
  QCOMPARE(JsonToText(obj.JSON, QStringLiteral("SMR_PERCENT")), QStringLiteral("12,5"));
  QCOMPARE(JsonToText(obj.JSON, QStringLiteral("STATUS")), QStringLiteral("90"));
  // The parts keep their JSON: the object holds stand-ins, and the whole, composed, carries
  // each part's JSON as it stands when composed.
  for (const char *key : {"BASEWORK", "ADDWORK", "RELWORK"})
    QVERIFY2(obj.JSON.at(key).is_null(), key);
  TJSON whole;
  obj.ComposeJSON(whole);
  QCOMPARE(keysOf(whole), keys);
  // Composes the list directly, giving the expected value for the ADDWORK member without going
  // through the object.
  const auto listWhole = [](const TWorkList &list) {
    TJSON w;
    list.ComposeJSON(w);
    return w;
  };
  QCOMPARE(*Json::Member(whole, QStringLiteral("ADDWORK")), listWhole(*obj.WAList));
  QCOMPARE(JsonToText(whole, QStringLiteral("LINES")), QStringLiteral("kept"));
  // A copy by value. The list changes below, yet both this copy and the whole must keep the old
  // ADDWORK until the object is composed again.
  const TJSON before = whole;
  obj.WAList->Append();
  obj.WAList->JSGenerate();
  QCOMPARE(before.at("ADDWORK"), *Json::Member(whole, QStringLiteral("ADDWORK")));
  obj.ComposeJSON(whole);
  QCOMPARE(*Json::Member(whole, QStringLiteral("ADDWORK")), listWhole(*obj.WAList));
  // The priced work and the empty one appended after the first composing.
  QCOMPARE(whole.at("ADDWORK").at("LINES").size(), std::size_t(2));
  QVERIFY(whole != before);
  QCOMPARE(obj.ToScreen(), Json::Dump(whole));
}

void tst_UPObject::checkNetwork_data() {
  QTest::addColumn<int>("type");
  QTest::addColumn<bool>("sectionKept");
  QTest::addColumn<bool>("result");
  QTest::newRow("network object, its section there") << 120 << true << false;
  // A result of true means that the link was found broken and has been dropped.
  QTest::newRow("network object, section gone") << 120 << false << true;
  // 1120 has 1 as its hundreds digit but is no network type, so the missing section does not
  // matter and nothing is cleared.
  QTest::newRow("not a network object") << 1120 << false << false;
}

void tst_UPObject::checkNetwork() {
  QFETCH(int, type);
  QFETCH(bool, sectionKept);
  QFETCH(bool, result);
  TEstimate e;
  TNet *net = e.smeta.Networks->Append();
  net->LENGTH = 100.0;
  TNetSection *kept = net->Append(25.5);
  TNetSection *other = net->Append(30.0);
  TPObject &obj = *e.obj;
  obj.OBJECT_TYPE = type;
  obj.NET_ID = net->ID;
  // The broken link uses an id five above that of the section appended last, which neither section
  // of this network has.
  obj.NET_SECTION_ID = sectionKept ? kept->ID : VInteger(other->ID.VALUE + 5);
  TBaseData &bd = *obj.WBList->BaseData;
  // What was derived from the section goes with the link: the indicator, the grade and the
  // man-days must be cleared with it and otherwise be left as planted here.
  bd.NP = 25.5;
  bd.R.RAZ = QStringLiteral("8");
  bd.R.NZT = 40.0;
  QCOMPARE(obj.CheckNetwork(), result);
  QCOMPARE(obj.NET_ID.IsNull(), result);
  QCOMPARE(obj.NET_SECTION_ID.IsNull(), result);
  QCOMPARE(bd.NP.IsNull(), result);
  QCOMPARE(bd.R.RAZ.IsNull(), result);
  QCOMPARE(bd.R.NZT.IsNull(), result);
}

// The object holds version 1, so a row version of 1 means unchanged and 2 changed. status is what
// the object reports after the call, and stored is the number written to its JSON. They differ for
// a deleted object: 1000 is written as 1010, which adds the 10 of an uncalculated one.
void tst_UPObject::recalc_data() {
  QTest::addColumn<int>("rowVersion"); // 0: no row
  QTest::addColumn<bool>("costBased");
  QTest::addColumn<bool>("normed");
  QTest::addColumn<bool>("editor");
  QTest::addColumn<int>("status");
  QTest::addColumn<QString>("stored");
  QTest::addColumn<bool>("analog"); // the analog's cost, its index and the works' norms in place
  QTest::newRow("object gone") << 0 << false << true << false << 1000 << "1010" << false;
  QTest::newRow("object gone, editor") << 0 << false << true << true << 1000 << "1010" << false;
  QTest::newRow("unchanged") << 1 << false << true << false << 90 << "90" << false;
  QTest::newRow("unchanged, editor") << 1 << false << true << true << 90 << "90" << false;
  QTest::newRow("changed, normed by its table")
      << 2 << false << true << false << 90 << "90" << false;
  // The cost-based norm step does not calculate the object, so the collection check's 80 is the
  // lower status and stays.
  QTest::newRow("changed, cost-based") << 2 << true << true << false << 80 << "80" << true;
  // The analog's data is missing, so the cost-based norm is not found and the object stays
  // uncalculated instead of keeping the collection check's 80.
  QTest::newRow("changed, cost-based, no norm")
      << 2 << true << true << false << 10 << "10" << false;
  // The row is unchanged, so the 10 comes from the missing norm alone.
  QTest::newRow("no norm") << 1 << false << false << false << 10 << "10" << false;
}

void tst_UPObject::recalc() {
  QFETCH(int, rowVersion);
  QFETCH(bool, costBased);
  QFETCH(bool, normed);
  QFETCH(bool, editor);
  QFETCH(int, status);
  QFETCH(QString, stored);
  QFETCH(bool, analog);
  if (rowVersion > 0)
    StoreReplicated(f, QStringLiteral("zarn_obj"), {objRecord(41, rowVersion)});
  // One norm row per unit of the natural indicator: 2 units of 5 give the norm 10.
  if (normed && !costBased)
    StoreReplicated(f, QStringLiteral("zarn_norms"),
                    {Record(R"({"ID":"7","ID_NORM":"7","OBJECT_ID":"41","SRT":"1",)"
                            R"("DATE_B":"2020-01-01","DATE_E":"2099-12-31","NORM_IDNT":"Н1",)"
                            R"("NAT_IND_VAL":"1","IND_DIF":"8","NZT":"5"})")});
  QVERIFY(!QTest::currentTestFailed());
  TEstimate e;
  TRecordingEditor recorder;
  // The editor rows expect the same statuses as their twins without one; the recorder shows
  // whether the recalculation calls back into the editor.
  if (editor)
    e.smeta.fOBL = &recorder;
  TPObject &obj = *e.obj;
  obj.OBJECT_ID = 41;
  obj.OBJECT_TYPE = 20001;
  obj.NAME = QStringLiteral("Объект");
  // This is the version compared with the stored row's REC_VER.
  obj.REC_VER = 1;
  obj.TYPECALC = 0;
  obj.SMR_FLAG = costBased;
  obj.WBList->CoeffList->MAXVALUE = 2.0;
  TBaseData &bd = *obj.WBList->BaseData;
  bd.R.RAZ = QStringLiteral("8");
  bd.R.KIND = 1.0;
  if (normed) {
    // Equal to what the norm row gives for NP 2 (2 x 5), so a recalculation by the table confirms
    // the value instead of moving it.
    bd.R.NZT = 10.0;
    bd.NP = 2.0;
  }
  if (analog) {
    // December 2022 at 100 % (index type 11 from 06.02.2023); works of cost 1000 and 2000
    // with norms 10 and 20: an analog of 1500 at a factor of 1,15 gives 17,25.
    StoreCostIndexes(f, {QStringLiteral("11 2022-12 100")});
    // Matches SMR_RAZ below, which is written "3,0" as well.
    f.dta->RazIndexList << QStringLiteral("3,0=1");
    e.smeta.Options->SMR_DATE_BASE = ymd(2023, 1, 1);
    TMemTable &msmr = *e.smeta.MSMR;
    // Each pair becomes one row of the in-memory table: Append opens it, the two fields are set,
    // and Post completes it. The cost of 1500 lies halfway between the two, hence a norm of 15
    // before the factor.
    for (const auto &[cost, norm] : {std::pair{1000.0, 10.0}, std::pair{2000.0, 20.0}}) {
      msmr.Append();
      msmr.FieldByName(QStringLiteral("RCOST")).SetAsFloat(cost);
      msmr.FieldByName(QStringLiteral("RNZT")).SetAsFloat(norm);
      msmr.Post();
    }
    obj.SMR_DATE_SSO = ymd(2022, 12, 1);
    obj.SMR_RAZ = QStringLiteral("3,0");
    obj.SMR_PERCENT_LIMIT = 15.0;
    obj.SMR_SSO = 1500.0;
  }
  addPriced(*obj.WAList, 100.0);
  // The object enters the recalculation with its totals in place, as a stored one would, so the
  // status checked below results from Recalc.
  obj.Calculate();
  TDebugLines lines;
  PromptScript script; // nothing is asked
  // The count is taken right before and right after the call, so the statements that set up the
  // data do not enter the difference.
  const int before = SessionSelects(f.scratch.db);
  obj.Recalc(ymd(2024, 3, 1));
  const int statements = SessionSelects(f.scratch.db) - before;
  QVERIFY2(script.done(), qPrintable(script.report()));
  QCOMPARE(obj.Get_ST_Status(), status);
  QCOMPARE(JsonToText(obj.JSGenerate(), QStringLiteral("STATUS")), stored);
  // Read back: an object gone stays deleted and uncalculated.
  TPObject back(&e.smeta);
  // Reads the STATUS that the JSGenerate two lines above has just written, so that call has to
  // come first.
  back.ST_Parse(JsonToInt(obj.JSON, QStringLiteral("STATUS")));
  QCOMPARE(back.is_ST_Deleted(), rowVersion == 0);
  QCOMPARE(obj.WBList->is_ST_Deleted(), rowVersion == 0);
  if (rowVersion == 2) {
    QCOMPARE(obj.REC_VER.VALUE, 2);
    // TYPECALC took the row's TYPE in the check; the norm step then says how it found the norm.
    QCOMPARE(obj.TYPECALC, costBased ? 4 : 0);
    QCOMPARE(obj.CATNAME.VALUE, QStringLiteral("Секретное имя 41"));
    // OBJECT_FROM is filled from the row's DOC_ID, which objRecord sets to 12.
    QCOMPARE(obj.OBJECT_FROM.VALUE, QStringLiteral("12"));
  }
  if (analog) {
    QCOMPARE(obj.SMR_NZT.ToString(), QStringLiteral("17,25"));
    QCOMPARE(bd.R.NZT.ToString(), QStringLiteral("17,25"));
  }
  if (!normed) {
    // Without a norm the base data has status 5, and the base work above it does not count as
    // calculated.
    QCOMPARE(bd.Get_ST_Status(), 5);
    QVERIFY(!obj.WBList->is_Calculated());
  }
  QVERIFY2(statements > 0, qPrintable(QString::number(statements)));
  // The name read from the collection may go into the object's fields but not into the debug
  // output.
  QVERIFY(!lines.Lines.join(u'\n').contains(QStringLiteral("Секретное")));
  // The object's recalculation changes nothing the editor shows by itself.
  QCOMPARE(recorder.calls, QStringList());
}

// The version check that follows the existence check on the same date takes the row that one
// read; on another date, or alone, it reads the row itself.
void tst_UPObject::collectionRowReadOnce() {
  StoreReplicated(f, QStringLiteral("zarn_obj"), {objRecord(41, 1)});
  QVERIFY(!QTest::currentTestFailed());
  TEstimate e;
  TPObject &obj = *e.obj;
  obj.OBJECT_ID = 41;
  obj.REC_VER = 1;
  QVERIFY(obj.Exist(ymd(2024, 3, 1)));
  int before = SessionSelects(f.scratch.db);
  QVERIFY(!obj.isChangeDescription(ymd(2024, 3, 1)));
  // The row is taken from the preceding Exist. The zero also shows that reading the counter does
  // not count itself.
  QCOMPARE(SessionSelects(f.scratch.db) - before, 0);
  before = SessionSelects(f.scratch.db);
  // The same question on the same date now costs a select: the kept row serves one check and is
  // then used up.
  QVERIFY(!obj.isChangeDescription(ymd(2024, 3, 1)));
  QVERIFY(SessionSelects(f.scratch.db) - before > 0);
  QVERIFY(obj.Exist(ymd(2024, 3, 1)));
  before = SessionSelects(f.scratch.db);
  // The object's version is above the row's 1 and still counts as changed, so the versions are
  // compared for difference and not for age. The object then takes over the row's version.
  obj.REC_VER = 3;
  // The Exist just made was for 1 March, so its row must not serve a check for 2 March.
  QVERIFY(obj.isChangeDescription(ymd(2024, 3, 2)));
  QVERIFY(SessionSelects(f.scratch.db) - before > 0);
  QCOMPARE(obj.REC_VER.VALUE, 1);
}

// The bodies of applyNDS_data and applyNDS follow below; the class already declares them as slots,
// so they run with the rest.
TESVAR_TEST_MAIN(tst_UPObject)
#include "tst_UPObject.moc"

// A new tax rate reprices every work at the estimate's rate; a work's own tax-free share (the
// user's "Льгота по НДС") is not the rate and stays.
void tst_UPObject::applyNDS_data() {
  QTest::addColumn<bool>("usn");
  QTest::addColumn<double>("rate");
  QTest::addColumn<QStringList>("work"); // TAXFREE, TOTAX, TAXSUM, TAXPRICE
  // Ten man-days at 100 make 1000. The tax-free share of 30 % is 300, so 700 is taxed: 10 % gives
  // 70, and the price becomes 1070.
  QTest::newRow("VAT 10") << false << 10.0 << QStringList{"300", "700", "70", "1070"};
  // The taxed part is still split off, but the zero tax is unassigned, shown as "-", and the price
  // stays at 1000.
  QTest::newRow("VAT 0") << false << 0.0 << QStringList{"300", "700", "-", "1000"};
  // The simplified tax ignores the tax-free share and is again a share of the final price: 1000 /
  // 0.94 = 1063,83, of which 63,83 is tax.
  QTest::newRow("simplified 6") << true << 6.0 << QStringList{"-", "1000", "63,83", "1063,83"};
}

void tst_UPObject::applyNDS() {
  QFETCH(bool, usn);
  QFETCH(double, rate);
  QFETCH(QStringList, work);
  TEstimate e;
  TPObject &obj = *e.obj;
  TWork &w = *obj.WAList->Append();
  w.Set_ST_Calculated();
  w.R.NZT = 10.0;
  w.R.RAZ = QStringLiteral("8");
  // With the factors at 1 the price depends on the man-days and the day cost alone, which keeps
  // the expected sums easy to check.
  w.R.KRAZ = 1.0;
  w.R.KIND = 1.0;
  w.R.DOGNZT = 1.0;
  w.R.DOGINDEX = 1.0;
  w.R.TAX = 30.0;
  w.R.DATEB = ymd(2024, 4, 1);
  w.R.DATEE = ymd(2024, 6, 30);
  // The work has no sums yet, so this first call also has to price it; the second then shows the
  // move from one rate to another.
  obj.ApplyNDS(20.0);
  QCOMPARE(w.R.TAXSUM.ToString(), QStringLiteral("140")); // 20 % of 700 before the change
  // The options are changed before the call, so the rate passed in and the one the estimate holds
  // agree.
  e.smeta.Options->NDS = rate;
  e.smeta.Options->USN_FLAG = usn;
  obj.ApplyNDS(rate);
  // Keeps an unassigned sum apart from an assigned zero in the comparison.
  const auto shown = [](const VDouble &v) { return v.ASSIGN ? v.ToString() : QStringLiteral("-"); };
  QCOMPARE(w.R.TAX.ToString(), QStringLiteral("30"));
  QCOMPARE(
      (QStringList{shown(w.R.TAXFREE), shown(w.R.TOTAX), shown(w.R.TAXSUM), shown(w.R.TAXPRICE)}),
      work);
  // The object's own total is refreshed by the same call; with a single work and no base norm it
  // equals that work's tax.
  QCOMPARE(shown(obj.R.TAXSUM), work[2]);
}
