/*
 * Edits the weight of one correction coefficient, entered either as a percentage or as a quantity
 * of the natural indicator. Edit wraps the coefficient in a TWeightData that exists only while the
 * window runs. EditPercent and EditNPW pass accepted values to it and ShowData redraws everything
 * from it. The OK button saves before closing; any other way out drops the data unsaved.
 */
#include "Form_Weight.h"

#include "FObjectDialogs.h"
#include "FSlotGuard.h"
#include "Form_EditText.h"
#include "UInterfaceHelpers.h"
#include "UPrompts.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TWGHT::TWGHT(QWidget *AOwner) : QDialog(AOwner) {
  setObjectName(QStringLiteral("TWGHT"));
  setWindowTitle(QStringLiteral("Удельный вес коэффициента"));
  resize(520, 240);
  auto *layout = new QVBoxLayout(this);
  auto *grid = new QGridLayout;
  // These labels start without text; ShowData fills them once Edit has supplied the data.
  const auto label = [this](const char *AName) {
    auto *l = new QLabel(this);
    l->setObjectName(QLatin1String(AName));
    return l;
  };
  LBL_NP = label("LBL_NP");
  ED_PERCENT = new QLineEdit(this);
  ED_PERCENT->setObjectName(QStringLiteral("ED_PERCENT"));
  ED_PERCENT_Button = ObjectDialogs::ButtonEdit(ED_PERCENT);
  ED_PERCENT_TEXT = label("ED_PERCENT_TEXT");
  ED_NPW = new QLineEdit(this);
  ED_NPW->setObjectName(QStringLiteral("ED_NPW"));
  ED_NPW_Button = ObjectDialogs::ButtonEdit(ED_NPW);
  ED_NPW_TEXT = label("ED_NPW_TEXT");
  LBL_BASE_VALUE = label("LBL_BASE_VALUE");
  LBL_WEIGHT_VALUE = label("LBL_WEIGHT_VALUE");
  grid->addWidget(new QLabel(QStringLiteral("Натуральный показатель объекта:"), this), 0, 0);
  grid->addWidget(LBL_NP, 0, 1);
  grid->addWidget(new QLabel(QStringLiteral("Удельный вес коэффициента:"), this), 1, 0);
  grid->addWidget(ED_PERCENT, 1, 1);
  grid->addWidget(ED_PERCENT_TEXT, 1, 2);
  grid->addWidget(new QLabel(QStringLiteral("Значение натурального показателя:"), this), 2, 0);
  grid->addWidget(ED_NPW, 2, 1);
  grid->addWidget(ED_NPW_TEXT, 2, 2);
  grid->addWidget(new QLabel(QStringLiteral("Базовое значение коэффициента:"), this), 3, 0);
  grid->addWidget(LBL_BASE_VALUE, 3, 1);
  grid->addWidget(new QLabel(QStringLiteral("Коэффициент с учетом веса:"), this), 4, 0);
  grid->addWidget(LBL_WEIGHT_VALUE, 4, 1);
  layout->addLayout(grid);
  auto *buttons = new QHBoxLayout;
  buttons->addStretch();
  btnCancel = new QPushButton(QStringLiteral("Отмена"), this);
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  btnOk = new QPushButton(QStringLiteral("Готово"), this);
  btnOk->setObjectName(QStringLiteral("btnOk"));
  btnOk->setDefault(true);
  buttons->addWidget(btnCancel);
  buttons->addWidget(btnOk);
  layout->addLayout(buttons);
  GuardedConnect(ED_PERCENT_Button, &QAction::triggered, this,
                 QStringLiteral("Удельный вес коэффициента"), [this] { EditPercent(); });
  GuardedConnect(ED_NPW_Button, &QAction::triggered, this,
                 QStringLiteral("Значение натурального показателя"), [this] { EditNPW(); });
  GuardedConnect(btnOk, &QPushButton::clicked, this, QStringLiteral("Готово"), [this] {
    // Save comes before accept() and must happen while the window runs, because Edit destroys
    // m_data as soon as RunModal returns.
    m_data->Save();
    accept();
  });
  GuardedConnect(btnCancel, &QPushButton::clicked, this, QStringLiteral("Отмена"),
                 [this] { reject(); });
}

// ACoeff must not be null. m_data has to be created before ShowData, which dereferences it
// unchecked, as do EditPercent, EditNPW and SaveCopy; none of them may be called outside a running
// Edit.
int TWGHT::Edit(TCoeff *ACoeff) {
  EditedCoeff = ACoeff;
  m_data = std::make_unique<TWeightData>(*ACoeff);
  ShowData();
  const int result = RunModal(this, Prompts::WindowRequest(windowTitle(), ACoeff->NAME.ToString()),
                              [this](const TPromptAnswer &) {
                                // Clicking the button, rather than calling accept() directly,
                                // makes a prompt answer run Save too.
                                btnOk->click();
                                return true;
                              });
  // From here EK() returns null again, while EditedCoeff still points to the caller's coefficient.
  m_data.reset();
  return result;
}

// Plain numbers come from the edited coefficient EK, while the percentage text, the companion
// texts and the object's indicator are asked of m_data. Call it after each change so that the
// fields agree with one another.
void TWGHT::ShowData() {
  const TCoeff &ek = *m_data->EK;
  ED_PERCENT_TEXT->setText(m_data->PercentCompanionText());
  ED_NPW_TEXT->setText(m_data->NPWCompanionText());
  LBL_NP->setText(m_data->NP().ToString());
  ED_NPW->setText(ek.NPW.ToString());
  ED_PERCENT->setText(m_data->PercentText());
  LBL_BASE_VALUE->setText(ek.VALUE.ToString());
  LBL_WEIGHT_VALUE->setText(ek.VALUEW.ToString());
}

// The weight is entered in percent, limited to 0 to 100 with two decimals: 37.25 is within the
// limits, 120 is not. On cancel nothing has changed, so the method leaves without redrawing.
void TWGHT::EditPercent() {
  TEditParameters p = TEditText::DefaultDoubleValue();
  p.DIGITS = 2;
  p.MIN = 0;
  p.MAX = 100;
  const VDouble v = TEditText::Edit_VDouble_P(this, p, m_data->EK->WEIGHT);
  if (p.MODALRESULT != QDialog::Accepted)
    return;
  m_data->SetWeight(v);
  // Redraws the whole window, since the weighted coefficient and the quantity are shown beside the
  // percentage.
  ShowData();
}

// Enters the weight as a quantity, with three decimals instead of the two used for the percentage.
void TWGHT::EditNPW() {
  TEditParameters p = TEditText::DefaultDoubleValue();
  p.DIGITS = 3;
  const VDouble np = m_data->NP();
  // The part cannot exceed the whole: with an object indicator of 250 the limits are 0 to 250.
  // When the indicator is Null there is no upper bound to take, and the limits of
  // DefaultDoubleValue stay.
  if (np.NotNull()) {
    p.MIN = 0;
    p.MAX = np;
  }
  const VDouble v = TEditText::Edit_VDouble_P(this, p, m_data->EK->NPW);
  if (p.MODALRESULT != QDialog::Accepted)
    return;
  m_data->SetNPW(v);
  ShowData();
}
