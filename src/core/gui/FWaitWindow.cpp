/*
 * Keeps a small frameless window on top while the calling code does long work in the same thread.
 * ShowWaitWindow builds, places and shows it; the setters then change the labels and the bar
 * between steps of the work, and AllowClose has to come before closing, or closeEvent refuses. No
 * thread or timer drives it: showing, SetMessage and SetPercent call processEvents, so other
 * waiting events, user input included, are handled inside those calls too.
 */
#include "FWaitWindow.h"

#include "UInterfaceHelpers.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFrame>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

TWaitWindow::TWaitWindow(QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
  setObjectName(QStringLiteral("WaitWindow"));
  setWindowTitle(QStringLiteral("WaitWindow"));
  setFixedSize(420, 110);

  auto *panel = new QFrame(this);
  panel->setFrameShape(QFrame::Panel);
  panel->setFrameShadow(QFrame::Raised);
  LBL_CAPTION = new QLabel(QStringLiteral("Заголовок"), panel);
  LBL_CAPTION->setObjectName(QStringLiteral("LBL_CAPTION"));
  QFont bold = LBL_CAPTION->font();
  bold.setBold(true);
  LBL_CAPTION->setFont(bold);
  LBL_MSG = new QLabel(QStringLiteral("Текст"), panel);
  LBL_MSG->setObjectName(QStringLiteral("LBL_MSG"));
  LBL_MSG->setWordWrap(true);
  PB = new QProgressBar(panel);
  PB->setObjectName(QStringLiteral("PB"));
  PB->setTextVisible(false);

  auto *inner = new QVBoxLayout(panel);
  inner->setContentsMargins(8, 8, 8, 8);
  inner->addWidget(LBL_CAPTION);
  inner->addWidget(LBL_MSG, 1);
  inner->addWidget(PB);
  auto *outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(panel);
}

TWaitWindow *TWaitWindow::ShowWaitWindow(TStyleWindow Style, QWidget *Owner) {
  auto *w = new TWaitWindow();
  w->FCanClose = false;
  // Owner is only remembered for enabling and disabling; it is no Qt parent, so its deletion does
  // not delete this window.
  w->FOwnerForm = Owner;
  w->PB->setVisible(Style == swPercent);
  // Placed over the form that started the work, or in the middle of the screen.
  CentreOnForm(w, Owner);
  w->show();
  QCoreApplication::processEvents();
  return w;
}

void TWaitWindow::SetMessage(const QString &ACaption, const QString &AMessage) {
  LBL_CAPTION->setText(ACaption);
  LBL_MSG->setText(AMessage);
  QCoreApplication::processEvents();
}

void TWaitWindow::SetMinMax(int Min, int Max) {
  // Runs no events, unlike SetPercent, so a new range may become visible only later. A range of 0
  // to 0 makes a busy indicator.
  PB->setRange(Min, Max);
}

void TWaitWindow::SetPercent(int Value) {
  PB->setValue(Value);
  QCoreApplication::processEvents();
}

void TWaitWindow::SetOwnerForm(QWidget *Owner) {
  FOwnerForm = Owner;
}

void TWaitWindow::DisableOwnerForm() {
  // The QPointer turns null if the form is deleted during the work, and the call is then skipped.
  if (FOwnerForm)
    FOwnerForm->setEnabled(false);
}

void TWaitWindow::EnableOwnerForm() {
  if (FOwnerForm)
    FOwnerForm->setEnabled(true);
}

void TWaitWindow::AllowClose() {
  FCanClose = true;
}

void TWaitWindow::closeEvent(QCloseEvent *event) {
  // Ignoring the event makes close() return false and leaves the window open.
  if (!FCanClose) {
    event->ignore();
    return;
  }
  QWidget::closeEvent(event);
}
