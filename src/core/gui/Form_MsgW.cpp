/*
 * Shows a modal message box with a picture, a header, a text and a chosen set of buttons, and
 * returns the button pressed, or bNil when the box is closed without one. The short operations end
 * in ShowMsg, which either passes the request to Prompts or builds a window and runs it. The
 * window is laid out by hand: FitText settles the width and FTextPanelHeight, and layoutChildren
 * places everything from them. Clicks and keys store FButtonClick before closing, and RunMsgWindow
 * reads it afterwards.
 */
#include "Form_MsgW.h"

#include "FSlotGuard.h"
#include "UInterfaceHelpers.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>

#include <memory>

TMsgW *MsgW = nullptr;

namespace {
const QString kCaption = Prompts::MessageCaption.toString();

// Sizes of the window's design, in pixels.
constexpr int kStartWidth = 400;
constexpr int kWidthStep = 50;
// Least window width divided by label height; below it FitText widens the window by kWidthStep.
constexpr double kMinRatio = 1.7;
constexpr int kMaxOuterHeight = 800;
constexpr int kMemoWidth = 1360;
constexpr int kMemoHeight = 800;
constexpr int kButtonRoom = 40;      // client height = text panel height + this
constexpr int kButtonRowHeight = 36; // the row itself; its margins are 2 on every side
constexpr int kButtonHeight = 32;
constexpr int kDesignPanelHeight = 44;
constexpr int kDesignHeaderRoom = 18;
constexpr int kPictureSize = 40;
// Comes to 46, so a window 400 wide leaves 400 - 46 - 4 = 350 pixels for the text.
constexpr int kTextLeft = 2 + kPictureSize + 1 + 3; // picture margins 2 and 1, then a gap
constexpr int kTextRightMargin = 4;
constexpr int kTextTopMargin = 4;

struct ButtonDesign {
  TbtnType type;
  const char *name;
  const char *caption;
  int width;
  QStyle::StandardPixmap picture;
};

// The name becomes the button's object name, by which btnOkClick finds the type again, so names
// must be unique. Each type used in the order lists below needs an entry here, because its widget
// is used without a null check.
const ButtonDesign kButtons[] = {
    {bOk, "bOk", "Ок", 80, QStyle::SP_DialogOkButton},
    {bYes, "bYes", "Да", 80, QStyle::SP_DialogYesButton},
    {bContinue, "bContinue", "Продолжить", 105, QStyle::SP_MediaPlay},
    {bRefresh, "bRefresh", "Обновить", 95, QStyle::SP_BrowserReload},
    {bRetry, "bRetry", "Повторить", 100, QStyle::SP_BrowserReload},
    {bNo, "bNo", "Нет", 80, QStyle::SP_DialogNoButton},
    {bBack, "bBack", "Назад", 80, QStyle::SP_ArrowBack},
    {bCancel, "bCancel", "Отмена", 80, QStyle::SP_DialogCancelButton},
    {bClose, "bClose", "Закрыть", 85, QStyle::SP_DialogCloseButton},
};

// Right-hand buttons from the right edge, left-hand ones from the left edge.
const TbtnType kRightOrder[] = {bOk, bYes, bNo, bContinue, bRefresh, bRetry, bClose};
const TbtnType kLeftOrder[] = {bCancel, bBack};
// In this list and the next the last shown button wins, because handleKey runs through to the end.
// With bYes and bContinue both shown, Enter gives bContinue; a box with bClose alone ignores
// Enter.
const TbtnType kEnterOrder[] = {bOk, bOk, bYes, bContinue};
const TbtnType kEscOrder[] = {bNo, bBack, bCancel, bClose};

// The texts of the system break lines with CR; the widgets break them with LF.
QString displayText(QString text) {
  // The pair goes first; otherwise each CR LF would turn into two line breaks.
  text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  return text;
}

QPixmap blockPicture(int size) {
  QPixmap pm(size, size);
  // A new pixmap has undefined contents, so the corners around the disc must be cleared.
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0xC6, 0x28, 0x28));
  p.drawEllipse(QRectF(1, 1, size - 2, size - 2));
  p.setBrush(Qt::white);
  // The fractions centre the bar: 0.2 + 0.6 + 0.2 across and 0.42 + 0.16 + 0.42 down.
  p.drawRect(QRectF(size * 0.2, size * 0.42, size * 0.6, size * 0.16));
  return pm;
}

// The picture list: one 32 x 32 picture per message kind, in value order.
QPixmap kindPicture(const QStyle *style, TmsgType kind) {
  switch (kind) {
  case mInfo:
    return style->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(32, 32);
  case mError:
    return style->standardIcon(QStyle::SP_MessageBoxCritical).pixmap(32, 32);
  case mQuestion:
    return style->standardIcon(QStyle::SP_MessageBoxQuestion).pixmap(32, 32);
  case mAttention:
    return style->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(32, 32);
  case mBlock:
    return blockPicture(32);
  }
  return {};
}

QLabel *makePicture(QWidget *parent, const QString &name) {
  auto *label = new QLabel(parent);
  label->setObjectName(name);
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  label->setContentsMargins(2, 1, 0, 0); // the picture is drawn at (2, 1)
  return label;
}

// Guards the index into FButtonWidgets. It relies on the button values lying from bOk up to, but
// not including, bNil.
bool isButtonValue(int v) {
  return v >= bOk && v < bNil;
}
} // namespace

// Builds both views, the label panel and the scrolling memo, and one button for each entry of
// kButtons. Later steps only show, hide and move these widgets.
TMsgW::TMsgW(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint) {
  setObjectName(QStringLiteral("MsgW"));
  setWindowTitle(kCaption);

  TextPanel = new QWidget(this);
  TextPanel->setObjectName(QStringLiteral("TextPanel"));
  TextPanel->setAutoFillBackground(true);
  QPalette white = TextPanel->palette();
  white.setColor(QPalette::Window, Qt::white);
  white.setColor(QPalette::WindowText, Qt::black);
  TextPanel->setPalette(white);
  PicturePanel = makePicture(TextPanel, QStringLiteral("PicturePanel"));
  lblHeader = new QLabel(TextPanel);
  lblHeader->setObjectName(QStringLiteral("lblHeader"));
  // Plain text keeps characters such as "<" in a message from being read as markup.
  lblHeader->setTextFormat(Qt::PlainText);
  lblHeader->setWordWrap(true);
  QFont bold = lblHeader->font();
  bold.setBold(true);
  lblHeader->setFont(bold);
  lblText = new QLabel(TextPanel);
  lblText->setObjectName(QStringLiteral("lblText"));
  lblText->setTextFormat(Qt::PlainText);
  lblText->setWordWrap(true);
  lblText->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  // Measured once from the bold font; FitText and layoutChildren must use the same value for the
  // text to fit its panel.
  FHeaderHeight = QFontMetrics(bold).height();

  MemoPanel = new QWidget(this);
  MemoPanel->setObjectName(QStringLiteral("MemoPanel"));
  MemoPicture = makePicture(MemoPanel, QStringLiteral("MemoPicture"));
  Memo = new QPlainTextEdit(MemoPanel);
  Memo->setObjectName(QStringLiteral("Memo"));
  Memo->setReadOnly(true);
  Memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  Memo->installEventFilter(this);

  ButtonPanel = new QWidget(this);
  ButtonPanel->setObjectName(QStringLiteral("ButtonPanel"));
  for (const ButtonDesign &d : kButtons) {
    auto *b = new QPushButton(style()->standardIcon(d.picture), QString::fromUtf8(d.caption),
                              ButtonPanel);
    b->setObjectName(QLatin1String(d.name));
    b->setFixedSize(d.width, kButtonHeight);
    // Without focus on the buttons, Enter and Esc reach keyPressEvent or the memo's filter, and
    // Space cannot press a button.
    b->setFocusPolicy(Qt::NoFocus);
    b->setAutoDefault(false);
    b->setDefault(false);
    GuardedConnect(b, &QPushButton::clicked, this, b->text(), [this, b] { btnOkClick(b); });
    FButtonWidgets[d.type] = b;
  }

  // Must come last: it lays out the window, which touches both panels and the buttons.
  ResetForm();
}

// ---- operations ----

TbtnType TMsgW::Msg(QWidget *ParForm, const QString &Text) {
  return ShowMsg(ParForm, mInfo, {bOk}, Text, QString());
}
TbtnType TMsgW::Msg(TmsgType MessageType, const QString &Text, const QList<TbtnType> &Buttons) {
  return ShowMsg(nullptr, MessageType, Buttons, Text, QString());
}
TbtnType TMsgW::Msg(const QString &Text) {
  return ShowMsg(nullptr, mInfo, {bOk}, Text, {});
}
TbtnType TMsgW::Msg(const QString &Text, const QList<TbtnType> &Buttons) {
  return ShowMsg(nullptr, mInfo, Buttons, Text, QString());
}
TbtnType TMsgW::Info(const QString &text) {
  return ShowMsg(nullptr, mInfo, {bOk}, text, {});
}
// The first argument is the header and the second the message, the reverse of their order in
// ShowMsg.
TbtnType TMsgW::Info(const QString &lblText, const QString &text) {
  return ShowMsg(nullptr, mInfo, {bOk}, text, lblText);
}
TbtnType TMsgW::Info(QWidget *ParForm, const QString &text) {
  return ShowMsg(ParForm, mInfo, {bOk}, text, QString());
}
TbtnType TMsgW::Error(const QString &text) {
  return Error(nullptr, text);
}
TbtnType TMsgW::Error(QWidget *ParForm, const QString &text) {
  return ShowMsg(ParForm, mError, {bClose}, text, Prompts::ErrorHeader.toString());
}
TbtnType TMsgW::Attention(const QString &text) {
  return Attention(nullptr, text);
}
TbtnType TMsgW::Attention(QWidget *ParForm, const QString &text) {
  return ShowMsg(ParForm, mAttention, {bOk}, text, QStringLiteral("ВНИМАНИЕ:"));
}
TbtnType TMsgW::Question(const QString &text) {
  return Question(nullptr, text);
}
TbtnType TMsgW::Question(QWidget *ParForm, const QString &text) {
  return ShowMsg(ParForm, mQuestion, {bYes, bNo, bCancel}, text, QStringLiteral("ПРЕДУПРЕЖДЕНИЕ:"));
}
TbtnType TMsgW::Block(const QString &text) {
  return Block(nullptr, text);
}
TbtnType TMsgW::Block(QWidget *ParForm, const QString &text) {
  return ShowMsg(ParForm, mBlock, {bClose}, text, QStringLiteral("ДОСТУП ЗАБЛОКИРОВАН!"));
}

TPromptRequest TMsgW::MakeRequest(TmsgType MsgType, const QList<TbtnType> &Buttons,
                                  const QString &Text, const QString &Header) {
  return Prompts::MessageRequest(MsgType, Buttons, Text, Header);
}

TbtnType TMsgW::ShowMsg(QWidget *ParentForm, TmsgType MsgType, const QList<TbtnType> &Buttons,
                        const QString &Text, const QString &Header) {
  // Without a widget application no window can exist: the request then goes the way of every
  // prompt that cannot be shown.
  if (Prompts::HasAnswerer() || !qobject_cast<QApplication *>(QCoreApplication::instance())) {
    // The answer counts only if it is a valid button that this box offers: bNo given to a box with
    // bOk alone comes back as bNil.
    const TPromptAnswer a = Prompts::Ask(MakeRequest(MsgType, Buttons, Text, Header));
    // The real box gives nothing but a button it shows, or none.
    if (isButtonValue(a.Button) && Buttons.contains(TbtnType(a.Button)))
      return TbtnType(a.Button);
    return bNil;
  }
  return RunMsgWindow(ParentForm, MsgType, Buttons, Text, Header);
}

TbtnType TMsgW::RunMsgWindow(QWidget *ParentForm, TmsgType MsgType, const QList<TbtnType> &Buttons,
                             const QString &Text, const QString &Header) {
  // The window must outlive exec, since the pressed button is read from it; it is destroyed on
  // return.
  std::unique_ptr<TMsgW> w(CreateMsgWindow(ParentForm, MsgType, Buttons, Text, Header));
  w->exec();
  return w->FButtonClick;
}

TMsgW *TMsgW::CreateMsgWindow(QWidget *ParentForm, TmsgType MsgType, const QList<TbtnType> &Buttons,
                              const QString &Text, const QString &Header) {
  // Created without a Qt parent, so the caller owns it; ParentForm serves only for placing it.
  auto *w = new TMsgW();
  // The order matters: the window is sized before it is centred.
  w->ResetForm();
  w->SetButtons(Buttons);
  // The added CR becomes a line break in displayText, so one line of text is measured as two. The
  // header set next has no part in the sizing: FitText reserves one bold line even when it is
  // empty.
  w->SetInfoText(Text + QLatin1Char('\r'));
  w->lblHeader->setText(Header);
  w->SetParentForm(ParentForm);
  w->SetMsgType(MsgType);
  return w;
}

void TMsgW::RegisterPromptShower() {
  // Calls RunMsgWindow and not ShowMsg, because ShowMsg may itself pass the request to
  // Prompts::Ask.
  Prompts::SetShower(TPromptKind::Message, [](const TPromptRequest &r) {
    QList<TbtnType> buttons;
    for (int b : r.Buttons)
      if (isButtonValue(b))
        buttons.append(TbtnType(b));
    // Buttons and kind arrive as plain integers: values outside the button range are dropped
    // above, and an unknown kind is shown as mInfo.
    const TmsgType kind = (r.MsgType >= mInfo && r.MsgType <= mBlock) ? TmsgType(r.MsgType) : mInfo;
    TPromptAnswer a;
    a.Button = RunMsgWindow(nullptr, kind, buttons, r.Text, r.Header);
    // Accepted means that some button was pressed, bNo and bCancel included.
    a.Accepted = a.Button != bNil;
    return a;
  });
}

// ---- the window ----

void TMsgW::ResetForm() {
  FButtonClick = bNil;
  FMemoMode = false;
  TextPanel->show();
  MemoPanel->hide();
  setWindowTitle(kCaption);
  // FitText only ever widens from the current width, so each new text has to start from the narrow
  // one.
  setClientSize(kStartWidth, height());
}

void TMsgW::SetButtons(const QList<TbtnType> &Buttons) {
  FButtons = Buttons;
  // All are hidden first, so buttons of an earlier set do not remain. The order of the list does
  // not matter, as layoutChildren places buttons by its own order lists.
  for (QPushButton *b : FButtonWidgets)
    b->hide();
  for (TbtnType b : Buttons)
    if (isButtonValue(b))
      FButtonWidgets[b]->show();
  layoutChildren();
}

QPushButton *TMsgW::Button(TbtnType b) const {
  return isButtonValue(b) ? FButtonWidgets[b] : nullptr;
}

void TMsgW::SetInfoText(const QString &Value) {
  // The unconverted text is kept because enterMemoMode needs it after clearing the label.
  FInfoText = Value;
  FitText(Value);
}

int TMsgW::textWidthFor(int windowWidth) const {
  return qMax(1, windowWidth - kTextLeft - kTextRightMargin);
}

int TMsgW::labelHeightFor(int windowWidth) const {
  // At least 1, since FitText divides by this height.
  return qMax(1, lblText->heightForWidth(textWidthFor(windowWidth)));
}

// Finds a size for the text: the panel grows with the label, then the window widens step by step
// while the text is too tall for its width. If the window becomes too high on the way, the text
// moves to the memo.
void TMsgW::FitText(const QString &Text) {
  // The design's 44 / 26 / 18 are those of a 13-pixel line: room for the bold header line and
  // a label of two lines (one line of text and the trailing line break). The same rule is kept
  // for the fonts in use here.
  const int headerRoom = qMax(kDesignHeaderRoom, 2 + FHeaderHeight + kTextTopMargin + 1);
  const int lineHeight = lblText->fontMetrics().height();
  // With header and text lines of 16 pixels, headerRoom is 2 + 16 + 4 + 1 = 23 and the panel 23 +
  // 32 = 55, giving a threshold of 32. Two lines keep the panel at 55; three lines (48) make it 71
  // and the client height 111.
  const int designPanel = qMax(kDesignPanelHeight, headerRoom + 2 * lineHeight);
  const int threshold = designPanel - headerRoom;

  lblText->setText(displayText(Text));
  int w = width();
  int labelHeight = labelHeightFor(w);
  FTextPanelHeight = labelHeight > threshold ? labelHeight + headerRoom : designPanel;
  setClientSize(w, FTextPanelHeight + kButtonRoom);
  double ratio = double(w) / labelHeight;
  // At width 400 a label 235 high passes (1.702), while one 236 high (1.695) widens the window to
  // 450, where the text is wrapped and measured again.
  while (ratio < kMinRatio) {
    w += kWidthStep;
    labelHeight = labelHeightFor(w);
    FTextPanelHeight = labelHeight + headerRoom;
    setClientSize(w, FTextPanelHeight + kButtonRoom);
    ratio = double(w) / labelHeight;
    // Tested after each widening, even when the new ratio is already sufficient, so a
    // well-proportioned but too high window also switches to the memo.
    if (outerHeight() > kMaxOuterHeight) {
      enterMemoMode();
      return;
    }
  }
  layoutChildren();
}

void TMsgW::enterMemoMode() {
  // Set before the resize, because layoutChildren runs inside it and gives the label no height in
  // this mode.
  FMemoMode = true;
  lblText->clear();
  setClientSize(kMemoWidth, kMemoHeight);
  TextPanel->hide();
  Memo->setPlainText(displayText(FInfoText));
  MemoPanel->show();
  layoutChildren();
}

void TMsgW::setClientSize(int w, int h) {
  setFixedSize(w, h);
  // Qt holds back the resize event of a window not yet shown, so the children are placed here
  // directly.
  layoutChildren();
}

int TMsgW::outerHeight() const {
  return height() + (frameGeometry().height() - geometry().height());
}

void TMsgW::SetParentForm(QWidget *Value) {
  FParentForm = Value;
  CentreOnForm(this, Value);
}

void TMsgW::SetMsgType(TmsgType Value) {
  FMsgType = Value;
  const QPixmap picture = kindPicture(style(), Value);
  PicturePanel->clear();
  MemoPicture->clear();
  // Both pictures are set, so the right one shows whichever view FitText has chosen.
  PicturePanel->setPixmap(picture);
  MemoPicture->setPixmap(picture);
}

// Places all children from the window size, FTextPanelHeight and FMemoMode. It changes none of
// these, so it can be called repeatedly.
void TMsgW::layoutChildren() {
  const int w = width();
  const int h = height();
  TextPanel->setGeometry(0, 0, w, FTextPanelHeight);
  PicturePanel->setGeometry(2, 2, kPictureSize, qMax(kPictureSize, FTextPanelHeight - 4));
  lblHeader->setGeometry(kTextLeft, 2, textWidthFor(w), FHeaderHeight);
  const int textTop = 2 + FHeaderHeight + kTextTopMargin;
  lblText->setGeometry(kTextLeft, textTop, textWidthFor(w),
                       FMemoMode ? 0 : lblText->heightForWidth(textWidthFor(w)));

  const int memoHeight = qMax(0, h - kButtonRowHeight);
  MemoPanel->setGeometry(0, 0, w, memoHeight);
  MemoPicture->setGeometry(0, 0, kPictureSize, memoHeight);
  Memo->setGeometry(kPictureSize, 0, qMax(0, w - kPictureSize), memoHeight);

  ButtonPanel->setGeometry(0, h - kButtonRowHeight, w, kButtonRowHeight);
  // Buttons are packed inwards from the right with gaps of 2. In a box 400 wide with bYes, bNo and
  // bCancel, bYes stands at 318, bNo at 236 and bCancel, from the left, at 2.
  int right = w - 2;
  for (TbtnType t : kRightOrder) {
    QPushButton *b = FButtonWidgets[t];
    // isHidden tells whether the button itself was hidden; isVisible would be false for every
    // button until the dialog is shown.
    if (b->isHidden())
      continue;
    right -= b->width();
    b->move(right, 2);
    right -= 2;
  }
  int left = 2;
  for (TbtnType t : kLeftOrder) {
    QPushButton *b = FButtonWidgets[t];
    if (b->isHidden())
      continue;
    b->move(left, 2);
    left += b->width() + 2;
  }
}

void TMsgW::resizeEvent(QResizeEvent *event) {
  QDialog::resizeEvent(event);
  layoutChildren();
}

void TMsgW::btnOkClick(QPushButton *sender) {
  for (const ButtonDesign &d : kButtons)
    if (sender->objectName() == QLatin1String(d.name)) {
      // Stored before accept, whose own result code is not used.
      FButtonClick = d.type;
      break;
    }
  accept();
}

// Returns true for Enter and Esc even when no matching button is shown, so the caller treats the
// key as used up; other keys give false.
bool TMsgW::handleKey(int key) {
  const TbtnType *first = nullptr;
  const TbtnType *last = nullptr;
  if (key == Qt::Key_Return || key == Qt::Key_Enter) {
    first = std::begin(kEnterOrder);
    last = std::end(kEnterOrder);
  } else if (key == Qt::Key_Escape) {
    first = std::begin(kEscOrder);
    last = std::end(kEscOrder);
  } else {
    return false;
  }
  bool pressed = false;
  // There is no break on purpose of the order lists: with bNo and bCancel shown, Esc first picks
  // bNo, then bCancel replaces it.
  for (const TbtnType *t = first; t != last; ++t)
    if (!FButtonWidgets[*t]->isHidden()) {
      FButtonClick = *t;
      pressed = true;
    }
  if (pressed)
    accept();
  return true;
}

void TMsgW::keyPressEvent(QKeyEvent *event) {
  // No other key does anything; in particular Esc does not close a box without Esc buttons.
  handleKey(event->key());
  // The base handler is not called, as QDialog would reject the box on Esc.
  event->accept();
}

// The memo receives the keys while it has focus. Enter and Esc are taken from it here, while
// scrolling and copying keys still reach it.
bool TMsgW::eventFilter(QObject *watched, QEvent *event) {
  if (watched == Memo && event->type() == QEvent::KeyPress &&
      handleKey(static_cast<QKeyEvent *>(event)->key()))
    return true;
  return QDialog::eventFilter(watched, event);
}
