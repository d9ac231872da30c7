/*
 * Lets the user hide, resize, rename and reorder the columns of another view, and separately lists
 * the fields of a table with their values. ShowTreeOptions copies the view's columns into
 * MOptions, one row per column, and runs the dialog modally. Each action then changes the current
 * row and the view itself at once, so there is no later apply step and closing the dialog undoes
 * nothing. FieldIndex, the column's logical index, ties a row to its column however the columns
 * are moved. ShowMemData fills MData instead and shows the same window on another page without
 * waiting.
 */
#include "Frm_Options.h"

#include "FSlotGuard.h"
#include "Form_EditText.h"
#include "MemTableModels.h"
#include "UInterfaceHelpers.h"

#include <QAction>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace {
// FieldIndex is the logical column and never changes once the row is filled. ColInd and ColIndVis
// both start as the visual position and are swapped together, but only ColInd orders the list.
const QString fFieldIndex = QStringLiteral("FieldIndex");
const QString fFieldName = QStringLiteral("FieldName");
const QString fVisible = QStringLiteral("Visible");
const QString fWidth = QStringLiteral("Width");
const QString fColInd = QStringLiteral("ColInd");
const QString fColIndVis = QStringLiteral("ColIndVis");

QTableView *makeGrid(QWidget *parent, TMemTableModel *model) {
  auto *grid = new QTableView(parent);
  UseWrappedCaptions(grid);
  grid->setModel(model);
  grid->setSelectionBehavior(QAbstractItemView::SelectRows);
  grid->setSelectionMode(QAbstractItemView::SingleSelection);
  grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grid->verticalHeader()->hide();
  grid->horizontalHeader()->setStretchLastSection(true);
  // Must follow setModel, which gives the grid the selection model passed here. The actions work
  // on the table's current row, so it has to follow the row focused in the grid.
  model->BindCurrentRow(grid->selectionModel());
  return grid;
}
} // namespace

TClient_Options::TClient_Options(QWidget *parent) : QDialog(parent) {
  setObjectName(QStringLiteral("Client_Options"));
  setWindowTitle(QStringLiteral("Настройка вида окна"));
  resize(520, 460);

  MOptions = new TMemTable(this);
  MOptions->AddField(fFieldIndex, TFieldType::Integer);
  MOptions->AddField(fFieldName, TFieldType::String, 200, QStringLiteral("Параметр"));
  MOptions->AddField(fVisible, TFieldType::Boolean, 0, QStringLiteral("Отображать"));
  MOptions->AddField(fWidth, TFieldType::Integer, 0, QStringLiteral("Ширина"));
  MOptions->AddField(fColInd, TFieldType::Integer);
  MOptions->AddField(fColIndVis, TFieldType::Integer);
  // Changes go through the window's own actions, which also change the view; the grid edits
  // nothing by itself (not even the tick of "Visible").
  for (int i = 0; i < MOptions->FieldCount(); ++i)
    MOptions->SetFieldReadOnly(MOptions->FieldDef(i).Name, true);
  MOptions->Open();
  MData = new TMemTable(this);
  MData->AddField(QStringLiteral("Field"), TFieldType::String, 100, QStringLiteral("Поле"));
  MData->AddField(QStringLiteral("Value"), TFieldType::String, 0, QStringLiteral("Значение"));
  // The data page only displays values, so both fields are closed to editing.
  for (const char *f : {"Field", "Value"})
    MData->SetFieldReadOnly(QLatin1String(f), true);
  MData->Open();

  Pages = new QTabWidget(this);

  // ---- tree page
  pgTree = new QWidget(Pages);
  FOptionsModel = new TMemTableModel(MOptions, this);
  GridOptions = makeGrid(pgTree, FOptionsModel);
  GridOptions->setObjectName(QStringLiteral("GridOptions"));
  // These fields serve the code and not the user. Grid columns stand in field order, so a field's
  // index is also its column number.
  for (const QString &hidden : {fFieldIndex, fColInd, fColIndVis})
    GridOptions->setColumnHidden(MOptions->FindFieldIndex(hidden), true);
  // makeGrid stretches the last column; here the name column takes the spare width instead, so the
  // stretch is switched off first.
  GridOptions->horizontalHeader()->setStretchLastSection(false);
  GridOptions->horizontalHeader()->setSectionResizeMode(MOptions->FindFieldIndex(fFieldName),
                                                        QHeaderView::Stretch);
  // Lets eventFilter see key presses before the grid handles them.
  GridOptions->installEventFilter(this);
  GuardedConnect(GridOptions, &QAbstractItemView::doubleClicked, this,
                 "Включить/выключить отображение", [this] { ChangeView(); });

  acChangeView = new QAction(QStringLiteral("Включить/выключить отображение"), this);
  acChangeWidth = new QAction(QStringLiteral("Изменить ширину столбца"), this);
  acChangeName = new QAction(QStringLiteral("Изменить наименовнаие параметра"), this);
  acNameDefault = new QAction(QStringLiteral("Вернуть стандартное наименование"), this);
  GuardedConnect(acChangeView, &QAction::triggered, this, "Включить/выключить отображение",
                 [this] { ChangeView(); });
  GuardedConnect(acChangeWidth, &QAction::triggered, this, "Изменить ширину столбца",
                 [this] { ChangeWidth(); });
  GuardedConnect(acChangeName, &QAction::triggered, this, "Изменить наименование параметра",
                 [this] { ChangeName(); });
  GuardedConnect(acNameDefault, &QAction::triggered, this, "Вернуть стандартное наименование",
                 [this] { btnChNameDefaultClick(); });
  // With this policy Qt builds the context menu from the grid's own actions, in the order they are
  // added.
  GridOptions->setContextMenuPolicy(Qt::ActionsContextMenu);
  GridOptions->addActions({acChangeView, acChangeWidth, acChangeName, acNameDefault});

  // Buttons in a dialog are auto-default unless told otherwise, and Enter would then press one of
  // them. Switching that off leaves Enter to the grid's key handling.
  auto button = [this](const QString &caption, const char *name, QWidget *parent) {
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(QLatin1String(name));
    b->setAutoDefault(false);
    return b;
  };
  btnChangeView = button(QStringLiteral("Включить/выключить отображение"), "btnChangeView", pgTree);
  btnChangeWidth = button(QStringLiteral("Изменить ширину"), "btnChangeWidth", pgTree);
  btnChangeName = button(QStringLiteral("Переименовать параметр"), "btnChangeName", pgTree);
  btnNodeUp = button(QStringLiteral("Вверх"), "btnNodeUp", pgTree);
  btnNodeDown = button(QStringLiteral("Вниз"), "btnNodeDown", pgTree);
  GuardedConnect(btnChangeView, &QPushButton::clicked, this, "Включить/выключить отображение",
                 [this] { ChangeView(); });
  GuardedConnect(btnChangeWidth, &QPushButton::clicked, this, "Изменить ширину",
                 [this] { ChangeWidth(); });
  GuardedConnect(btnChangeName, &QPushButton::clicked, this, "Переименовать параметр",
                 [this] { ChangeName(); });
  GuardedConnect(btnNodeUp, &QPushButton::clicked, this, "Вверх", [this] { btnNodeUpClick(); });
  GuardedConnect(btnNodeDown, &QPushButton::clicked, this, "Вниз", [this] { btnNodeDownClick(); });

  auto *treeTools = new QHBoxLayout;
  treeTools->addWidget(btnChangeView);
  treeTools->addWidget(btnChangeWidth);
  treeTools->addWidget(btnChangeName);
  treeTools->addStretch(1);
  treeTools->addWidget(btnNodeUp);
  treeTools->addWidget(btnNodeDown);
  auto *treeBox = new QVBoxLayout(pgTree);
  treeBox->addLayout(treeTools);
  treeBox->addWidget(GridOptions, 1);
  Pages->addTab(pgTree, QStringLiteral("Параметры окна"));

  // ---- application page (no mode of this window opens it yet)
  pgApp = new QWidget(Pages);
  cbShowWait = new QCheckBox(QStringLiteral("Показывать окно ожидания"), pgApp);
  auto *appBox = new QVBoxLayout(pgApp);
  appBox->addWidget(cbShowWait);
  appBox->addStretch(1);
  Pages->addTab(pgApp, QStringLiteral("Приложение"));

  // ---- data page
  pgData = new QWidget(Pages);
  FDataModel = new TMemTableModel(MData, this);
  GridData = makeGrid(pgData, FDataModel);
  GridData->setObjectName(QStringLiteral("GridData"));
  auto *dataBox = new QVBoxLayout(pgData);
  dataBox->addWidget(GridData);
  Pages->addTab(pgData, QStringLiteral("Данные"));

  // A child of the dialog and not of a page, so it stands below the tabs and showPage has to show
  // or hide it itself.
  btnSave = button(QStringLiteral("Сохранить настройки"), "btnSave", this);
  GuardedConnect(btnSave, &QPushButton::clicked, this, "Сохранить настройки",
                 [this] { btnSaveClick(); });
  auto *bottom = new QHBoxLayout;
  bottom->addStretch(1);
  bottom->addWidget(btnSave);
  auto *layout = new QVBoxLayout(this);
  layout->addWidget(Pages, 1);
  layout->addLayout(bottom);
}

// Leaves one tab visible, so each entry point appears as a window of its own. The current page is
// set after the loop because hiding the current tab makes Qt switch to another one.
void TClient_Options::showPage(QWidget *page) {
  for (int i = 0; i < Pages->count(); ++i)
    Pages->setTabVisible(i, Pages->widget(i) == page);
  Pages->setCurrentWidget(page);
  btnSave->setVisible(page == pgTree);
}

// ---- entry points ----

QString TClient_Options::ShowTreeOptions(QAbstractItemView *ATree, QWidget *AParentForm) {
  // Stored before anything else: the row actions touch the view only while EditMode is
  // emTreeColumns and Tree is still set.
  EditMode = emTreeColumns;
  Tree = ATree;
  ParentForm = AParentForm;
  showPage(pgTree);
  CentreOnForm(this, AParentForm);
  {
    // Lives only inside this block, so the table's controls are enabled again before the modal run
    // starts.
    const TControlsDisabled quiet(*MOptions);
    MOptions->EmptyTable();
    QHeaderView *header = ViewHeader(ATree);
    // Rows in the order the columns stand, so that moving a row up or down moves its column
    // next to its neighbour in the list.
    for (int visual = 0; header && visual < header->count(); ++visual) {
      // Converts position to logical column. If logical column 2 was dragged to the front, visual
      // 0 gives column 2, and the first row gets FieldIndex 2 and ColInd 0.
      const int column = header->logicalIndex(visual);
      // Columns with tag 0 are not offered to the user. They leave gaps in ColInd: with such a
      // column at position 1, the rows hold 0, 2, 3.
      if (ColumnTag(ATree, column) == 0)
        continue;
      MOptions->Append();
      MOptions->FieldByName(fFieldIndex).SetAsInteger(column);
      MOptions->FieldByName(fColInd).SetAsInteger(visual);
      MOptions->FieldByName(fColIndVis).SetAsInteger(visual);
      MOptions->FieldByName(fFieldName).SetAsString(ColumnCaption(ATree, column));
      MOptions->FieldByName(fVisible).SetAsBoolean(!header->isSectionHidden(column));
      MOptions->FieldByName(fWidth).SetAsInteger(ColumnWidth(ATree, column));
      MOptions->Post();
      ColumnStandardName(ATree, column); // remembered before any renaming
    }
    MOptions->First();
  }
  RunModal(this, Prompts::WindowRequest(windowTitle(), Pages->tabText(Pages->indexOf(pgTree))),
           [this](const TPromptAnswer &) {
             accept();
             return true;
           });
  // The result is always empty; the outcome of the dialog is the changed view itself.
  return QString();
}

void TClient_Options::ShowMemData(TMemTable *ATable, QWidget *AParentForm) {
  // Fills the page with one row per field and returns at once, as show() does not wait, so the
  // dialog object must outlive the call. The values are copied as text and do not follow later
  // changes in ATable. A null ATable gives an empty list.
  EditMode = emDataView;
  ParentForm = AParentForm;
  showPage(pgData);
  CentreOnForm(this, AParentForm);
  {
    const TControlsDisabled quiet(*MData);
    MData->EmptyTable();
    for (int i = 0; ATable && i < ATable->FieldCount(); ++i) {
      const TField field = ATable->Field(i);
      MData->Append();
      MData->FieldByName(QStringLiteral("Field")).SetAsString(field.FieldName());
      // A null value is written as the word "null" to tell it apart from an empty string.
      MData->FieldByName(QStringLiteral("Value"))
          .SetAsString(field.IsNull() ? QStringLiteral("null") : field.AsString());
      MData->Post();
    }
    MData->First();
  }
  show();
}

// ---- changes on the current row ----

int TClient_Options::currentRow() const {
  // -1 means there is no row to work on; the actions test for it before reading any field.
  return MOptions->IsEmpty() ? -1 : MOptions->Row();
}

void TClient_Options::ChangeView() {
  if (currentRow() < 0)
    return;
  // The new state is the opposite of the stored one: a row with Visible true gives false here, and
  // the header is then told to hide the section.
  const bool visible = !MOptions->FieldByName(fVisible).AsBoolean();
  MOptions->Edit();
  MOptions->FieldByName(fVisible).SetAsBoolean(visible);
  MOptions->Post();
  // Tree is tested because the view may be absent; the row is changed either way. The header
  // expects a logical index, which is what FieldIndex holds, so earlier moves do not matter.
  if (EditMode == emTreeColumns && Tree)
    if (QHeaderView *header = ViewHeader(Tree))
      header->setSectionHidden(MOptions->FieldByName(fFieldIndex).AsInteger(), !visible);
}

void TClient_Options::ChangeWidth() {
  if (currentRow() < 0)
    return;
  TEditText dialog(this);
  const int width = dialog.GetInteger(this, QStringLiteral("Ширина столбца"),
                                      QStringLiteral("Введите ширину столбца"),
                                      MOptions->FieldByName(fWidth).AsInteger(), 300);
  MOptions->Edit();
  MOptions->FieldByName(fWidth).SetAsInteger(width);
  MOptions->Post();
  // resizeSection also takes the logical index. For a hidden column Qt keeps the size and uses it
  // when the column is shown again.
  if (EditMode == emTreeColumns && Tree)
    if (QHeaderView *header = ViewHeader(Tree))
      header->resizeSection(MOptions->FieldByName(fFieldIndex).AsInteger(), width);
}

void TClient_Options::ChangeName() {
  if (currentRow() < 0)
    return;
  TEditText dialog(this);
  const QString name = dialog.GetText(this, QStringLiteral("Изменение наименования"),
                                      QStringLiteral("Введите наименование параметра"),
                                      MOptions->FieldByName(fFieldName).AsString(), 450);
  MOptions->Edit();
  MOptions->FieldByName(fFieldName).SetAsString(name);
  MOptions->Post();
  // Only the caption changes. The standard name was recorded when the rows were filled, so
  // btnChNameDefaultClick can still bring it back.
  if (EditMode == emTreeColumns && Tree)
    SetColumnCaption(Tree, MOptions->FieldByName(fFieldIndex).AsInteger(), name);
}

void TClient_Options::btnChNameDefaultClick() {
  // Unlike the other actions this one cannot work without the view, since the standard name is
  // asked from it.
  if (currentRow() < 0 || !Tree)
    return;
  const int column = MOptions->FieldByName(fFieldIndex).AsInteger();
  // ShowTreeOptions already called this for each listed column before any renaming, so it gives
  // the name from before the user's changes.
  const QString name = ColumnStandardName(Tree, column);
  SetColumnCaption(Tree, column, name);
  MOptions->Edit();
  MOptions->FieldByName(fFieldName).SetAsString(name);
  MOptions->Post();
}

// Exchanges the positions of the current row and otherRow, in the list and in the view. Both must
// be valid row numbers, which the two callers check. Example: X has ColInd 1 and Y has ColInd 3;
// moving Y up gives Y 1 and X 3, and the sort then puts Y first. FieldIndex is not swapped, so
// each row still points to its own column.
void TClient_Options::swapWith(int otherRow) {
  const int row = currentRow();
  const int colInd = MOptions->FindFieldIndex(fColInd);
  const int colIndVis = MOptions->FindFieldIndex(fColIndVis);
  const int fieldIndex = MOptions->FindFieldIndex(fFieldIndex);
  {
    // One repaint when both rows are done.
    const TControlsDisabled quiet(*MOptions);
    for (int field : {colInd, colIndVis}) {
      // Kept aside because the next line overwrites this cell.
      const QVariant mine = MOptions->CellValue(row, field);
      MOptions->SetCellValue(row, field, MOptions->CellValue(otherRow, field));
      MOptions->SetCellValue(otherRow, field, mine);
    }
    // swapSections expects visual positions, so both logical indexes are converted first. Swapping
    // instead of moving keeps unlisted columns in place: with X at 1, an unlisted column at 2 and
    // Y at 3, the result is Y, the unlisted column, X. This comes before the sort, after which row
    // and otherRow would no longer name the same records.
    if (EditMode == emTreeColumns && Tree)
      if (QHeaderView *header = ViewHeader(Tree))
        header->swapSections(
            header->visualIndex(MOptions->CellValue(row, fieldIndex).toInt()),
            header->visualIndex(MOptions->CellValue(otherRow, fieldIndex).toInt()));
    // The list follows the positions; the moved row stays the current one.
    MOptions->Sort({fColInd});
  }
}

void TClient_Options::btnNodeUpClick() {
  const int row = currentRow();
  // Covers both an empty list (-1) and the first row, which has nothing above it.
  if (row <= 0)
    return;
  swapWith(row - 1);
}

void TClient_Options::btnNodeDownClick() {
  const int row = currentRow();
  // The last row has nothing below it: with 3 records, row 2 is not less than 3 - 1 and stops
  // here.
  if (row < 0 || row >= MOptions->RecordCount() - 1)
    return;
  swapWith(row + 1);
}

void TClient_Options::btnSaveClick() {
  // Only ends the dialog as accepted; the view was already changed action by action.
  accept();
}

bool TClient_Options::eventFilter(QObject *watched, QEvent *event) {
  if (watched == GridOptions && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent *>(event)->key();
    // Return is the main key and Enter the one on the keypad; both toggle visibility, as Space and
    // a double click do.
    if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) {
      ChangeView();
      // Consumes the key so that neither the grid nor the dialog acts on it as well.
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}
