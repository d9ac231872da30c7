/*
 * Keeps a tree of nodes, each pointing to a window that it may outlive. A node owns its child
 * nodes but not the windows: destroying it leaves the windows alone, while CloseForm deletes the
 * windows and leaves the nodes. Look-ups by object or class name cover direct children only and
 * pass over those whose window is gone.
 */
#include "UChild_List.h"

#include "UBase_Form.h"

#include <QApplication>

// aParent is only recorded; Add is what puts a node into its parent's Childs. ID and FormName are
// copies, still readable once the window is gone.
PChildList::PChildList(QWidget *aForm, PChildList *aParent)
    : Parent(aParent), Form(aForm), ID(reinterpret_cast<quintptr>(aForm)),
      FormName(aForm ? aForm->objectName() : QString()) {}

PChildList::~PChildList() {
  qDeleteAll(Childs);
  Childs.clear();
}

void PChildList::Add(PChildList *aChildList) {
  if (!aChildList)
    return;
  aChildList->Parent = this;
  Childs.append(aChildList);
}

void PChildList::CloseForm() {
  CloseChildForms();
  if (QWidget *w = Form.data()) {
    // Emptied before the delete, so code run by the window's destructor no longer finds it through
    // this node.
    Form.clear();
    delete w;
  }
}

void PChildList::CloseChildForms() {
  for (qsizetype i = Childs.size() - 1; i >= 0; --i)
    Childs[i]->CloseForm();
}

PChildList *PChildList::Delete_FormLink(int Index) {
  if (Index < 0 || Index >= Childs.size())
    return nullptr;
  return Childs.takeAt(Index);
}

PChildList *PChildList::Delete_FormLink(const QObject *aObject) {
  const std::optional<qsizetype> index = GetListIndex(aObject);
  return index ? Childs.takeAt(*index) : nullptr;
}

PChildList *PChildList::Delete_Child(PChildList *aChild) {
  return Childs.removeOne(aChild) ? aChild : nullptr;
}

std::optional<qsizetype> PChildList::GetListIndex(const QObject *aObject) const {
  // A null would otherwise match a child whose window is gone.
  if (!aObject)
    return std::nullopt;
  for (qsizetype i = Childs.size() - 1; i >= 0; --i)
    if (Childs[i]->Form.data() == aObject)
      return i;
  return std::nullopt;
}

QWidget *PChildList::FindByClassName(const QString &aClassName) const {
  for (const PChildList *child : Childs) {
    QWidget *w = child->Form.data();
    if (w && QLatin1String(w->metaObject()->className()) == aClassName)
      return w;
  }
  return nullptr;
}

namespace {
void bringForward(QWidget *w) {
  // Only the minimised bit is cleared, so a maximised window comes back maximised.
  w->setWindowState(w->windowState() & ~Qt::WindowMinimized);
  w->show();
  w->raise();
  w->activateWindow();
}
} // namespace

bool PChildList::ShowByClassName(const QString &aClassName) {
  QWidget *w = FindByClassName(aClassName);
  if (!w)
    return false;
  bringForward(w);
  return true;
}

void PChildList::ShowForm_by_Index(int aIndex) {
  if (aIndex < 0 || aIndex >= Childs.size())
    return;
  if (QWidget *w = Childs[aIndex]->Form.data())
    bringForward(w);
}

QWidget *PChildList::ShowWindowsList() {
  IWindowsList *windowsList = WindowsList();
  return windowsList ? windowsList->FindOrCreateList() : nullptr;
}
