#pragma once
// PLocDB: the local store of the norms collection (objects, norms, texts) on the local
// connection. Skeleton: the writing side's page operations that the paged download calls.

#include "Tesvar_Types.h"

#include <QSqlDatabase>

class PLocDB {
public:
  explicit PLocDB(const QSqlDatabase &AConnection);
  ~PLocDB();
  PLocDB(const PLocDB &) = delete;
  PLocDB &operator=(const PLocDB &) = delete;

  // One page of the server's objects / norms / texts stored with one INSERT; rOk when stored.
  TOperationResult Zarn_obj_GetWeb(int RecNo, int RecCount);
  TOperationResult Zarn_norms_GetWeb(int RecNo, int RecCount);
  TOperationResult Zarn_Texts_GetWeb(int RecNo, int RecCount);

  QSqlDatabase Connection; // not owned
};
