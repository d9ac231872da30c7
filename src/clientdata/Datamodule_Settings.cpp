#include "Datamodule.h"

bool TDTA::Loc_Settings_Load() {
  return false;
}

bool TDTA::SetParValue(const QString &, const QString &) {
  return false;
}

void TDTA::GetParValue(const QString &, QString &Value) {
  Value = QStringLiteral("# not found #");
}

void TDTA::GetParValueVar(const QString &, QVariant &Value) {
  Value = QVariant();
}

void TDTA::Loc_Settings_Rec_ToText(const TLoc_Settings &, QString &Text) {
  Text.clear();
}

bool TDTA::Loc_Settings_Rec_Insert(TLoc_Settings &) {
  return false;
}

bool TDTA::Loc_Settings_Rec_Update(const TLoc_Settings &) {
  return false;
}

bool TDTA::Loc_Settings_Rec_ToDataSet(const TLoc_Settings &) {
  return false;
}

void TDTA::Loc_Settings_DataSet_ToRec(TLoc_Settings &Rec) {
  Rec = TLoc_Settings();
}

void TDTA::Loc_Settings_Rec_Clear(TLoc_Settings &Rec) {
  Rec = TLoc_Settings();
}

void TDTA::SaveFormPos(QWidget *Form) {
  SaveFormPos(Form, QString());
}

void TDTA::SaveFormPos(QWidget *, const QString &) {}

bool TDTA::RestoreFormPos(QWidget *Form) {
  return RestoreFormPos(Form, QString());
}

bool TDTA::RestoreFormPos(QWidget *, const QString &) {
  return false;
}

void TDTA::SaveTreeLayout(QTreeView *, const QString &) {}

bool TDTA::RestoreTreeLayout(QTreeView *, const QString &) {
  return false;
}

void TDTA::SaveGridLayout(QTableView *, const QString &) {}

bool TDTA::RestoreGridLayout(QTableView *, const QString &) {
  return false;
}
