#include "UPrompts.h"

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
} // namespace

namespace Prompts {
void SetAnswerer(TPromptHandler a) { answerer() = std::move(a); }
bool HasAnswerer() { return static_cast<bool>(answerer()); }
void SetShower(TPromptHandler s) { shower() = std::move(s); }

TPromptAnswer Ask(const TPromptRequest &request) {
  if (answerer())
    return answerer()(request);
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
