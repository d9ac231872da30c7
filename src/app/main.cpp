// The administration module's program body. It reads no arguments: it builds the module
// through its start-up owner, whose main window asks the administrator password, and runs until
// the main window closes.

#include "AdminModule.h"
#include "Datamodule.h"
#include "FTP_Unit.h"
#include "TesvarApplication.h"
#include "UApp_Options.h"
#include "UApp_Options_LocDB.h"
#include "UCalcListMigration.h"

#include <cstdio>

int main(int argc, char *argv[]) {
  TesvarApplication app(argc, argv);
  // Closing the main window ends the program, whatever other windows are still open.
  QApplication::setQuitOnLastWindowClosed(false);

  // The options object owns the FTP store client, which lives in a layer above it.
  SetFTPStoreClientMaker(MakeTPFTP);

  AdminModule module;
  QObject::connect(&module.mainWindow(), &TMainF::closed, &app, &QCoreApplication::quit,
                   Qt::QueuedConnection);
  if (!module.Init()) {
    // Nothing was shown beyond the splash: the program ends here, its log in the error file.
    std::fputs("Запуск модуля администрирования прерван: подробности в ClientAdmin_Error.log\n",
               stderr);
    return 1;
  }
  // The check of the local database converts the calculation list through the client data
  // module: both exist before the database window can run that check.
  TDTA dta(*App_Options);
  DTA = &dta;
  RegisterCalcListMigration();
  module.mainWindow().show();
  const int code = QApplication::exec();
  SetCalcListMigration({});
  DTA = nullptr;
  return code;
}
