#pragma once
// IDownloadProgress: the download window as the logic that fetches sees it. A table reload and a
// component update show what they fetch and drive the window's bar through this interface; a
// component update also fetches its files through it, over the window's transfer clients. The
// window itself (TDownloadProgress) belongs to the program body, which registers how it is made.
// Without a registered maker the progress goes nowhere, nothing is shown and no file can be
// fetched.

#include "FileTransfer.h"

#include <QString>

#include <functional>
#include <memory>

class QWidget;

class IDownloadProgress {
public:
  virtual ~IDownloadProgress() = default;
  // Shows the window over ParForm (the screen's centre when null) with what is fetched, bar at 0.
  virtual void Init(const QString &ObjType, const QString &ObjName, QWidget *ParForm) = 0;
  virtual void SetMaximum(int Maximum) = 0;
  // Sets the bar and lets pending messages run, so that the window repaints between pages.
  virtual void SetPosition(int Position) = 0;
  // Hides the window (the global one is kept for the next reload).
  virtual void Close() = 0;

  // A component file: url is its path under the update web address (HttpDownload) or on the
  // update FTP server (FtpDownload). The file at path is replaced only by a complete transfer
  // that Check (when given) accepts; false, with the reason in LastError, leaves it as it was.
  // A progress that has no transfer clients (the silent one) fetches nothing.
  virtual bool HttpDownload(const QString &url, const QString &path,
                            const FileTransfer::TCheck &Check);
  virtual bool FtpDownload(const QString &url, const QString &path,
                           const FileTransfer::TCheck &Check);
  // Why the last download failed.
  virtual QString LastError() const;
};

using TDownloadProgressMaker = std::function<std::unique_ptr<IDownloadProgress>()>;
void SetDownloadProgressMaker(TDownloadProgressMaker Maker);
// A new window (a component update makes one per update); a silent one without a maker.
std::unique_ptr<IDownloadProgress> NewDownloadProgress();
// The global window that table reloads reuse: made on first use and kept (DownloadProgress).
IDownloadProgress &DownloadProgress();
// Frees the global window (the program body calls it before its windows go).
void FreeDownloadProgress();
