#pragma once
// What the table tag editor (gui/FEditTable) decides without drawing: the rows of one table tag
// laid out from its columns' value arrays, the row actions, a column copied to and pasted from
// the tags window's clipboard, and the rows written back into the columns.
//
// A column item keeps its rows as a JSON array of texts, element i being row i; the columns of
// one table may hold arrays of different lengths, and the table shows as many rows as the
// longest. A cell holds text of any length.

#include "MemTable.h"

#include <vector>

class TTagItem;
class TTagList;

class TTableTagEdit {
public:
  TTableTagEdit();

  // SRT (the row order), then one text column per column item: COL1, COL2, ... captioned
  // "CAPTION (TAGNAME)".
  TMemTable TheTable;
  // The column items shown, in grid order; they belong to the tags window's list.
  std::vector<TTagItem *> Columns;
  // The tags window's clipboard; null leaves copy and paste idle.
  QString *Clipboard = nullptr;
  // Unsaved changes: every row added, changed or deleted sets it.
  bool CHANGED = false;
  // The rows were written into the column items at least once.
  bool SAVED = false;
  // The SRT the next new row gets.
  int SORTINDEX = 1;

  // The table of item ATableID of ATagList: its column children in tree order (other kinds
  // under a table are no columns and are left out), their arrays laid out as rows.
  void Init(QString *AClipboard, TTagList &ATagList, int ATableID);
  // The field of Columns[AColumn]; -1 outside.
  int FieldOf(int AColumn) const {
    return AColumn >= 0 && AColumn < int(Columns.size()) ? AColumn + 1 : -1;
  }

  // ---- row actions; the current row follows what each acted on
  void NewRow();
  bool CopyRow();
  bool DeleteRow();
  bool MoveUp();
  bool MoveDown();
  bool CanMoveUp() const { return TheTable.Row() > 0; }
  bool CanMoveDown() const {
    return TheTable.Row() >= 0 && TheTable.Row() < TheTable.RecordCount() - 1;
  }
  bool HasRow() const { return TheTable.Row() >= 0; }

  // ---- the column clipboard
  // The column's texts of every row, in row order, as a JSON array into the clipboard.
  bool CopyColumn(int AColumn);
  // The clipboard's array into the column from the current row down, rows appended where the
  // table ends. False, nothing changed, when the clipboard holds no array.
  bool PasteColumn(int AColumn);

  // Every column's VALUE := its texts over all rows in order; a table whose rows were all
  // deleted gives each column an empty array. False, nothing written, without columns.
  bool Save();

  // The texts of one column over all rows in order.
  QStringList ColumnTexts(int AColumn) const;

private:
  void AppendRow();
  bool SwapWith(int AOffset);
  bool m_filling = false;
};
