/*
 * Lets the user choose a date through a masked text box, a month calendar or a tick box for today,
 * with Date_Enter as the value they share. A change in one control runs its handler, which stores
 * the date in Date_Enter and calls showDateEnter to refresh the others with their signals blocked,
 * so the handlers do not set each other off. GetDate fills the controls through prepare, runs the
 * dialog through execute and hands back Date_Enter or the caller's default. An unreadable text
 * puts the calendar into an empty state, which FCalendarEmpty records beside the widget. SetScale
 * derives fonts and sizes from one step number.
 */
#include "Form_CDate.h"

#include "FSlotGuard.h"
#include "Form_MsgW.h"
#include "TextFormat.h"

#include <QAbstractItemView>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTextCharFormat>
#include <QVBoxLayout>

#include <cmath>

namespace {
QString dmy(TDate date) {
  return TextFormat::dateText(date);
}

// Works on a copy, so family, weight and the caller's own font stay as they are.
QFont withPixelSize(QFont font, int size) {
  font.setPixelSize(size);
  return font;
}
} // namespace

TCDate::TCDate(QWidget *parent) : QDialog(parent) {
  setObjectName(QStringLiteral("CDate"));
  setWindowTitle(QStringLiteral("Изменение даты"));
  setWindowFlag(Qt::WindowStaysOnTopHint, true);

  pnlDate = new QWidget(this);
  pnlDate->setObjectName(QStringLiteral("pnlDate"));
  lblDate = new QLabel(QStringLiteral("Дата:"), pnlDate);
  edDate = new QLineEdit(pnlDate);
  edDate->setObjectName(QStringLiteral("edDate"));
  // Two digits, point, two digits, point, four digits; a place not yet typed shows "_".
  edDate->setInputMask(QStringLiteral("99.99.9999;_"));
  // The filter sees the box's keys before the box does, which is how Enter gets its own handling
  // in eventFilter.
  edDate->installEventFilter(this);
  btnScaleUp = new QPushButton(QStringLiteral("+"), pnlDate);
  btnScaleUp->setObjectName(QStringLiteral("btnScaleUp"));
  btnScaleDown = new QPushButton(QStringLiteral("-"), pnlDate);
  btnScaleDown->setObjectName(QStringLiteral("btnScaleDown"));
  for (QPushButton *b : {btnScaleUp, btnScaleDown})
    b->setFixedSize(24, 22);
  auto *dateRow = new QHBoxLayout(pnlDate);
  dateRow->setContentsMargins(6, 0, 6, 0);
  dateRow->addWidget(lblDate);
  dateRow->addWidget(edDate);
  dateRow->addStretch(1);
  dateRow->addWidget(btnScaleUp);
  dateRow->addWidget(btnScaleDown);

  pnlCalendar = new QWidget(this);
  pnlCalendar->setObjectName(QStringLiteral("pnlCalendar"));
  Calendar = new QCalendarWidget(pnlCalendar);
  Calendar->setObjectName(QStringLiteral("Calendar"));
  Calendar->setFirstDayOfWeek(Qt::Monday);
  Calendar->setDateRange(QDate(1900, 1, 1), QDate(2200, 12, 31));
  Calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
  auto *calendarBox = new QVBoxLayout(pnlCalendar);
  calendarBox->setContentsMargins(6, 0, 6, 0);
  calendarBox->addWidget(Calendar);

  auto *todayRow = new QHBoxLayout;
  todayRow->setContentsMargins(6, 0, 6, 0);
  lblToday = new QLabel(QStringLiteral("Сегодня:"), this);
  cbToday = new QCheckBox(this);
  cbToday->setObjectName(QStringLiteral("cbToday"));
  todayRow->addWidget(lblToday);
  todayRow->addWidget(cbToday, 1);

  pnlButtons = new QWidget(this);
  pnlButtons->setObjectName(QStringLiteral("pnlButtons"));
  btnCancel = new QPushButton(QStringLiteral("Отмена"), pnlButtons);
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  btnSelect = new QPushButton(QStringLiteral("Выбрать"), pnlButtons);
  btnSelect->setObjectName(QStringLiteral("btnSelect"));
  for (QPushButton *b : {btnCancel, btnSelect, btnScaleUp, btnScaleDown}) {
    // With both flags off, Enter elsewhere in the dialog does not press a button by way of
    // QDialog's default button.
    b->setAutoDefault(false);
    b->setDefault(false);
  }
  auto *buttonRow = new QHBoxLayout(pnlButtons);
  buttonRow->setContentsMargins(6, 4, 6, 4);
  buttonRow->addWidget(btnCancel);
  buttonRow->addStretch(1);
  buttonRow->addWidget(btnSelect);

  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 6, 0, 0);
  layout->setSpacing(4);
  layout->addWidget(pnlDate);
  layout->addWidget(pnlCalendar);
  layout->addLayout(todayRow);
  layout->addStretch(1);
  layout->addWidget(pnlButtons);

  GuardedConnect(edDate, &QLineEdit::textChanged, this, "Ввод даты", &TCDate::edDateChanged);
  GuardedConnect(Calendar, &QCalendarWidget::selectionChanged, this, "Выбор даты в календаре",
                 [this] {
                   // The mark must go before CalendarChanged runs: while it is set, CalendarValue
                   // returns NoDate, and the date just picked would be overwritten with the old
                   // Date_Enter.
                   FCalendarEmpty = false;
                   setCalendarEmptyLook(false);
                   CalendarChanged();
                 });
  // A click on the date the empty-looking calendar still holds changes no selection.
  GuardedConnect(Calendar, &QCalendarWidget::clicked, this, "Выбор даты в календаре", [this] {
    // Needed only while the calendar is marked empty. Otherwise the click either changed the
    // selection, which the handler above takes care of, or changed nothing.
    if (!FCalendarEmpty)
      return;
    FCalendarEmpty = false;
    setCalendarEmptyLook(false);
    CalendarChanged();
  });
  // clicked, unlike toggled, is not emitted by setChecked, so ticking the box from code does not
  // run cbTodayClicked.
  GuardedConnect(cbToday, &QCheckBox::clicked, this, "Сегодня", &TCDate::cbTodayClicked);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  GuardedConnect(btnSelect, &QPushButton::clicked, this, "Выбрать", &TCDate::btnSelectClick);
  GuardedConnect(btnScaleUp, &QPushButton::clicked, this, "Увеличить", &TCDate::btnScaleUpClick);
  GuardedConnect(btnScaleDown, &QPushButton::clicked, this, "Уменьшить",
                 &TCDate::btnScaleDownClick);

  // Comes last because it works on the controls created above.
  SetScale(0);
}

// ---- operations ----

TDate TCDate::GetDate(QWidget *ParentForm, TDate DefDate) {
  prepare(ParentForm, DefDate);
  if (execute() == QDialog::Accepted)
    return Date_Enter;
  // Date_Enter may already hold a date tried out before Cancel, so the argument is returned and
  // not the field.
  return DefDate;
}

TDate TCDate::GetDate(QWidget *ParentForm) {
  return GetDate(ParentForm, TextFormat::today());
}

TDate TCDate::Get_Date(QWidget *ParentForm) {
  return Get_Date(ParentForm, TextFormat::today());
}

TDate TCDate::Get_Date(QWidget *ParentForm, TDate DefDate) {
  TCDate dialog;
  return dialog.GetDate(ParentForm, DefDate);
}

VDate TCDate::Get_VDate(QWidget *ParentForm, TDate DefDate) {
  TCDate dialog;
  const TDate date = dialog.GetDate(ParentForm, DefDate);
  // The date alone cannot tell Cancel from accepting an unchanged DefDate, as both give DefDate;
  // result() separates them.
  if (dialog.result() == QDialog::Accepted)
    return VDate(date);
  return VDate();
}

void TCDate::prepare(QWidget *ParentForm, TDate DefDate) {
  CentreOnForm(this, ParentForm);
  Date_Default = DefDate;
  Date_Enter = DefDate;
  {
    // Without the blockers the first setText would run edDateChanged while the other controls
    // still show the previous run, and SetCalendarValue could call CalendarChanged.
    const QSignalBlocker b1(edDate), b2(Calendar), b3(cbToday);
    edDate->setText(dmy(Date_Enter));
    SetCalendarValue(Date_Enter);
    cbToday->setText(dmy(TextFormat::today()));
    cbToday->setChecked(isToday(Date_Enter));
  }
  // A dialog that is used again must not keep "Выбрать" off from its last run.
  btnSelect->setEnabled(ParseDate(nullptr));
}

int TCDate::execute() {
  // Takes the text now in the box, so prepare has to run first.
  const TPromptRequest request =
      Prompts::InputRequest(TPromptKind::Date, windowTitle(), lblDate->text(), edDate->text());
  return RunModal(this, request, [this](const TPromptAnswer &answer) {
    // Signals are live here: a readable answer reaches Date_Enter through edDateChanged before
    // btnSelectClick accepts. An unreadable one is refused by btnSelectClick, and the callback
    // returns false.
    edDate->setText(answer.Text);
    btnSelectClick();
    return result() == QDialog::Accepted;
  });
}

// ---- the three controls in step ----

bool TCDate::isToday(TDate ADate) {
  // The fraction is cut off before comparing, so 45000.75 counts as day 45000.
  return std::trunc(ADate) == TextFormat::today();
}

bool TCDate::ParseDate(TDate *ADate) const {
  // By position on the shown text, where a place not yet typed is "_" and reads as no number.
  TDate date = 0;
  // displayText keeps the blanks that text() leaves out, so the places do not shift: "1_.05.____"
  // has its month at characters 4-5, while text() would give "1.05." with the month one place
  // earlier.
  if (!TextFormat::readDateAt(edDate->displayText(), TextFormat::DatePositions::DayMonthYear,
                              &date))
    return false;
  // Callers that only want to know whether the text is a date pass null.
  if (ADate)
    *ADate = date;
  return true;
}

double TCDate::CalendarValue() const {
  // Tested first, because selectedDate still returns the last date while the calendar merely looks
  // empty.
  if (FCalendarEmpty)
    return NoDate;
  TDate date = 0;
  if (!TextFormat::fromQDate(Calendar->selectedDate(), &date))
    return NoDate;
  return date;
}

void TCDate::SetCalendarValue(double AValue) {
  // An exact comparison of doubles works here because NoDate is passed around as a constant and
  // not calculated.
  if (AValue == NoDate) {
    FCalendarEmpty = true;
    setCalendarEmptyLook(true);
    // Handlers attached: the calendar reports the change as a person's clearing would.
    if (!Calendar->signalsBlocked())
      CalendarChanged();
    return;
  }
  // Reset here and not left to the selectionChanged handler: setSelectedDate emits nothing when
  // the date is the one still selected, and the handler is not reached while signals are blocked.
  FCalendarEmpty = false;
  setCalendarEmptyLook(false);
  Calendar->setSelectedDate(TextFormat::toQDate(AValue));
}

// The calendar always holds some date; holding none is shown by not highlighting it.
void TCDate::setCalendarEmptyLook(bool empty) {
  // The days are drawn by a view inside the calendar widget, so the palette has to be set on that
  // child.
  auto *view = Calendar->findChild<QAbstractItemView *>();
  if (!view)
    return;
  // Starts from the calendar's own palette each time, so a call with empty false brings the normal
  // highlight back.
  QPalette p = Calendar->palette();
  if (empty) {
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive}) {
      // The selected day gets the plain background and text colours, in an active and an inactive
      // window alike, and so looks like its neighbours.
      p.setColor(g, QPalette::Highlight, p.color(g, QPalette::Base));
      p.setColor(g, QPalette::HighlightedText, p.color(g, QPalette::Text));
    }
  }
  view->setPalette(p);
}

// A handler passes false for the control the change came from. Rewriting the box during typing
// would throw the caret to the end, since setText moves it there.
void TCDate::showDateEnter(bool box, bool calendar) {
  const QSignalBlocker b1(edDate), b2(Calendar), b3(cbToday);
  if (box)
    edDate->setText(dmy(Date_Enter));
  if (calendar)
    SetCalendarValue(Date_Enter);
  cbToday->setChecked(isToday(Date_Enter));
  // The box now holds a date, whichever control gave it.
  btnSelect->setEnabled(ParseDate(nullptr));
}

// Runs on each change, so mostly on half-typed dates. These empty the calendar and switch
// btnSelect off, while Date_Enter keeps the last readable date.
void TCDate::edDateChanged() {
  TDate date = 0;
  if (ParseDate(&date)) {
    btnSelect->setEnabled(true);
    Date_Enter = date;
    showDateEnter(false, true);
    return;
  }
  btnSelect->setEnabled(false);
  // The block on Calendar is essential: unblocked, SetCalendarValue(NoDate) calls CalendarChanged,
  // which would write Date_Enter back into the box over the text being typed.
  const QSignalBlocker b2(Calendar), b3(cbToday);
  SetCalendarValue(NoDate);
  cbToday->setChecked(false);
}

void TCDate::CalendarChanged() {
  const double value = CalendarValue();
  if (value != NoDate) {
    Date_Enter = value;
    showDateEnter(true, false);
  } else {
    // A cleared calendar falls back to the last good date in all three controls. This does not
    // loop, as showDateEnter blocks the calendar's signals.
    showDateEnter(true, true);
  }
}

void TCDate::cbTodayClicked(bool AChecked) {
  // Removing the tick names no other date, so nothing changes; the next showDateEnter ticks the
  // box again if Date_Enter is still today.
  if (!AChecked)
    return;
  Date_Enter = TextFormat::today();
  showDateEnter(true, true);
}

void TCDate::btnSelectClick() {
  // Checked again although btnSelect is off for an unreadable date, because the answer handled in
  // execute arrives here without a click.
  if (ParseDate(nullptr)) {
    accept();
    return;
  }
  TMsgW::Error(QStringLiteral("Некорректно указана дата"));
}

bool TCDate::eventFilter(QObject *watched, QEvent *event) {
  if (watched == edDate && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent *>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      // Enter on an unfinished date does nothing. The key is swallowed in both cases, so neither
      // the box nor QDialog acts on it.
      if (ParseDate(nullptr))
        btnSelectClick();
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

// ---- scale ----

void TCDate::btnScaleUpClick() {
  if (FScale < MaxScale)
    SetScale(FScale + 1);
}

void TCDate::btnScaleDownClick() {
  if (FScale > 0)
    SetScale(FScale - 1);
}

void TCDate::SetScale(int AScale) {
  // Values outside the range are pulled to its ends: 12 becomes 10, -1 becomes 0.
  FScale = qBound(0, AScale, MaxScale);
  const TStyleRepository &styles = StyleRepository();
  CopyStyle(StyleButton, styles.ButtonStyle);
  CopyStyle(StyleEdit, styles.EditStyle);
  CopyStyle(StyleLabel, styles.LabelStyle);
  // Sizes start from the repository's style and not from the last result, so repeated calls do not
  // add up: a base of 13 at step 3 is 16 whatever the step before. The repository fonts must be
  // sized in pixels, as pixelSize() gives -1 for a font sized in points.
  StyleEdit.Font.setPixelSize(styles.EditStyle.Font.pixelSize() + FScale);
  StyleLabel.Font.setPixelSize(styles.LabelStyle.Font.pixelSize() + FScale);
  ApplyStyle(edDate, StyleEdit);
  ApplyStyle(lblDate, StyleLabel);
  ApplyStyle(lblToday, StyleLabel);
  ApplyStyle(cbToday, StyleLabel);
  // StyleButton gets no FScale added, so the scale buttons do not take part in the growth of the
  // text.
  CopyButtonFont(btnScaleUp, StyleButton);
  CopyButtonFont(btnScaleDown, StyleButton);

  const QString hint = QStringLiteral("Масштаб окна: +") + QString::number(FScale);
  btnScaleUp->setToolTip(hint);
  btnScaleDown->setToolTip(hint);

  // From 270 by 310 at step 0 to 350 by 380 at step 10; being fixed, the size cannot be dragged by
  // the user.
  setFixedSize(270 + 8 * FScale, 310 + 7 * FScale);

  const int s = FScale;
  ScaleControlMax(0, 0, 0, 40, 0, 0, 0, 0, 1, 0, s, MaxScale, pnlButtons);
  ScaleControlMax(0, 0, 90, 0, 13, 0, 0, 2, 0, 1, s, MaxScale, btnSelect);
  ScaleControlMax(0, 0, 78, 0, 13, 0, 0, 2, 0, 1, s, MaxScale, btnCancel);
  ScaleControlMax(0, 0, 0, 25, 0, 0, 0, 0, 1, 0, s, MaxScale, pnlDate);
  ScaleControlMax(0, 0, 80, 0, 0, 0, 0, 2, 0, 0, s, MaxScale, edDate);
  ScaleControlMax(0, 0, 0, 180, 0, 0, 0, 0, 3, 0, s, MaxScale, pnlCalendar);
  ScaleControlMax(0, 0, 80, 0, 0, 0, 0, 2, 0, 0, s, MaxScale, lblToday);

  // Absolute sizes again, 13 to 23 pixels for the days and 16 to 26 for the navigation bar.
  Calendar->setFont(withPixelSize(Calendar->font(), 13 + FScale));
  // headerTextFormat returns a copy, so the changed format has to be set back to take effect.
  QTextCharFormat dayNames = Calendar->headerTextFormat();
  dayNames.setFont(withPixelSize(Calendar->font(), 13 + FScale));
  Calendar->setHeaderTextFormat(dayNames);
  // Found by the object name Qt gives the bar internally; if there is no such child, its font is
  // left alone.
  if (auto *header = Calendar->findChild<QWidget *>(QStringLiteral("qt_calendar_navigationbar")))
    header->setFont(withPixelSize(header->font(), 16 + FScale));
  Calendar->update();
}
