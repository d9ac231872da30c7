/*
 * Lets the user of a registered computer choose an account and enter its password, and puts the
 * outcome into a TUser. getWPUser keeps a fixed order: read the workplaces, find this computer by
 * its MAC address, check that the workplace is open, read its users into MUsers, and only then run
 * the dialog. The grid is bound to MUsers, so btnLoginClick checks the focused account and
 * getWPUser afterwards copies that same row. Failed attempts are counted in Pwd_count for the
 * whole dialog run.
 */
#include "Form_Login.h"

#include "FSlotGuard.h"
#include "Form_MsgW.h"
#include "MemTableModels.h"
#include "UApp_Options.h"
#include "Web_Client_Datamodule.h"

#include <QAction>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QStyle>
#include <QTableView>
#include <QVBoxLayout>

namespace {
const QString kCaption = QStringLiteral("Тесвар: Вход в систему");
constexpr int kDesignedWidth = 480;
constexpr int kLevelWidth = 130;

// Named account and workplace states (the same numbers for both).
constexpr int kActive = 1;
// With state 2 the user is sent to the local administrator, with state 3 to the global ones.
constexpr int kLocalBlock = 2;
constexpr int kGlobalBlock = 3;

const QString kAskLocalAdmin = QStringLiteral("Обратитесь к локальному администратору системы");
const QString kAskGlobalAdmins = QStringLiteral("Обратитесь к глобальным администраторам");

// left is the number remaining after the failed attempt was taken off. 2 and 1 have texts of their
// own because the Russian noun and verb change with the number; any other value, 0 among them,
// gives the text for no attempts left.
QString wrongPasswordText(int left) {
  const QString wrong = QStringLiteral("Неверно указан пароль\r");
  switch (left) {
  case 2:
    return wrong + QStringLiteral("Осталось 2 попытки");
  case 1:
    return wrong + QStringLiteral("Осталась 1 попытка");
  default:
    return wrong + QStringLiteral("Учетная запись заблокирована");
  }
}

// The integer of a column of the current row; Default when the table has no such column or row.
int intField(TMemTable &table, const QString &name, int Default = 0) {
  // Both tests come before the read, so a missing column or an empty table gives Default. A caller
  // can pick a Default that no real state uses, as workplaceOpen does with -1.
  const TField f = table.FindField(name);
  return f.IsValid() && table.HasRow() ? f.AsInteger() : Default;
}
// A missing column, a missing row and an empty value all come back as an empty string.
QString textField(TMemTable &table, const QString &name) {
  const TField f = table.FindField(name);
  return f.IsValid() && table.HasRow() ? f.AsString() : QString();
}
} // namespace

TFLogin::TFLogin() : QDialog(nullptr) {
  setObjectName(QStringLiteral("FLogin"));
  setWindowTitle(kCaption);

  lblSelect = new QLabel(QStringLiteral("Выберите свою учетную запись:"), this);
  lblSelect->setObjectName(QStringLiteral("lblSelect"));

  Grid = NewBrowseGrid(QStringLiteral("Grid"), this);
  lblEmpty = new QLabel(QStringLiteral("Нет данных"), Grid->viewport());
  lblEmpty->setObjectName(QStringLiteral("lblEmpty"));
  lblEmpty->setAlignment(Qt::AlignCenter);
  // The label covers the whole viewport; without this it would take the mouse events meant for the
  // grid.
  lblEmpty->setAttribute(Qt::WA_TransparentForMouseEvents);

  lblPwd = new QLabel(QStringLiteral("Пароль:"), this);
  lblPwd->setObjectName(QStringLiteral("lblPwd"));
  edPwd = new QLineEdit(this);
  edPwd->setObjectName(QStringLiteral("edPwd"));
  edPwd->setEchoMode(QLineEdit::Password);
  actShowPwd = edPwd->addAction(style()->standardIcon(QStyle::SP_FileDialogContentsView),
                                QLineEdit::TrailingPosition);
  actShowPwd->setObjectName(QStringLiteral("actShowPwd"));
  actShowPwd->setToolTip(QStringLiteral("Показать пароль"));
  auto *pwdRow = new QHBoxLayout;
  pwdRow->setContentsMargins(6, 0, 6, 0);
  pwdRow->addWidget(lblPwd);
  pwdRow->addWidget(edPwd, 1);

  pnlButtons = new QWidget(this);
  pnlButtons->setObjectName(QStringLiteral("pnlButtons"));
  btnCancel = new QPushButton(QStringLiteral("Отмена"), pnlButtons);
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  btnLogin = new QPushButton(QStringLiteral("Войти в систему"), pnlButtons);
  btnLogin->setObjectName(QStringLiteral("btnLogin"));
  for (QPushButton *b : {btnCancel, btnLogin}) {
    // Enter is the dialog's own key rule, never a default button's.
    b->setAutoDefault(false);
    b->setDefault(false);
  }
  auto *buttonRow = new QHBoxLayout(pnlButtons);
  buttonRow->setContentsMargins(6, 2, 6, 2);
  buttonRow->addWidget(btnCancel);
  buttonRow->addStretch(1);
  buttonRow->addWidget(btnLogin);

  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 6, 0, 0);
  layout->setSpacing(4);
  auto *selectRow = new QHBoxLayout;
  selectRow->setContentsMargins(6, 0, 6, 0);
  selectRow->addWidget(lblSelect);
  layout->addLayout(selectRow);
  layout->addWidget(Grid, 1);
  layout->addLayout(pwdRow);
  layout->addWidget(pnlButtons);

  // The columns must exist before FindFieldIndex looks for them and before the model is built on
  // the table. The rows come later, from getWPUser.
  TWebCLD::MakeWorkPlacesLayout(MWP);
  TWebCLD::MakeUsersLayout(MUsers);
  const int fio = MUsers.FindFieldIndex(QStringLiteral("FIO"));
  const int level = MUsers.FindFieldIndex(QStringLiteral("LEVEL_TEXT"));
  if (fio >= 0 && level >= 0) {
    MUsers.SetFieldCaption(QStringLiteral("FIO"), QStringLiteral(" Ф.И.О.  пользователя"));
    MUsers.SetFieldCaption(QStringLiteral("LEVEL_TEXT"), QStringLiteral("Уровень доступа"));
  }
  m_model = new TMemTableModel(&MUsers, this);
  Grid->setModel(m_model);
  m_model->BindCurrentRow(Grid->selectionModel());
  // The other columns are hidden, not removed: getWPUser reads the account's remaining fields from
  // the same rows.
  for (int c = 0; c < m_model->columnCount(); ++c)
    Grid->setColumnHidden(c, c != fio && c != level);
  QHeaderView *header = Grid->horizontalHeader();
  if (fio >= 0 && level >= 0) {
    // moveSection takes positions on screen, while the resize modes and the width take column
    // numbers. The second position is looked up after the first move, which may have shifted it:
    // with the name in column 5 and the level in column 2, moving the name to 0 pushes the level
    // to 3.
    header->moveSection(header->visualIndex(fio), 0);
    header->moveSection(header->visualIndex(level), 1);
    header->setSectionResizeMode(fio, QHeaderView::Stretch);
    header->setSectionResizeMode(level, QHeaderView::Fixed);
    Grid->setColumnWidth(level, kLevelWidth);
  }
  GuardedConnect(m_model, &QAbstractItemModel::modelReset, this,
                 "Обновление списка учетных записей", [this] { updateEmptyText(); });
  GuardedConnect(m_model, &QAbstractItemModel::rowsInserted, this,
                 "Обновление списка учетных записей", [this] { updateEmptyText(); });
  GuardedConnect(m_model, &QAbstractItemModel::rowsRemoved, this,
                 "Обновление списка учетных записей", [this] { updateEmptyText(); });
  // Must follow the creation of m_model, which updateEmptyText uses without a check.
  updateEmptyText();

  // The dialog sees every key before the control that has the focus.
  for (QWidget *w : findChildren<QWidget *>())
    w->installEventFilter(this);
  // findChildren does not return the dialog itself, so it needs its own filter. The loop above
  // reaches only widgets that already exist, which is why it comes after all the controls are
  // built.
  installEventFilter(this);

  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  GuardedConnect(btnLogin, &QPushButton::clicked, this, "Войти в систему", &TFLogin::btnLoginClick);
  GuardedConnect(actShowPwd, &QAction::triggered, this, "Показать пароль",
                 &TFLogin::actShowPwdClick);
  // finished comes after both accept and reject, so m_closed tells execute that an attempt has
  // ended the dialog, whichever way.
  GuardedConnect(this, &QDialog::finished, this, "Закрытие окна", [this] { m_closed = true; });

  ApplyLayout();
}

TFLogin::~TFLogin() = default;

// ---- the operation ----

void TFLogin::GetWPUser(TUser &Result) {
  // The dialog and its tables live for this one call; what the caller needs has been copied into
  // Result by then.
  TFLogin dialog;
  dialog.getWPUser(Result);
}

// Result.OpResult carries the outcome: rError for a missing module or a failed read, rNotFound for
// an unknown computer, rNo for a closed workplace, rCancel when the dialog was left, rOk after a
// login. The account's fields are filled only with rOk, except that rCancel also sets FIO.
void TFLogin::getWPUser(TUser &Result) {
  if (!WebCLD || !App_Options) {
    Result.OpResult = rError;
    return;
  }
  // A failed read has been reported by the request; nothing is offered then.
  if (WebCLD->GetWorkPlaces(MWP) != rOk) {
    Result.OpResult = rError;
    return;
  }
  const QString mac = App_Options->GetMACAddress();
  // A computer that cannot name itself matches no workplace, not one registered without a name.
  if (mac.isEmpty() || !MWP.Locate(QStringLiteral("MAC"), mac)) {
    Result.OpResult = rNotFound;
    return;
  }
  if (!workplaceOpen()) {
    Result.OpResult = rNo;
    return;
  }
  // USERS is read from the row that Locate has just made current, so this call has to stay after
  // the search.
  if (WebCLD->GetWPUsers(textField(MWP, QStringLiteral("USERS")), MUsers) != rOk) {
    Result.OpResult = rError;
    return;
  }

  setWindowTitle(kCaption);
  // Each run starts with the full number of attempts, an empty box and a masked password.
  Pwd_count = Attempts;
  ApplyLayout();
  edPwd->clear();
  edPwd->setEchoMode(QLineEdit::Password);
  focusFirstUser();
  CentreOnForm(this, nullptr);

  const bool ok = execute() == QDialog::Accepted;
  // The typed text is removed from the box whichever way the dialog ended.
  edPwd->clear();
  if (!ok) {
    // The account that was focused when the dialog was left; empty when the list had none.
    Result.FIO = textField(MUsers, QStringLiteral("FIO"));
    Result.OpResult = rCancel;
    return;
  }
  Result.ID = intField(MUsers, QStringLiteral("ID"));
  Result.ID_CLIENT = intField(MUsers, QStringLiteral("ID_CLIENT"));
  Result.FIO = textField(MUsers, QStringLiteral("FIO"));
  Result.PWD = textField(MUsers, QStringLiteral("PWD"));
  Result.PHONE = textField(MUsers, QStringLiteral("TEL"));
  Result.FAX = textField(MUsers, QStringLiteral("FAX"));
  Result.MAIL = textField(MUsers, QStringLiteral("EMAIL"));
  Result.PERM_Str = textField(MUsers, QStringLiteral("PERM"));
  Result.LEVEL = intField(MUsers, QStringLiteral("USER_LEVEL"));
  Result.OpResult = rOk;
}

int TFLogin::execute() {
  // Cleared for each run, or a close from an earlier run would count for this one.
  m_closed = false;
  // A scripted answer is the password of the focused account.
  const TPromptRequest request =
      Prompts::InputRequest(TPromptKind::Password, windowTitle(), lblPwd->text(), QString());
  // A scripted answer takes the same path as a user: the text goes into the box and the login
  // handler runs. After a wrong password with attempts left, m_closed is still false, which
  // reports that the dialog is open.
  return RunModal(this, request, [this](const TPromptAnswer &answer) {
    edPwd->setText(answer.Text);
    btnLoginClick();
    return m_closed;
  });
}

bool TFLogin::workplaceOpen() {
  // A missing state reads as -1, which falls into the default branch and counts as not activated.
  const int state = intField(MWP, QStringLiteral("STATE"), -1);
  if (state == kActive)
    return true;
  const QString reason = textField(MWP, QStringLiteral("MESSAGE"));
  // The reason gets its own line, and only when there is one, so the text never ends in an empty
  // heading.
  const QString withReason =
      reason.isEmpty() ? QString() : QStringLiteral("\rПричина блокировки: ") + reason;
  switch (state) {
  case kLocalBlock:
    // The messages of this method have no owner because the dialog is not on screen yet.
    TMsgW::Block(QStringLiteral("Рабочее место заблокировано локальным администратором") +
                 withReason + u'\r' + kAskLocalAdmin);
    break;
  case kGlobalBlock:
    TMsgW::Block(
        QStringLiteral("Рабочее место заблокировано глобальным администратором информационной "
                       "системы") +
        withReason + u'\r' + kAskGlobalAdmins);
    break;
  default:
    TMsgW::Attention(QStringLiteral("Рабочее место не активировано\r") + kAskLocalAdmin);
    break;
  }
  return false;
}

// Asked at each login attempt, for the account focused at that moment. The dialog is visible by
// now, so it owns these messages.
bool TFLogin::accountOpen() {
  switch (intField(MUsers, QStringLiteral("ACTIV"), kActive)) {
  case kLocalBlock:
    TMsgW::Block(this, QStringLiteral("Учетная запись заблокирована локальным администратором\r") +
                           kAskLocalAdmin);
    return false;
  case kGlobalBlock:
    TMsgW::Block(this, QStringLiteral("Учетная запись заблокирована глобальным администратором "
                                      "информационной системы\r") +
                           kAskGlobalAdmins);
    return false;
  default:
    return true;
  }
}

// ---- the controls ----

void TFLogin::btnLoginClick() {
  // With no account to check, the click does nothing and costs no attempt.
  if (!MUsers.HasRow())
    return;
  // The block is checked before the password, so trying a blocked account costs no attempt.
  if (!accountOpen())
    return;
  if (edPwd->text() == textField(MUsers, QStringLiteral("PWD"))) {
    accept();
    return;
  }
  // The count belongs to the dialog, not to the account, so choosing another account does not
  // restore it. From 2, one wrong password leaves 1 and the dialog stays; the next leaves 0, and
  // after the message the dialog is rejected, which getWPUser reports as rCancel.
  --Pwd_count;
  TMsgW::Msg(mError, wrongPasswordText(Pwd_count), {bOk});
  if (Pwd_count <= 0)
    reject();
}

void TFLogin::actShowPwdClick() {
  // Holds the state before the click; the tooltip then names what the next click will do.
  const bool masked = edPwd->echoMode() == QLineEdit::Password;
  edPwd->setEchoMode(masked ? QLineEdit::Normal : QLineEdit::Password);
  actShowPwd->setToolTip(masked ? QStringLiteral("Скрыть пароль")
                                : QStringLiteral("Показать пароль"));
}

// The table and the grid are both put on the first row, so a login without any selection acts on
// the account that is highlighted. The index uses the name column because most others are hidden.
// An empty list leaves the focus alone.
void TFLogin::focusFirstUser() {
  if (MUsers.IsEmpty())
    return;
  MUsers.First();
  const int fio = MUsers.FindFieldIndex(QStringLiteral("FIO"));
  Grid->setCurrentIndex(m_model->index(0, fio >= 0 ? fio : 0));
  Grid->setFocus();
}

void TFLogin::updateEmptyText() {
  lblEmpty->setGeometry(Grid->viewport()->rect());
  lblEmpty->setVisible(m_model->rowCount() == 0);
}

// The empty label is outside the layouts, so it has to be fitted to the viewport after each
// resize.
void TFLogin::resizeEvent(QResizeEvent *event) {
  QDialog::resizeEvent(event);
  updateEmptyText();
}

// A spontaneous show event comes from the window system, as when a minimised window is restored;
// centring then would undo the user's own placing.
void TFLogin::showEvent(QShowEvent *event) {
  QDialog::showEvent(event);
  // Once more now that the window has its frame, which the first centring could not count.
  if (!event->spontaneous())
    CentreOnForm(this, nullptr);
}

// Returning true stops the key here, so neither the focused control nor the dialog's usual
// handling sees it. Events that are not key presses pass through.
bool TFLogin::eventFilter(QObject *watched, QEvent *event) {
  if (event->type() != QEvent::KeyPress)
    return QDialog::eventFilter(watched, event);
  const int key = static_cast<QKeyEvent *>(event)->key();
  if (key == Qt::Key_Escape) {
    // Goes through the button, so Escape and a click on it end the dialog the same way.
    btnCancel->click();
    return true;
  }
  if (key == Qt::Key_Return || key == Qt::Key_Enter) {
    // The filter sits on both the grid and its viewport, so either may be the receiver. Enter
    // leads from the list to the password, and from there to the login; with the focus elsewhere
    // it is left to the default handling.
    if (watched == Grid || watched == Grid->viewport()) {
      edPwd->setFocus();
      return true;
    }
    if (watched == edPwd) {
      btnLogin->click();
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

// ---- look and layout ----

void TFLogin::ApplyLayout() {
  // The shared styles are copied into the dialog's own set first, so the font size set below is
  // meant for this grid alone. Sizes are computed from Scale and not from the previous size, so
  // the second call, from getWPUser, does not enlarge them again: a Scale of 4 gives a 17 pixel
  // font each time.
  const TcxGridStyles &tab = StyleRepository().TabStyles;
  CopyStyle(m_gridStyles.Header, tab.Header);
  CopyStyle(m_gridStyles.Content, tab.Content);
  CopyStyle(m_gridStyles.ContentEven, tab.ContentEven);
  CopyStyle(m_gridStyles.Inactive, tab.Inactive);
  CopyStyle(m_gridStyles.Selection, tab.Selection);
  for (TcxStyle *s : {&m_gridStyles.Header, &m_gridStyles.Content, &m_gridStyles.ContentEven,
                      &m_gridStyles.Inactive, &m_gridStyles.Selection})
    s->Font.setPixelSize(13 + Scale);
  ApplyGridStyles(Grid, m_gridStyles);

  // The width stays the same and only the height follows Scale: 4 gives 430 + 8 = 438.
  resize(kDesignedWidth, 430 + 2 * Scale);

  ScaleControlMax(0, 0, 0, 0, 13, 0, 0, 0, 0, 1, Scale, MaxScale, lblSelect);
  ScaleControlMax(0, 0, 57, 0, 13, 0, 0, 3, 0, 1, Scale, MaxScale, lblPwd);
  ScaleControlMax(0, 0, 0, 39, 0, 0, 0, 0, 1, 0, Scale, MaxScale, pnlButtons);
  for (QPushButton *b : {btnCancel, btnLogin})
    ScaleControlMax(0, 0, 90, 34, 13, 0, 0, 1, 1, 1, Scale, MaxScale, b);
}
