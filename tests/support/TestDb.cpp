/*
 * Takes the server's address from the environment, opens QMYSQL connections to it and creates
 * databases with random names on it. Scratch works with two connections: an admin one with no
 * default database, which creates and drops the scratch database, and one under the test's own
 * name that works inside it. Close relies on Open having run first, because drop only looks up the
 * admin connection that Open left open and does nothing when it is closed.
 */
#include "TestDb.h"

#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>

namespace TestDb {

bool address(Address *out, QString *error) {
  const QString host = qEnvironmentVariable("TESVAR_TEST_DB_HOST");
  const QString port = qEnvironmentVariable("TESVAR_TEST_DB_PORT");
  if (host.isEmpty() || port.isEmpty()) {
    *error = QStringLiteral("TESVAR_TEST_DB_HOST/PORT are not set: start the private server "
                            "with scripts/mariadb-start.sh or run scripts/test.sh");
    return false;
  }
  out->host = host;
  out->port = port.toInt();
  out->user = qEnvironmentVariable("TESVAR_TEST_DB_USER");
  out->password = qEnvironmentVariable("TESVAR_TEST_DB_PASSWORD");
  out->socket = qEnvironmentVariable("TESVAR_TEST_DB_SOCKET");
  return true;
}

QSqlDatabase open(const QString &connectionName, const QString &database, QString *error) {
  Address a;
  if (!address(&a, error))
    return {};
  // A name already registered is reused, since adding it again would replace the connection under
  // its other users. The false keeps database() from opening it before the settings below are
  // applied.
  QSqlDatabase db = QSqlDatabase::contains(connectionName)
                        ? QSqlDatabase::database(connectionName, false)
                        : QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), connectionName);
  db.setHostName(a.host);
  db.setPort(a.port);
  db.setUserName(a.user);
  db.setPassword(a.password);
  db.setDatabaseName(database);
  db.setConnectOptions(QStringLiteral("MYSQL_OPT_CONNECT_TIMEOUT=5"));
  if (!db.open()) {
    *error = QStringLiteral("cannot connect to %1:%2: %3")
                 .arg(a.host)
                 .arg(a.port)
                 .arg(db.lastError().text());
    return db;
  }
  QSqlQuery q(db);
  q.exec(QStringLiteral("SET NAMES utf8mb4"));
  // In strict mode a value that is too long or invalid for a transactional table fails the
  // statement instead of being cut or adjusted with a warning.
  q.exec(QStringLiteral("SET SESSION sql_mode = 'STRICT_TRANS_TABLES,NO_ENGINE_SUBSTITUTION'"));
  return db;
}

QString createScratchDatabase(const QString &connectionName, QString *error) {
  QSqlDatabase db = open(connectionName, QString(), error);
  if (!db.isOpen())
    return {};
  // A random 32-bit number as eight zero-padded hex digits: 42 gives t_0000002a.
  const QString name =
      QStringLiteral("t_%1").arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
  QSqlQuery q(db);
  if (!q.exec(QStringLiteral("CREATE DATABASE `%1` CHARACTER SET utf8mb4").arg(name))) {
    *error = q.lastError().text();
    return {};
  }
  return name;
}

void drop(const QString &connectionName, const QString &database) {
  QSqlDatabase db = QSqlDatabase::database(connectionName, false);
  if (!db.isOpen())
    return;
  QSqlQuery q(db);
  q.exec(QStringLiteral("DROP DATABASE IF EXISTS `%1`").arg(database));
}

bool Scratch::Open(const QString &name, QString *error) {
  m_name = name;
  m_database = createScratchDatabase(m_name + QStringLiteral("_admin"), error);
  if (m_database.isEmpty())
    return false;
  db = open(m_name, m_database, error);
  return db.isOpen();
}

void Scratch::Close() {
  // removeDatabase needs every copy of the connection gone, so the member lets go of its own
  // first.
  db = QSqlDatabase();
  if (m_name.isEmpty())
    return;
  QSqlDatabase::removeDatabase(m_name);
  if (!m_database.isEmpty())
    drop(m_name + QStringLiteral("_admin"), m_database);
  // With the name cleared, a second Close does not drop again.
  m_database.clear();
}

} // namespace TestDb
