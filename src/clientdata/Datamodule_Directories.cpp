#include "Datamodule.h"

void TDTA::Loc_Directory_Rec_ToText(const TLoc_Directory_Rec &, QString &Text) {
  Text.clear();
}

bool TDTA::Loc_Directory_Rec_Insert(TLoc_Directory_Rec &) {
  return false;
}

bool TDTA::Loc_Directory_Rec_Update(const TLoc_Directory_Rec &) {
  return false;
}

bool TDTA::Loc_Directory_Rec_ToDataSet(const TLoc_Directory_Rec &, TMemTable &) {
  return false;
}

void TDTA::Loc_Directory_Rec_Get(TMemTable &, TLoc_Directory_Rec &) {}

void TDTA::Parse_loc_directory_data(const PClientIdentity &, const IDataSetRead &,
                                    TLoc_Directory_Rec &) {}

void TDTA::Loc_Directory_List(int, TMemTable &) {}

void TDTA::Loc_Directory_ListByParent(int, int, TMemTable &) {}

bool TDTA::Loc_Directory_Move(int, int, int, int) {
  return false;
}

void TDTA::Parse_directory_data(const PClientIdentity &, const IDataSetRead &, TDirectory_Rec &) {}

void TDTA::Directory_Rec_ToDataSet(const TDirectory_Rec &, TMemTable &) {}

void TDTA::Directory_DataSet_ToRec(TMemTable &, TDirectory_Rec &) {}

void TDTA::Directory_List(int, TMemTable &) {}

void TDTA::Directory_Rec_Get(int, int, TDirectory_Rec &) {}
