#pragma once
// The local database routines of the options object (PApp_Options::Local_DB_*, CL_all_v2) are
// defined in this layer, beside the web client that drives them: the options object sits in
// the layer below, which cannot reach the web client, the download window or the norms store.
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

#include <QString>

#include <functional>

// The program body registers the maker of the shared norms store (gLocDB) with the options
// object. Called once at start-up, before the options object's Init.
void RegisterLocDBMaker();

// The calculation-list migration that a new column tagged "CL_all_v2" asks for belongs to a
// higher layer, which registers it here. Without one the migration is logged as pending. A
// result other than rOk (rows it could not convert) is a failed structure update. Pending says
// whether rows still wait for it (a run that failed on some): the check of the table then runs
// the migration again although its column exists.
using TCalcListMigration = std::function<TOperationResult()>;
using TCalcListPending = std::function<bool()>;
void SetCalcListMigration(TCalcListMigration Migration, TCalcListPending Pending = {});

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
