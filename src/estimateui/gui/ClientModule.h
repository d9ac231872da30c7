#pragma once
// ClientModule: the one owner of everything the estimating client's start-up creates, the
// counterpart of the administration module's AdminModule. The program body makes one (after
// the application object) and the tests build the client through it. Its members are freed in
// the reverse order of their declaration:
//   the spine both programs share (AppSpine.h) with App_Type 1 and the client's log files;
//   the users loader (the web client's list without passwords), the data module's window
//   reporter and the template library's tags window;
//   the main window, the calculations window (made once the user has logged in);
//   the resident office of the documents (UOfficeEngine.h), ended when the windows have gone.
// Start-up: the spine (settings files, identity, log, wait window), then the login by
// workplace; a refused or cancelled login ends the program with the log in Client_Error.log.
// Then DTA loads the organisation's users and the user's settings, and the calculations window
// shows. Closing it saves its position (per user), the settings files and the log.

#include "AppSpine.h"
#include "UOwned.h"

#include <QString>

class CalculationsWindow;

struct TClientModuleParts {
  // Makes the options object's FTP store client (reference books); none: nothing registered.
  TFTPStoreClientMaker FTPStoreClientMaker;
};

class ClientModule final {
public:
  static constexpr int AppType = 1;
  static inline const QString LogName = QStringLiteral("Tesvar_Client");
  static inline const QString LogFile = QStringLiteral("Tesvar_Client.log");
  static inline const QString ErrorLogFile = QStringLiteral("Client_Error.log");

  // The comma as decimal separator in the whole process, then the message box. Needs a
  // QApplication.
  explicit ClientModule(TClientModuleParts Parts = {});
  ~ClientModule();
  ClientModule(const ClientModule &) = delete;
  ClientModule &operator=(const ClientModule &) = delete;

  // The start-up up to the main window, which is made but not shown; false when the program
  // may not run (the log is then in ErrorLogFile).
  bool Init();
  // The calculations window; none before Init succeeded.
  CalculationsWindow *mainWindow() const { return m_mainWindow.get(); }
  TAppSpine &spine() { return m_spine; }

private:
  // The main window has closed: positions, settings files and log saved.
  void mainWindowClosed();

  TClientModuleParts m_parts;
  TAppSpine m_spine;
  TRegistration m_usersLoader;
  TRegistration m_dtaReporter;
  TRegistration m_tagsOpener;
  std::unique_ptr<CalculationsWindow> m_mainWindow;
  bool m_saved = false;
};
