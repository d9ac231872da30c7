/*
 * Shows a frameless notice above other windows while the calling code is busy. Start and
 * SetTEXT_MESSAGE pump the event queue themselves, because a busy caller does not return to the
 * event loop; other handlers, user input included, can therefore run inside these calls.
 */
#include "WaitWin_Unit.h"

#include "UInterfaceHelpers.h"

#include <QColor>
#include <QCoreApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QStyle>

TWaitWin *WaitWin = nullptr;

TWaitWin::TWaitWin(QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
  setObjectName(QStringLiteral("WaitWin"));
  setWindowTitle(QStringLiteral("WaitWin"));
  setFixedSize(360, 80);

  auto *panel = new QFrame(this);
  panel->setObjectName(QStringLiteral("Panel"));
  panel->setFrameShape(QFrame::Panel);
  panel->setFrameShadow(QFrame::Raised);
  auto *image = new QLabel(panel);
  image->setObjectName(QStringLiteral("Image"));
  image->setPixmap(style()->standardIcon(QStyle::SP_BrowserReload).pixmap(32, 32));
  image->setFixedSize(40, 40);
  image->setAlignment(Qt::AlignCenter);
  lblInfo = new QLabel(QStringLiteral("Подключение к удаленному серверу..."), panel);
  lblInfo->setObjectName(QStringLiteral("lblInfo"));
  // The window's size is fixed, so a long message wraps inside it.
  lblInfo->setWordWrap(true);

  auto *inner = new QHBoxLayout(panel);
  inner->setContentsMargins(8, 8, 8, 8);
  inner->addWidget(image);
  inner->addWidget(lblInfo, 1);
  auto *outer = new QHBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(panel);
}

void TWaitWin::Start(QWidget *aParentForm, bool ShowForm) {
  // Set before show(), because showEvent reads it to place the window.
  ParForm = aParentForm;
  lblInfo->clear();
  if (ShowForm)
    show();
  QCoreApplication::processEvents();
}

void TWaitWin::Stop() {
  // Only hides the window: it is not set to delete on close, so Start can show it again.
  close();
}

void TWaitWin::SetMessage(const QString &MSG) {
  SetTEXT_MESSAGE(MSG);
}

void TWaitWin::SetMessage(const QString &MSG, const QColor &Color) {
  // Colour goes first, so the repaint triggered by the text already uses it.
  SetMessageColor(Color);
  SetTEXT_MESSAGE(MSG);
}

void TWaitWin::SetMessageColor(const QColor &Color) {
  QPalette p = lblInfo->palette();
  // The colour stays for later messages; Start does not reset it.
  p.setColor(QPalette::WindowText, Color);
  lblInfo->setPalette(p);
}

void TWaitWin::SetTEXT_MESSAGE(const QString &Value) {
  FTEXT_MESSAGE = Value;
  lblInfo->setText(Value);
  QCoreApplication::processEvents();
}

void TWaitWin::showEvent(QShowEvent *event) {
  // Runs at each show; if the form has been destroyed, the pointer is null and the screen is used.
  CentreOnForm(this, ParForm.data());
  QWidget::showEvent(event);
}
