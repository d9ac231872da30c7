// Calculations and their plan and executive nodes: read from their rows, written back,
// created and deleted in one step, their rights evaluated, drawn into the tree dataset.

#include "UCalculation.h"

#include "UCalcWindows.h"

#include "DataSetRead.h"
#include "Datamodule.h"
#include "DatamoduleSupport.h"
#include "UApp_Options.h"
#include "UCiphers.h"
#include "UClientIdentity.h"
#include "UJsonReaders.h"
#include "ULogStrings.h"
#include "UPrompts.h"

#include <QSqlError>
#include <QSqlQuery>

namespace {

// These pointers stay null until the matching Set function stores a window. They are plain
// pointers that nothing here deletes, so whoever registers a window keeps owning it.
ICalcParWindow *g_calcPar = nullptr;
IPermissionWindow *g_permission = nullptr;
ICalcNotNormWindow *g_notNorm = nullptr;
ISmetaParWindow *g_smetaPar = nullptr;

} // namespace

// Replaces whatever was registered before. Passing null unregisters the window, after which
// TPCalc::Add and EditParameters return false again. A window has to be unregistered before it is
// destroyed, because the bare address is kept.
void SetCalcParWindow(ICalcParWindow *Window) {
  g_calcPar = Window;
}
ICalcParWindow *CalcParWindow() {
  return g_calcPar;
}
void SetPermissionWindow(IPermissionWindow *Window) {
  g_permission = Window;
}
IPermissionWindow *PermissionWindow() {
  return g_permission;
}
void SetCalcNotNormWindow(ICalcNotNormWindow *Window) {
  g_notNorm = Window;
}
ICalcNotNormWindow *CalcNotNormWindow() {
  return g_notNorm;
}
void SetSmetaParWindow(ISmetaParWindow *Window) {
  g_smetaPar = Window;
}
ISmetaParWindow *SmetaParWindow() {
  return g_smetaPar;
}

// ---- the totals ----

const std::array<TPCalcData::TTotal, 48> &TPCalcData::Totals() {
  using B = TTotalBlock;
  using S = TObjectSummary;
// One use expands to the twelve entries of a block. For the letter O the first entry is named
// "O1", points at TPCalcData::O1 and pairs it with NZT of the summary. The last value is Summed:
// the two entries ending in SSR_TOTAX and SSRIND_TOTAX have it false, so Plus, Clear, CopyBase and
// LayoutDataSet pass over them.
#define TESVAR_CALC_BLOCK(L)                                                                       \
  TTotal{#L "1", &TPCalcData::L##1, B::L, &S::NZT, true},                                          \
      TTotal{#L "2", &TPCalcData::L##2, B::L, &S::NORMPRICE, true},                                \
      TTotal{#L "3", &TPCalcData::L##3, B::L, &S::NZTTOTAL, true},                                 \
      TTotal{#L "4", &TPCalcData::L##4, B::L, &S::TOTALPRICE, true},                               \
      TTotal{#L "5", &TPCalcData::L##5, B::L, &S::TAXSUM, true},                                   \
      TTotal{#L "6", &TPCalcData::L##6, B::L, &S::TAXPRICE, true},                                 \
      TTotal{#L "_TOTAX", &TPCalcData::L##_TOTAX, B::L, &S::TOTAX, true},                          \
      TTotal{#L "_TAXFREE", &TPCalcData::L##_TAXFREE, B::L, &S::TAXFREE, true},                    \
      TTotal{#L "_SSR", &TPCalcData::L##_SSR, B::L, &S::SSR, true},                                \
      TTotal{#L "_SSRIND", &TPCalcData::L##_SSRIND, B::L, &S::SSRIND, true},                       \
      TTotal{#L "_SSR_TOTAX", &TPCalcData::L##_SSR_TOTAX, B::L, &S::SSR_TOTAX, false}, TTotal {    \
#L "_SSRIND_TOTAX", &TPCalcData::L##_SSRIND_TOTAX, B::L, &S::SSRIND_TOTAX, false               \
  }
  // Four blocks of twelve give the 48 entries. If a line is added to the macro, the array size
  // must change here and in the return type: too small does not compile, too large leaves trailing
  // entries whose member pointers are null. The table is built once, on the first call.
  static const std::array<TTotal, 48> totals = {TESVAR_CALC_BLOCK(O), TESVAR_CALC_BLOCK(D),
                                                TESVAR_CALC_BLOCK(S), TESVAR_CALC_BLOCK(T)};
#undef TESVAR_CALC_BLOCK
  return totals;
}

// ---- the base ----

namespace {

using DatamoduleSupport::debugLine;
using DatamoduleSupport::logLine;
using DatamoduleSupport::runBound;

const QString kTable = QStringLiteral("calculation_list");

void errorBox(const QString &text) {
  Prompts::Ask(Prompts::MessageRequest(mError, {bOk}, text, Prompts::ErrorHeader.toString()));
}

// A message is dropped silently when there is no log object, so errors can be reported at any
// stage of start-up or shutdown.
void logError(const QString &text) {
  if (PLogStrings *log = AppLog())
    log->Error(text);
}

// Column names cannot be bound as query parameters, so DB_Update puts this text straight into its
// SQL. Taking it from a fixed switch keeps free text out of the statement. A new TCalcColumn value
// needs a case here, otherwise it yields an empty name and the update fails.
QString columnName(TCalcColumn column) {
  switch (column) {
  case TCalcColumn::NAME:
    return QStringLiteral("NAME");
  case TCalcColumn::TEXT:
    return QStringLiteral("TEXT");
  case TCalcColumn::DESCRIPTION:
    return QStringLiteral("DESCRIPTION");
  }
  return QString();
}

// The connection counts changed rows, not found ones, so a statement that leaves a row as it
// was reports none: a write that found nothing to change is told from a row that is gone by
// looking for the rows.
bool foundRows(QSqlQuery &q, const char *keyColumn, int key) {
  if (q.numRowsAffected() > 0)
    return true;
  // A second query object is used so that the caller's query keeps its own error, which
  // DB_OpenFieldsUpdate logs after this returns false. A count that cannot be run is treated as no
  // row found.
  QSqlQuery check(TPCalcData::Connection());
  return runBound(check,
                  QStringLiteral("SELECT COUNT(*) FROM calculation_list WHERE %1 = ?")
                      .arg(QLatin1String(keyColumn)),
                  {key}) &&
         check.next() && check.value(0).toInt() > 0;
}

// An array text as a JSON array; an empty one when it is not JSON, and when it is JSON of
// another kind, which is damaged data and logged (by its length: the text is the row's).
TJSON arrayOf(const char *name, const VString &text) {
  try {
    return text.ToJSONArray();
  } catch (const InvalidConversionError &) {
    logLine(QStringLiteral("Поле %1 не является массивом JSON (%2 знаков), записан пустой массив")
                .arg(QLatin1String(name), QString::number(text.VALUE.size())));
  }
  return TJSON::array();
}

// An unassigned value becomes an invalid QVariant instead of 0, so a missing number stays
// distinguishable from a real zero. The text and date helpers below follow the same rule.
QVariant intOrNull(const VInteger &v) {
  return v.ASSIGN ? QVariant(v.VALUE) : QVariant();
}
QVariant textOrNull(const VString &v) {
  return v.ASSIGN ? QVariant(v.VALUE) : QVariant();
}
QVariant dateOrNull(const VDate &v) {
  return v.ASSIGN ? QVariant(double(v.VALUE)) : QVariant();
}

// A field the table does not have is skipped without a message, so the same redraw code works on a
// dataset with fewer columns. A misspelt name therefore shows up only as a column that stays
// unfilled.
void setField(TMemTable &t, const char *name, const QVariant &value) {
  TField f = t.FindField(QLatin1String(name));
  if (f.IsValid())
    f.SetValue(value);
}

// QVariant turns NULL and non-numeric text into 0, so a missing id reads as 0.
int intColumn(const IDataSetRead &Q, const char *name) {
  return Q.Value(QLatin1String(name)).toInt();
}

} // namespace

TPCalcData::~TPCalcData() = default;

// The base belongs to no calculation. TPCalc returns itself here and TPCalcNode returns its owner.
TPCalc *TPCalcData::GetCalc() {
  return nullptr;
}

void TPCalcData::Redraw() {}

// The base has nothing to load and reports success; TPCalc supplies the real loading.
TOperationResult TPCalcData::DB_DataLoad(const QList<TFieldNames> &) {
  return rOk;
}

// Reads only the plain columns, which need no key. ID has to be set before any enciphered column
// of the row is read, because deciphering takes the row id.
void TPCalcData::Parse(const IDataSetRead &Q) {
  ID = intColumn(Q, "ID");
  SRT = intColumn(Q, "SRT");
  CID = intColumn(Q, "CID");
  PID = intColumn(Q, "PID");
}

TOperationResult TPCalcData::ParseText(const IDataSetRead &) {
  return rOk;
}

void TPCalcData::ParseDescription(const IDataSetRead &) {}

// Fills the object from the enciphered NAME column. The plain ids are set first, since RowObject
// needs ID. When NAME is empty, cannot be deciphered or is not a JSON object, the result is still
// rOk: the ids are new while the name, owner, lists and rights flags keep the values they had.
// AddSmeta therefore keeps such an entry in the tree.
TOperationResult TPCalcData::ParseName(const IDataSetRead &Q) {
  try {
    ID = intColumn(Q, "ID");
    CID = intColumn(Q, "CID");
    PID = intColumn(Q, "PID");
    SRT = intColumn(Q, "SRT");
    TJSON obj;
    if (!RowObject(Q.Value(QStringLiteral("NAME")).toString(), ID, obj))
      return rOk;
    JsonToVString(obj, QStringLiteral("NAME"), NAME);
    JsonToVInteger(obj, QStringLiteral("USER_ID"), USER_ID);
    // The stored object holds only the user's id; the display name is looked up in the loaded
    // users table. If the user is not there, the previous USER_FIO is kept rather than blanked.
    const VString fio = UserFIO(USER_ID);
    if (fio.ASSIGN)
      USER_FIO = fio;
    JsonToVInteger(obj, QStringLiteral("STATUS"), STATUS);
    JsonArrayToVString(obj, QStringLiteral("PERMISS_VIEW"), PERMISS_VIEW);
    JsonArrayToVString(obj, QStringLiteral("PERMISS_EDIT"), PERMISS_EDIT);
    JsonToVInteger(obj, QStringLiteral("INUSE"), INUSE);
    // Ownership gives no right by itself: a new calculation puts its owner in both lists.
    const int user = CurrentUser();
    // The flags are a snapshot for the current user and must follow the reading of both lists.
    // Changing PERMISS_VIEW or PERMISS_EDIT later, for example through PermissAdd, does not update
    // them; they change when ParseName runs again.
    canEdit = PermissInArray(PERMISS_EDIT, user);
    canView = PermissInArray(PERMISS_VIEW, user);
    isOwner = USER_ID.ASSIGN && USER_ID.VALUE == user;
    return rOk;
  } catch (const std::exception &e) {
    logLine(QStringLiteral("TPCalcData.ParseName ID = %1 :: ").arg(ID) +
            QString::fromUtf8(e.what()));
    return rError;
  }
}

// Whole elements are compared as text: for ID 5 the list [3,15] gives "3" and "15", neither equal
// to "5", so there is no partial match. Text that is not a JSON array grants nothing.
bool TPCalcData::PermissInArray(const VString &A, int ID) {
  TJSON a;
  if (Json::ParseArray(A.VALUE, a) != Json::ParseResult::Ok)
    return false;
  const QString id = QString::number(ID);
  for (const TJSON &e : a)
    if (Json::ValueText(e) == id)
      return true;
  return false;
}

// Text that does not parse as an array is replaced by a new list holding just this id. Duplicates
// are not looked for: adding 5 to [3,5] gives [3,5,5], which PermissInArray reads the same way.
void TPCalcData::PermissAdd(VString &A, int ID) {
  TJSON a;
  if (Json::ParseArray(A.VALUE, a) != Json::ParseResult::Ok)
    a = TJSON::array();
  Json::Append(a, TJSON(ID));
  A.VSet(Json::Dump(a));
}

// Walks the totals table by member pointer, so the same field of both objects is paired and a new
// summed total needs only a table entry to be included.
void TPCalcData::Plus(const TPCalcData &AObject) {
  for (const TTotal &t : Totals())
    if (t.Summed)
      (this->*t.Field).Add(double(AObject.*t.Field));
}

// Clears only the summed totals. Ids, names, rights and texts stay, which lets DoSummary call it
// on a live node.
void TPCalcData::Clear() {
  for (const TTotal &t : Totals())
    if (t.Summed)
      (this->*t.Field).Clear();
}

// Copies the database ids too, so the copy stands for the same row and saving it writes to that
// row. Fields are listed by hand: a new base field must be added here or copies will lack it.
// Totals that are not summed keep the target's own values.
void TPCalcData::CopyBase(const TPCalcData &Source) {
  IMAGEINDEX = Source.IMAGEINDEX;
  STYLEINDEX = Source.STYLEINDEX;
  ID = Source.ID;
  PID = Source.PID;
  CID = Source.CID;
  SRT = Source.SRT;
  NAME = Source.NAME;
  INUSE = Source.INUSE;
  USER_ID = Source.USER_ID;
  PERMISS_VIEW = Source.PERMISS_VIEW;
  PERMISS_EDIT = Source.PERMISS_EDIT;
  canEdit = Source.canEdit;
  canView = Source.canView;
  isOwner = Source.isOwner;
  PARENT_ID = Source.PARENT_ID;
  PRESSMARK = Source.PRESSMARK;
  VERSION = Source.VERSION;
  CALC_NUMBER = Source.CALC_NUMBER;
  INFO = Source.INFO;
  USER_FIO = Source.USER_FIO;
  DATE_CREATE = Source.DATE_CREATE;
  DATE_CALCULATION = Source.DATE_CALCULATION;
  DATE_SSR = Source.DATE_SSR;
  Flag_USN = Source.Flag_USN;
  LINK_ISP = Source.LINK_ISP;
  DESCRIPTION = Source.DESCRIPTION;
  PHASES = Source.PHASES;
  STATUS = Source.STATUS;
  DEVELOP_BEGIN = Source.DEVELOP_BEGIN;
  DEVELOP_END = Source.DEVELOP_END;
  UPD_USER = Source.UPD_USER;
  UPD_USER_FIO = Source.UPD_USER_FIO;
  UPD_DATE = Source.UPD_DATE;
  for (const TTotal &t : Totals())
    if (t.Summed)
      this->*t.Field = Source.*t.Field;
  STATE = Source.STATE;
  TEXT = Source.TEXT;
  FLAG = Source.FLAG;
  ERROR = Source.ERROR;
  ERROR_TEXT = Source.ERROR_TEXT;
}

namespace {
// Returns the highest stored value plus one, or -1 when the query fails; DB_CreateCalc checks for
// a result of 0 or less. The number is not reserved: a second call returns the same one until a
// row using it has been inserted.
int newValue(const char *column, const QString &failure) {
  QSqlQuery q(TPCalcData::Connection());
  if (!runBound(q,
                QStringLiteral("SELECT MAX(%1) AS MAX%1 FROM calculation_list")
                    .arg(QLatin1String(column)),
                {})) {
    logLine(failure + QStringLiteral(" :: ") + q.lastError().text());
    return -1;
  }
  if (!q.next())
    return 1;
  // With 41 as the highest value the result is 42. On an empty table MAX yields one row holding
  // NULL, which reads as 0, so numbering starts at 1.
  return q.value(0).toInt() + 1;
}
} // namespace

int TPCalcData::DB_GetNewID() {
  return newValue("ID", QStringLiteral("TPCalcData.DB_GetNewID ERROR"));
}

int TPCalcData::DB_GetNewCID() {
  return newValue("CID", QStringLiteral("TPCalcData.DB_GetNewCID ERROR"));
}

// Writes one enciphered column of one row. RowID serves both as the cipher's row number and as the
// WHERE key, so the two cannot differ; a text enciphered for one row must not be stored in
// another.
bool TPCalcData::DB_Update(TCalcColumn Column, const QString &Value, int RowID) {
  const QString column = columnName(Column);
  const QString where =
      QStringLiteral("Ошибка TPCalcData.DB_Update [%1 : %2] :: ").arg(column).arg(RowID);
  QByteArray cipher;
  // Enciphering comes before the query, so without a client key the stored column is left
  // untouched. Only the length of the text is logged.
  if (!RowEncipher(Value, RowID, cipher)) {
    logLine(where + QStringLiteral("текст не зашифрован (длина %1)").arg(Value.size()));
    return false;
  }
  QSqlQuery q(Connection());
  if (!runBound(q, QStringLiteral("UPDATE calculation_list SET %1 = ? WHERE ID = ?").arg(column),
                {cipher, RowID})) {
    logLine(where + q.lastError().text());
    return false;
  }
  // Saving a row whose column already holds this value changes nothing, yet must count as success;
  // only a missing row is a failure.
  if (!foundRows(q, "ID", RowID)) {
    logLine(where + QStringLiteral("строка не найдена"));
    return false;
  }
  return true;
}

// ID must already be set. True means that the row was found and handed to ParseDescription; that
// method returns nothing, so an unreadable description is not reported here.
bool TPCalcData::DB_LoadDescription() {
  QSqlQuery q(Connection());
  if (!runBound(q, QStringLiteral("SELECT DESCRIPTION FROM calculation_list WHERE ID = ?"), {ID})) {
    logError(QStringLiteral("TPCalcData.RefreshDescription : ") + q.lastError().text());
    return false;
  }
  if (!q.next())
    return false;
  TSqlRowRead row(q);
  ParseDescription(row);
  return true;
}

// Without a data module this is an invalid connection. Queries on it fail, so callers end up in
// their ordinary error branches and need no separate check.
QSqlDatabase TPCalcData::Connection() {
  return DTA ? DTA->Connection() : QSqlDatabase();
}

int TPCalcData::CurrentUser() {
  return App_Options ? App_Options->Act_User.ID : 0;
}

namespace {
// An empty result means no client identity is available. RowEncipher and RowDecipher both refuse
// to work with it.
QString keyIdent() {
  return App_Options && App_Options->Act_Identity ? App_Options->Act_Identity->KEY_IDENT
                                                  : QString();
}
} // namespace

// Latin-1 maps each byte to one character, so the cipher bytes survive the conversion to QString.
// After a failure the byte version has left its output empty, and so is this one.
bool TPCalcData::RowEncipher(const QString &Text, int RowID, QString &Cipher) {
  QByteArray cipher;
  const bool ok = RowEncipher(Text, RowID, cipher);
  Cipher = QString::fromLatin1(cipher);
  return ok;
}

// Whenever this returns false the output is empty, so partial cipher text never reaches the
// caller. RowDecipher has to be given the same row id, which is why DB_CreateCalc sets ID before
// it writes any text.
bool TPCalcData::RowEncipher(const QString &Text, int RowID, QByteArray &Cipher) {
  Cipher.clear();
  const QString key = keyIdent();
  if (key.isEmpty()) {
    logLine(
        QStringLiteral("TPCalcData: нет ключа клиента, строка ID = %1 не зашифрована").arg(RowID));
    return false;
  }
  if (RowEncryptRC(Text, key, RowID, Cipher, false) == rOk)
    return true;
  Cipher.clear();
  logLine(QStringLiteral("TPCalcData: строка ID = %1 не зашифрована (длина %2)")
              .arg(RowID)
              .arg(Text.size()));
  return false;
}

// An empty cipher is a column with nothing written in it, not an error: it gives empty text and
// true, even without a key.
bool TPCalcData::RowDecipher(const QString &Cipher, int RowID, QString &Text) {
  Text.clear();
  if (Cipher.isEmpty())
    return true;
  const QString key = keyIdent();
  // The result code alone is not relied on. The decryption error marker can also arrive as the
  // text itself, and it must not be passed on as if it were row data.
  if (key.isEmpty() || RowDecryptRC(Cipher, key, RowID, Text, false) != rOk ||
      Text == kRC4DecryptError) {
    Text.clear();
    return false;
  }
  return true;
}

// False covers three cases: the text cannot be deciphered, is empty, or is not a JSON object.
// TPCalc::ParseText has to tell these apart and so calls RowDecipher itself.
bool TPCalcData::RowObject(const QString &Cipher, int RowID, TJSON &Obj) {
  QString text;
  return RowDecipher(Cipher, RowID, text) && !text.isEmpty() &&
         Json::ParseObject(text, Obj) == Json::ParseResult::Ok;
}

// Gives an unassigned value when the users table, the id, the user's row or the FIO column is
// missing, so callers can tell an unknown user from one with an empty name.
VString TPCalcData::UserFIO(const VInteger &UserID) {
  if (!DTA || !UserID.ASSIGN)
    return VString();
  TMemTable &users = DTA->MUsers;
  const int row = users.FindRow({QStringLiteral("ID")}, {UserID.VALUE});
  const int fio = users.FindFieldIndex(QStringLiteral("FIO"));
  if (row < 0 || fio < 0)
    return VString();
  return VString(users.CellValue(row, fio).toString());
}

// Rebuilds the columns from nothing, so any records held in the dataset must be filled in again
// afterwards. The names have to match those RedrawBase passes to setField, which ignores unknown
// ones. The summed totals add 40 columns: ten from each of the four blocks.
void TPCalcData::LayoutDataSet(TMemTable &DataSet) {
  using F = TFieldType;
  DataSet.Close();
  DataSet.ClearFields();
  // The column holds an object's address, which needs a 64-bit integer.
  DataSet.AddField(QStringLiteral("POINTER"), F::LargeInt);
  DataSet.AddField(QStringLiteral("NAME"), F::String);
  for (const char *n : {"ID", "CID", "PARENT_ID", "SRT", "STATUS"})
    DataSet.AddField(QLatin1String(n), F::Integer);
  for (const char *n :
       {"DATE_CREATE", "DEVELOP_BEGIN", "DEVELOP_END", "DATE_CALCULATION", "DATE_SSR"})
    DataSet.AddField(QLatin1String(n), F::Date);
  DataSet.AddField(QStringLiteral("USER_ID"), F::Integer);
  for (const char *n : {"USER_FIO", "PERMISS_VIEW", "PERMISS_EDIT"})
    DataSet.AddField(QLatin1String(n), F::String);
  DataSet.AddField(QStringLiteral("INUSE"), F::Integer);
  for (const char *n : {"PRESSMARK", "VERSION", "CALC_NUMBER"})
    DataSet.AddField(QLatin1String(n), F::String);
  DataSet.AddField(QStringLiteral("UPD_USER"), F::Integer);
  DataSet.AddField(QStringLiteral("UPD_DATE"), F::Date);
  DataSet.AddField(QStringLiteral("UPD_USER_FIO"), F::String);
  for (const TTotal &t : Totals())
    if (t.Summed)
      DataSet.AddField(QLatin1String(t.Name), F::Float);
  DataSet.Open();
}

// Builds what ParseName reads back. Ids are written as text and the two rights lists as real JSON
// arrays. USER_FIO is left out because ParseName looks it up from USER_ID, and STATUS is left out
// because TPCalc keeps it in the TEXT column.
TJSON TPCalcData::NameJSON() const {
  TJSON obj = Json::Object(6);
  Json::AppendPair(obj, "NAME", NAME.VALUE);
  Json::AppendPair(obj, "USER_ID", USER_ID.ToString());
  Json::AppendPair(obj, "PERMISS_VIEW", arrayOf("PERMISS_VIEW", PERMISS_VIEW));
  Json::AppendPair(obj, "PERMISS_EDIT", arrayOf("PERMISS_EDIT", PERMISS_EDIT));
  Json::AppendPair(obj, "INUSE", INUSE.ToString());
  return obj;
}

// Writes into the table's fields as they stand and does not search for this object's record, so
// the caller must already have the table on the right one.
void TPCalcData::RedrawBase(TMemTable &DataSet) const {
  // The address is valid only while this object lives. After ClearSmetas or CopyFrom has destroyed
  // entries, their old POINTER values must no longer be followed.
  setField(DataSet, "POINTER", QVariant(qlonglong(reinterpret_cast<quintptr>(this))));
  setField(DataSet, "NAME", NAME.VALUE);
  setField(DataSet, "ID", ID);
  setField(DataSet, "CID", CID);
  // The column named PARENT_ID takes PID, the parent's row id that links the tree, and not the
  // member that is called PARENT_ID.
  setField(DataSet, "PARENT_ID", PID);
  setField(DataSet, "SRT", SRT);
  setField(DataSet, "STATUS", intOrNull(STATUS));
  setField(DataSet, "DATE_CREATE", dateOrNull(DATE_CREATE));
  setField(DataSet, "DEVELOP_BEGIN", dateOrNull(DEVELOP_BEGIN));
  setField(DataSet, "DEVELOP_END", dateOrNull(DEVELOP_END));
  setField(DataSet, "DATE_CALCULATION", dateOrNull(DATE_CALCULATION));
  setField(DataSet, "DATE_SSR", dateOrNull(DATE_SSR));
  setField(DataSet, "USER_ID", intOrNull(USER_ID));
  setField(DataSet, "USER_FIO", textOrNull(USER_FIO));
  setField(DataSet, "PERMISS_VIEW", textOrNull(PERMISS_VIEW));
  setField(DataSet, "PERMISS_EDIT", textOrNull(PERMISS_EDIT));
}

// ---- the nodes ----

TPCalcNode::TPCalcNode(TPCalc *AOwner, quint8 ANodeType) : NodeType(ANodeType), PCalc(AOwner) {
  // Type 2 is the plan node; any other type gets the executive title. TPCalc creates its nodes
  // with 2 and 3, and TPCalc::FindSmeta depends on the same two numbers.
  NAME.VSet(ANodeType == 2 ? QStringLiteral("Плановые сметы")
                           : QStringLiteral("Исполнительные сметы"));
}

TPCalcNode::~TPCalcNode() = default;

// Makes a deep copy: each entry is created anew with this node as its parent, so nothing in the
// copy refers back to Source. PCalc is not copied, so the node stays with its own calculation.
// Entries held before are destroyed, along with the validity of pointers to them. Source must be a
// different node, because the list is emptied before the source is read.
void TPCalcNode::CopyFrom(const TPCalcNode &Source) {
  CopyBase(Source);
  NodeType = Source.NodeType;
  NodeList.clear();
  NodeList.reserve(Source.NodeList.size());
  for (const auto &s : Source.NodeList) {
    auto copy = std::make_unique<TPCalcSmeta>(this);
    copy->CopyFrom(*s);
    NodeList.push_back(std::move(copy));
  }
}

// The entry joins the list only after its name has been parsed, so a failure leaves the list as it
// was and returns null. The node owns the entry; the returned pointer survives later additions,
// because the list holds pointers to separately allocated entries.
TPCalcSmeta *TPCalcNode::AddSmeta(const IDataSetRead &Q) {
  try {
    auto s = std::make_unique<TPCalcSmeta>(this);
    if (s->ParseName(Q) != rOk)
      return nullptr;
    NodeList.push_back(std::move(s));
    return NodeList.back().get();
  } catch (const std::exception &e) {
    logError(QStringLiteral("ERROR TPCalcNode.AddSmeta : ") + QString::fromUtf8(e.what()));
    return nullptr;
  }
}

TPCalcSmeta *TPCalcNode::FindSmeta(int AID) const {
  for (const auto &s : NodeList)
    if (s->ID == AID)
      return s.get();
  return nullptr;
}

// Any index outside 0 to ItemsCount() - 1 gives null, so callers must check the result.
TPCalcSmeta *TPCalcNode::GetSmeta(int AIndex) const {
  if (AIndex < 0 || AIndex >= ItemsCount())
    return nullptr;
  return NodeList[std::size_t(AIndex)].get();
}

int TPCalcNode::ItemsCount() const {
  return int(NodeList.size());
}

// Destroys the entries, so pointers obtained from AddSmeta, FindSmeta or GetSmeta become invalid.
void TPCalcNode::ClearSmetas() {
  NodeList.clear();
}

// Clearing first makes repeated calls harmless: entries with O1 of 100 and 250 give 350 every
// time, where adding without it would give 700 on the second call. The sums use the entries'
// totals as they are in memory at that moment.
void TPCalcNode::DoSummary() {
  Clear();
  for (const auto &s : NodeList)
    Plus(*s);
}

// An entry counts against the result only when it has a STATUS and that is not 99. Statuses of 99
// and unassigned give true, 99 and 1 give false, and a node without entries gives true.
bool TPCalcNode::isAllSmetaBlocked() const {
  for (const auto &s : NodeList)
    if (s->STATUS.ASSIGN && s->STATUS.VALUE != 99)
      return false;
  return true;
}

TPCalc *TPCalcNode::GetCalc() {
  return PCalc;
}

// Null when the node has no calculation or the calculation is in no list; Redraw then does
// nothing.
TMemTable *TPCalcNode::getDataSet() {
  return PCalc ? PCalc->getDataSet() : nullptr;
}

void TPCalcNode::Redraw() {
  if (TMemTable *t = getDataSet())
    RedrawBase(*t);
}

// ---- the calculation ----

TPCalc::TPCalc()
    : PLAN(std::make_unique<TPCalcNode>(this, 2)), ISP(std::make_unique<TPCalcNode>(this, 3)) {}

TPCalc::~TPCalc() = default;

// Copies the contents of both nodes into this calculation's own node objects. PCalcList is not
// copied, so a copy made outside the list does not draw into the source's dataset.
void TPCalc::CopyFrom(const TPCalc &Source) {
  CopyBase(Source);
  ACTTEMPLATES = Source.ACTTEMPLATES;
  TAGVALUES = Source.TAGVALUES;
  CUSTOMER_ID = Source.CUSTOMER_ID;
  CONTRACT_ID = Source.CONTRACT_ID;
  OBJECT_ID = Source.OBJECT_ID;
  CUSTOMER_TEXT = Source.CUSTOMER_TEXT;
  CONTRACT_TEXT = Source.CONTRACT_TEXT;
  CONTRACT_NUM_TEXT = Source.CONTRACT_NUM_TEXT;
  OBJECT_TEXT = Source.OBJECT_TEXT;
  NOT_NORM_LIST = Source.NOT_NORM_LIST;
  NOT_NORM_PRICE = Source.NOT_NORM_PRICE;
  NOT_NORM_TAX = Source.NOT_NORM_TAX;
  NOT_NORM_PRICETAX = Source.NOT_NORM_PRICETAX;
  BIM_PERCENT = Source.BIM_PERCENT;
  BIM_FLAG = Source.BIM_FLAG;
  PLAN->CopyFrom(*Source.PLAN);
  ISP->CopyFrom(*Source.ISP);
}

TPCalc *TPCalc::GetCalc() {
  return this;
}

TMemTable *TPCalc::getDataSet() {
  return PCalcList ? PCalcList->DataSet : nullptr;
}

// Looks at the entries held in memory, so the answer is meaningful only after they have been
// loaded, as RefreshCalc does.
bool TPCalc::haveISP() const {
  return ISP->ItemsCount() > 0;
}

void TPCalc::Parse(const IDataSetRead &Q) {
  TPCalcData::Parse(Q);
  CUSTOMER_ID = intColumn(Q, "CUSTOMER_ID");
  CONTRACT_ID = intColumn(Q, "CONTRACT_ID");
  OBJECT_ID = intColumn(Q, "OBJECT_ID");
}

// Reads the TEXT column, and expects ID to be set already, as DB_DataLoad does by calling Parse
// first. It returns rError, after an error box, when the text cannot be deciphered, and rUndefine
// when the deciphered text is empty or not a JSON object. In both cases the fields stored in TEXT
// keep their old values, while the register names have already been refreshed.
TOperationResult TPCalc::ParseText(const IDataSetRead &Q) {
  // The names as the current user may see them: a register he may not view reads
  // "-# нет прав #-", an absent one reads empty.
  if (DTA) {
    const int user = CurrentUser();
    TLoc_Customers_Rec customer;
    DTA->Loc_Customers_Rec_GetChecked(user, CUSTOMER_ID, customer);
    CUSTOMER_TEXT = customer.NAME;
    TLoc_Contracts_Rec contract;
    DTA->Loc_Contracts_Rec_GetChecked(user, CONTRACT_ID, contract);
    CONTRACT_TEXT = contract.NAME;
    // The line is built only for a contract record with a positive id and a number. Both values go
    // into one arg call, so a percent sign followed by a digit inside the contract number is not
    // mistaken for a placeholder.
    CONTRACT_NUM_TEXT =
        contract.ID <= 0 || contract.CONTRACT_NUM.isEmpty()
            ? QString()
            : QStringLiteral("Договор №%1 от %2")
                  .arg(contract.CONTRACT_NUM, TextFormat::dateText(contract.CONTRACT_DATE));
    TLoc_ConstrObjects_Rec object;
    DTA->Loc_ConstrObjects_Rec_GetChecked(user, OBJECT_ID, object);
    OBJECT_TEXT = object.NAME;
  }

  QString text;
  if (!RowDecipher(Q.Value(QStringLiteral("TEXT")).toString(), ID, text)) {
    errorBox(QStringLiteral("Ошибка раcшифровки данных TPCalc.ParseText"));
    return rError;
  }
  TJSON obj;
  if (Json::ParseObject(text, obj) != Json::ParseResult::Ok)
    return rUndefine;

  // The log window learns which row was read and how long its texts are, never the texts.
  debugLine(QString());
  debugLine(QStringLiteral("TEXT ID = %1; length %2").arg(ID).arg(text.size()));
  debugLine(QStringLiteral("-----"));
  JsonArrayToVString(obj, QStringLiteral("ACTTEMPLATES"), ACTTEMPLATES);
  debugLine(QStringLiteral("Self.ACTTEMPLATES : ID = %1; length %2")
                .arg(ID)
                .arg(ACTTEMPLATES.VALUE.size()));
  JsonArrayToVString(obj, QStringLiteral("TAGVALUES"), TAGVALUES);
  debugLine(
      QStringLiteral("Self.TAGVALUES : ID = %1; length %2").arg(ID).arg(TAGVALUES.VALUE.size()));
  JsonToVInteger(obj, QStringLiteral("STATUS"), STATUS);
  ParseDescriptiveFields(obj);
  JsonToVInteger(obj, QStringLiteral("UPD_USER"), UPD_USER);
  JsonToVDate(obj, QStringLiteral("UPD_DATE"), UPD_DATE);
  return rOk;
}

// Kept in the base, apart from TPCalc::ParseText, so other row kinds can use it. The keys must
// stay the same as those SetText writes.
void TPCalcData::ParseDescriptiveFields(const TJSON &obj) {
  JsonToVString(obj, QStringLiteral("PRESSMARK"), PRESSMARK);
  JsonToVString(obj, QStringLiteral("VERSION"), VERSION);
  JsonToVString(obj, QStringLiteral("INFO"), INFO);
  JsonToVString(obj, QStringLiteral("CALC_NUMBER"), CALC_NUMBER);
  JsonToVDate(obj, QStringLiteral("DATE_CALCULATION"), DATE_CALCULATION);
  JsonToVDate(obj, QStringLiteral("DATE_SSR"), DATE_SSR);
  JsonToVDate(obj, QStringLiteral("DATE_CREATE"), DATE_CREATE);
  JsonToVDate(obj, QStringLiteral("DEVELOP_BEGIN"), DEVELOP_BEGIN);
  JsonToVDate(obj, QStringLiteral("DEVELOP_END"), DEVELOP_END);
}

// DESCRIPTION keeps the whole deciphered text, or becomes empty when that fails. If it is not a
// JSON object, the fields derived from it keep their previous values.
void TPCalc::ParseDescription(const IDataSetRead &Q) {
  if (!RowDecipher(Q.Value(QStringLiteral("DESCRIPTION")).toString(), ID, DESCRIPTION))
    DESCRIPTION.clear();
  TJSON obj;
  if (Json::ParseObject(DESCRIPTION, obj) != Json::ParseResult::Ok)
    return;
  // Without a LIST array the old NOT_NORM_LIST is kept. The list is held as text and parsed again
  // when the description is built.
  if (const TJSON *list = Json::Member(obj, QStringLiteral("LIST")); Json::IsArray(list))
    NOT_NORM_LIST.VSet(Json::Dump(*list));
  JsonToVDouble(obj, QStringLiteral("BIM_PERCENT"), BIM_PERCENT);
  BIM_FLAG = JsonToBool(obj, QStringLiteral("BIM_FLAG"));
  JsonToVDouble(obj, QStringLiteral("PRICE"), NOT_NORM_PRICE);
  JsonToVDouble(obj, QStringLiteral("TAX"), NOT_NORM_TAX);
  JsonToVDouble(obj, QStringLiteral("PRICETAX"), NOT_NORM_PRICETAX);
}

QString TPCalc::SetName() const {
  return Json::Dump(NameJSON());
}

// The counterpart of ParseText: a key renamed on one side only would be lost on the next load. Ids
// and the status are written as text, while dates go out through ToUnixDate.
QString TPCalc::SetText() const {
  TJSON obj = Json::Object(14);
  Json::AppendPair(obj, "ACTTEMPLATES", arrayOf("ACTTEMPLATES", ACTTEMPLATES));
  Json::AppendPair(obj, "TAGVALUES", arrayOf("TAGVALUES", TAGVALUES));
  Json::AppendPair(obj, "STATUS", STATUS.ToString());
  Json::AppendPair(obj, "PRESSMARK", PRESSMARK.VALUE);
  Json::AppendPair(obj, "VERSION", VERSION.VALUE);
  Json::AppendPair(obj, "INFO", INFO.VALUE);
  Json::AppendPair(obj, "CALC_NUMBER", CALC_NUMBER.VALUE);
  Json::AppendPair(obj, "DATE_CALCULATION", DATE_CALCULATION.ToUnixDate());
  Json::AppendPair(obj, "DATE_SSR", DATE_SSR.ToUnixDate());
  Json::AppendPair(obj, "DATE_CREATE", DATE_CREATE.ToUnixDate());
  Json::AppendPair(obj, "DEVELOP_BEGIN", DEVELOP_BEGIN.ToUnixDate());
  Json::AppendPair(obj, "DEVELOP_END", DEVELOP_END.ToUnixDate());
  Json::AppendPair(obj, "UPD_USER", UPD_USER.ToString());
  Json::AppendPair(obj, "UPD_DATE", UPD_DATE.ToUnixDate());
  return Json::Dump(obj);
}

namespace {
// Shared by SetDescription and UpdateDescription so that both write the same layout. The list is a
// parameter because they treat an unreadable one differently: the first writes an empty list and
// keeps the prices, the second clears the prices as well.
TJSON descriptionObject(const TJSON &list, const TPCalc &c) {
  TJSON obj = Json::Object(6);
  Json::AppendPair(obj, "LIST", list);
  Json::AppendPair(obj, "PRICE", c.NOT_NORM_PRICE.ToString());
  Json::AppendPair(obj, "TAX", c.NOT_NORM_TAX.ToString());
  Json::AppendPair(obj, "PRICETAX", c.NOT_NORM_PRICETAX.ToString());
  Json::AppendPair(obj, "BIM_PERCENT", c.BIM_PERCENT.ToString());
  Json::AppendPair(obj, "BIM_FLAG", c.BIM_FLAG ? "1" : "0");
  return obj;
}
} // namespace

QString TPCalc::SetDescription() const {
  return Json::Dump(descriptionObject(arrayOf("NOT_NORM_LIST", NOT_NORM_LIST), *this));
}

bool TPCalc::DB_NameUpdate() {
  if (TPCalcData::DB_Update(TCalcColumn::NAME, SetName(), ID))
    return true;
  logLine(QStringLiteral("TPCalc.DB_NameUpdate Error"));
  return false;
}

bool TPCalc::DB_TextUpdate() {
  if (TPCalcData::DB_Update(TCalcColumn::TEXT, SetText(), ID))
    return true;
  logLine(QStringLiteral("TPCalc.DB_TextUpdate Error"));
  return false;
}

bool TPCalc::DB_DescriptionUpdate() {
  if (TPCalcData::DB_Update(TCalcColumn::DESCRIPTION, SetDescription(), ID))
    return true;
  logLine(QStringLiteral("TPCalc.DB_DescriptionUpdate Error"));
  return false;
}

bool TPCalc::DB_OpenFieldsUpdate() {
  // Every row of the calculation carries the three ids: moving only the calculation's own row
  // would leave its nodes and entries with the old object, whose deletion takes them along.
  QSqlQuery q(Connection());
  // CID, not ID, selects the rows here. Saving ids that have not changed alters no row, so
  // foundRows decides whether the calculation still exists.
  if (runBound(q,
               QStringLiteral("UPDATE calculation_list SET CUSTOMER_ID = ?, CONTRACT_ID = ?, "
                              "OBJECT_ID = ? WHERE CID = ?"),
               {CUSTOMER_ID, CONTRACT_ID, OBJECT_ID, CID}) &&
      foundRows(q, "CID", CID))
    return true;
  logLine(QStringLiteral("TPCalc.DB_OpenFieldsUpdate Error [CID = %1] :: ").arg(CID) +
          q.lastError().text());
  return false;
}

// Stops at the first failure. This method opens no transaction of its own, so columns written
// before the failure are not undone here.
bool TPCalc::DB_Update() {
  return DB_DescriptionUpdate() && DB_TextUpdate() && DB_NameUpdate() && DB_OpenFieldsUpdate();
}

// Saves the description after the list has been edited. If the list text is not a JSON array, an
// empty list is written and the three prices that belong to it are cleared in this object too,
// even if the write then fails. NOT_NORM_LIST itself is left as it is.
bool TPCalc::UpdateDescription() {
  logLine(QStringLiteral("   > UPDATE DESCRIPTION START"));
  TJSON list;
  if (Json::ParseArray(NOT_NORM_LIST.VALUE, list) != Json::ParseResult::Ok) {
    list = TJSON::array();
    NOT_NORM_PRICE.Clear();
    NOT_NORM_TAX.Clear();
    NOT_NORM_PRICETAX.Clear();
  }
  const QString text = Json::Dump(descriptionObject(list, *this));
  debugLine(QStringLiteral("DESCRIPTION : ID = %1; length %2").arg(ID).arg(text.size()));
  const bool ok = TPCalcData::DB_Update(TCalcColumn::DESCRIPTION, text, ID);
  logLine(ok ? QStringLiteral("DESCRIPTION ID = %1 UPDATED").arg(ID)
             : QStringLiteral("ERROR IN TPCalc.UpdateDescription"));
  logLine(QStringLiteral("   > END"));
  return ok;
}

bool TPCalc::DB_CreateCalc() {
  // The calculation and its nodes are one step: every id checked, any failure undoes all of it
  // and leaves the object as it was.
  QSqlDatabase db = Connection();
  if (!db.transaction()) {
    logLine(
        QStringLiteral("Create CALCULATION_LIST Record ERROR [Callback_CreateCalculation] :: ") +
        db.lastError().text());
    return false;
  }
  // The update methods called below read their values from the members, so these must be changed
  // before success is certain. The old values are kept for putting back.
  const int oldId = ID, oldPid = PID, oldCid = CID, oldSrt = SRT;
  const VString oldView = PERMISS_VIEW, oldEdit = PERMISS_EDIT;
  const QString insert = QStringLiteral(
      "INSERT INTO calculation_list (ID, SRT, CUSTOMER_ID, CONTRACT_ID, OBJECT_ID, PID, CID, TID) "
      "VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
  QSqlQuery q(db);
  QString failure;
  // Inserts one row and returns its id, or 0 with the reason in failure. If the highest stored ID
  // is 41, TID 1 gets ID, SRT and CID 42 with PID 0; TID 2 then gets ID 43 and TID 3 gets 44, both
  // with PID and CID 42.
  auto insertRow = [&](int tid) {
    // Asked for anew before each insert, because the number moves on only once the previous row is
    // in the table.
    const int id = DB_GetNewID();
    if (id <= 0) {
      failure = QStringLiteral("нет нового ID (TID = %1)").arg(tid);
      return 0;
    }
    // The node rows take their calculation from the member ID, so the calculation's row must be
    // inserted, and ID set, before the other two.
    const int cid = tid == 1 ? id : ID;
    const int pid = tid == 1 ? 0 : ID;
    if (!runBound(q, insert, {id, id, CUSTOMER_ID, CONTRACT_ID, OBJECT_ID, pid, cid, tid})) {
      failure = QStringLiteral("TID = %1 :: ").arg(tid) + q.lastError().text();
      return 0;
    }
    return id;
  };

  bool ok = false;
  if (const int id = insertRow(1); id > 0) {
    ID = id;
    SRT = id;
    PID = 0;
    CID = id;
    // An owner with id 7 gets "[7]" in both lists, replacing whatever they held. Without this the
    // creator could neither view nor edit the calculation, since ParseName derives both rights
    // from the lists alone.
    const QString owner = QStringLiteral("[%1]").arg(int(USER_ID));
    PERMISS_VIEW.VSet(owner);
    PERMISS_EDIT.VSet(owner);
    // The texts can be written only now, because they are enciphered with the new ID.
    // DB_OpenFieldsUpdate is not needed: the inserts already carry the customer, contract and
    // object ids.
    ok = insertRow(2) > 0 && insertRow(3) > 0 && DB_NameUpdate() && DB_TextUpdate() &&
         DB_DescriptionUpdate();
    // A failed commit takes the same path as a failed insert, so the members are restored then as
    // well.
    if (ok && !db.commit()) {
      failure = db.lastError().text();
      ok = false;
    }
  }
  if (ok)
    return true;
  // The reason is empty when one of the update methods failed; those have already logged their
  // own.
  logLine(QStringLiteral("Create CALCULATION_LIST Record ERROR [Callback_CreateCalculation]") +
          (failure.isEmpty() ? QString() : QStringLiteral(" :: ") + failure));
  db.rollback();
  ID = oldId;
  PID = oldPid;
  CID = oldCid;
  SRT = oldSrt;
  PERMISS_VIEW = oldView;
  PERMISS_EDIT = oldEdit;
  return false;
}

// Each row of a calculation carries its CID, so one statement removes the calculation, its nodes
// and their entries together. True means the statement ran, even if no row matched. The object in
// memory is not changed.
bool TPCalc::DB_DeleteCalc() {
  const QString sql = QStringLiteral("DELETE FROM calculation_list WHERE CID = ?");
  logLine(sql + QStringLiteral(" [CID = %1]").arg(CID));
  logLine(QStringLiteral("   > Start Delete Calculation"));
  QSqlQuery q(Connection());
  if (!runBound(q, sql, {CID})) {
    logLine(QStringLiteral("TPCalc.DB_DeleteCalc Error :: ") + q.lastError().text());
    return false;
  }
  logLine(QStringLiteral("   > Finish Delete Calculation"));
  return true;
}

// Reloads this calculation's own row and parses only the requested columns, in the order given;
// other field names are ignored. A column that fails does not stop the rest, but makes the result
// rError. A missing row gives rNotFound and leaves the object untouched.
TOperationResult TPCalc::DB_DataLoad(const QList<TFieldNames> &AValue) {
  QSqlQuery q(Connection());
  if (!runBound(q, QStringLiteral("SELECT * FROM calculation_list WHERE ID = ? LIMIT 1"), {ID})) {
    logLine(QStringLiteral("ERROR IN TPCalc.Refresh :: ") + q.lastError().text());
    return rError;
  }
  if (!q.next())
    return rNotFound;
  const TSqlRowRead row(q);
  // Must come before the loop, because the parsers that follow decipher with the ID set here.
  Parse(row);
  TOperationResult result = rOk;
  for (TFieldNames f : AValue) {
    switch (f) {
    case fnDescription:
      ParseDescription(row);
      break;
    case fnText:
      // Only rError counts as a failure: rUndefine, which an empty TEXT gives, is accepted.
      if (ParseText(row) == rError)
        result = rError;
      break;
    case fnName:
      if (ParseName(row) != rOk)
        result = rError;
      break;
    }
  }
  logLine(QStringLiteral("RELOAD CALC ID = %1").arg(ID));
  return result;
}

// Reloads the calculation's own row only; the entries below the nodes are reloaded by RefreshCalc.
TOperationResult TPCalc::Refresh() {
  return DB_DataLoad({fnDescription, fnText, fnName});
}

namespace {
// The TID of a row; false when it cannot be read.
bool rowKind(const IDataSetRead &row, int &tid) {
  bool ok = false;
  tid = row.Value(QStringLiteral("TID")).toInt(&ok);
  return ok;
}
} // namespace

// Rebuilds the entries of both nodes from the database. The calculation's own fields are not
// touched.
bool TPCalc::RefreshCalc() {
  QSqlQuery q(Connection());
  if (!runBound(q, QStringLiteral("SELECT * FROM calculation_list WHERE CID = ? ORDER BY TID"),
                {CID})) {
    logError(QStringLiteral("ERROR TPCalc.RefreshCalc : ") + q.lastError().text());
    return false;
  }
  // Cleared only after the query has succeeded, so a failed one leaves the old tree standing. From
  // here on, pointers to the former entries are invalid.
  PLAN->ClearSmetas();
  ISP->ClearSmetas();
  // One reader serves the whole loop, because it reads whichever record the query is on.
  const TSqlRowRead row(q);
  while (q.next()) {
    int tid = 0;
    if (!rowKind(row, tid))
      continue;
    // TID 10 goes to the plan node and 20 to the executive one. The rows DB_CreateCalc inserts
    // with TID 1, 2 and 3 are the calculation and its nodes, which exist as objects already, so
    // they are skipped.
    TPCalcNode *node = tid == 10 ? PLAN.get() : tid == 20 ? ISP.get() : nullptr;
    if (!node)
      continue;
    // Entries the user may not view stay in the tree by name; their texts are not read.
    if (TPCalcSmeta *s = node->AddSmeta(row); s && s->canView) {
      s->ParseText(row);
      s->ParseDescription(row);
    }
  }
  return true;
}

// Fills in the texts of entries already in the tree and adds none, so the entries have to be
// loaded beforehand; a row without a matching entry is passed over. The result is rNo when the
// calculation has no rows, and rOk otherwise, even if some entry's text could not be read.
TOperationResult TPCalc::LoadFull() {
  // No DESCRIPTION: the estimates are read when one is opened, not for the tree.
  QSqlQuery q(Connection());
  if (!runBound(q,
                QStringLiteral("SELECT ID, SRT, PID, CID, TID, NAME, TEXT, CUSTOMER_ID, "
                               "CONTRACT_ID, OBJECT_ID FROM calculation_list WHERE CID = ? "
                               "ORDER BY TID"),
                {CID})) {
    logError(QStringLiteral("ERROR TPCalc.LoadFull : ") + q.lastError().text());
    return rError;
  }
  const TSqlRowRead row(q);
  bool any = false;
  while (q.next()) {
    any = true;
    int tid = 0;
    if (!rowKind(row, tid))
      continue;
    const int id = row.Value(QStringLiteral("ID")).toInt();
    TPCalcSmeta *s = tid == 10 ? PLAN->FindSmeta(id) : tid == 20 ? ISP->FindSmeta(id) : nullptr;
    // The texts of entries the user may not view are not read, as RefreshCalc does.
    if (s && s->canView)
      s->ParseText(row);
  }
  return any ? rOk : rNo;
}

// Finds this calculation's counterpart of an entry that may belong to another object, such as a
// copy: the type of the source's node picks the node, and the ID picks the entry. An entry without
// a node gives null.
TPCalcSmeta *TPCalc::FindSmeta(const TPCalcSmeta &Source) {
  try {
    if (!Source.PCalcNode)
      return nullptr;
    return Source.PCalcNode->NodeType == 2   ? PLAN->FindSmeta(Source.ID)
           : Source.PCalcNode->NodeType == 3 ? ISP->FindSmeta(Source.ID)
                                             : nullptr;
  } catch (const std::exception &e) {
    logLine(QStringLiteral("Ошибка TPCalc.FindSmeta :: ") + QString::fromUtf8(e.what()));
    return nullptr;
  }
}

void TPCalc::Redraw() {
  if (TMemTable *t = getDataSet())
    RedrawBase(*t);
}

namespace {
// Returns false so that callers can log and leave in one statement. The callback they were given
// is then never called.
bool notRegistered(const char *what) {
  logLine(QStringLiteral("%1: окно не зарегистрировано").arg(QLatin1String(what)));
  return false;
}
} // namespace

// True says only that the request was passed to the window, not that a calculation was created;
// the outcome is left to the callback. The window works on this object directly, so it must stay
// alive while the window uses it.
bool TPCalc::Add(QWidget *aParent_Form, TCalcCallBack CallBack) {
  ICalcParWindow *w = CalcParWindow();
  if (!w)
    return notRegistered("TPCalc.Add");
  w->NewCalc(aParent_Form, *this, std::move(CallBack));
  return true;
}

bool TPCalc::EditParameters(QWidget *aParent_Form, TCalcCallBack CallBack) {
  ICalcParWindow *w = CalcParWindow();
  if (!w)
    return notRegistered("TPCalc.EditParameters");
  w->EditCalc(aParent_Form, *this, std::move(CallBack));
  return true;
}

// Uses the separately registered permission window, so it can be unavailable while EditParameters
// works, and the other way round.
bool TPCalc::EditPermissions(QWidget *aParent_Form, TCalcDataCallBack CallBack) {
  IPermissionWindow *w = PermissionWindow();
  if (!w)
    return notRegistered("TPCalc.EditPermissions");
  w->EditPermissions(aParent_Form, *this, ptCalc, std::move(CallBack));
  return true;
}

// Takes no callback: the window is given this object to edit directly, and true means only that it
// was called.
bool TPCalc::EditNotNorm() {
  ICalcNotNormWindow *w = CalcNotNormWindow();
  if (!w)
    return notRegistered("TPCalc.EditNotNorm");
  w->Edit(*this);
  return true;
}
