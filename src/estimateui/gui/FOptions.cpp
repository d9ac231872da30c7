/*
 * Builds and runs the dialog for one estimate's parameters. View puts a fresh TOptionsEdit over
 * the caller's POptions, fills the widgets from its working copy and runs modally. A field's
 * button leads to a handler that asks for a value, passes it to a setter of m_edit and calls
 * FillControls, so the widgets mirror the copy and, apart from the two check boxes, are not read
 * back. Saving asks CheckAtOK first, and View commits after an accepted run. m_edit is null until
 * View creates it, so FillControls and the handlers need View to have started.
 */
#include "FOptions.h"

#include "FObjectDialogs.h"
#include "FSlotGuard.h"
#include "Form_CDate.h"
#include "Form_EditText.h"
#include "Form_MsgW.h"
#include "TextFormat.h"
#include "UInterfaceHelpers.h"
#include "UPrompts.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// A read-only field with its button, named as the handlers know it.
QLineEdit *field(QWidget *AParent, const char *AName) {
  auto *e = new QLineEdit(AParent);
  e->setObjectName(QLatin1String(AName));
  // The object name must be set before this call: ButtonEdit builds the action's name from it, and
  // button() later finds the action by that name.
  ObjectDialogs::ButtonEdit(e);
  return e;
}

// A read-only field without a button, for a value the user can see but not change here. button()
// returns null for such a field.
QLineEdit *shownOnly(QWidget *AParent, const char *AName) {
  auto *e = new QLineEdit(AParent);
  e->setObjectName(QLatin1String(AName));
  e->setReadOnly(true);
  return e;
}

} // namespace

TFormOptions::TFormOptions(QWidget *AOwner) : QDialog(AOwner) {
  setObjectName(QStringLiteral("TFormOptions"));
  setWindowTitle(QStringLiteral("Параметры сметы"));
  auto *layout = new QVBoxLayout(this);

  auto *main = new QGroupBox(QStringLiteral(" Основные параметры"), this);
  auto *mainGrid = new QGridLayout(main);
  edDATECALC = field(main, "edDATECALC");
  edDATEB = field(main, "edDATEB");
  edDATEE = field(main, "edDATEE");
  edDATEPRO = field(main, "edDATEPRO");
  edCOST = shownOnly(main, "edCOST");
  txtCOST = new QLabel(main);
  txtCOST->setObjectName(QStringLiteral("txtCOST"));
  edNDS = field(main, "edNDS");
  edUSN_FLAG = new QCheckBox(QStringLiteral("Применять УСН"), main);
  edUSN_FLAG->setObjectName(QStringLiteral("edUSN_FLAG"));
  int row = 0;
  // The row counter advances when the second cell of a row is placed, so label and field share a
  // row: the four dates take rows 0 to 3, the cost row 4, the tax rate row 5 and the check box row
  // 6.
  for (const auto &[label, edit] :
       {std::pair{"Дата расчета", edDATECALC}, std::pair{"Дата начала разработки", edDATEB},
        std::pair{"Дата завершения разработки", edDATEE},
        std::pair{"Дата задания на проектирование", edDATEPRO}}) {
    mainGrid->addWidget(new QLabel(QString::fromUtf8(label), main), row, 0);
    mainGrid->addWidget(edit, row++, 1);
  }
  mainGrid->addWidget(txtCOST, row, 0);
  mainGrid->addWidget(edCOST, row++, 1);
  mainGrid->addWidget(new QLabel(QStringLiteral("НДС / УСН (%)"), main), row, 0);
  mainGrid->addWidget(edNDS, row++, 1);
  mainGrid->addWidget(edUSN_FLAG, row++, 1);
  layout->addWidget(main);

  auto *user = new QGroupBox(QStringLiteral(" Стоимость чел-дн"), this);
  auto *userGrid = new QGridLayout(user);
  edUSER_COST = field(user, "edUSER_COST");
  edUSER_COST_DATE = field(user, "edUSER_COST_DATE");
  edUSER_COST_FLAG = new QCheckBox(QStringLiteral("Применять в расчете"), user);
  edUSER_COST_FLAG->setObjectName(QStringLiteral("edUSER_COST_FLAG"));
  userGrid->addWidget(new QLabel(QStringLiteral("Пользовательская стоимость чел-дн"), user), 0, 0);
  userGrid->addWidget(edUSER_COST, 0, 1);
  userGrid->addWidget(new QLabel(QStringLiteral("Пользовательская стоимость чел-дн на дату"), user),
                      1, 0);
  userGrid->addWidget(edUSER_COST_DATE, 1, 1);
  userGrid->addWidget(edUSER_COST_FLAG, 2, 1);
  layout->addWidget(user);

  auto *ssr = new QGroupBox(QStringLiteral(" Сводный сметный расчет"), this);
  auto *ssrGrid = new QGridLayout(ssr);
  edSSR_DATE = field(ssr, "edSSR_DATE");
  edSSR_BASECOST = shownOnly(ssr, "edSSR_BASECOST");
  edSSR_COSTINDEX = shownOnly(ssr, "edSSR_COSTINDEX");
  txtSSRBaseCost = new QLabel(ssr);
  txtSSRBaseCost->setObjectName(QStringLiteral("txtSSRBaseCost"));
  txtSSRCostIndex = new QLabel(ssr);
  txtSSRCostIndex->setObjectName(QStringLiteral("txtSSRCostIndex"));
  ssrGrid->addWidget(new QLabel(QStringLiteral("Дата ССР"), ssr), 0, 0);
  ssrGrid->addWidget(edSSR_DATE, 0, 1);
  ssrGrid->addWidget(txtSSRBaseCost, 1, 0);
  ssrGrid->addWidget(edSSR_BASECOST, 1, 1);
  ssrGrid->addWidget(txtSSRCostIndex, 2, 0);
  ssrGrid->addWidget(edSSR_COSTINDEX, 2, 1);
  layout->addWidget(ssr);

  auto *dog = new QGroupBox(QStringLiteral(" Договорные коэффициенты"), this);
  auto *dogGrid = new QGridLayout(dog);
  edDOG_COEFF_NZT = field(dog, "edDOG_COEFF_NZT");
  edDOG_COEFF_COST = field(dog, "edDOG_COEFF_COST");
  dogGrid->addWidget(new QLabel(QStringLiteral("Договорной коэфф. к НЗТ"), dog), 0, 0);
  dogGrid->addWidget(edDOG_COEFF_NZT, 0, 1);
  dogGrid->addWidget(new QLabel(QStringLiteral("Договорной коэфф. к стоимости"), dog), 1, 0);
  dogGrid->addWidget(edDOG_COEFF_COST, 1, 1);
  layout->addWidget(dog);

  auto *buttons = new QHBoxLayout;
  buttons->addStretch();
  btnCancel = new QPushButton(QStringLiteral("Отмена"), this);
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  btnSave = new QPushButton(QStringLiteral("Сохранить параметры"), this);
  btnSave->setObjectName(QStringLiteral("btnSave"));
  btnSave->setDefault(true);
  buttons->addWidget(btnCancel);
  buttons->addWidget(btnSave);
  layout->addLayout(buttons);

  // Pairs the fields that have a button with their handlers. A new field() needs an entry here, or
  // its button does nothing; the shownOnly() fields must stay out, because button() gives null for
  // them.
  const std::pair<QLineEdit *, void (TFormOptions::*)()> handlers[] = {
      {edDATECALC, &TFormOptions::edDATECALCClick},
      {edDATEB, &TFormOptions::edDATEBClick},
      {edDATEE, &TFormOptions::edDATEEClick},
      {edDATEPRO, &TFormOptions::edDATEPROClick},
      {edSSR_DATE, &TFormOptions::edSSR_DATEClick},
      {edDOG_COEFF_NZT, &TFormOptions::edDOG_COEFF_NZTClick},
      {edDOG_COEFF_COST, &TFormOptions::edDOG_COEFF_COSTClick},
      {edUSER_COST, &TFormOptions::edUSER_COSTClick},
      {edUSER_COST_DATE, &TFormOptions::edUSER_COST_DATEClick},
      {edNDS, &TFormOptions::edNDSClick}};
  // The init capture copies the member pointer into the lambda, so the connection does not depend
  // on the loop variable. The field's object name serves as the name of the guarded action.
  for (const auto &[edit, handler] : handlers)
    GuardedConnect(button(edit), &QAction::triggered, this, edit->objectName(),
                   [this, h = handler] { (this->*h)(); });
  // clicked, not toggled: only the user's tick runs the handler, never the filling.
  GuardedConnect(edUSER_COST_FLAG, &QCheckBox::clicked, this, QStringLiteral("Применять в расчете"),
                 [this] { edUSER_COST_FLAGClick(); });
  GuardedConnect(edUSN_FLAG, &QCheckBox::clicked, this, QStringLiteral("Применять УСН"),
                 [this] { edUSN_FLAGClick(); });
  GuardedConnect(btnSave, &QPushButton::clicked, this, QStringLiteral("Сохранить параметры"),
                 [this] { btnSaveClick(); });
  GuardedConnect(btnCancel, &QPushButton::clicked, this, QStringLiteral("Отмена"),
                 [this] { reject(); });
}

TFormOptions::~TFormOptions() = default;

// Looks the action up among the field's children by the name ButtonEdit gave it, for example
// "edNDS_Button" for edNDS. Renaming a field after construction would break the lookup.
QAction *TFormOptions::button(QLineEdit *AEdit) const {
  return AEdit->findChild<QAction *>(AEdit->objectName() + QStringLiteral("_Button"));
}

// Each call replaces m_edit, so edits left over from an earlier cancelled run do not reach the new
// one. The return value is that of the modal run.
int TFormOptions::View(POptions &AOptions) {
  m_edit = std::make_unique<TOptionsEdit>(AOptions);
  if (!m_edit->Begin())
    TMsgW::Error(this, QStringLiteral("Ошибка копирования параметров сметы"));
  // Field and button are listed together so that both follow the lock. The project assignment date
  // edDATEPRO is not in the list and stays available when the other dates are locked.
  const ControlList dates = {edDATECALC, button(edDATECALC), edDATEB,    button(edDATEB),
                             edDATEE,    button(edDATEE),    edSSR_DATE, button(edSSR_DATE)};
  // Both branches are needed because the same dialog object can be viewed again: controls disabled
  // for one estimate must be enabled for the next.
  if (m_edit->DatesLocked())
    ControlsDisable(dates);
  else
    ControlsEnable(dates);
  FillControls();
  const int result = RunModal(this, Prompts::WindowRequest(windowTitle(), QString()),
                              [this](const TPromptAnswer &) {
                                // A scripted answer's content is ignored; it presses the save
                                // button, so CheckAtOK applies to it as well.
                                btnSave->click();
                                return true;
                              });
  // The working copy goes back after the dialog has closed with acceptance. On cancel m_edit is
  // left uncommitted until the next View replaces it.
  if (result == QDialog::Accepted)
    m_edit->Commit();
  return result;
}

// Rewrites every field, label and box from the working copy, not just the one edited, so anything
// else a setter changed shows up at once. Handlers call it last for that reason.
void TFormOptions::FillControls() {
  const POptions &w = m_edit->Work();
  edDATECALC->setText(w.DATECALC.ToString());
  edDATEB->setText(w.DATEB.ToString());
  edDATEE->setText(w.DATEE.ToString());
  edDATEPRO->setText(w.DATEPRO.ToString());
  edCOST->setText(w.COST.ToString());
  // This caption and the two of the summary calculation come from m_edit, not from fixed text, so
  // they have to be refreshed together with their values.
  txtCOST->setText(m_edit->CostLabel());
  // The percent sign is added only to an assigned value: "20" becomes "20%", while an unset rate
  // leaves the field empty instead of showing a lone sign.
  edNDS->setText(w.NDS.ASSIGN ? QStringLiteral("%1%").arg(w.NDS.ToString()) : QString());
  edUSN_FLAG->setChecked(w.USN_FLAG);
  edUSER_COST->setText(w.USER_COST.ToString());
  edUSER_COST_DATE->setText(w.USER_COST_DATE.ToString());
  edUSER_COST_FLAG->setChecked(w.USER_COST_FLAG);
  edSSR_DATE->setText(w.SSR_DATE.ToString());
  edSSR_BASECOST->setText(w.SSR_BASECOST.ToString());
  txtSSRBaseCost->setText(m_edit->SSRBaseCostLabel());
  edSSR_COSTINDEX->setText(w.SSR_COSTINDEX.ToString());
  txtSSRCostIndex->setText(m_edit->SSRCostIndexLabel());
  edDOG_COEFF_NZT->setText(w.DOG_COEFF_NZT.ToString());
  edDOG_COEFF_COST->setText(w.DOG_COEFF_COST.ToString());
}

// Opens the calendar on the current date, or on today when the field has none yet.
VDate TFormOptions::askDate(const VDate &ACurrent) {
  return TCDate::Get_VDate(this, ACurrent.ASSIGN ? ACurrent.VALUE : TextFormat::today());
}

// The five date handlers work alike: the present date preselects the calendar and the answer goes
// straight to the setter. There is no check for a cancelled calendar here, so the setter also
// receives an unset date.
void TFormOptions::edDATECALCClick() {
  m_edit->SetDateCalc(askDate(m_edit->Work().DATECALC));
  FillControls();
}

void TFormOptions::edDATEBClick() {
  m_edit->SetDateB(askDate(m_edit->Work().DATEB));
  FillControls();
}

void TFormOptions::edDATEEClick() {
  m_edit->SetDateE(askDate(m_edit->Work().DATEE));
  FillControls();
}

void TFormOptions::edDATEPROClick() {
  m_edit->SetDatePro(askDate(m_edit->Work().DATEPRO));
  FillControls();
}

void TFormOptions::edSSR_DATEClick() {
  m_edit->SetSSRDate(askDate(m_edit->Work().SSR_DATE));
  FillControls();
}

// Asks for the coefficient with the present one as the starting text; a cancelled dialog leaves
// the working copy and the fields untouched.
void TFormOptions::edDOG_COEFF_NZTClick() {
  TEditText dialog(this);
  const double v =
      dialog.GetDouble(this, QString(), QStringLiteral("Значение договорного коэффициента к НЗТ"),
                       m_edit->Work().DOG_COEFF_NZT.ToString(), 0.0, 1.0, 350);
  // GetDouble returns a bare number, which cannot tell a cancel from an entered value. The dialog
  // is therefore a local object whose result() can still be read after the call.
  if (dialog.result() != QDialog::Accepted)
    return;
  m_edit->SetDogCoeffNZT(v);
  FillControls();
}

void TFormOptions::edDOG_COEFF_COSTClick() {
  TEditText dialog(this);
  const double v = dialog.GetDouble(this, QString(),
                                    QStringLiteral("Значение договорного коэффициента к стоимости"),
                                    m_edit->Work().DOG_COEFF_COST.ToString(), 0.0, 1.0, 350);
  if (dialog.result() != QDialog::Accepted)
    return;
  m_edit->SetDogCoeffCost(v);
  FillControls();
}

// Follows the coefficient handlers, but passes GetDouble no 0.0 and 1.0 arguments.
void TFormOptions::edUSER_COSTClick() {
  TEditText dialog(this);
  const double v =
      dialog.GetDouble(this, QString(), QStringLiteral("Пользовательская стоимость чел-дн."),
                       m_edit->Work().USER_COST.ToString(), 350);
  if (dialog.result() != QDialog::Accepted)
    return;
  m_edit->SetUserCost(v);
  FillControls();
}

void TFormOptions::edUSER_COST_DATEClick() {
  // The calendar starts from a preset supplied by m_edit rather than directly from
  // Work().USER_COST_DATE, unlike the other date handlers.
  m_edit->SetUserCostDate(askDate(m_edit->UserCostDatePreset()));
  FillControls();
}

// By the time clicked arrives the box already has its new state, so isChecked() is the user's
// choice. The refill then sets the box to whatever the working copy holds.
void TFormOptions::edUSER_COST_FLAGClick() {
  m_edit->SetUserCostFlag(edUSER_COST_FLAG->isChecked());
  FillControls();
}

void TFormOptions::edUSN_FLAGClick() {
  m_edit->SetUSN(edUSN_FLAG->isChecked());
  FillControls();
}

// One field, NDS, serves both taxes: USN_FLAG decides only which name the dialog shows, and the
// value goes to the same setter either way.
void TFormOptions::edNDSClick() {
  TEditParameters p = TEditText::DefaultPercent();
  p.DIGITS = 2;
  const bool usn = m_edit->Work().USN_FLAG;
  p.CAPTION_TEXT =
      usn ? QStringLiteral("Новое значение УСН") : QStringLiteral("Новое значение НДС");
  p.LABEL_TEXT = usn ? QStringLiteral("УСН") : QStringLiteral("НДС");
  const VDouble v = TEditText::Edit_VDouble_P(this, p, m_edit->Work().NDS);
  // The outcome comes back in p, which the call receives along with the captions; v must not be
  // used before this test.
  if (p.MODALRESULT != QDialog::Accepted)
    return;
  m_edit->SetNDS(v);
  FillControls();
}

// CheckAtOK answers with the text of a refusal, or an empty string when the parameters may be
// saved. After a refusal the dialog stays open with the working copy intact, so the user can
// correct it.
void TFormOptions::btnSaveClick() {
  const QString refusal = m_edit->CheckAtOK();
  if (!refusal.isEmpty()) {
    TMsgW::Error(this, refusal);
    return;
  }
  accept();
}
