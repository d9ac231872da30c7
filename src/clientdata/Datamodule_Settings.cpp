// The current user's settings (loc_settings and its mirror M_Loc_Settings), window positions and
// the column layouts of tree and grid views, stored as text (the window side, FDtaLayouts, reads
// them off the windows and applies them).

#include "Datamodule.h"
#include "DatamoduleSupport.h"

#include "JsonFacade.h"
#include "MemTableModels.h"
#include "TextFormat.h"
#include "UApp_Options.h"
#include "UJsonReaders.h"
#include "ULogStrings.h"

#include <QRect>
#include <QSqlQuery>

#include <optional>

namespace {

using DatamoduleSupport::logLine;

// GetParValue hands this text out when no row has the name, and StoredFormPlace and GridLayout
// compare with the same constant to recognise that case.
const QString kNotFound = QStringLiteral("# not found #");
// Layouts are enciphered with this row key, whatever row holds them.
constexpr int kLayoutRowKey = 1;

// The placeholders take their values in the order ID, user, text, which is the order of the list
// built in Loc_Settings_Rec_Insert.
const QString kInsertSQL = QStringLiteral("INSERT INTO loc_settings\r"
                                          "(ID, ID_User, TEXT)\r"
                                          "VALUES\r"
                                          "(?, ?, ?)");
// Here the text comes first and the ID last, so the value list in Loc_Settings_Rec_Update has to
// keep that order.
const QString kUpdateSQL = QStringLiteral("UPDATE loc_settings\r"
                                          "SET TEXT = ?\r"
                                          "WHERE ID = ?");

// The row of M_Loc_Settings with exactly this name (case matters); -1.
int settingRow(TMemTable &T, const QString &name) {
  const int col = T.FindFieldIndex(QStringLiteral("PAR_NAME"));
  // A closed table or one without the column counts as having no such setting, so callers need no
  // check of their own.
  if (col < 0 || !T.Active())
    return -1;
  for (int r = 0; r < T.RecordCount(); ++r)
    if (T.CellValue(r, col).toString() == name)
      return r;
  return -1;
}

// A whole number stored under the key (as text or as a number); nothing when the key is
// missing or its value is not one.
std::optional<int> intValue(const TJSON &obj, const QString &key) {
  const auto text = Json::MemberText(obj, key);
  if (!text)
    return std::nullopt;
  // The flag tells a stored 0 from text that is no number: "0" gives 0, "abc" gives nothing.
  bool ok = false;
  const int v = TextFormat::toInt(*text, &ok);
  return ok ? std::optional<int>(v) : std::nullopt;
}

// The column objects of a stored layout: the array's elements are the compact texts of the
// objects; elements that are not such a text are passed over.
QList<TJSON> layoutColumns(const TJSON &array) {
  QList<TJSON> out;
  for (const TJSON &element : array) {
    if (!element.is_string())
      continue;
    // A fresh object for each element; one that does not parse loses only its own column and the
    // rest of the layout is kept.
    TJSON obj;
    if (Json::ParseObject(QString::fromStdString(element.get<std::string>()), obj) ==
        Json::ParseResult::Ok)
      out << obj;
  }
  return out;
}

// A column of a stored layout: its name, and what of width, visibility and visual place the
// object holds. An object without a name names no column.
std::optional<TColumnLayout> columnLayout(const TJSON &obj) {
  const auto name = Json::MemberText(obj, QStringLiteral("N"));
  if (!name)
    return std::nullopt;
  TColumnLayout column;
  column.Name = *name;
  column.Width = intValue(obj, QStringLiteral("W"));
  // Only tree layouts are saved with "C", so a column of a grid layout comes back with an empty
  // Place.
  column.Place = intValue(obj, QStringLiteral("C"));
  // Without "VIS" the visibility stays unset; "T" means visible and any other text means hidden.
  if (const auto vis = Json::MemberText(obj, QStringLiteral("VIS")))
    column.Visible = *vis == QLatin1String("T");
  return column;
}

// Turns a saved text back into columns. Text that cannot be decoded gives an empty list, which
// callers can tell from the nullopt they return when nothing is stored.
QList<TColumnLayout> layoutFromText(const TDTA &dta, const QString &text) {
  QList<TColumnLayout> columns;
  TJSON array;
  if (dta.RowTextDecodeArray(text, kLayoutRowKey, array))
    for (const TJSON &obj : layoutColumns(array))
      if (auto column = columnLayout(obj))
        columns << *column;
  return columns;
}
} // namespace

// ---- the current user's settings ----

void TDTA::ensureSettings() {
  // M_Loc_Settings holds one user's rows at a time. Comparing the IDs here reloads it after a
  // change of user, so the reading and writing methods call this before they look for a row.
  if (m_settingsUser != Options.Act_User.ID)
    Loc_Settings_Load();
}

// Refills M_Loc_Settings for the current user: reopen it, read the rows in ID order, decode each
// and append it. A direct call reads again even for the same user, while ensureSettings does so
// only when the user has changed.
bool TDTA::Loc_Settings_Load() {
  // Once per user even when the read fails: its box is shown once, not at every setting.
  m_settingsUser = Options.Act_User.ID;
  // Held until the function returns, on the early exit after a failed query too.
  TControlsDisabled quiet(M_Loc_Settings);
  M_Loc_Settings.Close();
  M_Loc_Settings.Open();
  QSqlQuery q(Connection());
  // The order by ID settles which of two rows with one name is the first, and so the one kept
  // below: the lower ID.
  if (!OpenSQLOn(QStringLiteral("SELECT ID, ID_User, TEXT FROM loc_settings WHERE ID_User = ? "
                                "ORDER BY ID"),
                 q, {Options.Act_User.ID}))
    return false;
  // Gathers the IDs of rows that do not decode, so that one bad row does not end the load of the
  // others.
  TUndecodableRows broken(QStringLiteral("[Loc_Settings_Load] Ошибка распаковки данных"));
  while (q.next()) {
    const int id = q.value(0).toInt();
    TJSON obj;
    // The row's own ID goes in as the key, just as Loc_Settings_Rec_ToText used it for encoding; a
    // text belongs to its ID and cannot be moved to another row as it stands.
    if (!RowTextDecode(q.value(2).toString(), id, obj)) {
      broken.Add(id);
      continue;
    }
    TLoc_Settings rec;
    rec.ID = id;
    rec.USER_ID = q.value(1).toInt();
    rec.PAR_NAME = JsonToText(obj, QStringLiteral("PAR_NAME"));
    rec.PAR_VAL = JsonToText(obj, QStringLiteral("PAR_VAL"));
    // Two rows of one name (left by an older client) keep the first.
    if (settingRow(M_Loc_Settings, rec.PAR_NAME) >= 0)
      continue;
    // Append takes the table out of Browse, which makes Loc_Settings_Rec_ToDataSet fill the new
    // row instead of editing the current one.
    M_Loc_Settings.Append();
    Loc_Settings_Rec_ToDataSet(rec);
  }
  M_Loc_Settings.First();
  return true;
}

// Writes the database first and M_Loc_Settings after it, so a failed write returns false and
// leaves the old value in the mirror.
bool TDTA::SetParValue(const QString &ParName, const QString &ParVal) {
  ensureSettings();
  TLoc_Settings rec;
  const int row = settingRow(M_Loc_Settings, ParName);
  if (row >= 0) {
    // The two record helpers work on the current row, so the found row must be made current before
    // either is called.
    M_Loc_Settings.SetRow(row);
    // Reading the whole record keeps its ID, user and name; the ID is needed both as the encoding
    // key and in the UPDATE's condition.
    Loc_Settings_DataSet_ToRec(rec);
    rec.PAR_VAL = ParVal;
    if (!Loc_Settings_Rec_Update(rec))
      return false;
  } else {
    Loc_Settings_Rec_Clear(rec);
    rec.PAR_NAME = ParName;
    rec.PAR_VAL = ParVal;
    // Fills in rec.ID and rec.USER_ID, so the mirror row appended afterwards carries the new ID
    // that a later update of this setting relies on.
    if (!Loc_Settings_Rec_Insert(rec))
      return false;
    M_Loc_Settings.Append();
  }
  return Loc_Settings_Rec_ToDataSet(rec);
}

void TDTA::GetParValue(const QString &ParName, QString &Value) {
  ensureSettings();
  const int row = settingRow(M_Loc_Settings, ParName);
  Value = row < 0 ? kNotFound
                  : M_Loc_Settings
                        .CellValue(row, M_Loc_Settings.FindFieldIndex(QStringLiteral("PAR_VAL")))
                        .toString();
}

// Unlike GetParValue, reports a missing name as a null QVariant, so the caller has no marker text
// to compare with.
void TDTA::GetParValueVar(const QString &ParName, QVariant &Value) {
  ensureSettings();
  if (settingRow(M_Loc_Settings, ParName) < 0) {
    Value = QVariant();
    return;
  }
  QString text;
  GetParValue(ParName, text);
  Value = text;
}

void TDTA::Loc_Settings_Rec_ToText(const TLoc_Settings &Rec, QString &Text) {
  TJSON obj = TJSON::object();
  Json::SetPair(obj, QStringLiteral("PAR_NAME"), Rec.PAR_NAME);
  Json::SetPair(obj, QStringLiteral("PAR_VAL"), Rec.PAR_VAL);
  // The ID is the key of the encoding, so Rec.ID must already be the final one. The result is not
  // returned; callers take an empty Text as failure.
  RowTextEncode(obj, Rec.ID, Text);
}

bool TDTA::Loc_Settings_Rec_Insert(TLoc_Settings &Rec) {
  // The row belongs to the user it is written for, in the table and in M_Loc_Settings alike.
  Rec.USER_ID = Options.Act_User.ID;
  ShowRequest(kInsertSQL);
  TNewRow row;
  // The text depends on the new row's ID, so it cannot be prepared beforehand: the lambda builds
  // it once InsertNewRow supplies that ID.
  const bool ok = InsertNewRow(
      QStringLiteral("loc_settings"), false, kInsertSQL,
      [&](const TNewRow &r) -> QVariantList {
        // Works on a copy, so Rec keeps its old ID unless the insert succeeds.
        TLoc_Settings withId = Rec;
        withId.ID = r.ID;
        QString text;
        Loc_Settings_Rec_ToText(withId, text);
        if (text.isEmpty())
          return {};
        return {r.ID, Rec.USER_ID, text};
      },
      row);
  if (ok)
    Rec.ID = row.ID;
  return ok;
}

bool TDTA::Loc_Settings_Rec_Update(const TLoc_Settings &Rec) {
  QString text;
  Loc_Settings_Rec_ToText(Rec, text);
  // Stops before the UPDATE, which would otherwise replace the stored setting with an empty text.
  if (text.isEmpty()) {
    logLine(QStringLiteral("TDTA.Loc_Settings_Rec_Update: строка не зашифрована (ID = ") +
            QString::number(Rec.ID) + QLatin1Char(')'));
    return false;
  }
  ShowRequest(kUpdateSQL);
  QSqlQuery q(Connection());
  return ExecSQLOn(kUpdateSQL, q, {text, Rec.ID});
}

bool TDTA::Loc_Settings_Rec_ToDataSet(const TLoc_Settings &Rec) {
  try {
    // After Append the state is no longer Browse and the values go into the new row; otherwise the
    // current row is edited. The caller picks the case by calling Append or SetRow first.
    if (M_Loc_Settings.State() == TDataSetState::Browse)
      M_Loc_Settings.Edit();
    M_Loc_Settings.FieldByName(QStringLiteral("ID")).SetAsInteger(Rec.ID);
    M_Loc_Settings.FieldByName(QStringLiteral("USER_ID")).SetAsInteger(Rec.USER_ID);
    M_Loc_Settings.FieldByName(QStringLiteral("PAR_NAME")).SetAsString(Rec.PAR_NAME);
    M_Loc_Settings.FieldByName(QStringLiteral("PAR_VAL")).SetAsString(Rec.PAR_VAL);
    M_Loc_Settings.Post();
    return true;
  } catch (const EDataSetError &) {
    // Drops the half-filled edit or new row, so the table is not left in the middle of a change.
    M_Loc_Settings.Cancel();
    return false;
  }
}

void TDTA::Loc_Settings_DataSet_ToRec(TLoc_Settings &Rec) {
  // Cleared first, so a closed or empty table yields a default record and not the caller's old
  // values.
  Rec = TLoc_Settings();
  if (!M_Loc_Settings.Active() || !M_Loc_Settings.HasRow())
    return;
  Rec.ID = M_Loc_Settings.FieldByName(QStringLiteral("ID")).AsInteger();
  Rec.USER_ID = M_Loc_Settings.FieldByName(QStringLiteral("USER_ID")).AsInteger();
  Rec.PAR_NAME = M_Loc_Settings.FieldByName(QStringLiteral("PAR_NAME")).AsString();
  Rec.PAR_VAL = M_Loc_Settings.FieldByName(QStringLiteral("PAR_VAL")).AsString();
}

void TDTA::Loc_Settings_Rec_Clear(TLoc_Settings &Rec) {
  Rec = TLoc_Settings();
}

// ---- window positions ----

void TDTA::StoreFormPlace(const QString &ClassName, const QString &Suffix, const QRect &Place) {
  // The key is class name plus suffix, for example "TMain" and "_2" give "TMain_2";
  // StoredFormPlace expects that joined key. The numbers are written as text, which intValue reads
  // back.
  TJSON obj = TJSON::object();
  Json::SetPair(obj, QStringLiteral("Left"), QString::number(Place.x()));
  Json::SetPair(obj, QStringLiteral("Top"), QString::number(Place.y()));
  Json::SetPair(obj, QStringLiteral("Width"), QString::number(Place.width()));
  Json::SetPair(obj, QStringLiteral("Height"), QString::number(Place.height()));
  if (!SetParValue(ClassName + Suffix, Json::Dump(obj)))
    logLine((Suffix.isEmpty() ? QStringLiteral("TDTA.SaveFormPos(Form : TForm) ERROR [")
                              : QStringLiteral("TDTA.SaveFormPos ERROR [")) +
            ClassName + QLatin1Char(']'));
}

// Has three outcomes: nullopt when nothing is stored, a place without Readable set when the text
// does not parse, and a readable place in which each number may still be missing.
std::optional<TStoredFormPlace> TDTA::StoredFormPlace(const QString &Key) {
  QString text;
  GetParValue(Key, text);
  if (text == kNotFound)
    return std::nullopt;
  TStoredFormPlace place;
  TJSON obj;
  if (Json::ParseObject(text, obj) != Json::ParseResult::Ok)
    return place;
  place.Readable = true;
  place.Left = intValue(obj, QStringLiteral("Left"));
  place.Top = intValue(obj, QStringLiteral("Top"));
  place.Width = intValue(obj, QStringLiteral("Width"));
  place.Height = intValue(obj, QStringLiteral("Height"));
  return place;
}
// Sizes are cut before positions, because the positions are worked out from the final size. On a
// 1920 x 1080 screen, Left 1500, Top 300, Width 800, Height 1200 becomes Height 1040, Top 40, Left
// 1120, with Width unchanged.
void TDTA::FitToScreen(int &Left, int &Top, int &Width, int &Height, int ScreenWidth,
                       int ScreenHeight) {
  // Only a height above the screen's loses the extra 40; one equal to it stays, and Top then
  // becomes 0 at most.
  if (ScreenHeight < Height)
    Height = ScreenHeight - 40;
  if (Top + Height > ScreenHeight)
    Top = ScreenHeight - Height;
  if (ScreenWidth < Width)
    Width = ScreenWidth;
  if (Left + Width > ScreenWidth)
    Left = ScreenWidth - Width;
  // Catches places stored left of or above the screen, which the checks on the far edges let
  // through: Left -1200 becomes 0.
  if (Left < 0)
    Left = 0;
  if (Top < 0)
    Top = 0;
}

// ---- view layouts ----

void TDTA::SaveTreeLayout(const QString &Name, const QList<TColumnLayout> &Columns) {
  TJSON array = TJSON::array();
  for (const TColumnLayout &column : Columns) {
    TJSON obj = TJSON::object();
    Json::SetPair(obj, QStringLiteral("N"), column.Name);
    // Unset values are written as defaults (visible, width 0, place 0), so they read back as set.
    Json::SetPair(obj, QStringLiteral("VIS"),
                  column.Visible.value_or(true) ? QStringLiteral("T") : QStringLiteral("F"));
    Json::SetPair(obj, QStringLiteral("W"), QString::number(column.Width.value_or(0)));
    Json::SetPair(obj, QStringLiteral("C"), QString::number(column.Place.value_or(0)));
    Json::SetPair(obj, QStringLiteral("T"), column.Caption);
    // Each column is added as a dumped text and not as a nested object, because layoutColumns
    // passes over elements that are not strings.
    Json::Append(array, Json::Dump(obj));
  }
  QString text;
  // The text is encoded twice: here with the fixed key, then with the row's ID inside SetParValue.
  // A layout that fails to encode is not saved, so the earlier one stays.
  if (RowTextEncode(array, kLayoutRowKey, text))
    SetParValue(Name, text);
}

std::optional<QList<TColumnLayout>> TDTA::TreeLayout(const QString &Name) {
  QVariant stored;
  GetParValueVar(Name, stored);
  if (stored.isNull())
    return std::nullopt;
  return layoutFromText(*this, stored.toString());
}

// Stores name, visibility and width only; the place in the order is not kept for grids.
void TDTA::SaveGridLayout(const QString &Name, const QList<TColumnLayout> &Columns) {
  TJSON array = TJSON::array();
  for (const TColumnLayout &column : Columns) {
    TJSON obj = TJSON::object();
    Json::SetPair(obj, QStringLiteral("N"), column.Name);
    Json::SetPair(obj, QStringLiteral("VIS"),
                  column.Visible.value_or(true) ? QStringLiteral("T") : QStringLiteral("F"));
    Json::SetPair(obj, QStringLiteral("W"), QString::number(column.Width.value_or(0)));
    Json::Append(array, Json::Dump(obj));
  }
  QString text;
  if (RowTextEncode(array, kLayoutRowKey, text))
    SetParValue(Name, text);
}

std::optional<QList<TColumnLayout>> TDTA::GridLayout(const QString &Name) {
  QString stored;
  GetParValue(Name, stored);
  if (stored == kNotFound)
    return std::nullopt;
  return layoutFromText(*this, stored);
}
