#pragma once
// The private MariaDB server of the tests. scripts/mariadb-start.sh starts it and hands its
// address over in TESVAR_TEST_DB_HOST, _PORT, _USER, _PASSWORD and _SOCKET. A test that needs
// the server fails when these are missing or the server does not answer: it never skips.

#include <QSqlDatabase>
#include <QString>

namespace TestDb {
struct Address {
  QString host;
  int port = 0;
  QString user;
  QString password;
  QString socket;
};
// False (and why in *error) when the environment does not name a server.
bool address(Address *out, QString *error);
// Opens a QMYSQL connection under connectionName to the given database ("" for none).
// On failure the returned database is not open and *error says why.
QSqlDatabase open(const QString &connectionName, const QString &database, QString *error);
// A fresh, empty database with a unique name; dropped by drop().
QString createScratchDatabase(const QString &connectionName, QString *error);
void drop(const QString &connectionName, const QString &database);

// A scratch database of one test program, opened under a connection of its own: Open makes it
// (through the connection name + "_admin", which also drops it), Close drops it again.
class Scratch {
public:
  // False, and why in *error, when the database could not be made or opened.
  bool Open(const QString &name, QString *error);
  void Close();

  QSqlDatabase db;

private:
  QString m_name;
  QString m_database;
};
} // namespace TestDb
