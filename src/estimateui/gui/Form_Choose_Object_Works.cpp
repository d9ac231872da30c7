/*
 * Builds and runs a page that picks works from a catalogue tree into the list of the object being
 * edited. The TWorkClass given at construction selects the texts, widget names, editor button and
 * work list, so both kinds of page share this code. The real list belongs to the editor's
 * WorkObject; Catalogue and Selected are tables filled from it for display. An action therefore
 * changes the list first, then refills Selected through ShowWorks and raises MODIFY_FLAG. Opening
 * a page loads the catalogue and the list before the page is used.
 */
#include "Form_Choose_Object_Works.h"

#include "FSlotGuard.h"
#include "Form_Choose_Object.h"
#include "Form_Choose_Object_Pages.h"
#include "Form_EditText.h"
#include "Form_MsgW.h"
#include "TextFormat.h"
#include "UInterfaceHelpers.h"
#include "UObjectWorks.h"

#include <QAction>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableView>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

// Each page by its kind: the names its parts go by.
struct TWorkPageNames {
  const char *Page, *Tree, *Grid, *Add, *Rename, *Delete, *Name, *NP;
};
// A class other than wcRelated gets the names of the additional page. The static tables keep the
// returned reference valid after the call.
const TWorkPageNames &namesOf(TWorkClass AClass) {
  static const TWorkPageNames additional{"tabWorkAdditinal", "treeAW",     "cxGridDBTableView4",
                                         "acAddAW",          "acRenameAW", "acDeleteAW",
                                         "LBL_NAME_OBJ",     "LBL_NP"};
  static const TWorkPageNames related{"tabWorkRelated", "treeRW",     "cxGridDBTableView1",
                                      "acAddRW",        "acRenameRW", "acDeleteRW",
                                      "LBL_SOP_NAME",   "LBL_SOP_NP"};
  return AClass == wcRelated ? related : additional;
}

} // namespace

// The editor's Tabs and its two page buttons must exist before a page is built: Tabs becomes the
// parent, and one of the buttons is connected at the end.
TChooseWorksPage::TChooseWorksPage(TChoose_Object *AEditor, TWorkClass AClass)
    : QWidget(AEditor->Tabs), Class(AClass), m_editor(AEditor) {
  const ObjectWorks::TWorkPageTexts &texts = ObjectWorks::Texts(AClass);
  const TWorkPageNames &names = namesOf(AClass);
  setObjectName(QLatin1String(names.Page));
  // The fields must be defined first, because the captions, the hidden columns and the column
  // widths below are all looked up through them.
  ObjectWorks::DefineCatalogue(Catalogue, AClass);
  ObjectWorks::DefineSelected(Selected);
  Selected.SetFieldCaption(QStringLiteral("TEXT"), texts.SelectedText);
  Selected.SetFieldCaption(QStringLiteral("NAME"), texts.SelectedName);
  auto *page = new QVBoxLayout(this);

  auto *info = new QHBoxLayout;
  page->addLayout(info);
  info->addWidget(new QLabel(QStringLiteral("ОБЪЕКТ:"), this));
  LBL_NAME_OBJ = new QLabel(this);
  LBL_NAME_OBJ->setObjectName(QLatin1String(names.Name));
  info->addWidget(LBL_NAME_OBJ, 1);
  info->addWidget(new QLabel(QStringLiteral("ЗНАЧЕНИЕ НАТУРАЛЬНОГО ПОКАЗАТЕЛЯ:"), this));
  LBL_NP = new QLabel(this);
  LBL_NP->setObjectName(QLatin1String(names.NP));
  info->addWidget(LBL_NP);

  auto *lists = new QHBoxLayout;
  page->addLayout(lists, 1);
  auto *left = new QVBoxLayout;
  lists->addLayout(left, 1);
  left->addWidget(new QLabel(texts.CatalogueCaption, this));
  Tree = new QTreeView(this);
  UseWrappedCaptions(Tree);
  Tree->setObjectName(QLatin1String(names.Tree));
  Tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
  m_catalogue = new TGroupTreeModel(&Catalogue, QLatin1String(texts.KeyField),
                                    QStringLiteral("PARENT"), this);
  Tree->setModel(m_catalogue);
  // Setting a model gives the view a new selection model, so the binding has to come after
  // setModel. It ties the table's current row to the tree's, which is how AddWork can read the
  // chosen work from Catalogue.
  m_catalogue->BindCurrentRow(Tree->selectionModel());
  // Field numbers serve as column numbers here. Only DOC_NAME and NAME stay visible; the other
  // fields remain in the table for the code to read.
  for (int c = 0; c < Catalogue.FieldCount(); ++c)
    Tree->setColumnHidden(c, Catalogue.FieldDef(c).Name != QLatin1String("DOC_NAME") &&
                                 Catalogue.FieldDef(c).Name != QLatin1String("NAME"));
  // The last column may be a hidden one, so stretching is turned off for it and given to NAME,
  // which takes the width that DOC_NAME leaves.
  Tree->header()->setStretchLastSection(false);
  Tree->header()->setSectionResizeMode(Catalogue.FindFieldIndex(QStringLiteral("NAME")),
                                       QHeaderView::Stretch);
  Tree->setColumnWidth(Catalogue.FindFieldIndex(QStringLiteral("DOC_NAME")), 180);
  left->addWidget(Tree);

  auto *right = new QVBoxLayout;
  lists->addLayout(right, 1);
  right->addWidget(new QLabel(texts.SelectedCaption, this));
  auto *buttons = new QHBoxLayout;
  right->addLayout(buttons);
  // Makes an action with its tool button and routes it to a member function. The inner lambda
  // copies the handler pointer because it runs long after the constructor's locals are gone.
  auto action = [&](const char *name, const QString &caption, void (TChooseWorksPage::*handler)()) {
    auto *a = new QAction(caption, this);
    a->setObjectName(QLatin1String(name));
    auto *b = new QToolButton(this);
    b->setDefaultAction(a);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    buttons->addWidget(b);
    GuardedConnect(a, &QAction::triggered, this, caption, [this, handler] { (this->*handler)(); });
    return a;
  };
  acAdd = action(names.Add, texts.AddAction, &TChooseWorksPage::AddWork);
  acRename = action(names.Rename, texts.RenameAction, &TChooseWorksPage::RenameWork);
  acDelete = action(names.Delete, texts.DeleteAction, &TChooseWorksPage::DeleteWork);
  buttons->addStretch();
  Grid = new QTableView(this);
  UseWrappedCaptions(Grid);
  Grid->setObjectName(QLatin1String(names.Grid));
  Grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  Grid->setSelectionBehavior(QAbstractItemView::SelectRows);
  Grid->setSelectionMode(QAbstractItemView::SingleSelection);
  m_selected = new TMemTableModel(&Selected, this);
  Grid->setModel(m_selected);
  // As with the tree, this must follow setModel. SelectedWork depends on the current row of
  // Selected matching the row marked in the grid.
  m_selected->BindCurrentRow(Grid->selectionModel());
  // The row number stands in the vertical header.
  for (int c = 0; c < Selected.FieldCount(); ++c)
    Grid->setColumnHidden(c, Selected.FieldDef(c).Name != QLatin1String("TEXT") &&
                                 Selected.FieldDef(c).Name != QLatin1String("NAME"));
  Grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
  right->addWidget(Grid);
  // Attached after the grid has its model, since the text follows the model found at that moment.
  EmptyText = AttachEmptyText(Grid, QStringLiteral("Нет выбранных работ"));

  // A double click triggers the action instead of calling AddWork, so a disabled action blocks
  // both ways of adding.
  GuardedConnect(Tree, &QTreeView::doubleClicked, this, texts.AddAction,
                 [this] { acAdd->trigger(); });
  QPushButton *button = AClass == wcRelated ? m_editor->btnRelWork : m_editor->btnAddWork;
  GuardedConnect(button, &QPushButton::clicked, this, button->text(), [this] { OpenInAdd(); });
}

// Null while the editor has no working object. Callers must test for that before touching the
// list.
TWorkList *TChooseWorksPage::list() const {
  return m_editor->WorkObject ? &ObjectWorks::ListOf(*m_editor->WorkObject, Class) : nullptr;
}

void TChooseWorksPage::changed() {
  if (m_editor->WorkObject)
    m_editor->WorkObject->MODIFY_FLAG = true;
}

void TChooseWorksPage::LoadCatalogue() {
  if (m_editor->WorkObject)
    ObjectWorks::LoadCatalogue(*m_editor->WorkObject, Class, Catalogue);
}

// WorkObject must be set before this call, because its name is read without a test. The static
// entry points below call prepare first for that reason.
void TChooseWorksPage::OpenAlone() {
  m_editor->setWindowTitle(ObjectWorks::Texts(Class).Caption + m_editor->WorkObject->NAME.VALUE);
  LoadCatalogue();
  ShowWorks();
  // The page is switched directly, since the panel is hidden in this mode.
  m_editor->TabPanel->hide();
  m_editor->Tabs->setCurrentWidget(this);
  m_editor->btnSave->setEnabled(true);
  m_editor->ShowData();
  ShowInfo();
}

void TChooseWorksPage::OpenInAdd() {
  if (!m_editor->WorkObject)
    return;
  // Without an indicator the user is sent back to the object page. Its button is checked along
  // with the switch, so that the button and the visible page agree.
  if (m_editor->WorkObject->WBList->BaseData->NP.IsNull()) {
    TMsgW::Info(m_editor, QStringLiteral("Выберите объект и задайте натуральный показатель"));
    m_editor->btnObj->setChecked(true);
    m_editor->Tabs->setCurrentWidget(m_editor->tabObject);
    return;
  }
  (Class == wcRelated ? m_editor->btnRelWork : m_editor->btnAddWork)->setChecked(true);
  LoadCatalogue();
  ShowWorks();
  ShowInfo();
  m_editor->Tabs->setCurrentWidget(this);
  // Each opening starts at the first top row with the branches closed, whatever was open before.
  Tree->setCurrentIndex(m_catalogue->index(0, 0));
  Tree->collapseAll();
}

// Refills Selected from the object's list; ASelect names the work to select, and null asks for
// none in particular. Without an object the table is left as it is.
void TChooseWorksPage::ShowWorks(const TWork *ASelect) {
  if (const TWorkList *l = list())
    ObjectWorks::ShowWorks(*l, Selected, ASelect);
}

// Turns the current row of Selected back into the work it stands for in the object's list. The
// result may be null, so the rename and delete actions test it before doing anything.
TWork *TChooseWorksPage::SelectedWork() const {
  const TWorkList *l = list();
  return l != nullptr ? ObjectWorks::SelectedWork(Selected, *l) : nullptr;
}

void TChooseWorksPage::ShowInfo() {
  if (!m_editor->WorkObject)
    return;
  const TPObject &w = *m_editor->WorkObject;
  LBL_NAME_OBJ->setText(w.NAME.VALUE);
  const VDouble &np = w.WBList->BaseData->NP;
  // A missing indicator leaves the label blank, so it cannot be mistaken for a real value of 0.
  LBL_NP->setText(np.IsNull() ? QString() : TextFormat::formatFloat(u",0.##", np.VALUE));
}

void TChooseWorksPage::AddWork() {
  TWorkList *l = list();
  // A row that does not count as a work ends the action silently, before a dialog opens. Double
  // clicks on the tree arrive here too, so this is an ordinary case.
  if (l == nullptr || !ObjectWorks::IsCatalogueWork(Catalogue, Class))
    return;
  const ObjectWorks::TWorkPageTexts &texts = ObjectWorks::Texts(Class);
  TEditParameters p = TEditText::DefaultString();
  p.CAPTION_TEXT = texts.AddCaption;
  p.LABEL_TEXT = texts.AddLabel;
  VString preset;
  preset.VSet(Catalogue.FieldByName(QStringLiteral("NAME")).AsString());
  // The catalogue name is only a starting value for the user to edit. The dialog's outcome comes
  // back in p.MODALRESULT, and both an accepted dialog and a non-null name are needed to go on.
  const VString name = TEditText::Edit_VString_P(m_editor, p, preset);
  if (p.MODALRESULT != QDialog::Accepted || name.IsNull())
    return;
  TWork *w = ObjectWorks::AddWork(*l, Catalogue, name);
  // When no work was created, the list on screen and the modified flag stay untouched.
  if (w == nullptr)
    return;
  changed();
  ShowWorks(w);
}

void TChooseWorksPage::RenameWork() {
  TWork *w = SelectedWork();
  if (w == nullptr)
    return;
  TEditParameters p = TEditText::DefaultString();
  p.CAPTION_TEXT = QStringLiteral("Наименование работы");
  p.LABEL_TEXT = QStringLiteral("Новое наименование работы");
  VString preset;
  preset.VSet(w->NAME);
  const VString name = TEditText::Edit_VString_P(m_editor, p, preset);
  if (p.MODALRESULT != QDialog::Accepted)
    return;
  // Unlike adding, renaming accepts an empty answer: a null name is stored as an empty string.
  w->NAME = name.IsNull() ? QString() : name.VALUE;
  ShowWorks(w);
  changed();
}

void TChooseWorksPage::DeleteWork() {
  TWork *w = SelectedWork();
  if (w == nullptr)
    return;
  // An answer other than bYes keeps the work.
  if (TMsgW::Question(m_editor, QStringLiteral("Удалить запись?")) != bYes)
    return;
  ObjectWorks::DeleteWork(*w);
  // No work is passed for selection, because w has just been deleted and must not be used again.
  ShowWorks();
  changed();
}

// ---- the editor's entry points ----

TChoose_Object *TChoose_Object::EditAdditionalWorkList(TPObject *aPObject, TPSmeta *aESmeta,
                                                       TBase_Form *aParent_Form) {
  auto *w = new TChoose_Object(aParent_Form);
  // prepare comes before OpenAlone, which reads the working object at once.
  w->prepare(TChooseObjectMode::coEditAddWork, aPObject, aESmeta, nullptr);
  w->tabWorkAdditinal->OpenAlone();
  return w;
}

TChoose_Object *TChoose_Object::EditRelatedWorkList(TPObject *aPObject, TPSmeta *aESmeta,
                                                    TBase_Form *aParent_Form) {
  auto *w = new TChoose_Object(aParent_Form);
  // The mode and the page must name the same kind of work: coEditRelWork goes with tabWorkRelated,
  // as coEditAddWork goes with tabWorkAdditinal above.
  w->prepare(TChooseObjectMode::coEditRelWork, aPObject, aESmeta, nullptr);
  w->tabWorkRelated->OpenAlone();
  return w;
}
