/*
 * Edits a copy of the estimate parameters and keeps dependent values and change flags in step with
 * each entry. Begin must run first, because the copy that the setters, checks and labels use does
 * not exist before it. The dialog then calls the setters, asks CheckAtOK, and calls Commit if no
 * message came back. Without Commit the original loses only its old change flags.
 */
#include "UOptionsEdit.h"

#include "Datamodule.h"
#include "TesvarUtil.h"

TOptionsEdit::TOptionsEdit(POptions &AOriginal) : m_original(AOriginal) {}

bool TOptionsEdit::Begin() {
  // Reset before copying, so that the copy starts with cleared flags too.
  m_original.ResetFlags();
  m_work = std::make_unique<POptions>();
  try {
    // The copy is already owned by m_work, so a failure here still leaves an object to work on.
    return m_work->CopyFrom(m_original);
  } catch (const std::exception &) {
    return false;
  }
}

void TOptionsEdit::costAt(const VDate &ADate) {
  // Received in locals, so a failed lookup cannot disturb the present cost and its date.
  VDouble cost;
  VDate costDate;
  if (DTA != nullptr && DTA->GetBaseDayCostSSR(cost, costDate, ADate.VALUE)) {
    m_work->COST = cost;
    m_work->COSTDATE = costDate;
  }
}

void TOptionsEdit::SetDateCalc(const VDate &ADate) {
  if (ADate.IsNull())
    return;
  costAt(ADate);
  m_work->DATECALC = ADate;
  m_work->DATECALC_CHANGED = true;
}

namespace {
VDate notBefore(const VDate &ADate, const VDate &ADateCalc) {
  // With a calculation date of 10 March, 1 March becomes 10 March; without one the date passes
  // unchanged.
  return ADateCalc.ASSIGN && ADate.VALUE < ADateCalc.VALUE ? ADateCalc : ADate;
}
} // namespace

void TOptionsEdit::SetDateB(const VDate &ADate) {
  if (ADate.ASSIGN)
    m_work->DATEB = notBefore(ADate, m_work->DATECALC);
}

void TOptionsEdit::SetDateE(const VDate &ADate) {
  if (ADate.ASSIGN)
    m_work->DATEE = notBefore(ADate, m_work->DATECALC);
}

void TOptionsEdit::SetDatePro(const VDate &ADate) {
  if (ADate.IsNull())
    return;
  m_work->DATEPRO = ADate;
  // Compared with the original, so choosing the old date again takes the flag back.
  m_work->DATEPRO_CHANGED = m_original.DATEPRO.IsNull() || m_original.DATEPRO.VALUE != ADate.VALUE;
}

void TOptionsEdit::SetSSRDate(const VDate &ADate) {
  if (ADate.IsNull())
    return;
  m_work->SSR_DATE = ADate;
  // Needs the new SSR_DATE in place.
  m_work->CalcSSRCostIndex();
}

namespace {
VDouble unsetZero(double AValue) {
  // Rounding comes first: 0.004 becomes 0 and unsets the value, while 0.006 is kept as 0.01.
  const double rounded = RoundDigits(2, AValue);
  return rounded == 0.0 ? VDouble() : VDouble(rounded);
}
} // namespace

void TOptionsEdit::SetDogCoeffNZT(double AValue) {
  m_work->DOG_COEFF_NZT = unsetZero(AValue);
}

void TOptionsEdit::SetDogCoeffCost(double AValue) {
  m_work->DOG_COEFF_COST = unsetZero(AValue);
}

void TOptionsEdit::SetUserCost(double AValue) {
  m_work->USER_COST = unsetZero(AValue);
  if (m_work->USER_COST.ASSIGN && m_work->USER_COST_FLAG)
    m_work->COST = m_work->USER_COST;
}

VDate TOptionsEdit::UserCostDatePreset() {
  // The preset is stored in the copy, not just shown, so SetUserCostFlag can use it even if the
  // date is never edited.
  if (m_work->USER_COST_DATE.IsNull())
    m_work->USER_COST_DATE = m_work->COSTDATE;
  return m_work->USER_COST_DATE;
}

void TOptionsEdit::SetUserCostDate(const VDate &ADate) {
  if (ADate.IsNull())
    return;
  m_work->USER_COST_DATE = VDateYearStart(ADate);
  if (m_work->USER_COST_FLAG)
    m_work->COSTDATE = m_work->USER_COST_DATE;
}

void TOptionsEdit::SetUserCostFlag(bool AOn) {
  m_work->USER_COST_FLAG = AOn;
  if (AOn) {
    m_work->COSTDATE = m_work->USER_COST_DATE;
    m_work->COST = m_work->USER_COST;
  } else {
    // The user's cost has replaced the regular one, so that is looked up again.
    costAt(m_work->DATECALC);
  }
  m_work->DATECALC_CHANGED = true;
  m_work->COST_CHANGED = true;
}

void TOptionsEdit::SetUSN(bool AOn) {
  m_work->USN_FLAG = AOn;
  m_work->NDS_CHANGED = true;
  m_work->USN_CHANGED = true;
}

void TOptionsEdit::SetNDS(const VDouble &AValue) {
  m_work->NDS = AValue;
  m_work->NDS_CHANGED = true;
  m_work->USN_CHANGED = true;
}

QString TOptionsEdit::CheckAtOK() const {
  if (DatesLocked())
    return QString();
  const POptions &w = *m_work;
  // Equal dates pass both checks.
  if (w.DATEB.VALUE > w.DATEE.VALUE)
    return QStringLiteral("Проверьте \"Период по умолчанию\"");
  if (w.DATEE.VALUE < w.DATECALC.VALUE)
    return QStringLiteral("Дата расчета не может быть больше даты завершения разработки");
  return QString();
}

void TOptionsEdit::Commit() {
  m_original.CopyFrom(*m_work);
}

QString TOptionsEdit::CostLabel() const {
  return QStringLiteral("Стоимость чел-дн на %1").arg(m_work->COSTDATE.ToString());
}

QString TOptionsEdit::SSRBaseCostLabel() const {
  // Dots stand for the date until the figure is set.
  return QStringLiteral("Стоимость чел-дн на %1")
      .arg(m_work->SSR_BASECOST.ASSIGN ? m_work->SSR_BASEDATE.ToString() : QStringLiteral("..."));
}

QString TOptionsEdit::SSRCostIndexLabel() const {
  return QStringLiteral("Стоимость чел-дн на %1")
      .arg(m_work->SSR_COSTINDEX.ASSIGN ? m_work->SSR_DATE.ToString() : QStringLiteral("..."));
}
