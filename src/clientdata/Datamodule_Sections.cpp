// The smaller stores of the estimating client: the user's own section-separation templates and
// the reading of the collection's ones, the remembered expansion state of trees, names and id
// lists of the organisation's users, the neighbours of a tree node, and the rows of the
// calculation register in their older layout.
//
// Values reach SQL bound; deciphered texts never reach a log or debug line.

#include "Datamodule.h"
#include "DatamoduleSupport.h"

#include "JsonFacade.h"
#include "UApp_Options.h"
#include "UCiphers.h"
#include "UClientIdentity.h"
#include "UJsonReaders.h"
#include "ULogStrings.h"
#include "UPermissions.h"
#include "UPrompts.h"

#include <QModelIndex>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <exception>
#include <optional>
#include <vector>

namespace {

using DatamoduleSupport::debugLine;
using DatamoduleSupport::logLine;
using DatamoduleSupport::runBound;

// Expand_Exists and Expand_GetValue share this text, and both bind TYP, USER_ID and TREE_ID in
// that order.
const QString kExpandSql =
    QStringLiteral("SELECT * FROM loc_expand WHERE TYP = ? AND USER_ID = ? AND TREE_ID = ?");
// The eight placeholders are filled by position from the list that Calculation_Rec_Insert returns,
// so a column added or moved here has to be added or moved there too.
const QString kCalculationInsertSql =
    QStringLiteral("INSERT INTO calculation_list\r(ID, SRT, TYP, CUSTOMER_ID, CONTRACT_ID, "
                   "OBJECT_ID, DESCRIPTION, TEXT)\rVALUES\r(?,\r?,\r?,\r?,\r?,\r?,\r?,\r?)");
// For a table without a TID column, where naming TID would make the statement fail. It takes the
// same four values in the same order as the statement below, so one set of binds serves both.
const QString kCalculationUpdateSql =
    QStringLiteral("UPDATE calculation_list SET SRT = ?, TYP = ?, TEXT = ? WHERE ID = ?");
// A row of the newer layout (it has a TID) keeps its TEXT in another form, which the older
// record would strip: such a row is never written by this update.
const QString kCalculationUpdateOlderSql =
    QStringLiteral("UPDATE calculation_list SET SRT = ?, TYP = ?, TEXT = ? WHERE ID = ? AND "
                   "(TID IS NULL OR TID = 0)");
// Yields 1 for a row of the newer layout and 0 for an older row or an id that is not there.
const QString kCalculationNewerRowSql = QStringLiteral(
    "SELECT COUNT(*) FROM calculation_list WHERE ID = ? AND TID IS NOT NULL AND TID <> 0");
const QString kCalculationGetSql = QStringLiteral("SELECT * FROM calculation_list WHERE ID = ?");
// The second word has a Latin c, as the system has always shown it.
const QString kNotDeciphered = QStringLiteral("Ошибка ра"
                                              "c"
                                              "шифровывания данных");

void errorBox(const QString &text) {
  Prompts::Ask(Prompts::MessageRequest(mError, {bOk}, text, Prompts::ErrorHeader.toString()));
}

// The compact text with every character outside printable ASCII as \u and four hex digits,
// as the calculation rows have always been stored.
QString asciiJson(const TJSON &obj) {
  // In compact JSON a non-ASCII character can stand only inside a string, so swapping it for an
  // escape keeps the text valid and its meaning the same.
  const QString plain = Json::Dump(obj);
  QString out;
  out.reserve(plain.size());
  for (const QChar c : plain) {
    const ushort u = c.unicode();
    if (u < 32 || u > 127)
      out += QStringLiteral("\\u%1").arg(u, 4, 16, QLatin1Char('0'));
    else
      out += c;
  }
  return out;
}

// The forty totals of a calculation row in writing order: the blocks O, D, S and T, each with
// 1 to 6, _TOTAX, _TAXFREE, _SSR and _SSRIND.
struct TTotal {
  QString key;
  VDouble TCalculation_List_Rec::*member;
};
// Calculation_Rec_ToText and Parse_Calculation_data both walk this one list, so the keys written
// and the keys read back cannot drift apart. A total added to only one of the two arrays below
// would pair keys with the wrong fields.
const std::vector<TTotal> &totals() {
  using R = TCalculation_List_Rec;
  // Built on the first call and kept for the life of the program; later calls return the same list
  // by reference.
  static const std::vector<TTotal> list = [] {
    const struct {
      char prefix;
      VDouble R::*members[10];
    } blocks[] = {
        {'O',
         {&R::O1, &R::O2, &R::O3, &R::O4, &R::O5, &R::O6, &R::O_TOTAX, &R::O_TAXFREE, &R::O_SSR,
          &R::O_SSRIND}},
        {'D',
         {&R::D1, &R::D2, &R::D3, &R::D4, &R::D5, &R::D6, &R::D_TOTAX, &R::D_TAXFREE, &R::D_SSR,
          &R::D_SSRIND}},
        {'S',
         {&R::S1, &R::S2, &R::S3, &R::S4, &R::S5, &R::S6, &R::S_TOTAX, &R::S_TAXFREE, &R::S_SSR,
          &R::S_SSRIND}},
        {'T',
         {&R::T1, &R::T2, &R::T3, &R::T4, &R::T5, &R::T6, &R::T_TOTAX, &R::T_TAXFREE, &R::T_SSR,
          &R::T_SSRIND}},
    };
    static const char *const suffixes[10] = {"1", "2",      "3",        "4",    "5",
                                             "6", "_TOTAX", "_TAXFREE", "_SSR", "_SSRIND"};
    std::vector<TTotal> all;
    // Suffix and member are paired by index alone: block D with i = 6 gives the key D_TOTAX and
    // the member R::D_TOTAX. Four blocks of ten give the forty entries.
    for (const auto &b : blocks)
      for (int i = 0; i < 10; ++i)
        all.push_back({QLatin1Char(b.prefix) + QLatin1String(suffixes[i]), b.members[i]});
    return all;
  }();
  return list;
}

// For dates held as a variant, which may have no value: NULL or invalid is written as an empty
// string instead of being passed to the date formatter.
QString dateOrEmpty(const QVariant &v) {
  return v.isNull() || !v.isValid() ? QString() : VarToYMD(v);
}

} // namespace

// ---- section templates ----

void TDTA::Sec_Sep_Loc_Save(const TSec_Sep_Loc &Rec, int Mode) {
  // Mode 1 inserts a row and then fills its TEXT; mode 2 only rewrites the TEXT of row Rec.ID.
  // Other values are turned away before the transaction opens, so there is nothing to roll back.
  // OBJECT_ID and STAGE are written in mode 1 only.
  if (Mode != 1 && Mode != 2) {
    logLine(QStringLiteral("TDTA.Sec_Sep_Loc_Save: неизвестный режим %1").arg(Mode));
    throw EStatementError("Sec_Sep_Loc_Save: unknown mode");
  }
  // TEXT is enciphered with the row's id, and a new row has an id only after its insert. The
  // insert and the update therefore share one transaction; without it a failure between them would
  // leave a row with no TEXT.
  QSqlDatabase db = Connection();
  if (!db.transaction()) {
    logLine(QStringLiteral("TDTA.Sec_Sep_Loc_Save: ") + db.lastError().text());
    throw EStatementError("Sec_Sep_Loc_Save: no transaction");
  }
  QSqlQuery q(db);
  // In mode 1 this is replaced by the id of the new row. Rec is const, so the caller does not get
  // the new id back from here.
  int id = Rec.ID;
  if (Mode == 1) {
    debugLine(QStringLiteral("---> SEC_SEP_LOC_INSERT"));
    if (!ExecSQLOn(QStringLiteral("INSERT INTO sec_sep_loc (OBJECT_ID, STAGE) VALUES (?, ?)"), q,
                   {Rec.OBJ_ID, Rec.Stage})) {
      db.rollback();
      throw EStatementError("Sec_Sep_Loc_Save: insert failed");
    }
    // Read before q is used again, since the UPDATE below runs on the same query object.
    id = q.lastInsertId().toInt();
  }
  QString text;
  Sec_Sep_Loc_Rec_ToText(Rec, id, text);
  // Empty is how Sec_Sep_Loc_Rec_ToText reports failure. Going on would overwrite a good TEXT with
  // nothing in mode 2.
  if (text.isEmpty()) {
    db.rollback();
    logLine(QStringLiteral("TDTA.Sec_Sep_Loc_Save: текст не зашифрован (ID = %1)").arg(id));
    throw EStatementError("Sec_Sep_Loc_Save: the text does not encipher");
  }
  debugLine(QStringLiteral("---> SEC_SEP_LOC_UPDATE"));
  // The commit is tried only when the update succeeded; a failure of either one ends in the same
  // rollback and exception.
  if (!ExecSQLOn(QStringLiteral("UPDATE sec_sep_loc SET TEXT = ? WHERE ID = ?"), q, {text, id}) ||
      !db.commit()) {
    db.rollback();
    throw EStatementError("Sec_Sep_Loc_Save: update failed");
  }
}

// Packs NAME and ST into a JSON object and enciphers it with ID, which must be the id of the row
// the text is stored in, because Sec_Sep_Loc_Parse deciphers with the row's id. Text comes back
// empty on failure.
void TDTA::Sec_Sep_Loc_Rec_ToText(const TSec_Sep_Loc &Rec, int ID, QString &Text) {
  TJSON obj = TJSON::object();
  Json::SetPair(obj, QStringLiteral("NAME"), Rec.NAME);
  Json::SetPair(obj, QStringLiteral("ST"), Rec.ST);
  debugLine(QStringLiteral("---> SEC_SEP_LOC_TEXT : sec_sep_loc, ID = %1, длина %2")
                .arg(ID)
                .arg(Json::Dump(obj).size()));
  if (!RowTextEncode(obj, ID, Text))
    Text.clear();
}

void TDTA::Sec_Sep_Loc_Parse(const QString &Text, int ID, TSec_Sep_Loc &Rec) {
  TJSON obj;
  // Each step runs only if the one before it worked: obj is searched after a successful decode,
  // and ST is looked up only once NAME was found. Both must be present before either field of Rec
  // is written.
  const auto name = RowTextDecode(Text, ID, obj) ? Json::MemberText(obj, QStringLiteral("NAME"))
                                                 : std::optional<QString>();
  const auto st = name ? Json::MemberText(obj, QStringLiteral("ST")) : std::optional<QString>();
  if (!name || !st) {
    Rec.ID = -1;
    return;
  }
  Rec.NAME = *name;
  Rec.ST = *st;
}

// Marks failure with Rec.ID = -1 like Sec_Sep_Loc_Parse, but only when the text does not decode; a
// missing key is left to the Json readers and does not reject the row.
void TDTA::Sec_Sep_Parse(const QString &Text, int ID, TSec_Sep &Rec) {
  TJSON obj;
  if (!RowTextDecode(Text, ID, obj)) {
    Rec.ID = -1;
    return;
  }
  Rec.ST1 = JsonToText(obj, QStringLiteral("ST1"));
  Rec.ST2 = JsonToText(obj, QStringLiteral("ST2"));
  Rec.ST3 = JsonToText(obj, QStringLiteral("ST3"));
  Rec.NAME = JsonToText(obj, QStringLiteral("NAME"));
  Rec.Doc_ID = JsonToInt(obj, QStringLiteral("DOC_ID"));
  Rec.Doc_P = JsonToInt(obj, QStringLiteral("DOC_P"));
}

// ---- tree expansion ----

bool TDTA::Expand_Exists(quint8 Typ, int UserID, int TreeID) {
  QSqlQuery q(Connection());
  // A failed select throws, so that false can only mean that there is no such row. Expand_SetValue
  // relies on this to choose between insert and update.
  if (!OpenSQLOn(kExpandSql, q, {Typ, UserID, TreeID}))
    throw EStatementError("Expand_Exists: select failed");
  return q.next();
}

// False covers both a database error and a missing row, and Text then keeps what the caller had in
// it. A row whose TEXT is empty still returns true.
bool TDTA::Expand_GetValue(quint8 Typ, int UserID, int TreeID, QString &Text) {
  QSqlQuery q(Connection());
  if (!q.prepare(kExpandSql)) {
    debugLine(QStringLiteral("---> EXCEPT IN TDTA.Expand_GetValue"));
    return false;
  }
  q.addBindValue(Typ);
  q.addBindValue(UserID);
  q.addBindValue(TreeID);
  if (!q.exec()) {
    debugLine(QStringLiteral("---> EXCEPT IN TDTA.Expand_GetValue"));
    return false;
  }
  if (!q.next())
    return false;
  Text = q.value(QStringLiteral("TEXT")).toString();
  return true;
}

// Looks for the row first, then updates or inserts it.
bool TDTA::Expand_SetValue(quint8 Typ, int UserID, int TreeID, const QString &Text) {
  bool exists = false;
  try {
    exists = Expand_Exists(Typ, UserID, TreeID);
  } catch (const EStatementError &) {
    // Without knowing whether the row exists, neither statement can be chosen: an insert might add
    // a second row for the same key.
    return false;
  }
  QSqlQuery q(Connection());
  // Both statements take TEXT first and then TYP, USER_ID and TREE_ID, so the binds below fit
  // either one.
  const QString sql =
      exists ? QStringLiteral("UPDATE loc_expand SET TEXT = ? WHERE TYP = ? AND USER_ID = ? AND "
                              "TREE_ID = ?")
             : QStringLiteral("INSERT INTO loc_expand (TEXT, TYP, USER_ID, TREE_ID) VALUES (?, ?, "
                              "?, ?)");
  if (q.prepare(sql)) {
    q.addBindValue(Text);
    q.addBindValue(Typ);
    q.addBindValue(UserID);
    q.addBindValue(TreeID);
    if (q.exec())
      return true;
  }
  // Reached when either prepare or exec failed; q holds the error in both cases.
  errorBox(q.lastError().text());
  return false;
}

// ---- users ----

void TDTA::GetUserFIO(int UserID, QString &FIO) {
  // A user table that is not open gives the same -1 as an unknown id, so both end in the
  // placeholder text.
  const int row = MUsers.Active() ? MUsers.FindRow({QStringLiteral("ID")}, {UserID}) : -1;
  if (row < 0) {
    FIO = QStringLiteral("-# пользователь не найден #-");
    return;
  }
  FIO = MUsers.CellValue(row, MUsers.FindFieldIndex(QStringLiteral("FIO"))).toString();
}

// Gives the ids as a JSON array, for example [3,7], or [] when the user table is not open.
void TDTA::GetAllUsers(QString &Text) {
  TJSON ids = TJSON::array();
  const int column = MUsers.FindFieldIndex(QStringLiteral("ID"));
  const int count = MUsers.Active() ? MUsers.RecordCount() : 0;
  for (int r = 0; r < count; ++r) {
    bool ok = false;
    // If there is no ID column, ok stays false, so every row is logged and skipped instead of
    // adding a 0 to the list.
    const int id = column < 0 ? 0 : MUsers.CellValue(r, column).toInt(&ok);
    if (!ok) {
      if (PLogStrings *log = AppLog())
        log->Error(QStringLiteral("TDTA.GetAllUsers Error"));
      continue;
    }
    Json::Append(ids, TJSON(id));
  }
  Text = Json::Dump(ids);
}

// Same form as GetAllUsers with a single entry: for user 5 the text is [5].
void TDTA::GetCurrentUserArray(QString &Text) {
  TJSON ids = TJSON::array();
  Json::Append(ids, TJSON(Options.Act_User.ID));
  Text = Json::Dump(ids);
}

// ---- tree navigation ----

namespace {
// Looks at the direct neighbour under the same parent and moves node there only if its cell in
// column holds 1. It does not search past a neighbour with another value, and on false node is
// unchanged.
bool siblingWithOne(QModelIndex &node, int column, int step) {
  if (!node.isValid())
    return false;
  // A step before the first row or past the last gives an invalid index, which the next test turns
  // into false.
  const QModelIndex sibling = node.sibling(node.row() + step, column);
  if (!sibling.isValid() || sibling.data().toInt() != 1)
    return false;
  // The 1 was read from column, but node stays in its own column and only its row changes.
  node = node.sibling(node.row() + step, node.column());
  return true;
}
} // namespace

bool TDTA::TreePrevNode(QModelIndex &Node, int Column) {
  return siblingWithOne(Node, Column, -1);
}

bool TDTA::TreeNextNode(QModelIndex &Node, int Column) {
  return siblingWithOne(Node, Column, 1);
}

// Returns 1 or 2 as read from the row's cell in Column, and 0 for everything else: no current
// node, text that is not a number, or a value such as 3.
int TDTA::FocusedNodeKind(const QModelIndex &current, int Column) {
  if (!current.isValid())
    return 0;
  const QVariant v = current.sibling(current.row(), Column).data();
  bool ok = false;
  const int kind = v.toInt(&ok);
  return ok && (kind == 1 || kind == 2) ? kind : 0;
}

// ---- calculation rows, older layout ----

void TDTA::Calculation_Rec_ToText(const TCalculation_List_Rec &Rec, QString &Text) {
  TJSON obj = TJSON::object();
  const auto put = [&obj](const char *key, const QString &value) {
    Json::SetPair(obj, QLatin1String(key), value);
  };
  // Whole numbers are stored as JSON strings, so 5 is written as "5".
  const auto num = [&put](const char *key, int value) { put(key, QString::number(value)); };
  num("PARENT_ID", Rec.PARENT_ID);
  num("USER_ID", Rec.USER_ID);
  num("CLIENT_ID", Rec.CLIENT_ID);
  put("PRESSMARK", Rec.PRESSMARK);
  put("DATE_CALCULATION", DateToYMD(Rec.DATE_CALCULATION));
  put("DATE_CREATE", dateOrEmpty(Rec.DATE_CREATE));
  put("DATE_SSR", dateOrEmpty(Rec.DATE_SSR));
  num("CLAS", Rec.CLAS);
  num("LINK_ISP", Rec.LINK_ISP);
  put("PERMISS_VIEW", Rec.PERMISS_VIEW);
  put("PERMISS_EDIT", Rec.PERMISS_EDIT);
  put("VERSION", Rec.VERSION);
  put("CALC_NUMBER", Rec.CALC_NUMBER);
  // A name that was never assigned is written as an empty string, so the key is present either
  // way.
  put("NAME", Rec.NAME.ASSIGN ? Rec.NAME.VALUE : QString());
  put("INFO", Rec.INFO);
  num("ENGINEER", Rec.ENGINEER);
  num("PERFOMER", Rec.PERFOMER);
  num("APPROVAL", Rec.APPROVAL);
  put("DATE_APPROV", DateToYMD(Rec.DATE_APPROV));
  num("STATUS", Rec.STATUS);
  put("DEVELOP_BEGIN", DateToYMD(Rec.DEVELOP_BEGIN));
  put("DEVELOP_END", DateToYMD(Rec.DEVELOP_END));
  put("ADD_EXPENSES", TextFormat::generalText(Rec.ADD_EXPENSES));
  put("ADD_EXPENSES_CALC", Rec.ADD_EXPENSES_CALC);
  put("CONTR_COST", FloatToFixed(2, Rec.CONTR_COST));
  put("CONTR_INDEX", FloatToFixed(2, Rec.CONTR_INDEX));
  num("UPD_USER", Rec.UPD_USER);
  put("UPD_DATE", DateToYMD(Rec.UPD_DATE));
  put("ACTTEMPLATES", Rec.ACTTEMPLATES);
  put("TAGVALUES", Rec.TAGVALUES);
  for (const TTotal &t : totals())
    Json::SetPair(obj, t.key, (Rec.*t.member).ToString());
  num("INUSE", Rec.INUSE);
  put("PHASES", Rec.PHASES);
  // Callers tell failure by an empty Text, so it is emptied before the attempt and again if
  // enciphering fails. Rec.ID takes part in the enciphering and must already be the row's final
  // id.
  Text.clear();
  if (!Options.Act_Identity ||
      RowEncryptRC(asciiJson(obj), Options.Act_Identity->KEY_IDENT, Rec.ID, Text, false) != rOk)
    Text.clear();
}

// Rec is changed only after the insert succeeded: it then has the new ID and SRT, and its
// DESCRIPTION holds the enciphered text that was stored, no longer the plain one.
bool TDTA::Calculation_Rec_Insert(TCalculation_List_Rec &Rec) {
  // The id and the insert share one transaction; DESCRIPTION and TEXT are enciphered under the
  // id of each try.
  const QString plainDescription = Rec.DESCRIPTION;
  // Kept outside the lambda so that the text from the try that succeeded is still there for Rec at
  // the end.
  QString description;
  TNewRow row;
  const bool ok = InsertNewRow(
      QStringLiteral("calculation_list"), true, kCalculationInsertSql,
      [&](const TNewRow &r) -> QVariantList {
        // The text must be enciphered under the id of this try, while Rec has to stay as it was in
        // case the insert fails; hence the copy.
        TCalculation_List_Rec tried = Rec;
        tried.ID = r.ID;
        tried.SRT = r.SRT;
        if (!Options.Act_Identity || RowEncryptRC(plainDescription, Options.Act_Identity->KEY_IDENT,
                                                  r.ID, description, false) != rOk)
          return {};
        QString text;
        Calculation_Rec_ToText(tried, text);
        if (text.isEmpty())
          return {};
        ShowRequest(QStringLiteral("INSERT INTO calculation_list\r(ID = %1, SRT = %2, длина TEXT "
                                   "%3)")
                        .arg(r.ID)
                        .arg(r.SRT)
                        .arg(text.size()));
        // Same order as the columns in kCalculationInsertSql.
        return {r.ID,          r.SRT,       Rec.TYP, Rec.CUSTOMER_ID, Rec.CONTRACT_ID,
                Rec.OBJECT_ID, description, text};
      },
      row);
  if (!ok)
    return false;
  Rec.ID = row.ID;
  Rec.SRT = row.SRT;
  Rec.DESCRIPTION = description;
  return true;
}

// Writes SRT, TYP and TEXT only. Changes to DESCRIPTION or to the customer, contract and object
// ids in Rec are not saved by this method.
bool TDTA::Calculation_Rec_Update(const TCalculation_List_Rec &Rec) {
  QString text;
  Calculation_Rec_ToText(Rec, text);
  if (text.isEmpty()) {
    debugLine(QStringLiteral("DTA.Calculation_Rec_Update :: EEncrypt :: текст не зашифрован"));
    return false;
  }
  // A table not yet extended by the structure update has no TID: all its rows are older.
  const bool newerLayout =
      Connection().record(QStringLiteral("calculation_list")).contains(QStringLiteral("TID"));
  QSqlQuery q(Connection());
  if (q.prepare(newerLayout ? kCalculationUpdateOlderSql : kCalculationUpdateSql)) {
    q.addBindValue(Rec.SRT);
    q.addBindValue(Rec.TYP);
    q.addBindValue(text);
    q.addBindValue(Rec.ID);
    if (q.exec()) {
      // A count of zero is not yet a failure, because some databases count only rows whose values
      // really changed. With no TID column there is nothing to refuse, so a successful exec is
      // enough.
      if (!newerLayout || q.numRowsAffected() > 0)
        return true;
      // Nothing written: a row of the newer layout is refused; an older row that already held
      // these values, or none at all, is as the update leaves it.
      QSqlQuery check(Connection());
      // For a row with TID = 12 the update matches nothing, this count is 1 and the caller gets
      // false. With TID 0 or NULL the count is 0 and the result is true. If the check itself
      // fails, the update is reported as failed.
      if (runBound(check, kCalculationNewerRowSql, {Rec.ID}) && check.next()) {
        if (check.value(0).toInt() == 0)
          return true;
        debugLine(QStringLiteral("DTA.Calculation_Rec_Update :: строка ID = %1 в новом формате "
                                 "не изменена")
                      .arg(Rec.ID));
        return false;
      }
    }
  }
  debugLine(QStringLiteral("DTA.Calculation_Rec_Update :: EDatabaseError :: ") +
            q.lastError().text());
  return false;
}

// Fills Rec in stages: the plain columns, the description and names if WithTexts is set, the
// fields packed in TEXT, and last the rights of the current user. Without WithTexts, DESCRIPTION
// and the three names keep what Rec held.
void TDTA::Parse_Calculation_data(const PClientIdentity &, const IDataSetRead &DataSet,
                                  bool WithTexts, TCalculation_List_Rec &Rec) {
  const auto col = [&DataSet](const char *name) { return DataSet.Value(QLatin1String(name)); };
  Rec.ID = col("ID").toInt();
  Rec.SRT = col("SRT").toInt();
  Rec.CUSTOMER_ID = col("CUSTOMER_ID").toInt();
  Rec.CONTRACT_ID = col("CONTRACT_ID").toInt();
  Rec.OBJECT_ID = col("OBJECT_ID").toInt();
  Rec.TYP = col("TYP").toInt();
  if (WithTexts) {
    // A description that does not decipher stays as the column holds it.
    Rec.DESCRIPTION = col("DESCRIPTION").toString();
    QString plain;
    // Deciphers into a separate string, so a failed attempt cannot damage the column value already
    // in Rec.
    if (Options.Act_Identity &&
        RowDecryptRC(Rec.DESCRIPTION, Options.Act_Identity->KEY_IDENT, Rec.ID, plain, false) == rOk)
      Rec.DESCRIPTION = plain;
    // The names as the current user may see them: a row he may not view reads "-# нет прав #-",
    // a row that is not there reads empty.
    const int user = Options.Act_User.ID;
    TLoc_ConstrObjects_Rec object;
    Loc_ConstrObjects_Rec_GetChecked(user, Rec.OBJECT_ID, object);
    Rec.OBJECT_TEXT = object.NAME;
    TLoc_Contracts_Rec contract;
    Loc_Contracts_Rec_GetChecked(user, Rec.CONTRACT_ID, contract);
    Rec.CONTRACT_TEXT = contract.NAME;
    TLoc_Customers_Rec customer;
    Loc_Customers_Rec_GetChecked(user, Rec.CUSTOMER_ID, customer);
    Rec.CUSTOMER_TEXT = customer.NAME;
  }
  // Rec.TEXT keeps the column as stored, still enciphered; the decoded object lives only in obj.
  Rec.TEXT = col("TEXT").toString();
  TJSON obj;
  // On this path the plain columns are already set, but the fields from TEXT and the three rights
  // flags stay as the caller passed them. Nothing is returned, so the caller cannot tell this from
  // a full read by a result.
  if (!RowTextDecode(Rec.TEXT, Rec.ID, obj)) {
    TUndecodableRows undecodable(kNotDeciphered);
    undecodable.Add(Rec.ID);
    return;
  }
  const auto i = [&obj](const char *key) { return JsonToInt(obj, QLatin1String(key)); };
  const auto t = [&obj](const char *key) { return JsonToText(obj, QLatin1String(key)); };
  const auto d = [&obj](const char *key) { return JsonToDate(obj, QLatin1String(key)); };
  const auto f = [&obj](const char *key) { return JsonToFloat(obj, QLatin1String(key)); };
  Rec.PARENT_ID = i("PARENT_ID");
  Rec.USER_ID = i("USER_ID");
  Rec.CLIENT_ID = i("CLIENT_ID");
  Rec.CLAS = i("CLAS");
  Rec.LINK_ISP = i("LINK_ISP");
  Rec.ENGINEER = i("ENGINEER");
  Rec.PERFOMER = i("PERFOMER");
  Rec.APPROVAL = i("APPROVAL");
  Rec.STATUS = i("STATUS");
  Rec.UPD_USER = i("UPD_USER");
  Rec.INUSE = i("INUSE");
  Rec.PRESSMARK = t("PRESSMARK");
  Rec.VERSION = t("VERSION");
  Rec.CALC_NUMBER = t("CALC_NUMBER");
  Rec.INFO = t("INFO");
  Rec.ADD_EXPENSES_CALC = t("ADD_EXPENSES_CALC");
  Rec.ACTTEMPLATES = t("ACTTEMPLATES");
  Rec.TAGVALUES = t("TAGVALUES");
  Rec.PHASES = t("PHASES");
  // Joins lists written one after another into a single JSON array: [3][7] becomes [3,7]. The
  // checks for canView and canEdit below search that one array, so this has to come first.
  Rec.PERMISS_VIEW = t("PERMISS_VIEW").replace(QStringLiteral("]["), QStringLiteral(","));
  Rec.PERMISS_EDIT = t("PERMISS_EDIT").replace(QStringLiteral("]["), QStringLiteral(","));
  Rec.DATE_CALCULATION = d("DATE_CALCULATION");
  Rec.DATE_APPROV = d("DATE_APPROV");
  Rec.DEVELOP_BEGIN = d("DEVELOP_BEGIN");
  Rec.DEVELOP_END = d("DEVELOP_END");
  Rec.UPD_DATE = d("UPD_DATE");
  // These two dates are variants, written through dateOrEmpty, and so are read by a different
  // function from the plain dates above.
  JsonToVariantDate(obj, QStringLiteral("DATE_SSR"), Rec.DATE_SSR);
  JsonToVariantDate(obj, QStringLiteral("DATE_CREATE"), Rec.DATE_CREATE);
  JsonToVString(obj, QStringLiteral("NAME"), Rec.NAME);
  Rec.ADD_EXPENSES = f("ADD_EXPENSES");
  Rec.CONTR_COST = f("CONTR_COST");
  Rec.CONTR_INDEX = f("CONTR_INDEX");
  for (const TTotal &t : totals())
    JsonToVDouble(obj, t.key, Rec.*t.member);
  const int user = Options.Act_User.ID;
  Rec.isOwner = Rec.USER_ID == user;
  // A list that cannot be read as an array gives no right. Viewing and editing are tried
  // separately, so a broken list for one does not take away the other. Ownership is kept apart in
  // isOwner and does not set either flag.
  try {
    Rec.canView = JsonArrayHasId(user, Rec.PERMISS_VIEW);
  } catch (const std::exception &) {
    Rec.canView = false;
  }
  try {
    Rec.canEdit = JsonArrayHasId(user, Rec.PERMISS_EDIT);
  } catch (const std::exception &) {
    Rec.canEdit = false;
  }
}

// The short form for callers that need neither the description nor the names, which saves the
// three lookups per row.
void TDTA::Calculation_Rec_Parse(const PClientIdentity &Identity, const IDataSetRead &DataSet,
                                 TCalculation_List_Rec &Rec) {
  Parse_Calculation_data(Identity, DataSet, false, Rec);
}

// Rec is replaced as a whole on success and untouched on failure. DESCRIPTION and the object,
// contract and customer names are not read here, so they come back with the defaults of a new
// record. True means the row was found, even if its TEXT did not decode.
bool TDTA::Calculation_Rec_Get(TCalculation_List_Rec &Rec, int ID) {
  try {
    QSqlQuery q(Connection());
    if (!q.prepare(kCalculationGetSql))
      return false;
    q.addBindValue(ID);
    // The order matters: the row is fetched before it is parsed, and the identity is tested before
    // it is dereferenced below.
    if (!q.exec() || !q.next() || !Options.Act_Identity)
      return false;
    TCalculation_List_Rec fresh;
    Calculation_Rec_Parse(*Options.Act_Identity, TSqlRowRead(q), fresh);
    Rec = fresh;
    return true;
  } catch (const std::exception &) {
    return false;
  }
}
