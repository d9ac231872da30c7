// labels: db net
// The cost-based norm of a design object: the analog's cost brought to the base date with the
// published monthly indexes (through the client data module's cache), the cost taken into
// account, the look-up below, above or inside the construction-work norms, and every failure
// reported with its cause.

#include "DtaReplicatedRows.h"
#include "FormulaEval.h"
#include "PromptScript.h"
#include "WorkBaseFixture.h"

#include <QtTest>

using namespace DtaTest;
using EstimateTest::shown;
using EstimateTest::ymd;

namespace {

// Expects day, month and year separated by dots and does no checking: "05.02.2023" becomes
// ymd(2023, 2, 5), and a text with fewer parts would index past the list.
TDate dmy(const QString &Text) {
  const QStringList p = Text.split(u'.');
  return ymd(p[2].toInt(), p[1].toInt(), p[0].toInt());
}

// Construction-work norms: cost 1000 / 2000 / 4000 against norm 10 / 20 / 30.
void fillMSMR(TMemTable &t, int Rows = 3) {
  // Emptying first lets a test refill a table that prepare() has already filled. Rows must not
  // exceed 3, the length of the arrays below. The slopes differ, 10 per 1000 and then 10 per 2000,
  // so using the wrong pair of rows changes the result.
  t.EmptyTable();
  const double cost[] = {1000, 2000, 4000}, norm[] = {10, 20, 30};
  for (int i = 0; i < Rows; ++i) {
    t.Append();
    t.FieldByName(QStringLiteral("ID")).SetAsInteger(i + 1);
    t.FieldByName(QStringLiteral("RCOST")).SetAsFloat(cost[i]);
    t.FieldByName(QStringLiteral("RNZT")).SetAsFloat(norm[i]);
    t.Post();
  }
}

} // namespace

// The data fixture is shared by all tests here: it is started once, while Enter and Leave enclose
// each test function or data row. The estimate objects are created inside the tests and carry
// nothing over.
class tst_UPObject_SMR : public QObject {
  Q_OBJECT

  TDtaFixture f;

  // An object ready for the cost-based norm: base date 01.01.2023, analog cost at 01.12.2022
  // (December's index counted whole).
  static void prepare(TWorkBaseFixture &w, const QString &dateCalc) {
    // The calculation date selects the variant of the method: in the cases below 05.02.2023 still
    // gives the first and 06.02.2023 the second.
    w.Options().DATECALC = dmy(dateCalc);
    w.Options().SMR_DATE_BASE = ymd(2023, 1, 1);
    fillMSMR(*w.smeta.MSMR);
    TPObject &o = *w.object;
    o.SMR_DATE_SSO = ymd(2022, 12, 1);
    o.SMR_RAZ = QStringLiteral("3,0");
    // Only a default, so that an object is complete; the cases of costBased() replace it and one
    // failure case clears it.
    o.SMR_PERCENT_LIMIT = 50.0;
  }

private slots:
  void initTestCase() { f.Start(QStringLiteral("tst_UPObject_SMR")); }
  void cleanupTestCase() { f.Stop(); }
  void init() {
    f.Enter();
    // Qt Test calls init() before each data row too, so every case starts with newly created
    // tables and stores its own indexes.
    f.CreateFromCatalogue(QStringLiteral("cost_indexes"));
    f.CreateFromCatalogue(QStringLiteral("norms_smr"));
  }
  void cleanup() { f.Leave(); }

  // December 2022 at 110 % for index type 1 and 100 % for type 11; the cost cases below the
  // table, then above it, else inside it.
  void costBased_data() {
    QTest::addColumn<QString>("dateCalc");
    QTest::addColumn<QString>("sso");
    QTest::addColumn<QString>("sto"); // "-": unassigned
    QTest::addColumn<QString>("limit");
    QTest::addColumn<QString>("percent");
    QTest::addColumn<QString>("priceLimit");
    QTest::addColumn<QString>("index");
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("formula");
    QTest::addColumn<QString>("nzt");
    // The share of 60 % exceeds the limit of 50, so only 800 of the 1000 is taken into account.
    // Indexed, that is 800 * 1.1 = 880, below the first row's 1000: 10 - 0.01 * 120 * 0.8 = 9.04.
    QTest::newRow("first variant, share above the limit: below the table")
        << "05.02.2023"
        << "1000"
        << "600"
        << "50"
        << "60"
        << "800"
        << "1,1" << int(smtLow)
        << "10,00 - (20,00-10,00) / (2000,00-1000,00) * (1000,00-880,00) * 0.8"
        << "9,04";
    // A share of 40 % stays under the limit and the whole cost counts: 1000 * 1.1 = 1100, which
    // gives 10 + 0.01 * 100 = 11.
    QTest::newRow("first variant, share under the limit: inside")
        << "05.02.2023"
        << "1000"
        << "400"
        << "50"
        << "40"
        << "1000"
        << "1,1" << int(smtBetween)
        << "10,00 + ( (20,00-10,00) / (2000,00-1000,00) ) * (1100,00-1000,00)"
        << "11";
    // An unassigned share counts as 0 %. The cost 5000 * 1.1 = 5500 lies above the last row, so
    // the slope of the last two rows is extended and damped by 0.8: 30 + 0.005 * 1500 * 0.8 = 36.
    QTest::newRow("first variant, no share: above")
        << "05.02.2023"
        << "5000"
        << "-"
        << "50"
        << "0"
        << "5000"
        << "1,1" << int(smtHigh)
        << "30,00 + (30,00-20,00) / (4000,00-2000,00) * (5500,00-4000,00) * 0.8"
        << "36";
    // Here the share is ignored although it is given, and the percentage stays unassigned. The
    // limit of 15 becomes the factor 1.15: (10 + 0.01 * 500) * 1.15 = 17.25.
    QTest::newRow("second variant: the limit as a factor")
        << "06.02.2023"
        << "1500"
        << "600"
        << "15"
        << "-"
        << "1500"
        << "1" << int(smtBetween)
        << "( 10,00 + (20,00-10,00) / (2000,00-1000,00) * (1500,00-1000,00) ) * 1,15"
        << "17,25";
    // A cost equal to a row's is treated as the upper end of the interval below it, and the
    // interpolation arrives exactly at that row's norm of 20.
    QTest::newRow("second variant: a row's cost gives its norm")
        << "06.02.2023"
        << "2000"
        << "-"
        << "0"
        << "-"
        << "2000"
        << "1" << int(smtBetween)
        << "( 10,00 + (20,00-10,00) / (2000,00-1000,00) * (2000,00-1000,00) ) * 1,00"
        << "20";
    // The first row has no row before it, so the interval starts from cost 0 and norm 0. The case
    // counts as inside the table, not below it.
    QTest::newRow("second variant: the first row's cost")
        << "06.02.2023"
        << "1000"
        << "-"
        << "0"
        << "-"
        << "1000"
        << "1" << int(smtBetween)
        << "( 0,00 + (10,00-0,00) / (1000,00-0,00) * (1000,00-0,00) ) * 1,00"
        << "10";
  }
  void costBased() {
    QFETCH(QString, dateCalc);
    QFETCH(QString, sso);
    QFETCH(QString, sto);
    QFETCH(QString, limit);
    QFETCH(QString, percent);
    QFETCH(QString, priceLimit);
    QFETCH(QString, index);
    QFETCH(int, type);
    QFETCH(QString, formula);
    QFETCH(QString, nzt);
    // Both index types are stored for every case, with different values, so SMR_INDEX reveals
    // which type was used: 1,1 for the first variant and 1 for the second.
    StoreCostIndexes(f, {QStringLiteral("1 2022-12 110"), QStringLiteral("11 2022-12 100")});
    // A failed check inside the helper only leaves the helper, so the test has to stop itself
    // here.
    if (QTest::currentTestFailed())
      return;
    TWorkBaseFixture w;
    prepare(w, dateCalc);
    TPObject &o = *w.object;
    o.SMR_SSO.VSet(sso);
    if (sto != QLatin1String("-"))
      o.SMR_STO.VSet(sto);
    o.SMR_PERCENT_LIMIT.VSet(limit);
    QString m;
    QVERIFY(o.CalcNormBySMR(o.OBJECT_TYPE, m));
    QCOMPARE(m, QStringLiteral("---> Расчет СМР : Успешно"));
    QCOMPARE(shown(o.SMR_PERCENT), percent);
    QCOMPARE(shown(o.SMR_PRICE_LIMIT), priceLimit);
    QCOMPARE(shown(o.SMR_INDEX), index);
    QCOMPARE(int(o.SMR_TYPE), type);
    QCOMPARE(o.SMR_FORMULA.VALUE, formula);
    // The formula is displayed with decimal commas, while the text prepared for evaluation must
    // contain none.
    QVERIFY(!TFormulaEval::EvaluationText(formula).contains(u','));
    QCOMPARE(shown(o.SMR_NZT), nzt);
    // Success also passes the result on: the norm and the category have to reach the base data,
    // not just the object's own fields.
    QCOMPARE(shown(w.BaseData().R.NZT), nzt);
    QCOMPARE(w.BaseData().R.RAZ.VALUE, QStringLiteral("3,0"));
    QVERIFY(o.SMR_FLAG && o.OBJ_CALC);
    QCOMPARE(o.TYPECALC, 4);
  }

  void failures_data() {
    QTest::addColumn<QStringList>("indexes");
    QTest::addColumn<QString>("field"); // the input taken away, or "" / "msmr" / "one row"
    QTest::addColumn<QString>("sso");
    QTest::addColumn<QString>("message");
    const QStringList dec = {QStringLiteral("1 2022-12 110")};
    // Messages with this prefix come from a calculation that failed on its way; those without it
    // report an input that was not filled in.
    const QString error = QStringLiteral("---> Расчет СМР : Ошибка: ");
    QTest::newRow("no limit") << dec << "SMR_PERCENT_LIMIT"
                              << "1000"
                              << "Не указан отраслевой коэффициент сложности проектирования";
    QTest::newRow("no category") << dec << "SMR_RAZ"
                                 << "1000"
                                 << "Не указана категория объекта проектирования";
    QTest::newRow("no analog date")
        << dec << "SMR_DATE_SSO"
        << "1000"
        << "Укажите дату, на которую установлена стоимость объекта-аналога";
    QTest::newRow("no cost") << dec << "SMR_SSO"
                             << "1000"
                             << "Укажите сметную стоимость объекта-аналога";
    // A cost of zero is reported exactly like a missing one.
    QTest::newRow("cost 0") << dec << ""
                            << "0"
                            << "Укажите сметную стоимость объекта-аналога";
    // December is published here, but only for type 11, while the calculation date of this test
    // needs type 1. An index of the other type must not stand in for it.
    QTest::newRow("no index published")
        << QStringList{QStringLiteral("11 2022-12 110")} << ""
        << "1000" << error + "нет опубликованных индексов стоимости с 01.12.2022 по 01.01.2023";
    QTest::newRow("an index row unreadable") << QStringList{QStringLiteral("x 1 2022-12")} << ""
                                             << "1000" << error + "индекс стоимости 1 не прочитан";
    QTest::newRow("no norms") << dec << "msmr"
                              << "1000" << error + "нормы СМР не загружены";
    // The cost comes to 100 * 1.1 = 110, below the only row's 1000. Extending the table downwards
    // needs the slope between two rows, so one row is not enough.
    QTest::newRow("below a single row")
        << dec << "one row"
        << "100" << error + "стоимость ниже единственной строки норм СМР";
  }
  void failures() {
    QFETCH(QStringList, indexes);
    QFETCH(QString, field);
    QFETCH(QString, sso);
    QFETCH(QString, message);
    StoreCostIndexes(f, indexes);
    if (QTest::currentTestFailed())
      return;
    TWorkBaseFixture w;
    prepare(w, QStringLiteral("05.02.2023"));
    TPObject &o = *w.object;
    o.SMR_SSO.VSet(sso);
    o.SMR_INDEX = 2.0; // an old index is never taken for a missing one
    // A leftover result that a failed calculation has to remove; see the last check.
    w.BaseData().R.NZT = 7.0;
    if (field == QLatin1String("SMR_PERCENT_LIMIT"))
      o.SMR_PERCENT_LIMIT.Clear();
    else if (field == QLatin1String("SMR_RAZ"))
      o.SMR_RAZ.Clear();
    else if (field == QLatin1String("SMR_DATE_SSO"))
      o.SMR_DATE_SSO.Clear();
    else if (field == QLatin1String("SMR_SSO"))
      o.SMR_SSO.Clear();
    else if (field == QLatin1String("msmr"))
      w.smeta.MSMR->EmptyTable();
    else if (field == QLatin1String("one row"))
      fillMSMR(*w.smeta.MSMR, 1);
    // Set beforehand so that the false expected below proves a reset and not just an initial
    // value.
    o.OBJ_CALC = true;
    QString m;
    QVERIFY(!o.CalcNormBySMR(o.OBJECT_TYPE, m));
    QCOMPARE(m, message);
    // The method stays selected after a failure, with its flag and TYPECALC 4; only the
    // "calculated" mark is withdrawn.
    QVERIFY(o.SMR_FLAG);
    QVERIFY(!o.OBJ_CALC);
    QCOMPARE(o.TYPECALC, 4);
    // The old norm is required to be gone only after a failed calculation. For a missing input the
    // test makes no demand on it.
    if (message.startsWith(QLatin1String("--->")))
      QVERIFY(w.BaseData().R.NZT.IsNull());
  }

  // The index from the analog's date to the base date: whole months, the analog's month
  // counted from its day, or up to the day before it when the analog is later (then inverted).
  void indexes_data() {
    QTest::addColumn<QString>("sso");
    QTest::addColumn<QString>("formula");
    QTest::addColumn<QString>("index");
    QTest::addColumn<QStringList>("months");
    // From the 1st, all 30 days of November count, so the partial-month term gives the full 1.05,
    // and 1.05 * 1.1 = 1.155.
    QTest::newRow("earlier, from the 1st")
        << "01.11.2022"
        << "((1,05 - 1) * 30 / 30 + 1) * 1,1"
        << "1,155" << QStringList{"Ноябрь 2022 (01.11.2022-30.11.2022)", "Декабрь 2022"};
    // The 21st to the 30th are 10 days with both ends counted: (0.05 * 10 / 30 + 1) * 1.1 =
    // 1.118333.
    QTest::newRow("earlier, from the 21st")
        << "21.11.2022"
        << "((1,05 - 1) * 10 / 30 + 1) * 1,1"
        << "1,118333" << QStringList{"Ноябрь 2022 (21.11.2022-30.11.2022)", "Декабрь 2022"};
    // One day of December's 31 remains: 0.1 / 31 + 1 = 1.003226.
    QTest::newRow("the base date: taken as the day before")
        << "01.01.2023"
        << "((1,1 - 1) * 1 / 31 + 1)"
        << "1,003226" << QStringList{"Декабрь 2022 (31.12.2022-31.12.2022)"};
    // January counts whole and February up to the 14th, half of its 28 days: 1.2 * (0.3 * 14 / 28
    // + 1) = 1.38, and 1 / 1.38 = 0.724638.
    QTest::newRow("later: inverted")
        << "15.02.2023"
        << "1 / (1,2 * ((1,3 - 1) * 14 / 28 + 1))"
        << "0,724638" << QStringList{"Январь 2023", "Февраль 2023 (01.02.2023-14.02.2023)"};
  }
  void indexes() {
    QFETCH(QString, sso);
    QFETCH(QString, formula);
    QFETCH(QString, index);
    QFETCH(QStringList, months);
    // The type 11 entry for December is a decoy: with this calculation date its 1.5 must not take
    // the place of type 1's 1.1.
    StoreCostIndexes(f, {QStringLiteral("1 2022-11 105"), QStringLiteral("1 2022-12 110"),
                         QStringLiteral("1 2023-01 120"), QStringLiteral("1 2023-02 130"),
                         QStringLiteral("11 2022-12 150")});
    if (QTest::currentTestFailed())
      return;
    TWorkBaseFixture w;
    prepare(w, QStringLiteral("01.02.2023"));
    TPObject &o = *w.object;
    o.SMR_DATE_SSO = dmy(sso);
    // Has to exist before the call, since it collects the lines written during it.
    TDebugLines lines;
    QString product;
    QVERIFY(o.LoadSMRIndexes(w.Options().DATECALC.VALUE, o.SMR_DATE_SSO.VALUE,
                             w.Options().SMR_DATE_BASE.VALUE, product));
    QCOMPARE(o.SMR_FORMULA_INDEX.VALUE, formula);
    // The product is returned without the inversion, so for a later analog it is only the part
    // inside "1 / (...)"; hence contains() and not equality.
    QVERIFY(formula.contains(product));
    QCOMPARE(shown(o.SMR_INDEX), index);
    TMemTable &mind = *w.smeta.MIND;
    QStringList texts;
    // The table must hold one row per month used, in calendar order, with the day range given only
    // for a month marked as partial.
    for (mind.First(); !mind.Eof(); mind.Next())
      texts << mind.FieldByName(QStringLiteral("TEXTDATE")).AsString();
    QCOMPARE(texts, months);
    QVERIFY(
        lines.Lines.contains(QStringLiteral("---> Количество индексов : %1").arg(months.size())));
  }

  void percent_data() {
    QTest::addColumn<QString>("sso");
    QTest::addColumn<QString>("sto");
    QTest::addColumn<QString>("percent");
    // 1000 of 3000 is 33.333 %, kept to one decimal place.
    QTest::newRow("share") << "3000"
                           << "1000"
                           << "33,3";
    QTest::newRow("no cost") << ""
                             << "1000"
                             << "-";
    QTest::newRow("no share") << "3000"
                              << ""
                              << "-";
    // A zero cost gives no percentage at all, which also avoids a division by zero.
    QTest::newRow("cost 0") << "0"
                            << "10"
                            << "-";
  }
  void percent() {
    QFETCH(QString, sso);
    QFETCH(QString, sto);
    QFETCH(QString, percent);
    TWorkBaseFixture w;
    TPObject &o = *w.object;
    // A stale value that has to be cleared whenever the percentage cannot be worked out.
    o.SMR_PERCENT = 5.0;
    if (!sso.isEmpty())
      o.SMR_SSO.VSet(sso);
    if (!sto.isEmpty())
      o.SMR_STO.VSet(sto);
    o.Calculate_SMR_PERCENT();
    QCOMPARE(shown(o.SMR_PERCENT), percent);
  }

  // The norms of construction works valid at the date, through the client data module.
  void loadNorms() {
    QList<TJSON> rows;
    // The third norm expired at the end of 2020, so a request for 2024 must return only the first
    // two.
    for (const auto &[id, cost, nzt, dateE] : {std::tuple{1, "1000", "10", "2099-12-31"},
                                               {2, "2000", "20", "2099-12-31"},
                                               {3, "3000", "30", "2020-12-31"}})
      rows << Record(QStringLiteral(R"({"ID":"%1","SRT":"%1","Date_SMR":"2020-01-01",)"
                                    R"("Cost_SMR":"%2","NZT":"%3",)"
                                    R"("DATE_B":"2020-01-01","DATE_E":"%4","Doc_ID":"1",)"
                                    R"("Rec_Ver":"1"})")
                         .arg(id)
                         .arg(QString::fromLatin1(cost), QString::fromLatin1(nzt),
                              QString::fromLatin1(dateE)));
    StoreReplicated(f, QStringLiteral("norms_smr"), rows);
    if (QTest::currentTestFailed())
      return;
    TWorkBaseFixture w;
    // Differs from the date passed to LoadSMRNorms: the message checked below quotes this base
    // date, while the argument selects the norms by validity.
    w.Options().SMR_DATE_BASE = ymd(2023, 1, 1);
    TDebugLines lines;
    // An unassigned date is refused with false before any norms are expected in the table.
    QVERIFY(!w.object->LoadSMRNorms(VDate()));
    QVERIFY(w.object->LoadSMRNorms(ymd(2024, 1, 1)));
    TMemTable &t = *w.smeta.MSMR;
    QCOMPARE(t.RecordCount(), 2);
    // The last row must be the dearer valid norm, which shows both the ascending order and that
    // the expired 3000 was left out.
    t.Last();
    QCOMPARE(t.FieldByName(QStringLiteral("RCOST")).AsFloat(), 2000.0);
    QCOMPARE(t.FieldByName(QStringLiteral("RNZT")).AsFloat(), 20.0);
    QVERIFY(lines.Lines.contains(QStringLiteral("---> Установлена дата норм СМР : 01.01.2023")));
    // The norms begin on 01.01.2020, so none is valid in 2019, and an empty result counts as a
    // failure.
    QVERIFY(!w.object->LoadSMRNorms(ymd(2019, 1, 1)));
  }
};

TESVAR_TEST_GUILESS_MAIN(tst_UPObject_SMR)
#include "tst_UPObject_SMR.moc"
