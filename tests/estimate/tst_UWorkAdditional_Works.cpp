// labels: db net
// Additional and related works: their calculation, the sums and tax split of their lists, their
// stored form and their check against the norms collection's rows on a private MariaDB server.

#include "DtaReplicatedRows.h"
#include "DtaTestSupport.h"
#include "Etalon_Tabels.h"
#include "PromptScript.h"
#include "UPSmeta.h"
#include "UWorkAdditional.h"
#include "WorkBaseFixture.h"

#include <QSqlQuery>
#include <QtTest>

using namespace DtaTest;

namespace {

using EstimateTest::keysOf;
using EstimateTest::ymd;

// An estimate with one design object whose base work has labour cost BaseNZT in category "8".
struct TWorksEstimate {
  // The estimate owns the object through its List; obj is only borrowed from there and stays valid
  // as long as smeta keeps that element.
  TPSmeta smeta;
  TPObject *obj = nullptr;

  // The defaults make the expected sums easy to trace: 15 % of 12.34 is 1.85 after rounding, and
  // 1.85 at coefficient 1.2 and cost 100 gives 222. DATECALC lies a month before DATEB, so a test
  // can place a work's period before the calculation date and see it replaced by DATEB to DATEE.
  explicit TWorksEstimate(double BaseNZT = 12.34) {
    smeta.List.push_back(std::make_unique<TPObject>(&smeta));
    obj = smeta.List.back().get();
    obj->NAME = QStringLiteral("Объект");
    obj->Set_ST_Calculated();
    obj->WBList->R.NZT = BaseNZT;
    obj->WBList->BaseData->R.RAZ = QStringLiteral("8");
    POptions &o = *smeta.Options;
    o.DATECALC = ymd(2024, 3, 1);
    o.DATEB = ymd(2024, 4, 1);
    o.DATEE = ymd(2024, 6, 30);
    o.COST = 100.0;
    o.NDS = 20.0;
  }
  POptions &opts() { return *smeta.Options; }
  TWorkList &wa() { return *obj->WAList; }
  TWorkList &wr() { return *obj->WRList; }
};

// A work made by the list as the editor makes it, priced at index 1.
TWork *addWork(TWorkList &list, int method, double value,
               const QString &name = QStringLiteral("W")) {
  // The list makes and keeps the work, so the returned pointer is good only while the work stays
  // in the list. No status is set here: the work counts as not calculated until Calculate or a
  // setter changes that.
  TWork *w = list.Append();
  w->METHOD = method;
  w->VALUE = value;
  w->NAME = name;
  w->R.KIND = 1.0;
  return w;
}

// A ready work with its sums already in place, for the list's totals.
TWork *addPricedWork(TWorkList &list, double nzt, double total, double taxFree, TDate b, TDate e) {
  // Bypasses TWork::Calculate, so the list totals can be tested with any sums and dates. The work
  // must be marked calculated, since the list leaves out works that are not ready.
  TWork *w = list.Append();
  w->Set_ST_Calculated();
  w->R.NZT = nzt;
  w->R.NORMPRICE = total;
  w->R.NZTTOTAL = nzt;
  w->R.TOTALPRICE = total;
  w->R.TAXFREE = taxFree;
  w->R.TAXFREE.ClearZero();
  w->R.DATEB = b;
  w->R.DATEE = e;
  return w;
}

// A collection row as the server sends it.
TJSON workRecord(bool additional, int id, int workId, int calcMethod, const QString &value) {
  // QString::arg fills the lowest-numbered marker left, so the order of the calls below must
  // follow %1 to %7; the id lands in both places marked %1. The two tables name three columns
  // differently: WA_ID, SRT and CALC_METHOD for additional works, WR_ID, STATE and CM for related
  // ones. Rows are valid from 2024-01-01 to 2024-12-31, and the dates in the tests rely on that.
  return Record(QStringLiteral(R"({"ID":"%1","%2":"%3","SB":"5","CHAPT":"2","PART":"1",)"
                               R"("TAB":"3","OBJECT":"7","%4":"%1","DATE_B":"2024-01-01",)"
                               R"("DATE_E":"2024-12-31","PARENT":"0","DOC_ID":"2","DOC_P":"3",)"
                               R"("REC_VER":"1","VALUE":"%5","DOC_NAME":"Д","NAME":"Работа",)"
                               R"("S_NAME":"Р","COMMENT":"","MET_INF":"K","%6":"%7"})")
                    .arg(id)
                    .arg(additional ? QStringLiteral("WA_ID") : QStringLiteral("WR_ID"))
                    .arg(workId)
                    .arg(additional ? QStringLiteral("SRT") : QStringLiteral("STATE"))
                    .arg(value)
                    .arg(additional ? QStringLiteral("CALC_METHOD") : QStringLiteral("CM"))
                    .arg(calcMethod));
}

} // namespace

// One fixture serves all tests: it is started once before the first and stopped once after the
// last, while init and cleanup enter and leave it around each test function and each data row.
// Tests build their own TWorksEstimate, so works and sums are not carried from one to the next;
// the tables and the category list come from init.
class tst_UWorkAdditional_Works : public QObject {
  Q_OBJECT

  TDtaFixture f;

private slots:
  void initTestCase() { f.Start(QStringLiteral("tst_UWorkAdditional_Works")); }
  void cleanupTestCase() { f.Stop(); }
  // Runs again for each data row, after Enter and before the test body. Creating the tables here
  // also brings back work_additional after the test that drops it.
  void init() {
    f.Enter();
    for (const QString &t : {QStringLiteral("work_additional"), QStringLiteral("work_related"),
                             QStringLiteral("cost_indexes")})
      f.CreateFromCatalogue(t);
    // The entries read category=coefficient with a decimal comma: category 8 gives 1.2 and
    // category 9 gives 1.5. Category 7 is left out on purpose of the failure test, which needs a
    // category that cannot be found.
    f.dta->RazIndexList = {QStringLiteral("8=1,2"), QStringLiteral("9=1,5")};
  }
  void cleanup() { f.Leave(); }

  void calculate_data();
  void calculate();
  void failureLeavesWorkAndNextGoesOn();
  void performerLines_data();
  void performerLines();
  void listWithNoReadyWork();
  void listSumsAndTaxSplit_data();
  void listSumsAndTaxSplit();
  void listStatus_data();
  void listStatus();
  void changePeriod_data();
  void changePeriod();
  void exist_data();
  void exist();
  void isChangeValue_data();
  void isChangeValue();
  void isChangeValueReusesRowOfExist();
  void recalcList();
  void recalcStopsOnUnreadableCollection();
  void deleteWork();
  void copyFrom();
  void jsonWrittenTwiceAndReadBack();
};

// The labour cost is rounded before it is priced: 12.34 * 15 % = 1.851 becomes 1.85, and 1.85 *
// 1.2 * 100 = 222, where the unrounded figure would give 222.12. VAT is then added on top: 222 *
// 20 % = 44.4, in all 266.4.
void tst_UWorkAdditional_Works::calculate_data() {
  QTest::addColumn<int>("method");
  QTest::addColumn<double>("value");
  QTest::addColumn<bool>("usn");
  QTest::addColumn<double>("nds");
  QTest::addColumn<double>("tax");
  // NZT, TOTALPRICE, TAXFREE, TOTAX, TAXSUM, TAXPRICE as texts ("" unassigned)
  QTest::addColumn<QStringList>("expected");
  QTest::addColumn<int>("status");
  QTest::newRow("method 2, 15 % of 12,34, VAT 20")
      << 2 << 15.0 << false << 20.0 << 0.0 << QStringList{"1,85", "222", "", "222", "44,4", "266,4"}
      << 90;
  // A quarter of 222 is 55.5 and stays untaxed, so VAT falls on 166.5 and comes to 33.3. The final
  // price is the full 222 plus that tax, 255.3.
  QTest::newRow("VAT with a quarter free of tax")
      << 2 << 15.0 << false << 20.0 << 25.0
      << QStringList{"1,85", "222", "55,5", "166,5", "33,3", "255,3"} << 90;
  // The simplified tax is taken from the final price, not added to the net one: 222 / (1 - 0.06) =
  // 236.17, of which 14.17 is tax. The tax-free 25 % plays no part here, so TAXFREE stays
  // unassigned and TOTAX is the whole 222.
  QTest::newRow("simplified tax 6")
      << 2 << 15.0 << true << 6.0 << 25.0
      << QStringList{"1,85", "222", "", "222", "14,17", "236,17"} << 90;
  // At 100 % the divisor 1 - 1 is zero. The price of 222 is already in place when the tax step
  // fails, and the work ends with status 10.
  QTest::newRow("simplified tax 100: division by zero")
      << 2 << 15.0 << true << 100.0 << 0.0 << QStringList{"1,85", "222", "", "", "", ""} << 10;
  // A work of the calculators keeps the labour cost and category they set.
  QTest::newRow("method 0 keeps its labour cost")
      << 0 << 15.0 << false << 20.0 << 0.0 << QStringList{"3", "360", "", "360", "72", "432"} << 80;
}

void tst_UWorkAdditional_Works::calculate() {
  QFETCH(int, method);
  QFETCH(double, value);
  QFETCH(bool, usn);
  QFETCH(double, nds);
  QFETCH(double, tax);
  QFETCH(QStringList, expected);
  QFETCH(int, status);
  TWorksEstimate e;
  e.opts().USN_FLAG = usn;
  e.opts().NDS = nds;
  TWork *w = addWork(e.wa(), method, value);
  w->R.TAX = tax;
  // For method 2 the labour cost, category and coefficient come from the base work and the
  // category list; for the others they must be on the work beforehand. The warning status set here
  // must survive Calculate, which is why the method 0 row expects 80 and not 90.
  if (method != 2) {
    w->R.NZT = 3.0;
    w->R.RAZ = QStringLiteral("8");
    w->R.KRAZ = 1.2;
    w->Set_ST_Warning();
  }
  w->Calculate();
  QCOMPARE(w->R.NZT.ToString(), expected[0]);
  QCOMPARE(w->R.RAZ.VALUE, QStringLiteral("8"));
  QCOMPARE(w->R.KRAZ.ToString(), QStringLiteral("1,2"));
  QCOMPARE(w->R.BASECOST.ToString(), QStringLiteral("100"));
  QCOMPARE(w->R.TOTALPRICE.ToString(), expected[1]);
  // The tax fields are compared only when the calculation went through. For a failed work the log
  // must say so, and the four tax texts of its row are not looked at.
  if (status == ST_CALCULATED || status == ST_WARNING) {
    QCOMPARE(w->R.TAXFREE.ToString(), expected[2]);
    QCOMPARE(w->R.TOTAX.ToString(), expected[3]);
    QCOMPARE(w->R.TAXSUM.ToString(), expected[4]);
    QCOMPARE(w->R.TAXPRICE.ToString(), expected[5]);
  } else {
    QVERIFY2(f.LogText().contains(QStringLiteral("не рассчитана")), qPrintable(f.LogText()));
  }
  QCOMPARE(w->Get_ST_Status(), status);
}

// Both works draw on the same base work, and its category is changed between the two calls. This
// shows that Calculate reads the category at the time of the call and that one failure leaves
// nothing behind for the next work.
void tst_UWorkAdditional_Works::failureLeavesWorkAndNextGoesOn() {
  TWorksEstimate e;
  TWork *missing = addWork(e.wa(), 2, 15.0);
  TWork *good = addWork(e.wa(), 2, 10.0);
  e.obj->WBList->BaseData->R.RAZ = QStringLiteral("7"); // not in the inter-category list
  TDebugLines lines;
  missing->Calculate();
  e.obj->WBList->BaseData->R.RAZ = QStringLiteral("9");
  good->Calculate();
  QCOMPARE(missing->Get_ST_Status(), ST_NOT_CALCULATED);
  QVERIFY(missing->R.TOTALPRICE.IsNull());
  // With category 9 the figures are 12.34 * 10 % = 1.23 after rounding, then 1.23 * 1.5 * 100 =
  // 184.5.
  QCOMPARE(good->Get_ST_Status(), ST_CALCULATED);
  QCOMPARE(good->R.KRAZ.ToString(), QStringLiteral("1,5"));
  QCOMPARE(good->R.TOTALPRICE.ToString(), QStringLiteral("184,5"));
  // Just one failure line may appear, and it names the category that was not found, 7.
  const QStringList failed = lines.Lines.filter(QStringLiteral("не рассчитана"));
  QCOMPARE(failed.size(), 1);
  QVERIFY(failed[0].contains(QStringLiteral("[7]")));
}

// Each row gives the JSON of a work, a line index and the texts the getters must return for it.
// Bad input yields empty texts and a count of 0 or more, not an error.
void tst_UWorkAdditional_Works::performerLines_data() {
  QTest::addColumn<QString>("json");
  QTest::addColumn<int>("index");
  QTest::addColumn<int>("count");
  // NZT, PERCENT, RAZ, ETS_DOLJN
  QTest::addColumn<QStringList>("texts");
  // The first line shows the formatting: thousands parted by a no-break space, a percent sign
  // added, the category with one decimal, so 12 becomes 12,0. In the second, 1,25 rounds up to
  // 1,3, and the unreadable NZT and the absent keys give empty text.
  const QString two = QStringLiteral(
      R"({"LINES":[{"NZT":"1234,5","PERCENT":"25","ETS_RAZR":"12","ETS_DOLJN":"Инженер"},)"
      R"({"NZT":"x","ETS_RAZR":"1,25"}]})");
  QTest::newRow("a full line") << two << 0 << 2
                               << QStringList{"1\u00A0234,5", "25%", "12,0", "Инженер"};
  QTest::newRow("unreadable and missing keys") << two << 1 << 2 << QStringList{"", "", "1,3", ""};
  // With two lines the valid indexes are 0 and 1, so index 2 is the first one out of range.
  QTest::newRow("past the end") << two << 2 << 2 << QStringList{"", "", "", ""};
  QTest::newRow("no LINES") << QStringLiteral(R"({"ID":"1"})") << 0 << 0
                            << QStringList{"", "", "", ""};
  QTest::newRow("LINES not an array")
      << QStringLiteral(R"({"LINES":"x"})") << 0 << 0 << QStringList{"", "", "", ""};
}

void tst_UWorkAdditional_Works::performerLines() {
  QFETCH(QString, json);
  QFETCH(int, index);
  QFETCH(int, count);
  QFETCH(QStringList, texts);
  TWork w;
  QVERIFY(Json::Parse(json, w.JSON));
  QCOMPARE(w.ManCount(), count);
  // Man returns null for an index past the end, and the getters below accept the same index and
  // answer with empty text.
  QCOMPARE(w.Man(index) != nullptr, index < count);
  QCOMPARE(w.GetManNZT(index), texts[0]);
  QCOMPARE(w.GetManPERCENT(index), texts[1]);
  QCOMPARE(w.GetManRAZ(index), texts[2]);
  QCOMPARE(w.GetManETS_DOLJN(index), texts[3]);
}

// Holds one work for each reason to be left out of the totals: deleted, not calculated, and not
// used. The two priced ones carry sums of 100, so counting either by mistake would show.
void tst_UWorkAdditional_Works::listWithNoReadyWork() {
  TWorksEstimate e;
  TWork *deleted = addPricedWork(e.wa(), 2, 100, 0, ymd(2024, 1, 1), ymd(2024, 2, 1));
  deleted->MarkDelete();
  addWork(e.wa(), 2, 15.0); // not calculated
  TWork *unused = addPricedWork(e.wa(), 2, 100, 0, ymd(2024, 1, 1), ymd(2024, 2, 1));
  unused->Set_ST_UnUsed();
  TWorkList &l = e.wa();
  l.Calculate();
  // The labour and norm sums start from an assigned zero, so with nothing to add they are 0 and
  // not null, unlike the price and tax fields checked below.
  for (const VDouble *v : {&l.R.NZT, &l.R.NORMPRICE, &l.R.NZTTOTAL}) {
    QVERIFY(v->NotNull());
    QCOMPARE(v->VALUE, 0.0);
  }
  for (const VDouble *v : {&l.R.TOTALPRICE, &l.R.TAXFREE, &l.R.TOTAX, &l.R.TAXPRICE})
    QVERIFY(v->IsNull());
  // With no work to narrow them, the dates stay at their opposite extremes, so the begin lies
  // after the end. Code that shows or stores a list's period must expect this for a list with no
  // ready work.
  QCOMPARE(l.R.DATEB.ToString(), QStringLiteral("01.01.2100"));
  QCOMPARE(l.R.DATEE.ToString(), QStringLiteral("01.01.1900"));
}

void tst_UWorkAdditional_Works::listSumsAndTaxSplit_data() {
  QTest::addColumn<bool>("usn");
  QTest::addColumn<double>("nds");
  // TOTALPRICE, TAXFREE, TOTAX, TAXSUM, TAXPRICE
  QTest::addColumn<QStringList>("expected");
  // The tax-free amounts of the works are summed, not taken again from a percentage.
  QTest::newRow("VAT 20") << false << 20.0 << QStringList{"300", "50", "250", "50", "350"};
  // The divisor is 1 - 0.06: 300 / 0.94 = 319.15, with 19.15 of tax, and the tax-free sum is
  // dropped.
  QTest::newRow("simplified 6") << true << 6.0 << QStringList{"300", "", "300", "19,15", "319,15"};
}

void tst_UWorkAdditional_Works::listSumsAndTaxSplit() {
  QFETCH(bool, usn);
  QFETCH(double, nds);
  QFETCH(QStringList, expected);
  TWorksEstimate e;
  e.opts().USN_FLAG = usn;
  e.opts().NDS = nds;
  addPricedWork(e.wa(), 1.25, 100, 50, ymd(2024, 5, 1), ymd(2024, 9, 30));
  addPricedWork(e.wa(), 2.5, 200, 0, ymd(2024, 4, 10), ymd(2024, 6, 30));
  // The deleted work has the widest period and the largest price, so it would spoil both the sums
  // and the dates if it were counted.
  TWork *deleted = addPricedWork(e.wa(), 7, 700, 0, ymd(2023, 1, 1), ymd(2025, 1, 1));
  deleted->MarkDelete();
  TWorkList &l = e.wa();
  l.Calculate();
  QCOMPARE(l.R.NZT.ToString(), QStringLiteral("3,75"));
  QCOMPARE(l.R.NZTTOTAL.ToString(), QStringLiteral("3,75"));
  QCOMPARE(l.R.TOTALPRICE.ToString(), expected[0]);
  QCOMPARE(l.R.TAXFREE.ToString(), expected[1]);
  QCOMPARE(l.R.TOTAX.ToString(), expected[2]);
  QCOMPARE(l.R.TAXSUM.ToString(), expected[3]);
  QCOMPARE(l.R.TAXPRICE.ToString(), expected[4]);
  // The list's period runs from the earliest start to the latest end of the counted works, here
  // taken from two different ones: the start from the second and the end from the first.
  QCOMPARE(l.R.DATEB.ToString(), QStringLiteral("10.04.2024"));
  QCOMPARE(l.R.DATEE.ToString(), QStringLiteral("30.09.2024"));
  QCOMPARE(l.Get_ST_Status(), ST_WARNING); // a deleted member
  QCOMPARE(l.WorksCountCalc(), 2);
  QVERIFY(l.HasVisible());
}

void tst_UWorkAdditional_Works::listStatus_data() {
  QTest::addColumn<QStringList>("works"); // stored status codes in list order
  QTest::addColumn<int>("status");
  // This row and the next hold the same two works in opposite order. The later one decides: a
  // deleted work after a 10 turns the list to 80, while a 10 after a deleted work turns it to 10.
  QTest::newRow("[10, deleted]") << QStringList{"10", "1090"} << 80;
  QTest::newRow("[deleted, 10]") << QStringList{"1090", "10"} << 10;
  QTest::newRow("[90, deleted]") << QStringList{"90", "1090"} << 80;
  // 110 is status 10 plus 100 for not used; the work is passed over and the list stays at 90, the
  // same as for an empty list.
  QTest::newRow("not used 10 does not count") << QStringList{"90", "110"} << 90;
  QTest::newRow("empty") << QStringList{} << 90;
}

void tst_UWorkAdditional_Works::listStatus() {
  QFETCH(QStringList, works);
  QFETCH(int, status);
  TWorksEstimate e;
  for (const QString &code : works)
    e.wa().Append()->ST_Parse(code.toInt());
  e.wa().UpdateStatus();
  QCOMPARE(e.wa().Get_ST_Status(), status);
}

// DATECALC is 1 March 2024 in each case. A period that starts or ends before that day is replaced
// by the estimate's own, 1 April to 30 June; one that starts on the very day is kept.
void tst_UWorkAdditional_Works::changePeriod_data() {
  QTest::addColumn<TDate>("dateB");
  QTest::addColumn<TDate>("dateE");
  QTest::addColumn<bool>("moved");
  QTest::newRow("start before the calculation date") << ymd(2024, 2, 1) << ymd(2024, 5, 31) << true;
  // The start is on the calculation date and only the end is too early, so this row fails if the
  // end is not tested by itself.
  QTest::newRow("end before the calculation date") << ymd(2024, 3, 1) << ymd(2024, 2, 29) << true;
  QTest::newRow("on the calculation date") << ymd(2024, 3, 1) << ymd(2024, 5, 31) << false;
}

void tst_UWorkAdditional_Works::changePeriod() {
  QFETCH(TDate, dateB);
  QFETCH(TDate, dateE);
  QFETCH(bool, moved);
  TWorksEstimate e;
  TWork *w = addWork(e.wa(), 0, 0);
  w->R.DATEB = dateB;
  w->R.DATEE = dateE;
  // Differs from the 1 that addWork sets, so an index reset to that default would be noticed.
  w->R.KIND = 1.5;
  // Nothing is published: the period is set, the cost index is not.
  QVERIFY(!w->ChangePeriod());
  QCOMPARE(w->R.KIND.ToString(), QStringLiteral("1,5"));
  QCOMPARE(w->R.DATEB.VALUE, moved ? ymd(2024, 4, 1) : dateB);
  QCOMPARE(w->R.DATEE.VALUE, moved ? ymd(2024, 6, 30) : dateE);
  const QStringList logged =
      f.log->LOG.filter(QStringLiteral("TWORK > Установлен новый период разработки"));
  // The new period is logged only when it was really replaced, so an unchanged work must leave no
  // such line.
  QCOMPARE(logged.size(), moved ? 1 : 0);
  if (moved)
    QVERIFY(logged[0].endsWith(QStringLiteral(": 01.04.2024 - 30.06.2024")));
}

void tst_UWorkAdditional_Works::exist_data() {
  QTest::addColumn<bool>("related");
  QTest::addColumn<int>("workId");
  QTest::addColumn<TDate>("date");
  QTest::addColumn<bool>("exists");
  QTest::newRow("additional in the collection") << false << 501 << ymd(2024, 3, 1) << true;
  // The end of the validity counts as inside: 31 December 2024 is still found, 1 January 2025 is
  // not.
  QTest::newRow("additional on the last valid day") << false << 501 << ymd(2024, 12, 31) << true;
  QTest::newRow("additional outside its validity") << false << 501 << ymd(2025, 1, 1) << false;
  // Work 501 is stored only among the additional works. Asked through the related list it must not
  // be found, which shows that the kind of list picks the table.
  QTest::newRow("related id in the additional table only")
      << true << 501 << ymd(2024, 3, 1) << false;
  QTest::newRow("related in the collection") << true << 601 << ymd(2024, 3, 1) << true;
  QTest::newRow("unknown id") << false << 999 << ymd(2024, 3, 1) << false;
}

void tst_UWorkAdditional_Works::exist() {
  QFETCH(bool, related);
  QFETCH(int, workId);
  QFETCH(TDate, date);
  QFETCH(bool, exists);
  StoreReplicated(f, QStringLiteral("work_additional"),
                  {workRecord(true, 1, 501, 2, QStringLiteral("20"))});
  StoreReplicated(f, QStringLiteral("work_related"),
                  {workRecord(false, 2, 601, 2, QStringLiteral("20"))});
  // A failed check inside a helper leaves only the helper, so the test has to ask for it here or
  // it would go on without its rows.
  QVERIFY(!QTest::currentTestFailed());
  TWorksEstimate e;
  TWorkList &l = related ? e.wr() : e.wa();
  TWork *w = addWork(l, 2, 20.0, QStringLiteral("Изыскания"));
  w->WORK_ID = workId;
  // The work starts in the state opposite to the expected one, deleted if it will be found and not
  // deleted if it will not, so Exist has to change the mark in both cases.
  if (exists)
    w->MarkDelete(); // a work found again is undeleted
  QCOMPARE(w->Exist(date), exists);
  QCOMPARE(w->is_ST_Deleted(), !exists);
  const QString line =
      exists ? QStringLiteral("TWORK > Работа [Изыскания] присутствует в сборнике на %1")
                   .arg(DateToDMY(date))
             : QStringLiteral("TWORK > Работа [Изыскания] отключена");
  QVERIFY2(f.LogText().contains(line), qPrintable(f.LogText()));
}

void tst_UWorkAdditional_Works::isChangeValue_data() {
  QTest::addColumn<int>("method");
  QTest::addColumn<double>("value");
  QTest::addColumn<int>("rowMethod");
  QTest::addColumn<QString>("rowValue");
  QTest::addColumn<bool>("changed");
  QTest::addColumn<int>("methodAfter");
  QTest::addColumn<QString>("valueAfter");
  QTest::addColumn<QString>("windowLine");
  // The collection's 20 replaces the 15 of the work, and the change is reported both by the result
  // and by a line in the window.
  QTest::newRow("value changed") << 2 << 15.0 << 2 << "20" << true << 2 << "20"
                                 << "---> Значение изменено c 15 на 20";
  QTest::newRow("same value") << 2 << 20.0 << 2 << "20" << false << 2 << "20"
                              << "";
  // A changed method is taken over but is not a changed value: METHOD becomes 1, VALUE stays 15,
  // the result is false and no line is written.
  QTest::newRow("collection changed the method") << 2 << 15.0 << 1 << "20" << false << 1 << "15"
                                                 << "";
  QTest::newRow("not method 2: not read") << 0 << 15.0 << 2 << "20" << false << 0 << "15"
                                          << "";
  // A rowMethod of -1 is no method but tells the test to store a row that cannot be decoded. The
  // work then keeps its method and value, and the error is reported as one line.
  QTest::newRow("undecipherable row") << 2 << 15.0 << -1 << "" << false << 2 << "15"
                                      << "Ошибка JSON [TWork.IsChangeValue]";
}

void tst_UWorkAdditional_Works::isChangeValue() {
  QFETCH(int, method);
  QFETCH(double, value);
  QFETCH(int, rowMethod);
  QFETCH(QString, rowValue);
  QFETCH(bool, changed);
  QFETCH(int, methodAfter);
  QFETCH(QString, valueAfter);
  QFETCH(QString, windowLine);
  if (rowMethod < 0)
    StoreUndecodable(f, QStringLiteral("work_additional"),
                     QStringLiteral("ID, WA_ID, DATE_B, DATE_E"),
                     {1, 501, QStringLiteral("2024-01-01"), QStringLiteral("2024-12-31")});
  else
    StoreReplicated(f, QStringLiteral("work_additional"),
                    {workRecord(true, 1, 501, rowMethod, rowValue)});
  QVERIFY(!QTest::currentTestFailed());
  TWorksEstimate e;
  TWork *w = addWork(e.wa(), method, value);
  w->WORK_ID = 501;
  TDebugLines lines;
  QCOMPARE(w->IsChangeValue(ymd(2024, 3, 1)), changed);
  QCOMPARE(w->METHOD, methodAfter);
  QCOMPARE(w->VALUE.ToString(), valueAfter);
  // Compares the whole captured list and not just a match in it, so an extra line fails the row
  // too.
  QCOMPARE(lines.Lines, windowLine.isEmpty() ? QStringList{} : QStringList{windowLine});
}

// A check reads each row once: the change check takes the row its presence check just read.
void tst_UWorkAdditional_Works::isChangeValueReusesRowOfExist() {
  StoreReplicated(f, QStringLiteral("work_additional"),
                  {workRecord(true, 1, 501, 2, QStringLiteral("20"))});
  QVERIFY(!QTest::currentTestFailed());
  TWorksEstimate e;
  TWork *w = addWork(e.wa(), 2, 15.0);
  w->WORK_ID = 501;
  // What one statement counts on this server, as a read of the presence check alone.
  int before = SessionSelects(f.scratch.db);
  QVERIFY(w->Exist(ymd(2024, 3, 1)));
  // The cost of one read is measured, not assumed to be 1, and the counts below are compared with
  // multiples of it.
  const int one = SessionSelects(f.scratch.db) - before;
  QVERIFY(one > 0);
  before = SessionSelects(f.scratch.db);
  // Exist reads the row afresh even though the call above already did, and IsChangeValue then uses
  // that row, so the pair costs one read.
  QVERIFY(w->Exist(ymd(2024, 3, 1)));
  QVERIFY(w->IsChangeValue(ymd(2024, 3, 1)));
  QCOMPARE(SessionSelects(f.scratch.db) - before, one);
  // The row is taken once: a second check reads again, and a check for another date too.
  before = SessionSelects(f.scratch.db);
  // The value became 20 in the call above, so nothing is changed now, but that call used up the
  // kept row and this one reads again.
  QVERIFY(!w->IsChangeValue(ymd(2024, 3, 1)));
  QVERIFY(w->Exist(ymd(2024, 3, 1)));
  // The row kept by Exist belongs to 1 March, so a question about 2 March cannot use it. That
  // makes three reads in this group: this one, the Exist before it and the first check.
  QVERIFY(!w->IsChangeValue(ymd(2024, 3, 2)));
  QCOMPARE(SessionSelects(f.scratch.db) - before, 3 * one);
}

// Takes four works through one Recalc: one with a new value, one unchanged, one missing from the
// collection, and one of method 0 whose row has another method.
void tst_UWorkAdditional_Works::recalcList() {
  StoreReplicated(f, QStringLiteral("work_additional"),
                  {workRecord(true, 1, 501, 2, QStringLiteral("20")),
                   workRecord(true, 2, 502, 2, QStringLiteral("10")),
                   workRecord(true, 3, 503, 1, QStringLiteral("0"))});
  QVERIFY(!QTest::currentTestFailed());
  TWorksEstimate e;
  TWork *changed = addWork(e.wa(), 2, 15.0, QStringLiteral("Изменена"));
  changed->WORK_ID = 501;
  changed->Calculate();
  TWork *same = addWork(e.wa(), 2, 10.0, QStringLiteral("Прежняя"));
  same->WORK_ID = 502;
  same->Calculate();
  TWork *gone = addWork(e.wa(), 2, 10.0, QStringLiteral("Исключена"));
  // No row has WORK_ID 504, so this work has to come out marked as deleted.
  gone->WORK_ID = 504;
  gone->Calculate();
  TWork *byLines = addWork(e.wa(), 0, 0, QStringLiteral("По исполнителям"));
  byLines->WORK_ID = 503;
  // Method 0 takes its labour cost from the work itself, and the price is left unset here: the 120
  // expected below, 1 * 1.2 * 100, can only come from Recalc.
  byLines->R.NZT = 1.0;
  byLines->R.RAZ = QStringLiteral("8");
  byLines->R.KRAZ = 1.2;
  byLines->Set_ST_Calculated();
  QCOMPARE(changed->R.NZT.ToString(), QStringLiteral("1,85"));
  QCOMPARE(same->R.NZT.ToString(), QStringLiteral("1,23"));

  TDebugLines lines;
  e.wa().Recalc(ymd(2024, 3, 1));
  QVERIFY(!lines.Lines.isEmpty());
  QCOMPARE(lines.Lines.first(),
           QStringLiteral("TWORKLIST > Проверка дополнительных работ объекта <Объект>. Всего [4]"));
  // The new value also reaches the labour cost: 12.34 * 20 % = 2.468, rounded to 2.47.
  QCOMPARE(changed->VALUE.ToString(), QStringLiteral("20"));
  QCOMPARE(changed->R.NZT.ToString(), QStringLiteral("2,47"));
  QCOMPARE(same->R.NZT.ToString(), QStringLiteral("1,23"));
  QVERIFY(gone->is_ST_Deleted());
  QVERIFY(
      f.LogText().contains(QStringLiteral("TWORKLIST > Работа <Исключена> удалена из сборника")));
  QVERIFY(!byLines->is_ST_Deleted());
  QCOMPARE(byLines->R.TOTALPRICE.ToString(), QStringLiteral("120"));
  // The warning comes from the deleted work and holds although a ready work follows it in the
  // list.
  QCOMPARE(e.wa().Get_ST_Status(), ST_WARNING);
  QCOMPARE(lines.Lines.filter(QStringLiteral("Значение изменено")).size(), 1);
}

void tst_UWorkAdditional_Works::recalcStopsOnUnreadableCollection() {
  // Makes the query itself fail, which has to be told apart from a query that finds no row.
  QVERIFY(f.Exec(QStringLiteral("DROP TABLE work_additional")));
  TWorksEstimate e;
  TWork *w = addWork(e.wa(), 2, 15.0);
  w->WORK_ID = 501;
  w->Set_ST_Calculated();
  PromptScript script;
  // The answer to the error box must be set up before Recalc, because the box comes up during that
  // call. done() then confirms that it was really shown.
  script.expectButton(QStringLiteral("Ошибка выполнения запроса"), bOk);
  e.wa().Recalc(ymd(2024, 3, 1));
  QVERIFY2(script.done(), qPrintable(script.report()));
  // A fault of the database is no work gone from the collection.
  QVERIFY(!w->is_ST_Deleted());
  QVERIFY(!f.LogText().contains(QStringLiteral("удалена из сборника")));
}

void tst_UWorkAdditional_Works::deleteWork() {
  TWorksEstimate e;
  addWork(e.wa(), 2, 15.0, QStringLiteral("Первая"));
  TWork *second = addWork(e.wa(), 2, 15.0, QStringLiteral("Вторая"));
  // The id is taken before Delete, since the work leaves its list there and second must not be
  // used afterwards.
  const int id = second->ID;
  QVERIFY(second->Delete());
  QCOMPARE(e.wa().Count(), 1);
  QVERIFY(e.wa().GetWorkByID(id) == nullptr);
  QVERIFY(f.LogText().contains(QStringLiteral("Удалена работа [Вторая]")));

  // A work that names the list but is not in it, and one with no list.
  TWork stray;
  // Parent alone does not make a member: Delete looks for the work in the list, returns false when
  // it is not there and leaves the list's count at 1.
  stray.Parent = &e.wa();
  QVERIFY(!stray.Delete());
  TWork orphan;
  QVERIFY(!orphan.Delete());
  QCOMPARE(e.wa().Count(), 1);
}

void tst_UWorkAdditional_Works::copyFrom() {
  TWorksEstimate e;
  TWork *src = addWork(e.wa(), 2, 15.0, QStringLiteral("Исходная"));
  src->WORK_ID = 501;
  src->TAB = 3;
  src->PARTNOSSR = 4;
  src->CATNAME = QStringLiteral("кат");
  src->Calculate();
  QVERIFY(Json::Parse(QStringLiteral(R"({"LINES":[{"NZT":"2"}]})"), src->JSON));
  // Writes the fields into src's JSON next to the LINES parsed above, so the comparison of the two
  // dumps below covers both.
  src->JSGenerate();

  // The copy is made in the other list. Append gives it an id of its own, and CopyFrom takes over
  // the contents but must leave that id alone, as the list finds the work by it.
  TWork *copy = e.wr().Append();
  QVERIFY(copy->CopyFrom(*src));
  QVERIFY(copy->ID != src->ID);
  QCOMPARE(e.wr().GetWorkByID(copy->ID), copy);
  QCOMPARE(copy->WORK_ID, 501);
  QCOMPARE(copy->TAB, 3);
  QCOMPARE(copy->NAME, src->NAME);
  QCOMPARE(copy->R.NZT.ToString(), QStringLiteral("1,85"));
  QCOMPARE(copy->Get_ST_Status(), src->Get_ST_Status());
  QCOMPARE(Json::Dump(copy->JSON), Json::Dump(src->JSON));
  // Its own JSON: a change to the copy leaves the source as it was.
  copy->JSON["LINES"].clear();
  QCOMPARE(src->ManCount(), 1);
  QCOMPARE(Json::Dump(copy->JSGenerate()).contains(QStringLiteral(R"("PARTNOSSR":"4")")), true);

  // Made as a related list on purpose: CopyFrom also takes the source's class, so it ends as
  // wcAdditional. Its works get new ids and point to the new list as Parent.
  TWorkList copyList(e.obj, wcRelated);
  QVERIFY(copyList.CopyFrom(e.wa()));
  QCOMPARE(copyList.Count(), 1);
  QCOMPARE(copyList.CLASSWORK, wcAdditional);
  QVERIFY(copyList.GetWork(0)->ID != src->ID);
  QCOMPARE(copyList.GetWork(0)->Parent, &copyList);
}

void tst_UWorkAdditional_Works::jsonWrittenTwiceAndReadBack() {
  TET et;
  TET *const saved = ET;
  // Parse turns chapter number 4 into its name through this global, so a local TET with one MDir10
  // record stands in for it. It has to stay in place until the list has been read back.
  ET = &et;
  et.MDir10.Open();
  et.MDir10.Append();
  et.MDir10.FieldByName(QStringLiteral("Val")).SetValue(4);
  et.MDir10.FieldByName(QStringLiteral("S_Name")).SetValue(QStringLiteral("Глава 4"));
  et.MDir10.Post();

  TWorksEstimate e;
  TWork *w = addWork(e.wa(), 2, 15.0, QStringLiteral("Работа"));
  w->WORK_ID = 501;
  w->PARTNOSSR = 4;
  w->DOCNAME = QStringLiteral("Док");
  w->Calculate();
  // Parse sets the JSON as a whole, so it comes before JSGenerate, which adds the fields after
  // LINES. The old PARTNOSSRTEXT is there to show that writing removes it.
  QVERIFY(Json::Parse(
      QStringLiteral(R"({"LINES":[{"NZT":"2","PERCENT":"25"}],"PARTNOSSRTEXT":"старое"})"),
      w->JSON));
  w->R.DATEB.Clear(); // an unassigned date is written as empty text
  w->JSGenerate();
  const QString once = Json::Dump(w->JSON);
  // Writing again must replace the keys and not add them a second time; the dump stays the same
  // and R-NZT occurs once.
  w->JSGenerate();
  QCOMPARE(Json::Dump(w->JSON), once);
  const QStringList keys = keysOf(w->JSON);
  // The order of the keys is part of the stored form: LINES, present beforehand, stays first and
  // the written fields follow in a fixed order.
  QCOMPARE(keys.mid(0, 9), (QStringList{"LINES", "ID", "NAME", "DATA", "VALUE", "METHOD", "DOCNAME",
                                        "PARTNOSSR", "STATUS"}));
  QVERIFY(!keys.contains(QStringLiteral("PARTNOSSRTEXT")));
  QCOMPARE(keys.count(QStringLiteral("R-NZT")), 1);
  QVERIFY(keys.indexOf(QStringLiteral("R-FORMULA")) <
          keys.indexOf(QStringLiteral("R-NORMPRICESSR")));
  QCOMPARE(JsonToText(w->JSON, QStringLiteral("R-DATEB")), QString());
  QCOMPARE(JsonToText(w->JSON, QStringLiteral("VALUE")), QStringLiteral("15"));
  QCOMPARE(JsonToText(w->JSON, QStringLiteral("STATUS")), QStringLiteral("90"));

  // The sums are calculated before the list is written, so that its JSON carries the 1,85 that is
  // compared after reading back.
  e.wa().Calculate();
  e.wa().JSGenerate();
  QCOMPARE(e.wa().R.NZT.ToString(), QStringLiteral("1,85"));
  // The list's own line stands in for the work's; the whole carries it.
  QCOMPARE(Json::Dump(e.wa().JSON.at("LINES")), QStringLiteral("[{}]"));
  TJSON whole;
  e.wa().ComposeJSON(whole);
  QCOMPARE(whole.at("LINES").at(0), w->JSON);
  TWorksEstimate back;
  back.wa().JSON = whole;
  // Rebuilds the works and the list's own fields from the JSON assigned just above, so the
  // assignment has to come first.
  back.wa().Parse(wcAdditional);
  ET = saved;
  QCOMPARE(back.wa().Count(), 1);
  const TWork *r = back.wa().GetWork(0);
  // Ids are not carried over by the stored form: a work read back gets a new one, while WORK_ID,
  // its number in the collection, is kept.
  QVERIFY(r->ID != w->ID);
  QCOMPARE(r->WORK_ID, 501);
  QCOMPARE(r->NAME, QStringLiteral("Работа"));
  QCOMPARE(r->DOCNAME, QStringLiteral("Док"));
  QCOMPARE(r->METHOD, 2);
  QCOMPARE(r->VALUE.ToString(), QStringLiteral("15"));
  QCOMPARE(r->PARTNOSSR.VALUE, 4);
  // The name was not in the JSON; it is looked up again from chapter number 4 during Parse.
  QCOMPARE(r->PARTNOSSRTEXT.VALUE, QStringLiteral("Глава 4"));
  QCOMPARE(r->Get_ST_Status(), ST_CALCULATED);
  QCOMPARE(r->R.NZT.ToString(), QStringLiteral("1,85"));
  // The empty text written for the cleared date reads back as unassigned and not as some default
  // day.
  QVERIFY(r->R.DATEB.IsNull());
  QCOMPARE(r->ManCount(), 1);
  QCOMPARE(r->GetManPERCENT(0), QStringLiteral("25%"));
  QCOMPARE(back.wa().R.NZT.ToString(), e.wa().R.NZT.ToString());
  QCOMPARE(back.wa().Get_ST_Status(), e.wa().Get_ST_Status());
}

TESVAR_TEST_GUILESS_MAIN(tst_UWorkAdditional_Works)
#include "tst_UWorkAdditional_Works.moc"
