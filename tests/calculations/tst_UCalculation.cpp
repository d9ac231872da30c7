// labels: db net
// Calculations and their nodes over the private MariaDB: created in one step, read with the
// current user's rights, written back, refreshed, copied, moved and deleted; the windows they
// open reached through the registered entry points.

#include "CalcTestSupport.h"
#include "DtaReplicatedRows.h"
#include "PromptScript.h"

using namespace CalcTest;

namespace {

// The return of tryEncodeDate is dropped here, so pass only real calendar dates; the result serves
// both as input and as the expected value in comparisons.
TDate ymd(int y, int m, int d) {
  TDate t = 0;
  TextFormat::tryEncodeDate(y, m, d, &t);
  return t;
}

// The row of id, read as the tree's loads read it.
struct TRow {
  // The column list is spliced into the SQL text while the id is bound, so columns has to be a
  // literal written in the test. The default reads whole rows; loadByName passes a shorter list to
  // keep the texts out.
  explicit TRow(QSqlDatabase db, int id, const QString &columns = QStringLiteral("*")) : q(db) {
    q.prepare(QStringLiteral("SELECT %1 FROM calculation_list WHERE ID = ?").arg(columns));
    q.addBindValue(id);
    // The next() call does two jobs: it tells whether the row exists and it places q on that row,
    // which read() depends on. Check ok before calling read().
    ok = q.exec() && q.next();
  }
  QSqlQuery q;
  bool ok = false;
  TSqlRowRead read() const { return TSqlRowRead(q); }
};

} // namespace

// One fixture f serves the whole class: its database and tables are made once, and init() empties
// the tables before each test. A test therefore has to store the rows it needs itself and may
// expect numbering to start at 1.
class tst_UCalculation : public QObject {
  Q_OBJECT

  TCalcFixture f;

  // A calculation of the current user on object 1, contract 2, customer 3, not yet stored.
  std::unique_ptr<TPCalc> newCalc(const QString &name = QStringLiteral("Расчет «Мост»")) {
    // The object gets no ID and no permission lists here, because DB_CreateCalc assigns them and
    // the creation tests check exactly that.
    auto c = std::make_unique<TPCalc>();
    c->NAME = name;
    c->USER_ID = f.userId;
    c->OBJECT_ID = 1;
    c->CONTRACT_ID = 2;
    c->CUSTOMER_ID = 3;
    c->PRESSMARK = QStringLiteral("ШФР-01");
    c->DATE_CALCULATION = VDate(ymd(2026, 3, 15));
    c->NOT_NORM_LIST = QStringLiteral(R"([{"N":"Командировки"}])");
    // The fraction matters: the stored text writes this sum with a decimal comma, "1500,5", and
    // createOnEmptyTable checks both that form and the way back to 1500.5.
    c->NOT_NORM_PRICE = 1500.5;
    c->BIM_FLAG = true;
    return c;
  }

  // Calculation 1 with its nodes 2 and 3 and entries 4, 5 (plan) and 6 (executive); the user
  // may view 4 and 6, not 5; row 9 is of another kind.
  void storeTree() {
    // With the fixture's users these lists are "[7]" for the current user and "[3]" for the other
    // one.
    const QString mine = QStringLiteral("[%1]").arg(f.userId);
    const QString others = QStringLiteral("[%1]").arg(f.otherId);
    // The numbers are ID, PID, CID and TID. TID tells the kinds apart: 1 is the calculation, 2 and
    // 3 its plan and executive nodes, 10 and 20 the entries below those nodes. All rows carry CID
    // 1, whatever their depth.
    f.InsertRow(1, 0, 1, 1, TCalcFixture::NameText(QStringLiteral("Расчет"), f.userId, mine, mine));
    // The empty name is stored as NULL, just as DB_CreateCalc leaves it for the nodes.
    f.InsertRow(2, 1, 1, 2, QString());
    f.InsertRow(3, 1, 1, 3, QString());
    f.InsertRow(4, 2, 1, 10,
                TCalcFixture::NameText(QStringLiteral("Смета 4"), f.userId, mine, mine, 0, 1),
                QStringLiteral(R"({"PRESSMARK":"П-4"})"), QStringLiteral(R"({"SMETA":4})"));
    f.InsertRow(5, 2, 1, 10,
                TCalcFixture::NameText(QStringLiteral("Смета 5"), f.otherId, others, others),
                QStringLiteral(R"({"PRESSMARK":"П-5"})"), QStringLiteral(R"({"SMETA":5})"));
    f.InsertRow(6, 3, 1, 20,
                TCalcFixture::NameText(QStringLiteral("Смета 6"), f.userId, mine, mine),
                QStringLiteral(R"({"PRESSMARK":"П-6"})"), QStringLiteral(R"({"SMETA":6})"));
    // This row shares CID 1 but has a TID the tree does not use, so a load by calculation meets it
    // and must pass over it, while deleting the calculation must still remove it.
    f.InsertRow(9, 1, 1, 99, QString());
  }

  // Calculation 1 of storeTree with its entries known by name only, as a list loads them.
  std::unique_ptr<TPCalc> loadByName() {
    // Returns null when row 1 is absent, so callers check the pointer before using it.
    auto c = std::make_unique<TPCalc>();
    TRow row(f.scratch.db, 1);
    if (!row.ok)
      return nullptr;
    c->Parse(row.read());
    c->ParseName(row.read());
    for (int id : {4, 5, 6}) {
      // TEXT and DESCRIPTION are left out of the query on purpose: PRESSMARK and DESCRIPTION stay
      // unset in the entries, and a test can then tell what a later RefreshCalc or LoadFull has
      // filled in.
      TRow r(f.scratch.db, id, QStringLiteral("ID, SRT, TYP, PID, CID, TID, NAME"));
      (id == 6 ? c->ISP : c->PLAN)->AddSmeta(r.read());
    }
    return c;
  }

private slots:
  void initTestCase() { f.Start(QStringLiteral("tst_UCalculation")); }
  void cleanupTestCase() { f.Stop(); }
  void init() { f.Enter(); }
  void cleanup() { f.Leave(); }

  // The 48 totals, twelve per block in their stored order, ten of them summed.
  void totalsTable() {
    // The checked indexes follow from blocks of twelve: 0 and 11 are the ends of the O block, 12
    // starts the D block, and 47 = 3 * 12 + 11 is the last total of the T block. Reordering the
    // table breaks these positions.
    const auto &t = TPCalcData::Totals();
    QCOMPARE(QLatin1String(t[0].Name), QLatin1String("O1"));
    QCOMPARE(QLatin1String(t[11].Name), QLatin1String("O_SSRIND_TOTAX"));
    QCOMPARE(QLatin1String(t[12].Name), QLatin1String("D1"));
    QCOMPARE(QLatin1String(t[47].Name), QLatin1String("T_SSRIND_TOTAX"));
    QVERIFY(t[4].Summary == &TObjectSummary::TAXSUM);
    QVERIFY(t[6].Summary == &TObjectSummary::TOTAX);
    int summed = 0;
    for (const auto &x : t)
      summed += x.Summed ? 1 : 0;
    // Four blocks with ten summed totals each give 40; the two left out stand at positions 10 and
    // 11 of the first block, as the next check shows.
    QCOMPARE(summed, 40);
    QVERIFY(!t[10].Summed && !t[11].Summed && t[9].Summed);
  }

  // A new calculation on an empty table: IDs 1, 2, 3 with CID 1, the owner in both lists; its
  // texts read back into another object with the owner's rights.
  void createOnEmptyTable() {
    auto c = newCalc();
    QVERIFY(c->DB_CreateCalc());
    QCOMPARE(c->ID, 1);
    QCOMPARE(c->CID, 1);
    QCOMPARE(c->PERMISS_VIEW.VALUE, QStringLiteral("[7]"));
    QCOMPARE(c->PERMISS_EDIT.VALUE, QStringLiteral("[7]"));
    QSqlQuery q(f.scratch.db);
    QVERIFY(q.exec(QStringLiteral("SELECT ID, SRT, PID, CID, TID, OBJECT_ID, CONTRACT_ID, "
                                  "CUSTOMER_ID, NAME FROM calculation_list ORDER BY ID")));
    QStringList rows;
    // Each row is folded into one string, so the single comparison below covers the number of
    // rows, their order and all the key columns. NAME is reduced to present or NULL because its
    // stored form is enciphered.
    while (q.next())
      rows << QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8 %9")
                  .arg(q.value(0).toInt())
                  .arg(q.value(1).toInt())
                  .arg(q.value(2).toInt())
                  .arg(q.value(3).toInt())
                  .arg(q.value(4).toInt())
                  .arg(q.value(5).toInt())
                  .arg(q.value(6).toInt())
                  .arg(q.value(7).toInt())
                  .arg(q.value(8).isNull() ? QStringLiteral("-") : QStringLiteral("name"));
    // Read "2 2 1 1 2 1 2 3 -" as ID 2, SRT 2, PID 1, CID 1, TID 2, object 1, contract 2, customer
    // 3 and no name: the nodes repeat the calculation's three register ids.
    QCOMPARE(rows, QStringList({QStringLiteral("1 1 0 1 1 1 2 3 name"),
                                QStringLiteral("2 2 1 1 2 1 2 3 -"),
                                QStringLiteral("3 3 1 1 3 1 2 3 -")}));
    // The comparison is of the exact text, so it fixes the key order and the value forms: numbers
    // are written as strings, the permission lists as bare arrays, and an unassigned INUSE as an
    // empty string.
    QCOMPARE(f.Deciphered(QStringLiteral("NAME"), 1),
             QStringLiteral(R"({"NAME":"Расчет «Мост»","USER_ID":"7","PERMISS_VIEW":[7],)"
                            R"("PERMISS_EDIT":[7],"INUSE":""})"));
    QCOMPARE(f.Deciphered(QStringLiteral("DESCRIPTION"), 1),
             QStringLiteral(R"({"LIST":[{"N":"Командировки"}],"PRICE":"1500,5","TAX":"",)"
                            R"("PRICETAX":"","BIM_PERCENT":"","BIM_FLAG":"1"})"));

    TPCalc back;
    // Refresh needs nothing but the ID; the remaining fields checked below come from the database,
    // and the owner's name from the MUsers rows that Enter() adds.
    back.ID = 1;
    QCOMPARE(back.Refresh(), rOk);
    QCOMPARE(back.NAME.VALUE, c->NAME.VALUE);
    QVERIFY(back.canView && back.canEdit && back.isOwner);
    QCOMPARE(back.USER_FIO.VALUE, QStringLiteral("Иванов И.И."));
    QCOMPARE(back.CID, 1);
    QCOMPARE(back.OBJECT_ID, 1);
    QCOMPARE(back.PRESSMARK.VALUE, QStringLiteral("ШФР-01"));
    QCOMPARE(back.DATE_CALCULATION.VALUE, ymd(2026, 3, 15));
    QCOMPARE(back.NOT_NORM_LIST.VALUE, QStringLiteral(R"([{"N":"Командировки"}])"));
    QCOMPARE(back.NOT_NORM_PRICE.VALUE, 1500.5);
    // An unassigned value must survive the round trip: it is stored as "" and has to come back as
    // Null, not as 0.
    QVERIFY(back.NOT_NORM_TAX.IsNull());
    QVERIFY(back.BIM_FLAG);

    // The next one continues after the rows there are.
    auto second = newCalc(QStringLiteral("Второй"));
    QVERIFY(second->DB_CreateCalc());
    QCOMPARE(second->ID, 4);
    // The second calculation takes ID 4, and its nodes carry CID 4 and PID 4. The calculation's
    // own row has PID 0, so only the two nodes are counted.
    QCOMPARE(f.Count(QStringLiteral("CID = 4 AND PID = 4")), 2);
  }

  // A failing statement anywhere in the creation leaves no row and the object as it was.
  void createFailureLeavesNothing_data() {
    QTest::addColumn<QString>("event");
    QTest::addColumn<int>("tid");
    // The three cases break the creation at different points, so rows inserted before the failure
    // have to be undone too. The UPDATE case hits the calculation's own row after it was inserted,
    // when its texts are written.
    QTest::newRow("executive node insert") << QStringLiteral("INSERT") << 3;
    QTest::newRow("plan node insert") << QStringLiteral("INSERT") << 2;
    QTest::newRow("calculation's text") << QStringLiteral("UPDATE") << 1;
  }
  void createFailureLeavesNothing() {
    QFETCH(QString, event);
    QFETCH(int, tid);
    f.FailRowsOfKind(qPrintable(event), tid);
    auto c = newCalc();
    // 77 is a marker: if creation left a newly taken ID in the object after failing, the
    // comparison below would show 1 instead.
    c->ID = 77;
    QVERIFY(!c->DB_CreateCalc());
    QCOMPARE(f.Count(), 0);
    QCOMPARE(c->ID, 77);
    // The owner is put into the lists during creation, so a failure must take that back as well.
    QVERIFY(c->PERMISS_VIEW.IsNull());
    QVERIFY(f.LogText().contains(
        QStringLiteral("Create CALCULATION_LIST Record ERROR [Callback_CreateCalculation]")));
    // The table is usable again afterwards.
    QVERIFY(f.Exec(QStringLiteral("DROP TRIGGER calc_test_fail")));
    // The same object is used for the retry, which shows that a failed attempt leaves it fit to be
    // stored, and ID 1 shows that no row was left behind.
    QVERIFY(c->DB_CreateCalc());
    QCOMPARE(c->ID, 1);
  }

  // No new id (the table cannot be read): nothing is inserted.
  void newIdOnDatabaseError() {
    // Both numbers follow from the rows present and are counted separately: an empty table gives 1
    // and 1, and a single row with ID 5 and CID 12 gives 6 and 13.
    QCOMPARE(TPCalcData::DB_GetNewID(), 1);
    QCOMPARE(TPCalcData::DB_GetNewCID(), 1);
    f.InsertRow(5, 0, 12, 1, QString());
    QCOMPARE(TPCalcData::DB_GetNewID(), 6);
    QCOMPARE(TPCalcData::DB_GetNewCID(), 13);
    // Moving the table away makes each statement on it fail. The results are kept in variables and
    // checked only after the table is back, because a failing check returns from the test at once
    // and would leave later tests without the table.
    QVERIFY(f.Exec(QStringLiteral("RENAME TABLE calculation_list TO calc_away")));
    const int id = TPCalcData::DB_GetNewID();
    auto c = newCalc();
    const bool created = c->DB_CreateCalc();
    QVERIFY(f.Exec(QStringLiteral("RENAME TABLE calc_away TO calculation_list")));
    QCOMPARE(id, -1);
    QVERIFY(!created);
    QCOMPARE(f.Count(), 1);
    QVERIFY(f.LogText().contains(QStringLiteral("TPCalcData.DB_GetNewID ERROR")));
  }

  // The current user's rights come from the two lists alone.
  void rights_data() {
    QTest::addColumn<QString>("view");
    QTest::addColumn<QString>("edit");
    QTest::addColumn<int>("owner");
    QTest::addColumn<bool>("canView");
    QTest::addColumn<bool>("canEdit");
    QTest::addColumn<bool>("isOwner");
    QTest::newRow("view only") << "[3,7]"
                               << "[3]" << 3 << true << false << false;
    // Ownership is reported apart from the rights: an owner missing from both lists is still
    // isOwner but may neither view nor edit.
    QTest::newRow("owner in neither list") << "[3]"
                                           << "[3]" << 7 << false << false << true;
    // The edit text here is a JSON string, not an array, so it grants nothing even though it
    // contains the user's number.
    QTest::newRow("edit list not an array") << "[7]"
                                            << R"("7")" << 3 << true << false << false;
    // Ids written as strings inside the array count the same as numbers.
    QTest::newRow("ids as texts") << R"(["7"])"
                                  << R"(["3","7"])" << 3 << true << true << false;
    QTest::newRow("empty lists") << "[]"
                                 << "[]" << 7 << false << false << true;
  }
  void rights() {
    QFETCH(QString, view);
    QFETCH(QString, edit);
    QFETCH(int, owner);
    QFETCH(bool, canView);
    QFETCH(bool, canEdit);
    QFETCH(bool, isOwner);
    // The last two arguments are INUSE 3 and STATUS 2; NameText writes them as strings, and they
    // must come back as numbers.
    f.InsertRow(1, 0, 1, 1,
                TCalcFixture::NameText(QStringLiteral("Расчет"), owner, view, edit, 3, 2));
    TRow row(f.scratch.db, 1);
    QVERIFY(row.ok);
    TPCalc c;
    QCOMPARE(c.ParseName(row.read()), rOk);
    QCOMPARE(c.NAME.VALUE, QStringLiteral("Расчет"));
    QCOMPARE(c.canView, canView);
    QCOMPARE(c.canEdit, canEdit);
    QCOMPARE(c.isOwner, isOwner);
    QCOMPARE(c.INUSE.VALUE, 3);
    QCOMPARE(c.STATUS.VALUE, 2);
    QCOMPARE(c.CID, 1);
  }

  // A NAME that is not a JSON object leaves the fields as they were, and still reads.
  void nameNotAnObject() {
    // The text deciphers and parses well but is an array, so only the fields held in the NAME text
    // are skipped. The ID still arrives, as it comes from a column of its own.
    f.InsertRow(1, 0, 1, 1, QStringLiteral("[1,2]"));
    TRow row(f.scratch.db, 1);
    TPCalc c;
    // Values set beforehand show the difference between fields left alone and fields reset to
    // their defaults.
    c.NAME = QStringLiteral("было");
    c.canView = true;
    QCOMPARE(c.ParseName(row.read()), rOk);
    QCOMPARE(c.NAME.VALUE, QStringLiteral("было"));
    QVERIFY(c.canView);
    QCOMPARE(c.ID, 1);
  }

  void permissionLists() {
    QVERIFY(TPCalcData::PermissInArray(VString(QStringLiteral("[3, 7]")), 7));
    QVERIFY(TPCalcData::PermissInArray(VString(QStringLiteral(R"(["x", 7])")), 7));
    // The list is compared element by element: 7 is not found in [17], as a search in the text
    // would find it. Elements that are not numbers, such as "x" above, are passed over.
    QVERIFY(!TPCalcData::PermissInArray(VString(QStringLiteral("[17]")), 7));
    QVERIFY(!TPCalcData::PermissInArray(VString(QStringLiteral("7")), 7));
    QVERIFY(!TPCalcData::PermissInArray(VString(), 7));
    VString a(QStringLiteral("[7]"));
    // PermissAdd does not look for duplicates: adding 3 twice to [7] gives [7,3,3]. A caller who
    // wants an id only once has to test with PermissInArray first.
    TPCalcData::PermissAdd(a, 3);
    TPCalcData::PermissAdd(a, 3);
    QCOMPARE(a.VALUE, QStringLiteral("[7,3,3]"));
    // A text that is not an array is replaced, not extended, so its former content is lost and the
    // new list holds just the added id.
    VString b(QStringLiteral(R"({"a":1})"));
    TPCalcData::PermissAdd(b, 5);
    QCOMPARE(b.VALUE, QStringLiteral("[5]"));
  }

  // The names come through the checked look-ups; the log learns ids and lengths, not texts.
  void parseText() {
    TLoc_Customers_Rec customer;
    customer.NAME = QStringLiteral("ООО «Заказчик»");
    customer.PERMISS_VIEW = customer.PERMISS_EDIT = QStringLiteral("[7]");
    QVERIFY(f.dta->Loc_Customers_Rec_Insert(customer));
    TLoc_Contracts_Rec contract;
    contract.NAME = QStringLiteral("Договор без номера");
    contract.PERMISS_VIEW = contract.PERMISS_EDIT = QStringLiteral("[7]");
    QVERIFY(f.dta->Loc_Contracts_Rec_Insert(contract));
    TLoc_ConstrObjects_Rec object;
    object.NAME = QStringLiteral("Чужой объект");
    // Only user 3 may see this object, so the current user must get the "no rights" text in place
    // of its name, while the customer and the contract are shown.
    object.PERMISS_VIEW = object.PERMISS_EDIT = QStringLiteral("[3]");
    QVERIFY(f.dta->Loc_ConstrObjects_Rec_Insert(object));

    // The value has to reach the PRESSMARK field yet appear in neither the debug lines nor the
    // log, both of which are searched for it below.
    const QString secret = QStringLiteral("Секретный шифр");
    // The register rows are inserted first because their IDs are needed here. InsertRow takes them
    // in the order object, contract, customer.
    f.InsertRow(1, 0, 1, 1, QString(),
                QStringLiteral(R"({"ACTTEMPLATES":[1,2],"STATUS":"5","PRESSMARK":"%1",)"
                               R"("VERSION":"","DATE_SSR":"2026-01-20","UPD_USER":"3"})")
                    .arg(secret),
                QString(), object.ID, contract.ID, customer.ID);
    DtaTest::TDebugLines lines;
    TRow row(f.scratch.db, 1);
    TPCalc c;
    c.Parse(row.read());
    QCOMPARE(c.ParseText(row.read()), rOk);
    QCOMPARE(c.CUSTOMER_TEXT, customer.NAME);
    QCOMPARE(c.CONTRACT_TEXT, contract.NAME);
    QCOMPARE(c.CONTRACT_NUM_TEXT, QString());
    QCOMPARE(c.OBJECT_TEXT, QStringLiteral("-# нет прав #-"));
    QCOMPARE(c.ACTTEMPLATES.VALUE, QStringLiteral("[1,2]"));
    // The stored text has no TAGVALUES key, and the field then becomes an empty array. VERSION,
    // present but empty, and DATE_CREATE, absent, both become Null.
    QCOMPARE(c.TAGVALUES.VALUE, QStringLiteral("[]"));
    QCOMPARE(c.STATUS.VALUE, 5);
    QCOMPARE(c.PRESSMARK.VALUE, secret);
    QVERIFY(c.VERSION.IsNull());
    QCOMPARE(c.DATE_SSR.VALUE, ymd(2026, 1, 20));
    QVERIFY(c.DATE_CREATE.IsNull());
    QCOMPARE(c.UPD_USER.VALUE, 3);
    QVERIFY(!lines.Lines.join(u'\n').contains(secret));
    // The logged length is that of the text "[1,2]", five characters, which lets a log reader tell
    // that something was loaded without seeing it.
    QVERIFY(lines.Lines.contains(QStringLiteral("Self.ACTTEMPLATES : ID = 1; length 5")));
    QVERIFY(!f.LogText().contains(secret));

    // A numbered contract is named by number and date.
    contract.CONTRACT_NUM = QStringLiteral("17/2");
    contract.CONTRACT_DATE = ymd(2025, 12, 1);
    // Only the register row changes. The second ParseText reads the same calculation row, so the
    // new contract text proves that the look-up is made again on each call.
    QVERIFY(f.dta->Loc_Contracts_Rec_Update(contract));
    c.ParseText(row.read());
    QCOMPARE(c.CONTRACT_NUM_TEXT, QStringLiteral("Договор №17/2 от 01.12.2025"));
  }

  void parseTextFailures() {
    f.InsertRow(1, 0, 1, 1, QString(), QStringLiteral("[1]"));
    // Written with plain SQL because InsertRow would encipher the text; 'abc' has to reach
    // ParseText as something that cannot be deciphered.
    QVERIFY(f.Exec(QStringLiteral("INSERT INTO calculation_list (ID, CID, TID, TEXT) VALUES "
                                  "(2, 2, 1, 'abc')")));
    TPCalc c;
    TRow array(f.scratch.db, 1);
    c.Parse(array.read());
    // The two failures differ: a readable text that is not an object gives rUndefine without a
    // message, while one that cannot be deciphered gives rError and shows a dialog.
    QCOMPARE(c.ParseText(array.read()), rUndefine);
    PromptScript script;
    // The expected dialog is scripted before the call that opens it; script.done() afterwards
    // confirms that it did appear and was answered.
    script.expectButton(QStringLiteral("Ошибка раcшифровки данных TPCalc.ParseText"), bOk);
    TRow broken(f.scratch.db, 2);
    c.Parse(broken.read());
    QCOMPARE(c.ParseText(broken.read()), rError);
    QVERIFY2(script.done(), qPrintable(script.report()));
  }

  // Entries the user may not view stay by name, without their texts; other kinds are skipped.
  void refreshCalc() {
    storeTree();
    auto c = loadByName();
    QVERIFY(c);
    // An entry known only in memory, with no row behind it. The count of 2 after the refresh shows
    // that the entries are rebuilt from the database and this one is dropped.
    c->PLAN->NodeList.push_back(std::make_unique<TPCalcSmeta>(c->PLAN.get()));
    QVERIFY(c->RefreshCalc());
    QCOMPARE(c->PLAN->ItemsCount(), 2);
    QCOMPARE(c->ISP->ItemsCount(), 1);
    TPCalcSmeta *viewable = c->PLAN->FindSmeta(4);
    TPCalcSmeta *hidden = c->PLAN->FindSmeta(5);
    QVERIFY(viewable && hidden);
    QCOMPARE(viewable->DESCRIPTION, QStringLiteral(R"({"SMETA":4})"));
    QCOMPARE(viewable->PRESSMARK.VALUE, QStringLiteral("П-4"));
    QCOMPARE(hidden->NAME.VALUE, QStringLiteral("Смета 5"));
    QVERIFY(!hidden->canView);
    QVERIFY(hidden->DESCRIPTION.isEmpty());
    QVERIFY(hidden->PRESSMARK.IsNull());
    QCOMPARE(c->ISP->GetSmeta(0)->DESCRIPTION, QStringLiteral(R"({"SMETA":6})"));
    QVERIFY(c->haveISP());
    QCOMPARE(viewable->GetCalc(), c.get());

    // A failing read keeps the entries.
    QVERIFY(f.Exec(QStringLiteral("RENAME TABLE calculation_list TO calc_away")));
    // As in newIdOnDatabaseError, the result is held until the table has its name back, so a
    // failing check cannot harm the tests that follow.
    const bool refreshed = c->RefreshCalc();
    QVERIFY(f.Exec(QStringLiteral("RENAME TABLE calc_away TO calculation_list")));
    QVERIFY(!refreshed);
    QCOMPARE(c->PLAN->ItemsCount(), 2);
  }

  // LoadFull reads the texts of the viewable entries already in the nodes, no estimate texts.
  void loadFull() {
    storeTree();
    auto c = loadByName();
    QVERIFY(c);
    QCOMPARE(c->LoadFull(), rOk);
    QCOMPARE(c->PLAN->FindSmeta(4)->PRESSMARK.VALUE, QStringLiteral("П-4"));
    QVERIFY(c->PLAN->FindSmeta(5)->PRESSMARK.IsNull());
    QCOMPARE(c->ISP->FindSmeta(6)->PRESSMARK.VALUE, QStringLiteral("П-6"));
    QVERIFY(c->PLAN->FindSmeta(4)->DESCRIPTION.isEmpty());
    // The calculation looks an entry up by its node as well as its ID: entry 4 belongs to the
    // plan, so the same ID asked for under the executive node below finds nothing.
    QCOMPARE(c->FindSmeta(*c->PLAN->FindSmeta(4)), c->PLAN->FindSmeta(4));
    TPCalcSmeta wrongNode(c->ISP.get());
    wrongNode.ID = 4;
    QCOMPARE(c->FindSmeta(wrongNode), nullptr);

    TPCalc none;
    // No row has CID 50, and a calculation without rows answers rNo, not an error.
    none.CID = 50;
    QCOMPARE(none.LoadFull(), rNo);
  }

  // A copy owns new entries: changing them leaves the source as it was.
  void copyFrom() {
    storeTree();
    auto source = loadByName();
    QVERIFY(source);
    // These assignments mix fields that are copied with fields that are not. O1, NOT_NORM_PRICE
    // and OBJECT_TEXT carry over; TAG_NUM, CLIENT_ID, O_SSR_TOTAX and DOCUMENT_NAME stay at their
    // defaults in the copy.
    source->TAG_NUM = 5;
    source->CLIENT_ID = 9;
    source->O1 = 10.0;
    source->O_SSR_TOTAX = 4.0;
    source->NOT_NORM_PRICE = 12.5;
    source->OBJECT_TEXT = QStringLiteral("Объект");
    source->DOCUMENT_NAME = QStringLiteral("док");
    source->PLAN->FindSmeta(4)->O2 = 3.0;
    TPCalc copy;
    copy.CopyFrom(*source);
    QCOMPARE(copy.ID, 1);
    QCOMPARE(copy.NAME.VALUE, source->NAME.VALUE);
    QCOMPARE(copy.TAG_NUM, 0);
    QVERIFY(copy.CLIENT_ID.IsNull());
    QCOMPARE(copy.O1.VALUE, 10.0);
    QVERIFY(copy.O_SSR_TOTAX.IsNull());
    QCOMPARE(copy.NOT_NORM_PRICE.VALUE, 12.5);
    QCOMPARE(copy.OBJECT_TEXT, QStringLiteral("Объект"));
    QVERIFY(copy.DOCUMENT_NAME.IsNull());
    QCOMPARE(copy.PLAN->ItemsCount(), 2);
    QCOMPARE(copy.ISP->ItemsCount(), 1);
    TPCalcSmeta *copied = copy.PLAN->FindSmeta(4);
    QVERIFY(copied != source->PLAN->FindSmeta(4));
    // The back pointers must lead into the copy. If they still led to the source, work on a copied
    // entry would reach the source's calculation through GetCalc().
    QCOMPARE(copied->PCalcNode, copy.PLAN.get());
    QCOMPARE(copied->GetCalc(), &copy);
    QCOMPARE(copied->O2.VALUE, 3.0);
    copied->NAME = QStringLiteral("Изменено");
    copied->O2 = 8.0;
    // The node owns its entries, so the pointer copied must not be used after this call.
    copy.PLAN->ClearSmetas();
    QCOMPARE(source->PLAN->FindSmeta(4)->NAME.VALUE, QStringLiteral("Смета 4"));
    QCOMPARE(source->PLAN->FindSmeta(4)->O2.VALUE, 3.0);
    QCOMPARE(source->PLAN->ItemsCount(), 2);
  }

  // A calculation moved to another object takes its nodes and entries along, so deleting the
  // old object leaves them all.
  void moveSurvivesObjectDelete() {
    TLoc_ConstrObjects_Rec oldObject, newObject;
    oldObject.NAME = QStringLiteral("Старый");
    newObject.NAME = QStringLiteral("Новый");
    QVERIFY(f.dta->Loc_ConstrObjects_Rec_Insert(oldObject));
    QVERIFY(f.dta->Loc_ConstrObjects_Rec_Insert(newObject));
    auto c = newCalc();
    c->OBJECT_ID = oldObject.ID;
    QVERIFY(c->DB_CreateCalc());
    // The new calculation took IDs 1 to 3, so 4 is the next free one, and PID 2 hangs the entry
    // under its plan node.
    f.InsertRow(4, 2, c->CID, 10, QStringLiteral("{}"), QString(), QString(), oldObject.ID);
    // A calculation that stays on the old object is the counter-check: it must vanish with the
    // object, which shows that the deletion really removes what is still attached.
    f.InsertRow(8, 0, 8, 1, QStringLiteral("{}"), QString(), QString(), oldObject.ID);
    c->OBJECT_ID = newObject.ID;
    c->CONTRACT_ID = 21;
    QVERIFY(c->DB_OpenFieldsUpdate());
    // The four rows are the calculation, its two nodes and entry 4; the update goes by CID and so
    // reaches all of them.
    QCOMPARE(
        f.Count(
            QStringLiteral("CID = 1 AND OBJECT_ID = %1 AND CONTRACT_ID = 21").arg(newObject.ID)),
        4);
    // The same ids again change nothing, and that is no failure.
    QVERIFY(c->DB_OpenFieldsUpdate());
    QVERIFY(f.dta->Loc_ConstrObjects_Rec_Delete(oldObject));
    QCOMPARE(f.Count(QStringLiteral("CID = 1")), 4);
    QCOMPARE(f.Count(QStringLiteral("CID = 8")), 0);

    TPCalc gone;
    gone.CID = 40;
    QVERIFY(!gone.DB_OpenFieldsUpdate());
  }

  // A write whose row is gone fails; one that finds its row with the same text succeeds.
  void updateOfGoneRow() {
    auto c = newCalc();
    QVERIFY(c->DB_CreateCalc());
    QVERIFY(c->DB_NameUpdate());
    QVERIFY(c->DB_NameUpdate());
    QVERIFY(c->DB_Update());
    // The static form writes one column of any row by ID, here the plan node's TEXT, which was
    // NULL. Reading it back with id 2 confirms that it was enciphered with that row's own id.
    QVERIFY(TPCalcData::DB_Update(TCalcColumn::TEXT, QStringLiteral("{}"), 2));
    QCOMPARE(f.Deciphered(QStringLiteral("TEXT"), 2), QStringLiteral("{}"));
    QVERIFY(!TPCalcData::DB_Update(TCalcColumn::NAME, QStringLiteral("{}"), 42));
    QVERIFY(f.LogText().contains(QStringLiteral("Ошибка TPCalcData.DB_Update [NAME : 42] :: ")));
    // Only the calculation's row goes; its nodes remain with CID 1. The writes below must still
    // fail, since they depend on that one row.
    QVERIFY(f.Exec(QStringLiteral("DELETE FROM calculation_list WHERE ID = 1")));
    QVERIFY(!c->DB_NameUpdate());
    QVERIFY(!c->DB_TextUpdate());
    QVERIFY(!c->DB_DescriptionUpdate());
    QVERIFY(!c->UpdateDescription());
    QVERIFY(!c->DB_Update());
    QVERIFY(!c->DB_LoadDescription());
    QCOMPARE(c->Refresh(), rNotFound);
    QVERIFY(f.LogText().contains(QStringLiteral("TPCalc.DB_NameUpdate Error")));
    QVERIFY(f.LogText().contains(QStringLiteral("ERROR IN TPCalc.UpdateDescription")));
  }

  // The expenses window's write: a list that is not an array stores an empty one without sums.
  void updateDescription() {
    auto c = newCalc();
    QVERIFY(c->DB_CreateCalc());
    c->NOT_NORM_LIST = QStringLiteral(R"([{"N":"Прочие"}])");
    c->NOT_NORM_TAX = 20.0;
    DtaTest::TDebugLines lines;
    QVERIFY(c->UpdateDescription());
    QCOMPARE(f.DecipheredObject(QStringLiteral("DESCRIPTION"), 1)["TAX"].get<std::string>(),
             std::string("20"));
    QVERIFY(!lines.Lines.join(u'\n').contains(QStringLiteral("Прочие")));
    QVERIFY(f.LogText().contains(QStringLiteral("DESCRIPTION ID = 1 UPDATED")));

    // The list is now an object, not an array, so the price 1500.5 and the tax 20 are dropped from
    // the stored text and the price is cleared in the object too. BIM_FLAG does not depend on the
    // list and stays.
    c->NOT_NORM_LIST = QStringLiteral(R"({"N":1})");
    QVERIFY(c->UpdateDescription());
    QCOMPARE(f.Deciphered(QStringLiteral("DESCRIPTION"), 1),
             QStringLiteral(R"({"LIST":[],"PRICE":"","TAX":"","PRICETAX":"","BIM_PERCENT":"",)"
                            R"("BIM_FLAG":"1"})"));
    QVERIFY(c->NOT_NORM_PRICE.IsNull());

    // Reading it back: a LIST that is not an array keeps the list the object had.
    TPCalc back;
    back.ID = 1;
    back.NOT_NORM_LIST = QStringLiteral("[9]");
    // The text is enciphered with id 1 to match its row. It has no BIM_FLAG key, which reads as
    // false, and "2,5" has to be read with a decimal comma.
    QVERIFY(f.Exec(QStringLiteral("UPDATE calculation_list SET DESCRIPTION = ? WHERE ID = 1"),
                   {f.Enciphered(QStringLiteral(R"({"LIST":{},"BIM_PERCENT":"2,5"})"), 1)}));
    QVERIFY(back.DB_LoadDescription());
    QCOMPARE(back.NOT_NORM_LIST.VALUE, QStringLiteral("[9]"));
    QCOMPARE(back.BIM_PERCENT.VALUE, 2.5);
    QVERIFY(!back.BIM_FLAG);
  }

  void deleteCalc() {
    storeTree();
    f.InsertRow(11, 0, 11, 1, QStringLiteral("{}"));
    TPCalc c;
    // Only CID is set, so the deletion cannot depend on the ID. It takes all seven rows of
    // storeTree, the one of unknown kind included, and leaves calculation 11.
    c.CID = 1;
    QVERIFY(c.DB_DeleteCalc());
    QCOMPARE(f.Count(), 1);
    QCOMPARE(f.Count(QStringLiteral("ID = 11")), 1);
  }

  // The windows are reached through the registered entry points; without one, nothing opens.
  void entryPoints() {
    TPCalc c;
    c.ID = 5;
    // These calls must come before TTestWindows is created, as its constructor registers the
    // windows. An unregistered window makes the call return false and log the reason.
    QVERIFY(!c.Add(nullptr, {}));
    QVERIFY(!c.EditNotNorm());
    QVERIFY(f.LogText().contains(QStringLiteral("TPCalc.Add: окно не зарегистрировано")));

    TTestWindows windows;
    QWidget parent;
    QList<TPCalcData *> calledBack;
    auto calcBack = [&](TPCalc *x) { calledBack << x; };
    QVERIFY(c.Add(&parent, calcBack));
    QVERIFY(c.EditParameters(&parent, calcBack));
    QVERIFY(c.EditPermissions(&parent, [&](TPCalcData *x) { calledBack << x; }));
    QVERIFY(c.EditNotNorm());
    QCOMPARE(windows.calls,
             QStringList({QStringLiteral("NewCalc 5"), QStringLiteral("EditCalc 5"),
                          QStringLiteral("EditPermissions:0 5"), QStringLiteral("NotNorm 5")}));
    // EditNotNorm was called last, and its window takes no parent, so the recorder holds null
    // here. It takes no callback either, which is why four calls give only three callbacks.
    QCOMPARE(windows.lastParent, nullptr);
    QCOMPARE(calledBack, QList<TPCalcData *>({&c, &c, &c}));
  }

  // A node's totals are its entries' sums; an empty or all-locked node counts as blocked.
  void blocked_data() {
    QTest::addColumn<QList<int>>("statuses"); // -1: no status
    QTest::addColumn<bool>("blocked");
    QTest::newRow("empty node") << QList<int>() << true;
    QTest::newRow("locked and no status") << QList<int>({99, -1}) << true;
    QTest::newRow("one open") << QList<int>({99, 1}) << false;
    // Status 0 is an assigned value and counts as open, whereas a missing status counts as
    // blocked; the two must not be merged into one test for zero.
    QTest::newRow("status 0") << QList<int>({0}) << false;
  }
  void blocked() {
    QFETCH(QList<int>, statuses);
    QFETCH(bool, blocked);
    TPCalc c;
    for (int s : statuses) {
      auto e = std::make_unique<TPCalcSmeta>(c.PLAN.get());
      // A negative number stands for a status never assigned, so STATUS is left Null for it.
      if (s >= 0)
        e->STATUS = s;
      c.PLAN->NodeList.push_back(std::move(e));
    }
    QCOMPARE(c.PLAN->isAllSmetaBlocked(), blocked);
  }

  void doSummary() {
    TPCalc c;
    // A leftover total that no entry supports: DoSummary on an empty node must clear it, not keep
    // it or add to it.
    c.PLAN->O1 = 100.0;
    c.PLAN->DoSummary();
    for (const auto &t : TPCalcData::Totals()) {
      // Field is a pointer to member, so the loop checks each total of the table on the plan node.
      // Null alone is not enough; the value underneath has to be 0 as well.
      QVERIFY2((c.PLAN.get()->*t.Field).IsNull(), t.Name);
      QCOMPARE((c.PLAN.get()->*t.Field).VALUE, 0.0);
    }
    for (double v : {1.5, 2.0}) {
      auto e = std::make_unique<TPCalcSmeta>(c.PLAN.get());
      e->O1 = v;
      e->T_SSRIND = v * 10;
      // Both entries have this total, yet the node's stays Null, because it is one of those that
      // are not summed.
      e->S_SSR_TOTAX = 7.0;
      c.PLAN->NodeList.push_back(std::move(e));
    }
    // Only the second entry has D4, so the sum is -3: unassigned values are left out and do not
    // make the result Null. O2, set in no entry, stays Null.
    c.PLAN->GetSmeta(1)->D4 = -3.0;
    c.PLAN->DoSummary();
    QCOMPARE(c.PLAN->O1.VALUE, 3.5);
    QVERIFY(c.PLAN->O1.NotNull());
    // The entries hold 15 and 20, which makes 35; O1 is likewise 1.5 + 2.0 = 3.5, with the earlier
    // 100 gone.
    QCOMPARE(c.PLAN->T_SSRIND.VALUE, 35.0);
    QCOMPARE(c.PLAN->D4.VALUE, -3.0);
    QVERIFY(c.PLAN->S_SSR_TOTAX.IsNull());
    QVERIFY(c.PLAN->O2.IsNull());
    QCOMPARE(c.PLAN->GetSmeta(2), nullptr);
    QCOMPARE(c.PLAN->GetSmeta(-1), nullptr);
  }

  // The calculation and its nodes in the tree dataset: unassigned values as Null.
  void redraw() {
    TMemTable table;
    TPCalcData::LayoutDataSet(table);
    TPCalcList list(&table);
    TPCalc c;
    c.PCalcList = &list;
    c.ID = 1;
    c.CID = 1;
    c.NAME = QStringLiteral("Расчет");
    c.USER_FIO = QStringLiteral("Иванов И.И.");
    c.DATE_CREATE = VDate(ymd(2026, 2, 1));
    for (TPCalcData *item :
         {static_cast<TPCalcData *>(&c), static_cast<TPCalcData *>(c.PLAN.get())}) {
      table.Append();
      // Redraw fills the fields of the current record and neither adds nor posts one, so it has to
      // stand between Append and Post.
      item->Redraw();
      table.Post();
    }
    QCOMPARE(table.RecordCount(), 2);
    table.First();
    QCOMPARE(table.FieldByName(QStringLiteral("NAME")).AsString(), QStringLiteral("Расчет"));
    // The row keeps the item's address as a number. It is good only as long as the item lives, so
    // rows must not outlast the objects they show.
    QCOMPARE(table.FieldByName(QStringLiteral("POINTER")).AsLargeInt(),
             qint64(reinterpret_cast<quintptr>(&c)));
    QVERIFY(table.FieldByName(QStringLiteral("STATUS")).IsNull());
    QVERIFY(table.FieldByName(QStringLiteral("USER_ID")).IsNull());
    QVERIFY(table.FieldByName(QStringLiteral("DATE_SSR")).IsNull());
    QCOMPARE(table.FieldByName(QStringLiteral("DATE_CREATE")).AsDateTime(), ymd(2026, 2, 1));
    QCOMPARE(table.FieldByName(QStringLiteral("USER_FIO")).AsString(),
             QStringLiteral("Иванов И.И."));
    table.Next();
    // The nodes' names are fixed texts set by the objects themselves, as their rows in the
    // database have no NAME.
    QCOMPARE(table.FieldByName(QStringLiteral("NAME")).AsString(),
             QStringLiteral("Плановые сметы"));
    QCOMPARE(c.ISP->NAME.VALUE, QStringLiteral("Исполнительные сметы"));
  }
};

// The Q_OBJECT class is declared in this .cpp, so the generated moc code has to be included after
// it.
TESVAR_TEST_MAIN(tst_UCalculation)
#include "tst_UCalculation.moc"
