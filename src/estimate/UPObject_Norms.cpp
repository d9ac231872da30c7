#include "UPObject.h"

// The norm look-up by natural indicator and by the analog's cost comes with the norm operations;
// until then a recalculation keeps the norm the object holds: a table-normed object without one
// is reported not found (its base data at 5), a cost-based one is left as it stands.
bool TPObject::RecalcNorm(TDate) {
  if (SMR_FLAG)
    return true;
  TBaseData &bd = *WBList->BaseData;
  const bool found = bd.R.NZT.NotNull();
  WBList->Calculate();
  Calculate();
  if (!found) {
    LogWindowLine(QStringLiteral("---> NORM NOT CALCULATED"));
    bd.Set_ST_Status(5);
  }
  return true;
}
