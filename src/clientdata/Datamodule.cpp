/*
 * Gives the program its shared access to the client database: it lays out the in-memory reference
 * tables, runs SQL, and enciphers and deciphers the JSON texts kept in rows. The connection is
 * asked of Options again for each statement, so a reconnect between two calls is picked up. A new
 * row gets the table's maximum id plus one, read in the same transaction as its insert and tried
 * again when another client was quicker. Failures usually reach the log or an error box, and the
 * caller gets false, 0 or null. The reporter and the users loader are plugged in from outside
 * before the calls that need them.
 */
#include "Datamodule.h"
#include "DatamoduleSupport.h"

#include "JsonFacade.h"
#include "UApp_Options.h"
#include "UCiphers.h"
#include "UClientIdentity.h"
#include "ULogStrings.h"
#include "UPrompts.h"

#include <QSqlError>
#include <QSqlQuery>

#include <limits>

TDTA *DTA = nullptr;

namespace {
// Not owned: the pointer is kept as given, so the reporter must outlive its use here or be
// replaced with null, which the users of it test for.
IDTAReporter *g_reporter = nullptr;

// A function-local static is built at first use, so a loader can be set even during another unit's
// static initialisation. It starts empty, and LoadUsers returns false while it is.
TUsersLoader &usersLoader() {
  static TUsersLoader loader;
  return loader;
}

struct TCol {
  const char *Name;
  TFieldType Type;
};

// The table closed, given the columns and opened empty.
void layout(TMemTable &T, std::initializer_list<TCol> cols) {
  T.Close();
  T.ClearFields();
  for (const TCol &c : cols)
    T.AddField(QString::fromLatin1(c.Name), c.Type);
  T.Open();
}

constexpr TFieldType I = TFieldType::Integer;
constexpr TFieldType S = TFieldType::String;
constexpr TFieldType M = TFieldType::Memo;
constexpr TFieldType F = TFieldType::Float;
constexpr TFieldType D = TFieldType::Date;
constexpr TFieldType DT = TFieldType::DateTime;

void errorBox(const QString &text) {
  Prompts::Ask(Prompts::MessageRequest(mError, {bOk}, text, Prompts::ErrorHeader.toString()));
}
} // namespace

void SetDTAReporter(IDTAReporter *Reporter) {
  g_reporter = Reporter;
}

IDTAReporter *DTAReporter() {
  return g_reporter;
}

void SetUsersLoader(TUsersLoader Loader) {
  usersLoader() = std::move(Loader);
}

// Reports the collected ids once and forgets them, so a second call without new ids is silent.
// With ids 4 and 9 the log gets "ID = 4, 9", while the box shows just the count, 2.
void TUndecodableRows::Report() {
  if (m_ids.isEmpty())
    return;
  QStringList ids;
  for (int id : std::as_const(m_ids))
    ids << QString::number(id);
  if (PLogStrings *log = AppLog())
    log->Addt(m_message + QStringLiteral(": ID = ") + ids.join(QStringLiteral(", ")));
  errorBox(m_message + QStringLiteral(" (записей: ") + QString::number(m_ids.size()) +
           QLatin1Char(')'));
  m_ids.clear();
}

TDTA::TDTA(PApp_Options &AOptions) : Options(AOptions) {
  // Bound to the connection as it stands now; each later use of Query first assigns it a fresh
  // query, so a reconnect does not leave it on the old one.
  Query = std::make_unique<QSqlQuery>(Connection());

  layout(MMeasure, {{"ID", I}, {"SRT", I}, {"NAME", S}, {"S_NAME", S}, {"REC_VER", I}});
  layout(MNatIndic, {{"ID", I}, {"SRT", I}, {"NAME", S}, {"S_NAME", S}, {"REC_VER", I}});
  // These columns hold until LoadUsers succeeds, which replaces them with the columns its loader
  // delivers.
  layout(MUsers, {{"ID", I},         {"PL", I},         {"PERM", S},       {"ID_CLIENT", I},
                  {"FIO", S},        {"GROUP_ID", I},   {"GROUP_TEXT", S}, {"DOLJN_ID", I},
                  {"DOLJN_TEXT", S}, {"USER_LEVEL", I}, {"LEVEL_TEXT", S}, {"TEL", S},
                  {"FAX", S},        {"EMAIL", S},      {"UPD_USER", I},   {"UPD_USER_FIO", S},
                  {"ACTIV", I},      {"ACTIV_TEXT", S}, {"UPD_DATE", DT},  {"DATE_CR", D}});
  layout(M_Loc_Settings, {{"ID", I}, {"USER_ID", I}, {"PAR_NAME", S}, {"PAR_VAL", M}});
  layout(M_LOC_OBJ, {{"ID", I},
                     {"PARENT_ID", I},
                     {"IMGINDEX", I},
                     {"TYPE", I},
                     {"SB", I},
                     {"NAME", S},
                     {"NAT_INDIC_ID", I},
                     {"NAT_INDIC", S},
                     {"MEASURE_ID", I},
                     {"MEASURE", S},
                     {"INF", M},
                     {"SRT", I},
                     {"STATE", I}});
  layout(MLocDir, {{"ID", I},
                   {"DIR_ID", I},
                   {"SRT", I},
                   {"TYP", I},
                   {"PARENT", I},
                   {"NAME", S},
                   {"S_NAME", S},
                   {"VAL", I},
                   {"VALST", M},
                   {"CAN_EDIT", I},
                   {"UPD_USER", I},
                   {"UPD_DATE", D},
                   {"STATE", I},
                   {"P", I}});
  layout(MSTI_LIST,
         {{"ID", I}, {"ID_TI", I}, {"SECTOR", S}, {"TECHN_PROP", I}, {"TECHN_INDEX", F}});
  layout(MListSections, {{"ID", I}, {"NAME", S}, {"S_NAME", S}});
  layout(MTemplateData, {{"ID", I},
                         {"FIO", S},
                         {"DOLJN", S},
                         {"RAZR", S},
                         {"NZT", F},
                         {"PERCENT", F},
                         {"ETS_DOLJN", S},
                         {"ETS_RAZR", S},
                         {"ETS_ID", I},
                         {"TASKMEMO", M}});
  layout(MTemplates, {{"NAME", S}, {"TMP_ID", I}, {"OBJ_ID", I}, {"ST", M}});
  LayoutRegisterTables();
}

TDTA::~TDTA() = default;

// QSqlDatabase is a handle: the copy refers to the same connection. Ask for it again at each use
// rather than keeping it, since the program may reconnect.
QSqlDatabase TDTA::Connection() const {
  return Options.Loc_Connection();
}

TCostIndexCache &TDTA::CostIndexes() {
  // The identity comes with the login, after the module was made: bound at each use.
  const QString key = Options.Act_Identity ? Options.Act_Identity->KEY_IDENT : QString();
  // The first call builds the cache and hands it a pointer to m_kept, the kept statements
  // OpenSQLKept also uses; later calls just rebind it to the present connection and key. The
  // reference returned stays owned by this object.
  if (!m_costIndexes) {
    m_costIndexes = std::make_unique<TCostIndexCache>(Connection(), key);
    m_costIndexes->SetKeptStatements(&m_kept);
  } else
    m_costIndexes->Rebind(Connection(), key);
  return *m_costIndexes;
}

// Table names cannot be bound as parameters, so newValue and UpdateSRT put them into the SQL text
// and accept none but these. The comparison is case-sensitive, and a table that needs new ids or
// reordering through them has to be listed here.
const QStringList &TDTA::RowTables() {
  static const QStringList names = {
      QStringLiteral("loc_directory"),      QStringLiteral("loc_settings"),
      QStringLiteral("loc_constr_objects"), QStringLiteral("loc_contracts"),
      QStringLiteral("loc_customers"),      QStringLiteral("loc_perfomers"),
      QStringLiteral("loc_objects"),        QStringLiteral("sec_sep_loc"),
      QStringLiteral("calculation_list")};
  return names;
}

bool TDTA::IsRowTable(const QString &TableName) {
  return RowTables().contains(TableName);
}

// The row's key goes into the enciphering beside the identity's key, so the row's id must be known
// before its text is made, and decoding needs the same pair. Text is cleared first: without an
// identity the caller gets false and an empty text, not an old one.
bool TDTA::RowTextEncode(const TJSON &Obj, int RowKey, QString &Text) const {
  Text.clear();
  if (!Options.Act_Identity)
    return false;
  return RowEncryptRC(Json::Dump(Obj), Options.Act_Identity->KEY_IDENT, RowKey, Text, false) == rOk;
}

// False means no identity, a text that does not decipher, or a plain text that is not a JSON
// object. Nothing is logged or shown here, so telling the user is left to the caller.
bool TDTA::RowTextDecode(const QString &Text, int RowKey, TJSON &Obj) const {
  if (!Options.Act_Identity)
    return false;
  QString plain;
  if (RowDecryptRC(Text, Options.Act_Identity->KEY_IDENT, RowKey, plain, false) != rOk)
    return false;
  return Json::ParseObject(plain, Obj) == Json::ParseResult::Ok;
}

bool TDTA::RowTextDecodeArray(const QString &Text, int RowKey, TJSON &Array) const {
  if (!Options.Act_Identity)
    return false;
  QString plain;
  if (RowDecryptRC(Text, Options.Act_Identity->KEY_IDENT, RowKey, plain, false) != rOk)
    return false;
  return Json::ParseArray(plain, Array) == Json::ParseResult::Ok;
}

namespace {

// The database's words for the log: they name the statement's fault, never a value.
void logSqlError(const QString &where, const QSqlQuery &q) {
  if (PLogStrings *log = AppLog())
    log->Addt(where + QStringLiteral(": ") + q.lastError().text());
}

// MariaDB's ER_DUP_ENTRY, and ER_LOCK_DEADLOCK, which two clients taking the same new id can
// also meet: either way the transaction is gone and the next id is to be tried.
bool isDuplicateKey(const QSqlError &e) {
  return e.nativeErrorCode() == QLatin1String("1062") ||
         e.nativeErrorCode() == QLatin1String("1213");
}

// The statement prepared, bound and run on a fresh query of the connection as it is now (the
// program body may have reconnected it since the last statement); a fault goes to the log under
// the caller's name.
bool runFresh(const QSqlDatabase &db, const QString &sql, QSqlQuery &q, const QVariantList &params,
              const QString &where) {
  // Assigning a new query drops whatever result q still held, so a caller must be done walking it
  // before reusing the same query.
  q = QSqlQuery(db);
  const bool ok = DatamoduleSupport::runBound(q, sql, params);
  if (!ok)
    logSqlError(where, q);
  return ok;
}

// Bounds the retries of InsertNewRow, so a conflict that keeps coming back ends in an error
// instead of an endless loop.
constexpr int kInsertTries = 50;

// A name fit to be written into the log: letters, digits and "_" only.
bool IsValidName(const QString &name) {
  if (name.isEmpty() || name.size() > 64)
    return false;
  // isLetterOrNumber also accepts Cyrillic and other alphabets; the code test narrows it to ASCII.
  // "loc_objects" passes, "объекты" and "a b" do not.
  for (const QChar c : name)
    if (!(c.isLetterOrNumber() && c.unicode() < 128) && c != QLatin1Char('_'))
      return false;
  return true;
}
} // namespace

// The result is left on the shared Query, and the next OpenSQL, ExecSQL or LastInsertID discards
// it. Code that runs other statements while walking a result should use OpenSQLOn with its own
// query.
bool TDTA::OpenSQL(const QString &SQL, const QVariantList &Params) {
  return OpenSQLOn(SQL, *Query, Params);
}

bool TDTA::OpenSQLOn(const QString &SQL, QSqlQuery &AQuery, const QVariantList &Params) {
  if (runFresh(Connection(), SQL, AQuery, Params, QStringLiteral("TDTA.OpenSQL")))
    return true;
  // The failed statement is not left on the query for the caller to walk.
  AQuery = QSqlQuery(Connection());
  queryError(SQL);
  return false;
}

// The caller must walk the returned query, not Fresh: Run decides which query holds the result.
// Null means the statement failed and has been reported.
QSqlQuery *TDTA::OpenSQLKept(const QString &SQL, QSqlQuery &Fresh, const QVariantList &Params) {
  QSqlQuery *query = nullptr;
  if (m_kept.Run(Connection(), SQL, Params, Fresh, query))
    return query;
  // Logged before Fresh is replaced, because query may point to Fresh and its error text would be
  // lost.
  logSqlError(QStringLiteral("TDTA.OpenSQL"), *query);
  // The failed statement is not left on the query for the caller to walk.
  Fresh = QSqlQuery(Connection());
  queryError(SQL);
  return nullptr;
}

bool TDTA::ExecSQL(const QString &SQL, const QVariantList &Params) {
  return ExecSQLOn(SQL, *Query, Params);
}

// Unlike OpenSQLOn, a failure leaves the failed query in AQuery, so the caller can still read its
// lastError.
bool TDTA::ExecSQLOn(const QString &SQL, QSqlQuery &AQuery, const QVariantList &Params) {
  if (runFresh(Connection(), SQL, AQuery, Params, QStringLiteral("TDTA.ExecSQL")))
    return true;
  queryError(SQL);
  return false;
}

// MariaDB keeps this value per connection, so other clients' inserts do not disturb it, but a
// reconnect loses it. It concerns AUTO_INCREMENT values; rows inserted with an explicit id, as
// InsertNewRow does, do not set it. 0 also stands for a failed read.
int TDTA::LastInsertID() {
  *Query = QSqlQuery(Connection());
  if (!Query->exec(QStringLiteral("SELECT LAST_INSERT_ID () AS ID")) || !Query->next())
    return 0;
  return Query->value(0).toInt();
}

// The number is read, not reserved: another client can get the same one before the row is stored.
// InsertNewRow handles that collision; a caller inserting by itself has to.
int TDTA::GetNewID(const QString &TableName) {
  QSqlQuery q(Connection());
  return newValue(QStringLiteral("ID"), TableName, q);
}

int TDTA::GetNewSRT(const QString &TableName) {
  QSqlQuery q(Connection());
  return newValue(QStringLiteral("SRT"), TableName, q);
}

// Gives the column's maximum plus one, so 41 yields 42, or 0 after logging and showing the
// failure. Q comes from the caller so that InsertNewRow can read and insert through one query
// inside its transaction.
int TDTA::newValue(const QString &Column, const QString &TableName, QSqlQuery &Q) {
  auto fail = [](const QString &why) {
    if (PLogStrings *log = AppLog())
      log->Addt(QStringLiteral("TDTA.GetNew: ") + why);
    errorBox(QStringLiteral("Ошибка обновления индекса сортировки"));
    return 0;
  };
  if (!IsRowTable(TableName))
    return fail(QStringLiteral("таблица не из списка клиентских: ") +
                (IsValidName(TableName) ? TableName : QStringLiteral("(недопустимое имя)")));
  const QString sql = QStringLiteral("SELECT MAX(`%1`) AS MD FROM `%2`").arg(Column, TableName);
  if (!Q.exec(sql) || !Q.next()) {
    logSqlError(QStringLiteral("TDTA.GetNew"), Q);
    return fail(sql);
  }
  // An empty table gives NULL: the first row gets 1.
  const QVariant md = Q.value(0);
  // The value has been copied out, so the result can be released; InsertNewRow runs its next
  // statement on the same query.
  Q.finish();
  bool ok = true;
  const qlonglong max = md.isNull() ? 0 : md.toLongLong(&ok);
  // The maximum int is refused because adding 1 would overflow: 2147483646 still yields
  // 2147483647, while 2147483647 fails. Negative maxima and values that are not integers fail too.
  if (!ok || max < 0 || max >= std::numeric_limits<int>::max())
    return fail(sql + QStringLiteral(": ") + md.toString());
  return int(max) + 1;
}

// True means the statement ran, even if no row has this ID. No error box is shown on failure, so
// the caller has to tell the user.
bool TDTA::UpdateSRT(const QString &TableName, int ID, int SRT) {
  if (!IsRowTable(TableName)) {
    if (PLogStrings *log = AppLog())
      log->Addt(QStringLiteral("TDTA.UpdateSRT: таблица не из списка клиентских"));
    return false;
  }
  if (IDTAReporter *r = DTAReporter())
    r->DebugLine(
        QStringLiteral("SQL = ") +
        QStringLiteral("UPDATE %1 SET SRT = %2 WHERE ID = %3").arg(TableName).arg(SRT).arg(ID));
  QSqlQuery q(Connection());
  if (!q.prepare(QStringLiteral("UPDATE `%1` SET SRT = ? WHERE ID = ?").arg(TableName)))
    return false;
  q.addBindValue(SRT);
  q.addBindValue(ID);
  if (q.exec())
    return true;
  logSqlError(QStringLiteral("TDTA.UpdateSRT"), q);
  return false;
}

// Text sent while no reporter is set or the viewer is hidden is dropped, not kept for later.
void TDTA::ShowRequest(const QString &Text) {
  IDTAReporter *r = DTAReporter();
  if (!r || !r->ViewerVisible())
    return;
  // Every CR ends a line; what follows the last one is the last line (empty after a final CR).
  r->ShowResponseLines(Text.split(QLatin1Char('\r')));
}

void TDTA::MergeImages(const TImageList &AImages, const TImageList &AImages2, TImageList &ATarget) {
  ATarget += AImages;
  // Without a first image to copy, the gap is filled with empty ones: AImages2 still starts at
  // index 201.
  const QIcon filler = AImages.isEmpty() ? QIcon() : AImages.first();
  // Starting at size minus one makes the loop add 201 minus size images. With 10 images in
  // ATarget, i runs from 9 to 199 and adds 191, giving 201; an empty target starts at -1 and also
  // reaches 201. From 201 images on nothing is added and AImages2 follows directly. Images already
  // in ATarget before the call count as well.
  const int from = int(ATarget.size()) - 1;
  for (int i = from; i <= 199; ++i)
    ATarget.append(filler);
  ATarget += AImages2;
}

// Values builds the bound values from the Row it is given, since enciphered texts depend on the
// new id. It runs again with another id on each retry, so it must not carry over anything from an
// earlier attempt. Row is to be relied on only when the result is true.
bool TDTA::InsertNewRow(const QString &TableName, bool WithSRT, const QString &SQL,
                        const TRowValues &Values, TNewRow &Row) {
  QSqlDatabase db = Connection();
  for (int attempt = 0; attempt < kInsertTries; ++attempt) {
    // Each attempt needs its own transaction: under MariaDB's default isolation, a plain read
    // inside the old one would keep seeing the old maximum and give the same id again.
    if (!db.transaction()) {
      if (PLogStrings *log = AppLog())
        log->Addt(QStringLiteral("TDTA.InsertNewRow: ") + db.lastError().text());
      queryError(SQL);
      return false;
    }
    QSqlQuery q(db);
    Row.ID = newValue(QStringLiteral("ID"), TableName, q);
    if (Row.ID > 0 && WithSRT)
      Row.SRT = newValue(QStringLiteral("SRT"), TableName, q);
    // newValue has already logged and shown the reason, so only the transaction is left to close.
    if (Row.ID <= 0 || (WithSRT && Row.SRT <= 0)) {
      db.rollback();
      return false;
    }
    const QVariantList values = Values ? Values(Row) : QVariantList();
    // An empty list is how the callback says the row could not be composed. This ends the call
    // without a retry and without an error box.
    if (values.isEmpty()) {
      db.rollback();
      if (PLogStrings *log = AppLog())
        log->Addt(QStringLiteral("TDTA.InsertNewRow: строка не собрана (ID = ") +
                  QString::number(Row.ID) + QLatin1Char(')'));
      return false;
    }
    const bool ok = DatamoduleSupport::runBound(q, SQL, values);
    if (ok && db.commit())
      return true;
    // The error is taken before the rollback, which may overwrite it. A failed commit leaves its
    // error on the connection, a failed insert on the query; only the insert's duplicate or
    // deadlock leads to another attempt.
    const QSqlError error = ok ? db.lastError() : q.lastError();
    db.rollback();
    // Another client took the id between the read and the insert: read the next one.
    if (!ok && isDuplicateKey(error))
      continue;
    if (PLogStrings *log = AppLog())
      log->Addt(QStringLiteral("TDTA.InsertNewRow: ") + error.text());
    queryError(SQL);
    return false;
  }
  if (PLogStrings *log = AppLog())
    log->Addt(QStringLiteral("TDTA.InsertNewRow: новый ID не получен за ") +
              QString::number(kInsertTries) + QStringLiteral(" попыток"));
  queryError(SQL);
  return false;
}

// The loader fills a local table first, so when it is missing or fails, MUsers keeps its previous
// rows.
bool TDTA::LoadUsers() {
  if (!usersLoader())
    return false;
  TMemTable users;
  if (usersLoader()(users) != rOk)
    return false;
  // The passwords stay with the administration layer: the client's list has no place for them.
  TControlsDisabled quiet(MUsers);
  MUsers.Close();
  MUsers.ClearFields();
  // Maps each column of MUsers to its column in the source. Source columns ID, PWD, FIO give {0,
  // 2}, so field 1 is filled from source column 2.
  QList<int> kept;
  for (int c = 0; c < users.FieldCount(); ++c) {
    const TFieldDef &def = users.FieldDef(c);
    if (def.Name.compare(QLatin1String("PWD"), Qt::CaseInsensitive) == 0 ||
        def.Name.compare(QLatin1String("PWD_E"), Qt::CaseInsensitive) == 0)
      continue;
    MUsers.AddField(def.Name, def.DataType, def.Size, def.Caption);
    kept << c;
  }
  MUsers.Open();
  // A loader that succeeds with a table left closed gives an open, empty user list, and the call
  // still returns true.
  if (users.Active())
    for (int r = 0; r < users.RecordCount(); ++r) {
      MUsers.Append();
      for (int i = 0; i < kept.size(); ++i)
        MUsers.Field(i).SetValue(users.CellValue(r, kept[i]));
      MUsers.Post();
    }
  MUsers.First();
  return true;
}

bool TDTA::TCommand::Execute(const QString &SQL, const QVariantList &Params) {
  // A query of its own: the general query's result that a caller walks stays as it is.
  QSqlQuery q(m_owner.Connection());
  return m_owner.ExecSQLOn(SQL, q, Params);
}

// Shows the statement as it was passed in, with its placeholders, so values given as parameters do
// not appear in the box.
void TDTA::queryError(const QString &SQL) {
  errorBox(QStringLiteral("Ошибка выполнения запроса") + QLatin1Char('\r') + SQL);
}
