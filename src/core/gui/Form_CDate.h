#pragma once
// TCDate ("Изменение даты"): the modal date picker of the system. The date is typed into a
// masked box, picked in a month calendar or set to today with a tick box; the three stay in
// step. Cancel gives the caller's date back.

#include "Tesvar_Types.h"
#include "UInterfaceHelpers.h"

#include <QDialog>

class QCalendarWidget;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

class TCDate : public QDialog {
  Q_OBJECT
public:
  // The calendar's value while it holds no date.
  static constexpr double NoDate = -700000.0;
  static constexpr int MaxScale = 10;

  explicit TCDate(QWidget *parent = nullptr);

  // Centred on ParentForm, started at DefDate. OK: the date entered; otherwise DefDate.
  TDate GetDate(QWidget *ParentForm, TDate DefDate);
  TDate GetDate(QWidget *ParentForm); // started at today

  // Each makes a dialog owned by the application, runs GetDate and frees it.
  static TDate Get_Date(QWidget *ParentForm);
  static TDate Get_Date(QWidget *ParentForm, TDate DefDate);
  // The chosen date, assigned, on OK; unassigned otherwise.
  static VDate Get_VDate(QWidget *ParentForm, TDate DefDate);

  // The box as a date: day from characters 1-2, month 4-5, year 7-10; false when they do not
  // form a real date.
  bool ParseDate(TDate *ADate) const;
  // The calendar's date, NoDate while it holds none; setting NoDate clears its selection.
  double CalendarValue() const;
  void SetCalendarValue(double AValue);
  // Steps of 0..10: fonts, sizes and hints follow.
  void SetScale(int AScale);
  int Scale() const { return FScale; }

  TDate Date_Default = 0;
  TDate Date_Enter = 0;

  QLabel *lblDate = nullptr;   // "Дата:"
  QLineEdit *edDate = nullptr; // mask 00.00.0000
  QPushButton *btnScaleUp = nullptr;
  QPushButton *btnScaleDown = nullptr;
  QCalendarWidget *Calendar = nullptr;
  QLabel *lblToday = nullptr;       // "Сегодня:"
  QCheckBox *cbToday = nullptr;     // captioned with today's date
  QPushButton *btnCancel = nullptr; // "Отмена"
  QPushButton *btnSelect = nullptr; // "Выбрать"
  QWidget *pnlDate = nullptr;
  QWidget *pnlCalendar = nullptr;
  QWidget *pnlButtons = nullptr;

public slots:
  void edDateChanged();
  void CalendarChanged();
  void cbTodayClicked(bool AChecked);
  // Closes with OK when the box holds a date; otherwise says so and stays.
  void btnSelectClick();
  void btnScaleUpClick();
  void btnScaleDownClick();

protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  void prepare(QWidget *ParentForm, TDate DefDate);
  int execute();
  // Puts Date_Enter into the box, the calendar and the tick box without their handlers.
  void showDateEnter(bool box, bool calendar);
  void setCalendarEmptyLook(bool empty);
  static bool isToday(TDate ADate);

  int FScale = 0;
  bool FCalendarEmpty = false;
  TcxStyle StyleButton;
  TcxStyle StyleEdit;
  TcxStyle StyleLabel;
};
