// labels: db net
// The calculation list against the private MariaDB: the window's load sequence (calculations of
// an object, contract or customer, their nodes and entries by name, the entries' texts) and the
// tree dataset it draws, the cursor kept over a redraw, the look-ups of a calculation; and the
// conversion of calculation_list from its older layout: rows converted exactly, rows it cannot
// place left alone, calculations whose ids interleave, a failed update and the run that follows,
// and the conversion as the local database validation runs it against our web API server.
//
// The validation works on the module's fixed database ("Tesvar_Local") and changes our server's
// catalogue, so this program runs apart from the other net tests.

#include "CalcTestSupport.h"
#include "DtaReplicatedRows.h"
#include "LocDBTestSupport.h"
#include "PromptScript.h"
#include "UCalcListMigration.h"

#include <QSqlRecord>

namespace {

// An older-layout row: every text inside the enciphered TEXT, the kind a class number there.
struct TOlder {
  int id = 0;
  int typ = 0; // estimate type; 0 for calculations and nodes
  int clas = 0;
  int parent = 0;
  QString name;
  int user = 7;
  int status = 0;
  QString view = QStringLiteral("[7]");
  QString edit = QStringLiteral("[7]");
  int object = 1;
};

// The older-layout row as the older writer encodes it, stored under its own id.
bool InsertOlder(TDTA &dta, QSqlDatabase db, const TOlder &o) {
  TCalculation_List_Rec rec;
  rec.ID = o.id;
  rec.SRT = o.id;
  rec.TYP = o.typ;
  rec.CLAS = o.clas;
  rec.PARENT_ID = o.parent;
  rec.NAME = o.name;
  rec.USER_ID = o.user;
  rec.STATUS = o.status;
  rec.PERMISS_VIEW = o.view;
  rec.PERMISS_EDIT = o.edit;
  rec.PRESSMARK = QStringLiteral("Шифр %1").arg(o.id);
  QString text;
  dta.Calculation_Rec_ToText(rec, text);
  if (text.isEmpty())
    return false;
  QSqlQuery q(db);
  q.prepare(QStringLiteral("INSERT INTO calculation_list (ID, SRT, TYP, CUSTOMER_ID, CONTRACT_ID, "
                           "OBJECT_ID, TEXT) VALUES (?, ?, ?, ?, ?, ?, ?)"));
  for (const QVariant &v : QVariantList{o.id, o.id, o.typ, 3, 2, o.object, text})
    q.addBindValue(v);
  if (q.exec())
    return true;
  qWarning("older row %d: %s", o.id, qPrintable(q.lastError().text()));
  return false;
}

// One calculation of the older layout: the Part's example (7, its nodes 8 and 9, a plan estimate
// 12 of type 2).
QList<TOlder> Example() {
  return {{7, 0, 1, 0, QStringLiteral("Расчет «Мост»")},
          {8, 0, 2, 7, QStringLiteral("Плановые сметы")},
          {9, 0, 3, 7, QStringLiteral("Исполнительные сметы")},
          {12, 2, 4, 8, QStringLiteral("Смета 1"), 7, 5, QStringLiteral("[7,3]")}};
}

// PID, CID, TID of a row as text ("NULL" for a missing value), e.g. "8 7 10".
QString Keys(CalcTest::TCalcFixture &f, int id) {
  QSqlQuery q(f.scratch.db);
  q.prepare(QStringLiteral("SELECT PID, CID, TID FROM calculation_list WHERE ID = ?"));
  q.addBindValue(id);
  if (!q.exec() || !q.next())
    return QStringLiteral("no row");
  QStringList parts;
  for (int i = 0; i < 3; ++i)
    parts << (q.isNull(i) ? QStringLiteral("NULL") : q.value(i).toString());
  return parts.join(u' ');
}

} // namespace

class tst_UCalculation_List : public QObject {
  Q_OBJECT

  CalcTest::TCalcFixture f;
  LocDBTest::TLocalDbFixture v;

  bool validating() const {
    return QTest::currentTestFunction() &&
           QLatin1String(QTest::currentTestFunction()) == QLatin1String("validationConverts");
  }
  void older(const QList<TOlder> &rows) {
    for (const TOlder &o : rows)
      QVERIFY(InsertOlder(*f.dta, f.scratch.db, o));
  }
  QString text(int id) {
    return f.Scalar(QStringLiteral("SELECT TEXT FROM calculation_list WHERE ID = ?"), {id})
        .toString();
  }
  // The ids of the tree dataset's rows, in order.
  static QList<int> Ids(TMemTable &ds) {
    QList<int> ids;
    for (int row = 0; row < ds.RecordCount(); ++row)
      ids << ds.CellValue(row, ds.FieldByName(QStringLiteral("ID")).Index()).toInt();
    return ids;
  }
  static QList<int> Cids(const TPCalcList &list) {
    QList<int> ids;
    for (const auto &c : list.List)
      ids << c->CID;
    return ids;
  }
  // Calculations in the tree's layout: 1 and 10 of object 1 (contract 2, customer 3), 20 of
  // object 5 (contract 6, customer 3). Calculation 1 has plan entries 4 and 6 (6 sorts first)
  // and executive entry 5; entry 6 the current user may not view.
  void tree() {
    using F = CalcTest::TCalcFixture;
    const QString mine = QStringLiteral("[7]");
    f.InsertRow(1, 0, 1, 1, F::NameText(QStringLiteral("Первый"), 7, mine, mine));
    f.InsertRow(2, 1, 1, 2, QString());
    f.InsertRow(3, 1, 1, 3, QString());
    f.InsertRow(4, 2, 1, 10, F::NameText(QStringLiteral("Смета А"), 7, mine, mine, 0, 1),
                QStringLiteral(R"({"PRESSMARK":"А-1","TYP":"2"})"));
    f.InsertRow(5, 3, 1, 20, F::NameText(QStringLiteral("Смета Б"), 7, mine, mine, 0, 1),
                QStringLiteral(R"({"PRESSMARK":"Б-1","TYP":"2"})"));
    f.InsertRow(
        6, 2, 1, 10,
        F::NameText(QStringLiteral("Чужая"), 3, QStringLiteral("[3]"), QStringLiteral("[3]"), 0, 1),
        QStringLiteral(R"({"PRESSMARK":"В-1","TYP":"2"})"));
    QVERIFY(f.Exec(QStringLiteral("UPDATE calculation_list SET SRT = 0 WHERE ID = 6")));
    f.InsertRow(10, 0, 10, 1, F::NameText(QStringLiteral("Второй"), 7, mine, mine));
    f.InsertRow(11, 10, 10, 2, QString());
    f.InsertRow(12, 10, 10, 3, QString());
    f.InsertRow(20, 0, 20, 1, F::NameText(QStringLiteral("Другой объект"), 7, mine, mine),
                QString(), QString(), 5, 6, 3);
    f.InsertRow(21, 20, 20, 2, QString(), QString(), QString(), 5, 6, 3);
    f.InsertRow(22, 20, 20, 3, QString(), QString(), QString(), 5, 6, 3);
  }

private slots:
  void initTestCase() {
    f.Start(QStringLiteral("tst_UCalculation_List"));
    if (QTest::currentTestFailed())
      return;
    v.Start(QStringLiteral("calclist_admin"));
  }
  void cleanupTestCase() {
    v.Stop();
    f.Stop();
  }
  void init() {
    if (validating())
      v.Enter();
    else
      f.Enter();
  }
  void cleanup() {
    if (validating())
      v.Leave();
    else
      f.Leave();
  }

  // ---- the window's list ----

  // The load sequence of a window, by object, contract and customer: the calculations in CID
  // order, their nodes and entries (SRT order), the viewable entries' texts, then the tree
  // dataset rebuilt calculation by calculation (the calculation, its plan node, its executive
  // node, the plan entries, the executive entries).
  void loadSequence_data() {
    QTest::addColumn<int>("filter");
    QTest::addColumn<int>("id");
    QTest::addColumn<QList<int>>("rows");
    const QList<int> object1 = {1, 2, 3, 6, 4, 5, 10, 11, 12};
    QTest::newRow("object") << int(clfObject) << 1 << object1;
    QTest::newRow("contract") << int(clfContract) << 6 << QList<int>{20, 21, 22};
    QTest::newRow("customer") << int(clfCustomer) << 3 << object1 + QList<int>{20, 21, 22};
    QTest::newRow("nothing selected") << int(clfObject) << 99 << QList<int>{};
  }
  void loadSequence() {
    QFETCH(int, filter);
    QFETCH(int, id);
    QFETCH(QList<int>, rows);
    tree();
    TMemTable ds;
    TPCalcData::LayoutDataSet(ds);
    TPCalcList list(&ds);
    list.ChangeFilter(id, TCalcListFilter(filter));
    QVERIFY(list.LoadCalcOnly());
    QVERIFY(list.Load());
    list.LoadFull();
    list.SetCursor();
    list.Redraw();
    QVERIFY(!list.GetCursor().ASSIGN);
    QCOMPARE(Ids(ds), rows);
    QVERIFY(f.LogText().contains(QStringLiteral(" > RecordCount = ")));
    if (rows.isEmpty())
      return;
    // Every row names its item and its parent.
    const int pointer = ds.FieldByName(QStringLiteral("POINTER")).Index();
    const int parent = ds.FieldByName(QStringLiteral("PARENT_ID")).Index();
    for (int row = 0; row < ds.RecordCount(); ++row)
      QVERIFY(!ds.CellValue(row, pointer).isNull());
    QCOMPARE(ds.CellValue(0, parent).toInt(), 0);
    if (id != 1 || filter != clfObject)
      return;
    QCOMPARE(ds.CellValue(3, parent).toInt(), 2);
    QCOMPARE(ds.CellValue(5, parent).toInt(), 3);
    TPCalc *first = list.List.front().get();
    QCOMPARE(first->NAME.VALUE, QStringLiteral("Первый"));
    QCOMPARE(first->PLAN->ID, 2);
    QCOMPARE(first->ISP->ID, 3);
    QCOMPARE(first->PLAN->ItemsCount(), 2);
    // Names come with Load, texts with LoadFull, and only where the user may view them.
    TPCalcSmeta *viewable = first->PLAN->FindSmeta(4);
    TPCalcSmeta *foreign = first->PLAN->FindSmeta(6);
    QVERIFY(viewable && foreign);
    QCOMPARE(foreign->NAME.VALUE, QStringLiteral("Чужая"));
    QCOMPARE(viewable->PRESSMARK.VALUE, QStringLiteral("А-1"));
    QVERIFY(!foreign->PRESSMARK.ASSIGN);

    // The row of an entry stays current over a reload.
    QVERIFY(ds.Locate(QStringLiteral("ID"), 4));
    list.SetCursor();
    QCOMPARE(list.CUR_ID.VALUE, 4);
    list.Redraw();
    QCOMPARE(list.GetCursor().VALUE, 4);
    QCOMPARE(ds.FieldByName(QStringLiteral("ID")).AsInteger(), 4);
    QCOMPARE(list.FindCalc(), first);
    // Redraw of an item puts the dataset on its row.
    list.Redraw(first->ISP.get());
    QCOMPARE(ds.FieldByName(QStringLiteral("ID")).AsInteger(), 3);
  }

  // LoadCalcOnly appends: twice gives every calculation twice.
  void loadCalcOnlyTwice() {
    tree();
    TPCalcList list(nullptr);
    list.ChangeFilter(1, clfObject);
    QVERIFY(list.LoadCalcOnly());
    QVERIFY(list.LoadCalcOnly());
    QCOMPARE(Cids(list), (QList<int>{1, 10, 1, 10}));
    for (const auto &c : list.List)
      QCOMPARE(c->PCalcList, &list);
  }

  // The cursor: unassigned does not move the dataset, nor does an id that is not there; without
  // a current row SetCursor leaves it unassigned.
  void cursor() {
    tree();
    TMemTable ds;
    TPCalcData::LayoutDataSet(ds);
    TPCalcList list(&ds);
    list.ChangeFilter(1, clfObject);
    QVERIFY(list.LoadCalcOnly());
    QVERIFY(list.Load());
    list.Redraw();
    QVERIFY(ds.SetRow(2));
    QVERIFY(!list.GetCursor().ASSIGN);
    QCOMPARE(ds.Row(), 2);
    list.CUR_ID = 99;
    QCOMPARE(list.GetCursor().VALUE, 99);
    QCOMPARE(ds.Row(), 2);
    ds.Close();
    ds.Open();
    list.SetCursor();
    QVERIFY(!list.CUR_ID.ASSIGN);
    QCOMPARE(list.FindCalc(), nullptr);
  }

  // The look-ups: by CID, and by an estimate's parent node with the class of the estimate (4
  // plan, 5 executive); any other class finds none.
  void findCalc_data() {
    QTest::addColumn<int>("parent");
    QTest::addColumn<int>("clas");
    QTest::addColumn<int>("cid"); // 0: none
    QTest::newRow("plan estimate") << 2 << 4 << 1;
    QTest::newRow("executive estimate") << 12 << 5 << 10;
    QTest::newRow("plan node asked as executive") << 2 << 5 << 0;
    QTest::newRow("executive node asked as plan") << 3 << 4 << 0;
    QTest::newRow("class 3") << 3 << 3 << 0;
    QTest::newRow("class 2") << 2 << 2 << 0;
    QTest::newRow("no such node") << 99 << 4 << 0;
  }
  void findCalc() {
    QFETCH(int, parent);
    QFETCH(int, clas);
    QFETCH(int, cid);
    tree();
    TPCalcList list(nullptr);
    list.ChangeFilter(1, clfObject);
    QVERIFY(list.LoadCalcOnly());
    QVERIFY(list.Load());
    TPCalc *found = list.FindCalc(parent, clas);
    QCOMPARE(found ? found->CID : 0, cid);
    QCOMPARE(list.FindCalc(10), list.List.back().get());
    QCOMPARE(list.FindCalc(99), nullptr);
    QCOMPARE(list.FindCalc(), nullptr);
  }

  // ---- the conversion ----

  // The example converts exactly: keys, the new NAME texts (a node's is the enciphered empty
  // text), the estimate type moved into TEXT; the converted rows read as a window reads them.
  void convertsExample() {
    older(Example());
    DtaTest::TDebugLines lines;
    QVERIFY(CalcListConversionPending());
    TPCalcList list(nullptr);
    QCOMPARE(list.UpdateDB(), rOk);
    QCOMPARE(Keys(f, 7), QStringLiteral("0 7 1"));
    QCOMPARE(Keys(f, 8), QStringLiteral("7 7 2"));
    QCOMPARE(Keys(f, 9), QStringLiteral("7 7 3"));
    QCOMPARE(Keys(f, 12), QStringLiteral("8 7 10"));

    const TJSON calc = f.DecipheredObject(QStringLiteral("NAME"), 7);
    QCOMPARE(JsonToText(calc, QStringLiteral("NAME")), QStringLiteral("Расчет «Мост»"));
    QCOMPARE(JsonToText(calc, QStringLiteral("USER_ID")), QStringLiteral("7"));
    QVERIFY(Json::Member(calc, QStringLiteral("PERMISS_VIEW"))->is_array());
    QVERIFY(!f.Scalar(QStringLiteral("SELECT NAME FROM calculation_list WHERE ID = 8")).isNull());
    QCOMPARE(f.Deciphered(QStringLiteral("NAME"), 8), QString());
    const TJSON entry = f.DecipheredObject(QStringLiteral("NAME"), 12);
    QCOMPARE(JsonToText(entry, QStringLiteral("NAME")), QStringLiteral("Смета 1"));
    QCOMPARE(JsonToText(entry, QStringLiteral("STATUS")), QStringLiteral("5"));
    QCOMPARE(Json::Dump(*Json::Member(entry, QStringLiteral("PERMISS_VIEW"))),
             QStringLiteral("[7,3]"));
    const TJSON estimate = f.DecipheredObject(QStringLiteral("TEXT"), 12);
    QCOMPARE(JsonToText(estimate, QStringLiteral("TYP")), QStringLiteral("2"));
    QCOMPARE(JsonToText(estimate, QStringLiteral("PRESSMARK")), QStringLiteral("Шифр 12"));
    // The calculation's and the nodes' TEXT stay as they were.
    QVERIFY(f.DecipheredObject(QStringLiteral("TEXT"), 7).is_object());

    QVERIFY(lines.Lines.contains(QStringLiteral("---> START NODES UPDATE")));
    QVERIFY(lines.Lines.contains(QStringLiteral("   > OK : ID = 9")));
    QVERIFY(lines.Lines.contains(QStringLiteral("   > UPDATE SMETA ID : 12")));
    for (const QString &line : lines.Lines)
      QVERIFY2(!line.contains(QStringLiteral("Мост")), qPrintable(line));
    QVERIFY(!CalcListConversionPending());

    TPCalcList window(nullptr);
    window.ChangeFilter(1, clfObject);
    QVERIFY(window.LoadCalcOnly());
    QVERIFY(window.Load());
    QCOMPARE(window.List.size(), std::size_t(1));
    QCOMPARE(window.List.front()->NAME.VALUE, QStringLiteral("Расчет «Мост»"));
    QCOMPARE(window.List.front()->PLAN->ItemsCount(), 1);
    QCOMPARE(window.List.front()->PLAN->GetSmeta(0)->ID, 12);
  }

  // Rows the conversion cannot place keep their older form; the rest converts and the result
  // is rOk. They do not count as waiting for another run.
  void leavesUnplacedRows_data() {
    QTest::addColumn<int>("clas");
    QTest::addColumn<int>("parent");
    QTest::addColumn<int>("typ");
    QTest::newRow("estimate of no node") << 4 << 40 << 1;
    QTest::newRow("executive estimate of a plan node") << 5 << 8 << 1;
    QTest::newRow("node of no calculation") << 2 << 40 << 0;
    QTest::newRow("node whose parent is a node") << 3 << 8 << 0;
    QTest::newRow("unknown class") << 7 << 7 << 0;
  }
  void leavesUnplacedRows() {
    QFETCH(int, clas);
    QFETCH(int, parent);
    QFETCH(int, typ);
    older(Example());
    older({{30, typ, clas, parent, QStringLiteral("Сирота")}});
    const QString before = text(30);
    TPCalcList list(nullptr);
    QCOMPARE(list.UpdateDB(), rOk);
    QCOMPARE(Keys(f, 30), QStringLiteral("NULL NULL NULL"));
    QCOMPARE(text(30), before);
    QCOMPARE(Keys(f, 12), QStringLiteral("8 7 10"));
    QVERIFY(!CalcListConversionPending());
  }

  // A row whose TEXT does not decipher stays as it is; one box names how many.
  void leavesUndecodableRow() {
    older(Example());
    DtaTest::StoreUndecodable(f, QStringLiteral("calculation_list"), QStringLiteral("ID, TYP"),
                              {31, 2});
    PromptScript script;
    script.expectButton(QStringLiteral("(записей: 1)"), bOk);
    TPCalcList list(nullptr);
    QCOMPARE(list.UpdateDB(), rOk);
    QVERIFY2(script.done(), qPrintable(script.report()));
    QCOMPARE(Keys(f, 31), QStringLiteral("NULL NULL NULL"));
    QCOMPARE(Keys(f, 12), QStringLiteral("8 7 10"));
    QVERIFY(f.LogText().contains(QStringLiteral("ID = 31")));
  }

  // Two clients wrote two calculations whose rows interleave: every node and estimate stays
  // with the calculation its PARENT_ID names, whatever row came before it.
  void interleavedIds() {
    older({{1, 0, 1, 0, QStringLiteral("А")},
           {2, 0, 1, 0, QStringLiteral("Б")},
           {3, 0, 2, 1, QString()},
           {4, 0, 2, 2, QString()},
           {5, 0, 3, 1, QString()},
           {6, 0, 3, 2, QString()},
           {7, 1, 4, 3, QStringLiteral("Смета А")},
           {8, 1, 4, 4, QStringLiteral("Смета Б")},
           {9, 2, 5, 6, QStringLiteral("Исполнительная Б")},
           {10, 2, 5, 5, QStringLiteral("Исполнительная А")}});
    TPCalcList list(nullptr);
    QCOMPARE(list.UpdateDB(), rOk);
    const QStringList expected = {"0 1 1", "0 2 1",  "1 1 2",  "2 2 2",  "1 1 3",
                                  "2 2 3", "3 1 10", "4 2 10", "6 2 20", "5 1 20"};
    for (int id = 1; id <= 10; ++id)
      QCOMPARE(Keys(f, id), expected.at(id - 1));
  }

  // An update that fails (a trigger refuses one estimate) makes the run rError with the id in
  // the application log; the other rows are converted. The next run converts that row, using
  // the converted rows as its owners, and does not write them again.
  void failedUpdateThenRerun() {
    older(Example());
    older({{13, 1, 4, 8, QStringLiteral("Смета 2")}});
    QVERIFY(f.Exec(QStringLiteral(
        "CREATE TRIGGER calc_test_fail BEFORE UPDATE ON calculation_list FOR EACH ROW BEGIN IF "
        "NEW.ID = 12 THEN SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'test failure'; END IF; "
        "END")));
    DtaTest::TDebugLines lines;
    {
      TPCalcList list(nullptr);
      QCOMPARE(list.UpdateDB(), rError);
    }
    QVERIFY(lines.Lines.contains(QStringLiteral("   > UPDATE SMETA ID : 12 ERROR")));
    QVERIFY2(f.LogText().contains(QStringLiteral("не обновлены строки ID = 12")),
             qPrintable(f.LogText()));
    QCOMPARE(Keys(f, 12), QStringLiteral("NULL NULL NULL"));
    QCOMPARE(Keys(f, 13), QStringLiteral("8 7 10"));
    QVERIFY(CalcListConversionPending());

    // A converted row changed since (a rename) must survive the next run.
    const QString renamed = f.Enciphered(
        CalcTest::TCalcFixture::NameText(QStringLiteral("Новое имя"), 7, "[7]", "[7]"), 7);
    QVERIFY(f.Exec(QStringLiteral("UPDATE calculation_list SET NAME = ? WHERE ID = 7"), {renamed}));
    const QString text13 = text(13);
    QVERIFY(f.Exec(QStringLiteral("DROP TRIGGER calc_test_fail")));
    lines.Lines.clear();
    {
      TPCalcList list(nullptr);
      QCOMPARE(list.UpdateDB(), rOk);
    }
    QCOMPARE(Keys(f, 12), QStringLiteral("8 7 10"));
    QCOMPARE(f.Scalar(QStringLiteral("SELECT NAME FROM calculation_list WHERE ID = 7")).toString(),
             renamed);
    QCOMPARE(text(13), text13);
    QCOMPARE(lines.Lines.filter(QStringLiteral("UPDATE SMETA ID")),
             QStringList{QStringLiteral("   > UPDATE SMETA ID : 12")});
    QVERIFY(!lines.Lines.contains(QStringLiteral("   > OK : ID = 7")));
    QVERIFY(!CalcListConversionPending());
  }

  // ---- the conversion in the local database validation ----

  // The module's calculation_list made at structure version 1 and filled in the older layout;
  // then the server's catalogue names version 2: the check adds the four columns, and the last
  // one's tag converts the rows. With one estimate refused by a trigger the structure update is
  // reported failed; the next check runs the conversion again for that row alone, and the one
  // after that has nothing to run.
  void validationConverts_data() {
    QTest::addColumn<bool>("failOnce");
    QTest::newRow("every row written") << false;
    QTest::newRow("one row refused first") << true;
  }
  void validationConverts() {
    QFETCH(bool, failOnce);
    // The server's catalogue as it stands, and the same with calculation_list at version 1.
    const TJSON served = v.control->State(QStringLiteral("loc_tables"));
    TJSON older1 = served;
    for (TJSON &e : older1)
      if (JsonToText(e, QStringLiteral("Table_Name")) == QLatin1String("calculation_list")) {
        Json::SetPair(e, QStringLiteral("Struct_Ver"), QStringLiteral("1"));
        Json::SetPair(
            e, QStringLiteral("Create_SQL"),
            QStringLiteral("CREATE TABLE `calculation_list` (`ID` INT NOT NULL, `SRT` INT NOT NULL "
                           "DEFAULT 0, `TYP` INT NOT NULL DEFAULT 0, `CUSTOMER_ID` INT NOT NULL "
                           "DEFAULT 0, `CONTRACT_ID` INT NOT NULL DEFAULT 0, `OBJECT_ID` INT NOT "
                           "NULL DEFAULT 0, `DESCRIPTION` LONGTEXT, `TEXT` LONGTEXT, PRIMARY KEY "
                           "(`ID`), KEY `OBJECT_ID` (`OBJECT_ID`)) ENGINE=InnoDB DEFAULT "
                           "CHARSET=utf8mb4"));
        e["Columns_List"] = TJSON::array();
      }
    const auto put = [this](const TJSON &cat) {
      const TJSON answer = v.control->Request("POST", QStringLiteral("state/loc_tables"), cat);
      QVERIFY2(Json::Member(answer, QStringLiteral("ok")) &&
                   Json::Member(answer, QStringLiteral("ok"))->get<bool>(),
               "the server did not take the catalogue");
    };
    put(older1);
    v.createDatabase();
    if (QTest::currentTestFailed())
      return;

    // The client's data module, made before the check as the program body makes it.
    TDTA dta(*v.options);
    DTA = &dta;
    v.localDB->SetCalcListMigration(ConvertCalcList, CalcListConversionPending);
    const auto drop = qScopeGuard([] { DTA = nullptr; });
    QSqlDatabase db = dta.Connection();
    QVERIFY(!db.record(QStringLiteral("calculation_list")).contains(QStringLiteral("TID")));
    for (const TOlder &o : Example())
      QVERIFY(InsertOlder(dta, db, o));
    if (failOnce)
      v.adminExec(QStringLiteral(
          "CREATE TRIGGER Tesvar_Local.calc_test_fail BEFORE UPDATE ON "
          "Tesvar_Local.calculation_list "
          "FOR EACH ROW BEGIN IF NEW.ID = 12 THEN SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = "
          "'test failure'; END IF; END"));

    put(served);
    const auto check = [this](const QStringList &boxes) {
      v.dtaca->Load_Loc_Tables_State(nullptr, false);
      v.log->LOG.clear();
      PromptScript script;
      for (const QString &box : boxes)
        script.expectButton(box, bClose);
      QCOMPARE(v.options->Local_DB_Validate(v.dtaca->MLocTables), rOk);
      QVERIFY2(script.done(), qPrintable(script.report() + u'\n' + v.logText()));
    };
    const QString migration = QStringLiteral("Обновление данных таблицы calculation_list");
    const auto keys = [&db](int id) {
      QSqlQuery q(db);
      q.prepare(QStringLiteral("SELECT PID, CID, TID FROM calculation_list WHERE ID = ?"));
      q.addBindValue(id);
      if (!q.exec() || !q.next())
        return QStringLiteral("no row");
      QStringList parts;
      for (int i = 0; i < 3; ++i)
        parts << (q.isNull(i) ? QStringLiteral("NULL") : q.value(i).toString());
      return parts.join(u' ');
    };

    check(failOnce
              ? QStringList{QStringLiteral("Ошибка обновления структуры таблицы: calculation_list")}
              : QStringList{});
    const QSqlRecord columns = db.record(QStringLiteral("calculation_list"));
    for (const char *c : {"PID", "CID", "TID", "NAME"})
      QVERIFY2(columns.contains(QLatin1String(c)), c);
    QVERIFY(v.logText().contains(QStringLiteral("Создание поля: NAME")));
    QVERIFY(v.logText().contains(migration));
    QCOMPARE(keys(7), QStringLiteral("0 7 1"));
    QCOMPARE(keys(8), QStringLiteral("7 7 2"));
    QCOMPARE(keys(9), QStringLiteral("7 7 3"));
    QCOMPARE(keys(12), failOnce ? QStringLiteral("NULL NULL NULL") : QStringLiteral("8 7 10"));
    if (failOnce) {
      QVERIFY(v.logText().contains(QStringLiteral("не обновлены строки ID = 12")));
      v.adminExec(QStringLiteral("DROP TRIGGER Tesvar_Local.calc_test_fail"));
      // The columns are there now; the rows left behind bring the conversion back.
      check({});
      QVERIFY(!v.logText().contains(QStringLiteral("Создание поля:")));
      QVERIFY(v.logText().contains(migration));
      QCOMPARE(keys(12), QStringLiteral("8 7 10"));
    }
    // Nothing waits any more.
    check({});
    QVERIFY(!v.logText().contains(migration));
    QCOMPARE(keys(12), QStringLiteral("8 7 10"));
  }
};

TESVAR_TEST_MAIN(tst_UCalculation_List)
#include "tst_UCalculation_List.moc"
