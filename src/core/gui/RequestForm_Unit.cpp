/*
 * Builds a top-level window of three stacked panels and fills their memos with masked text. The
 * constructor creates the widgets and makes the window the event filter of the panels and splitter
 * handles; from then on a panel resize leads to F_Resize, and a mouse press on a handle records
 * the current sizes in m_sizes. onSplitterMoved checks a move with SplitterCanResize and either
 * keeps the new sizes or restores the recorded ones. Text handed over while the window is hidden
 * is dropped, not kept for a later ShowForm.
 */
#include "RequestForm_Unit.h"

#include "FSlotGuard.h"
#include "UBase_Form.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>

TRequestForm *RequestForm = nullptr;

namespace {
QWidget *makePanel(QWidget *parent, const QString &name, const QString &caption) {
  auto *panel = new QWidget(parent);
  panel->setObjectName(name);
  auto *label = new QLabel(caption, panel);
  label->setGeometry(3, 4, 200, 16);
  return panel;
}

QPlainTextEdit *makeMemo(QWidget *panel, const QString &name) {
  auto *memo = new QPlainTextEdit(panel);
  memo->setObjectName(name);
  memo->setReadOnly(true);
  return memo;
}

// The panels have no layout, so the widget is placed by hand below the caption, which ends at y =
// 20. A panel of 700 x 200 gives it 693 x 172 at (3, 24), leaving 4 pixels free on the right and
// at the bottom.
void placeInPanel(QWidget *w, const QWidget *panel) {
  w->setGeometry(3, 24, panel->width() - 7, panel->height() - 28);
}
} // namespace

TRequestForm::TRequestForm(QWidget *parent) : QWidget(parent, Qt::Window) {
  setObjectName(QStringLiteral("RequestForm"));
  setWindowTitle(QStringLiteral("RequestForm"));
  setMinimumSize(200, 350);
  resize(700, 700);

  MenuPanel = new QWidget(this);
  MenuPanel->setObjectName(QStringLiteral("MenuPanel"));
  MenuPanel->setFixedHeight(34);
  btnClose = new QPushButton(QStringLiteral("Закрыть"), MenuPanel);
  btnClose->setObjectName(QStringLiteral("btnClose"));
  chResponseStop = new QCheckBox(QStringLiteral("Останавливаться  после запроса"), MenuPanel);
  chResponseStop->setObjectName(QStringLiteral("chResponseStop"));
  auto *menu = new QHBoxLayout(MenuPanel);
  menu->setContentsMargins(2, 2, 2, 2);
  menu->addWidget(btnClose);
  menu->addWidget(chResponseStop);
  menu->addStretch(1);

  Splitter = new QSplitter(Qt::Vertical, this);
  Splitter->setObjectName(QStringLiteral("Splitter"));
  // Without this a drag could collapse a panel to nothing despite its minimum height.
  Splitter->setChildrenCollapsible(false);
  RequestPanel = makePanel(Splitter, QStringLiteral("RequestPanel"), QStringLiteral("Request:"));
  ResponcePanel = makePanel(Splitter, QStringLiteral("ResponcePanel"), QStringLiteral("Responce:"));
  ResPanel = makePanel(Splitter, QStringLiteral("ResPanel"), QString());
  Splitter->addWidget(RequestPanel);
  Splitter->addWidget(ResponcePanel);
  Splitter->addWidget(ResPanel);
  RequestPanel->setMinimumHeight(150);
  ResponcePanel->setMinimumHeight(150);

  Request_Memo = makeMemo(RequestPanel, QStringLiteral("Request_Memo"));
  Responce_Memo = makeMemo(ResponcePanel, QStringLiteral("Responce_Memo"));
  Memo1 = makeMemo(ResPanel, QStringLiteral("Memo1"));
  Memo2 = makeMemo(ResPanel, QStringLiteral("Memo2"));
  Memo2->hide();
  Responce_ListBox = new QListWidget(ResPanel);
  Responce_ListBox->setObjectName(QStringLiteral("Responce_ListBox"));
  Responce_ListBox->hide();
  // makePanel returns only the panel, so its caption label, empty here, is fetched back as the one
  // QLabel below it.
  lblInfo = ResPanel->findChild<QLabel *>();
  lblInfo->setObjectName(QStringLiteral("lblInfo"));

  // Must follow the creation of the memos and the list: a panel resize runs F_Resize, which uses
  // them without a null check.
  for (QWidget *panel : {RequestPanel, ResponcePanel, ResPanel})
    panel->installEventFilter(this);
  // The sizes a drag starts from are the ones a refused drag goes back to.
  for (int i = 1; i < Splitter->count(); ++i)
    Splitter->handle(i)->installEventFilter(this);

  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(MenuPanel);
  layout->addWidget(Splitter, 1);

  connect(btnClose, &QPushButton::clicked, this, &QWidget::close);
  GuardedConnect(Splitter, &QSplitter::splitterMoved, this, "Перемещение разделителя",
                 [this](int, int index) { onSplitterMoved(index); });
}

void TRequestForm::Init(int aUser_ID) {
  User_ID = aUser_ID;
}

void TRequestForm::ShowForm() {
  // The stored position is applied only to a hidden window; a visible one stays where the user has
  // put it.
  if (!isVisible())
    if (IFormPositions *store = FormPositions())
      store->RestoreFormPos(this, QString());
  show();
  raise();
  activateWindow();
}

void TRequestForm::ShowRequestText(const QString &Req) {
  if (!isVisible())
    return;
  Request_Memo->setPlainText(MaskSecrets(Req));
  // Lets the new text be painted while the caller is still busy; other pending handlers, the close
  // button's included, can run here too.
  QCoreApplication::processEvents();
}

void TRequestForm::ShowResponceText(const QString &Content) {
  if (!isVisible())
    return;
  Responce_Memo->setPlainText(MaskSecrets(Content));
  QCoreApplication::processEvents();
}

void TRequestForm::ShowDataText(const QString &Data) {
  if (!isVisible())
    return;
  Memo1->setPlainText(MaskSecrets(Data));
  QCoreApplication::processEvents();
}

void TRequestForm::F_Resize() {
  placeInPanel(Request_Memo, RequestPanel);
  placeInPanel(Responce_Memo, ResponcePanel);
  placeInPanel(Memo1, ResPanel);
  placeInPanel(Memo2, ResPanel);
  placeInPanel(Responce_ListBox, ResPanel);
}

bool TRequestForm::SplitterCanResize(int newSize) const {
  // With a window height of 700 and the menu panel at 34, the largest size accepted is 466, which
  // leaves exactly 200; 467 leaves 199 and is refused.
  return newSize >= 150 && height() - MenuPanel->height() - newSize >= 200;
}

void TRequestForm::onSplitterMoved(int index) {
  const QList<int> sizes = Splitter->sizes();
  // The handle at index resizes the panel above it; a size it may not take is refused and the
  // panels get their previous sizes back.
  if (index >= 1 && index <= sizes.size() && !SplitterCanResize(sizes[index - 1]) &&
      m_sizes.size() == sizes.size()) {
    Splitter->setSizes(m_sizes);
    return;
  }
  // An accepted move becomes the new fallback, so a later refusal in the same drag returns to the
  // last accepted sizes.
  m_sizes = sizes;
}

void TRequestForm::closeEvent(QCloseEvent *event) {
  if (IFormPositions *store = FormPositions())
    store->SaveFormPos(this, QString());
  QWidget::closeEvent(event);
}

bool TRequestForm::eventFilter(QObject *watched, QEvent *event) {
  if (event->type() == QEvent::Resize &&
      (watched == RequestPanel || watched == ResponcePanel || watched == ResPanel))
    F_Resize();
  else if (event->type() == QEvent::MouseButtonPress && qobject_cast<QSplitterHandle *>(watched))
    m_sizes = Splitter->sizes();
  return QWidget::eventFilter(watched, event);
}
