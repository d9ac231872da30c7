// labels: db net
// Construction objects, contracts, customers and performers: rows written and read back through
// the data module in a scratch database, listed with their rights, looked up by id, names filled
// in later from other rows and from the shared directories (written by the replication's own
// converter), and an object deleted together with its calculations or not at all.

#include "DtaReplicatedRows.h"
#include "PromptScript.h"
#include "TestFixtures.h"

using namespace DtaTest;

namespace {

using TestFixtures::dateOf;

// Quotes, a backslash and Cyrillic text in one value go through both SQL and JSON, so an escaping
// mistake at either step changes what reads back.
const QString kTricky = QStringLiteral("ООО \"Стройпроект\" \\ корпус «Б»");

// A shared directory row as the server sends it.
TJSON sharedRegisterRow(int id, int dir, const QString &name) {
  // The name is pasted into the JSON text without escaping, so it must hold no quotes or
  // backslashes; kTricky would not do here. It fills both Name and SName.
  return Record(QStringLiteral(R"({"ID":"%1","Dir_ID":"%2","Dir_PL":"1","Date_B":"2020-01-01",)"
                               R"("Date_E":"2099-12-31","Typ":"1","Parent_ID":"0","Name":"%3",)"
                               R"("SName":"%3","Val":"0","Valst":"","CanEdit":"1",)"
                               R"("Rec_Ver":"1","Vis":"1"})")
                    .arg(id)
                    .arg(dir)
                    .arg(name));
}

// This walks the table from its first row and leaves it at the end, so a caller that goes on to
// read fields has to choose a row again with First() or Last().
QStringList names(TMemTable &t, const char *column) {
  QStringList values;
  for (t.First(); !t.Eof(); t.Next())
    values << t.FieldByName(QLatin1String(column)).AsString();
  return values;
}

} // namespace

// The four register tables are created once and emptied before each case, while the shared
// directory and the calculation list are created anew each time. The record builders below start
// from the module's own Clear calls, so a field they do not set holds the module's default and not
// a random value.
class tst_Datamodule_Registers : public QObject {
  Q_OBJECT

  TDtaFixture f;
  TDTA &dta() { return *f.dta; }

  // Both the creation and the emptying loops run over this list, so a register added here gets
  // both.
  const QStringList tables = {QStringLiteral("loc_constr_objects"), QStringLiteral("loc_contracts"),
                              QStringLiteral("loc_customers"), QStringLiteral("loc_perfomers")};

  // The users' list is a memory table, filled here directly instead of being loaded. It is where
  // the tests expect owner and last-writer names to come from.
  void addUser(int id, const QString &fio) {
    TMemTable &u = dta().MUsers;
    u.Append();
    u.FieldByName(QStringLiteral("ID")).SetAsInteger(id);
    u.FieldByName(QStringLiteral("FIO")).SetAsString(fio);
    u.Post();
  }

  // The view list is a parameter because the rights tests depend on it, while the edit list is
  // fixed. PRESSMARK holds quotes and a slash and DETAILS a line break, which the round trip must
  // keep.
  TLoc_ConstrObjects_Rec object(const QString &name, const QString &view) {
    TLoc_ConstrObjects_Rec r;
    dta().Loc_ConstrObjects_Rec_Clear(r);
    r.PARENT_ID = 4;
    r.TYP = 2;
    r.IMGINDEX = 3;
    r.USER_ID = 5;
    r.PERMISS_VIEW = view;
    r.PERMISS_EDIT = QStringLiteral("[5]");
    r.NAME = name;
    r.PRESSMARK = QStringLiteral("Ш-12/\"А\"");
    r.ADDR = QStringLiteral("г. Минск, ул. Ленина, 1");
    r.DETAILS = QStringLiteral("строка 1\nстрока 2");
    r.INFO = kTricky;
    return r;
  }

  // The performer, object and customer ids are left as Clear set them, and a test that needs a
  // link sets it afterwards. State 1 is an ordinary row and 2 is a deleted one.
  TLoc_Contracts_Rec contract(const QString &num, const QString &name, const QString &view,
                              int state = 1) {
    TLoc_Contracts_Rec r;
    dta().Loc_Contracts_Rec_Clear(r);
    r.TYP = 2;
    r.CONTRACT_STATUS = 3;
    r.PERMISS_VIEW = view;
    r.CONTRACT_NUM = num;
    r.CONTRACT_DATE = dateOf(2024, 3, 5);
    r.NAME = name;
    r.INFO = kTricky;
    r.DATE_BEGIN = dateOf(2024, 3, 10);
    r.DATE_END = dateOf(2024, 12, 31);
    r.STATE = state;
    return r;
  }

  // The head's position is given by id only, 901, which storeShared() puts into the directory. Its
  // text is left unset so that a test can see when the module fills it.
  TLoc_Customers_Rec customer(const QString &name, const QString &view, int state = 1) {
    TLoc_Customers_Rec r;
    dta().Loc_Customers_Rec_Clear(r);
    r.PERMISS_VIEW = view;
    r.NAME = name;
    r.S_NAME = name.left(4);
    r.REGION_ID = 11;
    r.VED_ID = 12;
    r.ADDRESS = kTricky;
    r.BANK_ACCOUNT = QStringLiteral("BY20 0000");
    r.BANK_DETAILS = QStringLiteral("ОАО \"Банк\"");
    r.RUK_DOLJN_ID = 901;
    r.RUK_FIO = QStringLiteral("Петров П.П.");
    r.RUK_FIO_R = QStringLiteral("Петрова П.П.");
    r.RUK_BASE_TEXT = QStringLiteral("Устава");
    r.PHONE = QStringLiteral("+375 17 000");
    r.EMAIL = QStringLiteral("a@b.by");
    r.WEBSITE = QStringLiteral("b.by");
    r.UNN = QStringLiteral("100000001");
    r.OKPO = QStringLiteral("12345");
    r.INFO = QStringLiteral("примечание");
    r.STATE = state;
    return r;
  }

  // The parent serves as the department id as well for a person, so passing a department's new id
  // links the two both ways.
  TLoc_Performers_Rec performer(int typ, const QString &fio, int parent = 0, int state = 1) {
    TLoc_Performers_Rec r;
    dta().Loc_Perfomers_Rec_Clear(r);
    r.TYP = typ;
    r.FIO = fio;
    r.PARENT_ID = parent;
    r.IMG_INDEX = typ;
    r.STATE = quint8(state);
    // Type 2 is a person and type 1 a department. A department keeps the cleared values here, and
    // performers() checks that these columns come out as Null in its list row. DOLJN_ETC_ID 902 is
    // the directory row whose name is looked up later.
    if (typ == 2) {
      r.DEPARTMENT_ID = parent;
      r.DEPARTMENT_TEXT = QStringLiteral("Отдел \"изысканий\"");
      r.GROUP_ID = 6;
      r.DOLJN_TEXT = QStringLiteral("Инженер");
      r.DOLJN_ID = 8;
      r.DOLJN_ETC_ID = 902;
      r.TARIF_IND = 1.25;
      r.TARIF_IND_ETS = 1.3;
    }
    r.CONTACTS = kTricky;
    // These stamps differ from the current user and today, so the test can tell that performers
    // keep what the caller gave, where objects are stamped anew.
    r.UPD_USER = 3;
    r.UPD_DATE = dateOf(2023, 12, 31);
    return r;
  }

  // The deciphered TEXT of a row.
  TJSON storedText(const QString &table, int id) {
    // The table name cannot be a bound parameter, so it goes into the text, while the id is bound.
    const QString text =
        f.Scalar(QStringLiteral("SELECT TEXT FROM `%1` WHERE ID = ?").arg(table), {id}).toString();
    TJSON obj;
    // Decoding takes the row's id along with its text. On failure an empty object is returned, so
    // a comparison of its fields then fails in the calling test.
    if (!dta().RowTextDecode(text, id, obj))
      return TJSON();
    return obj;
  }

  void storeShared() {
    // Directory 9 holds the positions of customers' heads and directory 14 those of the single
    // tariff scale. The ids must stay in step with customer() and performer().
    StoreReplicated(f, QStringLiteral("directory"),
                    {sharedRegisterRow(901, 9, QStringLiteral("Директор")),
                     sharedRegisterRow(902, 14, QStringLiteral("Инженер-проектировщик"))});
  }

private slots:
  // Creating the four registers once and only emptying them later means that rows left by one case
  // are removed at the start of the next, not at its end.
  void initTestCase() {
    f.Start(QStringLiteral("tst_Datamodule_Registers"));
    for (const QString &t : tables)
      f.CreateFromCatalogue(t);
  }
  void cleanupTestCase() { f.Stop(); }
  void init() {
    f.Enter();
    for (const QString &t : tables)
      QVERIFY(f.Exec(QStringLiteral("DELETE FROM `%1`").arg(t)));
    // The directory is made anew for each case, so shared names exist only in tests that call
    // storeShared().
    f.CreateFromCatalogue(QStringLiteral("directory"));
    // The calculations an object delete takes with it.
    f.CreateFromCatalogue(QStringLiteral("calculation_list"));
    // User 7 carries the name that later tests expect for rows written by the current user; user 3
    // is a second person with other rights.
    addUser(3, QStringLiteral("Сидоров С.С."));
    addUser(7, QStringLiteral("Иванов И.И."));
  }
  void cleanup() { f.Leave(); }

  // Every field, quotes, backslashes and Cyrillic included, reads back; the stamps are the
  // current user's and today's; a list stored as adjacent arrays reads as one.
  void objectRoundTrip() {
    PromptScript script;
    TLoc_ConstrObjects_Rec a = object(QStringLiteral("Жилой дом №1"), QStringLiteral("[1][2]"));
    // A false writer is set on purpose: the row must read back with the current user, since
    // objects are stamped by the module and not by the caller.
    a.UPD_USER = 99;
    QVERIFY(dta().Loc_ConstrObjects_Rec_Insert(a));
    // Insert writes the new id and sort number back into the record, and the update below depends
    // on that id. The first row of an emptied table gets 1 for both.
    QCOMPARE(a.ID, 1);
    QCOMPARE(a.SRT, 1);
    a.NAME = QStringLiteral("Жилой дом №2");
    a.SRT = 5;
    QVERIFY(dta().Loc_ConstrObjects_Rec_Update(a));

    TLoc_ConstrObjects_Rec b;
    QVERIFY(dta().Loc_ConstrObjects_Rec_Get(1, b));
    QCOMPARE(b.SRT, 5);
    QCOMPARE(b.PARENT_ID, 4);
    QCOMPARE(b.TYP, 2);
    QCOMPARE(b.IMGINDEX, qint16(3));
    QCOMPARE(b.USER_ID, 5);
    // The view list was written as "[1][2]" and comes back as "[1,2]". A test that compares rights
    // after a round trip has to use the joined form.
    QCOMPARE(b.PERMISS_VIEW, QStringLiteral("[1,2]"));
    QCOMPARE(b.PERMISS_EDIT, QStringLiteral("[5]"));
    QCOMPARE(b.NAME, QStringLiteral("Жилой дом №2"));
    QCOMPARE(b.PRESSMARK, a.PRESSMARK);
    QCOMPARE(b.ADDR, a.ADDR);
    QCOMPARE(b.DETAILS, a.DETAILS);
    QCOMPARE(b.INFO, kTricky);
    QCOMPARE(b.UPD_USER, f.userId);
    QCOMPARE(b.UPD_DATE, TextFormat::today());
    // Every value is a JSON string; dates as yyyy-mm-dd.
    const TJSON stored = storedText(QStringLiteral("loc_constr_objects"), 1);
    QCOMPARE(JsonToText(stored, QStringLiteral("TYP")), QStringLiteral("2"));
    QCOMPARE(JsonToText(stored, QStringLiteral("UPD_DATE")), DateToYMD(TextFormat::today()));

    TLoc_ConstrObjects_Rec none;
    // Two ways to ask for a missing id: Get returns false, while GetOrClear gives a cleared record
    // with ID 0 that already carries the current user as its writer.
    QVERIFY(!dta().Loc_ConstrObjects_Rec_Get(42, none));
    dta().Loc_ConstrObjects_Rec_GetOrClear(42, none);
    QCOMPARE(none.ID, 0);
    QCOMPARE(none.UPD_USER, f.userId);
    QVERIFY2(script.done(), qPrintable(script.report()));
  }

  // Objects are all listed, whoever asks; one that does not decode is listed by its columns and
  // reported once.
  void objectList() {
    // Neither view list holds both users. The list below is asked for by user 7, and the object
    // visible only to user 3 must still be in it.
    TLoc_ConstrObjects_Rec a = object(QStringLiteral("А"), QStringLiteral("[3]"));
    TLoc_ConstrObjects_Rec b = object(QStringLiteral("Б"), QStringLiteral("[7]"));
    QVERIFY(dta().Loc_ConstrObjects_Rec_Insert(a));
    QVERIFY(dta().Loc_ConstrObjects_Rec_Insert(b));
    StoreUndecodable(f, QStringLiteral("loc_constr_objects"), QStringLiteral("ID, SRT"), {9, 9});
    PromptScript script;
    script.expectButton(QStringLiteral("Ошибка распаковки Loc_ConstrObjects"), bOk);
    TMemTable &t = dta().M_ConstrObject;
    dta().Loc_ConstrObjects_List(7, t);
    QVERIFY2(script.done(), qPrintable(script.report()));
    // The damaged row keeps its place by SRT 9 and has an empty name, because the name is in the
    // text that did not decode. Its ID is a plain column and is still known.
    QCOMPARE(names(t, "NAME"), (QStringList{QStringLiteral("А"), QStringLiteral("Б"), QString()}));
    t.Last();
    QCOMPARE(t.FieldByName(QStringLiteral("ID")).AsInteger(), 9);
    // The names() walk and Last() have moved the table, so it is put back on the first object
    // before the row is turned into a record.
    t.First();
    TLoc_ConstrObjects_Rec back;
    dta().Loc_ConstrObjects_DataSet_ToRec(t, back);
    QCOMPARE(back.ID, a.ID);
    QCOMPARE(back.PERMISS_VIEW, QStringLiteral("[3]"));
    QCOMPARE(back.INFO, kTricky);
  }

  // A look-up by id with the rights of a user: the object for users in its view list and for
  // "no user", "-# нет прав #-" for another, nothing for an id that no row has.
  void checkedLookups_data() {
    QTest::addColumn<QString>("table");
    QTest::addColumn<int>("user");
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("result"); // objects only; the others keep what the record held
    // Each table gets the same four cases, so a difference between registers shows up under its
    // own row name. User 0 stands for no user and passes the rights check.
    for (const char *t : {"loc_constr_objects", "loc_contracts", "loc_customers"}) {
      const QString table = QLatin1String(t);
      QTest::addRow("%s viewer", t) << table << 3 << 1 << QStringLiteral("Видимый") << int(rOk);
      QTest::addRow("%s no user", t) << table << 0 << 1 << QStringLiteral("Видимый") << int(rOk);
      QTest::addRow("%s not in list", t)
          << table << 7 << 1 << QStringLiteral("-# нет прав #-") << int(rError);
      QTest::addRow("%s missing", t) << table << 3 << 42 << QString() << int(rNotFound);
    }
  }
  void checkedLookups() {
    QFETCH(QString, table);
    QFETCH(int, user);
    QFETCH(int, id);
    QFETCH(QString, name);
    QFETCH(int, result);
    const QString visible = QStringLiteral("Видимый");
    // Both a refusal and a missing row give ID -1; the name tells them apart, being the "no
    // rights" text in one case and empty in the other. The expected id 1 relies on numbering
    // starting over once init() has emptied the table.
    const int expectedId = name == visible ? 1 : -1;
    PromptScript script;
    if (table == QLatin1String("loc_constr_objects")) {
      TLoc_ConstrObjects_Rec r = object(visible, QStringLiteral("[3]"));
      QVERIFY(dta().Loc_ConstrObjects_Rec_Insert(r));
      TLoc_ConstrObjects_Rec got;
      // OpResult is set to rOk beforehand so that the test can see whether the look-up writes it:
      // objects must change it to rError or rNotFound on failure.
      got.OpResult = rOk;
      dta().Loc_ConstrObjects_Rec_GetChecked(user, id, got);
      QCOMPARE(got.ID, expectedId);
      QCOMPARE(got.NAME, name);
      if (result != int(rOk))
        QCOMPARE(int(got.OpResult), result);
    } else if (table == QLatin1String("loc_contracts")) {
      TLoc_Contracts_Rec r = contract(QStringLiteral("1"), visible, QStringLiteral("[3]"));
      QVERIFY(dta().Loc_Contracts_Rec_Insert(r));
      TLoc_Contracts_Rec got;
      got.OpResult = rOk;
      dta().Loc_Contracts_Rec_GetChecked(user, id, got);
      QCOMPARE(got.ID, expectedId);
      QCOMPARE(got.NAME, name);
      // Contracts leave OpResult as the caller had it, even when the row is refused or missing,
      // and customers do the same below. A caller of these two has to look at the ID, not at
      // OpResult.
      QCOMPARE(got.OpResult, rOk);
    } else {
      TLoc_Customers_Rec r = customer(visible, QStringLiteral("[3]"));
      QVERIFY(dta().Loc_Customers_Rec_Insert(r));
      TLoc_Customers_Rec got;
      got.OpResult = rOk;
      dta().Loc_Customers_Rec_GetChecked(user, id, got);
      QCOMPARE(got.ID, expectedId);
      QCOMPARE(got.NAME, name);
      QCOMPARE(got.OpResult, rOk);
    }
    QVERIFY2(script.done(), qPrintable(script.report()));
  }

  // A contract reads back whole, with its performer's name and its object's name (or that the
  // user may not see it) filled at once and the customer's left for later; its look-up text and
  // its display name.
  void contractRoundTrip() {
    PromptScript script;
    TLoc_Performers_Rec p = performer(2, QStringLiteral("Кузнецов К.К."), 0);
    QVERIFY(dta().Loc_Perfomers_Rec_Insert(p));
    // The object's view list names only user 3 while the contract's names 7, so the reader may see
    // the contract but not the object it points to.
    TLoc_ConstrObjects_Rec hidden = object(QStringLiteral("Скрытый"), QStringLiteral("[3]"));
    QVERIFY(dta().Loc_ConstrObjects_Rec_Insert(hidden));
    TLoc_Contracts_Rec a =
        contract(QStringLiteral("12"), QStringLiteral("Проект"), QStringLiteral("[7]"));
    a.CONTRACT_PERFORMER = p.ID;
    a.OBJECT_ID = hidden.ID;
    // No customer with id 5 exists in this test. That does no harm, because reading a contract
    // does not look the customer up and leaves the "not loaded" text in its place.
    a.CUSTOMER_ID = 5;
    QVERIFY(dta().Loc_Contracts_Rec_Insert(a));

    TLoc_Contracts_Rec b;
    QVERIFY(dta().Loc_Contracts_Rec_Get(a.ID, b));
    QCOMPARE(b.TYP, 2);
    QCOMPARE(b.CONTRACT_STATUS, qint16(3));
    // contract() sets no owner, yet the row comes back with the current user as its USER_ID.
    QCOMPARE(b.USER_ID, f.userId);
    QCOMPARE(b.PERMISS_VIEW, QStringLiteral("[7]"));
    QCOMPARE(b.CONTRACT_NUM, QStringLiteral("12"));
    QCOMPARE(b.CONTRACT_DATE, dateOf(2024, 3, 5));
    QCOMPARE(b.DATE_BEGIN, dateOf(2024, 3, 10));
    QCOMPARE(b.DATE_END, dateOf(2024, 12, 31));
    QCOMPARE(b.NAME, QStringLiteral("Проект"));
    QCOMPARE(b.INFO, kTricky);
    QCOMPARE(b.STATE, 1);
    QCOMPARE(b.UPD_USER, f.userId);
    QCOMPARE(b.CNT_PERFORMER_FIO, QStringLiteral("Кузнецов К.К."));
    QCOMPARE(b.OBJECT_NAME, QStringLiteral("-# нет прав #-"));
    QCOMPARE(b.CUSTOMER_NAME, QStringLiteral("- не загружено -"));

    TLoc_Contracts_Rec v;
    dta().Loc_Contracts_GetVal(a.ID, v);
    QCOMPARE(v.OpResult, rOk);
    QCOMPARE(v.TEXT, QStringLiteral("Договор №12 от 05.03.2024"));
    // The same record is used again after a success, so the missing id must wipe what the first
    // call left: ID becomes -1 and both texts become empty.
    dta().Loc_Contracts_GetVal(42, v);
    QCOMPARE(v.OpResult, rNotFound);
    QCOMPARE(v.ID, -1);
    QVERIFY(v.TEXT.isEmpty());
    QVERIFY(v.NAME.isEmpty());

    // Type 1 is a folder. Its display name is just its own name, while a contract of type 2 is
    // shown with number, date and name in brackets.
    TLoc_Contracts_Rec folder = contract(QString(), QStringLiteral("Папка 2024"), QString());
    folder.TYP = 1;
    QVERIFY(dta().Loc_Contracts_Rec_Insert(folder));
    TMemTable &t = dta().M_Contracts;
    // The list is asked for user 0, since the folder has an empty view list and would be left out
    // for a particular user.
    dta().Loc_Contracts_List(0, t);
    QCOMPARE(names(t, "View_Name"), (QStringList{QStringLiteral("№ 12 от 05.03.2024 [Проект]"),
                                                 QStringLiteral("Папка 2024")}));
    QVERIFY2(script.done(), qPrintable(script.report()));
  }

  // Deleted rows are never listed; a user sees only the rows whose view list holds him.
  void listFilters_data() {
    QTest::addColumn<QString>("table");
    QTest::addColumn<int>("user");
    QTest::addColumn<QStringList>("listed");
    // The deleted row appears in none of the expected lists, so the full list has three of the
    // four stored names, in the order they were stored.
    const QStringList all = {QStringLiteral("Для 7"), QStringLiteral("Для 3 и 7"),
                             QStringLiteral("Для 3")};
    for (const char *t : {"loc_contracts", "loc_customers"}) {
      QTest::addRow("%s everyone", t) << QString::fromLatin1(t) << 0 << all;
      QTest::addRow("%s user 7", t) << QString::fromLatin1(t) << 7 << QStringList{all[0], all[1]};
      QTest::addRow("%s user 3", t) << QString::fromLatin1(t) << 3 << QStringList{all[1], all[2]};
      QTest::addRow("%s nobody's", t) << QString::fromLatin1(t) << 9 << QStringList();
    }
  }
  void listFilters() {
    QFETCH(QString, table);
    QFETCH(int, user);
    QFETCH(QStringList, listed);
    // The deleted row has the widest view list, "[3,7]", so that if it is missing from a list the
    // cause is its state and not its rights.
    const QList<std::pair<QString, QString>> rows = {
        {QStringLiteral("Для 7"), QStringLiteral("[7]")},
        {QStringLiteral("Удалённый"), QStringLiteral("[3,7]")},
        {QStringLiteral("Для 3 и 7"), QStringLiteral("[3,7]")},
        {QStringLiteral("Для 3"), QStringLiteral("[3]")}};
    PromptScript script;
    for (const auto &[name, view] : rows) {
      const int state = name == QStringLiteral("Удалённый") ? 2 : 1;
      if (table == QLatin1String("loc_contracts")) {
        TLoc_Contracts_Rec r = contract(QStringLiteral("1"), name, view, state);
        QVERIFY(dta().Loc_Contracts_Rec_Insert(r));
      } else {
        TLoc_Customers_Rec r = customer(name, view, state);
        QVERIFY(dta().Loc_Customers_Rec_Insert(r));
      }
    }
    TMemTable &t = table == QLatin1String("loc_contracts") ? dta().M_Contracts : dta().M_Customers;
    // A list starts from an empty target.
    t.Append();
    // An old row is put into the target first; if the list were only added to, this name would
    // appear in the comparison, even for user 9, who sees nothing.
    t.FieldByName(QStringLiteral("NAME")).SetAsString(QStringLiteral("старое"));
    t.Post();
    if (table == QLatin1String("loc_contracts"))
      dta().Loc_Contracts_List(user, t);
    else
      dta().Loc_Customers_List(user, t);
    QCOMPARE(names(t, "NAME"), listed);
    QVERIFY2(script.done(), qPrintable(script.report()));
  }

  // A customer reads back whole; its head's position is named from shared directory 9 when its
  // row is read from the memory table, and the row is rewritten; the users' names are filled.
  void customerRoundTripAndHeadPosition() {
    storeShared();
    PromptScript script;
    TLoc_Customers_Rec a = customer(QStringLiteral("ОАО «Заказчик»"), QStringLiteral("[7]"));
    QVERIFY(dta().Loc_Customers_Rec_Insert(a));
    TLoc_Customers_Rec b;
    QVERIFY(dta().Loc_Customers_Rec_Get(a.ID, b));
    // The pairs are compared in one loop, and several hold quotes or backslashes. A failing pair
    // ends the test, since QCOMPARE returns from the function.
    for (auto [got, want] : QList<std::pair<QString, QString>>{{b.NAME, a.NAME},
                                                               {b.S_NAME, a.S_NAME},
                                                               {b.ADDRESS, kTricky},
                                                               {b.BANK_ACCOUNT, a.BANK_ACCOUNT},
                                                               {b.BANK_DETAILS, a.BANK_DETAILS},
                                                               {b.RUK_FIO, a.RUK_FIO},
                                                               {b.RUK_FIO_R, a.RUK_FIO_R},
                                                               {b.RUK_BASE_TEXT, a.RUK_BASE_TEXT},
                                                               {b.PHONE, a.PHONE},
                                                               {b.EMAIL, a.EMAIL},
                                                               {b.WEBSITE, a.WEBSITE},
                                                               {b.UNN, a.UNN},
                                                               {b.OKPO, a.OKPO},
                                                               {b.INFO, a.INFO},
                                                               {b.PERMISS_VIEW, a.PERMISS_VIEW}})
      QCOMPARE(got, want);
    QCOMPARE(b.REGION_ID, 11);
    QCOMPARE(b.VED_ID, 12);
    QCOMPARE(b.RUK_DOLJN_ID, 901);
    // The directory already holds row 901 at this point, so the empty text shows that Get does not
    // look the position up. That is left to the step from list row to record below.
    QVERIFY(b.RUK_DOLJN_TEXT.isEmpty());
    QCOMPARE(b.STATE, 1);
    QCOMPARE(b.UPD_DATE, TextFormat::today());

    TMemTable &t = dta().M_Customers;
    dta().Loc_Customers_List(0, t);
    QCOMPARE(t.RecordCount(), 1);
    TLoc_Customers_Rec c;
    // This call reads the current row but also writes to it: the names it finds go into the record
    // and back into the table, which is why both are checked. The next read of the row then has
    // the names at hand.
    dta().Loc_Customers_DataSet_ToRec(t, c);
    QCOMPARE(c.RUK_DOLJN_TEXT, QStringLiteral("Директор"));
    QCOMPARE(t.FieldByName(QStringLiteral("RUK_DOLJN_TEXT")).AsString(),
             QStringLiteral("Директор"));
    QCOMPARE(c.USER_FIO, QStringLiteral("Иванов И.И."));
    QCOMPARE(c.UPD_USER_FIO, QStringLiteral("Иванов И.И."));
    QCOMPARE(t.FieldByName(QStringLiteral("USER_FIO")).AsString(), QStringLiteral("Иванов И.И."));
    QVERIFY2(script.done(), qPrintable(script.report()));
  }

  // Names a contract list leaves for later are looked up when its row is read, and the row is
  // rewritten; the owner's and the last writer's names come from the users' list.
  void contractNamesLookedUpLater() {
    PromptScript script;
    // The customer and the object are both visible to user 7; with other rights the look-up would
    // give the "no rights" text seen in the round-trip test instead of the names.
    TLoc_Customers_Rec cu = customer(QStringLiteral("Заказчик"), QStringLiteral("[7]"));
    QVERIFY(dta().Loc_Customers_Rec_Insert(cu));
    TLoc_ConstrObjects_Rec ob = object(QStringLiteral("Объект"), QStringLiteral("[7]"));
    QVERIFY(dta().Loc_ConstrObjects_Rec_Insert(ob));
    TLoc_Contracts_Rec a =
        contract(QStringLiteral("7"), QStringLiteral("Дог"), QStringLiteral("[7]"));
    a.CUSTOMER_ID = cu.ID;
    a.OBJECT_ID = ob.ID;
    QVERIFY(dta().Loc_Contracts_Rec_Insert(a));
    TMemTable &t = dta().M_Contracts;
    dta().Loc_Contracts_List(7, t);
    // Right after listing, the customer still has the "not loaded" text. That text is the mark by
    // which the later step knows that a name must be fetched, so it must be spelled the same
    // wherever it is written or tested.
    QCOMPARE(t.FieldByName(QStringLiteral("CUSTOMER_NAME")).AsString(),
             QStringLiteral("- не загружено -"));
    // A performer that no row has reads empty, as the later look-up would give.
    QCOMPARE(t.FieldByName(QStringLiteral("CNT_PERFORMER_FIO")).AsString(), QString());
    // The object's name is set back to the mark by hand, so that its later look-up is exercised
    // too and not just the customer's.
    t.Edit();
    t.FieldByName(QStringLiteral("OBJECT_NAME")).SetAsString(QStringLiteral("- не загружено -"));
    t.Post();
    TLoc_Contracts_Rec b;
    // One call resolves both marks and writes the names back to the row. The users' names come
    // from the memory list filled in init().
    dta().Loc_Contracts_DataSet_ToRec(t, b);
    QCOMPARE(b.CUSTOMER_NAME, QStringLiteral("Заказчик"));
    QCOMPARE(b.OBJECT_NAME, QStringLiteral("Объект"));
    QCOMPARE(b.USER_FIO, QStringLiteral("Иванов И.И."));
    QCOMPARE(t.FieldByName(QStringLiteral("CUSTOMER_NAME")).AsString(), QStringLiteral("Заказчик"));
    QCOMPARE(t.FieldByName(QStringLiteral("OBJECT_NAME")).AsString(), QStringLiteral("Объект"));
    QVERIFY2(script.done(), qPrintable(script.report()));
  }

  // Departments and persons: the tariffs stored in their text forms and read back, the
  // position by the single tariff scale named from the shared directory, the department pairs,
  // a person's columns left alone by a department row, deleted rows left out; the viewer never
  // shows the deciphered text.
  void performers() {
    storeShared();
    PromptScript script;
    // The flag makes the helper collect what goes to the viewer as well. It must be created before
    // the first insert, since the check right after that insert looks at what was shown.
    TDebugLines shown(true);
    TLoc_Performers_Rec dep = performer(1, QStringLiteral("Отдел изысканий"));
    QVERIFY(dta().Loc_Perfomers_Rec_Insert(dep));
    QVERIFY(!shown.Viewer.join(u' ').contains(QStringLiteral("Отдел")));
    TLoc_Performers_Rec person = performer(2, QStringLiteral("Иванов \"Младший\""), dep.ID);
    QVERIFY(dta().Loc_Perfomers_Rec_Insert(person));
    TLoc_Performers_Rec gone = performer(1, QStringLiteral("Упразднённый"), 0, 2);
    QVERIFY(dta().Loc_Perfomers_Rec_Insert(gone));
    TLoc_Performers_Rec dep2 = performer(1, QStringLiteral("Отдел проектов"));
    QVERIFY(dta().Loc_Perfomers_Rec_Insert(dep2));
    // The text is built once more, directly, to check the viewer: it names the table but not the
    // person. The log must not hold the person's name either.
    dta().Loc_Perfomers_Rec_ToText(person, person.TEXT);
    QVERIFY(shown.Viewer.join(u' ').contains(QStringLiteral("loc_perfomers")));
    QVERIFY(!shown.Viewer.join(u' ').contains(QStringLiteral("Иванов")));
    QVERIFY(!f.LogText().contains(QStringLiteral("Иванов")));

    const TJSON stored = storedText(QStringLiteral("loc_perfomers"), person.ID);
    // Tariffs are stored with a decimal comma, 1.25 as "1,25", and must be read back as numbers
    // further down.
    QCOMPARE(JsonToText(stored, QStringLiteral("TARIF_IND")), QStringLiteral("1,25"));
    QCOMPARE(JsonToText(stored, QStringLiteral("TARIF_IND_ETS")), QStringLiteral("1,3"));
    // Performers keep the stamps the caller gave.
    QCOMPARE(JsonToText(stored, QStringLiteral("UPD_USER")), QStringLiteral("3"));
    QCOMPARE(JsonToText(stored, QStringLiteral("UPD_DATE")), QStringLiteral("2023-12-31"));

    TLoc_Performers_Rec v;
    dta().Loc_Perfomers_GetVal(person.ID, v);
    QCOMPARE(v.OpResult, rOk);
    QCOMPARE(v.FIO, person.FIO);
    QCOMPARE(v.TARIF_IND, 1.25);
    QCOMPARE(v.TARIF_IND_ETS, 1.3);
    QCOMPARE(v.DEPARTMENT_TEXT, person.DEPARTMENT_TEXT);
    QCOMPARE(v.CONTACTS, kTricky);
    // performer() sets only the id 902, so this name can only have come from the shared directory.
    QCOMPARE(v.DOLJN_ETC_TEXT, QStringLiteral("Инженер-проектировщик"));
    dta().Loc_Perfomers_GetVal(42, v);
    QCOMPARE(v.OpResult, rNotFound);
    QCOMPARE(v.ID, -1);
    QVERIFY(v.FIO.isEmpty());

    TMemTable &t = dta().M_locPerformers;
    // The department list starts with an old pair, which must be gone after the call. The new
    // pairs have the form name=id, and neither the person nor the deleted department is among
    // them.
    QStringList deps{QStringLiteral("старое=1")};
    dta().Loc_Perfomers_List(t, deps);
    QCOMPARE(deps, (QStringList{QStringLiteral("Отдел изысканий=%1").arg(dep.ID),
                                QStringLiteral("Отдел проектов=%1").arg(dep2.ID)}));
    QCOMPARE(names(t, "FIO"), (QStringList{dep.FIO, person.FIO, dep2.FIO}));
    // names() has left the table at its end. Row one is the department, with Null in the person's
    // columns, and row two is the person, whose DEPARTMENT_ID points to it.
    t.First();
    QVERIFY(t.FieldByName(QStringLiteral("TARIF_IND")).IsNull());
    QVERIFY(t.FieldByName(QStringLiteral("DEPARTMENT_ID")).IsNull());
    t.Next();
    QCOMPARE(t.FieldByName(QStringLiteral("TARIF_IND")).AsFloat(), 1.25);
    QCOMPARE(t.FieldByName(QStringLiteral("TARIF_IND_ETS")).AsFloat(), 1.3);
    QCOMPARE(t.FieldByName(QStringLiteral("DEPARTMENT_ID")).AsInteger(), dep.ID);
    QCOMPARE(t.FieldByName(QStringLiteral("STATE")).AsString(), QStringLiteral("1"));
    TLoc_Performers_Rec back;
    // The table still stands on the person after the Next() above, and it is this current row that
    // becomes the record.
    dta().Loc_Perfomers_DataSet_ToRec(t, back);
    QCOMPARE(back.ID, person.ID);
    QCOMPARE(back.DOLJN_ETC_TEXT, QStringLiteral("Инженер-проектировщик"));
    QCOMPARE(back.STATE, quint8(1));

    person.FIO = QStringLiteral("Иванов-Петров");
    // A sort number of 0 comes before those of the other rows, so after the update and a new
    // listing the person must move from second place to first.
    person.SRT = 0;
    QVERIFY(dta().Loc_Perfomers_Rec_Update(person));
    dta().Loc_Perfomers_List(t, deps);
    QCOMPARE(names(t, "FIO").first(), QStringLiteral("Иванов-Петров"));
    QVERIFY2(script.done(), qPrintable(script.report()));
  }

  // A decoding failure of a single look-up: rError even after an earlier success, one box
  // where the table has words for it (customers are silent and only logged).
  void getValUndecodable_data() {
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("box");
    // The box column holds a part of the expected message. Where it is empty, as for customers, no
    // box is expected and the log line is checked instead.
    QTest::newRow("contracts") << QStringLiteral("loc_contracts")
                               << QStringLiteral("Parse_Loc_Contracts_data");
    QTest::newRow("customers") << QStringLiteral("loc_customers") << QString();
    QTest::newRow("performers") << QStringLiteral("loc_perfomers")
                                << QStringLiteral("Ошибка раcшифровывания данных");
  }
  void getValUndecodable() {
    QFETCH(QString, table);
    QFETCH(QString, box);
    StoreUndecodable(f, table, QStringLiteral("ID, SRT"), {4, 4});
    PromptScript script;
    if (!box.isEmpty())
      script.expectButton(box, bOk);
    // This starts as rUndefine and each record as rOk, so the final rError can come neither from a
    // skipped branch nor from a value left over from an earlier look-up.
    TOperationResult result = rUndefine;
    if (table == QLatin1String("loc_contracts")) {
      TLoc_Contracts_Rec r;
      r.OpResult = rOk;
      dta().Loc_Contracts_GetVal(4, r);
      result = r.OpResult;
    } else if (table == QLatin1String("loc_customers")) {
      TLoc_Customers_Rec r;
      r.OpResult = rOk;
      dta().Loc_Customers_GetVal(4, r);
      result = r.OpResult;
      QVERIFY(f.LogText().contains(
          QStringLiteral("ERROR > Decode (ID = 4) [TDTA.Loc_Customers_GetVal]")));
    } else {
      TLoc_Performers_Rec r;
      r.OpResult = rOk;
      dta().Loc_Perfomers_GetVal(4, r);
      result = r.OpResult;
    }
    QCOMPARE(result, rError);
    QVERIFY2(script.done(), qPrintable(script.report()));
  }

  // An object goes with its calculations; when either delete fails, nothing changes.
  void deleteObject_data() {
    // Refusing each table in turn covers both orders of the two deletes: in one of the cases the
    // first delete has already run when the second fails, and it has to be undone.
    QTest::addColumn<QString>("refusing"); // the table whose delete a trigger refuses
    QTest::addColumn<bool>("deleted");
    QTest::newRow("both run") << QString() << true;
    QTest::newRow("object refused") << QStringLiteral("loc_constr_objects") << false;
    QTest::newRow("calculations refused") << QStringLiteral("calculation_list") << false;
  }
  void deleteObject() {
    QFETCH(QString, refusing);
    QFETCH(bool, deleted);
    TLoc_ConstrObjects_Rec a = object(QStringLiteral("Снос"), QStringLiteral("[7]"));
    TLoc_ConstrObjects_Rec b = object(QStringLiteral("Остаётся"), QStringLiteral("[7]"));
    QVERIFY(dta().Loc_ConstrObjects_Rec_Insert(a));
    QVERIFY(dta().Loc_ConstrObjects_Rec_Insert(b));
    // Two calculations belong to the object that is deleted and one to the object that stays, so a
    // delete that took too much or too little would change the counts below.
    QVERIFY(f.Exec(QStringLiteral("INSERT INTO calculation_list (ID, OBJECT_ID, TEXT) VALUES "
                                  "(1, ?, 'x'), (2, ?, 'y'), (3, ?, 'z')"),
                   {a.ID, a.ID, b.ID}));
    // A trigger stays in the database until it is dropped or its table is, so one left by an
    // earlier case that stopped halfway is removed before a new one is created.
    QVERIFY(f.Exec(QStringLiteral("DROP TRIGGER IF EXISTS registers_refuse")));
    PromptScript script;
    if (!refusing.isEmpty()) {
      // The trigger raises an SQL error for each row about to be deleted, which makes the delete
      // fail inside the server while the table and its rows are otherwise intact. The failed
      // statement shows one box.
      QVERIFY(f.Exec(QStringLiteral("CREATE TRIGGER registers_refuse BEFORE DELETE ON `%1` "
                                    "FOR EACH ROW SIGNAL SQLSTATE '45000' "
                                    "SET MESSAGE_TEXT = 'refused'")
                         .arg(refusing)));
      script.expectButton(QStringLiteral("Ошибка выполнения запроса"), bOk);
    }
    QCOMPARE(dta().Loc_ConstrObjects_Rec_Delete(a), deleted);
    // The trigger goes before the remaining checks, because a failed check returns from the test
    // at once and init() of the next case has to delete from loc_constr_objects.
    QVERIFY(f.Exec(QStringLiteral("DROP TRIGGER IF EXISTS registers_refuse")));
    QVERIFY2(script.done(), qPrintable(script.report()));
    // After success one object and one calculation are left; after a refusal on either table the
    // original two and three are still there.
    QCOMPARE(f.Scalar(QStringLiteral("SELECT COUNT(*) FROM loc_constr_objects")).toInt(),
             deleted ? 1 : 2);
    QCOMPARE(f.Scalar(QStringLiteral("SELECT COUNT(*) FROM calculation_list")).toInt(),
             deleted ? 1 : 3);
    // The other object's calculation must survive in each of the three cases, which also shows
    // that the one left after a successful delete is the right one.
    QCOMPARE(f.Scalar(QStringLiteral("SELECT COUNT(*) FROM calculation_list WHERE OBJECT_ID = ?"),
                      {b.ID})
                 .toInt(),
             1);
  }
};

// As the Q_OBJECT class is declared in this source file, the moc include that follows is needed
// for the test to link.
TESVAR_TEST_GUILESS_MAIN(tst_Datamodule_Registers)
#include "tst_Datamodule_Registers.moc"
