#include "Datamodule.h"

TOperationResult TDTA::LoadNormsSMR(TMemTable &, TDate) {
  return rUndefine;
}

void TDTA::SMR_Parse_Data(const PClientIdentity &, const IDataSetRead &, TNorms_Smr &Rec) {
  Rec.OpResult = rUndefine;
}

bool TDTA::SMR_Rec_ToDataSet(const TNorms_Smr &, TMemTable &) {
  return false;
}

TOperationResult TDTA::LoadSMRDifficIndex(TMemTable &) {
  return rUndefine;
}

bool TDTA::LoadRazIndexes(TDate) {
  return false;
}

bool TDTA::LoadMeasure() {
  return false;
}

bool TDTA::LoadNatIndic() {
  return false;
}

void TDTA::GetMeasureShortName(int, QString &Text) {
  Text.clear();
}

void TDTA::GetNatIndicName(int, QString &Text) {
  Text.clear();
}

bool TDTA::GetBaseDayCostSSR(VDouble &, VDate &, TDate) {
  return false;
}

bool TDTA::GetSSRIndex(const QVariant &, const VDouble &, TDate, TDate, TDate, VDouble &,
                       VString &) {
  return false;
}
