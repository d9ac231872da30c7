#pragma once
// TInstallClient: the installation of our programs on this computer (Linux), run from the main
// window's installation panel. It copies the programs and the installation's settings into a
// folder the administrator chose (Dest = that folder + "/ТЕСВАР") and makes an XDG desktop entry
// (a .desktop file in the user's applications folder) that starts the installed program in its
// own folder, where it reads its settings.
//
// It asks and reports through the prompt entry point only: before installing (where to),
// before overwriting an installation found in Dest, each failed step (by name), and success only
// when every step, the desktop entry included, succeeded.
//
// The installed system settings never carry the database server's administrative account
// (Loc_DB_User, Loc_DB_Passw): the installed programs work with the module's own account, and
// the administrator who needs the root account there writes it with the installed tesvar_ini.
//
// The database server and its ODBC connector are not installed by the program on Linux: the
// server is the distribution's mariadb-server package and the programs reach it directly (Qt's
// MariaDB driver), so no connector is needed; InstallServer and InstallConnector say so.

#include "Tesvar_Types.h"

#include <QList>
#include <QString>
#include <QStringList>

class PApp_Options;
class PLogStrings;

class TInstallClient {
public:
  // One program of an installation: its name in the original (Windows) installation, the file
  // this build makes, and where it goes under Dest.
  struct TProgram {
    QString OriginalName;
    QString Name;
    QString Target;
  };
  // The programs an installation gets (see the table in the source for those left out).
  static const QList<TProgram> &Programs();

  // Where the folder dialog starts: the user's home folder.
  static QString DefaultFolder();
  // The installation folder for a chosen folder.
  static QString DestOf(const QString &Folder);
  // The sub-folder of Dest that holds the administration module, its settings and the
  // installation's settings tool; the desktop entry starts the module there.
  static QString AdminFolder(const QString &Dest);
  // The system settings lines an installation gets: every line of SystemLines but those of
  // the administrative account of the database server (all of them, should a key repeat).
  static QStringList InstalledSystemLines(const QStringList &SystemLines);
  // The desktop entry of an installation in Dest, and its file in ApplicationsDir.
  static QStringList DesktopEntryLines(const QString &Dest);
  static QString DesktopEntryFile(const QString &ApplicationsDir);

  // The sources as the running module has them: its own program folder, the working folder of
  // its settings (AppPath) with the settings lines in memory, the user's XDG applications
  // folder.
  static TInstallClient FromOptions(const PApp_Options &Options);

  // The installation into DestOf(Folder). rOk: every step done and success said; rCancel: the
  // administrator declined (where to, or overwriting); rError: a step failed (each failure
  // was shown), no success said.
  TOperationResult Install(const QString &Folder);

  // What to do on Linux for the database server and the ODBC connector (an info box each).
  static void InstallServer();
  static void InstallConnector();

  QString ProgramDir;      // where the programs of Programs() are
  QString SettingsDir;     // where the identity file is
  QStringList SystemLines; // the system settings (Tesvar.ini) as they stand
  QStringList ModuleLines; // the module settings (Tesvar_Client_Admin.ini) as they stand
  QString ApplicationsDir; // where the desktop entry goes
  PLogStrings *Log = nullptr;

private:
  bool ask(const QString &text) const;
  void fail(const QString &text);
  bool makeFolder(const QString &path);
  bool copyProgram(const QString &source, const QString &target);
  bool writeSettings(const QStringList &lines, const QString &target);
  bool copyIdentity(const QString &source, const QString &target);
  bool writeDesktopEntry(const QString &Dest);
  void logt(const QString &text) const;
};
