/*
 * Shows and edits one organisation's details, held in tClientInf between fillBoxes and readBoxes.
 * EditMode picks one of three paths: a modeless window that loads the record from the server and
 * saves it back, a modal edit of a record the caller passes in, and a modal entry of a new one.
 * All three save through btnSaveClick, which checks the passwords, copies the boxes into the
 * record and then branches on the mode. The record's ID carries state too: -1 stands for no usable
 * record, 0 for a newly entered one.
 */
#include "Form_Client.h"

#include "FSlotGuard.h"
#include "Form_MsgW.h"
#include "UApp_Options.h"
#include "UInterfaceHelpers.h"
#include "Web_Client_Datamodule.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

namespace {
const QString kCaption = QStringLiteral("Информация о клиенте (организации)");

QLineEdit *lineBox(const QString &name, QWidget *parent, bool readOnly = false) {
  auto *e = new QLineEdit(parent);
  e->setObjectName(name);
  e->setReadOnly(readOnly);
  return e;
}

QPlainTextEdit *textBox(const QString &name, QWidget *parent) {
  auto *e = new QPlainTextEdit(parent);
  e->setObjectName(name);
  // Tab moves to the next box instead of typing a tab character, as it does in the single-line
  // boxes.
  e->setTabChangesFocus(true);
  e->setFixedHeight(60);
  return e;
}
} // namespace

TClient::TClient(QWidget *AOwner) : TBase_Form(AOwner) {
  setObjectName(QStringLiteral("Client"));
  setWindowTitle(kCaption);
  resize(720, MinHeight);
  setMinimumHeight(MinHeight);
  buildWindow();
}

TClient::~TClient() = default;

void TClient::buildWindow() {
  edName = textBox(QStringLiteral("edName"), this);
  edShortName = lineBox(QStringLiteral("edShortName"), this);
  edAddr = lineBox(QStringLiteral("edAddr"), this);
  edObl = lineBox(QStringLiteral("edObl"), this, true);
  edGos = lineBox(QStringLiteral("edGos"), this, true);
  edRS = lineBox(QStringLiteral("edRS"), this);
  edBank = lineBox(QStringLiteral("edBank"), this);
  edD_Ruk = lineBox(QStringLiteral("edD_Ruk"), this, true);
  edFIO_Ruk = lineBox(QStringLiteral("edFIO_Ruk"), this);
  edFIO_RukR = lineBox(QStringLiteral("edFIO_RukR"), this);
  edOsn = lineBox(QStringLiteral("edOsn"), this);
  edPhone = lineBox(QStringLiteral("edPhone"), this);
  edMail = lineBox(QStringLiteral("edMail"), this);
  edWWW = lineBox(QStringLiteral("edWWW"), this);
  edUNN = lineBox(QStringLiteral("edUNN"), this);
  edOKPO = lineBox(QStringLiteral("edOKPO"), this);
  edInf = textBox(QStringLiteral("edInf"), this);
  edLogin = lineBox(QStringLiteral("edLogin"), this);
  edPassw = lineBox(QStringLiteral("edPassw"), this);
  edPassw2 = lineBox(QStringLiteral("edPassw2"), this);
  for (QLineEdit *e : {edPassw, edPassw2})
    e->setEchoMode(QLineEdit::Password);
  btnShowPassw = new QToolButton(this);
  btnShowPassw->setObjectName(QStringLiteral("btnShowPassw"));
  btnShowPassw->setText(QStringLiteral("..."));
  btnShowPassw->setCheckable(true);

  auto *passwRow = new QHBoxLayout;
  passwRow->setContentsMargins(0, 0, 0, 0);
  passwRow->addWidget(edPassw, 1);
  passwRow->addWidget(btnShowPassw);

  // One grid row: either box is set, or boxLayout is used in its place. Only the password row
  // takes a layout, because its box shares the cell with the show button.
  struct TRow {
    const char *label;
    QWidget *box;
    QLayout *boxLayout;
  };
  const TRow rows[] = {
      {"Наименование организации:", edName, nullptr},
      {"Сокращенное наименование:", edShortName, nullptr},
      {"Адрес организации:", edAddr, nullptr},
      {"Область:", edObl, nullptr},
      {"Орган госуправления:", edGos, nullptr},
      {"Номер счета:", edRS, nullptr},
      {"Реквизиты банка:", edBank, nullptr},
      {"Должность руководителя:", edD_Ruk, nullptr},
      {"ФИО руководителя:", edFIO_Ruk, nullptr},
      {"ФИО руководителя (род.пад.):", edFIO_RukR, nullptr},
      {"Действует на основании:", edOsn, nullptr},
      {"Телефон (+375 -- -------):", edPhone, nullptr},
      {"E-Mail:", edMail, nullptr},
      {"WWW:", edWWW, nullptr},
      {"УНН:", edUNN, nullptr},
      {"ОКПО:", edOKPO, nullptr},
      {"Дополнительная информация:", edInf, nullptr},
      {"Логин для входа в кабинет пользователя АИС:", edLogin, nullptr},
      {"Пароль:", nullptr, passwRow},
      {"Повтор пароля:", edPassw2, nullptr},
  };
  auto *boxes = new QGridLayout;
  // The order of the array is the order on screen: the name gets grid row 0 and the password row
  // 18. A new field needs its entry here as well as lines in fillBoxes and readBoxes.
  int line = 0;
  for (const TRow &r : rows) {
    auto *label = new QLabel(QString::fromUtf8(r.label), this);
    label->setAlignment(Qt::AlignRight | Qt::AlignTop);
    if (r.box) {
      label->setBuddy(r.box);
      boxes->addWidget(r.box, line, 1);
    } else {
      // A layout can't be a label's buddy, so the label points at the password box inside it.
      label->setBuddy(edPassw);
      boxes->addLayout(r.boxLayout, line, 1);
    }
    boxes->addWidget(label, line, 0);
    ++line;
  }
  boxes->setColumnStretch(1, 1);

  btnSave = new QPushButton(QStringLiteral("Сохранить информацию"), this);
  btnSave->setObjectName(QStringLiteral("btnSave"));
  btnClose = new QPushButton(QStringLiteral("Закрыть окно"), this);
  btnClose->setObjectName(QStringLiteral("btnClose"));
  for (QPushButton *b : {btnSave, btnClose}) {
    b->setMinimumHeight(34);
    // Without this, Enter pressed in a line box could trigger one of these buttons and save or
    // close by accident.
    b->setAutoDefault(false);
  }
  auto *buttons = new QHBoxLayout;
  buttons->addWidget(btnClose);
  buttons->addStretch(1);
  buttons->addWidget(btnSave);

  auto *layout = new QVBoxLayout(this);
  layout->addLayout(boxes, 1);
  layout->addLayout(buttons);

  GuardedConnect(btnSave, &QPushButton::clicked, this, "Сохранить информацию",
                 [this] { btnSaveClick(); });
  // The modeless window goes through close(), so that closeEvent stores its position and the
  // window is then deleted. The modal ones end with reject(), which leaves the result at something
  // other than Accepted, and runModal reports that as false.
  GuardedConnect(btnClose, &QPushButton::clicked, this, "Закрыть окно", [this] {
    if (EditMode == emEdit_Client)
      close();
    else
      reject();
  });
  GuardedConnect(btnShowPassw, &QToolButton::clicked, this, "Показать пароль",
                 [this] { btnShowPasswClick(); });
}

void TClient::fillBoxes() {
  const TClientInf &c = tClientInf;
  edName->setPlainText(c.Name);
  edShortName->setText(c.ShortName);
  edAddr->setText(c.Addr);
  edObl->setText(c.OblText);
  edGos->setText(c.GosText);
  edRS->setText(c.RS);
  edBank->setText(c.Bank);
  edD_Ruk->setText(c.D_RukText);
  edFIO_Ruk->setText(c.FIO_Ruk);
  edFIO_RukR->setText(c.FIO_RukR);
  edOsn->setText(c.Osn);
  edPhone->setText(c.Phone);
  edMail->setText(c.Mail);
  edWWW->setText(c.WWW);
  edUNN->setText(c.UNN);
  edOKPO->setText(c.OKPO);
  edInf->setPlainText(c.Inf);
  edLogin->setText(c.Login);
  edPassw->setText(c.Passw);
  // The repeat box gets the same value, so a record whose password is left alone passes the
  // comparison in btnSaveClick.
  edPassw2->setText(c.Passw);
}

// Copies the editable boxes back over the existing record. The region, governing body and
// manager's post are read-only on screen and are not copied, so these and whatever else the record
// holds keep the values it came with. The repeated password isn't stored either, which is why the
// two must be compared before this runs.
void TClient::readBoxes() {
  TClientInf &c = tClientInf;
  c.Name = edName->toPlainText();
  c.ShortName = edShortName->text();
  c.Addr = edAddr->text();
  c.RS = edRS->text();
  c.Bank = edBank->text();
  c.FIO_Ruk = edFIO_Ruk->text();
  c.FIO_RukR = edFIO_RukR->text();
  c.Osn = edOsn->text();
  c.Phone = edPhone->text();
  c.Mail = edMail->text();
  c.WWW = edWWW->text();
  c.UNN = edUNN->text();
  c.OKPO = edOKPO->text();
  c.Inf = edInf->toPlainText();
  c.Login = edLogin->text();
  c.Passw = edPassw->text();
}

void TClient::clearRecord(TClientInf &CL) {
  CL = TClientInf();
  // -1 marks the record as empty, distinct from the 0 that a saved new record gets.
  CL.ID = -1;
}

void TClient::restorePos() {
  if (auto *positions = FormPositions())
    positions->RestoreFormPos(this, QString());
}

// Opens the modeless window on the details of the client whose identity the options object holds.
// The request finishes before the window is shown, under a busy operation that is ended only if
// one was really opened.
void TClient::Edit_Client_Info() {
  EditMode = emEdit_Client;
  // The window frees itself when closed, so it has to be created with new and must not also have
  // an owner that deletes it. The two static functions hold theirs in a unique_ptr and don't set
  // this.
  setAttribute(Qt::WA_DeleteOnClose);
  if (WebCLD && App_Options && App_Options->Act_Identity) {
    TActiveOperation *busy = AddOperation(windowTitle(), optBusy);
    tClientInf = WebCLD->GetClientInfo(*App_Options->Act_Identity, App_Options->Wait_win);
    if (busy)
      EndOperation(busy);
  } else {
    // With no web client or no identity there is nothing to load; -1 makes the check below disable
    // the save button.
    tClientInf.ID = -1;
  }
  // Details that could not be read are no record of the server's: they are shown, never saved.
  btnSave->setEnabled(tClientInf.ID != -1);
  fillBoxes();
  restorePos();
  show();
}

// Runs the window until it is accepted or rejected; the caller sets EditMode and tClientInf first,
// since the boxes are filled here. A prompt answer takes the same route as a user's click on the
// save button, and counts as done only if that reached accept(). The position is stored on both
// outcomes.
bool TClient::runModal() {
  fillBoxes();
  restorePos();
  const int r = RunModal(this, Prompts::WindowRequest(windowTitle(), tClientInf.Name),
                         [this](const TPromptAnswer &) {
                           btnSave->click();
                           // Passwords that differ keep the window open: asked again.
                           return result() == QDialog::Accepted;
                         });
  if (auto *positions = FormPositions())
    positions->SaveFormPos(this, QString());
  return r == QDialog::Accepted;
}

bool TClient::Edit_Client_Info(const TClientInf &CL, TClientInf &Result, QWidget *AOwner) {
  auto window = std::make_unique<TClient>(AOwner);
  window->EditMode = emEdit_Modal;
  window->tClientInf = CL;
  // On cancel Result is left as the caller had it, unlike Add_Client, which overwrites it either
  // way.
  if (!window->runModal())
    return false;
  Result = window->tClientInf;
  return true;
}

bool TClient::Add_Client(TClientInf &Result, QWidget *AOwner) {
  auto window = std::make_unique<TClient>(AOwner);
  window->EditMode = emAdd;
  clearRecord(window->tClientInf);
  const bool saved = window->runModal();
  // The boxes may have been read into the record before the window was given up, so it is blanked
  // again and the caller gets ID -1.
  if (!saved)
    clearRecord(window->tClientInf);
  Result = window->tClientInf;
  return saved;
}

void TClient::btnSaveClick() {
  // Stops a save of details that were never loaded, even when the method is called other than by
  // the button.
  if (!btnSave->isEnabled())
    return;
  if (edPassw->text() != edPassw2->text()) {
    TMsgW::Msg(mError, QStringLiteral("Введенные пароли не совпадают"), {bOk});
    edPassw->setFocus();
    return;
  }
  // From here tClientInf holds the edited values even if the server then refuses them. In the
  // modeless case the window stays open with the boxes untouched, so the user can try again.
  readBoxes();
  switch (EditMode) {
  case emEdit_Client: {
    bool saved = false;
    if (WebCLD && App_Options && App_Options->Act_Identity) {
      TActiveOperation *busy = AddOperation(btnSave->text(), optBusy);
      saved = WebCLD->UpdClientInfo(*App_Options->Act_Identity, App_Options->Wait_win, tClientInf);
      if (busy)
        EndOperation(busy);
    }
    if (saved) {
      TMsgW::Info(this, QStringLiteral("Информация успешно обновлена"));
      // Starts the window's deletion through WA_DeleteOnClose, so nothing after it should use the
      // window's members.
      close();
    } else {
      TMsgW::Error(this, QStringLiteral("Ошибка обновления данных на сервере АИС"));
    }
    break;
  }
  case emEdit_Modal:
    // The caller keeps the record whatever the server said.
    if (WebCLD && App_Options && App_Options->Act_Identity)
      WebCLD->UpdClientInfo(*App_Options->Act_Identity, App_Options->Wait_win, tClientInf);
    accept();
    break;
  default:
    // Reached when adding: nothing is sent to the server, and the record goes back to Add_Client's
    // caller with ID 0.
    tClientInf.ID = 0;
    accept();
    break;
  }
}

void TClient::btnShowPasswClick() {
  // The first password box decides the new mode for both, so they can't drift apart. Starting
  // hidden, one click gives Normal in both boxes and a pressed button; the next gives Password and
  // a released one.
  const QLineEdit::EchoMode mode =
      edPassw->echoMode() == QLineEdit::Password ? QLineEdit::Normal : QLineEdit::Password;
  edPassw->setEchoMode(mode);
  edPassw2->setEchoMode(mode);
  btnShowPassw->setChecked(mode == QLineEdit::Normal);
}

void TClient::closeEvent(QCloseEvent *event) {
  TBase_Form::closeEvent(event);
  // The base class may refuse the close; the position is stored only when the window really goes,
  // with the same empty second argument that restorePos uses to read it.
  if (event->isAccepted())
    if (auto *positions = FormPositions())
      positions->SaveFormPos(this, QString());
}
