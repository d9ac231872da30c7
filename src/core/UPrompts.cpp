/*
 * Builds prompt requests and passes each through Ask to a single handler, whose answer goes back
 * to the caller unchanged. The handlers live in process-wide slots that Ask reads on every call,
 * so a handler set or removed counts from the next prompt on.
 */
#include "UPrompts.h"

#include <QHash>

#include <cstdio>

namespace {
// Built on first use, so a handler can be set even while other files' static objects are still
// being initialised.
TPromptHandler &answerer() {
  static TPromptHandler h;
  return h;
}
TPromptHandler &shower() {
  static TPromptHandler h;
  return h;
}
// By the kind's ordinal.
QHash<int, TPromptHandler> &kindShowers() {
  static QHash<int, TPromptHandler> h;
  return h;
}
} // namespace

namespace Prompts {
QString KindName(TPromptKind kind) {
  switch (kind) {
  case TPromptKind::Message:
    return QStringLiteral("message");
  case TPromptKind::Text:
    return QStringLiteral("text");
  case TPromptKind::Password:
    return QStringLiteral("password");
  case TPromptKind::Integer:
    return QStringLiteral("integer");
  case TPromptKind::Number:
    return QStringLiteral("number");
  case TPromptKind::File:
    return QStringLiteral("file");
  case TPromptKind::Date:
    return QStringLiteral("date");
  case TPromptKind::Window:
    return QStringLiteral("window");
  }
  // Reached only by a value outside the enumeration, which is named by its number.
  return QString::number(int(kind));
}

TPromptRequest MessageRequest(TmsgType type, const QList<TbtnType> &buttons, const QString &text,
                              const QString &header) {
  TPromptRequest r;
  r.Kind = TPromptKind::Message;
  r.Caption = MessageCaption.toString();
  r.Text = text;
  r.Header = header;
  r.MsgType = type;
  // The order is kept because Ask falls back on the first button.
  for (const TbtnType b : buttons)
    r.Buttons.append(b);
  return r;
}

TPromptRequest InputRequest(TPromptKind kind, const QString &caption, const QString &label,
                            const QString &preset) {
  TPromptRequest r;
  r.Kind = kind;
  r.Caption = caption;
  r.Text = label;
  r.Preset = preset;
  return r;
}

TPromptRequest WindowRequest(const QString &caption, const QString &text) {
  TPromptRequest r;
  r.Kind = TPromptKind::Window;
  r.Caption = caption;
  r.Text = text;
  return r;
}

void SetAnswerer(TPromptHandler a) {
  answerer() = std::move(a);
}
bool HasAnswerer() {
  return static_cast<bool>(answerer());
}
void SetShower(TPromptHandler s) {
  shower() = std::move(s);
}
void SetShower(TPromptKind kind, TPromptHandler s) {
  // Inserting replaces the kind's earlier handler; an empty one is removed, so Ask goes on to the
  // general shower.
  if (s)
    kindShowers().insert(int(kind), std::move(s));
  else
    kindShowers().remove(int(kind));
}

TPromptAnswer Ask(const TPromptRequest &request) {
  if (answerer())
    return answerer()(request);
  // A copy: a shower may register or remove showers while its window is open.
  if (const TPromptHandler forKind = kindShowers().value(int(request.Kind)))
    return forKind(request);
  if (shower())
    return shower()(request);
  std::fprintf(stderr, "prompt not shown (%s): %s\n", qUtf8Printable(KindName(request.Kind)),
               qUtf8Printable(request.Text));
  // Buttons {bYes, bNo} give Button 1, the ordinal of bYes; a request without buttons, such as one
  // from InputRequest, keeps -1.
  TPromptAnswer a;
  if (!request.Buttons.isEmpty())
    a.Button = request.Buttons.first();
  return a;
}
} // namespace Prompts
