#pragma once
// The published monthly cost indexes (local table cost_indexes) as the estimate's calculations
// read them: the rows of one index type valid on one date, in month order, each deciphered
// once. While a TCostIndexCache::TScope lives (one estimate operation), a (type, date) pair is
// fetched once and served from memory; outside a scope every call reads the table again, so a
// caller always sees what the statements would give.

#include "TextFormat.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QPair>
#include <QSqlDatabase>
#include <QString>

#include <span>

class TKeptStatements;

struct TCostIndexRow {
  int ID = 0;
  TDate MY = 0; // the month the index applies to (its first day)
  // Value_Index as stored (comma decimal separator); Readable is false when TEXT did not
  // decipher to a JSON object holding it as a number. Decoded tells the two faults apart: TEXT
  // deciphered to a JSON object (whose index may still be missing or no number).
  QString ValueText;
  bool Readable = false;
  bool Decoded = false;
  double Value = 0; // the index when Readable
};

class TCostIndexCache {
public:
  TCostIndexCache(const QSqlDatabase &Connection, const QString &ClientKey);

  // The monthly index type in force on a calculation date: 2 before 01.05.2023, 21 from then.
  static int TypeOn(TDate ADateCalc);

  // Another connection or client key (a new login): what was kept was read under the old one
  // and is dropped.
  void Rebind(const QSqlDatabase &Connection, const QString &ClientKey);

  // Rows of AType whose validity (DATE_B..DATE_E) holds AValidOn and whose MY lies in
  // [MonthFrom, MonthTo], MY ascending. False on a database error (the module's error box;
  // the log gets the database's words, never a row's text).
  bool Rows(int AType, TDate AValidOn, TDate MonthFrom, TDate MonthTo, QList<TCostIndexRow> &Out);
  // The same rows without copying them: a view into what the cache keeps, valid until the next
  // call or the end of the scope.
  bool RowSpan(int AType, TDate AValidOn, TDate MonthFrom, TDate MonthTo,
               std::span<const TCostIndexRow> &Out);

  // Rows the caller already holds (generated in memory, or read by other means) kept for
  // (AType, AValidOn) as if fetched, so that the calculations of the scope read no table. Only
  // while a scope lives (nothing is kept outside one); rows need not be in month order.
  void Keep(int AType, TDate AValidOn, QList<TCostIndexRow> Rows);

  // The statements the reads run through (null: each read prepares its own); not owned.
  void SetKeptStatements(TKeptStatements *Kept) { m_kept = Kept; }

  // Keeps fetched rows while alive; scopes nest.
  class TScope {
  public:
    explicit TScope(TCostIndexCache &Cache);
    ~TScope();
    TScope(const TScope &) = delete;
    TScope &operator=(const TScope &) = delete;

  private:
    TCostIndexCache &m_cache;
  };

private:
  bool fetch(int AType, TDate AValidOn, TDate MonthFrom, TDate MonthTo, QList<TCostIndexRow> &Out);

  QSqlDatabase m_connection;
  QString m_clientKey;
  TKeptStatements *m_kept = nullptr;
  int m_scopes = 0;
  QMap<QPair<int, TDate>, QList<TCostIndexRow>> m_rows;
  // What each row's TEXT deciphered to, by row id with the TEXT it came from: every scope reads
  // the rows again, but a row whose TEXT is the same is not deciphered again.
  struct TDeciphered {
    QString Text;
    TCostIndexRow Row;
  };
  QHash<int, TDeciphered> m_deciphered;
  // The rows of the last call outside a scope, which RowSpan views.
  QList<TCostIndexRow> m_unscoped;
};
