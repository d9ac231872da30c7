#pragma once
// Prepared statements kept while an operation runs the same few reads many times: an estimate's
// recalculation reads every object's collection rows with a handful of statements. Inside a
// TKeptStatements::TScope each statement text is prepared once on its connection and then only
// run again with new values, which spares the server a parse and the client the round trips of
// a prepare and a close per read. Outside a scope every run prepares afresh, as a single read
// always did. The kept statements are closed when the outermost scope ends.

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariantList>

#include <memory>
#include <unordered_map>

class TKeptStatements {
public:
  // SQL prepared on Connection (or taken as kept), Params bound in order, and run. Query then
  // points at the query holding the result: Fresh outside a scope, else the kept statement,
  // whose result stays valid until the next Run of the same text or the end of the scope.
  // False when it fails, Query holding the database's error; nothing is reported here. A kept
  // statement that fails is prepared once more (the connection may have been opened again since)
  // before the run counts as failed. (Qt's queries are not to be copied: the kept statement is
  // lent, not shared.)
  bool Run(const QSqlDatabase &Connection, const QString &SQL, const QVariantList &Params,
           QSqlQuery &Fresh, QSqlQuery *&Query);

  // Whether statements are being kept.
  bool Active() const { return m_scopes > 0; }
  // How many statement texts are kept now.
  int Count() const { return int(m_kept.size()); }

  // Keeps statements while alive; scopes nest.
  class TScope {
  public:
    explicit TScope(TKeptStatements &Kept);
    ~TScope();
    TScope(const TScope &) = delete;
    TScope &operator=(const TScope &) = delete;

  private:
    TKeptStatements &m_kept;
  };

private:
  int m_scopes = 0;
  // The connection the kept statements were prepared on.
  QString m_connection;
  std::unordered_map<QString, std::unique_ptr<QSqlQuery>> m_kept;
};
