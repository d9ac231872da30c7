#pragma once
// TPerm ("Редактирование привилегий "): the administrator ticks the privileges of one user
// account. The full list comes from the server; the account's own privileges are ticked; saving
// writes the ticked set into the account as its privilege string ("[3][7]", in the order of the
// list). It sends nothing itself: the users window writes the result to the server, the user
// editor keeps it with the account it edits.

#include "TesvarUtil.h"

#include <QDialog>

class PApp_Options;
class QLabel;
class QPushButton;
class QTableView;
class TMemTable;
class TMemTableModel;

class TPerm : public QDialog {
  Q_OBJECT
public:
  explicit TPerm(QWidget *parent = nullptr);
  ~TPerm() override;

  // Loads the list, ticks what aUser holds and runs the dialog modally. Result is the account
  // with OpResult rOk and its new PERM_Str after "Сохранить привилегии", otherwise the account
  // as it came with OpResult rCancel.
  void EditPermissions(const TUser &aUser, PApp_Options *aApp_Options, TUser &Result);

  // The privilege list from the server, each row ticked when the account holds it. When the
  // request fails the list stays empty and cannot be saved.
  void LoadPermissions();
  // "[ID]" of every ticked row, in the order of the list; the focused row stays focused.
  QString GetPermString();
  // Ticks or unticks the focused row.
  void ToggleCurrent();
  void SetAll(bool Status);

  PApp_Options *App_Options = nullptr;
  TUser User;
  TMemTable *MPerm = nullptr; // NUM, ID, TEXT, STATUS, PL

  QLabel *lblHeader = nullptr; // "Привилегии пользователя:"
  QLabel *lblFIO = nullptr;
  QTableView *Grid = nullptr;
  QLabel *lblEmpty = nullptr;           // "Нет данных" over an empty grid
  QPushButton *btnCheckAll = nullptr;   // "Отметить все"
  QPushButton *btnUncheckAll = nullptr; // "Снять выделение"
  QPushButton *btnSave = nullptr;       // "Сохранить привилегии"
  QPushButton *btnClose = nullptr;      // "Закрыть окно"

public slots:
  void done(int r) override;

protected:
  bool eventFilter(QObject *watched, QEvent *event) override;
  void resizeEvent(QResizeEvent *event) override;

private:
  void buildWindow();
  void btnSaveClick();
  void updateEmptyText();

  TMemTableModel *m_model = nullptr;
};
