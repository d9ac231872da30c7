// The local directories (the organisation's own short lists in loc_directory, listed, edited and
// reordered here) and the shared ones (the replicated table directory, only read).
//
// Every value is bound. The lists read each row into an empty record: a local row whose TEXT
// does not decode is still listed with its key columns, a shared one is not (its Typ reads 0);
// either way the rows that did not decode are counted into one box for the whole list.

#include "Datamodule.h"
#include "DatamoduleSupport.h"

#include "JsonFacade.h"
#include "UApp_Options.h"
#include "UClientIdentity.h"
#include "UJsonReaders.h"
#include "ULogStrings.h"
#include "UPrompts.h"

#include <QSqlError>
#include <QSqlQuery>

#include <exception>

namespace {

using DatamoduleSupport::debugLine;
using DatamoduleSupport::intColumn;

// The five placeholders are bound by position, so the column order here and the value list built
// in Loc_Directory_Rec_Insert (ID, DIR_ID, P, SRT, text) have to change together.
const QString kLocDirInsertSql = QStringLiteral("INSERT INTO loc_directory\r"
                                                "(ID, DIR_ID, P, SRT, TEXT)\r"
                                                "VALUES\r"
                                                "(?,\r?,\r?,\r?,\r?)");
// Only SRT and TEXT are rewritten; DIR_ID and P keep the values the row was inserted with, so a
// change to them in a record is not stored by an update.
const QString kLocDirUpdateSql = QStringLiteral("UPDATE loc_directory\r"
                                                "SET SRT = ?,\r"
                                                "TEXT = ?\r"
                                                "WHERE ID = ?");
// A move can leave TEXT alone because SRT is kept in its own column and is not among the pairs
// written by Loc_Directory_Rec_ToText.
const QString kLocDirMoveSql = QStringLiteral("UPDATE loc_directory\r"
                                              "SET SRT = ?\r"
                                              "WHERE ID = ?");
const QString kLocDirListSql =
    QStringLiteral("SELECT * FROM loc_directory WHERE DIR_ID = ? ORDER BY SRT");
const QString kLocDirByParentSql =
    QStringLiteral("SELECT * FROM loc_directory WHERE DIR_ID = ? AND P = ? ORDER BY SRT");
const QString kDirListSql = QStringLiteral("SELECT * FROM directory WHERE DIR_ID = ? ORDER BY SRT");
const QString kDirByIdSql = QStringLiteral("SELECT * FROM directory WHERE ID = ?");

const QString kLocDirNotDecoded =
    QStringLiteral("[Parse_loc_directory_data] Ошибка распаковки данных");
const QString kDirNotDecoded = QStringLiteral("[Parse_directory_data] Ошибка распаковки данных");
const QString kDirEmpty = QStringLiteral("Справочник пуст");

// The state sits inside the encoded TEXT, so the list statements cannot filter on it;
// appendLocalRows drops such rows after decoding them.
constexpr quint8 kStateDeleted = 2;

// A pair's text read as a number: 0 when it is missing or no whole number.
int pairInt(const TJSON &obj, const char *key) {
  return SafeStrToInt(JsonToText(obj, QLatin1String(key)));
}

QString pairText(const TJSON &obj, const char *key) {
  return JsonToText(obj, QLatin1String(key));
}

// The local row of the current dataset row: the key columns first, then TEXT; false when TEXT
// does not decode (the rest of the record as it was).
bool parseLocDir(const TDTA &dta, const IDataSetRead &row, TLoc_Directory_Rec &rec) {
  // The key columns are read before the decode because RowTextDecode takes the ID and the callers
  // report a failed row by rec.ID.
  rec.ID = intColumn(row, "ID");
  rec.DIR_ID = intColumn(row, "DIR_ID");
  rec.P = intColumn(row, "P");
  rec.SRT = intColumn(row, "SRT");
  rec.TEXT = row.Value(QStringLiteral("TEXT")).toString();
  TJSON obj;
  // On failure the fields below keep what the record held before, which is why the lists hand in a
  // new record for each row.
  if (!dta.RowTextDecode(rec.TEXT, rec.ID, obj))
    return false;
  rec.TYP = pairInt(obj, "TYP");
  rec.PARENT = pairInt(obj, "PARENT");
  rec.NAME = pairText(obj, "NAME");
  rec.S_NAME = pairText(obj, "S_NAME");
  rec.VAL = pairInt(obj, "VAL");
  rec.VALST = pairText(obj, "VALST");
  rec.CAN_EDIT = quint8(pairInt(obj, "CAN_EDIT"));
  rec.UPD_USER = pairInt(obj, "UPD_USER");
  // The counterpart is DateToYMD in Loc_Directory_Rec_ToText: the reader here has to understand
  // the form written there.
  rec.UPD_DATE = UnixDateToDate(pairText(obj, "UPD_DATE"));
  // The number is narrowed to eight bits, so a stored state belongs in 0..255; 258 would become 2
  // and be treated as deleted.
  rec.STATE = quint8(pairInt(obj, "STATE"));
  return true;
}

// The shared row of the current dataset row; false when TEXT does not decode.
bool parseDir(const TDTA &dta, const IDataSetRead &row, TDirectory_Rec &rec) {
  rec.ID = intColumn(row, "ID");
  rec.Dir_ID = intColumn(row, "DIR_ID");
  // The SRT column travels as Dir_PL in the shared record and returns to a field named SRT in
  // Directory_Rec_ToDataSet.
  rec.Dir_PL = intColumn(row, "SRT");
  rec.Text = row.Value(QStringLiteral("TEXT")).toString();
  TJSON obj;
  if (!dta.RowTextDecode(rec.Text, rec.ID, obj))
    return false;
  rec.Typ = JsonToInt(obj, QStringLiteral("TYP"));
  rec.PARENT = JsonToInt(obj, QStringLiteral("PARENT"));
  // The shared rows spell these keys in mixed case (Name, ValSt) where the local ones use capitals
  // (NAME, VALST); the two key sets are not interchangeable.
  rec.Name = pairText(obj, "Name");
  rec.S_Name = pairText(obj, "S_Name");
  rec.ValSt = pairText(obj, "ValSt");
  rec.Val = pairInt(obj, "Val");
  rec.Rec_Ver = pairInt(obj, "Rec_Ver");
  rec.Vis = quint8(pairInt(obj, "Vis"));
  return true;
}

// Step 3 of the local lists: the rows of q appended to target, deleted ones left out.
void appendLocalRows(TDTA &dta, QSqlQuery &q, TMemTable &target) {
  TUndecodableRows undecodable(kLocDirNotDecoded);
  const TSqlRowRead row(q);
  // The caller has already placed q on its first row with q.first(), so the row is handled before
  // q.next(); a plain while (q.next()) would lose the first row.
  do {
    // A new record for each row keeps the name and state of the previous row out of one that does
    // not decode.
    TLoc_Directory_Rec rec;
    if (!parseLocDir(dta, row, rec))
      undecodable.Add(rec.ID);
    // The test follows the count, so an undecodable row is reported first and then goes on with
    // the state of an empty record.
    if (rec.STATE == kStateDeleted)
      continue;
    // Append comes before the writer because Loc_Directory_Rec_ToDataSet only edits and posts the
    // current row; without it the previous row would be overwritten. A false result leaves the new
    // row open, and Cancel drops it.
    target.Append();
    if (!dta.Loc_Directory_Rec_ToDataSet(rec, target))
      target.Cancel();
  } while (q.next());
  target.First();
}

} // namespace

// ID, DIR_ID, P and SRT are not written into the text because they have columns of their own.
// Rec.ID must already be final, since the encoding is made for that ID. Text comes back empty when
// the row cannot be enciphered, and both writers test for that.
void TDTA::Loc_Directory_Rec_ToText(const TLoc_Directory_Rec &Rec, QString &Text) {
  TJSON obj = TJSON::object();
  // Numbers are stored as decimal text, which is the form pairInt reads back: 15 is written as
  // "15" and parsed to 15 again.
  Json::SetPair(obj, QStringLiteral("TYP"), QString::number(Rec.TYP));
  Json::SetPair(obj, QStringLiteral("PARENT"), QString::number(Rec.PARENT));
  Json::SetPair(obj, QStringLiteral("NAME"), Rec.NAME);
  Json::SetPair(obj, QStringLiteral("S_NAME"), Rec.S_NAME);
  Json::SetPair(obj, QStringLiteral("VAL"), QString::number(Rec.VAL));
  Json::SetPair(obj, QStringLiteral("VALST"), Rec.VALST);
  Json::SetPair(obj, QStringLiteral("CAN_EDIT"), QString::number(Rec.CAN_EDIT));
  Json::SetPair(obj, QStringLiteral("UPD_USER"), QString::number(Rec.UPD_USER));
  Json::SetPair(obj, QStringLiteral("UPD_DATE"), DateToYMD(Rec.UPD_DATE));
  Json::SetPair(obj, QStringLiteral("STATE"), QString::number(Rec.STATE));
  RowTextEncode(obj, Rec.ID, Text);
}

bool TDTA::Loc_Directory_Rec_Insert(TLoc_Directory_Rec &Rec) {
  ShowRequest(kLocDirInsertSql);
  TNewRow row;
  const bool ok = InsertNewRow(
      QStringLiteral("loc_directory"), true, kLocDirInsertSql,
      [this, &Rec](const TNewRow &r) {
        // The text needs the newly allocated ID, so it is made from a copy; the caller's record
        // stays unchanged if the insert fails.
        TLoc_Directory_Rec rec = Rec;
        rec.ID = r.ID;
        rec.SRT = r.SRT;
        QString text;
        Loc_Directory_Rec_ToText(rec, text);
        if (text.isEmpty())
          return QVariantList(); // the row cannot be enciphered: nothing is inserted
        return QVariantList{r.ID, Rec.DIR_ID, Rec.P, r.SRT, text};
      },
      row);
  // The allocated ID and SRT reach the caller only after the row is really stored, so a failed
  // insert cannot be mistaken for a saved one.
  if (ok) {
    Rec.ID = row.ID;
    Rec.SRT = row.SRT;
  }
  return ok;
}

bool TDTA::Loc_Directory_Rec_Update(const TLoc_Directory_Rec &Rec) {
  QString text;
  Loc_Directory_Rec_ToText(Rec, text);
  if (text.isEmpty())
    return false; // never a row without its text
  ShowRequest(kLocDirUpdateSql);
  QSqlQuery q(Connection());
  // The values follow the order of the placeholders in the statement: SRT, TEXT, then the ID of
  // the WHERE clause.
  return ExecSQLOn(kLocDirUpdateSql, q, {Rec.SRT, text, Rec.ID});
}

// Writes into the current row, so the caller chooses between a new row (Append first) and an
// existing one. When a field is missing it returns false without cancelling; ending the open edit
// is left to the caller.
bool TDTA::Loc_Directory_Rec_ToDataSet(const TLoc_Directory_Rec &Rec, TMemTable &DataSet) {
  try {
    DataSet.Edit();
    DataSet.FieldByName(QStringLiteral("ID")).SetAsInteger(Rec.ID);
    DataSet.FieldByName(QStringLiteral("DIR_ID")).SetAsInteger(Rec.DIR_ID);
    DataSet.FieldByName(QStringLiteral("P")).SetAsInteger(Rec.P);
    DataSet.FieldByName(QStringLiteral("SRT")).SetAsInteger(Rec.SRT);
    DataSet.FieldByName(QStringLiteral("TYP")).SetAsInteger(Rec.TYP);
    DataSet.FieldByName(QStringLiteral("PARENT")).SetAsInteger(Rec.PARENT);
    DataSet.FieldByName(QStringLiteral("NAME")).SetAsString(Rec.NAME);
    DataSet.FieldByName(QStringLiteral("S_NAME")).SetAsString(Rec.S_NAME);
    DataSet.FieldByName(QStringLiteral("VAL")).SetAsInteger(Rec.VAL);
    DataSet.FieldByName(QStringLiteral("VALST")).SetAsString(Rec.VALST);
    DataSet.FieldByName(QStringLiteral("CAN_EDIT")).SetAsInteger(Rec.CAN_EDIT);
    DataSet.FieldByName(QStringLiteral("UPD_USER")).SetAsInteger(Rec.UPD_USER);
    DataSet.FieldByName(QStringLiteral("UPD_DATE")).SetAsDateTime(Rec.UPD_DATE);
    DataSet.FieldByName(QStringLiteral("STATE")).SetAsInteger(Rec.STATE);
    DataSet.Post();
    return true;
  } catch (const std::exception &) {
    return false;
  }
}

// A closed table leaves Rec untouched. If a field fails halfway, the fields read before it are
// already replaced and the later ones keep their old values; the only sign is a debug line. TEXT
// is not carried back.
void TDTA::Loc_Directory_Rec_Get(TMemTable &DataSet, TLoc_Directory_Rec &Rec) {
  if (!DataSet.Active())
    return;
  try {
    Rec.ID = DataSet.FieldByName(QStringLiteral("ID")).AsInteger();
    Rec.DIR_ID = DataSet.FieldByName(QStringLiteral("DIR_ID")).AsInteger();
    Rec.P = DataSet.FieldByName(QStringLiteral("P")).AsInteger();
    Rec.SRT = DataSet.FieldByName(QStringLiteral("SRT")).AsInteger();
    Rec.TYP = DataSet.FieldByName(QStringLiteral("TYP")).AsInteger();
    Rec.PARENT = DataSet.FieldByName(QStringLiteral("PARENT")).AsInteger();
    Rec.NAME = DataSet.FieldByName(QStringLiteral("NAME")).AsString();
    Rec.S_NAME = DataSet.FieldByName(QStringLiteral("S_NAME")).AsString();
    Rec.VAL = DataSet.FieldByName(QStringLiteral("VAL")).AsInteger();
    Rec.VALST = DataSet.FieldByName(QStringLiteral("VALST")).AsString();
    Rec.CAN_EDIT = quint8(DataSet.FieldByName(QStringLiteral("CAN_EDIT")).AsInteger());
    Rec.UPD_USER = DataSet.FieldByName(QStringLiteral("UPD_USER")).AsInteger();
    Rec.UPD_DATE = DataSet.FieldByName(QStringLiteral("UPD_DATE")).AsDateTime();
    Rec.STATE = quint8(DataSet.FieldByName(QStringLiteral("STATE")).AsInteger());
  } catch (const std::exception &) {
    debugLine(QStringLiteral("Ошибка чтения записи... [TDTA.Loc_Directory_Rec_Get]"));
  }
}

void TDTA::Parse_loc_directory_data(const PClientIdentity &, const IDataSetRead &DataSet,
                                    TLoc_Directory_Rec &Rec) {
  if (!parseLocDir(*this, DataSet, Rec)) {
    TUndecodableRows undecodable(kLocDirNotDecoded);
    undecodable.Add(Rec.ID);
  }
}

// Rows are added to what the table already holds, so a second call without emptying it lists the
// entries twice. With no rows the method returns before Open, and a closed table stays closed.
void TDTA::Loc_Directory_List(int DirID, TMemTable &DataSet) {
  QSqlQuery q(Connection());
  if (!OpenSQLOn(kLocDirListSql, q, {DirID}) || !q.first())
    return;
  if (!DataSet.Active())
    DataSet.Open();
  appendLocalRows(*this, q, DataSet);
}

void TDTA::Loc_Directory_ListByParent(int DirID, int P, TMemTable &MemData) {
  TControlsDisabled off(MemData);
  // Unlike Loc_Directory_List, the target is emptied before the query, so a failed or empty result
  // leaves an open table with no rows instead of those of the previous call.
  MemData.Close();
  MemData.Open();
  QSqlQuery q(Connection());
  if (!OpenSQLOn(kLocDirByParentSql, q, {DirID, P}) || !q.first())
    return;
  appendLocalRows(*this, q, MemData);
}

// Swaps two positions using the values the caller passes, not ones read from the table. With ID1 =
// 7 at SRT1 = 3 and ID2 = 9 at SRT2 = 4, row 7 gets 4 and row 9 gets 3.
bool TDTA::Loc_Directory_Move(int ID1, int SRT1, int ID2, int SRT2) {
  // Both rows move or neither: a second update that fails must not leave both at SRT2.
  QSqlDatabase db = Connection();
  if (!db.transaction()) {
    if (PLogStrings *log = AppLog())
      log->Addt(QStringLiteral("TDTA.Loc_Directory_Move: ") + db.lastError().text());
    return false;
  }
  QSqlQuery q(db);
  // The && stops after a failed first update, so the second is not attempted and control goes to
  // the rollback.
  const bool ok =
      ExecSQLOn(kLocDirMoveSql, q, {SRT2, ID1}) && ExecSQLOn(kLocDirMoveSql, q, {SRT1, ID2});
  if (ok && db.commit())
    return true;
  // Reached after a failed update and also after a failed commit, so the transaction does not stay
  // open on the shared connection.
  db.rollback();
  return false;
}

void TDTA::Parse_directory_data(const PClientIdentity &, const IDataSetRead &DataSet,
                                TDirectory_Rec &Rec) {
  if (!parseDir(*this, DataSet, Rec)) {
    TUndecodableRows undecodable(kDirNotDecoded);
    undecodable.Add(Rec.ID);
  }
}

// Exceptions are not caught here, unlike in the local twin; Directory_List catches them and
// cancels the row. Dir_ID, Typ, Vis and Text have no column in the target.
void TDTA::Directory_Rec_ToDataSet(const TDirectory_Rec &Rec, TMemTable &DataSet) {
  DataSet.Edit();
  DataSet.FieldByName(QStringLiteral("ID")).SetAsInteger(Rec.ID);
  DataSet.FieldByName(QStringLiteral("Parent_ID")).SetAsInteger(Rec.PARENT);
  DataSet.FieldByName(QStringLiteral("SRT")).SetAsInteger(Rec.Dir_PL);
  DataSet.FieldByName(QStringLiteral("Name")).SetAsString(Rec.Name);
  DataSet.FieldByName(QStringLiteral("S_Name")).SetAsString(Rec.S_Name);
  DataSet.FieldByName(QStringLiteral("Val")).SetAsInteger(Rec.Val);
  DataSet.FieldByName(QStringLiteral("Valst")).SetAsString(Rec.ValSt);
  DataSet.FieldByName(QStringLiteral("Rec_ver")).SetAsInteger(Rec.Rec_Ver);
  DataSet.Post();
}

// Reads back the eight fields that Directory_Rec_ToDataSet writes; Dir_ID, Typ, Vis and Text keep
// whatever Rec held before.
void TDTA::Directory_DataSet_ToRec(TMemTable &MemData, TDirectory_Rec &Rec) {
  Rec.ID = MemData.FieldByName(QStringLiteral("ID")).AsInteger();
  Rec.PARENT = MemData.FieldByName(QStringLiteral("Parent_ID")).AsInteger();
  Rec.Dir_PL = MemData.FieldByName(QStringLiteral("SRT")).AsInteger();
  Rec.Name = MemData.FieldByName(QStringLiteral("Name")).AsString();
  Rec.S_Name = MemData.FieldByName(QStringLiteral("S_Name")).AsString();
  Rec.Val = MemData.FieldByName(QStringLiteral("Val")).AsInteger();
  Rec.ValSt = MemData.FieldByName(QStringLiteral("Valst")).AsString();
  Rec.Rec_Ver = MemData.FieldByName(QStringLiteral("Rec_ver")).AsInteger();
}

void TDTA::Directory_List(int DirID, TMemTable &DataSet) {
  QSqlQuery q(Connection());
  // A failed query and a directory without rows end in the same box. The target has not been
  // touched yet, so it goes on showing its earlier rows.
  if (!OpenSQLOn(kDirListSql, q, {DirID}) || !q.first()) {
    Prompts::Ask(Prompts::MessageRequest(mInfo, {bOk}, kDirEmpty));
    return;
  }
  TControlsDisabled off(DataSet);
  DataSet.Close();
  DataSet.Open();
  TUndecodableRows undecodable(kDirNotDecoded);
  const TSqlRowRead row(q);
  do {
    TDirectory_Rec rec;
    if (!parseDir(*this, row, rec))
      undecodable.Add(rec.ID);
    // Skips two kinds of row: those that did not decode, already counted above, and those whose
    // TEXT decodes with a TYP of 0.
    if (rec.Typ == 0)
      continue;
    try {
      DataSet.Append();
      Directory_Rec_ToDataSet(rec, DataSet);
    } catch (const std::exception &) {
      // A target without the list's columns: nothing more can be listed into it.
      if (DataSet.State() != TDataSetState::Browse)
        DataSet.Cancel();
      // Rows posted before the failure stay listed, and the table is still moved to its first row
      // after the loop.
      break;
    }
  } while (q.next());
  DataSet.First();
}

void TDTA::Directory_Rec_Get(int, int ID, TDirectory_Rec &Rec) {
  QSqlQuery q(Connection());
  if (!OpenSQLOn(kDirByIdSql, q, {ID}) || !q.first()) {
    // A missing row is marked by ID -1 and an empty name; the other fields of Rec are left as they
    // were.
    Rec.ID = -1;
    Rec.Name.clear();
    return;
  }
  const TSqlRowRead row(q);
  TDirectory_Rec fresh;
  if (!parseDir(*this, row, fresh)) {
    TUndecodableRows undecodable(kDirNotDecoded);
    undecodable.Add(fresh.ID);
  }
  // The whole record is replaced even when TEXT did not decode. The caller then sees the real ID
  // with an empty record's name, which differs from the -1 of a missing row.
  Rec = fresh;
}
