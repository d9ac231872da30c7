/*
 * Shows the base windows as a parent and child tree and lets the user bring one forward or close
 * it. ShowList climbs from the given window to its top-most ancestor, AddFormTree flattens that
 * tree into FRows, and fillTree turns the rows into tree items. An item stores only its index in
 * FRows, so CurrentForm and SelectForm go from item to index to guarded window pointer, and the
 * items must match the rows they were built from. RefreshList re-reads the rows whenever the list
 * is activated. Other code reaches the list through the IWindowsList object that Register
 * installs.
 */
#include "Form_WinList.h"

#include "FSlotGuard.h"
#include "UBase_Form.h"
#include "UInterfaceHelpers.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHash>
#include <QHeaderView>
#include <QPushButton>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {
// Item data holding the row's index in FRows. It stays valid when RefreshList returns early,
// because equal rows keep equal indexes.
constexpr int RowIndexRole = Qt::UserRole + 1;

qint64 identity(const QObject *o) {
  return qint64(reinterpret_cast<quintptr>(o));
}
} // namespace

TWinList::TWinList(QWidget *parent) : QDialog(parent) {
  setObjectName(QStringLiteral("WinList"));
  setWindowTitle(QStringLiteral("Список открытых окон:"));
  // close() frees the list, so it must be created with new and not touched after closing.
  setAttribute(Qt::WA_DeleteOnClose);
  setFixedSize(469, 540);

  Tree = new QTreeWidget(this);
  Tree->setObjectName(QStringLiteral("Tree"));
  Tree->setColumnCount(1);
  Tree->setHeaderHidden(true);
  Tree->setIconSize(QSize(16, 16));
  Tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // A double click goes to the window, so it must not also fold the branch.
  Tree->setExpandsOnDoubleClick(false);

  btnBack = new QPushButton(QStringLiteral("Назад"), this);
  btnGoTo = new QPushButton(QStringLiteral("Перейти к окну"), this);
  btnCloseWindow = new QPushButton(QStringLiteral("Закрыть окно"), this);
  btnGoTo->setDefault(true);
  btnBack->setAutoDefault(false);
  btnCloseWindow->setAutoDefault(false);

  auto *buttons = new QHBoxLayout;
  buttons->addWidget(btnBack);
  buttons->addStretch(1);
  buttons->addWidget(btnGoTo);
  buttons->addWidget(btnCloseWindow);
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(2, 2, 2, 2);
  layout->addWidget(Tree, 1);
  layout->addLayout(buttons);

  GuardedConnect(btnGoTo, &QPushButton::clicked, this, "Перейти к окну", &TWinList::GoToWindow);
  GuardedConnect(btnCloseWindow, &QPushButton::clicked, this, "Закрыть окно",
                 &TWinList::CloseWindow);
  connect(btnBack, &QPushButton::clicked, this, &QDialog::close);
  GuardedConnect(Tree, &QTreeWidget::itemDoubleClicked, this, "Перейти к окну",
                 [this] { GoToWindow(); });
}

TWinList *TWinList::FindOpen() {
  for (QWidget *w : QApplication::topLevelWidgets())
    if (auto *list = qobject_cast<TWinList *>(w))
      return list;
  return nullptr;
}

namespace {
class WindowsListImpl final : public IWindowsList {
public:
  QWidget *FindOrCreateList() override {
    if (TWinList *open = TWinList::FindOpen())
      return open;
    return new TWinList();
  }
  void ShowListFor(QWidget *list, TBase_Form *aForm) override {
    if (auto *winList = qobject_cast<TWinList *>(list))
      winList->ShowList(aForm);
  }
};
WindowsListImpl g_windowsListImpl;
} // namespace

void TWinList::Register() {
  SetWindowsList(&g_windowsListImpl);
}

void TWinList::Unregister() {
  // Takes back only its own registration; a list that someone else installed since stays in place.
  if (WindowsList() == &g_windowsListImpl)
    SetWindowsList(nullptr);
}

void TWinList::ShowList(TBase_Form *aForm) {
  if (aForm)
    CentreOnForm(this, aForm);
  FRows.clear();
  TBase_Form *top = aForm;
  // For windows A > B > C, ShowList(C) climbs to A. With a null form the rows stay empty and an
  // empty list is shown.
  while (top && top->getParent_Form())
    top = top->getParent_Form();
  FTopForm = top;
  if (top)
    AddFormTree(top);
  fillTree();
  show();
}

void TWinList::RefreshList() {
  const QList<TWinListRow> before = FRows;
  FRows.clear();
  if (TBase_Form *top = FTopForm.data())
    AddFormTree(top);
  // Activation re-reads the rows; the tree is rebuilt only when they changed, so that the
  // focused row, the scrolling and a click in progress survive.
  const auto same = [](const TWinListRow &a, const TWinListRow &b) {
    // A destroyed window leaves a null Window in the old row, so a new window at the same address
    // still counts as a change.
    return a.ID == b.ID && a.Parent == b.Parent && a.Caption == b.Caption &&
           a.Img_Index == b.Img_Index && a.Window == b.Window;
  };
  if (std::equal(before.begin(), before.end(), FRows.begin(), FRows.end(), same))
    return;
  // The items still carry indexes into the old rows, so the focused window is looked up in before,
  // and this must happen ahead of fillTree, which clears the items.
  const QPointer<TBase_Form> current = [&]() -> TBase_Form * {
    const QTreeWidgetItem *item = Tree->currentItem();
    if (!item)
      return nullptr;
    const qsizetype i = item->data(0, RowIndexRole).toLongLong();
    return (i >= 0 && i < before.size()) ? before[i].Window.data() : nullptr;
  }();
  fillTree();
  if (current)
    SelectForm(current);
}

void TWinList::AddFormTree(TBase_Form *aForm) {
  if (!aForm)
    return;
  // A window without a parent gets no row: for A > B > C the rows are B, then C.
  if (TBase_Form *parent = aForm->getParent_Form()) {
    TWinListRow row;
    row.ID = identity(aForm);
    row.Parent = identity(parent);
    row.Name = aForm->objectName();
    row.Caption = aForm->windowTitle();
    row.Class = QString::fromLatin1(aForm->metaObject()->className());
    if (row.Class == QLatin1String("TKnowlBase_HTML"))
      row.Img_Index = 1;
    else if (row.Class == QLatin1String("TCalculations"))
      row.Img_Index = 2;
    row.Pointer = row.ID;
    row.Window = aForm;
    FRows.append(row);
  }
  // Children follow their parent's row, which gives the parent-first order fillTree relies on.
  for (TBase_Form *child : aForm->getChild_Forms())
    AddFormTree(child);
}

void TWinList::fillTree() {
  Tree->clear();
  const QIcon icons[] = {style()->standardIcon(QStyle::SP_TitleBarNormalButton),
                         style()->standardIcon(QStyle::SP_FileDialogInfoView),
                         style()->standardIcon(QStyle::SP_FileDialogContentsView)};
  // Rows come parent first, so a row's parent item exists when the row is placed; a row whose
  // parent has no row (the children of the top-most window) is a root of the tree.
  QHash<qint64, QTreeWidgetItem *> items;
  for (qsizetype i = 0; i < FRows.size(); ++i) {
    const TWinListRow &row = FRows[i];
    // value() gives null for an unknown parent, which makes the item a root.
    QTreeWidgetItem *parentItem = items.value(row.Parent);
    auto *item = parentItem ? new QTreeWidgetItem(parentItem) : new QTreeWidgetItem(Tree);
    item->setText(0, row.Caption);
    item->setIcon(0, icons[qBound(0, row.Img_Index, 2)]);
    item->setData(0, RowIndexRole, qlonglong(i));
    items.insert(row.ID, item);
  }
  Tree->expandAll();
  if (Tree->topLevelItemCount() > 0)
    Tree->setCurrentItem(Tree->topLevelItem(0));
}

TBase_Form *TWinList::CurrentForm() const {
  const QTreeWidgetItem *item = Tree->currentItem();
  if (!item)
    return nullptr;
  const qsizetype i = item->data(0, RowIndexRole).toLongLong();
  return (i >= 0 && i < FRows.size()) ? FRows[i].Window.data() : nullptr;
}

bool TWinList::SelectForm(const TBase_Form *aForm) {
  const qint64 id = identity(aForm);
  for (QTreeWidgetItemIterator it(Tree); *it; ++it) {
    const qsizetype i = (*it)->data(0, RowIndexRole).toLongLong();
    // The Window check skips the row of a destroyed window whose address a new one may have taken.
    if (i >= 0 && i < FRows.size() && FRows[i].ID == id && FRows[i].Window) {
      Tree->setCurrentItem(*it);
      return true;
    }
  }
  return false;
}

void TWinList::GoToWindow() {
  TBase_Form *form = CurrentForm();
  if (!form)
    return;
  // Clears only the minimized bit, so a maximized window comes back maximized.
  form->setWindowState(form->windowState() & ~Qt::WindowMinimized);
  form->show();
  form->raise();
  form->activateWindow();
}

void TWinList::CloseWindow() {
  // Guarded because close() can run code that destroys the window; the second check of form
  // prevents a double delete. When close() returns false the window refused and is kept.
  QPointer<TBase_Form> form = CurrentForm();
  if (form && form->close() && form)
    delete form.data();
  RefreshList();
}

bool TWinList::event(QEvent *e) {
  // Windows may have been opened, renamed or closed while the list was in the background.
  if (e->type() == QEvent::WindowActivate)
    RefreshList();
  return QDialog::event(e);
}
