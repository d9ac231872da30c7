// labels: unit
// The documentation sections of a base work: spreading the norm over the developed sections,
// the list's prices and tax split, its checks, texts and stored form.

#include "DtaReplicatedRows.h"
#include "WorkBaseFixture.h"

#include <QtTest>

// Needed for the VDouble columns of taxSplit_data, which have to carry unassigned values as well
// as numbers.
Q_DECLARE_METATYPE(VDouble)

namespace {

// Sections from parallel columns; used is one character a section, '+' for a used one.
void AddSections(TSectionsList &List, const QList<double> &Bases, const QList<double> &Weights,
                 const QString &Used) {
  // Weights and Used must be at least as long as Bases, whose length sets the number of sections.
  // The ids count from 1, while GetSection counts from 0.
  for (qsizetype i = 0; i < Bases.size(); ++i) {
    TSection *s = List.Append();
    s->SC_ID = int(i + 1);
    s->SC_NAME = QStringLiteral("Раздел %1").arg(i + 1);
    s->SC_SNAME = QStringLiteral("Р%1").arg(i + 1);
    s->SC_BASE = Bases[i];
    s->SC_WEIGHT = Weights[i];
    s->SC_USE = Used[i] == QLatin1Char('+');
  }
}

// The chain above the sections: category 10, a man-day of 100 at index 1 and inter-category 1,
// contract coefficients 1, a tax-free share of 10 % on the stage; VAT 20 %.
void PrepareChain(TWorkBaseFixture &f, double TypeNZT) {
  // With these values a price is simply the norm times 100: a type norm of 1,02 costs 102. The
  // tests below state their expected prices on that basis.
  f.Options().NDS = 20.0;
  f.BaseData().R.RAZ = QStringLiteral("10");
  for (TForCalc *r : {&f.Stage().R, &f.ConType().R}) {
    r->RAZ = QStringLiteral("10");
    r->KRAZ = 1.0;
    r->KIND = 1.0;
    r->BASECOST = 100.0;
    r->DOGNZT = 1.0;
    r->DOGINDEX = 1.0;
    r->TAX = 10.0;
  }
  // The norm is set on the type alone, as the sections are to derive theirs from it.
  f.ConType().R.NZT = TypeNZT;
}

// The norms go out as text, so that the comparison is with the rounded values and not with binary
// fractions.
QStringList SectionNorms(const TSectionsList &List) {
  QStringList norms;
  for (const auto &s : List.List)
    norms << s->SC_NZT.ToString();
  return norms;
}

// Keeps the stored order of the pairs, which the JSON test compares.
QStringList Keys(const TJSON &Object) {
  QStringList keys;
  for (auto it = Object.begin(); it != Object.end(); ++it)
    keys << QString::fromStdString(it.key());
  return keys;
}

} // namespace

class tst_UWorkAdditional_Sections : public QObject {
  Q_OBJECT
private slots:
  void distribute_data();
  void distribute();
  void checkSummary_data();
  void checkSummary();
  void calculateTotal_data();
  void calculateTotal();
  void taxSplit_data();
  void taxSplit();
  void failures();
  void recalcSSR_data();
  void recalcSSR();
  void setPercentAll_data();
  void setPercentAll();
  void texts_data();
  void texts();
  void jsonWrittenTwiceAndReadBack();
  void wholeFollowsTheElements();
  void parse_data();
  void parse();
  void copyFrom();
};

void tst_UWorkAdditional_Sections::distribute_data() {
  QTest::addColumn<QList<double>>("bases");
  QTest::addColumn<QList<double>>("weights");
  QTest::addColumn<QString>("used");
  QTest::addColumn<double>("typeNZT");
  QTest::addColumn<QStringList>("sectionNZT");
  QTest::addColumn<QString>("listNZT");
  QTest::addColumn<QString>("listValue");
  QTest::addColumn<QString>("listPrice");
  // The rounded parts 0,61 + 0,2 + 0,2 make 1,01, one hundredth short of the type's 1,02. The
  // difference goes to the section with the largest share, 0,61 + 0,01 = 0,62, so that the
  // sections add up to the norm.
  QTest::newRow("whole documentation: the remainder to the largest share")
      << QList<double>{60, 20, 20} << QList<double>{100, 100, 100} << QStringLiteral("+++") << 1.02
      << QStringList{"0,62", "0,2", "0,2"} << QStringLiteral("1,02") << QStringLiteral("1")
      << QStringLiteral("102");
  // In binary64 0,7 + 0,2 + 0,1 comes to slightly less than 1. An exact comparison with 1 would
  // take this list for an incomplete one.
  QTest::newRow("shares 70/20/10, whose values do not add up to 1 in binary64")
      << QList<double>{70, 20, 10} << QList<double>{100, 100, 100} << QStringLiteral("+++") << 1.05
      << QStringList{"0,73", "0,21", "0,11"} << QStringLiteral("1,05") << QStringLiteral("1")
      << QStringLiteral("105");
  // Both shares of 40 give 0,4 and the third 0,2, so 0,01 is left over. It must go to one section
  // only, or the sum would exceed the norm.
  QTest::newRow("equal largest shares: the first takes the remainder")
      << QList<double>{40, 40, 20} << QList<double>{100, 100, 100} << QStringLiteral("+++") << 1.01
      << QStringList{"0,41", "0,4", "0,2"} << QStringLiteral("1,01") << QStringLiteral("1")
      << QStringLiteral("101");
  // The used section has 40 % at half weight: 12,34 x 0,2 = 2,468, rounded to 2,47. The list's
  // value is taken back from the rounded norm, 2,47 / 12,34 = 0,2002, and not from the plain share
  // of 0,2.
  QTest::newRow("one used section at half weight")
      << QList<double>{40, 60} << QList<double>{50, 100} << QStringLiteral("+-") << 12.34
      << QStringList{"2,47", "7,4"} << QStringLiteral("2,47") << QStringLiteral("0,2002")
      << QStringLiteral("247");
  // The sections keep their rounded parts, here without the missing hundredth. The list does not
  // sum them but takes the type's norm of 1,02.
  QTest::newRow("no section used: the type's norm")
      << QList<double>{60, 20, 20} << QList<double>{100, 100, 100} << QStringLiteral("---") << 1.02
      << QStringList{"0,61", "0,2", "0,2"} << QStringLiteral("1,02") << QStringLiteral("1")
      << QStringLiteral("102");
  // The list's value is a quotient by the type's norm, so a norm of 0 needs its own answer: share
  // 0, an empty price and no error line.
  QTest::newRow("a type norm of 0: share 0, no failure")
      << QList<double>{60, 40} << QList<double>{100, 100} << QStringLiteral("++") << 0.0
      << QStringList{"0", "0"} << QStringLiteral("0") << QStringLiteral("0") << QString();
}

void tst_UWorkAdditional_Sections::distribute() {
  QFETCH(QList<double>, bases);
  QFETCH(QList<double>, weights);
  QFETCH(QString, used);
  QFETCH(double, typeNZT);
  QFETCH(QStringList, sectionNZT);
  QFETCH(QString, listNZT);
  QFETCH(QString, listValue);
  QFETCH(QString, listPrice);
  DtaTest::TDebugLines lines;
  TWorkBaseFixture f;
  PrepareChain(f, typeNZT);
  TSectionsList &list = f.Sections();
  AddSections(list, bases, weights, used);

  // As the base work runs them.
  list.CalculateTotal(&f.WorkBase());
  // Calculate works out the sections as well as the list; in failures it is run alone and still
  // leaves the sections calculated.
  list.Calculate();

  QCOMPARE(SectionNorms(list), sectionNZT);
  QCOMPARE(list.R.NZT.ToString(), listNZT);
  QCOMPARE(list.VALUE.ToString(), listValue);
  QCOMPARE(list.R.TOTALPRICE.ToString(), listPrice);
  QCOMPARE(list.GetSection(0)->SC_RAZ.VALUE, QStringLiteral("10"));
  QCOMPARE(list.ST_Generate(), 90);
  // The calculations catch their errors and report them as debug lines, so an empty list shows
  // that nothing failed unnoticed on the way.
  QCOMPARE(lines.Lines, QStringList());
}

void tst_UWorkAdditional_Sections::checkSummary_data() {
  QTest::addColumn<QList<double>>("bases");
  QTest::addColumn<QString>("used");
  QTest::addColumn<bool>("whole");
  QTest::addColumn<int>("status");
  QTest::addColumn<QString>("value");
  QTest::newRow("100") << QList<double>{60, 20, 20} << QStringLiteral("+++") << true << 90
                       << QStringLiteral("0,5");
  // The sum has to be compared with a tolerance or after rounding; an exact test for 100 would
  // reject these shares.
  QTest::newRow("shares whose binary64 sum misses 100")
      << QList<double>{0.1, 66.6, 33.3} << QStringLiteral("+++") << true << 90
      << QStringLiteral("0,5");
  // The check is about the split of the whole documentation, so the unused 40 is needed to reach
  // 100.
  QTest::newRow("sections not used count too")
      << QList<double>{60, 40} << QStringLiteral("+-") << true << 90 << QStringLiteral("0,5");
  QTest::newRow("99") << QList<double>{60, 20, 19} << QStringLiteral("+++") << false << 10
                      << QStringLiteral("1");
  // None of the sections is used, and the sum is still checked.
  QTest::newRow("101") << QList<double>{61, 20, 20} << QStringLiteral("---") << false << 10
                       << QStringLiteral("1");
  // An empty list is not whole, so the answer is false, but it is no error either: the value keeps
  // its 0,5 where a wrong sum resets it to 1.
  QTest::newRow("no section") << QList<double>{} << QString() << false << 90
                              << QStringLiteral("0,5");
}

void tst_UWorkAdditional_Sections::checkSummary() {
  QFETCH(QList<double>, bases);
  QFETCH(QString, used);
  QFETCH(bool, whole);
  QFETCH(int, status);
  QFETCH(QString, value);
  TWorkBaseFixture f;
  TSectionsList &list = f.Sections();
  AddSections(list, bases, QList<double>(bases.size(), 100.0), used);
  // A starting value other than 1 makes it visible whether the check replaced it.
  list.VALUE = 0.5;
  list.Set_ST_Status(ST_WARNING);
  QCOMPARE(list.CheckSummary(), whole);
  QCOMPARE(list.Get_ST_Status(), status);
  QCOMPARE(list.VALUE.ToString(), value);
}

void tst_UWorkAdditional_Sections::calculateTotal_data() {
  QTest::addColumn<QList<double>>("bases");
  QTest::addColumn<QList<double>>("weights");
  QTest::addColumn<QString>("used");
  QTest::addColumn<QString>("value");
  QTest::addColumn<QString>("nzt");
  // 0,6 x 1 + 0,4 x 0,5 = 0,8, and 0,8 of the type's 10 is 8.
  QTest::newRow("used sections: their shares and norms")
      << QList<double>{60, 40} << QList<double>{100, 50} << QStringLiteral("++")
      << QStringLiteral("0,8") << QStringLiteral("8");
  QTest::newRow("no section used: the type's norm")
      << QList<double>{60, 40} << QList<double>{100, 50} << QStringLiteral("--")
      << QStringLiteral("1") << QStringLiteral("10");
  // Both sections are used, but their shares do not make up the whole, so their 9,9 is not taken;
  // the list falls back to the full norm.
  QTest::newRow("shares summing to 99: the type's norm")
      << QList<double>{60, 39} << QList<double>{100, 100} << QStringLiteral("++")
      << QStringLiteral("1") << QStringLiteral("10");
  // Used sections that contribute nothing are treated like no used section, so the list does not
  // end up with a norm of 0.
  QTest::newRow("used sections at weight 0: the type's norm")
      << QList<double>{60, 40} << QList<double>{0, 0} << QStringLiteral("++") << QStringLiteral("1")
      << QStringLiteral("10");
}

void tst_UWorkAdditional_Sections::calculateTotal() {
  QFETCH(QList<double>, bases);
  QFETCH(QList<double>, weights);
  QFETCH(QString, used);
  QFETCH(QString, value);
  QFETCH(QString, nzt);
  TWorkBaseFixture f;
  PrepareChain(f, 10.0);
  TSectionsList &list = f.Sections();
  AddSections(list, bases, weights, used);
  // The sections are calculated one by one here, so that CalculateTotal can be checked without
  // Calculate after it.
  for (const auto &s : list.List)
    s->CalculateSection();
  // Set back first, so that the status checked at the end has to come from CalculateTotal.
  list.Set_ST_Status(ST_NOT_CALCULATED);
  list.CalculateTotal(&f.WorkBase());
  QCOMPARE(list.VALUE.ToString(), value);
  QCOMPARE(list.R.NZT.ToString(), nzt);
  QCOMPARE(list.ST_Generate(), 90);
}

void tst_UWorkAdditional_Sections::taxSplit_data() {
  QTest::addColumn<bool>("usn");
  QTest::addColumn<double>("nds");
  QTest::addColumn<VDouble>("taxPercent");
  QTest::addColumn<VDouble>("npp");
  QTest::addColumn<VDouble>("np");
  // An empty text stands for an unassigned value here, as ToString returns it; shown in the other
  // tests prints "-" for the same state.
  QTest::addColumn<QString>("sectionTaxFree");
  QTest::addColumn<QStringList>("listTax"); // TAXFREE, TOTAX, TAXSUM, TAXPRICE
  const VDouble none;
  // Sections and list use different bases. The first section takes the stage's 10 %, 600 x 0,1 =
  // 60, while the list takes the base work's 30 %, 1000 x 0,3 = 300. The list's amount is
  // therefore not the sum over its sections. VAT is 20 % of the remaining 700.
  QTest::newRow("VAT, tax-free percentage 30")
      << false << 20.0 << VDouble(30) << none << none << QStringLiteral("60")
      << QStringList{"300", "700", "140", "1140"};
  // Without a percentage the share NPP / NP = 0,25 applies: 250 free of tax, 750 taxable, 150 tax.
  QTest::newRow("VAT, tax-free share NPP 25 of NP 100")
      << false << 20.0 << none << VDouble(25) << VDouble(100) << QStringLiteral("60")
      << QStringList{"250", "750", "150", "1150"};
  // A percentage of 0 is a valid basis with an empty result: the zero amount ends up unassigned
  // and the full 1000 is taxed.
  QTest::newRow("VAT, tax-free percentage 0")
      << false << 20.0 << VDouble(0) << none << none << QStringLiteral("60")
      << QStringList{"", "1000", "200", "1200"};
  // NPP alone is no basis. Without NP there is nothing to divide by, and the whole price is
  // taxable.
  QTest::newRow("VAT, no tax-free basis")
      << false << 20.0 << none << VDouble(25) << none << QStringLiteral("60")
      << QStringList{"", "1000", "200", "1200"};
  // 1000 / 0,94 = 1063,83, so the tax is 63,83. The list keeps its 100 free of tax, though TOTAX
  // remains the full 1000; the section's own tax-free amount is cleared.
  QTest::newRow("simplified tax 6, tax-free percentage 10 kept")
      << true << 6.0 << VDouble(10) << none << none << QString()
      << QStringList{"100", "1000", "63,83", "1063,83"};
  QTest::newRow("simplified tax 6, no tax-free basis")
      << true << 6.0 << none << none << none << QString()
      << QStringList{"", "1000", "63,83", "1063,83"};
}

void tst_UWorkAdditional_Sections::taxSplit() {
  QFETCH(bool, usn);
  QFETCH(double, nds);
  QFETCH(VDouble, taxPercent);
  QFETCH(VDouble, npp);
  QFETCH(VDouble, np);
  QFETCH(QString, sectionTaxFree);
  QFETCH(QStringList, listTax);
  TWorkBaseFixture f;
  PrepareChain(f, 10.0);
  f.Options().USN_FLAG = usn;
  f.Options().NDS = nds;
  f.BaseData().TAXPERCENT = taxPercent;
  f.BaseData().NPP = npp;
  f.BaseData().NP = np;
  TSectionsList &list = f.Sections();
  AddSections(list, {60, 40}, {100, 100}, QStringLiteral("++"));
  list.CalculateTotal(&f.WorkBase());
  list.Calculate();

  const TSection &first = *list.GetSection(0);
  QCOMPARE(first.R.TOTALPRICE.ToString(), QStringLiteral("600"));
  QCOMPARE(first.R.TAXFREE.ToString(), sectionTaxFree);
  QCOMPARE(list.R.TOTALPRICE.ToString(), QStringLiteral("1000"));
  QCOMPARE(QStringList({list.R.TAXFREE.ToString(), list.R.TOTAX.ToString(),
                        list.R.TAXSUM.ToString(), list.R.TAXPRICE.ToString()}),
           listTax);
  QCOMPARE(list.Get_ST_Status(), ST_CALCULATED);
}

void tst_UWorkAdditional_Sections::failures() {
  DtaTest::TDebugLines lines;
  {
    // NP 0 under an NPP share: the list fails, its sections stay calculated.
    TWorkBaseFixture f;
    PrepareChain(f, 10.0);
    // A percentage would take precedence over NPP / NP, and the division by the zero NP would not
    // be reached.
    f.BaseData().TAXPERCENT.Clear();
    f.BaseData().NPP = 25.0;
    f.BaseData().NP = 0.0;
    AddSections(f.Sections(), {60, 40}, {100, 100}, QStringLiteral("++"));
    f.Sections().Calculate();
    QCOMPARE(f.Sections().Get_ST_Status(), ST_NOT_CALCULATED);
    QCOMPARE(f.Sections().GetSection(1)->Get_ST_Status(), ST_CALCULATED);
    // The error is caught inside Calculate; the caller sees only the status and this line, not an
    // exception.
    QCOMPARE(lines.Lines, QStringList{QStringLiteral("---> TSectionsList.Calculate Error")});
  }
  // The collector outlives the three blocks, so each one has to start from an empty list.
  lines.Lines.clear();
  {
    // A simplified-tax rate of 100 divides by zero in every tax split: each section fails and
    // is logged (the first once more when it takes the rounding remainder), then the list.
    TWorkBaseFixture f;
    PrepareChain(f, 10.0);
    f.Options().USN_FLAG = true;
    f.Options().NDS = 100.0;
    AddSections(f.Sections(), {60, 40}, {100, 100}, QStringLiteral("++"));
    f.Sections().Calculate();
    QCOMPARE(f.Sections().GetSection(0)->Get_ST_Status(), ST_NOT_CALCULATED);
    QCOMPARE(f.Sections().GetSection(1)->Get_ST_Status(), ST_NOT_CALCULATED);
    QCOMPARE(f.Sections().Get_ST_Status(), ST_NOT_CALCULATED);
    // The order of the lines is checked too: the sections come before the list.
    QCOMPARE(lines.Lines, QStringList({QStringLiteral("---> TSection.Calculate (ID 1) Error"),
                                       QStringLiteral("---> TSection.Calculate (ID 2) Error"),
                                       QStringLiteral("---> TSection.Calculate (ID 1) Error"),
                                       QStringLiteral("---> TSectionsList.Calculate Error")}));
  }
  lines.Lines.clear();
  {
    // Without an estimate above them every section fails on its own, and the list too.
    TSectionsList orphan(nullptr);
    // The sections do have the list as parent, but the list has nothing above it, so each
    // calculation fails where it needs the type and the options.
    AddSections(orphan, {60, 40}, {100, 100}, QStringLiteral("++"));
    orphan.GetSection(0)->CalculateSection();
    orphan.GetSection(1)->Calculate();
    orphan.CalculateTotal(nullptr);
    orphan.Calculate();
    QCOMPARE(orphan.GetSection(0)->Get_ST_Status(), ST_NOT_CALCULATED);
    QCOMPARE(orphan.GetSection(1)->Get_ST_Status(), ST_NOT_CALCULATED);
    QCOMPARE(orphan.Get_ST_Status(), ST_NOT_CALCULATED);
    QCOMPARE(lines.Lines,
             QStringList({QStringLiteral("---> TSection.CalculateSection (ID 1) Error"),
                          QStringLiteral("---> TSection.Calculate (ID 2) Error"),
                          QStringLiteral("---> TSectionsList.CalculateTotal Error"),
                          QStringLiteral("---> TSectionsList.Calculate Error")}));
  }
}

void tst_UWorkAdditional_Sections::recalcSSR_data() {
  QTest::addColumn<QString>("used");
  QTest::addColumn<QString>("listSSR");
  QTest::addColumn<QString>("listSSRIndexed");
  QTest::addColumn<QString>("secondSSR");
  // With a used section every section's price is recalculated, used or not.
  QTest::newRow("used sections summed; an indexed sum of 0 takes the type's")
      << QStringLiteral("++") << QStringLiteral("500") << QStringLiteral("777")
      << QStringLiteral("200");
  // The second section does not count towards the list, 6 x 50 = 300, but its own price is still
  // brought up to date: 4 x 50 = 200.
  QTest::newRow("one used section") << QStringLiteral("+-") << QStringLiteral("300")
                                    << QStringLiteral("777") << QStringLiteral("200");
  // The list's norm is the type's 10, hence 10 x 50 = 500. The indexed price keeps the 1 set
  // beforehand, and the sections are not priced.
  QTest::newRow("no section used: the list's own norm")
      << QStringLiteral("--") << QStringLiteral("500") << QStringLiteral("1") << QString();
}

void tst_UWorkAdditional_Sections::recalcSSR() {
  QFETCH(QString, used);
  QFETCH(QString, listSSR);
  QFETCH(QString, listSSRIndexed);
  QFETCH(QString, secondSSR);
  TWorkBaseFixture f;
  PrepareChain(f, 10.0);
  f.Options().SSR_COSTINDEX = 50.0;
  // The type's plain price of 999 must not turn up in any result; only the indexed 777 serves as a
  // substitute.
  f.ConType().R.NORMPRICESSR = 999.0;
  f.ConType().R.NORMPRICESSRIND = 777.0;
  TSectionsList &list = f.Sections();
  AddSections(list, {60, 40}, {100, 100}, used);
  list.CalculateTotal(&f.WorkBase());
  list.Calculate();
  // Tells the two outcomes apart: 777 when the type's price was taken over, 1 when the field was
  // left alone.
  list.R.NORMPRICESSRIND = 1.0;
  list.RecalcSSR();
  QCOMPARE(list.R.NORMPRICESSR.ToString(), listSSR);
  QCOMPARE(list.R.NORMPRICESSRIND.ToString(), listSSRIndexed);
  QCOMPARE(list.GetSection(1)->R.NORMPRICESSR.ToString(), secondSSR);
}

void tst_UWorkAdditional_Sections::setPercentAll_data() {
  QTest::addColumn<QString>("used");
  QTest::addColumn<bool>("done");
  QTest::addColumn<QStringList>("weights");
  // The common weight applies only while no section is chosen; one used section blocks it for the
  // whole list, as the next case shows.
  QTest::newRow("no section used: every weight set")
      << QStringLiteral("--") << true << QStringList{"80", "80"};
  QTest::newRow("a section used: nothing changes")
      << QStringLiteral("-+") << false << QStringList{"100", "50"};
  // With nothing to set the answer is false, although no section is used here either.
  QTest::newRow("empty list") << QString() << false << QStringList{};
}

void tst_UWorkAdditional_Sections::setPercentAll() {
  QFETCH(QString, used);
  QFETCH(bool, done);
  QFETCH(QStringList, weights);
  TWorkBaseFixture f;
  PrepareChain(f, 10.0);
  TSectionsList &list = f.Sections();
  // Cuts the columns to the length of the usage text, so that the empty text gives an empty list.
  AddSections(list, QList<double>{60, 40}.first(used.size()),
              QList<double>{100, 50}.first(used.size()), used);
  for (const auto &s : list.List)
    s->CalculateSection();
  QCOMPARE(list.SetPercentAll(80.0), done);
  QStringList actual;
  for (const auto &s : list.List)
    actual << s->SC_WEIGHT.ToString();
  QCOMPARE(actual, weights);
  if (done)
    QCOMPARE(list.GetSection(0)->R.TOTALPRICE.ToString(), QStringLiteral("600"));
}

void tst_UWorkAdditional_Sections::texts_data() {
  QTest::addColumn<QString>("used");
  QTest::addColumn<bool>("allSelected");
  QTest::addColumn<QString>("names");
  QTest::addColumn<QString>("shares");
  QTest::addColumn<QString>("weights");
  // 0,6 x 1 + 0,125 x 0,3333 = 0,6416625, shown as 0,6417. The unused second section appears in
  // none of the three texts.
  QTest::newRow("two of three used") << QStringLiteral("+-+") << false << QStringLiteral("Р1, Р3")
                                     << QStringLiteral("Р1 (60%), Р3 (12,5%)")
                                     << QStringLiteral("60%*1,0000 + 12,5%*0,3333 = 0,6417");
  QTest::newRow("all used") << QStringLiteral("+++") << true << QStringLiteral("Р1, Р2, Р3")
                            << QStringLiteral("Р1 (60%), Р2 (27,5%), Р3 (12,5%)")
                            << QStringLiteral("60%*1,0000 + 27,5%*0,5000 + 12,5%*0,3333 = 0,7792");
  QTest::newRow("none used") << QStringLiteral("---") << false << QString() << QString()
                             << QString();
  // With no section to contradict it, an empty list counts as all selected; a caller that needs a
  // choice has to check the count as well.
  QTest::newRow("empty list") << QString() << true << QString() << QString() << QString();
}

void tst_UWorkAdditional_Sections::texts() {
  QFETCH(QString, used);
  QFETCH(bool, allSelected);
  QFETCH(QString, names);
  QFETCH(QString, shares);
  QFETCH(QString, weights);
  TWorkBaseFixture f;
  PrepareChain(f, 10.0);
  TSectionsList &list = f.Sections();
  AddSections(list, QList<double>{60, 27.5, 12.5}.first(used.size()),
              QList<double>{100, 50, 33.33}.first(used.size()), used);
  for (const auto &s : list.List)
    s->CalculateSection();
  QCOMPARE(list.isAllSelected(), allSelected);
  QCOMPARE(list.UsedSectionsString(), names);
  QCOMPARE(list.GetTextUsedSections(), shares);
  QCOMPARE(list.GetTextUsedSectionsWeight(), weights);
}

void tst_UWorkAdditional_Sections::jsonWrittenTwiceAndReadBack() {
  TWorkBaseFixture f;
  PrepareChain(f, 1.02);
  TSectionsList &list = f.Sections();
  AddSections(list, {60, 20, 20}, {100, 100, 100}, QStringLiteral("+-+"));
  list.CalculateTotal(&f.WorkBase());
  list.Calculate();
  // Foreign pairs are put on the list and on one section. They have to survive writing, composing
  // and reading back.
  Json::SetPair(list.JSON, QStringLiteral("KEEP"), "list");
  Json::SetPair(list.GetSection(1)->JSON, QStringLiteral("KEEP"), "section");

  // The list's own lines stand in for the sections'; the whole carries them.
  QCOMPARE(Json::Dump(list.JSGenerate().at("LINES")), QStringLiteral("[{},{},{}]"));
  TJSON whole;
  list.ComposeJSON(whole);
  const QString first = Json::Dump(whole);
  // Generating and composing once more must yield the same text, so neither pairs nor lines may
  // pile up in an object that is already filled.
  list.JSGenerate();
  list.ComposeJSON(whole);
  QCOMPARE(Json::Dump(whole), first);
  QCOMPARE(list.ToScreen(), QStringLiteral("Список разрабатываемых разделов\r\r") + first);

  const QStringList listKeys = Keys(list.JSON);
  // The foreign pair comes first, because the list's own pairs are appended behind whatever was
  // there.
  QCOMPARE(listKeys.mid(0, 4), QStringList({"KEEP", "VALUE", "STATUS", "R-NZT"}));
  QCOMPARE(listKeys.last(), QStringLiteral("LINES"));
  // The used sections have 0,61 and 0,2, together 0,81, and 0,81 / 1,02 = 0,7941.
  QCOMPARE(JsonToText(list.JSON, QStringLiteral("VALUE")), QStringLiteral("0,7941"));
  const TJSON &lines = *Json::Member(whole, QStringLiteral("LINES"));
  QCOMPARE(int(lines.size()), 3);
  const QStringList sectionKeys = Keys(lines[1]);
  QCOMPARE(sectionKeys.mid(0, 11), QStringList({"KEEP", "VALUE", "NZT", "RAZ", "ID", "WEIGHT",
                                                "BASE", "NAME", "SNAME", "USE", "R-NZT"}));
  // Only the list stores a status; a reader must not expect one on a section.
  QVERIFY(!sectionKeys.contains(QStringLiteral("STATUS")));
  QCOMPARE(Json::Dump(lines[0]),
           Json::Dump(list.GetSection(0)->JSON)); // a copy of the section's current JSON
  QCOMPARE(JsonToText(lines[2], QStringLiteral("USE")), QStringLiteral("1"));
  QCOMPARE(JsonToText(lines[1], QStringLiteral("USE")), QStringLiteral("0"));

  // A second fixture without a prepared chain: what back shows can only come from the stored text,
  // not from a new calculation.
  TWorkBaseFixture g;
  TSectionsList &back = g.Sections();
  back.JSON = whole;
  back.Parse();
  QCOMPARE(back.Count(), 3);
  QCOMPARE(back.VALUE.ToString(), QStringLiteral("0,7941"));
  QCOMPARE(back.R.NZT.ToString(), QStringLiteral("0,81"));
  const TSection &s = *back.GetSection(2);
  // Reading has to attach the sections to the list that reads them, since their calculations look
  // upwards for the type and the options.
  QCOMPARE(s.GetParent(), &back);
  QVERIFY(s.SC_USE);
  QCOMPARE(s.SC_ID.ToString(), QStringLiteral("3"));
  QCOMPARE(QString(s.SC_SNAME), QStringLiteral("Р3"));
  QCOMPARE(s.SC_BASE.ToString(), QStringLiteral("20"));
  QCOMPARE(s.SC_NZT.ToString(), QStringLiteral("0,2"));
  QCOMPARE(s.R.TOTALPRICE.ToString(), QStringLiteral("20"));
  back.JSGenerate();
  TJSON again;
  back.ComposeJSON(again);
  // Writing what was read gives the identical text, foreign pairs included, so loading and saving
  // an estimate changes nothing here.
  QCOMPARE(Json::Dump(again), first);
}

// The whole carries the sections as they stand: one added since the list was last written
// follows the others, and the stand-in of one taken out is left out.
void tst_UWorkAdditional_Sections::wholeFollowsTheElements() {
  TWorkBaseFixture f;
  TSectionsList &list = f.Sections();
  AddSections(list, {60, 40}, {100, 100}, QStringLiteral("++"));
  list.JSGenerate();
  TSection *added = list.Append();
  added->SC_NAME = QStringLiteral("Новый");
  added->JSGenerate();
  TJSON whole;
  list.ComposeJSON(whole);
  QCOMPARE(whole.at("LINES").size(), std::size_t(3));
  QCOMPARE(whole.at("LINES").at(0), list.GetSection(0)->JSON);
  QCOMPARE(whole.at("LINES").at(2), added->JSON);

  list.List.erase(list.List.begin(), list.List.begin() + 2);
  // The same object is filled again, so its three lines from before have to be replaced, not added
  // to.
  list.ComposeJSON(whole);
  QCOMPARE(whole.at("LINES").size(), std::size_t(1));
  QCOMPARE(whole.at("LINES").at(0), added->JSON);
}

void tst_UWorkAdditional_Sections::parse_data() {
  QTest::addColumn<QString>("json");
  QTest::addColumn<int>("count");
  QTest::addColumn<QString>("value");
  QTest::addColumn<int>("status");
  QTest::addColumn<bool>("firstUsed");
  QTest::addColumn<QString>("firstBase");
  // The text 0.75 is read despite its point and shown with a comma. USE counts as set for 2, not
  // only for 1. The count is 3: one section from before and the two objects, without "x" and 5.
  QTest::newRow("point separators, non-zero USE, elements that are no objects skipped")
      << QStringLiteral(R"({"VALUE":"0.75","STATUS":"80","LINES":[{"ID":"1","USE":"2",)"
                        R"("BASE":"60.5"},"x",5,{"ID":"2","USE":"0"}]})")
      << 3 << QStringLiteral("0,75") << 80 << true << QStringLiteral("60,5");
  // The -1 marks what could not be read, so a stored 0 stays distinguishable from a missing one.
  QTest::newRow("missing value and status: -1")
      << QStringLiteral(R"({"LINES":[{"ID":"1","BASE":"40"}]})") << 2 << QStringLiteral("-1") << -1
      << false << QStringLiteral("40");
  // The status is read independently of the broken value. Without LINES only the section from
  // before remains, hence the count of 1.
  QTest::newRow("value that is no number: -1; no lines")
      << QStringLiteral(R"({"VALUE":"abc","STATUS":"90"})") << 1 << QStringLiteral("-1") << 90
      << false << QString();
}

void tst_UWorkAdditional_Sections::parse() {
  QFETCH(QString, json);
  QFETCH(int, count);
  QFETCH(QString, value);
  QFETCH(int, status);
  QFETCH(bool, firstUsed);
  QFETCH(QString, firstBase);
  TWorkBaseFixture f;
  TSectionsList &list = f.Sections();
  // Reading appends to what the list holds.
  AddSections(list, {100}, {100}, QStringLiteral("-"));
  QVERIFY(Json::Parse(json, list.JSON));
  list.Parse();
  QCOMPARE(list.Count(), count);
  QCOMPARE(list.VALUE.ToString(), value);
  QCOMPARE(list.Get_ST_Status(), status);
  // Index 0 is the section added before reading, so the first one read is at index 1.
  if (count > 1) {
    QCOMPARE(list.GetSection(1)->SC_USE, firstUsed);
    QCOMPARE(list.GetSection(1)->SC_BASE.ToString(), firstBase);
  }
}

void tst_UWorkAdditional_Sections::copyFrom() {
  TWorkBaseFixture f;
  PrepareChain(f, 1.02);
  TSectionsList &source = f.Sections();
  AddSections(source, {60, 40}, {100, 50}, QStringLiteral("+-"));
  source.CalculateTotal(&f.WorkBase());
  source.Calculate();
  // Set by hand because the calculation does not supply it; the copy has to carry such a text
  // along unchanged.
  source.GetSection(1)->SC_JS = QStringLiteral("{\"template\":\"1\"}");
  source.EXPANDED = true;
  // Comes after Calculate, which sets a status of its own.
  source.Set_ST_Warning();

  TWorkBaseFixture g;
  TSectionsList &target = g.Sections();
  // Three other sections that the copy must replace: two remain afterwards, where parsing would
  // have appended.
  AddSections(target, {10, 20, 30}, {100, 100, 100}, QStringLiteral("+++"));
  QVERIFY(target.CopyFrom(source));
  QCOMPARE(target.Count(), 2);
  QCOMPARE(target.VALUE.ToString(), source.VALUE.ToString());
  // 1,02 x 0,6 = 0,612, rounded to 0,61; the unused second section adds nothing to the list.
  QCOMPARE(target.R.NZT.ToString(), QStringLiteral("0,61"));
  QVERIFY(target.EXPANDED);
  QCOMPARE(target.Get_ST_Status(), ST_WARNING);
  const TSection &copy = *target.GetSection(1);
  // The copies must point to their new list. With the old parent they would calculate from the
  // source's estimate and dangle once that is gone.
  QCOMPARE(copy.GetParent(), &target);
  QVERIFY(!copy.SC_USE);
  QCOMPARE(copy.SC_WEIGHT.ToString(), QStringLiteral("50"));
  // 40 % at weight 50 is 0,2; an unused section keeps its value too.
  QCOMPARE(copy.SC_VALUE.ToString(), QStringLiteral("0,2"));
  QCOMPARE(copy.SC_JS.VALUE, QStringLiteral("{\"template\":\"1\"}"));
  QCOMPARE(target.GetSection(0)->R.TOTALPRICE.ToString(), QStringLiteral("61"));
  // The copies are the target's own.
  source.GetSection(0)->SC_BASE = 99.0;
  QCOMPARE(target.GetSection(0)->SC_BASE.ToString(), QStringLiteral("60"));
  // Copying a list onto itself has to leave it as it is; emptying the target first would destroy
  // the source as well.
  QVERIFY(target.CopyFrom(target));
  QCOMPARE(target.Count(), 2);
}

TESVAR_TEST_GUILESS_MAIN(tst_UWorkAdditional_Sections)
#include "tst_UWorkAdditional_Sections.moc"
