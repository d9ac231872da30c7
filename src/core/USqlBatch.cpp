#include "USqlBatch.h"

#include <QSqlError>
#include <QSqlQuery>

namespace {
// The "?" places outside quoted texts and names. The MariaDB driver prepares on the server and
// leaves QSqlQuery::boundValues() empty, so the count is taken from the text itself.
qsizetype placeCount(const QString &text) {
  qsizetype n = 0;
  QChar quote;
  for (const QChar c : text) {
    if (!quote.isNull()) {
      if (c == quote)
        quote = QChar();
    } else if (c == u'\'' || c == u'"' || c == u'`') {
      quote = c;
    } else if (c == u'?') {
      ++n;
    }
  }
  return n;
}
} // namespace

bool TSqlBatch::Exec(const QSqlDatabase &Db, QString *Error) const {
  const QString text = Text();
  // The driver binds positionally; a count that does not fit would shift every later value.
  const qsizetype places = placeCount(text);
  if (places != Values.size()) {
    if (Error)
      *Error = QStringLiteral("%1 values for %2 places").arg(Values.size()).arg(places);
    return false;
  }
  QSqlQuery q(Db);
  if (!q.prepare(text)) {
    if (Error)
      *Error = q.lastError().text();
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
