#pragma once
// AdminModule: the one owner of everything the administration module's start-up creates. The
// program body makes one (after the application object) and the tests build the program
// through it. Its members are the program-wide objects in the order they are made, each
// followed by what publishes it (TOwned, TRegistration: UOwned.h), so the objects are freed in
// the reverse order and every global pointer naming one is cleared before it goes:
//   the main window (and with it the window registry), the message box and the registrations
//   that use it (message prompts, unexpected failures, the window list, the login by
//   workplace, the FTP store client's maker),
//   then, when the main window's Init runs: the log, the log window, the splash window, the
//   wait window, the administration data module (whose local connection the options object
//   gets), the request viewer, the options object (the window-position store), the shared norms
//   store on the local connection (its layouts are the program's ET), the web API client (it
//   reads the installation settings and the session the options object owns), the local
//   database maintenance and the component updates (the options object forwards to them), the
//   options object's window facades and the download window's maker, the shared value-entry
//   dialog and the client data module DTA (both only when the options were read).
// The globals (MainF, MsgW, AppLog(), LogStringsForm, ConnectForm, WaitWin, DTACA, RequestForm,
// App_Options, ET, WebCLD, EditText, DTA) are set and cleared here only. The log is freed
// earlier, at the end of the main window's close handler. One owner at a time per process.

#include "Form_MainF.h"
#include "UApp_Options.h"
#include "UApp_Options_LocDB.h"
#include "UOwned.h"

#include <memory>

class PLocDB;
class PLogStrings;
class TComponentUpdates;
class TConnectForm;
class TDTA;
class TDTACA;
class TEditText;
class TLogStringsForm;
class TMsgW;
class TRequestForm;
class TWaitWin;
class TWebCLD;

// What the program body gives the owner from the layers above the administration layer.
struct TAdminModuleParts {
  // Makes the options object's FTP store client (reference books); none: the owner registers
  // nothing.
  TFTPStoreClientMaker FTPStoreClientMaker;
  // The calculation list's conversion (calculation tree) that the local database check runs.
  TCalcListMigration CalcListMigration;
  TCalcListPending CalcListPending;
};

class AdminModule final : public IMainFStartUp {
public:
  // The comma as decimal separator in the whole process, then the main window and the message
  // box. Needs a QApplication.
  explicit AdminModule(TAdminModuleParts Parts = {});
  ~AdminModule() override;
  AdminModule(const AdminModule &) = delete;
  AdminModule &operator=(const AdminModule &) = delete;

  TMainF &mainWindow() const { return *m_mainF; }
  // The main window's Init (the start-up and the password); true when the program may run.
  bool Init();

  // IMainFStartUp
  bool RunStartUp(TMainF &mainF) override;
  void ReleaseLog() override;

private:
  void createLog();
  void createWindowsAndClients();
  void createOptions();

  TAdminModuleParts m_parts;
  // In the order they are made: freed in the reverse order.
  TOwned<TMainF> m_mainF;
  TOwned<TMsgW> m_msgW;
  TRegistration m_msgWShowers;
  TRegistration m_windowsList;
  TRegistration m_wpLoginDialog;
  TRegistration m_ftpStoreClientMaker;
  TOwned<PLogStrings> m_log;
  TOwned<TLogStringsForm> m_logForm;
  TOwned<TConnectForm> m_connectForm;
  TOwned<TWaitWin> m_waitWin;
  TOwned<TDTACA> m_dtaca;
  TOwned<TRequestForm> m_requestForm;
  TOwned<PApp_Options> m_options;
  TRegistration m_formPositions;
  TOwned<PLocDB> m_normsStore;
  TOwned<TWebCLD> m_webCLD;
  TOwned<TLocalDBMaintenance> m_localDB;
  TOwned<TComponentUpdates> m_updates;
  TRegistration m_appWindows;
  TRegistration m_downloadProgress;
  TOwned<TEditText> m_editText;
  TOwned<TDTA> m_dta;
};
