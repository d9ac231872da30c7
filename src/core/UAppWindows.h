#pragma once
// IAppWindows: the windows the options object's facades open (the date, text and number
// dialogs, the wait window and the log window), and the reading and placing of a window whose
// position the options object stores. The options object is logic and opens no window
// itself; the program body registers the implementation (TAppWindows) at start-up. Without one
// the facades show nothing and give the value a cancelled dialog gives.

#include "Tesvar_Types.h" // TOperationResult
#include "TextFormat.h"   // TDate
#include "UWindowRef.h"

#include <QRect>
#include <QString>
#include <memory>
#include <optional>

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
  virtual TWindowRef WaitStart(QWidget *ParentForm, bool Show) = 0;
  virtual void WaitSetMessage(const QString &Message) = 0;
  virtual void WaitSetColor(const QColor &Color) = 0;
  virtual void WaitStop() = 0;

  // Shows the log window and gives it back (for its position), or null when there is none.
  virtual QWidget *ShowLogWindow() = 0;

  // A window's position as the options object stores it: its class name (the key) and its outer
  // position with the size of its contents. Without a window side nothing is read, placed or
  // found.
  virtual QString FormClassName(const QWidget *Form);
  virtual std::optional<QRect> FormGeometry(const QWidget *Form);
  // Moves the window to Left/Top, where one is absent to the place that centres it on the
  // screen, and gives it Width/Height, its own where one is absent.
  virtual void PlaceForm(QWidget *Form, std::optional<int> Left, std::optional<int> Top,
                         std::optional<int> Width, std::optional<int> Height);
  // Whether Pointer is one of the program's top-level windows.
  virtual bool IsTopLevelWindow(const void *Pointer);
};

// The registered implementation, owned; null when none is.
IAppWindows *AppWindows();
void SetAppWindows(std::unique_ptr<IAppWindows> Windows);
