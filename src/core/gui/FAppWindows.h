#pragma once
// TAppWindows: the windows behind the options object's facades. The program body registers one
// (SetAppWindows) once its log window and wait window exist; both stay the program's own, this
// object only shows them.

#include "UAppWindows.h"

#include <QPointer>

class TAppWindows : public IAppWindows {
public:
  // LogWindow: the window the application log mirrors its lines into (may be null).
  explicit TAppWindows(QWidget *LogWindow = nullptr);

  TDate GetDate(QWidget *ParentForm, TDate DefDate) override;
  TOperationResult GetText(QWidget *ParentForm, const QString &FCaption, const QString &LCaption,
                           const QString &DVal, int FWidth, QString &Value) override;
  int GetInteger(QWidget *ParentForm, const QString &FCaption, const QString &LCaption, int DVal,
                 int FWidth) override;

  // The wait window is the program's one (WaitWin); nothing happens while there is none.
  TWindowRef WaitStart(QWidget *ParentForm, bool Show) override;
  void WaitSetMessage(const QString &Message) override;
  void WaitSetColor(const QColor &Color) override;
  void WaitStop() override;

  QWidget *ShowLogWindow() override;

  QString FormClassName(const QWidget *Form) override;
  std::optional<QRect> FormGeometry(const QWidget *Form) override;
  void PlaceForm(QWidget *Form, std::optional<int> Left, std::optional<int> Top,
                 std::optional<int> Width, std::optional<int> Height) override;
  bool IsTopLevelWindow(const void *Pointer) override;

private:
  QPointer<QWidget> m_logWindow;
};
