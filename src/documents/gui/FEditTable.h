#pragma once
// TEditTable ("EditTable"): the rows of one table tag in a grid, a column per column item
// (logic in TTableTagEdit, UEditTable.h). The tags window opens it modally from "Редактировать
// таблицу" and reads SAVED afterwards; copied column data stays in the tags window, so it can
// be pasted into another table of the same window.

#include "UEditTable.h"

#include <QDialog>

class QAction;
class QLabel;
class QTableView;
class TFormTags;
class TMemTableModel;
class TTagList;

class TEditTable : public QDialog {
  Q_OBJECT
public:
  explicit TEditTable(QWidget *AOwner = nullptr);

  // Root: the table item's ID in TagList.
  void Init(TFormTags *FormTags, TTagList *TagList, int Root);
  // Modal run; the dialog's result.
  int ShowModal();

  bool CHANGED() const { return Data.CHANGED; }
  bool SAVED() const { return Data.SAVED; }
  int SORTINDEX() const { return Data.SORTINDEX; }

  void NewRow();
  void CopyRow();
  void DeleteRow();
  void MoveUp();
  void MoveDown();
  void CopyColumn();
  void PasteColumn();
  void Save();
  void UpdateActions();
  // The column item index of the grid's focused column; -1 on none.
  int FocusedColumn() const;
  // The grid's cursor on row ARow (0-based) and column item AColumn.
  void FocusCell(int ARow, int AColumn);

  TTableTagEdit Data;
  TFormTags *ParentFormTags = nullptr;
  QTableView *GridView = nullptr;
  QLabel *lblNoData = nullptr;
  QAction *acNewRow = nullptr, *acCopyRow = nullptr, *acDelete = nullptr, *acUp = nullptr,
          *acDown = nullptr, *acCopyColumn = nullptr, *acPasteColumn = nullptr, *acSave = nullptr,
          *acClose = nullptr;

public slots:
  void done(int r) override;

private:
  void commitOpenEditor();
  void afterChange();
  TMemTableModel *m_model = nullptr;
  class TCellDelegate *m_delegate = nullptr;
  bool m_closing = false;
};
