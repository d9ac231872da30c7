#pragma once
// AdminModule: the one owner of everything the administration module's start-up creates. The
// program body makes one (after the application object) and the tests build the program
// through it. It owns, in the order they are created:
//   the main window (and with it the window registry), the message box,
//   then, when the main window's Init runs: the log, the log window, the splash window, the
//   wait window, the administration data module (whose local connection the options object
//   gets), the request viewer, the options object (whose Init makes the norms store on that
//   connection), the web API client (it reads the
//   installation settings and the session the options object owns, so it comes after it), and
//   the shared value-entry dialog (only when the password is to be asked);
// and frees them in the reverse order. The system's globals (MainF, MsgW, LogStringsForm,
// ConnectForm, WaitWin, WebCLD, RequestForm, App_Options, EditText, AppLog()) point at these
// objects and are cleared before each object is freed. The log is freed earlier, at the end of
// the main window's close handler.
//
// It also registers what the layers below reach through interfaces: the message box as the
// shower of message prompts and of unexpected failures, the window list, the window-position
// store (the options object). One owner at a time per process.

#include "Form_MainF.h"

#include <memory>

class PApp_Options;
class PLogStrings;
class TConnectForm;
class TDTACA;
class TEditText;
class TLogStringsForm;
class TMsgW;
class TRequestForm;
class TWaitWin;
class TWebCLD;

class AdminModule final : public IMainFStartUp {
public:
  // The comma as decimal separator in the whole process, then the main window and the message
  // box. Needs a QApplication.
  AdminModule();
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

  // Declared in creation order: members are freed in the reverse order.
  std::unique_ptr<TMainF> m_mainF;
  std::unique_ptr<TMsgW> m_msgW;
  std::unique_ptr<PLogStrings> m_log;
  std::unique_ptr<TLogStringsForm> m_logForm;
  std::unique_ptr<TConnectForm> m_connectForm;
  std::unique_ptr<TWaitWin> m_waitWin;
  std::unique_ptr<TDTACA> m_dtaca;
  std::unique_ptr<TRequestForm> m_requestForm;
  std::unique_ptr<PApp_Options> m_options;
  std::unique_ptr<TWebCLD> m_webCLD;
  std::unique_ptr<TEditText> m_editText;
};
