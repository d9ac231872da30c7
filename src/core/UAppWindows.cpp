#include "UAppWindows.h"

namespace {
std::unique_ptr<IAppWindows> &registered() {
  static std::unique_ptr<IAppWindows> windows;
  return windows;
}
} // namespace

IAppWindows *AppWindows() {
  return registered().get();
}

void SetAppWindows(std::unique_ptr<IAppWindows> Windows) {
  registered() = std::move(Windows);
}
