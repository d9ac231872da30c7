/*
 * Builds the account dialog in code and carries one TUser record through it, from the caller to
 * the server and back. The public entry points differ only in mode and enciphering key. They all
 * lead to editAndSend, which loads the record into the boxes, runs the dialog modally and then
 * sends the record. Saving passes through btnSaveClick, which checks the boxes, has ControlsToUser
 * copy them into User and closes with accept. Closing drops the clear password before the request
 * goes out, so the request depends on PWD_E having been filled by then.
 */
#include "Form_UserEdit.h"

#include "FSlotGuard.h"
#include "Form_MsgW.h"
#include "Form_Permissions.h"
#include "UApp_Options.h"
#include "UBase_Form.h"
#include "UCiphers.h"
#include "UInterfaceHelpers.h"
#include "Web_Client_Datamodule.h"

#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
QLineEdit *box(const QString &name, QWidget *parent) {
  auto *e = new QLineEdit(parent);
  e->setObjectName(name);
  return e;
}

// NoFocus keeps the keyboard focus in the text box when the button is clicked. The box gets no
// FocusOut from the click, so showing the password does not interrupt typing, and Tab skips these
// buttons.
QToolButton *boxButton(const QString &name, const QString &caption, QWidget *parent) {
  auto *b = new QToolButton(parent);
  b->setObjectName(name);
  b->setText(caption);
  b->setFocusPolicy(Qt::NoFocus);
  return b;
}

// Push buttons in a QDialog are auto-default unless told otherwise. With that switched off, Enter
// in a text box does not press one of them.
QPushButton *button(const QString &name, const QString &caption, QWidget *parent) {
  auto *b = new QPushButton(caption, parent);
  b->setObjectName(name);
  b->setAutoDefault(false);
  b->setMinimumHeight(32);
  return b;
}
} // namespace

TUserEdit::TUserEdit(QWidget *parent) : QDialog(parent) {
  setObjectName(QStringLiteral("UserEdit"));
  setWindowTitle(QStringLiteral("Учетная запись пользователя"));
  resize(520, 420);
  buildWindow();
}

// Covers a dialog destroyed without passing through done. After a normal close it runs a second
// time on empty boxes, so dropPassword has to stay repeatable.
TUserEdit::~TUserEdit() {
  dropPassword();
}

void TUserEdit::buildWindow() {
  // The grid has no parent until layout->addLayout takes it over at the end. The widgets get the
  // dialog as their parent when created, so the order of layout calls does not affect who owns
  // them.
  auto *grid = new QGridLayout;
  int row = 0;
  // Adds one caption and field as the next grid row. With an extra button, both share the cell in
  // column 1 and the field takes all the spare width.
  auto addRow = [&](const QString &caption, QWidget *field, QWidget *extra = nullptr) {
    auto *l = new QLabel(caption, this);
    l->setBuddy(field);
    grid->addWidget(l, row, 0);
    if (extra) {
      auto *h = new QHBoxLayout;
      h->setSpacing(2);
      h->addWidget(field, 1);
      h->addWidget(extra);
      grid->addLayout(h, row, 1);
    } else {
      grid->addWidget(field, row, 1);
    }
    ++row;
  };
  edFIO = box(QStringLiteral("edFIO"), this);
  edGroup = box(QStringLiteral("edGroup"), this);
  edGroup->setReadOnly(true);
  btnGroup = boxButton(QStringLiteral("btnGroup"), QStringLiteral("..."), this);
  edDoljn = box(QStringLiteral("edDoljn"), this);
  edDoljn->setReadOnly(true);
  btnDoljn = boxButton(QStringLiteral("btnDoljn"), QStringLiteral("..."), this);
  edPwd = box(QStringLiteral("edPwd"), this);
  btnPwdEcho = boxButton(QStringLiteral("btnPwdEcho"), QString(), this);
  edPwd2 = box(QStringLiteral("edPwd2"), this);
  btnPwd2Echo = boxButton(QStringLiteral("btnPwd2Echo"), QString(), this);
  for (QLineEdit *e : {edPwd, edPwd2}) {
    e->setEchoMode(QLineEdit::Password);
    // The clear password must not reach the clipboard or the drag buffer by accident.
    e->setContextMenuPolicy(Qt::NoContextMenu);
  }
  for (QToolButton *b : {btnPwdEcho, btnPwd2Echo}) {
    b->setIcon(PasswordEyeIcon());
    b->setCheckable(true);
    b->setToolTip(QStringLiteral("Показать или скрыть пароль"));
  }
  edPhone = box(QStringLiteral("edPhone"), this);
  edFax = box(QStringLiteral("edFax"), this);
  edMail = box(QStringLiteral("edMail"), this);
  cbLevel = new QComboBox(this);
  cbLevel->setObjectName(QStringLiteral("cbLevel"));
  cbState = new QComboBox(this);
  cbState->setObjectName(QStringLiteral("cbState"));

  addRow(QStringLiteral("Ф.И.О.:"), edFIO);
  addRow(QStringLiteral("Группа пользователей:"), edGroup, btnGroup);
  addRow(QStringLiteral("Должность:"), edDoljn, btnDoljn);
  addRow(QStringLiteral("Пароль:"), edPwd, btnPwdEcho);
  addRow(QStringLiteral("Повтор пароля:"), edPwd2, btnPwd2Echo);
  addRow(QStringLiteral("Телефон:"), edPhone);
  addRow(QStringLiteral("Факс:"), edFax);
  addRow(QStringLiteral("E-Mail:"), edMail);
  addRow(QStringLiteral("Уровень доступа:"), cbLevel);
  addRow(QStringLiteral("Состояние учетной записи:"), cbState);
  grid->setColumnStretch(1, 1);

  btnCancel = button(QStringLiteral("btnCancel"), QStringLiteral("Отмена"), this);
  btnPerm = button(QStringLiteral("btnPerm"), QStringLiteral("Привилегии пользователя"), this);
  btnSave = button(QStringLiteral("btnSave"), QStringLiteral("Сохранить"), this);
  auto *buttons = new QHBoxLayout;
  buttons->addWidget(btnCancel);
  buttons->addStretch(1);
  buttons->addWidget(btnPerm);
  buttons->addWidget(btnSave);

  auto *layout = new QVBoxLayout(this);
  layout->addLayout(grid);
  layout->addStretch(1);
  layout->addLayout(buttons);

  // Leaving a text box cleans its text (the password boxes excepted, see eventFilter).
  for (QLineEdit *e : {edFIO, edGroup, edDoljn, edPwd, edPwd2, edPhone, edFax, edMail})
    e->installEventFilter(this);

  GuardedConnect(btnGroup, &QToolButton::clicked, this, "Выбор группы", [this] { notAvailable(); });
  GuardedConnect(btnDoljn, &QToolButton::clicked, this, "Выбор должности",
                 [this] { notAvailable(); });
  GuardedConnect(btnPwdEcho, &QToolButton::clicked, this, "Показать пароль",
                 [this] { TogglePasswordEcho(); });
  GuardedConnect(btnPwd2Echo, &QToolButton::clicked, this, "Показать пароль",
                 [this] { TogglePasswordEcho(); });
  // activated is emitted only when the user picks an entry, not when code calls setCurrentIndex.
  // Loading a record therefore does not bring up the level messages.
  GuardedConnect(cbLevel, &QComboBox::activated, this, "Выбор уровня доступа",
                 [this](int index) { levelChosen(index); });
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  GuardedConnect(btnPerm, &QPushButton::clicked, this, "Привилегии пользователя",
                 [this] { btnPermClick(); });
  GuardedConnect(btnSave, &QPushButton::clicked, this, "Сохранить", [this] { btnSaveClick(); });
}

// Gives 0 when there is no active identity. That differs from kGlobalClientID, so the callers then
// apply the rules of an ordinary organisation.
int TUserEdit::clientID() const {
  if (::App_Options && ::App_Options->Act_Identity)
    return SafeStrToInt(::App_Options->Act_Identity->ID_CLIENT);
  return 0;
}

// ---- the entry points ----

void TUserEdit::Add_User(const TUser &aUser, TUser &Result) {
  const QString key = ::App_Options && ::App_Options->Act_Identity
                          ? ::App_Options->Act_Identity->F_KEY_IDENT
                          : QString();
  editAndSend(aUser, emAdd, key, Result);
}

// aClient supplies only the key under which the password is enciphered. The request itself is
// still sent under the active identity, as editAndSend does for every mode.
void TUserEdit::Add_User(const TUser &aUser, const TClientInf &aClient, TUser &Result) {
  editAndSend(aUser, emAdd_Admin, aClient.F_KEY_IDENT, Result);
}

void TUserEdit::Edit_User(const TUser &aUser, TUser &Result) {
  const QString key = ::App_Options && ::App_Options->Act_Identity
                          ? ::App_Options->Act_Identity->F_KEY_IDENT
                          : QString();
  editAndSend(aUser, emEdit, key, Result);
}

void TUserEdit::Edit_User(const TUser &aUser, const TClientInf &aClient, TUser &Result) {
  editAndSend(aUser, emEdit_Admin, aClient.F_KEY_IDENT, Result);
}

// The record is loaded before the dialog runs and sent after it has closed. With no web client or
// no active identity nothing is sent, and the caller sees the same rNotCreate or rNotUpdate as for
// a refused request. Result is written last, after aUser has been copied into User, so both may be
// the same object.
void TUserEdit::editAndSend(const TUser &aUser, TEdit_Mode Mode, const QString &Key,
                            TUser &Result) {
  EditMode = Mode;
  F_KEY_IDENT = Key;
  SetUser(aUser);
  const bool adding = Mode == emAdd || Mode == emAdd_Admin;
  if (!Execute()) {
    User.OpResult = rCancel;
  } else {
    bool sent = false;
    if (WebCLD && ::App_Options && ::App_Options->Act_Identity) {
      const PClientIdentity &L = *::App_Options->Act_Identity;
      const bool wait = ::App_Options->Wait_win;
      sent = adding ? WebCLD->InsertUser(L, wait, User) : WebCLD->UpdateUser(L, wait, User);
    }
    User.OpResult = sent ? rOk : (adding ? rNotCreate : rNotUpdate);
  }
  Result = User;
}

// The callback lets a prompt answer save the dialog through the same checks as the button. It
// reports success only if btnSaveClick got as far as accept(); when a check fails, result() has
// not become Accepted and the dialog stays open for correction.
bool TUserEdit::Execute() {
  return RunModal(this, Prompts::WindowRequest(windowTitle(), User.FIO),
                  [this](const TPromptAnswer &) {
                    btnSaveClick();
                    return result() == QDialog::Accepted;
                  }) == QDialog::Accepted;
}

// ---- the record and the boxes ----

void TUserEdit::SetUser(const TUser &aUser) {
  User = aUser;
  m_filling = true;
  cbState->clear();
  cbState->addItems(TWebCLD::StateTexts());
  // LEVEL is stored as the index in this list, so the short list must be the beginning of the full
  // one. Outside the global organisation it has entries 0 and 1. An account with LEVEL 3 then
  // fails the range test in UserToControls, shows index -1, and btnSaveClick asks for a level.
  cbLevel->clear();
  cbLevel->addItems(clientID() == kGlobalClientID ? TWebCLD::LevelTexts()
                                                  : TWebCLD::LevelTexts().mid(0, 2));
  m_filling = false;
  if (auto *positions = FormPositions())
    positions->RestoreFormPos(this, QString());
  UserToControls();
}

// Both password boxes get the same text, so an unchanged password passes the comparison in
// btnSaveClick without being typed again.
void TUserEdit::UserToControls() {
  m_filling = true;
  edFIO->setText(User.FIO);
  edGroup->setText(User.GROUP_NAME);
  edDoljn->setText(User.DOLJN_NAME);
  edPwd->setText(User.PWD);
  edPwd2->setText(User.PWD);
  edPhone->setText(User.PHONE);
  edFax->setText(User.FAX);
  edMail->setText(User.MAIL);
  // A value the list does not offer shows no entry: it has to be chosen before saving.
  cbLevel->setCurrentIndex(User.LEVEL >= 0 && User.LEVEL < cbLevel->count() ? User.LEVEL : -1);
  cbState->setCurrentIndex(User.Activ >= 0 && User.Activ < cbState->count() ? User.Activ : -1);
  m_filling = false;
}

// Group and position are not read back, because their boxes are read-only. On an enciphering
// failure User already holds the new texts and the clear password, while PWD_E, LEVEL and Activ
// keep their former values, so a caller must not send the record after false. An empty list
// selection is copied as -1; btnSaveClick rules that out beforehand.
bool TUserEdit::ControlsToUser() {
  // The boxes are cleaned when they are left; a box still focused is cleaned here.
  User.FIO = CleanText(edFIO->text());
  User.PHONE = CleanText(edPhone->text());
  User.FAX = CleanText(edFax->text());
  User.MAIL = CleanText(edMail->text());
  User.PWD = edPwd->text();
  QString enciphered;
  if (RC4EncryptTextRC(User.PWD, F_KEY_IDENT, enciphered) != rOk) {
    TMsgW::Error(this, kRC4EncryptError);
    return false;
  }
  User.PWD_E = enciphered;
  User.LEVEL = cbLevel->currentIndex();
  User.Activ = cbState->currentIndex();
  return true;
}

bool TUserEdit::eventFilter(QObject *watched, QEvent *event) {
  if (event->type() == QEvent::FocusOut && !m_filling) {
    auto *e = qobject_cast<QLineEdit *>(watched);
    // The request carries every text through the JSON layer, which escapes it there; the boxes
    // only lose the characters the system does not take. The password is not cleaned: the
    // cleaning notice would show it in clear, and it only travels enciphered.
    if (e && e != edPwd && e != edPwd2) {
      // The text is set only when cleaning changed it, because setText moves the cursor to the end
      // and clears the undo history.
      const QString cleaned = CleanText(e->text());
      if (cleaned != e->text())
        e->setText(cleaned);
    }
  }
  // The event is passed on, so the box still does its own work on losing focus.
  return QDialog::eventFilter(watched, event);
}

// The new state comes from the echo mode of edPwd, not from the buttons. A click has already
// flipped the clicked button but not its twin, so both are set here. setChecked does not emit
// clicked, so this does not call itself again.
void TUserEdit::TogglePasswordEcho() {
  const bool show = !PasswordShown();
  for (QLineEdit *e : {edPwd, edPwd2})
    e->setEchoMode(show ? QLineEdit::Normal : QLineEdit::Password);
  for (QToolButton *b : {btnPwdEcho, btnPwd2Echo})
    b->setChecked(show);
}

bool TUserEdit::PasswordShown() const {
  return edPwd->echoMode() == QLineEdit::Normal;
}

void TUserEdit::notAvailable() {
  TMsgW::Attention(this, QStringLiteral("В текущей версии АИС данная функция не доступна.\r "
                                        "Ожидайте обновления программного обеспечения."));
}

void TUserEdit::levelChosen(int index) {
  if (m_filling)
    return;
  User.LEVEL = index;
  if (!::App_Options || ::App_Options->App_Type != 2 || clientID() == kGlobalClientID)
    return;
  if (index >= 3) {
    const QString name =
        ::App_Options->Act_Identity ? ::App_Options->Act_Identity->CLIENT_NAME : QString();
    TMsgW::Attention(this, QStringLiteral("Для клиента ") + name + u'\r' +
                               QStringLiteral("учетная запись уровня \"Глобальный администратор "
                                              "или модератор\" ") +
                               u'\r' + QStringLiteral("не может быть создана"));
  } else if (index == 2) {
    TMsgW::Attention(this, QStringLiteral("Учетная запись с правами \"Администратор\" \rне может "
                                          "быть создана"));
  } else {
    return;
  }
  // Puts the record and the list back to level 1 together. Changing the list from code does not
  // emit activated, so this method is not entered again.
  User.LEVEL = 1;
  cbLevel->setCurrentIndex(1);
}

// The boxes are copied into User first, so the privileges are edited on the account as it now
// stands on screen. Nothing is sent here; the privileges wait in User until the dialog is saved.
void TUserEdit::btnPermClick() {
  if (!ControlsToUser())
    return;
  // The privileges editor needs no password.
  TUser account = User;
  account.PWD.clear();
  TPerm perm(this);
  TUser result;
  perm.EditPermissions(account, ::App_Options, result);
  // Taking over the result also replaces User.PWD, but the boxes still hold the password and
  // ControlsToUser reads it from there again on saving.
  if (result.OpResult == rOk)
    User = result;
}

// Each failed check shows one message, moves the focus to the field concerned and leaves the
// dialog open. The password is required for an existing account as well, which is why the caller
// passes the record with its password filled in.
void TUserEdit::btnSaveClick() {
  if (edPwd->text().isEmpty()) {
    TMsgW::Error(this, QStringLiteral("Необходимо указать пароль пользователя"));
    edPwd->setFocus();
    return;
  }
  if (edPwd->text() != edPwd2->text()) {
    TMsgW::Error(this, QStringLiteral("Введенные пароли не совпадают"));
    edPwd->setFocus();
    return;
  }
  if (cbLevel->currentIndex() < 0) {
    TMsgW::Error(this, QStringLiteral("Необходимо указать уровень доступа"));
    cbLevel->setFocus();
    return;
  }
  if (cbState->currentIndex() < 0) {
    TMsgW::Error(this, QStringLiteral("Необходимо указать состояние учетной записи"));
    cbState->setFocus();
    return;
  }
  if (!ControlsToUser())
    return;
  accept();
}

// ---- closing ----

void TUserEdit::dropPassword() {
  // setText also empties the boxes' undo history, which would otherwise keep the old text.
  for (QLineEdit *e : {edPwd, edPwd2}) {
    e->setText(QString());
    e->setEchoMode(QLineEdit::Password);
  }
  for (QToolButton *b : {btnPwdEcho, btnPwd2Echo})
    b->setChecked(false);
  User.PWD.fill(QChar(0));
  User.PWD.clear();
}

// Saving, cancelling and closing the window all end here, so this is the one place for the
// clean-up. The position is saved while the window is still shown, before QDialog::done hides it.
// PWD_E is left alone, because editAndSend sends it afterwards.
void TUserEdit::done(int r) {
  if (auto *positions = FormPositions())
    positions->SaveFormPos(this, QString());
  dropPassword();
  QDialog::done(r);
}
