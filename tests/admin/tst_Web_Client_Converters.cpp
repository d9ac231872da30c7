// labels: db net
// The row converters of the replicated tables against our web API server and a scratch MariaDB
// database: every table's pages are fetched, run into the table the server's catalogue creates,
// and read back (key columns and the deciphered TEXT) against the server's records; the written
// forms of the values, the shape of a page's statement, pages that must fail, and the readers
// of the norms, structure and text rows.

#include "TestDb.h"
#include "TestFixtures.h"
#include "TesvarUtil.h"
#include "UCiphers.h"
#include "UJsonReaders.h"
#include "ULocRowFormats.h"
#include "ULocTables.h"
#include "WebApiTestSupport.h"

#include "PromptScript.h"

#include <QRegularExpression>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>

#include <cmath>

using namespace WebApiTest;

namespace {

using TConverter = bool (TWebCLD::*)(const PClientIdentity &, int, int, TSqlBatch &);

// Gives the member pointer that a test calls as (web().*converter(table))(...). A name that is not
// in the hash yields a null pointer, and the page tests call through the result without looking at
// it. A new table therefore needs its entry here first; tableNames checks that each row format has
// one.
TConverter converter(const QString &table) {
  static const QHash<QString, TConverter> converters = {
      {QStringLiteral("measure"), &TWebCLD::Get_measure_data},
      {QStringLiteral("ni"), &TWebCLD::Get_ni_data},
      {QStringLiteral("zarn_obj"), &TWebCLD::Get_zarn_obj_data},
      {QStringLiteral("zarn_norms"), &TWebCLD::Get_zarn_norms_data},
      {QStringLiteral("correction_factors"), &TWebCLD::Get_correction_factors_data},
      {QStringLiteral("work_additional"), &TWebCLD::Get_work_additional_data},
      {QStringLiteral("work_related"), &TWebCLD::Get_work_related_data},
      {QStringLiteral("sections_project"), &TWebCLD::Get_sections_project_data},
      {QStringLiteral("sec_sep"), &TWebCLD::Get_sec_sep_data},
      {QStringLiteral("smr_diffic_index"), &TWebCLD::Get_smr_diffic_index_data},
      {QStringLiteral("smr_techn_index"), &TWebCLD::Get_smr_techn_index_data},
      {QStringLiteral("norms_smr"), &TWebCLD::Get_norms_smr_data},
      {QStringLiteral("diffic_indexes"), &TWebCLD::Get_diffic_indexes_data},
      {QStringLiteral("cost_indexes"), &TWebCLD::Get_cost_indexes_data},
      {QStringLiteral("cost_indicat"), &TWebCLD::Get_cost_indicat_data},
      {QStringLiteral("directory"), &TWebCLD::Get_directory_data},
      {QStringLiteral("nam_zatr"), &TWebCLD::Get_nam_zatr_data},
      {QStringLiteral("zarn_text"), &TWebCLD::Get_zarn_text_data},
      {QStringLiteral("zarn_texts"), &TWebCLD::Get_zarn_texts_data},
  };
  // QHash::value returns a default-constructed value for a missing key, which for a member pointer
  // is null.
  return converters.value(table);
}

// What the server sends enciphered with the day key, and what as Base64, per table.
QStringList encipheredKeys(const QString &table) {
  // Key names are matched by case, so directory has Name and SName where other tables have NAME
  // and S_NAME. A table that is absent here, such as measure, gets an empty list: its fields go in
  // clear inside the element, and the element as a whole is still enciphered.
  static const QHash<QString, QStringList> keys = {
      {QStringLiteral("correction_factors"),
       {QStringLiteral("DOC_NAME"), QStringLiteral("NAME_FACTOR"), QStringLiteral("NAME_KOEFF"),
        QStringLiteral("S_NAME")}},
      {QStringLiteral("work_additional"),
       {QStringLiteral("DOC_NAME"), QStringLiteral("NAME"), QStringLiteral("S_NAME"),
        QStringLiteral("COMMENT"), QStringLiteral("MET_INF")}},
      {QStringLiteral("work_related"),
       {QStringLiteral("DOC_NAME"), QStringLiteral("NAME"), QStringLiteral("S_NAME"),
        QStringLiteral("COMMENT"), QStringLiteral("MET_INF")}},
      {QStringLiteral("sections_project"),
       {QStringLiteral("NAME"), QStringLiteral("S_NAME"), QStringLiteral("COMMENT")}},
      {QStringLiteral("sec_sep"),
       {QStringLiteral("ST1"), QStringLiteral("ST2"), QStringLiteral("ST3")}},
      {QStringLiteral("smr_diffic_index"), {QStringLiteral("LIST")}},
      {QStringLiteral("directory"), {QStringLiteral("Name"), QStringLiteral("SName")}},
      {QStringLiteral("nam_zatr"), {QStringLiteral("Nam_Sb")}},
      {QStringLiteral("zarn_obj"),
       {QStringLiteral("NAME"), QStringLiteral("S_NAME"), QStringLiteral("INF")}},
  };
  return keys.value(table);
}
// correction_factors mixes the two forms: its COMMENT is Base64 while its four name fields are
// enciphered, so it stands both here and in encipheredKeys.
QStringList base64Keys(const QString &table) {
  if (table == QLatin1String("correction_factors"))
    return {QStringLiteral("COMMENT")};
  if (table == QLatin1String("zarn_text") || table == QLatin1String("zarn_texts"))
    return {QStringLiteral("CONTENT")};
  return {};
}
// Tells how the whole element is wrapped, not its fields. correction_factors has a Base64 field
// and yet an enciphered element, so this cannot be derived from base64Keys.
bool base64Elements(const QString &table) {
  return table == QLatin1String("zarn_text") || table == QLatin1String("zarn_texts");
}

// The text goes through UTF-8 first, so Cyrillic survives. The Base64 result is plain ASCII, which
// makes the Latin-1 step lossless.
QString base64(const QString &text) {
  return QString::fromLatin1(text.toUtf8().toBase64());
}

// One element as the server sends it: the record's enciphered and Base64 keys first, then the
// whole record's text enciphered with the day key (Base64 for the two text tables).
QString element(const QString &table, TJSON record, const QString &dayKey) {
  // The record is taken by value, so the caller's copy stays in clear for later comparison. A key
  // that the record lacks is skipped, not added as empty; that lets valueForms send partial
  // records and see what the converter puts in place of a missing value.
  for (const QString &k : encipheredKeys(table))
    if (const auto v = Json::MemberText(record, k))
      Json::SetPair(record, k, RC4EncryptText(*v, dayKey));
  // The fields are wrapped before the record is dumped, because the outer layer is laid over the
  // finished text. A converter has to undo them in the opposite order: element first, then field.
  for (const QString &k : base64Keys(table))
    if (const auto v = Json::MemberText(record, k))
      Json::SetPair(record, k, base64(*v));
  // SetPair moves a pair to the end; the order of the record plays no part in the rows.
  const QString text = Json::Dump(record);
  // A CONTENT of the text tables ends up under two Base64 layers, its own and the element's. A
  // Name of directory ends up enciphered twice with the same day key.
  return base64Elements(table) ? base64(text) : RC4EncryptText(text, dayKey);
}

// Keeps the order of the records, so an element's index in the page is the index of its record in
// the list; the fault and row position checks count on that.
TJSON page(const QString &table, const QList<TJSON> &records, const QString &dayKey) {
  TJSON a = TJSON::array();
  for (const TJSON &r : records)
    Json::Append(a, element(table, r, dayKey));
  return a;
}

// "NAME=FROM" or "NAME": the column or pair and the server key (or expression) it comes from.
QPair<QString, QString> splitMapping(const QString &mapping) {
  // Cuts at the first equals sign. "SRT=Diffic_Index*10" gives SRT and "Diffic_Index*10", which
  // expectedText then evaluates; a bare "ID" gives ID for both halves.
  const qsizetype eq = mapping.indexOf(u'=');
  return eq < 0 ? qMakePair(mapping, mapping) : qMakePair(mapping.left(eq), mapping.mid(eq + 1));
}

// What the server's record says the stored value must be: a key's text, two keys' texts joined
// ("A+B"), ten times a number truncated ("A*10") or an integer's lowest byte ("A&255").
QString expectedText(const TJSON &rec, const QString &from) {
  // qFail marks the test as failed but does not leave the function, so an empty text is returned
  // and the comparison runs on. The test stays failed even if that comparison happens to succeed.
  const auto text = [&rec](const QString &key) {
    const auto v = Json::MemberText(rec, key);
    if (!v)
      QTest::qFail(qPrintable(QStringLiteral("the server record has no ") + key), __FILE__,
                   __LINE__);
    return v.value_or(QString());
  };
  // The two texts are joined with nothing between them: NORM_IDNT "12-" and NORM_IND "3а" give
  // "12-3а". The plus sign belongs to the mapping and never to the value.
  if (from.contains(u'+'))
    return text(from.section(u'+', 0, 0)) + text(from.section(u'+', 1));
  // Rounding to six decimals comes before the truncation, because a binary product may land a hair
  // below a whole number: 6.9999999999 becomes 7, where truncation alone would give 6. Real
  // fractions are still cut toward zero, so 1.25 gives 12.5 and then 12.
  if (from.endsWith(QLatin1String("*10"))) {
    const double x = text(from.chopped(3)).replace(u',', u'.').toDouble();
    return QString::number(qint64(std::trunc(std::round(x * 10 * 1e6) / 1e6)));
  }
  // Mirrors a value kept in one unsigned byte: 257 gives 1 and -1 gives 255.
  if (from.endsWith(QLatin1String("&255")))
    return QString::number(text(from.chopped(4)).toInt() & 0xFF);
  return text(from);
}

// Equal texts; or the same date; or the same number, the stored one written with a decimal
// comma and rounded to the decimals it shows.
bool sameValue(const QString &stored, const QString &expected) {
  // The checks below are reached only when the texts differ, so plain strings are settled here and
  // the rest deals with dates and numbers.
  if (stored == expected)
    return true;
  // The server's text may go on after the date, for instance with a time, so its first ten
  // characters are compared. Once the expected text starts like a date the answer is final and no
  // numeric comparison follows.
  static const QRegularExpression date(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}"));
  if (date.match(expected).hasMatch())
    return stored == expected.left(10);
  // A stored number is written with a decimal comma, so a differing text with a point is refused
  // before the numeric comparison, which would otherwise treat both signs alike.
  if (stored.contains(u'.'))
    return false;
  bool okS = false;
  bool okE = false;
  const double s = QString(stored).replace(u',', u'.').toDouble(&okS);
  const double e = QString(expected).replace(u',', u'.').toDouble(&okE);
  if (!okS || !okE)
    return false;
  // The number of characters after the comma sets the precision: "12,35" shows two decimals, and a
  // text with no comma shows none.
  const qsizetype comma = stored.indexOf(u',');
  const int decimals = comma < 0 ? 0 : int(stored.size() - comma - 1);
  // Half a unit of the last shown decimal is allowed, plus a tiny share for binary error. For
  // stored "12,35" and server 12.345 the difference is 0.005 and the limit is 0.005 plus about
  // 1.2e-8; without the second term an exact half could fail on the last bit.
  return std::abs(s - e) <= 0.5 * std::pow(10.0, -decimals) + 1e-9 * std::max(1.0, std::abs(e));
}

// Brings a column or a bound value to the text form used by the expectations. NULL gets a marker
// of its own so that it cannot be mistaken for an empty string.
QString columnText(const QVariant &v) {
  if (v.isNull())
    return QStringLiteral("<NULL>");
  // The date is written out in the server's own year-month-day order, so it can be compared as
  // text.
  if (v.typeId() == QMetaType::QDate)
    return v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
  return v.toString();
}

// The readers' tests expect this message in two situations: when TEXT does not open under the
// row's id, and when it opens but holds something other than an object.
const QString kRowNotDeciphered = QStringLiteral("Ошибка раcшифровывания данных");

} // namespace

// The helpers split into two paths. One asks the running server for pages through the client and
// stores them in the scratch database; the other builds pages locally with page() and hands them
// straight to LocRows::BuildPage, without a request. Both end in a TSqlBatch, whose values or
// stored rows are then deciphered and compared.
class tst_Web_Client_Converters : public QObject {
  Q_OBJECT

  TClientSetup s;
  // Opened once for the whole run and shared by the tests, so tables left by one test are still
  // there for the next; each test that needs a table drops it first.
  TScratchDb m_scratch;
  TWebCLD &web() { return *s.client; }
  const PClientIdentity &L() { return s.Identity(); }
  // This key has two uses: it enciphers the TEXT of stored rows together with the row id, and it
  // goes into the day key that protects pages on their way.
  QString rowKey() { return s.Identity().KEY_IDENT; }
  // Worked out anew at each call from the local date. A different day number gives a different
  // key, which brokenElement uses to make elements that do not open.
  QString dayKey() { return TWebCLD::DayKey(QDate::currentDate().dayOfYear(), rowKey()); }

  // The statement and the database's error go to the test output, since QVERIFY around this call
  // would report no more than a false result.
  bool exec(const QString &sql) {
    QSqlQuery q(m_scratch.db);
    if (q.exec(sql))
      return true;
    qWarning("%s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
    return false;
  }

  // The table as the server's catalogue creates it.
  void createFromCatalogue(const QString &table) {
    // The statement is taken from the server and not written here, so the converters' column lists
    // are tried against the table a client would really create.
    const TJSON catalogue = s.control->State(QStringLiteral("loc_tables"));
    QVERIFY2(catalogue.is_array(), "the server's catalogue is not readable");
    QString create;
    for (const TJSON &t : catalogue)
      if (JsonToText(t, QStringLiteral("Table_Name")) == table)
        create = JsonToText(t, QStringLiteral("Create_SQL"));
    // Checked before the drop, so a table unknown to the catalogue is reported by name instead of
    // as an empty statement failing in the database.
    QVERIFY2(!create.isEmpty(), qPrintable(QStringLiteral("no statement for ") + table));
    // The table may be left over from another test, even with different columns: readers() creates
    // zarn_norms, nam_zatr and zarn_text in a shorter form of its own.
    QVERIFY(exec(QStringLiteral("DROP TABLE IF EXISTS `%1`").arg(table)));
    QVERIFY(exec(create));
  }

  // Every server record of the table (records) converted as one page into the table the
  // catalogue creates; q then walks the stored rows in ID order.
  void storeAllServerRows(const QString &table, TJSON &records, QSqlQuery &q) {
    // QVERIFY inside a helper returns from that helper alone. Each level therefore has to ask
    // currentTestFailed after the call, here and in the tests that use storeAllServerRows, or it
    // would go on with a table that was never made.
    createFromCatalogue(table);
    if (QTest::currentTestFailed())
      return;
    // The records are read first because their number is the page size: starting at 0 and asking
    // for that many brings the whole table in one page.
    records = s.control->State(QStringLiteral("ref_") + table);
    TSqlBatch sql;
    QVERIFY((web().*converter(table))(L(), 0, int(records.size()), sql));
    QString error;
    QVERIFY2(sql.Exec(m_scratch.db, &error), qPrintable(error));
    // The query must have been made on the scratch database by the caller; here it is executed and
    // left before the first row, ready for a next() loop.
    QVERIFY(q.exec(QStringLiteral("SELECT * FROM %1 ORDER BY ID").arg(table)));
  }

  // One page built from records as the server would send it.
  bool build(const QString &table, const QList<TJSON> &records, TSqlBatch &sql,
             LocRows::TPageFault *fault = nullptr) {
    // An unknown table gives false just as a page that fails does, but then the fault is left
    // untouched. The same day key closes the page and opens it again, while the row key is the one
    // under which the TEXT is stored.
    const LocRows::TRowFormat *f = LocRows::FindRowFormat(table);
    return f &&
           LocRows::BuildPage(*f, page(table, records, dayKey()), dayKey(), rowKey(), sql, fault);
  }

  // Deciphers the TEXT of one row straight from the batch, with no database between. A null value
  // comes back when the text does not open or is not an object, so callers can test is_object().
  TJSON textOfRow(const TSqlBatch &sql, int keyCount, int row, int rowId) {
    QString plain;
    TJSON j;
    // The bound values lie flat, row after row, each row being its key columns and then TEXT. With
    // two key columns the TEXT of row 1 is at 3 * 1 + 2 = 5.
    const QString cipher = sql.Values.at((keyCount + 1) * row + keyCount).toString();
    if (RowDecryptRC(cipher, rowKey(), rowId, plain, false) != rOk ||
        Json::ParseObject(plain, j) != Json::ParseResult::Ok)
      return TJSON();
    return j;
  }

  // Empty when the stored row (the query's current row: the key columns, then TEXT) is the
  // server record; else the first difference.
  QString rowMismatch(const QSqlQuery &q, const TJSON &rec, const QStringList &keySpecs,
                      const QStringList &pairSpecs, const QStringList &expectedNames,
                      const QString &rowId) {
    // The id stands in each message, so column 0 has to be the ID column; serverPages selects the
    // columns in the order of keySpecs and puts TEXT last, which the indexes below rely on.
    const QString id = columnText(q.value(0));
    for (int c = 0; c < keySpecs.size(); ++c) {
      const auto [name, from] = splitMapping(keySpecs[c]);
      const QString stored = columnText(q.value(c));
      const QString expected = expectedText(rec, from);
      if (!sameValue(stored, expected))
        return QStringLiteral("row %1 column %2: %3, server %4").arg(id, name, stored, expected);
    }
    // The row id that opens the cipher is taken from the server record and not from the stored
    // row, so a TEXT written under another record's id is found here. For zarn_obj that id is
    // OBJ_ID, not ID.
    QString plain;
    TJSON text;
    if (RowDecryptRC(q.value(int(keySpecs.size())).toString(), rowKey(), JsonToInt(rec, rowId),
                     plain, false) != rOk ||
        Json::ParseObject(plain, text) != Json::ParseResult::Ok)
      return QStringLiteral("row %1: TEXT does not decipher under its row id").arg(id);
    // The names are gathered in the order in which the object holds them and compared as a list,
    // so a pair too many, too few or out of place is a mismatch.
    QStringList names;
    for (auto it = text.begin(); it != text.end(); ++it) {
      names << QString::fromStdString(it.key());
      // Numbers inside TEXT are written as strings too, such as "-1" for REC_VER; a bare JSON
      // number would be a different stored form.
      if (!it.value().is_string())
        return QStringLiteral("row %1: a TEXT value is not a string").arg(id);
    }
    if (names != expectedNames)
      return QStringLiteral("row %1: TEXT pairs %2").arg(id, names.join(u' '));
    // Runs after the names have been matched, so each pair looked up here is known to exist.
    for (const QString &p : pairSpecs) {
      const auto [name, from] = splitMapping(p);
      const QString stored = JsonToText(text, name);
      const QString expected = expectedText(rec, from);
      if (!sameValue(stored, expected))
        return QStringLiteral("row %1 pair %2: %3, server %4").arg(id, name, stored, expected);
    }
    return QString();
  }

private slots:
  // The client and server side is set up before the scratch database and taken down after it in
  // cleanupTestCase.
  void initTestCase() {
    s.Init();
    m_scratch.Init(QStringLiteral("conv"));
  }
  void cleanupTestCase() {
    m_scratch.Cleanup();
    s.Cleanup();
  }
  // Qt Test calls this before each data row, not just before each test function, so faults, log
  // contents and requests are arranged row by row. The server is reset first and the client's
  // settings follow.
  void init() {
    QVERIFY(s.control->Reset());
    s.Defaults();
  }
  void cleanup() { s.control->Clear(); }

  // The converters' tables are the module's replicated tables, in the catalogue's order.
  void tableNames() {
    // The names are compared as lists, so the order counts as well as the set. The converter
    // lookup of this test is checked in the same loop, which is what allows the other tests to
    // call through it directly.
    QStringList names;
    for (const LocRows::TRowFormat &f : LocRows::RowFormats()) {
      names << f.Name();
      QVERIFY(converter(f.Name()) != nullptr);
    }
    QCOMPARE(names, LocTables::ReplicatedTables());
  }

  // A row's TEXT is written pair after pair with no look for an earlier pair of the name: a
  // description naming a pair twice would store the name twice.
  void pairNamesOnce() {
    // Names are compared by case, so Name and NAME would count as two pairs, as they do in the
    // JSON text.
    for (const LocRows::TRowFormat &f : LocRows::RowFormats()) {
      QSet<QString> seen;
      for (const LocRows::TField &p : f.Pairs) {
        const QString name = QString::fromLatin1(p.Name);
        QVERIFY2(!seen.contains(name), qPrintable(f.Name() + QStringLiteral(": ") + name));
        seen.insert(name);
      }
    }
  }

  // ---- every table from the server, read back ----

  void serverPages_data() {
    // Each row describes a table in a small notation: items parted by single spaces, each a name
    // with an optional source after an equals sign. splitMapping takes an item apart and
    // expectedText works out its value.
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("keys");  // column[=server key]
    QTest::addColumn<QString>("pairs"); // pair[=server key], in the order written
    QTest::addColumn<QString>("rowId"); // the server key that keys the row cipher
    // The leading space is needed because this is appended to a list of columns. There must be
    // just one, since split keeps empty parts and a doubled space would give a column without a
    // name.
    const QString period = QStringLiteral(" DATE_B DATE_E");
    const QString names = QStringLiteral("NAME S_NAME REC_VER");
    QTest::newRow("measure") << "measure"
                             << "ID SRT=PL" << names << "ID";
    QTest::newRow("ni") << "ni"
                        << "ID SRT=PL" << names << "ID";
    // Two different ids meet here: the ID column takes the server's OBJ_ID, while the pair ID
    // inside TEXT keeps the server's own ID. The row cipher goes by OBJ_ID as well, so the last
    // field differs from the other tables.
    QTest::newRow("zarn_obj") << "zarn_obj"
                              << "ID=OBJ_ID DATE_B DATE_E SRT=PL TYP=TYPE"
                              << "ID PARENT_ID TYPE SB CHAPT PART TAB OBJECT Max_K NAME S_NAME "
                                 "NAT_INDIC_ID MEASURE_ID INF DOC_ID REC_VER STATE"
                              << "OBJ_ID";
    // NORM_IDENT is made of two server keys, and two other pairs are stored under longer names
    // than the server uses. The order number SRT comes under its own name here, not from PL.
    QTest::newRow("zarn_norms") << "zarn_norms"
                                << "ID ID_NORM OBJECT_ID SRT" + period
                                << "NORM_IDENT=NORM_IDNT+NORM_IND NAT_INDIC_VAL=NAT_IND_VAL "
                                   "IND_DIFFIC=IND_DIF NZT PARAM INFO STATE DOC_ID REC_VER"
                                << "ID";
    QTest::newRow("correction_factors")
        << "correction_factors"
        << "ID KOEFF_ID SRT=PL SB PART CHAPT TAB OBJECT" + period
        << "PARENT DOC_ID DOC_P NK DOC_NAME NAME_FACTOR NAME_KOEFF S_NAME COMMENT TYPE KODUSL "
           "VAL_MIN VAL_MAX REC_VER"
        << "ID";
    // VALUE stands before the names here and at the very end in work_related. The order of the
    // pairs is compared, so the two lists cannot be shared although they look alike.
    QTest::newRow("work_additional")
        << "work_additional"
        << "ID WA_ID SRT SB PART CHAPT TAB OBJECT" + period
        << "PARENT DOC_ID DOC_P VALUE DOC_NAME NAME S_NAME COMMENT MET_INF CALC_METHOD REC_VER"
        << "ID";
    // The order column is filled from STATE, and CALC_METHOD from CM; valueForms sends records
    // that also hold the plain names, to show that those are passed over.
    QTest::newRow("work_related")
        << "work_related"
        << "ID WR_ID SRT=STATE SB PART CHAPT TAB OBJECT" + period
        << "PARENT DOC_ID DOC_P DOC_NAME NAME S_NAME COMMENT MET_INF CALC_METHOD=CM REC_VER VALUE"
        << "ID";
    // The period is part of TEXT in this table and not a pair of columns, so the common period
    // string is not used.
    QTest::newRow("sections_project") << "sections_project"
                                      << "ID SRT=PL"
                                      << "DOC_ID DOC_P NAME S_NAME COMMENT DATE_B DATE_E REC_VER"
                                      << "ID";
    QTest::newRow("sec_sep") << "sec_sep"
                             << "ID SS_ID OBJECT_ID=OBJ_ID" + period
                             << "DOC_ID DOC_P ST1 ST2 ST3 REC_VER"
                             << "ID";
    // Pair names keep their mixed case, such as Rec_Ver against REC_VER elsewhere. The comparison
    // is by case, so they must be copied as the row format writes them.
    QTest::newRow("smr_diffic_index")
        << "smr_diffic_index"
        << "ID ID_DI SRT" + period << "LIST Object_Type DETAIL PARENT Diffic_Index Doc_ID Rec_Ver"
        << "ID";
    QTest::newRow("smr_techn_index")
        << "smr_techn_index"
        << "ID ID_TI SRT" + period
        << "Econ_Sector Kod_Econ_Sector Techn_Prop Techn_Index Doc_ID Rec_Ver"
        << "ID";
    // The server's ID fills two columns, ID and ID_SMR.
    QTest::newRow("norms_smr") << "norms_smr"
                               << "ID ID_SMR=ID SRT" + period
                               << "Date_SMR Cost_SMR NZT Doc_ID Rec_Ver"
                               << "ID";
    // One server value is stored twice: ten times and truncated as the order number, and with its
    // decimals as a pair.
    QTest::newRow("diffic_indexes")
        << "diffic_indexes"
        << "ID SRT=Diffic_Index*10" + period << "Diffic_Index Tarif_index Doc_ID Rec_Ver"
        << "ID";
    QTest::newRow("cost_indexes") << "cost_indexes"
                                  << "ID TYPE SRT MY" + period
                                  << "MONTH YEAR Value_Index Doc_ID Rec_Ver"
                                  << "ID";
    QTest::newRow("cost_indicat") << "cost_indicat"
                                  << "ID TYPE SRT" + period
                                  << "DATE_INDICAT VALUE_INDICAT Doc_ID Rec_Ver"
                                  << "ID";
    // The server spells the period Date_B and Date_E in this table, so the mapping is written out
    // instead of using the common period. CanEdit and Vis are cut to one byte on the way.
    QTest::newRow("directory") << "directory"
                               << "ID Dir_ID SRT=Dir_PL DATE_B=Date_B DATE_E=Date_E"
                               << "TYP=Typ PARENT=Parent_ID Name S_Name=SName Val ValSt=Valst "
                                  "CanEdit=CanEdit&255 Rec_Ver Vis=Vis&255"
                               << "ID";
    QTest::newRow("nam_zatr") << "nam_zatr"
                              << "ID SB CHAPT PART TAB LEV SRT" + period
                              << "PARENTS Name_Sb=Nam_Sb Rec_Ver"
                              << "ID";
    // CONTENT is compared with the server record's own value, which means that the converter has
    // taken off just the layer added for sending. zarn_texts lacks the pairs SUBPART, PARENT and
    // TYPE.
    QTest::newRow("zarn_text") << "zarn_text"
                               << "ID SB CHAPT PART TAB SRT" + period
                               << "P PP PPP CONTENT DOC_ID SUBPART REC_VER PARENT TYPE"
                               << "ID";
    QTest::newRow("zarn_texts") << "zarn_texts"
                                << "ID SB CHAPT PART TAB SRT" + period
                                << "P PP PPP CONTENT DOC_ID REC_VER"
                                << "ID";
  }

  void serverPages() {
    QFETCH(QString, table);
    QFETCH(QString, keys);
    QFETCH(QString, pairs);
    QFETCH(QString, rowId);
    // Without this check an empty table would pass: no page would be asked for, no row compared,
    // and 0 would equal 0.
    const TJSON records = s.control->State(QStringLiteral("ref_") + table);
    QVERIFY2(records.is_array() && !records.empty(), "the server holds no records of the table");
    createFromCatalogue(table);
    if (QTest::currentTestFailed())
      return;

    // Pages of three: page boundaries inside the table, a last page that may be shorter.
    const int count = int(records.size());
    const int pageSize = 3;
    // With seven records the pages start at 0, 3 and 6 and the last one brings a single row,
    // though three were asked for. Each page gets a new batch, so the row count below is that of
    // this page alone.
    for (int recNo = 0; recNo < count; recNo += pageSize) {
      TSqlBatch sql;
      QVERIFY2((web().*converter(table))(L(), recNo, pageSize, sql), qPrintable(s.LogText()));
      // The server answers with what is left when fewer records remain than were asked for, and
      // that is no failure.
      QCOMPARE(LocRows::PageRows(sql), std::min(pageSize, count - recNo));
      QString error;
      QVERIFY2(sql.Exec(m_scratch.db, &error), qPrintable(error));
    }

    // Taken apart once, as the same lists serve for the SELECT, for finding the records and for
    // each row's comparison.
    const QStringList keySpecs = keys.split(u' ');
    const QStringList pairSpecs = pairs.split(u' ');
    QStringList columns;
    for (const QString &k : keySpecs)
      columns << splitMapping(k).first;
    // The row is found by its ID column, which holds the server key named for it.
    const QString idFrom = splitMapping(keySpecs.first()).second;
    // Holds pointers into records, which therefore must not be changed or go away while the rows
    // are compared. A multi-hash is needed because the ids of zarn_obj can repeat.
    QMultiHash<QString, const TJSON *> byId;
    for (const TJSON &r : records)
      byId.insert(JsonToText(r, idFrom), &r);
    QStringList expectedNames;
    for (const QString &p : pairSpecs)
      expectedNames << splitMapping(p).first;

    QSqlQuery q(m_scratch.db);
    // The columns are named in the order of the mappings, with TEXT after them, because
    // rowMismatch reads them by position. No order of rows is asked for, since each is looked up
    // by its id.
    QVERIFY2(q.exec(QStringLiteral("SELECT %1, TEXT FROM %2").arg(columns.join(u','), table)),
             qPrintable(q.lastError().text()));
    int rows = 0;
    while (q.next()) {
      ++rows;
      const QString id = columnText(q.value(0));
      // An object may stand in several periods under one id: the row is one of them.
      QString mismatch = QStringLiteral("row %1 matches no server record").arg(id);
      bool matched = false;
      // When no candidate fits, the difference found for the last one tried is what gets reported;
      // the text set above remains only if the id is unknown to the server.
      for (const TJSON *rec : byId.values(id)) {
        mismatch = rowMismatch(q, *rec, keySpecs, pairSpecs, expectedNames, rowId);
        if (mismatch.isEmpty()) {
          matched = true;
          break;
        }
      }
      QVERIFY2(matched, qPrintable(mismatch));
    }
    // A row that was never stored cannot show up as a mismatch in the loop, so the total is
    // compared to catch lost or doubled pages.
    QCOMPARE(rows, count);
  }

  // ---- the written forms of values ----

  void valueForms_data() {
    // Several records carry a decoy: a second key with the name of the column and another value,
    // so that reading the wrong key gives a wrong result instead of the default.
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("record"); // the server's record in clear
    QTest::addColumn<QString>("name");   // a key column or a TEXT pair
    QTest::addColumn<QString>("value");  // as stored; <NULL> for a NULL column

    // 1.25 times ten is 12.5, which is cut to 12; rounding would give 13.
    QTest::newRow("diffic_indexes SRT of 1.25") << "diffic_indexes"
                                                << R"({"ID":"1","Diffic_Index":"1.25"})"
                                                << "SRT"
                                                << "12";
    // -0.15 times ten is -1.5, cut toward zero to -1. Rounding down would give -2.
    QTest::newRow("diffic_indexes SRT of -0.15") << "diffic_indexes"
                                                 << R"({"ID":"1","Diffic_Index":"-0.15"})"
                                                 << "SRT"
                                                 << "-1";
    // Should the product come out slightly under 7, plain truncation would store 6.
    QTest::newRow("diffic_indexes SRT of 0.7") << "diffic_indexes"
                                               << R"({"ID":"1","Diffic_Index":"0.7"})"
                                               << "SRT"
                                               << "7";
    // The trailing zero is dropped and the point becomes a comma, unlike the fixed forms below.
    QTest::newRow("diffic_indexes Diffic_Index general form")
        << "diffic_indexes"
        << R"({"ID":"1","Diffic_Index":"1.250"})"
        << "Diffic_Index"
        << "1,25";
    QTest::newRow("norms_smr ID") << "norms_smr"
                                  << R"({"ID":"77","SRT":"1"})"
                                  << "ID"
                                  << "77";
    // The record's own ID_SMR of 5 is ignored in favour of ID.
    QTest::newRow("norms_smr ID_SMR is ID") << "norms_smr"
                                            << R"({"ID":"77","ID_SMR":"5","SRT":"1"})"
                                            << "ID_SMR"
                                            << "77";
    // Two decimals, with the third rounded: 12.345 is stored as 12,35.
    QTest::newRow("norms_smr Cost_SMR fixed 2") << "norms_smr"
                                                << R"({"ID":"7","Cost_SMR":"12.345"})"
                                                << "Cost_SMR"
                                                << "12,35";
    // The record also offers an SRT of 9, which must not be taken.
    QTest::newRow("work_related SRT from STATE") << "work_related"
                                                 << R"({"ID":"3","SRT":"9","STATE":"5","CM":"2"})"
                                                 << "SRT"
                                                 << "5";
    QTest::newRow("work_related CALC_METHOD from CM")
        << "work_related"
        << R"({"ID":"3","STATE":"5","CM":"2","CALC_METHOD":"8"})"
        << "CALC_METHOD"
        << "2";
    // 0.25 is exact in binary, so this is a true half: it goes up to 0,3, where rounding halves to
    // the even digit would give 0,2.
    QTest::newRow("work_additional VALUE fixed 1") << "work_additional"
                                                   << R"({"ID":"3","VALUE":"0.25"})"
                                                   << "VALUE"
                                                   << "0,3";
    // 257 is 256 + 1, and the lowest byte keeps the 1.
    QTest::newRow("directory CanEdit 257") << "directory"
                                           << R"({"ID":"4","CanEdit":"257","Vis":"1"})"
                                           << "CanEdit"
                                           << "1";
    // A missing integer counts as -1, and the lowest byte of -1 is 255. So a missing flag is not
    // stored as 0.
    QTest::newRow("directory CanEdit missing") << "directory"
                                               << R"({"ID":"4","Vis":"1"})"
                                               << "CanEdit"
                                               << "255";
    // Passes through both layers, the field's cipher and the element's, and has to come out as
    // readable Cyrillic.
    QTest::newRow("directory Name deciphered") << "directory"
                                               << R"({"ID":"4","Name":"Проектные работы"})"
                                               << "Name"
                                               << "Проектные работы";
    QTest::newRow("directory S_Name from SName") << "directory"
                                                 << R"({"ID":"4","SName":"ПР"})"
                                                 << "S_Name"
                                                 << "ПР";
    QTest::newRow("directory dates from Date_B") << "directory"
                                                 << R"({"ID":"4","Date_B":"2019-07-01"})"
                                                 << "DATE_B"
                                                 << "2019-07-01";
    // With the next row this fixes the form: 1.50 loses its trailing zero, so the value is not
    // padded to a fixed width, and 2.12345 is shortened to 2,123.
    QTest::newRow("correction_factors VAL_MIN 1.50") << "correction_factors"
                                                     << R"({"ID":"2","VAL_MIN":"1.50"})"
                                                     << "VAL_MIN"
                                                     << "1,5";
    QTest::newRow("correction_factors VAL_MAX 2.12345") << "correction_factors"
                                                        << R"({"ID":"2","VAL_MAX":"2.12345"})"
                                                        << "VAL_MAX"
                                                        << "2,123";
    // The quotes in the value test the writing of TEXT: they need escaping there, or the stored
    // object would not parse.
    QTest::newRow("correction_factors COMMENT Base64")
        << "correction_factors"
        << "{\"ID\":\"2\",\"COMMENT\":\"Для \\\"сложных\\\" условий\"}"
        << "COMMENT"
        << "Для \"сложных\" условий";
    // A missing value gives an empty text for this pair, not the -1 that measure stores for its
    // missing REC_VER. The pair itself must still be present.
    QTest::newRow("cost_indexes MONTH missing") << "cost_indexes"
                                                << R"({"ID":"6","YEAR":"2024"})"
                                                << "MONTH"
                                                << "";
    QTest::newRow("cost_indexes Value_Index missing") << "cost_indexes"
                                                      << R"({"ID":"6","YEAR":"2024"})"
                                                      << "Value_Index"
                                                      << "";
    QTest::newRow("cost_indexes YEAR") << "cost_indexes"
                                       << R"({"ID":"6","YEAR":"2024"})"
                                       << "YEAR"
                                       << "2024";
    // The key columns are NOT NULL: they take the common defaults.
    QTest::newRow("cost_indexes MY missing") << "cost_indexes"
                                             << R"({"ID":"6"})"
                                             << "MY"
                                             << "1900-01-01";
    QTest::newRow("cost_indexes MY") << "cost_indexes"
                                     << R"({"ID":"6","MY":"2024-03-01"})"
                                     << "MY"
                                     << "2024-03-01";
    // DATE_E falls back to the same early date as any missing key date, even when DATE_B is given;
    // it does not become an open end such as 2100-01-01.
    QTest::newRow("sec_sep DATE_E missing") << "sec_sep"
                                            << R"({"ID":"8","DATE_B":"2020-01-01"})"
                                            << "DATE_E"
                                            << "1900-01-01";
    QTest::newRow("sec_sep OBJECT_ID from OBJ_ID") << "sec_sep"
                                                   << R"({"ID":"8","OBJ_ID":"41"})"
                                                   << "OBJECT_ID"
                                                   << "41";
    // The row version is missing from the record, and -1 marks that in the stored text.
    QTest::newRow("measure int missing") << "measure"
                                         << R"({"ID":"8"})"
                                         << "REC_VER"
                                         << "-1";
    QTest::newRow("measure SRT from PL") << "measure"
                                         << R"({"ID":"8","PL":"3","SRT":"9"})"
                                         << "SRT"
                                         << "3";
    // The hyphen comes from the first key; the converter adds no separator of its own.
    QTest::newRow("zarn_norms NORM_IDENT joined")
        << "zarn_norms"
        << R"({"ID":"1","NORM_IDNT":"12-","NORM_IND":"3а"})"
        << "NORM_IDENT"
        << "12-3а";
    // The server's number may come with a comma already, so both signs have to be read. 2,25 is an
    // exact half and goes up to 2,3.
    QTest::newRow("zarn_norms NAT_INDIC_VAL fixed 1") << "zarn_norms"
                                                      << R"({"ID":"1","NAT_IND_VAL":"2,25"})"
                                                      << "NAT_INDIC_VAL"
                                                      << "2,3";
    // A fixed form pads with zeros: 0.5 becomes 0,500, in contrast to the general form of VAL_MIN.
    QTest::newRow("zarn_norms NZT fixed 3") << "zarn_norms"
                                            << R"({"ID":"1","NZT":"0.5"})"
                                            << "NZT"
                                            << "0,500";
    // Both ids are in the record, and the column must hold 501 and not 1.
    QTest::newRow("zarn_obj ID column from OBJ_ID") << "zarn_obj"
                                                    << R"({"ID":"1","OBJ_ID":"501"})"
                                                    << "ID"
                                                    << "501";
    // Text that is no number is not an error for this pair: it takes 2 as its default, written
    // with two decimals like a real value.
    QTest::newRow("zarn_obj Max_K unreadable") << "zarn_obj"
                                               << R"({"ID":"1","OBJ_ID":"501","Max_K":"нет"})"
                                               << "Max_K"
                                               << "2,00";
    QTest::newRow("zarn_text CONTENT Base64") << "zarn_text"
                                              << R"({"ID":"1","CONTENT":"<p>Раздел 1</p>"})"
                                              << "CONTENT"
                                              << "<p>Раздел 1</p>";
    QTest::newRow("zarn_texts P") << "zarn_texts"
                                  << R"({"ID":"1","P":"4"})"
                                  << "P"
                                  << "4";
  }

  // Works on a page of one record built locally, so a form can be tested that the server's data
  // need not contain.
  void valueForms() {
    QFETCH(QString, table);
    QFETCH(QString, record);
    QFETCH(QString, name);
    QFETCH(QString, value);
    const LocRows::TRowFormat *f = LocRows::FindRowFormat(table);
    QVERIFY(f);
    const TJSON rec = TestFixtures::jsonOf(record);
    TSqlBatch sql;
    LocRows::TPageFault fault;
    QVERIFY(build(table, {rec}, sql, &fault));
    const int keyCount = int(f->Keys.size());
    // Key columns are searched before the pairs. For a name that is both, such as ID of zarn_obj,
    // the column is therefore the one tested. With a single row in the batch, the column's number
    // is also its place among the bound values.
    for (int i = 0; i < keyCount; ++i)
      if (name == QLatin1String(f->Keys[size_t(i)].Name)) {
        QCOMPARE(columnText(sql.Values.at(i)), value);
        return;
      }
    // The row id comes from the key that the format itself names, so this also shows that the
    // converter enciphered the row under that key.
    const TJSON text = textOfRow(sql, keyCount, 0, JsonToInt(rec, QString::fromLatin1(f->RowId)));
    QVERIFY2(text.is_object(), "the row's TEXT does not decipher under its row id");
    // Presence is checked apart from the value, because the cost_indexes rows expect an empty text
    // and a pair left out must not pass for one.
    QVERIFY2(Json::Member(text, name) != nullptr, "no such pair");
    QCOMPARE(JsonToText(text, name), value);
  }

  // ---- a page's statement ----

  void pageShape_data() {
    QTest::addColumn<int>("elements");
    // A single row has no comma after it and several rows have commas between them; these are the
    // two shapes of the VALUES list.
    QTest::newRow("one element") << 1;
    QTest::newRow("three elements") << 3;
  }

  void pageShape() {
    QFETCH(int, elements);
    QList<TJSON> records;
    // IDs start at 1 and PL at 0, so a row's ID and SRT always differ and swapped columns would
    // show.
    for (int i = 0; i < elements; ++i)
      records << TestFixtures::jsonOf(
          QStringLiteral(R"({"ID":"%1","PL":"%2","NAME":"м%1"})").arg(i + 1).arg(i));
    TSqlBatch sql;
    QVERIFY(build(QStringLiteral("measure"), records, sql));
    QStringList expected = {QStringLiteral("INSERT INTO measure (ID, SRT, TEXT) "),
                            QStringLiteral("VALUES")};
    // For three elements this gives two lines ending in a comma and one without; a trailing comma
    // would make the statement invalid.
    for (int i = 0; i < elements; ++i)
      expected << (i + 1 < elements ? QStringLiteral("(?, ?, ?),") : QStringLiteral("(?, ?, ?)"));
    QCOMPARE(sql.Lines, expected);
    QCOMPARE(sql.Values.size(), elements * 3);
    // Every value is bound: the statement's text carries none of the rows' data.
    QVERIFY(!sql.Text().contains(QLatin1String("м1")));
    // Three values a row: row i begins at i * 3 with ID, then SRT, then TEXT.
    for (int i = 0; i < elements; ++i) {
      QCOMPARE(sql.Values.at(i * 3).toInt(), i + 1);
      QCOMPARE(sql.Values.at(i * 3 + 1).toInt(), i);
      const TJSON text = textOfRow(sql, 2, i, i + 1);
      // The whole text is compared, which fixes the order of the pairs and the defaults together:
      // the records have no S_NAME and no REC_VER, and these become an empty text and "-1".
      QCOMPARE(Json::Dump(text),
               QStringLiteral(R"({"NAME":"м%1","S_NAME":"","REC_VER":"-1"})").arg(i + 1));
    }
  }

  // ---- pages that fail ----

  void brokenElement_data() {
    // The kind tells how far the converter got with the element: not a text at all, not opened,
    // opened but no object, or an object with a field that does not open. Only the last names a
    // field.
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("broken"); // how the second of three elements is broken
    QTest::addColumn<int>("kind");       // LocRows::TPageFault::TKind
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("message"); // what the user is told
    QTest::addColumn<bool>("messageBox"); // in the message box's error, not the standard dialog
    using F = LocRows::TPageFault;
    // Most tables name themselves in the message, while the two text tables share one general
    // wording.
    const QString measure = QStringLiteral("Ошибка обработки полученных данных из таблицы measure");
    const QString notParsed = QStringLiteral("Невозмозно разобрать полученные данные");
    QTest::newRow("not a string") << "measure"
                                  << "number" << int(F::ElementNotText) << "" << measure << false;
    QTest::newRow("another day's key")
        << "measure"
        << "key" << int(F::ElementNotOpened) << "" << measure << false;
    QTest::newRow("an array, not an object")
        << "measure"
        << "array" << int(F::ElementNotObject) << "" << measure << false;
    // An empty element is reported as not being an object, not as one that failed to open.
    QTest::newRow("empty text") << "sec_sep"
                                << "empty" << int(F::ElementNotObject) << ""
                                << "Ошибка обработки полученных данных из таблицы sec_sep" << false;
    // The element itself opens under today's key and the fault lies one layer deeper. For
    // directory the message goes to the message box, hence the true.
    QTest::newRow("a field under another key")
        << "directory"
        << "field" << int(F::FieldNotOpened) << "Name"
        << "Ошибка обработки полученных данных из таблицы directory" << true;
    QTest::newRow("text table, not Base64")
        << "zarn_texts"
        << "notbase64" << int(F::ElementNotOpened) << "" << notParsed << false;
    QTest::newRow("text table, not an object")
        << "zarn_text"
        << "array" << int(F::ElementNotObject) << "" << notParsed << false;
    QTest::newRow("text table, CONTENT not Base64")
        << "zarn_text"
        << "field" << int(F::FieldNotOpened) << "CONTENT" << notParsed << false;
  }

  void brokenElement() {
    QFETCH(QString, table);
    QFETCH(QString, broken);
    QFETCH(int, kind);
    QFETCH(QString, field);
    QFETCH(QString, message);
    QFETCH(bool, messageBox);
    const LocRows::TRowFormat *f = LocRows::FindRowFormat(table);
    QVERIFY(f);
    // One set of records serves the different tables; keys that a table does not use do no harm.
    // All three elements start out sound and the second is replaced afterwards, so the fault lies
    // between two good ones.
    TJSON data = page(table,
                      {TestFixtures::jsonOf(R"({"ID":"1","Name":"а","CONTENT":"x"})"),
                       TestFixtures::jsonOf(R"({"ID":"2","Name":"секрет","CONTENT":"y"})"),
                       TestFixtures::jsonOf(R"({"ID":"3","Name":"в","CONTENT":"z"})")},
                      dayKey());
    const bool b64 = base64Elements(table);
    // Only has to differ from today's key; the day number is not meant to be a real date, and at
    // the end of a year it simply runs on.
    const QString otherKey = TWebCLD::DayKey(QDate::currentDate().dayOfYear() + 1, rowKey());
    if (broken == QLatin1String("number"))
      data[1] = 5;
    else if (broken == QLatin1String("key"))
      data[1] =
          RC4EncryptText(QStringLiteral(R"({"ID":"2","NAME":"секрет"})"), otherKey).toStdString();
    else if (broken == QLatin1String("array"))
      data[1] = (b64 ? base64(QStringLiteral(R"(["секрет"])"))
                     : RC4EncryptText(QStringLiteral(R"(["секрет"])"), dayKey()))
                    .toStdString();
    else if (broken == QLatin1String("empty"))
      data[1] = "";
    else if (broken == QLatin1String("notbase64"))
      data[1] = "{\"ID\":\"секрет\"}";
    else if (broken == QLatin1String("field")) {
      // The damage is confined to the field: the record around it is wrapped correctly, so the
      // converter passes the element and stops at the field.
      const QString rec = b64 ? QStringLiteral(R"({"ID":"2","CONTENT":"не Base64"})")
                              : QStringLiteral(R"({"ID":"2","Name":"%1"})")
                                    .arg(RC4EncryptText(QStringLiteral("секрет"), otherKey));
      data[1] = (b64 ? base64(rec) : RC4EncryptText(rec, dayKey())).toStdString();
    }
    TSqlBatch sql;
    LocRows::TPageFault fault;
    // BuildPage is called directly because build() would wrap sound records and leave no chance to
    // damage one.
    QVERIFY(!LocRows::BuildPage(*f, data, dayKey(), rowKey(), sql, &fault));
    // The first element was good, yet no row of it may remain: a page is stored as a whole or not
    // at all, and a partial batch could be executed by mistake.
    QVERIFY(sql.IsEmpty());
    QVERIFY(sql.Values.isEmpty());
    QCOMPARE(int(fault.Kind), kind);
    // Counted from zero, so 1 is the second element.
    QCOMPARE(fault.Index, 1);
    QCOMPARE(fault.Field, field);
    const LocRows::TPageMessage shown = LocRows::PageFaultMessage(*f, fault);
    QCOMPARE(shown.Text, message);
    QCOMPARE(shown.MessageBox, messageBox);
    // The log names the table and the element's place in the page and on the server (the page
    // beginning at record 10), never what the element held.
    const QString line = LocRows::PageFaultLogLine(*f, fault, 10);
    // The record number is the page's start plus the index, 10 + 1 = 11.
    QVERIFY2(line.contains(QStringLiteral("таблица %1, элемент 1, запись 11").arg(table)),
             qPrintable(line));
    // This word is put into the broken texts as a marker; finding it in the line would mean that
    // the element's content had leaked into the log.
    QVERIFY2(!line.contains(QStringLiteral("секрет")), qPrintable(line));
  }

  // What the server answers instead of a page.
  void answerFailures_data() {
    // The table changes from row to row on purpose, as the message and its button depend on both
    // the kind of failure and the table.
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("button");
    QTest::newRow("result 404") << "measure"
                                << "404"
                                << "Ошибка получения данных из таблицы measure" << int(bOk);
    // directory reports through the message box, whose answer is bClose where the standard dialog
    // has bOk.
    QTest::newRow("result 404, directory in the message box")
        << "directory"
        << "404"
        << "Ошибка получения данных из таблицы directory" << int(bClose);
    // Here the server's own text is shown in place of the wording with the table's name.
    QTest::newRow("result 400 of the checked kind") << "ni"
                                                    << "400"
                                                    << "Сбой сервера" << int(bOk);
    QTest::newRow("no array") << "cost_indicat"
                              << "garble"
                              << "Ошибка обработки полученных данных из таблицы cost_indicat"
                              << int(bOk);
    // Asking beyond the last record is answered as a failure to get data, not as an empty page
    // that succeeds.
    QTest::newRow("no rows past the end")
        << "sec_sep"
        << "past"
        << "Ошибка получения данных из таблицы sec_sep" << int(bOk);
    QTest::newRow("no answer") << "zarn_obj"
                               << "drop"
                               << "Ошибка выполнения запроса к серверу" << int(bOk);
  }

  void answerFailures() {
    QFETCH(QString, table);
    QFETCH(QString, how);
    QFETCH(QString, message);
    QFETCH(int, button);
    const QString action = QStringLiteral("get_") + table + QStringLiteral("_data");
    int recNo = 0;
    // No fault is set for the start past the end: the first record number equals the number of
    // records, and the server's ordinary answer is what is tested. The other cases arrange the
    // fault for this table's action before the call.
    if (how == QLatin1String("past"))
      recNo = int(s.control->State(QStringLiteral("ref_") + table).size());
    else if (how == QLatin1String("garble"))
      QVERIFY(s.control->Fault(action, how));
    else if (how == QLatin1String("drop"))
      QVERIFY(s.control->Fault(action, how, {}, {}, 0, false));
    else
      QVERIFY(
          s.control->Fault(action, QStringLiteral("result"), how, QStringLiteral("Сбой сервера")));
    // The prompt has to be scripted before the converter is called, since the message is answered
    // during that call.
    PromptScript prompts;
    prompts.expect(TPromptKind::Message, message, TPromptAnswer{true, button, {}});
    TSqlBatch sql;
    // A leftover line shows that a failed call empties the batch; otherwise a caller that reuses
    // it could run an earlier page again.
    sql.Lines << QStringLiteral("left from before");
    QVERIFY(!(web().*converter(table))(L(), recNo, 5, sql));
    QVERIFY2(prompts.done(), qPrintable(prompts.report()));
    QVERIFY(sql.IsEmpty());
    // This table's failure is looked for in the log as well, as a line that ends with the bare
    // word after its bracketed prefix.
    if (table == QLatin1String("zarn_obj"))
      QVERIFY2(std::any_of(
                   s.log->LOG.cbegin(), s.log->LOG.cend(),
                   [](const QString &line) { return line.endsWith(QStringLiteral("] Ошибка")); }),
               qPrintable(s.LogText()));
  }

  // The request the converters send: form C to loc_DB.php with the page's place.
  void request() {
    // Record numbers count from zero: starting at 1 with a count of 2 brings the second and third
    // records. Both numbers travel as strings in the request.
    TSqlBatch sql;
    QVERIFY(web().Get_ni_data(L(), 1, 2, sql));
    QCOMPARE(web().JS, QStringLiteral(R"({"action":"get_ni_data","Rec_No":"1","Rec_Count":"2"})"));
    QCOMPARE(LocRows::PageRows(sql), 2);
    // The day key opened the request; its rows are the second and third records.
    const TJSON records = s.control->State(QStringLiteral("ref_ni"));
    // Rows of ni have two key columns and TEXT, three values each, so the second row's ID is at
    // index 3.
    QCOMPARE(sql.Values.at(0).toString(), JsonToText(records[1], QStringLiteral("ID")));
    QCOMPARE(sql.Values.at(3).toString(), JsonToText(records[2], QStringLiteral("ID")));
    QVERIFY(!s.LogText().contains(QStringLiteral("<start>")));

    // The cost indexes say in the log that their page came; their rows never go there.
    QVERIFY(web().Get_cost_indexes_data(L(), 0, 2, sql));
    // The ni request above must leave no such mark, so its absence is checked before this call
    // adds one to the same log.
    QVERIFY(s.LogText().contains(QStringLiteral("TWebCLD.Get_cost_indexes_data :: <start>")));
    QVERIFY(!s.LogText().contains(QStringLiteral("Value_Index")));
  }

  // A page asked for while another request waits is refused and leaves that request alone: its
  // text, its answer and the one-at-a-time flag.
  void pageRefusedWhileARequestWaits() {
    // The first request is held for 800 ms and the page is asked for after 200 ms, so the second
    // call falls into the wait of the first.
    QVERIFY(s.control->Fault(QStringLiteral("get_permissions_list"), QStringLiteral("delay"), {},
                             {}, 800));
    TMemTable perm;
    MakePermTable(perm);
    bool refused = false;
    QString jsAfter;
    TSqlBatch sql;
    sql.Lines << QStringLiteral("left from before");
    // The timer can fire because GetPermissions lets events run while it waits. The captured
    // locals outlive the shot for the same reason: that call does not return before the delayed
    // answer. JS is read at once, while the first request is still under way.
    QTimer::singleShot(200, qApp, [&] {
      refused = !web().Get_measure_data(L(), 0, 2, sql);
      jsAfter = web().JS;
    });
    PromptScript prompts;
    QVERIFY(web().GetPermissions(L(), false, perm));
    QVERIFY2(prompts.done(), qPrintable(prompts.report()));
    QVERIFY(refused);
    // A refusal clears the batch just as a failed page does.
    QVERIFY(sql.IsEmpty());
    QVERIFY(jsAfter.contains(QStringLiteral("get_permissions_list")));
    // The full list of permissions shows that the waiting request got its own answer, undisturbed
    // by the refused call.
    QCOMPARE(perm.RecordCount(), 8);
    QVERIFY(!web().Busy());
    // Together with the count of requests below, this shows that the page was turned away in the
    // client and never sent.
    QCOMPARE(s.LogText().count(QStringLiteral("Запрос к серверу отклонен")), 1);
    QCOMPARE(int(s.control->Requests().size()), 1);
  }

  // ---- the readers ----

  void readers_data() {
    // The expected text is the reader's record written out field by field with single spaces, so
    // an empty text shows as two spaces in a row or as a space at the end.
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("text"); // the TEXT object in clear; "<garbage>" for no cipher text
    // The inserted rows have ID 10; any other number here gives a TEXT that cannot be opened for
    // its row.
    QTest::addColumn<int>("cipherId"); // the row id the TEXT is enciphered under
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("expected"); // the reader's record, as the test writes it

    // Numbers stored with a comma come back as real numbers: "1,0" is written as 1 and "0,125" as
    // 0.125. INFO and STATE are in the text but not part of what is compared.
    QTest::newRow("norms")
        << "zarn_norms"
        << R"({"NORM_IDENT":"12-3а","NAT_INDIC_VAL":"2,5","IND_DIFFIC":"1,0","NZT":"0,125",)"
           R"("PARAM":"п","INFO":"и","STATE":"0","DOC_ID":"4","REC_VER":"2"})"
        << 10 << ""
        << "10 20 30 2024-01-01 2100-01-01 12-3а 2.5 1 0.125 п 4 2";
    // 20 is the row's ID_NORM, so this shows that the cipher goes by ID. The columns are still
    // filled in after the failure, while the values from TEXT stay empty or zero.
    QTest::newRow("norms under ID_NORM") << "zarn_norms"
                                         << R"({"NORM_IDENT":"12-3а"})" << 20 << kRowNotDeciphered
                                         << "10 20 30 2024-01-01 2100-01-01  0 0 0  0 0";
    QTest::newRow("norms not an object") << "zarn_norms"
                                         << R"(["12-3а"])" << 10 << kRowNotDeciphered
                                         << "10 20 30 2024-01-01 2100-01-01  0 0 0  0 0";
    // The leading 1 is the record's FLAG, which turns to 0 in the failing rows that follow.
    QTest::newRow("structure") << "nam_zatr"
                               << R"({"PARENTS":"3","Name_Sb":"Сборник 1","Rec_Ver":"2"})" << 10
                               << ""
                               << "1 10 1 2 3 4 5 6 2024-01-01 2100-01-01 3 Сборник 1 2";
    QTest::newRow("structure garbage")
        << "nam_zatr"
        << "<garbage>" << 10 << kRowNotDeciphered << "0 10 1 2 3 4 5 6 2024-01-01 2100-01-01 0  0";
    // Unlike the text reader, this one insists on its pairs. One missing value fails the whole
    // TEXT, so even the good name is not handed over.
    QTest::newRow("structure PARENTS missing")
        << "nam_zatr"
        << R"({"Name_Sb":"Сборник 1","Rec_Ver":"2"})" << 10
        << "Некорректные данные в структуре JSON. (Nam_zatr_Parse_Data)"
        << "0 10 1 2 3 4 5 6 2024-01-01 2100-01-01 0  0";
    QTest::newRow("structure Rec_Ver not a number")
        << "nam_zatr"
        << R"({"PARENTS":"3","Name_Sb":"С","Rec_Ver":"два"})" << 10
        << "Некорректные данные в структуре JSON. (Nam_zatr_Parse_Data)"
        << "0 10 1 2 3 4 5 6 2024-01-01 2100-01-01 0  0";
    // CONTENT is still Base64 inside the deciphered text, and the reader takes that layer off.
    QTest::newRow("text")
        << "zarn_text"
        << QStringLiteral(
               R"({"P":"1","PP":"2","PPP":"3","CONTENT":"%1","DOC_ID":"4","SUBPART":"5",)"
               R"("REC_VER":"6","PARENT":"7","TYPE":"8"})")
               .arg(base64(QStringLiteral("<p>Пункт</p>")))
        << 10 << ""
        << "ok 10 6 1 2 3 2024-01-01 2100-01-01 5 4 6 7 8 1 2 3 <p>Пункт</p>";
    // Missing or unreadable pairs are tolerated here without a message, with two different
    // defaults: SUBPART, DOC_ID and their like become 0, while P and PPP become -1. PP is given
    // and stays 2.
    QTest::newRow("text pairs missing or invalid")
        << "zarn_text"
        << R"({"SUBPART":"","DOC_ID":"x","PP":"2"})" << 10 << ""
        << "ok 10 6 1 2 3 2024-01-01 2100-01-01 0 0 0 0 0 -1 2 -1 ";
    // P, PP and PPP are 0 and not -1 here: the reader stopped before it came to the pairs, so
    // their defaults for missing values were not applied.
    QTest::newRow("text does not decipher")
        << "zarn_text"
        << R"({"P":"1"})" << 11 << kRowNotDeciphered
        << "error 10 6 1 2 3 2024-01-01 2100-01-01 0 0 0 0 0 0 0 0 ";
  }

  void readers() {
    QFETCH(QString, table);
    QFETCH(QString, text);
    QFETCH(int, cipherId);
    QFETCH(QString, message);
    QFETCH(QString, expected);
    // These tables are written by hand and do not depend on the server's catalogue. The INSERT
    // statements below give values by position, so the order of columns here must agree with them.
    const QString create =
        table == QLatin1String("zarn_norms")
            ? QStringLiteral(
                  "CREATE TABLE zarn_norms (ID INT, ID_NORM INT, OBJECT_ID INT, SRT INT, "
                  "DATE_B DATE, DATE_E DATE, TEXT LONGTEXT)")
        : table == QLatin1String("nam_zatr")
            ? QStringLiteral("CREATE TABLE nam_zatr (ID INT, SB INT, CHAPT INT, PART INT, TAB INT, "
                             "LEV INT, SRT INT, DATE_B DATE, DATE_E DATE, TEXT LONGTEXT)")
            : QStringLiteral(
                  "CREATE TABLE zarn_text (ID INT, SB INT, CHAPT INT, PART INT, TAB INT, "
                  "SRT INT, DATE_B DATE, DATE_E DATE, TEXT LONGTEXT)");
    QVERIFY(exec(QStringLiteral("DROP TABLE IF EXISTS ") + table));
    QVERIFY(exec(create));
    // The garbage case skips the cipher altogether; otherwise the text is enciphered as a
    // converter would do it, but under the id that the test row chooses.
    const QString cipher = text == QLatin1String("<garbage>")
                               ? QStringLiteral("abcdefgh")
                               : RowEncrypt(text, rowKey(), cipherId);
    QSqlQuery ins(m_scratch.db);
    if (table == QLatin1String("zarn_norms"))
      ins.prepare(QStringLiteral("INSERT INTO zarn_norms VALUES (10, 20, 30, 6, '2024-01-01', "
                                 "'2100-01-01', ?)"));
    else if (table == QLatin1String("nam_zatr"))
      ins.prepare(QStringLiteral("INSERT INTO nam_zatr VALUES (10, 1, 2, 3, 4, 5, 6, '2024-01-01', "
                                 "'2100-01-01', ?)"));
    else
      ins.prepare(QStringLiteral("INSERT INTO zarn_text VALUES (10, 1, 2, 3, 4, 6, '2024-01-01', "
                                 "'2100-01-01', ?)"));
    ins.addBindValue(cipher);
    QVERIFY2(ins.exec(), qPrintable(ins.lastError().text()));

    QSqlQuery q(m_scratch.db);
    // The reader takes the query at its current row, so next() has to come before it is called.
    QVERIFY(q.exec(QStringLiteral("SELECT * FROM ") + table));
    QVERIFY(q.next());
    PromptScript prompts;
    // An expectation is set just for the failing rows; it must be in place before the reader runs,
    // as the message is answered inside that call.
    if (!message.isEmpty())
      prompts.expect(TPromptKind::Message, message, TPromptAnswer{true, bOk, {}});
    const auto d = [](TDate serial) { return DateToYMD(serial); };
    // QString::number writes a point and drops trailing zeros whatever the locale, which is the
    // form the expected texts use.
    const auto n = [](double x) { return QString::number(x); };
    QString got;
    if (table == QLatin1String("zarn_norms")) {
      const TZarn_Norms r = web().Parse_zarn_norms_data(L(), q);
      got = QStringList{QString::number(r.ID),
                        QString::number(r.ID_Norm),
                        QString::number(r.Object_ID),
                        d(r.Date_B),
                        d(r.Date_E),
                        r.Norm_Ident,
                        n(r.Nat_Indic_Val),
                        n(r.Ind_Diffic),
                        n(r.Nzt),
                        r.Param,
                        QString::number(r.Doc_ID),
                        QString::number(r.Rec_Ver)}
                .join(u' ');
    } else if (table == QLatin1String("nam_zatr")) {
      // FLAG goes through int so that it prints as 1 or 0.
      const TNam_Zatr r = web().Nam_zatr_Parse_Data(L(), q);
      got = QStringList{QString::number(int(r.FLAG)),
                        QString::number(r.ID),
                        QString::number(r.SB),
                        QString::number(r.Chapt),
                        QString::number(r.Part),
                        QString::number(r.Tab),
                        QString::number(r.LEV),
                        QString::number(r.SRT),
                        d(r.Date_B),
                        d(r.Date_E),
                        QString::number(r.PARENTS),
                        r.Nam_Sb,
                        QString::number(r.Rec_Ver)}
                .join(u' ');
    } else {
      const TZarn_Text r = web().Parse_zarn_text_data(L(), q);
      // OpResult is spelled as a word; a value that is neither of the two known ones shows up as
      // "other" instead of passing for a success or an error.
      got = QStringList{r.OpResult == rOk      ? QStringLiteral("ok")
                        : r.OpResult == rError ? QStringLiteral("error")
                                               : QStringLiteral("other"),
                        QString::number(r.ID),
                        QString::number(r.SRT),
                        QString::number(r.SB),
                        QString::number(r.CHAPT),
                        QString::number(r.PART),
                        d(r.DATE_B),
                        d(r.DATE_E),
                        QString::number(r.SUBPART),
                        QString::number(r.DOC_ID),
                        QString::number(r.REC_VER),
                        QString::number(r.PARENT),
                        QString::number(r.TYP),
                        QString::number(r.P),
                        QString::number(r.PP),
                        QString::number(r.PPP),
                        r.CONTENT}
                .join(u' ');
    }
    // Checked before the record, so that a missing message is reported with the script's own
    // account.
    QVERIFY2(prompts.done(), qPrintable(prompts.report()));
    QCOMPARE(got, expected);
    // A row's deciphered text never reaches the log.
    QVERIFY(!s.LogText().contains(QLatin1String("12-3а")));
  }

  // Rows the converters wrote from the server read back through the readers.
  void readersOverConvertedRows() {
    TJSON records;
    QSqlQuery q(m_scratch.db);
    // Goes the whole way from the server's page through the converter and the database; the reader
    // therefore meets rows that were not prepared by this test.
    storeAllServerRows(QStringLiteral("nam_zatr"), records, q);
    if (QTest::currentTestFailed())
      return;
    int rows = 0;
    while (q.next()) {
      const TNam_Zatr r = web().Nam_zatr_Parse_Data(L(), q);
      QVERIFY(r.FLAG);
      // The record is found by the id the reader returned, so a wrongly read id ends in a missing
      // record, which is checked before the pointer is used.
      const TJSON *rec = FindRecord(records, QString::number(r.ID));
      QVERIFY(rec);
      // The name changes on the way: the server's Nam_Sb is stored as the pair Name_Sb and read
      // back into Nam_Sb.
      QCOMPARE(r.Nam_Sb, JsonToText(*rec, QStringLiteral("Nam_Sb")));
      QCOMPARE(r.PARENTS, JsonToInt(*rec, QStringLiteral("PARENTS")));
      ++rows;
    }
    // Without the total, a table with no stored rows would pass the loop untouched.
    QCOMPARE(rows, int(records.size()));
  }

  // The collection's texts come Base64 twice: the replication stores one layer, the text reader
  // takes off the other, so the reader gives the text itself.
  void textReaderOverConvertedRows() {
    TJSON records;
    QSqlQuery q(m_scratch.db);
    storeAllServerRows(QStringLiteral("zarn_text"), records, q);
    if (QTest::currentTestFailed())
      return;
    int rows = 0;
    while (q.next()) {
      const TZarn_Text r = web().Parse_zarn_text_data(L(), q);
      // Checked first, because a failed reader still returns a record with its columns filled in.
      QCOMPARE(r.OpResult, rOk);
      const TJSON *rec = FindRecord(records, QString::number(r.ID));
      QVERIFY(rec);
      const QString stored = JsonToText(*rec, QStringLiteral("CONTENT"));
      // The server's record holds CONTENT in Base64 itself, so the expected text is worked out by
      // decoding it once. Latin-1 is enough for the encoded form, and UTF-8 is needed for what
      // comes out.
      QCOMPARE(r.CONTENT, QString::fromUtf8(QByteArray::fromBase64(stored.toLatin1())));
      // Two empty texts would be equal as well, so the comparison above counts only if there is
      // something to compare.
      QVERIFY(!r.CONTENT.isEmpty());
      ++rows;
    }
    QCOMPARE(rows, int(records.size()));
  }
};

// The class with Q_OBJECT is declared in a source file and not in a header, so the generated moc
// code has to be included after it, at the end of the file.
TESVAR_TEST_MAIN(tst_Web_Client_Converters)
#include "tst_Web_Client_Converters.moc"
