#include "FAppWindows.h"

#include "Form_CDate.h"
#include "Form_EditText.h"
#include "UInterfaceHelpers.h"
#include "WaitWin_Unit.h"

TAppWindows::TAppWindows(QWidget *LogWindow) : m_logWindow(LogWindow) {}

TDate TAppWindows::GetDate(QWidget *ParentForm, TDate DefDate) {
  return TCDate::Get_Date(ParentForm, DefDate);
}

TOperationResult TAppWindows::GetText(QWidget *ParentForm, const QString &FCaption,
                                      const QString &LCaption, const QString &DVal, int FWidth,
                                      QString &Value) {
  return Dlg_GetText(ParentForm, FCaption, LCaption, DVal, FWidth, Value);
}

int TAppWindows::GetInteger(QWidget *ParentForm, const QString &FCaption, const QString &LCaption,
                            int DVal, int FWidth) {
  TEditText dialog(ParentForm);
  return dialog.GetInteger(ParentForm, FCaption, LCaption, DVal, FWidth);
}

QWidget *TAppWindows::WaitStart(QWidget *ParentForm, bool Show) {
  if (!WaitWin)
    return nullptr;
  WaitWin->Start(ParentForm, Show);
  return WaitWin;
}

void TAppWindows::WaitSetMessage(const QString &Message) {
  if (WaitWin)
    WaitWin->SetMessage(Message);
}

void TAppWindows::WaitSetColor(const QColor &Color) {
  if (WaitWin)
    WaitWin->SetMessageColor(Color);
}

void TAppWindows::WaitStop() {
  if (WaitWin)
    WaitWin->Stop();
}

QWidget *TAppWindows::ShowLogWindow() {
  if (m_logWindow)
    m_logWindow->show();
  return m_logWindow;
}
