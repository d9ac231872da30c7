/*
 * Keeps one group of document templates as a tree in the memory table MT and carries out the
 * library's operations on it against the templates table in the database. JLIST holds the chosen
 * template of a type as ID and TYPE pairs; Init must fill it before LoadTemplates, which marks the
 * ACTIVE rows by it. Copy and Cut put the current row into the V_ fields, and Paste turns them
 * into an insert or a change of parent. Operations that write to the database leave MT as it was,
 * so their effect shows after the next LoadTemplates, while SetActive changes MT and JLIST and
 * writes nothing to the database. The text of an outcome or refusal is mostly left in RES for the
 * caller to show.
 */
#include "UTemplates.h"

#include "FlexXLS.h"
#include "UApp_Options.h"
#include "UCiphers.h"
#include "UClientIdentity.h"
#include "UJsonReaders.h"
#include "ULogStrings.h"
#include "UOfficeEngine.h"
#include "UPrivilegedUsers.h"
#include "UTags.h"

#include <QFile>
#include <QSqlError>
#include <QSqlQuery>

namespace {

// The refusal shared by takeIntoBuffer and checkPasteTarget when MT has no current row.
const QString kEmptyGroup = QStringLiteral("Шаблоны отсутствуют");

// Does nothing while there is no application log, so callers need not test for one.
void logt(const QString &text) {
  if (PLogStrings *log = AppLog())
    log->Addt(text);
}

// A failing statement: the operation, the error's class and its message, as one line.
void logSqlError(const QString &operation, const QSqlError &error) {
  if (PLogStrings *log = AppLog())
    log->Addt(operation + QStringLiteral(" :: QSqlError :: ") + error.text());
}

// Without App_Options this is an invalid connection: a query or transaction on it fails, and the
// callers take their ordinary error branches.
QSqlDatabase db() {
  return App_Options ? App_Options->Loc_Connection() : QSqlDatabase();
}

// Tags are enciphered by SetTags and deciphered by tagText with this one key, so text stored under
// one KEY_IDENT is readable again only under the same one.
QString keyIdent() {
  return App_Options && App_Options->Act_Identity ? App_Options->Act_Identity->KEY_IDENT
                                                  : QString();
}

} // namespace

// The order of the fields is part of the contract: LoadTemplates fills them by index, 0 for ID up
// to 10 for SRT. A field put in the middle would shift the values after it. BLOB holds the length
// of the stored file, not its content.
TTemplatesData::TTemplatesData() : JLIST(TJSON::array()) {
  MT.AddField(QStringLiteral("ID"), TFieldType::Integer);
  MT.AddField(QStringLiteral("PARENT_ID"), TFieldType::Integer);
  MT.AddField(QStringLiteral("DOC_ID"), TFieldType::Integer);
  MT.AddField(QStringLiteral("DOC_VER"), TFieldType::Integer);
  MT.AddField(QStringLiteral("NAME"), TFieldType::String);
  MT.AddField(QStringLiteral("TYPE"), TFieldType::Integer);
  MT.AddField(QStringLiteral("INFO"), TFieldType::Memo);
  MT.AddField(QStringLiteral("BLOB"), TFieldType::LargeInt);
  MT.AddField(QStringLiteral("ACTIVE"), TFieldType::Boolean);
  MT.AddField(QStringLiteral("TAGS"), TFieldType::Memo);
  MT.AddField(QStringLiteral("SRT"), TFieldType::Integer);
  MT.SetFieldCaption(QStringLiteral("NAME"), QStringLiteral("Наименование документа  (шаблона)"));
  MT.SetFieldCaption(QStringLiteral("INFO"), QStringLiteral("Описание документа (шаблона)"));
  MT.SetFieldCaption(QStringLiteral("ACTIVE"), QStringLiteral("Выбранный шаблон"));
  MT.Open();
}

TTemplatesData::~TTemplatesData() = default;

// ---- the list and the tree ----

void TTemplatesData::Init(const QString &AList) {
  // Text that does not parse as a JSON array leaves an empty JLIST, not the previous choice;
  // LoadTemplates then falls back to the base template of each type it reads.
  TJSON list;
  JLIST = Json::ParseArray(AList, list) == Json::ParseResult::Ok ? std::move(list)
                                                                  : TJSON::array();
}

// True also for a group without rows; false means the select failed. MT is emptied after the query
// has succeeded, so a failure leaves the earlier rows in place.
bool TTemplatesData::LoadTemplates(quint8 AGroup) {
  GROUP = AGroup;
  // Asking for length(`BLOB`) keeps the files themselves out of the result. The order matters to
  // the loop below: where a type has no choice yet and several rows with DOC_ID 0, the one with
  // the lowest SRT, then ID, becomes active.
  const QString sql = QStringLiteral(
      "select ID, PARENT_ID, DOC_ID, DOC_VER, NAME, TYPE, INFO, TAGS, SRT, length(`BLOB`) "
      "from templates where GRP = :GRP order by DOC_ID, SRT, ID");
  logt(QStringLiteral("TTemplates.LoadTemplates : ") + sql);
  QSqlQuery q(db());
  q.setForwardOnly(true);
  q.prepare(sql);
  q.bindValue(QStringLiteral(":GRP"), QString::number(AGroup));
  if (!q.exec()) {
    logSqlError(QStringLiteral("TTemplates.LoadTemplates"), q.lastError());
    RES = QStringLiteral("Ошибка получения списка шаблонов");
    return false;
  }

  TControlsDisabled still(MT);
  MT.EmptyTable();
  int count = 0;
  while (q.next()) {
    ++count;
    try {
      MT.Append();
      const int id = q.value(0).toInt();
      const int type = q.value(5).toInt();
      MT.Field(0).SetValue(id);
      MT.Field(1).SetValue(q.isNull(1) ? QVariant() : QVariant(q.value(1).toInt()));
      // Null has to stay null here. A null DOC_ID marks a document node and 0 marks the base
      // template, so a plain toInt() would turn nodes into base templates.
      MT.Field(2).SetValue(q.isNull(2) ? QVariant() : QVariant(q.value(2).toInt()));
      MT.Field(3).SetValue(q.value(3).toInt());
      MT.Field(4).SetValue(q.value(4).toString());
      MT.Field(5).SetValue(type);
      MT.Field(6).SetValue(q.value(6).toString());
      // From here the query's columns and MT's fields part ways: the length is column 9 but field
      // 7, TAGS is column 7 but field 9, SRT is column 8 but field 10, and field 8 is worked out
      // below.
      MT.Field(7).SetValue(q.isNull(9) ? QVariant() : QVariant(q.value(9).toLongLong()));
      MT.Field(9).SetValue(q.value(7).toString());
      MT.Field(10).SetValue(q.value(8).toInt());
      // Decides the ACTIVE mark, and may add to JLIST while loading. Say type 2 has no entry and
      // the row has ID 40, DOC_ID 0: it becomes active and the pair 40, 2 is added, so later rows
      // of type 2 are compared with 40. Had the list named 57 for type 2, row 57 would get the
      // mark and the base template would not. Document nodes stay unmarked.
      bool active = false;
      if (!q.isNull(2)) {
        const QVariant a = GetTemplateID(type);
        if (q.value(2).toInt() == 0 && a.isNull()) {
          active = true;
          TJSON element = TJSON::object();
          Json::SetPair(element, "ID", QString::number(id));
          Json::SetPair(element, "TYPE", QString::number(type));
          Json::Append(JLIST, std::move(element));
        } else if (!a.isNull() && a.toInt() == id) {
          active = true;
        }
      }
      MT.Field(8).SetValue(active);
      MT.Post();
    } catch (const std::exception &) {
      // A row that cannot be copied is left out; the others still load.
      if (MT.State() != TDataSetState::Browse)
        MT.Cancel();
    }
  }
  // The tree shows siblings in the table's order: by type, then by position.
  MT.Sort({QStringLiteral("TYPE"), QStringLiteral("SRT"), QStringLiteral("DOC_ID"),
           QStringLiteral("ID")});
  MT.First();
  RES = count > 0 ? QStringLiteral("Считано записей : %1").arg(count)
                  : QStringLiteral("Таблица шаблонов пуста");
  return true;
}

// The first entry of the type wins. A null answer means the type has no entry, which LoadTemplates
// takes as leave to choose the base template and SetActive as a reason to refuse.
QVariant TTemplatesData::GetTemplateID(int AType) const {
  for (const TJSON &element : JLIST)
    if (element.is_object() && JsonToInt(element, "TYPE") == AType)
      return JsonToInt(element, "ID");
  return {};
}

// Builds the list from the ACTIVE marks in MT, not from JLIST, so it covers the loaded group alone
// and leaves JLIST unchanged. RES receives the list as JSON text here instead of a message.
TJSON TTemplatesData::GetTemplatesArray() {
  TJSON list = TJSON::array();
  const int active = MT.FindFieldIndex(QStringLiteral("ACTIVE"));
  const int idc = MT.FindFieldIndex(QStringLiteral("ID"));
  const int typec = MT.FindFieldIndex(QStringLiteral("TYPE"));
  for (int row = 0; row < MT.RecordCount(); ++row) {
    if (!MT.CellValue(row, active).toBool())
      continue;
    TJSON element = TJSON::object();
    Json::SetPair(element, "ID", QString::number(MT.CellValue(row, idc).toInt()));
    Json::SetPair(element, "TYPE", QString::number(MT.CellValue(row, typec).toInt()));
    Json::Append(list, std::move(element));
  }
  RES = Json::Dump(list);
  return list;
}

// Makes the current row the chosen template of its type. The type must already have an entry in
// JLIST, which LoadTemplates provides when it meets a base template; without one the call is
// refused and nothing changes. SELECTIONCHANGED is raised on success.
bool TTemplatesData::SetActive() {
  if (!MT.HasRow())
    return false;
  const int id = MT.FieldByName(QStringLiteral("ID")).AsInteger();
  if (MT.FieldByName(QStringLiteral("DOC_ID")).IsNull()) {
    RES = QStringLiteral("TEMPLATE > NODE IS NOT ACTIVATED");
    return false;
  }
  const int type = MT.FieldByName(QStringLiteral("TYPE")).AsInteger();
  const QVariant old = GetTemplateID(type);
  if (old.isNull()) {
    RES = QStringLiteral("TEMPLATE > ACTIVATE ERROR (ID = 0)");
    return false;
  }
  const int activeCol = MT.FindFieldIndex(QStringLiteral("ACTIVE"));
  const int oldRow = MT.FindRow({QStringLiteral("ID")}, {old});
  // The old mark is cleared before the new one is set, because both may be the same row:
  // activating the active template again must leave it marked. The old template may also be absent
  // from MT, and then there is no mark to clear.
  if (oldRow >= 0)
    MT.SetCellValue(oldRow, activeCol, false);
  MT.SetCellValue(MT.Row(), activeCol, true);
  // Rebuilds the list without the old ID and puts the new pair last: with 40 chosen for type 2 and
  // 12 for type 3, activating 57 of type 2 gives 12 for type 3, then 57 for type 2. The kept
  // elements are moved out of JLIST, so it must be replaced by the new list before it is read
  // again.
  TJSON kept = TJSON::array();
  for (TJSON &element : JLIST)
    if (!(element.is_object() && JsonToInt(element, "ID") == old.toInt()))
      Json::Append(kept, std::move(element));
  TJSON element = TJSON::object();
  Json::SetPair(element, "ID", QString::number(id));
  Json::SetPair(element, "TYPE", QString::number(type));
  Json::Append(kept, std::move(element));
  JLIST = std::move(kept);
  RES = QStringLiteral("TEMPLATE > ACTIVATE OK (ID = %1)").arg(id);
  SELECTIONCHANGED = true;
  return true;
}

// DOC_ID decides what the row allows: a document node gives just its caption, the base template
// (0) can be copied and activated, and a template from 1 up can also be cut, deleted, renamed,
// moved, viewed and have its tags edited.
TTemplateActions TTemplatesData::Actions() {
  TTemplateActions a;
  if (App_Options)
    CheckIdInList(App_Options->Act_User.ID);
  const bool privileged = IsPrivilegedUser();
  if (MT.HasRow()) {
    const TField doc = MT.FieldByName(QStringLiteral("DOC_ID"));
    // An empty DOC_ID (a document node) is below every number.
    const int d = doc.IsNull() ? -1 : doc.AsInteger();
    a.Copy = a.Activate = d >= 0;
    a.Delete = a.Cut = a.Rename = a.Up = a.Down = d >= 1;
    a.View = a.EditTag = d > 0;
    const QString name = MT.FieldByName(QStringLiteral("NAME")).AsString();
    a.Caption = (d >= 0 ? QStringLiteral("Шаблон : ") : QStringLiteral("Документ : ")) + name;
  }
  // This stands outside the row test, so a privileged user has these five actions on a document
  // node and in an empty table too. Upload and Download are switched on nowhere else here.
  if (privileged)
    a.View = a.EditTag = a.Activate = a.Upload = a.Download = true;
  return a;
}

// ---- copy, cut, paste ----

bool TTemplatesData::Copy() {
  return takeIntoBuffer(amCopy, QStringLiteral("Узлы не копируем"),
                        QStringLiteral("Скопировано"));
}

bool TTemplatesData::Cut() {
  return takeIntoBuffer(amCut, QStringLiteral("Узлы не вырезаем"), QStringLiteral("Вырезано"));
}

// Remembers the row's ID and descriptive fields, not its file or tags: doCopy reads those from the
// database at paste time, so changes saved in between reach the copy, while the copy's name is
// built from the name held here. A refusal leaves the earlier buffer as it was.
bool TTemplatesData::takeIntoBuffer(TActionMode AMode, const QString &ANodeRefusal,
                                    const QString &ADone) {
  if (!MT.HasRow()) {
    RES = kEmptyGroup;
    return false;
  }
  if (MT.FieldByName(QStringLiteral("PARENT_ID")).IsNull() ||
      MT.FieldByName(QStringLiteral("DOC_ID")).IsNull()) {
    RES = ANodeRefusal;
    return false;
  }
  V_ID = MT.FieldByName(QStringLiteral("ID")).AsInteger();
  V_TYPE = MT.FieldByName(QStringLiteral("TYPE")).AsInteger();
  V_NAME = MT.FieldByName(QStringLiteral("NAME")).AsString();
  V_PARENT_ID = MT.FieldByName(QStringLiteral("PARENT_ID")).AsInteger();
  V_DOCVER = MT.FieldByName(QStringLiteral("DOC_VER")).AsInteger();
  // A new copy starts the numbering of its pasted copies again; a cut keeps the count.
  if (AMode == amCopy)
    V_COUNT = 1;
  MODE = AMode;
  STORED = true;
  RES = QStringLiteral("%1 в буфер обмена (ID : %2; TYPE : %3; NAME : <%4>; "
                       "PARENT_ID : %5; DOC_VER : %6)")
            .arg(ADone)
            .arg(V_ID)
            .arg(V_TYPE)
            .arg(V_NAME)
            .arg(V_PARENT_ID)
            .arg(V_DOCVER);
  return true;
}

// Keeps a paste within one document type and finds the parent for it. A document node is itself
// the parent, and a template passes on its own: with node 5 and template 40 under it, either
// target gives 5. AParent is set only when the answer is true.
bool TTemplatesData::checkPasteTarget(int &AParent) {
  if (!MT.HasRow()) {
    RES = kEmptyGroup;
    return false;
  }
  // Nothing stored yet compares with type 0, which no real template has.
  if (!STORED || MT.FieldByName(QStringLiteral("TYPE")).AsInteger() != V_TYPE) {
    RES = QStringLiteral("Не соответствует тип");
    return false;
  }
  const bool node = MT.FieldByName(QStringLiteral("DOC_ID")).IsNull();
  AParent = node ? MT.FieldByName(QStringLiteral("ID")).AsInteger()
                 : MT.FieldByName(QStringLiteral("PARENT_ID")).AsInteger();
  return true;
}

// Gives the ID of the new or moved row, or 0. CopyFailed separates a copy that failed in the
// database from a paste that was refused. The buffer stays filled, so one Copy can be pasted
// repeatedly; V_COUNT grows only after a success, giving (Копия1), then (Копия2), with no number
// lost to a failed attempt.
int TTemplatesData::Paste() {
  CopyFailed = false;
  int parent = 0;
  if (!checkPasteTarget(parent))
    return 0;
  if (MODE == amCopy) {
    const int id = doCopy(parent);
    if (id > 0) {
      RES = QStringLiteral("Шаблон успешно добавлен");
      ++V_COUNT;
    }
    return id;
  }
  const int id = doCut(parent);
  if (id > 0)
    RES = QStringLiteral("Шаблон успешно перенесен");
  return id;
}

// Reads the next free position and inserts the copy in one transaction. The insert selects from
// the source row, so the file, tags and group are copied inside the database without passing
// through the program.
int TTemplatesData::doCopy(int AParent) {
  QSqlDatabase c = db();
  const QString name = QStringLiteral("%1 (Копия%2)").arg(V_NAME).arg(V_COUNT);
  // Returns 0 so that a failing step can return its result directly. The rollback also lets go of
  // the rows locked by the select for update.
  auto fail = [&](const QString &operation, const QSqlError &error) {
    logSqlError(operation, error);
    c.rollback();
    RES = QStringLiteral("Ошибка добавления копии шаблона");
    CopyFailed = true;
    return 0;
  };
  if (!c.transaction()) {
    logSqlError(QStringLiteral("TTemplates.DoCopy"), c.lastError());
    RES = QStringLiteral("Ошибка добавления копии шаблона");
    CopyFailed = true;
    return 0;
  }
  // The maxima are read under lock, so that two copies made at once never share a position.
  QSqlQuery q(c);
  q.prepare(QStringLiteral("select max(DOC_ID), max(SRT) from templates where PARENT_ID = "
                           ":PARENT_ID for update"));
  q.bindValue(QStringLiteral(":PARENT_ID"), AParent);
  if (!q.exec() || !q.next())
    return fail(QStringLiteral("TTemplates.getMax"), q.lastError());
  // Both maxima are null when the parent has no children, and the copy then starts at 1, because
  // DOC_ID 0 belongs to the base template. With maxima 3 and 7 the copy gets DOC_ID 4 and SRT 8.
  const int docId = q.isNull(0) ? 1 : q.value(0).toInt() + 1;
  const int srt = q.isNull(1) ? 1 : q.value(1).toInt() + 1;
  // Releases the result of the select before the same query object is prepared for the insert.
  q.finish();
  q.prepare(QStringLiteral(
      "insert into templates (PARENT_ID, DOC_ID, SRT, NAME, TYPE, GRP, `BLOB`, INFO, DOC_VER, "
      "TAGS) select :PARENT_ID, :DOC_ID, :SRT, :NAME, TYPE, GRP, `BLOB`, INFO, DOC_VER, TAGS "
      "from templates where ID = :ID"));
  q.bindValue(QStringLiteral(":PARENT_ID"), AParent);
  q.bindValue(QStringLiteral(":DOC_ID"), docId);
  q.bindValue(QStringLiteral(":SRT"), srt);
  q.bindValue(QStringLiteral(":NAME"), name);
  q.bindValue(QStringLiteral(":ID"), V_ID);
  if (!q.exec())
    return fail(QStringLiteral("TTemplates.DoCopy"), q.lastError());
  // An insert from a select succeeds even when it finds no source row. Zero rows here means the
  // copied template has been deleted since Copy, which has to count as a failure.
  if (q.numRowsAffected() != 1) {
    c.rollback();
    RES = QStringLiteral("Ошибка добавления копии шаблона");
    CopyFailed = true;
    return 0;
  }
  // The new ID is taken while the insert is still the query's last statement, and it is handed out
  // only once the commit has succeeded.
  const int id = q.lastInsertId().toInt();
  if (id <= 0 || !c.commit())
    return fail(QStringLiteral("TTemplates.DoCopy"), c.lastError());
  logt(QStringLiteral("SQL > COPY <ID = %1; DOC_ID = %2; SRT = %3>").arg(id).arg(docId).arg(srt));
  return id;
}

// Changes the parent alone. The row keeps its ID, so an entry for it in JLIST still holds, and
// TYPE needs no change because checkPasteTarget has demanded the same type.
int TTemplatesData::doCut(int AParent) {
  QSqlQuery q(db());
  q.prepare(QStringLiteral("update templates set PARENT_ID = :PARENT_ID where ID = :ID"));
  q.bindValue(QStringLiteral(":PARENT_ID"), AParent);
  q.bindValue(QStringLiteral(":ID"), V_ID);
  if (!q.exec()) {
    logSqlError(QStringLiteral("TTemplates.DoCut"), q.lastError());
    RES = QStringLiteral("Ошибка переноса шаблона");
    return 0;
  }
  return V_ID;
}

// ---- single rows ----

bool TTemplatesData::DoRename(int AID, const QString &AName) {
  // Changes the name in the database; the row in MT shows the old one until the list is loaded
  // again.
  QSqlQuery q(db());
  q.prepare(QStringLiteral("update templates set NAME = :NAME where ID = :ID"));
  q.bindValue(QStringLiteral(":NAME"), AName);
  q.bindValue(QStringLiteral(":ID"), AID);
  if (!q.exec()) {
    logSqlError(QStringLiteral("TTemplates.DoRename"), q.lastError());
    RES = QStringLiteral("RENAME ERROR");
    return false;
  }
  RES = QStringLiteral("NEW NAME \"%1\" OK").arg(AName);
  return true;
}

// An empty answer means no objection, but it is also what a table without a current row gives, so
// the caller has to know that there is a row. Children are looked for first and in MT, as loaded.
// A document node without children may be deleted, the base template may not.
QString TTemplatesData::DeleteRefusal() {
  if (!MT.HasRow())
    return QString();
  const int id = MT.FieldByName(QStringLiteral("ID")).AsInteger();
  if (MT.FindRow({QStringLiteral("PARENT_ID")}, {id}) >= 0)
    return QStringLiteral("Удаление невозможно\rУзел содержит другие узлы или элементы");
  const TField doc = MT.FieldByName(QStringLiteral("DOC_ID"));
  if (!doc.IsNull() && doc.AsInteger() == 0)
    return QStringLiteral("Удаление невозможно\rНевозможно удалить базовый шаблон");
  return QString();
}

// Makes no checks of its own: DeleteRefusal must be asked beforehand. NearestID also has to be
// called before the list is reloaded, while the row is still in MT.
bool TTemplatesData::DoDelete(int AID) {
  QSqlQuery q(db());
  q.prepare(QStringLiteral("delete from templates where ID = :ID"));
  q.bindValue(QStringLiteral(":ID"), AID);
  if (!q.exec()) {
    logSqlError(QStringLiteral("TTemplates.DoDelete"), q.lastError());
    RES = QStringLiteral("TEMPLATE > DELETE ERROR (ID = %1)").arg(AID);
    return false;
  }
  RES = QStringLiteral("TEMPLATE > DELETE OK (ID = %1)").arg(AID);
  return true;
}

namespace {
// The rows of MT under the same parent as the row, in the tree's order.
QList<int> siblingRows(TMemTable &MT, int ARow) {
  const int parentc = MT.FindFieldIndex(QStringLiteral("PARENT_ID"));
  const QVariant parent = MT.CellValue(ARow, parentc);
  QList<int> rows;
  for (int r = 0; r < MT.RecordCount(); ++r) {
    const QVariant p = MT.CellValue(r, parentc);
    // Null parents are matched with null ones only. Comparing by toInt() alone would read null as
    // 0 and mix top rows with children of a parent numbered 0.
    if (p.isNull() == parent.isNull() && (p.isNull() || p.toInt() == parent.toInt()))
      rows << r;
  }
  return rows;
}
} // namespace

// Picks the row to focus once the current one is gone: the next sibling, else the previous one,
// else the parent, else 0. Among siblings 40, 41, 42 the answer for 41 is 42 and for 42 it is 41.
int TTemplatesData::NearestID() {
  if (!MT.HasRow())
    return 0;
  const int row = MT.Row();
  const QList<int> siblings = siblingRows(MT, row);
  const int at = int(siblings.indexOf(row));
  const int idc = MT.FindFieldIndex(QStringLiteral("ID"));
  if (at + 1 < siblings.size())
    return MT.CellValue(siblings[at + 1], idc).toInt();
  if (at > 0)
    return MT.CellValue(siblings[at - 1], idc).toInt();
  const QVariant parent = MT.CellValue(row, MT.FindFieldIndex(QStringLiteral("PARENT_ID")));
  return parent.isNull() ? 0 : parent.toInt();
}

// Swaps the SRT of the current template with that of its neighbour in MT's order. Gives the moved
// row's ID, so the caller can find it again after reloading, or 0 when nothing was moved.
int TTemplatesData::Move(bool AUp) {
  if (!MT.HasRow())
    return 0;
  const int docc = MT.FindFieldIndex(QStringLiteral("DOC_ID"));
  const int row = MT.Row();
  const QVariant doc = MT.CellValue(row, docc);
  if (doc.isNull() || doc.toInt() < 1)
    return 0;
  const QList<int> siblings = siblingRows(MT, row);
  const int at = int(siblings.indexOf(row));
  const int other = AUp ? at - 1 : at + 1;
  if (other < 0 || other >= siblings.size())
    return 0;
  const int otherRow = siblings[other];
  // The base template keeps its place: it cannot be moved itself, and a neighbour cannot change
  // places with it.
  const QVariant otherDoc = MT.CellValue(otherRow, docc);
  if (otherDoc.isNull() || otherDoc.toInt() <= 0)
    return 0;
  const int idc = MT.FindFieldIndex(QStringLiteral("ID"));
  const int srtc = MT.FindFieldIndex(QStringLiteral("SRT"));
  const int id = MT.CellValue(row, idc).toInt(), otherId = MT.CellValue(otherRow, idc).toInt();
  const int srt = MT.CellValue(row, srtc).toInt(), otherSrt = MT.CellValue(otherRow, srtc).toInt();

  // Both positions or neither: half a swap would leave two templates on one position.
  QSqlDatabase c = db();
  if (!c.transaction()) {
    logSqlError(QStringLiteral("TTemplates.Move"), c.lastError());
    return 0;
  }
  QSqlQuery q(c);
  // Each row is given the other's position. Moving ID 41 (SRT 5) up past ID 40 (SRT 2) writes 2 to
  // 41 and then 5 to 40.
  for (const auto &[target, value] : {std::pair{id, otherSrt}, std::pair{otherId, srt}}) {
    q.prepare(QStringLiteral("update templates set SRT = :SRT where ID = :ID"));
    q.bindValue(QStringLiteral(":SRT"), value);
    q.bindValue(QStringLiteral(":ID"), target);
    if (!q.exec()) {
      logSqlError(QStringLiteral("TTemplates.Move"), q.lastError());
      c.rollback();
      return 0;
    }
  }
  if (!c.commit()) {
    logSqlError(QStringLiteral("TTemplates.Move"), c.lastError());
    c.rollback();
    return 0;
  }
  return id;
}

// ---- blobs ----

bool TTemplatesData::IsNullBlob(int AID) {
  // The test for null is left to the database, so the file is not fetched just to learn that it
  // exists. A missing row or a failed query also counts as empty, which makes GetBlob stop early
  // in those cases.
  QSqlQuery q(db());
  q.prepare(QStringLiteral("select ID from templates where ID = :ID and `BLOB` is not null"));
  q.bindValue(QStringLiteral(":ID"), AID);
  const bool contains = q.exec() && q.next();
  RES = contains ? QStringLiteral("BLOB > BLOB CONTAIN FILE") : QStringLiteral("BLOB > BLOB IS EMPTY");
  return !contains;
}

bool TTemplatesData::GetBlob(const QString &AFileName, int AID) {
  if (IsNullBlob(AID)) {
    logt(RES);
    return false;
  }
  QSqlQuery q(db());
  q.setForwardOnly(true);
  q.prepare(QStringLiteral("select `BLOB` from templates where ID = :ID"));
  q.bindValue(QStringLiteral(":ID"), AID);
  if (!q.exec() || !q.next()) {
    logSqlError(QStringLiteral("TTemplates.GetBlob"), q.lastError());
    RES = QStringLiteral("BLOB > SAVE ERROR");
    return false;
  }
  QFile file(AFileName);
  const QByteArray bytes = q.value(0).toByteArray();
  // An existing file is overwritten. Writes are buffered, so a full disk may show up only at
  // flush(); without that check a cut-off file could be reported as saved.
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
      file.write(bytes) != bytes.size() || !file.flush()) {
    RES = QStringLiteral("BLOB > SAVE ERROR");
    return false;
  }
  RES = QStringLiteral("BLOB > SAVE TO <%1>").arg(AFileName);
  return true;
}

// A check set in m_check replaces the office test altogether. Otherwise the file is opened in the
// given engine or the resident one and must have at least one sheet. An EOfficeError is taken as
// the answer no and logged; other exceptions reach the caller.
bool TTemplatesData::IsWorkbook(const QString &AFileName) {
  if (m_check)
    return m_check(AFileName);
  TOfficeEngine &engine = m_engine != nullptr ? *m_engine : ResidentOffice();
  try {
    TMyExcelFile book(engine);
    book.Init(AFileName);
    return book.SheetCount() > 0;
  } catch (const EOfficeError &e) {
    logt(QStringLiteral("BLOB > NOT A WORKBOOK <%1> :: %2").arg(AFileName, e.Message()));
    return false;
  }
}

bool TTemplatesData::SetBlob(const QString &AFileName, int AID) {
  const QString failed =
      QStringLiteral("BLOB > UPDATE ERROR <ID = %1; FILENAME = \"%2\">").arg(AID).arg(AFileName);
  QFile file(AFileName);
  if (!file.open(QIODevice::ReadOnly)) {
    RES = failed;
    return false;
  }
  // The file is read whole and closed before IsWorkbook lets the office engine open it, so this
  // handle is not in the engine's way. The database is written last, so a file that cannot be read
  // or is no workbook leaves the stored one untouched.
  const QByteArray bytes = file.readAll();
  file.close();
  if (!IsWorkbook(AFileName)) {
    RES = failed;
    return false;
  }
  QSqlQuery q(db());
  q.prepare(QStringLiteral("update templates set `BLOB` = :PBLOB where ID = :ID"));
  q.bindValue(QStringLiteral(":PBLOB"), bytes);
  q.bindValue(QStringLiteral(":ID"), AID);
  if (!q.exec()) {
    logSqlError(QStringLiteral("TTemplates.SetBlob"), q.lastError());
    RES = failed;
    return false;
  }
  RES = QStringLiteral("BLOB > UPDATE OK <ID = %1; FILENAME = \"%2\">").arg(AID).arg(AFileName);
  return true;
}

// Reads the row afresh from the database instead of MT. An ordinary user may view a template with
// DOC_ID above 0 that has a file; nodes and base templates are denied. A privileged user gets true
// whatever was found, so RES may tell of an empty blob or a denial beside a true answer.
bool TTemplatesData::CanView(int AID) {
  CheckIdInList(App_Options ? App_Options->Act_User.ID : 0);
  const bool privileged = IsPrivilegedUser();
  QSqlQuery q(db());
  q.prepare(QStringLiteral("select DOC_ID, `BLOB` is null from templates where ID = :ID"));
  q.bindValue(QStringLiteral(":ID"), AID);
  bool answer = false;
  if (!q.exec()) {
    logSqlError(QStringLiteral("TTemplates.CanView"), q.lastError());
    RES = QStringLiteral("READ TEMPLATES ERROR");
  } else if (!q.next()) {
    RES = QStringLiteral("TABLE IS EMPTY");
  } else if (!q.isNull(0) && q.value(0).toInt() > 0) {
    answer = !q.value(1).toBool();
    RES = answer ? QStringLiteral("TRY TO READ TEMPLATE IN BLOB")
                 : QStringLiteral("NO TEMPLATE IN BLOB");
  } else {
    RES = QStringLiteral("VIEW ACCESS DENIED");
  }
  return answer || privileged;
}

// ---- tags ----

QString TTemplatesData::tagText(const QString &AStored, int AID, const QString &AWhere) {
  // RC4 yields some output under a wrong key as well, so the result is accepted only if it also
  // parses as a JSON array. Otherwise the stored text is returned unchanged, which lets tags kept
  // as plain JSON still be read. An empty text is not logged, as it simply means no tags.
  QString plain;
  TJSON probe;
  if (RC4DecryptTextRC(AStored, keyIdent(), plain) == rOk &&
      Json::ParseArray(plain, probe) == Json::ParseResult::Ok)
    return plain;
  if (!AStored.isEmpty())
    logt(QStringLiteral(" ERROR > Ошибка дешифрации тегов <ID = %1> [ %2 ]").arg(AID).arg(AWhere));
  return AStored;
}

// True means the query ran. A missing row is parsed as empty text, and tags that could not be
// deciphered show in the log, not in the result.
bool TTemplatesData::GetTags(TTagList &ATags, int AID) {
  QSqlQuery q(db());
  q.prepare(QStringLiteral("select TAGS from templates where ID = :ID"));
  q.bindValue(QStringLiteral(":ID"), AID);
  if (!q.exec()) {
    logSqlError(QStringLiteral("TTemplates.GetTags"), q.lastError());
    RES = QStringLiteral(" TAGS > GET ERROR <ID = %1>").arg(AID);
    return false;
  }
  const QString stored = q.next() ? q.value(0).toString() : QString();
  ATags.Parse(tagText(stored, AID, QStringLiteral("TTemplates.GetTags")), true);
  RES = QStringLiteral(" TAGS > GET OK <ID = %1>").arg(AID);
  return true;
}

// AValue should be the text of a JSON array, since tagText accepts nothing else after deciphering.
// Enciphering comes first, so if it fails the stored tags stay as they were.
bool TTemplatesData::SetTags(const QString &AValue, int AID) {
  QString enciphered;
  if (RC4EncryptTextRC(AValue, keyIdent(), enciphered) != rOk) {
    RES = QStringLiteral(" TAGS > ENCODE ERROR <ID = %1> [ TTemplates.SetTags ]").arg(AID);
    return false;
  }
  QSqlQuery q(db());
  q.prepare(QStringLiteral("update templates set TAGS = :TAGS where ID = :ID"));
  q.bindValue(QStringLiteral(":TAGS"), enciphered);
  q.bindValue(QStringLiteral(":ID"), AID);
  if (!q.exec()) {
    logSqlError(QStringLiteral("TTemplates.SetTags"), q.lastError());
    RES = QStringLiteral(" TAGS > UPDATE ERROR <ID = %1>").arg(AID);
    return false;
  }
  RES = QStringLiteral(" TAGS > UPDATE OK <ID = %1>").arg(AID);
  return true;
}

// Gathers the tags of the templates chosen in JLIST into one list, without clearing it first. A
// template whose query fails is logged and skipped, and the rest are still read.
void TTemplatesData::ReadAllTags(TTagList &AAllTags) {
  for (const TJSON &element : JLIST) {
    if (!element.is_object())
      continue;
    const int id = JsonToInt(element, "ID");
    const int type = JsonToInt(element, "TYPE");
    QSqlQuery q(db());
    q.prepare(QStringLiteral("select TAGS from templates where ID = :ID"));
    q.bindValue(QStringLiteral(":ID"), id);
    if (!q.exec()) {
      logSqlError(QStringLiteral("TTemplates.ReadAllTags"), q.lastError());
      logt(QStringLiteral("ERROR > <ID = %1> [ TTemplates.ReadAllTags ]").arg(id));
      continue;
    }
    const QString stored = q.next() ? q.value(0).toString() : QString();
    // The offset gives each type its own range of numbers: type 3 starts at 300000, the same
    // number TTagsEditor uses as the ID of that type's root.
    const bool ok = AAllTags.ParsePrefix(
        tagText(stored, id, QStringLiteral("TTemplates.ReadAllTags")), type * 100000, false);
    logt((ok ? QStringLiteral("TEMPLATE > PARSE OK <ID = %1>")
             : QStringLiteral("TEMPLATE > PARSE ERROR <ID = %1>"))
             .arg(id));
  }
}

// The type is the index into the names, so their order is fixed and the bound of 9 must change
// together with the array. Outside the range the answer is empty, not the text of type 0;
// TypeCaption relies on that to notice a type without a built-in name.
QString TTemplatesData::TypeName(int AType) {
  static const char *const names[] = {
      "Нет данных", "Сокращенная смета", "Расширенная смета", "Смета ССР",
      "Проектные работы", "Сопутствующие работы", "Глава 1", "Глава 2",
      "Глава 3", "Глава 4"};
  if (AType < 0 || AType > 9)
    return QString();
  return QString::fromUtf8(names[AType]);
}

// A type beyond the built-in ones is named after its document node, the one with the lowest ID if
// there are several. The database is asked because the type may lie outside the group loaded in
// MT. With no name to be found, the caption of type 0 is used.
QString TTemplatesData::TypeCaption(int AType) {
  const QString known = TypeName(AType);
  if (!known.isEmpty())
    return known;
  QSqlQuery q(db());
  q.prepare(QStringLiteral("select NAME from templates where TYPE = :TYPE and DOC_ID is null "
                           "order by ID"));
  q.bindValue(QStringLiteral(":TYPE"), AType);
  if (q.exec() && q.next() && !q.value(0).toString().isEmpty())
    return q.value(0).toString();
  return TypeName(0);
}

// ---- the current row ----

int TTemplatesData::CurrentID() {
  return MT.HasRow() ? MT.FieldByName(QStringLiteral("ID")).AsInteger() : 0;
}

// Takes the results of Paste, Move, NearestID and CurrentID directly: their 0 for no row is turned
// down before the search, so the current row stays where it is.
bool TTemplatesData::FocusID(int AID) {
  return AID > 0 && MT.Locate(QStringLiteral("ID"), AID);
}
