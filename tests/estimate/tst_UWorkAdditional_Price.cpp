// labels: unit
// The result-record pairs an item stores, the chain from labour to price, the summary-estimate
// price and the tax split.

#include "UWorkAdditional.h"

#include "UOptions.h"
#include "WorkBaseFixture.h"

#include <QtTest>

namespace {

using EstimateTest::keysOf;
using EstimateTest::shown;
using EstimateTest::ymd;

// The order is part of what is tested: pairsWrittenTwiceKeepOrderAndForeignPairs compares the
// whole key list in sequence, so a pair added to ResultToJSON or moved in it has to be repeated
// here at the same place.
const QStringList kRKeys = {"R-NZT",      "R-RAZ",      "R-KRAZ",      "R-DATEB",      "R-DATEE",
                            "R-KIND",     "R-BASECOST", "R-COSTINDEX", "R-NORMPRICE",  "R-DOGNZT",
                            "R-NZTTOTAL", "R-DOGINDEX", "R-COSTTOTAL", "R-TOTALPRICE", "R-TOTAX",
                            "R-TAXFREE",  "R-TAX",      "R-TAXSUM",    "R-TAXPRICE",   "R-FORMULA"};
// SSRResultToJSON writes these behind the R pairs. R-SR5 is the stored name of NORMPRICESSROBL, as
// pairsRoundTrip shows with 240,5.
const QStringList kSsrKeys = {
    "R-NORMPRICESSR", "R-NORMPRICESSRIND", "R-SSRINDFORMULA", "R-PRICESSRUSED", "R-SR5", "R-SR6"};

} // namespace

// QtTest runs the private slots as tests and feeds a test from the slot of the same name ending in
// _data, so the two names of such a pair must change together.
class tst_UWorkAdditional_Price : public QObject {
  Q_OBJECT
private slots:
  void pairsWrittenTwiceKeepOrderAndForeignPairs();
  void pairsRoundTrip();
  void pairsMissingReadUnassigned();
  void priceChain_data();
  void priceChain();
  void ssrPrice();
  void taxSplit_data();
  void taxSplit();
  void simplifiedTaxAtFullRateFails();
  void krazWithoutModule();
  void ssrIndexedWithoutModule();
};

void tst_UWorkAdditional_Price::pairsWrittenTwiceKeepOrderAndForeignPairs() {
  TJSON json;
  // The stale R-TAXPRICE stands between ID and NAME on purpose. The expected order has it near the
  // end of the R pairs, so the writer has to take the old pair out and append the new one;
  // overwriting it in place would fail.
  QVERIFY(Json::Parse(QStringLiteral(R"({"ID":"5","R-TAXPRICE":"old","NAME":"x"})"), json));
  TForCalc r;
  r.TAXPRICE.VSet(12.5);
  ResultToJSON(r, json);
  SSRResultToJSON(r, json);
  // The second round must neither double a pair nor leave the R pairs behind the SSR ones.
  ResultToJSON(r, json);
  SSRResultToJSON(r, json);
  QCOMPARE(keysOf(json), QStringList({"ID", "NAME"}) + kRKeys + kSsrKeys);
  QCOMPARE(Json::MemberText(json, "R-TAXPRICE").value_or(QString()), QStringLiteral("12,5"));
  QCOMPARE(Json::MemberText(json, "NAME").value_or(QString()), QStringLiteral("x"));
}

void tst_UWorkAdditional_Price::pairsRoundTrip() {
  TForCalc r;
  r.NZT.VSet(12.34);
  r.RAZ.VSet(QStringLiteral("3,0"));
  r.KRAZ.VSet(1.25);
  r.DATEB.VSet(ymd(2023, 4, 16));
  r.KIND.VSet(1.007513);
  // The stored text keeps 15 significant digits, so the last digit here is rounded away:
  // 1234567,891234567 becomes 1234567,89123457.
  r.TOTALPRICE.VSet(1234567.891234567);
  // An assigned zero has to come back as 0, distinct from a field that was not assigned.
  r.TAXFREE.VSet(0.0);
  r.FORMULA.VSet(QStringLiteral("1 * ( (1,01) )"));
  r.NORMPRICESSR.VSet(300.0);
  r.SSRINDFORMULA.VSet(QStringLiteral("100 * 1,1"));
  r.NORMPRICESSROBL.VSet(240.5);
  // DATEE, COSTINDEX, NORMPRICESSROBLIND and the others stay unassigned.
  r.DATEE.VALUE = ymd(1899, 12, 30);
  // DATEE has a VALUE by now but no ASSIGN flag; the writer must go by the flag and store an empty
  // text.
  TJSON json = TJSON::object();
  ResultToJSON(r, json);
  SSRResultToJSON(r, json);

  QCOMPARE(Json::MemberText(json, "R-DATEB").value_or(QString()), QStringLiteral("2023-04-16"));
  // The default "?" tells a missing pair from an empty one: an unassigned field is still written,
  // with empty text.
  QCOMPARE(Json::MemberText(json, "R-DATEE").value_or(QString("?")), QString());
  QCOMPARE(Json::MemberText(json, "R-COSTINDEX").value_or(QString("?")), QString());
  QCOMPARE(Json::MemberText(json, "R-TOTALPRICE").value_or(QString()),
           QStringLiteral("1234567,89123457"));
  QCOMPARE(Json::MemberText(json, "R-SR5").value_or(QString()), QStringLiteral("240,5"));

  TForCalc back;
  // Both fields start assigned, so the checks below prove that reading an empty text clears
  // ASSIGN.
  back.COSTINDEX.VSet(99.0);
  back.DATEE.VSet(ymd(2020, 1, 1));
  ResultFromJSON(back, json);
  SSRResultFromJSON(back, json);
  QCOMPARE(shown(back.NZT), QStringLiteral("12,34"));
  QCOMPARE(back.RAZ.VALUE, QStringLiteral("3,0"));
  QCOMPARE(shown(back.KIND), QStringLiteral("1,007513"));
  QCOMPARE(shown(back.TOTALPRICE), QStringLiteral("1234567,89123457"));
  QCOMPARE(shown(back.TAXFREE), QStringLiteral("0"));
  QVERIFY(back.DATEB.ASSIGN);
  QCOMPARE(back.DATEB.VALUE, ymd(2023, 4, 16));
  QVERIFY(!back.DATEE.ASSIGN);
  QVERIFY(!back.COSTINDEX.ASSIGN);
  QCOMPARE(back.FORMULA.VALUE, QStringLiteral("1 * ( (1,01) )"));
  QCOMPARE(shown(back.NORMPRICESSR), QStringLiteral("300"));
  QCOMPARE(back.SSRINDFORMULA.VALUE, QStringLiteral("100 * 1,1"));
  QCOMPARE(shown(back.NORMPRICESSROBL), QStringLiteral("240,5"));
  QVERIFY(!back.NORMPRICESSROBLIND.ASSIGN);
}

void tst_UWorkAdditional_Price::pairsMissingReadUnassigned() {
  // Every field checked below is assigned first, because a pair that is missing must reset its
  // field and not leave the earlier value standing.
  TForCalc r;
  r.NZT.VSet(1.0);
  r.RAZ.VSet(QStringLiteral("2,0"));
  r.DATEB.VSet(ymd(2023, 1, 1));
  r.NORMPRICESSRIND.VSet(5.0);
  r.SSRINDFORMULA.VSet(QStringLiteral("f"));
  const TJSON json = TJSON::object();
  ResultFromJSON(r, json);
  SSRResultFromJSON(r, json);
  QVERIFY(!r.NZT.ASSIGN);
  QVERIFY(!r.RAZ.ASSIGN);
  QVERIFY(!r.DATEB.ASSIGN);
  QVERIFY(!r.NORMPRICESSRIND.ASSIGN);
  QVERIFY(!r.SSRINDFORMULA.ASSIGN);
}

void tst_UWorkAdditional_Price::priceChain_data() {
  QTest::addColumn<double>("nzt");
  QTest::addColumn<double>("kraz");
  QTest::addColumn<double>("kind");
  QTest::addColumn<double>("basecost");
  QTest::addColumn<QVariant>("dognzt");
  QTest::addColumn<double>("dogindex");
  // COSTINDEX NORMPRICE NZTTOTAL COSTTOTAL TOTALPRICE
  QTest::addColumn<QStringList>("expected");
  // COSTINDEX = 100 x 1,005 = 100,5; NORMPRICE = 2 x 100,5 x 1,2 = 241,2. With contract
  // coefficients of 1 the second half of the chain repeats the first.
  QTest::newRow("plain") << 2.0 << 1.2 << 1.005 << 100.0 << QVariant(1.0) << 1.0
                         << QStringList{"100,5", "241,2", "2", "100,5", "241,2"};
  // 0,125 x 10,01 is 1,25125: rounded before the last factor it would give 12,5.
  QTest::newRow("product not rounded before the category factor")
      << 0.125 << 10.0 << 1.001 << 10.0 << QVariant(1.0) << 1.0
      << QStringList{"10,01", "12,51", "0,13", "10,01", "13,01"};
  // Each step takes the rounded result of the one before: 87,55 x 1,05 = 91,9275 gives 91,93, then
  // 91,93 x 0,9 = 82,737 gives 82,74, and 11 x 82,74 = 910,14. With the unrounded index COSTTOTAL
  // would be 82,73.
  QTest::newRow("contract coefficients") << 10.0 << 1.0 << 1.05 << 87.55 << QVariant(1.1) << 0.9
                                         << QStringList{"91,93", "919,3", "11", "82,74", "910,14"};
  QTest::newRow("unassigned contract labour counts as 0")
      << 10.0 << 1.0 << 1.0 << 50.0 << QVariant() << 1.0
      << QStringList{"50", "500", "0", "50", "0"};
}

void tst_UWorkAdditional_Price::priceChain() {
  QFETCH(double, nzt);
  QFETCH(double, kraz);
  QFETCH(double, kind);
  QFETCH(double, basecost);
  QFETCH(QVariant, dognzt);
  QFETCH(double, dogindex);
  QFETCH(QStringList, expected);
  TForCalc r;
  r.NZT.VSet(nzt);
  r.KRAZ.VSet(kraz);
  r.KIND.VSet(kind);
  r.BASECOST.VSet(basecost);
  // An invalid variant leaves DOGNZT unassigned, which the chain must treat as 0: the norm price
  // is still 500, the total price an assigned 0.
  if (dognzt.isValid())
    r.DOGNZT.VSet(dognzt.toDouble());
  r.DOGINDEX.VSet(dogindex);
  CalcPriceChain(r, nullptr);
  QCOMPARE(QStringList({shown(r.COSTINDEX), shown(r.NORMPRICE), shown(r.NZTTOTAL),
                        shown(r.COSTTOTAL), shown(r.TOTALPRICE)}),
           expected);
}

void tst_UWorkAdditional_Price::ssrPrice() {
  POptions o;
  // 2 x 1,5 x 12,345 = 37,035, which rounds to 37,04. An index rounded to 12,35 beforehand would
  // give 37,05.
  o.SSR_COSTINDEX.VSet(12.345);
  TForCalc r;
  r.NZT.VSet(2.0);
  r.KRAZ.VSet(1.5);
  CalcSSRPrice(r, &o);
  QCOMPARE(shown(r.NORMPRICESSR), QStringLiteral("37,04"));
  // Without options there is no price: never a silent 0.
  CalcSSRPrice(r, nullptr);
  // The record still held 37,04 from the first call, so the flag has to be cleared actively.
  QVERIFY(!r.NORMPRICESSR.ASSIGN);
}

void tst_UWorkAdditional_Price::taxSplit_data() {
  QTest::addColumn<bool>("usn");
  QTest::addColumn<double>("nds");
  QTest::addColumn<double>("price");
  QTest::addColumn<QVariant>("taxFree"); // placed by the caller before the split
  QTest::addColumn<bool>("keep");
  // TAXFREE TOTAX TAXSUM TAXPRICE, after the caller clears the zeros
  QTest::addColumn<QStringList>("expected");
  // The simplified tax is contained in the final price: 940 / (1 - 0,06) = 1000, of which 60 is
  // tax. Zero discards the caller's 123.
  QTest::newRow("simplified 6, price 940")
      << true << 6.0 << 940.0 << QVariant(123.0) << false << QStringList{"-", "940", "60", "1000"};
  QTest::newRow("simplified, base work keeps its tax-free amount")
      << true << 6.0 << 940.0 << QVariant(94.0) << true << QStringList{"94", "940", "60", "1000"};
  QTest::newRow("VAT 20, nothing free of tax") << false << 20.0 << 1000.0 << QVariant(0.0) << false
                                               << QStringList{"-", "1000", "200", "1200"};
  // VAT is added on top of the taxable part only: 1000 - 250 = 750, 20 % of it is 150, and the
  // price with tax is 1000 + 150.
  QTest::newRow("VAT 20, 250 free of tax") << false << 20.0 << 1000.0 << QVariant(250.0) << false
                                           << QStringList{"250", "750", "150", "1150"};
  QTest::newRow("VAT 0") << false << 0.0 << 333.33 << QVariant(0.0) << false
                         << QStringList{"-", "333,33", "-", "333,33"};
  QTest::newRow("no price") << false << 20.0 << 0.0 << QVariant(0.0) << false
                            << QStringList{"-", "-", "-", "-"};
}

void tst_UWorkAdditional_Price::taxSplit() {
  QFETCH(bool, usn);
  QFETCH(double, nds);
  QFETCH(double, price);
  QFETCH(QVariant, taxFree);
  QFETCH(bool, keep);
  QFETCH(QStringList, expected);
  POptions o;
  o.USN_FLAG = usn;
  o.NDS.VSet(nds);
  TForCalc r;
  r.TOTALPRICE.VSet(price);
  r.TAXFREE.VSet(taxFree.toDouble());
  ApplyTaxSplit(r, o, keep ? TTaxFreeUnderUSN::Keep : TTaxFreeUnderUSN::Zero);
  // ClearZero turns a zero into an unassigned value, which shown prints as "-"; the expected lists
  // rely on it.
  r.TAXFREE.ClearZero();
  r.TOTAX.ClearZero();
  r.TAXSUM.ClearZero();
  r.TAXPRICE.ClearZero();
  QCOMPARE(QStringList({shown(r.TAXFREE), shown(r.TOTAX), shown(r.TAXSUM), shown(r.TAXPRICE)}),
           expected);
}

void tst_UWorkAdditional_Price::simplifiedTaxAtFullRateFails() {
  POptions o;
  o.USN_FLAG = true;
  o.NDS.VSet(100.0);
  TForCalc r;
  r.TOTALPRICE.VSet(500.0);
  // The divisor 1 - 100 / 100 is 0. The split must throw here, as a floating-point division would
  // quietly yield infinity.
  QVERIFY_THROWS_EXCEPTION(DivisionByZeroError, ApplyTaxSplit(r, o, TTaxFreeUnderUSN::Zero));
}

void tst_UWorkAdditional_Price::krazWithoutModule() {
  VDouble v;
  v.VSet(7.0);
  // A failed lookup reports false and leaves the caller's value alone, here 7.
  QVERIFY(!GetKRAZ(QStringLiteral("3,0"), v));
  QCOMPARE(v.VALUE, 7.0);
}

// Without the client data module nothing is indexed, but both prices at the base cost are.
void tst_UWorkAdditional_Price::ssrIndexedWithoutModule() {
  POptions o;
  o.SSR_COSTINDEX.VSet(100.0);
  TForCalc r;
  r.NZT.VSet(2.5);
  r.KRAZ.VSet(1.0);
  // The last argument is the share liable to tax: 2,5 x 1 x 100 = 250, and 250 x 0,75 = 187,5.
  CalcSSRIndexed(r, o, 0.75);
  QCOMPARE(shown(r.NORMPRICESSR), QStringLiteral("250"));
  QCOMPARE(shown(r.NORMPRICESSROBL), QStringLiteral("187,5"));
  QVERIFY(!r.NORMPRICESSRIND.ASSIGN);
  QVERIFY(!r.NORMPRICESSROBLIND.ASSIGN);
}

TESVAR_TEST_GUILESS_MAIN(tst_UWorkAdditional_Price)
#include "tst_UWorkAdditional_Price.moc"
