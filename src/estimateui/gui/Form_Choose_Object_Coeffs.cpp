/*
 * Shows and edits the correcting coefficients of the editor's working copy, with a catalogue tree
 * above and the chosen coefficients below. LoadFactors fills M_LK for the object's position, and
 * the actions pass its current row, or the coefficient behind the current row of LKSelected, to
 * ObjectCoeffs. LKSelected is only a picture of the coefficient list: after a change it is filled
 * again, the working copy is marked as modified, and the editor and then the labels are refreshed.
 * The editor must have its working copy before the page is opened, and its page stack and
 * coefficient button before the page is built.
 */
#include "Form_Choose_Object_Coeffs.h"

#include "Datamodule.h"
#include "FSlotGuard.h"
#include "Form_Choose_Object.h"
#include "Form_Choose_Object_Pages.h"
#include "Form_EditText.h"
#include "Form_MsgW.h"
#include "Form_OBL.h"
#include "Form_Weight.h"
#include "TextFormat.h"
#include "UInterfaceHelpers.h"
#include "UObjectCoeffs.h"
#include "UOptions.h"
#include "UPSmeta.h"

#include <QAction>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableView>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

// Shows at most three decimals and no trailing zeros, so 1.5 keeps one decimal and 2 shows none.
// An unassigned value gives an empty text and not a zero.
QString coeffNumber(const VDouble &AValue) {
  return AValue.IsNull() ? QString() : TextFormat::formatFloat(u"0.###", AValue.VALUE);
}

// The chosen coefficients with the picture of each one's status in place of its number.
class TChosenCoeffsModel : public TMemTableModel {
public:
  // The column of the picture is looked up once, here, so the table must already have its fields
  // when the model is made. The page's constructor defines LKSelected first for this reason.
  TChosenCoeffsModel(TMemTable *ATable, QObject *AParent)
      : TMemTableModel(ATable, AParent),
        m_image(ATable->FindFieldIndex(QStringLiteral("IMGSTATUS"))) {}
  QVariant data(const QModelIndex &AIndex, int ARole) const override {
    if (AIndex.isValid() && AIndex.column() == m_image) {
      // The number is withheld from the display role, otherwise it would stand beside the picture.
      // Roles other than display and decoration fall through to the base model.
      if (ARole == Qt::DisplayRole)
        return {};
      if (ARole == Qt::DecorationRole) {
        const QVariant v = Table()->CellValue(AIndex.row(), m_image);
        return v.isNull() ? QVariant() : QVariant(StatusImage(v.toInt()));
      }
    }
    return TMemTableModel::data(AIndex, ARole);
  }

private:
  int m_image;
};

// Relies on the view's columns standing in the order of the table's fields, so a field index
// serves as a column number. Fields not named, such as the keys, stay in the model and are merely
// hidden.
void showOnly(QTreeView *AView, const TMemTable &ATable, const QStringList &AFields) {
  for (int c = 0; c < ATable.FieldCount(); ++c)
    AView->setColumnHidden(c, !AFields.contains(ATable.FieldDef(c).Name));
}

// A separate overload because setColumnHidden belongs to the tree and table views themselves and
// not to their common base class.
void showOnly(QTableView *AView, const TMemTable &ATable, const QStringList &AFields) {
  for (int c = 0; c < ATable.FieldCount(); ++c)
    AView->setColumnHidden(c, !AFields.contains(ATable.FieldDef(c).Name));
}

} // namespace

TChooseCoeffPage::TChooseCoeffPage(TChoose_Object *AEditor)
    : QWidget(AEditor->Tabs), m_editor(AEditor) {
  setObjectName(QStringLiteral("tabCoeff"));
  // Both tables get their fields before any model or column setting below, since those look fields
  // up by name.
  ObjectCoeffs::DefineM_LK(M_LK);
  ObjectCoeffs::DefineLKSelected(LKSelected);
  auto *page = new QVBoxLayout(this);

  auto *info = new QHBoxLayout;
  page->addLayout(info);
  info->addWidget(new QLabel(QStringLiteral("ОБЪЕКТ:"), this));
  LBL_NAME_OBJ = new QLabel(this);
  LBL_NAME_OBJ->setObjectName(QStringLiteral("LBL_NAME_OBJ"));
  info->addWidget(LBL_NAME_OBJ, 1);
  info->addWidget(new QLabel(QStringLiteral("ЗНАЧЕНИЕ НАТУРАЛЬНОГО ПОКАЗАТЕЛЯ:"), this));
  LBL_NP = new QLabel(this);
  LBL_NP->setObjectName(QStringLiteral("LBL_NP"));
  info->addWidget(LBL_NP);

  TreeK = new QTreeView(this);
  UseWrappedCaptions(TreeK);
  TreeK->setObjectName(QStringLiteral("TreeK"));
  TreeK->setEditTriggers(QAbstractItemView::NoEditTriggers);
  m_factors = new TGroupTreeModel(&M_LK, QStringLiteral("ID"), QStringLiteral("PARENT"), this);
  TreeK->setModel(m_factors);
  // Setting a model gives the view a new selection model, so the binding has to come after
  // setModel. From here on the table's current row follows the tree, and AddCoeff and the comment
  // box read the row from the table.
  m_factors->BindCurrentRow(TreeK->selectionModel());
  showOnly(TreeK, M_LK,
           {QStringLiteral("NAME_KOEFF"), QStringLiteral("S_NAME"), QStringLiteral("VAL_MIN")});
  TreeK->header()->setStretchLastSection(false);
  TreeK->header()->setSectionResizeMode(M_LK.FindFieldIndex(QStringLiteral("NAME_KOEFF")),
                                        QHeaderView::Stretch);
  TreeK->setColumnWidth(M_LK.FindFieldIndex(QStringLiteral("S_NAME")), 220);
  TreeK->setColumnWidth(M_LK.FindFieldIndex(QStringLiteral("VAL_MIN")), 90);
  page->addWidget(TreeK, 3);
  cfComments = new QPlainTextEdit(this);
  cfComments->setObjectName(QStringLiteral("cfComments"));
  cfComments->setReadOnly(true);
  cfComments->setMaximumHeight(60);
  page->addWidget(cfComments);

  auto *buttons = new QHBoxLayout;
  page->addLayout(buttons);
  // Makes an action and its button in one step and ties it to a member function. The outer lambda
  // borrows the local button row and runs only inside the constructor; the connected one copies
  // the handler, because it outlives this call.
  auto action = [&](const char *name, const QString &caption, const QString &hint,
                    void (TChooseCoeffPage::*handler)()) {
    auto *a = new QAction(caption, this);
    a->setObjectName(QLatin1String(name));
    if (!hint.isEmpty())
      a->setToolTip(hint);
    auto *b = new QToolButton(this);
    b->setDefaultAction(a);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    buttons->addWidget(b);
    GuardedConnect(a, &QAction::triggered, this, caption, [this, handler] { (this->*handler)(); });
    return a;
  };
  acAddCoeff = action("acAddCoeff", QStringLiteral("Добавить коэффициент"), QString(),
                      &TChooseCoeffPage::AddCoeff);
  acCoeffValue = action("acCoeffValue", QStringLiteral("Установить значение"),
                        QStringLiteral("Установить значение коэффициента в диапазоне"),
                        &TChooseCoeffPage::SetCoeffValue);
  acCoeffOptions = action("acCoeffOptions", QStringLiteral("Параметры коэффициента"),
                          QStringLiteral("Установить значение удельного веса коэффициента"),
                          &TChooseCoeffPage::CoeffOptions);
  acCoeffDelete = action("acCoeffDelete", QStringLiteral("Удалить коэффициент"), QString(),
                         &TChooseCoeffPage::CoeffDelete);
  acCoeffUse = action("acCoeffUse", QStringLiteral("Вкл. / откл."),
                      QStringLiteral("Включает или отключает коэффициент из расчета"),
                      &TChooseCoeffPage::CoeffUse);
  buttons->addStretch();

  GridSelectedCoef = new QTableView(this);
  UseWrappedCaptions(GridSelectedCoef);
  GridSelectedCoef->setObjectName(QStringLiteral("GridSelectedCoef"));
  GridSelectedCoef->setEditTriggers(QAbstractItemView::NoEditTriggers);
  GridSelectedCoef->setSelectionBehavior(QAbstractItemView::SelectRows);
  GridSelectedCoef->setSelectionMode(QAbstractItemView::SingleSelection);
  m_selected = new TChosenCoeffsModel(&LKSelected, this);
  GridSelectedCoef->setModel(m_selected);
  m_selected->BindCurrentRow(GridSelectedCoef->selectionModel());
  showOnly(GridSelectedCoef, LKSelected,
           {QStringLiteral("IMGSTATUS"), QStringLiteral("NAME_FACTOR"), QStringLiteral("S_NAME"),
            QStringLiteral("VALUE"), QStringLiteral("WEIGHT"), QStringLiteral("VALUEW"),
            QStringLiteral("NATP")});
  LKSelected.SetFieldCaption(QStringLiteral("IMGSTATUS"), QStringLiteral(" "));
  GridSelectedCoef->horizontalHeader()->setSectionResizeMode(
      LKSelected.FindFieldIndex(QStringLiteral("NAME_FACTOR")), QHeaderView::Stretch);
  GridSelectedCoef->setColumnWidth(LKSelected.FindFieldIndex(QStringLiteral("IMGSTATUS")), 28);
  page->addWidget(GridSelectedCoef, 2);
  EmptyText = AttachEmptyText(GridSelectedCoef, QStringLiteral("Коэффициенты не выбраны"));

  auto *totals = new QHBoxLayout;
  page->addLayout(totals);
  totals->addWidget(new QLabel(QStringLiteral("Общий корректирующий коэффициент:"), this));
  LBL_COEF_RESULT = new QLabel(this);
  LBL_COEF_RESULT->setObjectName(QStringLiteral("LBL_COEF_RESULT"));
  totals->addWidget(LBL_COEF_RESULT);
  totals->addWidget(new QLabel(QStringLiteral("Максимальное значение коэффициента:"), this));
  LBL_MAX_K = new QLabel(this);
  LBL_MAX_K->setObjectName(QStringLiteral("LBL_MAX_K"));
  totals->addWidget(LBL_MAX_K);
  totals->addStretch();

  // The comment box follows the catalogue's current row and is emptied when there is none, so a
  // text of an earlier factor does not stay.
  GuardedConnect(
      &M_LK, &TMemTable::currentRowChanged, this, QStringLiteral("Выбор фактора"), [this] {
        cfComments->setPlainText(
            M_LK.HasRow() ? M_LK.FieldByName(QStringLiteral("COMMENT")).AsString() : QString());
      });
  GuardedConnect(&LKSelected, &TMemTable::currentRowChanged, this,
                 QStringLiteral("Выбор коэффициента"), [this] { ShowCoeffButtons(); });
  // Bound to the click and not to the row change: refilling LKSelected also moves its current row,
  // and that must not pull the factor tree away from where the user left it.
  GuardedConnect(GridSelectedCoef, &QTableView::clicked, this, QStringLiteral("Выбор коэффициента"),
                 [this] { FactorOfSelected(); });
  // Goes through the action, so a double click and the button share one handler.
  GuardedConnect(TreeK, &QTreeView::doubleClicked, this, QStringLiteral("Добавить коэффициент"),
                 [this] { acAddCoeff->trigger(); });
  GuardedConnect(m_editor->btnKoeff, &QPushButton::clicked, this,
                 QStringLiteral("Корректирующие коэффициенты"), [this] { OpenInAdd(); });
  ShowCoeffButtons();
}

// Null while the editor has no working copy, which callers have to check. The list belongs to the
// working copy, so the pointer is fetched anew for each use and not kept.
TCoeffList *TChooseCoeffPage::list() const {
  return m_editor->WorkObject ? m_editor->WorkObject->WBList->CoeffList.get() : nullptr;
}

void TChooseCoeffPage::changed() {
  if (m_editor->WorkObject)
    m_editor->WorkObject->MODIFY_FLAG = true;
}

void TChooseCoeffPage::LoadFactors() {
  if (!m_editor->WorkObject || DTA == nullptr)
    return;
  DTA->LoadCorrectionFactors(m_editor->WorkObject->Position(), M_LK);
  // The columns are hidden again after the load, by the fields the table has at that moment.
  showOnly(TreeK, M_LK,
           {QStringLiteral("NAME_KOEFF"), QStringLiteral("S_NAME"), QStringLiteral("VAL_MIN")});
}

// Reads the working copy without a check, so the editor must be prepared first, as EditCoeffList
// does. Hiding the button panel keeps the user on this page.
void TChooseCoeffPage::OpenAlone() {
  m_editor->setWindowTitle(QStringLiteral("КОЭФФИЦИЕНТЫ: ") + m_editor->WorkObject->NAME.VALUE);
  LoadFactors();
  ShowCoeffList();
  m_editor->btnSave->setEnabled(true);
  m_editor->TabPanel->hide();
  m_editor->Tabs->setCurrentWidget(this);
  m_editor->ShowData();
  ShowInfo();
}

void TChooseCoeffPage::OpenInAdd() {
  m_editor->btnKoeff->setChecked(true);
  LoadFactors();
  ShowCoeffList();
  TreeK->collapseAll();
  // Moving the tree to the first node also sets the catalogue's current row through the binding,
  // so there is a factor to add at once.
  TreeK->setCurrentIndex(m_factors->index(0, 0));
  m_editor->ShowData();
  ShowInfo();
  m_editor->Tabs->setCurrentWidget(this);
}

void TChooseCoeffPage::ShowCoeffList() {
  if (TCoeffList *l = list())
    ObjectCoeffs::ShowCoeffList(*l, LKSelected);
  ShowCoeffButtons();
}

// Finds the coefficient behind the current row of LKSelected in the working copy's list. The
// result is owned by the list and is null without a working copy.
TCoeff *TChooseCoeffPage::SelectedCoeff() const {
  const TCoeffList *l = list();
  return l != nullptr ? ObjectCoeffs::SelectedCoeff(LKSelected, *l) : nullptr;
}

void TChooseCoeffPage::ShowCoeffButtons() {
  const ObjectCoeffs::TCoeffButtons b = ObjectCoeffs::CoeffButtons(SelectedCoeff());
  acAddCoeff->setEnabled(b.Add);
  acCoeffValue->setEnabled(b.Value);
  acCoeffOptions->setEnabled(b.Options);
  acCoeffDelete->setEnabled(b.Delete);
  acCoeffUse->setEnabled(b.Use);
}

// Only copies values from the working copy to the labels and calculates nothing. The actions call
// it last, after the editor's own refresh, so that the labels show the final total.
void TChooseCoeffPage::ShowInfo() {
  if (!m_editor->WorkObject)
    return;
  const TPObject &w = *m_editor->WorkObject;
  LBL_NAME_OBJ->setText(w.NAME.VALUE);
  LBL_NP->setText(coeffNumber(w.WBList->BaseData->NP));
  LBL_COEF_RESULT->setText(coeffNumber(w.WBList->CoeffList->VALUE));
  LBL_MAX_K->setText(coeffNumber(w.MAX_K));
}

void TChooseCoeffPage::AddCoeff() {
  TCoeffList *l = list();
  if (l == nullptr)
    return;
  TCoeff *added = nullptr;
  // The factor comes from the current row of M_LK. The callback is asked about replacing a
  // coefficient with the same index, and any result but Added leaves the display and the modified
  // flag as they were.
  const ObjectCoeffs::TAddResult r = ObjectCoeffs::AddCoeff(
      *l, M_LK,
      [this] {
        return TMsgW::Question(
                   m_editor,
                   QStringLiteral("Коэффициент с таким индексом есть в списке\rЗаменить?")) == bYes;
      },
      &added);
  if (r != ObjectCoeffs::TAddResult::Added)
    return;
  ShowCoeffList();
  // Refilling the table does not keep the new coefficient in focus, so it is located by its
  // pointer. The buttons are then set once more for that row.
  ObjectCoeffs::CoeffLocate(LKSelected, added);
  ShowCoeffButtons();
  changed();
  m_editor->ShowData();
  ShowInfo();
}

void TChooseCoeffPage::SetCoeffValue() {
  TCoeff *c = SelectedCoeff();
  // Only a range coefficient takes a value from the user. With MIN 1.1 and MAX 1.3 the dialog gets
  // these as its limits and names both in its label.
  if (c == nullptr || c->GetCoeffType() != ctRange)
    return;
  TEditParameters p = TEditText::DefaultDoubleValue();
  p.MIN = c->MIN;
  p.MAX = c->MAX;
  p.DIGITS = 3;
  p.FORM_WIDTH = 550;
  p.CAPTION_TEXT = QStringLiteral("Установить значение");
  p.LABEL_TEXT = QStringLiteral("Введите значение коэффициента в интервале от %1 до %2")
                     .arg(c->MIN.ToString(), c->MAX.ToString());
  const VDouble value = TEditText::Edit_VDouble_P(m_editor, p, c->VALUE);
  // The dialog reports its outcome in the parameters it was given, so they are read after the
  // call.
  if (p.MODALRESULT != QDialog::Accepted || value.IsNull())
    return;
  ObjectCoeffs::SetValue(*c, value.VALUE);
  m_editor->ShowData();
  ShowCoeffList();
  ObjectCoeffs::CoeffLocate(LKSelected, c);
  ShowCoeffButtons();
  changed();
  ShowInfo();
}

void TChooseCoeffPage::CoeffOptions() {
  TCoeff *c = SelectedCoeff();
  if (c == nullptr)
    return;
  {
    TWGHT dialog(m_editor);
    dialog.Edit(c);
  }
  // The dialog is handed the coefficient alone and not the list, so the total is recalculated
  // here, before anything is shown.
  if (TCoeffList *l = list())
    l->CalcTotalCoeff();
  ShowCoeffList();
  m_editor->ShowData();
  changed();
  ShowInfo();
}

void TChooseCoeffPage::CoeffUse() {
  TCoeff *c = SelectedCoeff();
  if (c == nullptr)
    return;
  // A false result is a refusal for the calculation date: the message names that date, and the
  // copy is not marked as modified.
  if (!ObjectCoeffs::ToggleUse(*c)) {
    const POptions *options =
        m_editor->ESmeta != nullptr ? m_editor->ESmeta->Options.get() : nullptr;
    TMsgW::Info(m_editor, QStringLiteral("Нельзя использовать коэффициент на дату расчета ") +
                              (options != nullptr ? DateToDMY(options->DATECALC) : QString()));
    return;
  }
  ShowCoeffList();
  m_editor->ShowData();
  changed();
  ShowInfo();
}

void TChooseCoeffPage::CoeffDelete() {
  TCoeff *c = SelectedCoeff();
  if (c == nullptr)
    return;
  if (TMsgW::Question(m_editor, QStringLiteral("Удалить коэффициент?")) != bYes)
    return;
  // The pointer is not used after this call. The refilled table decides which row is current, and
  // the buttons follow it.
  ObjectCoeffs::DeleteCoeff(*c);
  ShowCoeffList();
  m_editor->ShowData();
  changed();
  ShowInfo();
}

void TChooseCoeffPage::FactorOfSelected() {
  const TCoeff *c = SelectedCoeff();
  if (c == nullptr)
    return;
  // The catalogue holds only what was loaded for this object, so the factor may be absent; a
  // negative row then leaves the tree where it is. A found row is a flat table row and has to be
  // turned into a tree index.
  const int row = ObjectCoeffs::FactorRowOf(M_LK, *c);
  if (row >= 0)
    TreeK->setCurrentIndex(m_factors->IndexOfTableRow(row));
}

// ---- the editor's entry point ----

TChoose_Object *TChoose_Object::EditCoeffList(TPObject *aPObject, TPSmeta *aESmeta,
                                              TBase_Form *aParent_Form) {
  auto *w = new TChoose_Object(aParent_Form);
  // The preparation makes the working copy that OpenAlone reads, so it comes first. No objects
  // table is passed, as this mode chooses no object.
  w->prepare(TChooseObjectMode::coEditCoeff, aPObject, aESmeta, nullptr);
  w->tabCoeff->OpenAlone();
  return w;
}
