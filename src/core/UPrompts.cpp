#include "UPrompts.h"

#include <QHash>

#include <cstdio>

namespace {
TPromptHandler &answerer() {
  static TPromptHandler h;
  return h;
}
TPromptHandler &shower() {
  static TPromptHandler h;
  return h;
}
QHash<QString, TPromptHandler> &kindShowers() {
  static QHash<QString, TPromptHandler> h;
  return h;
}
} // namespace

namespace Prompts {
void SetAnswerer(TPromptHandler a) {
  answerer() = std::move(a);
}
bool HasAnswerer() {
  return static_cast<bool>(answerer());
}
void SetShower(TPromptHandler s) {
  shower() = std::move(s);
}
void SetShower(const QString &kind, TPromptHandler s) {
  if (s)
    kindShowers().insert(kind, std::move(s));
  else
    kindShowers().remove(kind);
}

TPromptAnswer Ask(const TPromptRequest &request) {
  if (answerer())
    return answerer()(request);
  // A copy: a shower may register or remove showers while its window is open.
  if (const TPromptHandler forKind = kindShowers().value(request.Kind))
    return forKind(request);
  if (shower())
    return shower()(request);
  std::fprintf(stderr, "prompt not shown (%s): %s\n", qUtf8Printable(request.Kind),
               qUtf8Printable(request.Text));
  TPromptAnswer a;
  if (!request.Buttons.isEmpty())
    a.Button = request.Buttons.first();
  return a;
}
} // namespace Prompts
