#pragma once
// Fetching files from the servers of the system: HTTPS over Qt's network access and FTP over
// libcurl. A transfer always writes into a temporary file beside its target; only a complete
// transfer (HTTP status 200, FTP success) that the caller's check accepts replaces the target.
// On any failure the target is left as it was and the temporary file is removed. The rename
// that puts the file in place replaces the name in the target's folder (the folder as it was
// when the transfer began), never writing through a link; a target that is a link is refused.
//
// TFtpSession is the one FTP transport of the system: one connection per session (the session
// logs in once and every operation reuses that connection), passive mode, binary transfers,
// IPv4, no proxy. Operations other than fetching are added to it as the system needs them.

#include <QSslConfiguration>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>

// The TLS settings of every HTTPS connection the system opens: the peer's certificate is always
// verified, against the system's CA list and, when ExtraCAFile names a PEM file, its
// certificates too (the installation's own CA). *CARead is false when that file gave no
// certificate; the system's list is used alone then.
QSslConfiguration VerifyingTlsConfiguration(const QString &ExtraCAFile, bool *CARead = nullptr);

namespace FileTransfer {

// Bytes expected (-1 while unknown) and bytes received so far. Called on the thread that
// started the transfer, which may let pending events run from it.
using TProgress = std::function<void(qint64 Total, qint64 Done)>;
// Looks at the complete temporary file before it replaces the target (a checksum, a size).
// False, with the reason in Why, keeps the old target.
using TCheck = std::function<bool(const QString &TempFile, QString &Why)>;

struct THttpSettings {
  // Trusted in addition to the system's CA list (see VerifyingTlsConfiguration).
  QString CAFile;
  // Longest wait for the connection, and for the next bytes of the answer.
  int ConnectTimeoutMs = 60000;
  int ResponseTimeoutMs = 60000;
  // The largest file accepted, in bytes (0: any size). A length declared over it fails the
  // transfer at once; without a declared length, the transfer ends as soon as more arrives.
  qint64 MaxBytes = 0;
};

// GET Url into Target. Redirects are followed as long as they do not leave HTTPS. True when the
// answer was 200, was received whole (no transport error, and as many bytes as a declared
// length says), passed Check (when given) and replaced Target; otherwise false with the reason
// in *Error and Target untouched. A Target that is a symbolic link is refused.
bool HttpDownload(const QUrl &Url, const QString &Target, const THttpSettings &Settings,
                  const TProgress &Progress, const TCheck &Check, QString *Error);

} // namespace FileTransfer

struct TFtpAccount {
  QString Host;
  quint16 Port = 21;
  QString User;
  QString Password;
};

class TFtpSession {
public:
  explicit TFtpSession(const TFtpAccount &Account);
  // Closes the connection (QUIT) when one is open.
  ~TFtpSession();
  TFtpSession(const TFtpSession &) = delete;
  TFtpSession &operator=(const TFtpSession &) = delete;

  // Opens the connection and logs in; done by the first operation when not called. False (why
  // in *Error) when the server cannot be reached or refuses the account.
  bool Connect(QString *Error);
  void Disconnect();
  bool Connected() const { return m_connected; }

  // The size of a remote file in bytes; -1 (why in *Error) when it cannot be had.
  qint64 Size(const QString &RemotePath, QString *Error);
  // Fetches RemotePath (relative to the account's home folder, "/" separated) into Target,
  // overwriting it, never resuming. The same outcome rules as HttpDownload, the same size
  // limit (SetMaxFileBytes).
  bool Get(const QString &RemotePath, const QString &Target,
           const FileTransfer::TProgress &Progress, const FileTransfer::TCheck &Check,
           QString *Error);

  // The largest file Get accepts, in bytes (0, the default: any size). A size the server
  // reports over it fails at once; a transfer that passes it ends there.
  void SetMaxFileBytes(qint64 Bytes) { m_maxBytes = Bytes; }
  qint64 MaxFileBytes() const { return m_maxBytes; }

  const TFtpAccount &Account() const { return m_account; }

private:
  struct Impl;
  QString urlOf(const QString &RemotePath) const;
  bool prepare(QString *Error);

  TFtpAccount m_account;
  std::unique_ptr<Impl> m_impl;
  bool m_connected = false;
  qint64 m_maxBytes = 0;
};
