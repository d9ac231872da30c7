#pragma once
// TLocalDBMaintenance: the local-database maintenance service of the administration layer. The
// options object's Local_DB_* and CL_all_v2 forward to it (the start-up owner hands it over);
// it lives in this layer beside the web client, the download window and the norms store it
// drives, which the options object's layer below cannot reach.
//
// What the routines keep to:
// - The connection is Loc_Connection over QMYSQL; every connection sets its own sql_mode and
//   character set, so nothing depends on the server's defaults.
// - The module account is created for the hosts this program connects from (localhost and
//   127.0.0.1 for a server on this machine, otherwise the configured address and the address
//   the server sees), never for any host; its password goes in as a quoted literal.
// - Names from the server's catalogue reach SQL only when they are known tables (columns: valid
//   identifiers), back-quoted. Existence tests ask information_schema with bound values.
// - A statement from the server runs only when it is one CREATE TABLE of the table being
//   checked, or one ALTER TABLE of that table that only adds columns or indexes of its own,
//   and only under the module account; anything else is refused and logged. Nothing it runs
//   may tie the table to another (a foreign key's cascade would let a reload's DELETE empty
//   the other table) or put a check on later writes.
// - Every table is InnoDB (the connection's default engine, the only engine a creation
//   statement may name): a reload rolls back only there. A table found in another engine is
//   reported and not reloaded.
// - A catalogue record count that does not read is an error of its table, like a failed
//   reload.

#include "Tesvar_Types.h"
#include "UAppServices.h"

#include <QSqlDatabase>
#include <QString>

#include <functional>
#include <memory>

class PApp_Options;
class PClientIdentity;
class PLocDB;
class PLogStrings;
class QWidget;

// The calculation-list migration that a new column tagged "CL_all_v2" asks for belongs to a
// higher layer, whose conversion the start-up owner gives the service. Without one the
// migration is logged as pending. A result other than rOk (rows it could not convert) is a
// failed structure update. Pending says whether rows still wait for it (a run that failed on
// some): the check of the table then runs the migration again although its column exists.
using TCalcListMigration = std::function<TOperationResult()>;
using TCalcListPending = std::function<bool()>;

class TLocalDBMaintenance final : public ILocalDBMaintenance {
public:
  // Works on Options' local connection, accounts, identity, web client and norms store, which
  // must outlive it.
  explicit TLocalDBMaintenance(PApp_Options &Options, TCalcListMigration Migration = {},
                               TCalcListPending Pending = {});
  TLocalDBMaintenance(const TLocalDBMaintenance &) = delete;
  TLocalDBMaintenance &operator=(const TLocalDBMaintenance &) = delete;

  TOperationResult Local_DB_ConnectAs(const TLocDB &DB) override;
  TOperationResult Local_DB_Connect() override;
  TOperationResult Local_DB_Connect_root() override;
  TOperationResult Local_DB_Exist(const QString &DB_Name) override;
  TOperationResult Local_DB_Create() override;
  TOperationResult Local_DB_Validate(TMemTable &MLTS) override;
  TOperationResult Local_DB_Validate_Table(TMemTable &MLTS, TLocTable &LT,
                                           bool FullUpdate) override;
  TOperationResult CL_all_v2() override;

  // Replaces the migration given at construction (tests count the runs).
  void SetCalcListMigration(TCalcListMigration Migration, TCalcListPending Pending = {});

private:
  void logt(const QString &text) const;
  void WaitWin_Start(QWidget *aParForm, const QString &aMsg);
  void WaitWin_Stop();

  PApp_Options &FOptions;
  // The options object's fields the routines work on, under the names they have always had.
  QSqlDatabase &FLoc_Connection;
  TLocDB &LocDB;
  TLocDB &LocDB_Root;
  PLogStrings *&tLog;
  std::unique_ptr<PClientIdentity> &Act_Identity;
  QObject *&WebCLD;
  PLocDB *&gLocDB;
  TCalcListMigration FMigration;
  TCalcListPending FPending;
};

// The checks of a statement that came from the server, for the table TableName (compared
// without regard to case, back-quoted or not). One statement: no ";" but one at the very end,
// no comments. A creation statement: CREATE TABLE [IF NOT EXISTS] name (...) with no FOREIGN,
// REFERENCES, CHECK or CONSTRAINT outside quotes, followed only by the options ENGINE (InnoDB),
// [DEFAULT] CHARSET | CHARACTER SET, COLLATE and ROW_FORMAT. An extension: ALTER TABLE name
// followed by clauses (split at the commas outside parentheses and quotes), each
// ADD [COLUMN] [IF NOT EXISTS] name type [attributes without REFERENCES, CHECK, CONSTRAINT] or
// ADD {INDEX | KEY | UNIQUE [INDEX | KEY]} [IF NOT EXISTS] [name] [USING t] (column [(n)]
// [ASC | DESC], ...) [USING t] [COMMENT '...'].
namespace LocDBStatements {
bool IsCreateTableOf(const QString &Sql, const QString &TableName);
bool IsAddColumnsOf(const QString &Sql, const QString &TableName);
// The names of the indexes an extension adds when it adds nothing else, each clause
// ADD INDEX|KEY [IF NOT EXISTS] name (column, ...); empty for any other statement. Such an entry
// is done when its indexes exist: the columns they cover are there already.
QStringList AddedIndexes(const QString &Sql, const QString &TableName);
} // namespace LocDBStatements
