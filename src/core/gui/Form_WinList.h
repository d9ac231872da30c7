#pragma once
// The list of open windows ("Список открытых окон:"): the tree of base windows under the
// top-most one, from which the user brings a window forward or closes it.

#include "UBase_Form.h"

#include <QDialog>
#include <QList>
#include <QPointer>
#include <QString>

class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

// One row of the list. ID, Parent and Pointer hold the window's address as its identity;
// Window is the guarded pointer that maps a row back to the live window (null once the window
// is gone).
struct TWinListRow {
  qint64 ID = 0;
  qint64 Parent = 0;
  QString Name;
  QString Caption;
  QString Class;
  int Img_Index = 0;
  qint64 Pointer = 0;
  QPointer<TBase_Form> Window;
};

class TWinList : public QDialog {
  Q_OBJECT
public:
  // Owned by the application (no parent); closing the list frees it.
  explicit TWinList(QWidget *parent = nullptr);

  // The list window that is open now, or null: there is one at a time.
  static TWinList *FindOpen();
  // Makes this window the list that base windows and the window registry open
  // (SetWindowsList); the program body calls it at start-up. Unregister takes it back.
  static void Register();
  static void Unregister();

  // Centres the list on aForm, fills it from aForm's top-most ancestor and shows it (not modal).
  void ShowList(TBase_Form *aForm);
  void RefreshList();
  void AddFormTree(TBase_Form *aForm);

  TBase_Form *TopForm() const { return FTopForm.data(); }
  const QList<TWinListRow> &Rows() const { return FRows; }
  // The window of the focused row (null when none or when it is gone); selecting a row.
  TBase_Form *CurrentForm() const;
  bool SelectForm(const TBase_Form *aForm);

  // "Перейти к окну": brings the window of the focused row forward.
  void GoToWindow();
  // "Закрыть окно": closes the window of the focused row through its own close, so its close
  // query is asked and a window with active operations (its own or below it) stays open; once
  // it has agreed to close, it is destroyed with its children. Then the list is refreshed.
  void CloseWindow();

  QTreeWidget *Tree = nullptr;
  QPushButton *btnGoTo = nullptr;
  QPushButton *btnCloseWindow = nullptr;
  QPushButton *btnBack = nullptr;

protected:
  bool event(QEvent *e) override;

private:
  void fillTree();

  QPointer<TBase_Form> FTopForm;
  QList<TWinListRow> FRows;
};
