#pragma once
// What the data module's source files share: its report lines, the run of a bound statement and
// the reads of a row's key columns.

#include "DataSetRead.h"
#include "Datamodule.h"
#include "ULogStrings.h"

#include <QSqlQuery>
#include <QString>
#include <QVariantList>

namespace DatamoduleSupport {

inline void debugLine(const QString &text) {
  if (IDTAReporter *r = DTAReporter())
    r->DebugLine(text);
}

inline void logLine(const QString &text) {
  if (PLogStrings *log = AppLog())
    log->Addt(text);
}

inline int intColumn(const IDataSetRead &row, const char *name) {
  return row.Value(QLatin1String(name)).toInt();
}

// The statement prepared, its values bound in order, and run; it reports nothing itself, the
// caller says what a failure means.
inline bool runBound(QSqlQuery &q, const QString &sql, const QVariantList &params) {
  if (!q.prepare(sql))
    return false;
  for (const QVariant &v : params)
    q.addBindValue(v);
  return q.exec();
}

} // namespace DatamoduleSupport
