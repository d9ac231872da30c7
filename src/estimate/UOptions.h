#pragma once
// The parameters of one estimate: dates, tax mode and rate, man-day cost, contract
// coefficients, the summary-estimate date with its indexed cost, tag values and templates.

#include "JsonFacade.h"
#include "Tesvar_Types.h"
#include "UTags.h"

#include <QString>

// What a new estimate takes from its entry in the calculation tree. The entry (a layer above
// the engine) implements it.
class ISmetaDefaults {
public:
  virtual ~ISmetaDefaults() = default;
  virtual VDate DEVELOP_BEGIN() const = 0;
  virtual VDate DEVELOP_END() const = 0;
  virtual VDate DATE_SSR() const = 0;
  virtual VDate DATE_CALCULATION() const = 0;
  virtual int TYP() const = 0;
};

class POptions {
public:
  POptions();
  ~POptions();
  POptions(const POptions &) = delete;
  POptions &operator=(const POptions &) = delete;

  // The object last built by JSGenerate or read by Parse; null after a failed Parse.
  TJSON JSON;
  TTagValueList TagValues;
  QString TemplatesList;
  VDate SMR_DATE_BASE;
  VDouble USER_COST;
  VDate USER_COST_DATE;
  bool USER_COST_FLAG = false;
  VDouble DOG_COEFF_NZT;
  VDouble DOG_COEFF_COST;
  VDate DATECALC;
  VDate DATEPRO;
  VDate DATEB;
  VDate DATEE;
  bool USN_FLAG = false;
  VDouble NDS;
  VDouble COST;
  VDate COSTDATE;
  VDate SSR_DATE;
  VDouble SSR_BASECOST;
  VDate SSR_BASEDATE;
  VDouble SSR_KIND;
  VDouble SSR_COSTINDEX;
  unsigned SMETA_TYPE = 0;
  bool DATEPRO_CHANGED = false, NDS_CHANGED = false, USN_CHANGED = false, SSR_DATE_CHANGED = false,
       DATECALC_CHANGED = false, COST_CHANGED = false;

  void SetDefault(const ISmetaDefaults &ACalcSmeta);
  void CalcSSRCostIndex();
  // False, SSR_KIND and SSR_COSTINDEX unchanged, when the index rows cannot be read or one of
  // them does not decipher or hold a number (its id is logged).
  bool Calculate_SSR_KIND();
  void Set_SSR_DATE(TDate ADate);
  void ResetFlags();
  bool CopyFrom(const POptions &Source);
  const TJSON &JSGenerate();
  bool Parse(const QString &s);
  QString ToString() const;
};

// The monthly cost-index type in force on a calculation date (2 before 01.05.2023, 21 from
// then).
int CostIndexType(TDate ADateCalc);
