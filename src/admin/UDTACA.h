#pragma once
// TDTACA (global DTACA): the administration module's data module. It owns the local database
// connection the whole program uses (LOCAL, handed to the options object at start-up), a query
// of its own on it, and the memory table of local table states that the database window shows.
// Its routines turn memory-table rows of workplaces and users into the shared records and back.
//
// The state rows of loc_tables_state are read and written by the web client's routines of the
// same names; the ones here call them, so there is one reading and one writing of those rows.
//
// User_Get deciphers the user's password into the record it gives; nothing here logs or shows it.

#include "MemTable.h"
#include "TesvarUtil.h"
#include "Tesvar_Types.h"

#include <QSqlDatabase>
#include <QString>

#include <memory>

class QSqlQuery;
class QWidget;

class TDTACA {
public:
  TDTACA();
  ~TDTACA();
  TDTACA(const TDTACA &) = delete;
  TDTACA &operator=(const TDTACA &) = delete;

  // The name the local connection is registered under with Qt's SQL layer.
  QString ConnectionName() const { return FConnectionName; }

  // "Локальная" for 1, "Глобальная" for 2, empty for any other type.
  static QString Table_Type_Str(int Table_Type);
  // The calculated column Table_Type_Str of every row of MLocTables (Table_State_Str stays as
  // it is).
  void MLocTablesCalcFields();

  // MLocTables refilled from loc_tables_state (rows that do not decipher are left out), the
  // cursor on the first row; with Wait_Win the wait window shows "Загрузка данных" over
  // Par_Form meanwhile.
  void Load_Loc_Tables_State(QWidget *Par_Form, bool Wait_Win);
  // Rewrites the state row of LT.Tab_ID; false when that fails.
  bool Update_Loc_Tables_State(const TLocTable &LT);

  // The current row of a workplace table as a record, and a record written into the current
  // row. A column that is missing raises EDataSetError to the caller.
  TWorkPlace WP_Get(TMemTable &aMWP);
  void WP_Set(const TWorkPlace &WP, TMemTable &aMWP);
  // The current row of a user table; OpResult rNotFound (and nothing else read) when there is
  // no current row. PWD is PWD_E deciphered under F_Key_Ident (empty when it does not decipher).
  TUser User_Get(const QString &F_Key_Ident, TMemTable &aUsers);

  QSqlDatabase LOCAL;
  std::unique_ptr<QSqlQuery> Q; // on LOCAL
  TMemTable MLocTables;

private:
  QString FConnectionName;
};

extern TDTACA *DTACA;
