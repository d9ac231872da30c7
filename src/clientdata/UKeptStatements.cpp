#include "UKeptStatements.h"

namespace {

bool execute(QSqlQuery &q, const QVariantList &params) {
  for (qsizetype i = 0; i < params.size(); ++i)
    q.bindValue(int(i), params.at(i));
  return q.exec();
}

bool prepareAndRun(QSqlQuery &q, const QString &sql, const QVariantList &params) {
  return q.prepare(sql) && execute(q, params);
}

} // namespace

bool TKeptStatements::Run(const QSqlDatabase &Connection, const QString &SQL,
                          const QVariantList &Params, QSqlQuery &Query) {
  if (m_scopes == 0) {
    Query = QSqlQuery(Connection);
    return prepareAndRun(Query, SQL, Params);
  }
  if (Connection.connectionName() != m_connection) {
    m_kept.clear();
    m_connection = Connection.connectionName();
  }
  if (const auto it = m_kept.find(SQL); it != m_kept.end()) {
    Query = *it;
    if (execute(Query, Params))
      return true;
    m_kept.erase(it);
  }
  Query = QSqlQuery(Connection);
  if (!prepareAndRun(Query, SQL, Params))
    return false;
  m_kept.insert(SQL, Query);
  return true;
}

TKeptStatements::TScope::TScope(TKeptStatements &Kept) : m_kept(Kept) {
  ++m_kept.m_scopes;
}

TKeptStatements::TScope::~TScope() {
  if (--m_kept.m_scopes == 0)
    m_kept.m_kept.clear();
}
