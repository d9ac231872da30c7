#pragma once
// What the estimate parameters dialog does to the parameters, without its widgets: it works on
// a copy and hands the copy back only when confirmed, with the change flags that tell the
// editor what to apply to the whole estimate.

#include "UOptions.h"

#include <QString>

#include <memory>

class TOptionsEdit {
public:
  // AOriginal is kept and changed only by Commit.
  explicit TOptionsEdit(POptions &AOriginal);

  // The estimate's change flags cleared (USN_CHANGED stays as it was) and the working copy
  // made; false when the copy fails (the dialog still opens on what was copied).
  bool Begin();
  POptions &Work() { return *m_work; }
  const POptions &Work() const { return *m_work; }
  const POptions &Original() const { return m_original; }
  // An estimate of type 5 keeps its dates: they cannot be changed and are not checked.
  bool DatesLocked() const { return m_original.SMETA_TYPE == 5; }

  // ---- the changes, as the dialog's buttons and boxes make them ----
  // The man-day cost in force at the date is looked up (the cost left as it was when there is
  // none).
  void SetDateCalc(const VDate &ADate);
  // A begin or end before the calculation date becomes the calculation date.
  void SetDateB(const VDate &ADate);
  void SetDateE(const VDate &ADate);
  void SetDatePro(const VDate &ADate);
  void SetSSRDate(const VDate &ADate);
  // Rounded to 2 decimals; 0 unsets.
  void SetDogCoeffNZT(double AValue);
  void SetDogCoeffCost(double AValue);
  void SetUserCost(double AValue);
  // The date the user-cost date dialog opens with: the cost's own date when none is set yet.
  VDate UserCostDatePreset();
  // Moved to 1 January of its year.
  void SetUserCostDate(const VDate &ADate);
  void SetUserCostFlag(bool AOn);
  void SetUSN(bool AOn);
  void SetNDS(const VDouble &AValue);

  // The message that keeps the dialog open at OK; empty when the dates agree.
  QString CheckAtOK() const;
  // The working copy (values and change flags) into the estimate's parameters.
  void Commit();

  // The label texts under the man-day cost and the summary-estimate figures.
  QString CostLabel() const;
  QString SSRBaseCostLabel() const;
  QString SSRCostIndexLabel() const;

private:
  void costAt(const VDate &ADate);

  POptions &m_original;
  std::unique_ptr<POptions> m_work;
};
