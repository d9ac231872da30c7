// labels: db net
// The base work of a design object and its base data: the volume coefficient, the base data's
// tax-free share and its failures, the whole chain of a base work (coefficients, stage, type,
// sections, tax, summary-estimate prices) on a worked example, the period reset against
// published cost indexes in a scratch database, the stored JSON, copies and status marks.

#include "DtaReplicatedRows.h"
#include "PromptScript.h"
#include "UWorkAdditional.h"
#include "WorkBaseFixture.h"

using namespace DtaTest;
using EstimateTest::keysOf;
using EstimateTest::ymd;

namespace {

// The 15-digit text of a value, or "" when unassigned: results are compared by it.
QString text(const VDouble &v) {
  return v.ToString();
}

// A published monthly cost index, valid for every calculation date of the tests.
TJSON costIndexRow(int id, int type, const QString &month, const QString &value) {
  return Record(QStringLiteral(R"({"ID":"%1","TYPE":"%2","SRT":"%1","MY":"%3-01",)"
                               R"("DATE_B":"2020-01-01","DATE_E":"2099-12-31",)"
                               R"("MONTH":"%4","YEAR":"%5","Value_Index":"%6",)"
                               R"("Doc_ID":"1","Rec_Ver":"1"})")
                    .arg(id)
                    .arg(type)
                    .arg(month, month.mid(5), month.left(4), value));
}

// One estimate with one design object whose base work prices 100 man-days of category 5
// (inter-category index 1,2) at a man-day cost of 50 and a cost index of 1,005; no
// coefficient, stage or type changes the norm until a case adds them.
struct TBaseWorkEstimate : TWorkBaseFixture {
  TWorkBase *wb = &WorkBase();

  TBaseWorkEstimate() {
    POptions &o = options();
    o.DATECALC = ymd(2024, 6, 1);
    o.DATEPRO = ymd(2024, 1, 1);
    o.COSTDATE = ymd(2024, 3, 1);
    o.DATEB = ymd(2024, 3, 1);
    o.DATEE = ymd(2024, 3, 31);
    o.SSR_DATE = ymd(2024, 1, 1);
    o.COST = 50.0;
    o.NDS = 20.0;
    o.USN_FLAG = false;
    o.SSR_COSTINDEX = 40.0;
    TBaseData &bd = *wb->BaseData;
    bd.R.NZT = 100.0;
    bd.R.RAZ = QStringLiteral("5");
    bd.R.KIND = 1.005;
    bd.R.DATEB = ymd(2024, 3, 1);
    bd.R.DATEE = ymd(2024, 3, 31);
    bd.NP = 100.0;
    wb->CoeffList->MAXVALUE = 2.0;
    wb->STAGE->SetStage(stSingle);
    wb->ConType->SetConstructionType(vsConstruction);
  }
  POptions &options() { return Options(); }
  TBaseData &bd() { return BaseData(); }

  TCoeff *addCoeff(double weight, double value) {
    TCoeff *c = wb->CoeffList->Append();
    c->Set_ST_Non_Calculated();
    c->USE = true;
    c->WEIGHT = weight;
    c->VALUE = value;
    return c;
  }
  TSection *addSection(double base, double weight, bool used) {
    TSection *s = wb->Sections->Append();
    s->SC_BASE = base;
    s->SC_WEIGHT = weight;
    s->SC_USE = used;
    return s;
  }
  // What the object dialog does before the base work is calculated.
  void prepareCoeffs() {
    wb->CoeffList->CalculateEveryCoeff();
    wb->CoeffList->CalcTotalCoeff();
  }
};

} // namespace

class tst_UWorkAdditional_BaseWork : public QObject {
  Q_OBJECT

  TDtaFixture f;

private slots:
  void initTestCase() { f.Start(QStringLiteral("tst_UWorkAdditional_BaseWork")); }
  void cleanupTestCase() { f.Stop(); }
  void init() {
    f.Enter();
    f.CreateFromCatalogue(QStringLiteral("cost_indexes"));
    f.dta->RazIndexList = QStringList{QStringLiteral("5=1,2"), QStringLiteral("6=1,35")};
  }
  void cleanup() { f.Leave(); }

  // The volume coefficient of collection part 18: 6,33 / root of NP (at most 8) before
  // 01.04.2020, a table of NP steps from then; other parts and NP from 40000 on: 1, inactive.
  void kobTest_data() {
    QTest::addColumn<int>("sb");
    QTest::addColumn<double>("np");
    QTest::addColumn<TDate>("dateCalc");
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("active");
    const TDate table = ymd(2020, 4, 1);
    const TDate root = ymd(2020, 3, 31);
    QTest::newRow("NP 999") << 18 << 999.0 << table << "6" << true;
    QTest::newRow("NP 1000") << 18 << 1000.0 << table << "4" << true;
    QTest::newRow("NP 4999,99") << 18 << 4999.99 << table << "4" << true;
    QTest::newRow("NP 5000") << 18 << 5000.0 << table << "2,3" << true;
    QTest::newRow("NP 10000") << 18 << 10000.0 << table << "1,6" << true;
    QTest::newRow("NP 20000") << 18 << 20000.0 << table << "1,3" << true;
    QTest::newRow("NP 39999,99") << 18 << 39999.99 << table << "1,1" << true;
    QTest::newRow("NP 40000") << 18 << 40000.0 << table << "1" << false;
    QTest::newRow("part 17") << 17 << 500.0 << table << "1" << false;
    QTest::newRow("root NP 0,36 capped") << 18 << 0.36 << root << "8" << true;
    QTest::newRow("root NP 1") << 18 << 1.0 << root << "6,33" << true;
    QTest::newRow("root NP 4") << 18 << 4.0 << root << "3,165" << true;
    QTest::newRow("root part 17") << 17 << 4.0 << root << "1" << false;
  }
  void kobTest() {
    QFETCH(int, sb);
    QFETCH(double, np);
    QFETCH(TDate, dateCalc);
    QFETCH(QString, value);
    QFETCH(bool, active);
    TBaseWorkEstimate e;
    // A value left from before must not survive.
    e.bd().KOB_VALUE = 5.0;
    e.bd().KOB_ACTIVE = !active;
    e.bd().KOB_Test(sb, np, dateCalc);
    QCOMPARE(text(e.bd().KOB_VALUE), value);
    QCOMPARE(e.bd().KOB_ACTIVE, active);
  }

  // Before 01.04.2020 an NP of 0 has no root to divide by: the coefficient stays, logged.
  void kobTestNoRoot() {
    TBaseWorkEstimate e;
    TDebugLines lines;
    e.bd().KOB_VALUE = 2.0;
    e.bd().KOB_ACTIVE = true;
    e.bd().KOB_Test(18, 0.0, ymd(2020, 3, 31));
    QCOMPARE(text(e.bd().KOB_VALUE), QStringLiteral("2"));
    QVERIFY(e.bd().KOB_ACTIVE);
    QCOMPARE(lines.Lines, QStringList{QStringLiteral("---> TBaseData.KOB_Test Error")});
  }

  // The base data prices the norm: R.TAX is the tax-free percentage times the tax rate (as
  // stored estimates have it), else the tax-free part of NP; a category missing from the
  // inter-category list or an NP of 0 under NPP leaves it at status 10, its result untouched.
  void baseDataCalculate_data() {
    QTest::addColumn<QString>("raz");
    QTest::addColumn<QVariant>("taxPercent"); // invalid: unassigned
    QTest::addColumn<QVariant>("npp");
    QTest::addColumn<double>("np");
    QTest::addColumn<bool>("calculated");
    QTest::addColumn<QString>("tax");
    QTest::addColumn<QString>("totalPrice");
    QTest::newRow("TAXPERCENT 30 at 20 % VAT")
        << "5" << QVariant(30.0) << QVariant() << 100.0 << true << "6"
        << "6030";
    QTest::newRow("NPP 25 of NP 100")
        << "5" << QVariant() << QVariant(25.0) << 100.0 << true << "25"
        << "6030";
    QTest::newRow("no tax-free basis") << "5" << QVariant() << QVariant() << 100.0 << true << "0"
                                       << "6030";
    QTest::newRow("another category") << "6" << QVariant(0.0) << QVariant() << 100.0 << true << "0"
                                      << "6783,75";
    QTest::newRow("category not in the list")
        << "7" << QVariant(30.0) << QVariant() << 100.0 << false << ""
        << "";
    QTest::newRow("NPP under NP 0") << "5" << QVariant() << QVariant(25.0) << 0.0 << false << ""
                                    << "";
  }
  void baseDataCalculate() {
    QFETCH(QString, raz);
    QFETCH(QVariant, taxPercent);
    QFETCH(QVariant, npp);
    QFETCH(double, np);
    QFETCH(bool, calculated);
    QFETCH(QString, tax);
    QFETCH(QString, totalPrice);
    TBaseWorkEstimate e;
    TBaseData &bd = e.bd();
    bd.R.RAZ = raz;
    bd.TAXPERCENT.Clear();
    if (taxPercent.isValid())
      bd.TAXPERCENT = taxPercent.toDouble();
    if (npp.isValid())
      bd.NPP = npp.toDouble();
    bd.NP = np;
    TDebugLines lines;
    bd.Calculate();
    QCOMPARE(bd.Get_ST_Status(), calculated ? ST_CALCULATED : ST_NOT_CALCULATED);
    QCOMPARE(lines.Lines.contains(QStringLiteral("---> TBaseData.Calculate Error")), !calculated);
    QCOMPARE(text(bd.R.TAX), tax);
    QCOMPARE(text(bd.R.TOTALPRICE), totalPrice);
    if (calculated) {
      QCOMPARE(text(bd.R.BASECOST), QStringLiteral("50"));
      QCOMPARE(text(bd.R.COSTINDEX), QStringLiteral("50,25"));
    }
  }

  // The whole chain on a worked example. 100 man-days; coefficients 1 + 50 % * (1,2 - 1) = 1,1
  // and 1,3 at full weight give 1 + 0,1 + 0,3 = 1,4 (from 01.04.2020): 140; stage "Строительный
  // проект" from 01.12.2021: 0,6 -> 84; reconstruction 1,3 -> 109,2; sections 60 and 20 % used
  // of 60/20/20: 65,52 + 21,84 = 87,36 man-days. Man-day 50 x 1,005 = 50,25; category 1,2:
  // 65,52 x 50,25 x 1,2 = 3950,86 and 21,84 x 50,25 x 1,2 = 1316,95, price 5267,81. Tax-free
  // 30 %: 1580,34; liable 3687,47; VAT 20 %: 737,49; with tax 6005,3. Summary estimate:
  // 87,36 x 40 x 1,2 = 4193,28, liable share 0,7: 2935,3.
  void chainWorkedExample() {
    TBaseWorkEstimate e;
    e.addCoeff(50.0, 1.2);
    e.addCoeff(100.0, 1.3);
    e.prepareCoeffs();
    e.wb->STAGE->SetStage(stBuilder);
    e.wb->ConType->SetConstructionType(vsReconstruction);
    e.addSection(60.0, 100.0, true);
    e.addSection(20.0, 100.0, true);
    e.addSection(20.0, 100.0, false);
    e.bd().TAXPERCENT = 30.0;
    PromptScript script;
    TDebugLines lines;
    e.wb->Calculate();
    QVERIFY2(script.done(), qPrintable(script.report()));

    QCOMPARE(text(e.wb->CoeffList->R.NZT), QStringLiteral("140"));
    QCOMPARE(text(e.wb->STAGE->R.NZT), QStringLiteral("84"));
    QCOMPARE(text(e.wb->ConType->R.NZT), QStringLiteral("109,2"));
    QCOMPARE(text(e.wb->Sections->VALUE), QStringLiteral("0,8"));

    const TForCalc &R = e.wb->R;
    QCOMPARE(text(R.NZT), QStringLiteral("87,36"));
    QCOMPARE(R.RAZ.VALUE, QStringLiteral("5"));
    QCOMPARE(text(R.KRAZ), QStringLiteral("1,2"));
    QCOMPARE(text(R.BASECOST), QStringLiteral("50"));
    QCOMPARE(text(R.COSTINDEX), QStringLiteral("50,25"));
    QCOMPARE(text(R.NORMPRICE), QStringLiteral("5267,81"));
    QCOMPARE(text(R.NZTTOTAL), QStringLiteral("87,36"));
    QCOMPARE(text(R.COSTTOTAL), QStringLiteral("50,25"));
    QCOMPARE(text(R.TOTALPRICE), QStringLiteral("5267,81"));
    QCOMPARE(R.DATEB.VALUE, ymd(2024, 3, 1));
    QCOMPARE(R.DATEE.VALUE, ymd(2024, 3, 31));
    QCOMPARE(text(R.TAXFREE), QStringLiteral("1580,34"));
    QCOMPARE(text(R.TOTAX), QStringLiteral("3687,47"));
    QCOMPARE(text(R.TAXSUM), QStringLiteral("737,49"));
    QCOMPARE(text(R.TAXPRICE), QStringLiteral("6005,3"));
    QCOMPARE(text(R.NORMPRICESSR), QStringLiteral("4193,28"));
    QCOMPARE(text(R.NORMPRICESSROBL), QStringLiteral("2935,3"));
    QCOMPARE(e.wb->Get_ST_Status(), ST_CALCULATED);
    QVERIFY(lines.Lines.contains(
        QStringLiteral("BaseData.TAXPERCENT = 30 R.NORMPRICESSROBL = 2935,3")));
  }

  // The base work's own tax split on a contract price of 6030 (100 man-days, no sections):
  // the tax-free amount comes from the base data under both taxes; under the simplified tax it
  // stays while everything is liable.
  void baseWorkTax_data() {
    QTest::addColumn<QVariant>("taxPercent"); // invalid: unassigned
    QTest::addColumn<QVariant>("npp");
    QTest::addColumn<bool>("usn");
    QTest::addColumn<double>("nds");
    QTest::addColumn<QString>("taxFree");
    QTest::addColumn<QString>("toTax");
    QTest::addColumn<QString>("taxSum");
    QTest::addColumn<QString>("taxPrice");
    QTest::addColumn<QString>("ssrObl"); // NORMPRICESSR 100 x 40 x 1,2 = 4800 times the share
    QTest::newRow("TAXPERCENT 30, VAT 20")
        << QVariant(30.0) << QVariant() << false << 20.0 << "1809"
        << "4221"
        << "844,2"
        << "6874,2"
        << "3360";
    QTest::newRow("NPP 25 of NP 100, VAT 20")
        << QVariant() << QVariant(25.0) << false << 20.0 << "1507,5"
        << "4522,5"
        << "904,5"
        << "6934,5"
        << "3600";
    QTest::newRow("no basis, VAT 20") << QVariant() << QVariant() << false << 20.0 << ""
                                      << "6030"
                                      << "1206"
                                      << "7236"
                                      << "4800";
    QTest::newRow("TAXPERCENT 0 clears the zeros")
        << QVariant(0.0) << QVariant() << false << 0.0 << ""
        << "6030"
        << ""
        << "6030"
        << "4800";
    QTest::newRow("simplified 6 % with TAXPERCENT 10")
        << QVariant(10.0) << QVariant() << true << 6.0 << "603"
        << "6030"
        << "384,89"
        << "6414,89"
        << "4320";
  }
  void baseWorkTax() {
    QFETCH(QVariant, taxPercent);
    QFETCH(QVariant, npp);
    QFETCH(bool, usn);
    QFETCH(double, nds);
    QFETCH(QString, taxFree);
    QFETCH(QString, toTax);
    QFETCH(QString, taxSum);
    QFETCH(QString, taxPrice);
    QFETCH(QString, ssrObl);
    TBaseWorkEstimate e;
    e.options().USN_FLAG = usn;
    e.options().NDS = nds;
    e.bd().TAXPERCENT.Clear();
    if (taxPercent.isValid())
      e.bd().TAXPERCENT = taxPercent.toDouble();
    if (npp.isValid())
      e.bd().NPP = npp.toDouble();
    e.prepareCoeffs();
    PromptScript script;
    e.wb->Calculate();
    QVERIFY2(script.done(), qPrintable(script.report()));
    const TForCalc &R = e.wb->R;
    QCOMPARE(text(R.TOTALPRICE), QStringLiteral("6030"));
    QCOMPARE(text(R.TAXFREE), taxFree);
    QCOMPARE(text(R.TOTAX), toTax);
    QCOMPARE(text(R.TAXSUM), taxSum);
    QCOMPARE(text(R.TAXPRICE), taxPrice);
    QCOMPARE(text(R.NORMPRICESSR), QStringLiteral("4800"));
    QCOMPARE(text(R.NORMPRICESSROBL), ssrObl);
  }

  // A base data that fails is confined to it: the base work goes on with what its parts hold.
  // An NP of 0 under NPP fails the base work's own tax step as well; a later good calculation
  // brings it back.
  void failuresConfined() {
    TBaseWorkEstimate e;
    e.prepareCoeffs();
    PromptScript script;
    e.wb->Calculate();
    QCOMPARE(text(e.wb->R.TOTALPRICE), QStringLiteral("6030"));

    TDebugLines lines;
    e.bd().R.RAZ = QStringLiteral("7");
    e.wb->Calculate();
    QCOMPARE(e.bd().Get_ST_Status(), ST_NOT_CALCULATED);
    QVERIFY(lines.Lines.contains(QStringLiteral("---> TBaseData.Calculate Error")));
    QVERIFY(!lines.Lines.contains(QStringLiteral("---> TWorkBase.Calculate Error")));

    lines.Lines.clear();
    e.bd().R.RAZ = QStringLiteral("5");
    e.bd().TAXPERCENT.Clear();
    e.bd().NPP = 25.0;
    e.bd().NP = 0.0;
    e.wb->Calculate();
    QCOMPARE(e.wb->Get_ST_Status(), ST_NOT_CALCULATED);
    QVERIFY(lines.Lines.contains(QStringLiteral("---> TWorkBase.Calculate Error")));

    e.bd().NP = 100.0;
    e.wb->Calculate();
    QCOMPARE(e.wb->Get_ST_Status(), ST_CALCULATED);
    QCOMPARE(e.bd().Get_ST_Status(), ST_CALCULATED);
    QCOMPARE(text(e.wb->R.TAXFREE), QStringLiteral("1507,5"));
    QVERIFY2(script.done(), qPrintable(script.report()));
  }

  // Recalc at a date after the start of the base data's period takes the estimate's default
  // period before the cost index is computed again; on the start day the period stays.
  void recalcPeriod_data() {
    QTest::addColumn<TDate>("date");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<TDate>("dateB");
    QTest::addColumn<TDate>("dateE");
    QTest::addColumn<QString>("kind");
    QTest::newRow("after the start: default period")
        << ymd(2024, 1, 15) << true << ymd(2024, 3, 1) << ymd(2024, 3, 31) << "1,005";
    QTest::newRow("on the start day: kept, nothing published for it")
        << ymd(2024, 1, 1) << false << ymd(2024, 1, 1) << ymd(2024, 1, 31) << "7";
  }
  void recalcPeriod() {
    QFETCH(TDate, date);
    QFETCH(bool, ok);
    QFETCH(TDate, dateB);
    QFETCH(TDate, dateE);
    QFETCH(QString, kind);
    StoreReplicated(f, QStringLiteral("cost_indexes"),
                    {costIndexRow(1, 21, QStringLiteral("2024-03"), QStringLiteral("1.01"))});
    QVERIFY(!QTest::currentTestFailed());
    TBaseWorkEstimate e;
    e.bd().R.DATEB = ymd(2024, 1, 1);
    e.bd().R.DATEE = ymd(2024, 1, 31);
    e.bd().R.KIND = 7.0;
    QCOMPARE(e.bd().Recalc(date), ok);
    QCOMPARE(e.bd().R.DATEB.VALUE, dateB);
    QCOMPARE(e.bd().R.DATEE.VALUE, dateE);
    QCOMPARE(text(e.bd().R.KIND), kind);
  }

  // The base data's pairs in their order, written twice: one pair per key, a pair the writer
  // does not know kept, and every value read back (an unassigned one as unassigned).
  void baseDataJson() {
    TBaseWorkEstimate e;
    TBaseData &bd = e.bd();
    Json::SetPair(bd.JSON, QStringLiteral("EXTRA"), QStringLiteral("kept"));
    bd.CALCBASEDATA = true;
    bd.NP = 1234.5;
    bd.TAXPERCENT.Clear();
    bd.NPP = 12.25;
    bd.FORMULA = QStringLiteral("(100 - 50) * 2");
    bd.PHASE = 2;
    bd.NPMIN = 1000.0;
    bd.NPMAX = 2000.0;
    bd.NZTMIN = 10.5;
    bd.NZTMAX = 20.25;
    bd.IDENTMIN = QStringLiteral("18.1.2");
    bd.IDENTMAX = QStringLiteral("18.1.3");
    bd.TYPECALC = 3;
    bd.PERCENT = 50.0;
    bd.KOB_VALUE = 1.6;
    bd.KOB_NP = 12000.0;
    bd.KOB_TEXT = QStringLiteral("Коб = 1,6");
    bd.KOB_ACTIVE = true;
    bd.R.DATEE.Clear();
    bd.Set_ST_Status(ST_WARNING);
    bd.Set_ST_UnUsed();
    bd.JSGenerate();
    bd.NP = 99.0;
    const TJSON &js = bd.JSGenerate();

    const QStringList own = {"CALCBASEDATA", "NP",       "TAXPERCENT", "FORMULA",   "NPP",
                             "PHASE",        "NPMIN",    "NPMAX",      "NZTMIN",    "NZTMAX",
                             "IDENTMIN",     "IDENTMAX", "TYPECALC",   "STATUS",    "PERCENT",
                             "KOB_VALUE",    "KOB_NP",   "KOB_TEXT",   "KOB_ACTIVE"};
    const QStringList keys = keysOf(js);
    QCOMPARE(keys.first(), QStringLiteral("EXTRA"));
    QCOMPARE(keys.mid(1, own.size()), own);
    QCOMPARE(keys.size(), QSet<QString>(keys.begin(), keys.end()).size());
    const QStringList rest = keys.mid(1 + own.size());
    QVERIFY(!rest.isEmpty());
    for (const QString &k : rest)
      QVERIFY2(k.startsWith(QLatin1String("R-")), qPrintable(k));
    QVERIFY(!rest.contains(QStringLiteral("R-NORMPRICESSR")));
    QCOMPARE(JsonToText(js, QStringLiteral("NP")), QStringLiteral("99"));
    QCOMPARE(JsonToText(js, QStringLiteral("NPP")), QStringLiteral("12,25"));
    QCOMPARE(JsonToText(js, QStringLiteral("TAXPERCENT")), QString());
    QCOMPARE(JsonToText(js, QStringLiteral("STATUS")), QStringLiteral("180"));
    QCOMPARE(JsonToText(js, QStringLiteral("KOB_ACTIVE")), QStringLiteral("1"));

    TBaseWorkEstimate other;
    TBaseData &back = other.bd();
    back.JSON = js;
    back.Parse();
    QVERIFY(back.CALCBASEDATA);
    QCOMPARE(text(back.NP), QStringLiteral("99"));
    QVERIFY(back.TAXPERCENT.IsNull());
    QCOMPARE(text(back.NPP), QStringLiteral("12,25"));
    QCOMPARE(back.FORMULA.VALUE, bd.FORMULA.VALUE);
    QCOMPARE(int(back.PHASE), 2);
    QCOMPARE(text(back.NPMIN), QStringLiteral("1000"));
    QCOMPARE(text(back.NPMAX), QStringLiteral("2000"));
    QCOMPARE(text(back.NZTMIN), QStringLiteral("10,5"));
    QCOMPARE(text(back.NZTMAX), QStringLiteral("20,25"));
    QCOMPARE(back.IDENTMIN.VALUE, QStringLiteral("18.1.2"));
    QCOMPARE(back.IDENTMAX.VALUE, QStringLiteral("18.1.3"));
    QCOMPARE(int(back.TYPECALC), 3);
    QCOMPARE(text(back.PERCENT), QStringLiteral("50"));
    QCOMPARE(text(back.KOB_VALUE), QStringLiteral("1,6"));
    QCOMPARE(text(back.KOB_NP), QStringLiteral("12000"));
    QCOMPARE(back.KOB_TEXT.VALUE, bd.KOB_TEXT.VALUE);
    QVERIFY(back.KOB_ACTIVE);
    QCOMPARE(back.Get_ST_Status(), ST_WARNING);
    QVERIFY(!back.is_ST_Used());
    QCOMPARE(text(back.R.NZT), QStringLiteral("100"));
    QCOMPARE(back.R.DATEB.VALUE, ymd(2024, 3, 1));
    QVERIFY(back.R.DATEE.IsNull());
  }

  // A base data read from a JSON without a status is used, not calculated; nothing is read
  // without a JSON object.
  void baseDataParseEdges() {
    TBaseWorkEstimate e;
    TBaseData &bd = e.bd();
    bd.JSON = TJSON::object();
    Json::SetPair(bd.JSON, QStringLiteral("NP"), QStringLiteral("5.5"));
    bd.Parse();
    QCOMPARE(text(bd.NP), QStringLiteral("5,5"));
    QCOMPARE(bd.Get_ST_Status(), 0);
    QVERIFY(bd.is_ST_Used());
    QVERIFY(!bd.is_ST_Deleted());

    bd.JSON = TJSON();
    bd.NP = 7.0;
    bd.Parse();
    QCOMPARE(text(bd.NP), QStringLiteral("7"));
    QCOMPARE(bd.ToScreen(), QStringLiteral("TBaseData.ToScreen Error"));
  }

  // The base work places a stand-in for each part, then its pairs; written twice the order
  // holds; the chapter text pair goes. Composed, the whole carries the parts' JSON as they
  // stand, in a copy of its own that follows the parts each time it is composed again.
  void baseWorkJson() {
    TBaseWorkEstimate e;
    e.wb->PARTNOSSR.Clear();
    Json::SetPair(e.wb->JSON, QStringLiteral("PARTNOSSRTEXT"), QStringLiteral("Глава 1"));
    Json::SetPair(e.wb->JSON, QStringLiteral("EXTRA"), QStringLiteral("kept"));
    e.bd().JSGenerate();
    e.wb->CoeffList->JSGenerate();
    e.wb->STAGE->JSGenerate();
    e.wb->ConType->JSGenerate();
    e.wb->Sections->JSGenerate();
    e.wb->JSGenerate();
    e.wb->PARTNOSSR = 3;
    // Not regenerated: the part's JSON keeps its last written text.
    e.bd().NP = 555.0;
    const TJSON &js = e.wb->JSGenerate();

    const QStringList keys = keysOf(js);
    const QStringList head = {"EXTRA",  "STATUS", "PARTNOSSR",        "BASEDATA",
                              "COEFFS", "STAGE",  "CONSTRUCTIONTYPE", "SECTIONS"};
    QCOMPARE(keys.mid(0, head.size()), head);
    QVERIFY(!keys.contains(QStringLiteral("PARTNOSSRTEXT")));
    QCOMPARE(keys.size(), QSet<QString>(keys.begin(), keys.end()).size());
    const QStringList pairs = keys.mid(head.size());
    QVERIFY(pairs.contains(QStringLiteral("R-TAXPRICE")));
    QVERIFY(pairs.contains(QStringLiteral("R-NORMPRICESSR")));
    QVERIFY(pairs.indexOf(QStringLiteral("R-FORMULA")) <
            pairs.indexOf(QStringLiteral("R-NORMPRICESSR")));
    for (const QString &k : pairs)
      QVERIFY2(k.startsWith(QLatin1String("R-")), qPrintable(k));
    QCOMPARE(JsonToText(js, QStringLiteral("PARTNOSSR")), QStringLiteral("3"));
    QCOMPARE(JsonToText(js, QStringLiteral("STATUS")), QStringLiteral("90"));
    for (const QString &k : head.mid(3))
      QVERIFY2(js.at(k.toStdString()).is_null(), qPrintable(k));

    TJSON whole;
    e.wb->ComposeJSON(whole);
    QCOMPARE(keysOf(whole), keys);
    const TJSON *bd = Json::Member(whole, QStringLiteral("BASEDATA"));
    QVERIFY(Json::IsObject(bd));
    QCOMPARE(JsonToText(*bd, QStringLiteral("NP")), QStringLiteral("100"));
    QVERIFY(*Json::Member(whole, QStringLiteral("STAGE")) == e.wb->STAGE->JSON);
    QVERIFY(*Json::Member(whole, QStringLiteral("SECTIONS")) == e.wb->Sections->JSON);
    QCOMPARE(JsonToText(whole, QStringLiteral("EXTRA")), QStringLiteral("kept"));

    // Changing the whole leaves the part as it was; composed again, the whole follows the part.
    Json::SetPair(*Json::Member(whole, QStringLiteral("COEFFS")), QStringLiteral("X"),
                  QStringLiteral("y"));
    QVERIFY(Json::Member(e.wb->CoeffList->JSON, QStringLiteral("X")) == nullptr);
    Json::SetPair(e.bd().JSON, QStringLiteral("NP"), QStringLiteral("1"));
    e.wb->ComposeJSON(whole);
    QCOMPARE(JsonToText(*Json::Member(whole, QStringLiteral("BASEDATA")), QStringLiteral("NP")),
             QStringLiteral("1"));
    QVERIFY(*Json::Member(whole, QStringLiteral("COEFFS")) == e.wb->CoeffList->JSON);

    const QString screen = e.wb->ToScreen();
    QVERIFY(screen.startsWith(QStringLiteral("BASEDATA\r{")));
    QVERIFY(screen.contains(QStringLiteral("}\r\rCOEFFS\r{")));
    QVERIFY(screen.contains(QStringLiteral("\r\rSECTIONS\r{")));
    TBaseWorkEstimate fresh;
    QCOMPARE(fresh.wb->ToScreen(), QStringLiteral("ToScreen Error"));
  }

  // A copy takes the source's result, parts and status, each part its own; the copied
  // coefficient list belongs to the copy.
  void copyFrom() {
    TBaseWorkEstimate src;
    src.addCoeff(50.0, 1.2);
    src.addSection(100.0, 100.0, true);
    src.prepareCoeffs();
    src.wb->STAGE->SetStage(stBuilder);
    src.wb->ConType->SetConstructionType(vsRenewal);
    src.bd().TAXPERCENT = 15.0;
    src.bd().KOB_VALUE = 1.6;
    src.bd().KOB_ACTIVE = true;
    src.bd().IDENTMIN = QStringLiteral("18.2");
    src.wb->EXPANDED = true;
    PromptScript script;
    src.wb->Calculate();
    src.wb->Set_ST_Warning();

    TBaseWorkEstimate dst;
    QVERIFY(dst.wb->CopyFrom(*src.wb));
    QVERIFY2(script.done(), qPrintable(script.report()));
    QVERIFY(dst.wb->EXPANDED);
    QCOMPARE(dst.wb->Get_ST_Status(), ST_WARNING);
    QCOMPARE(text(dst.wb->R.TOTALPRICE), text(src.wb->R.TOTALPRICE));
    QCOMPARE(text(dst.bd().TAXPERCENT), QStringLiteral("15"));
    QCOMPARE(text(dst.bd().KOB_VALUE), QStringLiteral("1,6"));
    QVERIFY(dst.bd().KOB_ACTIVE);
    QCOMPARE(dst.bd().IDENTMIN.VALUE, QStringLiteral("18.2"));
    QCOMPARE(text(dst.bd().R.NZT), QStringLiteral("100"));
    QVERIFY(dst.wb->STAGE->STAGE == stBuilder);
    QVERIFY(dst.wb->ConType->CON_TYPE == vsRenewal);
    QCOMPARE(dst.wb->CoeffList->Count(), 1);
    QCOMPARE(dst.wb->CoeffList->Parent, dst.wb);
    QCOMPARE(dst.wb->CoeffList->GetCoeff(0)->GetParent(), dst.wb->CoeffList.get());
    QCOMPARE(dst.wb->Sections->Count(), 1);
    QVERIFY(dst.wb->Sections->GetSection(0) != src.wb->Sections->GetSection(0));

    src.bd().TAXPERCENT = 99.0;
    src.wb->CoeffList->GetCoeff(0)->VALUE = 3.0;
    QCOMPARE(text(dst.bd().TAXPERCENT), QStringLiteral("15"));
    QCOMPARE(text(dst.wb->CoeffList->GetCoeff(0)->VALUE), QStringLiteral("1,2"));
  }

  // Marking the base work deleted marks every part; a status mark reaches every part and the
  // stored codes of the base work and of its base data.
  void marks() {
    TBaseWorkEstimate e;
    e.addCoeff(50.0, 1.2);
    e.wb->MarkDelete();
    QVERIFY(e.wb->is_ST_Deleted());
    QVERIFY(e.bd().is_ST_Deleted());
    QVERIFY(e.wb->STAGE->is_ST_Deleted());
    QVERIFY(e.wb->ConType->is_ST_Deleted());
    QVERIFY(e.wb->Sections->is_ST_Deleted());
    QVERIFY(e.wb->CoeffList->is_ST_Deleted());
    QVERIFY(e.wb->CoeffList->GetCoeff(0)->is_ST_Deleted());
    QCOMPARE(JsonToText(e.wb->JSON, QStringLiteral("STATUS")), QStringLiteral("1090"));

    TBaseWorkEstimate m;
    m.addCoeff(50.0, 1.2);
    m.wb->MarkStatus(ST_LOCKED);
    for (const TBaseClass *part : std::initializer_list<const TBaseClass *>{
             m.wb, m.wb->BaseData.get(), m.wb->STAGE.get(), m.wb->ConType.get(),
             m.wb->Sections.get(), m.wb->CoeffList.get(), m.wb->CoeffList->GetCoeff(0)})
      QCOMPARE(part->Get_ST_Status(), ST_LOCKED);
    QCOMPARE(JsonToText(m.wb->JSON, QStringLiteral("STATUS")), QStringLiteral("99"));
    TJSON whole;
    m.wb->ComposeJSON(whole);
    QCOMPARE(
        JsonToText(*Json::Member(whole, QStringLiteral("BASEDATA")), QStringLiteral("STATUS")),
        QStringLiteral("99"));
  }
};

TESVAR_TEST_GUILESS_MAIN(tst_UWorkAdditional_BaseWork)
#include "tst_UWorkAdditional_BaseWork.moc"
