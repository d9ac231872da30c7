/*
 * Runs the upkeep of the local database from one window: command buttons on the left, a grid bound
 * to DTACA->MLocTables on the right. OpenForm picks the start: it connects and fills the grid, or
 * offers to create the database and then runs the creation steps in order. Those steps go through
 * runStep, which shows the floating panel, sends the log to Memo and sets m_busy; the reload of
 * one table sets the same flag itself. LT is a copy of the focused row and is what the reload acts
 * on, so refilling, validating and dropping each bring it up to date.
 */
#include "Form_DB_Admin.h"

#include "FSlotGuard.h"
#include "Form_MsgW.h"
#include "MemTable.h"
#include "MemTableModels.h"
#include "UApp_Options.h"
#include "UClientIdentity.h"
#include "UDTACA.h"
#include "UInterfaceHelpers.h"
#include "Web_Client_Datamodule.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QTableView>
#include <QVBoxLayout>

namespace {
constexpr int kMenuWidth = 190;
// Distance of the floating panel from the window's top edge; runStep computes its horizontal
// place.
constexpr int kCreatePanelTop = 100;

// The grid's columns: the field and its caption, in the order shown.
constexpr TGridColumn kColumns[] = {
    {"TAB_ID", "ID таблицы"},           {"TAble_Name", "Наименование таблицы"},
    {"Table_Type_Str", "Тип таблицы"},  {"Table_Ver", "Версия данных"},
    {"Struct_Ver", "Версия структуры"}, {"Rec_Count", "Количество записей"},
    {"Load_Rec", "Загружено записей"},  {"Date_Rel", "Дата релиза"},
    {"Date_Upd", "Дата обновления"},    {"Table_State", "Состояние таблицы"},
};

QPushButton *menuButton(const QString &name, const QString &caption, QWidget *parent) {
  auto *b = new QPushButton(caption, parent);
  b->setObjectName(name);
  b->setMinimumHeight(44);
  return b;
}

QLabel *label(const QString &name, const QString &text, QWidget *parent) {
  auto *l = new QLabel(text, parent);
  l->setObjectName(name);
  return l;
}
} // namespace

// m_memo is a reference to the window's Memo pointer, not a copy of it. The sink is built before
// buildWindow creates the memo, so it must see the pointer change later; while it is still null,
// lines are dropped.
void TDB_Admin::TMemoSink::AddLines(const QStringList &lines) {
  if (m_memo)
    for (const QString &line : lines)
      m_memo->appendPlainText(line);
}

// Replaces the whole text of the memo, where AddLines adds to its end.
void TDB_Admin::TMemoSink::ShowLines(const QStringList &lines) {
  if (m_memo)
    m_memo->setPlainText(lines.join(QLatin1Char('\n')));
}

TDB_Admin::TDB_Admin(QWidget *AOwner) : TBase_Form(AOwner) {
  setObjectName(QStringLiteral("DB_Admin"));
  setWindowTitle(QStringLiteral("Локальная база данных"));
  // A dialog frame with the system menu only: no minimising or maximising.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  // Qt deletes the window after an accepted close, so it has to be created with new and nobody may
  // keep a plain pointer to it past that moment.
  setAttribute(Qt::WA_DeleteOnClose);
  resize(1100, 600);
  buildWindow();
}

TDB_Admin::~TDB_Admin() = default;

void TDB_Admin::buildWindow() {
  auto *menu = new QFrame(this);
  menu->setObjectName(QStringLiteral("pnlMenu"));
  menu->setFrameShape(QFrame::StyledPanel);
  // At least the width the menu was drawn for, wider where a caption needs it ("Полная
  // перезагрузка таблицы"), so that none is cut.
  menu->setMinimumWidth(kMenuWidth);
  // Fixed holds the menu at its own width, so the extra width of a larger window goes to the
  // grid's panel.
  menu->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
  auto *menuLayout = new QVBoxLayout(menu);
  btnLoad_TableData =
      menuButton(QStringLiteral("btnLoad_TableData"), QStringLiteral("Загрузить таблицу"), menu);
  chFull = new QCheckBox(QStringLiteral("Полная перезагрузка таблицы"), menu);
  chFull->setObjectName(QStringLiteral("chFull"));
  btnCreateDB =
      menuButton(QStringLiteral("btnCreateDB"), QStringLiteral("Создать базу данных"), menu);
  // The caption is "Создать струк- туру таблиц", hyphenated for a narrow button: the break is
  // shown as a line break, so the word is not cut at the button's edge.
  btnCreateTab = menuButton(QStringLiteral("btnCreateTab"),
                            QStringLiteral("Создать струк-\nтуру таблиц"), menu);
  btnTemlpates = menuButton(QStringLiteral("btnTemlpates"),
                            QStringLiteral("Загрузить шаблоны документов"), menu);
  btnDeleteDB =
      menuButton(QStringLiteral("btnDeleteDB"), QStringLiteral("Удалить базу данных"), menu);
  btnClose = menuButton(QStringLiteral("btnClose"), QStringLiteral("Закрыть"), menu);
  // A step holds its button down while it runs.
  for (QPushButton *b : {btnLoad_TableData, btnCreateDB, btnCreateTab, btnTemlpates})
    b->setCheckable(true);
  for (QWidget *w : {static_cast<QWidget *>(btnLoad_TableData), static_cast<QWidget *>(chFull),
                     static_cast<QWidget *>(btnCreateDB), static_cast<QWidget *>(btnCreateTab),
                     static_cast<QWidget *>(btnTemlpates), static_cast<QWidget *>(btnDeleteDB)})
    menuLayout->addWidget(w);
  // The stretch pushes the closing button to the bottom, away from the commands.
  menuLayout->addStretch(1);
  menuLayout->addWidget(btnClose);

  LocDB_Panel = new QFrame(this);
  LocDB_Panel->setObjectName(QStringLiteral("LocDB_Panel"));
  auto *gridLayout = new QVBoxLayout(LocDB_Panel);
  gridLayout->addWidget(label(QStringLiteral("lblTables"),
                              QStringLiteral("Таблицы локальной базы данных АИС:"), LocDB_Panel));
  Grid = NewBrowseGrid(QStringLiteral("Grid"), LocDB_Panel);
  gridLayout->addWidget(Grid, 1);
  // The label is a child of the viewport and in no layout, so updateEmptyText and resizeEvent have
  // to size it by hand.
  lblEmpty = label(QStringLiteral("lblEmpty"), QStringLiteral("Нет данных"), Grid->viewport());
  lblEmpty->setAlignment(Qt::AlignCenter);
  // Stop and a bar for a long load; nothing drives them yet, so they stay out of sight.
  pnlProgress = new QFrame(LocDB_Panel);
  pnlProgress->setObjectName(QStringLiteral("pnlProgress"));
  auto *progressLayout = new QHBoxLayout(pnlProgress);
  btnStop = new QPushButton(QStringLiteral("Остановить"), pnlProgress);
  btnStop->setObjectName(QStringLiteral("btnStop"));
  ProgressBar = new QProgressBar(pnlProgress);
  ProgressBar->setObjectName(QStringLiteral("ProgressBar"));
  progressLayout->addWidget(btnStop);
  progressLayout->addWidget(ProgressBar, 1);
  pnlProgress->hide();
  gridLayout->addWidget(pnlProgress);

  auto *layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(menu);
  layout->addWidget(LocDB_Panel, 1);

  // Floats over the grid while a step runs.
  DbCreate_Panel = new QFrame(this);
  // The panel is in no layout either: runStep places it and raises it above the grid.
  DbCreate_Panel->setObjectName(QStringLiteral("DbCreate_Panel"));
  DbCreate_Panel->setFrameShape(QFrame::Box);
  // A child widget does not paint a background by default; without this the grid would show
  // through the panel.
  DbCreate_Panel->setAutoFillBackground(true);
  DbCreate_Panel->resize(640, 420);
  auto *createLayout = new QVBoxLayout(DbCreate_Panel);
  createLayout->addWidget(label(QStringLiteral("lblUser"),
                                QStringLiteral("Пользователь локального сервера БД:"),
                                DbCreate_Panel));
  createLayout->addWidget(
      label(QStringLiteral("lblPassw"), QStringLiteral("Пароль:"), DbCreate_Panel));
  createLayout->addWidget(label(
      QStringLiteral("lblCreate"),
      QStringLiteral("Создание локальной базы данных информационной системы:"), DbCreate_Panel));
  Memo = new QPlainTextEdit(DbCreate_Panel);
  Memo->setObjectName(QStringLiteral("Memo"));
  Memo->setReadOnly(true);
  createLayout->addWidget(Memo, 1);
  btnPnlClose = new QPushButton(QStringLiteral("Закрыть"), DbCreate_Panel);
  btnPnlClose->setObjectName(QStringLiteral("btnPnlClose"));
  createLayout->addWidget(btnPnlClose, 0, Qt::AlignRight);
  DbCreate_Panel->hide();

  // Without DTACA no model is made: m_model stays null, the grid has no rows and updateEmptyText
  // treats that as empty.
  if (DTACA) {
    TMemTable &t = DTACA->MLocTables;
    m_model = new TMemTableModel(&t, this);
    Grid->setModel(m_model);
    // setModel gives the grid a new selection model, so the binding and the connection below must
    // both come after it. currentRowChanged reads the table's own current row, not the index the
    // signal carries, and so depends on this binding.
    m_model->BindCurrentRow(Grid->selectionModel());
    ShowGridColumns(Grid, t, kColumns);
    GuardedConnect(Grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
                   "Выбор таблицы", [this] { currentRowChanged(); });
    // A reset, an insertion and a removal can each make the grid empty or fill it, so the label
    // follows all three signals.
    GuardedConnect(m_model, &QAbstractItemModel::modelReset, this, "Обновление списка таблиц",
                   [this] { updateEmptyText(); });
    GuardedConnect(m_model, &QAbstractItemModel::rowsInserted, this, "Обновление списка таблиц",
                   [this] { updateEmptyText(); });
    GuardedConnect(m_model, &QAbstractItemModel::rowsRemoved, this, "Обновление списка таблиц",
                   [this] { updateEmptyText(); });
  }
  // Sets the first state of the label, before any of the model's signals has come.
  updateEmptyText();

  GuardedConnect(btnLoad_TableData, &QPushButton::clicked, this, "Загрузить таблицу",
                 [this] { btnLoad_TableDataClick(); });
  GuardedConnect(btnCreateDB, &QPushButton::clicked, this, "Создать базу данных",
                 [this] { btnCreateDBClick(); });
  GuardedConnect(btnCreateTab, &QPushButton::clicked, this, "Создать структуру таблиц",
                 [this] { btnCreateTabClick(); });
  GuardedConnect(btnTemlpates, &QPushButton::clicked, this, "Загрузить шаблоны документов",
                 [this] { btnTemlpatesClick(); });
  GuardedConnect(btnDeleteDB, &QPushButton::clicked, this, "Удалить базу данных",
                 [this] { btnDeleteDBClick(); });
  GuardedConnect(btnPnlClose, &QPushButton::clicked, this, "Закрыть панель создания базы",
                 [this] { btnPnlCloseClick(); });
  // Goes through QWidget::close and so through closeEvent, the same way as the button in the title
  // bar.
  connect(btnClose, &QPushButton::clicked, this, &QWidget::close);
}

void TDB_Admin::resizeEvent(QResizeEvent *event) {
  TBase_Form::resizeEvent(event);
  // The check covers a resize event that arrives before buildWindow has made the label and the
  // grid.
  if (lblEmpty)
    lblEmpty->setGeometry(Grid->viewport()->rect());
}

// The label is resized here as well, because the viewport can change its size without the window
// being resized.
void TDB_Admin::updateEmptyText() {
  const bool empty = !m_model || m_model->rowCount() == 0;
  lblEmpty->setGeometry(Grid->viewport()->rect());
  lblEmpty->setVisible(empty);
}

// LT becomes an empty TLocTable when there is no row to read, so it does not keep describing a
// table that is no longer focused.
void TDB_Admin::currentRowChanged() {
  if (WebCLD && DTACA && DTACA->MLocTables.HasRow())
    LT = WebCLD->Loc_Tables_Get(DTACA->MLocTables);
  else
    LT = TLocTable();
}

// Without options or a log the text is dropped, so callers need no check of their own.
void TDB_Admin::log(const QString &text) {
  if (App_Options && App_Options->tLog)
    App_Options->tLog->Addt(text);
}

void TDB_Admin::logError(const QString &text) {
  if (App_Options && App_Options->tLog)
    App_Options->tLog->Error(text);
}

// QSqlDatabase objects are handles to one shared connection, so closing this local copy closes the
// connection itself. It is called before connecting under another account.
void TDB_Admin::closeConnection() {
  if (!App_Options)
    return;
  QSqlDatabase db = App_Options->Loc_Connection();
  if (db.isOpen())
    db.close();
}

void TDB_Admin::refill() {
  if (!DTACA)
    return;
  // Taken before the load, since new rows can move the focus and so overwrite LT. If the table
  // with id 7 was focused, the row with TAB_ID 7 is looked up again afterwards; an id of 0 is not
  // looked for.
  const int tabId = LT.Tab_ID;
  DTACA->Load_Loc_Tables_State(this, false);
  // The table that was focused stays focused when it is still there.
  if (tabId != 0)
    DTACA->MLocTables.Locate(QStringLiteral("TAB_ID"), tabId);
  // Called by hand because the focus may end on the same row as before, with no signal sent, while
  // the row's values are new.
  currentRowChanged();
  updateEmptyText();
  // The captions and the table names are read whole; the user may still narrow a column.
  if (Grid->model())
    Grid->resizeColumnsToContents();
}

// The window is shown first, so the question and the creation panel appear over a visible owner.
// After that it closes on an error or a refusal, runs the creation steps, or connects to the
// database that is there.
void TDB_Admin::OpenForm() {
  if (auto *positions = FormPositions())
    positions->RestoreFormPos(this, QString());
  LocDB_Panel->show();
  DbCreate_Panel->hide();
  show();
  if (!App_Options)
    return;

  // A result other than rError and rNotFound counts as an existing database and leads to
  // reconnectAndRefill.
  const TOperationResult exists = App_Options->Local_DB_Exist(DBName);
  if (exists == rError) {
    close();
    return;
  }
  if (exists == rNotFound) {
    if (TMsgW::Question(this, QStringLiteral("Локальная база данных не найдена. \r\rСоздать базу "
                                             "данных?")) != bYes) {
      close();
      return;
    }
    // Tables need the database, so the second step runs only when the first returned rOk.
    if (runStep(btnCreateDB, [this] { return stepCreateDatabase(); }) == rOk)
      runStep(btnCreateTab, [this] { return stepCreateTables(); });
    // Does not depend on the results of the two steps before. The panel stays up afterwards with
    // the log to read; its own closing button then connects and fills the grid.
    runStep(btnTemlpates, [this] { return stepLoadTemplates(); });
    return;
  }
  reconnectAndRefill();
}

// The old connection is closed first, so the new one is opened under the account that
// Local_DB_Connect uses. When that fails, the grid keeps the rows it had. App_Options is not
// tested here: callers must have done it.
void TDB_Admin::reconnectAndRefill() {
  closeConnection();
  log(QStringLiteral("Подключение к базе от имени пользователя"));
  if (App_Options->Local_DB_Connect() != rOk) {
    TMsgW::Error(this, QStringLiteral("Ошибка подключения к локальной базе данных"));
    return;
  }
  refill();
}

// Calls Work directly, so the step is over when this returns, and passes its result on unchanged.
// A call refused because another step runs gives rCancel, and Work is not called. The panel is
// left visible so that the log can be read; btnPnlCloseClick hides it.
TOperationResult TDB_Admin::runStep(QPushButton *Button,
                                    const std::function<TOperationResult()> &Work) {
  if (m_busy)
    return rCancel;
  m_busy = true;
  // Worked out at each step, as the user may have resized the window: at a width of 1100 the 640
  // wide panel starts at (1100 - 640) / 2 = 230.
  DbCreate_Panel->move((width() - DbCreate_Panel->width()) / 2, kCreatePanelTop);
  DbCreate_Panel->show();
  DbCreate_Panel->raise();
  // A click has already toggled the checkable button, but OpenForm starts steps without a click;
  // setting the state covers both.
  Button->setChecked(true);
  // The window may not close while the step runs.
  TActiveOperation *busy = AddOperation(Button->text(), optBusy);
  TOperationResult r;
  {
    // The inner block limits the redirection to Work itself: it ends before the operation is
    // closed and the button released.
    TLogRedirect redirect(App_Options ? App_Options->tLog : nullptr, &m_memoSink);
    r = Work();
  }
  if (busy)
    EndOperation(busy);
  Button->setChecked(false);
  m_busy = false;
  return r;
}

TOperationResult TDB_Admin::stepCreateDatabase() {
  return App_Options->Local_DB_Create();
}

TOperationResult TDB_Admin::stepCreateTables() {
  if (!DTACA)
    return rError;
  const TOperationResult r = App_Options->Local_DB_Validate(DTACA->MLocTables);
  // Local_DB_Validate was handed the very table the grid shows, so its calculated fields, LT and
  // the empty label are refreshed whatever the result.
  DTACA->MLocTablesCalcFields();
  currentRowChanged();
  updateEmptyText();
  if (r == rOk)
    TMsgW::Info(this, QStringLiteral("Обновление таблиц базы данных успешно завершено"));
  return r;
}

TOperationResult TDB_Admin::stepLoadTemplates() {
  return App_Options->TemplateVerValidate();
}

// Runs this one step alone; the steps OpenForm chains after it have their own buttons.
void TDB_Admin::btnCreateDBClick() {
  if (App_Options)
    runStep(btnCreateDB, [this] { return stepCreateDatabase(); });
}

void TDB_Admin::btnCreateTabClick() {
  if (App_Options)
    runStep(btnCreateTab, [this] { return stepCreateTables(); });
}

void TDB_Admin::btnTemlpatesClick() {
  if (App_Options)
    runStep(btnTemlpates, [this] { return stepLoadTemplates(); });
}

void TDB_Admin::btnPnlCloseClick() {
  // While a step runs the panel must stay: reconnecting would close the connection the step may be
  // using.
  if (m_busy || !App_Options)
    return;
  // The grid is refilled while still covered, so it is current when the panel goes. The panel is
  // hidden after a failed connection too.
  reconnectAndRefill();
  DbCreate_Panel->hide();
}

void TDB_Admin::btnLoad_TableDataClick() {
  // This command does not use runStep: it shows no panel and leaves the log where it is, so it
  // keeps m_busy, the button and the operation itself.
  if (m_busy || !App_Options || !WebCLD || !DTACA) {
    // The click has already pressed the checkable button, so each early return has to release it.
    btnLoad_TableData->setChecked(false);
    return;
  }
  if (LT.Table_Name == QLatin1String("loc_tables_state")) {
    btnLoad_TableData->setChecked(false);
    TMsgW::Attention(this, QStringLiteral("Обновление данной таблицы производится автоматически"));
    return;
  }
  m_busy = true;
  btnLoad_TableData->setChecked(true);
  TActiveOperation *busy = AddOperation(btnLoad_TableData->text(), optBusy);
  log(QStringLiteral("Ручное обновление таблицы: ") + LT.Table_Name);

  const QString listError = QStringLiteral("Ошибка получения списка локальных таблиц с сервера...");
  // The order of the tests matters: the identity is dereferenced only when there is one, and
  // LocTables is looked at only after the list was fetched.
  if (!App_Options->Act_Identity || !WebCLD->GetLocTableList(*App_Options->Act_Identity, false) ||
      !WebCLD->LocTables) {
    TMsgW::Error(this, listError);
    logError(listError);
  } else {
    log(QStringLiteral("Список таблиц загружен с сервера"));
    TOperationResult r = rOk;
    // The search goes through the server's list, not the grid's rows: the table description given
    // to the reload is the server's, and the local state rows are passed beside it.
    TMemTable &catalogue = *WebCLD->LocTables;
    for (int row = 0; row < catalogue.RecordCount(); ++row) {
      // SetRow makes this the current row, which FieldByName and Loc_Tables_Get then read.
      catalogue.SetRow(row);
      if (catalogue.FieldByName(QStringLiteral("TAB_ID")).AsInteger() != LT.Tab_ID)
        continue;
      TLocTable table = WebCLD->Loc_Tables_Get(catalogue);
      r = App_Options->Local_DB_Validate_Table(DTACA->MLocTables, table, chFull->isChecked());
      break;
    }
    // The states shown follow the reload.
    refill();
    if (r == rOk)
      TMsgW::Info(this, QStringLiteral("Обновление упешно завершено"));
    else if (r == rNoUpdates)
      TMsgW::Info(this, QStringLiteral("Обновление не требуется"));
  }
  // Reached from both branches, so the operation, the button and the flag are released after a
  // failed list request as well.
  if (busy)
    EndOperation(busy);
  btnLoad_TableData->setChecked(false);
  m_busy = false;
}

// Each failure returns before the window's own data is touched: the rows and LT are cleared only
// once the server has carried out the drop.
void TDB_Admin::btnDeleteDBClick() {
  if (m_busy || !App_Options)
    return;
  if (TMsgW::Question(this, QStringLiteral("База данных АИС и вся пользовательская информация "
                                           "будут удалены. Продолжить?")) != bYes)
    return;
  // The current connection is closed before the administrator's one is opened; the query below
  // runs on the latter.
  closeConnection();
  if (App_Options->Local_DB_Connect_root() != rOk) {
    TMsgW::Error(this, QStringLiteral("Ошибка подключения к серверу с учетной записью "
                                      "администратора"));
    return;
  }
  QSqlQuery q(App_Options->Loc_Connection());
  // A database name cannot be a bound parameter in SQL, so it is joined into the text; DBName is a
  // constant of the class.
  if (!q.exec(QStringLiteral("DROP DATABASE ") + DBName)) {
    log(QStringLiteral("Ошибка удаления базы данных: ") + q.lastError().text());
    TMsgW::Error(this, QStringLiteral("Ошибка удаления базы данных"));
    return;
  }
  log(QStringLiteral("База данных ") + DBName + QStringLiteral(" удалена"));
  if (DTACA)
    DTACA->MLocTables.EmptyTable();
  // Emptied by hand, so LT does not describe a table of the dropped database.
  LT = TLocTable();
  updateEmptyText();
  TMsgW::Info(this, QStringLiteral("База данных удалена"));
  close();
}

void TDB_Admin::closeEvent(QCloseEvent *event) {
  // The base class goes first because it may refuse the close; the event is then not accepted and
  // no position is saved.
  TBase_Form::closeEvent(event);
  // The administration module keeps the window's place for the next time.
  if (event->isAccepted() && App_Options && App_Options->App_Type == 2)
    if (auto *positions = FormPositions())
      positions->SaveFormPos(this, QString());
}
