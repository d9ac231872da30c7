/*
 * Lays the JSON value arrays of a table item's column children out as rows of an in-memory table,
 * lets the rows be edited, and writes them back as arrays. Init has to run first to fill Columns;
 * before that the table has only its SRT field and Save returns false. Columns[c] is field c + 1
 * throughout, because field 0 is SRT, the row order that moves swap and Save sorts by. Edits stay
 * in TheTable until Save, and CHANGED records them, through the table's signals as well as in the
 * row actions.
 */
#include "UEditTable.h"

#include "Datamodule.h"
#include "DatamoduleSupport.h"
#include "JsonFacade.h"
#include "UTags.h"

#include <algorithm>
#include <exception>

namespace {

const QString kSrt = QStringLiteral("SRT");

QString cellText(const TMemTable &ATable, int ARow, int AField) {
  const QVariant &v = ATable.CellValue(ARow, AField);
  return v.isNull() ? QString() : v.toString();
}

} // namespace

TTableTagEdit::TTableTagEdit() {
  // m_filling mutes the signals while Init loads rows, so that loading does not count as an edit.
  const auto changed = [this] {
    if (!m_filling)
      CHANGED = true;
  };
  QObject::connect(&TheTable, &TMemTable::rowInserted, &TheTable, changed);
  QObject::connect(&TheTable, &TMemTable::rowChanged, &TheTable, changed);
  QObject::connect(&TheTable, &TMemTable::rowRemoved, &TheTable, changed);
  TheTable.AddField(kSrt, TFieldType::Integer);
  TheTable.Open();
}

void TTableTagEdit::Init(QString *AClipboard, TTagList &ATagList, int ATableID) {
  Clipboard = AClipboard;
  m_filling = true;
  TControlsDisabled detached(TheTable);
  TheTable.Close();
  TheTable.ClearFields();
  Columns.clear();
  TheTable.AddField(kSrt, TFieldType::Integer);
  std::vector<TTagItem *> children;
  for (const auto &item : ATagList.Items)
    if (item->PARENT_ID == ATableID && item->ID != ATableID && item->ITEMTYPE == itColumn)
      children.push_back(item.get());
  // The tree's order: by SRT, the list's order among equals.
  std::stable_sort(children.begin(), children.end(),
                   [](const TTagItem *a, const TTagItem *b) { return a->SRT < b->SRT; });
  for (TTagItem *column : children) {
    Columns.push_back(column);
    // Text of any length: a template's table cell may hold a paragraph.
    TheTable.AddField(QStringLiteral("COL%1").arg(Columns.size()), TFieldType::Memo, 0,
                      QStringLiteral("%1 (%2)").arg(column->CAPTION, column->TAGNAME));
  }
  TheTable.Open();
  // The longest array sets the row count: arrays of 3 and 1 elements give 3 rows, and the second
  // column's last two cells are left unset. cellText reads those as empty texts, so Save writes
  // both arrays back with 3 elements.
  std::vector<TJSON> arrays(Columns.size());
  std::size_t rows = 0;
  for (std::size_t c = 0; c < Columns.size(); ++c) {
    TJSON a;
    if (Json::ParseArray(Columns[c]->VALUE, a) == Json::ParseResult::Ok) {
      rows = std::max(rows, a.size());
      arrays[c] = std::move(a);
    }
  }
  // Three rows get SRT 1, 2, 3 and leave SORTINDEX at 4. Row actions only raise it, so an added
  // row sorts after the existing ones even when others were deleted.
  SORTINDEX = 1;
  for (std::size_t r = 0; r < rows; ++r) {
    TheTable.Append();
    TheTable.Field(0).SetAsInteger(SORTINDEX++);
    for (std::size_t c = 0; c < Columns.size(); ++c)
      if (arrays[c].is_array() && r < arrays[c].size())
        TheTable.Field(int(c) + 1).SetAsString(Json::ValueText(arrays[c][r]));
    TheTable.Post();
  }
  TheTable.First();
  m_filling = false;
  CHANGED = false;
}

void TTableTagEdit::AppendRow() {
  TheTable.Append();
  TheTable.Field(0).SetAsInteger(SORTINDEX);
  TheTable.Post();
  ++SORTINDEX;
}

void TTableTagEdit::NewRow() {
  AppendRow();
  CHANGED = true;
}

bool TTableTagEdit::CopyRow() {
  try {
    if (!HasRow())
      return false;
    const int from = TheTable.Row();
    QStringList texts;
    // Read before Append, which makes the new row the current one. The list starts at field 1,
    // hence f - 1 below.
    for (int f = 1; f < TheTable.FieldCount(); ++f)
      texts << cellText(TheTable, from, f);
    TheTable.Append();
    TheTable.Field(0).SetAsInteger(SORTINDEX);
    for (int f = 1; f < TheTable.FieldCount(); ++f)
      TheTable.Field(f).SetAsString(texts[f - 1]);
    TheTable.Post();
    ++SORTINDEX;
    CHANGED = true;
    return true;
  } catch (const std::exception &) {
    // A failure between Append and Post leaves an unfinished edit; Cancel drops the half-filled
    // row.
    if (TheTable.State() != TDataSetState::Browse && TheTable.Active())
      TheTable.Cancel();
    DatamoduleSupport::debugLine(QStringLiteral("ACTION COPY ERROR"));
    return false;
  }
}

bool TTableTagEdit::DeleteRow() {
  try {
    if (!HasRow())
      return false;
    TheTable.Delete();
    CHANGED = true;
    return true;
  } catch (const std::exception &) {
    DatamoduleSupport::debugLine(QStringLiteral("ACTION DELETE ERROR"));
    return false;
  }
}

// With SRT 1, 2, 3 and the cursor on the first row, an offset of 1 makes them 2, 1, 3, and the
// sort puts the second row on top. A step past either end is refused with nothing changed.
bool TTableTagEdit::SwapWith(int AOffset) {
  const int row = TheTable.Row();
  const int other = row + AOffset;
  if (row < 0 || other < 0 || other >= TheTable.RecordCount())
    return false;
  const QVariant mine = TheTable.CellValue(row, 0);
  const QVariant theirs = TheTable.CellValue(other, 0);
  TheTable.SetCellValue(row, 0, theirs);
  TheTable.SetCellValue(other, 0, mine);
  // The cursor stays on its row, which the sort carries to its new place.
  TheTable.Sort({kSrt});
  CHANGED = true;
  return true;
}

bool TTableTagEdit::MoveUp() {
  return SwapWith(-1);
}

bool TTableTagEdit::MoveDown() {
  return SwapWith(1);
}

QStringList TTableTagEdit::ColumnTexts(int AColumn) const {
  QStringList texts;
  const int field = FieldOf(AColumn);
  if (field < 0)
    return texts;
  texts.reserve(TheTable.RecordCount());
  for (int r = 0; r < TheTable.RecordCount(); ++r)
    texts << cellText(TheTable, r, field);
  return texts;
}

bool TTableTagEdit::CopyColumn(int AColumn) {
  const int field = FieldOf(AColumn);
  if (field < 0 || Clipboard == nullptr)
    return false;
  TJSON array = TJSON::array();
  const QStringList texts = ColumnTexts(AColumn);
  for (const QString &t : texts)
    Json::Append(array, t);
  *Clipboard = Json::Dump(array);
  // The values stay out of the log: the count tells what was copied.
  DatamoduleSupport::debugLine(QStringLiteral("FIELDNAME : %1; VALUE = <%2>")
                                   .arg(Columns[std::size_t(AColumn)]->TAGNAME)
                                   .arg(texts.size()));
  return true;
}

bool TTableTagEdit::PasteColumn(int AColumn) {
  const int field = FieldOf(AColumn);
  if (field < 0 || Clipboard == nullptr)
    return false;
  TJSON array;
  if (Json::ParseArray(*Clipboard, array) != Json::ParseResult::Ok)
    return false;
  const TBookmark start = TheTable.GetBookmark();
  // With no current row the paste begins at row 0. In a table of 3 rows with the cursor on row 1,
  // four elements overwrite rows 1 and 2 and append rows 3 and 4.
  int row = std::max(TheTable.Row(), 0);
  for (const TJSON &element : array) {
    if (row >= TheTable.RecordCount())
      AppendRow();
    TheTable.SetCellValue(row, field, Json::ValueText(element));
    ++row;
  }
  // AppendRow moves the cursor, so it is put back where the paste began.
  if (start != 0)
    TheTable.GotoBookmark(start);
  CHANGED = true;
  return true;
}

bool TTableTagEdit::Save() {
  if (Columns.empty())
    return false;
  try {
    const TBookmark current = TheTable.GetBookmark();
    // Element i of each array is row i, so the rows must stand in SRT order before they are read.
    TheTable.Sort({kSrt});
    for (std::size_t c = 0; c < Columns.size(); ++c) {
      TJSON array = TJSON::array();
      const int field = int(c) + 1;
      for (int r = 0; r < TheTable.RecordCount(); ++r)
        Json::Append(array, cellText(TheTable, r, field));
      Columns[c]->VALUE = Json::Dump(array);
      DatamoduleSupport::debugLine(
          QStringLiteral("%1 = <%2>").arg(Columns[c]->TAGNAME).arg(array.size()));
    }
    SAVED = true;
    CHANGED = false;
    if (current != 0)
      TheTable.GotoBookmark(current);
    return true;
  } catch (const std::exception &) {
    DatamoduleSupport::debugLine(QStringLiteral("ACTION SAVE ERROR"));
    return false;
  }
}
