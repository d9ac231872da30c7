/*
 * Edits the rows of one table tag in a grid over Data.TheTable, with buttons and shortcuts that
 * all run through actions. Init loads the table, ShowModal runs the window, and done asks about
 * unsaved changes before it lets the window close. The row and column commands commit the cell
 * still being edited and call Data; those that may change rows then bring the grid's cursor back
 * to the table's current row. Whether Save is offered follows Data.CHANGED, except that opening a
 * cell editor offers it at once.
 */
#include "FEditTable.h"

#include "Datamodule.h"
#include "FDtaLayouts.h"
#include "FSlotGuard.h"
#include "FTags.h"
#include "Form_MsgW.h"
#include "MemTableModels.h"
#include "UInterfaceHelpers.h"
#include "UPrompts.h"

#include <QAction>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>

#include <functional>
#include <limits>

// A cell's editor takes text of any length (a line edit stops at 32767 characters by default),
// and the window can commit the editor still open when an action reads the table.
class TCellDelegate : public QStyledItemDelegate {
public:
  using QStyledItemDelegate::QStyledItemDelegate;
  // OnEdit fires when the editor opens, before a character is typed, because the text reaches the
  // table only on commit and Save would otherwise stay off until then.
  QWidget *createEditor(QWidget *AParent, const QStyleOptionViewItem &AOption,
                        const QModelIndex &AIndex) const override {
    QWidget *w = QStyledItemDelegate::createEditor(AParent, AOption, AIndex);
    if (auto *line = qobject_cast<QLineEdit *>(w))
      line->setMaxLength(std::numeric_limits<int>::max());
    m_editor = w;
    // What is being typed counts as a change: Save takes it.
    if (OnEdit)
      OnEdit();
    return w;
  }
  std::function<void()> OnEdit;
  // Emits the signals the view listens to, so the text goes into the model the same way as after
  // Enter. The commit must come before the close, which discards the editor. With no editor open
  // nothing happens.
  void CommitOpen() {
    if (QWidget *w = m_editor.data()) {
      emit commitData(w);
      emit closeEditor(w, QAbstractItemDelegate::NoHint);
    }
  }

private:
  // Mutable because createEditor is const. The view destroys editors by itself, and the QPointer
  // then turns null instead of dangling.
  mutable QPointer<QWidget> m_editor;
};

TEditTable::TEditTable(QWidget *AOwner) : QDialog(AOwner) {
  setObjectName(QStringLiteral("TEditTable"));
  setWindowTitle(QStringLiteral("EditTable"));
  resize(760, 460);
  auto *layout = new QVBoxLayout(this);
  auto *top = new QHBoxLayout;
  // Makes an action and a button that mirrors it: a click triggers the action, and enabling or
  // disabling the action does the same to the button. The action is also added to the window so
  // that its shortcut works there.
  const auto action = [&](QAction *&AAction, const char *AName, const QString &ACaption,
                          const QKeySequence &AKey) {
    AAction = new QAction(ACaption, this);
    AAction->setObjectName(QLatin1String(AName));
    if (!AKey.isEmpty())
      AAction->setShortcut(AKey);
    addAction(AAction);
    auto *b = new QPushButton(ACaption, this);
    b->setObjectName(QStringLiteral("btn_") + QLatin1String(AName));
    // Without focus of its own, the button leaves the focus in the grid, so a click does not move
    // it out of the cell being edited.
    b->setFocusPolicy(Qt::NoFocus);
    connect(b, &QPushButton::clicked, AAction, &QAction::trigger);
    connect(AAction, &QAction::enabledChanged, b, &QWidget::setEnabled);
    top->addWidget(b);
  };
  action(acNewRow, "acNewRow", QStringLiteral("Новая строка"), QKeySequence(Qt::CTRL | Qt::Key_N));
  action(acCopyRow, "acCopyRow", QStringLiteral("Сделать копию строки"), {});
  action(acDelete, "acDelete", QStringLiteral("Удалить"), QKeySequence(Qt::CTRL | Qt::Key_Delete));
  action(acUp, "acUp", QStringLiteral("Переместить вверх"), QKeySequence(Qt::ALT | Qt::Key_Up));
  action(acDown, "acDown", QStringLiteral("Переместить вниз"),
         QKeySequence(Qt::ALT | Qt::Key_Down));
  action(acCopyColumn, "acCopyColumn", QStringLiteral("Скопировать данные столбца"),
         QKeySequence(Qt::CTRL | Qt::Key_C));
  action(acPasteColumn, "acPasteColumn", QStringLiteral("Вставить данные в столбец"),
         QKeySequence(Qt::CTRL | Qt::Key_V));
  action(acSave, "acSave", QStringLiteral("Сохранить"), QKeySequence(Qt::CTRL | Qt::Key_S));
  action(acClose, "acClose", QStringLiteral("Закрыть"), QKeySequence(Qt::Key_Escape));
  top->addStretch();
  layout->addLayout(top);

  GridView = new QTableView(this);
  UseWrappedCaptions(GridView);
  GridView->setObjectName(QStringLiteral("GridView"));
  m_model = new TMemTableModel(&Data.TheTable, this);
  GridView->setModel(m_model);
  // Must follow setModel, which gives the view a new selection model.
  m_model->BindCurrentRow(GridView->selectionModel());
  m_delegate = new TCellDelegate(GridView);
  // Turns the action on directly, since Data.CHANGED knows nothing yet of text that is still in
  // the editor.
  m_delegate->OnEdit = [this] { acSave->setEnabled(true); };
  GridView->setItemDelegate(m_delegate);
  GridView->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                            QAbstractItemView::AnyKeyPressed);
  GridView->setSelectionMode(QAbstractItemView::SingleSelection);
  layout->addWidget(GridView, 1);
  lblNoData = new QLabel(QStringLiteral("Нет данных"), this);
  lblNoData->setObjectName(QStringLiteral("lblNoData"));
  lblNoData->setAlignment(Qt::AlignCenter);
  layout->addWidget(lblNoData);

  GuardedConnect(acNewRow, &QAction::triggered, this, acNewRow->text(), [this] { NewRow(); });
  GuardedConnect(acCopyRow, &QAction::triggered, this, acCopyRow->text(), [this] { CopyRow(); });
  GuardedConnect(acDelete, &QAction::triggered, this, acDelete->text(), [this] { DeleteRow(); });
  GuardedConnect(acUp, &QAction::triggered, this, acUp->text(), [this] { MoveUp(); });
  GuardedConnect(acDown, &QAction::triggered, this, acDown->text(), [this] { MoveDown(); });
  GuardedConnect(acCopyColumn, &QAction::triggered, this, acCopyColumn->text(),
                 [this] { CopyColumn(); });
  GuardedConnect(acPasteColumn, &QAction::triggered, this, acPasteColumn->text(),
                 [this] { PasteColumn(); });
  GuardedConnect(acSave, &QAction::triggered, this, acSave->text(), [this] { Save(); });
  connect(acClose, &QAction::triggered, this, &QWidget::close);
  for (auto signal : {&TMemTable::currentRowChanged, &TMemTable::rowChanged,
                      &TMemTable::rowInserted, &TMemTable::rowRemoved})
    GuardedConnect(&Data.TheTable, signal, this, QStringLiteral("Строка таблицы"),
                   [this] { UpdateActions(); });
  GuardedConnect(&Data.TheTable, &TMemTable::resetDone, this, QStringLiteral("Строка таблицы"),
                 [this] { UpdateActions(); });
  if (DTA)
    DtaLayouts::RestoreFormPos(*DTA, this);
  UpdateActions();
}

// A null TagList leaves the grid unfilled. The column data copied earlier is taken from the tags
// window's clipboard; without such a window Data gets a null clipboard.
void TEditTable::Init(TFormTags *FormTags, TTagList *TagList, int Root) {
  ParentFormTags = FormTags;
  if (TagList == nullptr)
    return;
  Data.Init(FormTags ? &FormTags->Data.CLIPBOARD : nullptr, *TagList, Root);
  // Field 0 is not a column item, so it stays hidden and the widths start at field 1.
  GridView->setColumnHidden(0, true);
  for (int c = 1; c < Data.TheTable.FieldCount(); ++c)
    GridView->setColumnWidth(c, 160);
  if (Data.TheTable.RecordCount() > 0)
    FocusCell(0, 0);
  UpdateActions();
}

int TEditTable::ShowModal() {
  // Save comes before accept because accept ends in done, which asks its question whenever
  // Data.CHANGED is still set.
  return RunModal(this, Prompts::WindowRequest(windowTitle(), QString()),
                  [this](const TPromptAnswer &) {
                    Save();
                    accept();
                    return true;
                  });
}

void TEditTable::UpdateActions() {
  acUp->setEnabled(Data.CanMoveUp());
  acDown->setEnabled(Data.CanMoveDown());
  acCopyRow->setEnabled(Data.HasRow());
  acDelete->setEnabled(Data.HasRow());
  acSave->setEnabled(Data.CHANGED);
  lblNoData->setVisible(Data.TheTable.RecordCount() == 0);
}

// The hidden field 0 shifts the numbers by one: grid column 3 is column item 2. With no valid cell
// focused, the first column item is taken, or -1 when the table has no columns.
int TEditTable::FocusedColumn() const {
  const QModelIndex i = GridView->currentIndex();
  return i.isValid() && i.column() > 0 ? i.column() - 1 : (Data.Columns.empty() ? -1 : 0);
}

void TEditTable::FocusCell(int ARow, int AColumn) {
  GridView->setCurrentIndex(m_model->index(ARow, Data.FieldOf(AColumn)));
}

void TEditTable::commitOpenEditor() {
  m_delegate->CommitOpen();
}

// Data has already set the table's current row; the grid follows it and stays in the same column.
// After the last row is deleted Row() is negative and the cursor is left alone.
void TEditTable::afterChange() {
  if (Data.TheTable.Row() >= 0) {
    const int column = std::max(FocusedColumn(), 0);
    GridView->setCurrentIndex(m_model->index(Data.TheTable.Row(), Data.FieldOf(column)));
  }
  UpdateActions();
}

void TEditTable::NewRow() {
  commitOpenEditor();
  Data.NewRow();
  afterChange();
}

void TEditTable::CopyRow() {
  commitOpenEditor();
  Data.CopyRow();
  afterChange();
}

void TEditTable::DeleteRow() {
  commitOpenEditor();
  Data.DeleteRow();
  afterChange();
}

void TEditTable::MoveUp() {
  commitOpenEditor();
  Data.MoveUp();
  afterChange();
}

void TEditTable::MoveDown() {
  commitOpenEditor();
  Data.MoveDown();
  afterChange();
}

// The commit comes first so that a value still being typed is part of the copied column. Data gets
// -1 when there are no column items.
void TEditTable::CopyColumn() {
  commitOpenEditor();
  Data.CopyColumn(FocusedColumn());
}

void TEditTable::PasteColumn() {
  commitOpenEditor();
  Data.PasteColumn(FocusedColumn());
  afterChange();
}

void TEditTable::Save() {
  commitOpenEditor();
  Data.Save();
  afterChange();
}

// Accept, reject and closing the window all end here. The open editor is committed before CHANGED
// is read, so text typed last is asked about too. An answer other than yes or no keeps the window
// open.
void TEditTable::done(int r) {
  if (m_closing)
    return;
  commitOpenEditor();
  if (Data.CHANGED) {
    const TbtnType answer = TMsgW::Question(this, QStringLiteral("Сохранить изменения?"));
    if (answer == bYes)
      Save();
    else if (answer != bNo)
      return;
  }
  // Makes a nested call return at once while the window closes; reset afterwards so that the same
  // window can be run again.
  m_closing = true;
  if (DTA)
    DtaLayouts::SaveFormPos(*DTA, this);
  QDialog::done(r);
  m_closing = false;
}
