/*
 * Shows log lines in two read-only text windows. TLogStringsForm is linked with its log from both
 * ends: AttachLog sets the log's sink and m_log together, and either side can end the link. The
 * TLOG operations are static and write to whichever window LOG holds, so callers need no instance.
 */
#include "Form_LOG.h"
#include "ULogStrings.h"

#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>
#include <QVBoxLayout>

TLOG *LOG = nullptr;
TLogStringsForm *LogStringsForm = nullptr;

namespace {
QPlainTextEdit *makeMemo(QWidget *owner, const QString &name) {
  auto *memo = new QPlainTextEdit(owner);
  memo->setObjectName(name);
  memo->setReadOnly(true);
  memo->setLineWrapMode(QPlainTextEdit::NoWrap);
  auto *layout = new QVBoxLayout(owner);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(memo);
  return memo;
}
} // namespace

TLogStringsForm::TLogStringsForm(QWidget *parent) : QWidget(parent, Qt::Window) {
  setObjectName(QStringLiteral("LogStringsForm"));
  setWindowTitle(QStringLiteral("LogStringsForm"));
  resize(600, 400);
  Memo = makeMemo(this, QStringLiteral("Memo"));
}

TLogStringsForm::~TLogStringsForm() {
  // Takes this window out of the log, which would otherwise keep a sink pointer to a destroyed
  // object.
  AttachLog(nullptr);
}

void TLogStringsForm::AttachLog(PLogStrings *log) {
  // Only this window's own registration is removed; a sink that has replaced it stays.
  if (m_log && m_log->Sink() == this)
    m_log->SetSink(nullptr);
  m_log = log;
  if (m_log)
    m_log->SetSink(this);
}

void TLogStringsForm::AddLines(const QStringList &lines) {
  for (const QString &line : lines)
    Memo->appendPlainText(line);
}

void TLogStringsForm::ShowLines(const QStringList &lines) {
  Memo->setPlainText(lines.join(QLatin1Char('\n')));
}

// The comparison keeps a notice from a formerly attached log from clearing the present link.
void TLogStringsForm::SinkDetached(PLogStrings *log) {
  if (m_log == log)
    m_log = nullptr;
}

TLOG::TLOG(QWidget *parent) : QWidget(parent, Qt::Window) {
  setObjectName(QStringLiteral("LOG"));
  setWindowTitle(QStringLiteral("LOG"));
  resize(600, 400);
  Text = makeMemo(this, QStringLiteral("Text"));
  if (!LOG)
    LOG = this;
}

TLOG::~TLOG() {
  if (LOG == this)
    LOG = nullptr;
}

void TLOG::AddLine(const QString &text) {
  if (LOG)
    LOG->Text->appendPlainText(text);
}

void TLOG::AddTimeLine(const QString &text) {
  if (!LOG)
    return;
  AddLine(QLatin1Char('[') + LogTimeStamp() + QStringLiteral("] ") + text);
}

void TLOG::AppendStatus(const QString &status) {
  if (!LOG)
    return;
  // An empty memo still has one (empty) line; that line takes the status.
  QTextCursor cursor(LOG->Text->document()->lastBlock());
  // A cursor made from a block stands at its start, so it must move to the end before inserting.
  // "Расчёт" followed by StatusOk becomes "Расчёт :: ОК".
  cursor.movePosition(QTextCursor::EndOfBlock);
  cursor.insertText(QStringLiteral(" :: ") + status);
}

void TLOG::StatusError() {
  AppendStatus(QStringLiteral("ОШИБКА"));
}

void TLOG::StatusOk() {
  AppendStatus(QStringLiteral("ОК"));
}

void TLOG::AddUnexpectedError() {
  AddLine(QStringLiteral("Непредвиденная ошибка"));
}
