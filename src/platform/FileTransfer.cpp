#include "FileTransfer.h"

#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRandomGenerator>
#include <QSslCertificate>
#include <QTimer>

#include <curl/curl.h>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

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

QString tooLargeText(qint64 MaxBytes) {
  return QStringLiteral("файл больше допустимого размера (%1 байт)").arg(MaxBytes);
}

// The temporary file a transfer writes into, beside its target so that the final rename stays
// on one file system and replaces the target in one step. Removed unless committed.
//
// The target's folder is opened once and every later step (the temporary file, the look at the
// old file, the rename) is made relative to that open folder: a link planted on the way while a
// transfer runs cannot send the file elsewhere. A target that is itself a link is refused: the
// rename would replace the link, but whoever planted it meant the write for its destination.
class TTempTarget {
public:
  TTempTarget() = default;
  TTempTarget(const TTempTarget &) = delete;
  TTempTarget &operator=(const TTempTarget &) = delete;
  ~TTempTarget() {
    m_file.close();
    if (!m_committed && !m_tempName.isEmpty())
      ::unlinkat(m_dir, QFile::encodeName(m_tempName).constData(), 0);
    if (m_dir >= 0)
      ::close(m_dir);
  }

  bool Open(const QString &Target, QString *Error) {
    m_target = QFileInfo(Target).absoluteFilePath();
    const QFileInfo info(m_target);
    m_folder = info.absolutePath();
    m_name = info.fileName();
    if (!QDir().mkpath(m_folder)) {
      setError(Error, QStringLiteral("не удалось создать папку ") + m_folder);
      return false;
    }
    m_dir = ::open(QFile::encodeName(m_folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (m_dir < 0) {
      setError(Error, QStringLiteral("не удалось открыть папку ") + m_folder);
      return false;
    }
    if (!targetIsPlain(Error))
      return false;
    const QString pattern = m_name + QStringLiteral(".%1.part");
    for (int attempt = 0; attempt < 100 && m_tempName.isEmpty(); ++attempt) {
      const QString name = pattern.arg(QRandomGenerator::global()->generate64() & 0xffffffffffffULL,
                                       12, 16, QLatin1Char('0'));
      const int fd = ::openat(m_dir, QFile::encodeName(name).constData(),
                              O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
      if (fd >= 0) {
        m_tempName = name;
        if (!m_file.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
          ::close(fd);
          break;
        }
      } else if (errno != EEXIST) {
        break;
      }
    }
    if (!m_file.isOpen()) {
      setError(Error, QStringLiteral("не удалось создать временный файл рядом с ") + m_target);
      return false;
    }
    return true;
  }
  bool Write(const char *data, qint64 size) { return m_file.write(data, size) == size; }
  QString TempName() const { return m_folder + QLatin1Char('/') + m_tempName; }

  // Closes the file, lets Check look at it and only then puts it in the target's place.
  bool Commit(const FileTransfer::TCheck &Check, QString *Error) {
    if (!m_file.flush()) {
      setError(Error, QStringLiteral("ошибка записи файла: ") + m_file.errorString());
      return false;
    }
    // A new file gets the usual mode; a replaced one keeps its own.
    struct stat old;
    const bool replaces =
        ::fstatat(m_dir, QFile::encodeName(m_name).constData(), &old, AT_SYMLINK_NOFOLLOW) == 0;
    const mode_t mode = replaces ? (old.st_mode & 07777) : 0644;
    if (::fchmod(m_file.handle(), mode) != 0) {
      setError(Error, QStringLiteral("не удалось задать права файла ") + TempName());
      return false;
    }
    m_file.close();
    if (Check) {
      QString why;
      if (!Check(TempName(), why)) {
        setError(Error,
                 why.isEmpty() ? QStringLiteral("загруженный файл не прошел проверку") : why);
        return false;
      }
    }
    if (!targetIsPlain(Error))
      return false;
    if (::renameat(m_dir, QFile::encodeName(m_tempName).constData(), m_dir,
                   QFile::encodeName(m_name).constData()) != 0) {
      setError(Error, QStringLiteral("не удалось заменить файл ") + m_target);
      return false;
    }
    m_committed = true;
    return true;
  }

private:
  // The target is missing or a plain file (not a link, not a folder).
  bool targetIsPlain(QString *Error) const {
    struct stat st;
    if (::fstatat(m_dir, QFile::encodeName(m_name).constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
      return true;
    if (S_ISLNK(st.st_mode)) {
      setError(Error, QStringLiteral("файл ") + m_target + QStringLiteral(" является ссылкой"));
      return false;
    }
    if (!S_ISREG(st.st_mode)) {
      setError(Error,
               QStringLiteral("на месте файла ") + m_target + QStringLiteral(" не обычный файл"));
      return false;
    }
    return true;
  }

  QString m_target, m_folder, m_name, m_tempName;
  int m_dir = -1;
  QFile m_file;
  bool m_committed = false;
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
  // The bytes as they travel, so that the declared length counts what arrives.
  request.setRawHeader(QByteArrayLiteral("Accept-Encoding"), QByteArrayLiteral("identity"));

  QNetworkReply *reply = manager.get(request);
  bool writeFailed = false;
  bool tooLarge = false;
  qint64 received = 0;
  const qint64 limit = Settings.MaxBytes;
  const auto take = [&](const QByteArray &chunk) {
    if (writeFailed || tooLarge || chunk.isEmpty())
      return;
    received += chunk.size();
    if (limit > 0 && received > limit)
      tooLarge = true;
    else if (!temp.Write(chunk.constData(), chunk.size()))
      writeFailed = true;
    if (tooLarge || writeFailed)
      reply->abort();
  };
  QEventLoop loop;
  // A length declared over the limit ends the transfer before its body is read.
  QObject::connect(reply, &QNetworkReply::metaDataChanged, &loop, [&] {
    const QVariant declared = reply->header(QNetworkRequest::ContentLengthHeader);
    if (limit > 0 && declared.isValid() && declared.toLongLong() > limit &&
        reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() == 200 && !tooLarge) {
      tooLarge = true;
      reply->abort();
    }
  });
  QObject::connect(reply, &QNetworkReply::readyRead, &loop, [&] {
    // Once aborted the reply is closed, though bytes it had may still be announced.
    if (reply->isOpen())
      take(reply->readAll());
  });
  QObject::connect(reply, &QNetworkReply::downloadProgress, &loop, [&](qint64 done, qint64 total) {
    if (Progress)
      Progress(total, done);
  });
  QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
  if (!reply->isFinished())
    loop.exec();

  const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  if (reply->isFinished() && reply->isOpen())
    take(reply->readAll());
  const QVariant declared = reply->header(QNetworkRequest::ContentLengthHeader);
  bool ok = false;
  if (tooLarge) {
    setError(Error, tooLargeText(limit));
  } else if (writeFailed) {
    setError(Error, QStringLiteral("ошибка записи временного файла ") + temp.TempName());
  } else if (!reply->isFinished()) {
    // The loop was ended from outside (the application is quitting).
    reply->abort();
    setError(Error, QStringLiteral("загрузка прервана"));
  } else if (status != 0 && status != 200) {
    setError(Error, QStringLiteral("сервер ответил кодом HTTP %1").arg(status));
  } else if (reply->error() != QNetworkReply::NoError) {
    // Whether or not a status came first: a transfer cut short is no file.
    QString why = reply->errorString();
    if (!caRead)
      why +=
          QStringLiteral(" (не прочитан файл сертификатов ") + Settings.CAFile + QLatin1Char(')');
    setError(Error, why);
  } else if (status != 200) {
    setError(Error, QStringLiteral("сервер не прислал код ответа HTTP"));
  } else if (declared.isValid() && declared.toLongLong() != received) {
    setError(Error,
             QStringLiteral("получено %1 байт из %2").arg(received).arg(declared.toLongLong()));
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
  // The largest file Get keeps (0: any) and what the transfer in progress brought so far.
  qint64 maxBytes = 0;
  qint64 received = 0;
  bool tooLarge = false;

  static size_t write(char *data, size_t size, size_t count, void *self) {
    auto *impl = static_cast<Impl *>(self);
    const size_t bytes = size * count;
    // Without a file being fetched curl only reports what it learnt of a file (a size asked
    // for): nothing to keep.
    if (!impl->temp)
      return bytes;
    impl->received += qint64(bytes);
    if (impl->maxBytes > 0 && impl->received > impl->maxBytes) {
      impl->tooLarge = true;
      return 0;
    }
    if (!impl->temp->Write(data, qint64(bytes))) {
      impl->writeFailed = true;
      return 0; // curl ends the transfer with a write error
    }
    return bytes;
  }
  static int xferInfo(void *self, curl_off_t total, curl_off_t done, curl_off_t, curl_off_t) {
    auto *impl = static_cast<Impl *>(self);
    // A size the server declares over the limit ends the transfer before more arrives.
    if (impl->temp && impl->maxBytes > 0 && total > impl->maxBytes) {
      impl->tooLarge = true;
      return 1;
    }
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
  // curl refuses a file whose size the server reports over the limit before it is sent.
  curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(std::max<qint64>(m_maxBytes, 0)));
  m_impl->temp = &temp;
  m_impl->maxBytes = m_maxBytes;
  m_impl->received = 0;
  m_impl->tooLarge = false;
  m_impl->writeFailed = false;
  m_impl->progress = &Progress;
  m_impl->knownSize = -1;
  m_impl->errorBuffer[0] = 0;
  const CURLcode code = curl_easy_perform(c);
  m_impl->temp = nullptr;
  m_impl->progress = nullptr;
  curl_easy_setopt(c, CURLOPT_NOPROGRESS, 1L);
  curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(0));
  if (code != CURLE_OK) {
    setError(Error, m_impl->tooLarge || code == CURLE_FILESIZE_EXCEEDED ? tooLargeText(m_maxBytes)
                    : m_impl->writeFailed
                        ? QStringLiteral("ошибка записи временного файла ") + temp.TempName()
                        : m_impl->failure(code));
    return false;
  }
  return temp.Commit(Check, Error);
}
