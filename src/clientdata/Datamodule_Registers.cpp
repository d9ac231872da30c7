// The organisation's own registers: construction objects (loc_constr_objects), contracts
// (loc_contracts), customers (loc_customers) and performers (loc_perfomers), written, listed
// with their rights and looked up by id.
//
// Every value is bound and every table name is one of the client's own. A key missing from a
// row's TEXT reads as empty or 0. The viewer shows statements and, for a performer's text, only
// the table, the id and the length: a deciphered text never reaches a log or viewer line.
//
// Each table's fields are listed once; that list carries a record into the row's TEXT, into
// the memory tables and back.

#include "Datamodule.h"
#include "DatamoduleSupport.h"

#include "JsonFacade.h"
#include "UApp_Options.h"
#include "UClientIdentity.h"
#include "UJsonReaders.h"
#include "ULogStrings.h"
#include "UPermissions.h"

#include <QSqlError>
#include <QSqlQuery>

#include <exception>
#include <optional>

namespace {

using namespace DatamoduleSupport;

// Rows in this state remain in the database and are skipped by listViewable and
// Loc_Perfomers_List. The look-ups by id do not test it, and construction objects have no STATE in
// their field list.
constexpr int kStateDeleted = 2;
// A contract row of this TYP is a folder: its View_Name is the bare name, without number and date.
constexpr int kContractFolder = 1;
// Departments and persons share the performers table and are told apart by TYP. The department
// test decides on the position look-up and the name list, the person test on whether the optional
// columns are written.
constexpr int kDepartment = 1;
constexpr int kPerson = 2;
// The shared directory of a head's positions.
constexpr int kHeadPositions = 9;

// Takes the place of NAME when the user may not view a row, so it also turns up as the object or
// customer name of a contract that refers to such a row.
const QString kNoRights = QStringLiteral("-# нет прав #-");
// Marks a name that has not been looked up yet. parseContract sets it and
// Loc_Contracts_DataSet_ToRec compares with it, so both must use this one constant.
const QString kNotLoaded = QStringLiteral("- не загружено -");

const QString kObjectsNotDecoded = QStringLiteral("Ошибка раcшифровывания данных");
const QString kObjectsListNotDecoded = QStringLiteral("Ошибка распаковки Loc_ConstrObjects");
const QString kContractsNotDecoded =
    QStringLiteral("Parse_Loc_Contracts_data : Ошибка распаковки данных");
const QString kPerformersNotDecoded = QStringLiteral("Ошибка раcшифровывания данных");

// A table name cannot be bound as a value, so it is put into the text; the callers pass literals
// from this code. The placeholders expect ID, SRT, TEXT in that order, as insertRow supplies them.
QString insertSql(const char *table) {
  return QStringLiteral("INSERT INTO %1\r(ID, SRT, TEXT)\rVALUES\r(?,\r?,\r?)")
      .arg(QLatin1String(table));
}
// The placeholders expect SRT, TEXT, ID, the order in which updateRow binds them.
QString updateSql(const char *table) {
  return QStringLiteral("UPDATE %1\rSET SRT = ?,\rTEXT = ?\rWHERE ID = ?")
      .arg(QLatin1String(table));
}
// Deleted rows and rows without view rights cannot be left out here, because STATE and the
// permission lists are inside the encoded TEXT; the list methods filter after decoding.
QString listSql(const char *table) {
  return QStringLiteral("SELECT * FROM %1 ORDER BY SRT").arg(QLatin1String(table));
}
QString byIdSql(const char *table) {
  return QStringLiteral("SELECT * FROM %1 WHERE ID = ? LIMIT 1").arg(QLatin1String(table));
}

const QString kDeleteObjectSql = QStringLiteral("DELETE FROM loc_constr_objects WHERE ID = ?");
const QString kDeleteCalculationsSql =
    QStringLiteral("DELETE FROM calculation_list WHERE OBJECT_ID = ?");

// ---- the fields of the four tables: TEXT keys in writing order, and the memory tables' columns

using TObj = TLoc_ConstrObjects_Rec;
using TCon = TLoc_Contracts_Rec;
using TCus = TLoc_Customers_Rec;
using TPer = TLoc_Performers_Rec;

// The list is built on the first call and shared afterwards. ID and SRT are marked kColumn because
// decodeRow takes them from the database columns, not from TEXT. A field added here also needs a
// column in LayoutRegisterTables.
const TFields<TObj> &objectFields() {
  static const TFields<TObj> fields = {
      {"ID", &TObj::ID, TFieldForm::Plain, kColumn},
      {"SRT", &TObj::SRT, TFieldForm::Plain, kColumn},
      {"PARENT_ID", &TObj::PARENT_ID},
      {"TYP", &TObj::TYP},
      {"IMGINDEX", &TObj::IMGINDEX},
      {"USER_ID", &TObj::USER_ID},
      {"PERMISS_VIEW", &TObj::PERMISS_VIEW},
      {"PERMISS_EDIT", &TObj::PERMISS_EDIT},
      {"NAME", &TObj::NAME},
      {"PRESSMARK", &TObj::PRESSMARK},
      {"ADDR", &TObj::ADDR},
      {"DETAILS", &TObj::DETAILS},
      {"INFO", &TObj::INFO},
      {"UPD_USER", &TObj::UPD_USER},
      {"UPD_DATE", &TObj::UPD_DATE, TFieldForm::Date},
  };
  return fields;
}

// The names of performer, customer and object are kColumn: they are shown in the memory table but
// not stored with the contract, which keeps only the ids. A renamed customer therefore appears
// correctly without rewriting its contracts.
const TFields<TCon> &contractFields() {
  static const TFields<TCon> fields = {
      {"ID", &TCon::ID, TFieldForm::Plain, kColumn},
      {"SRT", &TCon::SRT, TFieldForm::Plain, kColumn},
      {"PARENT_ID", &TCon::PARENT_ID},
      {"TYP", &TCon::TYP},
      {"IMGINDEX", &TCon::IMGINDEX},
      {"CONTRACT_STATUS", &TCon::CONTRACT_STATUS},
      {"USER_ID", &TCon::USER_ID},
      {"PERMISS_VIEW", &TCon::PERMISS_VIEW},
      {"PERMISS_EDIT", &TCon::PERMISS_EDIT},
      {"CONTRACT_NUM", &TCon::CONTRACT_NUM},
      {"CONTRACT_DATE", &TCon::CONTRACT_DATE, TFieldForm::Date},
      {"NAME", &TCon::NAME},
      {"CONTRACT_PERFORMER", &TCon::CONTRACT_PERFORMER},
      {"CNT_PERFORMER_FIO", &TCon::CNT_PERFORMER_FIO, TFieldForm::Plain, kColumn},
      {"INFO", &TCon::INFO},
      {"DATE_BEGIN", &TCon::DATE_BEGIN, TFieldForm::Date},
      {"DATE_END", &TCon::DATE_END, TFieldForm::Date},
      {"CUSTOMER_ID", &TCon::CUSTOMER_ID},
      {"CUSTOMER_NAME", &TCon::CUSTOMER_NAME, TFieldForm::Plain, kColumn},
      {"OBJECT_ID", &TCon::OBJECT_ID},
      {"OBJECT_NAME", &TCon::OBJECT_NAME, TFieldForm::Plain, kColumn},
      {"STATE", &TCon::STATE},
      {"UPD_USER", &TCon::UPD_USER},
      {"UPD_DATE", &TCon::UPD_DATE, TFieldForm::Date},
  };
  return fields;
}

// The texts beside USER_ID, REGION_ID, VED_ID, RUK_DOLJN_ID and UPD_USER are kColumn as well: the
// ids are stored, the words belong to the memory table only.
const TFields<TCus> &customerFields() {
  static const TFields<TCus> fields = {
      {"ID", &TCus::ID, TFieldForm::Plain, kColumn},
      {"SRT", &TCus::SRT, TFieldForm::Plain, kColumn},
      {"PARENT_ID", &TCus::PARENT_ID},
      {"TYP", &TCus::TYP},
      {"IMGINDEX", &TCus::IMGINDEX},
      {"USER_ID", &TCus::USER_ID},
      {"USER_FIO", &TCus::USER_FIO, TFieldForm::Plain, kColumn},
      {"PERMISS_VIEW", &TCus::PERMISS_VIEW},
      {"PERMISS_EDIT", &TCus::PERMISS_EDIT},
      {"NAME", &TCus::NAME},
      {"S_NAME", &TCus::S_NAME},
      {"REGION_ID", &TCus::REGION_ID},
      {"REGION_TEXT", &TCus::REGION_TEXT, TFieldForm::Plain, kColumn},
      {"VED_ID", &TCus::VED_ID},
      {"VED_NAME", &TCus::VED_NAME, TFieldForm::Plain, kColumn},
      {"ADDRESS", &TCus::ADDRESS},
      {"BANK_ACCOUNT", &TCus::BANK_ACCOUNT},
      {"BANK_DETAILS", &TCus::BANK_DETAILS},
      {"RUK_DOLJN_ID", &TCus::RUK_DOLJN_ID},
      {"RUK_DOLJN_TEXT", &TCus::RUK_DOLJN_TEXT, TFieldForm::Plain, kColumn},
      {"RUK_FIO", &TCus::RUK_FIO},
      {"RUK_FIO_R", &TCus::RUK_FIO_R},
      {"RUK_BASE_TEXT", &TCus::RUK_BASE_TEXT},
      {"PHONE", &TCus::PHONE},
      {"EMAIL", &TCus::EMAIL},
      {"WEBSITE", &TCus::WEBSITE},
      {"UNN", &TCus::UNN},
      {"OKPO", &TCus::OKPO},
      {"INFO", &TCus::INFO},
      {"STATE", &TCus::STATE},
      {"UPD_USER", &TCus::UPD_USER},
      {"UPD_USER_FIO", &TCus::UPD_USER_FIO, TFieldForm::Plain, kColumn},
      {"UPD_DATE", &TCus::UPD_DATE, TFieldForm::Date},
  };
  return fields;
}

// A person's columns (TYP 2) are optional: a department row leaves them as they are.
const TFields<TPer> &performerFields() {
  // Columns with this mark are written only when recordToRow is called with withOptional, which
  // Loc_Perfomers_Rec_ToDataSet does for TYP 2. They still take part in TEXT for every performer.
  // STATE uses IntText because its memory column is a string here, unlike in the other registers.
  constexpr quint8 person = kAll | kOptional;
  static const TFields<TPer> fields = {
      {"ID", &TPer::ID, TFieldForm::Plain, kColumn},
      {"SRT", &TPer::SRT, TFieldForm::Plain, kColumn},
      {"FIO", &TPer::FIO},
      {"PARENT_ID", &TPer::PARENT_ID},
      {"TYP", &TPer::TYP},
      {"IMG_INDEX", &TPer::IMG_INDEX},
      {"DEPARTMENT_ID", &TPer::DEPARTMENT_ID, TFieldForm::Plain, person},
      {"DEPARTMENT_TEXT", &TPer::DEPARTMENT_TEXT, TFieldForm::Plain, person},
      {"GROUP_ID", &TPer::GROUP_ID, TFieldForm::Plain, person},
      {"GROUP_TEXT", &TPer::GROUP_TEXT, TFieldForm::Plain, kColumnRead},
      {"DOLJN_TEXT", &TPer::DOLJN_TEXT, TFieldForm::Plain, person},
      {"DOLJN_ID", &TPer::DOLJN_ID, TFieldForm::Plain, person},
      {"DOLJN_ETC_ID", &TPer::DOLJN_ETC_ID, TFieldForm::Plain, person},
      {"DOLJN_ETC_TEXT", &TPer::DOLJN_ETC_TEXT, TFieldForm::Plain, kColumn | kOptional},
      {"TARIF_IND", &TPer::TARIF_IND, TFieldForm::Plain, person},
      {"TARIF_IND_ETS", &TPer::TARIF_IND_ETS, TFieldForm::Fixed1, person},
      {"CONTACTS", &TPer::CONTACTS},
      {"INFO", &TPer::INFO},
      {"STATE", &TPer::STATE, TFieldForm::IntText},
      {"UPD_USER", &TPer::UPD_USER},
      // Written into TEXT, never read back from it: the name comes from the users' list.
      {"UPD_USER_FIO", &TPer::UPD_USER_FIO, TFieldForm::Plain, kTextWrite | kColumn},
      {"UPD_DATE", &TPer::UPD_DATE, TFieldForm::Date},
  };
  return fields;
}

// A JSON list of another kind grants nothing.
bool mayView(int userId, const QString &permissView) {
  try {
    return JsonArrayHasId(userId, permissView);
  } catch (const std::exception &) {
    return false;
  }
}
// Judges by both lists through PermCanView, where mayView looks at the view list alone. Init takes
// the edit list first and the view list second; swapping two strings would go unnoticed by the
// compiler.
bool mayViewChecked(int userId, const QString &permissEdit, const QString &permissView) {
  try {
    TPermissions p;
    p.Init(permissEdit, permissView);
    return PermCanView(userId, p);
  } catch (const std::exception &) {
    return false;
  }
}

// Writes the row of the current record inside an edit (and the display name, where the table
// has one); a failure cancels the edit.
template <typename Rec>
bool recordToRow(TMemTable &t, const Rec &rec, const TFields<Rec> &fields, bool withOptional,
                 const std::optional<QString> &viewName = std::nullopt) {
  try {
    // Works on the current row, so the list methods call Append first and a refresh simply edits
    // the row in place.
    t.Edit();
    FieldsToRow(rec, fields, t, withOptional);
    // Only contracts pass a display name; for the other registers the empty optional leaves
    // View_Name untouched, and a table without that column is not asked for it.
    if (viewName)
      t.FieldByName(QStringLiteral("View_Name")).SetAsString(*viewName);
    t.Post();
    return true;
  } catch (const std::exception &) {
    // The state is tested first because the exception may come when no edit is open. Cancel also
    // removes a row that was just appended, so callers find no half-filled row.
    if (t.State() != TDataSetState::Browse)
      t.Cancel();
    return false;
  }
}

// For the readers of a single row. The list methods keep one TUndecodableRows across their loop
// instead, so that many bad rows give one message.
void reportOne(const QString &message, int id) {
  TUndecodableRows undecodable(message);
  undecodable.Add(id);
}

// ---- decoders: the key columns first, then TEXT; false when TEXT does not decode ----

template <typename Rec>
bool decodeRow(const TDTA &dta, const IDataSetRead &row, Rec &rec, const TFields<Rec> &fields) {
  // ID is needed for the decode and for the report of a failure, so the columns come first. When
  // the decode fails, rec has its ID, SRT and raw TEXT, and the remaining fields are as the caller
  // passed them.
  rec.ID = intColumn(row, "ID");
  rec.SRT = intColumn(row, "SRT");
  rec.TEXT = row.Value(QStringLiteral("TEXT")).toString();
  TJSON obj;
  if (!dta.RowTextDecode(rec.TEXT, rec.ID, obj))
    return false;
  JsonToFields(obj, rec, fields);
  return true;
}

bool parseObject(TDTA &dta, const IDataSetRead &row, TObj &rec) {
  if (!decodeRow(dta, row, rec, objectFields()))
    return false;
  // A list stored as adjacent arrays ("[1][2]") is one list.
  rec.PERMISS_VIEW.replace(QStringLiteral("]["), QStringLiteral(","));
  // For example "[4][7]" becomes "[4,7]". Two arrays side by side are not one JSON value, so the
  // rights check could not read them as a list.
  rec.PERMISS_EDIT.replace(QStringLiteral("]["), QStringLiteral(","));
  return true;
}

// Decodes the contract, then looks up the names its ids stand for. The look-ups run on queries of
// their own, so a list being walked by the caller keeps its place, but each listed contract costs
// additional statements.
bool parseContract(TDTA &dta, const IDataSetRead &row, TCon &rec) {
  if (!decodeRow(dta, row, rec, contractFields()))
    return false;
  TLoc_Performers_Rec performer;
  dta.Loc_Perfomers_GetVal(rec.CONTRACT_PERFORMER, performer);
  // The name is used only on rOk: a performer that is missing or does not decode gives an empty
  // name, and the second case also brings its own message.
  rec.CNT_PERFORMER_FIO = performer.OpResult == rOk ? performer.FIO : QString();
  TLoc_ConstrObjects_Rec object;
  // The look-up uses the current user's rights, so OBJECT_NAME can come out as the "no rights"
  // text for a hidden object or empty for a missing one.
  dta.Loc_ConstrObjects_Rec_GetChecked(dta.Options.Act_User.ID, rec.OBJECT_ID, object);
  rec.OBJECT_NAME = object.NAME;
  // The customer is not fetched while listing; Loc_Contracts_DataSet_ToRec replaces this marker
  // when the row is read back into a record.
  rec.CUSTOMER_NAME = kNotLoaded;
  return true;
}

bool parseCustomer(TDTA &dta, const IDataSetRead &row, TCus &rec) {
  if (!decodeRow(dta, row, rec, customerFields()))
    return false;
  // These words are not in TEXT, so a reused record could still hold those of another customer. An
  // empty RUK_DOLJN_TEXT is also the signal on which Loc_Customers_DataSet_ToRec looks up the
  // position.
  rec.REGION_TEXT.clear();
  rec.VED_NAME.clear();
  rec.RUK_DOLJN_TEXT.clear();
  return true;
}

bool parsePerformer(TDTA &dta, const IDataSetRead &row, TPer &rec) {
  if (!decodeRow(dta, row, rec, performerFields()))
    return false;
  // Every TYP other than a department gets the look-up, not just persons. Directory_Rec_Get
  // empties the name when the position is missing, so the text is then empty.
  if (rec.TYP != kDepartment) {
    TDirectory_Rec position;
    dta.Directory_Rec_Get(0, rec.DOLJN_ETC_ID, position);
    rec.DOLJN_ETC_TEXT = position.Name;
  }
  return true;
}

// The shape shared by the four parse functions, which lets the templates below read any of the
// registers.
template <typename Rec> using TParse = bool (*)(TDTA &, const IDataSetRead &, Rec &);

// A new row with ID and SRT allocated, its text made for the new id.
template <typename Rec, typename ToText>
bool insertRow(TDTA &dta, const char *table, Rec &rec, ToText toText) {
  const QString sql = insertSql(table);
  // Shows the statement with its placeholders; the values are bound later and do not appear.
  dta.ShowRequest(sql);
  TDTA::TNewRow row;
  const bool ok = dta.InsertNewRow(
      QLatin1String(table), true, sql,
      [&rec, &toText](const TDTA::TNewRow &r) {
        // The text has to be made for the ID just allocated, and working on a copy keeps the
        // caller's record unchanged if the insert fails.
        Rec copy = rec;
        copy.ID = r.ID;
        copy.SRT = r.SRT;
        QString text;
        toText(copy, text);
        if (text.isEmpty())
          return QVariantList(); // the row cannot be enciphered: nothing is inserted
        return QVariantList{r.ID, r.SRT, text};
      },
      row);
  // ID and SRT are handed back only on success; after a failure rec still has its earlier key
  // values.
  if (ok) {
    rec.ID = row.ID;
    rec.SRT = row.SRT;
  }
  return ok;
}

template <typename Rec, typename ToText>
bool updateRow(TDTA &dta, const char *table, const Rec &rec, ToText toText) {
  // The text is made before any statement is shown or run, so an enciphering failure leaves the
  // stored row as it was.
  QString text;
  toText(rec, text);
  if (text.isEmpty())
    return false; // never a row without its text
  const QString sql = updateSql(table);
  dta.ShowRequest(sql);
  QSqlQuery q(dta.Connection());
  return dta.ExecSQLOn(sql, q, {rec.SRT, text, rec.ID});
}

// The writes of objects, contracts and customers carry the current user and today.
template <typename Rec> Rec stamped(const TDTA &dta, Rec rec) {
  // rec is taken by value, so only the returned copy is stamped. The inserts assign it back to the
  // caller's record; the updates pass it on and leave the caller's record with its old user and
  // date.
  rec.UPD_USER = dta.Options.Act_User.ID;
  rec.UPD_DATE = TextFormat::today();
  return rec;
}

// Undecodable is kept apart from None because the record has been replaced in that case: the
// Rec_Get methods return true for Decoded alone, while getChecked treats only None as missing.
enum class TGot { None, Decoded, Undecodable };

// The row with that id read into a fresh record that replaces rec (on a query of its own); a
// row that does not decode is reported in its box (when there are words for it) and keeps its
// key columns. Nothing changes when there is no row.
template <typename Rec>
TGot getRow(TDTA &dta, const char *table, int id, Rec &rec, TParse<Rec> parse,
            const QString &message) {
  QSqlQuery q(dta.Connection());
  if (!dta.OpenSQLOn(byIdSql(table), q, {id}) || !q.first())
    return TGot::None;
  const TSqlRowRead row(q);
  // Parsing into a new record keeps old field values from mixing with the key columns of a row
  // that does not decode.
  Rec fresh;
  const bool ok = parse(dta, row, fresh);
  // Customers pass an empty message, which makes their undecodable rows silent; the result still
  // tells the caller.
  if (!ok && !message.isEmpty())
    reportOne(message, fresh.ID);
  rec = fresh;
  return ok ? TGot::Decoded : TGot::Undecodable;
}

// Only the look-up of construction objects turns these outcomes into an OpResult; contracts and
// customers ignore them and are judged by ID -1.
enum class TChecked { Missing, Hidden, Shown };

// Look-up of one row by id with the rights of UserID (none above 0: every row is shown). A row
// that is not there: ID -1 and the name empty; one the user may not view: ID -1 and the name
// "-# нет прав #-". OpResult is the caller's to set.
template <typename Rec>
TChecked getChecked(TDTA &dta, const char *table, int userId, int id, Rec &out, TParse<Rec> parse,
                    const QString &message) {
  // The row is read into a separate record so that the contents of a hidden one do not reach the
  // caller. For a missing or hidden row just ID and NAME of out change; its other fields keep
  // their earlier values.
  Rec found;
  if (getRow(dta, table, id, found, parse, message) == TGot::None) {
    out.ID = -1;
    out.NAME.clear();
    return TChecked::Missing;
  }
  // The id is tested first, so with 0 or a negative user the permission lists are not consulted at
  // all.
  if (userId <= 0 || mayViewChecked(userId, found.PERMISS_EDIT, found.PERMISS_VIEW)) {
    out = found;
    return TChecked::Shown;
  }
  out.ID = -1;
  out.NAME = kNoRights;
  return TChecked::Hidden;
}

// The single look-ups by id (GetVal): rNotFound with ID -1 and the name (which clearName empties)
// when there is no row, rError when it does not decode (after the table's own report), else rOk.
template <typename Rec, typename ClearName, typename Undecodable>
bool getVal(TDTA &dta, const char *table, int id, Rec &rec, TParse<Rec> parse, ClearName clearName,
            Undecodable undecodable) {
  QSqlQuery q(dta.Connection());
  if (!dta.OpenSQLOn(byIdSql(table), q, {id}) || !q.first()) {
    rec.ID = -1;
    // The caller supplies the clearing because the name field differs: performers have FIO where
    // the others have NAME, and contracts empty TEXT as well.
    clearName(rec);
    rec.OpResult = rNotFound;
    return false;
  }
  const TSqlRowRead row(q);
  // Unlike getRow, the row is parsed straight into rec. If TEXT does not decode, the new ID, SRT
  // and TEXT stand beside whatever rec held before, so OpResult has to be checked before the other
  // fields are used.
  if (!parse(dta, row, rec)) {
    undecodable(rec);
    // An earlier rOk must not read as this row's success.
    rec.OpResult = rError;
    return false;
  }
  rec.OpResult = rOk;
  return true;
}

// Lists of contracts and customers: rows not deleted, and with a user only those he may view.
template <typename Rec, typename ToDataSet>
void listViewable(TDTA &dta, const char *table, int userId, TMemTable &target, TParse<Rec> parse,
                  ToDataSet toDataSet, const QString &message) {
  TControlsDisabled off(target);
  // The target is emptied before the query runs, so a failed query or an empty table leaves it
  // open with no rows instead of an outdated list.
  target.Close();
  target.Open();
  QSqlQuery q(dta.Connection());
  if (!dta.OpenSQLOn(listSql(table), q) || !q.first())
    return;
  // With an empty message nothing is added to the collector below, so the "-" serves only to
  // construct it.
  TUndecodableRows undecodable(message.isEmpty() ? QStringLiteral("-") : message);
  const TSqlRowRead row(q);
  do {
    Rec rec;
    // parse must stay on the left of the &&: it fills rec, and with an empty message the right
    // side would otherwise prevent the row from being read.
    if (!parse(dta, row, rec) && !message.isEmpty())
      undecodable.Add(rec.ID);
    if (rec.STATE == kStateDeleted)
      continue;
    // A user id of 0 or less lists every row that is not deleted. For a real user only the view
    // list counts here; the edit list is not looked at.
    if (userId > 0 && !mayView(userId, rec.PERMISS_VIEW))
      continue;
    target.Append();
    // The writers passed in end in recordToRow, which cancels the appended row on failure, so no
    // Cancel is needed in this loop.
    toDataSet(rec, target);
  } while (q.next());
  target.First();
}

} // namespace

// Gives the four register tables their columns. It has to run before the register methods fill
// these tables, since they look fields up by name, and running it again discards the rows already
// loaded.
void TDTA::LayoutRegisterTables() {
  constexpr TFieldType I = TFieldType::Integer;
  constexpr TFieldType S = TFieldType::String;
  constexpr TFieldType M = TFieldType::Memo;
  constexpr TFieldType F = TFieldType::Float;
  constexpr TFieldType D = TFieldType::Date;
  const auto layout = [](TMemTable &t,
                         std::initializer_list<std::pair<const char *, TFieldType>> cols) {
    // The order matters: the table is closed, its old columns are dropped, the new ones added, and
    // only then is it opened with the finished layout.
    t.Close();
    t.ClearFields();
    for (const auto &c : cols)
      t.AddField(QLatin1String(c.first), c.second);
    t.Open();
  };
  layout(M_ConstrObject, {{"ID", I},
                          {"SRT", I},
                          {"PARENT_ID", I},
                          {"TYP", I},
                          {"IMGINDEX", I},
                          {"USER_ID", I},
                          {"PERMISS_VIEW", S},
                          {"PERMISS_EDIT", S},
                          {"NAME", S},
                          {"PRESSMARK", S},
                          {"ADDR", S},
                          {"DETAILS", M},
                          {"INFO", M},
                          {"UPD_USER", I},
                          {"UPD_DATE", D},
                          {"STATE", I}});
  // View_Name is not part of contractFields; recordToRow writes it separately from the text made
  // in Loc_Contracts_Rec_ToDataSet.
  layout(M_Contracts, {{"ID", I},
                       {"SRT", I},
                       {"PARENT_ID", I},
                       {"TYP", I},
                       {"IMGINDEX", I},
                       {"CONTRACT_STATUS", I},
                       {"USER_ID", I},
                       {"USER_FIO", S},
                       {"PERMISS_VIEW", S},
                       {"PERMISS_EDIT", S},
                       {"CONTRACT_NUM", S},
                       {"CONTRACT_DATE", D},
                       {"NAME", S},
                       {"CONTRACT_PERFORMER", I},
                       {"CNT_PERFORMER_FIO", S},
                       {"DATE_BEGIN", D},
                       {"DATE_END", D},
                       {"CUSTOMER_ID", I},
                       {"CUSTOMER_NAME", S},
                       {"OBJECT_ID", I},
                       {"OBJECT_NAME", S},
                       {"INFO", M},
                       {"UPD_USER", I},
                       {"UPD_DATE", D},
                       {"View_Name", S},
                       {"STATE", I}});
  layout(M_Customers,
         {{"ID", I},           {"SRT", I},          {"PARENT_ID", I},     {"TYP", I},
          {"IMGINDEX", I},     {"USER_ID", I},      {"USER_FIO", S},      {"PERMISS_VIEW", S},
          {"PERMISS_EDIT", S}, {"NAME", S},         {"S_NAME", S},        {"REGION_ID", I},
          {"REGION_TEXT", S},  {"VED_ID", I},       {"VED_NAME", S},      {"ADDRESS", S},
          {"BANK_ACCOUNT", S}, {"BANK_DETAILS", M}, {"RUK_DOLJN_ID", I},  {"RUK_DOLJN_TEXT", S},
          {"RUK_FIO", S},      {"RUK_FIO_R", S},    {"RUK_BASE_TEXT", S}, {"PHONE", S},
          {"EMAIL", S},        {"WEBSITE", S},      {"UNN", S},           {"OKPO", S},
          {"INFO", M},         {"UPD_USER", I},     {"UPD_USER_FIO", S},  {"UPD_DATE", D},
          {"View_Name", S},    {"STATE", I}});
  // STATE is a string column here and an integer in the other three tables, which is why
  // performerFields marks it IntText. Changing one of the two means changing the other.
  layout(M_locPerformers, {{"ID", I},
                           {"PARENT_ID", I},
                           {"TYP", I},
                           {"IMG_INDEX", I},
                           {"SRT", I},
                           {"FIO", S},
                           {"DEPARTMENT_ID", I},
                           {"DEPARTMENT_TEXT", S},
                           {"GROUP_ID", I},
                           {"GROUP_TEXT", S},
                           {"DOLJN_TEXT", S},
                           {"DOLJN_ID", I},
                           {"TARIF_IND", F},
                           {"DOLJN_ETC_ID", I},
                           {"DOLJN_ETC_TEXT", S},
                           {"TARIF_IND_ETS", F},
                           {"CONTACTS", M},
                           {"INFO", M},
                           {"UPD_USER", I},
                           {"UPD_USER_FIO", S},
                           {"UPD_DATE", D},
                           {"STATE", S}});
}

// ---- construction objects ----

void TDTA::Loc_ConstrObjects_Rec_ToText(const TLoc_ConstrObjects_Rec &Rec, QString &Text) {
  // ID serves the encoding and is not stored as a pair, so Rec.ID must be final before the call.
  // An empty Text means failure, and insertRow and updateRow then refuse to write.
  RowTextEncode(FieldsToJson(Rec, objectFields()), Rec.ID, Text);
}

bool TDTA::Loc_ConstrObjects_Rec_Insert(TLoc_ConstrObjects_Rec &Rec) {
  // The stamp goes into the caller's record before the insert, so UPD_USER and UPD_DATE are
  // changed even if the insert then fails.
  Rec = stamped(*this, Rec);
  return insertRow(*this, "loc_constr_objects", Rec,
                   [this](const TObj &r, QString &t) { Loc_ConstrObjects_Rec_ToText(r, t); });
}

bool TDTA::Loc_ConstrObjects_Rec_Update(const TLoc_ConstrObjects_Rec &Rec) {
  // A stamped copy is written; the caller's const record goes on showing the previous user and
  // date until it is read again.
  return updateRow(*this, "loc_constr_objects", stamped(*this, Rec),
                   [this](const TObj &r, QString &t) { Loc_ConstrObjects_Rec_ToText(r, t); });
}

void TDTA::Loc_ConstrObjects_Rec_ToDataSet(const TLoc_ConstrObjects_Rec &Rec, TMemTable &DataSet) {
  recordToRow(DataSet, Rec, objectFields(), true);
}

// A closed table leaves Rec as it is, so the caller should not take the record for the current row
// without knowing that the table is open.
void TDTA::Loc_ConstrObjects_DataSet_ToRec(TMemTable &DataSet, TLoc_ConstrObjects_Rec &Rec) {
  if (DataSet.Active())
    RowToFields(DataSet, Rec, objectFields());
}

void TDTA::Loc_ConstrObjects_Rec_Clear(TLoc_ConstrObjects_Rec &Rec) {
  Rec = stamped(*this, TLoc_ConstrObjects_Rec());
}

void TDTA::Parse_Loc_ConstrObjects_data(const PClientIdentity &, const IDataSetRead &DataSet,
                                        TLoc_ConstrObjects_Rec &Rec) {
  if (!parseObject(*this, DataSet, Rec))
    reportOne(kObjectsNotDecoded, Rec.ID);
}

// False covers both a missing row and one that does not decode. In the first case Rec is
// untouched; in the second it has been replaced by a record with only the key columns filled.
bool TDTA::Loc_ConstrObjects_Rec_Get(int ID, TLoc_ConstrObjects_Rec &Rec) {
  return getRow(*this, "loc_constr_objects", ID, Rec, &parseObject, kObjectsNotDecoded) ==
         TGot::Decoded;
}

void TDTA::Loc_ConstrObjects_Rec_GetOrClear(int ID, TLoc_ConstrObjects_Rec &Rec) {
  // A row that exists but does not decode is cleared too, so its ID is lost from Rec and the
  // result looks like a new object.
  if (!Loc_ConstrObjects_Rec_Get(ID, Rec))
    Loc_ConstrObjects_Rec_Clear(Rec);
}

// Lists the rows without testing rights or state. The permission lists go into the table with each
// row, so a caller that needs a restricted view has to apply them itself.
void TDTA::Loc_ConstrObjects_List(int, TMemTable &DataSet) {
  TControlsDisabled off(DataSet);
  DataSet.Close();
  DataSet.Open();
  QSqlQuery q(Connection());
  if (!OpenSQLOn(listSql("loc_constr_objects"), q) || !q.first())
    return;
  TUndecodableRows undecodable(kObjectsListNotDecoded);
  const TSqlRowRead row(q);
  do {
    TLoc_ConstrObjects_Rec rec;
    if (!parseObject(*this, row, rec))
      undecodable.Add(rec.ID); // still listed with its key columns
    DataSet.Append();
    Loc_ConstrObjects_Rec_ToDataSet(rec, DataSet);
  } while (q.next());
  DataSet.First();
}

void TDTA::Loc_ConstrObjects_Rec_GetChecked(int UserID, int ID, TLoc_ConstrObjects_Rec &Rec) {
  switch (
      getChecked(*this, "loc_constr_objects", UserID, ID, Rec, &parseObject, kObjectsNotDecoded)) {
  case TChecked::Missing:
    Rec.OpResult = rNotFound;
    break;
  case TChecked::Hidden:
    Rec.OpResult = rError;
    break;
  // parseObject does not set OpResult, so a shown record has the initial value of a new one.
  // Callers should recognise failure by rNotFound and rError, not wait for rOk.
  case TChecked::Shown:
    break;
  }
}

bool TDTA::Loc_ConstrObjects_Rec_Delete(const TLoc_ConstrObjects_Rec &Rec) {
  // An object deleted without its calculations (or the reverse) would leave rows no window
  // reaches: both go, or neither.
  QSqlDatabase db = Connection();
  if (!db.transaction()) {
    logLine(QStringLiteral("TDTA.Loc_ConstrObjects_Rec_Delete: ") + db.lastError().text());
    return false;
  }
  QSqlQuery q(db);
  // The calculations are deleted only if deleting the object succeeded; the same query object runs
  // both statements inside the transaction opened on db.
  const bool ok =
      ExecSQLOn(kDeleteObjectSql, q, {Rec.ID}) && ExecSQLOn(kDeleteCalculationsSql, q, {Rec.ID});
  if (ok && db.commit())
    return true;
  // A failed commit comes here as well as a failed statement, so the connection is not left inside
  // the transaction.
  db.rollback();
  return false;
}

// ---- contracts ----

void TDTA::Loc_Contracts_Rec_ToText(const TLoc_Contracts_Rec &Rec, QString &Text) {
  RowTextEncode(FieldsToJson(Rec, contractFields()), Rec.ID, Text);
}

bool TDTA::Loc_Contracts_Rec_Insert(TLoc_Contracts_Rec &Rec) {
  Rec = stamped(*this, Rec);
  return insertRow(*this, "loc_contracts", Rec,
                   [this](const TCon &r, QString &t) { Loc_Contracts_Rec_ToText(r, t); });
}

bool TDTA::Loc_Contracts_Rec_Update(const TLoc_Contracts_Rec &Rec) {
  return updateRow(*this, "loc_contracts", stamped(*this, Rec),
                   [this](const TCon &r, QString &t) { Loc_Contracts_Rec_ToText(r, t); });
}

void TDTA::Loc_Contracts_Rec_ToDataSet(const TLoc_Contracts_Rec &Rec, TMemTable &DataSet) {
  // A contract with number 12 and name "Roof" reads "№ 12 от", its date, then "[Roof]". The three
  // texts are put in by one arg call, so a "%1" typed into the number or name is not taken for a
  // placeholder.
  const QString viewName =
      Rec.TYP == kContractFolder
          ? Rec.NAME
          : QStringLiteral("№ %1 от %2 [%3]")
                .arg(Rec.CONTRACT_NUM, TextFormat::dateText(Rec.CONTRACT_DATE), Rec.NAME);
  recordToRow(DataSet, Rec, contractFields(), true, viewName);
}

void TDTA::Loc_Contracts_DataSet_ToRec(TMemTable &DataSet, TLoc_Contracts_Rec &Rec) {
  if (!DataSet.Active())
    return;
  RowToFields(DataSet, Rec, contractFields());
  // The users' names are not in contractFields, so they are fetched by id each time instead of
  // being read from the row.
  GetUserFIO(Rec.USER_ID, Rec.USER_FIO);
  GetUserFIO(Rec.UPD_USER, Rec.UPD_USER_FIO);

  // Remembers whether a marker was replaced. The row is then written back once, so that the next
  // read finds the names and does not repeat the look-ups.
  bool looked = false;
  // parseContract already resolves performer and object, so in rows it produced only the customer
  // still has the marker; the other two tests serve rows filled with the marker by some other
  // route.
  if (Rec.CNT_PERFORMER_FIO == kNotLoaded) {
    TLoc_Performers_Rec performer;
    Loc_Perfomers_GetVal(Rec.CONTRACT_PERFORMER, performer);
    Rec.CNT_PERFORMER_FIO = performer.OpResult == rOk ? performer.FIO : QString();
    looked = true;
  }
  if (Rec.CUSTOMER_NAME == kNotLoaded) {
    TLoc_Customers_Rec customer;
    // Uses the current user's rights: a hidden customer yields the "no rights" text and a missing
    // one an empty name. Either replaces the marker, so the look-up is not tried again.
    Loc_Customers_Rec_GetChecked(Options.Act_User.ID, Rec.CUSTOMER_ID, customer);
    Rec.CUSTOMER_NAME = customer.NAME;
    looked = true;
  }
  if (Rec.OBJECT_NAME == kNotLoaded) {
    TLoc_ConstrObjects_Rec object;
    Loc_ConstrObjects_Rec_GetChecked(Options.Act_User.ID, Rec.OBJECT_ID, object);
    Rec.OBJECT_NAME = object.NAME;
    looked = true;
  }
  if (looked)
    Loc_Contracts_Rec_ToDataSet(Rec, DataSet);
}

void TDTA::Loc_Contracts_Rec_Clear(TLoc_Contracts_Rec &Rec) {
  // Starts from an empty record, so nothing of the previous contract survives. The current user
  // becomes owner as well as last editor.
  Rec = stamped(*this, TLoc_Contracts_Rec());
  Rec.USER_ID = Options.Act_User.ID;
  GetUserFIO(Rec.USER_ID, Rec.USER_FIO);
  // The three dates copy the stamp instead of asking for today again, so all four agree even if
  // midnight passes during the call.
  Rec.CONTRACT_DATE = Rec.UPD_DATE;
  Rec.DATE_BEGIN = Rec.UPD_DATE;
  Rec.DATE_END = Rec.UPD_DATE;
  // Any value other than 2 keeps the contract visible in the lists; a new one starts with 1.
  Rec.STATE = 1;
}

void TDTA::Parse_Loc_Contracts_data(const PClientIdentity &, const IDataSetRead &DataSet,
                                    TLoc_Contracts_Rec &Rec) {
  if (!parseContract(*this, DataSet, Rec))
    reportOne(kContractsNotDecoded, Rec.ID);
}

bool TDTA::Loc_Contracts_Rec_Get(int ID, TLoc_Contracts_Rec &Rec) {
  return getRow(*this, "loc_contracts", ID, Rec, &parseContract, kContractsNotDecoded) ==
         TGot::Decoded;
}

void TDTA::Loc_Contracts_Rec_GetOrClear(int ID, TLoc_Contracts_Rec &Rec) {
  if (!Loc_Contracts_Rec_Get(ID, Rec))
    Loc_Contracts_Rec_Clear(Rec);
}

void TDTA::Loc_Contracts_List(int UserID, TMemTable &DataSet) {
  // The writer adds View_Name to each row, and because a message is given, contracts that do not
  // decode are counted and reported, unlike customers.
  listViewable<TCon>(
      *this, "loc_contracts", UserID, DataSet, &parseContract,
      [this](const TCon &r, TMemTable &t) { Loc_Contracts_Rec_ToDataSet(r, t); },
      kContractsNotDecoded);
}

void TDTA::Loc_Contracts_Rec_GetChecked(int UserID, int ID, TLoc_Contracts_Rec &Rec) {
  // A shown row replaces the whole record, OpResult included, so the caller's value is saved and
  // put back. A missing or hidden contract is recognised by ID -1.
  const TOperationResult kept = Rec.OpResult;
  getChecked(*this, "loc_contracts", UserID, ID, Rec, &parseContract, kContractsNotDecoded);
  Rec.OpResult = kept;
}

// On success TEXT no longer holds the row's encoded text but a readable caption with number and
// date. That does not harm a later update, because the stored text is built from the fields, not
// from TEXT.
void TDTA::Loc_Contracts_GetVal(int ID, TLoc_Contracts_Rec &Rec) {
  const bool got = getVal(
      *this, "loc_contracts", ID, Rec, &parseContract,
      [](TCon &r) {
        r.NAME.clear();
        r.TEXT.clear();
      },
      [](const TCon &r) { reportOne(kContractsNotDecoded, r.ID); });
  if (got)
    Rec.TEXT = QStringLiteral("Договор №%1 от %2")
                   .arg(Rec.CONTRACT_NUM, TextFormat::dateText(Rec.CONTRACT_DATE));
}

// ---- customers ----

void TDTA::Loc_Customers_Rec_ToText(const TLoc_Customers_Rec &Rec, QString &Text) {
  RowTextEncode(FieldsToJson(Rec, customerFields()), Rec.ID, Text);
}

bool TDTA::Loc_Customers_Rec_Insert(TLoc_Customers_Rec &Rec) {
  // As with objects, the caller's record receives the user and date before the outcome of the
  // insert is known.
  Rec = stamped(*this, Rec);
  return insertRow(*this, "loc_customers", Rec,
                   [this](const TCus &r, QString &t) { Loc_Customers_Rec_ToText(r, t); });
}

bool TDTA::Loc_Customers_Rec_Update(const TLoc_Customers_Rec &Rec) {
  return updateRow(*this, "loc_customers", stamped(*this, Rec),
                   [this](const TCus &r, QString &t) { Loc_Customers_Rec_ToText(r, t); });
}

void TDTA::Loc_Customers_Rec_ToDataSet(const TLoc_Customers_Rec &Rec, TMemTable &DataSet) {
  recordToRow(DataSet, Rec, customerFields(), true);
}

void TDTA::Loc_Customers_DataSet_ToRec(TMemTable &DataSet, TLoc_Customers_Rec &Rec) {
  if (!DataSet.Active())
    return;
  RowToFields(DataSet, Rec, customerFields());
  GetUserFIO(Rec.USER_ID, Rec.USER_FIO);
  GetUserFIO(Rec.UPD_USER, Rec.UPD_USER_FIO);
  // The position is looked up only when the row has no text for it, and the result is written back
  // into the current row. If the directory has no such position the text stays empty, and the
  // look-up is repeated at the next read.
  if (Rec.RUK_DOLJN_TEXT.isEmpty()) {
    TDirectory_Rec position;
    Directory_Rec_Get(kHeadPositions, Rec.RUK_DOLJN_ID, position);
    Rec.RUK_DOLJN_TEXT = position.Name;
    Loc_Customers_Rec_ToDataSet(Rec, DataSet);
  }
}

// A new customer belongs to the current user and starts with state 1, which keeps it out of the
// deleted rows that the list skips.
void TDTA::Loc_Customers_Rec_Clear(TLoc_Customers_Rec &Rec) {
  Rec = stamped(*this, TLoc_Customers_Rec());
  Rec.USER_ID = Options.Act_User.ID;
  Rec.STATE = 1;
}

void TDTA::Parse_Loc_Customers_data(const PClientIdentity &, const IDataSetRead &DataSet,
                                    TLoc_Customers_Rec &Rec) {
  // A customer that does not decode keeps its column values, without a word.
  parseCustomer(*this, DataSet, Rec);
}

bool TDTA::Loc_Customers_Rec_Get(int ID, TLoc_Customers_Rec &Rec) {
  // The empty message makes getRow silent, so false is the caller's only sign that the customer is
  // missing or does not decode.
  return getRow(*this, "loc_customers", ID, Rec, &parseCustomer, QString()) == TGot::Decoded;
}

void TDTA::Loc_Customers_Rec_GetOrClear(int ID, TLoc_Customers_Rec &Rec) {
  if (!Loc_Customers_Rec_Get(ID, Rec))
    Loc_Customers_Rec_Clear(Rec);
}

void TDTA::Loc_Customers_List(int UserID, TMemTable &DataSet) {
  // The empty message also switches off counting in listViewable: customers that do not decode
  // bring no box.
  listViewable<TCus>(
      *this, "loc_customers", UserID, DataSet, &parseCustomer,
      [this](const TCus &r, TMemTable &t) { Loc_Customers_Rec_ToDataSet(r, t); }, QString());
}

void TDTA::Loc_Customers_Rec_GetChecked(int UserID, int ID, TLoc_Customers_Rec &Rec) {
  // Keeps the caller's OpResult across the look-up, because a shown customer overwrites the whole
  // record; the outcome is read from ID and NAME.
  const TOperationResult kept = Rec.OpResult;
  getChecked(*this, "loc_customers", UserID, ID, Rec, &parseCustomer, QString());
  Rec.OpResult = kept;
}

void TDTA::Loc_Customers_GetVal(int ID, TLoc_Customers_Rec &Rec) {
  // A customer that does not decode is noted in the log with its id instead of in a box; the
  // caller sees rError in Rec.OpResult.
  getVal(
      *this, "loc_customers", ID, Rec, &parseCustomer, [](TCus &r) { r.NAME.clear(); },
      [ID](const TCus &) {
        logLine(QStringLiteral("ERROR > Decode (ID = %1) [TDTA.Loc_Customers_GetVal]").arg(ID));
      });
}

// ---- performers ----

void TDTA::Loc_Perfomers_Rec_ToText(const TLoc_Performers_Rec &Rec, QString &Text) {
  // The JSON is built once and used both for the length and for the encoding, so the number shown
  // belongs to exactly the text that is stored. During an insert the ID shown is the newly
  // allocated one.
  const TJSON obj = FieldsToJson(Rec, performerFields());
  // The viewer learns which row is written and how long its text is, never the text.
  ShowRequest(
      QStringLiteral("loc_perfomers: ID = %1, длина = %2").arg(Rec.ID).arg(Json::Dump(obj).size()));
  RowTextEncode(obj, Rec.ID, Text);
}

bool TDTA::Loc_Perfomers_Rec_Insert(TLoc_Performers_Rec &Rec) {
  // Performers are not stamped here or in the update, so the caller has to set UPD_USER and
  // UPD_DATE itself; only Loc_Perfomers_Rec_Clear fills them in.
  return insertRow(*this, "loc_perfomers", Rec,
                   [this](const TPer &r, QString &t) { Loc_Perfomers_Rec_ToText(r, t); });
}

bool TDTA::Loc_Perfomers_Rec_Update(const TLoc_Performers_Rec &Rec) {
  return updateRow(*this, "loc_perfomers", Rec,
                   [this](const TPer &r, QString &t) { Loc_Perfomers_Rec_ToText(r, t); });
}

bool TDTA::Loc_Perfomers_Rec_ToDataSet(const TLoc_Performers_Rec &Rec, TMemTable &DataSet) {
  // The optional columns are written for persons only, so when a row is edited in place with any
  // other TYP they keep their previous contents. False means the edit has already been cancelled.
  return recordToRow(DataSet, Rec, performerFields(), Rec.TYP == kPerson);
}

void TDTA::Loc_Perfomers_DataSet_ToRec(TMemTable &DataSet, TLoc_Performers_Rec &Rec) {
  if (DataSet.Active())
    RowToFields(DataSet, Rec, performerFields());
}

void TDTA::Loc_Perfomers_Rec_Clear(TLoc_Performers_Rec &Rec) {
  Rec = stamped(*this, TLoc_Performers_Rec());
  Rec.STATE = 1;
}

void TDTA::Parse_Loc_Perfomers_data(const PClientIdentity &, const IDataSetRead &DataSet,
                                    TLoc_Performers_Rec &Rec) {
  if (!parsePerformer(*this, DataSet, Rec))
    reportOne(kPerformersNotDecoded, Rec.ID);
}

void TDTA::Loc_Perfomers_List(TMemTable &DataSet, QStringList &Strings) {
  // Table and name list are both emptied before the query, so after a failure neither shows
  // departments of an earlier load.
  DataSet.Close();
  DataSet.Open();
  Strings.clear();
  QSqlQuery q(Connection());
  if (!OpenSQLOn(listSql("loc_perfomers"), q) || !q.first())
    return;
  TUndecodableRows undecodable(kPerformersNotDecoded);
  const TSqlRowRead row(q);
  do {
    TLoc_Performers_Rec rec;
    if (!parsePerformer(*this, row, rec))
      undecodable.Add(rec.ID);
    if (rec.STATE == kStateDeleted)
      continue;
    // Each department becomes a "name=id" line, for example "Склад=12" for ID 12, in SRT order.
    // The test comes after the deleted rows are skipped, so a deleted department is not offered.
    if (rec.TYP == kDepartment)
      Strings << rec.FIO + QLatin1Char('=') + QString::number(rec.ID);
    DataSet.Append();
    if (!Loc_Perfomers_Rec_ToDataSet(rec, DataSet) && DataSet.State() != TDataSetState::Browse)
      DataSet.Cancel();
  } while (q.next());
  DataSet.First();
}

// The name to empty is FIO here. parseContract depends on OpResult being set on every path of
// getVal: rNotFound, rError or rOk.
void TDTA::Loc_Perfomers_GetVal(int ID, TLoc_Performers_Rec &Rec) {
  getVal(
      *this, "loc_perfomers", ID, Rec, &parsePerformer, [](TPer &r) { r.FIO.clear(); },
      [](const TPer &r) { reportOne(kPerformersNotDecoded, r.ID); });
}
