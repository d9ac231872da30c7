#pragma once
// TAppSpine: what the start-up owners of both programs (the administration module's AdminModule
// and the estimating client's ClientModule) make in the same order and publish the same way.
// The owner declares it as a member after whatever must outlive it (the administration
// module's main window) and before what must go first (the services the options object
// forwards to), and calls its steps in the order below; its members are freed in the reverse
// order of their declaration:
//   the message box and the registrations that use it (message prompts, unexpected failures,
//   the window list, the login by workplace, the FTP store client's maker);
//   the log, the log window, the splash window, the wait window, the administration data module
//   (whose local connection the options object gets), the request viewer;
//   the options object (the window-position store), the shared norms store on the local
//   connection (its layouts are the program's ET), the web API client, the local-database
//   service the options object forwards to;
//   the options object's window facades;
//   the shared value-entry dialog and the client data module DTA (only when the options were
//   read).
// The globals (MsgW, AppLog(), LogStringsForm, ConnectForm, WaitWin, DTACA, RequestForm,
// App_Options, ET, WebCLD, EditText, DTA) are set and cleared here only.

#include "UApp_Options.h"
#include "UApp_Options_LocDB.h"
#include "UOwned.h"

#include <QString>

#include <functional>

class PLocDB;
class PLogStrings;
class QWidget;
class TConnectForm;
class TDTA;
class TDTACA;
class TEditText;
class TLogStringsForm;
class TMsgW;
class TRequestForm;
class TWaitWin;
class TWebCLD;

// What tells one program's spine from the other's.
struct TAppSpineKind {
  int AppType = 0;      // the options object's App_Type (its module settings file)
  QString LogName;      // the log's application name
  QString LogFile;      // the log file written at close
  QString ErrorLogFile; // the log written when start-up is abandoned
  QString InitText;     // the first log line and the splash window's text
};

class TAppSpine {
public:
  // Nothing is made yet; Kind says which program this is.
  TAppSpine(TAppSpineKind Kind, TFTPStoreClientMaker FTPStoreClientMaker);
  ~TAppSpine();
  TAppSpine(const TAppSpine &) = delete;
  TAppSpine &operator=(const TAppSpine &) = delete;

  // Other holders of the log (a main window) let go of it before it is freed.
  std::function<void(PLogStrings *)> ReleaseLogHolders;

  const TAppSpineKind &Kind() const { return m_kind; }

  // The message box and what uses it. Needs a QApplication.
  void MakeMessageBox();
  // The log (with its first line) and its window, the splash window (shown and painted), the
  // wait window over it, the administration data module and the request viewer.
  void MakeLogAndWindows();
  // The options object on the data module's local connection, the norms store on the same
  // connection and the web API client, tied together.
  void MakeOptions();
  // The local-database service the options object's connection members forward to, with the
  // calculation list's conversion the database check runs.
  void MakeLocalDB(TCalcListMigration Migration, TCalcListPending Pending);
  // The options object's window facades over the one wait window and log window; the request
  // viewer learns the user.
  void MakeWindowFacades();
  // The options object's Init. False (Can_run false) when the program may not run: the log is
  // then saved under the error log's name.
  bool ReadOptions();
  // The shared value-entry dialog and the client data module.
  void MakeDataModule();
  // The log saved under the error log's name (standard error when that fails).
  void SaveErrorLog();
  // Saves the module and system settings files and the log at the program's end; a save that
  // fails is named in one error box over Owner (and the log, or standard error for the log
  // itself). Positions are the caller's to store first.
  void SaveAtClose(QWidget *Owner);
  // Frees the log; every holder lets go first.
  void ReleaseLog();

  PLogStrings *Log() const { return m_log.get(); }
  PApp_Options &Options() const { return *m_options; }
  bool HasOptions() const { return bool(m_options); }

private:
  TAppSpineKind m_kind;
  TFTPStoreClientMaker m_ftpStoreClientMaker;
  // In the order they are made: freed in the reverse order.
  TOwned<TMsgW> m_msgW;
  TRegistration m_msgWShowers;
  TRegistration m_windowsList;
  TRegistration m_wpLoginDialog;
  TRegistration m_ftpStoreClientMakerRegistration;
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
  TRegistration m_appWindows;
  TOwned<TEditText> m_editText;
  TOwned<TDTA> m_dta;
};
