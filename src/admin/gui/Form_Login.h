#pragma once
// TFLogin ("Тесвар: Вход в систему"): a user logs in at a registered workplace. This computer is
// found among the active organisation's workplaces by its hardware address; only the accounts
// allowed at that workplace are offered (never a local administrator's); the user picks his
// account and types its password, with three tries for the dialog as a whole (switching to
// another account does not give new ones). Nothing is sent to the server after the two reads.
//
// The states the two reads carry decide as well:
// - a workplace that is not activated, or is blocked locally or globally, shows no dialog: the
//   message box says why (with the block reason the workplace holds) and the result is rNo;
// - a blocked account (locally or globally) cannot log in: pressing "Войти в систему" on it says
//   so and the dialog stays open for another account. Its password is not compared, so the
//   answer tells nothing about it, and no try is used up. An account that is not activated logs
//   in as an active one does.
//
// The password typed is compared with the account's exactly (case and blanks count) and is
// never written to the log. The dialog is a top-level window of its own (no owner, its own
// task-bar button), centred on the screen.

#include "MemTable.h"
#include "TesvarUtil.h"
#include "UInterfaceHelpers.h"

#include <QDialog>

class QAction;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class TMemTableModel;

class TFLogin : public QDialog {
  Q_OBJECT
public:
  static constexpr int MaxScale = 10;
  static constexpr int Attempts = 3;

  TFLogin();
  ~TFLogin() override;

  // Finds this computer's workplace and, when it may be used, runs the dialog once.
  // - OK: ID, ID_CLIENT, FIO, PWD, PHONE, FAX, MAIL, PERM_Str and LEVEL of the account logged in,
  //   OpResult rOk; every other field stays as the caller had it.
  // - Cancel, Esc or three wrong passwords: FIO := the focused account's (empty without one),
  //   OpResult rCancel.
  // - No workplace has this computer's address: rNotFound, nothing else filled, no dialog.
  // - The workplace is not activated or blocked: rNo (after the message), no dialog.
  // - A list could not be read (the request has told the user): rError, no dialog.
  static void GetWPUser(TUser &Result);

  // Sizes and fonts by Scale (steps above MaxScale count as MaxScale for the controls): the
  // grid's looks, the dialog's height, the labels, the button panel and the buttons. The
  // password box keeps its designed size.
  void ApplyLayout();

  // The interface scale step. The administration module keeps none among its options, so its
  // dialog opens at step 0.
  int Scale = 0;
  int Pwd_count = Attempts; // password tries left
  TMemTable MWP;            // the organisation's workplaces
  TMemTable MUsers;         // the accounts allowed at this one

  QLabel *lblSelect = nullptr; // "Выберите свою учетную запись:"
  QTableView *Grid = nullptr;
  QLabel *lblEmpty = nullptr; // "Нет данных" over an empty grid
  QLabel *lblPwd = nullptr;   // "Пароль:"
  QLineEdit *edPwd = nullptr;
  QAction *actShowPwd = nullptr; // the password box's button: masked or plain
  QWidget *pnlButtons = nullptr;
  QPushButton *btnCancel = nullptr; // "Отмена"
  QPushButton *btnLogin = nullptr;  // "Войти в систему"

public slots:
  void btnLoginClick();
  void actShowPwdClick();

protected:
  bool eventFilter(QObject *watched, QEvent *event) override;
  void resizeEvent(QResizeEvent *event) override;
  void showEvent(QShowEvent *event) override;

private:
  void getWPUser(TUser &Result);
  // False (after the message) when the workplace's state does not let anyone log in there.
  bool workplaceOpen();
  // False (after the message) when the focused account is blocked.
  bool accountOpen();
  void focusFirstUser();
  void updateEmptyText();
  int execute();

  TMemTableModel *m_model = nullptr;
  TcxGridStyles m_gridStyles;
  bool m_closed = false;
};
