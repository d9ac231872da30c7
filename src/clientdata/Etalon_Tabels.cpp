/*
 * Sets up a group of in-memory tables with fixed field layouts and fills one of them, MDir10, from
 * the database. The constructor gives the tables their fields and leaves them open, which has to
 * happen before LoadDir10, since that writes its rows by field name. LoadDir10 deciphers each row
 * of directory 10, parses the result as JSON and appends it to MDir10, where GetDir10ShortName
 * then looks up short names. A load on a closed connection leaves MDir10 empty and counts as
 * success, so it has to be called again once the connection is open.
 */
#include "Etalon_Tabels.h"

#include "JsonFacade.h"
#include "TesvarUtil.h"
#include "UCiphers.h"
#include "UJsonReaders.h"
#include "ULogStrings.h"

#include <QSqlError>
#include <QSqlQuery>

// The constructor does not assign this pointer; whoever creates the store has to set it before
// others use it.
TET *ET = nullptr;

// The first letter is the Cyrillic Es (U+0421), which looks like a Latin C. A name typed as
// "COEFF_ID" in Latin letters is a different string, so address the field through this constant.
const QString TET::CoeffIdField = QStringLiteral("\u0421OEFF_ID");

namespace {

using FT = TFieldType;

// One field of a layout. Name and Caption are plain pointers that own nothing, so their text must
// live until makeLayout has returned.
struct TFieldSpec {
  const char *Name;
  FT Type;
  int Size = 0;
  // When null, the field is added with an empty caption.
  const char *Caption = nullptr;
};

// Replaces whatever layout the table had. The fields are changed while it is closed, and it is
// open again on return, ready for rows.
void makeLayout(TMemTable &t, std::initializer_list<TFieldSpec> fields) {
  t.Close();
  t.ClearFields();
  for (const TFieldSpec &f : fields)
    t.AddField(QString::fromUtf8(f.Name), f.Type, f.Size,
               f.Caption ? QString::fromUtf8(f.Caption) : QString());
  t.Open();
}

// Additional and related works share their layout but for the name of the work's id column.
void makeWorksLayout(TMemTable &t, const char *workIdName) {
  // Both works tables get their fields from this one list, so a change here alters mWA_OBJ and
  // mWR_OBJ together.
  makeLayout(t, {{"ID", FT::Integer},          {workIdName, FT::Integer},
                 {"PARENT", FT::Integer},      {"SRT", FT::Integer},
                 {"SB", FT::Integer},          {"CHAPT", FT::Integer},
                 {"PART", FT::Integer},        {"TAB", FT::Integer},
                 {"OBJECT", FT::Integer},      {"DOC_ID", FT::Integer},
                 {"DOC_P", FT::Integer},       {"DOC_NAME", FT::String, 255},
                 {"NAME", FT::String, 255},    {"S_NAME", FT::String, 255},
                 {"CALC_METHOD", FT::Integer}, {"CALC_METHOD_TEXT", FT::String, 255},
                 {"VALUE", FT::String, 255},   {"USE", FT::Boolean},
                 {"Comment", FT::Memo},        {"REC_VER", FT::Integer},
                 {"MET_INF", FT::String, 255}});
}

} // namespace

// Gives each table its fields up front, so that code can address them by name before there is any
// data.
TET::TET() {
  makeLayout(M_OBJ, {{"ID", FT::Integer},
                     {"PARENT_ID", FT::Integer},
                     {"TYPE", FT::Integer},
                     {"SB", FT::Integer},
                     {"CHAPT", FT::Integer},
                     {"PART", FT::Integer},
                     {"TAB", FT::Integer},
                     {"OBJECT", FT::Integer},
                     {"MAX_K", FT::Float},
                     {"NAME", FT::Memo},
                     {"S_NAME", FT::String, 255},
                     {"NAT_INDIC_ID", FT::Integer},
                     {"MEASURE_ID", FT::Integer},
                     {"INF", FT::Memo},
                     {"DOC_ID", FT::Integer},
                     {"REC_VER", FT::Integer},
                     {"STATE", FT::Integer},
                     {"SRT", FT::Integer}});
  makeLayout(M_Doc, {{"ID", FT::Integer},
                     {"SB", FT::Integer},
                     {"CHAPT", FT::Integer},
                     {"PART", FT::Integer},
                     {"TAB", FT::Integer},
                     {"SRT", FT::Integer},
                     {"P", FT::Integer},
                     {"PP", FT::Integer},
                     {"PPP", FT::Integer},
                     {"DOC_ID", FT::Integer},
                     {"REC_VER", FT::Integer},
                     {"DATE_B", FT::Date},
                     {"DATE_E", FT::Date},
                     {"CONTENT", FT::Memo}});
  // ID and Parent are text here, unlike the integer IDs of the other tables, so values need
  // converting when they are compared across tables.
  makeLayout(M_DocStruct,
             {{"ID", FT::String, 50}, {"Parent", FT::String, 50}, {"Name", FT::String, 255}});
  makeLayout(mNORMS_OBJ, {{"ID", FT::Integer},
                          {"ID_NORM", FT::Integer},
                          {"OBJECT_ID", FT::Integer},
                          {"NORM_IDENT", FT::String, 50},
                          {"NAT_INDIC_VAL", FT::Float},
                          {"IND_DIFFIC", FT::Float},
                          {"NZT", FT::Float},
                          {"DOC_ID", FT::Integer},
                          {"REC_VER", FT::Integer},
                          {"DATE_B", FT::Date},
                          {"DATE_E", FT::Date},
                          {"SRT", FT::Integer}});
  // IDENT is the one field in these layouts with a caption of its own.
  makeLayout(NZT_Norms, {{"ID", FT::Integer},
                         {"IDENT", FT::String, 50, "Идентификатор"},
                         {"NAME", FT::String, 255},
                         {"NAT_IND", FT::String, 255},
                         {"NAT_IND_VAL", FT::Float},
                         {"NAT_MES", FT::String, 255},
                         {"DIFF", FT::Float},
                         {"NZT", FT::Float},
                         {"SB", FT::Integer},
                         {"CHAPT", FT::Integer},
                         {"PART", FT::Integer},
                         {"TAB", FT::Integer},
                         {"OBJ", FT::Integer},
                         {"OBJ_ID", FT::Integer},
                         {"Even", FT::Boolean}});
  // The two tables share one list of five fields; the loop goes over their addresses, so the
  // tables themselves are changed and not copies.
  for (TMemTable *t : {&mMeasure, &mNatIndic})
    makeLayout(*t, {{"ID", FT::Integer},
                    {"SRT", FT::Integer},
                    {"NAME", FT::String, 255},
                    {"S_NAME", FT::String, 255},
                    {"REC_VER", FT::Integer}});
  makeWorksLayout(mWA_OBJ, "WA_ID");
  makeWorksLayout(mWR_OBJ, "WR_ID");
  // Kept in a named variable because the field list stores only a raw pointer to these bytes. The
  // Cyrillic letter takes two bytes in UTF-8, and makeLayout turns them back with fromUtf8.
  const QByteArray coeffId = CoeffIdField.toUtf8();
  makeLayout(mCF_OBJ, {{"ID", FT::Integer},
                       {coeffId.constData(), FT::Integer},
                       {"PARENT", FT::Integer},
                       {"SB", FT::Integer},
                       {"CHAPT", FT::Integer},
                       {"PART", FT::Integer},
                       {"TAB", FT::Integer},
                       {"OBJECT", FT::Integer},
                       {"NK", FT::Integer},
                       {"NAME_FACTOR", FT::String, 255},
                       {"NAME_KOEFF", FT::String, 255},
                       {"S_NAME", FT::String, 255},
                       {"DOC_NAME", FT::String, 255},
                       {"TYPE", FT::Integer},
                       {"KODUSL", FT::Integer},
                       {"VAL_MIN", FT::Float},
                       {"VAL_MAX", FT::Float},
                       {"COMMENT", FT::Memo},
                       {"DOC_ID", FT::Integer},
                       {"DOC_P", FT::Integer},
                       {"SRT", FT::Integer}});
  // LoadDir10 fills these fields by name, except State, which it leaves unset. A field renamed
  // here must be renamed there and in GetDir10ShortName.
  makeLayout(MDir10, {{"ID", FT::Integer},
                      {"SRT", FT::Integer},
                      {"Name", FT::String, 255},
                      {"S_Name", FT::String, 255},
                      {"Val", FT::Integer},
                      {"Valst", FT::String, 255},
                      {"State", FT::Integer},
                      {"Rec_ver", FT::Integer},
                      {"Parent_ID", FT::Integer}});
  makeLayout(MSections, {{"POINTER", FT::Integer},
                         {"SECTION_ID", FT::Integer},
                         {"SECTION_NAME", FT::String, 255},
                         {"SECTION_SNAME", FT::String, 255}});
  makeLayout(MSection_Sep, {{"POINTER", FT::Integer},
                            {"SECTION_ID", FT::Integer},
                            {"Section_Name", FT::String, 255},
                            {"Value_st_A", FT::Float},
                            {"Value_st_S", FT::Float},
                            {"Value_st_O", FT::Float},
                            {"SRT", FT::Integer}});
}

// Searches by Val, not by ID. Without a match, as when the directory has not been loaded, the
// result is a default VString; a match leaves MDir10 standing on the found row.
VString TET::GetDir10ShortName(int APart) {
  VString result;
  if (MDir10.Locate(QStringLiteral("Val"), APart))
    result.VSet(MDir10.FieldByName(QStringLiteral("S_Name")).AsString());
  return result;
}

// Returns false only when the query for the rows fails. True can still mean an empty MDir10:
// closed connection, no such table, or rows that could not be read.
bool TET::LoadDir10(const QSqlDatabase &Db, const QString &KeyIdent) {
  constexpr int kDirectory = 10;
  // Emptied before the checks, so a second load does not double the rows and an early return
  // leaves nothing of the former load.
  MDir10.EmptyTable();
  // May be null, so both uses below test it first.
  PLogStrings *log = AppLog();
  // At start-up the store is made before the local connection opens; the first connect fills
  // the directory then.
  if (!Db.isOpen())
    return true;

  // information_schema with bound values: LIKE would take the "_" of a name as a wildcard.
  QSqlQuery exists(Db);
  // DATABASE() limits the count to the current schema; a table of the same name in another
  // database on the server does not count.
  exists.prepare(QStringLiteral("SELECT COUNT(*) FROM information_schema.TABLES "
                                "WHERE TABLE_SCHEMA = DATABASE() AND TABLE_NAME = ?"));
  exists.addBindValue(QStringLiteral("directory"));
  // A check that fails to run is treated like a missing table: there is nothing to load and no
  // error is reported.
  if (!exists.exec() || !exists.next() || exists.value(0).toInt() == 0)
    return true;

  QSqlQuery q(Db);
  // Rows are appended in the order they arrive, so sorting by SRT here sets the order of MDir10.
  q.prepare(QStringLiteral("SELECT ID, SRT, TEXT FROM directory WHERE DIR_ID = ? ORDER BY SRT"));
  q.addBindValue(kDirectory);
  if (!q.exec()) {
    if (log)
      log->Addt(QStringLiteral("Ошибка загрузки справочника 10: ") + q.lastError().text());
    return false;
  }
  int undeciphered = 0;
  TControlsDisabled quiet(MDir10);
  while (q.next()) {
    const int id = q.value(0).toInt();
    QString text;
    TJSON row;
    // The row's ID takes part in the deciphering along with KeyIdent. Parsing is tried only if
    // that succeeded, and a failure of either step skips the row and counts it.
    if (RowDecryptRC(q.value(2).toString(), KeyIdent, id, text, false) != rOk ||
        Json::ParseObject(text, row) != Json::ParseResult::Ok) {
      ++undeciphered;
      continue;
    }
    // ID and SRT come from the table's own columns, the other values from the deciphered JSON.
    MDir10.Append();
    MDir10.FieldByName(QStringLiteral("ID")).SetValue(id);
    MDir10.FieldByName(QStringLiteral("SRT")).SetValue(q.value(1));
    // The JSON keys do not match the field names throughout: PARENT goes to Parent_ID, ValSt to
    // Valst and Rec_Ver to Rec_ver.
    MDir10.FieldByName(QStringLiteral("Parent_ID"))
        .SetValue(JsonToInt(row, QStringLiteral("PARENT")));
    MDir10.FieldByName(QStringLiteral("Name")).SetValue(JsonToText(row, QStringLiteral("Name")));
    MDir10.FieldByName(QStringLiteral("S_Name"))
        .SetValue(JsonToText(row, QStringLiteral("S_Name")));
    // This is the number GetDir10ShortName searches for, so it has to be stored as an integer
    // although it is read as text.
    MDir10.FieldByName(QStringLiteral("Val"))
        .SetValue(SafeStrToInt(JsonToText(row, QStringLiteral("Val"))));
    MDir10.FieldByName(QStringLiteral("Valst")).SetValue(JsonToText(row, QStringLiteral("ValSt")));
    MDir10.FieldByName(QStringLiteral("Rec_ver"))
        .SetValue(SafeStrToInt(JsonToText(row, QStringLiteral("Rec_Ver"))));
    MDir10.Post();
  }
  // One line with the total replaces a message per row, and the load still counts as successful.
  if (undeciphered > 0 && log)
    log->Addt(QStringLiteral("Справочник 10: не расшифровано записей: %1").arg(undeciphered));
  // Appending leaves the last row current, so the table is put back on its first.
  MDir10.First();
  return true;
}
