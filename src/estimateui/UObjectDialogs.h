#pragma once
// What the small dialogs of the design-object editor decide, without their windows (gui/):
// the construction-type and stage lists of the pickers, the VAT exemption of a base work and
// the weight of a correction coefficient. Each works on values of its own and writes the edited
// item only when its window is saved.

#include "MemTable.h"
#include "TesvarUtil.h"
#include "Tesvar_Types.h"
#include "UWorkAdditional.h"

#include <QString>

#include <memory>

namespace ObjectPickers {
// ID (the enumeration value) and TEXT (its name).
void DefineList(TMemTable &Table);
// The seven construction types.
void FillConstructionTypes(TMemTable &Table);
// The stages of a calculation type: 1 the design stages, 2 the kinds of surveyed object, any
// other none. The window's caption for the type; empty for a type without rows (the caption
// stays).
QString FillStages(TMemTable &Table, int CalcType);
} // namespace ObjectPickers

// The VAT exemption of a base work: an exempt part of the natural indicator (NPP) or an exempt
// percentage, the one entered clearing the other.
class TTaxWeightData {
public:
  VDouble NP, NPP, PERCENT;

  void Load(const TBaseData &ABaseData);
  // At most NP; the percentage cleared.
  void SetNPP(const VDouble &AValue);
  // The exempt indicator cleared.
  void SetPercent(const VDouble &AValue);
  // NP, NPP and TAXPERCENT into the base data and, when a percentage was entered, the base
  // work's R.TAX: only on saving, so that a cancelled dialog leaves the work as it was.
  void Store(TWorkBase &AWorkBase) const;

  QString NPText() const { return NP.ToString(); }
  QString NPPText() const { return NPP.ToString(); }
  QString PercentText() const;

private:
  bool m_percentEntered = false;
};

// The weight of a correction coefficient on a working copy EK, which has the coefficient's
// list as owner (for the object's natural indicator) but is never one of its elements.
class TWeightData {
public:
  explicit TWeightData(TCoeff &ACoeff);

  TCoeff &EditedCoeff;
  std::unique_ptr<TCoeff> EK;

  // The object's natural indicator, through the copy's owner.
  VDouble NP() const { return EK->Get_NP(); }
  // WEIGHT := the value, NPW cleared, recalculated.
  void SetWeight(const VDouble &AValue);
  // NPW := the value, WEIGHT cleared, recalculated.
  void SetNPW(const VDouble &AValue);
  // Every field of the copy into the edited coefficient ("Готово").
  void Save();
  // VALUE, VALUEW, NP, NPW, WEIGHT and FORMULA of the copy into ACoeff.
  void SaveCopy(TCoeff &ACoeff) const;

  QString PercentCompanionText() const; // NPW / NP x 100 with 2 decimals + "%"
  QString NPWCompanionText() const;     // WEIGHT x NP / 100 with 2 decimals
  QString PercentText() const;          // WEIGHT + "%"
};
