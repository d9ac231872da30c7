/*
 * Shows a list of workplaces beside the users allowed at the focused one, and sends the
 * administrator's changes to the server through WebCLD. EditWP starts it: the users go into MCheck
 * first, then the workplaces into MWP, and from then on focusChanged derives the side panel, the
 * ticks and the block button's caption from the current row of MWP. The commands share tWP: each
 * fills it, from the row or afresh, changes it and sends it inside runRequest, whose m_busy flag
 * keeps a second request out. Registering, replacing and blocking read the list again after the
 * server accepts; saving the ticks writes the row directly instead. m_permEditing separates
 * browsing from ticking, and toggleUser obeys it.
 */
#include "Form_WP.h"

#include "FSlotGuard.h"
#include "Form_EditText.h"
#include "Form_MsgW.h"
#include "MemTableModels.h"
#include "TextFormat.h"
#include "UApp_Options.h"
#include "UClientIdentity.h"
#include "UDTACA.h"
#include "UInterfaceHelpers.h"
#include "Web_Client_Datamodule.h"

#include <QCloseEvent>
#include <QDate>
#include <QDateTime>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include <memory>

namespace {
const QString kCaptionBlock = QStringLiteral("Блокировать рабочее место");
const QString kCaptionUnblock = QStringLiteral("Снять блокировку");
const QString kAlreadyRegistered =
    QStringLiteral("Данное рабочее место уже зарегистрировано в системе");
const QString kNotActivated = QStringLiteral("не активировано");
constexpr int kTextWidth = 400;

// Workplace states as the server keeps them.
constexpr int kStateActive = 1;
// The one blocked state this window sets and lifts itself.
constexpr int kStateBlockedLocally = 2;
// btnBlockClick neither sets this state nor lifts it; it only tells the administrator why.
constexpr int kStateBlockedGlobally = 3;

// The grid's columns: the field and its caption, in the order shown.
constexpr TGridColumn kColumns[] = {
    {"NAME", "Наименование рабочего места"},
    {"MAC", "MAC-адрес"},
    {"LOC_IP", "Локальный  IP адрес"},
    {"HW_KEY", "Имя компьютера"},
    {"STATE_TEXT", "Состояние   рабочего места"},
};

QPushButton *button(const QString &name, const QString &caption, QWidget *parent) {
  auto *b = new QPushButton(caption, parent);
  b->setObjectName(name);
  b->setMinimumHeight(34);
  return b;
}

// The serial stays 0 unless the conversion writes it.
TDateTime nowSerial() {
  TDateTime serial = 0;
  TextFormat::fromQDateTime(QDateTime::currentDateTime(), &serial);
  return serial;
}

TDate todaySerial() {
  TDate serial = 0;
  TextFormat::fromQDate(QDate::currentDate(), &serial);
  return serial;
}

// The brackets keep one id from matching inside another. In a USERS text of "[3][12]" the tag
// "[12]" is found, but "[1]" is not, though the digit 1 occurs there. focusChanged reads and
// btnSavePermClick writes this same form, so both must change together.
QString userTag(int id) {
  return QLatin1Char('[') + QString::number(id) + QLatin1Char(']');
}

// Passed along with each add or update request; without an options object it is false.
bool waitWin() {
  return App_Options && App_Options->Wait_win;
}
} // namespace

TWP::TWP(QWidget *AOwner) : TBase_Form(AOwner) {
  setObjectName(QStringLiteral("WP"));
  setWindowTitle(QStringLiteral("Рабочие места пользователей АИС"));
  setAttribute(Qt::WA_DeleteOnClose);
  // Qt holds back the resize event of a hidden window until it is shown, so resizeEvent finds Grid
  // and lblEmpty already made although buildWindow runs later.
  resize(1150, 560);

  // The tables get their fields before buildWindow, which looks up columns by field name and binds
  // the grids to these tables.
  TWebCLD::MakeWorkPlacesLayout(MWP);
  TWebCLD::MakeUsersLayout(MUsers);
  MCheck.AddField(QStringLiteral("ID"), TFieldType::Integer);
  MCheck.AddField(QStringLiteral("FIO"), TFieldType::String, 50);
  MCheck.AddField(QStringLiteral("FLAG"), TFieldType::Boolean);
  MCheck.Open();
  // The grids only show: workplaces change through the commands, ticks by double-click.
  MWP.SetReadOnly(true);
  MCheck.SetReadOnly(true);
  buildWindow();
}

TWP::~TWP() = default;

void TWP::buildWindow() {
  Grid = NewBrowseGrid(QStringLiteral("Grid"), this);
  m_model = new TMemTableModel(&MWP, this);
  Grid->setModel(m_model);
  // This must follow setModel: a view gets a new selection model with each model it is given, and
  // a binding to the earlier one would no longer follow the grid.
  m_model->BindCurrentRow(Grid->selectionModel());
  ShowGridColumns(Grid, MWP, kColumns);
  Grid->horizontalHeader()->setStretchLastSection(true);
  // A child of the viewport, outside any layout, so its size has to be set by hand in resizeEvent
  // and updateEmptyText.
  lblEmpty = new QLabel(QStringLiteral("Нет данных"), Grid->viewport());
  lblEmpty->setObjectName(QStringLiteral("lblEmpty"));
  lblEmpty->setAlignment(Qt::AlignCenter);

  pnlUsers = new QFrame(this);
  pnlUsers->setObjectName(QStringLiteral("pnlUsers"));
  pnlUsers->setFrameShape(QFrame::StyledPanel);
  pnlUsers->setFixedWidth(330);
  auto *usersLayout = new QVBoxLayout(pnlUsers);
  auto *lblUsers = new QLabel(
      QStringLiteral("Пользователи, имеющее доступ к информа- ционной системе с рабочего места:"),
      pnlUsers);
  lblUsers->setObjectName(QStringLiteral("lblUsers"));
  lblUsers->setWordWrap(true);
  lblWP = new QLabel(pnlUsers);
  lblWP->setObjectName(QStringLiteral("lblWP"));
  lblWP->setWordWrap(true);
  CheckGrid = NewBrowseGrid(QStringLiteral("CheckGrid"), pnlUsers);
  CheckGrid->horizontalHeader()->hide();
  m_checkModel = new TMemTableModel(&MCheck, this);
  CheckGrid->setModel(m_checkModel);
  m_checkModel->BindCurrentRow(CheckGrid->selectionModel());
  const int flagColumn = MCheck.FindFieldIndex(QStringLiteral("FLAG"));
  CheckGrid->setColumnHidden(MCheck.FindFieldIndex(QStringLiteral("ID")), true);
  // Only the visual order changes. The fields are ID 0, FIO 1, FLAG 2; after the move FLAG is
  // shown first and FIO last, so FIO takes the stretch. Calls that take a logical index, such as
  // setSectionResizeMode below, still use flagColumn unchanged.
  CheckGrid->horizontalHeader()->moveSection(CheckGrid->horizontalHeader()->visualIndex(flagColumn),
                                             0);
  CheckGrid->horizontalHeader()->setSectionResizeMode(flagColumn, QHeaderView::ResizeToContents);
  CheckGrid->horizontalHeader()->setStretchLastSection(true);
  btnEditPerm =
      button(QStringLiteral("btnEditPerm"), QStringLiteral("Изменить разрешения"), pnlUsers);
  btnCancelPerm = button(QStringLiteral("btnCancelPerm"), QStringLiteral("Отмена"), pnlUsers);
  btnSavePerm = button(QStringLiteral("btnSavePerm"), QStringLiteral("Сохранить"), pnlUsers);
  usersLayout->addWidget(lblUsers);
  usersLayout->addWidget(lblWP);
  usersLayout->addWidget(CheckGrid, 1);
  usersLayout->addWidget(btnEditPerm);
  auto *permButtons = new QHBoxLayout;
  permButtons->addWidget(btnCancelPerm);
  permButtons->addWidget(btnSavePerm);
  usersLayout->addLayout(permButtons);

  btnClose = button(QStringLiteral("btnClose"), QStringLiteral("Закрыть окно"), this);
  btnRegister =
      button(QStringLiteral("btnRegister"), QStringLiteral("Зарегистрировать рабочее место"), this);
  btnReplace = button(QStringLiteral("btnReplace"), QStringLiteral("Заменить рабочее место"), this);
  btnBlock = button(QStringLiteral("btnBlock"), kCaptionBlock, this);
  // Both captions are given because updateBlockCaption switches between them while the window is
  // open.
  ReserveCaptions(btnBlock, {kCaptionBlock, kCaptionUnblock});
  auto *bottom = new QHBoxLayout;
  bottom->addWidget(btnClose);
  bottom->addStretch(1);
  bottom->addWidget(btnRegister);
  bottom->addWidget(btnReplace);
  bottom->addWidget(btnBlock);

  auto *top = new QHBoxLayout;
  top->addWidget(Grid, 1);
  top->addWidget(pnlUsers);
  auto *layout = new QVBoxLayout(this);
  layout->addLayout(top, 1);
  layout->addLayout(bottom);

  // Browse mode: the ticks are only shown.
  ControlsDisable({CheckGrid, btnCancelPerm, btnSavePerm});
  ApplyStyle(CheckGrid, StyleRepository().TabStyleGrey);

  // Each move to another workplace rewrites the ticks from its USERS field.
  GuardedConnect(&MWP, &TMemTable::currentRowChanged, this, "Выбор рабочего места",
                 [this] { focusChanged(); });
  GuardedConnect(m_model, &QAbstractItemModel::modelReset, this,
                 "Обновление списка пользователей рабочего места", [this] { updateEmptyText(); });
  GuardedConnect(m_model, &QAbstractItemModel::rowsInserted, this,
                 "Обновление списка пользователей рабочего места", [this] { updateEmptyText(); });
  GuardedConnect(m_model, &QAbstractItemModel::rowsRemoved, this,
                 "Обновление списка пользователей рабочего места", [this] { updateEmptyText(); });
  // A double-click turns over the user under it. The view's own signal is not used: it is lost
  // when the press before it moved the focus to another row.
  CheckGrid->viewport()->installEventFilter(this);
  // Space turns over the current user, as in any list of ticks.
  CheckGrid->installEventFilter(this);
  CheckGrid->setToolTip(QStringLiteral(
      "Двойной щелчок или пробел разрешает или запрещает пользователю это рабочее место"));
  connect(btnClose, &QPushButton::clicked, this, &QWidget::close);
  GuardedConnect(btnRegister, &QPushButton::clicked, this, "Зарегистрировать рабочее место",
                 [this] { btnRegisterClick(); });
  GuardedConnect(btnReplace, &QPushButton::clicked, this, "Заменить рабочее место",
                 [this] { btnReplaceClick(); });
  GuardedConnect(btnBlock, &QPushButton::clicked, this, "Блокировка рабочего места",
                 [this] { btnBlockClick(); });
  GuardedConnect(btnEditPerm, &QPushButton::clicked, this, "Изменить разрешения",
                 [this] { btnEditPermClick(); });
  GuardedConnect(btnCancelPerm, &QPushButton::clicked, this, "Отмена изменения разрешений",
                 [this] { btnCancelPermClick(); });
  GuardedConnect(btnSavePerm, &QPushButton::clicked, this, "Сохранить разрешения",
                 [this] { btnSavePermClick(); });
  // The connections above answer only later changes, so the starting state of the empty text, the
  // caption and the panel is set once here.
  updateEmptyText();
  focusChanged();
}

// Mouse events reach the grid's viewport and key presses the grid itself, hence the two watched
// objects. Both kinds are consumed even when toggleUser changes nothing, so the view does not
// handle them a second time. The tests of CheckGrid cover events that come before buildWindow has
// made it.
bool TWP::eventFilter(QObject *watched, QEvent *event) {
  if (CheckGrid && watched == CheckGrid->viewport() &&
      event->type() == QEvent::MouseButtonDblClick) {
    const QPoint at = static_cast<QMouseEvent *>(event)->position().toPoint();
    // Below the last row indexAt gives an invalid index whose row is -1, which toggleUser ignores.
    toggleUser(CheckGrid->indexAt(at).row());
    return true;
  }
  if (CheckGrid && watched == CheckGrid && event->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent *>(event)->key() == Qt::Key_Space) {
    toggleUser(CheckGrid->currentIndex().row());
    return true;
  }
  return TBase_Form::eventFilter(watched, event);
}

void TWP::resizeEvent(QResizeEvent *event) {
  TBase_Form::resizeEvent(event);
  lblEmpty->setGeometry(Grid->viewport()->rect());
}

void TWP::updateEmptyText() {
  lblEmpty->setGeometry(Grid->viewport()->rect());
  lblEmpty->setVisible(m_model->rowCount() == 0);
}

// The users are loaded before the workplaces because focusChanged can only set ticks on rows that
// MCheck already has.
void TWP::EditWP(int id_client) {
  if (auto *positions = FormPositions())
    positions->RestoreFormPos(this, QString());
  LoadUsers(id_client);
  show();
  // Starting from rError makes a missing WebCLD, or a request turned away by runRequest, end in
  // the same message and close as a failed read.
  TOperationResult r = rError;
  if (WebCLD)
    runRequest(windowTitle(), [this, &r] { r = WebCLD->GetWorkPlaces(MWP); });
  if (r != rOk) {
    TMsgW::Error(this, QStringLiteral("Не загружен список рабочих мест"));
    // The window has WA_DeleteOnClose, so closing also disposes of it; nothing more may be done
    // with it here.
    close();
    return;
  }
  Grid->resizeColumnsToContents();
  focusChanged();
}

void TWP::LoadUsers(int id_client) {
  (void)id_client; // the active organisation's users
  if (WebCLD)
    runRequest(windowTitle(), [this] { WebCLD->GetOnlyUsers(MUsers); });
  // Held until the method returns, so it covers the emptying, every appended row and the final
  // move to the first one.
  const TControlsDisabled quiet(MCheck);
  // Emptied before the checks below: if the users did not arrive or lack a field, the tick list is
  // left empty rather than showing earlier rows.
  MCheck.EmptyTable();
  if (!MUsers.Active())
    return;
  const int id = MUsers.FindFieldIndex(QStringLiteral("ID"));
  const int fio = MUsers.FindFieldIndex(QStringLiteral("FIO"));
  if (id < 0 || fio < 0)
    return;
  for (int row = 0; row < MUsers.RecordCount(); ++row) {
    MCheck.Append();
    MCheck.FieldByName(QStringLiteral("ID")).SetValue(MUsers.CellValue(row, id));
    MCheck.FieldByName(QStringLiteral("FIO")).SetValue(MUsers.CellValue(row, fio));
    // Rows start unticked; focusChanged sets the real ticks once a workplace is current.
    MCheck.FieldByName(QStringLiteral("FLAG")).SetAsBoolean(false);
    MCheck.Post();
  }
  MCheck.First();
}

// With no current row, or no USERS field, the users text stays empty, which matches no tag, so
// every user is shown unticked. The ticks are overwritten without asking, which is why
// btnEditPermClick disables the workplace grid during editing.
void TWP::focusChanged() {
  const bool hasRow = MWP.HasRow() && MWP.FindFieldIndex(QStringLiteral("USERS")) >= 0;
  QString users;
  if (hasRow) {
    lblWP->setText(QLatin1Char('[') + MWP.FieldByName(QStringLiteral("LOC_IP")).AsString() +
                   QStringLiteral("] ") + MWP.FieldByName(QStringLiteral("NAME")).AsString());
    users = MWP.FieldByName(QStringLiteral("USERS")).AsString();
  } else {
    lblWP->clear();
  }
  updateBlockCaption();
  const int id = MCheck.FindFieldIndex(QStringLiteral("ID"));
  const int flag = MCheck.FindFieldIndex(QStringLiteral("FLAG"));
  const TControlsDisabled quiet(MCheck);
  for (int row = 0; row < MCheck.RecordCount(); ++row)
    MCheck.SetCellValue(row, flag, users.contains(userTag(MCheck.CellValue(row, id).toInt())));
}

void TWP::updateBlockCaption() {
  // The row and the field are tested first, so FieldByName is reached only when both exist. States
  // 0 and 1 give the blocking caption, 2 and 3 the unblocking one; btnBlockClick relies on this
  // caption to choose its direction.
  const bool blocked = MWP.HasRow() && MWP.FindFieldIndex(QStringLiteral("STATE")) >= 0 &&
                       MWP.FieldByName(QStringLiteral("STATE")).AsInteger() > 1;
  btnBlock->setText(blocked ? kCaptionUnblock : kCaptionBlock);
}

void TWP::toggleUser(int row) {
  // Clicks and Space arrive here in browse mode too, and a row of -1 means no user was hit.
  if (!m_permEditing || row < 0 || row >= MCheck.RecordCount())
    return;
  const int flag = MCheck.FindFieldIndex(QStringLiteral("FLAG"));
  MCheck.SetCellValue(row, flag, !MCheck.CellValue(row, flag).toBool());
}

// The work runs before this returns, so a caller's lambda may capture its locals by reference, as
// EditWP does with its result. A nested call would be refused because m_busy is set; code already
// running as work must therefore call WebCLD directly, as rereadWorkPlaces does.
bool TWP::runRequest(const QString &caption, const std::function<void()> &work) {
  if (m_busy)
    return false;
  m_busy = true;
  TActiveOperation *busy = AddOperation(caption, optBusy);
  work();
  if (busy)
    EndOperation(busy);
  m_busy = false;
  return true;
}

// Called from inside a runRequest's work, so it must not start a request of its own. An id of 0
// means there is no row to look for, as after a registration.
bool TWP::rereadWorkPlaces(int id) {
  TOperationResult r = rError;
  {
    const TControlsDisabled quiet(MWP);
    r = WebCLD->GetWorkPlaces(MWP);
    if (r == rOk && id != 0)
      MWP.Locate(QStringLiteral("ID"), id);
  }
  // Called after the block above has released MWP, so the panel, ticks and caption follow the row
  // that is current in the end.
  focusChanged();
  Grid->setFocus();
  return r == rOk;
}

// The callers have already made sure that App_Options exists. Without a MAC field the answer is
// no.
bool TWP::thisComputerListed() const {
  const QString mac = App_Options->GetMACAddress();
  return MWP.FindFieldIndex(QStringLiteral("MAC")) >= 0 &&
         MWP.FindRow({QStringLiteral("MAC")}, {mac}) >= 0;
}

QString TWP::askText(const QString &caption, const QString &label) {
  // The program's shared dialog; a window opened without the main window brings its own.
  std::unique_ptr<TEditText> own;
  TEditText *dialog = EditText;
  if (!dialog) {
    own = std::make_unique<TEditText>(this);
    dialog = own.get();
  }
  return dialog->GetText(this, caption, label, QString(), kTextWidth);
}

// Used for both registering and replacing, so a computer already in the list can do neither. The
// callers need one test, since both refusals come back as an empty name.
QString TWP::askNewName() {
  if (thisComputerListed()) {
    TMsgW::Attention(this, kAlreadyRegistered);
    return QString();
  }
  return askText(QStringLiteral("Наименование рабочего места..."),
                 QStringLiteral("Укажите наименование рабочего места:"));
}

// ID, ID_CLIENT and USERS are left untouched: a replaced workplace keeps those read from its row,
// and a new one has what btnRegisterClick prepared.
void TWP::stampThisComputer(const QString &name) {
  tWP.Name = name;
  tWP.MAC = App_Options->GetMACAddress();
  tWP.LOC_IP = App_Options->GetLocalIP();
  // Looked up from the address just stored, so LOC_IP has to be set first.
  tWP.HW_KEY = App_Options->IPAddrToName(tWP.LOC_IP);
  // State 0 goes with the "not activated" message; updateBlockCaption treats it as not blocked.
  tWP.STATE = 0;
  tWP.MSG = kNotActivated;
  tWP.UPD_USER = App_Options->Act_User.ID;
  tWP.ACT_DATE = nowSerial();
}

// The list is read again only when the server accepted the change; otherwise the grid keeps the
// row as it was. The id brings the focus back to the same workplace.
void TWP::updateWorkPlace(const QString &caption) {
  runRequest(caption, [this] {
    if (WebCLD->UpdWorkPlaces(*App_Options->Act_Identity, waitWin(), tWP))
      rereadWorkPlaces(tWP.ID);
  });
}

void TWP::btnRegisterClick() {
  // The busy test comes before tWP is touched, because the work of a running request still uses
  // it. The other commands that fill tWP keep the same order.
  if (m_busy || !App_Options || !WebCLD || !App_Options->Act_Identity)
    return;
  const QString name = askNewName();
  if (name.isEmpty())
    return;
  // A fresh record, so no id, users or message from an earlier command goes into the new
  // workplace.
  tWP = TWorkPlace();
  tWP.ID_CLIENT = App_Options->Act_Identity->ID_CLIENT.toInt();
  stampThisComputer(name);
  runRequest(btnRegister->text(), [this] {
    if (WebCLD->AddWorkPlaces(*App_Options->Act_Identity, waitWin(), tWP))
      rereadWorkPlaces(0);
  });
}

void TWP::btnReplaceClick() {
  if (m_busy || !App_Options || !WebCLD || !DTACA || !MWP.HasRow())
    return;
  // Taken from the row before the new identity is stamped over it; in the opposite order the row
  // would overwrite this computer's data.
  tWP = DTACA->WP_Get(MWP);
  const QString name = askNewName();
  if (name.isEmpty())
    return;
  stampThisComputer(name);
  updateWorkPlace(btnReplace->text());
}

// The caption decides whether to block or unblock, while the state copied from the row decides
// whether that is allowed here. For example, a row in state 2 shows the unblocking caption and is
// sent with state 1 and a dated message; a row in state 3 only brings a notice.
void TWP::btnBlockClick() {
  if (m_busy || !App_Options || !WebCLD || !DTACA || !MWP.HasRow())
    return;
  tWP = DTACA->WP_Get(MWP);
  if (btnBlock->text() == kCaptionBlock) {
    if (tWP.STATE == kStateBlockedGlobally) {
      TMsgW::Attention(this, QStringLiteral("Рабочее место заблокировано глобальным "
                                            "администратором информационной системы"));
    } else {
      // A cancelled dialog gives the empty default: the workplace is blocked all the same.
      tWP.MSG = askText(QStringLiteral("Причина блокировки"),
                        QStringLiteral("Укажите причину блокировки:"));
      tWP.STATE = kStateBlockedLocally;
      updateWorkPlace(btnBlock->text());
    }
  } else {
    if (tWP.STATE == kStateBlockedGlobally) {
      TMsgW::Attention(this, QStringLiteral("Глобальная блокировка может быть снята только "
                                            "глобальным администратором информационной системы"));
    } else {
      tWP.MSG = QStringLiteral("Блокировка отменена ") + DateToDMY(todaySerial());
      tWP.STATE = kStateActive;
      updateWorkPlace(btnBlock->text());
    }
  }
  // Sets the caption from the row again, also when nothing was sent or the server refused.
  updateBlockCaption();
}

void TWP::btnEditPermClick() {
  m_permEditing = true;
  // The grid and the other commands are locked so that the current workplace cannot change under
  // the ticks: a move would overwrite them, and saving takes whichever row is current.
  ControlsDisable({Grid, btnClose, btnBlock, btnReplace, btnRegister, btnEditPerm});
  ControlsEnable({CheckGrid, btnCancelPerm, btnSavePerm});
  ApplyStyle(CheckGrid, StyleRepository().TabStyle);
  CheckGrid->setFocus();
}

// The reverse of btnEditPermClick; saving also ends here to return to browsing.
void TWP::btnCancelPermClick() {
  m_permEditing = false;
  ControlsEnable({Grid, btnClose, btnBlock, btnReplace, btnRegister, btnEditPerm});
  ControlsDisable({CheckGrid, btnCancelPerm, btnSavePerm});
  ApplyStyle(CheckGrid, StyleRepository().TabStyleGrey);
}

void TWP::btnSavePermClick() {
  if (m_busy || !App_Options || !WebCLD || !DTACA || !MWP.HasRow())
    return;
  // The whole row is copied and only USERS is replaced, so the update carries the other fields as
  // the row has them.
  tWP = DTACA->WP_Get(MWP);
  QString users;
  const int id = MCheck.FindFieldIndex(QStringLiteral("ID"));
  const int flag = MCheck.FindFieldIndex(QStringLiteral("FLAG"));
  // Ticked ids 3 and 12 give "[3][12]"; with no ticks the text is empty, which focusChanged reads
  // as nobody allowed.
  for (int row = 0; row < MCheck.RecordCount(); ++row)
    if (MCheck.CellValue(row, flag).toBool())
      users += userTag(MCheck.CellValue(row, id).toInt());
  tWP.USERS = users;
  // The row shows the new list also when the server refuses it (the request reports that).
  DTACA->WP_Set(tWP, MWP);
  runRequest(btnSavePerm->text(),
             [this] { WebCLD->UpdWorkPlaces(*App_Options->Act_Identity, waitWin(), tWP); });
  btnCancelPermClick();
}

void TWP::closeEvent(QCloseEvent *event) {
  // The base class goes first because it may refuse the close; the position is stored only for an
  // accepted one, under the same empty name that EditWP restores it with.
  TBase_Form::closeEvent(event);
  if (event->isAccepted())
    if (auto *positions = FormPositions())
      positions->SaveFormPos(this, QString());
}
