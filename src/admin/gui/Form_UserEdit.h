#pragma once
// TUserEdit ("Учетная запись пользователя"): edits one user account and writes it to the server
// (a new account with insert_user, a change with update_user). The caller creates and frees the
// dialog.
//
// Passwords: both boxes start masked and show the password in clear only while the user asks
// (the button beside either box switches both). The password leaves the dialog only enciphered
// under the organisation's password key (PWD_E); the clear one is dropped from the boxes and
// from the record when the dialog closes, so that the record it gives back holds none.
//
// Levels: an ordinary organisation gives only "Гость" and "Пользователь"; the organisation
// with client id 69 gives all five.

#include "TesvarUtil.h"
#include "Tesvar_Types.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

class TUserEdit : public QDialog {
  Q_OBJECT
public:
  explicit TUserEdit(QWidget *parent = nullptr);
  ~TUserEdit() override;

  // The client id whose organisation may give every level and delete accounts at any age.
  static constexpr int kGlobalClientID = 69;

  // A new account of the active organisation / of aClient: edited, then sent with insert_user.
  // Result is the edited account with OpResult rOk, rNotCreate (the server refused) or rCancel.
  void Add_User(const TUser &aUser, TUser &Result);
  void Add_User(const TUser &aUser, const TClientInf &aClient, TUser &Result);
  // A change, sent with update_user: rOk, rNotUpdate or rCancel.
  void Edit_User(const TUser &aUser, TUser &Result);
  void Edit_User(const TUser &aUser, const TClientInf &aClient, TUser &Result);

  // Copies the account, fills the two lists and shows the account in the boxes.
  void SetUser(const TUser &aUser);
  void UserToControls();
  // The boxes into User; PWD_E is the password enciphered under F_KEY_IDENT. False (after an
  // error box) when it cannot be enciphered.
  bool ControlsToUser();
  // Switches both password boxes between masked and plain.
  void TogglePasswordEcho();
  bool PasswordShown() const;

  QString F_KEY_IDENT;
  TUser User;
  TEdit_Mode EditMode = emAdd;

  QLineEdit *edFIO = nullptr;
  QLineEdit *edGroup = nullptr; // read-only, its button not available yet
  QToolButton *btnGroup = nullptr;
  QLineEdit *edDoljn = nullptr; // read-only, its button not available yet
  QToolButton *btnDoljn = nullptr;
  QLineEdit *edPwd = nullptr;
  QToolButton *btnPwdEcho = nullptr;
  QLineEdit *edPwd2 = nullptr;
  QToolButton *btnPwd2Echo = nullptr;
  QLineEdit *edPhone = nullptr;
  QLineEdit *edFax = nullptr;
  QLineEdit *edMail = nullptr;
  QComboBox *cbLevel = nullptr;
  QComboBox *cbState = nullptr;
  QPushButton *btnCancel = nullptr; // "Отмена"
  QPushButton *btnPerm = nullptr;   // "Привилегии пользователя"
  QPushButton *btnSave = nullptr;   // "Сохранить"

public slots:
  void done(int r) override;

protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  void buildWindow();
  // Shows the dialog modally; true when it closed with OK.
  bool Execute();
  void editAndSend(const TUser &aUser, TEdit_Mode Mode, const QString &Key, TUser &Result);
  // The identity's client id and name.
  int clientID() const;
  void btnSaveClick();
  void btnPermClick();
  void levelChosen(int index);
  void notAvailable();
  void dropPassword();

  bool m_filling = false;
};
