/*
 * Builds a frameless splash dialog with an icon and heading on top, and a status text above a 0 to
 * 100 progress bar below. TAppSpine writes the status straight into k141label, and nothing here
 * moves the bar or changes State. A label has no click signal, so the constructor installs the
 * dialog as an event filter on the image, and the filter hands mouse releases to k052imageClick.
 */
#include "ConnectForm_Unit.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QStyle>
#include <QVBoxLayout>

TConnectForm *ConnectForm = nullptr;

TConnectForm::TConnectForm(QWidget *parent) : QDialog(parent) {
  setObjectName(QStringLiteral("ConnectForm"));
  setWindowTitle(QStringLiteral("Тесвар"));
  setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
  setStyleSheet(QStringLiteral("TConnectForm { background: white; border: 1px solid #607080; }"));

  k052image = new QLabel(this);
  k052image->setObjectName(QStringLiteral("k052image"));
  k052image->setPixmap(style()->standardIcon(QStyle::SP_ComputerIcon).pixmap(64, 64));
  k052image->installEventFilter(this);

  lbAdmin = new QLabel(QStringLiteral("МОДУЛЬ АДМИНИСТРИРОВАНИЯ"), this);
  lbAdmin->setObjectName(QStringLiteral("lbAdmin"));
  QFont big = lbAdmin->font();
  big.setBold(true);
  big.setPointSize(big.pointSize() + 4);
  lbAdmin->setFont(big);

  k141label = new QLabel(QStringLiteral("Подключение к удаленному серверу..."), this);
  k141label->setObjectName(QStringLiteral("k141label"));

  k151prbar = new QProgressBar(this);
  k151prbar->setObjectName(QStringLiteral("k151prbar"));
  k151prbar->setTextVisible(false);
  k151prbar->setRange(0, 100);
  k151prbar->setValue(0);

  auto *top = new QHBoxLayout;
  top->addWidget(k052image);
  top->addWidget(lbAdmin, 1);
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(16, 16, 16, 16);
  layout->addLayout(top);
  layout->addStretch(1);
  layout->addWidget(k141label);
  layout->addWidget(k151prbar);
  resize(480, 200);
}

void TConnectForm::ConnectFormShow(int AppType) {
  if (AppType != 4)
    return;
  lbAdmin->setText(QStringLiteral("            МОДУЛЬ ЗАГРУЗКИ ПРИЛОЖЕНИЙ"));
  show();
  // Handles the pending paint events now, so the window is drawn even if the caller goes straight
  // on to slow work.
  QApplication::processEvents();
}

void TConnectForm::k052imageClick() {
  if (State == 2)
    accept();
}

bool TConnectForm::eventFilter(QObject *watched, QEvent *event) {
  if (watched == k052image && event->type() == QEvent::MouseButtonRelease)
    k052imageClick();
  // The release is passed on, not swallowed; whichever mouse button was released counts as a
  // click.
  return QDialog::eventFilter(watched, event);
}
