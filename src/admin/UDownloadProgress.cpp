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

void SetDownloadProgressMaker(TDownloadProgressMaker Maker) {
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
