#include "AdminModule.h"

#include "Form_DownloadProgress.h"
#include "UApp_Options.h"
#include "UApp_Options_LocDB.h"
#include "UApp_Options_Updates.h"
#include "ULogStrings.h"

#include <QLocale>

namespace {
constexpr int kAdminModuleType = 2;

TAppSpineKind adminKind() {
  TAppSpineKind kind;
  kind.AppType = kAdminModuleType;
  kind.LogName = TMainF::LogName;
  kind.LogFile = TMainF::LogFile;
  kind.ErrorLogFile = TMainF::ErrorLogFile;
  kind.InitText = QStringLiteral("Инициализация модуля администрирования...");
  return kind;
}
} // namespace

AdminModule::AdminModule(TAdminModuleParts Parts)
    : m_parts(std::move(Parts)), m_mainF(MainF),
      m_spine(adminKind(), m_parts.FTPStoreClientMaker),
      m_updates([](TComponentUpdates *service) { App_Options->SetComponentUpdates(service); },
                [this](TComponentUpdates *service) {
                  if (m_spine.HasOptions() && m_spine.Options().ComponentUpdates() == service)
                    m_spine.Options().SetComponentUpdates(nullptr);
                }) {
  // Widgets show and accept the decimal comma in the whole process; stored and sent numbers go
  // through the formatting module and do not depend on this.
  QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
  m_mainF.Make(this);
  m_spine.ReleaseLogHolders = [this](PLogStrings *log) {
    if (m_mainF && m_mainF->tLog == log)
      m_mainF->tLog = nullptr;
  };
  m_spine.MakeMessageBox();
}

AdminModule::~AdminModule() = default;

bool AdminModule::Init() {
  return m_mainF->Init();
}

bool AdminModule::RunStartUp(TMainF &mainF) {
  m_spine.MakeLogAndWindows();
  mainF.tLog = m_spine.Log();
  m_spine.MakeOptions();
  // The services the options object's local-database and update members forward to.
  m_spine.MakeLocalDB(m_parts.CalcListMigration, m_parts.CalcListPending);
  m_updates.Make(m_spine.Options());
  m_spine.MakeWindowFacades();
  // Table reloads and component updates show their progress in the download window, which
  // reads the options object's update settings.
  m_downloadProgress.Set(
      [this] { SetDownloadProgressMaker(DownloadProgressMaker(m_spine.Options().Install())); },
      [] {
        FreeDownloadProgress();
        SetDownloadProgressMaker({});
      });

  if (!m_spine.ReadOptions())
    return false;
  mainF.OptionsLoaded();
  m_spine.MakeDataModule();
  return mainF.AskAdminPassword();
}

void AdminModule::ReleaseLog() {
  m_spine.ReleaseLog();
}

void AdminModule::SaveAtClose(QWidget *Owner) {
  m_spine.SaveAtClose(Owner);
}
