#pragma once
// The one place every message box and modal prompt passes through.
//
// The message box and the dialog classes describe what they are about to ask in a
// TPromptRequest, made by one of the builders below, and call Prompts::Ask. When an answerer is
// installed (the tests install a scripted one) it answers instead of a person and nothing is
// shown; otherwise the shower registered by the window layer for the request's kind shows the
// real modal window. Code below the window layer (conversions that warn, for instance) can
// therefore ask without knowing about windows.

#include <QList>
#include <QString>
#include <QStringView>
#include <functional>

// Kind of a message box.
enum TmsgType : quint8 { mInfo, mError, mQuestion, mAttention, mBlock };
// Buttons of a message box and its answer.
enum TbtnType : quint8 {
  bOk,
  bYes,
  bContinue,
  bRefresh,
  bRetry,
  bNo,
  bBack,
  bCancel,
  bClose,
  bNil
};

// What a prompt asks for; each kind has its own shower.
enum class TPromptKind : quint8 {
  Message,  // the message box: a kind of message, a header, a text and buttons
  Text,     // the value entry dialog, by input type
  Password, //   (the same dialog with a hidden entry)
  Integer,
  Number,
  File,
  Date,  // the date dialog
  Window // a modal window of its own, which an answer can only close with OK or Cancel
};

struct TPromptRequest {
  TPromptKind Kind = TPromptKind::Message;
  QString Caption;
  QString Text;       // the message or the prompt's label
  int MsgType = 0;    // TmsgType ordinal, for Message
  QList<int> Buttons; // TbtnType ordinals offered, for Message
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
// The message box's caption, and the header line of its error kind.
inline constexpr QStringView MessageCaption = u"Тесвар";
inline constexpr QStringView ErrorHeader = u"ОШИБКА:";

// The kind's name for logs and test reports ("message", "number", ...).
QString KindName(TPromptKind kind);

// ---- builders ----

// A message box of the given kind with the message box's caption.
TPromptRequest MessageRequest(TmsgType type, const QList<TbtnType> &buttons, const QString &text,
                              const QString &header = QString());
// A value entry or the date dialog (kind Text, Password, Integer, Number, File or Date): the
// window's caption, the label of the box and what the box holds when it opens.
TPromptRequest InputRequest(TPromptKind kind, const QString &caption, const QString &label,
                            const QString &preset);
// A modal window of its own: its caption and a text that tells it apart (a page's title).
TPromptRequest WindowRequest(const QString &caption, const QString &text);

// Tests: answers every prompt in place of a person. An empty handler removes it.
void SetAnswerer(TPromptHandler answerer);
bool HasAnswerer();
// Window layer: shows the real modal window for a request.
void SetShower(TPromptHandler shower);
// Window layer: shows the real modal window for requests of one kind, so that each dialog class
// registers its own kinds without replacing the others'. An empty handler removes it.
void SetShower(TPromptKind kind, TPromptHandler shower);
// Answerer first, then the shower of the request's kind, then the general shower. With none,
// the prompt cannot be shown: the request is written to standard error and the answer is
// "not accepted", the first offered button.
TPromptAnswer Ask(const TPromptRequest &request);
} // namespace Prompts
