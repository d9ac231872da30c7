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
  TSqlPrepared statement(Db);
  return statement.Exec(*this, Error);
}

bool TSqlPrepared::Exec(const TSqlBatch &Batch, QString *Error) {
  QString text = Batch.Text();
  const bool prepared = !FText.isEmpty() && text == FText;
  if (!prepared) {
    FText.clear();
    FPlaces = placeCount(text);
  }
  // The driver binds positionally; a count that does not fit would shift every later value.
  if (FPlaces != Batch.Values.size()) {
    if (Error)
      *Error = QStringLiteral("%1 values for %2 places").arg(Batch.Values.size()).arg(FPlaces);
    return false;
  }
  if (!prepared) {
    if (!FQuery.prepare(text)) {
      if (Error)
        *Error = FQuery.lastError().text();
      return false;
    }
    FText = std::move(text);
  }
  for (int i = 0; i < Batch.Values.size(); ++i)
    FQuery.bindValue(i, Batch.Values.at(i));
  if (!FQuery.exec()) {
    if (Error)
      *Error = FQuery.lastError().text();
    return false;
  }
  return true;
}
