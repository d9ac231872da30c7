#include "UApp_Options.h"

#include "Form_CDate.h"
#include "Form_EditText.h"
#include "Form_LOG.h"
#include "UCiphers.h"
#include "UInterfaceHelpers.h"
#include "UJsonReaders.h"
#include "ULogStrings.h"
#include "WaitWin_Unit.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QPlainTextEdit>
#include <QScreen>
#include <QSqlQuery>
#include <QWidget>

PApp_Options *App_Options = nullptr;

namespace {
TFTPStoreClientMaker &ftpMaker() {
  static TFTPStoreClientMaker maker;
  return maker;
}

// The options object whose client identity the JSON readers decipher with: the one whose Init
// ran last. Only that object takes the provider away again when it is freed.
const PApp_Options *g_serverDayKeyOwner = nullptr;

// Settings credentials are scrambled with this variant of the scrambler.
constexpr int kScrambleVariant = kScrambleSettingsVariant;

// The default account of the FTP store (login and password alike) when the installation's
// system settings name none.
const QString kDefaultFTPAccount = QStringLiteral("Qhyx");
const QString kDefaultFTPHost = QStringLiteral("127.0.0.1");
constexpr int kDefaultFTPPort = 21;

// A decimal whole number in [lo, hi]; nothing else (no blanks, no sign, no other digits).
std::optional<int> decimalInRange(const QString &text, int lo, int hi) {
  return TextFormat::digitsInRange(text, lo, hi);
}

// A window position value: an optional minus sign and decimal digits.
std::optional<int> positionValue(const QString &text) {
  if (text.startsWith(QLatin1Char('-'))) {
    auto v = decimalInRange(text.mid(1), 0, 1000000);
    if (!v)
      return std::nullopt;
    return -*v;
  }
  return decimalInRange(text, 0, 1000000);
}
} // namespace

void SetFTPStoreClientMaker(TFTPStoreClientMaker maker) {
  ftpMaker() = std::move(maker);
}

namespace AppSettings {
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

namespace {
QStringView keyOf(const QString &line) {
  const qsizetype eq = line.indexOf(QLatin1Char('='));
  return eq < 0 ? QStringView() : QStringView(line).left(eq);
}
qsizetype findLine(const QStringList &Lines, const QString &Name) {
  for (qsizetype i = 0; i < Lines.size(); ++i)
    if (keyOf(Lines[i]) == Name)
      return i;
  return -1;
}
} // namespace

std::optional<QString> FindValue(const QStringList &Lines, const QString &Name) {
  const qsizetype i = findLine(Lines, Name);
  if (i < 0)
    return std::nullopt;
  const QString &line = Lines[i];
  const qsizetype eq = line.indexOf(QLatin1Char('='));
  return eq < 0 ? QString() : line.mid(eq + 1);
}

void SetValue(QStringList &Lines, const QString &Name, const QString &Value) {
  const QString line = Name + QLatin1Char('=') + Value;
  const qsizetype i = findLine(Lines, Name);
  if (i < 0)
    Lines.append(line);
  else
    Lines[i] = line;
}
} // namespace AppSettings

PApp_Options::PApp_Options(int AApp_Type, PLogStrings *AtLog)
    : tLog(AtLog), App_Type(AApp_Type), Act_Identity(std::make_unique<PClientIdentity>()) {
  if (QCoreApplication::instance())
    TEMP_FOLDER = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("Temp")) +
                  QLatin1Char('/');
  FTP_LOGIN = kDefaultFTPAccount;
  FTP_PASSWORD = kDefaultFTPAccount;
  FTP_HOST = kDefaultFTPHost;
  FTP_PORT = kDefaultFTPPort;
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
  delete m_logForm.data();
  Query.reset();
}

void PApp_Options::logt(const QString &text) const {
  if (tLog)
    tLog->Addt(text);
}

void PApp_Options::makeFTPStoreClient() {
  FTP.reset();
  if (ftpMaker())
    FTP = ftpMaker()(FTP_LOGIN, FTP_PASSWORD, FTP_HOST, static_cast<quint16>(FTP_PORT));
}

void PApp_Options::SetLoc_Connection(const QSqlDatabase &Value) {
  FLoc_Connection = Value;
  Query = std::make_unique<QSqlQuery>(FLoc_Connection);
}

TOperationResult PApp_Options::Init() {
  // The norms-collection store (gLocDB) is created here on the local connection once its
  // issue lands; it is the first step of the initialisation.
  Can_run = true;
  AppPath = QDir::currentPath();

  const QString moduleName = AppSettings::ModuleFileName(App_Type);
  OptionsFile = moduleName.isEmpty() ? QString() : QDir(AppPath).filePath(moduleName);
  bool exists = false;
  Options = TextFiles::LoadLines(OptionsFile, &exists);
  if (exists)
    logt(QStringLiteral("Открытите ini файла модуля: ") + OptionsFile);
  else
    logt(QStringLiteral("Не найден ini файл модуля: ") + OptionsFile);

  Wait_win = GetIniVal(QStringLiteral("Show_Wait")) == QLatin1String("true");
  Show_Log = GetIniVal(QStringLiteral("Show_Log")) == QLatin1String("true");

  if (Show_Log && tLog) {
    delete m_logForm.data();
    m_logForm = new TLogStringsForm();
    tLog->Vis_Form = m_logForm.data();
    tLog->Vis = m_logForm->Memo;
    m_logForm->show();
    RestoreFormPos(m_logForm);
    tLog->Show();
  }

  OptionsGFile = QDir(AppPath).filePath(AppSettings::SystemFileName);
  logt(QStringLiteral(" Открытие ini файла системы: ") + OptionsGFile);
  OptionsG = TextFiles::LoadLines(OptionsGFile);

  readSystemSettings();
  readPrivilegedUsers();

  LocDB = LocDB_Root;
  LocDB.DataBaseName = QStringLiteral("Tesvar_Local");
  LocDB.USER_NAME = QStringLiteral("Tesvar_Loc_Admin");

  loadIdentity();
  registerServerDayKey();
  if (!Act_Identity->IsAssigned()) {
    Can_run = false;
    return rError;
  }
  LocDB.USER_PASSW = Act_Identity->PWD;
  return rOk;
}

void PApp_Options::readSystemSettings() {
  auto scrambled = [this](const QString &key) {
    return UnscrambleTextSafe(kScrambleVariant, GetGIniVal(key));
  };

  // The application key is a setting of the installation, so it is read once the system file
  // is loaded (it keys the identity file read below).
  RC4_Key = scrambled(AppSettings::KeyRC4);

  // The FTP store account, server and port are settings too; the client made by the
  // constructor is made anew with them.
  const QString account = scrambled(AppSettings::KeyFTPAccount);
  FTP_LOGIN = account.isEmpty() ? kDefaultFTPAccount : account;
  FTP_PASSWORD = FTP_LOGIN;
  const QString host = GetGIniVal(AppSettings::KeyFTPHost);
  FTP_HOST = host.isEmpty() ? kDefaultFTPHost : host;
  FTP_PORT = kDefaultFTPPort;
  if (const auto port = GetGIniPar(AppSettings::KeyFTPPort)) {
    if (const auto v = decimalInRange(*port, 1, 65535))
      FTP_PORT = *v;
    else
      logt(QStringLiteral(" Неверный порт FTP сервера: ") + *port);
  }
  makeFTPStoreClient();

  LocDB_Root.IP = GetGIniVal(QStringLiteral("Loc_Serv_IP  "));
  LocDB_Root.PORT = GetGIniVal(QStringLiteral("Loc_Serv_Port"));
  LocDB_Root.ODBC_Ver = GetGIniVal(QStringLiteral("ODBC_Ver"));
  logt(QStringLiteral(" IP: ") + LocDB_Root.IP + QStringLiteral(" Port: ") + LocDB_Root.PORT +
       QStringLiteral(" ODBC_Ver: ") + LocDB_Root.ODBC_Ver);

  LocDB_Root.USER_NAME = scrambled(QStringLiteral("Loc_DB_User"));
  LocDB_Root.USER_PASSW = scrambled(QStringLiteral("Loc_DB_Passw"));

  LocDB_Root.PROXY_SERVER = GetGIniVal(QStringLiteral("ProxyServer"));
  LocDB_Root.PROXY_PORT = GetGIniVal(QStringLiteral("ProxyPort"));
  LocDB_Root.PROXY_USER = scrambled(QStringLiteral("ProxyUser"));
  LocDB_Root.PROXY_PASSW = scrambled(QStringLiteral("ProxyPassw"));
  LocDB_Root.USE_PROXY = GetGIniVal(QStringLiteral("Use_Proxy")) == QLatin1String("True");

  if (LocDB_Root.USE_PROXY) {
    logt(QStringLiteral(" Use_Proxy = True"));
    logt(QStringLiteral(" PROXY_SERVER = ") + LocDB_Root.PROXY_SERVER);
    logt(QStringLiteral(" PROXY_PORT = ") + LocDB_Root.PROXY_PORT);
    logt(QStringLiteral(" PROXY_USER = ") + LocDB_Root.PROXY_USER);
    if (tLog)
      tLog->Save();
  }

  pushProxy(WebCLD_RestClient, QStringLiteral("WebCLD_RestClient"));
  pushProxy(WebD_RestClient, QStringLiteral("WebD_RestClient"));
}

void PApp_Options::pushProxy(QNetworkAccessManager *client, const QString &name) {
  if (!client)
    return;
  if (!LocDB_Root.USE_PROXY) {
    client->setProxy(QNetworkProxy(QNetworkProxy::NoProxy));
    return;
  }
  // A proxy port that is not a decimal port number leaves the client without a proxy: a
  // proxy on a made-up port would only fail later with a less telling error.
  const auto port = decimalInRange(LocDB_Root.PROXY_PORT, 1, 65535);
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
  const QString file = QDir(AppPath).filePath(PClientIdentity::DefaultFileName());
  if (!Act_Identity->LoadFromFile(file, RC4_Key, &why)) {
    logt(why);
    Act_Client = TClientInf();
    return;
  }
  Act_Client.ID = Act_Identity->ID_CLIENT.toInt();
  Act_Client.Name = Act_Identity->CLIENT_NAME;
  Act_Client.KEY_IDENT = Act_Identity->KEY_IDENT;
  Act_Client.F_KEY_IDENT = Act_Identity->F_KEY_IDENT;
  logt(QStringLiteral("Идентификация клиента загружена"));
}

// An installation without the key keeps the built-in list; a key that is there is the whole
// list, also when it names nobody.
void PApp_Options::readPrivilegedUsers() {
  const auto ids = GetGIniPar(PrivilegedUsersKey);
  SetPrivilegedUserIds(ids ? ParsePrivilegedUserIds(*ids) : DefaultPrivilegedUserIds());
}

// Registered whether or not an identity was loaded: without one the key is empty and nothing
// deciphers, which is what the readers expect.
void PApp_Options::registerServerDayKey() {
  g_serverDayKeyOwner = this;
  SetServerDayKeyProvider([this] {
    return Act_Identity && Act_Identity->IsAssigned() ? Act_Identity->KEY_SERVER_DAY : QString();
  });
}

std::optional<QString> PApp_Options::GetIniPar(const QString &NamePar) const {
  return AppSettings::FindValue(Options, NamePar);
}
std::optional<QString> PApp_Options::GetGIniPar(const QString &NamePar) const {
  return AppSettings::FindValue(OptionsG, NamePar);
}
QString PApp_Options::GetIniVal(const QString &NamePar) const {
  return GetIniPar(NamePar).value_or(QString());
}
QString PApp_Options::GetGIniVal(const QString &NamePar) const {
  return GetGIniPar(NamePar).value_or(QString());
}
void PApp_Options::SetIniVal(const QString &NamePar, const QString &Val) {
  AppSettings::SetValue(Options, NamePar, Val);
}
void PApp_Options::SetGIniVal(const QString &NamePar, const QString &Val) {
  AppSettings::SetValue(OptionsG, NamePar, Val);
}

bool PApp_Options::SaveOptions() {
  if (TextFiles::SaveLines(OptionsFile, Options))
    return true;
  logt(QStringLiteral("Не удалось сохранить ini файл модуля: ") + OptionsFile);
  return false;
}

bool PApp_Options::SaveGOptions() {
  if (TextFiles::SaveLines(OptionsGFile, OptionsG))
    return true;
  logt(QStringLiteral("Не удалось сохранить ini файл системы: ") + OptionsGFile);
  return false;
}

QString PApp_Options::FormPosKey(QWidget *Form, const QString &Suffix,
                                 const QString &Ending) const {
  return QString::fromLatin1(Form->metaObject()->className()) + Suffix + QStringLiteral("_U_") +
         QString::number(User_ID) + Ending;
}

// Left and Top are the window's outer position, Width and Height the size of its contents, so
// that a restored window lands exactly where and as large as it was saved.
void PApp_Options::SaveFormPos(QWidget *Form, const QString &Suffix) {
  if (!Form)
    return;
  SetIniVal(FormPosKey(Form, Suffix, QStringLiteral("_Left")), QString::number(Form->x()));
  SetIniVal(FormPosKey(Form, Suffix, QStringLiteral("_Top")), QString::number(Form->y()));
  SetIniVal(FormPosKey(Form, Suffix, QStringLiteral("_Width")), QString::number(Form->width()));
  SetIniVal(FormPosKey(Form, Suffix, QStringLiteral("_Height")), QString::number(Form->height()));
}

// A value that is not a whole number counts as absent.
void PApp_Options::RestoreFormPos(QWidget *Form, const QString &Suffix) {
  if (!Form)
    return;
  auto value = [&](const char *ending) -> std::optional<int> {
    const auto text = GetIniPar(FormPosKey(Form, Suffix, QLatin1String(ending)));
    return text ? positionValue(*text) : std::nullopt;
  };
  const QPoint centre = CentredPos(Form, nullptr);
  const auto left = value("_Left");
  const auto top = value("_Top");
  const int x = left ? *left : centre.x();
  const int y = top ? *top : centre.y();
  Form->move(x, y);
  const auto width = value("_Width");
  const auto height = value("_Height");
  if (width || height)
    Form->resize(width ? *width : Form->width(), height ? *height : Form->height());
}

bool PApp_Options::FormExist(const void *APointer) const {
  if (!APointer)
    return false;
  const auto windows = QApplication::topLevelWidgets();
  for (QWidget *w : windows)
    if (static_cast<const void *>(w) == APointer)
      return true;
  return false;
}

void PApp_Options::WaitWin_Start(QWidget *aParForm, bool aShow) {
  if (!Wait_win_Form)
    Wait_win_Form = new TWaitWin();
  Wait_win_Form->Start(aParForm, aShow);
}

void PApp_Options::WaitWin_Start(QWidget *aParForm) {
  WaitWin_Start(aParForm, Wait_win);
}

void PApp_Options::WaitWin_Start(QWidget *aParForm, const QString &aMsg) {
  WaitWin_Start(aParForm);
  WaitWin_SetMessage(aMsg);
}

void PApp_Options::WaitWin_SetMessage(const QString &aMsg) {
  if (Wait_win_Form)
    Wait_win_Form->SetMessage(aMsg);
}

void PApp_Options::WaitWin_SetColor(const QColor &aColor) {
  if (Wait_win_Form)
    Wait_win_Form->SetMessageColor(aColor);
}

void PApp_Options::WaitWin_SetMessage(const QString &aMsg, const QColor &aColor) {
  WaitWin_SetMessage(aMsg);
  WaitWin_SetColor(aColor);
}

void PApp_Options::WaitWin_Stop() {
  if (!Wait_win_Form)
    return;
  Wait_win_Form->Stop();
  delete Wait_win_Form.data();
  Wait_win_Form = nullptr;
}

TDate PApp_Options::GetDate(QWidget *aParentForm) {
  return TCDate::Get_Date(aParentForm);
}

TDate PApp_Options::GetDate(QWidget *aParentForm, TDate aDefDate) {
  return TCDate::Get_Date(aParentForm, aDefDate);
}

TOperationResult PApp_Options::GetText(QWidget *ParentForm, const QString &FCaption,
                                       const QString &LCaption, const QString &DVal, int FWidth,
                                       QString &Value) {
  return Dlg_GetText(ParentForm, FCaption, LCaption, DVal, FWidth, Value);
}

int PApp_Options::GetInteger(QWidget *ParentForm, const QString &FCaption, const QString &LCaption,
                             int DVal, int FWidth) {
  TEditText dialog(ParentForm);
  return dialog.GetInteger(ParentForm, FCaption, LCaption, DVal, FWidth);
}
