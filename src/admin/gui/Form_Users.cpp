/*
 * Shows the accounts held in the in-memory table MUsers in a grid and runs the administrator's
 * commands on its current row. A command that acts on an account turns that row into a TUser
 * through focusedUser, sends its change through WebCLD and then has ReadUsers load the list again
 * and restore the focus. The table is not patched locally after a change, so what is on screen
 * comes from the server. MUsers is shared by the grid model, the empty-list label and the caption
 * of the block button, and the last two have to be refreshed whenever its rows or current row
 * change.
 */
#include "Form_Users.h"

#include "FSlotGuard.h"
#include "Form_MsgW.h"
#include "Form_Permissions.h"
#include "Form_UserEdit.h"
#include "MemTable.h"
#include "MemTableModels.h"
#include "TextFormat.h"
#include "UApp_Options.h"
#include "UDTACA.h"
#include "UInterfaceHelpers.h"
#include "Web_Client_Datamodule.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTableView>
#include <QVBoxLayout>

#include <cmath>

namespace {
// The grid's columns: the field and its caption, in the order shown.
constexpr TGridColumn kColumns[] = {
    {"FIO", "Ф.И.О. "},
    {"LEVEL_TEXT", "Уровень доступа"},
    {"TEL", "Контактный телефон"},
    {"ACTIV_TEXT", "Состояние учетной записи"},
    {"DATE_CR", "Дата создания"},
};

// An account younger than this many whole days cannot be deleted.
constexpr int kDeleteAfterDays = 30;

QPushButton *button(const QString &name, const QString &caption, QWidget *parent) {
  auto *b = new QPushButton(caption, parent);
  b->setObjectName(name);
  b->setAutoDefault(false);
  b->setMinimumHeight(34);
  return b;
}

// The pointer is borrowed from App_Options and must not be kept beyond the command that asked for
// it. It is null without options or without an active identity, and the commands then stop without
// sending anything.
const PClientIdentity *identity() {
  return App_Options && App_Options->Act_Identity ? App_Options->Act_Identity.get() : nullptr;
}

bool waitWin() {
  return App_Options && App_Options->Wait_win;
}
} // namespace

TUsers::TUsers(QWidget *AOwner) : TBase_Form(AOwner) {
  setObjectName(QStringLiteral("Users"));
  setWindowTitle(QStringLiteral("Пользователи системы"));
  // A sizeable tool window.
  setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowCloseButtonHint);
  setSizeGripEnabled(true);
  setAttribute(Qt::WA_DeleteOnClose);
  resize(1000, 520);
  // The table needs its fields and has to be open before buildWindow, which attaches the model to
  // it and looks up columns by field name.
  MUsers = new TMemTable(this);
  TWebCLD::MakeUsersLayout(*MUsers);
  if (!MUsers->Active())
    MUsers->Open();
  MUsers->SetReadOnly(true);
  buildWindow();
}

TUsers::~TUsers() = default;

void TUsers::buildWindow() {
  Grid = NewBrowseGrid(QStringLiteral("Grid"), this);
  m_model = new TMemTableModel(MUsers, this);
  Grid->setModel(m_model);
  m_model->BindCurrentRow(Grid->selectionModel());
  ShowGridColumns(Grid, *MUsers, kColumns);
  const int fio = MUsers->FindFieldIndex(QStringLiteral("FIO"));
  if (fio >= 0)
    Grid->horizontalHeader()->setSectionResizeMode(fio, QHeaderView::Stretch);
  // The label is a child of the grid's viewport and belongs to no layout, so updateEmptyText and
  // resizeEvent have to size it by hand.
  lblEmpty = new QLabel(QStringLiteral("Нет данных"), Grid->viewport());
  lblEmpty->setObjectName(QStringLiteral("lblEmpty"));
  lblEmpty->setAlignment(Qt::AlignCenter);

  btnClose = button(QStringLiteral("btnClose"), QStringLiteral("Закрыть окно"), this);
  btnAdd = button(QStringLiteral("btnAdd"), QStringLiteral("Добавить пользователя"), this);
  btnDelete = button(QStringLiteral("btnDelete"), QStringLiteral("Удалить учетную запись"), this);
  btnEdit = button(QStringLiteral("btnEdit"), QStringLiteral("Изменить учетную запись"), this);
  btnPerm = button(QStringLiteral("btnPerm"), QStringLiteral("Привилегии пользователя"), this);
  btnBlock = button(QStringLiteral("btnBlock"), kBlockCaption, this);
  ReserveCaptions(btnBlock, {kBlockCaption, kUnblockCaption});
  btnDown = button(QStringLiteral("btnDown"), QString(), this);
  btnDown->setIcon(style()->standardIcon(QStyle::SP_ArrowDown));
  btnDown->setToolTip(QStringLiteral("Переместить ниже"));
  btnUp = button(QStringLiteral("btnUp"), QString(), this);
  btnUp->setIcon(style()->standardIcon(QStyle::SP_ArrowUp));
  btnUp->setToolTip(QStringLiteral("Переместить выше"));
  auto *buttons = new QHBoxLayout;
  buttons->addWidget(btnClose);
  buttons->addStretch(1);
  // On the right, from the inside out to the edge.
  for (QPushButton *b : {btnUp, btnDown, btnBlock, btnPerm, btnEdit, btnDelete, btnAdd})
    buttons->addWidget(b);

  auto *layout = new QVBoxLayout(this);
  layout->addWidget(Grid, 1);
  layout->addLayout(buttons);

  // A refill of the table can reach the view as a reset or as rows inserted and removed, so the
  // label follows all three signals.
  GuardedConnect(m_model, &QAbstractItemModel::modelReset, this, "Обновление списка пользователей",
                 [this] { updateEmptyText(); });
  GuardedConnect(m_model, &QAbstractItemModel::rowsInserted, this,
                 "Обновление списка пользователей", [this] { updateEmptyText(); });
  GuardedConnect(m_model, &QAbstractItemModel::rowsRemoved, this, "Обновление списка пользователей",
                 [this] { updateEmptyText(); });
  // btnBlockClick decides by the button's caption, so the caption has to follow each change of the
  // current row.
  GuardedConnect(MUsers, &TMemTable::currentRowChanged, this, "Выбор пользователя",
                 [this] { updateBlockCaption(); });
  GuardedConnect(btnClose, &QPushButton::clicked, this, "Закрыть окно",
                 [this] { btnCloseClick(); });
  GuardedConnect(btnAdd, &QPushButton::clicked, this, "Добавить пользователя",
                 [this] { btnAddClick(); });
  GuardedConnect(btnDelete, &QPushButton::clicked, this, "Удалить учетную запись",
                 [this] { btnDeleteClick(); });
  GuardedConnect(btnEdit, &QPushButton::clicked, this, "Изменить учетную запись",
                 [this] { btnEditClick(); });
  GuardedConnect(btnPerm, &QPushButton::clicked, this, "Привилегии пользователя",
                 [this] { btnPermClick(); });
  GuardedConnect(btnBlock, &QPushButton::clicked, this, "Блокировка пользователя",
                 [this] { btnBlockClick(); });
  GuardedConnect(btnDown, &QPushButton::clicked, this, "Переместить вниз",
                 [this] { btnDownClick(); });
  GuardedConnect(btnUp, &QPushButton::clicked, this, "Переместить вверх", [this] { btnUpClick(); });
  updateEmptyText();
}

// The position is restored before the window becomes visible, so it does not jump. The result of
// the read is not checked: the window opens even when the list could not be loaded.
void TUsers::ShowUsers() {
  if (auto *positions = FormPositions())
    positions->RestoreFormPos(this, QString());
  ReadUsers(0);
  show();
}

// 0 also stands for a table without an ID column. ReadUsers treats 0 as no particular account, so
// the value can be passed straight to it.
int TUsers::GetID() const {
  if (!MUsers->HasRow())
    return 0;
  const int id = MUsers->FindFieldIndex(QStringLiteral("ID"));
  return id < 0 ? 0 : MUsers->CellValue(MUsers->Row(), id).toInt();
}

int TUsers::loggedInUserID() const {
  return App_Options ? App_Options->Act_User.ID : 0;
}

bool TUsers::ReadUsers(int FocusID) {
  if (!WebCLD)
    return false;
  if (WebCLD->GetOnlyUsers(*MUsers) != rOk) {
    updateEmptyText();
    updateBlockCaption();
    return false;
  }
  // The read deciphers every password; none of them is needed here.
  const int pwd = MUsers->FindFieldIndex(QStringLiteral("PWD"));
  if (pwd >= 0) {
    // quiet lives only as long as this block, so it is gone before the lines below move the
    // current row.
    const TControlsDisabled quiet(*MUsers);
    for (int row = 0; row < MUsers->RecordCount(); ++row)
      MUsers->SetCellValue(row, pwd, QVariant());
  }
  // Falls back to the first row when no account was asked for or when the one asked for is no
  // longer in the list.
  if (FocusID == 0 || !MUsers->Locate(QStringLiteral("ID"), FocusID))
    MUsers->First();
  // In an empty table the row is out of range and focusRow returns without doing anything.
  focusRow(MUsers->Row());
  updateEmptyText();
  updateBlockCaption();
  return true;
}

// Rows outside the table are ignored, so callers may pass a position that was worked out before
// the list was read again.
void TUsers::focusRow(int Row) {
  if (Row < 0 || Row >= MUsers->RecordCount())
    return;
  MUsers->SetRow(Row);
  // The grid's focus follows the table through the model's binding; the row is also shown.
  const int fio = MUsers->FindFieldIndex(QStringLiteral("FIO"));
  const QModelIndex index = m_model->index(Row, fio < 0 ? 0 : fio);
  Grid->setCurrentIndex(index);
  Grid->scrollTo(index);
}

// Callers must test OpResult before using the record. It carries the deciphered password, so the
// commands that do not need it clear PWD at once; only btnEditClick hands it on, to fill the
// editor's boxes.
TUser TUsers::focusedUser() {
  TUser u;
  if (!DTACA || !MUsers->HasRow()) {
    u.OpResult = rNotFound;
    return u;
  }
  const PClientIdentity *L = identity();
  return DTACA->User_Get(L ? L->F_KEY_IDENT : QString(), *MUsers);
}

// An ACTIV value above 1 counts as blocked: 1 gives the block caption, 2 and 3 the unblock
// caption. Without a current row the value stays 0 and the block caption is shown.
void TUsers::updateBlockCaption() {
  int activ = 0;
  const int column = MUsers->FindFieldIndex(QStringLiteral("ACTIV"));
  if (column >= 0 && MUsers->HasRow())
    activ = MUsers->CellValue(MUsers->Row(), column).toInt();
  btnBlock->setText(activ > 1 ? kUnblockCaption : kBlockCaption);
}

void TUsers::updateEmptyText() {
  lblEmpty->setGeometry(Grid->viewport()->rect());
  lblEmpty->setVisible(MUsers->IsEmpty());
}

// ---- the commands ----

void TUsers::btnAddClick() {
  const PClientIdentity *L = identity();
  if (!L)
    return;
  TUser u;
  u.Clear();
  u.ID_CLIENT = SafeStrToInt(L->ID_CLIENT);
  u.PL = GetNextPL(*MUsers);
  u.UPD_USER = loggedInUserID();
  u.UPD_DATE = TextFormat::now();
  // Copied from UPD_DATE instead of asking for the time again, so a new account has identical
  // creation and update times.
  u.DATE_CR = u.UPD_DATE;
  TUserEdit editor;
  TUser result;
  editor.Add_User(u, result);
  User = result;
  // GetID is evaluated before the list is replaced, so the focus stays on the account that was
  // current before, not on the new one.
  if (result.OpResult == rOk)
    ReadUsers(GetID());
}

void TUsers::btnEditClick() {
  TUserEdit editor;
  TUser u = focusedUser();
  if (u.OpResult != rOk)
    return;
  // These stamps are set before the editor opens, because it sends the record itself when the user
  // saves.
  u.UPD_USER = loggedInUserID();
  u.UPD_DATE = TextFormat::now();
  TUser result;
  editor.Edit_User(u, result);
  // The editor gives the account back without its password; this copy goes too.
  u.PWD.fill(QChar(0));
  u.PWD.clear();
  User = result;
  if (result.OpResult == rOk)
    ReadUsers(u.ID);
}

void TUsers::btnDeleteClick() {
  User = focusedUser();
  if (User.OpResult != rOk)
    return;
  User.PWD.clear();
  // Remembered now, because the deleted account cannot be located by its ID after the list has
  // been read again.
  const int row = MUsers->Row();
  const PClientIdentity *L = identity();
  if (!L)
    return;
  if (SafeStrToInt(L->ID_CLIENT) != TUserEdit::kGlobalClientID) {
    const TDate today = TextFormat::today();
    // Both dates are cut to whole days, so the time of day does not count. With today at 45030, an
    // account created at 45000.9 gives 45030 - 45000 = 30 and is refused; one created at 44999.9
    // gives 31 and passes.
    const double days = std::floor(today) - std::floor(User.DATE_CR);
    if (days <= kDeleteAfterDays) {
      TMsgW::Attention(this, QStringLiteral("Удалить учетную запись можно не ранее, чем через 30 "
                                            "дней после ее создания"));
      return;
    }
  }
  const QString question =
      QStringLiteral("Вы действительно хотите удалить пользователя: ") + u'"' + User.FIO + u'"' +
      QStringLiteral("? ") + QStringLiteral("\r\r") +
      QStringLiteral("Удаление пользователя приведет к удалению всех расчетов и записей, ") +
      QStringLiteral("владельцем которых он является.") + u'\n';
  if (TMsgW::Question(this, question) != bYes)
    return;
  if (WebCLD)
    WebCLD->DeleteUser(*L, waitWin(), User);
  // Read again whatever the server said; the row above the deleted one takes the focus.
  ReadUsers(0);
  // Deleting row 4 focuses row 3, and deleting row 0 focuses the new row 0. If the list is now
  // empty, focusRow ignores the call.
  focusRow(row > 0 ? row - 1 : 0);
  // ReadUsers set the caption for the first row; the focus may have moved since, so it is worked
  // out again.
  updateBlockCaption();
}

void TUsers::btnPermClick() {
  User = focusedUser();
  if (User.OpResult != rOk)
    return;
  User.PWD.clear();
  TUser result;
  {
    TPerm perm(this);
    perm.EditPermissions(User, App_Options, result);
  }
  const PClientIdentity *L = identity();
  if (result.OpResult != rOk || !L || !WebCLD)
    return;
  if (!WebCLD->SetPermissions(*L, result, waitWin()))
    return;
  // User is taken from the list once more after the read, so it holds the account as the server
  // now reports it. focusedUser deciphers the password again, hence the second clear.
  ReadUsers(result.ID);
  User = focusedUser();
  User.PWD.clear();
  TMsgW::Info(this, QStringLiteral("Привилегии успешно обновлены"));
}

void TUsers::btnBlockClick() {
  User = focusedUser();
  if (User.OpResult != rOk)
    return;
  User.PWD.clear();
  User.UPD_USER = loggedInUserID();
  const PClientIdentity *L = identity();
  if (!L || !WebCLD)
    return;
  // The caption chooses the direction: Activ 1 is blocked through SetLocBlockUser, and Activ 2 is
  // released through DelLocBlockUser. Activ 3 shows the unblock caption too, but is only answered
  // with a message and no request is sent.
  if (btnBlock->text() == kBlockCaption) {
    if (WebCLD->SetLocBlockUser(*L, waitWin(), User))
      ReadUsers(User.ID);
  } else if (User.Activ == 3) {
    TMsgW::Attention(this, QStringLiteral("Глобальная блокировка может быть снята только "
                                          "глобальным администратором информационной системы"));
  } else if (WebCLD->DelLocBlockUser(*L, waitWin(), User)) {
    ReadUsers(User.ID);
  }
  updateBlockCaption();
}

// Both move commands describe the swap by its upper row. From row 3, up swaps rows 2 and 3, while
// down swaps rows 3 and 4. The first row cannot go up and the last cannot go down; a row of -1
// stops both.
void TUsers::btnUpClick() {
  const int row = MUsers->Row();
  if (row <= 0)
    return;
  swapRows(row - 1, GetID());
}

void TUsers::btnDownClick() {
  const int row = MUsers->Row();
  if (row < 0 || row >= MUsers->RecordCount() - 1)
    return;
  swapRows(row, GetID());
}

// Moved is an account ID, not a row number, so ReadUsers can find the account at its new place.
// The rows are not exchanged here: the request names both accounts with their present PL values,
// and the new order appears with the next read.
void TUsers::swapRows(int Upper, int Moved) {
  const PClientIdentity *L = identity();
  const int id = MUsers->FindFieldIndex(QStringLiteral("ID"));
  const int pl = MUsers->FindFieldIndex(QStringLiteral("PL"));
  if (!L || !WebCLD || id < 0 || pl < 0)
    return;
  const int id1 = MUsers->CellValue(Upper, id).toInt();
  const int pl1 = MUsers->CellValue(Upper, pl).toInt();
  const int id2 = MUsers->CellValue(Upper + 1, id).toInt();
  const int pl2 = MUsers->CellValue(Upper + 1, pl).toInt();
  if (WebCLD->ChangeUserPos(*L, waitWin(), id1, pl1, id2, pl2))
    ReadUsers(Moved);
}

void TUsers::btnCloseClick() {
  // The ID has to be taken before close(), because closeEvent closes the table and there is no
  // current row to read afterwards.
  ID = GetID();
  close();
}

// The base class decides first. If it refuses the close, the window stays in use, so the position
// is not saved and the table stays open.
void TUsers::closeEvent(QCloseEvent *event) {
  TBase_Form::closeEvent(event);
  if (!event->isAccepted())
    return;
  if (auto *positions = FormPositions())
    positions->SaveFormPos(this, QString());
  MUsers->Close();
}

// A resize can arrive before buildWindow has made the label. Grid is created before it, so testing
// lblEmpty covers both pointers.
void TUsers::resizeEvent(QResizeEvent *event) {
  TBase_Form::resizeEvent(event);
  if (lblEmpty)
    lblEmpty->setGeometry(Grid->viewport()->rect());
}
