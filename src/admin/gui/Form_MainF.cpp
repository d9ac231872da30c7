/*
 * Builds the administration module's main window and runs what its menu starts: child windows,
 * downloads, installations and the connection settings. The buttons of the three panels go through
 * PanelButtonClick and showPanel, which keep at most one panel open. Connection settings pass from
 * the fields into App_Options, which a test uses straight away, and reach the settings file on
 * saving; closing the panel unsaved reads the file back. Start-up must fill App_Options and set
 * its Can_run before the window is shown, otherwise setVisible ends the program instead. Closing
 * saves first and releases the log and the child list afterwards.
 */
#include "Form_MainF.h"

#include "ConnectForm_Unit.h"
#include "FSlotGuard.h"
#include "Form_Client.h"
#include "Form_DB_Admin.h"
#include "Form_EditText.h"
#include "Form_MsgW.h"
#include "Form_Users.h"
#include "Form_WP.h"
#include "RequestForm_Unit.h"
#include "SettingsFile.h"
#include "UApp_Options.h"
#include "UChild_List.h"
#include "UCiphers.h"
#include "UInstallClient.h"
#include "UInstallSettings.h"
#include "UInterfaceHelpers.h"
#include "ULogStrings.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFileDialog>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QDir>
#include <QFileInfo>
#include <QStatusBar>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>

// Cleared by the destructor of the window it points to, so code that tests it for null does not
// reach a destroyed window.
TMainF *MainF = nullptr;

namespace {
const QString kWrongPassword = QStringLiteral("Неверно указан пароль администратора");
const QString kPasswordCaption = QStringLiteral("Пароль...");
const QString kPasswordLabel = QStringLiteral("Введите пароль администратора:");
constexpr int kPasswordWidth = 350;

// Room the menu above and the status area below take from the main window's height.
constexpr int kMenuAndStatusHeight = 140;

QPushButton *menuButton(const QString &name, const QString &caption, QWidget *parent) {
  auto *b = new QPushButton(caption, parent);
  b->setObjectName(name);
  b->setMinimumHeight(40);
  return b;
}

// The returned panel starts hidden: without the explicit hide() a child widget would appear
// together with its parent. The size set here is provisional, since fitPanel replaces it once the
// contents exist. The filled background matters because the panel floats over the central widget.
QFrame *panel(const QString &name, QWidget *parent) {
  auto *p = new QFrame(parent);
  p->setObjectName(name);
  p->setFrameShape(QFrame::StyledPanel);
  p->setAutoFillBackground(true);
  p->resize(600, 320);
  p->hide();
  return p;
}

// A panel's size once its contents are laid out.
void fitPanel(QFrame *p, int minWidth) {
  // adjustSize takes the layout's preferred size, so the contents must already be in place. The
  // width is then raised to minWidth if needed and the height is kept: a preferred 700 by 300 with
  // a minimum of 820 becomes 820 by 300.
  p->adjustSize();
  p->resize(std::max(minWidth, p->width()), p->height());
}

QLabel *captionLabel(const QString &text, QWidget *parent) {
  auto *l = new QLabel(text, parent);
  QFont f = l->font();
  f.setBold(true);
  l->setFont(f);
  l->setAlignment(Qt::AlignCenter);
  return l;
}

QLineEdit *edit(const QString &name, QWidget *parent) {
  auto *e = new QLineEdit(parent);
  e->setObjectName(name);
  return e;
}

QPushButton *button(const QString &name, const QString &caption, QWidget *parent) {
  auto *b = new QPushButton(caption, parent);
  b->setObjectName(name);
  b->setMinimumHeight(32);
  return b;
}

QRadioButton *radio(const QString &name, const QString &caption, QWidget *parent) {
  auto *r = new QRadioButton(caption, parent);
  r->setObjectName(name);
  return r;
}

// The scrambled form the system settings file keeps credentials in.
QString scrambled(const QString &text) {
  return ScrambleText(kScrambleSettingsVariant, text);
}

// What the server path's info button tells: where the server keeps its databases and how it is
// moved on this system.
const QString kDBPathInfo =
    QStringLiteral("Папка, в которой размещаются базы данных АИС, является системным параметром  "
                   "СУБД MariaDB\r\r"
                   "Для изменения расположения баз данных необходимо выполнить следующие "
                   "действия:\r"
                   "1. Остановить сервер MariaDB (sudo systemctl stop mariadb)\r\r"
                   "2. В файле конфигурации сервера (по умолчанию "
                   "/etc/mysql/mariadb.conf.d/50-server.cnf) изменить значение параметра datadir, "
                   "указав в нем новый путь для размещения баз данных\r\r"
                   "3. Перенести все папки баз данных в новое место\r\r"
                   "4. Запустить службу сервера баз данных (sudo systemctl start mariadb)\r");

} // namespace

// Does not touch App_Options: the fields stay at their defaults until OptionsLoaded fills them.
// Childs is created last, and the methods that use it test it for null.
TMainF::TMainF(IMainFStartUp *startUp, QWidget *parent) : QMainWindow(parent), m_startUp(startUp) {
  setObjectName(QStringLiteral("MainF"));
  setWindowTitle(QStringLiteral("Модуль администрирования 1.1.4"));
  setMinimumSize(MinWidth, MinHeight);
  resize(1000, 600);
  buildWindow();
  Childs = new PChildList(this, nullptr);
}

// After a normal close FormClose has already released both objects and the pointers are null, so
// the second release does nothing. It does the work when the window is destroyed without having
// been closed.
TMainF::~TMainF() {
  releaseLogAndChilds();
  // Another window may have taken the global pointer by now; it is cleared only when it still
  // names this one.
  if (MainF == this)
    MainF = nullptr;
}

// Each field is cleared before its object is freed.
void TMainF::releaseLogAndChilds() {
  if (tLog && m_startUp)
    m_startUp->ReleaseLog();
  tLog = nullptr;
  // Childs must be null before the list is deleted: a child window destroyed meanwhile runs the
  // handler set in registerChild, which would otherwise take a node out of a list that is being
  // freed.
  PChildList *childs = Childs;
  Childs = nullptr;
  delete childs;
}

// The order matters in places. The panels need the central widget as parent, and the build
// functions fill frames that must exist by then. StatusDB comes after the panels, although
// buildNetworkPanel already calls showTestResult, which is why that method tests StatusDB for
// null.
void TMainF::buildWindow() {
  auto *central = new QWidget(this);
  central->setObjectName(QStringLiteral("pnlMain"));
  setCentralWidget(central);

  auto *menu = new QFrame(central);
  menu->setObjectName(QStringLiteral("pnlMenu"));
  menu->setFrameShape(QFrame::StyledPanel);
  // Two rows: all seven captions in one row do not fit the smallest main window (900 wide).
  auto *menuLayout = new QGridLayout(menu);
  btnDataBase =
      menuButton(QStringLiteral("btnDataBase"), QStringLiteral("Локальная база данных"), menu);
  btnUsers = menuButton(QStringLiteral("btnUsers"), QStringLiteral("Пользователи системы"), menu);
  btnWorkPlace = menuButton(QStringLiteral("btnWorkPlace"), QStringLiteral("Рабочие места"), menu);
  btnClientInfo =
      menuButton(QStringLiteral("btnClientInfo"), QStringLiteral("Реквизиты организации"), menu);
  btnNetwork =
      menuButton(QStringLiteral("btnNetwork"), QStringLiteral("Параметры подключения"), menu);
  btnDownload = menuButton(QStringLiteral("btnDownload"), QStringLiteral("Загрузка ПО"), menu);
  btnSetup = menuButton(QStringLiteral("btnSetup"), QStringLiteral("Установка АИС"), menu);
  Menu_Close = menuButton(QStringLiteral("Menu_Close"), QStringLiteral("Закрыть"), menu);
  WaitCheck = new QCheckBox(QStringLiteral("Окно ожидания"), menu);
  WaitCheck->setObjectName(QStringLiteral("WaitCheck"));
  // PanelButtonClick reads the checked state to choose between opening and closing, so these three
  // must be checkable; the other buttons just start an action.
  for (QPushButton *b : {btnNetwork, btnDownload, btnSetup})
    b->setCheckable(true);
  int column = 0;
  for (QWidget *w : {btnDataBase, btnUsers, btnWorkPlace, btnClientInfo})
    menuLayout->addWidget(w, 0, column++);
  column = 0;
  for (QWidget *w : {btnNetwork, btnDownload, btnSetup})
    menuLayout->addWidget(w, 1, column++);
  // The empty fifth column takes the spare width, which pushes the check box and the close button
  // to the right edge.
  menuLayout->setColumnStretch(4, 1);
  menuLayout->addWidget(WaitCheck, 0, 5);
  menuLayout->addWidget(Menu_Close, 1, 5);

  auto *layout = new QVBoxLayout(central);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(menu);
  layout->addStretch(1);

  // The panels are children of the central widget but are not put into its layout. They float over
  // it, and PanelPos gives them their place.
  pnlNetworkSettings = panel(QStringLiteral("pnlNetworkSettings"), central);
  pnlDownload = panel(QStringLiteral("pnlDownload"), central);
  pnlSetup = panel(QStringLiteral("pnlSetup"), central);
  buildNetworkPanel();
  buildDownloadPanel();
  buildSetupPanel();

  StatusBar = new QStatusBar(this);
  StatusBar->setObjectName(QStringLiteral("StatusBar"));
  setStatusBar(StatusBar);
  StatusDB = new QLabel(StatusBar);
  StatusDB->setObjectName(QStringLiteral("StatusDB"));
  // A permanent widget is not covered by showMessage, so the server's name stays readable while
  // DownloadComponent shows its result line.
  StatusBar->addPermanentWidget(StatusDB);

  // By the time clicked is emitted the button has already changed its checked state, so
  // PanelButtonClick sees the new one. The pointer b is captured by value because the loop
  // variable is gone when the click comes.
  for (QPushButton *b : {btnNetwork, btnDownload, btnSetup})
    GuardedConnect(b, &QPushButton::clicked, this, b->text(), [this, b] { PanelButtonClick(b); });

  // Goes through the ordinary close event, so the button and the window frame's close box both end
  // in FormClose.
  connect(Menu_Close, &QPushButton::clicked, this, &QWidget::close);
  // The request viewer has no button of its own: F12 opens it, for whoever traces a request.
  auto *viewer = new QShortcut(QKeySequence(Qt::Key_F12), this);
  GuardedConnect(viewer, &QShortcut::activated, this, "Просмотр запросов (F12)", [] {
    // RequestForm is looked up at each key press, so the shortcut may be set up before the viewer
    // exists; until then F12 does nothing.
    if (RequestForm)
      RequestForm->ShowForm();
  });
  GuardedConnect(WaitCheck, &QCheckBox::clicked, this, "Окно ожидания",
                 [this] { WaitCheckClick(); });
  GuardedConnect(btnDataBase, &QPushButton::clicked, this, "Локальная база данных",
                 [this] { btnDataBaseClick(); });
  GuardedConnect(btnUsers, &QPushButton::clicked, this, "Пользователи системы",
                 [this] { btnUsersClick(); });
  GuardedConnect(btnWorkPlace, &QPushButton::clicked, this, "Рабочие места",
                 [this] { btnWorkPlaceClick(); });
  GuardedConnect(btnClientInfo, &QPushButton::clicked, this, "Реквизиты организации",
                 [this] { btnClientInfoClick(); });
}

// True means an open window of that class was found and the caller has nothing left to do. False
// also comes when the list has been released.
bool TMainF::showChild(const QString &className) {
  return Childs && Childs->ShowByClassName(className);
}

// Puts the window into the child list, where showChild finds it, and ties the node's life to the
// window's. Without a list the window simply stays unregistered.
void TMainF::registerChild(QWidget *window) {
  if (!Childs)
    return;
  auto *node = new PChildList(window, Childs);
  Childs->Add(node);
  // The node goes when the window does (it frees itself on close).
  GuardedConnect(window, &QObject::destroyed, this, "Закрытие дочернего окна", [this, node] {
    // Delete_Child hands the node back and it is freed here. After the main window has closed
    // Childs is null, and the handler must leave the node alone.
    if (Childs)
      delete Childs->Delete_Child(node);
  });
}

void TMainF::btnUsersClick() {
  // One users window at a time: a second click brings the open one forward.
  if (showChild(QStringLiteral("TUsers")))
    return;
  // Registered before it is opened, here and in the other click methods, so its destruction is
  // already watched and a second click already finds it while the opening call runs.
  auto *window = new TUsers(this);
  registerChild(window);
  window->ShowUsers();
}

void TMainF::btnDataBaseClick() {
  // One local database window at a time: a second click brings the open one forward.
  if (showChild(QStringLiteral("TDB_Admin")))
    return;
  if (!App_Options)
    return;
  // The connection is made before the window is created, so a refusal leaves no half-opened window
  // and no node in the list.
  if (App_Options->Local_DB_Connect_root() != rOk) {
    TMsgW::Error(this, QStringLiteral("Не доступен локальный сервер баз данных"));
    return;
  }
  auto *window = new TDB_Admin(this);
  registerChild(window);
  window->OpenForm();
}

void TMainF::btnWorkPlaceClick() {
  if (showChild(QStringLiteral("TWP")))
    return;
  // The workplaces are opened for the client number of the active identity, so without an identity
  // there is nothing to edit and the click is ignored.
  if (!App_Options || !App_Options->Act_Identity)
    return;
  auto *window = new TWP(this);
  registerChild(window);
  window->EditWP(App_Options->Act_Identity->ID_CLIENT.toInt());
}

void TMainF::btnClientInfoClick() {
  if (showChild(QStringLiteral("TClient")))
    return;
  if (!App_Options)
    return;
  auto *window = new TClient(this);
  registerChild(window);
  window->Edit_Client_Info();
}

// False when there is no start-up object, as well as when the start-up itself fails.
bool TMainF::Init() {
  return m_startUp && m_startUp->RunStartUp(*this);
}

// App_Options must exist by now, as it is used without a test. setChecked does not emit clicked,
// the signal WaitCheckClick listens to, so loading the option does not write it back.
void TMainF::OptionsLoaded() {
  WaitCheck->setChecked(App_Options->Wait_win);
  NetOptions_Fill();
}

// Asks again after each wrong entry, which is shown and logged. An entry equal to the identity's
// PWD ends the loop with true; failing that, an empty one ends it with false. App_Options with its
// Act_Identity, tLog, EditText and ConnectForm must all exist before the call.
bool TMainF::AskAdminPassword() {
  for (;;) {
    // OK gives the trimmed entry, Cancel empty text.
    const QString entry = EditText->GetPassw(ConnectForm, kPasswordCaption, kPasswordLabel,
                                             QString(), kPasswordWidth);
    if (entry == App_Options->Act_Identity->PWD) {
      tLog->Addt(QStringLiteral("Пароль принят"));
      // The saved position is applied while the main window is still to be shown, so it does not
      // open in one place and jump to another.
      App_Options->RestoreFormPos(this);
      ConnectForm->close();
      return true;
    }
    if (entry.isEmpty()) {
      // With Can_run off, a later show() of this window goes to FormShow and ends the program.
      App_Options->Can_run = false;
      // If the log cannot be written, the failure cannot be reported in it either, so it goes to
      // the error stream.
      if (!tLog->Save(ErrorLogFile))
        std::fprintf(stderr, "Не удалось сохранить журнал: %s\n", qPrintable(ErrorLogFile));
      return false;
    }
    TMsgW::Error(ConnectForm, kWrongPassword);
    tLog->Addt(kWrongPassword);
  }
}

// show() arrives here as well, so this one override catches the usual ways of showing the window.
// Hiding is passed on whatever Can_run says.
void TMainF::setVisible(bool visible) {
  if (visible && (!App_Options || !App_Options->Can_run)) {
    FormShow();
    return;
  }
  QMainWindow::setVisible(visible);
}

// QCoreApplication::exit has no effect while no event loop is running, and the window may be shown
// before the loop starts. The queued call waits for the loop and then ends it with code 1.
void TMainF::FormShow() {
  // The window is never used: the program ends as soon as its message loop runs.
  QMetaObject::invokeMethod(
      qApp, [] { QCoreApplication::exit(1); }, Qt::QueuedConnection);
}

void TMainF::closeEvent(QCloseEvent *event) {
  // closed() is emitted last, so its receivers find the position saved, the log released and
  // Childs null.
  FormClose();
  event->accept();
  emit closed();
}

void TMainF::FormClose() {
  // A window can receive more than one close event. The flag keeps a second one from saving again
  // after the log and the list are gone.
  if (m_closed)
    return;
  m_closed = true;
  // Saving comes before the release, so tLog and Childs still exist while SaveAtClose works with
  // the window.
  saveAtClose();
  releaseLogAndChilds();
}

void TMainF::saveAtClose() {
  if (App_Options)
    App_Options->SaveFormPos(this);
  if (m_startUp)
    m_startUp->SaveAtClose(this);
}

// Centres a panel across the window and within the height left below the menu, in the central
// widget's coordinates. In a 1000 by 600 window a panel of 820 by 300 gets x = (1000 - 820) / 2 =
// 90 and y = (600 - 140 - 300) / 2 + 70 = 150.
QPoint TMainF::PanelPos(const QSize &panelSize) const {
  return QPoint((width() - panelSize.width()) / 2,
                (height() - kMenuAndStatusHeight - panelSize.height()) / 2 + 70);
}

void TMainF::resizeEvent(QResizeEvent *event) {
  QMainWindow::resizeEvent(event);
  FormResize();
}

// A hidden panel is skipped because showPanel works out its place afresh when it opens.
void TMainF::FormResize() {
  for (QFrame *p : {pnlNetworkSettings, pnlDownload, pnlSetup})
    if (p && p->isVisible())
      p->move(PanelPos(p->size()));
}

void TMainF::WaitCheckClick() {
  if (!App_Options)
    return;
  // The option in memory changes together with the stored value, so the new choice holds at once
  // without reloading the options.
  App_Options->Wait_win = WaitCheck->isChecked();
  App_Options->SetIniVal(QStringLiteral("Show_Wait"),
                         App_Options->Wait_win ? QStringLiteral("true") : QStringLiteral("false"));
}

// ---- the panels ----

void TMainF::buildNetworkPanel() {
  // Grid columns 0 and 1 hold the server's captions and fields, column 2 is the gap, and columns 3
  // and 4 hold the proxy's.
  QFrame *p = pnlNetworkSettings;
  // The database server on the left, the proxy on the right: one column of both is taller than
  // the room below the menu of the smallest main window.
  auto *grid = new QGridLayout(p);
  grid->addWidget(
      captionLabel(QStringLiteral("ПАРАМЕТРЫ ПОДКЛЮЧЕНИЯ К ЛОКАЛЬНОМУ СЕРВЕРУ БАЗ ДАННЫХ"), p), 0,
      0, 1, 5);
  int dbRow = 1;
  int proxyRow = 1;
  // The row counter is taken by reference and moved on after each field, so the two halves fill
  // downwards independently of each other.
  auto addRow = [&](int &row, int column, const QString &caption, QWidget *field) {
    grid->addWidget(new QLabel(caption, p), row, column);
    grid->addWidget(field, row++, column + 1);
  };
  // A field with a small button at its right end.
  auto withButton = [p](QLineEdit *field, QToolButton *b) {
    // Adding them to the box's layout makes the field and the button children of the box, though
    // they were created with the panel as parent. The caller puts the returned box into the grid
    // as one field.
    auto *box = new QWidget(p);
    auto *h = new QHBoxLayout(box);
    h->setContentsMargins(0, 0, 0, 0);
    h->addWidget(field, 1);
    h->addWidget(b);
    return box;
  };

  edDB_IP = edit(QStringLiteral("edDB_IP"), p);
  edPort = edit(QStringLiteral("edPort"), p);
  edUser = edit(QStringLiteral("edUser"), p);
  edUserPassw = edit(QStringLiteral("edUserPassw"), p);
  edUserPassw->setEchoMode(QLineEdit::Password);
  btnPassw = new QToolButton(p);
  btnPassw->setObjectName(QStringLiteral("btnPassw"));
  btnPassw->setText(QStringLiteral("*"));
  btnPassw->setToolTip(QStringLiteral("Показать или скрыть пароль"));
  edODBC_Ver = edit(QStringLiteral("edODBC_Ver"), p);
  // The mask allows one digit on each side of a fixed point. An empty field therefore reads as "."
  // and not as empty text, which odbcText allows for.
  edODBC_Ver->setInputMask(QStringLiteral("9.9"));
  edDBPath = edit(QStringLiteral("edDBPath"), p);
  // Only displays: the path is put in by showTestResult after a passed test and is never read back
  // into the settings.
  edDBPath->setReadOnly(true);
  btnDBPath = new QToolButton(p);
  btnDBPath->setObjectName(QStringLiteral("btnDBPath"));
  btnDBPath->setText(QStringLiteral("?"));
  addRow(dbRow, 0, QStringLiteral("IP локального сервера БД:"), edDB_IP);
  addRow(dbRow, 0, QStringLiteral("Порт:"), edPort);
  addRow(dbRow, 0, QStringLiteral("Имя пользователя MariaDB:"), edUser);
  addRow(dbRow, 0, QStringLiteral("Пароль:"), withButton(edUserPassw, btnPassw));
  addRow(dbRow, 0, QStringLiteral("Версия ODBC Connector'a:"), edODBC_Ver);
  addRow(dbRow, 0, QStringLiteral("Путь к файлам базы данных:"), withButton(edDBPath, btnDBPath));

  grid->setColumnMinimumWidth(2, 16);
  cbUseProxy = new QCheckBox(QStringLiteral("Выход в Интернет через прокси сервер"), p);
  cbUseProxy->setObjectName(QStringLiteral("cbUseProxy"));
  grid->addWidget(cbUseProxy, proxyRow++, 3, 1, 2);
  edProxyServer = edit(QStringLiteral("edProxyServer"), p);
  edProxyPort = edit(QStringLiteral("edProxyPort"), p);
  edProxyUser = edit(QStringLiteral("edProxyUser"), p);
  edProxyPassw = edit(QStringLiteral("edProxyPassw"), p);
  // A password is not shown as typed.
  edProxyPassw->setEchoMode(QLineEdit::Password);
  addRow(proxyRow, 3, QStringLiteral("IP адрес прокси сервера:"), edProxyServer);
  addRow(proxyRow, 3, QStringLiteral("Порт:"), edProxyPort);
  addRow(proxyRow, 3, QStringLiteral("Имя пользователя:"), edProxyUser);
  addRow(proxyRow, 3, QStringLiteral("Пароль:"), edProxyPassw);
  // The button row goes below the longer half. Six server rows take dbRow from 1 to 7, the check
  // box and four proxy rows take proxyRow from 1 to 6, so the buttons land in row 7.
  const int row = std::max(dbRow, proxyRow);

  btnLocDB_Test =
      button(QStringLiteral("btnLocDB_Test"), QStringLiteral("Проверить соединение"), p);
  btnClose = button(QStringLiteral("btnClose"), QStringLiteral("Закрыть без изменений"), p);
  btnSave = button(QStringLiteral("btnSave"), QStringLiteral("Сохранить параметры"), p);
  auto *buttons = new QHBoxLayout;
  buttons->addWidget(btnLocDB_Test);
  buttons->addStretch(1);
  buttons->addWidget(btnClose);
  buttons->addWidget(btnSave);
  grid->addLayout(buttons, row, 0, 1, 5);
  grid->setColumnStretch(1, 1);
  grid->setColumnStretch(4, 1);
  fitPanel(p, 820);

  showTestResult(false);
  // The box starts unchecked and has emitted nothing yet, so the proxy fields are brought into
  // line by a direct call.
  cbUseProxyClick();
  // toggled, unlike clicked, also comes when the program changes the box, as NetOptions_Fill does.
  GuardedConnect(cbUseProxy, &QCheckBox::toggled, this, "Выход в Интернет через прокси сервер",
                 [this] { cbUseProxyClick(); });
  GuardedConnect(btnPassw, &QToolButton::clicked, this, "Показать пароль", [this] {
    edUserPassw->setEchoMode(edUserPassw->echoMode() == QLineEdit::Password ? QLineEdit::Normal
                                                                            : QLineEdit::Password);
  });
  GuardedConnect(btnDBPath, &QToolButton::clicked, this, "Путь к файлам базы данных",
                 [this] { btnDBPathClick(); });
  GuardedConnect(btnLocDB_Test, &QPushButton::clicked, this, "Проверить соединение",
                 [this] { btnLocDB_TestClick(); });
  GuardedConnect(btnSave, &QPushButton::clicked, this, "Сохранить параметры",
                 [this] { btnSaveClick(); });
  GuardedConnect(btnClose, &QPushButton::clicked, this, "Закрыть без изменений", [this] {
    // setChecked does not emit clicked, so PanelButtonClick is called by hand. It finds the button
    // up and hides the panel, and as nothing was saved the file's settings come back.
    btnNetwork->setChecked(false);
    PanelButtonClick(btnNetwork);
  });
}

void TMainF::buildDownloadPanel() {
  QFrame *p = pnlDownload;
  auto *v = new QVBoxLayout(p);
  v->addWidget(captionLabel(QStringLiteral("ЗАГРУЗКА КОМПОНЕНТОВ ИНФОРМАЦИОННОЙ СИСТЕМЫ"), p));
  btnClient =
      button(QStringLiteral("btnClient"), QStringLiteral("Скачать клиентское приложение"), p);
  btnClientAdmin = button(QStringLiteral("btnClientAdmin"),
                          QStringLiteral("Скачать модуль администрирования"), p);
  btnLauncher =
      button(QStringLiteral("btnLauncher"), QStringLiteral("     Скачать     загрузчик АИС"), p);
  btnServer =
      button(QStringLiteral("btnServer"), QStringLiteral("Скачать ПО локального сервера"), p);
  btnODBC = button(QStringLiteral("btnODBC"), QStringLiteral("Скачать ODBC_Connector"), p);
  // The choice of bits affects the server and the ODBC connector; the three buttons above it
  // download fixed components.
  r32 = radio(QStringLiteral("r32"), QStringLiteral("x32"), p);
  r64 = radio(QStringLiteral("r64"), QStringLiteral("x64"), p);
  r64->setChecked(true);
  auto *group = new QButtonGroup(p);
  group->addButton(r32);
  group->addButton(r64);
  for (QPushButton *b : {btnClient, btnClientAdmin, btnLauncher})
    v->addWidget(b);
  auto *bits = new QHBoxLayout;
  bits->addWidget(r32);
  bits->addWidget(r64);
  bits->addStretch(1);
  v->addLayout(bits);
  v->addWidget(btnServer);
  v->addWidget(btnODBC);
  btnDownloadClose = button(QStringLiteral("btnDownloadClose"), QStringLiteral("Закрыть"), p);
  v->addWidget(btnDownloadClose, 0, Qt::AlignRight);
  fitPanel(p, 420);

  GuardedConnect(btnClient, &QPushButton::clicked, this, "Скачать клиентское приложение",
                 [this] { DownloadComponent(1); });
  GuardedConnect(btnClientAdmin, &QPushButton::clicked, this, "Скачать модуль администрирования",
                 [this] { DownloadComponent(2); });
  GuardedConnect(btnLauncher, &QPushButton::clicked, this, "Скачать загрузчик АИС",
                 [this] { DownloadComponent(4); });
  // The component number is worked out inside the handler, so it follows the radio button chosen
  // at the moment of the click.
  GuardedConnect(btnServer, &QPushButton::clicked, this, "Скачать ПО локального сервера",
                 [this] { DownloadComponent(ServerComponentId()); });
  GuardedConnect(btnODBC, &QPushButton::clicked, this, "Скачать ODBC_Connector",
                 [this] { DownloadComponent(ODBCComponentId()); });
  GuardedConnect(btnDownloadClose, &QPushButton::clicked, this, "Закрыть панель загрузки ПО",
                 [this] {
                   btnDownload->setChecked(false);
                   PanelButtonClick(btnDownload);
                 });
}

void TMainF::buildSetupPanel() {
  QFrame *p = pnlSetup;
  auto *v = new QVBoxLayout(p);
  v->addWidget(captionLabel(QStringLiteral("УСТАНОВКА КЛИЕНТСКОГО ПРИЛОЖЕНИЯ"), p));
  btnInstallClient =
      button(QStringLiteral("btnInstallClient"), QStringLiteral("Установить клиентское ПО"), p);
  btnInstallConnector =
      button(QStringLiteral("btnInstallConnector"), QStringLiteral("Установить ODBC_Connector"), p);
  v->addWidget(btnInstallClient);
  v->addWidget(btnInstallConnector);
  v->addWidget(captionLabel(QStringLiteral("УСТАНОВКА ЛОКАЛЬНОГО СЕРВЕРА БАЗ ДАННЫХ"), p));
  // On Linux the bits choose nothing: the server comes from the distribution's package.
  a32 = radio(QStringLiteral("a32"), QStringLiteral("x32"), p);
  a64 = radio(QStringLiteral("a64"), QStringLiteral("x64"), p);
  a64->setChecked(true);
  auto *group = new QButtonGroup(p);
  group->addButton(a32);
  group->addButton(a64);
  auto *bits = new QHBoxLayout;
  bits->addWidget(a32);
  bits->addWidget(a64);
  bits->addStretch(1);
  v->addLayout(bits);
  btnInstallServer =
      button(QStringLiteral("btnInstallServer"), QStringLiteral("Установить локальный сервер"), p);
  cxButton3 = button(QStringLiteral("cxButton3"), QStringLiteral("Установить ODBC_Connector"), p);
  v->addWidget(btnInstallServer);
  v->addWidget(cxButton3);
  btnSetupClose = button(QStringLiteral("btnSetupClose"), QStringLiteral("Закрыть"), p);
  v->addWidget(btnSetupClose, 0, Qt::AlignRight);
  fitPanel(p, 420);

  GuardedConnect(btnInstallClient, &QPushButton::clicked, this, "Установить клиентское ПО",
                 [this] { btnInstallClientClick(); });
  // Both connector buttons, the one in the client's part and the one in the server's, start the
  // same installation.
  for (QPushButton *b : {btnInstallConnector, cxButton3})
    GuardedConnect(b, &QPushButton::clicked, this, b->text(),
                   [] { TInstallClient::InstallConnector(); });
  GuardedConnect(btnInstallServer, &QPushButton::clicked, this, "Установить локальный сервер",
                 [] { TInstallClient::InstallServer(); });
  GuardedConnect(btnSetupClose, &QPushButton::clicked, this, "Закрыть панель установки АИС",
                 [this] {
                   btnSetup->setChecked(false);
                   PanelButtonClick(btnSetup);
                 });
}

// Expects the button's checked state to be the wanted one already, whether a click set it or the
// caller did: down opens its panel, up closes it. A button without a panel is ignored.
void TMainF::PanelButtonClick(QPushButton *button) {
  const QList<std::pair<QPushButton *, QFrame *>> panels = {
      {btnNetwork, pnlNetworkSettings}, {btnDownload, pnlDownload}, {btnSetup, pnlSetup}};
  QFrame *mine = nullptr;
  for (const auto &[b, p] : panels)
    if (b == button)
      mine = p;
  if (!mine)
    return;
  if (!button->isChecked()) {
    showPanel(mine, false);
    return;
  }
  // One panel at a time: the others close, their buttons go up.
  for (const auto &[b, p] : panels)
    if (p != mine) {
      // setChecked emits no clicked, so this does not call the method again. Hiding the connection
      // panel here also drops its unsaved changes: pressing the download button while it is open
      // first restores the file's settings and then shows the downloads.
      b->setChecked(false);
      showPanel(p, false);
    }
  showPanel(mine, true);
}

void TMainF::showPanel(QFrame *panel, bool show) {
  if (show) {
    // The saved mark is reset only when the panel really opens; showing it again while it is open
    // leaves the mark as it is.
    if (panel == pnlNetworkSettings && panel->isHidden())
      m_netSaved = false;
    // The window may have been resized while the panel was hidden, and FormResize passes over
    // hidden panels.
    panel->move(PanelPos(panel->size()));
    panel->show();
    panel->raise();
    return;
  }
  // PanelButtonClick also asks to hide panels that are closed already. Without this return,
  // opening another panel would reread the settings file and wipe the test result each time.
  // isHidden stays false for an open panel even while the main window itself is not visible.
  if (panel->isHidden())
    return;
  panel->hide();
  // Each way of closing the panel other than a successful save ends here, so settings that were
  // tried in a test do not stay in force.
  if (panel == pnlNetworkSettings && !m_netSaved)
    NetOptions_Restore();
}

int TMainF::ServerComponentId() const {
  return r32->isChecked() ? 20 : 21;
}

int TMainF::ODBCComponentId() const {
  return r32->isChecked() ? 22 : 23;
}

void TMainF::DownloadComponent(int id) {
  // One download at a time: the download window lets clicks through while it runs.
  if (m_busy || !App_Options)
    return;
  // The same flag is tested by btnInstallClientClick, so a client installation cannot start during
  // a download, nor a download during an installation.
  m_busy = true;
  pnlDownload->setEnabled(false);
  PApp_Ver descriptor;
  descriptor.SetApp_Type(static_cast<quint8>(id));
  const TOperationResult result = App_Options->AppVersionsValidate(descriptor, true);
  pnlDownload->setEnabled(true);
  // The panel and the flag are freed before the result is reported, so an outcome without a line,
  // which returns early below, leaves nothing locked.
  m_busy = false;
  // The check says only what it compared; the administrator is told what was written where.
  const QString line = DownloadResultLine(result, descriptor.FileFull);
  if (line.isEmpty())
    return;
  if (PLogStrings *log = AppLog())
    log->Addt(line);
  StatusBar->showMessage(line);
}

// Gives the text for the log and the status bar, or empty text when there was nothing to update.
// With rUpdated and the file /tmp/a.zip it names a.zip and the folder /tmp. The two-argument arg()
// fills both places in one pass, so a percent sign in a file name is not taken for a place to
// fill.
QString TMainF::DownloadResultLine(TOperationResult Result, const QString &File) {
  const QFileInfo file(File);
  const QString folder = QDir::toNativeSeparators(file.absolutePath());
  switch (Result) {
  case rUpdated:
    return QStringLiteral("Загружен файл %1 в папку %2").arg(file.fileName(), folder);
  case rNoUpdates:
    return QString();
  default:
    // No file name at all means the failure came before a file was settled on, so the line has no
    // name or folder to give.
    if (File.isEmpty())
      return QStringLiteral("Загрузка не выполнена: сервер не сообщил версию компонента");
    return QStringLiteral("Файл %1 не загружен в папку %2: причина записана в журнал")
        .arg(file.fileName(), folder);
  }
}

// Returns the chosen folder, or empty text when the dialog was not accepted. The dialog is created
// at the first call and kept as a child of the window for later ones.
QString TMainF::AskInstallFolder() {
  if (!dlgPath) {
    dlgPath = new QFileDialog(this, QStringLiteral("Выберите папку для установки"));
    dlgPath->setObjectName(QStringLiteral("dlgPath"));
    dlgPath->setFileMode(QFileDialog::Directory);
    dlgPath->setOption(QFileDialog::ShowDirsOnly);
  }
  const QString start = TInstallClient::DefaultFolder();
  // Set at each call, because the kept dialog would otherwise open at the folder of the previous
  // choice.
  dlgPath->setDirectory(start);
  QString chosen;
  const int result = RunModal(dlgPath,
                              Prompts::InputRequest(TPromptKind::File, dlgPath->windowTitle(),
                                                    QStringLiteral("Папка установки:"), start),
                              [this, &chosen](const TPromptAnswer &answer) {
                                // Takes an answer given as text instead of through the dialog;
                                // marking the dialog accepted makes that answer count as a press
                                // of OK.
                                chosen = answer.Text;
                                dlgPath->setResult(QDialog::Accepted);
                                return true;
                              });
  if (result != QDialog::Accepted)
    return QString();
  // Without a text answer the folder is the dialog's own selection. value(0) gives empty text for
  // an empty list, which the caller treats as a cancelled choice.
  if (chosen.isEmpty())
    chosen = dlgPath->selectedFiles().value(0);
  return chosen;
}

void TMainF::btnInstallClientClick() {
  if (m_busy || !App_Options)
    return;
  const QString folder = AskInstallFolder();
  if (folder.isEmpty())
    return;
  // Set only after a folder has been chosen, so a cancelled choice has no flag to reset.
  m_busy = true;
  TInstallClient::FromOptions(*App_Options).Install(folder);
  m_busy = false;
}

// ---- the connection panel ----

namespace {
// The ODBC version as typed; the mask's bare point is no version.
QString odbcText(const QLineEdit *e) {
  const QString text = e->text();
  return text == QLatin1String(".") ? QString() : text;
}
} // namespace

// Copies the main account's settings from memory into the fields. The database path is left out,
// because it is known only after a passed test.
void TMainF::NetOptions_Fill() {
  if (!App_Options)
    return;
  const TLocDB &db = App_Options->LocDB_Root;
  edDB_IP->setText(db.IP);
  edPort->setText(db.PORT);
  edUser->setText(db.USER_NAME);
  edUserPassw->setText(db.USER_PASSW);
  edProxyServer->setText(db.PROXY_SERVER);
  edProxyPort->setText(db.PROXY_PORT);
  edProxyUser->setText(db.PROXY_USER);
  edProxyPassw->setText(db.PROXY_PASSW);
  cbUseProxy->setChecked(db.USE_PROXY);
  edODBC_Ver->setText(db.ODBC_Ver);
  // setChecked emits toggled only when the state changes. When the stored value equals the box's
  // present state, this call is what sets the proxy fields.
  cbUseProxyClick();
}

// Changes the settings in memory and nothing in the file. The callers make sure that App_Options
// exists.
void TMainF::NetOptions_SetLocDB() {
  TLocDB &root = App_Options->LocDB_Root;
  root.PROXY_SERVER = edProxyServer->text();
  root.PROXY_PORT = edProxyPort->text();
  root.PROXY_USER = edProxyUser->text();
  root.PROXY_PASSW = edProxyPassw->text();
  root.USE_PROXY = cbUseProxy->isChecked();
  root.IP = edDB_IP->text();
  root.PORT = edPort->text();
  root.USER_NAME = edUser->text();
  root.USER_PASSW = edUserPassw->text();
  root.ODBC_Ver = odbcText(edODBC_Ver);
  // The module's account is on the same server: it follows the address, not the account.
  TLocDB &module = App_Options->LocDB;
  // USER_NAME and USER_PASSW of the module's account are deliberately not copied: it moves to the
  // new server but logs in under its own name.
  module.IP = root.IP;
  module.PORT = root.PORT;
  module.ODBC_Ver = root.ODBC_Ver;
}

// Hands the values to the options; the file itself is written by SaveGOptions, which btnSaveClick
// calls afterwards. Names and passwords go in scrambled, while addresses, ports and the ODBC
// version go in as typed.
void TMainF::NetOptions_SetINI() {
  PApp_Options &o = *App_Options;
  o.SetGIniVal(QStringLiteral("Use_Proxy"),
               cbUseProxy->isChecked() ? QStringLiteral("True") : QStringLiteral("False"));
  o.SetGIniVal(QStringLiteral("ProxyServer"), edProxyServer->text());
  o.SetGIniVal(QStringLiteral("ProxyPort"), edProxyPort->text());
  o.SetGIniVal(QStringLiteral("ProxyUser"), scrambled(edProxyUser->text()));
  o.SetGIniVal(QStringLiteral("ProxyPassw"), scrambled(edProxyPassw->text()));
  o.SetGIniVal(QStringLiteral("ODBC_Ver"), odbcText(edODBC_Ver));
  o.SetGIniVal(QStringLiteral("Loc_Serv_IP  "), edDB_IP->text());
  o.SetGIniVal(QStringLiteral("Loc_Serv_Port"), edPort->text());
  o.SetGIniVal(QStringLiteral("Loc_DB_User"), scrambled(edUser->text()));
  o.SetGIniVal(QStringLiteral("Loc_DB_Passw"), scrambled(edUserPassw->text()));
}

// The settings of the file as it stands, for both accounts and the panel. A connection a test
// opened with the dropped settings is closed.
void TMainF::NetOptions_Restore() {
  if (!App_Options)
    return;
  TSettingsFile file;
  file.Load(App_Options->OptionsGFile);
  const TLocDB root = ReadInstallSettings(file).LocDB_Root;
  TLocDB &module = App_Options->LocDB;
  // Compared before LocDB_Root is overwritten below. Only the four values a connection is opened
  // with count: a dropped change of the proxy or the ODBC version leaves an open connection alone.
  const bool changed = root.IP != App_Options->LocDB_Root.IP ||
                       root.PORT != App_Options->LocDB_Root.PORT ||
                       root.USER_NAME != App_Options->LocDB_Root.USER_NAME ||
                       root.USER_PASSW != App_Options->LocDB_Root.USER_PASSW;
  App_Options->LocDB_Root = root;
  module.IP = root.IP;
  module.PORT = root.PORT;
  module.ODBC_Ver = root.ODBC_Ver;
  if (changed) {
    // A QSqlDatabase object is a handle to a shared connection, so closing it here closes the
    // connection for the rest of the program too. The next use has to open it again with the
    // restored settings.
    QSqlDatabase connection = App_Options->Loc_Connection();
    if (connection.isOpen())
      connection.close();
    StatusDB->clear();
  }
  NetOptions_Fill();
  // Done even when nothing differed, so a passed test's mark does not survive into the next
  // opening of the panel.
  showTestResult(false);
}

// Shows the outcome of a test on the button, the path field and the status bar. With false it also
// serves as a reset and does not need App_Options, so it can run while the window is being built;
// with true App_Options must exist.
void TMainF::showTestResult(bool ok) {
  btnLocDB_Test->setIcon(
      style()->standardIcon(ok ? QStyle::SP_DialogApplyButton : QStyle::SP_BrowserReload));
  btnLocDB_Test->setText(ok ? QStringLiteral("Сервер доступен")
                            : QStringLiteral("Проверить соединение"));
  edDBPath->setEnabled(ok);
  btnDBPath->setEnabled(ok);
  if (!ok) {
    // Only a passed test names the server there; after a failed one it would tell an untruth.
    if (StatusDB)
      StatusDB->clear();
    return;
  }
  // The status bar names the module's own account and not the main one typed in the panel, in the
  // form "[server] USER : name".
  const TLocDB &module = App_Options->LocDB;
  StatusDB->setText(QLatin1Char('[') + module.IP + QStringLiteral("] USER : ") + module.USER_NAME);
  edDBPath->setText(module.DBPath);
}

void TMainF::btnLocDB_TestClick() {
  if (!App_Options)
    return;
  // The connection call takes no arguments and works from App_Options, so the typed values must be
  // put there first. They stay there until they are saved or the panel is closed.
  NetOptions_SetLocDB();
  // The connection routine shows its own box when the server refuses.
  showTestResult(App_Options->Local_DB_Connect_root() == rOk);
}

void TMainF::btnSaveClick() {
  if (!App_Options)
    return;
  // If writing the file fails below, the panel stays open with the typed values and m_netSaved
  // stays false, so closing it afterwards goes back to what the file holds.
  NetOptions_SetINI();
  // What was saved is what the program now works with, for both accounts.
  NetOptions_SetLocDB();
  if (!App_Options->SaveGOptions()) {
    TMsgW::Error(this, QStringLiteral("Не удалось сохранить параметры подключения в файл:") +
                           QLatin1Char('\r') + App_Options->OptionsGFile);
    return;
  }
  // Must be set before the panel is closed: showPanel would otherwise take the closing for a
  // cancelled edit and call NetOptions_Restore.
  m_netSaved = true;
  btnNetwork->setChecked(false);
  PanelButtonClick(btnNetwork);
}

void TMainF::btnDBPathClick() {
  TMsgW::Info(this, kDBPathInfo);
}

void TMainF::cbUseProxyClick() {
  // Unchecking the box only disables these fields. Their text stays, and it is still saved, so the
  // proxy can be switched on again without retyping.
  const ControlList proxy = {edProxyServer, edProxyPort, edProxyUser, edProxyPassw};
  if (cbUseProxy->isChecked())
    ControlsEnable(proxy);
  else
    ControlsDisable(proxy);
}
