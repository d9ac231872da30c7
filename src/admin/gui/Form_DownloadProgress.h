#pragma once
// TDownloadProgress: the small borderless window that shows what is being fetched and a
// progress bar, and fetches component files from the update servers: over HTTPS from the update
// web address and over FTP from the update FTP server. Table reloads drive its bar through
// IDownloadProgress (the program body registers how the window is made).
//
// A download writes into a temporary file beside its target; the target is replaced only by a
// complete transfer (HTTP status 200, FTP success) within the installation's size limit
// (Update_Max_File_MB) that the caller's check, when given, accepts. On failure the old file
// stays and LastError says why.

#include "FileTransfer.h"
#include "UDownloadProgress.h"
#include "UInstallSettings.h"

#include <QPointer>
#include <QWidget>

#include <memory>

class QLabel;
class QProgressBar;

class TDownloadProgress : public QWidget, public IDownloadProgress {
  Q_OBJECT
public:
  // Update: where component files come from (the installation's settings).
  explicit TDownloadProgress(const TUpdateSettings &Update, QWidget *parent = nullptr);
  ~TDownloadProgress() override;

  static constexpr int FormWidth = 398;
  static constexpr int FormHeight = 330;

  // IDownloadProgress
  void Init(const QString &ObjType, const QString &ObjName, QWidget *ParForm) override;
  void SetMaximum(int Maximum) override;
  void SetPosition(int Position) override;
  void Close() override;

  // What is fetched, without a file name / with one; both let pending messages run.
  void ShowStatus(const QString &aTXT);
  void ShowDownload(const QString &aTXT, const QString &aFileName);

  // url: the file's path under the update web address (appended to it directly).
  bool HttpDownload(const QString &url, const QString &path,
                    const FileTransfer::TCheck &Check = {}) override;
  // url: the file's path on the update FTP server. The hourglass shows meanwhile.
  bool FtpDownload(const QString &url, const QString &path,
                   const FileTransfer::TCheck &Check = {}) override;
  // Why the last download failed.
  QString LastError() const override { return FLastError; }

  QLabel *lblObjType = nullptr;
  QLabel *lblObjName = nullptr;
  QProgressBar *ProgressBar = nullptr;
  QPointer<QWidget> ParentForm;

private:
  // Bar follows the bytes; large files count in kilobytes so the bar's range holds them.
  void showProgress(qint64 Total, qint64 Done);

  TUpdateSettings FUpdate;
  // The FTP client of the download in progress.
  std::unique_ptr<TFtpSession> IdFTP1;
  QString FLastError;
};

// The maker the program body registers (SetDownloadProgressMaker).
TDownloadProgressMaker DownloadProgressMaker(const TInstallSettings &Install);
