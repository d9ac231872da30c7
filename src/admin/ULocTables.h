#pragma once
// The local reference database's table names, and the one check every statement built from a
// name that came from the server goes through. The server's catalogue names the tables (and
// their columns); such a name reaches SQL only when it is an identifier of at most 64 letters,
// digits and underscores and, for a table, one of the tables this module knows, and then always
// back-quoted. Names are compared as written: the catalogue and this module use lower case.

#include <QString>
#include <QStringList>

class TMemTable;

namespace LocTables {

// The tables replicated from the server, in the catalogue's order.
const QStringList &ReplicatedTables();
// The tables that live only on the workstation (created and registered, never loaded).
const QStringList &LocalTables();
// Both lists together.
const QStringList &KnownTables();

// One to 64 of A-Z, a-z, 0-9 and "_": safe to back-quote into a statement.
bool IsValidIdentifier(const QString &Name);
bool IsReplicatedTable(const QString &Name);
bool IsLocalTable(const QString &Name);
// A valid identifier that names a replicated or local table.
bool IsKnownTable(const QString &Name);

// The identifier back-quoted ("`measure`"); empty when Name is not a valid identifier, so that a
// statement built from a refused name cannot run.
QString Quoted(const QString &Name);

// Gives T the layout of the catalogue and of the table states (closed first, open after): ID,
// TAB_ID, TAble_Name, Table_Type, Table_Ver, Struct_Ver, Table_Type_Str, Date_Upd, Date_Rel,
// Rec_Count, Load_Rec, Upd_Rec, Table_State, Table_State_Str, JSON_Value.
void MakeStateLayout(TMemTable &T);

} // namespace LocTables
