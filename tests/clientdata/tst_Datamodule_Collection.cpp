// labels: db net
// The norms collection as the estimate engine picks from it, against replicated rows that the
// replication's own converters wrote into a scratch database: the object tree at a date by
// mode, the organisation's own objects as one more branch, and the factors, additional and
// related works of a position and of every level above it.

#include "DtaReplicatedRows.h"
#include "PromptScript.h"
#include "TestFixtures.h"

#include <QSqlQuery>

using namespace DtaTest;

namespace {

using TestFixtures::dateOf;

// A ZARN_OBJ record as the server sends it.
TJSON zarnObj(int id, int sb, int state = 0, int type = 20001,
              const QString &dateE = QStringLiteral("2099-12-31")) {
  // Each arg call fills the lowest-numbered marker still left, at every place it occurs, so the
  // calls must stay in the order id, sb, state, type, dateE even though %4 stands before %2 in the
  // text. The id is reused for OBJ_ID, OBJECT, PL and both names, which lets a test recognise a
  // row by any of them. Numbers travel as JSON strings.
  return Record(QStringLiteral(R"({"ID":"%1","OBJ_ID":"%1","PARENT_ID":"0","TYPE":"%4","SB":"%2",)"
                               R"("CHAPT":"1","PART":"0","TAB":"0","OBJECT":"%1","Max_K":"1.5",)"
                               R"("NAME":"Объект %1","S_NAME":"О%1","INF":"сведения",)"
                               R"("NAT_INDIC_ID":"3","MEASURE_ID":"4","DOC_ID":"12",)"
                               R"("REC_VER":"1","STATE":"%3","PL":"%1",)"
                               R"("DATE_B":"2020-01-01","DATE_E":"%5"})")
                    .arg(id)
                    .arg(sb)
                    .arg(state)
                    .arg(type)
                    .arg(dateE));
}

// Gives an empty tree table the columns that the module fills, then opens it; the fields are added
// before Open. DOC_ID is a string column here, while the other ids are integers.
void makeTreeTable(TMemTable &t) {
  for (const char *n : {"ID", "SRT", "PARENT_ID", "TYPE", "SB", "CHAPT", "PART", "TAB", "OBJECT",
                        "NAT_INDIC_ID", "MEASURE_ID", "REC_VER", "STATE"})
    t.AddField(QLatin1String(n), TFieldType::Integer);
  t.AddField(QStringLiteral("MAX_K"), TFieldType::Float);
  for (const char *n : {"NAME", "S_NAME", "INF", "DOC_ID"})
    t.AddField(QLatin1String(n), TFieldType::String);
  t.Open();
}

// Reads a whole column by row index instead of stepping through the records, so the result is in
// the table's row order. A cell that holds no number comes out as 0.
QList<int> column(TMemTable &t, const char *name) {
  QList<int> out;
  const int c = t.FindFieldIndex(QLatin1String(name));
  for (int r = 0; r < t.RecordCount(); ++r)
    out << t.CellValue(r, c).toInt();
  return out;
}

// A position row of the factor and work tables, valid from dateB to dateE.
struct TPos {
  // The tests fill this by position, so the member order matters: {11, 5, 2, 1, 3, 7, 6, ...} is
  // row 11 of collection 5, chapter 2, part 1, table 3, object 7, with SRT 6. Trailing zeros place
  // a row on a higher level: {14, 5, 2, 0, 0, 0, ...} belongs to chapter 2 as a whole.
  int id, sb, chapt, part, tab, object, srt;
  QString dateB, dateE;
};

// Builds the server record for whichever of the three tables is named. The position and dates are
// common to all; calcMethod and metInf matter only for the two work tables and are ignored for
// factors.
TJSON positionRecord(const QString &table, const TPos &p, int calcMethod = 1,
                     const QString &metInf = QStringLiteral("K")) {
  // All eight markers are filled here, so the fragment carries none of its own when it is put into
  // the larger templates below and cannot disturb their numbering.
  const QString common = QStringLiteral(R"("ID":"%1","SB":"%2","CHAPT":"%3","PART":"%4",)"
                                        R"("TAB":"%5","OBJECT":"%6","DATE_B":"%7","DATE_E":"%8",)"
                                        R"("PARENT":"0","DOC_ID":"2","DOC_P":"3","REC_VER":"1")")
                             .arg(p.id)
                             .arg(p.sb)
                             .arg(p.chapt)
                             .arg(p.part)
                             .arg(p.tab)
                             .arg(p.object)
                             .arg(p.dateB, p.dateE);
  if (table == QLatin1String("correction_factors"))
    return Record(QStringLiteral(R"({%1,"KOEFF_ID":"%2","PL":"%3","NK":"1",)"
                                 R"("DOC_NAME":"Документ","NAME_FACTOR":"Фактор %2",)"
                                 R"("NAME_KOEFF":"К","S_NAME":"Ф","COMMENT":"",)"
                                 R"("TYPE":"1","KODUSL":"2","VAL_MIN":"0","VAL_MAX":"1.2"})")
                      .arg(common)
                      .arg(p.id)
                      .arg(p.srt));
  const bool additional = table == QLatin1String("work_additional");
  // The two work tables use different keys for the same things: WA_ID, SRT and CALC_METHOD for
  // additional works, WR_ID, STATE and CM for related works. The key names are therefore arguments
  // too. The spaces around the document name are deliberate, as calcMethodText checks which loader
  // trims them.
  return Record(QStringLiteral(R"({%1,"%2":"%3","%4":"%5","VALUE":"0.5",)"
                               R"("DOC_NAME":" Документ ","NAME":"Работа %3","S_NAME":"Р",)"
                               R"("COMMENT":"к","MET_INF":"%6","%7":"%8"})")
                    .arg(common, additional ? QStringLiteral("WA_ID") : QStringLiteral("WR_ID"))
                    .arg(p.id)
                    .arg(additional ? QStringLiteral("SRT") : QStringLiteral("STATE"))
                    .arg(p.srt)
                    .arg(metInf, additional ? QStringLiteral("CALC_METHOD") : QStringLiteral("CM"))
                    .arg(calcMethod));
}

// The factor table and the work tables differ in columns and even in spelling (Doc_ID against
// DOC_ID). The two work tables share one layout except for the WA_ID or WR_ID column.
// CALC_METHOD_TEXT has no key in the stored record: the loader has to compose it.
void makePositionTable(const QString &table, TMemTable &t) {
  const auto add = [&t](std::initializer_list<const char *> names, TFieldType type) {
    for (const char *n : names)
      t.AddField(QLatin1String(n), type);
  };
  if (table == QLatin1String("correction_factors")) {
    add({"ID", "KOEFF_ID", "SRT", "SB", "PART", "CHAPT", "TAB", "OBJECT", "PARENT", "Doc_ID",
         "Doc_P", "NK", "TYPE", "KODUSL"},
        TFieldType::Integer);
    add({"DOC_NAME", "NAME_FACTOR", "NAME_KOEFF", "S_NAME", "COMMENT"}, TFieldType::String);
    add({"VAL_MIN", "VAL_MAX"}, TFieldType::Float);
  } else {
    add({"ID", "PARENT", "SRT", "SB", "PART", "CHAPT", "TAB", "OBJECT", "DOC_ID", "DOC_P",
         "CALC_METHOD", "REC_VER"},
        TFieldType::Integer);
    add({table == QLatin1String("work_additional") ? "WA_ID" : "WR_ID"}, TFieldType::Integer);
    add({"DOC_NAME", "NAME", "S_NAME", "CALC_METHOD_TEXT", "Comment", "MET_INF"},
        TFieldType::String);
    add({"VALUE"}, TFieldType::Float);
  }
  t.Open();
}

// Any name other than the first two falls through to the related works, so a new table needs its
// own branch here.
void load(TDTA &dta, const QString &table, const IPObjectPosition &obj, TMemTable &t) {
  if (table == QLatin1String("correction_factors"))
    dta.LoadCorrectionFactors(obj, t);
  else if (table == QLatin1String("work_additional"))
    dta.LoadWorkAdditional(obj, t);
  else
    dta.LoadWorkRelated(obj, t);
}

// Drives both the tables created before each test and the data rows of sixLevels. A name added
// here also needs a case in positionRecord, makePositionTable and load, which otherwise treat it
// as related works.
const QStringList kPositionTables = {QStringLiteral("correction_factors"),
                                     QStringLiteral("work_additional"),
                                     QStringLiteral("work_related")};

} // namespace

// One fixture serves the whole class: it is started once, then entered and left around every test
// function and every data row. The tests write rows into the scratch tables through the
// replication helpers or the two store helpers, call one loader of the data module, and compare
// the memory table it filled. Where message boxes matter, a PromptScript made before the call
// lists those expected, and done() afterwards confirms they appeared.
class tst_Datamodule_Collection : public QObject {
  Q_OBJECT

  TDtaFixture f;
  TDTA &dta() { return *f.dta; }

  // A loc_objects row stored under its row key (ID - 100000).
  void storeLocObject(int id, int srt, const QString &json) {
    // The text is encoded with the reduced key while the ID column keeps the full number: object
    // 100002 is encoded with key 2 and stored as ID 100002.
    TJSON obj;
    QVERIFY(Json::ParseObject(json, obj) == Json::ParseResult::Ok);
    QString text;
    QVERIFY(dta().RowTextEncode(obj, id - 100000, text));
    QVERIFY(f.Exec(QStringLiteral("INSERT INTO loc_objects (ID, SRT, TEXT) VALUES (?, ?, ?)"),
                   {id, srt, text}));
  }

  // A zarn_obj row whose TEXT is the given object, enciphered as the replication does.
  void storeZarnText(int id, const QString &json) {
    // A failed QVERIFY returns from this helper only, not from the test that called it, which is
    // why getTableObjects_badRow looks at currentTestFailed after its calls.
    TJSON obj;
    QVERIFY(Json::ParseObject(json, obj) == Json::ParseResult::Ok);
    QString text;
    // Here the key is the id itself, without the offset that loc_objects uses.
    QVERIFY(dta().RowTextEncode(obj, id, text));
    // The columns are always valid, with a current period and a listed type, so whatever keeps
    // such a row out of the tree must come from its text.
    QVERIFY(f.Exec(QStringLiteral("INSERT INTO zarn_obj (ID, DATE_B, DATE_E, SRT, TYP, TEXT) "
                                  "VALUES (?, '2020-01-01', '2099-12-31', ?, 20001, ?)"),
                   {id, id, text}));
  }

private slots:
  void initTestCase() { f.Start(QStringLiteral("tst_Datamodule_Collection")); }
  void cleanupTestCase() { f.Stop(); }
  // Qt Test runs this before every data row, not once per function. The tests store the same ids
  // again for each row and count on the tables being made anew here.
  void init() {
    f.Enter();
    for (const QString &t :
         kPositionTables + QStringList{QStringLiteral("zarn_obj"), QStringLiteral("loc_objects")})
      f.CreateFromCatalogue(t);
  }
  void cleanup() { f.Leave(); }

  // Which collections a mode lists; collection 50 always, 30 never, and rows of state 9, of
  // the hidden types or outside the date never.
  void getTableObjects_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<QList<int>>("sbs");
    // The expected lists are ascending because the test sorts what it got before comparing. Mode 7
    // stands for a mode without collections of its own: only collection 50 remains.
    QTest::newRow("mode 0") << 0 << QList<int>{10, 18, 29, 50};
    QTest::newRow("mode 1") << 1 << QList<int>{29, 50};
    QTest::newRow("mode 2") << 2 << QList<int>{18, 50};
    QTest::newRow("mode 3") << 3 << QList<int>{10, 50};
    QTest::newRow("mode 7") << 7 << QList<int>{50};
  }
  void getTableObjects() {
    QFETCH(int, mode);
    QFETCH(QList<int>, sbs);
    // Rows 6, 7 and 8 fail by state, type and end date respectively, and all sit in collection 29.
    // If one slipped through in mode 0 or 1, 29 would appear twice and the comparison would fail.
    StoreReplicated(f, QStringLiteral("zarn_obj"),
                    {zarnObj(1, 10), zarnObj(2, 18), zarnObj(3, 29), zarnObj(4, 30), zarnObj(5, 50),
                     zarnObj(6, 29, 9), zarnObj(7, 29, 0, 20101),
                     zarnObj(8, 29, 0, 20001, QStringLiteral("2023-12-31"))});
    // A check that fails inside a helper ends only the helper, so the test has to stop itself
    // before working on incomplete rows.
    if (QTest::currentTestFailed())
      return;
    TMemTable tree;
    makeTreeTable(tree);
    PromptScript script; // nothing is asked
    dta().GetTable_Objects(mode, tree, dateOf(2024, 2, 1));
    QVERIFY2(script.done(), qPrintable(script.report()));
    QList<int> got = column(tree, "SB");
    std::sort(got.begin(), got.end());
    QCOMPARE(got, sbs);
    QVERIFY(!tree.ControlsDisabled());
    if (mode == 0) {
      // Locate moves the cursor to the row, and FieldByName then reads from it. The values were
      // sent as strings, so this also checks their conversion: "1.5" must arrive as the number
      // 1.5.
      QVERIFY(tree.Locate(QStringLiteral("ID"), 3));
      QCOMPARE(tree.FieldByName(QStringLiteral("NAME")).AsString(), QStringLiteral("Объект 3"));
      QCOMPARE(tree.FieldByName(QStringLiteral("OBJECT")).AsInteger(), 3);
      QCOMPARE(tree.FieldByName(QStringLiteral("MAX_K")).AsFloat(), 1.5);
      QCOMPARE(tree.FieldByName(QStringLiteral("DOC_ID")).AsString(), QStringLiteral("12"));
      QCOMPARE(tree.FieldByName(QStringLiteral("MEASURE_ID")).AsInteger(), 4);
    }
  }

  // A row whose SB or STATE is no integer is left out and logged; the rows after it load and
  // the tree's display is live again.
  void getTableObjects_badRow() {
    StoreReplicated(f, QStringLiteral("zarn_obj"), {zarnObj(1, 10), zarnObj(5, 50)});
    storeZarnText(3, QStringLiteral(R"({"SB":"x","STATE":"0","TYPE":"20001"})"));
    // The collection is one that mode 0 lists, so only the unreadable STATE can keep this row out.
    storeZarnText(4, QStringLiteral(R"({"SB":"29","STATE":"нет","TYPE":"20001"})"));
    // Spaces around the number are accepted: " 29 " reads as 29 and the row is listed.
    storeZarnText(6, QStringLiteral(R"({"SB":" 29 ","STATE":"0","TYPE":"20001"})"));
    if (QTest::currentTestFailed())
      return;
    TMemTable tree;
    makeTreeTable(tree);
    dta().GetTable_Objects(0, tree, dateOf(2024, 2, 1));
    QList<int> ids = column(tree, "ID");
    std::sort(ids.begin(), ids.end());
    QCOMPARE(ids, (QList<int>{1, 5, 6}));
    QVERIFY(!tree.ControlsDisabled());
    // The loader must leave the cursor on the first record, not where filling ended.
    QCOMPARE(tree.RecNo(), 1);
    QVERIFY2(f.LogText().contains(QStringLiteral("(ID = 3)")), qPrintable(f.LogText()));
    QVERIFY2(f.LogText().contains(QStringLiteral("(ID = 4)")), qPrintable(f.LogText()));
  }

  // The own objects as one more branch: nothing without them, else a root and its rows; deleted
  // rows stay out, a row that does not decode is counted into one box.
  void locObjectsAppendToTree() {
    TMemTable tree;
    makeTreeTable(tree);
    dta().Loc_Objects_AppendToTree(tree);
    QCOMPARE(tree.RecordCount(), 0);

    // Stored ahead of the row with SRT 10, so the order expected below cannot come from the order
    // of insertion. It has no S_NAME, to show that the module takes NAME instead.
    storeLocObject(100002, 20,
                   QStringLiteral(R"({"PARENT_ID":"100000","TYP":"1","SB":"30","NAME":"Своё",)"
                                  R"("NAT_INDIC_ID":"3","NAT_INDIC":"площадь","MEASURE_ID":"4",)"
                                  R"("MEASURE":"м2","INFO":"и","SRT":"20","STATE":"1"})"));
    storeLocObject(100001, 10,
                   QStringLiteral(R"({"PARENT_ID":"100000","TYP":"0","SB":"30","NAME":"Папка",)"
                                  R"("NAT_INDIC_ID":"0","MEASURE_ID":"0","SRT":"10"})"));
    storeLocObject(100003, 30, QStringLiteral(R"({"NAME":"Удалённый","STATE":"2"})"));
    // This text decodes well but its TYP is no integer, so it fails later than row 100005, whose
    // text never went through RowTextEncode. The two failures are reported in separate boxes, each
    // counting one record.
    storeLocObject(100004, 40, QStringLiteral(R"({"NAME":"Плохой","TYP":"один"})"));
    QVERIFY(f.Exec(QStringLiteral("INSERT INTO loc_objects (ID, SRT, TEXT) VALUES (100005, 50, "
                                  "'bm90IGEgcm93')")));
    PromptScript script;
    // The adjacent literals join into one string with nothing between them. Keep the single letter
    // exactly as it is, since it is part of the expected text.
    script.expectButton(QStringLiteral("Ошибка ра"
                                       "c"
                                       "шифровывания данных (записей: 1)"),
                        bOk);
    script.expectButton(QStringLiteral("(Loc_Obj_Parse_Data) (записей: 1)"), bOk);
    dta().Loc_Objects_AppendToTree(tree);
    QVERIFY2(script.done(), qPrintable(script.report()));
    // The root comes first, then the two good rows by SRT. OBJECT is 0 for the root and for the
    // row of TYP 0, and 1 for the row of TYP 1.
    QCOMPARE(column(tree, "ID"), (QList<int>{100000, 100001, 100002}));
    QCOMPARE(column(tree, "OBJECT"), (QList<int>{0, 0, 1}));
    QCOMPARE(column(tree, "SB"), (QList<int>{0, 30, 30}));
    QCOMPARE(tree.CellValue(0, tree.FindFieldIndex(QStringLiteral("NAME"))).toString(),
             QStringLiteral("Объекты, отсутствующие в сборниках"));
    QCOMPARE(tree.CellValue(0, tree.FindFieldIndex(QStringLiteral("SRT"))).toInt(), 400000000);
    QVERIFY(tree.Locate(QStringLiteral("ID"), 100002));
    QCOMPARE(tree.FieldByName(QStringLiteral("S_NAME")).AsString(), QStringLiteral("Своё"));
    // MAX_K, INF and REC_VER are not taken from the stored text: it has no MAX_K or REC_VER, and
    // its INFO does not show up in INF. The module supplies these values itself.
    QCOMPARE(tree.FieldByName(QStringLiteral("MAX_K")).AsFloat(), 2.0);
    QCOMPARE(tree.FieldByName(QStringLiteral("MEASURE_ID")).AsInteger(), 4);
    QCOMPARE(tree.FieldByName(QStringLiteral("INF")).AsString(),
             QStringLiteral("Объект, отсутствующий в сборниках"));
    QCOMPARE(tree.FieldByName(QStringLiteral("REC_VER")).AsInteger(), 1);
    // The module's own table holds just the two good rows; the root exists only in the tree.
    QCOMPARE(dta().M_LOC_OBJ.RecordCount(), 2);
    QVERIFY(dta().M_LOC_OBJ.Locate(QStringLiteral("ID"), 100002));
    QCOMPARE(dta().M_LOC_OBJ.FieldByName(QStringLiteral("MEASURE")).AsString(),
             QStringLiteral("м2"));
    QCOMPARE(dta().M_LOC_OBJ.FieldByName(QStringLiteral("IMGINDEX")).AsInteger(), -1);
    QVERIFY(!tree.ControlsDisabled());
  }

  // The rows of a position and of each level above it valid at the date, each once, by SRT;
  // siblings, other dates and other collections stay out.
  void sixLevels_data() {
    QTest::addColumn<QString>("table");
    QTest::addColumn<QList<int>>("position");
    QTest::addColumn<QList<int>>("ids");
    // SRT runs against the level order: the result is ordered by it.
    const QList<int> all = {16, 15, 14, 13, 12, 11};
    for (const QString &t : kPositionTables) {
      QTest::addRow("%s (5,2,1,3,7)", qPrintable(t)) << t << QList<int>{5, 2, 1, 3, 7} << all;
      // Its five levels up to the collection are one and the same: each row once.
      QTest::addRow("%s (5,0,0,0,0)", qPrintable(t))
          << t << QList<int>{5, 0, 0, 0, 0} << QList<int>{16, 15};
    }
  }
  void sixLevels() {
    QFETCH(QString, table);
    QFETCH(QList<int>, position);
    QFETCH(QList<int>, ids);
    const QString in = QStringLiteral("2024-01-01"), end = QStringLiteral("2024-12-31");
    // Rows 11 to 16 are one per level. The date asked for is 2024-02-01: row 21 begins a day later
    // and row 22 ends a day earlier, though both lie on matching levels. Each of rows 31 to 34
    // departs from the position at one level, from object 8 up to collection 6, and row 35 is in
    // collection 31, next to the shared 30.
    const QList<TPos> rows = {
        {11, 5, 2, 1, 3, 7, 6, in, end},
        {12, 5, 2, 1, 3, 0, 5, in, end},
        {13, 5, 2, 1, 0, 0, 4, in, end},
        {14, 5, 2, 0, 0, 0, 3, in, end},
        {15, 5, 0, 0, 0, 0, 2, in, end},
        {16, 30, 0, 0, 0, 0, 1, in, end},
        // outside the date
        {21, 5, 2, 1, 3, 7, 7, QStringLiteral("2024-02-02"), end},
        {22, 5, 0, 0, 0, 0, 8, QStringLiteral("2023-01-01"), QStringLiteral("2024-01-31")},
        // siblings and other collections
        {31, 5, 2, 1, 3, 8, 9, in, end},
        {32, 5, 2, 1, 4, 0, 10, in, end},
        {33, 5, 3, 0, 0, 0, 11, in, end},
        {34, 6, 0, 0, 0, 0, 12, in, end},
        {35, 31, 0, 0, 0, 0, 13, in, end},
    };
    QList<TJSON> records;
    for (const TPos &p : rows)
      records << positionRecord(table, p);
    StoreReplicated(f, table, records);
    if (QTest::currentTestFailed())
      return;
    TMemTable t;
    makePositionTable(table, t);
    const TPObjectPosition obj(position[0], position[1], position[2], position[3], position[4],
                               dateOf(2024, 2, 1));
    // The table is emptied first: a second load gives the same rows.
    load(dta(), table, obj, t);
    load(dta(), table, obj, t);
    QCOMPARE(column(t, "ID"), ids);
    QVERIFY(!t.ControlsDisabled());
  }

  // The method text of a work by formula; the next row without one has none. The additional
  // works' document name is trimmed, the related works' is not.
  void calcMethodText_data() {
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("docName");
    QTest::newRow("additional") << QStringLiteral("work_additional") << QStringLiteral("Документ");
    QTest::newRow("related") << QStringLiteral("work_related") << QStringLiteral(" Документ ");
  }
  void calcMethodText() {
    QFETCH(QString, table);
    QFETCH(QString, docName);
    const QString in = QStringLiteral("2024-01-01"), end = QStringLiteral("2024-12-31");
    // Both works share one position and both carry MET_INF, but only the first has method 2. The
    // second, with method 1, shows that the text is neither built from MET_INF alone nor carried
    // over from the row before.
    StoreReplicated(
        f, table,
        {positionRecord(table, {1, 5, 2, 1, 3, 7, 1, in, end}, 2, QStringLiteral("K x 0,5")),
         positionRecord(table, {2, 5, 2, 1, 3, 7, 2, in, end}, 1, QStringLiteral("K x 0,7"))});
    if (QTest::currentTestFailed())
      return;
    TMemTable t;
    makePositionTable(table, t);
    load(dta(), table, TPObjectPosition(5, 2, 1, 3, 7, dateOf(2024, 2, 1)), t);
    QCOMPARE(t.RecordCount(), 2);
    const int text = t.FindFieldIndex(QStringLiteral("CALC_METHOD_TEXT"));
    QCOMPARE(t.CellValue(0, text).toString(), QStringLiteral("По формуле: K x 0,5"));
    // QString compares null and empty as equal, so either passes.
    QCOMPARE(t.CellValue(1, text).toString(), QString());
    QCOMPARE(t.CellValue(1, t.FindFieldIndex(QStringLiteral("MET_INF"))).toString(),
             QStringLiteral("K x 0,7"));
    QCOMPARE(t.CellValue(0, t.FindFieldIndex(QStringLiteral("DOC_NAME"))).toString(), docName);
    QCOMPARE(t.CellValue(0, t.FindFieldIndex(QStringLiteral("VALUE"))).toDouble(), 0.5);
  }

  // A factor row that does not decode is still listed with its columns, the rest of it empty;
  // the load shows one box. VAL_MIN 0 reads as no value.
  void undecodableFactor() {
    const QString in = QStringLiteral("2024-01-01"), end = QStringLiteral("2024-12-31");
    StoreReplicated(
        f, QStringLiteral("correction_factors"),
        {positionRecord(QStringLiteral("correction_factors"), {1, 5, 2, 1, 3, 7, 1, in, end})});
    // The column list names PART before CHAPT, the reverse of TPos: the values 5, 1, 2, 0, 0 mean
    // collection 5, part 1, chapter 2. That is a level above the position asked for, so the row is
    // picked from its columns alone.
    StoreUndecodable(f, QStringLiteral("correction_factors"),
                     QStringLiteral("ID, KOEFF_ID, SRT, SB, PART, CHAPT, TAB, OBJECT, DATE_B, "
                                    "DATE_E"),
                     {2, 77, 2, 5, 1, 2, 0, 0, in, end});
    if (QTest::currentTestFailed())
      return;
    TMemTable t;
    makePositionTable(QStringLiteral("correction_factors"), t);
    PromptScript script;
    script.expectButton(QStringLiteral("Parse_correction_factors_data: Ошибка распаковки данных "
                                       "(записей: 1)"),
                        bOk);
    dta().LoadCorrectionFactors(TPObjectPosition(5, 2, 1, 3, 7, dateOf(2024, 2, 1)), t);
    QVERIFY2(script.done(), qPrintable(script.report()));
    QCOMPARE(column(t, "ID"), (QList<int>{1, 2}));
    QVERIFY(t.Locate(QStringLiteral("ID"), 2));
    QCOMPARE(t.FieldByName(QStringLiteral("KOEFF_ID")).AsInteger(), 77);
    QCOMPARE(t.FieldByName(QStringLiteral("CHAPT")).AsInteger(), 2);
    QCOMPARE(t.FieldByName(QStringLiteral("PART")).AsInteger(), 1);
    QCOMPARE(t.FieldByName(QStringLiteral("NAME_FACTOR")).AsString(), QString());
    QVERIFY(t.Locate(QStringLiteral("ID"), 1));
    QCOMPARE(t.FieldByName(QStringLiteral("NAME_FACTOR")).AsString(), QStringLiteral("Фактор 1"));
    // The record was sent with VAL_MIN "0" and VAL_MAX "1.2": the zero must become a null field,
    // while the other limit keeps its value.
    QVERIFY(t.FieldByName(QStringLiteral("VAL_MIN")).IsNull());
    QCOMPARE(t.FieldByName(QStringLiteral("VAL_MAX")).AsFloat(), 1.2);
  }
};

// The class with Q_OBJECT is defined in a .cpp, so the generated .moc has to be included after it;
// without that its meta-object code would be missing at link time.
TESVAR_TEST_MAIN(tst_Datamodule_Collection)
#include "tst_Datamodule_Collection.moc"
