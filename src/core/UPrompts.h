#pragma once
// The one place every message box and modal prompt passes through.
//
// The message box and the dialog classes describe what they are about to ask in a
// TPromptRequest and call Prompts::Ask. When an answerer is installed (the tests install a
// scripted one) it answers instead of a person and nothing is shown; otherwise the shower
// registered by the window layer shows the real modal window. Code below the window layer
// (conversions that warn, for instance) can therefore ask without knowing about windows.

#include <QList>
#include <QString>
#include <functional>

struct TPromptRequest {
  QString Kind; // "message", "text", "password", "integer", "number", "file", "date", ...
  QString Caption;
  QString Text;       // the message or the prompt's label
  int MsgType = 0;    // TmsgType ordinal, for Kind "message"
  QList<int> Buttons; // TbtnType ordinals offered, for Kind "message"
  QString Preset;     // preset value of an input prompt
  QString Header;     // the header line above the text (message boxes)
};

struct TPromptAnswer {
  bool Accepted = false; // OK pressed (input prompts)
  int Button = -1;       // TbtnType ordinal pressed (message boxes)
  QString Text;          // entered value (input prompts)
};

using TPromptHandler = std::function<TPromptAnswer(const TPromptRequest &)>;

namespace Prompts {
// Tests: answers every prompt in place of a person. An empty handler removes it.
void SetAnswerer(TPromptHandler answerer);
bool HasAnswerer();
// Window layer: shows the real modal window for a request.
void SetShower(TPromptHandler shower);
// Window layer: shows the real modal window for requests of one kind ("message", "text", ...),
// so that each dialog class registers its own kinds without replacing the others'. An empty
// handler removes it.
void SetShower(const QString &kind, TPromptHandler shower);
// Answerer first, then the shower of the request's kind, then the general shower. With none,
// the prompt cannot be shown: the request is written to standard error and the answer is
// "not accepted", the first offered button.
TPromptAnswer Ask(const TPromptRequest &request);
} // namespace Prompts
