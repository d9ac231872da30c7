#include "FileTransfer.h"

#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslCertificate>
#include <QTemporaryFile>
#include <QTimer>

#include <curl/curl.h>

#include <cstdio>
#include <mutex>

QSslConfiguration VerifyingTlsConfiguration(const QString &ExtraCAFile, bool *CARead) {
  QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
  conf.setPeerVerifyMode(QSslSocket::VerifyPeer);
  bool read = true;
  if (!ExtraCAFile.isEmpty()) {
    const QList<QSslCertificate> extra = QSslCertificate::fromPath(ExtraCAFile, QSsl::Pem);
    if (extra.isEmpty()) {
      read = false;
    } else {
      // Naming the CA list ends the on-demand loading of the system's list: it is named too.
      QList<QSslCertificate> cas = conf.caCertificates();
      for (const QSslCertificate &c : QSslConfiguration::systemCaCertificates())
        if (!cas.contains(c))
          cas.append(c);
      cas += extra;
      conf.setCaCertificates(cas);
    }
  }
  if (CARead)
    *CARead = read;
  return conf;
}

namespace {

void setError(QString *Error, const QString &text) {
  if (Error)
    *Error = text;
}

// The temporary file a transfer writes into, beside its target so that the final rename stays
// on one file system and replaces the target in one step. Removed unless committed.
class TTempTarget {
public:
  bool Open(const QString &Target, QString *Error) {
    m_target = QFileInfo(Target).absoluteFilePath();
    const QFileInfo info(m_target);
    if (!QDir().mkpath(info.absolutePath())) {
      setError(Error, QStringLiteral("не удалось создать папку ") + info.absolutePath());
      return false;
    }
    m_file.setFileTemplate(info.absolutePath() + QLatin1Char('/') + info.fileName() +
                           QStringLiteral(".XXXXXX.part"));
    if (!m_file.open()) {
      setError(Error, QStringLiteral("не удалось создать временный файл рядом с ") + m_target +
                          QStringLiteral(": ") + m_file.errorString());
      return false;
    }
    return true;
  }
  bool Write(const char *data, qint64 size) { return m_file.write(data, size) == size; }
  QString TempName() const { return m_file.fileName(); }

  // Closes the file, lets Check look at it and only then puts it in the target's place.
  bool Commit(const FileTransfer::TCheck &Check, QString *Error) {
    if (!m_file.flush()) {
      setError(Error, QStringLiteral("ошибка записи файла: ") + m_file.errorString());
      return false;
    }
    m_file.close();
    if (Check) {
      QString why;
      if (!Check(m_file.fileName(), why)) {
        setError(Error,
                 why.isEmpty() ? QStringLiteral("загруженный файл не прошел проверку") : why);
        return false;
      }
    }
    // A new file gets the usual mode; a replaced one keeps its own.
    const QFileInfo old(m_target);
    m_file.setPermissions(old.exists() ? old.permissions()
                                       : QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                             QFileDevice::ReadGroup | QFileDevice::ReadOther);
    if (std::rename(QFile::encodeName(m_file.fileName()).constData(),
                    QFile::encodeName(m_target).constData()) != 0) {
      setError(Error, QStringLiteral("не удалось заменить файл ") + m_target);
      return false;
    }
    m_file.setAutoRemove(false);
    return true;
  }

private:
  QString m_target;
  QTemporaryFile m_file;
};

} // namespace

namespace FileTransfer {

bool HttpDownload(const QUrl &Url, const QString &Target, const THttpSettings &Settings,
                  const TProgress &Progress, const TCheck &Check, QString *Error) {
  if (Url.scheme() != QLatin1String("https") || Url.host().isEmpty()) {
    setError(Error, QStringLiteral("адрес загрузки должен начинаться с https://"));
    return false;
  }
  TTempTarget temp;
  if (!temp.Open(Target, Error))
    return false;

  QNetworkAccessManager manager;
  QNetworkRequest request(Url);
  bool caRead = true;
  request.setSslConfiguration(VerifyingTlsConfiguration(Settings.CAFile, &caRead));
  // Redirects are followed, but never from HTTPS to plain HTTP.
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                       QNetworkRequest::NoLessSafeRedirectPolicy);
  request.setMaximumRedirectsAllowed(5);
  // No bytes for this long, while connecting or while receiving, ends the transfer.
  request.setTransferTimeout(std::max(Settings.ConnectTimeoutMs, Settings.ResponseTimeoutMs));

  QNetworkReply *reply = manager.get(request);
  bool writeFailed = false;
  QEventLoop loop;
  QObject::connect(reply, &QNetworkReply::readyRead, &loop, [&] {
    const QByteArray chunk = reply->readAll();
    if (!writeFailed && !temp.Write(chunk.constData(), chunk.size())) {
      writeFailed = true;
      reply->abort();
    }
  });
  QObject::connect(reply, &QNetworkReply::downloadProgress, &loop,
                   [&](qint64 received, qint64 total) {
                     if (Progress)
                       Progress(total, received);
                   });
  QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
  if (!reply->isFinished())
    loop.exec();

  const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  const QByteArray rest = reply->readAll();
  bool ok = false;
  if (writeFailed || !temp.Write(rest.constData(), rest.size())) {
    setError(Error, QStringLiteral("ошибка записи временного файла ") + temp.TempName());
  } else if (!reply->isFinished()) {
    // The loop was ended from outside (the application is quitting).
    reply->abort();
    setError(Error, QStringLiteral("загрузка прервана"));
  } else if (reply->error() != QNetworkReply::NoError && status == 0) {
    QString why = reply->errorString();
    if (!caRead)
      why +=
          QStringLiteral(" (не прочитан файл сертификатов ") + Settings.CAFile + QLatin1Char(')');
    setError(Error, why);
  } else if (status != 200) {
    setError(Error, QStringLiteral("сервер ответил кодом HTTP %1").arg(status));
  } else {
    ok = temp.Commit(Check, Error);
  }
  reply->deleteLater();
  return ok;
}

} // namespace FileTransfer

// ---- FTP ----

struct TFtpSession::Impl {
  CURL *curl = nullptr;
  char errorBuffer[CURL_ERROR_SIZE] = {};
  // The operation in progress.
  TTempTarget *temp = nullptr;
  bool writeFailed = false;
  const FileTransfer::TProgress *progress = nullptr;
  qint64 knownSize = -1;

  static size_t write(char *data, size_t size, size_t count, void *self) {
    auto *impl = static_cast<Impl *>(self);
    const size_t bytes = size * count;
    // Without a file being fetched curl only reports what it learnt of a file (a size asked
    // for): nothing to keep.
    if (!impl->temp)
      return bytes;
    if (!impl->temp->Write(data, qint64(bytes))) {
      impl->writeFailed = true;
      return 0; // curl ends the transfer with a write error
    }
    return bytes;
  }
  static int xferInfo(void *self, curl_off_t total, curl_off_t done, curl_off_t, curl_off_t) {
    auto *impl = static_cast<Impl *>(self);
    if (impl->progress && *impl->progress) {
      const qint64 all = total > 0 ? qint64(total) : impl->knownSize;
      (*impl->progress)(all, qint64(done));
    }
    return 0;
  }

  // What failed, for the caller: curl's own detail when there is one.
  QString failure(CURLcode code) const {
    QString text = QString::fromUtf8(curl_easy_strerror(code));
    const QString detail = QString::fromUtf8(errorBuffer).trimmed();
    if (!detail.isEmpty() && detail != text)
      text += QStringLiteral(": ") + detail;
    return text;
  }
};

TFtpSession::TFtpSession(const TFtpAccount &Account)
    : m_account(Account), m_impl(std::make_unique<Impl>()) {}

TFtpSession::~TFtpSession() {
  Disconnect();
}

void TFtpSession::Disconnect() {
  if (m_impl->curl) {
    curl_easy_cleanup(m_impl->curl);
    m_impl->curl = nullptr;
  }
  m_connected = false;
}

QString TFtpSession::urlOf(const QString &RemotePath) const {
  QUrl url;
  url.setScheme(QStringLiteral("ftp"));
  url.setHost(m_account.Host);
  url.setPort(m_account.Port);
  QString path = RemotePath;
  path.replace(QLatin1Char('\\'), QLatin1Char('/'));
  while (path.startsWith(QLatin1Char('/')))
    path.remove(0, 1);
  // Each character that means something in a URL is sent encoded, so a name is only a name.
  url.setPath(QLatin1Char('/') + path, QUrl::DecodedMode);
  return QString::fromLatin1(url.toEncoded());
}

bool TFtpSession::prepare(QString *Error) {
  if (m_impl->curl)
    return true;
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  CURL *c = curl_easy_init();
  if (!c) {
    setError(Error, QStringLiteral("не удалось создать клиент FTP"));
    return false;
  }
  m_impl->curl = c;
  const QByteArray user = m_account.User.toUtf8();
  const QByteArray password = m_account.Password.toUtf8();
  curl_easy_setopt(c, CURLOPT_USERNAME, user.constData());
  curl_easy_setopt(c, CURLOPT_PASSWORD, password.constData());
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, m_impl->errorBuffer);
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_IPRESOLVE, long(CURL_IPRESOLVE_V4));
  // Never through a proxy named by the environment.
  curl_easy_setopt(c, CURLOPT_PROXY, "");
  // Passive mode (curl's default: no PORT address is set), binary transfers.
  curl_easy_setopt(c, CURLOPT_FTP_USE_EPSV, 1L);
  curl_easy_setopt(c, CURLOPT_TRANSFERTEXT, 0L);
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, 60000L);
  // A transfer that moves nothing for a minute has failed.
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, 60L);
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &Impl::write);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, m_impl.get());
  curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, &Impl::xferInfo);
  curl_easy_setopt(c, CURLOPT_XFERINFODATA, m_impl.get());
  return true;
}

bool TFtpSession::Connect(QString *Error) {
  if (m_connected)
    return true;
  if (!prepare(Error))
    return false;
  CURL *c = m_impl->curl;
  // Logging in to the home folder, no transfer: the connection stays for the operations.
  const QByteArray url = urlOf(QString()).toLatin1();
  curl_easy_setopt(c, CURLOPT_URL, url.constData());
  curl_easy_setopt(c, CURLOPT_NOBODY, 1L);
  curl_easy_setopt(c, CURLOPT_NOPROGRESS, 1L);
  m_impl->errorBuffer[0] = 0;
  const CURLcode code = curl_easy_perform(c);
  if (code != CURLE_OK) {
    setError(Error, m_impl->failure(code));
    Disconnect();
    return false;
  }
  m_connected = true;
  return true;
}

qint64 TFtpSession::Size(const QString &RemotePath, QString *Error) {
  if (!Connect(Error))
    return -1;
  CURL *c = m_impl->curl;
  const QByteArray url = urlOf(RemotePath).toLatin1();
  curl_easy_setopt(c, CURLOPT_URL, url.constData());
  curl_easy_setopt(c, CURLOPT_NOBODY, 1L);
  curl_easy_setopt(c, CURLOPT_NOPROGRESS, 1L);
  m_impl->errorBuffer[0] = 0;
  const CURLcode code = curl_easy_perform(c);
  curl_off_t length = -1;
  if (code == CURLE_OK)
    curl_easy_getinfo(c, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
  if (code != CURLE_OK || length < 0) {
    setError(Error, code != CURLE_OK ? m_impl->failure(code)
                                     : QStringLiteral("нет файла на сервере: ") + RemotePath);
    return -1;
  }
  return qint64(length);
}

bool TFtpSession::Get(const QString &RemotePath, const QString &Target,
                      const FileTransfer::TProgress &Progress, const FileTransfer::TCheck &Check,
                      QString *Error) {
  if (!Connect(Error))
    return false;
  TTempTarget temp;
  if (!temp.Open(Target, Error))
    return false;
  CURL *c = m_impl->curl;
  const QByteArray url = urlOf(RemotePath).toLatin1();
  curl_easy_setopt(c, CURLOPT_URL, url.constData());
  curl_easy_setopt(c, CURLOPT_NOBODY, 0L);
  curl_easy_setopt(c, CURLOPT_RESUME_FROM_LARGE, curl_off_t(0));
  curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
  m_impl->temp = &temp;
  m_impl->writeFailed = false;
  m_impl->progress = &Progress;
  m_impl->knownSize = -1;
  m_impl->errorBuffer[0] = 0;
  const CURLcode code = curl_easy_perform(c);
  m_impl->temp = nullptr;
  m_impl->progress = nullptr;
  curl_easy_setopt(c, CURLOPT_NOPROGRESS, 1L);
  if (code != CURLE_OK) {
    setError(Error, m_impl->writeFailed
                        ? QStringLiteral("ошибка записи временного файла ") + temp.TempName()
                        : m_impl->failure(code));
    return false;
  }
  return temp.Commit(Check, Error);
}
