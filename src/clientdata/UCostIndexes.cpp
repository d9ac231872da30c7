/*
 * Reads the index rows of one type valid on one date, deciphers each TEXT into a number and hands
 * the rows out by month range. RowSpan is the centre: Rows copies the view it gives, fetch
 * supplies it from the table, and Keep fills its store by hand. Inside a scope a (type, day) pair
 * is loaded with all its months and ranges are cut from that list; outside one, a call fills a
 * single buffer that the next call overwrites. Deciphered values outlive the scopes and go only
 * when Rebind sees another connection name or key.
 */
#include "UCostIndexes.h"

#include "DataSetRead.h"
#include "JsonFacade.h"
#include "TesvarUtil.h"
#include "UCiphers.h"
#include "UJsonReaders.h"
#include "UKeptStatements.h"
#include "ULogStrings.h"
#include "UPrompts.h"

#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>
#include <cmath>

namespace {

// Rows of one type valid on one date within a range of months; ties of a month by id, so that
// every reader sees the same order.
const QString kRowsSql =
    QStringLiteral("SELECT ID, MY, TEXT FROM cost_indexes WHERE TYPE = ? AND "
                   "? BETWEEN DATE_B AND DATE_E AND MY BETWEEN ? AND ? ORDER BY MY, ID");

// Month bounds wide enough for every row of a (type, date) pair.
const QString kFirstMonth = QStringLiteral("0001-01-01");
const QString kLastMonth = QStringLiteral("9999-12-31");

// Drops the time of day, so that 45047.25 and 45047.75 give one key, 45047, in m_rows.
TDate day(TDate ADate) {
  return std::floor(ADate);
}

} // namespace

TCostIndexCache::TCostIndexCache(const QSqlDatabase &Connection, const QString &ClientKey)
    : m_connection(Connection), m_clientKey(ClientKey) {}

int TCostIndexCache::TypeOn(TDate ADateCalc) {
  return ADateCalc < DMYToDate(QStringLiteral("01.05.2023")) ? 2 : 21;
}

void TCostIndexCache::Rebind(const QSqlDatabase &Connection, const QString &ClientKey) {
  if (Connection.connectionName() == m_connection.connectionName() && ClientKey == m_clientKey)
    return;
  m_connection = Connection;
  m_clientKey = ClientKey;
  // Both stores hold values read with the old key. The scope count stays, so an open scope goes on
  // keeping rows, now from the new connection.
  m_rows.clear();
  m_deciphered.clear();
}

bool TCostIndexCache::Rows(int AType, TDate AValidOn, TDate MonthFrom, TDate MonthTo,
                           QList<TCostIndexRow> &Out) {
  Out.clear();
  std::span<const TCostIndexRow> rows;
  if (!RowSpan(AType, AValidOn, MonthFrom, MonthTo, rows))
    return false;
  Out.reserve(qsizetype(rows.size()));
  for (const TCostIndexRow &row : rows)
    Out << row;
  return true;
}

bool TCostIndexCache::RowSpan(int AType, TDate AValidOn, TDate MonthFrom, TDate MonthTo,
                              std::span<const TCostIndexRow> &Out) {
  Out = {};
  if (m_scopes == 0) {
    // The buffer is a member because the span handed out must outlive this call.
    m_unscoped.clear();
    if (!fetch(AType, AValidOn, MonthFrom, MonthTo, m_unscoped))
      return false;
    Out = std::span<const TCostIndexRow>(m_unscoped.constData(), size_t(m_unscoped.size()));
    return true;
  }
  const QPair<int, TDate> key(AType, day(AValidOn));
  auto it = m_rows.find(key);
  if (it == m_rows.end()) {
    QList<TCostIndexRow> all;
    // Every month is fetched, as a later call in the scope may ask for another range. A failed
    // fetch stores nothing and is tried again next time; an empty result is stored and not queried
    // again.
    if (!fetch(AType, AValidOn, 0, 0, all))
      return false;
    it = m_rows.insert(key, all);
  }
  // Kept in month order: the months asked for are one run of them.
  const QList<TCostIndexRow> &all = *it;
  // With rows for March, April, May and June, asking for April to May gives from at April and to
  // at June, so two rows. The second search starts at from, so a MonthTo before MonthFrom gives an
  // empty span, not a negative length.
  const auto from =
      std::lower_bound(all.cbegin(), all.cend(), day(MonthFrom),
                       [](const TCostIndexRow &row, TDate month) { return row.MY < month; });
  const auto to =
      std::upper_bound(from, all.cend(), MonthTo,
                       [](TDate month, const TCostIndexRow &row) { return month < row.MY; });
  Out = std::span<const TCostIndexRow>(all.constData() + (from - all.cbegin()), size_t(to - from));
  return true;
}

void TCostIndexCache::Keep(int AType, TDate AValidOn, QList<TCostIndexRow> Rows) {
  if (m_scopes == 0)
    return;
  // RowSpan takes a run of months from rows in the order the statement gives.
  std::stable_sort(Rows.begin(), Rows.end(), [](const TCostIndexRow &a, const TCostIndexRow &b) {
    return a.MY < b.MY || (a.MY == b.MY && a.ID < b.ID);
  });
  // Replaces whatever the scope already held for this pair.
  m_rows.insert(QPair<int, TDate>(AType, day(AValidOn)), std::move(Rows));
}

bool TCostIndexCache::fetch(int AType, TDate AValidOn, TDate MonthFrom, TDate MonthTo,
                            QList<TCostIndexRow> &Out) {
  // Both bounds 0: every month.
  const bool all = MonthFrom == 0 && MonthTo == 0;
  // The order follows the question marks of kRowsSql: type, validity date, first month, last
  // month.
  const QVariantList values = {AType, DateToYMD(AValidOn), all ? kFirstMonth : DateToYMD(MonthFrom),
                               all ? kLastMonth : DateToYMD(MonthTo)};
  QSqlQuery fresh(m_connection);
  // Run may point this at a kept statement, so the result and the error are read through it and
  // not through fresh.
  QSqlQuery *read = &fresh;
  bool ok = false;
  if (m_kept != nullptr) {
    ok = m_kept->Run(m_connection, kRowsSql, values, fresh, read);
  } else {
    fresh.setForwardOnly(true);
    ok = fresh.prepare(kRowsSql);
    for (const QVariant &v : values)
      fresh.addBindValue(v);
    ok = ok && fresh.exec();
  }
  QSqlQuery &q = *read;
  if (!ok) {
    // The database's words name the statement's fault, never a row's text.
    if (PLogStrings *log = AppLog())
      log->Addt(QStringLiteral("[TCostIndexCache] ") + q.lastError().text());
    // The box every failing select of the client data module shows.
    Prompts::Ask(Prompts::MessageRequest(
        mError, {bOk}, QStringLiteral("Ошибка выполнения запроса") + QLatin1Char('\r') + kRowsSql,
        Prompts::ErrorHeader.toString()));
    return false;
  }
  const TSqlRowRead row(q);
  while (q.next()) {
    const int id = row.Value(QStringLiteral("ID")).toInt();
    const QString text = row.Value(QStringLiteral("TEXT")).toString();
    TCostIndexRow r;
    if (const auto known = m_deciphered.constFind(id);
        known != m_deciphered.cend() && known->Text == text) {
      r = known->Row;
    } else {
      QString plain;
      TJSON obj;
      // The row's ID goes into the deciphering with the key. A row that fails here is still
      // returned, with Decoded and Readable false.
      if (RowDecryptRC(text, m_clientKey, id, plain, false) == rOk &&
          Json::ParseObject(plain, obj) == Json::ParseResult::Ok) {
        r.Decoded = true;
        r.ValueText = JsonToText(obj, QStringLiteral("Value_Index"));
        r.Value = TextFormat::toDouble(r.ValueText, &r.Readable);
      }
      // Failures are remembered too, so an unreadable TEXT is not tried again until it changes.
      m_deciphered.insert(id, {text, r});
    }
    // Set after the insert above, so a remembered row carries neither ID nor MY; both must come
    // from the current record.
    r.ID = id;
    r.MY = row.Value(QStringLiteral("MY")).toDouble();
    Out << r;
  }
  return true;
}

TCostIndexCache::TScope::TScope(TCostIndexCache &Cache) : m_cache(Cache) {
  ++m_cache.m_scopes;
}

TCostIndexCache::TScope::~TScope() {
  // Only the outermost scope drops the rows, and the spans taken from them end with it.
  if (--m_cache.m_scopes == 0)
    m_cache.m_rows.clear();
}
