#pragma once
// PApp_Options: the one options and services object of the program (global App_Options). Every
// part reaches the log, the message box, the local connection, the two settings files, the
// client identity and the window positions through it.
//
// It is made of three parts that new code is handed directly instead of the whole object:
// - the settings files (TSettingsFile, src/platform/SettingsFile.h): the module file
//   (Tesvar_Client_Admin.ini for the administration module) and the system file Tesvar.ini
//   shared by the components of an installation, both in the current directory at start-up.
//   The look-up rule, the encodings and the file modes are the settings file's;
// - the installation's settings (TInstallSettings, UInstallSettings.h): the system file read,
//   typed and checked once by Init (Install());
// - the session (TAppSession, UAppSession.h): the client identity, the client and the active
//   user (Session()).
// The members the rest of the program knows by name (Options, OptionsG, RC4_Key, LocDB_Root,
// FTP_LOGIN, Act_Identity, Act_User, User_ID, ...) stay: the lines, the session fields and the
// file names are the parts' own (reference members), the installation's values are copies
// filled by Init.
//
// SaveOptions writes the module file whole; SaveGOptions re-reads the system file and writes
// over it only the keys this module changed, since other components write it while the module
// runs. Both replace the file in one step, so a crash never leaves half a file.
//
// Credentials in the system file are stored scrambled (ScrambleText variant 5): the database
// root account, the proxy account, the application key "RC4_Key" and the FTP store account
// "FTP_Account". No key or account is compiled into the program.
//
// The facades for dialogs, the wait window and the log window go through the windows the
// program body registers (IAppWindows, UAppWindows.h): this object opens no window itself.
//
// Init also hands the installation's settings to the core services that need them: the list of
// privileged users (system-file key "Privileged_Users") and, once the client identity is
// loaded, the server day key the JSON readers decipher with.

#include "SettingsFile.h"
#include "TesvarUtil.h"
#include "Tesvar_Types.h"
#include "UAppServices.h"
#include "UAppSession.h"
#include "UClientIdentity.h"
#include "UFormPositions.h"
#include "UInstallSettings.h"
#include "UWindowRef.h"

#include <QPointer>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

class PApp_Ver;
class PLocDB;
class PLogStrings;
class QColor;
class QNetworkAccessManager;
class QSqlQuery;
class QWidget;
class TMemTable;
class TMsgW;

// The FTP store client lives in the reference-book layer above this one. The options object
// owns one through this interface; the program body registers how the real one is made.
class IFTPStoreClient {
public:
  virtual ~IFTPStoreClient() = default;
  // The account and server the client logs in to.
  virtual QString UserName() const = 0;
  virtual QString Host() const = 0;
  virtual quint16 Port() const = 0;
};
using TFTPStoreClientMaker = std::function<std::unique_ptr<IFTPStoreClient>(
    const QString &UserName, const QString &Password, const QString &Host, quint16 Port)>;
// Without a maker the options object holds no FTP store client (FTP stays empty).
void SetFTPStoreClientMaker(TFTPStoreClientMaker maker);

// The login-by-workplace dialog lives in the administration layer. It gets the user record to
// fill (fields it does not set stay as the caller had them) and sets its OpResult. Without a
// registered dialog nobody can log in.
using TWPLoginDialog = std::function<void(TUser &Result)>;
void SetWPLoginDialog(TWPLoginDialog dialog);

// Something a layer above keeps in the options object for the whole run (the copied design
// object with the temporary estimate that owns it): the options object owns it without naming
// its type and releases it with itself.
class IAppHeld {
public:
  virtual ~IAppHeld() = default;
};

class PApp_Options : public IFormPositions {
  // The parts come first: the members below that name their fields are bound to them.
  TSettingsFile m_moduleFile;
  TSettingsFile m_systemFile;
  TInstallSettings m_install;
  TAppSession m_session;

public:
  PApp_Options(int AApp_Type, PLogStrings *AtLog);
  ~PApp_Options() override;
  PApp_Options(const PApp_Options &) = delete;
  PApp_Options &operator=(const PApp_Options &) = delete;

  TOperationResult Init();

  // The installation's settings as Init read them (defaults before).
  const TInstallSettings &Install() const { return m_install; }
  TAppSession &Session() { return m_session; }
  TSettingsFile &ModuleFile() { return m_moduleFile; }
  TSettingsFile &SystemFile() { return m_systemFile; }

  // The local connection; setting it also makes the shared query on it.
  QSqlDatabase Loc_Connection() const { return FLoc_Connection; }
  void SetLoc_Connection(const QSqlDatabase &Value);

  // ---- the local database ----
  // Each member forwards to the local-database maintenance the start-up owner gives this object
  // (SetLocalDBMaintenance, defined in the administration layer); without one it logs that the
  // maintenance is not available and gives rError. The connection is Loc_Connection (QMYSQL);
  // connecting with one account closes the other.
  // Opens Loc_Connection with DB's account (the box and rError when the server refuses) and
  // stores the server's data folder in LocDB.DBPath.
  TOperationResult Local_DB_ConnectAs(const TLocDB &DB);
  TOperationResult Local_DB_Connect();      // the module account (LocDB)
  TOperationResult Local_DB_Connect_root(); // the administrative account (LocDB_Root)
  // rOk when the database exists, rNotFound when not, rUndefine when root cannot connect.
  TOperationResult Local_DB_Exist(const QString &DB_Name);
  // The database, the module account and its grants, as root.
  TOperationResult Local_DB_Create();
  // Every table of the server's catalogue checked, created, extended, registered and reloaded
  // as needed; MLTS holds the local state rows and is refilled on the way.
  TOperationResult Local_DB_Validate(TMemTable &MLTS);
  TOperationResult Local_DB_Validate_Table(TMemTable &MLTS, TLocTable &LT, bool FullUpdate);
  // The migration of the calculation list that a new column tagged "CL_all_v2" asks for.
  TOperationResult CL_all_v2();
  // The service the members above forward to (not owned; null: none).
  void SetLocalDBMaintenance(ILocalDBMaintenance *Service) { FLocalDB = Service; }
  ILocalDBMaintenance *LocalDBMaintenance() const { return FLocalDB; }

  // Settings files: the value by the look-up rule, nullopt when no line matches.
  std::optional<QString> GetIniPar(const QString &NamePar) const;
  std::optional<QString> GetGIniPar(const QString &NamePar) const;
  QString GetIniVal(const QString &NamePar) const;
  QString GetGIniVal(const QString &NamePar) const;
  // Replaces the first matching line or appends one; only the lines in memory change.
  void SetIniVal(const QString &NamePar, const QString &Val);
  void SetGIniVal(const QString &NamePar, const QString &Val);
  // Write the lines to OptionsFile / OptionsGFile (the system file: only the keys changed since
  // it was read, over what it holds now); false (and a log line) when that failed.
  bool SaveOptions();
  bool SaveGOptions();

  // Window positions in the module file, per user: class name, suffix, "_U_", User_ID, then
  // "_Left", "_Top", "_Width", "_Height".
  void SaveFormPos(QWidget *Form, const QString &Suffix = QString()) override;
  void RestoreFormPos(QWidget *Form, const QString &Suffix = QString()) override;
  QString FormPosKey(QWidget *Form, const QString &Suffix, const QString &Ending) const;
  // True when one of the application's open windows is the object at that address.
  bool FormExist(const void *APointer) const;

  // Wait-window facade: one current wait window at a time (the program's one wait window, when
  // the program body registered its windows).
  void WaitWin_Start(QWidget *aParForm, bool aShow);
  void WaitWin_Start(QWidget *aParForm);
  void WaitWin_Start(QWidget *aParForm, const QString &aMsg);
  void WaitWin_SetMessage(const QString &aMsg);
  void WaitWin_SetColor(const QColor &aColor);
  void WaitWin_SetMessage(const QString &aMsg, const QColor &aColor);
  void WaitWin_Stop();

  // Dialog facades: each makes its dialog, runs it once and frees it. Without registered windows
  // they give what a cancelled dialog gives.
  // The date dialog centred on aParentForm, started at aDefDate (today without one); OK gives
  // the date chosen, otherwise aDefDate.
  TDate GetDate(QWidget *aParentForm);
  TDate GetDate(QWidget *aParentForm, TDate aDefDate);
  // The text entry: Value := the trimmed entry on OK, the trimmed DVal otherwise; rOk when the
  // dialog was closed with OK, rCancel otherwise.
  TOperationResult GetText(QWidget *ParentForm, const QString &FCaption, const QString &LCaption,
                           const QString &DVal, int FWidth, QString &Value);
  // The integer entry: the integer on OK, DVal otherwise.
  int GetInteger(QWidget *ParentForm, const QString &FCaption, const QString &LCaption, int DVal,
                 int FWidth);

  // ---- this computer and the active user ----
  // The computer's values come from the process-wide machine identity (MachineIdentity.h).
  // The IPv4 address of the identifying network interface; empty without one.
  QString GetLocalIP() const;
  // That interface's hardware address ("00-1A-2B-3C-4D-5E"); "mac not found" when it has none;
  // the volume id (GetHDD_Vol_ID) when there is no such interface.
  QString GetMACAddress() const;
  // The root file system's id ("1A2B-3C4D"); empty when it cannot be read.
  QString GetHDD_Vol_ID() const;
  // The host name of a dotted IPv4 address in upper case; empty when not found.
  QString IPAddrToName(const QString &IPAddr) const;
  // rOk when Act_User's privilege string holds "[PermID]", otherwise rNo.
  TOperationResult CheckUserPerm(quint8 PermID) const;
  // The server's answer deciphered under the identity's server day key; empty text when it
  // does not decipher or no identity is loaded.
  QString DecodeServerAnswer(const QString &aAnswer) const;

  // ---- program components and document templates ----
  // Each member forwards to the component updates the start-up owner gives this object
  // (SetComponentUpdates, defined in the administration layer); without one it logs that the
  // updates are not available and gives rError. App_Ver.APP_ID names the component on entry.
  // rUpdated: a new file was installed; rNoUpdates: nothing to do; rError: failure.
  TOperationResult AppVersionsValidate(PApp_Ver &App_Ver, bool ShowMsg);
  TOperationResult AppVersionsValidate(PApp_Ver &App_Ver);
  // Every document template of the server's list validated and stored in `templates`.
  TOperationResult TemplateVerValidate();
  // The template's row in `templates` inserted, replaced or left as it is.
  TOperationResult Verify_DB_Info(PApp_Ver &App_Ver);
  // The service the members above forward to (not owned; null: none).
  void SetComponentUpdates(IComponentUpdates *Service) { FUpdates = Service; }
  IComponentUpdates *ComponentUpdates() const { return FUpdates; }

  // ---- login by workplace ----
  // Runs the login dialog the program body registered (SetWPLoginDialog) and takes the user it
  // gives as Act_User. False (and Can_run false) unless the user logged in.
  bool Login();

  QSqlDatabase FLoc_Connection;
  QString FTP_LOGIN;
  QString FTP_PASSWORD;
  QString FTP_HOST;
  int FTP_PORT = 21;
  std::unique_ptr<IFTPStoreClient> FTP;
  // TEMP_SMETA and TEMP_OBJECT, the one copied design object every open estimate editor pastes
  // from (TObjectClipboard of the estimate engine fills it); empty until an object is copied.
  std::unique_ptr<IAppHeld> TEMP_CLIPBOARD;
  QString TEMP_FOLDER;
  PLogStrings *tLog = nullptr; // not owned
  bool Show_Log = false;
  bool Wait_win = false;
  TWindowRef Wait_win_Form; // the wait window the facade started, not owned
  int App_Type = 0;
  QString AppPath;
  bool Can_run = false;
  QString &OptionsFile;
  QStringList &Options;
  QString &OptionsGFile;
  QStringList &OptionsG;
  std::unique_ptr<PClientIdentity> &Act_Identity;
  TClientInf &Act_Client;
  TUser &Act_User;
  TLocDB LocDB;
  TLocDB LocDB_Root;
  // The norms-collection store on the local connection, not owned: the start-up owner makes it
  // (it lives in a layer above this one) and sets and clears this pointer.
  PLocDB *gLocDB = nullptr;
  QObject *WebCLD = nullptr; // the web API client, not owned
  QPointer<QNetworkAccessManager> WebCLD_RestClient;
  std::unique_ptr<QSqlQuery> Query;
  TMsgW *MsgW = nullptr;  // not owned
  TWindowRef ConnectForm; // the splash window, not owned
  QString RC4_Key;
  int &User_ID;

private:
  void logt(const QString &text) const;
  void readSystemSettings();
  void makeFTPStoreClient();
  void pushProxy(QNetworkAccessManager *client, const QString &name);
  void loadIdentity();
  void registerServerDayKey();
  // rError with a log line naming the member that found no service.
  TOperationResult noService(const char *member) const;
  ILocalDBMaintenance *FLocalDB = nullptr;
  IComponentUpdates *FUpdates = nullptr;
};

extern PApp_Options *App_Options;

// Names of the settings files.
namespace AppSettings {
inline const QString SystemFileName = QStringLiteral("Tesvar.ini");
QString ModuleFileName(int AppType);
} // namespace AppSettings
