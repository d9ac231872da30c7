// labels: unit gui
#include "Form_CDate.h"
#include "PromptScript.h"
#include "TestFixtures.h"
#include "TesvarUtil.h"
#include "TextFormat.h"

#include <QAbstractItemView>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include <functional>

namespace {
// Answers each TCDate run during its lifetime by calling the given function on the open dialog.
// The function has to close the dialog itself, with a button or a key.
class DateDriver {
public:
  explicit DateDriver(std::function<void(TCDate &)> drive) {
    SetModalDriver([drive](QDialog *d) {
      auto *dialog = qobject_cast<TCDate *>(d);
      // Another kind of dialog is reported as not handled here.
      if (!dialog)
        return false;
      drive(*dialog);
      return true;
    });
  }
  // The hook is global to the program, so it is emptied here; otherwise the next test's dialogs
  // would still reach this function.
  ~DateDriver() { SetModalDriver({}); }
};

using TestFixtures::dateOf;

// Types over the whole masked box, as a person who selects it and types.
void retype(QLineEdit *box, const QString &digits) {
  // Delete empties the selected text but the mask's dots stay, so the cursor is sent to the start
  // and digits alone are typed: "01012000" becomes 01.01.2000.
  box->selectAll();
  QTest::keyClick(box, Qt::Key_Delete);
  box->home(false);
  QTest::keyClicks(box, digits);
}

// Row and column count cells of the calendar's inner view, not days, so the caller reads the
// picked date back from the calendar.
void clickDay(QCalendarWidget *calendar, int row, int column) {
  auto *view = calendar->findChild<QAbstractItemView *>();
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                    view->visualRect(view->model()->index(row, column)).center());
}
} // namespace

// Exercises the date dialog in two ways: with answers from a PromptScript, and through its real
// widgets by a DateDriver. In the second way the checks run inside the driver's function, where a
// failed QVERIFY or QCOMPARE leaves that function and not the test itself.
class tst_Form_CDate : public QObject {
  Q_OBJECT
private slots:
  void scriptedAnswersAreChecked();
  void cancelGivesTheCallersDate();
  void impossibleDateDisablesSelect_data();
  void impossibleDateDisablesSelect();
  void calendarAndBoxInStep();
  void clearedCalendarTakesTheEnteredDateBack();
  void todayBox();
  void enterInTheBox();
  void scaleStopsAtTheEnds();
};

void tst_Form_CDate::scriptedAnswersAreChecked() {
  // The first call uses up three of these steps: 31.02 is refused with a box, the dialog asks
  // again, and 29.02 passes because 2020 is a leap year. The last step cancels the second call.
  PromptScript script;
  script.expectText(TPromptKind::Date, "Дата:", "31.02.2020")
      .expectButton("Некорректно указана дата", bClose)
      .expectText(TPromptKind::Date, "Дата:", "29.02.2020")
      .expect(TPromptKind::Date, "Дата:", TPromptAnswer());
  const VDate chosen = TCDate::Get_VDate(nullptr, dateOf(2021, 3, 5));
  QVERIFY(chosen.ASSIGN);
  QCOMPARE(chosen.VALUE, dateOf(2020, 2, 29));
  QCOMPARE(script.seen().at(0).Preset, QStringLiteral("05.03.2021"));
  QCOMPARE(script.seen().at(0).Caption, QStringLiteral("Изменение даты"));
  // Cancel: an unassigned date.
  QVERIFY(TCDate::Get_VDate(nullptr, dateOf(2021, 3, 5)).IsNull());
  QVERIFY2(script.done(), qPrintable(script.report()));
}

// Typing changes Date_Enter at once, while Date_Default keeps the caller's date, and that is what
// a cancel returns. The driver serves both the static and the instance call.
void tst_Form_CDate::cancelGivesTheCallersDate() {
  DateDriver driver([](TCDate &d) {
    retype(d.edDate, "01012000");
    QCOMPARE(d.Date_Enter, dateOf(2000, 1, 1));
    QCOMPARE(d.Date_Default, dateOf(2021, 3, 5));
    d.btnCancel->click();
  });
  QCOMPARE(TCDate::Get_Date(nullptr, dateOf(2021, 3, 5)), dateOf(2021, 3, 5));
  TCDate dialog;
  QCOMPARE(dialog.GetDate(nullptr, dateOf(2021, 3, 5)), dateOf(2021, 3, 5));
  QCOMPARE(dialog.result(), int(QDialog::Rejected));
}

void tst_Form_CDate::impossibleDateDisablesSelect_data() {
  QTest::addColumn<QString>("digits");
  // The rows cover a day past the month's end, months and a day out of range, and a year of three
  // digits. Each has to leave the dialog without a date to select.
  QTest::newRow("31st of February") << "31022021";
  QTest::newRow("month 00") << "01002021";
  QTest::newRow("month 13") << "01132021";
  QTest::newRow("day 00") << "00012021";
  QTest::newRow("year not typed to the end") << "0101202";
}

void tst_Form_CDate::impossibleDateDisablesSelect() {
  QFETCH(QString, digits);
  DateDriver driver([&digits](TCDate &d) {
    QVERIFY(d.btnSelect->isEnabled());
    QCOMPARE(d.Calendar->selectedDate(), QDate(2021, 3, 5));
    retype(d.edDate, digits);
    QVERIFY(!d.btnSelect->isEnabled());
    QCOMPARE(d.CalendarValue(), TCDate::NoDate);
    QVERIFY(!d.cbToday->isChecked());
    QCOMPARE(d.Date_Enter, dateOf(2021, 3, 5)); // the last good date stays entered
    // A good date after the bad one must bring back the button and the calendar's day, or the
    // dialog could not be accepted any more.
    retype(d.edDate, "28022021");
    QVERIFY(d.btnSelect->isEnabled());
    QCOMPARE(d.Calendar->selectedDate(), QDate(2021, 2, 28));
    QCOMPARE(d.CalendarValue(), dateOf(2021, 2, 28));
    d.btnSelect->click();
  });
  TCDate dialog;
  QCOMPARE(dialog.GetDate(nullptr, dateOf(2021, 3, 5)), dateOf(2021, 2, 28));
}

void tst_Form_CDate::calendarAndBoxInStep() {
  DateDriver driver([](TCDate &d) {
    QCOMPARE(d.Calendar->firstDayOfWeek(), Qt::Monday);
    QCOMPARE(d.Calendar->minimumDate(), QDate(1900, 1, 1));
    QCOMPARE(d.Calendar->maximumDate(), QDate(2200, 12, 31));
    // A picked day goes into the box, also after an impossible date had switched "Выбрать" off.
    retype(d.edDate, "99");
    QVERIFY(!d.btnSelect->isEnabled());
    clickDay(d.Calendar, 3, 3);
    const QDate picked = d.Calendar->selectedDate();
    QCOMPARE(d.edDate->text(), picked.toString(QStringLiteral("dd.MM.yyyy")));
    QCOMPARE(d.Date_Enter, dateOf(picked.year(), picked.month(), picked.day()));
    QVERIFY(d.btnSelect->isEnabled());
    d.btnSelect->click();
  });
  TCDate dialog;
  const TDate result = dialog.GetDate(nullptr, dateOf(2020, 5, 5));
  QCOMPARE(result, dialog.Date_Enter);
  // Makes sure that the click really moved the date and did not land on the starting day.
  QVERIFY(result != dateOf(2020, 5, 5));
}

void tst_Form_CDate::clearedCalendarTakesTheEnteredDateBack() {
  DateDriver driver([](TCDate &d) {
    // Clearing the calendar triggers its handler, which puts the entered date back, so neither the
    // calendar nor the box is left empty.
    d.SetCalendarValue(TCDate::NoDate); // handlers attached, as a person's clearing
    QCOMPARE(d.CalendarValue(), dateOf(2022, 7, 1));
    QCOMPARE(d.edDate->text(), QStringLiteral("01.07.2022"));
    d.btnCancel->click();
  });
  TCDate dialog;
  dialog.GetDate(nullptr, dateOf(2022, 7, 1));
}

void tst_Form_CDate::todayBox() {
  const TDate today = TextFormat::today();
  DateDriver driver([today](TCDate &d) {
    QCOMPARE(d.cbToday->text(), TextFormat::dateText(today));
    QVERIFY(!d.cbToday->isChecked());
    // The click goes near the left edge, onto the tick itself, since the middle of a wide check
    // box may lie outside its clickable part.
    QTest::mouseClick(d.cbToday, Qt::LeftButton, {}, QPoint(5, d.cbToday->height() / 2));
    QVERIFY(d.cbToday->isChecked());
    QCOMPARE(d.Date_Enter, today);
    QCOMPARE(d.edDate->text(), TextFormat::dateText(today));
    QCOMPARE(d.CalendarValue(), today);
    // Unticking keeps the date.
    QTest::mouseClick(d.cbToday, Qt::LeftButton, {}, QPoint(5, d.cbToday->height() / 2));
    QVERIFY(!d.cbToday->isChecked());
    QCOMPARE(d.Date_Enter, today);
    // Typing today's date ticks it, another date unticks it.
    retype(d.edDate, TextFormat::dateText(today).remove(u'.'));
    QVERIFY(d.cbToday->isChecked());
    retype(d.edDate, "01011999");
    QVERIFY(!d.cbToday->isChecked());
    d.btnSelect->click();
  });
  TCDate dialog;
  QCOMPARE(dialog.GetDate(nullptr, dateOf(2001, 1, 1)), dateOf(1999, 1, 1));
  // Started on today: ticked from the start.
  DateDriver again([](TCDate &d) {
    QVERIFY(d.cbToday->isChecked());
    d.btnCancel->click();
  });
  dialog.GetDate(nullptr);
}

void tst_Form_CDate::enterInTheBox() {
  DateDriver driver([](TCDate &d) {
    retype(d.edDate, "3102");
    QTest::keyClick(d.edDate, Qt::Key_Return); // does nothing on no date
    // Rejected is also the result of a dialog that has not been closed yet, so it takes the
    // visibility check below to prove that Enter did nothing.
    QCOMPARE(d.result(), int(QDialog::Rejected));
    QVERIFY(d.isVisible());
    retype(d.edDate, "15062010");
    QTest::keyClick(d.edDate, Qt::Key_Return);
    QCOMPARE(d.result(), int(QDialog::Accepted));
  });
  QCOMPARE(TCDate::Get_Date(nullptr, dateOf(2021, 3, 5)), dateOf(2010, 6, 15));
}

// The scale runs from 0 to 10 and stops at both ends: one click down at 0 changes nothing, and of
// twelve clicks up ten count. The dialog is not shown for this.
void tst_Form_CDate::scaleStopsAtTheEnds() {
  TCDate dialog;
  QCOMPARE(dialog.Scale(), 0);
  QCOMPARE(dialog.size(), QSize(270, 310));
  dialog.btnScaleDown->click();
  QCOMPARE(dialog.Scale(), 0);
  for (int i = 0; i < 12; ++i)
    dialog.btnScaleUp->click();
  QCOMPARE(dialog.Scale(), 10);
  // Each step adds 8 to the width and 7 to the height, so scale 10 gives 350 by 380. The parts
  // grow at their own rates: fonts by 1, the buttons' width by 2, the calendar's panel by 3 a
  // step.
  QCOMPARE(dialog.size(), QSize(270 + 80, 310 + 70));
  QCOMPARE(dialog.btnScaleUp->toolTip(), QStringLiteral("Масштаб окна: +10"));
  QCOMPARE(dialog.btnSelect->width(), 90 + 20);
  QCOMPARE(dialog.btnCancel->width(), 78 + 20);
  QCOMPARE(dialog.btnSelect->font().pixelSize(), 13 + 10);
  QCOMPARE(dialog.pnlButtons->height(), 40 + 10);
  QCOMPARE(dialog.pnlCalendar->height(), 180 + 30);
  QCOMPARE(dialog.edDate->width(), 80 + 20);
  QCOMPARE(dialog.edDate->font().pixelSize(), 13 + 10);
  QCOMPARE(dialog.lblToday->width(), 80 + 20);
  dialog.btnScaleDown->click();
  QCOMPARE(dialog.Scale(), 9);
  QCOMPARE(dialog.btnScaleDown->toolTip(), QStringLiteral("Масштаб окна: +9"));
  QCOMPARE(dialog.lblDate->font().pixelSize(), 13 + 9);
}

TESVAR_TEST_MAIN(tst_Form_CDate)
#include "tst_Form_CDate.moc"
