#pragma once
// The base of the system's editor and browser windows: a tree of windows (a window created with
// a base window as owner is its child and is destroyed with it), a list of active operations
// that forbids closing while any of them runs in the window or below it, and the window list.

#include "UFormPositions.h"

#include <QDialog>
#include <QList>
#include <QString>

#include <functional>

class TBase_Form;

enum TOperationType : quint8 {
  optBusy = 0,
  optModified = 1,
  optTransfer = 2,
  optFileEdit = 3,
};

// One operation in progress on a window. Deleting it takes it out of its window's list.
class TActiveOperation {
public:
  TActiveOperation() = default;
  ~TActiveOperation();
  TActiveOperation(const TActiveOperation &) = delete;
  TActiveOperation &operator=(const TActiveOperation &) = delete;

  QString Caption;
  TOperationType OperationType = optBusy;
  QString FormCaption;
  TBase_Form *ParentForm = nullptr;
};

using TMyEvent = std::function<void()>;

// A QDialog with a normal window frame, so that a base window can be shown either on its own
// or modally (the pickers). Every way of closing it (the frame's close control, close(),
// accept(), reject(), done()) runs the close query first; Esc does not close it unless the
// window itself binds Esc to a button.
class TBase_Form : public QDialog {
  Q_OBJECT
public:
  // An owner that is a base window makes this window its child. Any owner is the Qt parent, so
  // the window is destroyed with it.
  explicit TBase_Form(QWidget *AOwner = nullptr);
  ~TBase_Form() override;

  // Null, and nothing registered, when the operation cannot be created.
  TActiveOperation *AddOperation(const QString &ACaption, TOperationType AOperatioinType);
  void EndOperation(TActiveOperation *ActiveOperation);
  void ExtractOperation(TActiveOperation *ActiveOperation);
  virtual bool ValidateClose();
  // Whether this window and every window below it may close; the refusals of the whole subtree
  // are appended to Value.
  bool isCanClose(QString &Value);
  QString getCloseMessage() const;
  void RunOnCloseQuery(bool &CanClose);
  void Delete_Child_Form(TBase_Form *aForm);
  TBase_Form *getParent_Form() const { return Parent_Form; }
  const QList<TBase_Form *> &getChild_Forms() const { return Child_Forms; }
  const QList<TActiveOperation *> &getOperations() const { return Operations; }
  void ShowWindowsList();

  void setOnBeforeClose(TMyEvent hook) { FOnBeforeClose = std::move(hook); }

public slots:
  void done(int r) override;

protected:
  void closeEvent(QCloseEvent *event) override;
  void keyPressEvent(QKeyEvent *event) override;

private:
  TBase_Form *Parent_Form = nullptr;
  QList<TBase_Form *> Child_Forms;
  TMyEvent FOnBeforeClose;
  QList<TActiveOperation *> Operations;
  // Set while a close already approved by the close query is being carried out, so that the
  // dialog's own close path does not ask a second time.
  bool m_closeApproved = false;
};

// The top-level window that owns a native window handle, or null.
QWidget *FindFormByHandle(WId Handle);

// The list of open windows, a window above this unit: the window-list unit implements it and
// the program body registers it (TWinList::Register). While nothing is registered there is no
// list: the look-up gives null and showing does nothing.
class IWindowsList {
public:
  virtual ~IWindowsList() = default;
  // The list window that is open now, or a new one owned by the application; not shown.
  virtual QWidget *FindOrCreateList() = 0;
  // Fills the list from aForm's top-most window, centres it on aForm and shows it.
  virtual void ShowListFor(QWidget *list, TBase_Form *aForm) = 0;
};
void SetWindowsList(IWindowsList *windowsList);
IWindowsList *WindowsList();
