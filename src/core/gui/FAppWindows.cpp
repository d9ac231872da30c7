/*
 * Carries out the window requests that logic makes through IAppWindows: input dialogs, the wait
 * window, the log window, and the reading and placing of a form's geometry. The wait calls share
 * the global WaitWin and the log window is held by a guarded pointer; both are tested at each use,
 * because either may be absent.
 */
#include "FAppWindows.h"

#include "Form_CDate.h"
#include "Form_EditText.h"
#include "UInterfaceHelpers.h"
#include "WaitWin_Unit.h"

#include <QApplication>
#include <QWidget>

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

TWindowRef TAppWindows::WaitStart(QWidget *ParentForm, bool Show) {
  // The null pointer becomes an empty TWindowRef, so the caller can test whether a wait window was
  // started.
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

QString TAppWindows::FormClassName(const QWidget *Form) {
  // The name comes from the meta-object, so a class declared without Q_OBJECT is reported under
  // its nearest base that has it.
  return Form ? QString::fromLatin1(Form->metaObject()->className()) : QString();
}

std::optional<QRect> TAppWindows::FormGeometry(const QWidget *Form) {
  if (!Form)
    return std::nullopt;
  // x() and y() include the window frame while width() and height() do not. PlaceForm's move and
  // resize take the same measures, so a stored rectangle can be handed back to it unchanged.
  return QRect(Form->x(), Form->y(), Form->width(), Form->height());
}

void TAppWindows::PlaceForm(QWidget *Form, std::optional<int> Left, std::optional<int> Top,
                            std::optional<int> Width, std::optional<int> Height) {
  if (!Form)
    return;
  // Centred on the size it will open with, not on the default size of a window not yet laid out
  // (which put a wide window's right part past the screen's edge).
  if (!Form->isVisible() && !Form->testAttribute(Qt::WA_Resized))
    FitOnScreen(Form);
  const QPoint centre = CentredPos(Form, nullptr);
  // Each coordinate falls back on its own: with Left 100, no Top and a centre of (320, 180), the
  // form goes to (100, 180).
  Form->move(Left ? *Left : centre.x(), Top ? *Top : centre.y());
  if (Width || Height)
    Form->resize(Width ? *Width : Form->width(), Height ? *Height : Form->height());
  // A place stored on a larger screen, or on one no longer there, comes back inside this one.
  FitOnScreen(Form);
}

// Pointer is only compared, never dereferenced, so it may belong to a window already destroyed.
// Hidden top-level windows are found too; a child widget gives false.
bool TAppWindows::IsTopLevelWindow(const void *Pointer) {
  if (!Pointer)
    return false;
  const auto windows = QApplication::topLevelWidgets();
  for (QWidget *w : windows)
    if (static_cast<const void *>(w) == Pointer)
      return true;
  return false;
}
