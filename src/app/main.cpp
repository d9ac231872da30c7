// The administration module's program body. It reads no arguments: it builds the module
// through its start-up owner, whose main window asks the administrator password, and runs until
// the main window closes. The owner makes, publishes and frees every program-wide object; the
// body only hands it what the layers above the administration layer provide.

#include "AdminModule.h"
#include "FTP_Unit.h"
#include "TesvarApplication.h"
#include "UCalcListMigration.h"

#include <cstdio>

int main(int argc, char *argv[]) {
  TesvarApplication app(argc, argv);
  // Closing the main window ends the program, whatever other windows are still open.
  QApplication::setQuitOnLastWindowClosed(false);

  AdminModule module(TAdminModuleParts{MakeTPFTP, ConvertCalcList, CalcListConversionPending});
  QObject::connect(&module.mainWindow(), &TMainF::closed, &app, &QCoreApplication::quit,
                   Qt::QueuedConnection);
  if (!module.Init()) {
    // Nothing was shown beyond the splash: the program ends here, its log in the error file.
    std::fputs("Запуск модуля администрирования прерван: подробности в ClientAdmin_Error.log\n",
               stderr);
    return 1;
  }
  module.mainWindow().show();
  return QApplication::exec();
}
