// labels: db net
// The price rules that read the local database through the client data module: the cost index
// of a development period from the published monthly indexes (through the module's cache), the
// inter-category index of a category and the indexed summary-estimate prices, against rows the
// replication's own converter wrote into a scratch database.

#include "DtaReplicatedRows.h"
#include "UOptions.h"
#include "UWorkAdditional.h"
#include "WorkBaseFixture.h"

#include <QSqlQuery>
#include <QtTest>

#include <memory>

using namespace DtaTest;

namespace {

using EstimateTest::shown;
using EstimateTest::ymd;

} // namespace

// One fixture serves the whole class: it is started once, and each test enters and leaves it. The
// tests reach the cost index cache through its data module, f.dta.
class tst_UWorkAdditional_PriceDb : public QObject {
  Q_OBJECT

  TDtaFixture f;

  // The caller owns the returned options; the tests put them into a unique_ptr at once.
  static POptions *options(TDate dateCalc, TDate costDate) {
    auto *o = new POptions;
    o->DATECALC.VSet(dateCalc);
    o->COSTDATE.VSet(costDate);
    return o;
  }

private slots:
  void initTestCase() { f.Start(QStringLiteral("tst_UWorkAdditional_PriceDb")); }
  void cleanupTestCase() { f.Stop(); }
  // QtTest calls init and cleanup around each data row as well, so the cost_indexes table is
  // created anew for each case.
  void init() {
    f.Enter();
    f.CreateFromCatalogue(QStringLiteral("cost_indexes"));
  }
  void cleanup() { f.Leave(); }

  void costIndex_data() {
    // A row is written as type, month and index. A "-" in place of the index stores a row without
    // one, and a leading x stores a row that does not decipher. Rows get the ids 1, 2 and so on in
    // list order, which the expected log lines use.
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<TDate>("dateCalc");
    QTest::addColumn<TDate>("costDate");
    QTest::addColumn<TDate>("dateB");
    QTest::addColumn<TDate>("dateE");
    QTest::addColumn<QString>("formula"); // empty: fails, R untouched
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("logged"); // a line the application log must hold

    const TDate jan23 = ymd(2023, 1, 1);
    // The whole month counts, (1,01 - 1) x 30 / 30 + 1 = 1,01, and half of the growth is taken:
    // 0,01 / 2 + 1 = 1,005. The leading 1 stands for the time before the period, for which nothing
    // was published.
    QTest::newRow("one month from its first day")
        << QStringList{"2 2023-04 1.01"} << ymd(2023, 4, 30) << jan23 << ymd(2023, 4, 1)
        << ymd(2023, 4, 30) << "1 * ( (([(1,01 - 1) * 30 / 30 + 1] - 1) / 2 + 1) )"
        << "1,005" << QString();
    // The 15 days of April before the start count in full, 0,01 x 15 / 30 + 1 = 1,005, and the 15
    // days from the 16th by half, 1,0025. The product 1,0075125 is rounded to six decimals,
    // 1,007513.
    QTest::newRow("one month from day 16")
        << QStringList{"2 2023-04 1.01"} << ymd(2023, 4, 30) << jan23 << ymd(2023, 4, 16)
        << ymd(2023, 4, 30)
        << "1  * ((1,01 - 1) * 15  / 30 + 1)* ( (([(1,01 - 1) * 15 / 30 + 1] - 1) / 2 + 1) )"
        << "1,007513" << QString();
    // The same two rows serve both cases: the calculation date, not the period, chooses the type,
    // 2 up to 30.04.2023 and 21 from the next day.
    const QStringList bothTypes = {"2 2023-04 1.01", "21 2023-04 1.02"};
    QTest::newRow("type 2 on 30.04.2023")
        << bothTypes << ymd(2023, 4, 30) << jan23 << ymd(2023, 4, 1) << ymd(2023, 4, 30)
        << "1 * ( (([(1,01 - 1) * 30 / 30 + 1] - 1) / 2 + 1) )"
        << "1,005" << QString();
    QTest::newRow("type 21 from 01.05.2023")
        << bothTypes << ymd(2023, 5, 1) << jan23 << ymd(2023, 4, 1) << ymd(2023, 4, 30)
        << "1 * ( (([(1,02 - 1) * 30 / 30 + 1] - 1) / 2 + 1) )"
        << "1,01" << QString();
    // December 2022 lies before the cost date of January 2023, so its 1,5 must not appear. January
    // and February multiply to 1,0506, March has no row and adds no factor, and 1,0506 x 1,005 =
    // 1,055853.
    QTest::newRow("months before the period")
        << QStringList{"2 2022-12 1.5", "2 2023-01 1.02", "2 2023-02 1.03", "2 2023-04 1.01"}
        << ymd(2023, 4, 30) << jan23 << ymd(2023, 4, 1) << ymd(2023, 4, 30)
        << "1,02 * 1,03* ( (([(1,01 - 1) * 30 / 30 + 1] - 1) / 2 + 1) )"
        << "1,055853" << QString();
    // January is split at the 16th: 15 days go before the bracket and 16 into it. February counts
    // whole, and March by 10 of its 31 days. Inside the bracket the months multiply to about
    // 1,035186; half the growth gives 1,017593, and times 1,004839 that is 1,022517.
    QTest::newRow("several months")
        << QStringList{"21 2024-01 1.01", "21 2024-02 1.02", "21 2024-03 1.03"} << ymd(2024, 6, 1)
        << ymd(2024, 1, 1) << ymd(2024, 1, 16) << ymd(2024, 3, 10)
        << "1  * ((1,01 - 1) * 15  / 31 + 1)* ( (([(1,01 - 1) * 16 / 31 + 1] * 1,02 * "
           "[(1,03 - 1) * 10  / 31 + 1] - 1) / 2 + 1) )"
        << "1,022517" << QString();
    // The last published index stands for February and March.
    QTest::newRow("months not yet published")
        << QStringList{"21 2024-01 1.01", "21 2024-02 1.02"} << ymd(2024, 6, 1) << ymd(2024, 1, 1)
        << ymd(2024, 1, 16) << ymd(2024, 4, 10)
        << "1  * ((1,01 - 1) * 15  / 31 + 1)* ( (([(1,01 - 1) * 16 / 31 + 1] * 1,02 * 1,02 * "
           "[(1,02 - 1) * 10  / 30 + 1] - 1) / 2 + 1) )"
        << "1,031337" << QString();
    // One row for a period over three months: start month, February, end month (not a count
    // of days from the 20th to the 10th).
    QTest::newRow("one row over several months")
        << QStringList{"21 2024-01 1.01"} << ymd(2024, 6, 1) << ymd(2024, 1, 1) << ymd(2024, 1, 20)
        << ymd(2024, 3, 10)
        << "1  * ((1,01 - 1) * 19  / 31 + 1)* ( (([(1,01 - 1) * 12 / 31 + 1] * 1,01 * "
           "[(1,01 - 1) * 10  / 31 + 1] - 1) / 2 + 1) )"
        << "1,014772" << QString();
    // The only row is for January and the period is February. The last published index carries
    // forward only from a month within the period, so an earlier row alone is not enough.
    QTest::newRow("nothing published for the period")
        << QStringList{"21 2024-01 1.01"} << ymd(2024, 6, 1) << ymd(2023, 1, 1) << ymd(2024, 2, 1)
        << ymd(2024, 2, 29) << QString() << QString() << QString();
    // The calculation date of June 2024 asks for type 21, so the type 2 row for the very same
    // month must not be used instead.
    QTest::newRow("published for another calculation date")
        << QStringList{"2 2024-02 1.01"} << ymd(2024, 6, 1) << ymd(2023, 1, 1) << ymd(2024, 2, 1)
        << ymd(2024, 2, 29) << QString() << QString() << QString();
    const QString notRead =
        QStringLiteral("[CalcCostIndex] Индекс стоимости не прочитан: COST_INDEXES ID = %1");
    // January is readable, yet the calculation fails: an unreadable month must not be replaced by
    // the last published index, as a month without a row would be.
    QTest::newRow("period row that does not decipher")
        << QStringList{"21 2024-01 1.01", "x 21 2024-02"} << ymd(2024, 6, 1) << ymd(2024, 1, 1)
        << ymd(2024, 1, 1) << ymd(2024, 2, 29) << QString() << QString() << notRead.arg(2);
    // A row before the period is a factor of the result too, so failing to read it fails the whole
    // calculation and does not merely drop the factor.
    QTest::newRow("earlier row that does not decipher")
        << QStringList{"x 21 2023-12", "21 2024-01 1.01"} << ymd(2024, 6, 1) << ymd(2023, 1, 1)
        << ymd(2024, 1, 1) << ymd(2024, 1, 31) << QString() << QString() << notRead.arg(1);
    // This row deciphers but carries no index. The outcome and the log line are the same as for a
    // row that does not decipher.
    QTest::newRow("earlier row without an index")
        << QStringList{"21 2023-12 -", "21 2024-01 1.01"} << ymd(2024, 6, 1) << ymd(2023, 1, 1)
        << ymd(2024, 1, 1) << ymd(2024, 1, 31) << QString() << QString() << notRead.arg(1);
  }
  void costIndex() {
    QFETCH(QStringList, rows);
    QFETCH(TDate, dateCalc);
    QFETCH(TDate, costDate);
    QFETCH(TDate, dateB);
    QFETCH(TDate, dateE);
    QFETCH(QString, formula);
    QFETCH(QString, kind);
    QFETCH(QString, logged);
    StoreCostIndexes(f, rows);
    // A failed QVERIFY inside a helper returns from the helper only; without this check the test
    // would go on with an incomplete table.
    QVERIFY(!QTest::currentTestFailed());
    std::unique_ptr<POptions> o(options(dateCalc, costDate));
    TForCalc r;
    r.DATEB.VSet(dateB);
    r.DATEE.VSet(dateE);
    // These two values are sentinels: when the calculation fails, both must still be there
    // afterwards.
    r.KIND.VSet(7.0);
    r.FORMULA.VSet(QStringLiteral("old"));
    const bool ok = CalcCostIndex(f.dta->Connection(), o.get(), r);
    // An empty expected formula marks a case that has to fail.
    QCOMPARE(ok, !formula.isEmpty());
    QCOMPARE(r.FORMULA.VALUE, ok ? formula : QStringLiteral("old"));
    QCOMPARE(shown(r.KIND), ok ? kind : QStringLiteral("7"));
    if (!logged.isEmpty())
      QVERIFY2(f.LogText().contains(logged), qPrintable(f.LogText()));
    // Ids only: no deciphered text reaches the log.
    QVERIFY(!f.LogText().contains(QStringLiteral("Value_Index")));
  }

  void costIndexNeedsThePeriod() {
    StoreCostIndexes(f, {QStringLiteral("21 2024-01 1.01")});
    std::unique_ptr<POptions> o(options(ymd(2024, 6, 1), ymd(2024, 1, 1)));
    TForCalc r;
    r.DATEB.VSet(ymd(2024, 1, 1));
    // DATEE is not set. Half a period must give false and leave KIND unassigned, even though a row
    // for the start month exists; missing options must give false as well.
    QVERIFY(!CalcCostIndex(f.dta->Connection(), o.get(), r));
    QVERIFY(!r.KIND.ASSIGN);
    QVERIFY(!CalcCostIndex(f.dta->Connection(), nullptr, r));
  }

  // The cache gives the rows the statements of each part give, in month order, for every range
  // the calculations ask; inside a scope it reads a (type, date) pair once.
  void cacheEqualsStatements_data() {
    QTest::addColumn<int>("type");
    QTest::addColumn<TDate>("validOn");
    QTest::addColumn<TDate>("from");
    QTest::addColumn<TDate>("to");
    // The range starts in mid-November. Months are compared by their first day, so November 2023
    // falls out and December and January remain. The end is written as the day before 1 February.
    QTest::newRow("months before a start month")
        << 21 << ymd(2024, 6, 1) << ymd(2023, 11, 15) << ymd(2024, 2, 1) - 1;
    QTest::newRow("a period") << 21 << ymd(2024, 6, 1) << ymd(2024, 1, 1) << ymd(2024, 3, 10);
    // On this date the February row valid until 30.06.2024 no longer applies, while the one valid
    // from 01.07.2024 does.
    QTest::newRow("validity ends") << 21 << ymd(2024, 8, 1) << ymd(2023, 1, 1) << ymd(2024, 12, 1);
    QTest::newRow("type 2") << 2 << ymd(2023, 4, 30) << ymd(2023, 1, 1) << ymd(2024, 12, 1);
  }
  void cacheEqualsStatements() {
    QFETCH(int, type);
    QFETCH(TDate, validOn);
    QFETCH(TDate, from);
    QFETCH(TDate, to);
    QList<TJSON> records;
    // March 2024 comes first on purpose: the ids do not follow the months, so a cache that kept id
    // or insertion order would be caught.
    const QStringList specs = {"21 2024-03 1.03", "21 2023-11 1.1",  "21 2023-12 1.2",
                               "21 2024-01 1.01", "21 2024-02 1.02", "2 2023-02 1.5",
                               "2 2023-03 1.6"};
    int id = 0;
    for (const QString &s : specs)
      records << CostIndexRecord(++id, s);
    // Published again later with another validity.
    records << CostIndexRecord(++id, QStringLiteral("21 2024-02 1.09"),
                               QStringLiteral("2024-07-01 2099-12-31"));
    records << CostIndexRecord(++id, QStringLiteral("21 2024-02 1.02"),
                               QStringLiteral("2020-01-01 2024-06-30"));
    StoreReplicated(f, QStringLiteral("cost_indexes"), records);
    QVERIFY(!QTest::currentTestFailed());

    // The expected ids come from a plain statement with the filters the cache has to reproduce:
    // type, validity on the date, month range, and order by month.
    QSqlQuery q(f.scratch.db);
    QVERIFY(q.exec(QStringLiteral("SELECT * FROM cost_indexes WHERE TYPE=%1 AND \"%2\" BETWEEN "
                                  "DATE_B AND DATE_E AND (MY >= \"%3\" AND MY <= \"%4\") "
                                  "ORDER BY MY")
                       .arg(type)
                       .arg(DateToYMD(validOn), DateToYMD(from), DateToYMD(to))));
    QList<int> expected;
    while (q.next())
      expected << q.value(QStringLiteral("ID")).toInt();

    TCostIndexCache &cache = f.dta->CostIndexes();
    // The ids are handed back through a parameter because QVERIFY contains a bare return, which
    // only a void lambda accepts. A failure inside therefore does not stop the caller by itself.
    const auto ids = [&](QList<int> &out) {
      QList<TCostIndexRow> rows;
      QVERIFY(cache.Rows(type, validOn, from, to, rows));
      out.clear();
      // Checks the month order on its own; equal months may follow each other, as a month can have
      // several valid rows.
      TDate last = 0;
      for (const TCostIndexRow &r : rows) {
        QVERIFY(r.Readable);
        QVERIFY(r.MY >= last);
        last = r.MY;
        out << r.ID;
      }
    };
    QList<int> outside;
    ids(outside);
    QCOMPARE(outside, expected);
    {
      // While the scope lives, the rows read first are kept. The table is emptied inside it to
      // prove that the second call does not go back to the database.
      TCostIndexCache::TScope scope(cache);
      QList<int> inside;
      ids(inside);
      QCOMPARE(inside, expected);
      // Served from memory within the scope.
      QVERIFY(f.Exec(QStringLiteral("DELETE FROM cost_indexes")));
      ids(inside);
      QCOMPARE(inside, expected);
    }
    // With the scope closed the cache must see the emptied table; memory outliving its scope would
    // return the old ids here.
    ids(outside);
    QVERIFY(outside.isEmpty());
  }

  // A row published again under its id with another value is deciphered anew, in a scope and
  // outside one, however often the same row was read before.
  void cacheReadsChangedRowAgain() {
    StoreCostIndexes(f, {QStringLiteral("21 2024-01 1.01"), QStringLiteral("21 2024-02 1.02")});
    QVERIFY(!QTest::currentTestFailed());
    TCostIndexCache &cache = f.dta->CostIndexes();
    // This lambda returns a value, so it cannot use QVERIFY; a failed read would show as a
    // difference in the compared list.
    const auto values = [&] {
      QList<TCostIndexRow> rows;
      cache.Rows(21, ymd(2024, 6, 1), ymd(2024, 1, 1), ymd(2024, 2, 1), rows);
      QStringList out;
      for (const TCostIndexRow &r : rows)
        out << QStringLiteral("%1:%2").arg(r.ID).arg(r.ValueText);
      return out;
    };
    // Two scopes in a row have the same rows read repeatedly, so that anything the cache remembers
    // about them is in place before the change.
    for (int i = 0; i < 2; ++i) {
      TCostIndexCache::TScope scope(cache);
      QCOMPARE(values(), QStringList({"1:1,01", "2:1,02"}));
    }
    QVERIFY(f.Exec(QStringLiteral("DELETE FROM cost_indexes")));
    // The ids start at 1 again, so id 1 now carries 1,05. Remembering a deciphered value by id
    // alone would still give 1,01.
    StoreCostIndexes(f, {QStringLiteral("21 2024-01 1.05"), QStringLiteral("21 2024-02 1.02")});
    QVERIFY(!QTest::currentTestFailed());
    QCOMPARE(values(), QStringList({"1:1,05", "2:1,02"}));
    TCostIndexCache::TScope scope(cache);
    QCOMPARE(values(), QStringList({"1:1,05", "2:1,02"}));
  }

  // The cache deciphers under the module's client key: a row enciphered for another row key
  // is no index.
  void cacheRowsCarryTheirIndex() {
    // One row for each state: an index, a deciphered row without an index, and a row that does not
    // decipher.
    StoreCostIndexes(f, {QStringLiteral("21 2024-01 1.01"), QStringLiteral("21 2024-02 -"),
                         QStringLiteral("x 21 2024-03")});
    QVERIFY(!QTest::currentTestFailed());
    QList<TCostIndexRow> rows;
    // The call succeeds and returns all three rows, so it is up to the caller to look at Readable
    // before using Value. The month is known even for the row that could not be deciphered.
    QVERIFY(f.dta->CostIndexes().Rows(21, ymd(2024, 6, 1), ymd(2024, 1, 1), ymd(2024, 3, 1), rows));
    QCOMPARE(rows.size(), 3);
    QCOMPARE(rows[0].ValueText, QStringLiteral("1,01"));
    QCOMPARE(rows[0].Value, 1.01);
    QVERIFY(rows[0].Readable && rows[0].Decoded);
    QVERIFY(!rows[1].Readable && rows[1].Decoded);
    QVERIFY(!rows[2].Readable && !rows[2].Decoded);
    QCOMPARE(rows[2].MY, ymd(2024, 3, 1));
  }

  void kraz_data() {
    QTest::addColumn<QString>("raz");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("value"); // "-" unchanged
    // The list holds the text 1,250; the result is the number, hence 1,25.
    QTest::newRow("listed") << QStringLiteral("3,0") << true << QStringLiteral("1,25");
    QTest::newRow("second of two") << QStringLiteral("4,5") << true << QStringLiteral("1,4");
    QTest::newRow("a prefix is no category") << QStringLiteral("3") << false << QStringLiteral("-");
    QTest::newRow("missing") << QStringLiteral("5,0") << false << QStringLiteral("-");
    // The category is listed, but its coefficient "x" is no number. That counts as not found.
    QTest::newRow("unreadable") << QStringLiteral("6,0") << false << QStringLiteral("-");
  }
  void kraz() {
    QFETCH(QString, raz);
    QFETCH(bool, ok);
    QFETCH(QString, value);
    f.dta->RazIndexList = {QStringLiteral("3,0=1,250"), QStringLiteral("4,5=1,400"),
                           QStringLiteral("6,0=x")};
    // The value starts unassigned, which shown prints as "-", so a failed lookup that assigned
    // anything would be noticed.
    VDouble v;
    QCOMPARE(GetKRAZ(raz, v), ok);
    QCOMPARE(shown(v), value);
  }

  // The unpaid part of the summary-estimate price spread over January to March 2024 (indexes
  // 1,1, 1,0, 1,2) and indexed; the part liable to tax likewise.
  void ssrIndexed() {
    // The monthly indexes accumulate along the months: 1,1, then 1,1 x 1,0 = 1,1, then 1,1 x 1,2 =
    // 1,32. These are the factors in the expected formula.
    StoreCostIndexes(f, {QStringLiteral("21 2024-01 1.1"), QStringLiteral("21 2024-02 1.0"),
                         QStringLiteral("21 2024-03 1.2")});
    QVERIFY(!QTest::currentTestFailed());
    POptions o;
    o.SSR_COSTINDEX.VSet(100.0);
    o.SSR_DATE.VSet(ymd(2024, 1, 15));
    o.DATECALC.VSet(ymd(2024, 6, 1));
    TForCalc r;
    r.NZT.VSet(3.0);
    r.KRAZ.VSet(1.0);
    r.DATEE.VSet(ymd(2024, 3, 10));
    // The 60 already used is not indexed. The remaining 300 - 60 = 240 is split into 80 a month,
    // 80 x (1,1 + 1,1 + 1,32) = 281,6, and the 60 is added back: 341,6. For the taxable part the
    // same 60 counts with the share 0,8, that is 48.
    r.PRICESSRUSED.VSet(60.0);
    // Must exist before the calculation, since it collects the debug lines checked at the end.
    TDebugLines lines;
    CalcSSRIndexed(r, o, 0.8);
    QCOMPARE(shown(r.NORMPRICESSR), QStringLiteral("300"));
    QCOMPARE(shown(r.NORMPRICESSRIND), QStringLiteral("341,6"));
    QCOMPARE(r.SSRINDFORMULA.VALUE, QStringLiteral("80 * 1,1 + 80 * 1,1 + 80 * 1,32"));
    QCOMPARE(shown(r.NORMPRICESSROBL), QStringLiteral("240"));
    // share (240 - 48) / 3 = 64; 64 x (1,1 + 1,1 + 1,32) + 48
    QCOMPARE(shown(r.NORMPRICESSROBLIND), QStringLiteral("273,28"));
    QVERIFY(lines.Lines.contains(QStringLiteral("---> INDEX   = 341,6")));
    QVERIFY(lines.Lines.contains(QStringLiteral("---> FORMULA = 80 * 1,1 + 80 * 1,1 + 80 * 1,32")));
  }

  // No index published for the months: the indexed prices and the formula stay as they were.
  void ssrIndexedWithoutRows() {
    POptions o;
    o.SSR_COSTINDEX.VSet(100.0);
    o.SSR_DATE.VSet(ymd(2024, 1, 15));
    o.DATECALC.VSet(ymd(2024, 6, 1));
    TForCalc r;
    r.NZT.VSet(1.0);
    r.KRAZ.VSet(1.0);
    r.DATEE.VSet(ymd(2024, 3, 10));
    // Seeded so that a calculation which clears or zeroes the indexed fields cannot pass; the two
    // prices at the base cost are still computed.
    r.NORMPRICESSRIND.VSet(5.0);
    r.SSRINDFORMULA.VSet(QStringLiteral("old"));
    r.NORMPRICESSROBLIND.VSet(4.0);
    CalcSSRIndexed(r, o, 1.0);
    QCOMPARE(shown(r.NORMPRICESSR), QStringLiteral("100"));
    QCOMPARE(shown(r.NORMPRICESSROBL), QStringLiteral("100"));
    QCOMPARE(shown(r.NORMPRICESSRIND), QStringLiteral("5"));
    QCOMPARE(r.SSRINDFORMULA.VALUE, QStringLiteral("old"));
    QCOMPARE(shown(r.NORMPRICESSROBLIND), QStringLiteral("4"));
  }
};

TESVAR_TEST_GUILESS_MAIN(tst_UWorkAdditional_PriceDb)
#include "tst_UWorkAdditional_PriceDb.moc"
