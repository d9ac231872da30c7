// The calculation list, its loads into the tree dataset and the conversion of the older layout.
//
// For now only the list's life: the calculations it owns and the dataset it draws into.

#include "UCalculation.h"

#include "UApp_Options.h"
#include "UClientIdentity.h"

TPCalcList::TPCalcList(TMemTable *ADataSet) : DataSet(ADataSet) {
  if (App_Options)
    Identity = App_Options->Act_Identity.get();
}

TPCalcList::~TPCalcList() = default;
