/*
 * Keeps a tree of windows and the operations running on them, and lets a window close only when
 * its close query agrees. Creating a window under another base window links the two; destroying it
 * takes down its children, then its link to the parent, then its operations. closeEvent and done
 * both lead to RunOnCloseQuery, which runs the registered hook, checks the window itself and then
 * its subtree. They share m_closeApproved, so that one path leading into the other does not ask
 * again.
 */
#include "UBase_Form.h"

#include "UPrompts.h"
#include "ULogStrings.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QPointer>

#include <new>
#include <utility>

namespace {
IWindowsList *g_windowsList = nullptr;
} // namespace

void SetWindowsList(IWindowsList *windowsList) {
  g_windowsList = windowsList;
}
IWindowsList *WindowsList() {
  return g_windowsList;
}

TActiveOperation::~TActiveOperation() {
  if (ParentForm)
    ParentForm->ExtractOperation(this);
}

TBase_Form::TBase_Form(QWidget *AOwner) : QDialog(AOwner, Qt::Window) {
  if (auto *owner = qobject_cast<TBase_Form *>(AOwner)) {
    Parent_Form = owner;
    owner->Child_Forms.append(this);
  }
}

// The children are deleted here and not left to QObject's destructor, which runs only after
// Child_Forms, still used by their destructors, is gone.
TBase_Form::~TBase_Form() {
  // Youngest child first; each child leaves Child_Forms in its own destructor.
  while (!Child_Forms.isEmpty())
    delete Child_Forms.takeLast();
  if (Parent_Form) {
    Parent_Form->Delete_Child_Form(this);
    Parent_Form = nullptr;
  }
  // Detach the list first: an operation of a window that is going away must not try to take
  // itself out of it.
  const QList<TActiveOperation *> operations = std::exchange(Operations, {});
  for (TActiveOperation *op : operations) {
    op->ParentForm = nullptr;
    delete op;
  }
}

TActiveOperation *TBase_Form::AddOperation(const QString &ACaption,
                                           TOperationType AOperatioinType) {
  auto *op = new (std::nothrow) TActiveOperation;
  if (!op)
    return nullptr;
  try {
    op->Caption = ACaption;
    op->OperationType = AOperatioinType;
    op->FormCaption = windowTitle();
    Operations.append(op);
  } catch (...) {
    delete op;
    return nullptr;
  }
  op->ParentForm = this;
  return op;
}

void TBase_Form::EndOperation(TActiveOperation *ActiveOperation) {
  delete ActiveOperation;
}

void TBase_Form::ExtractOperation(TActiveOperation *ActiveOperation) {
  Operations.removeOne(ActiveOperation);
}

bool TBase_Form::ValidateClose() {
  return Operations.isEmpty();
}

bool TBase_Form::isCanClose(QString &Value) {
  bool childrenCan = true;
  // Every child is asked, also after a refusal, so that Value names the whole subtree.
  for (qsizetype i = Child_Forms.size() - 1; i >= 0; --i)
    if (!Child_Forms[i]->isCanClose(Value))
      childrenCan = false;
  if (ValidateClose())
    return childrenCan;
  Value += QLatin1Char('\r') + objectName() + getCloseMessage();
  return false;
}

QString TBase_Form::getCloseMessage() const {
  QString text;
  // Captions "Save" and "Load" give "Save 0\rLoad 1\r"; the number is the position in the list,
  // counted from 0.
  for (qsizetype i = 0; i < Operations.size(); ++i)
    text += Operations[i]->Caption + QLatin1Char(' ') + QString::number(i) + QLatin1Char('\r');
  return text;
}

void TBase_Form::RunOnCloseQuery(bool &CanClose) {
  if (FOnBeforeClose) {
    if (PLogStrings *log = AppLog())
      log->Add(QStringLiteral("***** onCloseQuery ") + windowTitle());
    FOnBeforeClose();
  }
  // Checked after the hook, so operations the hook has ended no longer count. A refusal here shows
  // this window's own message and leaves the children unasked.
  if (!ValidateClose()) {
    CanClose = false;
    Prompts::Ask(Prompts::MessageRequest(mInfo, {bOk}, getCloseMessage()));
    return;
  }
  QString msg;
  CanClose = isCanClose(msg);
  if (!CanClose)
    Prompts::Ask(Prompts::MessageRequest(mInfo, {bOk}, msg));
}

void TBase_Form::Delete_Child_Form(TBase_Form *aForm) {
  Child_Forms.removeOne(aForm);
}

void TBase_Form::ShowWindowsList() {
  IWindowsList *windowsList = WindowsList();
  if (!windowsList)
    return;
  if (QWidget *list = windowsList->FindOrCreateList())
    windowsList->ShowListFor(list, this);
}

void TBase_Form::closeEvent(QCloseEvent *event) {
  if (!m_closeApproved) {
    bool canClose = true;
    RunOnCloseQuery(canClose);
    if (!canClose) {
      event->ignore();
      return;
    }
  }
  // QDialog::closeEvent rejects a visible dialog, which arrives in done(); the flag lets that call
  // through. The previous value is put back, so a nested call leaves the flag set for the outer
  // one. The window may be deleted during the close, hence the QPointer.
  const bool approved = std::exchange(m_closeApproved, true);
  const QPointer<TBase_Form> alive(this);
  QDialog::closeEvent(event);
  if (alive)
    m_closeApproved = approved;
}

void TBase_Form::done(int r) {
  if (!m_closeApproved) {
    bool canClose = true;
    // accept() and reject() end up here as well; a refusal leaves the dialog open and a modal loop
    // running.
    RunOnCloseQuery(canClose);
    if (!canClose)
      return;
  }
  const bool approved = std::exchange(m_closeApproved, true);
  const QPointer<TBase_Form> alive(this);
  QDialog::done(r);
  if (alive)
    m_closeApproved = approved;
}

void TBase_Form::keyPressEvent(QKeyEvent *event) {
  // A dialog closes on Esc by itself; the system's windows close on Esc only where they bind it.
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
    event->ignore();
    return;
  }
  QDialog::keyPressEvent(event);
}

QWidget *FindFormByHandle(WId Handle) {
  // winId() would create a native handle for a widget without one, internalWinId() does not. The
  // non-zero test keeps a Handle of 0 from matching such a widget.
  for (QWidget *w : QApplication::topLevelWidgets())
    if (w->internalWinId() && w->internalWinId() == Handle)
      return w;
  return nullptr;
}
