// The local-database maintenance service (see UApp_Options_LocDB.h for why it is defined in
// this layer).
#include "UApp_Options_LocDB.h"

#include "JsonFacade.h"
#include "MemTable.h"
#include "TextFormat.h"
#include "UApp_Options.h"
#include "UCiphers.h"
#include "UDownloadProgress.h"
#include "ULocDB.h"
#include "ULocTables.h"
#include "ULogStrings.h"
#include "UPrompts.h"
#include "Web_Client_Datamodule.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>

#include <optional>
#include <stdexcept>

namespace {

const QString kNoServer = QStringLiteral("Сервер не доступен. ") + QLatin1Char('\r') +
                          QStringLiteral("Необходимо уточнить параметры подключения к серверу.");
const QString kStateTable = QStringLiteral("loc_tables_state");
const QString kModuleDatabase = QStringLiteral("Tesvar_Local");
// The session's rules: strict values, no silent engine change, and quotes as the literal below
// writes them (a backslash escapes).
const QString kSqlMode = QStringLiteral("STRICT_ALL_TABLES,NO_ZERO_DATE,NO_ENGINE_SUBSTITUTION,"
                                        "ERROR_FOR_DIVISION_BY_ZERO");

void errorBox(const QString &text) {
  Prompts::Ask(Prompts::MessageRequest(mError, {bClose}, text, Prompts::ErrorHeader.toString()));
}

void infoBox(const QString &text) {
  Prompts::Ask(Prompts::MessageRequest(mInfo, {bOk}, text));
}

// A text literal for the statements that take none as a bound value (the account's password):
// quotes doubled, backslashes doubled, as the session's sql_mode reads them.
QString quotedLiteral(const QString &text) {
  QString out = text;
  out.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
  out.replace(QLatin1Char('\''), QStringLiteral("''"));
  return QLatin1Char('\'') + out + QLatin1Char('\'');
}

bool isLoopback(const QString &host) {
  const QString h = host.trimmed().toLower();
  return h.isEmpty() || h == QLatin1String("localhost") || h.startsWith(QLatin1String("127.")) ||
         h == QLatin1String("::1");
}

TWebCLD *webClient(QObject *member) {
  if (auto *client = qobject_cast<TWebCLD *>(member))
    return client;
  return WebCLD;
}

// ---- statements from the server ----

// The statement with the insides of its quotes masked (same length, same positions), so that
// nothing quoted is taken for a keyword, a comma or a parenthesis. False for more than one
// statement, a comment or an unclosed quote; a single ";" at the end is dropped.
bool maskStatement(const QString &sql, QString *masked) {
  QString out;
  out.reserve(sql.size());
  QChar quote;
  for (qsizetype i = 0; i < sql.size(); ++i) {
    const QChar c = sql.at(i);
    if (!quote.isNull()) {
      if (c == quote) {
        if (i + 1 < sql.size() && sql.at(i + 1) == quote) {
          out += QStringLiteral("__");
          ++i;
          continue;
        }
        quote = QChar();
        out += c;
        continue;
      }
      if (c == QLatin1Char('\\') && quote != QLatin1Char('`') && i + 1 < sql.size()) {
        out += QStringLiteral("__");
        ++i;
        continue;
      }
      out += quote == QLatin1Char('`') ? c : QChar(QLatin1Char('_'));
      continue;
    }
    if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('`')) {
      quote = c;
      out += c;
      continue;
    }
    if (c == QLatin1Char('#'))
      return false;
    if ((c == QLatin1Char('-') || c == QLatin1Char('/')) && i + 1 < sql.size()) {
      const QChar n = sql.at(i + 1);
      if ((c == QLatin1Char('-') && n == QLatin1Char('-')) ||
          (c == QLatin1Char('/') && n == QLatin1Char('*')))
        return false;
    }
    if (c == QLatin1Char(';')) {
      if (!sql.mid(i + 1).trimmed().isEmpty())
        return false;
      break;
    }
    out += c;
  }
  if (!quote.isNull())
    return false;
  *masked = out;
  return true;
}

bool sameTable(const QString &named, const QString &table) {
  QString name = named;
  if (name.startsWith(QLatin1Char('`')) && name.endsWith(QLatin1Char('`')) && name.size() > 2)
    name = name.mid(1, name.size() - 2);
  return LocTables::IsValidIdentifier(name) && name.compare(table, Qt::CaseInsensitive) == 0;
}

// Positions of the commas outside parentheses from `from` on; *balanced false when a
// parenthesis closes that was not opened there or one stays open.
QList<qsizetype> topLevelCommas(const QString &masked, qsizetype from, bool *balanced) {
  QList<qsizetype> commas;
  int depth = 0;
  *balanced = true;
  for (qsizetype i = from; i < masked.size(); ++i) {
    const QChar c = masked.at(i);
    if (c == QLatin1Char('('))
      ++depth;
    else if (c == QLatin1Char(')') && --depth < 0)
      *balanced = false;
    else if (c == QLatin1Char(',') && depth == 0)
      commas << i;
  }
  if (depth != 0)
    *balanced = false;
  return commas;
}

// A piece of a masked statement: a bare word (keyword, name or number), a back-quoted name, a
// quoted string (its inside masked) or one punctuation character.
struct TToken {
  enum TKind { Word, Name, String, Punct };
  TKind Kind;
  QString Text; // the word, the name without its quotes, the punctuation character
};

bool isWordChar(QChar c) {
  return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$');
}

// The tokens of masked[from, to); false when a quote does not close inside it.
bool tokenize(const QString &masked, qsizetype from, qsizetype to, QList<TToken> *out) {
  out->clear();
  for (qsizetype i = from; i < to;) {
    const QChar c = masked.at(i);
    if (c.isSpace()) {
      ++i;
    } else if (c == QLatin1Char('`') || c == QLatin1Char('\'') || c == QLatin1Char('"')) {
      const qsizetype close = masked.indexOf(c, i + 1);
      if (close < 0 || close >= to)
        return false;
      out->append({c == QLatin1Char('`') ? TToken::Name : TToken::String,
                   masked.mid(i + 1, close - i - 1)});
      i = close + 1;
    } else if (isWordChar(c)) {
      qsizetype j = i;
      while (j < to && isWordChar(masked.at(j)))
        ++j;
      out->append({TToken::Word, masked.mid(i, j - i)});
      i = j;
    } else {
      out->append({TToken::Punct, QString(c)});
      ++i;
    }
  }
  return true;
}

// Reads a token list from left to right.
class TTokenReader {
public:
  explicit TTokenReader(const QList<TToken> &tokens) : m_tokens(tokens) {}
  bool AtEnd() const { return m_at >= m_tokens.size(); }
  const TToken *Peek() const { return AtEnd() ? nullptr : &m_tokens.at(m_at); }
  bool IsWord(const char *word) const {
    const TToken *t = Peek();
    return t && t->Kind == TToken::Word &&
           t->Text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
  }
  bool IsPunct(char c) const {
    const TToken *t = Peek();
    return t && t->Kind == TToken::Punct && t->Text == QLatin1Char(c);
  }
  bool Word(const char *word) { return IsWord(word) && step(); }
  bool Punct(char c) { return IsPunct(c) && step(); }
  bool Words(std::initializer_list<const char *> words) {
    const qsizetype at = m_at;
    for (const char *w : words)
      if (!Word(w)) {
        m_at = at;
        return false;
      }
    return true;
  }
  // A bare word of the list, taken; null when the next token is none of them.
  const char *OneOf(std::initializer_list<const char *> words) {
    for (const char *w : words)
      if (Word(w))
        return w;
    return nullptr;
  }
  // A table's own identifier, bare or back-quoted (a bare one that is a keyword of the clauses
  // is not taken for a name).
  bool Identifier(QString *name = nullptr) {
    const TToken *t = Peek();
    if (!t || (t->Kind != TToken::Word && t->Kind != TToken::Name) ||
        !LocTables::IsValidIdentifier(t->Text))
      return false;
    if (t->Kind == TToken::Word && isReserved(t->Text))
      return false;
    if (name)
      *name = t->Text;
    return step();
  }
  bool Number() {
    const TToken *t = Peek();
    if (!t || t->Kind != TToken::Word)
      return false;
    for (QChar c : t->Text)
      if (!c.isDigit())
        return false;
    return step();
  }
  bool String() {
    const TToken *t = Peek();
    return t && t->Kind == TToken::String && step();
  }
  // An option's value: one bare word of identifier characters.
  bool Value() {
    const TToken *t = Peek();
    return t && t->Kind == TToken::Word && LocTables::IsValidIdentifier(t->Text) && step();
  }
  // Whether any bare word from here on is one of the list.
  bool AnyWordAhead(std::initializer_list<const char *> words) const {
    for (qsizetype i = m_at; i < m_tokens.size(); ++i) {
      const TToken &t = m_tokens.at(i);
      if (t.Kind != TToken::Word)
        continue;
      for (const char *w : words)
        if (t.Text.compare(QLatin1String(w), Qt::CaseInsensitive) == 0)
          return true;
    }
    return false;
  }

private:
  static bool isReserved(const QString &word) {
    static const QStringList reserved = {
        QStringLiteral("ADD"),        QStringLiteral("CHECK"),   QStringLiteral("COLUMN"),
        QStringLiteral("CONSTRAINT"), QStringLiteral("FOREIGN"), QStringLiteral("FULLTEXT"),
        QStringLiteral("IF"),         QStringLiteral("INDEX"),   QStringLiteral("KEY"),
        QStringLiteral("PARTITION"),  QStringLiteral("PERIOD"),  QStringLiteral("PRIMARY"),
        QStringLiteral("REFERENCES"), QStringLiteral("SPATIAL"), QStringLiteral("SYSTEM"),
        QStringLiteral("UNIQUE"),     QStringLiteral("USING")};
    return reserved.contains(word, Qt::CaseInsensitive);
  }
  bool step() {
    ++m_at;
    return true;
  }
  const QList<TToken> &m_tokens;
  qsizetype m_at = 0;
};

// Whether the tokens hold, outside quotes, a word that ties the table to another (a foreign key:
// deleting rows here could delete or block rows there) or puts a condition on every later write.
bool linksOrChecks(const QList<TToken> &tokens) {
  return TTokenReader(tokens).AnyWordAhead({"FOREIGN", "REFERENCES", "CHECK", "CONSTRAINT"});
}

// ADD [COLUMN] [IF NOT EXISTS] name type [attributes]: one column of a plain type whose
// attributes neither refer to another table nor check values.
bool isAddColumnClause(const QList<TToken> &tokens) {
  TTokenReader r(tokens);
  if (!r.Word("ADD"))
    return false;
  r.Word("COLUMN");
  r.Words({"IF", "NOT", "EXISTS"});
  if (!r.Identifier())
    return false;
  if (!r.OneOf({"BIT",      "TINYINT",   "BOOL",      "BOOLEAN",    "SMALLINT", "MEDIUMINT",
                "INT",      "INTEGER",   "BIGINT",    "DECIMAL",    "DEC",      "NUMERIC",
                "FIXED",    "FLOAT",     "DOUBLE",    "REAL",       "DATE",     "TIME",
                "DATETIME", "TIMESTAMP", "YEAR",      "CHAR",       "VARCHAR",  "NCHAR",
                "NVARCHAR", "BINARY",    "VARBINARY", "TINYBLOB",   "BLOB",     "MEDIUMBLOB",
                "LONGBLOB", "TINYTEXT",  "TEXT",      "MEDIUMTEXT", "LONGTEXT", "ENUM",
                "SET",      "JSON"}))
    return false;
  return !linksOrChecks(tokens);
}

// ADD {INDEX | KEY | UNIQUE [INDEX | KEY]} [IF NOT EXISTS] [name] [USING type]
// (column [(length)] [ASC | DESC], ...) [USING type] [COMMENT 'text']: an index over the table's
// own columns, named plainly, nothing computed.
bool isAddIndexClause(const QList<TToken> &tokens) {
  TTokenReader r(tokens);
  if (!r.Word("ADD"))
    return false;
  if (r.Word("UNIQUE"))
    r.OneOf({"INDEX", "KEY"});
  else if (!r.OneOf({"INDEX", "KEY"}))
    return false;
  r.Words({"IF", "NOT", "EXISTS"});
  r.Identifier();
  auto indexType = [&r] { return !r.Word("USING") || r.OneOf({"BTREE", "HASH"}); };
  if (!indexType() || !r.Punct('('))
    return false;
  do {
    if (!r.Identifier())
      return false;
    if (r.Punct('(') && !(r.Number() && r.Punct(')')))
      return false;
    r.OneOf({"ASC", "DESC"});
  } while (r.Punct(','));
  if (!r.Punct(')'))
    return false;
  while (!r.AtEnd()) {
    if (r.IsWord("USING")) {
      if (!indexType())
        return false;
    } else if (!(r.Word("COMMENT") && r.String())) {
      return false;
    }
  }
  return true;
}

// The table options a creation statement may end with: the engine (InnoDB only, so that a
// failed reload rolls back and the rows stay here), the character set, the collation and the
// row format, each at most "[DEFAULT] name [=] value", separated by blanks or commas.
bool areTableOptions(const QList<TToken> &tokens) {
  TTokenReader r(tokens);
  while (!r.AtEnd()) {
    if (r.Word("ENGINE")) {
      r.Punct('=');
      if (!r.Word("InnoDB"))
        return false;
    } else {
      r.Word("DEFAULT");
      if (!(r.Word("CHARSET") || r.Words({"CHARACTER", "SET"}) || r.Word("COLLATE") ||
            r.Word("ROW_FORMAT")))
        return false;
      r.Punct('=');
      if (!r.Value())
        return false;
    }
    r.Punct(',');
  }
  return true;
}

} // namespace

namespace LocDBStatements {

bool IsCreateTableOf(const QString &Sql, const QString &TableName) {
  QString masked;
  if (!maskStatement(Sql, &masked))
    return false;
  static const QRegularExpression head(
      QStringLiteral(
          R"(^\s*CREATE\s+TABLE\s+(?:IF\s+NOT\s+EXISTS\s+)?(`[^`]+`|[A-Za-z0-9_]+)\s*\()"),
      QRegularExpression::CaseInsensitiveOption);
  const auto m = head.match(masked);
  if (!m.hasMatch() || !sameTable(Sql.mid(m.capturedStart(1), m.capturedLength(1)), TableName))
    return false;
  // The column list ends where its parenthesis closes; only table options may follow.
  int depth = 0;
  qsizetype close = -1;
  for (qsizetype i = m.capturedEnd(0) - 1; i < masked.size(); ++i) {
    if (masked.at(i) == QLatin1Char('('))
      ++depth;
    else if (masked.at(i) == QLatin1Char(')') && --depth == 0) {
      close = i;
      break;
    }
  }
  if (close < 0)
    return false;
  QList<TToken> columns, options;
  if (!tokenize(masked, m.capturedEnd(0), close, &columns) ||
      !tokenize(masked, close + 1, masked.size(), &options))
    return false;
  return !linksOrChecks(columns) && areTableOptions(options);
}

bool IsAddColumnsOf(const QString &Sql, const QString &TableName) {
  QString masked;
  if (!maskStatement(Sql, &masked))
    return false;
  static const QRegularExpression head(
      QStringLiteral(R"(^\s*ALTER\s+TABLE\s+(`[^`]+`|[A-Za-z0-9_]+)\s+(?=ADD\s))"),
      QRegularExpression::CaseInsensitiveOption);
  const auto m = head.match(masked);
  if (!m.hasMatch() || !sameTable(Sql.mid(m.capturedStart(1), m.capturedLength(1)), TableName))
    return false;
  bool balanced = false;
  const QList<qsizetype> commas = topLevelCommas(masked, m.capturedEnd(0), &balanced);
  if (!balanced)
    return false;
  // Clause by clause: each adds one column or one index, and nothing else.
  qsizetype start = m.capturedEnd(0);
  for (qsizetype i = 0; i <= commas.size(); ++i) {
    const qsizetype end = i < commas.size() ? commas.at(i) : masked.size();
    QList<TToken> clause;
    if (!tokenize(masked, start, end, &clause) ||
        !(isAddColumnClause(clause) || isAddIndexClause(clause)))
      return false;
    start = end + 1;
  }
  return true;
}

QStringList AddedIndexes(const QString &Sql, const QString &TableName) {
  if (!IsAddColumnsOf(Sql, TableName))
    return {};
  static const QString name = QStringLiteral(R"((?:`[A-Za-z0-9_]{1,64}`|[A-Za-z0-9_]{1,64}))");
  static const QString clause =
      QStringLiteral(
          R"(ADD\s+(?:INDEX|KEY)\s+(?:IF\s+NOT\s+EXISTS\s+)?(%1)\s*\(\s*%1(?:\s*,\s*%1)*\s*\))")
          .arg(name);
  static const QRegularExpression whole(
      QStringLiteral(R"(^\s*ALTER\s+TABLE\s+%1\s+%2(?:\s*,\s*%2)*\s*;?\s*$)").arg(name, clause),
      QRegularExpression::CaseInsensitiveOption);
  static const QRegularExpression one(clause, QRegularExpression::CaseInsensitiveOption);
  if (!whole.match(Sql).hasMatch())
    return {};
  QStringList names;
  for (auto it = one.globalMatch(Sql); it.hasNext();) {
    QString index = it.next().captured(1);
    if (index.startsWith(QLatin1Char('`')))
      index = index.mid(1, index.size() - 2);
    names << index;
  }
  return names;
}

} // namespace LocDBStatements

TLocalDBMaintenance::TLocalDBMaintenance(PApp_Options &Options, TCalcListMigration Migration,
                                         TCalcListPending Pending)
    : FOptions(Options), FLoc_Connection(Options.FLoc_Connection), LocDB(Options.LocDB),
      LocDB_Root(Options.LocDB_Root), tLog(Options.tLog), Act_Identity(Options.Act_Identity),
      WebCLD(Options.WebCLD), gLocDB(Options.gLocDB), FMigration(std::move(Migration)),
      FPending(std::move(Pending)) {}

void TLocalDBMaintenance::SetCalcListMigration(TCalcListMigration Migration,
                                               TCalcListPending Pending) {
  FMigration = std::move(Migration);
  FPending = std::move(Pending);
}

void TLocalDBMaintenance::logt(const QString &text) const {
  if (tLog)
    tLog->Addt(text);
}

void TLocalDBMaintenance::WaitWin_Start(QWidget *aParForm, const QString &aMsg) {
  FOptions.WaitWin_Start(aParForm, aMsg);
}

void TLocalDBMaintenance::WaitWin_Stop() {
  FOptions.WaitWin_Stop();
}

// ---- connection ----

TOperationResult TLocalDBMaintenance::Local_DB_ConnectAs(const TLocDB &DB) {
  if (FLoc_Connection.isOpen())
    FLoc_Connection.close();
  logt(QStringLiteral("Подключение к серверу : ") + DB.IP + QStringLiteral(" (") + DB.PORT +
       QStringLiteral(")"));
  const auto port = TextFormat::digitsInRange(DB.PORT.trimmed(), 1, 65535);
  QString why;
  if (!FLoc_Connection.isValid())
    why = QStringLiteral("QSqlDatabase :: нет подключения QMYSQL");
  else if (!port)
    why = QStringLiteral("QSqlDatabase :: неверный порт: ") + DB.PORT;
  else {
    FLoc_Connection.setHostName(DB.IP.trimmed());
    FLoc_Connection.setPort(*port);
    FLoc_Connection.setDatabaseName(DB.DataBaseName);
    FLoc_Connection.setUserName(DB.USER_NAME);
    FLoc_Connection.setPassword(DB.USER_PASSW);
    FLoc_Connection.setConnectOptions(QStringLiteral("MYSQL_OPT_CONNECT_TIMEOUT=10"));
    if (!FLoc_Connection.open())
      why = QStringLiteral("QSqlError :: ") + FLoc_Connection.lastError().text();
    else {
      QSqlQuery session(FLoc_Connection);
      // A table made without a named engine is InnoDB whatever the server's default: only such
      // a table rolls back a failed reload.
      if (!session.exec(QStringLiteral("SET NAMES utf8mb4")) ||
          !session.exec(QStringLiteral("SET SESSION sql_mode = '") + kSqlMode +
                        QLatin1Char('\'')) ||
          !session.exec(QStringLiteral("SET SESSION default_storage_engine = InnoDB")))
        why = QStringLiteral("QSqlError :: ") + session.lastError().text();
    }
  }
  if (!why.isEmpty()) {
    if (tLog)
      tLog->Add(QStringLiteral("Error : ") + why);
    if (FLoc_Connection.isOpen())
      FLoc_Connection.close();
    errorBox(kNoServer);
    return rError;
  }
  logt(QStringLiteral("Сервер доступен"));
  QSqlQuery q(FLoc_Connection);
  if (q.exec(QStringLiteral("SHOW VARIABLES LIKE 'datadir'")) && q.next())
    LocDB.DBPath = q.value(QStringLiteral("Value")).toString();
  return rOk;
}

TOperationResult TLocalDBMaintenance::Local_DB_Connect() {
  const TOperationResult r = Local_DB_ConnectAs(LocDB);
  // The shared store was made before the connection was open: directory 10 is read once the
  // module's database can be reached.
  if (r == rOk && gLocDB)
    gLocDB->ReloadDir10();
  return r;
}

TOperationResult TLocalDBMaintenance::Local_DB_Connect_root() {
  return Local_DB_ConnectAs(LocDB_Root);
}

TOperationResult TLocalDBMaintenance::Local_DB_Exist(const QString &DB_Name) {
  if (!FLoc_Connection.isOpen()) {
    // The connection routine has shown its box; the caller decides what to say.
    if (Local_DB_Connect_root() != rOk)
      return rUndefine;
  }
  QSqlQuery q(FLoc_Connection);
  q.prepare(QStringLiteral("SELECT SCHEMA_NAME FROM information_schema.SCHEMATA "
                           "WHERE LOWER(SCHEMA_NAME) = LOWER(?)"));
  q.addBindValue(DB_Name);
  if (!q.exec()) {
    const QString text = QStringLiteral("Ошибка проверки существования локальной базы данных");
    if (tLog)
      tLog->Error(text);
    errorBox(text);
    return rError;
  }
  return q.next() ? rOk : rNotFound;
}

TOperationResult TLocalDBMaintenance::Local_DB_Create() {
  if (FLoc_Connection.isOpen())
    FLoc_Connection.close();
  if (Local_DB_Connect_root() != rOk)
    return rError;

  auto fail = [this](const QString &text, const QSqlQuery &q) {
    if (tLog) {
      tLog->Add(QStringLiteral("Error : QSqlError :: ") + q.lastError().text());
      tLog->Error(text);
    }
    errorBox(text);
    FLoc_Connection.close();
    return rError;
  };

  logt(QStringLiteral("Создание базы данных ") + kModuleDatabase);
  QSqlQuery q(FLoc_Connection);
  if (!q.exec(QStringLiteral("CREATE DATABASE IF NOT EXISTS Tesvar_Local CHARACTER SET utf8 "
                             "COLLATE utf8_general_ci;")))
    return fail(QStringLiteral("Ошибка создания базы данных"), q);
  logt(QStringLiteral("База данных создана"));

  // The account is made for the hosts this program connects from, never for any host: the
  // local hosts for a server on this machine, otherwise the configured address and the
  // address the server sees this connection come from.
  QStringList hosts;
  if (isLoopback(LocDB_Root.IP))
    hosts << QStringLiteral("localhost") << QStringLiteral("127.0.0.1");
  else
    hosts << LocDB_Root.IP.trimmed();
  if (q.exec(QStringLiteral("SELECT USER()")) && q.next()) {
    const QString seen = q.value(0).toString().section(QLatin1Char('@'), 1);
    if (!seen.isEmpty() && !seen.contains(QLatin1Char('%')) &&
        !hosts.contains(seen, Qt::CaseInsensitive))
      hosts << seen;
  }

  logt(QStringLiteral("Создание пользователя Tesvar_Loc_Admin"));
  const QString password = quotedLiteral(Act_Identity ? Act_Identity->PWD : QString());
  for (const QString &host : std::as_const(hosts)) {
    const QString account = QStringLiteral("'Tesvar_Loc_Admin'@") + quotedLiteral(host);
    // The statement holds the password: the log gets the driver's text only.
    if (!q.exec(QStringLiteral("CREATE USER IF NOT EXISTS ") + account +
                QStringLiteral(" IDENTIFIED BY ") + password) ||
        !q.exec(QStringLiteral("GRANT ALTER, CREATE, INDEX, INSERT, SELECT, UPDATE, DELETE ON "
                               "Tesvar_Local.* TO ") +
                account))
      return fail(QStringLiteral("Ошибка создания пользователя"), q);
  }
  logt(QStringLiteral("Учетная запись создана"));
  const QString done = QStringLiteral("Создание базы данных ") + kModuleDatabase +
                       QStringLiteral(" успешно завершено!");
  logt(done);
  if (tLog)
    tLog->Add(QString());
  infoBox(done);
  FLoc_Connection.close();
  return rOk;
}

// ---- validation ----

TOperationResult TLocalDBMaintenance::Local_DB_Validate(TMemTable &MLTS) {
  if (tLog)
    tLog->Add(QString());
  logt(QStringLiteral("Проверка состояния таблиц базы данных"));
  if (FLoc_Connection.isOpen())
    FLoc_Connection.close();
  logt(QStringLiteral("Подключение к базе от имени пользователя"));
  if (Local_DB_Connect() != rOk)
    return rError;

  logt(QStringLiteral("Проверка актуальности базы данных ") + kModuleDatabase);
  logt(QStringLiteral("Загрузка списка локальных таблиц с сервера..."));
  TWebCLD *web = webClient(WebCLD);
  if (!web || !Act_Identity || !web->GetLocTableList(*Act_Identity, false) || !web->LocTables) {
    const QString text = QStringLiteral("Ошибка получения списка локальных таблиц...");
    errorBox(text);
    if (tLog)
      tLog->Error(text);
    return rError;
  }
  logt(QStringLiteral("Список загружен"));
  TMemTable &tables = *web->LocTables;
  for (int row = 0; row < tables.RecordCount(); ++row) {
    tables.SetRow(row);
    TLocTable LT = web->Loc_Tables_Get(tables);
    const TOperationResult r = Local_DB_Validate_Table(MLTS, LT, false);
    if (r != rOk && r != rNoUpdates)
      return rError;
  }
  if (tLog)
    tLog->Save();
  return rOk;
}

namespace {

// The table's presence in the connection's database (information_schema: names compared as
// the server stores them, in lower case).
// Whether the schema query finds a row; nullopt when it cannot be asked.
std::optional<bool> schemaHas(const QSqlDatabase &db, const QString &sql,
                              const QStringList &values) {
  QSqlQuery q(db);
  q.prepare(sql);
  for (const QString &v : values)
    q.addBindValue(v);
  if (!q.exec())
    return std::nullopt;
  return q.next();
}

std::optional<bool> tableExists(const QSqlDatabase &db, const QString &name) {
  return schemaHas(db,
                   QStringLiteral("SELECT 1 FROM information_schema.TABLES WHERE TABLE_SCHEMA = "
                                  "DATABASE() AND LOWER(TABLE_NAME) = LOWER(?)"),
                   {name});
}

std::optional<bool> columnExists(const QSqlDatabase &db, const QString &table,
                                 const QString &column) {
  return schemaHas(db,
                   QStringLiteral("SELECT 1 FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = "
                                  "DATABASE() AND LOWER(TABLE_NAME) = LOWER(?) AND "
                                  "LOWER(COLUMN_NAME) = LOWER(?)"),
                   {table, column});
}

std::optional<bool> indexExists(const QSqlDatabase &db, const QString &table,
                                const QString &index) {
  return schemaHas(db,
                   QStringLiteral("SELECT 1 FROM information_schema.STATISTICS WHERE "
                                  "TABLE_SCHEMA = DATABASE() AND LOWER(TABLE_NAME) = LOWER(?) "
                                  "AND LOWER(INDEX_NAME) = LOWER(?) LIMIT 1"),
                   {table, index});
}

// The table's storage engine as the server reports it (empty for a view); nullopt when it cannot
// be asked.
std::optional<QString> tableEngine(const QSqlDatabase &db, const QString &name) {
  QSqlQuery q(db);
  q.prepare(QStringLiteral("SELECT ENGINE FROM information_schema.TABLES WHERE TABLE_SCHEMA = "
                           "DATABASE() AND LOWER(TABLE_NAME) = LOWER(?)"));
  q.addBindValue(name);
  if (!q.exec() || !q.next())
    return std::nullopt;
  return q.value(0).toString();
}

std::optional<int> rowCount(const QSqlDatabase &db, const QString &name) {
  QSqlQuery q(db);
  if (!q.exec(QStringLiteral("SELECT COUNT(*) AS CNT FROM ") + LocTables::Quoted(name)) ||
      !q.next())
    return std::nullopt;
  return q.value(0).toInt();
}

int fieldInt(TMemTable &t, const char *name) {
  const TField f = t.FindField(QString::fromLatin1(name));
  return f.IsValid() ? f.AsInteger() : 0;
}

} // namespace

TOperationResult TLocalDBMaintenance::Local_DB_Validate_Table(TMemTable &MLTS, TLocTable &LT,
                                                              bool FullUpdate) {
  const QString name = LT.Table_Name;
  auto errorLine = [this](const QString &text) {
    if (tLog)
      tLog->Error(text);
  };
  auto stop = [&](const QString &text) {
    errorBox(text);
    errorLine(text);
    return rError;
  };

  // A name the module does not know never reaches a statement; the table is left alone so
  // that the tables it knows are still brought up to date.
  if (!LocTables::IsKnownTable(name)) {
    if (tLog)
      tLog->Add(QString());
    errorLine(QStringLiteral("Неизвестная таблица в списке локальных таблиц сервера отклонена: ") +
              (LocTables::IsValidIdentifier(name) ? name : QStringLiteral("(недопустимое имя)")));
    return rNoUpdates;
  }
  // Everything here writes as the module account, never as root.
  if (!FLoc_Connection.isOpen() ||
      FLoc_Connection.userName().compare(LocDB.USER_NAME, Qt::CaseInsensitive) != 0 ||
      FLoc_Connection.databaseName().compare(LocDB.DataBaseName, Qt::CaseInsensitive) != 0) {
    if (Local_DB_Connect() != rOk)
      return rError;
  }
  TWebCLD *web = webClient(WebCLD);
  if (!web || !Act_Identity)
    return stop(QStringLiteral("Ошибка обращения к локальной БД"));
  const PClientIdentity &identity = *Act_Identity;

  bool StateExists = false, TableExists = false, MustCreate = false, Registered = false,
       StructChanged = false, NeedReload = false, NotInnoDB = false, CountUnread = false;

  logt(QStringLiteral("Проверка существования таблицы состояний"));
  const auto state = tableExists(FLoc_Connection, kStateTable);
  if (!state)
    return stop(QStringLiteral("Ошибка обращения к локальной БД"));
  StateExists = *state;

  if (tLog)
    tLog->Add(QString());
  logt(QStringLiteral("Таблица: ") + name);
  const auto exists = tableExists(FLoc_Connection, name);
  if (!exists)
    return stop(QStringLiteral("Ошибка доступа к таблице ") + name);
  if (*exists) {
    logt(QStringLiteral("Таблица существует"));
    TableExists = true;
  } else {
    logt(QStringLiteral("Таблицы не существует..."));
    MustCreate = true;
  }

  int LocalCount = 0;
  if (TableExists) {
    const auto count = rowCount(FLoc_Connection, name);
    if (!count)
      return stop(QStringLiteral("Ошибка определения количества записей в таблице ") + name);
    LocalCount = *count;
    logt(QStringLiteral("Количество записей в таблице: ") + QString::number(LocalCount));
    // Only an InnoDB table rolls a failed reload back; in any other engine the DELETE of the
    // reload would stay and the old rows be lost, so such a table is reported and not reloaded.
    const auto engine = tableEngine(FLoc_Connection, name);
    if (!engine)
      return stop(QStringLiteral("Ошибка доступа к таблице ") + name);
    if (engine->compare(QLatin1String("InnoDB"), Qt::CaseInsensitive) != 0) {
      NotInnoDB = true;
      const QString text = QStringLiteral("Таблица ") + name +
                           QStringLiteral(" хранится не в InnoDB (") +
                           (engine->isEmpty() ? QStringLiteral("нет") : *engine) +
                           QStringLiteral("): ее загрузка не может быть отменена при сбое, "
                                          "таблица не перезагружается");
      errorLine(text);
      errorBox(text);
    }
  }

  if (StateExists) {
    Registered = MLTS.Active() && MLTS.Locate(QStringLiteral("TAB_ID"), LT.Tab_ID);
    logt(Registered ? QStringLiteral("Таблица зарегистрирована в локальной базе")
                    : QStringLiteral("Таблица не зарегистрирована в локальной базе"));
  }

  if (TableExists && StateExists && Registered) {
    const int LocalStruct = fieldInt(MLTS, "Struct_Ver");
    if (LocalStruct == LT.Struct_Ver)
      logt(QStringLiteral("Обновление структуры не требуется v.") + QString::number(LocalStruct));
    else {
      logt(QStringLiteral("Изменилась версия структуры таблицы ") + QString::number(LocalStruct) +
           QStringLiteral("->") + QString::number(LT.Struct_Ver));
      StructChanged = true;
    }
  }

  bool StructFailed = false;
  if (StructChanged) {
    if (tLog)
      tLog->Add(QString());
    logt(QStringLiteral("Загрузка списка полей таблицы с сервера"));
    const QString key = web->Get_RC4KEY(identity.KEY_IDENT);
    QString text;
    TJSON columns;
    if (RC4DecryptTextRC(web->GetLocTable_FieldList(identity, false, LT.Tab_ID), key, text) !=
            rOk ||
        text.isEmpty() || !Json::Parse(text, columns))
      StructFailed = true;
    if (!StructFailed && columns.is_array()) {
      for (const TJSON &element : columns) {
        const QString col =
            Json::MemberText(element, QStringLiteral("COL_NAME")).value_or(QString());
        const QString action =
            Json::MemberText(element, QStringLiteral("ACTION")).value_or(QString());
        const QString sql = Json::MemberText(element, QStringLiteral("SQL")).value_or(QString());
        const QString kind = action.section(QLatin1Char('#'), 0, 0);
        const QString tag = action.section(QLatin1Char('#'), 1);
        if (kind != QLatin1String("CREATE"))
          continue;
        if (!LocTables::IsValidIdentifier(col)) {
          errorLine(QStringLiteral("Недопустимое имя поля отклонено, таблица ") + name);
          StructFailed = true;
          continue;
        }
        // An entry that only adds indexes is done when they exist; any other when its column
        // does.
        const QStringList indexes = LocDBStatements::AddedIndexes(sql, name);
        std::optional<bool> present = indexes.isEmpty() ? columnExists(FLoc_Connection, name, col)
                                                        : std::optional<bool>(true);
        for (const QString &index : indexes)
          if (present && *present)
            present = indexExists(FLoc_Connection, name, index);
        if (!present) {
          StructFailed = true;
          continue;
        }
        if (*present) {
          // Rows an earlier conversion could not write wait for the next check.
          if (tag == QLatin1String("CL_all_v2") && FPending && FPending() && CL_all_v2() != rOk)
            StructFailed = true;
          continue;
        }
        logt(indexes.isEmpty()
                 ? QStringLiteral("Создание поля: ") + col
                 : QStringLiteral("Создание индекса: ") + indexes.join(QStringLiteral(", ")));
        if (!LocDBStatements::IsAddColumnsOf(sql, name)) {
          errorLine(QStringLiteral("Команда сервера отклонена (ожидалось добавление поля в "
                                   "таблицу ") +
                    name + QStringLiteral("): ") + sql);
          StructFailed = true;
          continue;
        }
        QSqlQuery q(FLoc_Connection);
        if (!q.exec(sql)) {
          errorLine(QStringLiteral("Error : QSqlError :: ") + q.lastError().text());
          StructFailed = true;
          continue;
        }
        if (tag == QLatin1String("Upd_ZarnObj_Typ"))
          logt(QStringLiteral("Обновление значений поля: ") + col);
        else if (tag == QLatin1String("CL_all_v2") && CL_all_v2() != rOk)
          StructFailed = true;
      }
    }
    if (!StructFailed)
      logt(QStringLiteral("Обновление структуры успешно завершено"));
    else {
      errorBox(QStringLiteral("Ошибка обновления структуры таблицы: ") + name);
      errorLine(QStringLiteral("Ошибка обновления структуры"));
    }
  }

  if (MustCreate) {
    logt(QStringLiteral("Загрузка структуры таблицы с сервера"));
    const QString failText = QStringLiteral("Ошибка создания таблицы: ") + name;
    QString sql;
    if (RC4DecryptTextRC(web->GetLocTable_CreateSQL(identity, false, LT.Tab_ID),
                         web->Get_RC4KEY(identity.KEY_IDENT), sql) != rOk ||
        sql.trimmed().isEmpty()) {
      errorLine(failText);
      errorBox(failText);
      return rError;
    }
    logt(QStringLiteral("Создание таблицы ") + name);
    if (!LocDBStatements::IsCreateTableOf(sql, name)) {
      errorLine(QStringLiteral("Команда сервера отклонена (ожидалось создание таблицы ") + name +
                QStringLiteral("): ") + sql);
      errorBox(failText);
      return rError;
    }
    QSqlQuery q(FLoc_Connection);
    if (!q.exec(sql)) {
      if (tLog)
        tLog->Add(QStringLiteral("Error : QSqlError :: ") + q.lastError().text());
      errorLine(failText);
      errorBox(failText);
      return rError;
    }
    logt(QStringLiteral("Таблица ") + name + QStringLiteral(" создана"));
    TableExists = true;
    Registered = false;
    if (name == kStateTable)
      StateExists = true;
  }

  if (StateExists && !Registered) {
    logt(QStringLiteral("Регистрация таблицы в локальной БД"));
    // A row of this table that no longer deciphers is not in MLTS: it is replaced, so the
    // table is never registered twice. The row's text is then written the one way state rows
    // are written.
    TLocTable reg = LT;
    reg.Load_Rec = 0;
    reg.Table_State = 1;
    QSqlQuery q(FLoc_Connection);
    q.prepare(QStringLiteral("SELECT COUNT(*) FROM loc_tables_state WHERE TAB_ID = ?"));
    q.addBindValue(LT.Tab_ID);
    bool ok = q.exec() && q.next();
    if (ok && q.value(0).toInt() == 0) {
      q.prepare(
          QStringLiteral("INSERT INTO loc_tables_state (TAB_ID, SRT, TEXT) VALUES (?, ?, ?)"));
      q.addBindValue(LT.Tab_ID);
      q.addBindValue(LT.Tab_ID);
      q.addBindValue(QString());
      ok = q.exec();
    } else if (ok) {
      logt(QStringLiteral("Запись таблицы состояний не расшифровывается и будет заменена"));
    }
    ok = ok && web->Update_Loc_Tables_State(reg);
    if (ok) {
      Registered = true;
      web->Load_Loc_Tables_State(MLTS);
    } else {
      errorLine(QStringLiteral("Ошибка регистрации таблицы в локальной БД..."));
      errorBox(QStringLiteral("Ошибка регистрации в локальной БД таблицы: ") + name);
    }
  }

  int LocalVer = 0;
  if (LT.Table_Type != 1 && StateExists && MLTS.Active() &&
      MLTS.Locate(QStringLiteral("TAB_ID"), LT.Tab_ID)) {
    Registered = true;
    LocalVer = fieldInt(MLTS, "Table_Ver");
    const int LoadRec = fieldInt(MLTS, "Load_Rec");
    if (LT.Upd_Rec == QLatin1String("NotDownload"))
      logt(QStringLiteral("Загрузка данных таблицы не производится..."));
    else if (LT.Rec_Count < 0) {
      // The catalogue's count did not read (missing, not a number, too large): nothing can be
      // compared with it, and a reload could not be checked against it.
      CountUnread = true;
    } else if (FullUpdate) {
      logt(QStringLiteral("Принудительная полная загрузка данных..."));
      NeedReload = true;
    } else if (LT.Table_Ver != LocalVer) {
      if (LocalVer < LT.Table_Ver) {
        logt(QStringLiteral("Изменилась версия таблицы ") + QString::number(LocalVer) +
             QStringLiteral(" -> ") + QString::number(LT.Table_Ver));
        NeedReload = true;
      }
    } else {
      logt(QStringLiteral("Версии данных совпадают"));
      if (LT.Upd_Rec == QLatin1String("ForceDownload")) {
        logt(QStringLiteral("Требуется принудительная полная загрузка данных..."));
        NeedReload = true;
      } else if (LoadRec != LT.Rec_Count) {
        logt(QStringLiteral("Не совпадает количество записей на сервере и в таблице состояний ") +
             QString::number(LT.Rec_Count) + QStringLiteral(" <> ") + QString::number(LoadRec));
        NeedReload = true;
      } else if (LocalCount != LT.Rec_Count) {
        logt(QStringLiteral("Не совпадает количество записей на сервере и в локальной таблице ") +
             QString::number(LT.Rec_Count) + QStringLiteral(" <> ") + QString::number(LocalCount));
        NeedReload = true;
      }
    }
  }

  // The state row of a table that is not reloaded: its old data version and the rows it keeps,
  // so that the next check tries again.
  auto keepState = [&] {
    TLocTable kept = LT;
    kept.Table_Ver = LocalVer;
    kept.Struct_Ver = fieldInt(MLTS, "Struct_Ver");
    kept.Load_Rec = LocalCount;
    kept.Table_State = 1;
    return kept;
  };
  if (CountUnread) {
    const int kept = rowCount(FLoc_Connection, name).value_or(LocalCount);
    errorLine(QStringLiteral("Не прочитано количество записей таблицы ") + name +
              QStringLiteral(" на сервере: таблица не перезагружена, сохранено записей: ") +
              QString::number(kept));
    TLocTable state = keepState();
    state.Load_Rec = kept;
    state.Rec_Count = fieldInt(MLTS, "Rec_Count");
    errorBox(QStringLiteral("Ошибка загрузки данных таблицы ") + name +
             QStringLiteral(". Таблица не перезагружена, прежние данные сохранены."));
    if (web->Update_Loc_Tables_State(state))
      web->Load_Loc_Tables_State(MLTS);
    return rError;
  }
  // Rows that need a column the structure update could not add are not loaded, nor rows of a
  // table that could not roll back: the state says the table was not reloaded.
  if (NeedReload && (StructFailed || NotInnoDB)) {
    errorLine(QStringLiteral("Перезагрузка данных таблицы ") + name +
              (StructFailed ? QStringLiteral(" отменена: структура таблицы не обновлена")
                            : QStringLiteral(" отменена: таблица хранится не в InnoDB")));
    if (web->Update_Loc_Tables_State(keepState()))
      web->Load_Loc_Tables_State(MLTS);
    // Reported like the structure update itself: the check of the other tables goes on.
    return rOk;
  }
  // Nothing to load: the database window tells the administrator no update was needed. A
  // structure brought up to date is recorded all the same, else every later check would update
  // it again (a table of the installation is never reloaded, so nothing else would record it).
  if (!NeedReload) {
    if (StructChanged && !StructFailed && MLTS.Active() &&
        MLTS.Locate(QStringLiteral("TAB_ID"), LT.Tab_ID)) {
      TLocTable state = LT;
      state.Table_Ver = fieldInt(MLTS, "Table_Ver");
      state.Rec_Count = fieldInt(MLTS, "Rec_Count");
      state.Load_Rec = fieldInt(MLTS, "Load_Rec");
      state.Table_State = fieldInt(MLTS, "Table_State");
      if (web->Update_Loc_Tables_State(state))
        web->Load_Loc_Tables_State(MLTS);
    }
    return rNoUpdates;
  }

  // The reload: the download empties and refills the table in one transaction; when it does
  // not bring every row it rolls back and the old rows stay.
  IDownloadProgress &progress = DownloadProgress();
  progress.Init(QStringLiteral("Таблица:"), name, nullptr);
  logt(QStringLiteral("Загрузка таблицы: ") + name);
  progress.SetMaximum(LT.Rec_Count);
  const int Loaded =
      web->DownloadFullTable(identity, false, name, LT.Rec_Count, &progress, nullptr);
  const bool complete = Loaded >= 0 && Loaded == LT.Rec_Count;
  if (complete) {
    LT.Table_State = 5;
    LT.Load_Rec = Loaded;
    logt(QStringLiteral("Загружено записей: ") + QString::number(Loaded));
  } else {
    const int kept = rowCount(FLoc_Connection, name).value_or(LocalCount);
    errorLine(QStringLiteral("Таблица ") + name +
              QStringLiteral(" не перезагружена, сохранено записей: ") + QString::number(kept));
    LT.Table_State = 1;
    LT.Load_Rec = kept;
    LT.Table_Ver = LocalVer;
    errorBox(QStringLiteral("Ошибка загрузки данных таблицы ") + name +
             QStringLiteral(". Таблица не перезагружена, прежние данные сохранены."));
  }
  if (web->Update_Loc_Tables_State(LT)) {
    web->Load_Loc_Tables_State(MLTS);
    MLTS.Locate(QStringLiteral("TAB_ID"), LT.Tab_ID);
  }
  logt(QStringLiteral("Загрузка завершена "));
  progress.Close();
  // Directory 10 in memory follows the directory table.
  if (complete && name == QLatin1String("directory") && gLocDB)
    gLocDB->ReloadDir10();
  return complete ? rOk : rError;
}

TOperationResult TLocalDBMaintenance::CL_all_v2() {
  const QString text = QStringLiteral("Обновление данных таблицы calculation_list");
  logt(text);
  WaitWin_Start(nullptr, text);
  TOperationResult result = rOk;
  if (FMigration) {
    // The wait window closes whatever the migration does.
    try {
      result = FMigration();
    } catch (const std::exception &e) {
      if (tLog)
        tLog->Error(QStringLiteral("Ошибка обновления данных таблицы calculation_list :: ") +
                    QString::fromUtf8(e.what()));
      result = rError;
    }
  } else
    logt(QStringLiteral("Обновление данных таблицы calculation_list отложено: перенос списка "
                        "расчетов ожидает выполнения"));
  WaitWin_Stop();
  return result;
}
