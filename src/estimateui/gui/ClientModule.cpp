#include "ClientModule.h"

#include "Datamodule.h"
#include "FDtaReporter.h"
#include "FTags.h"
#include "FTemplates.h"
#include "Form_Calculations.h"
#include "UApp_Options.h"
#include "UCalcListMigration.h"
#include "UOfficeEngine.h"
#include "UPrivilegedUsers.h"
#include "ULogStrings.h"
#include "Web_Client_Datamodule.h"

#include <QLocale>

namespace {
TAppSpineKind clientKind() {
  TAppSpineKind kind;
  kind.AppType = ClientModule::AppType;
  kind.LogName = ClientModule::LogName;
  kind.LogFile = ClientModule::LogFile;
  kind.ErrorLogFile = ClientModule::ErrorLogFile;
  kind.InitText = QStringLiteral("Инициализация клиента АИС...");
  return kind;
}
} // namespace

ClientModule::ClientModule(TClientModuleParts Parts)
    : m_parts(std::move(Parts)), m_spine(clientKind(), m_parts.FTPStoreClientMaker) {
  QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
  m_spine.MakeMessageBox();
}

ClientModule::~ClientModule() {
  // The main window (and its editors) goes before the data module and the options it uses.
  m_mainWindow.reset();
  // The documents' office goes while the log it writes to is still there.
  EndResidentOffice();
}

bool ClientModule::Init() {
  m_spine.MakeLogAndWindows();
  m_spine.MakeOptions();
  m_spine.MakeLocalDB(ConvertCalcList, CalcListConversionPending);
  m_spine.MakeWindowFacades();
  if (!m_spine.ReadOptions())
    return false;
  PApp_Options &options = m_spine.Options();
  // The user logs in at this workplace; a refusal or a cancel ends the program.
  if (!options.Login()) {
    if (PLogStrings *log = m_spine.Log())
      log->Addt(QStringLiteral("Вход в систему не выполнен"));
    m_spine.SaveErrorLog();
    return false;
  }
  options.User_ID = options.Act_User.ID;
  CheckIdInList(options.Act_User.ID);
  m_spine.MakeDataModule();
  // The estimator works in the local database the administration module prepared; without it
  // (the connection routine has said why) the program ends.
  if (options.Local_DB_Connect() != rOk) {
    m_spine.SaveErrorLog();
    return false;
  }
  // The organisation's users come from the web client's list, without their passwords.
  m_usersLoader.Set(
      [] {
        SetUsersLoader([](TMemTable &users) {
          if (!WebCLD)
            return rError;
          TWebCLD::MakeUsersLayout(users);
          return WebCLD->GetOnlyUsers(users);
        });
      },
      [] { SetUsersLoader({}); });
  m_dtaReporter.Set([] { SetDTAReporter(DTAWindowReporter()); }, [] { SetDTAReporter(nullptr); });
  if (!DTA->LoadUsers())
    m_spine.Log()->Addt(QStringLiteral("Список пользователей не загружен"));
  DTA->Loc_Settings_Load();
  // The template library edits a template's tag list in the tags window.
  m_tagsOpener.Set([] { TTemplates::SetTagsOpener(&TFormTags::OpenForTemplate); },
                   [] { TTemplates::SetTagsOpener({}); });

  m_mainWindow = std::make_unique<CalculationsWindow>();
  QObject::connect(m_mainWindow.get(), &CalculationsWindow::closed, m_mainWindow.get(),
                   [this] { mainWindowClosed(); });
  if (QWidget *splash = options.ConnectForm.data())
    splash->close();
  return true;
}

void ClientModule::mainWindowClosed() {
  if (m_saved)
    return;
  m_saved = true;
  m_spine.SaveAtClose(m_mainWindow.get());
}
