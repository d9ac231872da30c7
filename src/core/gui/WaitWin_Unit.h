#pragma once
// The waiting notice (TWaitWin, global WaitWin): a small window with one message label, shown
// while the program waits for the server or a long operation.

#include <QPointer>
#include <QString>
#include <QWidget>

class QColor;
class QLabel;

class TWaitWin : public QWidget {
  Q_OBJECT
public:
  // Owned by the application (no parent) unless a parent is given.
  explicit TWaitWin(QWidget *parent = nullptr);

  // Remembers the form to centre on, empties the label, shows the window when ShowForm, and
  // lets pending messages run.
  void Start(QWidget *aParentForm, bool ShowForm);
  void Stop();
  void SetMessage(const QString &MSG);
  void SetMessage(const QString &MSG, const QColor &Color);
  void SetMessageColor(const QColor &Color);

  QString TEXT_MESSAGE() const { return FTEXT_MESSAGE; }
  // Stores the text, puts it into the label and lets pending messages run, so the text is
  // painted during long work.
  void SetTEXT_MESSAGE(const QString &Value);
  int DELAY() const { return FDELAY; }
  void SetDELAY(int Value) { FDELAY = Value; } // kept, has no effect

  QPointer<QWidget> ParForm;
  QLabel *lblInfo = nullptr;

protected:
  void showEvent(QShowEvent *event) override;

private:
  QString FTEXT_MESSAGE;
  int FDELAY = 0;
};

// Created once at start-up by the program body; null until then.
extern TWaitWin *WaitWin;
