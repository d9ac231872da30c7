// labels: db net
// Correction coefficients of a base work: each coefficient's weighted value, the total by the
// rule of the calculation date, the capped labour cost and status of the list, their stored
// form, and the checks of a coefficient against rows of correction_factors that the
// replication's own converter wrote into a scratch database.

#include "DtaReplicatedRows.h"
#include "PromptScript.h"

#include "UWorkAdditional.h"
#include "WorkBaseFixture.h"

using namespace DtaTest;
using EstimateTest::ymd;

namespace {

// An unassigned value for an empty text, else the number of a decimal-comma text.
VDouble num(const QString &text) {
  VDouble v;
  if (!text.isEmpty())
    v.VSet(text);
  return v;
}

// An estimate with one design object whose base work holds the list under test.
struct TObjectFixture : TWorkBaseFixture {
  explicit TObjectFixture(TDate dateCalc) {
    object->NAME = QStringLiteral("Объект");
    Options().DATECALC = dateCalc;
  }
  TCoeffList &list() { return Coeffs(); }
  TBaseData &baseData() { return BaseData(); }
  // A used, calculated coefficient appended to the list.
  TCoeff &add(int id, const QString &koeff) {
    TCoeff *c = list().Append();
    c->ID = id;
    c->KOEFF = koeff;
    c->Set_ST_Calculated();
    return *c;
  }
};

// The collection's period of the stored rows, and dates inside and after it.
const TDate kInside = ymd(2022, 6, 1);
const TDate kAfter = ymd(2024, 2, 1);

// A correction_factors record as the server sends it.
TJSON factorRecord(int rowId, int koeffId, int type, const QString &valMin, const QString &valMax,
                   const QString &factor = QStringLiteral("Фактор"),
                   const QString &sname = QStringLiteral("Ф"),
                   const QString &docName = QStringLiteral("Документ")) {
  return Record(QStringLiteral(R"({"ID":"%1","KOEFF_ID":"%2","PL":"1","SB":"5","CHAPT":"0",)"
                               R"("PART":"0","TAB":"0","OBJECT":"0","DATE_B":"2020-01-01",)"
                               R"("DATE_E":"2023-12-31","PARENT":"0","DOC_ID":"2","DOC_P":"3",)"
                               R"("NK":"4","DOC_NAME":"%7","NAME_FACTOR":"%5",)"
                               R"("NAME_KOEFF":"К","S_NAME":"%6","COMMENT":"","TYPE":"%3",)"
                               R"("KODUSL":"2","VAL_MIN":"%4","VAL_MAX":"%8","REC_VER":"1"})")
                    .arg(rowId)
                    .arg(koeffId)
                    .arg(type)
                    .arg(valMin, factor, sname, docName, valMax));
}

} // namespace

class tst_UWorkAdditional_Coeffs : public QObject {
  Q_OBJECT

  TDtaFixture f;

  void storeFactors(const QList<TJSON> &records) {
    StoreReplicated(f, "correction_factors", records);
  }

private slots:
  void initTestCase() { f.Start(QStringLiteral("tst_UWorkAdditional_Coeffs")); }
  void cleanupTestCase() { f.Stop(); }
  void init() {
    f.Enter();
    f.CreateFromCatalogue(QStringLiteral("correction_factors"));
  }
  void cleanup() { f.Leave(); }

  // One coefficient weighted by a share of the work, or by the part of the object's natural
  // indicator it concerns; neither, or an indicator of 0, leaves it not calculated.
  void calculate_data() {
    QTest::addColumn<QString>("weight");
    QTest::addColumn<QString>("np");
    QTest::addColumn<QString>("npw");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("valuew");
    QTest::addColumn<QString>("npwAfter");
    QTest::addColumn<QString>("formula");
    QTest::addColumn<int>("status");
    QTest::newRow("weight 50") << "50"
                               << ""
                               << ""
                               << "1,2"
                               << "1,1"
                               << ""
                               << "1 + 50% * (1,2 - 1)" << 90;
    QTest::newRow("weight rounds to 3 places") << "50"
                                               << ""
                                               << ""
                                               << "1,123"
                                               << "1,062"
                                               << ""
                                               << "1 + 50% * (1,123 - 1)" << 90;
    QTest::newRow("weight wins over the indicator") << "30"
                                                    << "100"
                                                    << "50"
                                                    << "2"
                                                    << "1,3"
                                                    << "50"
                                                    << "1 + 30% * (2 - 1)" << 90;
    QTest::newRow("part above the indicator is capped") << ""
                                                        << "100"
                                                        << "120"
                                                        << "1,5"
                                                        << "1,5"
                                                        << "100"
                                                        << "1 + 100 / 100 * (1,5 - 1)" << 90;
    QTest::newRow("part of the indicator") << ""
                                           << "200"
                                           << "50"
                                           << "1,4"
                                           << "1,1"
                                           << "50"
                                           << "1 + 50 / 200 * (1,4 - 1)" << 90;
    QTest::newRow("no weight and no indicator") << ""
                                                << ""
                                                << "50"
                                                << "1,4"
                                                << ""
                                                << "50"
                                                << "" << 10;
    QTest::newRow("indicator 0") << ""
                                 << "0"
                                 << "0"
                                 << "1,5"
                                 << ""
                                 << "0"
                                 << "" << 10;
  }
  void calculate() {
    QFETCH(QString, weight);
    QFETCH(QString, np);
    QFETCH(QString, npw);
    QFETCH(QString, value);
    QFETCH(QString, valuew);
    QFETCH(QString, npwAfter);
    QFETCH(QString, formula);
    QFETCH(int, status);
    TObjectFixture o(kInside);
    o.baseData().NP = num(np);
    TCoeff &c = o.add(11, QStringLiteral("К1"));
    c.WEIGHT = num(weight);
    c.NPW = num(npw);
    c.VALUE = num(value);
    c.VALUEW = 7.0; // a stale result that a failed calculation must not leave behind
    c.Calculate();
    QCOMPARE(c.VALUEW.ToString(), valuew);
    QCOMPARE(c.NPW.ToString(), npwAfter);
    QCOMPARE(c.FORMULA.ToString(), formula);
    QCOMPARE(c.Get_ST_Status(), status);
    QVERIFY(c.is_ST_Used());
  }

  // A coefficient that fails is logged by its id and the next one is still calculated.
  void failedCoefficientLetsTheNextGoOn() {
    TObjectFixture o(kInside);
    o.baseData().NP = 0.0;
    TCoeff &broken = o.add(21, QStringLiteral("К1"));
    broken.NPW = 5.0;
    broken.VALUE = 1.5;
    TCoeff &weighted = o.add(22, QStringLiteral("К2"));
    weighted.WEIGHT = 50.0;
    weighted.VALUE = 1.2;
    TDebugLines window;
    o.list().CalculateEveryCoeff();
    QCOMPARE(broken.Get_ST_Status(), 10);
    QVERIFY(broken.VALUEW.IsNull());
    QCOMPARE(weighted.Get_ST_Status(), 90);
    QCOMPARE(weighted.VALUEW.ToString(), QStringLiteral("1,1"));
    QVERIFY2(f.LogText().contains(QStringLiteral("TCoeff.Calculate ERROR: коэффициент ID = 21")),
             qPrintable(f.LogText()));
    QCOMPARE(window.Lines.size(), 1);
    // Calculated again, the same coefficient list gives the same total without the broken one.
    QCOMPARE(o.list().CalcTotalCoeff(), 1.1);
  }

  // The total over the used and calculated coefficients: a product rounded to 3 places before
  // 01.04.2020, 1 + the sum of the excesses from then on; the list takes their lowest status.
  void totalCoeff_data() {
    QTest::addColumn<TDate>("dateCalc");
    QTest::addColumn<QStringList>("valuew");
    QTest::addColumn<QList<int>>("codes");
    QTest::addColumn<QString>("total");
    QTest::addColumn<int>("status");
    const TDate before = ymd(2020, 3, 31), from = ymd(2020, 4, 1);
    QTest::newRow("product on 31.03.2020")
        << before << QStringList{"1,1", "1,2"} << QList<int>{90, 90} << "1,32" << 90;
    QTest::newRow("sum on 01.04.2020")
        << from << QStringList{"1,1", "1,2"} << QList<int>{90, 90} << "1,3" << 90;
    QTest::newRow("product rounded at the end")
        << before << QStringList{"1,05", "1,05"} << QList<int>{90, 90} << "1,103" << 90;
    QTest::newRow("sum not rounded")
        << from << QStringList{"1,05", "1,0333"} << QList<int>{90, 90} << "1,0833" << 90;
    QTest::newRow("not used left out")
        << from << QStringList{"1,1", "1,5"} << QList<int>{90, 190} << "1,1" << 90;
    QTest::newRow("not calculated left out")
        << from << QStringList{"1,1", "1,5"} << QList<int>{90, 10} << "1,1" << 90;
    QTest::newRow("deleted but used still counts")
        << from << QStringList{"1,1", "1,2"} << QList<int>{90, 1090} << "1,3" << 90;
    QTest::newRow("lowest status of those counted")
        << from << QStringList{"1,1", "1,2"} << QList<int>{80, 90} << "1,3" << 80;
    QTest::newRow("none") << from << QStringList{} << QList<int>{} << "1" << 90;
  }
  void totalCoeff() {
    QFETCH(TDate, dateCalc);
    QFETCH(QStringList, valuew);
    QFETCH(QList<int>, codes);
    QFETCH(QString, total);
    QFETCH(int, status);
    TObjectFixture o(dateCalc);
    o.list().Set_ST_Non_Calculated();
    for (int i = 0; i < valuew.size(); ++i) {
      TCoeff &c = o.add(30 + i, QStringLiteral("К"));
      c.VALUEW = num(valuew[i]);
      c.ST_Parse(codes[i]);
    }
    const double result = o.list().CalcTotalCoeff();
    QCOMPARE(VDouble(result).ToString(), total);
    QCOMPARE(o.list().VALUE.ToString(), total);
    QCOMPARE(o.list().Get_ST_Status(), status);
    // The coefficients keep their values, counted or not.
    for (int i = 0; i < valuew.size(); ++i)
      QCOMPARE(o.list().GetCoeff(i)->VALUEW.ToString(), valuew[i]);
  }

  // The list's status from its members in order: a deleted one sets 80, a used one with a
  // lower status lowers it.
  void updateStatus_data() {
    QTest::addColumn<QList<int>>("codes");
    QTest::addColumn<int>("status");
    QTest::newRow("[10, deleted]") << QList<int>{10, 1090} << 80;
    QTest::newRow("[deleted, 10]") << QList<int>{1090, 10} << 10;
    QTest::newRow("[90, deleted]") << QList<int>{90, 1090} << 80;
    QTest::newRow("[80, 90]") << QList<int>{80, 90} << 80;
    QTest::newRow("not used does not lower") << QList<int>{110, 90} << 90;
    QTest::newRow("empty") << QList<int>{} << 90;
  }
  void updateStatus() {
    QFETCH(QList<int>, codes);
    QFETCH(int, status);
    TObjectFixture o(kInside);
    o.list().Set_ST_Non_Calculated();
    for (int code : codes)
      o.add(40, QStringLiteral("К")).ST_Parse(code);
    o.list().UpdateStatus();
    QCOMPARE(o.list().Get_ST_Status(), status);
  }

  // The corrected labour cost: the base data's times the total, capped by MAXVALUE, then the
  // price chain on the base data's period, index and contract figures.
  void calculateList_data() {
    QTest::addColumn<double>("total");
    QTest::addColumn<double>("maxValue");
    QTest::addColumn<QString>("nzt");
    QTest::addColumn<QString>("normPrice");
    QTest::newRow("under the cap") << 1.2 << 1.5 << "12"
                                   << "1320";
    QTest::newRow("total 1,8 capped by 1,5") << 1.8 << 1.5 << "15"
                                             << "1650";
  }
  void calculateList() {
    QFETCH(double, total);
    QFETCH(double, maxValue);
    QFETCH(QString, nzt);
    QFETCH(QString, normPrice);
    TObjectFixture o(kInside);
    TBaseData &bd = o.baseData();
    bd.R.NZT = 10.0;
    bd.R.RAZ = QStringLiteral("5");
    bd.R.KRAZ = 1.1;
    bd.R.BASECOST = 100.0;
    bd.R.KIND = 1.0;
    bd.R.DATEB = ymd(2022, 6, 1);
    bd.R.DATEE = ymd(2022, 8, 31);
    bd.R.TAX = 25.0;
    TCoeffList &list = o.list();
    list.VALUE = total;
    list.MAXVALUE = maxValue;
    list.Set_ST_Non_Calculated();
    PromptScript script; // nothing is asked
    list.Calculate();
    QVERIFY2(script.done(), qPrintable(script.report()));
    QCOMPARE(list.NZT.ToString(), nzt);
    QCOMPARE(list.R.NZT.ToString(), nzt);
    QCOMPARE(list.RAZ.ToString(), QStringLiteral("5"));
    QCOMPARE(list.R.KRAZ.ToString(), QStringLiteral("1,1"));
    QCOMPARE(list.R.DATEE.ToString(), QStringLiteral("31.08.2022"));
    QCOMPARE(list.R.TAX.ToString(), QStringLiteral("25"));
    QCOMPARE(list.R.COSTINDEX.ToString(), QStringLiteral("100"));
    QCOMPARE(list.R.NORMPRICE.ToString(), normPrice);
    QCOMPARE(list.Get_ST_Status(), 90);
  }

  // The list's status after the calculation follows its members.
  void calculateListTakesMemberStatus() {
    TObjectFixture o(kInside);
    o.baseData().R.NZT = 10.0;
    TCoeffList &list = o.list();
    list.MAXVALUE = 2.0;
    o.add(50, QStringLiteral("К1")).Set_ST_Status(10);
    o.add(51, QStringLiteral("К2")).Set_ST_Deleted();
    list.Calculate();
    QCOMPARE(list.Get_ST_Status(), 80);
  }

  // A base data that is not calculated stops the list, which takes its flags.
  void calculateListStopsOnBaseData() {
    TObjectFixture o(kInside);
    TBaseData &bd = o.baseData();
    bd.R.NZT = 10.0;
    bd.Set_ST_Status(5);
    bd.Set_ST_UnUsed();
    TCoeffList &list = o.list();
    list.MAXVALUE = 1.5;
    list.Calculate();
    QCOMPARE(list.Get_ST_Status(), 10);
    QVERIFY(!list.is_ST_Used());
    QVERIFY(list.NZT.IsNull());
  }

  // Without a cap the error box is shown and the list is left not calculated: never a labour
  // cost of 0 that looks calculated.
  void calculateListWithoutCap_data() {
    QTest::addColumn<QString>("maxValue");
    QTest::newRow("unassigned") << "";
    QTest::newRow("0") << "0";
  }
  void calculateListWithoutCap() {
    QFETCH(QString, maxValue);
    TObjectFixture o(kInside);
    o.baseData().R.NZT = 10.0;
    TCoeffList &list = o.list();
    list.VALUE = 1.2;
    list.MAXVALUE = num(maxValue);
    PromptScript script;
    script.expectButton(QStringLiteral("Отсутствует параметр: максимальное значение коэффициента"),
                        bOk);
    list.Calculate();
    QVERIFY2(script.done(), qPrintable(script.report()));
    QCOMPARE(script.seen().first().MsgType, int(mError));
    QCOMPARE(list.Get_ST_Status(), 10);
    QVERIFY(list.NZT.IsNull());
    QVERIFY(list.R.NORMPRICE.IsNull());
  }

  // The stored form written twice keeps its order and one pair per key, keeps pairs it does
  // not know, and reads back into the same list.
  void jsonWrittenTwiceAndReadBack() {
    TObjectFixture o(ymd(2021, 5, 1));
    TCoeffList &list = o.list();
    list.JSON = Record(R"({"OLD":"x"})");
    list.NZT = 12.5;
    list.VALUE = 1.25;
    list.MAXVALUE = 1.5;
    TCoeff &a = o.add(61, QStringLiteral("К1"));
    a.JSON = Record(R"({"KEEP":"y","VALUE":"9"})");
    a.NK = 3;
    a.WEIGHT = 50.0;
    a.NAME = QStringLiteral("Имя");
    a.SNAME = QStringLiteral("И");
    a.FACTOR = QStringLiteral("Фактор");
    a.DOCNAME = QStringLiteral("Документ");
    a.VALUE = 1.2;
    a.VALUEW = 1.1;
    a.FORMULA = QStringLiteral("1 + 50% * (1,2 - 1)");
    a.USE = true;
    a.TYP = 2;
    a.MIN = 1.1;
    a.MAX = 1.3;
    TCoeff &b = o.add(62, QStringLiteral("К2"));
    b.NP = 100.0;
    b.NPW = 40.0;
    b.VALUE = 1.5;
    b.TYP = 1;
    b.Set_ST_UnUsed();
    b.Set_ST_Deleted();
    list.JSGenerate();
    TJSON whole;
    list.ComposeJSON(whole);
    const QString once = Json::Dump(whole);
    list.JSGenerate();
    list.ComposeJSON(whole);
    QCOMPARE(Json::Dump(whole), once);

    QStringList keys;
    for (auto it = list.JSON.begin(); it != list.JSON.end(); ++it)
      keys << QString::fromStdString(it.key());
    QCOMPARE(keys, (QStringList{"OLD", "NZT", "VALUE", "MAXVALUE", "STATUS", "LINES"}));
    // The list's own lines stand in for the coefficients', which the whole carries.
    QCOMPARE(Json::Dump(list.JSON["LINES"]), QStringLiteral("[{},{}]"));
    const TJSON &first = whole["LINES"][0];
    keys.clear();
    for (auto it = first.begin(); it != first.end(); ++it)
      keys << QString::fromStdString(it.key());
    QCOMPARE(keys, (QStringList{"KEEP", "ID", "NK", "WEIGHT", "NAME", "SNAME", "FACTOR", "KOEFF",
                                "DOCNAME", "VALUE", "VALUEW", "NP", "NPW", "FORMULA", "USE", "TYP",
                                "MIN", "MAX", "STATUS"}));
    QCOMPARE(JsonToText(first, "VALUE"), QStringLiteral("1,2"));
    QCOMPARE(JsonToText(first, "NP"), QString());
    QCOMPARE(JsonToText(first, "USE"), QStringLiteral("1"));
    QCOMPARE(JsonToText(whole["LINES"][1], "STATUS"), QStringLiteral("1190"));
    // The whole is a copy: changing it does not reach the coefficient's own.
    whole["LINES"][0]["VALUE"] = "5";
    QCOMPARE(JsonToText(a.JSON, "VALUE"), QStringLiteral("1,2"));
    list.ComposeJSON(whole);

    TObjectFixture back(ymd(2021, 5, 1));
    TCoeffList &read = back.list();
    read.JSON = whole;
    read.Parse();
    QCOMPARE(read.NZT.ToString(), QStringLiteral("12,5"));
    QCOMPARE(read.VALUE.ToString(), QStringLiteral("1,25"));
    QCOMPARE(read.MAXVALUE.ToString(), QStringLiteral("1,5"));
    QCOMPARE(read.Count(), 2);
    const TCoeff &ra = *read.GetCoeff(0);
    QCOMPARE(ra.GetParent(), &read);
    QCOMPARE(ra.ID.ToString(), QStringLiteral("61"));
    QCOMPARE(ra.NK, 3);
    QCOMPARE(ra.WEIGHT.ToString(), QStringLiteral("50"));
    QCOMPARE(ra.NAME.ToString(), QStringLiteral("Имя"));
    QCOMPARE(ra.KOEFF.ToString(), QStringLiteral("К1"));
    QCOMPARE(ra.FORMULA.ToString(), QStringLiteral("1 + 50% * (1,2 - 1)"));
    QVERIFY(ra.USE);
    QCOMPARE(ra.GetCoeffType(), ctRange);
    QCOMPARE(ra.MAX.ToString(), QStringLiteral("1,3"));
    QVERIFY(ra.NP.IsNull());
    QCOMPARE(ra.Get_ST_Status(), 90);
    const TCoeff &rb = *read.GetCoeff(1);
    QCOMPARE(rb.NPW.ToString(), QStringLiteral("40"));
    QVERIFY(!rb.USE);
    QVERIFY(rb.is_ST_Deleted());
    QVERIFY(!rb.is_ST_Used());
    read.JSGenerate();
    QCOMPARE(Json::Dump(read.JSON), Json::Dump(list.JSON));
    QVERIFY2(!f.LogText().contains(QStringLiteral("NEED VALUE RELOAD")), qPrintable(f.LogText()));
  }

  // A missing "NK" reads 0; an element of "LINES" that is no object is passed over, and kept in
  // its place in the whole until the list is written again; a list without JSON reads nothing.
  void parseEdges() {
    TObjectFixture o(kInside);
    TCoeffList &list = o.list();
    const QString text = R"({"VALUE":"1,2","LINES":["x",{"ID":"5","TYP":"1","STATUS":"190"},7]})";
    list.JSON = Record(text);
    list.Parse();
    QCOMPARE(list.Count(), 1);
    QCOMPARE(list.GetCoeff(0)->NK, 0);
    QVERIFY(!list.GetCoeff(0)->is_ST_Used());
    QCOMPARE(list.Get_ST_Status(), 0);
    TJSON whole;
    list.ComposeJSON(whole);
    QCOMPARE(Json::Dump(whole), text);

    TObjectFixture empty(kInside);
    empty.list().JSON = TJSON();
    empty.list().Parse();
    QCOMPARE(empty.list().VALUE.ToString(), QStringLiteral("1"));
  }

  // A coefficient stored without its type is reloaded from the collection at the estimate's
  // calculation date.
  void parseWithoutTypeReloadsValues() {
    storeFactors({factorRecord(9101, 71, 2, "1.1", "1.4")});
    if (QTest::currentTestFailed())
      return;
    TObjectFixture o(kInside);
    o.list().JSON = Record(
        R"({"LINES":[{"ID":"71","FACTOR":"Ф1","VALUE":"1,2","MIN":"1","MAX":"1,4","STATUS":"90"}]})");
    o.list().Parse();
    const TCoeff &c = *o.list().GetCoeff(0);
    QCOMPARE(c.GetCoeffType(), ctRange);
    QCOMPARE(c.MIN.ToString(), QStringLiteral("1,1"));
    QCOMPARE(c.Get_ST_Status(), 80);
    QVERIFY2(f.LogText().contains(QStringLiteral("COEFF ID=71 <Ф1> NEED VALUE RELOAD...")),
             qPrintable(f.LogText()));
    QVERIFY(f.LogText().contains(QStringLiteral("COEFF UPDATING VALUES...")));
  }

  // Presence in the collection on a date; a coefficient gone from it is switched off.
  void exist_data() {
    QTest::addColumn<TDate>("date");
    QTest::addColumn<bool>("exists");
    QTest::newRow("valid on the date") << kInside << true;
    QTest::newRow("not valid any more") << kAfter << false;
  }
  void exist() {
    QFETCH(TDate, date);
    QFETCH(bool, exists);
    storeFactors({factorRecord(9201, 81, 1, "1.2", "1.2")});
    if (QTest::currentTestFailed())
      return;
    TObjectFixture o(kInside);
    TCoeff &c = o.add(81, QStringLiteral("К81"));
    TDebugLines window;
    QCOMPARE(c.Exist(date), exists);
    QCOMPARE(c.is_ST_Deleted(), !exists);
    QCOMPARE(window.Lines, exists ? QStringList() : QStringList{"Коэффициент <К81> отключен"});
  }

  // The collection's value: VAL_MIN for a single value; a range keeps the user's value inside
  // its bounds and moves one outside to the nearer bound. The coefficient is recalculated and
  // undeleted.
  void getDBValue_data() {
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("valMin");
    QTest::addColumn<QString>("valMax");
    QTest::addColumn<QString>("before");
    QTest::addColumn<double>("result");
    QTest::addColumn<QString>("after");
    QTest::addColumn<bool>("changed");
    QTest::newRow("single changed") << 1 << "1.2"
                                    << "1.2"
                                    << "1,1" << 1.2 << "1,2" << true;
    QTest::newRow("single unchanged") << 1 << "1.2"
                                      << "1.2"
                                      << "1,2" << 1.2 << "1,2" << false;
    QTest::newRow("single takes VAL_MIN") << 1 << "1.1"
                                          << "1.5"
                                          << "1,3" << 1.1 << "1,1" << true;
    QTest::newRow("range value kept") << 2 << "1.1"
                                      << "1.5"
                                      << "1,3" << 1.3 << "1,3" << false;
    QTest::newRow("range on its bound") << 2 << "1.1"
                                        << "1.5"
                                        << "1,5" << 1.5 << "1,5" << false;
    QTest::newRow("range below") << 2 << "1.1"
                                 << "1.5"
                                 << "1,05" << 1.1 << "1,1" << true;
    QTest::newRow("range above") << 2 << "1.1"
                                 << "1.5"
                                 << "1,6" << 1.5 << "1,5" << true;
  }
  void getDBValue() {
    QFETCH(int, type);
    QFETCH(QString, valMin);
    QFETCH(QString, valMax);
    QFETCH(QString, before);
    QFETCH(double, result);
    QFETCH(QString, after);
    QFETCH(bool, changed);
    storeFactors({factorRecord(9301, 91, type, valMin, valMax)});
    if (QTest::currentTestFailed())
      return;
    TObjectFixture o(kInside);
    TCoeff &c = o.add(91, QStringLiteral("К91"));
    c.TYP = type;
    c.FACTOR = QStringLiteral("Фактор");
    c.SNAME = QStringLiteral("Ф");
    c.DOCNAME = QStringLiteral("Документ");
    c.WEIGHT = 100.0;
    c.VALUE = num(before);
    c.Set_ST_Deleted();
    QCOMPARE(c.GetDBValue(kInside), result);
    QCOMPARE(c.VALUE.ToString(), after);
    QCOMPARE(c.VALUEW.ToString(), after);
    QVERIFY(!c.is_ST_Deleted());
    QCOMPARE(c.Get_ST_Status(), 90);
    const QString line =
        changed
            ? QStringLiteral("Значение коэффициента \"К91\" изменено с %1 на %2").arg(before, after)
            : QStringLiteral("Значение коэффициента \"К91\" не изменилось");
    QVERIFY2(f.LogText().contains(line), qPrintable(f.LogText()));
  }

  // No row on the date, or a row that does not decipher: 0, the coefficient as it was, and
  // for the damaged row its id in the log.
  void getDBValueWithoutUsableRow_data() {
    QTest::addColumn<bool>("damaged");
    QTest::newRow("no row on the date") << false;
    QTest::newRow("row does not decipher") << true;
  }
  void getDBValueWithoutUsableRow() {
    QFETCH(bool, damaged);
    if (damaged)
      StoreUndecodable(f, QStringLiteral("correction_factors"),
                       QStringLiteral("ID, KOEFF_ID, SRT, SB, CHAPT, PART, TAB, OBJECT, DATE_B, "
                                      "DATE_E"),
                       {9401, 95, 1, 5, 0, 0, 0, 0, "2020-01-01", "2023-12-31"});
    if (QTest::currentTestFailed())
      return;
    TObjectFixture o(kInside);
    TCoeff &c = o.add(95, QStringLiteral("К95"));
    c.VALUE = 1.3;
    c.Set_ST_Deleted();
    QCOMPARE(c.GetDBValue(kInside), 0.0);
    QCOMPARE(c.VALUE.ToString(), QStringLiteral("1,3"));
    QVERIFY(c.is_ST_Deleted());
    QCOMPARE(f.LogText().contains(QStringLiteral("ID строки = 9401")), damaged);
    // What the damaged row does to the other checks: logged, nothing changed.
    c.FACTOR = QStringLiteral("Ф");
    QVERIFY(!c.isChangeDescription(kInside));
    QVERIFY(!c.isChangeValue(kInside));
    QCOMPARE(c.FACTOR.ToString(), QStringLiteral("Ф"));
    QVERIFY(f.LogText().contains(QStringLiteral("TCoeff.isChangeDescription ERROR")));
    QVERIFY(f.LogText().contains(QStringLiteral("TCoeff.isChangeValue ERROR")));
  }

  // The description takes the collection's texts when any of them changed; the texts are
  // never logged.
  void isChangeDescription_data() {
    QTest::addColumn<QString>("factor");
    QTest::addColumn<QString>("sname");
    QTest::addColumn<QString>("docName");
    QTest::addColumn<bool>("changed");
    QTest::newRow("same") << "Фактор"
                          << "Ф"
                          << "Документ" << false;
    QTest::newRow("factor") << "Фактор новый"
                            << "Ф"
                            << "Документ" << true;
    QTest::newRow("short name") << "Фактор"
                                << "Ф2"
                                << "Документ" << true;
    QTest::newRow("document") << "Фактор"
                              << "Ф"
                              << "Документ 2" << true;
  }
  void isChangeDescription() {
    QFETCH(QString, factor);
    QFETCH(QString, sname);
    QFETCH(QString, docName);
    QFETCH(bool, changed);
    storeFactors({factorRecord(9501, 101, 1, "1.2", "1.2", factor, sname, docName)});
    if (QTest::currentTestFailed())
      return;
    TObjectFixture o(kInside);
    TCoeff &c = o.add(101, QStringLiteral("К101"));
    c.FACTOR = QStringLiteral("Фактор");
    c.SNAME = QStringLiteral("Ф");
    c.DOCNAME = QStringLiteral("Документ");
    QCOMPARE(c.isChangeDescription(kInside), changed);
    QCOMPARE(c.FACTOR.ToString(), factor);
    QCOMPARE(c.SNAME.ToString(), sname);
    QCOMPARE(c.DOCNAME.ToString(), docName);
    QCOMPARE(c.Get_ST_Status(), changed ? 80 : 90);
    QCOMPARE(f.LogText().contains(QStringLiteral("COEFF UPDATING Description...")), changed);
    QVERIFY(!f.LogText().contains(QStringLiteral("Фактор")));
  }

  // Type and range take the collection's when any of them changed; an unassigned type alone
  // does not count as a change.
  void isChangeValue_data() {
    QTest::addColumn<QString>("typ");
    QTest::addColumn<QString>("min");
    QTest::addColumn<QString>("max");
    QTest::addColumn<bool>("changed");
    QTest::newRow("same") << "2"
                          << "1,1"
                          << "1,5" << false;
    QTest::newRow("type") << "1"
                          << "1,1"
                          << "1,5" << true;
    QTest::newRow("minimum") << "2"
                             << "1"
                             << "1,5" << true;
    QTest::newRow("maximum") << "2"
                             << "1,1"
                             << "1,6" << true;
    QTest::newRow("type unassigned, range same") << ""
                                                 << "1,1"
                                                 << "1,5" << false;
  }
  void isChangeValue() {
    QFETCH(QString, typ);
    QFETCH(QString, min);
    QFETCH(QString, max);
    QFETCH(bool, changed);
    storeFactors({factorRecord(9601, 111, 2, "1.1", "1.5")});
    if (QTest::currentTestFailed())
      return;
    TObjectFixture o(kInside);
    TCoeff &c = o.add(111, QStringLiteral("К111"));
    c.TYP = VInteger(typ);
    c.MIN = num(min);
    c.MAX = num(max);
    QCOMPARE(c.isChangeValue(kInside), changed);
    QCOMPARE(c.Get_ST_Status(), changed ? 80 : 90);
    if (changed) {
      QCOMPARE(c.GetCoeffType(), ctRange);
      QCOMPARE(c.MIN.ToString(), QStringLiteral("1,1"));
      QCOMPARE(c.MAX.ToString(), QStringLiteral("1,5"));
    }
    QCOMPARE(f.LogText().contains(QStringLiteral("COEFF UPDATING VALUES...")), changed);
  }

  // The check of a whole list: each coefficient present takes the collection's value, one
  // gone is reported, every stored form is rewritten and the total follows.
  void recalc() {
    storeFactors(
        {factorRecord(9701, 121, 1, "1.2", "1.2"), factorRecord(9702, 122, 2, "1.1", "1.5")});
    if (QTest::currentTestFailed())
      return;
    TObjectFixture o(kInside);
    TCoeff &single = o.add(121, QStringLiteral("К121"));
    single.TYP = 1;
    single.WEIGHT = 100.0;
    single.VALUE = 1.1;
    TCoeff &range = o.add(122, QStringLiteral("К122"));
    range.TYP = 2;
    range.WEIGHT = 100.0;
    range.VALUE = 1.3;
    TCoeff &gone = o.add(123, QStringLiteral("К123"));
    gone.WEIGHT = 100.0;
    gone.VALUE = 1.4;
    gone.VALUEW = 1.4;
    TDebugLines window;
    o.list().Recalc(kInside);
    QCOMPARE(window.Lines.value(0),
             QStringLiteral("---> Проверка коэффициентов объекта \"Объект\". Всего 3."));
    QVERIFY2(window.Lines.contains(QStringLiteral("Коэффициент <К123> отключен")),
             qPrintable(window.Lines.join(u'\n')));
    QVERIFY(window.Lines.contains(QStringLiteral("Коэффициент \"К123\" удален из сборника")));
    QCOMPARE(JsonToText(single.JSON, "VALUE"), QStringLiteral("1,2"));
    QCOMPARE(JsonToText(range.JSON, "VALUE"), QStringLiteral("1,3"));
    QCOMPARE(JsonToText(gone.JSON, "STATUS"), QStringLiteral("1090"));
    // Deleted but still used and calculated, the gone coefficient still counts.
    QCOMPARE(o.list().VALUE.ToString(), QStringLiteral("1,9"));
  }

  // The list's check reads the rows of all its coefficients, a gone one included, with one
  // statement, and takes for each the row its own look-up finds (the first of two valid rows).
  void recalcReadsEachRowOnce() {
    storeFactors({factorRecord(9711, 131, 1, "1.2", "1.2"),
                  factorRecord(9712, 132, 2, "1.1", "1.5"),
                  factorRecord(9713, 131, 1, "1.4", "1.4")});
    if (QTest::currentTestFailed())
      return;
    TObjectFixture o(kInside);
    for (int id : {131, 132, 133}) {
      TCoeff &c = o.add(id, QStringLiteral("К%1").arg(id));
      c.WEIGHT = 100.0;
      c.VALUE = 1.3;
    }
    int before = SessionSelects(f.scratch.db);
    o.list().List.front()->Exist(kInside);
    const int oneRead = SessionSelects(f.scratch.db) - before;
    QVERIFY(oneRead > 0);
    before = SessionSelects(f.scratch.db);
    o.list().Recalc(kInside);
    QCOMPARE(SessionSelects(f.scratch.db) - before, oneRead);
    QCOMPARE(o.list().List.at(0)->VALUE.ToString(), QStringLiteral("1,2"));
    QCOMPARE(o.list().List.at(1)->VALUE.ToString(), QStringLiteral("1,3"));
    QVERIFY(o.list().List.at(2)->is_ST_Deleted());
    // Outside the list's check every call reads the row again, and finds the same one.
    before = SessionSelects(f.scratch.db);
    QCOMPARE(o.list().List.front()->GetDBValue(kInside), 1.2);
    QCOMPARE(SessionSelects(f.scratch.db) - before, 2 * oneRead);
  }

  // A copy holds its own coefficients, parented to the copy, with the source's values and
  // statuses.
  void copyFrom() {
    TObjectFixture o(kInside);
    TCoeffList &source = o.list();
    source.MAXVALUE = 1.5;
    source.VALUE = 1.3;
    source.NZT = 13.0;
    source.RAZ = QStringLiteral("5");
    source.R.NORMPRICE = 1000.0;
    source.Set_ST_Warning();
    TCoeff &a = o.add(131, QStringLiteral("К131"));
    a.NK = 2;
    a.WEIGHT = 50.0;
    a.VALUE = 1.6;
    a.VALUEW = 1.3;
    a.FORMULA = QStringLiteral("1 + 50% * (1,6 - 1)");
    a.USE = true;
    a.TYP = 2;
    a.MIN = 1.1;
    a.MAX = 1.8;
    a.NP = 10.0;
    a.NPW = 5.0;
    a.Set_ST_UnUsed();
    TObjectFixture other(kInside);
    TCoeffList &copy = other.list();
    other.add(139, QStringLiteral("К139")); // replaced by the copy
    QVERIFY(copy.CopyFrom(source));
    QCOMPARE(copy.MAXVALUE.ToString(), QStringLiteral("1,5"));
    QCOMPARE(copy.VALUE.ToString(), QStringLiteral("1,3"));
    QCOMPARE(copy.NZT.ToString(), QStringLiteral("13"));
    QCOMPARE(copy.RAZ.ToString(), QStringLiteral("5"));
    QCOMPARE(copy.R.NORMPRICE.ToString(), QStringLiteral("1000"));
    QCOMPARE(copy.Get_ST_Status(), 80);
    QCOMPARE(copy.Count(), 1);
    TCoeff &c = *copy.GetCoeff(0);
    QVERIFY(&c != &a);
    QCOMPARE(c.GetParent(), &copy);
    QCOMPARE(c.GetObject(), other.object);
    c.JSGenerate();
    a.JSGenerate();
    QCOMPARE(Json::Dump(c.JSON), Json::Dump(a.JSON));
    c.VALUE = 2.0;
    QCOMPARE(a.VALUE.ToString(), QStringLiteral("1,6"));
  }

  // Deleting removes the coefficient from its list and says so; one that is not in a list
  // is refused.
  void deleteCoeff() {
    TObjectFixture o(kInside);
    o.add(141, QStringLiteral("К141"));
    TCoeff &b = o.add(142, QStringLiteral("К142"));
    TDebugLines window;
    QVERIFY(b.Delete());
    QCOMPARE(o.list().Count(), 1);
    QCOMPARE(o.list().GetCoeff(0)->ID.ToString(), QStringLiteral("141"));
    QCOMPARE(window.Lines, QStringList{"Удален коэффициент [К142]"});

    TCoeff loose;
    QVERIFY(!loose.Delete());
    TCoeff stranger;
    stranger.Parent = &o.list();
    QVERIFY(!stranger.Delete());
    QCOMPARE(o.list().Count(), 1);
  }

  // Marking the list deleted marks every coefficient and rewrites the stored forms; a status
  // given to the list reaches every coefficient.
  void markDeleteAndStatus() {
    TObjectFixture o(kInside);
    o.add(151, QStringLiteral("К151"));
    o.add(152, QStringLiteral("К152"));
    TCoeffList &list = o.list();
    list.MarkDelete();
    QVERIFY(list.is_ST_Deleted());
    QCOMPARE(list.Get_ST_Status(), 80);
    TJSON whole;
    list.ComposeJSON(whole);
    QCOMPARE(JsonToText(whole["LINES"][1], "STATUS"), QStringLiteral("1090"));
    list.MarkStatus(10);
    QCOMPARE(list.GetCoeff(0)->Get_ST_Status(), 10);
    QCOMPARE(JsonToText(list.JSON, "STATUS"), QStringLiteral("1010"));
    list.ComposeJSON(whole);
    QCOMPARE(JsonToText(whole["LINES"][0], "STATUS"), QStringLiteral("1010"));
  }
};

TESVAR_TEST_GUILESS_MAIN(tst_UWorkAdditional_Coeffs)
#include "tst_UWorkAdditional_Coeffs.moc"
