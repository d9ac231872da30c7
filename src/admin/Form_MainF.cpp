#include "Form_MainF.h"

#include "ConnectForm_Unit.h"
#include "Form_Client.h"
#include "Form_DB_Admin.h"
#include "Form_EditText.h"
#include "Form_MsgW.h"
#include "Form_Users.h"
#include "Form_WP.h"
#include "RequestForm_Unit.h"
#include "UApp_Options.h"
#include "UChild_List.h"
#include "ULogStrings.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QStatusBar>
#include <QVBoxLayout>

#include <cstdio>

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

QFrame *panel(const QString &name, QWidget *parent) {
  auto *p = new QFrame(parent);
  p->setObjectName(name);
  p->setFrameShape(QFrame::StyledPanel);
  p->resize(600, 320);
  p->hide();
  return p;
}

} // namespace

TMainF::TMainF(IMainFStartUp *startUp, QWidget *parent) : QMainWindow(parent), m_startUp(startUp) {
  setObjectName(QStringLiteral("MainF"));
  setWindowTitle(QStringLiteral("Модуль администрирования 1.1.4"));
  setMinimumSize(MinWidth, MinHeight);
  resize(1000, 600);
  buildWindow();
  Childs = new PChildList(this, nullptr);
}

TMainF::~TMainF() {
  releaseLogAndChilds();
  if (MainF == this)
    MainF = nullptr;
}

// Each field is cleared before its object is freed.
void TMainF::releaseLogAndChilds() {
  if (tLog && m_startUp)
    m_startUp->ReleaseLog();
  tLog = nullptr;
  PChildList *childs = Childs;
  Childs = nullptr;
  delete childs;
}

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
  for (QPushButton *b : {btnNetwork, btnDownload, btnSetup})
    b->setCheckable(true);
  int column = 0;
  for (QWidget *w : {btnDataBase, btnUsers, btnWorkPlace, btnClientInfo})
    menuLayout->addWidget(w, 0, column++);
  column = 0;
  for (QWidget *w : {btnNetwork, btnDownload, btnSetup})
    menuLayout->addWidget(w, 1, column++);
  menuLayout->setColumnStretch(4, 1);
  menuLayout->addWidget(WaitCheck, 0, 5);
  menuLayout->addWidget(Menu_Close, 1, 5);

  // Until their windows and panels land these buttons do nothing, so they are not offered.
  for (QPushButton *b : {btnNetwork, btnDownload, btnSetup})
    b->setEnabled(false);

  auto *layout = new QVBoxLayout(central);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(menu);
  layout->addStretch(1);

  pnlNetworkSettings = panel(QStringLiteral("pnlNetworkSettings"), central);
  pnlDownload = panel(QStringLiteral("pnlDownload"), central);
  pnlSetup = panel(QStringLiteral("pnlSetup"), central);

  StatusBar = new QStatusBar(this);
  StatusBar->setObjectName(QStringLiteral("StatusBar"));
  setStatusBar(StatusBar);

  connect(Menu_Close, &QPushButton::clicked, this, &QWidget::close);
  // The request viewer has no button of its own: F12 opens it, for whoever traces a request.
  auto *viewer = new QShortcut(QKeySequence(Qt::Key_F12), this);
  connect(viewer, &QShortcut::activated, this, [] {
    if (RequestForm)
      RequestForm->ShowForm();
  });
  connect(WaitCheck, &QCheckBox::clicked, this, [this] { WaitCheckClick(); });
  connect(btnDataBase, &QPushButton::clicked, this, [this] { btnDataBaseClick(); });
  connect(btnUsers, &QPushButton::clicked, this, [this] { btnUsersClick(); });
  connect(btnWorkPlace, &QPushButton::clicked, this, [this] { btnWorkPlaceClick(); });
  connect(btnClientInfo, &QPushButton::clicked, this, [this] { btnClientInfoClick(); });
}

void TMainF::btnUsersClick() {
  // One users window at a time: a second click brings the open one forward.
  if (Childs && Childs->ShowByClassName(QStringLiteral("TUsers")))
    return;
  auto *window = new TUsers(this);
  if (Childs) {
    auto *node = new PChildList(window, Childs);
    Childs->Add(node);
    connect(window, &QObject::destroyed, this, [this, node] {
      if (Childs)
        delete Childs->Delete_Child(node);
    });
  }
  window->ShowUsers();
}

void TMainF::btnDataBaseClick() {
  // One local database window at a time: a second click brings the open one forward.
  if (Childs && Childs->ShowByClassName(QStringLiteral("TDB_Admin")))
    return;
  if (!App_Options)
    return;
  if (App_Options->Local_DB_Connect_root() != rOk) {
    TMsgW::Error(this, QStringLiteral("Не доступен локальный сервер баз данных"));
    return;
  }
  auto *window = new TDB_Admin(this);
  if (Childs) {
    auto *node = new PChildList(window, Childs);
    Childs->Add(node);
    // The node goes when the window does (it frees itself on close).
    connect(window, &QObject::destroyed, this, [this, node] {
      if (Childs)
        delete Childs->Delete_Child(node);
    });
  }
  window->OpenForm();
}

void TMainF::btnWorkPlaceClick() {
  if (Childs && Childs->ShowByClassName(QStringLiteral("TWP")))
    return;
  if (!App_Options || !App_Options->Act_Identity)
    return;
  auto *window = new TWP(this);
  if (Childs) {
    auto *node = new PChildList(window, Childs);
    Childs->Add(node);
    connect(window, &QObject::destroyed, this, [this, node] {
      if (Childs)
        delete Childs->Delete_Child(node);
    });
  }
  window->EditWP(App_Options->Act_Identity->ID_CLIENT.toInt());
}

void TMainF::btnClientInfoClick() {
  if (Childs && Childs->ShowByClassName(QStringLiteral("TClient")))
    return;
  if (!App_Options)
    return;
  auto *window = new TClient(this);
  if (Childs) {
    auto *node = new PChildList(window, Childs);
    Childs->Add(node);
    connect(window, &QObject::destroyed, this, [this, node] {
      if (Childs)
        delete Childs->Delete_Child(node);
    });
  }
  window->Edit_Client_Info();
}

bool TMainF::Init() {
  return m_startUp && m_startUp->RunStartUp(*this);
}

void TMainF::OptionsLoaded() {
  WaitCheck->setChecked(App_Options->Wait_win);
  // The connection-settings fields of the connection panel are filled from
  // App_Options->LocDB_Root here when the panel lands.
}

bool TMainF::AskAdminPassword() {
  for (;;) {
    // OK gives the trimmed entry, Cancel empty text.
    const QString entry = EditText->GetPassw(ConnectForm, kPasswordCaption, kPasswordLabel,
                                             QString(), kPasswordWidth);
    if (entry == App_Options->Act_Identity->PWD) {
      tLog->Addt(QStringLiteral("Пароль принят"));
      App_Options->RestoreFormPos(this);
      ConnectForm->close();
      return true;
    }
    if (entry.isEmpty()) {
      App_Options->Can_run = false;
      if (!tLog->Save(ErrorLogFile))
        std::fprintf(stderr, "Не удалось сохранить журнал: %s\n", qPrintable(ErrorLogFile));
      return false;
    }
    TMsgW::Error(ConnectForm, kWrongPassword);
    tLog->Addt(kWrongPassword);
  }
}

void TMainF::setVisible(bool visible) {
  if (visible && (!App_Options || !App_Options->Can_run)) {
    FormShow();
    return;
  }
  QMainWindow::setVisible(visible);
}

void TMainF::FormShow() {
  // The window is never used: the program ends as soon as its message loop runs.
  QMetaObject::invokeMethod(
      qApp, [] { QCoreApplication::exit(1); }, Qt::QueuedConnection);
}

void TMainF::closeEvent(QCloseEvent *event) {
  FormClose();
  event->accept();
  emit closed();
}

void TMainF::FormClose() {
  if (m_closed)
    return;
  m_closed = true;
  saveAtClose();
  releaseLogAndChilds();
}

void TMainF::saveAtClose() {
  QStringList failed;
  if (App_Options) {
    App_Options->SaveFormPos(this);
    // The window the log shows in, when it is shown.
    if (App_Options->Show_Log && tLog)
      if (auto *logWindow = dynamic_cast<QWidget *>(tLog->Sink()))
        App_Options->SaveFormPos(logWindow);
    // Each failed save has already left its line in the log.
    if (!App_Options->SaveOptions())
      failed << App_Options->OptionsFile;
    if (!App_Options->SaveGOptions())
      failed << App_Options->OptionsGFile;
  }
  if (tLog && !tLog->Save(LogFile)) {
    // The log could not be written: its line goes where it can still be read.
    failed << LogFile;
    std::fprintf(stderr, "Не удалось сохранить журнал: %s\n", qPrintable(LogFile));
  }
  if (!failed.isEmpty())
    TMsgW::Error(this,
                 QStringLiteral("Не удалось сохранить файлы:\r") + failed.join(QLatin1Char('\r')));
}

QPoint TMainF::PanelPos(const QSize &panelSize) const {
  return QPoint((width() - panelSize.width()) / 2,
                (height() - kMenuAndStatusHeight - panelSize.height()) / 2 + 70);
}

void TMainF::resizeEvent(QResizeEvent *event) {
  QMainWindow::resizeEvent(event);
  FormResize();
}

void TMainF::FormResize() {
  for (QFrame *p : {pnlNetworkSettings, pnlDownload, pnlSetup})
    if (p && p->isVisible())
      p->move(PanelPos(p->size()));
}

void TMainF::WaitCheckClick() {
  if (!App_Options)
    return;
  App_Options->Wait_win = WaitCheck->isChecked();
  App_Options->SetIniVal(QStringLiteral("Show_Wait"),
                         App_Options->Wait_win ? QStringLiteral("true") : QStringLiteral("false"));
}
