// labels: db net
// The norms reference loaders against replicated rows that the replication's own converters
// wrote into a scratch database: the indexed summary-estimate price through the monthly cost
// indexes, the man-day cost at a date, the inter-category index list, units of measure and
// natural indicators (lists and single names), the norms by cost and their difficulty indexes.

#include "DtaReplicatedRows.h"
#include "PromptScript.h"
#include "TestFixtures.h"

#include <QSqlQuery>

using namespace DtaTest;

namespace {

// init() creates each of these tables from the catalogue before every test function and every data
// row, so a test of a loader that reads another table needs that table added here. nameById drops
// one of them on purpose and relies on the next init() to bring it back.
const QStringList kTables = {QStringLiteral("norms_smr"),
                             QStringLiteral("smr_diffic_index"),
                             QStringLiteral("smr_techn_index"),
                             QStringLiteral("diffic_indexes"),
                             QStringLiteral("measure"),
                             QStringLiteral("ni"),
                             QStringLiteral("cost_indicat"),
                             QStringLiteral("cost_indexes")};

using TestFixtures::dateOf;

} // namespace

// The tests share one pattern. Rows go in through StoreReplicated as the server's JSON, or through
// StoreUndecodable as rows whose text cannot be deciphered; then a loader runs, and its result,
// its output arguments or memory table and its messages are checked. PromptScript answers the
// message boxes a case expects, TDebugLines collects debug lines and f.LogText() gives the log, so
// each way of reporting is checked apart from the others.
class tst_Datamodule_Loaders : public QObject {
  Q_OBJECT

  TDtaFixture f;
  // The pointer is dereferenced directly, so this may be called only while the fixture holds a
  // data module.
  TDTA &dta() { return *f.dta; }

  // The memory table the engine passes for the norms by cost.
  static void makeNormsTable(TMemTable &t) {
    // The columns are declared first and the table opened last. The layout has columns that the
    // norm rows below do not carry, such as MEASURE_ID and STATE, and two, RCOST and RNZT, which
    // the loader is expected to fill with the same values as COST_SMR and NZT.
    for (const char *n : {"ID", "SRT", "MEASURE_ID", "DOC_ID", "REC_VER", "STATE", "UPD_USER"})
      t.AddField(QLatin1String(n), TFieldType::Integer);
    for (const char *n : {"COST_SMR", "NZT", "RCOST", "RNZT"})
      t.AddField(QLatin1String(n), TFieldType::Float);
    for (const char *n : {"DATE_SMR", "DATE_B", "DATE_E", "UPD_DATE"})
      t.AddField(QLatin1String(n), TFieldType::Date);
    t.Open();
  }

private slots:
  void initTestCase() { f.Start(QStringLiteral("tst_Datamodule_Loaders")); }
  void cleanupTestCase() { f.Stop(); }
  // Qt runs init() and cleanup() around each data row, not just each test function, so no case
  // sees rows stored by another. Enter() comes before the tables are created, and cleanup() pairs
  // it with Leave().
  void init() {
    f.Enter();
    for (const QString &t : kTables)
      f.CreateFromCatalogue(t);
  }
  void cleanup() { f.Leave(); }

  // The price of the summary estimate brought to the end of the work: the unpaid part spread
  // over the months, each month's share times the chain of indexes, the paid part added back.
  void getSSRIndex_data() {
    // A spec reads "TYPE yyyy-mm index", with "-" where the index is not a number. The dates
    // ssrDate and dateEnd bound the months over which the price is spread, while dateCalc decides
    // which TYPE of index row is used.
    QTest::addColumn<QStringList>("rows"); // costIndex specs; "x yyyy-mm" is a damaged row
    QTest::addColumn<double>("price");
    QTest::addColumn<double>("used");
    QTest::addColumn<TDate>("ssrDate");
    QTest::addColumn<TDate>("dateEnd");
    QTest::addColumn<TDate>("dateCalc");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QVariant>("value");   // invalid: left unassigned
    QTest::addColumn<QVariant>("formula"); // invalid: left unassigned
    QTest::addColumn<QString>("box");      // the one box expected, if any

    // The indexes multiply up from month to month: January gives 1.1, February 1.1 * 1.0 = 1.1 and
    // March 1.1 * 1.2 = 1.32. The factors in the expected formulas are these running products, not
    // the month's own index.
    const QStringList q1 = {QStringLiteral("21 2024-01 1.1"), QStringLiteral("21 2024-02 1.0"),
                            QStringLiteral("21 2024-03 1.2")};
    // The March row would change the price if it were read.
    QTest::newRow("price date at the end")
        << QStringList{QStringLiteral("21 2024-03 2")} << 1000.0 << 0.0 << dateOf(2024, 3, 10)
        << dateOf(2024, 3, 10) << dateOf(2024, 6, 1) << true << QVariant(1000.0)
        << QVariant(QStringLiteral("1000 * 1")) << QString();
    // From 15 January to 10 March counts as three whole months whatever the day, so a share is 300
    // / 3 = 100 and the price is 110 + 110 + 132 = 352.
    QTest::newRow("three months") << q1 << 300.0 << 0.0 << dateOf(2024, 1, 15)
                                  << dateOf(2024, 3, 10) << dateOf(2024, 6, 1) << true
                                  << QVariant(352.0)
                                  << QVariant(QStringLiteral("100 * 1,1 + 100 * 1,1 + 100 * 1,32"))
                                  << QString();
    // The 60 already paid is not indexed. What remains is 300 - 60 = 240, or 80 a month, giving 88
    // + 88 + 105.6 = 281.6, and adding the 60 back makes 341.6. The formula text shows the indexed
    // part only, without the 60.
    QTest::newRow("part paid") << q1 << 300.0 << 60.0 << dateOf(2024, 1, 15) << dateOf(2024, 3, 10)
                               << dateOf(2024, 6, 1) << true << QVariant(341.6)
                               << QVariant(QStringLiteral("80 * 1,1 + 80 * 1,1 + 80 * 1,32"))
                               << QString();
    // Both types have a row for the same month with different indexes, so the price tells which
    // one was read: 100 * 1.1 = 110 for TYPE 2 and 100 * 1.5 = 150 for TYPE 21. The work dates are
    // the same in both cases; only dateCalc moves, from the last day of the old rule to the first
    // day of the new one.
    const QStringList both = {QStringLiteral("2 2023-01 1.1"), QStringLiteral("21 2023-01 1.5")};
    QTest::newRow("type 2 up to 30.04.2023")
        << both << 100.0 << 0.0 << dateOf(2023, 1, 10) << dateOf(2023, 1, 20) << dateOf(2023, 4, 30)
        << true << QVariant(110.0) << QVariant(QStringLiteral("100 * 1,1")) << QString();
    QTest::newRow("type 21 from 01.05.2023")
        << both << 100.0 << 0.0 << dateOf(2023, 1, 10) << dateOf(2023, 1, 20) << dateOf(2023, 5, 1)
        << true << QVariant(150.0) << QVariant(QStringLiteral("100 * 1,5")) << QString();
    // The share comes from the months between the dates, not from the number of rows found: 300 /
    // 3 = 100 although February has no row. February adds no term of its own, and the chain runs
    // straight from 1.1 to 1.1 * 1.2 = 1.32, so the result is 110 + 132 = 242.
    QTest::newRow("two rows for three months")
        << QStringList{QStringLiteral("21 2024-01 1.1"), QStringLiteral("21 2024-03 1.2")} << 300.0
        << 0.0 << dateOf(2024, 1, 15) << dateOf(2024, 3, 10) << dateOf(2024, 6, 1) << true
        << QVariant(242.0) << QVariant(QStringLiteral("100 * 1,1 + 100 * 1,32")) << QString();
    // A row whose index is unusable is skipped like an absent one, and it neither breaks nor
    // zeroes the chain. The product then starts at February's 1.0 and goes on to 1.0 * 1.2 = 1.2,
    // which gives 100 + 120 = 220.
    QTest::newRow("first index missing")
        << QStringList{QStringLiteral("21 2024-01 -"), QStringLiteral("21 2024-02 1.0"),
                       QStringLiteral("21 2024-03 1.2")}
        << 300.0 << 0.0 << dateOf(2024, 1, 15) << dateOf(2024, 3, 10) << dateOf(2024, 6, 1) << true
        << QVariant(220.0) << QVariant(QStringLiteral("100 * 1 + 100 * 1,2")) << QString();
    // With no index rows the call fails and leaves both outputs unassigned; it does not fall back
    // to the price as it stands. No box is shown, unlike the next case, where rows exist but none
    // can be deciphered.
    QTest::newRow("no rows") << QStringList() << 300.0 << 0.0 << dateOf(2024, 1, 15)
                             << dateOf(2024, 3, 10) << dateOf(2024, 6, 1) << false << QVariant()
                             << QVariant() << QString();
    // The damaged rows are counted and reported together in one box, hence the 2 in its text. The
    // paid 60 does not come back as a partial result: the value stays unassigned.
    QTest::newRow("none decodable")
        << QStringList{QStringLiteral("x 2024-01"), QStringLiteral("x 2024-02")} << 300.0 << 60.0
        << dateOf(2024, 1, 15) << dateOf(2024, 3, 10) << dateOf(2024, 6, 1) << false << QVariant()
        << QVariant()
        << QStringLiteral("[TDTA.GetSSRIndex] Ошибка расшифровки данных (записей: 2)");
  }
  void getSSRIndex() {
    QFETCH(QStringList, rows);
    QFETCH(double, price);
    QFETCH(double, used);
    QFETCH(TDate, ssrDate);
    QFETCH(TDate, dateEnd);
    QFETCH(TDate, dateCalc);
    QFETCH(bool, ok);
    QFETCH(QVariant, value);
    QFETCH(QVariant, formula);
    QFETCH(QString, box);

    // Good rows are gathered and stored in one call, damaged ones are written as they come. Both
    // draw on the same counter, so ids stay distinct when a case mixes them.
    QList<TJSON> records;
    int id = 0;
    for (const QString &r : rows) {
      ++id;
      if (r.startsWith(u'x')) {
        // The plain columns of a damaged row are valid, so that the query picks it up and the
        // failure comes from deciphering alone. For "x 2024-01", mid(2) gives "2024-01" and the
        // month becomes "2024-01-01". TYPE 21 suits the calculation date that the damaged case
        // uses.
        StoreUndecodable(f, QStringLiteral("cost_indexes"),
                         QStringLiteral("ID, TYPE, SRT, MY, DATE_B, DATE_E"),
                         {id, 21, id, r.mid(2) + QStringLiteral("-01"),
                          QStringLiteral("2020-01-01"), QStringLiteral("2099-12-31")});
        // A check that fails inside a helper returns from that helper only, so the test has to
        // look at the failure flag itself before going on with half-stored data.
        QVERIFY(!QTest::currentTestFailed());
      } else {
        records << CostIndexRecord(id, r);
      }
    }
    // The cases "no rows" and "none decodable" leave this list empty, so the converter is not
    // called for them.
    if (!records.isEmpty())
      StoreReplicated(f, QStringLiteral("cost_indexes"), records);
    QVERIFY(!QTest::currentTestFailed());

    PromptScript script;
    // The script is built before the first call and checked after the second. GetSSRIndex runs
    // twice below, and each run over damaged rows shows its own box.
    if (!box.isEmpty()) {
      script.expectButton(box, bOk);
      script.expectButton(box, bOk); // again when asked for the value alone
    }
    VDouble paid;
    paid.VSet(used);
    VDouble v;
    VString fm;
    QCOMPARE(dta().GetSSRIndex(price, paid, ssrDate, dateEnd, dateCalc, v, fm), ok);
    // ASSIGN is compared before VALUE, since an invalid QVariant in the data means the output must
    // be left unassigned, which is different from a price of zero. QCOMPARE on doubles allows for
    // rounding, so sums such as 341.6 need not match bit for bit.
    QCOMPARE(v.ASSIGN, value.isValid());
    if (value.isValid())
      QCOMPARE(v.VALUE, value.toDouble());
    QCOMPARE(fm.ASSIGN, formula.isValid());
    if (formula.isValid())
      QCOMPARE(fm.VALUE, formula.toString());

    // A caller that keeps no formula gets the same answer.
    VDouble alone;
    // This starts from -1, a price no case expects, so a call that failed without resetting its
    // output would show up in the comparison with v below.
    alone.VSet(-1.0);
    QCOMPARE(dta().GetSSRIndex(price, paid, ssrDate, dateEnd, dateCalc, alone, nullptr), ok);
    QVERIFY2(script.done(), qPrintable(script.report()));
    QCOMPARE(alone.ASSIGN, v.ASSIGN);
    QCOMPARE(alone.VALUE, v.VALUE);
  }

  // A bad index is passed over with a debug line that names no value.
  void getSSRIndexBadIndexLine() {
    // January and February make two months, so the share is 200 / 2 = 100. January's "-" is passed
    // over and February's 1.1 stands alone in the chain, hence the single term in the formula.
    StoreReplicated(f, QStringLiteral("cost_indexes"),
                    {CostIndexRecord(1, QStringLiteral("21 2024-01 -")),
                     CostIndexRecord(2, QStringLiteral("21 2024-02 1.1"))});
    TDebugLines lines;
    VDouble v;
    VString fm;
    // The paid amount is a VDouble that was not given a value, and it counts as nothing paid: the
    // whole 200 is spread over the months.
    QVERIFY(dta().GetSSRIndex(200.0, VDouble(), dateOf(2024, 1, 1), dateOf(2024, 2, 1),
                              dateOf(2024, 6, 1), v, fm));
    QVERIFY(lines.Lines.contains(QStringLiteral("---> Данные некорректны")));
    QCOMPARE(fm.VALUE, QStringLiteral("100 * 1,1"));
  }

  // The man-day cost needs exactly one TYPE 1 row at the date; otherwise Value keeps what it
  // held.
  void getBaseDayCostSSR_data() {
    QTest::addColumn<int>("rows");
    QTest::addColumn<bool>("ok");
    QTest::newRow("none") << 0 << false;
    QTest::newRow("one") << 1 << true;
    QTest::newRow("two") << 2 << false;
  }
  void getBaseDayCostSSR() {
    QFETCH(int, rows);
    QFETCH(bool, ok);
    // A TYPE 2 row and one out of date are never taken.
    QList<TJSON> records = {
        Record(QStringLiteral(R"({"ID":"10","TYPE":"2","SRT":"1","DATE_B":"2024-01-01",)"
                              R"("DATE_E":"2024-12-31","DATE_INDICAT":"2024-01-01",)"
                              R"("VALUE_INDICAT":"999","Doc_ID":"1","Rec_Ver":"1"})")),
        Record(QStringLiteral(R"({"ID":"11","TYPE":"1","SRT":"2","DATE_B":"2023-01-01",)"
                              R"("DATE_E":"2023-12-31","DATE_INDICAT":"2023-01-01",)"
                              R"("VALUE_INDICAT":"888","Doc_ID":"1","Rec_Ver":"1"})"))};
    // The ids run from 1 and stay clear of the 10 and 11 above. Row 1 carries 123.45 and row 2
    // carries 200; with two fitting rows the loader must refuse rather than take the first.
    for (int i = 0; i < rows; ++i)
      records << Record(QStringLiteral(R"({"ID":"%1","TYPE":"1","SRT":"%1","DATE_B":"2024-01-01",)"
                                       R"("DATE_E":"2024-12-31","DATE_INDICAT":"2024-02-01",)"
                                       R"("VALUE_INDICAT":"%2","Doc_ID":"1","Rec_Ver":"1"})")
                            .arg(i + 1)
                            .arg(i == 0 ? QStringLiteral("123.45") : QStringLiteral("200")));
    StoreReplicated(f, QStringLiteral("cost_indicat"), records);
    TDebugLines lines;
    // Both outputs start with values that no row holds, so a failed call can be seen to leave them
    // as they were.
    VDouble value(5.0);
    VDate date(dateOf(2000, 1, 1));
    QCOMPARE(dta().GetBaseDayCostSSR(value, date, dateOf(2024, 6, 1)), ok);
    if (ok) {
      QCOMPARE(value.VALUE, 123.45);
      // The date returned is the row's DATE_INDICAT, 1 February. It is neither the start of the
      // row's validity, 1 January, nor the date asked for, 1 June.
      QCOMPARE(date.VALUE, dateOf(2024, 2, 1));
    } else {
      QCOMPARE(value.VALUE, 5.0);
      QCOMPARE(date.VALUE, dateOf(2000, 1, 1));
      QVERIFY(lines.Lines.contains(QStringLiteral("Нет данных")));
    }
  }

  // Exactly one row fits by its columns, so the failure comes from deciphering and not from the
  // count. It is reported in the log with the requested date written as dd.mm.yyyy, and the value
  // is again left as it was.
  void getBaseDayCostSSRUndecodable() {
    StoreUndecodable(f, QStringLiteral("cost_indicat"),
                     QStringLiteral("ID, TYPE, SRT, DATE_B, DATE_E"),
                     {1, 1, 1, QStringLiteral("2024-01-01"), QStringLiteral("2024-12-31")});
    VDouble value(5.0);
    VDate date;
    QVERIFY(!dta().GetBaseDayCostSSR(value, date, dateOf(2024, 6, 1)));
    QCOMPARE(value.VALUE, 5.0);
    QVERIFY(f.LogText().contains(
        QStringLiteral("Ошибка расшифровки данных (получение стоимости чел-дн на 01.06.2024)")));
  }

  // Names: the category "#.0" with a decimal comma, the tariff index with three decimals; each
  // load starts from an empty list, so a category the new date lacks is gone.
  void loadRazIndexes() {
    // The first arg() fills %1 with the id; the second takes four strings at once and fills %2 to
    // %5 in a single pass, so the order of the arguments must follow the numbers in the text.
    const auto row = [](int id, const char *di, const char *ti, const char *b, const char *e) {
      return Record(
          QStringLiteral(R"({"ID":"%1","Diffic_Index":"%2","Tarif_index":"%3",)"
                         R"("DATE_B":"%4","DATE_E":"%5","Doc_ID":"1","Rec_Ver":"1"})")
              .arg(id)
              .arg(QLatin1String(di), QLatin1String(ti), QLatin1String(b), QLatin1String(e)));
    };
    // Rows 1 and 4 are the same category 3 in adjoining periods, so the date alone decides between
    // 1.25 and 1.3. Rows 2 and 3 end in 2022 and must vanish at the later date.
    StoreReplicated(f, QStringLiteral("diffic_indexes"),
                    {row(1, "3", "1.25", "2020-01-01", "2022-12-31"),
                     row(2, "0.5", "1.1", "2020-01-01", "2022-12-31"),
                     row(3, "12.5", "1.2345", "2020-01-01", "2022-12-31"),
                     row(4, "3", "1.3", "2023-01-01", "2099-12-31")});

    QVERIFY(dta().LoadRazIndexes(dateOf(2021, 6, 1)));
    // The list is copied and sorted because the loader's own order is not part of this check; the
    // comma sorts before the digits, which puts ",5" first. The category 0.5 loses its leading
    // zero, 3 gains ",0", and 1.2345 is rounded to 1,235.
    QStringList list = dta().RazIndexList;
    list.sort();
    QCOMPARE(list, (QStringList{QStringLiteral(",5=1,100"), QStringLiteral("12,5=1,235"),
                                QStringLiteral("3,0=1,250")}));
    QVERIFY(f.LogText().contains(QStringLiteral("Загрузка межразрядных индексов")));

    // The second load runs on the same module without clearing anything by hand. One entry is
    // left, which shows that the earlier three were dropped and not merged with the new one.
    QVERIFY(dta().LoadRazIndexes(dateOf(2024, 1, 1)));
    QCOMPARE(dta().RazIndexList, QStringList{QStringLiteral("3,0=1,300")});
  }

  void loadRazIndexesUndecodable() {
    StoreUndecodable(f, QStringLiteral("diffic_indexes"), QStringLiteral("ID, SRT, DATE_B, DATE_E"),
                     {1, 30, QStringLiteral("2020-01-01"), QStringLiteral("2099-12-31")});
    PromptScript script;
    // The failure is reported twice over: a box that gives the number of damaged rows, here 1, and
    // a line in the log that names the loader.
    script.expectButton(QStringLiteral("(записей: 1)"), bOk);
    QVERIFY(!dta().LoadRazIndexes(dateOf(2024, 1, 1)));
    QVERIFY2(script.done(), qPrintable(script.report()));
    QVERIFY(f.LogText().contains(
        QStringLiteral("Ошибка загрузки межразрядных индексов. (TDTA.LoadRazIndexes)")));
  }

  // A unit's short name and an indicator's name by id; "#Empty" for an id no row has, "#Error"
  // when the table cannot be read.
  void nameById_data() {
    QTest::addColumn<bool>("measure");
    QTest::addColumn<int>("id");
    QTest::addColumn<bool>("dropped");
    QTest::addColumn<QString>("text");
    QTest::newRow("unit") << true << 5 << false << QStringLiteral("м²");
    QTest::newRow("unit absent") << true << 6 << false << QStringLiteral("#Empty");
    QTest::newRow("unit table gone") << true << 5 << true << QStringLiteral("#Error");
    // A row that exists but cannot be deciphered gives an empty text, which sets it apart from
    // both "#Empty" and "#Error".
    QTest::newRow("unit undecodable") << true << 7 << false << QString();
    QTest::newRow("indicator") << false << 5 << false << QStringLiteral("Площадь \"общая\"");
    QTest::newRow("indicator absent") << false << 6 << false << QStringLiteral("#Empty");
    QTest::newRow("indicator table gone") << false << 5 << true << QStringLiteral("#Error");
  }
  void nameById() {
    QFETCH(bool, measure);
    QFETCH(int, id);
    QFETCH(bool, dropped);
    QFETCH(QString, text);
    const QString table = measure ? QStringLiteral("measure") : QStringLiteral("ni");
    StoreReplicated(f, table,
                    {Record(QStringLiteral("{\"ID\":\"5\",\"PL\":\"1\",\"NAME\":"
                                           "\"Площадь \\\"общая\\\"\",\"S_NAME\":\"м²\","
                                           "\"REC_VER\":\"1\"}"))});
    // Row 7 is stored beside the good row 5 in each case, though only "unit undecodable" asks for
    // it. Id 6 is left unused for the absent cases.
    StoreUndecodable(f, table, QStringLiteral("ID, SRT"), {7, 2});
    if (dropped)
      QVERIFY(f.Exec(QStringLiteral("DROP TABLE ") + table));
    PromptScript script; // nothing is asked
    // The old text must be replaced in each case, including the failing ones, so the result starts
    // with something no case expects.
    QString result = QStringLiteral("stale");
    if (measure)
      dta().GetMeasureShortName(id, result);
    else
      dta().GetNatIndicName(id, result);
    QCOMPARE(result, text);
    QVERIFY2(script.done(), qPrintable(script.report()));
  }

  // The module's unit and indicator lists in SRT order, refilled by each load; a damaged row is
  // left out. Units keep an empty short name as Null, indicators as empty text.
  void loadMeasureAndNatIndic_data() {
    QTest::addColumn<bool>("measure");
    QTest::newRow("units") << true;
    QTest::newRow("indicators") << false;
  }
  void loadMeasureAndNatIndic() {
    QFETCH(bool, measure);
    const QString table = measure ? QStringLiteral("measure") : QStringLiteral("ni");
    // The server's PL becomes the SRT column. Id 1 has 20 and id 2 has 10, so the right order is
    // the reverse of both the ids and the order of storing.
    StoreReplicated(
        f, table,
        {Record(QStringLiteral(R"({"ID":"1","PL":"20","NAME":"штука","S_NAME":"","REC_VER":"3"})")),
         Record(
             QStringLiteral(R"({"ID":"2","PL":"10","NAME":"метр","S_NAME":"м","REC_VER":"1"})"))});
    // Sort value 15 puts the damaged row between the two good ones, so it has to be skipped in
    // mid-read without stopping the load.
    StoreUndecodable(f, table, QStringLiteral("ID, SRT"), {3, 15});
    TMemTable &t = measure ? dta().MMeasure : dta().MNatIndic;
    // Loading twice shows that the table is refilled and not added to: a count of 4 after the
    // second pass would mean that old rows were kept.
    for (int pass = 0; pass < 2; ++pass)
      QVERIFY(measure ? dta().LoadMeasure() : dta().LoadNatIndic());
    QCOMPARE(t.RecordCount(), 2);
    t.First();
    QCOMPARE(t.FieldByName(QStringLiteral("ID")).AsInteger(), 2);
    QCOMPARE(t.FieldByName(QStringLiteral("S_NAME")).AsString(), QStringLiteral("м"));
    t.Next();
    QCOMPARE(t.FieldByName(QStringLiteral("ID")).AsInteger(), 1);
    QCOMPARE(t.FieldByName(QStringLiteral("SRT")).AsInteger(), 20);
    QCOMPARE(t.FieldByName(QStringLiteral("NAME")).AsString(), QStringLiteral("штука"));
    QCOMPARE(t.FieldByName(QStringLiteral("REC_VER")).AsString(), QStringLiteral("3"));
    // The expected answer is the flag itself: for units the empty S_NAME must be Null, for
    // indicators it must not be.
    QCOMPARE(t.FieldByName(QStringLiteral("S_NAME")).IsNull(), measure);
  }

  // The norms by cost valid at the date, in SRT order; damaged rows are counted into one box.
  void loadNormsSMR() {
    // The costs are passed as text because the server sends each value as a JSON string. Only the
    // ids, order, cost and validity differ between rows; NZT 2.5 and document 77 are shared.
    const auto norm = [](int id, int srt, const char *cost, const char *b, const char *e) {
      return Record(QStringLiteral(R"({"ID":"%1","SRT":"%2","DATE_B":"%3","DATE_E":"%4",)"
                                   R"("Date_SMR":"2024-01-01","Cost_SMR":"%5","NZT":"2.5",)"
                                   R"("Doc_ID":"77","Rec_Ver":"1"})")
                        .arg(id)
                        .arg(srt)
                        .arg(QLatin1String(b), QLatin1String(e), QLatin1String(cost)));
    };
    // Norm 1 sorts after norm 2, so the load has to order by SRT and not by id. Norm 3 ended in
    // 2023 and is filtered out by date, while damaged row 4 is valid in 2024 and is therefore
    // read, counted and reported.
    StoreReplicated(f, QStringLiteral("norms_smr"),
                    {norm(1, 2, "1500.5", "2024-01-01", "2024-12-31"),
                     norm(2, 1, "1000", "2024-01-01", "2024-12-31"),
                     norm(3, 3, "9", "2023-01-01", "2023-12-31")});
    StoreUndecodable(f, QStringLiteral("norms_smr"), QStringLiteral("ID, SRT, DATE_B, DATE_E"),
                     {4, 4, QStringLiteral("2024-01-01"), QStringLiteral("2024-12-31")});
    TMemTable t;
    makeNormsTable(t);
    // A leftover row in the target shows that the loader empties it first: with row 99 kept, the
    // count below would be 3.
    t.Append();
    t.FieldByName(QStringLiteral("ID")).SetAsInteger(99);
    t.Post();

    PromptScript script;
    script.expectButton(QStringLiteral("[SMR_Parse_Data]"), bOk);
    // One damaged row does not spoil the load. The box is shown, yet the result is rOk and the two
    // readable norms are in the table.
    QCOMPARE(dta().LoadNormsSMR(t, dateOf(2024, 6, 1)), rOk);
    QVERIFY2(script.done(), qPrintable(script.report()));
    QCOMPARE(t.RecordCount(), 2);
    t.First();
    QCOMPARE(t.FieldByName(QStringLiteral("ID")).AsInteger(), 2);
    t.Next();
    QCOMPARE(t.FieldByName(QStringLiteral("ID")).AsInteger(), 1);
    QCOMPARE(t.FieldByName(QStringLiteral("COST_SMR")).AsFloat(), 1500.5);
    QCOMPARE(t.FieldByName(QStringLiteral("RCOST")).AsFloat(), 1500.5);
    QCOMPARE(t.FieldByName(QStringLiteral("RNZT")).AsFloat(), 2.5);
    QCOMPARE(t.FieldByName(QStringLiteral("DOC_ID")).AsInteger(), 77);
    QCOMPARE(t.FieldByName(QStringLiteral("DATE_SMR")).AsDateTime(), dateOf(2024, 1, 1));
    QCOMPARE(t.FieldByName(QStringLiteral("DATE_E")).AsDateTime(), dateOf(2024, 12, 31));
    // The loader must leave the table's controls enabled on each way out, or bound views would
    // stop following it. The same check is repeated below for the load that finds nothing.
    QVERIFY(!t.ControlsDisabled());

    // No norms at the date: the target is left empty.
    TDebugLines lines;
    QCOMPARE(dta().LoadNormsSMR(t, dateOf(2030, 1, 1)), rUndefine);
    QCOMPARE(t.RecordCount(), 0);
    QVERIFY(!t.ControlsDisabled());
    QVERIFY(lines.Lines.contains(QStringLiteral("---> Нормы СМР отсутствуют")));
  }

  // The difficulty indexes of the norms by cost: NAME from Object_Type, a pair the rows lack
  // (TYPE) Null.
  void loadSMRDifficIndex() {
    StoreReplicated(
        f, QStringLiteral("smr_diffic_index"),
        {Record(QStringLiteral(R"({"ID":"1","ID_DI":"40","SRT":"2","DATE_B":"2020-01-01",)"
                               R"("DATE_E":"2099-12-31","LIST":"Список А","Object_Type":"Здания",)"
                               R"("DETAIL":"","PARENT":"0","Diffic_Index":"1.5","Doc_ID":"1",)"
                               R"("Rec_Ver":"2"})"))});
    TMemTable t;
    // The value columns are strings, so the test sees the text the loader produces: the server's
    // "1.5" arrives as "1,5". The source row has no TYPE key and an empty DETAIL, and both must
    // come out as Null.
    for (const char *n : {"ID", "ID_DI", "SRT"})
      t.AddField(QLatin1String(n), TFieldType::Integer);
    for (const char *n : {"LIST", "TYPE", "NAME", "DETAIL", "PARENT", "Diffic_Index", "Rec_Ver"})
      t.AddField(QLatin1String(n), TFieldType::String, 250);
    t.Open();
    QCOMPARE(dta().LoadSMRDifficIndex(t), rOk);
    QCOMPARE(t.RecordCount(), 1);
    QCOMPARE(t.FieldByName(QStringLiteral("ID_DI")).AsInteger(), 40);
    QCOMPARE(t.FieldByName(QStringLiteral("LIST")).AsString(), QStringLiteral("Список А"));
    QCOMPARE(t.FieldByName(QStringLiteral("NAME")).AsString(), QStringLiteral("Здания"));
    QCOMPARE(t.FieldByName(QStringLiteral("Diffic_Index")).AsString(), QStringLiteral("1,5"));
    QVERIFY(t.FieldByName(QStringLiteral("TYPE")).IsNull());
    QVERIFY(t.FieldByName(QStringLiteral("DETAIL")).IsNull());
  }

  // The sectors of the norms by cost valid at a date, into the module's list: a row valid
  // elsewhere is not read, one that does not decipher is left out, the share and index read
  // from the row's text, and a reload at another date replaces what was there.
  void loadSMRTechnIndex() {
    // The id is used for ID, SRT, the sector's name and Techn_Prop, and ID_TI is the id plus 100,
    // so each checked value points back to its row. The last arg() fills %3 and %4 together.
    const auto sector = [](int id, const QString &end, const QString &index) {
      return Record(QStringLiteral(R"({"ID":"%1","ID_TI":"%2","SRT":"%1","DATE_B":"2020-01-01",)"
                                   R"("DATE_E":"%3","Econ_Sector":"Сектор %1",)"
                                   R"("Kod_Econ_Sector":"41.20","Techn_Prop":"%1",)"
                                   R"("Techn_Index":"%4","Doc_ID":"1","Rec_Ver":"1"})")
                        .arg(id)
                        .arg(id + 100)
                        .arg(end, index));
    };
    // One index is written with a point and the other with a comma; both must be read as numbers,
    // 1.15 and 1.3. Sector 2 ends with 2022, which makes the two loads below differ.
    StoreReplicated(f, QStringLiteral("smr_techn_index"),
                    {sector(1, QStringLiteral("2099-12-31"), QStringLiteral("1.15")),
                     sector(2, QStringLiteral("2022-12-31"), QStringLiteral("1,3"))});
    StoreUndecodable(f, QStringLiteral("smr_techn_index"),
                     QStringLiteral("ID, ID_TI, SRT, DATE_B, DATE_E"),
                     {3, 103, 3, QStringLiteral("2020-01-01"), QStringLiteral("2099-12-31")});
    if (QTest::currentTestFailed())
      return;
    TMemTable &t = dta().MSTI_LIST;
    // Cells are read by row number and the current row is not moved, so the Row() check after the
    // first load shows where the loader itself left the table.
    const auto ids = [&t] {
      QStringList out;
      for (int r = 0; r < t.RecordCount(); ++r)
        out << t.CellValue(r, t.FindFieldIndex(QStringLiteral("ID"))).toString();
      return out.join(u' ');
    };
    // Damaged row 3 is valid at this date too, but it is missing from the ids and the result is
    // still rOk.
    QCOMPARE(dta().LoadSMRTechnIndex(dateOf(2022, 6, 1)), rOk);
    QCOMPARE(ids(), QStringLiteral("1 2"));
    QCOMPARE(t.Row(), 0);
    QCOMPARE(t.FieldByName(QStringLiteral("ID_TI")).AsInteger(), 101);
    QCOMPARE(t.FieldByName(QStringLiteral("SECTOR")).AsString(), QStringLiteral("Сектор 1"));
    QCOMPARE(t.FieldByName(QStringLiteral("TECHN_PROP")).AsInteger(), 1);
    QCOMPARE(t.FieldByName(QStringLiteral("TECHN_INDEX")).AsFloat(), 1.15);
    t.Next();
    QCOMPARE(t.FieldByName(QStringLiteral("TECHN_INDEX")).AsFloat(), 1.3);
    QCOMPARE(dta().LoadSMRTechnIndex(dateOf(2023, 6, 1)), rOk);
    QCOMPARE(ids(), QStringLiteral("1"));
    QVERIFY(!t.ControlsDisabled());
  }
};

// The class with Q_OBJECT is declared in this source file and not in a header, so the generated
// moc file has to be included after it.
TESVAR_TEST_GUILESS_MAIN(tst_Datamodule_Loaders)
#include "tst_Datamodule_Loaders.moc"
