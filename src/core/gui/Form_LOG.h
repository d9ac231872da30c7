#pragma once
// Two log windows:
// - TLogStringsForm ("LogStringsForm"): the window the application log mirrors its lines into:
//   it registers itself as the log's line sink and shows the lines in its memo.
// - TLOG (global LOG): the optional log window of the estimating client that calculation
//   messages go to. Nothing creates it by default, so every operation does nothing while LOG is
//   null.

#include "ULogStrings.h"

#include <QWidget>

class QPlainTextEdit;

class TLogStringsForm : public QWidget, public ILogSink {
  Q_OBJECT
public:
  explicit TLogStringsForm(QWidget *parent = nullptr);
  ~TLogStringsForm() override;

  // Registers this window as the log's sink (replacing any other); null detaches it.
  void AttachLog(PLogStrings *log);
  PLogStrings *AttachedLog() const { return m_log; }

  void AddLines(const QStringList &lines) override;
  void ShowLines(const QStringList &lines) override;
  void SinkDetached(PLogStrings *log) override;

  QPlainTextEdit *Memo = nullptr;

private:
  PLogStrings *m_log = nullptr;
};

// The one log window of the program, made by start-up; null until then.
extern TLogStringsForm *LogStringsForm;

class TLOG : public QWidget {
  Q_OBJECT
public:
  explicit TLOG(QWidget *parent = nullptr);
  ~TLOG() override;

  // Each acts on the window LOG holds and does nothing while there is none.
  static void AddLine(const QString &text);
  // "[hh:nn:ss:zzz] " + text.
  static void AddTimeLine(const QString &text);
  // The last line becomes that line + " :: " + status.
  static void AppendStatus(const QString &status);
  static void StatusError();
  static void StatusOk();
  static void AddUnexpectedError();

  QPlainTextEdit *Text = nullptr;
};

// The estimating client's log window, or null. A TLOG sets it when created if it is null and
// clears it when destroyed.
extern TLOG *LOG;
