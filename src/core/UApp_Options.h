#pragma once
// PApp_Options: the one options and services object of the program (global App_Options). Every
// part reaches the log, the message box, the local connection, the two settings files, the
// client identity and the window positions through it.
//
// Settings files: the module file (Tesvar_Client_Admin.ini for the administration module) and
// the system file Tesvar.ini shared by the modules of an installation, both in the current
// directory at start-up. UTF-8 text, one "name=value" line each. The key of a line is its text
// before the first "=" (the empty key when there is none); the first line whose key equals the
// name asked for exactly wins, and its value is everything after that first "=". Nothing is
// trimmed, so "Loc_Serv_IP  " (two trailing blanks) is a different key from "Loc_Serv_IP".
// Lines live in memory; SaveOptions / SaveGOptions write a whole file through a temporary file
// that replaces the old one, so a crash never leaves half a file.
//
// Credentials in the system file are stored scrambled (ScrambleText variant 5): the database
// root account, the proxy account, the application key "RC4_Key" and the FTP store account
// "FTP_Account". No key or account is compiled into the program.
//
// Init also hands the installation's settings to the core services that need them: the list of
// privileged users (system-file key "Privileged_Users") and, once the client identity is
// loaded, the server day key the JSON readers decipher with.

#include "TesvarUtil.h"
#include "Tesvar_Types.h"
#include "TextFiles.h"
#include "UAppSession.h"
#include "UInstallSettings.h"
#include "UBase_Form.h"
#include "UClientIdentity.h"

#include <QPointer>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

class PLogStrings;
class QColor;
class QNetworkAccessManager;
class QSqlQuery;
class QWidget;
class TMsgW;
class TWaitWin;
class TLogStringsForm;

// The FTP store client lives in the reference-book layer above this one. The options object
// owns one through this interface; the program body registers how the real one is made.
class IFTPStoreClient {
public:
  virtual ~IFTPStoreClient() = default;
};
using TFTPStoreClientMaker = std::function<std::unique_ptr<IFTPStoreClient>(
    const QString &UserName, const QString &Password, const QString &Host, quint16 Port)>;
// Without a maker the options object holds no FTP store client (FTP stays empty).
void SetFTPStoreClientMaker(TFTPStoreClientMaker maker);

class PApp_Options : public IFormPositions {
public:
  PApp_Options(int AApp_Type, PLogStrings *AtLog);
  ~PApp_Options() override;
  PApp_Options(const PApp_Options &) = delete;
  PApp_Options &operator=(const PApp_Options &) = delete;

  TOperationResult Init();

  // The installation's settings and the session, for the code that is given them when made.
  const TInstallSettings &Install() const { return m_install; }
  TAppSession &Session() { return m_session; }

  // The local connection; setting it also makes the shared query on it.
  QSqlDatabase Loc_Connection() const { return FLoc_Connection; }
  void SetLoc_Connection(const QSqlDatabase &Value);

  // Settings files: the value by the look-up rule, nullopt when no line matches.
  std::optional<QString> GetIniPar(const QString &NamePar) const;
  std::optional<QString> GetGIniPar(const QString &NamePar) const;
  QString GetIniVal(const QString &NamePar) const;
  QString GetGIniVal(const QString &NamePar) const;
  // Replaces the first matching line or appends one; only the lines in memory change.
  void SetIniVal(const QString &NamePar, const QString &Val);
  void SetGIniVal(const QString &NamePar, const QString &Val);
  // Write the lines to OptionsFile / OptionsGFile; false (and a log line) when that failed.
  bool SaveOptions();
  bool SaveGOptions();

  // Window positions in the module file, per user: class name, suffix, "_U_", User_ID, then
  // "_Left", "_Top", "_Width", "_Height".
  void SaveFormPos(QWidget *Form, const QString &Suffix = QString()) override;
  void RestoreFormPos(QWidget *Form, const QString &Suffix = QString()) override;
  void SaveFormPos_DB(QWidget *, const QString & = QString()) {}
  void RestoreFormPos_DB(QWidget *, const QString & = QString()) {}
  QString FormPosKey(QWidget *Form, const QString &Suffix, const QString &Ending) const;
  // True when one of the application's open windows is the object at that address.
  bool FormExist(const void *APointer) const;

  // Wait-window facade: one current wait window at a time.
  void WaitWin_Start(QWidget *aParForm, bool aShow);
  void WaitWin_Start(QWidget *aParForm);
  void WaitWin_Start(QWidget *aParForm, const QString &aMsg);
  void WaitWin_SetMessage(const QString &aMsg);
  void WaitWin_SetColor(const QColor &aColor);
  void WaitWin_SetMessage(const QString &aMsg, const QColor &aColor);
  void WaitWin_Stop();

  // Dialog facades: each makes its dialog, runs it once and frees it.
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

  QSqlDatabase FLoc_Connection;
  QString FTP_LOGIN;
  QString FTP_PASSWORD;
  QString FTP_HOST;
  int FTP_PORT = 21;
  bool FTP_USE = false;
  std::unique_ptr<IFTPStoreClient> FTP;
  QString TEMP_FOLDER;
  QPointer<QWidget> SOURCE_FORM;
  PLogStrings *tLog = nullptr; // not owned
  bool Show_Log = false;
  bool Wait_win = false;
  QPointer<TWaitWin> Wait_win_Form;
  int App_Type = 0;
  QString AppPath;
  bool Can_run = false;
  QString OptionsFile;
  QStringList Options;
  QString OptionsGFile;
  QStringList OptionsG;
  std::unique_ptr<PClientIdentity> Act_Identity;
  TClientInf Act_Client;
  TUser Act_User;
  TLocDB LocDB;
  TLocDB LocDB_Root;
  // gLocDB (the norms-collection store) joins with its own issue.
  QObject *WebCLD = nullptr; // the web API client, not owned
  QPointer<QNetworkAccessManager> WebCLD_RestClient;
  QPointer<QNetworkAccessManager> WebD_RestClient;
  std::unique_ptr<QSqlQuery> Query;
  TMsgW *MsgW = nullptr;         // not owned
  QPointer<QWidget> ConnectForm; // the splash window, not owned
  QString RC4_Key;
  int User_ID = 0;

private:
  void logt(const QString &text) const;
  void readSystemSettings();
  void makeFTPStoreClient();
  void pushProxy(QNetworkAccessManager *client, const QString &name);
  void loadIdentity();
  void readPrivilegedUsers();
  void registerServerDayKey();

  QPointer<TLogStringsForm> m_logForm; // the log window Show_Log opens
  TInstallSettings m_install;
  TAppSession m_session;
};

extern PApp_Options *App_Options;

// Names of the settings files and of the keys this object owns beyond the system's own.
namespace AppSettings {
inline const QString SystemFileName = QStringLiteral("Tesvar.ini");
QString ModuleFileName(int AppType);
inline const QString KeyRC4 = QStringLiteral("RC4_Key");
inline const QString KeyFTPAccount = QStringLiteral("FTP_Account");
inline const QString KeyFTPHost = QStringLiteral("FTP_Host");
inline const QString KeyFTPPort = QStringLiteral("FTP_Port");
// The look-up rule on a list of lines.
std::optional<QString> FindValue(const QStringList &Lines, const QString &Name);
void SetValue(QStringList &Lines, const QString &Name, const QString &Value);
} // namespace AppSettings
