// The current user's settings (loc_settings and its mirror M_Loc_Settings), window positions and
// the column layouts of tree and grid views.

#include "Datamodule.h"
#include "DatamoduleSupport.h"

#include "JsonFacade.h"
#include "MemTableModels.h"
#include "TextFormat.h"
#include "UApp_Options.h"
#include "UJsonReaders.h"
#include "ULogStrings.h"

#include <QAbstractItemModel>
#include <QDialog>
#include <QGuiApplication>
#include <QHeaderView>
#include <QScreen>
#include <QSqlQuery>
#include <QTableView>
#include <QTreeView>

#include <optional>

namespace {

using DatamoduleSupport::logLine;

const QString kNotFound = QStringLiteral("# not found #");
// Layouts are enciphered with this row key, whatever row holds them.
constexpr int kLayoutRowKey = 1;

const QString kInsertSQL = QStringLiteral("INSERT INTO loc_settings\r"
                                          "(ID, ID_User, TEXT)\r"
                                          "VALUES\r"
                                          "(?, ?, ?)");
const QString kUpdateSQL = QStringLiteral("UPDATE loc_settings\r"
                                          "SET TEXT = ?\r"
                                          "WHERE ID = ?");

// The row of M_Loc_Settings with exactly this name (case matters); -1.
int settingRow(TMemTable &T, const QString &name) {
  const int col = T.FindFieldIndex(QStringLiteral("PAR_NAME"));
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
  bool ok = false;
  const int v = TextFormat::toInt(*text, &ok);
  return ok ? std::optional<int>(v) : std::nullopt;
}

QString className(const QWidget *Form) {
  return QString::fromLatin1(Form->metaObject()->className());
}

// A dialog or tool window keeps its own size: only its place is restored.
bool keepsOwnSize(const QWidget *Form) {
  const Qt::WindowType type = Form->windowType();
  return type == Qt::Dialog || type == Qt::Tool;
}

// On Wayland a window cannot place itself; only its size is restored there.
bool canPlaceWindows() {
  return !QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

// The name a layout stores a column under: its field in the view's in-memory table, or, over
// another model, its header text.
QString columnName(const QAbstractItemView *view, int column) {
  const QAbstractItemModel *model = view->model();
  const TMemTable *table = nullptr;
  if (auto *flat = qobject_cast<const TMemTableModel *>(model))
    table = flat->Table();
  else if (auto *tree = qobject_cast<const TMemTreeModel *>(model))
    table = tree->Table();
  if (table)
    return column < table->FieldCount() ? table->FieldDef(column).Name : QString();
  return model ? model->headerData(column, Qt::Horizontal).toString() : QString();
}

void setColumnHidden(QAbstractItemView *view, int column, bool hidden) {
  if (auto *tree = qobject_cast<QTreeView *>(view))
    tree->setColumnHidden(column, hidden);
  else if (auto *grid = qobject_cast<QTableView *>(view))
    grid->setColumnHidden(column, hidden);
}

// The column objects of a stored layout: the array's elements are the compact texts of the
// objects; elements that are not such a text are passed over.
QList<TJSON> layoutColumns(const TJSON &array) {
  QList<TJSON> out;
  for (const TJSON &element : array) {
    if (!element.is_string())
      continue;
    TJSON obj;
    if (Json::ParseObject(QString::fromStdString(element.get<std::string>()), obj) ==
        Json::ParseResult::Ok)
      out << obj;
  }
  return out;
}

// Width, visibility and (withPlace) visual position of every column the object names. A key
// that is missing or does not read keeps the column as it is.
void applyColumn(QAbstractItemView *view, const TJSON &obj, bool withPlace) {
  QHeaderView *header = ViewHeader(view);
  const auto name = Json::MemberText(obj, QStringLiteral("N"));
  if (!header || !view->model() || !name)
    return;
  const auto width = intValue(obj, QStringLiteral("W"));
  const auto place = intValue(obj, QStringLiteral("C"));
  const auto vis = Json::MemberText(obj, QStringLiteral("VIS"));
  for (int c = 0, n = view->model()->columnCount(); c < n; ++c) {
    if (columnName(view, c).compare(*name, Qt::CaseInsensitive) != 0)
      continue;
    if (width && *width >= 0)
      header->resizeSection(c, *width);
    if (withPlace && place && *place >= 0 && *place < header->count())
      header->moveSection(header->visualIndex(c), *place);
    if (vis)
      setColumnHidden(view, c, *vis != QLatin1String("T"));
  }
}
} // namespace

// ---- the current user's settings ----

void TDTA::ensureSettings() {
  if (m_settingsUser != Options.Act_User.ID)
    Loc_Settings_Load();
}

bool TDTA::Loc_Settings_Load() {
  // Once per user even when the read fails: its box is shown once, not at every setting.
  m_settingsUser = Options.Act_User.ID;
  TControlsDisabled quiet(M_Loc_Settings);
  M_Loc_Settings.Close();
  M_Loc_Settings.Open();
  QSqlQuery q(Connection());
  if (!OpenSQLOn(QStringLiteral("SELECT ID, ID_User, TEXT FROM loc_settings WHERE ID_User = ? "
                                "ORDER BY ID"),
                 q, {Options.Act_User.ID}))
    return false;
  TUndecodableRows broken(QStringLiteral("[Loc_Settings_Load] Ошибка распаковки данных"));
  while (q.next()) {
    const int id = q.value(0).toInt();
    TJSON obj;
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
    M_Loc_Settings.Append();
    Loc_Settings_Rec_ToDataSet(rec);
  }
  M_Loc_Settings.First();
  return true;
}

bool TDTA::SetParValue(const QString &ParName, const QString &ParVal) {
  ensureSettings();
  TLoc_Settings rec;
  const int row = settingRow(M_Loc_Settings, ParName);
  if (row >= 0) {
    M_Loc_Settings.SetRow(row);
    Loc_Settings_DataSet_ToRec(rec);
    rec.PAR_VAL = ParVal;
    if (!Loc_Settings_Rec_Update(rec))
      return false;
  } else {
    Loc_Settings_Rec_Clear(rec);
    rec.PAR_NAME = ParName;
    rec.PAR_VAL = ParVal;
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
  RowTextEncode(obj, Rec.ID, Text);
}

bool TDTA::Loc_Settings_Rec_Insert(TLoc_Settings &Rec) {
  // The row belongs to the user it is written for, in the table and in M_Loc_Settings alike.
  Rec.USER_ID = Options.Act_User.ID;
  ShowRequest(kInsertSQL);
  TNewRow row;
  const bool ok = InsertNewRow(
      QStringLiteral("loc_settings"), false, kInsertSQL,
      [&](const TNewRow &r) -> QVariantList {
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
    if (M_Loc_Settings.State() == TDataSetState::Browse)
      M_Loc_Settings.Edit();
    M_Loc_Settings.FieldByName(QStringLiteral("ID")).SetAsInteger(Rec.ID);
    M_Loc_Settings.FieldByName(QStringLiteral("USER_ID")).SetAsInteger(Rec.USER_ID);
    M_Loc_Settings.FieldByName(QStringLiteral("PAR_NAME")).SetAsString(Rec.PAR_NAME);
    M_Loc_Settings.FieldByName(QStringLiteral("PAR_VAL")).SetAsString(Rec.PAR_VAL);
    M_Loc_Settings.Post();
    return true;
  } catch (const EDataSetError &) {
    M_Loc_Settings.Cancel();
    return false;
  }
}

void TDTA::Loc_Settings_DataSet_ToRec(TLoc_Settings &Rec) {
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

void TDTA::SaveFormPos(QWidget *Form) {
  if (!Form)
    return;
  SaveFormPos(Form, QString());
}

void TDTA::SaveFormPos(QWidget *Form, const QString &Suffix) {
  if (!Form)
    return;
  TJSON obj = TJSON::object();
  Json::SetPair(obj, QStringLiteral("Left"), QString::number(Form->x()));
  Json::SetPair(obj, QStringLiteral("Top"), QString::number(Form->y()));
  Json::SetPair(obj, QStringLiteral("Width"), QString::number(Form->width()));
  Json::SetPair(obj, QStringLiteral("Height"), QString::number(Form->height()));
  if (!SetParValue(className(Form) + Suffix, Json::Dump(obj)))
    logLine((Suffix.isEmpty() ? QStringLiteral("TDTA.SaveFormPos(Form : TForm) ERROR [")
                              : QStringLiteral("TDTA.SaveFormPos ERROR [")) +
            className(Form) + QLatin1Char(']'));
}

bool TDTA::RestoreFormPos(QWidget *Form) {
  return RestoreFormPos(Form, QString());
}

bool TDTA::RestoreFormPos(QWidget *Form, const QString &Suffix) {
  if (!Form)
    return false;
  QString text;
  GetParValue(className(Form) + Suffix, text);
  if (text == kNotFound)
    return false;
  TJSON obj;
  if (Json::ParseObject(text, obj) != Json::ParseResult::Ok)
    return true;
  int left = intValue(obj, QStringLiteral("Left")).value_or(Form->x());
  int top = intValue(obj, QStringLiteral("Top")).value_or(Form->y());
  int width = Form->width();
  int height = Form->height();
  if (!keepsOwnSize(Form)) {
    width = intValue(obj, QStringLiteral("Width")).value_or(width);
    height = intValue(obj, QStringLiteral("Height")).value_or(height);
  }
  if (const QScreen *screen = Form->screen() ? Form->screen() : QGuiApplication::primaryScreen())
    FitToScreen(left, top, width, height, screen->geometry().width(), screen->geometry().height());
  if (canPlaceWindows())
    Form->move(left, top);
  if (width != Form->width() || height != Form->height())
    Form->resize(width, height);
  return true;
}

void TDTA::FitToScreen(int &Left, int &Top, int &Width, int &Height, int ScreenWidth,
                       int ScreenHeight) {
  if (ScreenHeight < Height)
    Height = ScreenHeight - 40;
  if (Top + Height > ScreenHeight)
    Top = ScreenHeight - Height;
  if (ScreenWidth < Width)
    Width = ScreenWidth;
  if (Left + Width > ScreenWidth)
    Left = ScreenWidth - Width;
  if (Left < 0)
    Left = 0;
  if (Top < 0)
    Top = 0;
}

// ---- view layouts ----

void TDTA::SaveTreeLayout(QTreeView *TreeList, const QString &Name) {
  QHeaderView *header = TreeList ? TreeList->header() : nullptr;
  if (!header || !TreeList->model())
    return;
  TJSON array = TJSON::array();
  for (int c = 0, n = TreeList->model()->columnCount(); c < n; ++c) {
    if (ColumnTag(TreeList, c) == 0)
      continue;
    TJSON obj = TJSON::object();
    Json::SetPair(obj, QStringLiteral("N"), columnName(TreeList, c));
    Json::SetPair(obj, QStringLiteral("VIS"),
                  TreeList->isColumnHidden(c) ? QStringLiteral("F") : QStringLiteral("T"));
    Json::SetPair(obj, QStringLiteral("W"), QString::number(ColumnWidth(TreeList, c)));
    Json::SetPair(obj, QStringLiteral("C"), QString::number(header->visualIndex(c)));
    Json::SetPair(obj, QStringLiteral("T"), ColumnCaption(TreeList, c));
    Json::Append(array, Json::Dump(obj));
  }
  QString text;
  if (RowTextEncode(array, kLayoutRowKey, text))
    SetParValue(Name, text);
}

bool TDTA::RestoreTreeLayout(QTreeView *TreeList, const QString &Name) {
  if (!TreeList)
    return false;
  bool result = false;
  QVariant stored;
  GetParValueVar(Name, stored);
  if (!stored.isNull()) {
    TJSON array;
    if (RowTextDecodeArray(stored.toString(), kLayoutRowKey, array))
      for (const TJSON &obj : layoutColumns(array))
        applyColumn(TreeList, obj, true);
    result = true;
  }
  CheckIdInList(Options.Act_User.ID);
  if (!IsPrivilegedUser() && TreeList->model())
    for (int c = 0, n = TreeList->model()->columnCount(); c < n; ++c)
      if (ColumnTag(TreeList, c) == 0)
        TreeList->setColumnHidden(c, true);
  return result;
}

void TDTA::SaveGridLayout(QTableView *View, const QString &Name) {
  if (!View || !View->model())
    return;
  TJSON array = TJSON::array();
  for (int c = 0, n = View->model()->columnCount(); c < n; ++c) {
    TJSON obj = TJSON::object();
    Json::SetPair(obj, QStringLiteral("N"), columnName(View, c));
    Json::SetPair(obj, QStringLiteral("VIS"),
                  View->isColumnHidden(c) ? QStringLiteral("F") : QStringLiteral("T"));
    Json::SetPair(obj, QStringLiteral("W"), QString::number(ColumnWidth(View, c)));
    Json::Append(array, Json::Dump(obj));
  }
  QString text;
  if (RowTextEncode(array, kLayoutRowKey, text))
    SetParValue(Name, text);
}

bool TDTA::RestoreGridLayout(QTableView *View, const QString &Name) {
  if (!View)
    return false;
  QString stored;
  GetParValue(Name, stored);
  if (stored == kNotFound)
    return false;
  TJSON array;
  if (RowTextDecodeArray(stored, kLayoutRowKey, array))
    for (const TJSON &obj : layoutColumns(array))
      applyColumn(View, obj, false);
  return true;
}
