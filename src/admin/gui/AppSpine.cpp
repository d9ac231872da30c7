#include "AppSpine.h"

#include "ConnectForm_Unit.h"
#include "Datamodule.h"
#include "Etalon_Tabels.h"
#include "FAppWindows.h"
#include "FWebCLDReporter.h"
#include "Form_EditText.h"
#include "Form_LOG.h"
#include "Form_Login.h"
#include "Form_MsgW.h"
#include "Form_WinList.h"
#include "RequestForm_Unit.h"
#include "TesvarApplication.h"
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
#include <QNetworkAccessManager>

#include <cstdio>

TAppSpine::TAppSpine(TAppSpineKind Kind, TFTPStoreClientMaker FTPStoreClientMaker)
    : m_kind(std::move(Kind)), m_ftpStoreClientMaker(std::move(FTPStoreClientMaker)), m_msgW(MsgW),
      m_log([](PLogStrings *log) { SetAppLog(log); },
            [this](PLogStrings *log) {
              // Every holder of the log lets go of it before it is freed.
              if (ReleaseLogHolders)
                ReleaseLogHolders(log);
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
      m_normsStore([this](PLocDB *store) { PublishNormsStore(*store, *m_options); },
                   [this](PLocDB *store) { WithdrawNormsStore(*store, m_options.get()); }),
      m_webCLD(WebCLD),
      m_localDB([this](TLocalDBMaintenance *service) { m_options->SetLocalDBMaintenance(service); },
                [this](TLocalDBMaintenance *service) {
                  if (m_options && m_options->LocalDBMaintenance() == service)
                    m_options->SetLocalDBMaintenance(nullptr);
                }),
      m_editText(EditText), m_dta(DTA) {}

TAppSpine::~TAppSpine() = default;

void TAppSpine::MakeMessageBox() {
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
  if (m_ftpStoreClientMaker)
    m_ftpStoreClientMakerRegistration.Set([this] { SetFTPStoreClientMaker(m_ftpStoreClientMaker); },
                                          [] { SetFTPStoreClientMaker({}); });
}

void TAppSpine::MakeLogAndWindows() {
  m_log.Make(m_kind.LogName, m_kind.LogFile);
  m_log->Addt(m_kind.InitText);
  m_logForm.Make();
  m_logForm->AttachLog(m_log.get());

  m_connectForm.Make();
  ConnectForm->k141label->setText(m_kind.InitText);
  ConnectForm->show();
  // The splash is painted before the slow steps that follow.
  QApplication::processEvents();

  m_waitWin.Make();
  WaitWin->ParForm = ConnectForm;

  m_dtaca.Make();
  m_requestForm.Make();
}

void TAppSpine::MakeOptions() {
  m_options.Make(m_kind.AppType, m_log.get());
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
  // session it reads at each request (filled by Init). It reports to the wait window, the
  // request viewer and the error display through the window reporter.
  m_webCLD.Make(App_Options->Install(), App_Options->Session());
  WebCLD->tLog = m_log.get();
  WebCLD->SetReporter(WebCLDWindowReporter());
  // The options object pushes the proxy settings into the web client's HTTP client during Init.
  App_Options->WebCLD = WebCLD;
  App_Options->WebCLD_RestClient = WebCLD->RestClient();
  App_Options->MsgW = MsgW;
  App_Options->ConnectForm = ConnectForm;
}

void TAppSpine::MakeLocalDB(TCalcListMigration Migration, TCalcListPending Pending) {
  m_localDB.Make(*m_options, std::move(Migration), std::move(Pending));
}

void TAppSpine::MakeWindowFacades() {
  // The options object's window facades (dialogs, the wait window, the log window) use the one
  // wait window and log window made above.
  m_appWindows.Set([] { SetAppWindows(std::make_unique<TAppWindows>(LogStringsForm)); },
                   [] { SetAppWindows(nullptr); });
  RequestForm->Init(App_Options->Act_User.ID);
}

bool TAppSpine::ReadOptions() {
  const TOperationResult result = App_Options->Init();
  if (result == rOk && App_Options->Can_run)
    return true;
  // Without a client identity the program cannot run; the reasons are in the log, which is
  // left where the user finds it, and the box says which file it looked for where.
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
  SaveErrorLog();
  return false;
}

void TAppSpine::MakeDataModule() {
  m_editText.Make();
  // The check of the local database converts the calculation list through the client data
  // module: it exists before any window can run that check.
  m_dta.Make(*m_options);
}

void TAppSpine::SaveErrorLog() {
  if (m_log && !m_log->Save(m_kind.ErrorLogFile))
    std::fprintf(stderr, "Не удалось сохранить журнал: %s\n", qPrintable(m_kind.ErrorLogFile));
}

void TAppSpine::SaveAtClose(QWidget *Owner) {
  QStringList failed;
  if (m_options) {
    // The window the log shows in, when it is shown.
    if (m_options->Show_Log && m_log)
      if (auto *logWindow = dynamic_cast<QWidget *>(m_log->Sink()))
        m_options->SaveFormPos(logWindow);
    // Each failed save has already left its line in the log.
    if (!m_options->SaveOptions())
      failed << m_options->OptionsFile;
    if (!m_options->SaveGOptions())
      failed << m_options->OptionsGFile;
  }
  if (m_log && !m_log->Save(m_kind.LogFile)) {
    // The log could not be written: its line goes where it can still be read.
    failed << m_kind.LogFile;
    std::fprintf(stderr, "Не удалось сохранить журнал: %s\n", qPrintable(m_kind.LogFile));
  }
  if (!failed.isEmpty())
    TMsgW::Error(Owner,
                 QStringLiteral("Не удалось сохранить файлы:\r") + failed.join(QLatin1Char('\r')));
}

void TAppSpine::ReleaseLog() {
  m_log.Reset();
}
