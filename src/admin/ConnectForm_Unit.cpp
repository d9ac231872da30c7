/*
 * Builds the frameless start window with its icon, caption, status line and progress bar, and
 * supplies the modal dialog that asks for a password. The two meet in the global ConnectForm: the
 * dialog takes it as parent and centres itself over it while it is visible. The dialog is reached
 * through the Prompts registry, so RegisterPasswordShower has to run before a password is asked
 * for.
 */
#include "ConnectForm_Unit.h"

#include "UPrompts.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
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
  // A QLabel has no clicked signal, so the form watches the icon's events and makes the click
  // itself in eventFilter.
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

// Any AppType but 4 leaves the window hidden and its caption as built.
void TConnectForm::ConnectFormShow(int AppType) {
  if (AppType != 4)
    return;
  lbAdmin->setText(QStringLiteral("            МОДУЛЬ ЗАГРУЗКИ ПРИЛОЖЕНИЙ"));
  show();
  // Paints the window now, since the caller may not return to the event loop for a while.
  QApplication::processEvents();
}

void TConnectForm::k052imageClick() {
  // In any other State the click is ignored and the dialog stays open.
  if (State == 2)
    accept();
}

bool TConnectForm::eventFilter(QObject *watched, QEvent *event) {
  if (watched == k052image && event->type() == QEvent::MouseButtonRelease)
    k052imageClick();
  // The release is passed on, not swallowed, so the label still gets it.
  return QDialog::eventFilter(watched, event);
}

namespace {
TPromptAnswer showPasswordDialog(const TPromptRequest &request) {
  QDialog dialog(ConnectForm);
  dialog.setWindowTitle(request.Caption);
  dialog.setModal(true);
  auto *label = new QLabel(request.Text, &dialog);
  auto *edit = new QLineEdit(request.Preset, &dialog);
  edit->setEchoMode(QLineEdit::Password);
  edit->setStyleSheet(QStringLiteral("lineedit-password-character: 42")); // "*"
  auto *cancel = new QPushButton(QStringLiteral("Отмена"), &dialog);
  auto *save = new QPushButton(QStringLiteral("Сохранить"), &dialog);
  save->setDefault(true);
  QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
  QObject::connect(save, &QPushButton::clicked, &dialog, &QDialog::accept);
  auto *buttons = new QHBoxLayout;
  buttons->addWidget(cancel);
  buttons->addStretch(1);
  buttons->addWidget(save);
  auto *layout = new QVBoxLayout(&dialog);
  layout->addWidget(label);
  layout->addWidget(edit);
  layout->addLayout(buttons);
  dialog.resize(350, dialog.sizeHint().height());
  // A hidden ConnectForm has no useful place on screen, so the dialog then goes to the middle of
  // the primary screen.
  QWidget *over = ConnectForm && ConnectForm->isVisible() ? ConnectForm : nullptr;
  if (over) {
    // With the form 480 wide at x = 100 and the dialog 350 wide, x becomes 100 + 130 / 2 = 165.
    dialog.move(over->x() + (over->width() - dialog.width()) / 2,
                over->y() + (over->height() - dialog.height()) / 2);
  } else if (QScreen *screen = QGuiApplication::primaryScreen()) {
    const QRect r = screen->geometry();
    dialog.move(r.x() + (r.width() - dialog.width()) / 2,
                r.y() + (r.height() - dialog.height()) / 2);
  }
  TPromptAnswer answer;
  answer.Accepted = dialog.exec() == QDialog::Accepted;
  // Text is filled on acceptance only, so an accepted empty entry differs from a cancel by
  // Accepted alone.
  if (answer.Accepted)
    answer.Text = edit->text();
  return answer;
}
} // namespace

void RegisterPasswordShower() {
  Prompts::SetShower(QStringLiteral("password"), showPasswordDialog);
}
