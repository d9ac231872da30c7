#pragma once
// TUsers ("Пользователи системы"): the user accounts of the active organisation (its local
// administrators left out). The organisation's administrator adds, changes, deletes, blocks and
// unblocks accounts, sets their privileges and their order here; every change goes to the server
// and the list is read again from it afterwards.
//
// Deleting: an account younger than 31 whole days cannot be deleted (the organisation with
// client id 69 excepted), and the box says so; otherwise the administrator confirms first.
//
// The list never keeps the deciphered passwords the list read gives: the editor deciphers the
// one account it edits.

#include "TesvarUtil.h"
#include "UBase_Form.h"

class QLabel;
class QPushButton;
class QTableView;
class TMemTable;
class TMemTableModel;

class TUsers : public TBase_Form {
  Q_OBJECT
public:
  explicit TUsers(QWidget *AOwner = nullptr);
  ~TUsers() override;

  // Restores the window's place, reads the list and shows the window (not modal).
  void ShowUsers();
  // The ID of the focused row; 0 when there is none.
  int GetID() const;

  // The window's commands, as its buttons run them.
  void btnAddClick();
  void btnEditClick();
  void btnDeleteClick();
  void btnPermClick();
  void btnBlockClick();
  void btnUpClick();
  void btnDownClick();
  void btnCloseClick();

  // The list read again from the server; the account FocusID focused when it is still there.
  // False when the read failed (the list then stays as it was).
  bool ReadUsers(int FocusID);

  int ID = 0; // the focused account when the window was closed with "Закрыть окно"
  TUser User; // the account last acted on
  TMemTable *MUsers = nullptr;

  QTableView *Grid = nullptr;
  QLabel *lblEmpty = nullptr;       // "Нет данных" over an empty grid
  QPushButton *btnClose = nullptr;  // "Закрыть окно"
  QPushButton *btnAdd = nullptr;    // "Добавить пользователя"
  QPushButton *btnDelete = nullptr; // "Удалить учетную запись"
  QPushButton *btnEdit = nullptr;   // "Изменить учетную запись"
  QPushButton *btnPerm = nullptr;   // "Привилегии пользователя"
  QPushButton *btnBlock = nullptr; // "Блокировать учетную запись" / "Снять блокировку"
  QPushButton *btnDown = nullptr;
  QPushButton *btnUp = nullptr;

  static inline const QString kBlockCaption = QStringLiteral("Блокировать учетную запись");
  static inline const QString kUnblockCaption = QStringLiteral("Снять блокировку");

protected:
  void closeEvent(QCloseEvent *event) override;
  void resizeEvent(QResizeEvent *event) override;

private:
  void buildWindow();
  // The focused account as a record (password deciphered under the identity's key); OpResult
  // rNotFound when no row is focused.
  TUser focusedUser();
  // ChangeUserPos for the rows Upper and Upper + 1; Moved is focused afterwards.
  void swapRows(int Upper, int Moved);
  void focusRow(int Row);
  void updateBlockCaption();
  void updateEmptyText();
  int loggedInUserID() const;

  TMemTableModel *m_model = nullptr;
};
