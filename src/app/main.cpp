// The administration module's program body. It reads no arguments: it starts the main window,
// which asks the administrator password, and runs until the main window closes.

#include "FTP_Unit.h"
#include "Form_MainF.h"
#include "UApp_Options.h"

#include <QApplication>
#include <cstdio>

int main(int argc, char *argv[]) {
  QApplication app(argc, argv);
  // Closing the main window ends the program, whatever other windows are still open.
  QApplication::setQuitOnLastWindowClosed(false);

  // The options object owns the FTP store client, which lives in a layer above it.
  SetFTPStoreClientMaker(MakeTPFTP);

  TMainF *mainF = CreateAdminModule();
  QObject::connect(mainF, &TMainF::closed, &app, &QCoreApplication::quit, Qt::QueuedConnection);
  mainF->Init();
  if (!App_Options || !App_Options->Can_run)
    std::fputs("Запуск модуля администрирования прерван: подробности в ClientAdmin_Error.log\n",
               stderr);
  mainF->show();
  const int code = QApplication::exec();
  ReleaseAdminModule();
  return code;
}
