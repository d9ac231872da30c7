/*
 * Builds the common body of the small picker dialogs and runs them. PickerGrid lays out the grid
 * and the two buttons, ties the table's current row to the grid's selection and hands the widgets
 * back through its reference parameters. It connects cancelling itself but leaves the click of
 * ASelect to the owning dialog, which must connect it before RunPicker, since the double click,
 * Enter and a scripted answer all end in that click.
 */
#include "FObjectDialogs.h"

#include "FSlotGuard.h"
#include "MemTableModels.h"
#include "UInterfaceHelpers.h"
#include "UPrompts.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace ObjectDialogs {

// The grid, its buttons and the keys both pickers share: Enter and a double click choose.
QTableView *PickerGrid(QDialog *ADialog, const QString &AName, TMemTable &ATable,
                       TMemTableModel *&AModel, std::span<const TGridColumn> AColumns,
                       QPushButton *&ACancel, QPushButton *&ASelect) {
  auto *layout = new QVBoxLayout(ADialog);
  QTableView *grid = NewBrowseGrid(AName, ADialog);
  AModel = new TMemTableModel(&ATable, ADialog);
  grid->setModel(AModel);
  AModel->BindCurrentRow(grid->selectionModel());
  ShowGridColumns(grid, ATable, AColumns);
  layout->addWidget(grid);
  auto *buttons = new QHBoxLayout;
  buttons->addStretch();
  ACancel = new QPushButton(QStringLiteral("Отмена"), ADialog);
  ACancel->setObjectName(QStringLiteral("btnCancel"));
  ASelect = new QPushButton(QStringLiteral("Выбрать"), ADialog);
  ASelect->setObjectName(QStringLiteral("btnSelect"));
  ASelect->setDefault(true);
  buttons->addWidget(ACancel);
  buttons->addWidget(ASelect);
  layout->addLayout(buttons);
  // The lambda outlives this call, so it holds a copy of the pointer rather than a reference to
  // the caller's variable.
  QPushButton *select = ASelect;
  GuardedConnect(grid, &QTableView::doubleClicked, ADialog, QStringLiteral("Выбрать"),
                 [select] { select->click(); });
  GuardedConnect(ACancel, &QPushButton::clicked, ADialog, QStringLiteral("Отмена"),
                 [ADialog] { ADialog->reject(); });
  ADialog->resize(420, 300);
  return grid;
}

// A scripted answer names the row to choose by its text; an empty one takes the current row.
int RunPicker(QDialog *ADialog, QTableView *AGrid, TMemTable &ATable, QPushButton *ASelect) {
  return RunModal(ADialog, Prompts::WindowRequest(ADialog->windowTitle(), QString()),
                  [&](const TPromptAnswer &answer) {
                    if (!answer.Text.isEmpty())
                      ATable.Locate(QStringLiteral("TEXT"), answer.Text);
                    AGrid->setFocus();
                    // Clicking the button rather than accepting here sends a scripted choice
                    // through the same handler as a user's.
                    ASelect->click();
                    return true;
                  });
}

} // namespace ObjectDialogs
