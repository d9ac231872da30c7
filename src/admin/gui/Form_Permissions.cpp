/*
 * Runs a modal tick list over an in-memory table that is filled afresh for each account.
 * EditPermissions copies the account into User, LoadPermissions fills the table and derives the
 * ticks from that copy, and the grid shows the table through m_model. Mouse, keys and buttons
 * change only the STATUS column; User gets its new privilege string in btnSaveClick, just before
 * the dialog accepts. Closing empties the table, so the ticks have to be read before that.
 */
#include "Form_Permissions.h"

#include "FSlotGuard.h"
#include "MemTable.h"
#include "MemTableModels.h"
#include "UApp_Options.h"
#include "UBase_Form.h"
#include "UInterfaceHelpers.h"
#include "Web_Client_Datamodule.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace {
// The grid's columns: the field and its caption, in the order shown.
constexpr TGridColumn kColumns[] = {
    {"PL", "№ п/п"},
    {"TEXT", "Наименовани привилегии"},
    {"STATUS", "Состояние"},
};

QPushButton *button(const QString &name, const QString &caption, QWidget *parent) {
  auto *b = new QPushButton(caption, parent);
  b->setObjectName(name);
  b->setMinimumHeight(32);
  return b;
}
} // namespace

TPerm::TPerm(QWidget *parent) : QDialog(parent) {
  setObjectName(QStringLiteral("Perm"));
  setWindowTitle(QStringLiteral("Редактирование привилегий "));
  // Qt holds back the resize event of a hidden widget until it is shown, so resizeEvent does not
  // run before buildWindow has created the grid and label it uses.
  resize(620, 480);
  MPerm = new TMemTable(this);
  MPerm->AddField(QStringLiteral("NUM"), TFieldType::Integer);
  MPerm->AddField(QStringLiteral("ID"), TFieldType::Integer);
  MPerm->AddField(QStringLiteral("TEXT"), TFieldType::String, 150);
  MPerm->AddField(QStringLiteral("STATUS"), TFieldType::Boolean);
  MPerm->AddField(QStringLiteral("PL"), TFieldType::Integer);
  // Only the tick commands change it.
  MPerm->SetReadOnly(true);
  MPerm->Open();
  buildWindow();
}

TPerm::~TPerm() = default;

void TPerm::buildWindow() {
  auto *header = new QHBoxLayout;
  lblHeader = new QLabel(QStringLiteral("Привилегии пользователя:"), this);
  lblHeader->setObjectName(QStringLiteral("lblHeader"));
  lblFIO = new QLabel(this);
  lblFIO->setObjectName(QStringLiteral("lblFIO"));
  QFont bold = lblFIO->font();
  bold.setBold(true);
  lblFIO->setFont(bold);
  header->addWidget(lblHeader);
  header->addWidget(lblFIO, 1);

  Grid = NewBrowseGrid(QStringLiteral("Grid"), this);
  m_model = new TMemTableModel(MPerm, this);
  Grid->setModel(m_model);
  m_model->BindCurrentRow(Grid->selectionModel());
  ShowGridColumns(Grid, *MPerm, kColumns);
  // The header section is the field's index in MPerm, not its place in kColumns: TEXT is the
  // second entry there but the third field added.
  Grid->horizontalHeader()->setSectionResizeMode(MPerm->FindFieldIndex(QStringLiteral("TEXT")),
                                                 QHeaderView::Stretch);
  Grid->installEventFilter(this);
  // The label is a child of the viewport and in no layout, so updateEmptyText has to fit it by
  // hand.
  lblEmpty = new QLabel(QStringLiteral("Нет данных"), Grid->viewport());
  lblEmpty->setObjectName(QStringLiteral("lblEmpty"));
  lblEmpty->setAlignment(Qt::AlignCenter);
  GuardedConnect(m_model, &QAbstractItemModel::modelReset, this, "Обновление списка привилегий",
                 [this] { updateEmptyText(); });
  GuardedConnect(m_model, &QAbstractItemModel::rowsInserted, this, "Обновление списка привилегий",
                 [this] { updateEmptyText(); });
  GuardedConnect(m_model, &QAbstractItemModel::rowsRemoved, this, "Обновление списка привилегий",
                 [this] { updateEmptyText(); });
  GuardedConnect(Grid, &QAbstractItemView::doubleClicked, this, "Отметить привилегию",
                 [this] { ToggleCurrent(); });

  btnCheckAll = button(QStringLiteral("btnCheckAll"), QStringLiteral("Отметить все"), this);
  btnUncheckAll = button(QStringLiteral("btnUncheckAll"), QStringLiteral("Снять выделение"), this);
  btnSave = button(QStringLiteral("btnSave"), QStringLiteral("Сохранить привилегии"), this);
  btnClose = button(QStringLiteral("btnClose"), QStringLiteral("Закрыть окно"), this);
  auto *buttons = new QHBoxLayout;
  buttons->addWidget(btnClose);
  buttons->addStretch(1);
  buttons->addWidget(btnCheckAll);
  buttons->addWidget(btnUncheckAll);
  buttons->addWidget(btnSave);

  auto *layout = new QVBoxLayout(this);
  layout->addLayout(header);
  layout->addWidget(Grid, 1);
  layout->addLayout(buttons);

  GuardedConnect(btnCheckAll, &QPushButton::clicked, this, "Отметить все",
                 [this] { SetAll(true); });
  GuardedConnect(btnUncheckAll, &QPushButton::clicked, this, "Снять выделение",
                 [this] { SetAll(false); });
  GuardedConnect(btnSave, &QPushButton::clicked, this, "Сохранить привилегии",
                 [this] { btnSaveClick(); });
  connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
  updateEmptyText();
}

// User and App_Options are set before LoadPermissions, which reads both. Result is written only
// after the dialog ends, so it may be the same object as aUser.
void TPerm::EditPermissions(const TUser &aUser, PApp_Options *aApp_Options, TUser &Result) {
  User = aUser;
  App_Options = aApp_Options;
  if (auto *positions = FormPositions())
    positions->RestoreFormPos(this, QString());
  lblFIO->setText(User.FIO);
  LoadPermissions();
  User.OpResult = rCancel;
  RunModal(this, Prompts::WindowRequest(windowTitle(), lblHeader->text() + u' ' + User.FIO),
           [this](const TPromptAnswer &) {
             btnSaveClick();
             return true;
           });
  if (result() == QDialog::Accepted) {
    Result = User;
  } else {
    Result = aUser;
    Result.OpResult = rCancel;
  }
}

void TPerm::LoadPermissions() {
  MPerm->EmptyTable();
  bool read = false;
  if (WebCLD && App_Options && App_Options->Act_Identity)
    read = WebCLD->GetPermissions(*App_Options->Act_Identity, App_Options->Wait_win, *MPerm);
  // Drops any rows a failed request may have left behind.
  if (!read)
    MPerm->EmptyTable();
  // Without the list, saving would take every privilege of the account away.
  btnSave->setEnabled(read);
  const int id = MPerm->FindFieldIndex(QStringLiteral("ID"));
  const int status = MPerm->FindFieldIndex(QStringLiteral("STATUS"));
  const int num = MPerm->FindFieldIndex(QStringLiteral("NUM"));
  {
    // The guard ends with this block, before First() moves the focus and the empty text is
    // updated.
    const TControlsDisabled quiet(*MPerm);
    for (int row = 0; row < MPerm->RecordCount(); ++row) {
      MPerm->SetCellValue(row, num, row + 1);
      // The tick comes from the account in User and replaces whatever STATUS the row arrived with.
      MPerm->SetCellValue(row, status, UserHasPerm(MPerm->CellValue(row, id).toInt(), User));
    }
  }
  MPerm->First();
  updateEmptyText();
}

// Rows with IDs 12, 4 and 9, of which 12 and 9 are ticked, give "[12][9]": no separator and no
// sorting. With nothing ticked the string is empty, and btnSaveClick stores it as such.
QString TPerm::GetPermString() {
  QString perm;
  const TBookmark focused = MPerm->GetBookmark();
  {
    const TControlsDisabled quiet(*MPerm);
    const int id = MPerm->FindFieldIndex(QStringLiteral("ID"));
    const int status = MPerm->FindFieldIndex(QStringLiteral("STATUS"));
    for (int row = 0; row < MPerm->RecordCount(); ++row)
      if (MPerm->CellValue(row, status).toBool())
        perm += u'[' + QString::number(MPerm->CellValue(row, id).toInt()) + u']';
  }
  if (focused != 0)
    MPerm->GotoBookmark(focused);
  return perm;
}

// Acts on the table's own current row, which BindCurrentRow ties to the grid's selection. A
// negative row means there is nothing to toggle.
void TPerm::ToggleCurrent() {
  const int row = MPerm->Row();
  if (row < 0)
    return;
  const int status = MPerm->FindFieldIndex(QStringLiteral("STATUS"));
  MPerm->SetCellValue(row, status, !MPerm->CellValue(row, status).toBool());
}

void TPerm::SetAll(bool Status) {
  const int status = MPerm->FindFieldIndex(QStringLiteral("STATUS"));
  const TBookmark focused = MPerm->GetBookmark();
  {
    const TControlsDisabled quiet(*MPerm);
    for (int row = 0; row < MPerm->RecordCount(); ++row)
      MPerm->SetCellValue(row, status, Status);
  }
  // A zero bookmark is taken as no focused row, so there is nothing to go back to.
  if (focused != 0)
    MPerm->GotoBookmark(focused);
}

// EditPermissions also calls this from its prompt callback, where a disabled button would not stop
// it; hence the check here.
void TPerm::btnSaveClick() {
  if (!btnSave->isEnabled())
    return;
  // Must come before accept(), which runs done() and empties the table; read afterwards, the
  // string would be empty.
  User.PERM_Str = GetPermString();
  User.OpResult = rOk;
  accept();
}

bool TPerm::eventFilter(QObject *watched, QEvent *event) {
  if (watched == Grid && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent *>(event)->key();
    // Returning true keeps Enter from reaching QDialog, which would press its default button, and
    // Space from changing the grid's selection.
    if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) {
      ToggleCurrent();
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

// Both accept() and reject() end here, so the position is saved and the table emptied whichever
// way the dialog closes.
void TPerm::done(int r) {
  if (auto *positions = FormPositions())
    positions->SaveFormPos(this, QString());
  MPerm->EmptyTable();
  QDialog::done(r);
}

void TPerm::resizeEvent(QResizeEvent *event) {
  QDialog::resizeEvent(event);
  updateEmptyText();
}

void TPerm::updateEmptyText() {
  lblEmpty->setGeometry(Grid->viewport()->rect());
  lblEmpty->setVisible(MPerm->IsEmpty());
}
