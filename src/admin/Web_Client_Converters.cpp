// Row converters of the replicated tables (TWebCLD). Placeholders until the converters land.
#include "Web_Client_Datamodule.h"

#include <QSqlQuery>

bool TWebCLD::Get_measure_data(const PClientIdentity &, int, int, TSqlBatch &) {
  return false;
}
bool TWebCLD::Get_ni_data(const PClientIdentity &, int, int, TSqlBatch &) {
  return false;
}
bool TWebCLD::Get_zarn_obj_data(const PClientIdentity &, int, int, TSqlBatch &) {
  return false;
}
bool TWebCLD::Get_zarn_norms_data(const PClientIdentity &, int, int, TSqlBatch &) {
  return false;
}
bool TWebCLD::Get_correction_factors_data(const PClientIdentity &, int, int, TSqlBatch &) {
  return false;
}
bool TWebCLD::Get_work_additional_data(const PClientIdentity &, int, int, TSqlBatch &) {
  return false;
}
bool TWebCLD::Get_work_related_data(const PClientIdentity &, int, int, TSqlBatch &) {
  return false;
}
bool TWebCLD::Get_sections_project_data(const PClientIdentity &, int, int, TSqlBatch &) {
  return false;
}
bool TWebCLD::Get_sec_sep_data(const PClientIdentity &, int, int, TSqlBatch &) {
  return false;
}
bool TWebCLD::Get_smr_diffic_index_data(const PClientIdentity &, int, int, TSqlBatch &) {
  return false;
}
bool TWebCLD::Get_smr_techn_index_data(const PClientIdentity &, int, int, TSqlBatch &) {
  return false;
}
bool TWebCLD::Get_norms_smr_data(const PClientIdentity &, int, int, TSqlBatch &) {
  return false;
}
bool TWebCLD::Get_diffic_indexes_data(const PClientIdentity &, int, int, TSqlBatch &) {
  return false;
}
bool TWebCLD::Get_cost_indexes_data(const PClientIdentity &, int, int, TSqlBatch &) {
  return false;
}
bool TWebCLD::Get_cost_indicat_data(const PClientIdentity &, int, int, TSqlBatch &) {
  return false;
}
bool TWebCLD::Get_directory_data(const PClientIdentity &, int, int, TSqlBatch &) {
  return false;
}
bool TWebCLD::Get_nam_zatr_data(const PClientIdentity &, int, int, TSqlBatch &) {
  return false;
}
bool TWebCLD::Get_zarn_text_data(const PClientIdentity &, int, int, TSqlBatch &) {
  return false;
}
bool TWebCLD::Get_zarn_texts_data(const PClientIdentity &, int, int, TSqlBatch &) {
  return false;
}

TZarn_Norms TWebCLD::Parse_zarn_norms_data(const PClientIdentity &, QSqlQuery &) {
  return {};
}
TNam_Zatr TWebCLD::Nam_zatr_Parse_Data(const PClientIdentity &, QSqlQuery &) {
  return {};
}
TZarn_Text TWebCLD::Parse_zarn_text_data(const PClientIdentity &, QSqlQuery &) {
  return {};
}
