/*
 * Loads the module and system settings files and derives from them the database accounts, the FTP
 * client, the web client's proxy and the client identity. The constructor sets defaults, Init
 * replaces them from the files in a fixed order, and Login then settles the active user. Database
 * and update calls go to services set from outside, and window calls look up the registered
 * windows at the moment of the call; both have a fallback when nothing is registered. Can_run
 * becomes true at the start of Init and is cleared when no identity is loaded or a login does not
 * succeed.
 */
#include "UApp_Options.h"

#include "MachineIdentity.h"
#include "TextFormat.h"
#include "UAppWindows.h"
#include "UCiphers.h"
#include "UJsonReaders.h"
#include "ULogStrings.h"
#include "UPrivilegedUsers.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QScreen>
#include <QSqlQuery>

// Neither the constructor nor Init sets this pointer: whoever makes the object assigns it.
PApp_Options *App_Options = nullptr;

namespace {
// A static inside a function is made on first use, so a maker can be registered during start-up
// whatever the order of static initialisation. Until then it is an empty function, which
// makeFTPStoreClient tests for.
TFTPStoreClientMaker &ftpMaker() {
  static TFTPStoreClientMaker maker;
  return maker;
}

// The options object whose client identity the JSON readers decipher with: the one whose Init
// ran last. Only that object takes the provider away again when it is freed.
const PApp_Options *g_serverDayKeyOwner = nullptr;

// A window position value: an optional minus sign and decimal digits.
std::optional<int> positionValue(const QString &text) {
  if (text.startsWith(QLatin1Char('-'))) {
    // The sign is cut off first, so the limit applies to the magnitude and the result lies between
    // -1000000 and 1000000. "-120" becomes "120", then 120, then -120.
    auto v = TextFormat::digitsInRange(text.mid(1), 0, 1000000);
    if (!v)
      return std::nullopt;
    return -*v;
  }
  return TextFormat::digitsInRange(text, 0, 1000000);
}
} // namespace

// Takes effect the next time a client is made, in the constructor or in Init. An options object
// that already exists keeps its client until then.
void SetFTPStoreClientMaker(TFTPStoreClientMaker maker) {
  ftpMaker() = std::move(maker);
}

namespace {
TWPLoginDialog &wpLoginDialog() {
  static TWPLoginDialog dialog;
  return dialog;
}
} // namespace

// Login looks the dialog up when it runs, so registering it at any time before that call is
// enough.
void SetWPLoginDialog(TWPLoginDialog dialog) {
  wpLoginDialog() = std::move(dialog);
}

namespace AppSettings {
// An App_Type outside 1 to 4 gives an empty name, which Init has to treat apart from a real file
// name.
QString ModuleFileName(int AppType) {
  switch (AppType) {
  case 1:
    return QStringLiteral("Tesvar_Client.ini");
  case 2:
    return QStringLiteral("Tesvar_Client_Admin.ini");
  case 3:
    return QStringLiteral("Tesvar_Admin.ini");
  case 4:
    return QStringLiteral("Tesvar_Launcher.ini");
  default:
    return QString();
  }
}

} // namespace AppSettings

// The reference members are bound here to fields of the parts, which works because the parts are
// declared, and so constructed, before them. Writing to Act_User or Options therefore changes the
// session or the module file directly, and moving the parts below the references would break the
// binding.
PApp_Options::PApp_Options(int AApp_Type, PLogStrings *AtLog)
    : tLog(AtLog), App_Type(AApp_Type), OptionsFile(m_moduleFile.FileName),
      Options(m_moduleFile.Lines), OptionsGFile(m_systemFile.FileName),
      OptionsG(m_systemFile.Lines), Act_Identity(m_session.Act_Identity),
      Act_Client(m_session.Act_Client), Act_User(m_session.Act_User), User_ID(m_session.User_ID) {
  // applicationDirPath needs a running application object; without one TEMP_FOLDER stays empty.
  // For a program in /opt/app the result is "/opt/app/Temp/", with the slash so that a file name
  // can be appended. The folder is not created here.
  if (QCoreApplication::instance())
    TEMP_FOLDER = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("Temp")) +
                  QLatin1Char('/');
  FTP_LOGIN = InstallSettings::DefaultFTPAccount;
  FTP_PASSWORD = InstallSettings::DefaultFTPAccount;
  FTP_HOST = InstallSettings::DefaultFTPHost;
  FTP_PORT = InstallSettings::DefaultFTPPort;
  // Gives FTP a client on the default server even before Init, provided a maker is already
  // registered.
  makeFTPStoreClient();
}

PApp_Options::~PApp_Options() {
  // Nothing may reach this object once it is gone: start-up clears the window-position store
  // itself, this is for any other owner that forgot.
  if (FormPositions() == this)
    SetFormPositions(nullptr);
  if (g_serverDayKeyOwner == this) {
    SetServerDayKeyProvider({});
    g_serverDayKeyOwner = nullptr;
  }
  WaitWin_Stop();
  // The query goes before the connection it runs on, which is a member and is released after this
  // body.
  Query.reset();
}

void PApp_Options::logt(const QString &text) const {
  if (tLog)
    tLog->Addt(text);
}

// Returns the result as well as logging, so that the forwarding members can use it as the other
// branch of one expression.
TOperationResult PApp_Options::noService(const char *member) const {
  logt(QStringLiteral("Служба не подключена, операция не выполнена: ") + QLatin1String(member));
  return rError;
}

// The service pointer is tested on each call, so it may be set or cleared between calls. It is not
// owned, so its owner must clear it before freeing the service.
TOperationResult PApp_Options::Local_DB_ConnectAs(const TLocDB &DB) {
  return FLocalDB ? FLocalDB->Local_DB_ConnectAs(DB) : noService("Local_DB_ConnectAs");
}

TOperationResult PApp_Options::Local_DB_Connect() {
  return FLocalDB ? FLocalDB->Local_DB_Connect() : noService("Local_DB_Connect");
}

TOperationResult PApp_Options::Local_DB_Connect_root() {
  return FLocalDB ? FLocalDB->Local_DB_Connect_root() : noService("Local_DB_Connect_root");
}

TOperationResult PApp_Options::Local_DB_Exist(const QString &DB_Name) {
  return FLocalDB ? FLocalDB->Local_DB_Exist(DB_Name) : noService("Local_DB_Exist");
}

TOperationResult PApp_Options::Local_DB_Create() {
  return FLocalDB ? FLocalDB->Local_DB_Create() : noService("Local_DB_Create");
}

TOperationResult PApp_Options::Local_DB_Validate(TMemTable &MLTS) {
  return FLocalDB ? FLocalDB->Local_DB_Validate(MLTS) : noService("Local_DB_Validate");
}

TOperationResult PApp_Options::Local_DB_Validate_Table(TMemTable &MLTS, TLocTable &LT,
                                                       bool FullUpdate) {
  return FLocalDB ? FLocalDB->Local_DB_Validate_Table(MLTS, LT, FullUpdate)
                  : noService("Local_DB_Validate_Table");
}

TOperationResult PApp_Options::CL_all_v2() {
  return FLocalDB ? FLocalDB->CL_all_v2() : noService("CL_all_v2");
}

TOperationResult PApp_Options::AppVersionsValidate(PApp_Ver &App_Ver, bool ShowMsg) {
  return FUpdates ? FUpdates->AppVersionsValidate(App_Ver, ShowMsg)
                  : noService("AppVersionsValidate");
}

TOperationResult PApp_Options::AppVersionsValidate(PApp_Ver &App_Ver) {
  return AppVersionsValidate(App_Ver, false);
}

TOperationResult PApp_Options::TemplateVerValidate() {
  return FUpdates ? FUpdates->TemplateVerValidate() : noService("TemplateVerValidate");
}

TOperationResult PApp_Options::Verify_DB_Info(PApp_Ver &App_Ver) {
  return FUpdates ? FUpdates->Verify_DB_Info(App_Ver) : noService("Verify_DB_Info");
}

// The old client is freed before a new one is asked for, so without a maker FTP ends up empty and
// does not keep a client with outdated settings. FTP_PORT has to lie within 0 to 65535, since the
// cast keeps the low 16 bits: 65557 would arrive as 21.
void PApp_Options::makeFTPStoreClient() {
  FTP.reset();
  if (ftpMaker())
    FTP = ftpMaker()(FTP_LOGIN, FTP_PASSWORD, FTP_HOST, static_cast<quint16>(FTP_PORT));
}

// The connection is stored first because the query is built on it. The previous query object is
// destroyed here, so pointers or references to it must not be kept across this call.
void PApp_Options::SetLoc_Connection(const QSqlDatabase &Value) {
  FLoc_Connection = Value;
  Query = std::make_unique<QSqlQuery>(FLoc_Connection);
}

TOperationResult PApp_Options::Init() {
  Can_run = true;
  // Settings are sought in the current directory, while TEMP_FOLDER lies beside the executable;
  // the two can differ.
  AppPath = QDir::currentPath();

  const QString moduleName = AppSettings::ModuleFileName(App_Type);
  // An empty module name is passed on as it is, because joining it to AppPath would give the path
  // of the directory and not of a file.
  const bool exists =
      m_moduleFile.Load(moduleName.isEmpty() ? QString() : QDir(AppPath).filePath(moduleName));
  if (exists)
    logt(QStringLiteral("Открытите ini файла модуля: ") + OptionsFile);
  else
    logt(QStringLiteral("Не найден ini файл модуля: ") + OptionsFile);

  // The comparison is case-sensitive: "true" switches the option on, while "True" or "1" leaves it
  // off.
  Wait_win = GetIniVal(QStringLiteral("Show_Wait")) == QLatin1String("true");
  Show_Log = GetIniVal(QStringLiteral("Show_Log")) == QLatin1String("true");

  // Has to follow the loading of the module file, where the log window's position is kept. No
  // login has been made by this Init yet, so the position key uses whatever User_ID the session
  // holds now.
  if (Show_Log && tLog) {
    // The log window is the program's one; the log is already attached to it.
    if (IAppWindows *windows = AppWindows())
      if (QWidget *form = windows->ShowLogWindow())
        RestoreFormPos(form);
    tLog->Show();
  }

  const QString systemFile = QDir(AppPath).filePath(AppSettings::SystemFileName);
  logt(QStringLiteral(" Открытие ini файла системы: ") + systemFile);
  m_systemFile.Load(systemFile);

  readSystemSettings();

  // The module account shares the server address, port and proxy settings of the administrative
  // one, so it starts as a copy and then gets its own database and user name. This must come after
  // readSystemSettings, which fills LocDB_Root.
  LocDB = LocDB_Root;
  LocDB.DataBaseName = QStringLiteral("Tesvar_Local");
  LocDB.USER_NAME = QStringLiteral("Tesvar_Loc_Admin");

  loadIdentity();
  registerServerDayKey();
  // Without an identity there is no password for the module account, so start-up ends here. The
  // settings, the FTP client and the privileged users are already in place by then.
  if (!Act_Identity->IsAssigned()) {
    Can_run = false;
    return rError;
  }
  // Replaces the password that came along with the copy of LocDB_Root.
  LocDB.USER_PASSW = Act_Identity->PWD;
  return rOk;
}

// Needs m_systemFile loaded beforehand. The values are copied into the members the rest of the
// program uses, so a later change to the file's lines does not reach them until this runs again.
void PApp_Options::readSystemSettings() {
  m_install = ReadInstallSettings(m_systemFile, [this](const QString &line) { logt(line); });

  // The application key keys the identity file read after this.
  RC4_Key = m_install.AppKey;

  // The client made by the constructor is made anew with the store's settings.
  FTP_LOGIN = m_install.FTPStore.Login;
  FTP_PASSWORD = m_install.FTPStore.Password;
  FTP_HOST = m_install.FTPStore.Host;
  FTP_PORT = m_install.FTPStore.Port;
  makeFTPStoreClient();

  // Must be set before pushProxy is called below, which takes the proxy settings from here and not
  // from m_install.
  LocDB_Root = m_install.LocDB_Root;
  logt(QStringLiteral(" IP: ") + LocDB_Root.IP + QStringLiteral(" Port: ") + LocDB_Root.PORT +
       QStringLiteral(" ODBC_Ver: ") + LocDB_Root.ODBC_Ver);

  // Who the proxy account is stays out of the log: it is stored scrambled for a reason.
  if (LocDB_Root.USE_PROXY) {
    logt(QStringLiteral(" Use_Proxy = True"));
    logt(QStringLiteral(" PROXY_SERVER = ") + LocDB_Root.PROXY_SERVER);
    logt(QStringLiteral(" PROXY_PORT = ") + LocDB_Root.PROXY_PORT);
    if (tLog)
      tLog->Save();
  }

  SetPrivilegedUserIds(m_install.PrivilegedUsers);

  // The client has to be assigned before Init to receive the proxy here. WebCLD_RestClient is a
  // QPointer, so a client deleted in the meantime arrives as null and is skipped.
  pushProxy(WebCLD_RestClient, QStringLiteral("WebCLD_RestClient"));
}

void PApp_Options::pushProxy(QNetworkAccessManager *client, const QString &name) {
  if (!client)
    return;
  if (!LocDB_Root.USE_PROXY) {
    // Setting NoProxy explicitly makes the client connect directly; left at its default it would
    // follow the application-wide proxy.
    client->setProxy(QNetworkProxy(QNetworkProxy::NoProxy));
    return;
  }
  // A proxy port that is not a decimal port number leaves the client without a proxy: a
  // proxy on a made-up port would only fail later with a less telling error.
  const auto port = TextFormat::digitsInRange(LocDB_Root.PROXY_PORT, 1, 65535);
  // "8080" is accepted, while "0" and "70000" fall outside the range and end here.
  if (!port) {
    client->setProxy(QNetworkProxy(QNetworkProxy::NoProxy));
    logt(QStringLiteral(" Неверный порт прокси сервера: ") + LocDB_Root.PROXY_PORT);
    if (tLog)
      tLog->Save();
    return;
  }
  client->setProxy(QNetworkProxy(QNetworkProxy::HttpProxy, LocDB_Root.PROXY_SERVER,
                                 static_cast<quint16>(*port), LocDB_Root.PROXY_USER,
                                 LocDB_Root.PROXY_PASSW));
  logt(QLatin1Char(' ') + name + QStringLiteral(" = Ok"));
  if (tLog)
    tLog->Save();
}

void PApp_Options::loadIdentity() {
  QString why;
  // A file readable by the group or by others gives a warning in the log, but loading goes on.
  const QString file = QDir(AppPath).filePath(PClientIdentity::DefaultFileName());
  // The file holds the administrator's password and the client's keys.
  if (QFile::exists(file) &&
      (QFile::permissions(file) & (QFileDevice::ReadGroup | QFileDevice::ReadOther)))
    logt(QStringLiteral("Внимание: файл идентификации клиента доступен для чтения другим "
                        "пользователям: ") +
         file);
  if (!Act_Identity->LoadFromFile(file, RC4_Key, &why)) {
    logt(why);
    // Clears what an earlier load may have left, so the client record never describes an identity
    // that is no longer loaded.
    Act_Client = TClientInf();
    return;
  }
  // toInt gives 0 for text that is not a number, so an unreadable ID_CLIENT shows up as client 0.
  Act_Client.ID = Act_Identity->ID_CLIENT.toInt();
  Act_Client.Name = Act_Identity->CLIENT_NAME;
  Act_Client.KEY_IDENT = Act_Identity->KEY_IDENT;
  Act_Client.F_KEY_IDENT = Act_Identity->F_KEY_IDENT;
  logt(QStringLiteral("Идентификация клиента загружена"));
}

// Registered whether or not an identity was loaded: without one the key is empty and nothing
// deciphers, which is what the readers expect.
void PApp_Options::registerServerDayKey() {
  g_serverDayKeyOwner = this;
  // The key is looked up each time the provider is called, so an identity loaded later is used
  // without registering again. The function holds this object's address, which is why the
  // destructor has to withdraw it.
  SetServerDayKeyProvider([this] {
    return Act_Identity && Act_Identity->IsAssigned() ? Act_Identity->KEY_SERVER_DAY : QString();
  });
}

std::optional<QString> PApp_Options::GetIniPar(const QString &NamePar) const {
  return m_moduleFile.Find(NamePar);
}
std::optional<QString> PApp_Options::GetGIniPar(const QString &NamePar) const {
  return m_systemFile.Find(NamePar);
}
QString PApp_Options::GetIniVal(const QString &NamePar) const {
  return m_moduleFile.Value(NamePar);
}
QString PApp_Options::GetGIniVal(const QString &NamePar) const {
  return m_systemFile.Value(NamePar);
}
void PApp_Options::SetIniVal(const QString &NamePar, const QString &Val) {
  m_moduleFile.Set(NamePar, Val);
}
void PApp_Options::SetGIniVal(const QString &NamePar, const QString &Val) {
  m_systemFile.Set(NamePar, Val);
}

bool PApp_Options::SaveOptions() {
  if (m_moduleFile.Save())
    return true;
  logt(QStringLiteral("Не удалось сохранить ini файл модуля: ") + OptionsFile);
  return false;
}

bool PApp_Options::SaveGOptions() {
  if (m_systemFile.SaveChanges())
    return true;
  logt(QStringLiteral("Не удалось сохранить ini файл системы: ") + OptionsGFile);
  return false;
}

QString PApp_Options::FormPosKey(QWidget *Form, const QString &Suffix,
                                 const QString &Ending) const {
  // Class TMainForm with no suffix, user 7 and ending "_Left" gives "TMainForm_U_7_Left". Without
  // registered windows the class part is empty.
  IAppWindows *windows = AppWindows();
  return (windows ? windows->FormClassName(Form) : QString()) + Suffix + QStringLiteral("_U_") +
         QString::number(User_ID) + Ending;
}

// Left and Top are the window's outer position, Width and Height the size of its contents, so
// that a restored window lands exactly where and as large as it was saved.
void PApp_Options::SaveFormPos(QWidget *Form, const QString &Suffix) {
  IAppWindows *windows = AppWindows();
  const auto place = windows ? windows->FormGeometry(Form) : std::nullopt;
  // With no windows registered or no geometry to be had, positions saved earlier stay as they are.
  if (!place)
    return;
  // These four calls change the lines in memory; the position outlasts the program only if
  // SaveOptions is called afterwards.
  SetIniVal(FormPosKey(Form, Suffix, QStringLiteral("_Left")), QString::number(place->x()));
  SetIniVal(FormPosKey(Form, Suffix, QStringLiteral("_Top")), QString::number(place->y()));
  SetIniVal(FormPosKey(Form, Suffix, QStringLiteral("_Width")), QString::number(place->width()));
  SetIniVal(FormPosKey(Form, Suffix, QStringLiteral("_Height")), QString::number(place->height()));
}

// A value that is not a whole number counts as absent.
void PApp_Options::RestoreFormPos(QWidget *Form, const QString &Suffix) {
  if (!Form)
    return;
  // Each of the four values is read separately, so a missing or malformed one is passed on as
  // absent without discarding the others.
  auto value = [&](const char *ending) -> std::optional<int> {
    const auto text = GetIniPar(FormPosKey(Form, Suffix, QLatin1String(ending)));
    return text ? positionValue(*text) : std::nullopt;
  };
  if (IAppWindows *windows = AppWindows())
    windows->PlaceForm(Form, value("_Left"), value("_Top"), value("_Width"), value("_Height"));
}

bool PApp_Options::FormExist(const void *APointer) const {
  IAppWindows *windows = AppWindows();
  // The address is handed on without being dereferenced here, and a null one gives false before
  // the windows are asked.
  return APointer && windows && windows->IsTopLevelWindow(APointer);
}

// What WaitStart gives back marks a wait window as current; the message and colour setters do
// nothing until it is set.
void PApp_Options::WaitWin_Start(QWidget *aParForm, bool aShow) {
  if (IAppWindows *windows = AppWindows())
    Wait_win_Form = windows->WaitStart(aParForm, aShow);
}

void PApp_Options::WaitWin_Start(QWidget *aParForm) {
  // Whether the window is shown follows the "Show_Wait" setting that Init read.
  WaitWin_Start(aParForm, Wait_win);
}

void PApp_Options::WaitWin_Start(QWidget *aParForm, const QString &aMsg) {
  // Starting comes first, since a message set while no wait window is current is dropped.
  WaitWin_Start(aParForm);
  WaitWin_SetMessage(aMsg);
}

void PApp_Options::WaitWin_SetMessage(const QString &aMsg) {
  IAppWindows *windows = AppWindows();
  if (Wait_win_Form && windows)
    windows->WaitSetMessage(aMsg);
}

void PApp_Options::WaitWin_SetColor(const QColor &aColor) {
  IAppWindows *windows = AppWindows();
  if (Wait_win_Form && windows)
    windows->WaitSetColor(aColor);
}

void PApp_Options::WaitWin_SetMessage(const QString &aMsg, const QColor &aColor) {
  WaitWin_SetMessage(aMsg);
  WaitWin_SetColor(aColor);
}

void PApp_Options::WaitWin_Stop() {
  // Makes a repeated stop harmless, so the destructor can call this without knowing whether a wait
  // is running.
  if (!Wait_win_Form)
    return;
  // The window is the program's own: it is stopped, not freed.
  if (IAppWindows *windows = AppWindows())
    windows->WaitStop();
  // Cleared even when the windows are no longer registered, so later message calls find no current
  // wait window.
  Wait_win_Form = nullptr;
}

TDate PApp_Options::GetDate(QWidget *aParentForm) {
  return GetDate(aParentForm, TextFormat::today());
}

TDate PApp_Options::GetDate(QWidget *aParentForm, TDate aDefDate) {
  IAppWindows *windows = AppWindows();
  return windows ? windows->GetDate(aParentForm, aDefDate) : aDefDate;
}

TOperationResult PApp_Options::GetText(QWidget *ParentForm, const QString &FCaption,
                                       const QString &LCaption, const QString &DVal, int FWidth,
                                       QString &Value) {
  if (IAppWindows *windows = AppWindows())
    return windows->GetText(ParentForm, FCaption, LCaption, DVal, FWidth, Value);
  // Value is filled although the result is rCancel, so the caller can read it either way: a
  // default of " 5 " gives "5".
  Value = DVal.trimmed();
  return rCancel;
}

int PApp_Options::GetInteger(QWidget *ParentForm, const QString &FCaption, const QString &LCaption,
                             int DVal, int FWidth) {
  IAppWindows *windows = AppWindows();
  return windows ? windows->GetInteger(ParentForm, FCaption, LCaption, DVal, FWidth) : DVal;
}

// ---- this computer and the active user ----

QString PApp_Options::GetLocalIP() const {
  const auto nic = MachineIdentity().Interface();
  return nic ? nic->IPv4 : QString();
}

// Callers should treat the result as opaque text: it can be a hardware address, a volume id, the
// fixed "mac not found" text, or empty when neither the interface nor the volume id is available.
QString PApp_Options::GetMACAddress() const {
  const auto nic = MachineIdentity().Interface();
  if (!nic)
    return GetHDD_Vol_ID();
  const QString mac = MachineIdentityText::MAC(nic->MAC);
  return mac.isEmpty() ? QStringLiteral("mac not found") : mac;
}

QString PApp_Options::GetHDD_Vol_ID() const {
  const auto id = MachineIdentity().RootVolumeId();
  return id ? MachineIdentityText::VolumeId(*id) : QString();
}

QString PApp_Options::IPAddrToName(const QString &IPAddr) const {
  return IPAddrToHostName(IPAddr);
}

TOperationResult PApp_Options::CheckUserPerm(quint8 PermID) const {
  // Checks whatever user the session holds at this moment, including before any login.
  return UserHasPerm(PermID, Act_User) ? rOk : rNo;
}

QString PApp_Options::DecodeServerAnswer(const QString &aAnswer) const {
  if (!Act_Identity)
    return {};
  QString plain;
  // Whatever was written to plain by a failed decipherment is dropped. Callers cannot tell a
  // failure from an answer that deciphers to empty text.
  return RC4DecryptTextRC(aAnswer, Act_Identity->KEY_SERVER_DAY, plain) == rOk ? plain : QString();
}

bool PApp_Options::Login() {
  TUser user = Act_User;
  // Set beforehand so that a missing dialog, or one that leaves OpResult alone, counts as
  // cancelled even if the previous login gave rOk.
  user.OpResult = rCancel;
  if (wpLoginDialog())
    wpLoginDialog()(user);
  // The record is taken over before the result is checked, so after a refused login Act_User holds
  // what the dialog wrote, with its OpResult. Being a reference, this updates the session itself.
  Act_User = user;
  if (Act_User.OpResult != rOk) {
    // Only the refusal touches Can_run; a successful login leaves it as it was.
    Can_run = false;
    return false;
  }
  logt(QStringLiteral("Авторизирован пользователь: ") + Act_User.FIO);
  return true;
}
