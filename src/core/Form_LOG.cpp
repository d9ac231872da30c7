/*
 * Writes messages to a read-only log window found through one global pointer, set by the
 * constructor and cleared by the destructor. Text sent while it is null is lost. A status extends
 * the last line, so it must directly follow the line it belongs to.
 */
#include "Form_LOG.h"
#include "ULogStrings.h"

#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>
#include <QVBoxLayout>

TLOG *LOG = nullptr;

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

TLOG::TLOG(QWidget *parent) : QWidget(parent, Qt::Window) {
  setObjectName(QStringLiteral("LOG"));
  setWindowTitle(QStringLiteral("LOG"));
  resize(600, 400);
  Text = makeMemo(this, QStringLiteral("Text"));
  // The first window stays the target; one built while it lives receives no lines.
  if (!LOG)
    LOG = this;
}

// Destroying a window that is not the target leaves logging intact.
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
  // AddLine("Load") followed by StatusOk() gives "Load :: ОК"; this separate cursor leaves the
  // user's own selection alone.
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
