/*
 * Lets the user set a begin and an end date and hands them back only once they pass the checks.
 * ChangePeriod copies the caller's dates into DATEB and DATEE, shows them and runs the dialog; the
 * field buttons replace one date at a time through askDate. btnSelectClick is the gate: it
 * compares both dates with each other and with DATECALC, and accepts the dialog only if they fit.
 * The caller's variables are written after that acceptance, so a cancelled dialog changes nothing
 * outside. isToAll is read separately by the caller once the dialog has ended.
 */
#include "Form_Period.h"

#include "FObjectDialogs.h"
#include "FSlotGuard.h"
#include "Form_CDate.h"
#include "Form_MsgW.h"
#include "TextFormat.h"
#include "UInterfaceHelpers.h"
#include "UPrompts.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <exception>

TPeriod::TPeriod(QWidget *AOwner) : QDialog(AOwner) {
  setObjectName(QStringLiteral("TPeriod"));
  setWindowTitle(QStringLiteral("Период разработки"));
  auto *layout = new QVBoxLayout(this);
  auto *form = new QFormLayout;
  edDATE_B = new QLineEdit(this);
  edDATE_B->setObjectName(QStringLiteral("edDATE_B"));
  // ButtonEdit returns the action of the button inside the field. It is kept because both a mouse
  // click and the Enter key must lead to the same date dialog.
  edDATE_B_Button = ObjectDialogs::ButtonEdit(edDATE_B);
  edDATE_E = new QLineEdit(this);
  edDATE_E->setObjectName(QStringLiteral("edDATE_E"));
  edDATE_E_Button = ObjectDialogs::ButtonEdit(edDATE_E);
  form->addRow(QStringLiteral("Дата начала разработки"), edDATE_B);
  form->addRow(QStringLiteral("Дата окончания разработки"), edDATE_E);
  layout->addLayout(form);
  ApplyToAll = new QCheckBox(QStringLiteral("Применить ко всем работам"), this);
  ApplyToAll->setObjectName(QStringLiteral("ApplyToAll"));
  layout->addWidget(ApplyToAll);
  auto *buttons = new QHBoxLayout;
  buttons->addStretch();
  btnClose = new QPushButton(QStringLiteral("Отмена"), this);
  btnClose->setObjectName(QStringLiteral("btnClose"));
  btnSelect = new QPushButton(QStringLiteral("Применить период"), this);
  btnSelect->setObjectName(QStringLiteral("btnSelect"));
  // Enter in a date field opens its dialog, not the default button.
  btnSelect->setAutoDefault(false);
  btnClose->setAutoDefault(false);
  buttons->addWidget(btnClose);
  buttons->addWidget(btnSelect);
  layout->addLayout(buttons);
  // The filter is installed after both button actions exist, since eventFilter triggers them
  // without a further test.
  edDATE_B->installEventFilter(this);
  edDATE_E->installEventFilter(this);

  GuardedConnect(edDATE_B_Button, &QAction::triggered, this,
                 QStringLiteral("Дата начала разработки"), [this] { edDATE_BClick(); });
  GuardedConnect(edDATE_E_Button, &QAction::triggered, this,
                 QStringLiteral("Дата окончания разработки"), [this] { edDATE_EClick(); });
  GuardedConnect(btnSelect, &QPushButton::clicked, this, QStringLiteral("Применить период"),
                 [this] { btnSelectClick(); });
  GuardedConnect(btnClose, &QPushButton::clicked, this, QStringLiteral("Отмена"),
                 [this] { reject(); });
}

// Sees the events of the two date fields before they do. Enter, from the main block or the keypad,
// triggers the button of the watched field and is swallowed there; everything else takes the
// normal path through QDialog.
bool TPeriod::eventFilter(QObject *watched, QEvent *event) {
  if (event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent *>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      if (watched == edDATE_B)
        edDATE_B_Button->trigger();
      else if (watched == edDATE_E)
        edDATE_E_Button->trigger();
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

bool TPeriod::ChangePeriod(VDate &ADateBegin, VDate &ADateEnd, TDate ADateCalc,
                           const QString &ACaption, bool AApply) {
  // Everything from an earlier run is overwritten here, so one dialog object can be used for
  // several periods. DATECALC has to be set before the dialog runs, because btnSelectClick
  // compares against it.
  setWindowTitle(ACaption);
  ApplyToAll->setChecked(AApply);
  DATEB = ADateBegin;
  DATEE = ADateEnd;
  DATECALC = ADateCalc;
  FillControls();
  const int result = RunModal(this, Prompts::WindowRequest(windowTitle(), QString()),
                              [this](const TPromptAnswer &) {
                                // A prompt answer presses the button instead of accepting
                                // directly, so it passes the same date checks as a user's click.
                                btnSelect->click();
                                return true;
                              });
  if (result != QDialog::Accepted)
    return false;
  // The working dates go back through VSet, so a caller's date that was unset comes out set.
  ADateBegin.VSet(DATEB.VALUE);
  ADateEnd.VSet(DATEE.VALUE);
  return true;
}

bool TPeriod::isToAll() const {
  return ApplyToAll->isChecked();
}

void TPeriod::FillControls() {
  edDATE_B->setText(DATEB.ToString());
  edDATE_E->setText(DATEE.ToString());
}

// The date dialog is given today as its date, not the one in the field. An exception from it is
// caught here and becomes an unset date, so it doesn't reach the button handler.
VDate TPeriod::askDate() {
  try {
    TCDate dialog(this);
    dialog.setWindowTitle(QStringLiteral("Изменение даты"));
    return VDate(dialog.GetDate(this, TextFormat::today()));
  } catch (const std::exception &) {
    return VDate();
  }
}

void TPeriod::edDATE_BClick() {
  // The answer is stored unchecked. The two dates are compared only in btnSelectClick, so a period
  // can be moved in either order, even if begin and end contradict each other for a moment.
  DATEB = askDate();
  FillControls();
}

void TPeriod::edDATE_EClick() {
  DATEE = askDate();
  FillControls();
}

void TPeriod::btnSelectClick() {
  // Equal dates are refused too: with begin 45000 the earliest end that passes is 45001. After an
  // error the dialog stays open with both dates kept.
  if (DATEE.VALUE <= DATEB.VALUE) {
    TMsgW::Error(this, QStringLiteral("Дата начала работы не может быть позже её окончания"));
    return;
  }
  // The calculation date itself is allowed as the begin: with DATECALC 45000, a begin of 45000
  // passes and 44999 is refused.
  if (DATEB.VALUE < DATECALC) {
    TMsgW::Error(this, QStringLiteral("Начало работы не должно быть ранее даты расчета ") +
                           VDate(DATECALC).ToString());
    return;
  }
  accept();
}
