// labels: db net
// The norms-collection store against a scratch MariaDB database: pages of objects, norms and
// texts as our server sends them (form E, each element and its names enciphered with the server
// day key) built into one bound INSERT and stored; the rows read back by date into the
// reference layouts; broken elements failing their page without a trace of their content.
#include "Etalon_Tabels.h"
#include "JsonFacade.h"
#include "MemTable.h"
#include "PromptScript.h"
#include "ScratchDbCase.h"
#include "TestIdentity.h"
#include "TesvarUtil.h"
#include "UCiphers.h"
#include "UClientIdentity.h"
#include "ULocDB.h"
#include "ULogStrings.h"
#include "WebApiTestSupport.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

#include <memory>

namespace {

// The key the rows are enciphered under at rest. init() gives it to the identity the store uses,
// and unitRow() writes with it directly, so rows made by either path decipher together. A test
// that reads a row past the store passes the same key.
const QString kLocKeyIdent = QStringLiteral("VnFfdTNMYXdBZ0p2ayMjSw==");

// Turns a calendar date into the serial number the store's date arguments take. The conversion's
// result is not checked, so callers pass real dates.
TDate day(int y, int m, int d) {
  TDate serial = 0;
  TextFormat::fromQDate(QDate(y, m, d), &serial);
  return serial;
}

// Builds a flat JSON object in which the values are strings, numbers and dates included, because
// the elements below carry them as text. Keys are read as Latin-1, so they must stay plain ASCII.
TJSON record(std::initializer_list<std::pair<const char *, QString>> pairs) {
  TJSON r = TJSON::object();
  for (const auto &[k, v] : pairs)
    Json::SetPair(r, QString::fromLatin1(k), v);
  return r;
}

// An object as our server holds it (the names in clear): the caller enciphers.
struct TObj {
  // Filled by position, so the order of these fields matters: in {4, 104, 5, 1, 1, 1, 2, 20000, 9,
  // 4, ...} the 9 is the state and the last 4 is pl. Swapping two fields would still compile and
  // quietly change the test objects.
  int id, objId, sb, chapt, part, tab, object, typ, state, pl;
  QString name;
  // These trailing fields have defaults, so most entries stop at the name. An entry that needs
  // other dates must also spell out both indicator and measure, as the expired object in
  // storeFilterObjects() does.
  int natIndic = 1, measure = 1;
  QString dateB = QStringLiteral("2020-01-01"), dateE = QStringLiteral("2030-12-31");
};

} // namespace

// QtTest runs the private slots as tests, with init() before and cleanup() after each data row; a
// slot ending in _data supplies the rows for the test of the same name. Most tests follow one
// path: elements are enciphered, built into a page, stored, then loaded into a TMemTable and
// compared.
class tst_ULocDB : public QObject {
  Q_OBJECT
private:
  // The scratch database and its log, opened once for the whole class and entered and left around
  // each test. The tests share its tables, which init() empties.
  ScratchDbCase m_case{QStringLiteral("locdb")};
  // The store keeps a pointer to this object, so a key changed here in the middle of a test takes
  // effect on the store's next call.
  PClientIdentity m_id;
  // Built afresh by init() for each test, so tables and layouts held by the store do not carry
  // over from one test to the next.
  std::unique_ptr<PLocDB> m_store;

  QString serverKey() const { return m_id.KEY_SERVER_DAY; }
  // Uses whatever server day key m_id holds at the moment of the call, so it works only after
  // init() has set the key.
  QString enc(const QString &text) const { return TestIdentity::enciphered(text, serverKey()); }

  // Makes an object the way a page carries it: NAME, S_NAME and INF are enciphered first, then the
  // whole JSON text is enciphered again. OBJ_ID, not ID, becomes the row's id in the table, and PL
  // comes back as SRT; mixing these up breaks the expected lists below.
  TJSON objElement(const TObj &o) const {
    const TJSON r = record({{"ID", QString::number(o.id)},
                            {"OBJ_ID", QString::number(o.objId)},
                            {"PARENT_ID", QStringLiteral("0")},
                            {"TYPE", QString::number(o.typ)},
                            {"SB", QString::number(o.sb)},
                            {"CHAPT", QString::number(o.chapt)},
                            {"PART", QString::number(o.part)},
                            {"TAB", QString::number(o.tab)},
                            {"OBJECT", QString::number(o.object)},
                            {"Max_K", QStringLiteral("1.25")},
                            {"NAME", enc(o.name)},
                            {"S_NAME", enc(o.name.left(5))},
                            {"INF", enc(QStringLiteral("сведения"))},
                            {"NAT_INDIC_ID", QString::number(o.natIndic)},
                            {"MEASURE_ID", QString::number(o.measure)},
                            {"DOC_ID", QStringLiteral("3")},
                            {"REC_VER", QStringLiteral("1")},
                            {"STATE", QString::number(o.state)},
                            {"PL", QString::number(o.pl)},
                            {"DATE_B", o.dateB},
                            {"DATE_E", o.dateE}});
    // The outer layer. The element is a JSON string holding cipher text, not a JSON object, which
    // is why a bare number or clear text in its place fails the page.
    return Json::Str(enc(Json::Dump(r)));
  }
  // Makes a norm with one layer of enciphering, since none of its fields is enciphered by itself.
  // ID_NORM is derived from the id (2 gives 1002), so a test can tell the two apart. NORM_IND is
  // fixed at "-a" and NZT at 12.3456, which normsOfObject() relies on for joining and rounding.
  TJSON normElement(int id, int objId, int srt, const QString &ident, const QString &natVal,
                    const QString &dateB = QStringLiteral("2020-01-01"),
                    const QString &dateE = QStringLiteral("2030-12-31")) const {
    const TJSON r = record({{"ID", QString::number(id)},
                            {"ID_NORM", QString::number(id + 1000)},
                            {"OBJECT_ID", QString::number(objId)},
                            {"NORM_IDNT", ident},
                            {"NORM_IND", QStringLiteral("-a")},
                            {"NAT_IND_VAL", natVal},
                            {"IND_DIF", QStringLiteral("1.5")},
                            {"NZT", QStringLiteral("12.3456")},
                            {"INFO", QString()},
                            {"SRT", QString::number(srt)},
                            {"DOC_ID", QStringLiteral("4")},
                            {"REC_VER", QStringLiteral("2")},
                            {"DATE_B", dateB},
                            {"DATE_E", dateE}});
    return Json::Str(enc(Json::Dump(r)));
  }
  // Makes a text whose CONTENT is enciphered inside the enciphered element. The start date is
  // fixed, so a test expires a text through dateE alone; TAB is always 0 and the place in the
  // collection comes from sb, chapt, part and srt.
  TJSON textElement(int id, int sb, int chapt, int part, int srt, const QString &content,
                    const QString &dateE = QStringLiteral("2030-12-31")) const {
    const TJSON r = record({{"ID", QString::number(id)},
                            {"SB", QString::number(sb)},
                            {"CHAPT", QString::number(chapt)},
                            {"PART", QString::number(part)},
                            {"TAB", QStringLiteral("0")},
                            {"SRT", QString::number(srt)},
                            {"P", QStringLiteral("1")},
                            {"PP", QStringLiteral("0")},
                            {"PPP", QStringLiteral("0")},
                            {"CONTENT", enc(content)},
                            {"DOC_ID", QStringLiteral("5")},
                            {"REC_VER", QStringLiteral("1")},
                            {"DATE_B", QStringLiteral("2020-01-01")},
                            {"DATE_E", dateE}});
    return Json::Str(enc(Json::Dump(r)));
  }

  // A failed QVERIFY2 leaves only this helper: the failure is recorded, but the calling test goes
  // on to its next line.
  void exec(const QString &sql) {
    QSqlQuery q(m_case.db);
    QVERIFY2(q.exec(sql), qPrintable(q.lastError().text()));
  }
  // Gives -1 when the query fails, so a missing or unreadable table cannot pass for an empty one
  // where a test expects 0.
  int count(const QString &table) {
    QSqlQuery q(m_case.db);
    if (!q.exec(QStringLiteral("SELECT COUNT(*) FROM ") + table) || !q.next())
      return -1;
    return q.value(0).toInt();
  }
  // Builds the page and runs it.
  void store(PLocDB::TPackage kind, const TJSON &elements) {
    // Build_Page() only fills the batch; nothing reaches the database until Exec(). If the build
    // fails, QCOMPARE returns here and the incomplete batch is not run.
    TSqlBatch sql;
    QCOMPARE(m_store->Build_Page(kind, elements, sql), rOk);
    QString error;
    QVERIFY2(sql.Exec(m_case.db, &error), qPrintable(error));
  }
  // A unit or indicator row as the converters store it.
  void unitRow(const QString &table, int id, int srt, const QString &name) {
    // Writes past the store, because units and indicators are not among the pages these tests
    // build. The row must therefore match what the store deciphers: a JSON text enciphered under
    // the local key and the row's own id.
    QSqlQuery q(m_case.db);
    // A table name cannot be a bound value in SQL, so it is joined into the text; the callers pass
    // fixed names.
    QVERIFY(q.prepare(QStringLiteral("INSERT INTO ") + table +
                      QStringLiteral(" (ID, SRT, TEXT) VALUES (?, ?, ?)")));
    q.addBindValue(id);
    q.addBindValue(srt);
    // The id takes part in the enciphering, so a text written under one id and stored under
    // another would not read back.
    q.addBindValue(RowEncrypt(
        Json::Dump(
            record({{"NAME", name}, {"S_NAME", name.left(3)}, {"REC_VER", QStringLiteral("1")}})),
        kLocKeyIdent, id));
    QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
  }
  // Removes rows and keeps the tables, which initTestCase() creates just once. A table added there
  // needs its name in this list too, or its rows leak into the next test.
  void emptyTables() {
    for (const char *t : {"zarn_obj", "zarn_norms", "zarn_texts", "measure", "ni"})
      exec(QStringLiteral("DELETE FROM ") + QString::fromLatin1(t));
  }
  // Collects one column in row order, so comparing the result with a list checks the sorting as
  // well as the choice of rows. A test that does not care about order sorts the list first.
  QList<int> ids(TMemTable &t, const char *field = "ID") {
    QList<int> out;
    for (int r = 0; r < t.RecordCount(); ++r)
      out << t.CellValue(r, t.FindFieldIndex(QString::fromLatin1(field))).toInt();
    return out;
  }
  // Joins the log into one text, so a test can look for a fragment, or for its absence, without
  // knowing which line holds it.
  QString logText() const { return m_case.log->LOG.join(u'\n'); }

  // Objects of every kind the filters tell apart, valid at 2024-06-01 unless said.
  void storeFilterObjects() {
    // One set serves two filters with different rules, so an object dropped by one may be kept by
    // the other. Each object id is 100 plus the element id, and pl rises with it, so SRT order
    // equals id order in the expected lists.
    TJSON page = TJSON::array();
    // State 9 marks the deleted objects 104, 108 and 114, and 109 ends in 2019. Objects 105, 106
    // and 107 have the three special types. 110 and 111 sit on the type bounds 19999 and 29999,
    // while 112 and 113 lie just above, at 30000 and 31000. Changing an entry means going through
    // the lists of both filter tests and the count in undecipheredRowsOneLine().
    const QList<TObj> objs = {
        {1, 101, 5, 1, 1, 1, 1, 20000, 0, 1, QStringLiteral("обычный")},
        {2, 102, 10, 1, 1, 1, 1, 20000, 0, 2, QStringLiteral("сборник 10")},
        {3, 103, 18, 1, 1, 1, 1, 20000, 0, 3, QStringLiteral("сборник 18")},
        {4, 104, 5, 1, 1, 1, 2, 20000, 9, 4, QStringLiteral("удалённый")},
        {5, 105, 5, 1, 1, 1, 3, 20099, 0, 5, QStringLiteral("тип 20099")},
        {6, 106, 10, 1, 1, 1, 4, 20101, 0, 6, QStringLiteral("тип 20101")},
        {7, 107, 18, 1, 1, 1, 5, 20301, 0, 7, QStringLiteral("тип 20301")},
        {8, 108, 10, 1, 1, 1, 6, 20000, 9, 8, QStringLiteral("удалённый 10")},
        {9, 109, 5, 1, 1, 1, 7, 20000, 0, 9, QStringLiteral("устаревший"), 1, 1,
         QStringLiteral("2010-01-01"), QStringLiteral("2019-12-31")},
        {10, 110, 5, 2, 0, 0, 0, 19999, 0, 10, QStringLiteral("глава, нижняя граница")},
        {11, 111, 5, 2, 0, 0, 0, 29999, 0, 11, QStringLiteral("верхняя граница")},
        {12, 112, 5, 3, 0, 0, 0, 30000, 0, 12, QStringLiteral("документ")},
        {13, 113, 5, 3, 0, 0, 0, 31000, 0, 13, QStringLiteral("комментарий")},
        {14, 114, 5, 3, 0, 0, 0, 29999, 9, 14, QStringLiteral("удалённая глава")},
    };
    for (const TObj &o : objs)
      Json::Append(page, objElement(o));
    store(PLocDB::TPackage::Objects, page);
  }

private slots:
  // Runs once before the tests. If it fails, QtTest skips the tests, so a database that cannot be
  // opened shows as one failure here instead of one in each test.
  void initTestCase() {
    QString error;
    QVERIFY2(m_case.open(&error), qPrintable(error));
    // The layouts the server's catalogue creates: key columns and the enciphered text.
    exec(QStringLiteral(
        "CREATE TABLE `zarn_obj` (`ID` INT NOT NULL, `DATE_B` DATE NOT NULL DEFAULT '1900-01-01', "
        "`DATE_E` DATE NOT NULL DEFAULT '1900-01-01', `SRT` INT NOT NULL DEFAULT 0, `TYP` INT NOT "
        "NULL DEFAULT 0, `TEXT` LONGTEXT, PRIMARY KEY (`ID`, `DATE_B`)) ENGINE=InnoDB"));
    // Norms and texts are keyed by ID alone, while zarn_obj adds DATE_B to its key, so one object
    // may have several rows for different periods.
    exec(QStringLiteral(
        "CREATE TABLE `zarn_norms` (`ID` INT NOT NULL, `ID_NORM` INT NOT NULL DEFAULT 0, "
        "`OBJECT_ID` INT NOT NULL DEFAULT 0, `SRT` INT NOT NULL DEFAULT 0, `DATE_B` DATE NOT NULL "
        "DEFAULT '1900-01-01', `DATE_E` DATE NOT NULL DEFAULT '1900-01-01', `TEXT` LONGTEXT, "
        "PRIMARY KEY (`ID`)) ENGINE=InnoDB"));
    exec(QStringLiteral(
        "CREATE TABLE `zarn_texts` (`ID` INT NOT NULL, `SB` INT NOT NULL DEFAULT 0, `CHAPT` INT "
        "NOT NULL DEFAULT 0, `PART` INT NOT NULL DEFAULT 0, `TAB` INT NOT NULL DEFAULT 0, `SRT` "
        "INT NOT NULL DEFAULT 0, `DATE_B` DATE NOT NULL DEFAULT '1900-01-01', `DATE_E` DATE NOT "
        "NULL DEFAULT '1900-01-01', `TEXT` LONGTEXT, PRIMARY KEY (`ID`)) ENGINE=InnoDB"));
    // Units and indicators share one layout, which lets unitRow() serve both with the table name
    // as an argument.
    for (const char *t : {"measure", "ni"})
      exec(QStringLiteral("CREATE TABLE `") + QString::fromLatin1(t) +
           QStringLiteral("` (`ID` INT NOT NULL, `SRT` INT NOT NULL DEFAULT 0, `TEXT` LONGTEXT, "
                          "PRIMARY KEY (`ID`)) ENGINE=InnoDB"));
  }

  void cleanupTestCase() { m_case.close(); }

  // Prepares a known state: both keys are set again because a test may have changed them, then the
  // store is built on the open connection and given its identity, and last the rows of earlier
  // tests are deleted.
  void init() {
    QVERIFY(m_case.enter());
    m_id.KEY_IDENT = kLocKeyIdent;
    m_id.KEY_SERVER_DAY = TestIdentity::ServerDayKey;
    m_store = std::make_unique<PLocDB>(m_case.db);
    // The store has no keys of its own, so this must be set before a page is built or a row is
    // deciphered.
    m_store->Identity = &m_id;
    emptyTables();
  }

  // The store works on the connection of m_case, so it is destroyed before the case is left.
  void cleanup() {
    m_store.reset();
    m_case.leave();
  }

  // One row line per element, every value bound; the lines but the last end in ", ".
  void pageLines_data() {
    QTest::addColumn<int>("elements");
    QTest::newRow("one element") << 1;
    QTest::newRow("three elements") << 3;
  }
  void pageLines() {
    QFETCH(int, elements);
    // Message boxes are scripted in advance: a test names those it expects before the call that
    // raises them, and done() is asked at the end, with report() as the failure text.
    PromptScript prompts;
    TJSON page = TJSON::array();
    for (int i = 0; i < elements; ++i)
      Json::Append(page, objElement({i + 1, 200 + i, 5, 1, 1, 1, i + 1, 20000, 0, i + 1,
                                     QStringLiteral("объект «%1»").arg(i)}));
    TSqlBatch sql;
    QCOMPARE(m_store->Build_Page(PLocDB::TPackage::Objects, page, sql), rOk);
    // Two fixed lines, the INSERT head and VALUES, and then one line for each element: three
    // elements make five lines.
    QCOMPARE(sql.Lines.size(), 2 + elements);
    QCOMPARE(sql.Lines.at(0),
             QStringLiteral("INSERT INTO zarn_obj (ID, DATE_B, DATE_E, SRT, TYP, TEXT) "));
    QCOMPARE(sql.Lines.at(1), QStringLiteral("VALUES"));
    // A comma after the last group would be a syntax error, so the last line is compared without
    // it; with one element, the first group is also the last.
    for (int i = 0; i < elements; ++i)
      QCOMPARE(sql.Lines.at(2 + i), i < elements - 1 ? QStringLiteral("(?, ?, ?, ?, ?, ?), ")
                                                     : QStringLiteral("(?, ?, ?, ?, ?, ?)"));
    // One value for each of the six columns, so three elements bind 18. A count that differs from
    // the placeholders would make the statement fail.
    QCOMPARE(sql.Values.size(), 6 * elements);
    // The names must travel as bound values and not appear in the statement text.
    QVERIFY(!sql.Text().contains(QStringLiteral("объект")));
    QString error;
    // Running the batch shows that the server accepts the text just compared, not only that it
    // looks right.
    QVERIFY2(sql.Exec(m_case.db, &error), qPrintable(error));
    QCOMPARE(count(QStringLiteral("zarn_obj")), elements);
    QVERIFY2(prompts.done(), qPrintable(prompts.report()));
  }

  // An element that does not decipher or parse fails the page: nothing of it is built, the log
  // names the table and position and never the content.
  void brokenElementFailsPage_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("broken"); // what the second element is
    QTest::addColumn<QString>("prompt"); // fragment of the expected box; empty for none
    QTest::addColumn<QString>("logLine");
    // The data column is declared as int, so the kind travels as a number and the test casts it
    // back.
    const int obj = int(PLocDB::TPackage::Objects), txt = int(PLocDB::TPackage::Texts);
    // For objects, a failure to decipher or parse goes to the log alone, so the prompt column is
    // empty; the same failure in a text also opens a box, as the last two rows expect.
    QTest::newRow("object not enciphered") << obj << "clear"
                                           << ""
                                           << "Ошибка расшифровки пакета: zarn_obj, элемент 2 из 3";
    QTest::newRow("object not a JSON object") << obj << "array"
                                              << ""
                                              << "Ошибка разбора пакета: zarn_obj, элемент 2 из 3";
    // A number fails at the deciphering step, before any parsing, so its log line is the same as
    // that for text that is not enciphered.
    QTest::newRow("object not a string") << obj << "number"
                                         << ""
                                         << "Ошибка расшифровки пакета: zarn_obj, элемент 2 из 3";
    // Here the element itself deciphers and parses, and only the name inside it is in clear. The
    // failure comes while the row is being formed, hence a different log line and a box.
    QTest::newRow("object name not enciphered")
        << obj << "name"
        << "Zarn_Obj_ParseWeb: Ошибка распаковки"
        << "Запись не сформирована: zarn_obj, элемент 2 из 3";
    // This element does carry an ID; what it lacks is OBJ_ID, the number that identifies the row
    // in the table.
    QTest::newRow("object without its id") << obj << "noid"
                                           << ""
                                           << "Запись не сформирована: zarn_obj, элемент 2 из 3";
    QTest::newRow("text not enciphered") << txt << "clear"
                                         << "Ошибка расшифровки полученного с сервера пакета данных"
                                         << "Ошибка расшифровки пакета: zarn_texts, элемент 2 из 3";
    QTest::newRow("text not a JSON object")
        << txt << "array"
        << "Ошибка распаковки полученного с сервера пакета данных"
        << "Ошибка разбора пакета: zarn_texts, элемент 2 из 3";
  }
  void brokenElementFailsPage() {
    QFETCH(int, kind);
    QFETCH(QString, broken);
    QFETCH(QString, prompt);
    QFETCH(QString, logLine);
    PromptScript prompts;
    if (!prompt.isEmpty())
      prompts.expectButton(prompt, bOk);
    const auto Kind = PLocDB::TPackage(kind);
    // The sound elements carry this text too, so the log checks below cover the neighbours of the
    // broken element as well.
    const QString secret = QStringLiteral("секретное название");
    // Makes a sound element of the kind under test, so the broken one is the sole reason for the
    // page to fail.
    auto good = [&](int i) {
      return Kind == PLocDB::TPackage::Objects
                 ? objElement({i, 300 + i, 5, 1, 1, 1, i, 20000, 0, i, secret})
                 : textElement(i, 5, 1, 1, i, secret);
    };
    TJSON bad;
    // The inner JSON in clear. It serves as the broken element of the "clear" rows and, in every
    // row, as a text that must not turn up in the log.
    const QString clear = Json::Dump(record({{"ID", QStringLiteral("2")}, {"NAME", secret}}));
    if (broken == QLatin1String("clear"))
      bad = Json::Str(clear);
    else if (broken == QLatin1String("array"))
      bad = Json::Str(enc(QStringLiteral("[\"") + secret + QStringLiteral("\"]")));
    else if (broken == QLatin1String("number"))
      bad = TJSON(7);
    else if (broken == QLatin1String("name"))
      bad =
          Json::Str(enc(Json::Dump(record({{"OBJ_ID", QStringLiteral("302")}, {"NAME", secret}}))));
    else
      bad =
          Json::Str(enc(Json::Dump(record({{"ID", QStringLiteral("2")}, {"NAME", enc(secret)}}))));
    // The broken element stands between two sound ones. That gives the position "2 из 3" in the
    // log and shows that the first element, already handled by then, is dropped as well.
    TJSON page = TJSON::array();
    Json::Append(page, good(1));
    Json::Append(page, bad);
    Json::Append(page, good(3));
    TSqlBatch sql;
    QCOMPARE(m_store->Build_Page(Kind, page, sql), rError);
    // Lines and values are both checked, since values left behind would shift the bindings if the
    // batch were filled again.
    QVERIFY(sql.IsEmpty());
    QVERIFY(sql.Values.isEmpty());
    QVERIFY2(logText().contains(logLine), qPrintable(logText()));
    QVERIFY(!logText().contains(secret));
    QVERIFY(!logText().contains(clear));
    QVERIFY2(prompts.done(), qPrintable(prompts.report()));
  }

  // What a page stores reads back whole: names deciphered once, numbers and dates as sent.
  void objectsReadBack() {
    PromptScript prompts;
    TJSON page = TJSON::array();
    // Chapter, part and table get the different numbers 2, 3 and 4, so two swapped columns would
    // show. The name holds letters and quotes outside ASCII to prove the encoding survives both
    // layers of enciphering.
    Json::Append(page, objElement({7, 700, 5, 2, 3, 4, 5, 20000, 0, 12,
                                   QStringLiteral("Изыскания «Ё», этап 1")}));
    store(PLocDB::TPackage::Objects, page);
    TMemTable m;
    // The target needs the store's layout and must be open before the load. The same two calls
    // come before the other loads in this class.
    m.CopyStructure(m_store->ET->M_OBJ);
    m.Open();
    QCOMPARE(m_store->Zarn_Obj_Load(m, 0, day(2024, 6, 1)), rOk);
    QCOMPARE(m.RecordCount(), 1);
    // Zarn_Obj_Get() reads the row the table stands on, so the table is moved to its first row
    // beforehand.
    m.First();
    IZarn_Obj o;
    QCOMPARE(m_store->Zarn_Obj_Get(m, o), rOk);
    // The object's id is 700 (OBJ_ID), not the element's ID 7.
    QCOMPARE(o.ID_Obj.VALUE, 700);
    QCOMPARE(o.Name.VALUE, QStringLiteral("Изыскания «Ё», этап 1"));
    QCOMPARE(o.S_Name.VALUE, QStringLiteral("Изыск"));
    QCOMPARE(o.Inf.VALUE, QStringLiteral("сведения"));
    QCOMPARE(o.Max_K.VALUE, 1.25);
    QCOMPARE(o.Struct.SB.VALUE, 5);
    QCOMPARE(o.Struct.Chapt.VALUE, 2);
    QCOMPARE(o.Struct.Part.VALUE, 3);
    QCOMPARE(o.Struct.Tab.VALUE, 4);
    QCOMPARE(o.Struct.Obj.VALUE, 5);
    QCOMPARE(o.Struct.SRT.VALUE, 12);
    QCOMPARE(o.Typ.VALUE, 20000);
    // PARENT_ID was sent as "0", and a zero parent must come back as a value, not as null.
    QVERIFY(!o.Parent_ID.IsNull());
    // The row in the table: its key columns in clear, the rest enciphered under the object's id.
    QSqlQuery q(m_case.db);
    // Reads the table directly, since a mistake made the same way in writing and in reading would
    // cancel out in the check through the store.
    QVERIFY(q.exec(QStringLiteral("SELECT ID, DATE_B, DATE_E, SRT, TYP, TEXT FROM zarn_obj")));
    QVERIFY(q.next());
    QCOMPARE(q.value(1).toDate(), QDate(2020, 1, 1));
    QCOMPARE(q.value(2).toDate(), QDate(2030, 12, 31));
    QVERIFY(!q.value(5).toString().contains(QStringLiteral("Изыскания")));
    TJSON row;
    // The row's text opens with the local key and the object's id 700, and no longer with the
    // server day key it arrived under.
    QCOMPARE(Json::ParseObject(RowDecrypt(q.value(5).toString(), kLocKeyIdent, 700), row),
             Json::ParseResult::Ok);
    // The number is stored with a decimal comma although it came as "1.25", yet the load above
    // still gave 1.25. Both sides depend on this form.
    QCOMPARE(Json::MemberText(row, QStringLiteral("Max_K")).value_or(QString()),
             QStringLiteral("1,25"));
    // Inside the row the name is plain: the server's inner layer was taken off when the page was
    // built, so a load must not decipher it a second time.
    QCOMPARE(Json::MemberText(row, QStringLiteral("NAME")).value_or(QString()),
             QStringLiteral("Изыскания «Ё», этап 1"));
    QVERIFY2(prompts.done(), qPrintable(prompts.report()));
  }

  // The estimate type chooses the collections; deleted objects and the three special types are
  // always left out, and so are objects not valid at the date.
  void objectsByEstimateType_data() {
    // Type 1 drops 102 and 103, which belong to collections 10 and 18. Type 3 keeps 102 but not
    // 106 and 108 of the same collection, as these have a special type and the deleted state.
    // Objects typed 30000 and above stay in for types 0 and 1.
    QTest::addColumn<int>("smetaType");
    QTest::addColumn<QList<int>>("expected");
    QTest::newRow("0: every collection") << 0 << QList<int>{101, 102, 103, 110, 111, 112, 113};
    QTest::newRow("1: all but 10 and 18") << 1 << QList<int>{101, 110, 111, 112, 113};
    QTest::newRow("2: only 18") << 2 << QList<int>{103};
    QTest::newRow("3: only 10") << 3 << QList<int>{102};
    QTest::newRow("4: none") << 4 << QList<int>{};
  }
  void objectsByEstimateType() {
    QFETCH(int, smetaType);
    QFETCH(QList<int>, expected);
    PromptScript prompts;
    storeFilterObjects();
    TMemTable m;
    m.CopyStructure(m_store->ET->M_OBJ);
    m.Open();
    QCOMPARE(m_store->Zarn_Obj_Load(m, smetaType, day(2024, 6, 1)), rOk);
    QList<int> got = ids(m);
    // Only the choice of objects is compared here, so the list is sorted and the order of loading
    // does not matter.
    std::sort(got.begin(), got.end());
    QCOMPARE(got, expected);
    QVERIFY(logText().contains(QStringLiteral(" Загрузка объектов на дату: 01.06.2024")));
    QVERIFY2(prompts.done(), qPrintable(prompts.report()));
  }

  // Collection content by kind: the whole-collection kinds give the same rows, the bounds
  // included, in SRT order; deleted ones left out.
  void structureByKind_data() {
    QTest::addColumn<int>("docType");
    QTest::addColumn<QList<int>>("expected");
    // Types from 19999 to 29999 with both ends included. Unlike the estimate load, this one keeps
    // the special types 105, 106 and 107. It still leaves out the deleted 104, 108 and 114 and the
    // expired 109, and 112 and 113 lie above the upper bound.
    const QList<int> zarn{101, 102, 103, 105, 106, 107, 110, 111};
    QTest::newRow("nb_ZARN") << int(nb_ZARN) << zarn;
    QTest::newRow("nb_ZARN_All") << int(nb_ZARN_All) << zarn;
    QTest::newRow("nb_Docs") << int(nb_Docs) << QList<int>{112};
    QTest::newRow("nb_Comments") << int(nb_Comments) << QList<int>{113};
  }
  void structureByKind() {
    QFETCH(int, docType);
    QFETCH(QList<int>, expected);
    PromptScript prompts;
    storeFilterObjects();
    TMemTable m;
    m.CopyStructure(m_store->ET->M_OBJ);
    m.Open();
    QCOMPARE(m_store->Zarn_Obj_LoadStr(m, day(2024, 6, 1), TKnowlBase_Type(docType)), rOk);
    // Compared unsorted, so the SRT order is checked together with the choice of rows.
    QCOMPARE(ids(m), expected);
    QVERIFY2(prompts.done(), qPrintable(prompts.report()));
  }

  // The norms of one object valid at its date, by SRT, the identifier joined from its two parts
  // and the numbers in their stored precision.
  void normsOfObject() {
    PromptScript prompts;
    TJSON page = TJSON::array();
    // The first norm has SRT 2 and the second SRT 1, so the expected order {2, 1} differs from
    // both the order of storing and the id order. Norm 3 belongs to another object and norm 4
    // expired in 2019; both must be missing.
    Json::Append(page, normElement(1, 700, 2, QStringLiteral("Т1-2"), QStringLiteral("0.5")));
    Json::Append(page, normElement(2, 700, 1, QStringLiteral("Т1-1"), QStringLiteral("2.12345")));
    Json::Append(page, normElement(3, 701, 1, QStringLiteral("Т2-1"), QStringLiteral("1")));
    Json::Append(page, normElement(4, 700, 3, QStringLiteral("Т1-3"), QStringLiteral("1"),
                                   QStringLiteral("2010-01-01"), QStringLiteral("2019-12-31")));
    store(PLocDB::TPackage::Norms, page);
    IZarn_Obj o;
    // The load needs just these two fields of the object: its id and the date at which norms must
    // be valid. The rest of the record stays unset.
    o.ID_Obj.VSet(700);
    o.Struct.Act_Date.VSet(day(2024, 6, 1));
    TMemTable m;
    m.CopyStructure(m_store->ET->mNORMS_OBJ);
    m.Open();
    QCOMPARE(m_store->Zarn_norms_Load(m, o), rOk);
    QCOMPARE(ids(m), (QList<int>{2, 1}));
    m.First();
    IZarn_Norms n;
    QCOMPARE(m_store->Zarn_norms_Get(m, n), rOk);
    QCOMPARE(n.ID_NORM.VALUE, 1002);
    // NORM_IDNT "Т1-1" and NORM_IND "-a" are joined with nothing between them, so the dash belongs
    // to the second part.
    QCOMPARE(n.NORM_IDENT.VALUE, QStringLiteral("Т1-1-a"));
    QCOMPARE(n.NAT_INDIC_VAL.VALUE, 2.123); // three decimals kept
    QCOMPARE(n.IND_DIFFIC.VALUE, 1.5);
    // 12.3456 becomes 12.346, so the third decimal is rounded and not cut off.
    QCOMPARE(n.NZT.VALUE, 12.346);
    QCOMPARE(n.DATE_B.VALUE, day(2020, 1, 1));
    QVERIFY2(prompts.done(), qPrintable(prompts.report()));
  }

  // Texts of a part of the collection, by kind: the all-dates kind takes expired texts too.
  void textsByKind_data() {
    QTest::addColumn<int>("docType");
    QTest::addColumn<QList<int>>("expected");
    // The request below names collection 5, chapter 1, part 2. nb_ZARN uses the collection alone
    // and gives 1, 2 and 3; nb_Docs narrows to the chapter and gives 1 and 2; nb_Comments narrows
    // to the part and gives 2. Text 5, from collection 6, never appears.
    QTest::newRow("nb_ZARN") << int(nb_ZARN) << QList<int>{1, 2, 3};
    // Text 4 expired in 2019, and this kind still takes it. It stands second because the order is
    // by chapter, part and then SRT, and it shares chapter 1, part 1 with text 1.
    QTest::newRow("nb_ZARN_All") << int(nb_ZARN_All) << QList<int>{1, 4, 2, 3};
    QTest::newRow("nb_Docs") << int(nb_Docs) << QList<int>{1, 2};
    QTest::newRow("nb_Comments") << int(nb_Comments) << QList<int>{2};
  }
  void textsByKind() {
    QFETCH(int, docType);
    QFETCH(QList<int>, expected);
    PromptScript prompts;
    TJSON page = TJSON::array();
    Json::Append(page, textElement(1, 5, 1, 1, 1, QStringLiteral("Общие положения")));
    Json::Append(page, textElement(2, 5, 1, 2, 1, QStringLiteral("Часть 2")));
    Json::Append(page, textElement(3, 5, 2, 1, 1, QStringLiteral("Глава 2")));
    Json::Append(page, textElement(4, 5, 1, 1, 2, QStringLiteral("Прежняя редакция"),
                                   QStringLiteral("2019-12-31")));
    Json::Append(page, textElement(5, 6, 1, 1, 1, QStringLiteral("Другой сборник")));
    store(PLocDB::TPackage::Texts, page);
    IZarn_Struct s;
    // One request is used for all kinds; each takes from it the fields it filters by and ignores
    // the others, so chapter and part can be set even for a whole collection.
    s.SB.VSet(5);
    s.Chapt.VSet(1);
    s.Part.VSet(2);
    s.Act_Date.VSet(day(2024, 6, 1));
    TMemTable m;
    m.CopyStructure(m_store->ET->M_Doc);
    m.Open();
    QCOMPARE(m_store->Zarn_Texts_Load(m, s, TKnowlBase_Type(docType)), rOk);
    QCOMPARE(ids(m), expected);
    const QStringList contents{QStringLiteral("Общие положения"), QStringLiteral("Часть 2"),
                               QStringLiteral("Глава 2"), QStringLiteral("Прежняя редакция")};
    m.First();
    // The contents are listed by text id, counted from 1, so the first expected id less one finds
    // its content: nb_Comments starts with text 2 and takes entry 1, "Часть 2".
    QCOMPARE(m.FieldByName(QStringLiteral("CONTENT")).AsString(),
             contents.at(expected.first() - 1));
    QVERIFY2(prompts.done(), qPrintable(prompts.report()));
  }

  // Display rows of one collection table: the objects' norms with units and indicators, Even
  // alternating from object to object whatever the number of norms; an indicator that is not
  // among the indicators shows "?".
  void collectionTable() {
    PromptScript prompts;
    // Both rows have id 1, the default measure and indicator of TObj, so the objects below find
    // them unless an entry says otherwise.
    unitRow(QStringLiteral("measure"), 1, 1, QStringLiteral("км"));
    unitRow(QStringLiteral("ni"), 1, 1, QStringLiteral("Протяжённость"));
    TJSON objs = TJSON::array();
    Json::Append(objs, objElement({1, 801, 5, 1, 1, 4, 1, 20000, 0, 1, QStringLiteral("Первый")}));
    Json::Append(objs,
                 objElement({2, 802, 5, 1, 2, 4, 2, 20000, 0, 2, QStringLiteral("Второй"), 99, 1}));
    // Objects 801, 802 and 803 lie in table 4, with 802 in another part and with indicator 99,
    // which has no row. 804 is in table 5 and must not show even though it has a norm; 805, with
    // object number 0, has no norm and adds no row.
    Json::Append(objs, objElement({3, 803, 5, 1, 1, 4, 3, 20000, 0, 3, QStringLiteral("Третий")}));
    Json::Append(objs, objElement({4, 804, 5, 1, 1, 5, 1, 20000, 0, 4, QStringLiteral("Чужой")}));
    Json::Append(objs, objElement({5, 805, 5, 1, 1, 4, 0, 20000, 0, 5, QStringLiteral("Таблица")}));
    store(PLocDB::TPackage::Objects, objs);
    TJSON norms = TJSON::array();
    // The first object gets two norms and the others one each. That uneven count is what separates
    // alternating by object from alternating by row.
    Json::Append(norms, normElement(1, 801, 1, QStringLiteral("1"), QStringLiteral("1")));
    Json::Append(norms, normElement(2, 801, 2, QStringLiteral("2"), QStringLiteral("2")));
    Json::Append(norms, normElement(3, 802, 1, QStringLiteral("3"), QStringLiteral("3")));
    Json::Append(norms, normElement(4, 803, 1, QStringLiteral("4"), QStringLiteral("4")));
    Json::Append(norms, normElement(5, 804, 1, QStringLiteral("5"), QStringLiteral("5")));
    store(PLocDB::TPackage::Norms, norms);

    TMemTable objects, display;
    objects.CopyStructure(m_store->ET->M_OBJ);
    objects.Open();
    display.CopyStructure(m_store->ET->NZT_Norms);
    display.Open();
    // The display table is made from objects already loaded, so this load must come first;
    // Zarn_Table_Load() then picks those of the wanted table.
    QCOMPARE(m_store->Zarn_Obj_LoadStr(objects, day(2024, 6, 1), nb_ZARN), rOk);
    IZarn_Struct table;
    table.SB.VSet(5);
    table.Chapt.VSet(1);
    // No object has part 7, yet rows from parts 1 and 2 are expected, which proves the part is
    // ignored.
    table.Part.VSet(7); // the part plays no part
    table.Tab.VSet(4);
    table.Act_Date.VSet(day(2024, 6, 1));
    QCOMPARE(m_store->Zarn_Table_Load(objects, display, table), rOk);
    QCOMPARE(ids(display), (QList<int>{1, 2, 3, 4}));
    QList<bool> even;
    QStringList natInd, natMes;
    for (int r = 0; r < display.RecordCount(); ++r) {
      // FieldByName() reads the current row, so the row is set before the three fields are taken.
      display.SetRow(r);
      even << display.FieldByName(QStringLiteral("Even")).AsBoolean();
      natInd << display.FieldByName(QStringLiteral("NAT_IND")).AsString();
      natMes << display.FieldByName(QStringLiteral("NAT_MES")).AsString();
    }
    // Both norms of 801 share true, 802 turns to false and 803 back to true. Alternating by row
    // would give true, false, true, false.
    QCOMPARE(even, (QList<bool>{true, true, false, true}));
    QCOMPARE(natInd, (QStringList{QStringLiteral("Протяжённость"), QStringLiteral("Протяжённость"),
                                  QStringLiteral("?"), QStringLiteral("Протяжённость")}));
    QCOMPARE(natMes, (QStringList{QStringLiteral("км"), QStringLiteral("км"), QStringLiteral("км"),
                                  QStringLiteral("км")}));
    display.First();
    QCOMPARE(display.FieldByName(QStringLiteral("IDENT")).AsString(), QStringLiteral("1-a"));
    QCOMPARE(display.FieldByName(QStringLiteral("NAME")).AsString(), QStringLiteral("Первый"));
    // A display row carries its norm's id in ID and the object's id in OBJ_ID, so the object can
    // be found again from any of its norms.
    QCOMPARE(display.FieldByName(QStringLiteral("OBJ_ID")).AsInteger(), 801);
    QVERIFY2(prompts.done(), qPrintable(prompts.report()));
  }

  // Rows enciphered under another key keep their key columns and cost one log line for the
  // whole load, never a box per row.
  void undecipheredRowsOneLine() {
    PromptScript prompts;
    storeFilterObjects();
    // The objects are already stored under the old key, so from here on none of their texts
    // decipher. The store sees the change through its pointer, and init() sets the usual key again
    // before the next test.
    m_id.KEY_IDENT = QStringLiteral("dHpUWmghSkNQQ19Id3NCSg==");
    TMemTable m;
    m.CopyStructure(m_store->ET->M_OBJ);
    m.Open();
    // Cleared so that lines from storing the page do not mix with those of the load being checked.
    m_case.log->LOG.clear();
    // Texts that do not decipher do not fail the load; it still reports success.
    QCOMPARE(m_store->Zarn_Obj_Load(m, 0, day(2024, 6, 1)), rOk);
    const QStringList lines = m_case.log->LOG.filter(QStringLiteral("не расшифровано записей"));
    QCOMPARE(lines.size(), 1);
    // 13 is the fourteen objects less the expired one. Dates are clear columns, so that filter
    // still works, but the state is inside the enciphered text, so deleted objects are counted;
    // the special types are counted too.
    QVERIFY2(lines.first().endsWith(QStringLiteral("zarn_obj: не расшифровано записей: 13")),
             qPrintable(lines.first()));
    QVERIFY2(prompts.done(), qPrintable(prompts.report()));
  }

  // Units and indicators in SRT order; the store's own tables in their layouts.
  void unitsAndIndicators() {
    PromptScript prompts;
    // The ids and the SRT values run in opposite directions, so the expected {2, 1} can only come
    // from sorting by SRT.
    unitRow(QStringLiteral("measure"), 1, 2, QStringLiteral("км"));
    unitRow(QStringLiteral("measure"), 2, 1, QStringLiteral("га"));
    unitRow(QStringLiteral("ni"), 5, 1, QStringLiteral("Площадь"));
    // Fills the store's own Measure and NatIndic tables from the database. The rows must be
    // written before this call to be seen.
    m_store->InitConstTables();
    QCOMPARE(ids(*m_store->Measure), (QList<int>{2, 1}));
    QCOMPARE(ids(*m_store->NatIndic), (QList<int>{5}));
    m_store->Measure->First();
    IMeasure u;
    QCOMPARE(m_store->Measure_Get(*m_store->Measure, u), rOk);
    QCOMPARE(u.Name.VALUE, QStringLiteral("га"));
    // unitRow() takes the first three letters as the short name, and "га" has only two, so both
    // names are equal here.
    QCOMPARE(u.S_Name.VALUE, QStringLiteral("га"));
    QCOMPARE(u.REC_VER.VALUE, 1);
    QVERIFY2(prompts.done(), qPrintable(prompts.report()));
  }

  // A load whose table is missing fails and leaves its target empty.
  void missingTableFails() {
    PromptScript prompts;
    // One box is expected for two failing loads: the text load opens it, while the object load
    // reports its failure in the log only.
    prompts.expectButton(QStringLiteral("Ошибка загрузки текста документа"), bOk);
    // A second connection under its own name leaves the one shared by the other tests untouched.
    QSqlDatabase other = m_case.db.cloneDatabase(m_case.db, QStringLiteral("locdb_other"));
    other.setDatabaseName(QString());
    {
      // The inner block ends the life of the second store before its connection is removed below;
      // Qt warns when a connection is removed while something still uses it.
      QVERIFY(other.open());
      PLocDB bare(other);
      bare.Identity = &m_id;
      TMemTable m;
      m.CopyStructure(m_store->ET->M_Doc);
      m.Open();
      // A row is put in beforehand, so an empty table afterwards proves that the failed load
      // cleared it and did not simply leave it alone.
      m.Append();
      m.Post();
      IZarn_Struct s;
      s.SB.VSet(5);
      QCOMPARE(bare.Zarn_Texts_Load(m, s, nb_ZARN), rError);
      QVERIFY(m.IsEmpty());
      TMemTable o;
      o.CopyStructure(m_store->ET->M_OBJ);
      o.Open();
      QCOMPARE(bare.Zarn_Obj_Load(o, 0, day(2024, 6, 1)), rError);
      QVERIFY(logText().contains(QStringLiteral("Ошибка загрузки списка объектов проектирования")));
    }
    // The local handle counts as a user of the connection, so it is let go before removeDatabase()
    // is called.
    other = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("locdb_other"));
    QVERIFY2(prompts.done(), qPrintable(prompts.report()));
  }
  // ---- pages from our server (form E) ----

  // The demo collection downloaded page by page reads back as the server holds it.
  void pagesFromOurServer() {
    WebApiTest::TClientSetup web;
    web.Init();
    web.Defaults();
    QVERIFY(web.control->Reset());
    PromptScript prompts;
    // The pages are enciphered for the web client's identity, so the store has to use that one in
    // place of m_id, for the requests as well as for the rows it writes and reads.
    m_store->Identity = &web.Identity();
    // The server's records are taken in clear before anything is downloaded and serve as the
    // reference for all the comparisons below.
    const TJSON objects = web.control->State(QStringLiteral("ref_zarn_obj"));
    const TJSON norms = web.control->State(QStringLiteral("ref_zarn_norms"));
    const TJSON texts = web.control->State(QStringLiteral("ref_zarn_texts"));
    // More than 20 records guarantee that the objects take at least two pages, so the record
    // offset is really used.
    QVERIFY(objects.is_array() && objects.size() > 20);
    // Pages of 20 cross the collection's end; a page past it stores nothing and succeeds.
    const struct {
      // A pointer to the method lets one loop download all three kinds; the three page methods
      // share this signature.
      TOperationResult (PLocDB::*page)(int, int);
      const TJSON &records;
      QString table;
    } tables[] = {{&PLocDB::Zarn_obj_GetWeb, objects, QStringLiteral("zarn_obj")},
                  {&PLocDB::Zarn_norms_GetWeb, norms, QStringLiteral("zarn_norms")},
                  {&PLocDB::Zarn_Texts_GetWeb, texts, QStringLiteral("zarn_texts")}};
    for (const auto &t : tables) {
      // The bound includes the size itself. With 40 records the pages start at 0, 20 and 40, and
      // the last one is empty and must still succeed; with 45, the page from 40 brings just five.
      for (int recNo = 0; recNo <= int(t.records.size()); recNo += 20)
        QCOMPARE((m_store.get()->*t.page)(recNo, 20), rOk);
      // Equal counts show that the pages neither overlap nor leave gaps.
      QCOMPARE(count(t.table), int(t.records.size()));
    }

    TMemTable m;
    m.CopyStructure(m_store->ET->M_OBJ);
    m.Open();
    QCOMPARE(m_store->Zarn_Obj_Load(m, 0, day(2024, 6, 1)), rOk);
    // Counts what the load should give by applying the same rules to the server's records, so the
    // test does not depend on a fixed number of demo objects.
    int expected = 0;
    for (const TJSON &r : objects) {
      const QString typ = Json::MemberText(r, QStringLiteral("TYPE")).value_or(QString());
      const QString from = Json::MemberText(r, QStringLiteral("DATE_B")).value_or(QString());
      const QString to = Json::MemberText(r, QStringLiteral("DATE_E")).value_or(QString());
      // Dates written as year-month-day sort as text in calendar order, so plain string comparison
      // is enough. Both ends count as valid.
      if (from <= QLatin1String("2024-06-01") && to >= QLatin1String("2024-06-01") &&
          Json::MemberText(r, QStringLiteral("STATE")) != QStringLiteral("9") &&
          typ != QLatin1String("20099") && typ != QLatin1String("20101") &&
          typ != QLatin1String("20301"))
        ++expected;
    }
    QCOMPARE(m.RecordCount(), expected);
    QVERIFY(m.Locate(QStringLiteral("ID"), 1111));
    IZarn_Obj o;
    QCOMPARE(m_store->Zarn_Obj_Get(m, o), rOk);
    const TJSON *server = WebApiTest::FindRecord(objects, QStringLiteral("1111"));
    QVERIFY(server);
    QCOMPARE(o.Name.VALUE, Json::MemberText(*server, QStringLiteral("NAME")).value_or(QString()));
    QCOMPARE(o.Inf.VALUE, Json::MemberText(*server, QStringLiteral("INF")).value_or(QString()));
    QCOMPARE(o.Max_K.VALUE, 2.0);

    // The object came from a row, and the date for choosing its norms is given separately; it must
    // be set before the norms are loaded.
    o.Struct.Act_Date.VSet(day(2024, 6, 1));
    TMemTable n;
    n.CopyStructure(m_store->ET->mNORMS_OBJ);
    n.Open();
    QCOMPARE(m_store->Zarn_norms_Load(n, o), rOk);
    // Counts the object's norms without looking at their dates, so the comparison below holds as
    // long as all of them are valid on the chosen date.
    int ofObject = 0;
    for (const TJSON &r : norms)
      if (Json::MemberText(r, QStringLiteral("OBJECT_ID")) == QStringLiteral("1111"))
        ++ofObject;
    // Without this check, an object that had lost its norms would pass as 0 equal to 0.
    QVERIFY(ofObject > 0);
    QCOMPARE(n.RecordCount(), ofObject);
    n.First();
    QCOMPARE(n.FieldByName(QStringLiteral("NORM_IDENT")).AsString(), QStringLiteral("1-1-1-1"));
    QCOMPARE(n.FieldByName(QStringLiteral("NZT")).AsFloat(), 92.5);

    // The collection number is enough here: nb_ZARN_All takes texts of all chapters, parts and
    // dates, so no date is set.
    IZarn_Struct part;
    part.SB.VSet(1);
    TMemTable t;
    t.CopyStructure(m_store->ET->M_Doc);
    t.Open();
    QCOMPARE(m_store->Zarn_Texts_Load(t, part, nb_ZARN_All), rOk);
    QVERIFY(t.Locate(QStringLiteral("ID"), 1));
    QCOMPARE(t.FieldByName(QStringLiteral("CONTENT")).AsString(),
             Json::MemberText(*WebApiTest::FindRecord(texts, QStringLiteral("1")),
                              QStringLiteral("CONTENT"))
                 .value_or(QString()));
    QVERIFY2(prompts.done(), qPrintable(prompts.report()));
    web.Cleanup();
  }

  // A record the server cannot send whole fails its page: nothing of the page is stored.
  void brokenRecordFromServer() {
    WebApiTest::TClientSetup web;
    web.Init();
    web.Defaults();
    QVERIFY(web.control->Reset());
    PromptScript prompts;
    m_store->Identity = &web.Identity();
    // An editable copy of the server's records, to be damaged and sent back.
    TJSON objects = web.control->State(QStringLiteral("ref_zarn_obj"));
    // Four records are the least that make two full pages of two, with the damaged one opening the
    // second page.
    QVERIFY(objects.is_array() && objects.size() > 3);
    // A plain string where a record should be. Index 2 is the third record, so a page from 0 of
    // length 2 does not touch it.
    objects[2] = "не запись";
    QVERIFY(web.control->Request("POST", QStringLiteral("state/ref_zarn_obj"), objects)
                .value("ok", false));
    // The first page holds records 0 and 1 and is stored. The second starts at the damaged record
    // and fails, although record 3 on it is sound.
    QCOMPARE(m_store->Zarn_obj_GetWeb(0, 2), rOk);
    QCOMPARE(m_store->Zarn_obj_GetWeb(2, 2), rError);
    // Both rows come from the first page: the failed page adds nothing and does not undo what was
    // stored earlier.
    QCOMPARE(count(QStringLiteral("zarn_obj")), 2);
    // The position is counted within the page and not within the collection, so the third record
    // is reported as 1 of 2.
    QVERIFY2(web.LogText().contains(QStringLiteral("zarn_obj, элемент 1 из 2")),
             qPrintable(web.LogText()));
    QVERIFY2(prompts.done(), qPrintable(prompts.report()));
    // Puts the damaged collection back, so a later test gets whole records from the server.
    QVERIFY(web.control->Reset());
    web.Cleanup();
  }

  // A failed request stores nothing and says so.
  void serverFailure() {
    WebApiTest::TClientSetup web;
    web.Init();
    web.Defaults();
    QVERIFY(web.control->Reset());
    // Makes the server answer the norms request with an error carrying this message. It comes
    // after Reset() and before the store's call, and other requests are not named in it.
    QVERIFY(web.control->Fault(QStringLiteral("get_zarn_norms_data"), QStringLiteral("result"),
                               QStringLiteral("500"), QStringLiteral("сбой")));
    PromptScript prompts;
    // Two boxes are scripted: one with the server's own message and one in which the store says
    // what could not be fetched.
    prompts.expectButton(QStringLiteral("сбой"), bOk);
    prompts.expectButton(
        QStringLiteral("Ошибка получения информации с сервера об объектах проектирования"), bOk);
    m_store->Identity = &web.Identity();
    QCOMPARE(m_store->Zarn_norms_GetWeb(0, 20), rError);
    QCOMPARE(count(QStringLiteral("zarn_norms")), 0);
    // The log names the method that failed, which the boxes do not show. The text is matched
    // letter by letter, so it must follow the store's wording exactly.
    QVERIFY(web.LogText().contains(QStringLiteral("Zarn_norms_GetWeb: Ошибка выпонения запроса")));
    QVERIFY2(prompts.done(), qPrintable(prompts.report()));
    // Returns the server to its initial state before the client is taken down, so the error set
    // above does not meet a later test.
    QVERIFY(web.control->Reset());
    web.Cleanup();
  }
};

// Supplies the program's entry point for this class. The class is declared in a source file, so
// its moc output has to be included after it, as the next line does, or the Q_OBJECT parts would
// not link.
TESVAR_TEST_MAIN(tst_ULocDB)
#include "tst_ULocDB.moc"
