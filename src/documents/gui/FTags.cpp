/*
 * Shows a list of user tags as a tree and edits it in one of two ways: template mode changes the
 * structure, value mode only the values. Data holds the list and the table MT behind the tree; the
 * commands here ask the user, call Data and, when something changed, move the tree's cursor and
 * refresh the actions. OpenForTemplate opens the window without blocking and hands back to the
 * library through TagsClosed. EditSmetaTagValues merges the tags of the active templates and runs
 * the window modally. SetMODE has to come before the layout is restored, because the window
 * position is kept per mode.
 */
#include "FTags.h"

#include "Datamodule.h"
#include "DatamoduleSupport.h"
#include "FDtaLayouts.h"
#include "FEditTable.h"
#include "FSlotGuard.h"
#include "FTemplates.h"
#include "Form_EditText.h"
#include "Form_MsgW.h"
#include "MemTableModels.h"
#include "UInterfaceHelpers.h"
#include "UJsonReaders.h"
#include "UPSmeta.h"
#include "UPrivilegedUsers.h"
#include "UPrompts.h"
#include "UTemplates.h"

#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QToolBar>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

// The tree's layout is saved and restored under this one name, in both modes.
const QString kTreeLayout = QStringLiteral("dg_Tree");

// The node's picture by its kind: group, tag, table, column.
class TTagsModel : public TMemTreeModel {
public:
  TTagsModel(TMemTable *ATable, QObject *AParent)
      : TMemTreeModel(ATable, QStringLiteral("ID"), QStringLiteral("PARENT_ID"), AParent) {
    SetRootValue(-1);
    SetRefillByKey(true);
    const QStyle *s = QApplication::style();
    // Indexed by the number in ITEMTYPE, so the order must match those numbers: kind 2, a table,
    // gets the detailed-view icon.
    m_icons = {s->standardIcon(QStyle::SP_DirIcon), s->standardIcon(QStyle::SP_FileIcon),
               s->standardIcon(QStyle::SP_FileDialogDetailedView),
               s->standardIcon(QStyle::SP_ArrowRight)};
  }
  // Only the picture of the name column is decided here; everything else comes from the base
  // model. A missing row or a kind outside the icon list gives no picture.
  QVariant data(const QModelIndex &index, int role) const override {
    if (role == Qt::DecorationRole && index.column() == m_nameColumn) {
      const int row = TableRowOf(index);
      if (row >= 0) {
        const int kind = Table()->CellValue(row, m_kindColumn).toInt();
        if (kind >= 0 && kind < m_icons.size())
          return m_icons[kind];
      }
      return {};
    }
    return TMemTreeModel::data(index, role);
  }
  // Both are set by the window right after construction. Until then -1 matches no real column, so
  // no picture is drawn.
  int m_nameColumn = -1;
  int m_kindColumn = -1;

private:
  QList<QIcon> m_icons;
};

// The name of a document type's node in the templates table; empty when there is none.
} // namespace

TFormTags::TFormTags(QWidget *AOwner) : QDialog(AOwner) {
  setObjectName(QStringLiteral("TFormTags"));
  setWindowTitle(QStringLiteral("Пользовательские теги"));
  setWindowFlag(Qt::WindowMinMaxButtonsHint, true);
  resize(820, 560);
  auto *layout = new QVBoxLayout(this);

  StructureBar = new QToolBar(this);
  StructureBar->setObjectName(QStringLiteral("StructureBar"));
  layout->addWidget(StructureBar);
  // An action left off the bar is still added to the window, so its shortcut works although the
  // toolbar does not show it.
  const auto action = [this](QAction *&AAction, const char *AName, const QString &ACaption,
                             const QKeySequence &AKey, bool AOnBar) {
    AAction = new QAction(ACaption, this);
    AAction->setObjectName(QLatin1String(AName));
    if (!AKey.isEmpty())
      AAction->setShortcut(AKey);
    addAction(AAction);
    if (AOnBar)
      StructureBar->addAction(AAction);
  };
  action(acNewNode, "acNewNode", QStringLiteral("Создать узел"), QKeySequence(Qt::CTRL | Qt::Key_Q),
         true);
  action(acNewChild, "acNewChild", QStringLiteral("Добавить дочерний узел"),
         QKeySequence(Qt::CTRL | Qt::Key_W), true);
  action(acNewTag, "acNewTag", QStringLiteral("Новый тег"), QKeySequence(Qt::CTRL | Qt::Key_N),
         true);
  action(acNewTable, "acNewTable", QStringLiteral("Создать таблицу"),
         QKeySequence(Qt::CTRL | Qt::Key_T), true);
  action(acNewColumn, "acNewColumn", QStringLiteral("Добавить столбец"), {}, true);
  action(acCaption, "acCaption", QStringLiteral("Заголовок тега"), QKeySequence(Qt::Key_F2), true);
  action(acName, "acName", QStringLiteral("Имя тега"), QKeySequence(Qt::Key_F4), true);
  action(acLevelUp, "acLevelUp", QStringLiteral("Переместить на уровень выше"),
         QKeySequence(Qt::CTRL | Qt::Key_U), true);
  action(acUp, "acUp", QStringLiteral("Переместить вверх"), QKeySequence(Qt::ALT | Qt::Key_Up),
         true);
  action(acDown, "acDown", QStringLiteral("Переместить вниз"), QKeySequence(Qt::ALT | Qt::Key_Down),
         true);
  action(acCopy, "acCopy", QStringLiteral("Копировать"), QKeySequence(Qt::CTRL | Qt::Key_C), true);
  action(acCut, "acCut", QStringLiteral("Вырезать"), QKeySequence(Qt::CTRL | Qt::Key_X), true);
  action(acPaste, "acPaste", QStringLiteral("Вставить"), QKeySequence(Qt::CTRL | Qt::Key_V), true);
  action(acDelete, "acDelete", QStringLiteral("Удалить"), QKeySequence(Qt::CTRL | Qt::Key_Delete),
         true);
  action(acClose, "acClose", QStringLiteral("Закрыть"), QKeySequence(Qt::Key_Escape), true);
  // F2 is shared with acCaption and Escape with acClose. Qt triggers neither of two enabled
  // actions with the same shortcut, so UpdateActions must keep only one of each pair enabled.
  action(acChangeValue, "acChangeValue", QStringLiteral("Изменить значение"),
         QKeySequence(Qt::Key_F2), false);
  action(acEditTable, "acEditTable", QStringLiteral("Редактировать таблицу"), {}, false);
  action(acSave, "acSave", QStringLiteral("Сохранить изменения"),
         QKeySequence(Qt::CTRL | Qt::Key_S), false);
  action(acCloseValues, "acCloseValues", QStringLiteral("Закрыть"), QKeySequence(Qt::Key_Escape),
         false);

  Tree = new QTreeView(this);
  UseWrappedCaptions(Tree);
  Tree->setObjectName(QStringLiteral("Tree"));
  auto *model = new TTagsModel(&Data.MT, this);
  model->m_nameColumn = Data.MT.FindFieldIndex(QStringLiteral("TAGNAME"));
  model->m_kindColumn = Data.MT.FindFieldIndex(QStringLiteral("ITEMTYPE"));
  m_model = model;
  Tree->setModel(m_model);
  // Must follow setModel, which gives the tree a new selection model.
  m_model->BindCurrentRow(Tree->selectionModel());
  Tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
  Tree->setSelectionBehavior(QAbstractItemView::SelectRows);
  // Qt draws the branches in logical column 0 unless told otherwise; here they belong to the tag
  // name, whatever its field index is.
  Tree->setTreePosition(Data.MT.FindFieldIndex(QStringLiteral("TAGNAME")));
  const QList<std::pair<const char *, const char *>> shown = {
      {"TAGNAME", "Имя тега"}, {"CAPTION", "Описание тега"}, {"VALUE", "Значение"}};
  const bool privileged = IsPrivilegedUser();
  // All fields are first hidden, except for privileged users; the loop below then reveals the
  // three meant for everyone.
  for (int c = 0; c < Data.MT.FieldCount(); ++c) {
    SetColumnTag(Tree, c, 0);
    Tree->setColumnHidden(c, !privileged);
  }
  int place = 0;
  for (const auto &[field, caption] : shown) {
    const int c = Data.MT.FindFieldIndex(QLatin1String(field));
    Data.MT.SetFieldCaption(QLatin1String(field), QString::fromUtf8(caption));
    SetColumnTag(Tree, c, 1);
    Tree->setColumnHidden(c, false);
    // moveSection takes visual positions, and each move can shift the others, so the position is
    // looked up anew. The result is TAGNAME at 0, CAPTION at 1 and VALUE at 2, whatever their
    // order in MT.
    Tree->header()->moveSection(Tree->header()->visualIndex(c), place++);
  }
  Tree->setColumnWidth(Data.MT.FindFieldIndex(QStringLiteral("TAGNAME")), 220);
  Tree->setColumnWidth(Data.MT.FindFieldIndex(QStringLiteral("VALUE")), 200);
  layout->addWidget(Tree, 1);

  MemoPanel = new QWidget(this);
  MemoPanel->setObjectName(QStringLiteral("MemoPanel"));
  auto *memoLayout = new QVBoxLayout(MemoPanel);
  memoLayout->setContentsMargins(0, 0, 0, 0);
  Memo = new QPlainTextEdit(MemoPanel);
  Memo->setObjectName(QStringLiteral("Memo"));
  Memo->setReadOnly(true);
  Memo->setMaximumHeight(120);
  memoLayout->addWidget(Memo);
  btnMemoClose = new QPushButton(QStringLiteral("Скрыть"), MemoPanel);
  btnMemoClose->setObjectName(QStringLiteral("btnMemoClose"));
  memoLayout->addWidget(btnMemoClose, 0, Qt::AlignRight);
  MemoPanel->hide();
  layout->addWidget(MemoPanel);

  BottomPanel = new QWidget(this);
  BottomPanel->setObjectName(QStringLiteral("BottomPanel"));
  auto *bottom = new QHBoxLayout(BottomPanel);
  bottom->setContentsMargins(0, 0, 0, 0);
  // The value actions are not on the toolbar, which is hidden in value mode, so they get buttons
  // here that follow their enabled state.
  for (QAction *a : {acChangeValue, acEditTable}) {
    auto *b = new QPushButton(a->text(), BottomPanel);
    b->setObjectName(QStringLiteral("btn_") + a->objectName());
    connect(b, &QPushButton::clicked, a, &QAction::trigger);
    connect(a, &QAction::enabledChanged, b, &QWidget::setEnabled);
    bottom->addWidget(b);
  }
  bottom->addStretch();
  for (QAction *a : {acSave, acCloseValues}) {
    auto *b = new QPushButton(a->text(), BottomPanel);
    b->setObjectName(QStringLiteral("btn_") + a->objectName());
    connect(b, &QPushButton::clicked, a, &QAction::trigger);
    connect(a, &QAction::enabledChanged, b, &QWidget::setEnabled);
    bottom->addWidget(b);
  }
  layout->addWidget(BottomPanel);

  const auto guard = [this](QAction *a, auto slot) {
    GuardedConnect(a, &QAction::triggered, this, a->text(), slot);
  };
  guard(acNewNode, [this] { NewNode(); });
  guard(acNewChild, [this] { NewChildNode(); });
  guard(acNewTag, [this] { NewTag(); });
  guard(acNewTable, [this] { NewTable(); });
  guard(acNewColumn, [this] { NewColumn(); });
  guard(acCaption, [this] { EditCaption(); });
  guard(acName, [this] { EditName(); });
  guard(acLevelUp, [this] { LevelUp(); });
  guard(acUp, [this] { MoveUp(); });
  guard(acDown, [this] { MoveDown(); });
  guard(acCopy, [this] { Copy(); });
  guard(acCut, [this] { Cut(); });
  guard(acPaste, [this] { Paste(); });
  guard(acDelete, [this] { DeleteItem(); });
  guard(acChangeValue, [this] { ChangeValue(); });
  guard(acEditTable, [this] { EditTable(); });
  guard(acSave, [this] { Save(); });
  connect(acClose, &QAction::triggered, this, &QWidget::close);
  connect(acCloseValues, &QAction::triggered, this, &QWidget::close);
  connect(btnMemoClose, &QPushButton::clicked, MemoPanel, &QWidget::hide);
  GuardedConnect(Tree, &QTreeView::doubleClicked, this, QStringLiteral("Двойной щелчок"),
                 [this] { onDoubleClick(); });
  GuardedConnect(&Data.MT, &TMemTable::currentRowChanged, this, QStringLiteral("Выбор строки"),
                 [this] {
                   // Data.MODE is tested here, not m_shownMode, so rows are also selected while
                   // Data is in fmSelect.
                   if (Data.MODE != TFormMode::fmEdit)
                     Data.Select();
                   UpdateActions();
                 });
  // Comes last because it switches the panels and refreshes actions that must exist by then.
  SetMODE(TFormMode::fmTemplate);
}

// fmSelect reaches only Data: a window set up for values and then put into fmSelect keeps its
// bottom panel, and its actions are still worked out for fmEdit.
void TFormTags::SetMODE(TFormMode AMode) {
  Data.MODE = AMode;
  if (AMode == TFormMode::fmSelect)
    return;
  m_shownMode = AMode;
  const bool values = AMode == TFormMode::fmEdit;
  StructureBar->setVisible(!values);
  BottomPanel->setVisible(values);
  UpdateActions();
}

// In template mode the flag is kept but acSave stays off; done still asks about the changes.
void TFormTags::SetCHANGED(bool AValue) {
  Data.CHANGED = AValue;
  acSave->setEnabled(AValue && m_shownMode == TFormMode::fmEdit);
}

void TFormTags::UpdateActions() {
  // The mode that set the window up decides; value mode suspends the structure actions and
  // template mode the value actions.
  const bool values = m_shownMode == TFormMode::fmEdit;
  const TTagsActions a = Data.Actions(m_shownMode);
  // An action is on only when Data allows it and it belongs to the shown mode. In value mode
  // acDelete, a structure action, compares false with true and stays off even if a.Delete is set.
  const auto set = [values](QAction *AAction, bool AOn, bool AValueAction) {
    AAction->setEnabled(AOn && AValueAction == values);
  };
  set(acNewNode, a.NewNode, false);
  set(acNewChild, a.NewChild, false);
  set(acNewTag, a.NewTag, false);
  set(acNewTable, a.NewTable, false);
  set(acNewColumn, a.NewColumn, false);
  set(acCaption, a.Caption, false);
  set(acName, a.Name, false);
  set(acLevelUp, a.LevelUp, false);
  set(acUp, a.Up, false);
  set(acDown, a.Down, false);
  set(acCopy, a.Copy, false);
  set(acCut, a.Cut, false);
  set(acPaste, a.Paste, false);
  set(acDelete, a.Delete, false);
  set(acClose, true, false);
  set(acChangeValue, a.ChangeValue, true);
  set(acEditTable, a.EditTable, true);
  set(acSave, Data.CHANGED, true);
  set(acCloseValues, true, true);
}

// The window is shown without blocking and Data keeps the pointer, so ATags must live as long as
// the window uses it. SetMODE precedes the restore because the position's key is the mode's
// number.
void TFormTags::TemplateTags(int AID, QWidget *ATemplatesParent, TTagList *ATags) {
  Data.TagList = ATags;
  Data.V_ID = AID;
  SetMODE(TFormMode::fmTemplate);
  if (DTA) {
    DtaLayouts::RestoreFormPos(*DTA, this, QString::number(int(Data.MODE)));
    DtaLayouts::RestoreTreeLayout(*DTA, Tree, kTreeLayout);
  }
  TemplatesParent = ATemplatesParent;
  ShowList();
  show();
}

void TFormTags::AddNodeWithData(const TTagList &ATags, int AType) {
  Data.AddNodeWithData(ATags, AType, TTemplatesData::TypeCaption(AType));
}

// Data.Show comes first, so that the row looked up in the tree belongs to the refreshed table.
// With no current row the cursor is not set.
void TFormTags::ShowList() {
  Data.Show();
  Tree->collapseAll();
  if (Data.MT.Row() >= 0)
    Tree->setCurrentIndex(m_model->IndexOfTableRow(Data.MT.Row()));
  UpdateActions();
}

// The mode must be set before this call, since it selects the stored window position.
int TFormTags::ShowModal() {
  if (DTA) {
    DtaLayouts::RestoreFormPos(*DTA, this, QString::number(int(Data.MODE)));
    DtaLayouts::RestoreTreeLayout(*DTA, Tree, kTreeLayout);
  }
  return RunModal(this, Prompts::WindowRequest(windowTitle(), QString()),
                  [this](const TPromptAnswer &) {
                    // Save clears Data.CHANGED, so the accept below passes through done without a
                    // question.
                    if (Data.CHANGED)
                      Save();
                    accept();
                    return true;
                  });
}

// Called after Data has changed the list and set the table's current row; the tree is only made to
// follow.
void TFormTags::redraw() {
  if (Data.MT.Row() >= 0)
    Tree->setCurrentIndex(m_model->IndexOfTableRow(Data.MT.Row()));
  UpdateActions();
}

// The structure commands share this shape: Data does the work and returns whether it did anything,
// and on false the tree is left untouched.
void TFormTags::NewNode() {
  if (Data.NewNode())
    redraw();
}

void TFormTags::NewChildNode() {
  if (Data.NewChildNode())
    redraw();
}

void TFormTags::NewTag() {
  if (Data.NewTag())
    redraw();
}

void TFormTags::NewTable() {
  if (Data.NewTable())
    redraw();
}

void TFormTags::NewColumn() {
  if (Data.NewColumn())
    redraw();
}

void TFormTags::EditCaption() {
  const TTagItem *item = Data.Current();
  if (item == nullptr)
    return;
  QString text;
  if (Dlg_GetText(this, QString(), QStringLiteral("Введите название"), item->CAPTION, 350, text) !=
      rOk)
    return;
  if (Data.SetCaption(text))
    redraw();
}

// Group nodes are refused. The dialog starts from NameRest of the stored name rather than the
// whole TAGNAME, so SetName is given that same part back when the user changes nothing.
void TFormTags::EditName() {
  const TTagItem *item = Data.Current();
  if (item == nullptr || item->ITEMTYPE == itNode)
    return;
  QString text;
  if (Dlg_GetText(this, QString(), QStringLiteral("Введите тег"),
                  TTagsEditor::NameRest(item->TAGNAME), 350, text) != rOk)
    return;
  if (Data.SetName(text))
    redraw();
}

void TFormTags::MoveUp() {
  if (Data.MoveUp())
    redraw();
}

void TFormTags::MoveDown() {
  if (Data.MoveDown())
    redraw();
}

void TFormTags::LevelUp() {
  if (Data.LevelUp())
    redraw();
}

// Copy and Cut leave the tree's cursor alone and only refresh the actions, since what Data now
// holds can change what is allowed.
void TFormTags::Copy() {
  Data.Copy();
  UpdateActions();
}

void TFormTags::Cut() {
  Data.Cut();
  UpdateActions();
}

void TFormTags::Paste() {
  if (Data.Paste())
    redraw();
}

// The check comes before the question, so the user is not asked about an item that cannot go. An
// item with children is refused with no more than a debug line.
void TFormTags::DeleteItem() {
  switch (Data.CanDelete()) {
  case TTagsEditor::TDeleteCheck::NoItem:
    return;
  case TTagsEditor::TDeleteCheck::HasChildren:
    DatamoduleSupport::debugLine(QStringLiteral("Невозможно удалить узел с элементами"));
    return;
  case TTagsEditor::TDeleteCheck::Ok:
    break;
  }
  if (TMsgW::Question(this, QStringLiteral("Удалить элемент?")) != bYes)
    return;
  if (Data.DeleteCurrent())
    redraw();
}

void TFormTags::ChangeValue() {
  const TTagItem *item = Data.Current();
  if (item == nullptr)
    return;
  // Tables and columns have no single value to type, so they go to the table editor; groups fall
  // through to the test below and are ignored.
  if (item->ITEMTYPE == itTable || item->ITEMTYPE == itColumn) {
    EditTable();
    return;
  }
  if (item->ITEMTYPE != itTag)
    return;
  QString text;
  if (Dlg_GetText(this, QString(), QStringLiteral("Введите значение"), item->VALUE, 350, text) !=
      rOk)
    return;
  // A negative count ends the command before the report is touched. With 1 the report text is
  // replaced but the panel stays as it was; with 2 or more it is opened.
  const int count = Data.SetValue(text);
  if (count < 0)
    return;
  Memo->setPlainText(Data.ReportLines.join(u'\n'));
  if (count > 1)
    MemoPanel->show();
  redraw();
}

void TFormTags::EditTable() {
  const TTagItem *item = Data.Current();
  if (item == nullptr || (item->ITEMTYPE != itTable && item->ITEMTYPE != itColumn))
    return;
  // Both IDs are copied out now because the editor works on the same tag list, after which the
  // item pointer may no longer hold. For a column whose PARENT_ID is 12 the editor opens table 12,
  // and the column's own ID is used to show the tree again.
  const int current = item->ID;
  const int table = item->ITEMTYPE == itTable ? item->ID : item->PARENT_ID;
  TEditTable editor(this);
  editor.Init(this, Data.TagList, table);
  editor.ShowModal();
  // SAVED is what counts, not the dialog's result. The columns are propagated before Data.Show so
  // that the tree is built from the updated list, and the change stays unsaved in this window
  // until its own Save.
  if (editor.SAVED()) {
    Data.PropagateColumns(editor.Data.Columns);
    SetCHANGED(true);
    Data.Show(current);
    redraw();
  }
}

// Clearing the flag through SetCHANGED also turns acSave off, and it keeps done from asking again.
void TFormTags::Save() {
  Data.Save();
  SetCHANGED(false);
}

// Double clicks matter in value mode only. One on a table item opens no editor, so it is left to
// the tree's own handling.
void TFormTags::onDoubleClick() {
  if (m_shownMode != TFormMode::fmEdit)
    return;
  const TTagItem *item = Data.Current();
  if (item == nullptr)
    return;
  if (item->ITEMTYPE == itColumn)
    EditTable();
  else if (item->ITEMTYPE == itTag)
    ChangeValue();
}

// Each way of closing the window ends here. An answer other than yes or no leaves it open with its
// changes; no closes it without calling Save.
void TFormTags::done(int r) {
  if (m_closing)
    return;
  if (Data.CHANGED) {
    const TbtnType answer = TMsgW::Question(this, QStringLiteral("Сохранить изменения?"));
    if (answer == bYes)
      Save();
    else if (answer != bNo)
      return;
  }
  // Blocks a nested call while the window closes, and is reset before the signal below goes out.
  m_closing = true;
  if (DTA) {
    DtaLayouts::SaveFormPos(*DTA, this, QString::number(int(Data.MODE)));
    DtaLayouts::SaveTreeLayout(*DTA, Tree, kTreeLayout);
  }
  QDialog::done(r);
  m_closing = false;
  // The signal must stay the last step: its receiver may let this window go, so no member can be
  // read afterwards. Value mode sends nothing, since its caller waits in ShowModal.
  if (m_shownMode == TFormMode::fmTemplate)
    emit TagsClosed(Data.V_ID);
}

void TFormTags::resizeEvent(QResizeEvent *event) {
  QDialog::resizeEvent(event);
  fitCaptionColumn();
}

// Gives the caption column what the name and value columns leave: with a viewport of 800 and
// widths of 220 and 200 it gets 800 - 220 - 200 - 4 = 376. When 20 or less would remain, the
// present width is kept.
void TFormTags::fitCaptionColumn() {
  const int name = Tree->columnWidth(Data.MT.FindFieldIndex(QStringLiteral("TAGNAME")));
  const int value = Tree->columnWidth(Data.MT.FindFieldIndex(QStringLiteral("VALUE")));
  const int caption = Tree->viewport()->width() - name - value - 4;
  if (caption > 20)
    Tree->setColumnWidth(Data.MT.FindFieldIndex(QStringLiteral("CAPTION")), caption);
}

// The library is the window's parent and so owns it. The handler acts only while
// ALibrary->FormTags is this window, so the returned pointer has to be stored there for the
// closing to be handed back.
QWidget *TFormTags::OpenForTemplate(int AID, TTemplates *ALibrary, TTagList *ATags) {
  auto *form = new TFormTags(ALibrary);
  // The library may have let this window go already (another template's tags opened, or the
  // library closing): then the list was stored and there is nothing to hand back.
  QObject::connect(form, &TFormTags::TagsClosed, ALibrary, [ALibrary, form](int) {
    if (ALibrary->FormTags == form)
      ALibrary->CloseTagForm();
  });
  form->TemplateTags(AID, ALibrary, ATags);
  return form;
}

// Returns whether values were saved, not how the window was closed: saving and then pressing
// Escape still gives true. Without options, or when the templates cannot be loaded, no window
// appears and the result is false.
bool EditSmetaTagValues(TPSmeta &ASmeta, QWidget *AOwner) {
  if (!ASmeta.Options)
    return false;
  // Never shown; it only supplies the active-template list and the tags of each template.
  TTemplates library;
  library.Init(ASmeta.Options->TemplatesList);
  if (!library.LoadTemplates(1))
    return false;
  // Declared before the form, so it is destroyed after it and the form's pointer to it stays valid
  // throughout.
  TTagList all;
  TFormTags form(AOwner);
  form.Data.TagList = &all;
  // Each active template is read into a fresh list and then added to the common one under its
  // type's caption. Elements that are not objects are skipped.
  for (const TJSON &element : library.Data.JLIST) {
    if (!element.is_object())
      continue;
    TTagList tags;
    library.GetTags(tags, JsonToInt(element, "ID"));
    form.AddNodeWithData(tags, JsonToInt(element, "TYPE"));
  }
  // Must run after all templates are merged and before ShowList, so that the tree is built from
  // the filled list.
  ASmeta.Options->TagValues.Fill(all);
  form.ShowList();
  form.SetMODE(TFormTags::TFormMode::fmEdit);
  // Putting the list together is not an edit by the user, so the window starts as unchanged and
  // closes without a question if nothing is touched.
  form.SetCHANGED(false);
  // Points into the estimate's own options, which therefore must not be replaced while the window
  // runs.
  form.Data.TagValueList = &ASmeta.Options->TagValues;
  form.ShowModal();
  return form.SAVED();
}
