#include "UInstallSettings.h"

#include "SettingsFile.h"
#include "TextFormat.h"
#include "UCiphers.h"
#include "UPrivilegedUsers.h"

#include <QUrl>

namespace {
// The answer cap. The largest answer the module asks for is one page of the replication: at
// most 100 records of a table (the norms texts 10), each the enciphered JSON of one record sent
// as Base64. Even at 1 MB per record, far beyond the largest record the tables hold, a page
// stays below 140 MB with the Base64 and JSON overhead, so 256 MB fails no real answer and
// still stops a runaway one long before memory does. 4096 MB is the most one may set.
constexpr int kMaxAnswerMBLimit = 4096;
// The component file cap. The largest components (the database server's and the client's
// installers) are some hundreds of MB; 1024 MB leaves room for them and still keeps an update
// server from filling the disk. 16384 MB is the most one may set.
constexpr int kMaxUpdateFileMBLimit = 16384;

void readWebApi(const TSettingsFile &f, TWebApiSettings &w,
                const std::function<void(const QString &)> &log) {
  using namespace InstallSettings;
  QString base = f.Value(KeyWebApiURL).trimmed();
  const QUrl url(base);
  if (base.isEmpty()) {
    w.URLError = QStringLiteral("Settings :: не задан адрес веб-сервиса (") + KeyWebApiURL +
                 QLatin1Char(')');
  } else if (!url.isValid() || url.scheme() != QLatin1String("https") || url.host().isEmpty()) {
    w.URLError = QStringLiteral("Settings :: адрес веб-сервиса должен начинаться с https://");
  } else {
    if (!base.endsWith(QLatin1Char('/')))
      base += QLatin1Char('/');
    if (!base.endsWith(WebApiPath))
      base += WebApiPath;
    w.BaseURL = base;
  }

  w.TimeoutSeconds = DefaultTimeoutSeconds;
  const QString timeout = f.Value(KeyWebApiTimeout);
  if (!timeout.isEmpty()) {
    bool ok = false;
    const int seconds = TextFormat::toInt(timeout, &ok);
    if (ok && seconds > 0 && seconds <= 3600)
      w.TimeoutSeconds = seconds;
    else if (log)
      log(QStringLiteral("Неверное время ожидания ответа сервера: ") + timeout);
  }

  w.CAFile = f.Value(KeyWebApiCAFile).trimmed();

  bool ok = false;
  const int operatorId = TextFormat::toInt(f.Value(KeyForumOperator), &ok);
  w.ForumOperatorID = ok ? operatorId : -1;

  w.MaxAnswerBytes = qint64(DefaultMaxAnswerMB) * 1024 * 1024;
  if (const auto cap = f.Find(KeyWebApiMaxAnswerMB)) {
    if (const auto mb = TextFormat::digitsInRange(*cap, 1, kMaxAnswerMBLimit))
      w.MaxAnswerBytes = qint64(*mb) * 1024 * 1024;
    else if (log)
      log(QStringLiteral("Неверный предел размера ответа сервера: ") + *cap);
  }
}

void readFTPStore(const TSettingsFile &f, TFTPStoreSettings &ftp,
                  const std::function<void(const QString &)> &log) {
  using namespace InstallSettings;
  const QString account = UnscrambleTextSafe(kScrambleSettingsVariant, f.Value(KeyFTPAccount));
  ftp.Login = account.isEmpty() ? DefaultFTPAccount : account;
  ftp.Password = ftp.Login;
  const QString host = f.Value(KeyFTPHost);
  ftp.Host = host.isEmpty() ? DefaultFTPHost : host;
  ftp.Port = DefaultFTPPort;
  if (const auto port = f.Find(KeyFTPPort)) {
    if (const auto v = TextFormat::digitsInRange(*port, 1, 65535))
      ftp.Port = static_cast<quint16>(*v);
    else if (log)
      log(QStringLiteral(" Неверный порт FTP сервера: ") + *port);
  }
}
void readUpdate(const TSettingsFile &f, const TWebApiSettings &web, TUpdateSettings &u,
                const std::function<void(const QString &)> &log) {
  using namespace InstallSettings;
  u.CAFile = web.CAFile;
  // The update web address is the web API's server unless the file names another.
  QString base = f.Value(KeyUpdateURL).trimmed();
  if (base.isEmpty() && !web.BaseURL.isEmpty())
    base = QUrl(web.BaseURL)
               .adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment |
                         QUrl::RemoveUserInfo)
               .toString();
  const QUrl url(base);
  if (base.isEmpty()) {
    u.URLError =
        QStringLiteral("не задан адрес сервера обновлений (") + KeyUpdateURL + QLatin1Char(')');
  } else if (!url.isValid() || url.scheme() != QLatin1String("https") || url.host().isEmpty()) {
    u.URLError = QStringLiteral("адрес сервера обновлений должен начинаться с https://");
  } else {
    while (base.endsWith(QLatin1Char('/')))
      base.chop(1);
    if (!base.endsWith(UpdatePath))
      base += UpdatePath;
    u.BaseURL = base;
  }

  const QString host = f.Value(KeyUpdateFTPHost).trimmed();
  u.FTPHost = host.isEmpty() ? url.host() : host;
  u.FTPPort = DefaultUpdateFTPPort;
  if (const auto port = f.Find(KeyUpdateFTPPort)) {
    if (const auto v = TextFormat::digitsInRange(*port, 1, 65535))
      u.FTPPort = static_cast<quint16>(*v);
    else if (log)
      log(QStringLiteral("Неверный порт FTP сервера обновлений: ") + *port);
  }
  const QString user = UnscrambleTextSafe(kScrambleSettingsVariant, f.Value(KeyUpdateFTPUser));
  u.FTPUser = user.isEmpty() ? DefaultUpdateFTPUser : user;
  u.FTPPassword = user.isEmpty()
                      ? QString()
                      : UnscrambleTextSafe(kScrambleSettingsVariant, f.Value(KeyUpdateFTPPassw));

  u.MaxFileBytes = qint64(DefaultUpdateMaxFileMB) * 1024 * 1024;
  if (const auto cap = f.Find(KeyUpdateMaxFileMB)) {
    if (const auto mb = TextFormat::digitsInRange(*cap, 1, kMaxUpdateFileMBLimit))
      u.MaxFileBytes = qint64(*mb) * 1024 * 1024;
    else if (log)
      log(QStringLiteral("Неверный предел размера файла обновления: ") + *cap);
  }
}

// An hour per operation and a million workbooks per process are far beyond any real need; a
// larger value is a typing error.
constexpr int kMaxOfficeTimeoutSeconds = 3600;
constexpr int kMaxOfficeRestartJobs = 1000000;

void readOffice(const TSettingsFile &f, TOfficeSettings &o,
                const std::function<void(const QString &)> &log) {
  using namespace InstallSettings;
  const QString program = f.Value(KeyOfficeProgram).trimmed();
  if (!program.isEmpty())
    o.Program = program;
  if (const auto v = f.Find(KeyOfficeTimeout)) {
    if (const auto seconds = TextFormat::digitsInRange(*v, 1, kMaxOfficeTimeoutSeconds))
      o.TimeoutSeconds = *seconds;
    else if (log)
      log(QStringLiteral("Неверное время ожидания офисного пакета: ") + *v);
  }
  if (const auto v = f.Find(KeyOfficeRestartJobs)) {
    if (const auto jobs = TextFormat::digitsInRange(*v, 1, kMaxOfficeRestartJobs))
      o.RestartJobs = *jobs;
    else if (log)
      log(QStringLiteral("Неверное число документов до перезапуска офисного пакета: ") + *v);
  }
}
} // namespace

TInstallSettings ReadInstallSettings(const TSettingsFile &System,
                                     const std::function<void(const QString &)> &Log) {
  using namespace InstallSettings;
  auto scrambled = [&System](const QString &key) {
    return UnscrambleTextSafe(kScrambleSettingsVariant, System.Value(key));
  };
  TInstallSettings s;
  // The application key keys the identity file and the request header.
  s.AppKey = scrambled(KeyRC4);

  readFTPStore(System, s.FTPStore, Log);

  TLocDB &db = s.LocDB_Root;
  db.IP = System.Value(QStringLiteral("Loc_Serv_IP  "));
  db.PORT = System.Value(QStringLiteral("Loc_Serv_Port"));
  db.ODBC_Ver = System.Value(QStringLiteral("ODBC_Ver"));
  db.USER_NAME = scrambled(QStringLiteral("Loc_DB_User"));
  db.USER_PASSW = scrambled(QStringLiteral("Loc_DB_Passw"));
  db.PROXY_SERVER = System.Value(QStringLiteral("ProxyServer"));
  db.PROXY_PORT = System.Value(QStringLiteral("ProxyPort"));
  db.PROXY_USER = scrambled(QStringLiteral("ProxyUser"));
  db.PROXY_PASSW = scrambled(QStringLiteral("ProxyPassw"));
  db.USE_PROXY = System.Value(QStringLiteral("Use_Proxy")) == QLatin1String("True");

  readWebApi(System, s.WebApi, Log);
  readUpdate(System, s.WebApi, s.Update, Log);
  readOffice(System, s.Office, Log);

  // An installation without the key keeps the built-in list; a key that is there is the whole
  // list, also when it names nobody.
  const auto ids = System.Find(PrivilegedUsersKey);
  s.PrivilegedUsers = ids ? ParsePrivilegedUserIds(*ids) : DefaultPrivilegedUserIds();
  return s;
}
