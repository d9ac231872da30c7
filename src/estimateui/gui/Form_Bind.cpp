/*
 * Shows the two condition trees of the binding coefficient, one for the underground and one for
 * the above-ground part, and the coefficients that follow from them. The tables and the
 * calculation live in Data; the models bind each tree's current row to its table. A new current
 * row in Tree, or a toggled check in TreeLand, updates Data first and then ShowResult copies its
 * texts into the labels. DataEdit and DataLoad must fill Data before execute, and save completes
 * RES before the dialog is accepted.
 */
#include "Form_Bind.h"

#include "FSlotGuard.h"
#include "UAppWindows.h"
#include "UInterfaceHelpers.h"
#include "UPrivilegedUsers.h"
#include "UPrompts.h"
#include "UWorkAdditional.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

// The land tree shows its CHECK column as a check box.
class TLandModel : public TMemTreeModel {
public:
  using TMemTreeModel::TMemTreeModel;
  // Answers for the CHECK column itself and leaves the other columns to the base model. The empty
  // display text keeps the stored value from being written beside the box.
  QVariant data(const QModelIndex &index, int role) const override {
    const int check = Table()->FindFieldIndex(QStringLiteral("CHECK"));
    if (index.column() == check) {
      const int row = TableRowOf(index);
      if (row < 0)
        return {};
      if (role == Qt::CheckStateRole)
        return Table()->CellValue(row, check).toBool() ? Qt::Checked : Qt::Unchecked;
      if (role == Qt::DisplayRole)
        return {};
    }
    return TMemTreeModel::data(index, role);
  }
};

// Builds one tree over a model whose table already has its fields, because columns are found by
// field name. Editing is off, so a check changes through TBind::ChangeLand, not through the view.
QTreeView *conditionTree(const QString &AName, TMemTreeModel *AModel, QWidget *AParent) {
  auto *t = new QTreeView(AParent);
  UseWrappedCaptions(t);
  t->setObjectName(AName);
  t->setModel(AModel);
  t->setEditTriggers(QAbstractItemView::NoEditTriggers);
  t->setSelectionBehavior(QAbstractItemView::SelectRows);
  t->setMouseTracking(true);
  AModel->BindCurrentRow(t->selectionModel());
  TMemTable &table = *AModel->Table();
  t->setColumnHidden(table.FindFieldIndex(QStringLiteral("ID")), true);
  t->setColumnHidden(table.FindFieldIndex(QStringLiteral("PARENT")), true);
  QHeaderView *h = t->header();
  const int value = table.FindFieldIndex(QStringLiteral("VALUE"));
  const int text = table.FindFieldIndex(QStringLiteral("TEXT"));
  // moveSection takes visual positions, and the first move shifts the others. With TEXT at 2 and
  // VALUE at 3, moving VALUE to 0 pushes TEXT to 3, so its position has to be read after that
  // move.
  h->moveSection(h->visualIndex(value), 0);
  h->moveSection(h->visualIndex(text), 1);
  // Takes the logical column, so the branches are drawn beside the condition text although VALUE
  // stands to its left.
  t->setTreePosition(text);
  t->setColumnWidth(value, 110);
  t->setColumnWidth(text, 520);
  return t;
}

} // namespace

TBind::TBind(QWidget *AOwner) : QDialog(AOwner) {
  setObjectName(QStringLiteral("TBind"));
  setWindowTitle(QStringLiteral("Расчет коэффициента привязки"));
  resize(800, 620);
  // The captions are set before the models and trees are built on these tables.
  Data.Underground.SetFieldCaption(QStringLiteral("VALUE"),
                                   QStringLiteral("Значение коэффи- циента"));
  Data.Underground.SetFieldCaption(QStringLiteral("TEXT"), QStringLiteral("Условие привязки"));
  Data.Land.SetFieldCaption(QStringLiteral("VALUE"), QStringLiteral("Значение коэффи- циента"));
  Data.Land.SetFieldCaption(QStringLiteral("TEXT"), QStringLiteral("Условие привязки"));
  Data.Land.SetFieldCaption(QStringLiteral("CHECK"), QStringLiteral("Вы- бор"));

  auto *layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(QStringLiteral("Переработка подземной части проекта:"), this));
  m_underModel =
      new TMemTreeModel(&Data.Underground, QStringLiteral("ID"), QStringLiteral("PARENT"), this);
  m_underModel->SetRootValue(0);
  Tree = conditionTree(QStringLiteral("Tree"), m_underModel, this);
  layout->addWidget(Tree);
  layout->addWidget(new QLabel(QStringLiteral("Переработка надземной части проекта:"), this));
  m_landModel = new TLandModel(&Data.Land, QStringLiteral("ID"), QStringLiteral("PARENT"), this);
  m_landModel->SetRootValue(0);
  TreeLand = conditionTree(QStringLiteral("TreeLand"), m_landModel, this);
  TreeLand->setColumnWidth(Data.Land.FindFieldIndex(QStringLiteral("CHECK")), 50);
  layout->addWidget(TreeLand);

  auto *grid = new QGridLayout;
  L_UNDER = new QLabel(this);
  L_UNDER->setObjectName(QStringLiteral("L_UNDER"));
  LBL_VAR = new QLabel(this);
  LBL_VAR->setObjectName(QStringLiteral("LBL_VAR"));
  LBL_VAR->setWordWrap(true);
  L_LAND = new QLabel(this);
  L_LAND->setObjectName(QStringLiteral("L_LAND"));
  L_TOTAL = new QLabel(this);
  L_TOTAL->setObjectName(QStringLiteral("L_TOTAL"));
  grid->addWidget(
      new QLabel(QStringLiteral("Значение коэффициента по переработке подземной части:"), this), 0,
      0);
  grid->addWidget(L_UNDER, 0, 1);
  grid->addWidget(LBL_VAR, 1, 0);
  grid->addWidget(L_LAND, 1, 1);
  grid->addWidget(new QLabel(QStringLiteral("Итого:"), this), 2, 0);
  grid->addWidget(L_TOTAL, 2, 1);
  layout->addLayout(grid);

  auto *buttons = new QHBoxLayout;
  buttons->addStretch();
  btnClose = new QPushButton(QStringLiteral("Закрыть без изменений"), this);
  btnClose->setObjectName(QStringLiteral("btnClose"));
  btnSave = new QPushButton(QStringLiteral("Сохранить"), this);
  btnSave->setObjectName(QStringLiteral("btnSave"));
  btnSave->setDefault(true);
  buttons->addWidget(btnClose);
  buttons->addWidget(btnSave);
  layout->addLayout(buttons);

  GuardedConnect(btnSave, &QPushButton::clicked, this, QStringLiteral("Сохранить"),
                 [this] { save(); });
  GuardedConnect(btnClose, &QPushButton::clicked, this, QStringLiteral("Закрыть без изменений"),
                 [this] { reject(); });
  // In the underground tree the current row is itself the choice, so moving to another row, by
  // mouse or keyboard, recalculates at once.
  GuardedConnect(Tree->selectionModel(), &QItemSelectionModel::currentChanged, this,
                 QStringLiteral("Выбор условия"), [this] {
                   Data.UndergroundChanged();
                   ShowResult();
                 });
  // In the land tree a click counts only in the CHECK column; clicking elsewhere just moves the
  // current row.
  GuardedConnect(TreeLand, &QTreeView::clicked, this, QStringLiteral("Выбор условия"),
                 [this](const QModelIndex &index) {
                   if (index.column() == Data.Land.FindFieldIndex(QStringLiteral("CHECK")))
                     ChangeLand();
                 });
  TreeLand->installEventFilter(this);
  Tree->installEventFilter(this);
}

// Gives focus to the tree under the mouse pointer, so the keyboard acts on it without a click.
// Space in the land tree toggles the check whichever column is current, and returning true keeps
// the view from handling the key too.
bool TBind::eventFilter(QObject *watched, QEvent *event) {
  if (event->type() == QEvent::Enter && (watched == Tree || watched == TreeLand))
    static_cast<QWidget *>(watched)->setFocus();
  if (watched == TreeLand && event->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent *>(event)->key() == Qt::Key_Space) {
    ChangeLand();
    return true;
  }
  return QDialog::eventFilter(watched, event);
}

// Scrolling waits until the dialog is shown, as the trees get their real size only then; the
// restored row may lie far down the list.
void TBind::showEvent(QShowEvent *event) {
  QDialog::showEvent(event);
  Tree->scrollTo(Tree->currentIndex());
  TreeLand->scrollTo(TreeLand->currentIndex());
}

// Has to run before execute, which uses the text of LBL_VAR as its prompt. The trees are expanded
// after filling because a QTreeView shows new branches collapsed.
bool TBind::FillData(int SB) {
  Data.FillData(SB);
  LBL_VAR->setText(Data.LBL_VAR);
  Tree->expandAll();
  TreeLand->expandAll();
  return true;
}

// Data computes the texts and the labels only copy them, so the call to Data must come first.
void TBind::ShowResult() {
  Data.ShowResult();
  L_UNDER->setText(Data.L_UNDER);
  L_LAND->setText(Data.L_LAND);
  L_TOTAL->setText(Data.L_TOTAL);
}

void TBind::ChangeLand() {
  Data.ChangeLand();
  ShowResult();
}

void TBind::save() {
  // Runs before the dump and accept, so the log line and the caller's RES() both see the state it
  // leaves.
  Data.GetSumLand();
  LogWindowLine(Json::Dump(Data.RES));
  accept();
}

// A scripted answer presses the save button whatever its content, so it goes through save() as a
// user's click does.
int TBind::execute() {
  return RunModal(this, Prompts::WindowRequest(windowTitle(), LBL_VAR->text()),
                  [this](const TPromptAnswer &) {
                    btnSave->click();
                    return true;
                  });
}

bool TBind::DataEdit(TFormView AView, int SB, QString &JEditString) {
  if (IsPrivilegedUser())
    if (IAppWindows *w = AppWindows())
      w->ShowLogWindow();
  FillData(SB);
  // Restoring needs the rows already filled. When it succeeds, the table's row is translated to a
  // model index so that the tree shows the same condition as Data.
  if (Data.Restore(JEditString))
    Tree->setCurrentIndex(m_underModel->IndexOfTableRow(Data.Underground.Row()));
  // Called even though currentChanged does the same: that signal is silent when the current index
  // does not move, and the labels would then keep old text.
  Data.UndergroundChanged();
  ShowResult();
  // Set on every call, since the same dialog may serve a first view and later a repeated one.
  btnClose->setVisible(AView == TFormView::fvNonFirstView);
  const int result = execute();
  // A first view returns true however the dialog was closed; on a repeated view closing without
  // saving gives false, which tells the caller to keep the former result.
  return AView == TFormView::fvFirstView || result == QDialog::Accepted;
}

// Same sequence as DataEdit without the restoring step; the visibility of btnClose is left as it
// was.
bool TBind::DataLoad(int SB) {
  FillData(SB);
  Data.UndergroundChanged();
  ShowResult();
  return execute() == QDialog::Accepted;
}
