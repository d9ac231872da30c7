#pragma once
// The correction coefficients of a design object as the design-object editor edits them on its
// working copy: the factor catalogue and the chosen-coefficient table the page shows, and the
// changes (add or replace, range value, switch, delete) with the totals they recalculate.
// Nothing here draws or asks: the window asks its questions and hands the answers in.

#include "MemTable.h"
#include "UWorkAdditional.h"

#include <functional>

class TPObject;

namespace ObjectCoeffs {

// The factor catalogue M_LK, as the client data module's loader fills it.
void DefineM_LK(TMemTable &Table);
// The chosen coefficients LKSelected: one row per coefficient, POINTER_ID its handle.
void DefineLKSelected(TMemTable &Table);

// LKSelected refilled from the list in list order; the row of the coefficient that was current
// stays current when it is still there.
void ShowCoeffList(const TCoeffList &List, TMemTable &LKSelected);
// The coefficient of LKSelected's current row; null when there is none or it left the list.
TCoeff *SelectedCoeff(const TMemTable &LKSelected, const TCoeffList &List);
// LKSelected's current row moved to the coefficient's; false when it has none.
bool CoeffLocate(TMemTable &LKSelected, const TCoeff *Coeff);

// What the page's buttons may do for the selected coefficient (null: none selected).
struct TCoeffButtons {
  bool Add = true;
  bool Value = false;   // "Установить значение": a range coefficient only
  bool Options = false; // the weight
  bool Delete = false;
  bool Use = false;
};
TCoeffButtons CoeffButtons(const TCoeff *Selected);

// The catalogue row of a chosen coefficient: the factor it was added from (its KOEFF_ID; a
// factor's row id names the row of one period only), else the first with its index; -1 when
// neither is there.
int FactorRowOf(const TMemTable &M_LK, const TCoeff &Coeff);

// The coefficient of the list with the factor index; null when none.
TCoeff *CoeffWithIndex(const TCoeffList &List, int NK);

enum class TAddResult : quint8 {
  Added,
  NotAFactor,  // no current row, or a row with rows under it
  Declined,    // a coefficient with the index is chosen and was not to be replaced
  SetupFailed, // the factor's type gives no value
  CalcFailed   // the new coefficient does not calculate
};

// The factor of M_LK's current row added to the list. A coefficient with the same index is
// replaced only when ConfirmReplace says so, and leaves the list only once the new one is set
// up and calculated: a factor that fails leaves the list as it was. Added is the new
// coefficient on success.
TAddResult AddCoeff(TCoeffList &List, const TMemTable &M_LK,
                    const std::function<bool()> &ConfirmReplace, TCoeff **Added = nullptr);

// A range coefficient's value: the coefficient and the list's total recalculated.
void SetValue(TCoeff &Coeff, double Value);
// A coefficient switched off or on, the total recalculated; false (nothing changed) for a
// coefficient marked deleted.
bool ToggleUse(TCoeff &Coeff);
// A coefficient removed (freed), the total and the list's labour cost recalculated.
void DeleteCoeff(TCoeff &Coeff);

// The working copy's coefficients written into the estimate's object, which is recalculated,
// and its estimate's editor told, in the model's order.
void SaveCoeffList(TPObject &Original, const TPObject &Work);

} // namespace ObjectCoeffs
