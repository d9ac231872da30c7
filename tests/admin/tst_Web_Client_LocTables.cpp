// labels: db net
// The local table catalogue against our web API server and the table states against the private
// MariaDB: the catalogue as the client lists it, the creation statement, column list and status
// of one table, the state rows written and read back under the active identity, the current row
// of a catalogue or state table, and a statement that fails.

#include "TestDb.h"
#include "TestFixtures.h"
#include "WebApiTestSupport.h"

#include "PromptScript.h"

#include "TesvarUtil.h"
#include "UApp_Options.h"
#include "UCiphers.h"
#include "UJsonReaders.h"
#include "ULocTables.h"

#include <QSqlError>
#include <QSqlQuery>

using namespace WebApiTest;

namespace {

// The catalogue, the creation statement and the column list share this one text, so a box that
// matches it does not tell which of the three failed; only the status of one table has a text of
// its own.
const QString kListError = QStringLiteral("Ошибка получения списка локальных таблиц");
const QString kStatusError = QStringLiteral("Ошибка получения параметров таблицы локальной БД");
// Both ids must agree with the server's catalogue: the creation statement of table 1 has to be
// that of loc_tables_state, and table 10 has to be measure.
const int kStateTabId = 1;
const int kMeasureTabId = 10;

// Call this before the action under test, since the script must already hold the answer when the
// box opens. The prompts.done() check after the action then covers it.
void expectErrorBox(PromptScript &prompts, const QString &text) {
  prompts.expect(TPromptKind::Message, text, TPromptAnswer{true, bOk, {}});
}

// A catalogue entry as the server's data folder holds one; empty values are left out.
TJSON entry(const QString &id, const QString &name, const QString &type, const QString &dateUpd) {
  // The one id fills both ID and TAB_ID, and the type goes in as unchecked text, so a caller can
  // build rows whose type is empty, not a number or out of range.
  TJSON e = TJSON::object();
  Json::SetPair(e, QStringLiteral("ID"), id);
  Json::SetPair(e, QStringLiteral("TAB_ID"), id);
  Json::SetPair(e, QStringLiteral("Table_Name"), name);
  Json::SetPair(e, QStringLiteral("Table_Type"), type);
  Json::SetPair(e, QStringLiteral("Table_Ver"), QStringLiteral("4"));
  Json::SetPair(e, QStringLiteral("Struct_Ver"), QStringLiteral("1"));
  Json::SetPair(e, QStringLiteral("Upd_Rec"), QString());
  // An empty date drops the key itself instead of writing an empty value. The "no_date" entry of
  // catalogueTypesAndDates depends on this to reach the 1900-01-01 fallback.
  if (!dateUpd.isEmpty())
    Json::SetPair(e, QStringLiteral("Date_Upd"), dateUpd);
  Json::SetPair(e, QStringLiteral("Create_SQL"), QString());
  e["Columns_List"] = TJSON::array();
  e["Enciphered"] = TJSON::array();
  e["Base64"] = TJSON::array();
  return e;
}

// The state JSON of a registered table, in the order the client writes it.
QString stateJson(const QString &table, int tableVer, const QString &loadRec) {
  TJSON j = TJSON::object();
  Json::SetPair(j, QStringLiteral("TABLE_NAME"), table);
  Json::SetPair(j, QStringLiteral("TABLE_TYPE"), QStringLiteral("2"));
  Json::SetPair(j, QStringLiteral("TABLE_VER"), QString::number(tableVer));
  Json::SetPair(j, QStringLiteral("STRUCT_VER"), QStringLiteral("1"));
  Json::SetPair(j, QStringLiteral("REC_COUNT"), QStringLiteral("13"));
  // The test is isNull, not isEmpty: a default QString() leaves LOAD_REC out of the text, while
  // "0" writes it. A row without the key is read back with Load_Rec -1, not 0.
  if (!loadRec.isNull())
    Json::SetPair(j, QStringLiteral("LOAD_REC"), loadRec);
  Json::SetPair(j, QStringLiteral("UPD_REC"), QString());
  Json::SetPair(j, QStringLiteral("DATE_UPD"), QStringLiteral("2024-01-05"));
  Json::SetPair(j, QStringLiteral("DATE_REL"), QStringLiteral("2024-03-11"));
  Json::SetPair(j, QStringLiteral("TABLE_STATE"), QStringLiteral("1"));
  return Json::Dump(j);
}

} // namespace

// Drives one client against the test server and, for the state rows and statements, a scratch
// database. Both are opened once for the whole run, but only the server and the client's defaults
// are put back before each test; tables left in the database stay, so a test that needs
// loc_tables_state in a known form drops it first. A test sets up its PromptScript before calling
// the client and afterwards checks it together with the result and, where it matters, the server's
// requests, the stored row or the log.
class tst_Web_Client_LocTables : public QObject {
  Q_OBJECT

  TClientSetup s;
  // The queries in the tests run on this connection while the client writes by its own means, and
  // the checks work only because both reach the same database.
  TScratchDb m_scratch;

  TWebCLD &web() { return *s.client; }
  const PClientIdentity &L() { return s.Identity(); }
  // GetLocTable_CreateSQL and GetLocTable_FieldList hand back text that is still enciphered; this
  // is the key that opens it, derived from the identity's KEY_IDENT and the current day.
  QString dayKey() { return web().Get_RC4KEY(L().KEY_IDENT); }

  // The catalogue's rows by table name.
  QMap<QString, TLocTable> catalogue() {
    // Walks the client's own dataset, so its cursor is left at the end. Rows are keyed by name:
    // two rows of one name would collapse into the later one, and the keys come out sorted by
    // name, not in catalogue order.
    QMap<QString, TLocTable> out;
    for (web().LocTables->First(); !web().LocTables->Eof(); web().LocTables->Next()) {
      const TLocTable t = web().Loc_Tables_Get(*web().LocTables);
      out.insert(t.Table_Name, t);
    }
    return out;
  }

  // The requests of one action the server received since the last reset.
  QList<TJSON> requestsOf(const QString &action) {
    // A request without an "action" member counts as having an empty one, so it is skipped for a
    // real action name and does not stop the search.
    QList<TJSON> out;
    for (const TJSON &r : s.control->Requests())
      if (Json::MemberText(r, QStringLiteral("action")).value_or(QString()) == action)
        out << r;
    return out;
  }

  // The id is used three times: as TAB_ID, as SRT and as an input of RowEncrypt. Reading the text
  // back therefore takes the same identity and the same id, as the RowDecrypt call in
  // stateRowsRoundTrip shows.
  void insertStateRow(int tabId, const QString &json, const QString &keyIdent) {
    QSqlQuery q(m_scratch.db);
    QVERIFY(q.prepare(QStringLiteral("INSERT INTO loc_tables_state (TAB_ID, SRT, TEXT) VALUES "
                                     "(?, ?, ?)")));
    q.addBindValue(tabId);
    q.addBindValue(tabId);
    q.addBindValue(RowEncrypt(json, keyIdent, tabId));
    QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
  }

private slots:
  void initTestCase() {
    s.Init();
    // Comes after the setup because the scratch database is given the setup's log.
    m_scratch.Init(QStringLiteral("loctables"), TScratchDb::WithOptions, s.log.get());
  }
  void cleanupTestCase() {
    // Reverse order of initTestCase: the database was handed the setup's log, so it goes first.
    m_scratch.Cleanup();
    s.Cleanup();
  }
  void init() {
    // Tests post their own loc_tables list, set faults and count requests; without this reset
    // those would carry over into the next test.
    QVERIFY(s.control->Reset());
    s.Defaults();
  }
  void cleanup() { s.control->Clear(); }

  // ---- the catalogue ----

  void catalogueOfTheServer() {
    PromptScript prompts;
    QVERIFY(web().GetLocTableList(L(), false));
    QVERIFY2(prompts.done(), qPrintable(prompts.report()));
    const QMap<QString, TLocTable> rows = catalogue();
    // Every local and replicated table, and nothing of the server's own (type 3).
    QCOMPARE(rows.size(), LocTables::KnownTables().size());
    // The row count already equals the number of known tables, so finding each known name also
    // proves that there is no extra row.
    for (const QString &name : LocTables::KnownTables())
      QVERIFY2(rows.contains(name), qPrintable(name));
    const TLocTable measure = rows.value(QStringLiteral("measure"));
    QCOMPARE(measure.Tab_ID, kMeasureTabId);
    QCOMPARE(measure.Table_Type, 2);
    QCOMPARE(measure.Table_Ver, 3);
    QCOMPARE(measure.Struct_Ver, 2);
    // The expected count is taken from the server's ref_measure data, so adding a unit to that
    // data does not break the test.
    QCOMPARE(measure.Rec_Count, int(s.control->State(QStringLiteral("ref_measure")).size()));
    QCOMPARE(measure.Date_Upd, TestFixtures::dateOf(2024, 3, 11));
    QCOMPARE(measure.Date_Rel, TestFixtures::dateOf(2024, 3, 11));
    // A catalogue row gives 0 for both fields, unlike a state row without LOAD_REC, which gives
    // -1.
    QCOMPARE(measure.Load_Rec, 0);
    QCOMPARE(measure.Table_State, 0);
    QCOMPARE(rows.value(QStringLiteral("loc_tables_state")).Table_Type, 1);
    QCOMPARE(rows.value(QStringLiteral("zarn_text")).Upd_Rec, QStringLiteral("NotDownload"));
    // Form B: the request went enciphered with the day key.
    const QList<TJSON> sent = requestsOf(QStringLiteral("view_loc_tables_struct"));
    QCOMPARE(sent.size(), 1);
    QCOMPARE(Json::MemberText(sent.front(), QStringLiteral("key")).value_or(QString()),
             QStringLiteral("day"));
  }

  void catalogueTypesAndDates() {
    // Six entries go in and four rows come out. Types 3 and 12 are left out, while an empty type
    // and "x" are kept as type 0, so a type that cannot be read does not hide a table.
    TJSON list = TJSON::array();
    list.push_back(entry(QStringLiteral("1"), QStringLiteral("local_one"), QStringLiteral("1"),
                         QStringLiteral("2023-05-06")));
    list.push_back(entry(QStringLiteral("2"), QStringLiteral("server_own"), QStringLiteral("3"),
                         QStringLiteral("2023-05-06")));
    list.push_back(entry(QStringLiteral("3"), QStringLiteral("type_empty"), QString(),
                         QStringLiteral("2023-05-06")));
    list.push_back(entry(QStringLiteral("4"), QStringLiteral("type_text"), QStringLiteral("x"),
                         QStringLiteral("2023-05-06")));
    list.push_back(entry(QStringLiteral("5"), QStringLiteral("type_big"), QStringLiteral("12"),
                         QStringLiteral("2023-05-06")));
    list.push_back(
        entry(QStringLiteral("6"), QStringLiteral("no_date"), QStringLiteral("2"), QString()));
    // The posted array replaces the server's whole list, so the rows checked below can come only
    // from these six entries.
    QVERIFY(s.control->Request("POST", QStringLiteral("state/loc_tables"), list).is_object());
    QVERIFY(web().GetLocTableList(L(), false));
    const QMap<QString, TLocTable> rows = catalogue();
    // Sorted by name because catalogue() returns a QMap; by id the order would be 1, 6, 3, 4.
    QCOMPARE(rows.keys(), (QStringList{QStringLiteral("local_one"), QStringLiteral("no_date"),
                                       QStringLiteral("type_empty"), QStringLiteral("type_text")}));
    QCOMPARE(rows.value(QStringLiteral("type_empty")).Table_Type, 0);
    QCOMPARE(rows.value(QStringLiteral("type_text")).Table_Type, 0);
    QCOMPARE(rows.value(QStringLiteral("local_one")).Date_Upd, TestFixtures::dateOf(2023, 5, 6));
    // A missing date is read as 1900-01-01, not as zero. None of these entries has a Date_Rel, so
    // the same fallback shows there.
    QCOMPARE(rows.value(QStringLiteral("no_date")).Date_Upd, TestFixtures::dateOf(1900, 1, 1));
    QCOMPARE(rows.value(QStringLiteral("no_date")).Date_Rel, TestFixtures::dateOf(1900, 1, 1));
  }

  void emptyCatalogue() {
    QVERIFY(web().GetLocTableList(L(), false));
    // The list must hold rows first; otherwise the final 0 would not show that an empty answer
    // removes the old ones.
    QVERIFY(web().LocTables->RecordCount() > 0);
    QVERIFY(
        s.control->Request("POST", QStringLiteral("state/loc_tables"), TJSON::array()).is_object());
    QVERIFY(web().GetLocTableList(L(), false));
    QCOMPARE(web().LocTables->RecordCount(), 0);
  }

  // An answer other than "200" shows the routine's box and keeps the catalogue it had.
  void catalogueErrorKeepsTheList() {
    QVERIFY(web().GetLocTableList(L(), false));
    const int before = web().LocTables->RecordCount();
    // The fault is set only after a good load, so there is a list that the failed call could lose.
    QVERIFY(s.control->Fault(QStringLiteral("view_loc_tables_struct"), QStringLiteral("result"),
                             QStringLiteral("404"), QStringLiteral("Нет данных")));
    PromptScript prompts;
    expectErrorBox(prompts, kListError);
    QVERIFY(!web().GetLocTableList(L(), false));
    QVERIFY2(prompts.done(), qPrintable(prompts.report()));
    QCOMPARE(web().LocTables->RecordCount(), before);
  }

  // ---- one table ----

  void createStatementAndColumns() {
    PromptScript prompts;
    QString sql;
    QVERIFY(RC4DecryptTextRC(web().GetLocTable_CreateSQL(L(), false, kMeasureTabId), dayKey(),
                             sql) == rOk);
    QVERIFY2(sql.startsWith(QStringLiteral("CREATE TABLE `measure`")), qPrintable(sql));
    QString columns;
    QVERIFY(RC4DecryptTextRC(web().GetLocTable_FieldList(L(), false, kMeasureTabId), dayKey(),
                             columns) == rOk);
    TJSON list;
    QCOMPARE(Json::ParseArray(columns, list), Json::ParseResult::Ok);
    // Each element pairs a column name with the ALTER TABLE statement that adds it; measure has a
    // single one.
    QCOMPARE(int(list.size()), 1);
    QCOMPARE(JsonToText(list.front(), QStringLiteral("COL_NAME")), QStringLiteral("CODE_OKEI"));
    QVERIFY(JsonToText(list.front(), QStringLiteral("SQL"))
                .startsWith(QStringLiteral("ALTER TABLE `measure` ADD")));
    QVERIFY2(prompts.done(), qPrintable(prompts.report()));
    // The table's id went as text in the request.
    const QList<TJSON> sent = requestsOf(QStringLiteral("view_loc_table_fields_list"));
    QCOMPARE(sent.size(), 1);
    const TJSON *request = Json::Member(sent.front(), QStringLiteral("request"));
    QVERIFY(request);
    QCOMPARE(JsonToText(*request, QStringLiteral("TAB_ID")), QStringLiteral("10"));
  }

  void status() {
    const TLocTable t = web().GetLocTable_Status(L(), false, kMeasureTabId);
    // A positive ID marks a row that was found; on failure the method returns ID -1, as
    // unknownTable checks.
    QVERIFY(t.ID > 0);
    QCOMPARE(t.Table_Name, QStringLiteral("measure"));
    QCOMPARE(t.Table_Ver, 3);
    QCOMPARE(t.Struct_Ver, 2);
    QCOMPARE(t.Rec_Count, int(s.control->State(QStringLiteral("ref_measure")).size()));
  }

  void unknownTable_data() {
    QTest::addColumn<QString>("which");
    QTest::addColumn<QString>("box");
    QTest::newRow("creation statement") << "create" << kListError;
    QTest::newRow("column list") << "columns" << kListError;
    QTest::newRow("status") << "status" << kStatusError;
  }
  void unknownTable() {
    QFETCH(QString, which);
    QFETCH(QString, box);
    PromptScript prompts;
    expectErrorBox(prompts, box);
    // No table has this id. The methods signal the failure differently: the two that return text
    // give an empty string, the status gives a record with ID -1.
    const int unknown = 999;
    if (which == QLatin1String("create"))
      QCOMPARE(web().GetLocTable_CreateSQL(L(), false, unknown), QString());
    else if (which == QLatin1String("columns"))
      QCOMPARE(web().GetLocTable_FieldList(L(), false, unknown), QString());
    else
      QCOMPARE(web().GetLocTable_Status(L(), false, unknown).ID, -1);
    QVERIFY2(prompts.done(), qPrintable(prompts.report()));
  }

  // ---- the state rows ----

  void stateRowsRoundTrip() {
    // Building the table from the server's own statement also checks that MariaDB accepts it and
    // that it has the columns insertStateRow fills.
    QString sql;
    QVERIFY(RC4DecryptTextRC(web().GetLocTable_CreateSQL(L(), false, kStateTabId), dayKey(), sql) ==
            rOk);
    QSqlQuery q(m_scratch.db);
    // A table left by the setup or by another test would make the CREATE fail or bring in foreign
    // rows.
    QVERIFY(q.exec(QStringLiteral("DROP TABLE IF EXISTS loc_tables_state")));
    QVERIFY2(q.exec(sql), qPrintable(q.lastError().text()));
    // Starts with TABLE_VER 2 and LOAD_REC "0"; the update below must turn them into 3 and 13, so
    // an unchanged row would be noticed.
    insertStateRow(10, stateJson(QStringLiteral("measure"), 2, QStringLiteral("0")), L().KEY_IDENT);
    // Registered by another identity: its text does not open with ours.
    insertStateRow(11, stateJson(QStringLiteral("ni"), 2, QStringLiteral("9")),
                   QString::fromLatin1(QByteArray(16, 'k').toBase64()));
    insertStateRow(14, stateJson(QStringLiteral("correction_factors"), 6, QString()),
                   L().KEY_IDENT);

    TLocTable lt;
    lt.Tab_ID = 10;
    lt.Table_Name = QStringLiteral("measure");
    lt.Table_Type = 2;
    lt.Table_Ver = 3;
    lt.Struct_Ver = 2;
    lt.Rec_Count = 13;
    lt.Load_Rec = 13;
    lt.Upd_Rec = QStringLiteral("ForceDownload");
    lt.Date_Rel = TestFixtures::dateOf(2024, 3, 11);
    lt.Date_Upd = TestFixtures::dateOf(2001, 1, 1); // not what is written
    lt.Table_State = 5;
    // Row 10 already exists, so this must overwrite it. A second row for the same table would show
    // up in the record count checked after loading.
    QVERIFY(web().Update_Loc_Tables_State(lt));

    // The stored text, in the order the other readers expect, under the row's id.
    QVERIFY(q.exec(QStringLiteral("SELECT TEXT FROM loc_tables_state WHERE TAB_ID = 10")));
    QVERIFY(q.next());
    // The update stamps DATE_UPD with the current day and ignores lt.Date_Upd, so 2001-01-01 must
    // not appear in the stored text.
    const QString today = DateToYMD(TextFormat::today());
    const QString expected =
        QStringLiteral(R"({"TABLE_NAME":"measure","TABLE_TYPE":"2","TABLE_VER":"3",)"
                       R"("STRUCT_VER":"2","REC_COUNT":"13","LOAD_REC":"13",)"
                       R"("UPD_REC":"ForceDownload","DATE_UPD":"%1","DATE_REL":"2024-03-11",)"
                       R"("TABLE_STATE":"5"})")
            .arg(today);
    QCOMPARE(RowDecrypt(q.value(0).toString(), L().KEY_IDENT, 10), expected);

    TMemTable states;
    // Gives the table its columns; it has to run before Load_Loc_Tables_State fills the rows.
    LocTables::MakeStateLayout(states);
    // Emptied so that the line counted at the end can come only from this load.
    s.log->LOG.clear();
    web().Load_Loc_Tables_State(states);
    // Three rows are stored and row 11 does not open with this identity, which leaves 10 and 14.
    // The cursor must be back on the first of them.
    QCOMPARE(states.RecordCount(), 2);
    QCOMPARE(states.RecNo(), 1);
    TLocTable read = web().Loc_Tables_Get(states);
    QCOMPARE(read.Tab_ID, 10);
    QCOMPARE(read.Table_Name, QStringLiteral("measure"));
    QCOMPARE(read.Table_Ver, 3);
    QCOMPARE(read.Struct_Ver, 2);
    QCOMPARE(read.Rec_Count, 13);
    QCOMPARE(read.Load_Rec, 13);
    QCOMPARE(read.Table_State, 5);
    QCOMPARE(read.Upd_Rec, QStringLiteral("ForceDownload"));
    QCOMPARE(read.Date_Upd, TextFormat::today());
    QCOMPARE(read.Date_Rel, TestFixtures::dateOf(2024, 3, 11));
    // The decrypted text is kept whole beside the separate fields.
    QCOMPARE(states.FieldByName(QStringLiteral("JSON_Value")).AsString(), expected);
    states.Next();
    read = web().Loc_Tables_Get(states);
    QCOMPARE(read.Tab_ID, 14);
    QCOMPARE(read.Load_Rec, -1);
    // One line for the rows that did not open, not one per row.
    QCOMPARE(s.LogText().count(QStringLiteral("не расшифровано строк: 1")), 1);
  }

  void stateUpdateFails() {
    QSqlQuery q(m_scratch.db);
    // Without the table the write has to fail. It stays dropped afterwards, which is harmless to
    // stateRowsRoundTrip because that test creates its own.
    QVERIFY(q.exec(QStringLiteral("DROP TABLE IF EXISTS loc_tables_state")));
    TLocTable lt;
    lt.Tab_ID = 10;
    lt.Table_Name = QStringLiteral("measure");
    PromptScript prompts; // nothing is shown: the caller reports
    QVERIFY(!web().Update_Loc_Tables_State(lt));
    QVERIFY2(prompts.done(), qPrintable(prompts.report()));
  }

  // A caller's table without the optional columns: those fields stay as they were.
  void currentRowWithoutOptionalColumns() {
    // LOAD_REC, DATE_REL and TABLE_STATE have no column here. Loc_Tables_Get must cope with that
    // and leave the record's initial zeros in place.
    TMemTable t;
    t.AddField(QStringLiteral("ID"), TFieldType::Integer);
    t.AddField(QStringLiteral("TAB_ID"), TFieldType::Integer);
    t.AddField(QStringLiteral("TABLE_NAME"), TFieldType::String, 64);
    t.AddField(QStringLiteral("TABLE_TYPE"), TFieldType::Integer);
    t.AddField(QStringLiteral("TABLE_VER"), TFieldType::Integer);
    // A text column, although Struct_Ver is a number: the stored "1" must be read as 1.
    t.AddField(QStringLiteral("STRUCT_VER"), TFieldType::String, 20);
    t.AddField(QStringLiteral("REC_COUNT"), TFieldType::Integer);
    t.AddField(QStringLiteral("UPD_REC"), TFieldType::Memo);
    t.AddField(QStringLiteral("DATE_UPD"), TFieldType::Date);
    t.Open();
    t.Append();
    t.FieldByName(QStringLiteral("ID")).SetValue(7);
    t.FieldByName(QStringLiteral("TAB_ID")).SetValue(25);
    t.FieldByName(QStringLiteral("TABLE_NAME")).SetValue(QStringLiteral("directory"));
    t.FieldByName(QStringLiteral("TABLE_TYPE")).SetValue(2);
    t.FieldByName(QStringLiteral("TABLE_VER")).SetValue(9);
    t.FieldByName(QStringLiteral("STRUCT_VER")).SetValue(QStringLiteral("1"));
    t.FieldByName(QStringLiteral("REC_COUNT")).SetValue(25);
    t.FieldByName(QStringLiteral("DATE_UPD")).SetAsDateTime(TestFixtures::dateOf(2024, 5, 20));
    t.Post();
    const TLocTable r = web().Loc_Tables_Get(t);
    QCOMPARE(r.ID, 7);
    QCOMPARE(r.Tab_ID, 25);
    QCOMPARE(r.Table_Name, QStringLiteral("directory"));
    QCOMPARE(r.Table_Ver, 9);
    QCOMPARE(r.Struct_Ver, 1);
    QCOMPARE(r.Rec_Count, 25);
    QCOMPARE(r.Date_Upd, TestFixtures::dateOf(2024, 5, 20));
    QCOMPARE(r.Date_Rel, TDate(0));
    QCOMPARE(r.Load_Rec, 0);
    QCOMPARE(r.Table_State, 0);
  }

  // ---- statements ----

  void statementFailureIsLoggedAndShown() {
    // The statement is well formed and has two values for its two placeholders, so the missing
    // table is what makes it fail.
    TSqlBatch sql;
    sql.Lines << QStringLiteral("INSERT INTO no_such_table (ID, TEXT)") << QStringLiteral("VALUES")
              << QStringLiteral("(?, ?)");
    sql.Values << 1 << QStringLiteral("secret row text");
    PromptScript prompts;
    expectErrorBox(prompts, QStringLiteral("Ошибка записи в локальную базу данных"));
    QVERIFY(!web().Exec_SQL(sql));
    QVERIFY2(prompts.done(), qPrintable(prompts.report()));
    const QString log = s.LogText();
    QVERIFY(log.contains(QStringLiteral("Ошибка записи в базу:")));
    QVERIFY(log.contains(sql.Text()));
    // The values are bound, never part of what is logged.
    QVERIFY(!log.contains(QStringLiteral("secret row text")));
  }

  void statementRuns() {
    QSqlQuery q(m_scratch.db);
    QVERIFY(q.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS exec_probe (ID INT PRIMARY KEY, "
                                  "TEXT LONGTEXT) ENGINE=InnoDB")));
    TSqlBatch sql;
    sql.Lines << QStringLiteral("INSERT INTO exec_probe (ID, TEXT)") << QStringLiteral("VALUES")
              << QStringLiteral("(?, ?),") << QStringLiteral("(?, ?)");
    // Four values for two rows, matched to the placeholders in order: 1 with the quoted text, then
    // 2 with "b". The double quotes would show up changed if the text were pasted into the
    // statement instead of bound.
    sql.Values << 1 << QStringLiteral("a \"quoted\" text") << 2 << QStringLiteral("b");
    PromptScript prompts;
    QVERIFY(web().Exec_SQL(sql));
    QVERIFY2(prompts.done(), qPrintable(prompts.report()));
    QVERIFY(q.exec(QStringLiteral("SELECT TEXT FROM exec_probe ORDER BY ID")));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), QStringLiteral("a \"quoted\" text"));
    QVERIFY(q.next());
  }
};

TESVAR_TEST_MAIN(tst_Web_Client_LocTables)
#include "tst_Web_Client_LocTables.moc"
