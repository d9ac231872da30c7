/*
 * Answers prompts from an ordered list of steps and gathers mismatches and leftover steps into one
 * report.
 */
#include "PromptScript.h"

PromptScript::PromptScript() {
  // The lambda captures this, so the object must stay in place until the destructor clears the
  // answerer.
  Prompts::SetAnswerer([this](const TPromptRequest &r) { return answer(r); });
}

PromptScript::~PromptScript() {
  Prompts::SetAnswerer({});
}

PromptScript &PromptScript::expect(TPromptKind kind, const QString &fragment, TPromptAnswer a) {
  m_steps.append({kind, fragment, a});
  return *this;
}

TPromptAnswer PromptScript::answer(const TPromptRequest &r) {
  m_seen.append(r);
  if (m_next < m_steps.size()) {
    const Step &s = m_steps[m_next];
    if (s.kind == r.Kind && r.Text.contains(s.fragment)) {
      ++m_next;
      return s.answer;
    }
  }
  // A mismatch leaves m_next alone, so after a stray prompt the same step can still match.
  m_failures.append(
      QStringLiteral("unexpected %1 prompt: %2").arg(Prompts::KindName(r.Kind), r.Text));
  TPromptAnswer cancel;
  cancel.Button = -1;
  return cancel;
}

QString PromptScript::report() const {
  QStringList lines = m_failures;
  // With three steps and m_next at 1, steps 1 and 2 are listed.
  for (qsizetype i = m_next; i < m_steps.size(); ++i)
    lines.append(QStringLiteral("expected %1 prompt never came: %2")
                     .arg(Prompts::KindName(m_steps[i].kind), m_steps[i].fragment));
  return lines.join('\n');
}
