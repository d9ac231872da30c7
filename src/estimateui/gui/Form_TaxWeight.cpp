/*
 * Lets the user set a VAT exemption for one base work, working on a copy until it is confirmed.
 * EditData loads the work's BaseData into Data and runs the window modally, then writes Data back
 * only if the result is Accepted. In between, EditNPP and EditPercent each open a value editor,
 * put an accepted value into Data and redraw the fields from it. The line edits are a display:
 * nothing here reads typed text from them back into Data.
 */
#include "Form_TaxWeight.h"

#include "FObjectDialogs.h"
#include "FSlotGuard.h"
#include "Form_EditText.h"
#include "UInterfaceHelpers.h"
#include "UPrompts.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TTaxWeight::TTaxWeight(QWidget *AOwner) : QDialog(AOwner) {
  setObjectName(QStringLiteral("TTaxWeight"));
  setWindowTitle(QStringLiteral("Параметры налогообложения (льгота по НДС)"));
  resize(520, 220);
  auto *layout = new QVBoxLayout(this);
  auto *form = new QFormLayout;
  ED_NP = new QLineEdit(this);
  ED_NP->setObjectName(QStringLiteral("ED_NP"));
  // The object's own indicator is shown for reference, so unlike the two fields below it gets no
  // edit button.
  ED_NP->setReadOnly(true);
  ED_NPP = new QLineEdit(this);
  ED_NPP->setObjectName(QStringLiteral("ED_NPP"));
  ED_NPP_Button = ObjectDialogs::ButtonEdit(ED_NPP);
  ED_PERCENT = new QLineEdit(this);
  ED_PERCENT->setObjectName(QStringLiteral("ED_PERCENT"));
  ED_PERCENT_Button = ObjectDialogs::ButtonEdit(ED_PERCENT);
  form->addRow(QStringLiteral("Значение натурального показателя объекта"), ED_NP);
  form->addRow(QStringLiteral("Льготируемое значение натурального показателя"), ED_NPP);
  form->addRow(QStringLiteral("Доля льготного налогообложения"), ED_PERCENT);
  layout->addLayout(form);
  auto *buttons = new QHBoxLayout;
  buttons->addStretch();
  btnCancel = new QPushButton(QStringLiteral("Отмена"), this);
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  btnSave = new QPushButton(QStringLiteral("Сохранить"), this);
  btnSave->setObjectName(QStringLiteral("btnSave"));
  btnSave->setDefault(true);
  buttons->addWidget(btnCancel);
  buttons->addWidget(btnSave);
  layout->addLayout(buttons);
  GuardedConnect(ED_NPP_Button, &QAction::triggered, this,
                 QStringLiteral("Льготируемое значение натурального показателя"),
                 [this] { EditNPP(); });
  GuardedConnect(ED_PERCENT_Button, &QAction::triggered, this,
                 QStringLiteral("Доля льготного налогообложения"), [this] { EditPercent(); });
  // Saving here only closes the window with Accepted. The write to the base work happens in
  // EditData once RunModal has returned.
  GuardedConnect(btnSave, &QPushButton::clicked, this, QStringLiteral("Сохранить"),
                 [this] { accept(); });
  GuardedConnect(btnCancel, &QPushButton::clicked, this, QStringLiteral("Отмена"),
                 [this] { reject(); });
}

// EditData returns nothing, so the outcome is taken from result() while the dialog still exists;
// it is destroyed on return.
int TTaxWeight::EditWorkBase(QWidget *ParentForm, TWorkBase *AWorkBase) {
  TTaxWeight dialog(ParentForm);
  dialog.resize(dialog.width(), 220);
  dialog.EditData(AWorkBase);
  return dialog.result();
}

// AWorkBase and its BaseData are both dereferenced at once, so neither may be null. Data must be
// loaded before ShowData, and ShowData must run before RunModal because the window request takes
// its text from ED_NP.
void TTaxWeight::EditData(TWorkBase *AWorkBase) {
  TheWorkBase = AWorkBase;
  Data.Load(*AWorkBase->BaseData);
  ShowData();
  const int result = RunModal(this, Prompts::WindowRequest(windowTitle(), ED_NP->text()),
                              [this](const TPromptAnswer &) {
                                // A prompt answer goes through the same button slot as a user's
                                // click, so both ways end in accept().
                                btnSave->click();
                                return true;
                              });
  if (result == QDialog::Accepted)
    Data.Store(*TheWorkBase);
}

void TTaxWeight::ShowData() {
  ED_NP->setText(Data.NPText());
  ED_NPP->setText(Data.NPPText());
  ED_PERCENT->setText(Data.PercentText());
}

// Edit_VDouble_P reports its outcome through p.MODALRESULT, and the returned number is used only
// when that is Accepted. After a cancel Data keeps its earlier NPP.
void TTaxWeight::EditNPP() {
  TEditParameters p = TEditText::DefaultDoubleValue();
  p.DIGITS = 2;
  p.CAPTION_TEXT.clear();
  p.LABEL_TEXT = QStringLiteral("Значение натурального показателя (льготн.)");
  const VDouble v = TEditText::Edit_VDouble_P(this, p, Data.NPP);
  if (p.MODALRESULT == QDialog::Accepted)
    Data.SetNPP(v);
  // All three fields are redrawn, not just NPP, so whatever SetNPP changed in Data becomes
  // visible.
  ShowData();
}

// Works like EditNPP but starts from the percentage defaults, edits Data.PERCENT and stores
// through SetPercent.
void TTaxWeight::EditPercent() {
  TEditParameters p = TEditText::DefaultPercent();
  p.DIGITS = 2;
  p.CAPTION_TEXT.clear();
  p.LABEL_TEXT = QStringLiteral("Доля льготного налогобложения");
  const VDouble v = TEditText::Edit_VDouble_P(this, p, Data.PERCENT);
  if (p.MODALRESULT == QDialog::Accepted)
    Data.SetPercent(v);
  ShowData();
}
