/*
 * Keeps the one owned window implementation and supplies neutral answers for implementations that
 * do not override the reading and placing of windows.
 */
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
  // Destroys the earlier implementation, so pointers taken from AppWindows() before must not be
  // used afterwards.
  registered() = std::move(Windows);
}

QString IAppWindows::FormClassName(const QWidget *) {
  return {};
}
std::optional<QRect> IAppWindows::FormGeometry(const QWidget *) {
  return std::nullopt;
}
void IAppWindows::PlaceForm(QWidget *, std::optional<int>, std::optional<int>, std::optional<int>,
                            std::optional<int>) {}
bool IAppWindows::IsTopLevelWindow(const void *) {
  return false;
}
