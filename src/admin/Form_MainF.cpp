#include "Form_MainF.h"

#include "ConnectForm_Unit.h"
#include "FWebCLDReporter.h"
#include "Form_EditText.h"
#include "Form_LOG.h"
#include "Form_MsgW.h"
#include "RequestForm_Unit.h"
#include "UApp_Options.h"
#include "UChild_List.h"
#include "ULogStrings.h"
#include "WaitWin_Unit.h"
#include "Web_Client_Datamodule.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QLocale>
#include <QNetworkAccessManager>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QStatusBar>
#include <QVBoxLayout>

TMainF *MainF = nullptr;
TLogStringsForm *LogStringsForm = nullptr;

namespace {
const QString kLogName = QStringLiteral("Tesvar_Client_Admin");
const QString kLogFile = QStringLiteral("Tesvar_Client_Admin.log");
const QString kErrorLogFile = QStringLiteral("ClientAdmin_Error.log");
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

// The shared value-entry dialog, owned by the program; made on first need.
TEditText *sharedEditText() {
  if (!EditText)
    EditText = new TEditText();
  return EditText;
}

// Frees the options object, taking it out of the window-position store first so that no
// window saves its position into a freed object.
void releaseOptions() {
  if (FormPositions() == App_Options)
    SetFormPositions(nullptr);
  delete App_Options;
  App_Options = nullptr;
}
} // namespace

TMainF::TMainF(QWidget *parent) : QMainWindow(parent) {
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

// Each field is cleared before its object is freed, and nobody keeps the freed log.
void TMainF::releaseLogAndChilds() {
  PLogStrings *log = tLog;
  tLog = nullptr;
  if (App_Options && App_Options->tLog == log)
    App_Options->tLog = nullptr;
  if (AppLog() == log)
    SetAppLog(nullptr);
  delete log;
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
  for (QPushButton *b :
       {btnDataBase, btnUsers, btnWorkPlace, btnClientInfo, btnNetwork, btnDownload, btnSetup})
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
}

bool TMainF::Init() {
  tLog = new PLogStrings(kLogName, kLogFile);
  SetAppLog(tLog);
  tLog->Addt(QStringLiteral("Инициализация модуля администрирования..."));

  if (!LogStringsForm)
    LogStringsForm = new TLogStringsForm();
  tLog->Vis_Form = LogStringsForm;
  tLog->Vis = LogStringsForm->Memo;

  if (!ConnectForm)
    ConnectForm = new TConnectForm();
  ConnectForm->k141label->setText(QStringLiteral("Инициализация модуля администрирования..."));
  ConnectForm->show();
  QApplication::processEvents();

  if (!WaitWin)
    WaitWin = new TWaitWin();
  WaitWin->ParForm = ConnectForm;

  // The administration data module (TDTACA) is created here when its work lands.
  if (!RequestForm)
    RequestForm = new TRequestForm();

  releaseOptions();
  App_Options = new PApp_Options(2, tLog);
  // The web client reads the settings and the session this options object owns.
  delete WebCLD;
  WebCLD = new TWebCLD(App_Options->Install(), App_Options->Session());
  WebCLD->tLog = tLog;
  WebCLD->SetReporter(WebCLDWindowReporter());
  // Base windows keep their positions in the module settings file.
  SetFormPositions(App_Options);
  // The options object pushes the proxy settings into the web client's HTTP client during Init.
  // The local connection (DTACA.LOCAL) goes to App_Options->SetLoc_Connection when it lands.
  App_Options->WebCLD = WebCLD;
  App_Options->WebCLD_RestClient = WebCLD->RestClient();
  App_Options->MsgW = MsgW;
  App_Options->ConnectForm = ConnectForm;

  RequestForm->Init(App_Options->Act_User.ID);
  App_Options->Init();

  if (!App_Options->Can_run) {
    // Without a client identity the module cannot run; the reasons are in the log, which is
    // left where the administrator finds it.
    tLog->Save(kErrorLogFile);
    return false;
  }
  WaitCheck->setChecked(App_Options->Wait_win);
  // The connection-settings fields of the connection panel are filled from
  // App_Options->LocDB_Root here when the panel lands.
  sharedEditText();
  return AskAdminPassword();
}

bool TMainF::AskAdminPassword() {
  for (;;) {
    // OK gives the trimmed entry, Cancel empty text.
    const QString entry = sharedEditText()->GetPassw(ConnectForm, kPasswordCaption, kPasswordLabel,
                                                     QString(), kPasswordWidth);
    if (entry == App_Options->Act_Identity->PWD) {
      tLog->Addt(QStringLiteral("Пароль принят"));
      App_Options->RestoreFormPos(this);
      ConnectForm->close();
      return true;
    }
    if (entry.isEmpty()) {
      App_Options->Can_run = false;
      tLog->Save(kErrorLogFile);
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
  if (App_Options) {
    App_Options->SaveFormPos(this);
    if (App_Options->Show_Log && tLog && tLog->Vis_Form)
      App_Options->SaveFormPos(tLog->Vis_Form);
    App_Options->SaveOptions();
    App_Options->SaveGOptions();
  }
  if (tLog)
    tLog->Save(kLogFile);
  releaseLogAndChilds();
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

TMainF *CreateAdminModule() {
  // Widgets show and accept the decimal comma in the whole process; stored and sent numbers go
  // through the formatting module and do not depend on this.
  QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
  if (!MainF)
    MainF = new TMainF();
  if (!MsgW)
    MsgW = new TMsgW();
  TMsgW::RegisterPromptShower();
  return MainF;
}

void ReleaseAdminModule() {
  delete MainF;
  MainF = nullptr;
  releaseOptions();
  delete EditText;
  EditText = nullptr;
  delete RequestForm;
  RequestForm = nullptr;
  delete WebCLD;
  WebCLD = nullptr;
  delete WaitWin;
  WaitWin = nullptr;
  delete ConnectForm;
  ConnectForm = nullptr;
  delete LogStringsForm;
  LogStringsForm = nullptr;
  delete MsgW;
  MsgW = nullptr;
}
