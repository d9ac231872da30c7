/*
 * Runs a statement on the caller's query or, while a scope is open, on one kept under its SQL
 * text; Query points at whichever holds the result or the error. Kept statements belong to one
 * connection at a time and are dropped when its name changes.
 */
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
                          const QVariantList &Params, QSqlQuery &Fresh, QSqlQuery *&Query) {
  Query = &Fresh;
  if (m_scopes == 0) {
    Fresh = QSqlQuery(Connection);
    return prepareAndRun(Fresh, SQL, Params);
  }
  if (Connection.connectionName() != m_connection) {
    m_kept.clear();
    m_connection = Connection.connectionName();
  }
  if (const auto it = m_kept.find(SQL); it != m_kept.end()) {
    if (execute(*it->second, Params)) {
      Query = it->second.get();
      return true;
    }
    // Dropped so that the text is prepared anew below; a second failure is reported through Fresh.
    m_kept.erase(it);
  }
  Fresh = QSqlQuery(Connection);
  if (!prepareAndRun(Fresh, SQL, Params))
    return false;
  // Fresh is moved from here, so the caller must read through Query.
  auto kept = std::make_unique<QSqlQuery>(std::move(Fresh));
  Query = kept.get();
  m_kept[SQL] = std::move(kept);
  return true;
}

TKeptStatements::TScope::TScope(TKeptStatements &Kept) : m_kept(Kept) {
  ++m_kept.m_scopes;
}

TKeptStatements::TScope::~TScope() {
  if (--m_kept.m_scopes == 0)
    m_kept.m_kept.clear();
}
