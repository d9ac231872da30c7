#pragma once
// A scripted answerer for every message box and modal prompt of a test.
//
//   PromptScript script;
//   script.expect(TPromptKind::Message, "удалены недопустимые", answerButton(bOk));
//   ... run the code ...
//   QVERIFY2(script.done(), qPrintable(script.report()));
//
// Prompts are matched in order: kind and a fragment of the text. A prompt that was not
// expected, or that comes out of order, is recorded as a failure and answered "cancel".
// The destructor removes the answerer; done() is false while expected prompts remain.

#include "UPrompts.h"

#include <QStringList>

class PromptScript {
public:
  PromptScript();
  ~PromptScript();
  PromptScript(const PromptScript &) = delete;
  PromptScript &operator=(const PromptScript &) = delete;

  PromptScript &expect(TPromptKind kind, const QString &textFragment, TPromptAnswer answer);
  PromptScript &expectButton(const QString &textFragment, int button) {
    TPromptAnswer a;
    a.Button = button;
    a.Accepted = true;
    return expect(TPromptKind::Message, textFragment, a);
  }
  PromptScript &expectText(TPromptKind kind, const QString &textFragment, const QString &text,
                           bool accepted = true) {
    TPromptAnswer a;
    a.Accepted = accepted;
    a.Text = text;
    return expect(kind, textFragment, a);
  }

  bool done() const { return m_next == m_steps.size() && m_failures.isEmpty(); }
  QString report() const;
  const QList<TPromptRequest> &seen() const { return m_seen; }

private:
  struct Step {
    TPromptKind kind;
    QString fragment;
    TPromptAnswer answer;
  };
  TPromptAnswer answer(const TPromptRequest &r);
  QList<Step> m_steps;
  qsizetype m_next = 0;
  QStringList m_failures;
  QList<TPromptRequest> m_seen;
};
