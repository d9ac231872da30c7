#include "AdminModule.h"

#include "ConnectForm_Unit.h"
#include "FAppWindows.h"
#include "FWebCLDReporter.h"
#include "Form_DownloadProgress.h"
#include "Form_EditText.h"
#include "Form_LOG.h"
#include "Form_Login.h"
#include "Form_MsgW.h"
#include "Form_WinList.h"
#include "RequestForm_Unit.h"
#include "TesvarApplication.h"
#include "UApp_Options.h"
#include "UApp_Options_LocDB.h"
#include "UDTACA.h"
#include "ULogStrings.h"
#include "WaitWin_Unit.h"
#include "Web_Client_Datamodule.h"

#include <QApplication>
#include <QLabel>
#include <QLocale>
#include <QNetworkAccessManager>

#include <cstdio>

namespace {
const QString kInitText = QStringLiteral("Инициализация модуля администрирования...");
constexpr int kAdminModuleType = 2;

// Clears the global first, then frees the object, so nothing reaches a freed object through it.
template <typename T> void release(std::unique_ptr<T> &owned, T *&global) {
  if (global == owned.get())
    global = nullptr;
  owned.reset();
}
} // namespace

AdminModule::AdminModule() {
  // Widgets show and accept the decimal comma in the whole process; stored and sent numbers go
  // through the formatting module and do not depend on this.
  QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
  m_mainF = std::make_unique<TMainF>(this);
  MainF = m_mainF.get();
  m_msgW = std::make_unique<TMsgW>();
  MsgW = m_msgW.get();
  TMsgW::RegisterPromptShower();
  TesvarApplication::SetErrorShower([](const QString &text) { TMsgW::Error(text); });
  TWinList::Register();
  // The options object's Init makes the shared norms store through this maker.
  RegisterLocDBMaker();
  // The options object's Login runs the login by workplace.
  SetWPLoginDialog([](TUser &Result) { TFLogin::GetWPUser(Result); });
}

AdminModule::~AdminModule() {
  SetWPLoginDialog({});
  TWinList::Unregister();
  TesvarApplication::SetErrorShower({});
  Prompts::SetShower(TPromptKind::Message, {});

  // The download window reads the options object's update settings.
  FreeDownloadProgress();
  SetDownloadProgressMaker({});
  release(m_editText, EditText);
  // No window may save its position into the options object once it is gone.
  if (FormPositions() == m_options.get())
    SetFormPositions(nullptr);
  release(m_webCLD, WebCLD);
  // The options object (with the norms store on the local connection) goes before the data
  // module that owns that connection.
  release(m_options, App_Options);
  SetLocDBMaker({}, {});
  SetAppWindows(nullptr);
  release(m_requestForm, RequestForm);
  release(m_dtaca, DTACA);
  release(m_waitWin, WaitWin);
  release(m_connectForm, ConnectForm);
  release(m_logForm, LogStringsForm);
  // Still there when the main window never closed.
  ReleaseLog();
  release(m_msgW, MsgW);
  release(m_mainF, MainF);
}

bool AdminModule::Init() {
  return m_mainF->Init();
}

bool AdminModule::RunStartUp(TMainF &mainF) {
  createLog();
  mainF.tLog = m_log.get();
  createWindowsAndClients();
  createOptions();

  const TOperationResult result = App_Options->Init();
  if (result != rOk || !App_Options->Can_run) {
    // Without a client identity the module cannot run; the reasons are in the log, which is
    // left where the administrator finds it.
    App_Options->Can_run = false;
    if (!m_log->Save(TMainF::ErrorLogFile))
      std::fprintf(stderr, "Не удалось сохранить журнал: %s\n", qPrintable(TMainF::ErrorLogFile));
    return false;
  }
  mainF.OptionsLoaded();
  m_editText = std::make_unique<TEditText>();
  EditText = m_editText.get();
  return mainF.AskAdminPassword();
}

void AdminModule::createLog() {
  m_log = std::make_unique<PLogStrings>(TMainF::LogName, TMainF::LogFile);
  SetAppLog(m_log.get());
  m_log->Addt(kInitText);
  m_logForm = std::make_unique<TLogStringsForm>();
  LogStringsForm = m_logForm.get();
  m_logForm->AttachLog(m_log.get());
}

void AdminModule::createWindowsAndClients() {
  m_connectForm = std::make_unique<TConnectForm>();
  ConnectForm = m_connectForm.get();
  ConnectForm->k141label->setText(kInitText);
  ConnectForm->show();
  // The splash is painted before the slow steps that follow.
  QApplication::processEvents();

  m_waitWin = std::make_unique<TWaitWin>();
  WaitWin = m_waitWin.get();
  WaitWin->ParForm = ConnectForm;

  m_dtaca = std::make_unique<TDTACA>();
  DTACA = m_dtaca.get();

  m_requestForm = std::make_unique<TRequestForm>();
  RequestForm = m_requestForm.get();
}

void AdminModule::createOptions() {
  m_options = std::make_unique<PApp_Options>(kAdminModuleType, m_log.get());
  App_Options = m_options.get();
  // Base windows keep their positions in the module settings file.
  SetFormPositions(App_Options);
  // The web client is made right after the options object, whose installation settings and
  // session it reads at each request (filled by Init below). It reports to the wait window, the
  // request viewer and the error display through the window reporter.
  m_webCLD = std::make_unique<TWebCLD>(App_Options->Install(), App_Options->Session());
  WebCLD = m_webCLD.get();
  WebCLD->tLog = m_log.get();
  WebCLD->SetReporter(WebCLDWindowReporter());
  // The options object pushes the proxy settings into the web client's HTTP client during Init.
  // The local connection is the data module's, set before Init makes the norms store on it.
  App_Options->SetLoc_Connection(DTACA->LOCAL);
  App_Options->WebCLD = WebCLD;
  App_Options->WebCLD_RestClient = WebCLD->RestClient();
  App_Options->MsgW = MsgW;
  App_Options->ConnectForm = ConnectForm;
  // The options object's window facades (dialogs, the wait window, the log window) are
  // registered here, so they use the one wait window and log window made above.
  SetAppWindows(std::make_unique<TAppWindows>(LogStringsForm));
  RequestForm->Init(App_Options->Act_User.ID);
  // Table reloads and component updates show their progress in the download window.
  SetDownloadProgressMaker(DownloadProgressMaker(App_Options->Install()));
}

void AdminModule::ReleaseLog() {
  PLogStrings *log = m_log.get();
  if (!log)
    return;
  if (m_mainF && m_mainF->tLog == log)
    m_mainF->tLog = nullptr;
  if (m_options && m_options->tLog == log)
    m_options->tLog = nullptr;
  if (m_webCLD && m_webCLD->tLog == log)
    m_webCLD->tLog = nullptr;
  if (AppLog() == log)
    SetAppLog(nullptr);
  m_log.reset();
}
