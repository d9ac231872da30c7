// The local table catalogue, the table states and the paged download (TWebCLD). Placeholders
// until they land.
#include "Web_Client_Datamodule.h"

bool TWebCLD::GetLocTableList(const PClientIdentity &, bool) {
  return false;
}
QString TWebCLD::GetLocTable_CreateSQL(const PClientIdentity &, bool, int) {
  return {};
}
QString TWebCLD::GetLocTable_FieldList(const PClientIdentity &, bool, int) {
  return {};
}
TLocTable TWebCLD::GetLocTable_Status(const PClientIdentity &, bool, int) {
  TLocTable t;
  t.ID = -1;
  return t;
}
void TWebCLD::Load_Loc_Tables_State(TMemTable &) {}
bool TWebCLD::Update_Loc_Tables_State(const TLocTable &) {
  return false;
}
TLocTable TWebCLD::Loc_Tables_Get(const TMemTable &) {
  return {};
}
bool TWebCLD::Exec_SQL(const TSqlBatch &) {
  return false;
}
int TWebCLD::DownloadFullTable(const PClientIdentity &, bool, const QString &, int,
                               IDownloadProgress *, QWidget *) {
  return 0;
}
