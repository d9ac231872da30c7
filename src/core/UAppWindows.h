#pragma once
// IAppWindows: the windows the options object's facades open (the date, text and number
// dialogs, the wait window and the log window). The options object is logic and opens no window
// itself; the program body registers the implementation (TAppWindows) at start-up. Without one
// the facades show nothing and give the value a cancelled dialog gives.

#include "Tesvar_Types.h" // TOperationResult
#include "TextFormat.h"   // TDate

#include <QString>
#include <memory>

class QColor;
class QWidget;

class IAppWindows {
public:
  virtual ~IAppWindows() = default;

  virtual TDate GetDate(QWidget *ParentForm, TDate DefDate) = 0;
  virtual TOperationResult GetText(QWidget *ParentForm, const QString &FCaption,
                                   const QString &LCaption, const QString &DVal, int FWidth,
                                   QString &Value) = 0;
  virtual int GetInteger(QWidget *ParentForm, const QString &FCaption, const QString &LCaption,
                         int DVal, int FWidth) = 0;

  // The wait window: started over ParentForm (shown when Show) and given back, or null when
  // there is none to start.
  virtual QWidget *WaitStart(QWidget *ParentForm, bool Show) = 0;
  virtual void WaitSetMessage(const QString &Message) = 0;
  virtual void WaitSetColor(const QColor &Color) = 0;
  virtual void WaitStop() = 0;

  // Shows the log window and gives it back (for its position), or null when there is none.
  virtual QWidget *ShowLogWindow() = 0;
};

// The registered implementation, owned; null when none is.
IAppWindows *AppWindows();
void SetAppWindows(std::unique_ptr<IAppWindows> Windows);
