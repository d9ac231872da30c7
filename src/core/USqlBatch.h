#pragma once
// TSqlBatch: one statement for the local database with its values bound, never spliced into the
// text. The replication builds a page of rows as one multi-row INSERT: the text says where each
// value goes ("?"), Values holds them in that order. The text alone (what the log shows when a
// statement fails) therefore never carries a row's data.

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

struct TSqlBatch {
  QStringList Lines;   // the statement, line by line; each "?" takes the next value
  QVariantList Values; // in the order of the "?" marks

  void Clear() {
    Lines.clear();
    Values.clear();
  }
  bool IsEmpty() const { return Lines.isEmpty(); }
  // The statement's text (lines joined by a line feed), as prepared and as logged.
  QString Text() const { return Lines.join(QLatin1Char('\n')); }
  // Prepares the text on Db, binds the values in order and runs it. False, with the driver's
  // text in *Error, when it fails; a count of values other than the count of "?" fails too.
  bool Exec(const QSqlDatabase &Db, QString *Error = nullptr) const;
};

// A statement kept prepared on the server between batches of the same text: the full pages of a
// reload are one text, so the server parses it once instead of once a page.
class TSqlPrepared {
public:
  explicit TSqlPrepared(const QSqlDatabase &Db) : FQuery(Db) {}
  // As TSqlBatch::Exec; prepared again only when Batch's text is not the one prepared last.
  bool Exec(const TSqlBatch &Batch, QString *Error = nullptr);

private:
  QSqlQuery FQuery;
  QString FText;        // the text prepared in FQuery; empty when none is
  qsizetype FPlaces = 0; // its "?" places
};
