#pragma once
// What the cost-based norm page of the design-object editor decides without its widgets: the
// sectors of a category, the bounds its entries keep to, the readiness of a cost-based object
// and the cost index over a development period that the cost-index window offers.

#include "MemTable.h"
#include "Tesvar_Types.h"
#include "TextFormat.h"
#include "UCostIndexes.h"

#include <QList>
#include <QString>
#include <QStringList>

class TPObject;

namespace ObjectCost {

// M_STI: ID, with SECTOR, TECHN_PROP and TECHN_INDEX of the sector list's row of that ID.
void DefineM_STI(TMemTable &Table);

// M_STI rebuilt from a category's LIST: one row per element of the JSON array that is a whole
// number (or the text of one), in the array's order, its sector columns looked up by ID in
// ASectors (empty where the list has no such sector). A text that is not a JSON array leaves
// the table empty. The first row is current.
void M_STI_Parse(TMemTable &M_STI, const QString &AList, const TMemTable *ASectors);

// The date of the analogue's cost: never later than the calculation date.
TDate AnalogueDate(TDate AChosen, TDate ADateCalc);

// An equipment cost fits when the analogue cost (0 while it is unset) is at least as large.
bool EquipmentCostFits(const VDouble &AAnalogueCost, double AEquipmentCost);

// The results of the cost-based norm emptied, as after a calculation that failed: a norm is
// never shown or kept from one.
void ClearResults(TPObject &AObject);

// The readiness of a cost-based object to be saved: the analogue's date not after the
// calculation date (AMessage then says so), and every one of ATexts (the page's shown values)
// not blank.
bool IsReadyToSave(const VDate &ADateSSO, const VDate &ADateCalc, const QStringList &ATexts,
                   QString &AMessage);

// The cost index from a price date over a development period [AStart, AEnd]: ABefore are the
// monthly indexes of the months from the price date up to the period's first month, AWithin
// those of the period's months, both in month order. The index multiplies those before the
// period, the part of the start month before its start day, and half the rise over the
// period. -1 when AWithin is empty or a row's value was not read; AFormula then holds what was
// built so far.
double FutureIndex(const QList<TCostIndexRow> &ABefore, const QList<TCostIndexRow> &AWithin,
                   TDate AStart, TDate AEnd, QString &AFormula);

} // namespace ObjectCost
