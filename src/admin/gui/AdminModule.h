#pragma once
// AdminModule: the one owner of everything the administration module's start-up creates. The
// program body makes one (after the application object) and the tests build the program
// through it. Its members are the program-wide objects in the order they are made, each
// followed by what publishes it (TOwned, TRegistration: UOwned.h), so the objects are freed in
// the reverse order and every global pointer naming one is cleared before it goes:
//   the main window (and with it the window registry), then the spine both programs share
//   (AppSpine.h: the message box and its registrations; when the main window's Init runs, the
//   log, its window, the splash and wait windows, the administration data module, the request
//   viewer, the options object, the norms store, the web API client, the local database
//   maintenance, the window facades, the value-entry dialog and the client data module DTA),
//   then the component updates (the options object forwards to them) and the download window's
//   maker.
// The globals (MainF and those of the spine) are set and cleared here only. The log is freed
// earlier, at the end of the main window's close handler. One owner at a time per process.

#include "AppSpine.h"
#include "Form_MainF.h"
#include "UApp_Options.h"
#include "UApp_Options_LocDB.h"
#include "UOwned.h"

#include <memory>

class TComponentUpdates;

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
  void SaveAtClose(QWidget *Owner) override;

private:
  TAdminModuleParts m_parts;
  // In the order they are made: freed in the reverse order.
  TOwned<TMainF> m_mainF;
  TAppSpine m_spine;
  TOwned<TComponentUpdates> m_updates;
  TRegistration m_downloadProgress;
};
