#pragma once
// Small pieces the design-object editor's dialogs share: a read-only field whose value changes
// only through its ellipsis button, and the grid and run of a picker.

#include "UInterfaceHelpers.h"
#include <QAction>
#include <QLineEdit>
#include <QStyle>
#include <QString>

#include <span>

class QDialog;
class QPushButton;
class QTableView;
class TMemTable;
class TMemTableModel;

namespace ObjectDialogs {
// The field read-only; its button an action named after the field + "_Button", so that a
// test presses the very button a user presses.
inline QAction *ButtonEdit(QLineEdit *AEdit, const QString &AHint = QString()) {
  AEdit->setReadOnly(true);
  // A line edit shows an action by its icon only (a text alone would leave the button blank).
  auto *a = AEdit->addAction(AEdit->style()->standardIcon(QStyle::SP_FileDialogContentsView),
                             QLineEdit::TrailingPosition);
  a->setText(QStringLiteral("…"));
  a->setObjectName(AEdit->objectName() + QStringLiteral("_Button"));
  if (!AHint.isEmpty())
    a->setToolTip(AHint);
  return a;
}

// A picker's grid over ATable with its buttons "Отмена" and "Выбрать" (Enter and a double click
// choose, Esc cancels), laid out in ADialog.
QTableView *PickerGrid(QDialog *ADialog, const QString &AName, TMemTable &ATable,
                       TMemTableModel *&AModel, std::span<const TGridColumn> AColumns,
                       QPushButton *&ACancel, QPushButton *&ASelect);
// The picker run modally. A scripted answer names the row to choose by its text; an empty one
// takes the current row.
int RunPicker(QDialog *ADialog, QTableView *AGrid, TMemTable &ATable, QPushButton *ASelect);
} // namespace ObjectDialogs
