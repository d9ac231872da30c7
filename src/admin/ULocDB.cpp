#include "ULocDB.h"

PLocDB::PLocDB(const QSqlDatabase &AConnection) : Connection(AConnection) {}
PLocDB::~PLocDB() = default;

TOperationResult PLocDB::Zarn_obj_GetWeb(int, int) {
  return rError;
}
TOperationResult PLocDB::Zarn_norms_GetWeb(int, int) {
  return rError;
}
TOperationResult PLocDB::Zarn_Texts_GetWeb(int, int) {
  return rError;
}
