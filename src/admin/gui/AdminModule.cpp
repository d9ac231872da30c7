#include "AdminModule.h"

#include "ConnectForm_Unit.h"
#include "Datamodule.h"
#include "Etalon_Tabels.h"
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
#include "UApp_Options_Updates.h"
#include "UClientIdentity.h"
#include "UDTACA.h"
#include "ULocDB.h"
#include "ULogStrings.h"
#include "WaitWin_Unit.h"
#include "Web_Client_Datamodule.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLocale>
#include <QNetworkAccessManager>

#include <cstdio>

namespace {
const QString kInitText = QStringLiteral("Инициализация модуля администрирования...");
constexpr int kAdminModuleType = 2;
} // namespace

AdminModule::AdminModule(TAdminModuleParts Parts)
    : m_parts(std::move(Parts)), m_mainF(MainF), m_msgW(MsgW),
      m_log([](PLogStrings *log) { SetAppLog(log); },
            [this](PLogStrings *log) {
              // Every holder of the log lets go of it before it is freed.
              if (m_mainF && m_mainF->tLog == log)
                m_mainF->tLog = nullptr;
              if (m_options && m_options->tLog == log)
                m_options->tLog = nullptr;
              if (m_webCLD && m_webCLD->tLog == log)
                m_webCLD->tLog = nullptr;
              if (AppLog() == log)
                SetAppLog(nullptr);
            }),
      m_logForm(LogStringsForm), m_connectForm(ConnectForm), m_waitWin(WaitWin), m_dtaca(DTACA),
      m_requestForm(RequestForm), m_options(App_Options),
      // The program's store's layouts are the program's ET, with directory 10 loaded; the
      // options object reaches the store.
      m_normsStore(
          [this](PLocDB *store) {
            ET = store->ET.get();
            store->ReloadDir10();
            m_options->gLocDB = store;
          },
          [this](PLocDB *store) {
            if (m_options && m_options->gLocDB == store)
              m_options->gLocDB = nullptr;
            if (ET == store->ET.get())
              ET = nullptr;
          }),
      m_webCLD(WebCLD),
      m_localDB([this](TLocalDBMaintenance *service) { m_options->SetLocalDBMaintenance(service); },
                [this](TLocalDBMaintenance *service) {
                  if (m_options && m_options->LocalDBMaintenance() == service)
                    m_options->SetLocalDBMaintenance(nullptr);
                }),
      m_updates([this](TComponentUpdates *service) { m_options->SetComponentUpdates(service); },
                [this](TComponentUpdates *service) {
                  if (m_options && m_options->ComponentUpdates() == service)
                    m_options->SetComponentUpdates(nullptr);
                }),
      m_editText(EditText), m_dta(DTA) {
  // Widgets show and accept the decimal comma in the whole process; stored and sent numbers go
  // through the formatting module and do not depend on this.
  QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
  m_mainF.Make(this);
  m_msgW.Make();
  m_msgWShowers.Set(
      [] {
        TMsgW::RegisterPromptShower();
        TesvarApplication::SetErrorShower([](const QString &text) { TMsgW::Error(text); });
      },
      [] {
        TesvarApplication::SetErrorShower({});
        Prompts::SetShower(TPromptKind::Message, {});
      });
  m_windowsList.Set([] { TWinList::Register(); }, [] { TWinList::Unregister(); });
  // The options object's Login runs the login by workplace.
  m_wpLoginDialog.Set([] { SetWPLoginDialog([](TUser &Result) { TFLogin::GetWPUser(Result); }); },
                      [] { SetWPLoginDialog({}); });
  // The options object owns the FTP store client, which lives in a layer above it.
  if (m_parts.FTPStoreClientMaker)
    m_ftpStoreClientMaker.Set([this] { SetFTPStoreClientMaker(m_parts.FTPStoreClientMaker); },
                              [] { SetFTPStoreClientMaker({}); });
}

AdminModule::~AdminModule() = default;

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
    // left where the administrator finds it, and the box says which file it looked for where.
    App_Options->Can_run = false;
    if (!App_Options->Act_Identity || !App_Options->Act_Identity->IsAssigned()) {
      const QString file = PClientIdentity::DefaultFileName();
      const QString folder = QDir::toNativeSeparators(QDir(App_Options->AppPath).absolutePath());
      TMsgW::Error(nullptr,
                   (QFileInfo::exists(QDir(folder).filePath(file))
                        ? QStringLiteral("Файл идентификации клиента %1 не прочитан.\r\rПапка: %2")
                        : QStringLiteral("Не найден файл идентификации клиента %1.\r\rПапка: %2"))
                           .arg(file, folder) +
                       QStringLiteral("\r\rРабота программы будет завершена."));
    }
    if (!m_log->Save(TMainF::ErrorLogFile))
      std::fprintf(stderr, "Не удалось сохранить журнал: %s\n", qPrintable(TMainF::ErrorLogFile));
    return false;
  }
  mainF.OptionsLoaded();
  m_editText.Make();
  // The check of the local database converts the calculation list through the client data
  // module: it exists before the database window can run that check.
  m_dta.Make(*m_options);
  return mainF.AskAdminPassword();
}

void AdminModule::createLog() {
  m_log.Make(TMainF::LogName, TMainF::LogFile);
  m_log->Addt(kInitText);
  m_logForm.Make();
  m_logForm->AttachLog(m_log.get());
}

void AdminModule::createWindowsAndClients() {
  m_connectForm.Make();
  ConnectForm->k141label->setText(kInitText);
  ConnectForm->show();
  // The splash is painted before the slow steps that follow.
  QApplication::processEvents();

  m_waitWin.Make();
  WaitWin->ParForm = ConnectForm;

  m_dtaca.Make();
  m_requestForm.Make();
}

void AdminModule::createOptions() {
  m_options.Make(kAdminModuleType, m_log.get());
  // Base windows keep their positions in the module settings file.
  m_formPositions.Set([this] { SetFormPositions(m_options.get()); },
                      [this] {
                        // No window may save its position into the options object once it is
                        // gone.
                        if (FormPositions() == m_options.get())
                          SetFormPositions(nullptr);
                      });
  // The local connection is the data module's. The norms store shares it; it is made before
  // the connection is open and reads directory 10 again once the module's database is reached.
  App_Options->SetLoc_Connection(DTACA->LOCAL);
  m_normsStore.Make(App_Options->Loc_Connection());
  // The web client is made right after the options object, whose installation settings and
  // session it reads at each request (filled by Init below). It reports to the wait window, the
  // request viewer and the error display through the window reporter.
  m_webCLD.Make(App_Options->Install(), App_Options->Session());
  WebCLD->tLog = m_log.get();
  WebCLD->SetReporter(WebCLDWindowReporter());
  // The options object pushes the proxy settings into the web client's HTTP client during Init.
  App_Options->WebCLD = WebCLD;
  App_Options->WebCLD_RestClient = WebCLD->RestClient();
  App_Options->MsgW = MsgW;
  App_Options->ConnectForm = ConnectForm;
  // The services the options object's local-database and update members forward to.
  m_localDB.Make(*m_options, m_parts.CalcListMigration, m_parts.CalcListPending);
  m_updates.Make(*m_options);
  // The options object's window facades (dialogs, the wait window, the log window) use the one
  // wait window and log window made above.
  m_appWindows.Set([] { SetAppWindows(std::make_unique<TAppWindows>(LogStringsForm)); },
                   [] { SetAppWindows(nullptr); });
  RequestForm->Init(App_Options->Act_User.ID);
  // Table reloads and component updates show their progress in the download window, which
  // reads the options object's update settings.
  m_downloadProgress.Set(
      [this] { SetDownloadProgressMaker(DownloadProgressMaker(m_options->Install())); },
      [] {
        FreeDownloadProgress();
        SetDownloadProgressMaker({});
      });
}

void AdminModule::ReleaseLog() {
  m_log.Reset();
}
