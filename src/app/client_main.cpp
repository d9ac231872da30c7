// The estimating client's program body. It reads no arguments: it builds the client through its
// start-up owner, which logs the user in at this workplace and makes the calculations window,
// and runs until that window closes.

#include "ClientModule.h"
#include "FTP_Unit.h"
#include "Form_Calculations.h"
#include "TesvarApplication.h"

#include <cstdio>

int main(int argc, char *argv[]) {
  TesvarApplication app(argc, argv);
  // Closing the main window ends the program, whatever other windows are still open.
  QApplication::setQuitOnLastWindowClosed(false);

  ClientModule client(TClientModuleParts{MakeTPFTP});
  if (!client.Init()) {
    std::fputs("Запуск клиента АИС прерван: подробности в Client_Error.log\n", stderr);
    return 1;
  }
  QObject::connect(client.mainWindow(), &CalculationsWindow::closed, &app, &QCoreApplication::quit,
                   Qt::QueuedConnection);
  client.mainWindow()->show();
  return QApplication::exec();
}
