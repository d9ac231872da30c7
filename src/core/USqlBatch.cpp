#include "USqlBatch.h"

#include <QSqlError>
#include <QSqlQuery>

bool TSqlBatch::Exec(const QSqlDatabase &Db, QString *Error) const {
  QSqlQuery q(Db);
  if (!q.prepare(Text())) {
    if (Error)
      *Error = q.lastError().text();
    return false;
  }
  // The driver binds positionally; a count that does not fit would shift every later value.
  if (q.boundValues().size() != Values.size()) {
    if (Error)
      *Error =
          QStringLiteral("%1 values for %2 places").arg(Values.size()).arg(q.boundValues().size());
    return false;
  }
  for (int i = 0; i < Values.size(); ++i)
    q.bindValue(i, Values.at(i));
  if (!q.exec()) {
    if (Error)
      *Error = q.lastError().text();
    return false;
  }
  return true;
}
