/*
 * Registers a named MySQL connection with Qt and moves rows between memory tables and plain
 * records. The constructor registers the connection, builds a query on it and lays out MLocTables;
 * the destructor takes the query and the connection down in reverse. Table states come through the
 * web client into MLocTables, and the type labels are then computed from the loaded rows. The
 * workplace and user routines work on the current row of the table passed in, so the caller
 * positions it first.
 */
#include "UDTACA.h"

#include "UApp_Options.h"
#include "UCiphers.h"
#include "ULocTables.h"
#include "Web_Client_Datamodule.h"

#include <QCoreApplication>
#include <QSqlQuery>

TDTACA *DTACA = nullptr;

namespace {
const QString kNoData = QStringLiteral(" - нет данных -");

// The first free connection name of the form LOCAL, LOCAL_2, ...: one data module at a time in
// the program, but a test may make the next before the last one's name is released.
QString freeConnectionName() {
  // Qt replaces a connection when its name is registered again, so a taken name must be skipped.
  // With LOCAL and LOCAL_2 registered, n = 2 gives LOCAL_2, n = 3 gives LOCAL_3, and the loop ends
  // there.
  QString name = QStringLiteral("LOCAL");
  for (int n = 2; QSqlDatabase::contains(name); ++n)
    name = QStringLiteral("LOCAL_%1").arg(n);
  return name;
}
} // namespace

TDTACA::TDTACA() : FConnectionName(freeConnectionName()) {
  LOCAL = QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), FConnectionName);
  Q = std::make_unique<QSqlQuery>(LOCAL);

  // The layout the web client reads the state rows into.
  LocTables::MakeStateLayout(MLocTables);
}

TDTACA::~TDTACA() {
  // The query goes first because it holds on to the connection.
  Q.reset();
  if (LOCAL.isOpen())
    LOCAL.close();
  // The member would outlive this body and still count as a user of the connection, so it is
  // emptied before the name is removed.
  LOCAL = QSqlDatabase();
  // Copies held elsewhere (the options object, the norms store) are gone by now at start-up's
  // end; the name is released only when none is left.
  QSqlDatabase::removeDatabase(FConnectionName);
}

QString TDTACA::Table_Type_Str(int Table_Type) {
  switch (Table_Type) {
  case 1:
    return QStringLiteral("Локальная");
  case 2:
    return QStringLiteral("Глобальная");
  default:
    return QString();
  }
}

void TDTACA::MLocTablesCalcFields() {
  const int type = MLocTables.FindFieldIndex(QStringLiteral("Table_Type"));
  const int text = MLocTables.FindFieldIndex(QStringLiteral("Table_Type_Str"));
  // A layout without either column, or a table that is not active, is left untouched without an
  // error.
  if (type < 0 || text < 0 || !MLocTables.Active())
    return;
  for (int row = 0; row < MLocTables.RecordCount(); ++row)
    MLocTables.SetCellValue(row, text, Table_Type_Str(MLocTables.CellValue(row, type).toInt()));
}

void TDTACA::Load_Loc_Tables_State(QWidget *Par_Form, bool Wait_Win) {
  // Decided once, so that the stop below matches the start even if App_Options changes meanwhile.
  // Without an options object the load runs with no wait window.
  const bool wait = Wait_Win && App_Options;
  if (wait) {
    App_Options->WaitWin_Start(Par_Form, true);
    App_Options->WaitWin_SetMessage(QStringLiteral("Загрузка данных"));
    QCoreApplication::processEvents();
  }
  struct TStop {
    bool on;
    ~TStop() {
      if (on && App_Options)
        App_Options->WaitWin_Stop();
    }
  } stop{wait};

  MLocTables.DisableControls();
  // Declared after the wait guard and so destroyed before it: the controls come back first, then
  // the wait window closes. Both also happen when the load throws.
  struct TEnable {
    TMemTable &t;
    ~TEnable() { t.EnableControls(); }
  } enable{MLocTables};
  if (WebCLD)
    WebCLD->Load_Loc_Tables_State(MLocTables);
  // Must follow the load, since the labels derive from the Table_Type of the rows just read.
  MLocTablesCalcFields();
  MLocTables.First();
}

bool TDTACA::Update_Loc_Tables_State(const TLocTable &LT) {
  return WebCLD && WebCLD->Update_Loc_Tables_State(LT);
}

TWorkPlace TDTACA::WP_Get(TMemTable &aMWP) {
  TWorkPlace WP;
  WP.ID = aMWP.FieldByName(QStringLiteral("ID")).AsInteger();
  WP.ID_CLIENT = aMWP.FieldByName(QStringLiteral("ID_CLIENT")).AsInteger();
  WP.Name = aMWP.FieldByName(QStringLiteral("NAME")).AsString();
  WP.MAC = aMWP.FieldByName(QStringLiteral("MAC")).AsString();
  WP.HW_KEY = aMWP.FieldByName(QStringLiteral("HW_KEY")).AsString();
  WP.LOC_IP = aMWP.FieldByName(QStringLiteral("LOC_IP")).AsString();
  WP.STATE = aMWP.FieldByName(QStringLiteral("STATE")).AsInteger();
  WP.MSG = aMWP.FieldByName(QStringLiteral("MESSAGE")).AsString();
  WP.UPD_USER = aMWP.FieldByName(QStringLiteral("UPD_USER")).AsInteger();
  WP.ACT_DATE = aMWP.FieldByName(QStringLiteral("ACT_DATE")).AsDateTime();
  WP.USERS = aMWP.FieldByName(QStringLiteral("USERS")).AsString();
  return WP;
}

void TDTACA::WP_Set(const TWorkPlace &WP, TMemTable &aMWP) {
  aMWP.Edit();
  try {
    aMWP.FieldByName(QStringLiteral("ID")).SetAsInteger(WP.ID);
    aMWP.FieldByName(QStringLiteral("ID_CLIENT")).SetAsInteger(WP.ID_CLIENT);
    aMWP.FieldByName(QStringLiteral("NAME")).SetAsString(WP.Name);
    aMWP.FieldByName(QStringLiteral("MAC")).SetAsString(WP.MAC);
    aMWP.FieldByName(QStringLiteral("HW_KEY")).SetAsString(WP.HW_KEY);
    aMWP.FieldByName(QStringLiteral("LOC_IP")).SetAsString(WP.LOC_IP);
    aMWP.FieldByName(QStringLiteral("STATE")).SetAsInteger(WP.STATE);
    aMWP.FieldByName(QStringLiteral("MESSAGE")).SetAsString(WP.MSG);
    aMWP.FieldByName(QStringLiteral("UPD_USER")).SetAsInteger(WP.UPD_USER);
    aMWP.FieldByName(QStringLiteral("ACT_DATE")).SetAsDateTime(WP.ACT_DATE);
    aMWP.FieldByName(QStringLiteral("USERS")).SetAsString(WP.USERS);
  } catch (...) {
    // The row is left as it was; the caller reports the error.
    aMWP.Cancel();
    throw;
  }
  aMWP.Post();
}

TUser TDTACA::User_Get(const QString &F_Key_Ident, TMemTable &aUsers) {
  TUser U;
  // Checked before any field is read, so the caller must look at OpResult before using the record.
  if (!aUsers.Active() || aUsers.Row() < 0) {
    U.OpResult = rNotFound;
    return U;
  }
  U.ID = aUsers.FieldByName(QStringLiteral("ID")).AsInteger();
  U.ID_CLIENT = aUsers.FieldByName(QStringLiteral("ID_CLIENT")).AsInteger();
  U.FIO = aUsers.FieldByName(QStringLiteral("FIO")).AsString();
  U.GROUP_ID = aUsers.FieldByName(QStringLiteral("GROUP_ID")).AsInteger();
  // The names are not read from the user row, only their ids are; the placeholder stands in for
  // them.
  U.GROUP_NAME = kNoData;
  U.DOLJN_ID = aUsers.FieldByName(QStringLiteral("DOLJN_ID")).AsInteger();
  U.DOLJN_NAME = kNoData;
  U.PWD_E = aUsers.FieldByName(QStringLiteral("PWD_E")).AsString();
  // A password that does not decipher stays empty: the error text must not pass for one.
  QString pwd;
  if (RC4DecryptTextRC(U.PWD_E, F_Key_Ident, pwd) == rOk)
    U.PWD = pwd;
  U.PHONE = aUsers.FieldByName(QStringLiteral("TEL")).AsString();
  U.FAX = aUsers.FieldByName(QStringLiteral("FAX")).AsString();
  U.MAIL = aUsers.FieldByName(QStringLiteral("EMAIL")).AsString();
  U.LEVEL = aUsers.FieldByName(QStringLiteral("USER_LEVEL")).AsInteger();
  U.Activ = aUsers.FieldByName(QStringLiteral("ACTIV")).AsInteger();
  U.PERM_Str = aUsers.FieldByName(QStringLiteral("PERM")).AsString();
  U.PL = aUsers.FieldByName(QStringLiteral("PL")).AsInteger();
  U.UPD_USER = aUsers.FieldByName(QStringLiteral("UPD_USER")).AsInteger();
  U.UPD_DATE = aUsers.FieldByName(QStringLiteral("UPD_DATE")).AsDateTime();
  U.DATE_CR = aUsers.FieldByName(QStringLiteral("DATE_CR")).AsDateTime();
  // Says that the row was read. A password that failed to decipher does not change this result and
  // shows only as an empty PWD.
  U.OpResult = rOk;
  return U;
}
