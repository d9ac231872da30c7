/*
 * Keeps the registered window maker and one shared progress object. Requests for a new progress go
 * through the maker and fall back to a silent object, so callers get a usable one either way. The
 * shared object is made on demand and dropped when the maker changes or the program frees it.
 */
#include "UDownloadProgress.h"

namespace {
class TSilentProgress final : public IDownloadProgress {
public:
  void Init(const QString &, const QString &, QWidget *) override {}
  void SetMaximum(int) override {}
  void SetPosition(int) override {}
  void Close() override {}
};

TDownloadProgressMaker &maker() {
  static TDownloadProgressMaker m;
  return m;
}
std::unique_ptr<IDownloadProgress> &global() {
  static std::unique_ptr<IDownloadProgress> g;
  return g;
}
} // namespace

bool IDownloadProgress::HttpDownload(const QString &, const QString &,
                                     const FileTransfer::TCheck &) {
  return false;
}

bool IDownloadProgress::FtpDownload(const QString &, const QString &,
                                    const FileTransfer::TCheck &) {
  return false;
}

QString IDownloadProgress::LastError() const {
  return QStringLiteral("загрузка файлов недоступна: окно загрузки не зарегистрировано");
}

void SetDownloadProgressMaker(TDownloadProgressMaker Maker) {
  // A window from the previous maker must not be reused; references obtained earlier from
  // DownloadProgress() end here.
  global().reset();
  maker() = std::move(Maker);
}

std::unique_ptr<IDownloadProgress> NewDownloadProgress() {
  if (maker())
    if (auto p = maker()())
      return p;
  return std::make_unique<TSilentProgress>();
}

IDownloadProgress &DownloadProgress() {
  if (!global())
    global() = NewDownloadProgress();
  return *global();
}

void FreeDownloadProgress() {
  global().reset();
}
