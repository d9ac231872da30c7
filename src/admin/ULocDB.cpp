/*
 * Carries reference records from a web script into a local SQL database and from there into memory
 * tables. On the way in, a page of records is deciphered with the server day key, parsed into
 * entities, enciphered again with the client key and inserted as one batch. On the way out, a
 * SELECT's rows are deciphered into an entity and appended to a memory table, from which entities
 * can be rebuilt. Rows that do not decipher are counted in FUndeciphered, which a load zeroes
 * before it starts. Shared templates hold the error handling, so the methods for one table mostly
 * list its fields.
 */
#include "ULocDB.h"

#include "JsonFacade.h"
#include "MemTable.h"
#include "TesvarUtil.h"
#include "UApp_Options.h"
#include "UCiphers.h"
#include "UClientIdentity.h"
#include "UJsonReaders.h"
#include "ULogStrings.h"
#include "UPrompts.h"
#include "Web_Client_Datamodule.h"

#include <QSqlError>
#include <QSqlQuery>

#include <stdexcept>

namespace {

const QString kScript = QStringLiteral("loc_DB.php");

// A page or row that cannot be used; its text never holds deciphered content.
struct EPackageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};
// A statement of a load that did not run.
struct ELoadError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Builds the log form "type :: message". The type names are written out by hand after a
// dynamic_cast, so an exception outside the three listed types is logged as plain "Exception". For
// example, a row that would not encipher gives "EPackageError :: запись не зашифрована".
QString exceptionLine(const std::exception &e) {
  QString name = QStringLiteral("Exception");
  if (dynamic_cast<const EDataSetError *>(&e))
    name = QStringLiteral("EDataSetError");
  else if (dynamic_cast<const EPackageError *>(&e))
    name = QStringLiteral("EPackageError");
  else if (dynamic_cast<const ELoadError *>(&e))
    name = QStringLiteral("ELoadError");
  // what() returns bytes, and the messages made here with toStdString() are UTF-8, so they must be
  // read back as UTF-8 or the Russian text would be garbled.
  return name + QStringLiteral(" :: ") + QString::fromUtf8(e.what());
}

// The log is looked up at every call and may be absent; the message is then dropped and the caller
// goes on.
void logt(const QString &text) {
  if (PLogStrings *log = AppLog())
    log->Addt(text);
}
void logAdd(const QString &text) {
  if (PLogStrings *log = AppLog())
    log->Add(text);
}
void saveLog() {
  if (PLogStrings *log = AppLog())
    log->Save();
}
// The box has an OK button only and its answer is ignored, so the caller's result does not depend
// on it.
void showError(const QString &text) {
  Prompts::Ask(Prompts::MessageRequest(mError, {bOk}, text, Prompts::ErrorHeader.toString()));
}

// ---- value forms of the stored rows ----

QString intText(const VInteger &v) {
  // An unset number becomes an empty text and not "0", so absence and zero stay different in the
  // stored JSON.
  return v.ASSIGN ? QString::number(v.VALUE) : QString();
}
QString strText(const VString &v) {
  return v.ASSIGN ? v.VALUE : QString();
}
// FloatToFixed takes the number of decimals first and the value second, the reverse of this
// function's own order.
QString fixedText(const VDouble &v, int digits) {
  return v.ASSIGN ? FloatToFixed(digits, v.VALUE) : QString();
}
QString generalText(const VDouble &v) {
  return v.ASSIGN ? TextFormat::generalText(v.VALUE) : QString();
}
// Dates are bound as "yyyy-mm-dd" text.
QVariant dateValue(const VDate &d) {
  // An unset date gives an invalid QVariant, which Qt binds as SQL NULL. A comparison with NULL is
  // not true in SQL, so the SELECTs with "BETWEEN DATE_B AND DATE_E" pass over a row that lacks
  // either date.
  return d.ASSIGN ? QVariant(DateToYMD(d.VALUE)) : QVariant();
}
// A date column of a memory table takes the serial.
QVariant dateField(const VDate &d) {
  return d.ASSIGN ? QVariant(d.VALUE) : QVariant();
}

// The line of one row: as many bound places as values.
QString rowLine(int count) {
  // rowLine(6) gives "(?, ?, ?, ?, ?, ?)". The values travel separately in TSqlBatch::Values, so
  // quotes inside a text cannot change the statement, and the statement can be logged without its
  // data.
  QStringList marks;
  for (int i = 0; i < count; ++i)
    marks << QStringLiteral("?");
  return QLatin1Char('(') + marks.join(QStringLiteral(", ")) + QLatin1Char(')');
}

// Pairs in the order given, every value a JSON string.
QString pairsText(std::initializer_list<std::pair<const char *, QString>> pairs) {
  // Unset fields arrive here as empty texts and are written all the same, so the records of one
  // table have the same set of keys. The keys pass through fromLatin1 and must therefore stay
  // ASCII.
  TJSON obj = TJSON::object();
  for (const auto &[key, value] : pairs)
    Json::SetPair(obj, QString::fromLatin1(key), value);
  return Json::Dump(obj);
}

// ---- memory-table cells: null stays unset ----

template <typename V, typename R>
V cellOf(TMemTable &T, const char *name, R (TField::*read)() const) {
  // Works on the current row of T. The default-made V is returned untouched for a null cell;
  // otherwise the TField reader passed as a member pointer supplies the value, which lets one body
  // serve integers, numbers, texts and dates.
  V v;
  const TField f = T.FieldByName(QString::fromLatin1(name));
  if (!f.IsNull())
    v.VSet((f.*read)());
  return v;
}
VInteger cellInt(TMemTable &T, const char *name) {
  return cellOf<VInteger>(T, name, &TField::AsInteger);
}
VDouble cellDouble(TMemTable &T, const char *name) {
  return cellOf<VDouble>(T, name, &TField::AsFloat);
}
VString cellStr(TMemTable &T, const char *name) {
  return cellOf<VString>(T, name, &TField::AsString);
}
VDate cellDate(TMemTable &T, const char *name) {
  return cellOf<VDate>(T, name, &TField::AsDateTime);
}
void setCell(TMemTable &T, const char *name, const QVariant &value) {
  T.FieldByName(QString::fromLatin1(name)).SetValue(value);
}

// Posts the pending row, or gives it up when writing it failed.
template <typename F> void editRow(TMemTable &T, F &&write) {
  // The Append methods call this on a row they have just begun, the Set methods called alone on an
  // existing row, so one routine serves both.
  T.Edit();
  try {
    write();
    // Post stands inside the try because it can fail as well as the writing of the cells; in both
    // cases the pending change has to be given up.
    T.Post();
  } catch (...) {
    T.Cancel();
    // Thrown on so that writeRow can log the place and turn it into rError.
    throw;
  }
}

const char *tableOf(PLocDB::TPackage Kind) {
  // Texts leaves the switch for the final return, which also gives the function a result for a
  // value outside the listed kinds.
  switch (Kind) {
  case PLocDB::TPackage::Objects:
    return "zarn_obj";
  case PLocDB::TPackage::Norms:
    return "zarn_norms";
  case PLocDB::TPackage::Texts:
    break;
  }
  return "zarn_texts";
}

// Where a row is, for a log line: the table, and the row's key where it has one.
struct TRowPlace {
  // Not explicit on purpose of use: writeRow is called with a bare {table}, which becomes a place
  // without a key.
  TRowPlace(const QString &aTable) : table(aTable) {}
  TRowPlace(const QString &aTable, const QString &aKeyName, const VInteger *aKey)
      : table(aTable), keyName(aKeyName), key(aKey) {}
  QString table;
  QString keyName;
  // Points into the entity and is not a copy. The readers create the place before the key has been
  // read from the row, and text() must show the value the field has at the moment of the failure.
  // The entity has to outlive the place.
  const VInteger *key = nullptr;
  // With a key of 15 the result is "Zarn_Obj [ID_OBJ=15] ", with an unset key "Zarn_Obj [ID_OBJ=]
  // ". The trailing space separates it from the exception text the callers append.
  QString text() const {
    if (!key)
      return table + QLatin1Char(' ');
    return table + QStringLiteral(" [") + keyName + QLatin1Char('=') + intText(*key) +
           QStringLiteral("] ");
  }
};

// The frame the row writers share: the row written and posted; a failure logs where it was, and
// the log is saved where asked.
template <typename F>
TOperationResult writeRow(TMemTable &T, const TRowPlace &place, bool keepLog, F &&write) {
  // Turns an exception from the cells or from Post into rError, so callers test a result and need
  // no try of their own. Objects, norms and texts ask for the log to be saved at once; units and
  // display rows do not.
  try {
    editRow(T, std::forward<F>(write));
    return rOk;
  } catch (const std::exception &e) {
    logt(QStringLiteral("Ошибка вставки значений в MemTable таблица ") + place.text() +
         exceptionLine(e));
    if (keepLog)
      saveLog();
    return rError;
  }
}

// The frame the readers of a memory-table row into an entity share.
template <typename E, typename F> TOperationResult readCells(E &Ent, F &&read) {
  try {
    // The outcome goes both into the entity and into the return value. Nothing is logged here, and
    // cells read before the failing one stay in the entity, so its fields may be used only after
    // rOk.
    read();
    Ent.OpResult = rOk;
    return rOk;
  } catch (const std::exception &) {
    Ent.OpResult = rError;
    return rError;
  }
}
} // namespace

// Each store creates its own set of table structures. Inside the class the name ET means this
// member; the global pointer of the same name has to be written ::ET there.
PLocDB::PLocDB(const QSqlDatabase &AConnection)
    : Connection(AConnection), ET(std::make_unique<TET>()) {}

// A unique_ptr can destroy only a complete type, so the destructor is defined here, after the
// includes, and not left to be generated wherever the class is merely declared.
PLocDB::~PLocDB() = default;

// Uses the client key valid at the time of the call, so an identity must be in place before it;
// PublishNormsStore calls it when the store is published.
bool PLocDB::ReloadDir10() {
  return ET->LoadDir10(Connection, keyIdent());
}

const PClientIdentity *PLocDB::identity() const {
  // An identity set on the store itself wins over the one in the application options. With
  // neither, the result is null, which the two key getters below test for. The caller does not own
  // the pointer.
  if (Identity)
    return Identity;
  if (App_Options && App_Options->Act_Identity)
    return App_Options->Act_Identity.get();
  return nullptr;
}
QString PLocDB::serverDayKey() const {
  // The key is fetched anew at each use and kept nowhere in the store, so a changed identity takes
  // effect from the next record on.
  const PClientIdentity *L = identity();
  return L ? L->KEY_SERVER_DAY : QString();
}
QString PLocDB::keyIdent() const {
  const PClientIdentity *L = identity();
  return L ? L->KEY_IDENT : QString();
}

void PLocDB::InitConstTables() {
  // CopyStructure must come before Open, and the load needs an open table. The results of the
  // loads are not tested: after a failed load the table exists but is empty, and NZT_Norms_Set
  // then shows "?" for its names.
  Measure = std::make_unique<TMemTable>();
  Measure->CopyStructure(ET->mMeasure);
  Measure->Open();
  Measure_Load(*Measure);
  NatIndic = std::make_unique<TMemTable>();
  NatIndic->CopyStructure(ET->mNatIndic);
  NatIndic->Open();
  NatIndic_Load(*NatIndic);
}

// ================================ writing side ================================

TOperationResult PLocDB::Exec_Batch(const TSqlBatch &SQL) {
  // One INSERT carries the whole page, so a failure concerns the page and not a single row. The
  // log gets the statement and the driver's message, the user only a general sentence.
  QString error;
  if (SQL.Exec(Connection, &error))
    return rOk;
  // The text holds only the places of the values, never the values.
  logt(QStringLiteral("Ошибка записи в базу:"));
  logAdd(SQL.Text());
  logAdd(error);
  showError(QStringLiteral("Ошибка записи в локальную базу данных"));
  return rError;
}

TOperationResult PLocDB::Get_Package(const QString &action, int RecNo, int RecCount,
                                     TJSON &aJSONArray) {
  // Emptied before anything can fail, so a caller that gets an error does not find the answer of
  // an earlier request in it.
  aJSONArray = TJSON();
  TWebCLD *web = WebCLD;
  if (!web)
    return rError;
  TJSON req = TJSON::object();
  // The request is a JSON object in which the record number and count go as texts, not as numbers.
  // For RecNo 100 and RecCount 50 it holds "Rec_No":"100" and "Rec_Count":"50".
  Json::SetPair(req, QStringLiteral("action"), action);
  Json::SetPair(req, QStringLiteral("Rec_No"), QString::number(RecNo));
  Json::SetPair(req, QStringLiteral("Rec_Count"), QString::number(RecCount));
  const TOperationResult r = web->Exec_Request(Json::Dump(req), kScript, aJSONArray);
  if (r != rOk)
    return r;
  // A request can succeed and still bring something other than a list of records; that becomes
  // rServerError, so rOk guarantees an array to Build_Page.
  return aJSONArray.is_array() ? rOk : rServerError;
}

// Failures leave this method as EPackageError and not as a result code, so it has to be called
// inside a try. The messages name the stage that failed, deciphering or parsing, and carry nothing
// of the content.
TOperationResult PLocDB::Parse_Package(const QString &text, TJSON &aJSON) {
  QString plain;
  if (RC4DecryptTextRC(text, serverDayKey(), plain) != rOk)
    throw EPackageError("Ошибка расшифровки пакета");
  if (Json::ParseObject(plain, aJSON) != Json::ParseResult::Ok)
    throw EPackageError("Ошибка разбора пакета");
  return rOk;
}

namespace {
// A name or text of a record, enciphered once more with the server day key. One that does not
// decipher fails its record: a placeholder must never be stored in its place.
void decipheredPair(const TJSON &obj, const QString &key, const QString &dayKey, VString &Value) {
  // Value first receives the enciphered text from the JSON and is then overwritten with the plain
  // one. A field that is missing stays unset and is no error.
  JsonToVString(obj, key, Value);
  if (!Value.ASSIGN)
    return;
  QString plain;
  if (RC4DecryptTextRC(Value.VALUE, dayKey, plain) != rOk) {
    // Cleared before the throw so that the enciphered text does not remain in the entity as if it
    // were a name.
    Value.Clear();
    throw EPackageError(("не расшифровано поле " + key).toStdString());
  }
  Value.VSet(plain);
}
} // namespace

namespace {
// The frame the readers of a server record share: a null record is rUndefine; one that is no
// object, or whose name or text does not decipher, is rError with a log line and a box naming
// the routine.
template <typename E, typename F>
TOperationResult parseWebRecord(const TJSON *aJSON, E &Ent, const QString &routine, F &&fill) {
  // This return comes before Clear, so for a null record the entity keeps its contents, OpResult
  // included.
  if (!aJSON)
    return rUndefine;
  try {
    if (!aJSON->is_object())
      throw EPackageError("запись не является объектом JSON");
    // An entity may be used for several records; without this, a field missing from the new record
    // could keep the value of the previous one.
    Ent.Clear();
    fill(*aJSON);
    Ent.OpResult = rOk;
    return rOk;
  } catch (const std::exception &e) {
    Ent.OpResult = rError;
    const QString text = routine + QStringLiteral(": Ошибка распаковки полученных данных");
    logt(text + QLatin1Char(' ') + exceptionLine(e));
    showError(text);
    return rError;
  }
}

// The frame the row builders share: the row's pairs enciphered with the client key under the
// row's key, its values appended after the key columns, its line as many marks as values. A row
// without its key, or whose text does not encipher, leaves aSQL empty and aValues untouched.
template <typename Pairs, typename Columns>
void prepareRow(VString &aSQL, QVariantList &aValues, const TRowPlace &place, const char *missing,
                const QString &keyIdent, Pairs &&pairs, Columns &&columns) {
  // The function returns nothing, so the empty aSQL is the sign of failure that recordRow passes
  // on and Build_Page tests. It must be cleared before the first check.
  aSQL.Clear();
  try {
    if (!place.key->ASSIGN)
      throw EPackageError(missing);
    const QString json = pairs();
    QString text;
    // The row's key takes part in the enciphering. Reading must pass the same number to
    // RowDecryptRC: ID_OBJ for objects, ID_NORM for norms, ID for texts. A row whose key column is
    // changed alone can no longer be expected to decipher.
    if (RowEncryptRC(json, keyIdent, place.key->VALUE, text, false) != rOk)
      throw EPackageError("запись не зашифрована");
    // aValues may already hold something, so the marks are counted from the growth of the list.
    // For an object, five key columns and the text are added, which gives six marks. Everything
    // that can fail by its own check has been done before this line, which is why a refused row
    // adds no values.
    const qsizetype before = aValues.size();
    columns(aValues);
    aValues << text;
    aSQL.VSet(rowLine(int(aValues.size() - before)));
  } catch (const std::exception &e) {
    logt(QStringLiteral("Ошибка формирования SQL запроса для записи в таблицу ") + place.text() +
         exceptionLine(e));
    saveLog();
  }
}
} // namespace

// The record's ID goes to O.ID and its OBJ_ID to O.ID_Obj; the second one becomes the key of the
// local row. The order number arrives under the name PL. NAME, S_NAME and INF are enciphered
// inside the already deciphered record and are opened one by one.
TOperationResult PLocDB::Zarn_Obj_ParseWeb(const TJSON *aJSON, IZarn_Obj &O) {
  return parseWebRecord(aJSON, O, QStringLiteral("Zarn_Obj_ParseWeb"), [&](const TJSON &J) {
    const QString key = serverDayKey();
    JsonToVInteger(J, QStringLiteral("ID"), O.ID);
    JsonToVInteger(J, QStringLiteral("OBJ_ID"), O.ID_Obj);
    JsonToVInteger(J, QStringLiteral("PARENT_ID"), O.Parent_ID);
    JsonToVInteger(J, QStringLiteral("TYPE"), O.Typ);
    JsonToVInteger(J, QStringLiteral("SB"), O.Struct.SB);
    JsonToVInteger(J, QStringLiteral("CHAPT"), O.Struct.Chapt);
    JsonToVInteger(J, QStringLiteral("PART"), O.Struct.Part);
    JsonToVInteger(J, QStringLiteral("TAB"), O.Struct.Tab);
    JsonToVInteger(J, QStringLiteral("OBJECT"), O.Struct.Obj);
    JsonToVDouble(J, QStringLiteral("Max_K"), O.Max_K);
    decipheredPair(J, QStringLiteral("NAME"), key, O.Name);
    decipheredPair(J, QStringLiteral("S_NAME"), key, O.S_Name);
    decipheredPair(J, QStringLiteral("INF"), key, O.Inf);
    JsonToVInteger(J, QStringLiteral("NAT_INDIC_ID"), O.Nat_Indic_ID);
    JsonToVInteger(J, QStringLiteral("MEASURE_ID"), O.Measure_ID);
    JsonToVInteger(J, QStringLiteral("DOC_ID"), O.Doc_ID);
    JsonToVInteger(J, QStringLiteral("REC_VER"), O.Rec_Ver);
    JsonToVInteger(J, QStringLiteral("STATE"), O.State);
    JsonToVInteger(J, QStringLiteral("PL"), O.Struct.SRT);
    JsonToVDate(J, QStringLiteral("DATE_B"), O.Struct.Date_B);
    JsonToVDate(J, QStringLiteral("DATE_E"), O.Struct.Date_E);
  });
}

// Some keys differ from those of the stored row: the server sends NAT_IND_VAL and IND_DIF where
// the local text has NAT_INDIC_VAL and IND_DIFFIC. This is why Zarn_norms_Parse cannot reuse this
// field list.
TOperationResult PLocDB::Zarn_norms_ParseWeb(const TJSON *aJSON, IZarn_Norms &N) {
  return parseWebRecord(aJSON, N, QStringLiteral("Zarn_norms_ParseWeb"), [&](const TJSON &J) {
    JsonToVInteger(J, QStringLiteral("ID"), N.ID);
    JsonToVInteger(J, QStringLiteral("ID_NORM"), N.ID_NORM);
    JsonToVInteger(J, QStringLiteral("OBJECT_ID"), N.OBJECT_ID);
    JsonToVString(J, QStringLiteral("NORM_IDNT"), N.Norm_Idnt);
    JsonToVString(J, QStringLiteral("NORM_IND"), N.Norm_Ind);
    // The two parts are joined into the one identifier that is stored: "7" and "б" give "7б". An
    // unset part counts as empty, so NORM_IDENT is set even when both are missing.
    N.NORM_IDENT.VSet(strText(N.Norm_Idnt) + strText(N.Norm_Ind));
    JsonToVDouble(J, QStringLiteral("NAT_IND_VAL"), N.NAT_INDIC_VAL);
    JsonToVDouble(J, QStringLiteral("IND_DIF"), N.IND_DIFFIC);
    JsonToVDouble(J, QStringLiteral("NZT"), N.NZT);
    JsonToVString(J, QStringLiteral("INFO"), N.Info);
    JsonToVInteger(J, QStringLiteral("SRT"), N.SRT);
    JsonToVInteger(J, QStringLiteral("DOC_ID"), N.DOC_ID);
    JsonToVInteger(J, QStringLiteral("REC_VER"), N.REC_VER);
    JsonToVDate(J, QStringLiteral("DATE_B"), N.DATE_B);
    JsonToVDate(J, QStringLiteral("DATE_E"), N.DATE_E);
  });
}

TOperationResult PLocDB::Zarn_Texts_ParseWeb(const TJSON *aJSON, IZarn_Texts &T) {
  return parseWebRecord(aJSON, T, QStringLiteral("Zarn_Texts_ParseWeb"), [&](const TJSON &J) {
    JsonToVInteger(J, QStringLiteral("ID"), T.Struct.ID);
    JsonToVInteger(J, QStringLiteral("SB"), T.Struct.SB);
    JsonToVInteger(J, QStringLiteral("CHAPT"), T.Struct.Chapt);
    JsonToVInteger(J, QStringLiteral("PART"), T.Struct.Part);
    JsonToVInteger(J, QStringLiteral("TAB"), T.Struct.Tab);
    JsonToVInteger(J, QStringLiteral("P"), T.Struct.p);
    JsonToVInteger(J, QStringLiteral("PP"), T.Struct.pp);
    JsonToVInteger(J, QStringLiteral("PPP"), T.Struct.ppp);
    // The only field of a text record with its own enciphering; a failure here fails the record
    // and, through Build_Page, the page.
    decipheredPair(J, QStringLiteral("CONTENT"), serverDayKey(), T.Content);
    JsonToVInteger(J, QStringLiteral("DOC_ID"), T.Doc_ID);
    JsonToVInteger(J, QStringLiteral("REC_VER"), T.Struct.Rec_Ver);
    JsonToVInteger(J, QStringLiteral("SRT"), T.Struct.SRT);
    JsonToVDate(J, QStringLiteral("DATE_B"), T.Struct.Date_B);
    JsonToVDate(J, QStringLiteral("DATE_E"), T.Struct.Date_E);
  });
}

// Dates, order and type stay readable as columns because the loads select and sort by them in SQL;
// the other fields go only into the enciphered text. The type is written to both places.
void PLocDB::Zarn_Obj_Prepear(IZarn_Obj &O, QVariantList &aValues) {
  prepareRow(
      O.aSQL, aValues, {QStringLiteral("Zarn_Obj"), QStringLiteral("ID_OBJ"), &O.ID_Obj},
      "нет ID_OBJ", keyIdent(),
      [&] {
        return pairsText({{"ID", intText(O.ID)},
                          {"PARENT_ID", intText(O.Parent_ID)},
                          {"TYPE", intText(O.Typ)},
                          {"SB", intText(O.Struct.SB)},
                          {"CHAPT", intText(O.Struct.Chapt)},
                          {"PART", intText(O.Struct.Part)},
                          {"TAB", intText(O.Struct.Tab)},
                          {"OBJECT", intText(O.Struct.Obj)},
                          {"Max_K", generalText(O.Max_K)},
                          {"NAME", strText(O.Name)},
                          {"S_NAME", strText(O.S_Name)},
                          {"NAT_INDIC_ID", intText(O.Nat_Indic_ID)},
                          {"MEASURE_ID", intText(O.Measure_ID)},
                          {"INF", strText(O.Inf)},
                          {"DOC_ID", intText(O.Doc_ID)},
                          {"REC_VER", intText(O.Rec_Ver)},
                          {"STATE", intText(O.State)}});
      },
      [&](QVariantList &V) {
        // The order must be that of the column list in Build_Page: ID, DATE_B, DATE_E, SRT, TYP,
        // with TEXT appended by prepareRow. The values are bound by position, so a swap would put
        // them into the wrong columns without an error at this point.
        V << O.ID_Obj.VGetVar() << dateValue(O.Struct.Date_B) << dateValue(O.Struct.Date_E)
          << O.Struct.SRT.VGetVar() << O.Typ.VGetVar();
      });
}

// The row is enciphered under ID_NORM, although it also has an ID column. The received Info and
// the two separate parts of the identifier are not stored; only the joined NORM_IDENT is.
void PLocDB::Zarn_norms_Prepear(IZarn_Norms &N, QVariantList &aValues) {
  prepareRow(
      N.aSQL, aValues, {QStringLiteral("Zarn_norms"), QStringLiteral("ID_NORM"), &N.ID_NORM},
      "нет ID_NORM", keyIdent(),
      [&] {
        // These three numbers are written with fixed decimals, three, one and three, so finer
        // digits sent by the server do not reach the local database.
        return pairsText({{"NORM_IDENT", strText(N.NORM_IDENT)},
                          {"NAT_INDIC_VAL", fixedText(N.NAT_INDIC_VAL, 3)},
                          {"IND_DIFFIC", fixedText(N.IND_DIFFIC, 1)},
                          {"NZT", fixedText(N.NZT, 3)},
                          {"DOC_ID", intText(N.DOC_ID)},
                          {"REC_VER", intText(N.REC_VER)}});
      },
      [&](QVariantList &V) {
        // Six columns in the order of the INSERT in Build_Page; with the enciphered text the row
        // has seven marks.
        V << N.ID.VGetVar() << N.ID_NORM.VGetVar() << N.OBJECT_ID.VGetVar() << N.SRT.VGetVar()
          << dateValue(N.DATE_B) << dateValue(N.DATE_E);
      });
}

void PLocDB::Zarn_Texts_Prepear(IZarn_Texts &T, QVariantList &aValues) {
  // The log has always named this key ID_OBJ.
  prepareRow(
      T.aSQL, aValues, {QStringLiteral("Zarn_Texts"), QStringLiteral("ID_OBJ"), &T.Struct.ID},
      "нет ID", keyIdent(),
      [&] {
        return pairsText({{"P", intText(T.Struct.p)},
                          {"PP", intText(T.Struct.pp)},
                          {"PPP", intText(T.Struct.ppp)},
                          {"CONTENT", strText(T.Content)},
                          {"DOC_ID", intText(T.Doc_ID)},
                          {"REC_VER", intText(T.Struct.Rec_Ver)}});
      },
      [&](QVariantList &V) {
        // SB, CHAPT and PART are kept as columns because Zarn_Texts_Load filters by them; inside
        // the enciphered text they would be out of reach for the WHERE clause. Eight columns and
        // the text make nine marks.
        V << T.Struct.ID.VGetVar() << T.Struct.SB.VGetVar() << T.Struct.Chapt.VGetVar()
          << T.Struct.Part.VGetVar() << T.Struct.Tab.VGetVar() << T.Struct.SRT.VGetVar()
          << dateValue(T.Struct.Date_B) << dateValue(T.Struct.Date_E);
      });
}
namespace {
// A server record into its entity and then its INSERT row; line is left empty when either fails.
template <typename E>
TOperationResult
recordRow(PLocDB &store, const TJSON &record, TOperationResult (PLocDB::*parse)(const TJSON *, E &),
          void (PLocDB::*prepare)(E &, QVariantList &), QVariantList &values, VString &line) {
  // A new entity for each record, so its aSQL is empty if parsing fails and the preparation is
  // skipped. If the preparation fails, r is still rOk and only the empty line tells, so the caller
  // has to test both.
  E Ent;
  const TOperationResult r = (store.*parse)(&record, Ent);
  if (r == rOk)
    (store.*prepare)(Ent, values);
  line = Ent.aSQL;
  return r;
}
} // namespace

// Builds one multi-row INSERT from a page. It is all or nothing: the first element that fails
// empties the batch and ends the page, so no incomplete page reaches Exec_Batch.
TOperationResult PLocDB::Build_Page(TPackage Kind, const TJSON &aJSONArray, TSqlBatch &SQL) {
  SQL.Clear();
  const QString table = QString::fromLatin1(tableOf(Kind));
  if (!aJSONArray.is_array()) {
    logt(QStringLiteral("Ошибка разбора пакета: ") + table + QStringLiteral(", не массив"));
    saveLog();
    return rError;
  }
  // Must come before the INSERT header is added: a statement with VALUES and no rows is not valid
  // SQL. The batch stays empty, which getWeb takes as success with nothing to write.
  if (aJSONArray.empty())
    return rOk;
  switch (Kind) {
  case TPackage::Objects:
    SQL.Lines << QStringLiteral("INSERT INTO zarn_obj (ID, DATE_B, DATE_E, SRT, TYP, TEXT) ");
    break;
  case TPackage::Norms:
    SQL.Lines << QStringLiteral(
        "INSERT INTO zarn_norms (ID, ID_NORM, OBJECT_ID, SRT, DATE_B, DATE_E, TEXT) ");
    break;
  case TPackage::Texts:
    SQL.Lines << QStringLiteral(
        "INSERT INTO zarn_texts (ID, SB, CHAPT, PART, TAB, SRT, DATE_B, DATE_E, TEXT) ");
    break;
  }
  SQL.Lines << QStringLiteral("VALUES");
  const qsizetype count = qsizetype(aJSONArray.size());
  // The position is counted from 1 for the reader of the log: the first of 50 elements (i = 0) is
  // "элемент 1 из 50". Clearing the batch here drops the rows already built from earlier elements.
  auto fail = [&](const QString &what, qsizetype i) {
    // The table and the position say which element it was; its content never reaches the log.
    logt(what + table + QStringLiteral(", элемент ") + QString::number(i + 1) +
         QStringLiteral(" из ") + QString::number(count));
    saveLog();
    SQL.Clear();
    return rError;
  };
  for (qsizetype i = 0; i < count; ++i) {
    const TJSON &element = aJSONArray[size_t(i)];
    QString plain;
    // The type is tested first, so only a string is given to the deciphering. This opens the
    // envelope of the whole record; names and contents inside it have an enciphering of their own,
    // removed later by decipheredPair.
    if (!element.is_string() ||
        RC4DecryptTextRC(Json::ValueText(element), serverDayKey(), plain) != rOk) {
      fail(QStringLiteral("Ошибка расшифровки пакета: "), i);
      // Only the texts show a box for these two failures; for objects and norms the log line is
      // all there is.
      if (Kind == TPackage::Texts)
        showError(QStringLiteral("Ошибка расшифровки полученного с сервера пакета данных"));
      return rError;
    }
    TJSON record;
    if (Json::ParseObject(plain, record) != Json::ParseResult::Ok) {
      fail(QStringLiteral("Ошибка разбора пакета: "), i);
      if (Kind == TPackage::Texts)
        showError(QStringLiteral("Ошибка распаковки полученного с сервера пакета данных"));
      return rError;
    }
    QVariantList values;
    VString line;
    // Starts as a failure so that a kind without a case below cannot pass as a finished row.
    TOperationResult r = rError;
    switch (Kind) {
    case TPackage::Objects:
      r = recordRow(*this, record, &PLocDB::Zarn_Obj_ParseWeb, &PLocDB::Zarn_Obj_Prepear, values,
                    line);
      break;
    case TPackage::Norms:
      r = recordRow(*this, record, &PLocDB::Zarn_norms_ParseWeb, &PLocDB::Zarn_norms_Prepear,
                    values, line);
      break;
    case TPackage::Texts:
      r = recordRow(*this, record, &PLocDB::Zarn_Texts_ParseWeb, &PLocDB::Zarn_Texts_Prepear,
                    values, line);
      break;
    }
    if (r != rOk || line.IsEmpty())
      return fail(QStringLiteral("Запись не сформирована: "), i);
    QString text = line.VALUE;
    // Rows are separated by commas with none after the last: of three elements, those with i = 0
    // and i = 1 get one and i = 2 does not.
    if (count > 1 && i < count - 1)
      text += QStringLiteral(", ");
    SQL.Lines << text;
    // Appends the row's values one after another to the common list. Lines and values grow in the
    // same step, so the marks of the whole statement match the values by position.
    SQL.Values << values;
  }
  return rOk;
}

// The common path of the three public GetWeb methods: request the page, build the batch, run it.
// Kind selects the server action and the wording of the messages, and is passed on to Build_Page
// for the table and its fields.
TOperationResult PLocDB::getWeb(TPackage Kind, int RecNo, int RecCount) {
  QString routine, action;
  switch (Kind) {
  case TPackage::Objects:
    routine = QStringLiteral("Zarn_obj_GetWeb");
    action = QStringLiteral("get_zarn_obj_data");
    break;
  case TPackage::Norms:
    routine = QStringLiteral("Zarn_norms_GetWeb");
    action = QStringLiteral("get_zarn_norms_data");
    break;
  case TPackage::Texts:
    routine = QStringLiteral("Zarn_Texts_GetWeb");
    action = QStringLiteral("get_zarn_texts_data");
    break;
  }
  TJSON answer;
  // Get_Package can return several kinds of failure; all become rError here, so the callers of the
  // GetWeb methods cannot tell a refused request from a wrong answer.
  if (Get_Package(action, RecNo, RecCount, answer) != rOk) {
    if (Kind == TPackage::Texts) {
      const QString text = QStringLiteral("Ошибка выпонения запроса: ") + action;
      logt(text);
      showError(text);
    } else {
      logt(routine + QStringLiteral(": Ошибка выпонения запроса"));
      showError(QStringLiteral("Ошибка получения информации с сервера об объектах проектирования"));
    }
    return rError;
  }
  // Catches what can still be thrown outside the frames of the single records, so a GetWeb method
  // reports by its result.
  try {
    TSqlBatch SQL;
    if (Build_Page(Kind, answer, SQL) != rOk)
      return rError;
    if (SQL.IsEmpty())
      return rOk;
    return Exec_Batch(SQL);
  } catch (const std::exception &e) {
    const QString text = routine + QStringLiteral(": Ошибка обработки полученных данных");
    logt(text + QLatin1Char(' ') + exceptionLine(e));
    showError(text);
    return rError;
  }
}

TOperationResult PLocDB::Zarn_obj_GetWeb(int RecNo, int RecCount) {
  return getWeb(TPackage::Objects, RecNo, RecCount);
}
TOperationResult PLocDB::Zarn_norms_GetWeb(int RecNo, int RecCount) {
  return getWeb(TPackage::Norms, RecNo, RecCount);
}
TOperationResult PLocDB::Zarn_Texts_GetWeb(int RecNo, int RecCount) {
  return getWeb(TPackage::Texts, RecNo, RecCount);
}

// ================================ reading side ================================

void PLocDB::reportUndeciphered(const QString &table) {
  // Writes one line with the number for the whole load instead of one line per row, and nothing
  // when every row deciphered. The counter is zeroed so that the next table does not inherit it.
  if (FUndeciphered > 0)
    logt(QStringLiteral("Таблица ") + table + QStringLiteral(": не расшифровано записей: ") +
         QString::number(FUndeciphered));
  FUndeciphered = 0;
}

namespace {
// Runs a SELECT with its bound values; false (and the driver's text) on failure.
bool selectRows(QSqlQuery &Q, const QString &text, const QVariantList &values, QString *error) {
  // Has to be set before the query runs. The rows are visited once with next(), so Qt need not
  // keep those already passed; moving backwards in the result is not possible afterwards.
  Q.setForwardOnly(true);
  if (!Q.prepare(text)) {
    *error = Q.lastError().text();
    return false;
  }
  // Binding is by position: the first value belongs to the first "?" in the text, so the callers'
  // lists must follow the order of the marks.
  for (int i = 0; i < values.size(); ++i)
    Q.bindValue(i, values.at(i));
  if (!Q.exec()) {
    *error = Q.lastError().text();
    return false;
  }
  return true;
}

// The row's text as a JSON object; false (nothing read) when it does not decipher or parse.
bool rowPairs(const QSqlQuery &Q, const QString &keyIdent, int rowId, TJSON &out) {
  // Text that does not decipher and text that deciphers to something other than a JSON object give
  // the same false, and readRow counts both as undeciphered.
  QString plain;
  const QString text = TSqlRowRead(Q).Value(QStringLiteral("TEXT")).toString();
  if (RowDecryptRC(text, keyIdent, rowId, plain, false) != rOk)
    return false;
  return Json::ParseObject(plain, out) == Json::ParseResult::Ok;
}

// The frame the row readers share: the entity cleared, its key columns read, then the pairs of
// its text when that deciphers (a row whose text does not keeps its key columns and is counted).
// A row that cannot be read leaves the entity cleared and logs the table and the row's key.
template <typename E, typename Columns, typename Pairs>
TOperationResult readRow(const QSqlQuery &Q, E &Ent, const TRowPlace &place,
                         const QString &keyIdent, int &undeciphered, Columns &&columns,
                         Pairs &&pairs) {
  Ent.Clear();
  try {
    // The columns must be read first: place.key points at the entity field they fill, and the
    // deciphering below needs that number.
    columns(TSqlRowRead(Q));
    TJSON J;
    if (rowPairs(Q, keyIdent, place.key->VALUE, J))
      pairs(J);
    else
      ++undeciphered;
    // Also reached when the text did not decipher, so a single such row does not stop a load. The
    // caller sees it only through the counter and the unset fields.
    Ent.OpResult = rOk;
    return rOk;
  } catch (const std::exception &e) {
    // Taken before Clear, because the place points at the key inside the entity and the log line
    // would otherwise lose the row's number.
    const QString where = place.text();
    Ent.Clear();
    Ent.OpResult = rError;
    logt(QStringLiteral("Ошибка разбора записи в таблице ") + where + exceptionLine(e));
    saveLog();
    return rError;
  }
}

// The frame the loads of a table's rows share: the rows the SELECT gives, each read and appended
// to T; any failure empties T and logs it, with a box where asked (else the log is saved).
template <typename E>
TOperationResult loadRows(PLocDB &store, const QString &text, const QVariantList &values,
                          TMemTable &T, const QString &failure, bool showIt,
                          TOperationResult (PLocDB::*parse)(const QSqlQuery &, E &),
                          TOperationResult (PLocDB::*append)(TMemTable &, const E &)) {
  // The statement's failures are turned into ELoadError, so a bad query, an unreadable row and a
  // refused append all end in the one catch below.
  try {
    QSqlQuery Q(store.Connection);
    QString error;
    if (!selectRows(Q, text, values, &error))
      throw ELoadError(error.toStdString());
    // Holds the table's controls disabled until the try block is left, by success or by exception,
    // so they need not follow each appended row.
    TControlsDisabled quiet(T);
    T.EmptyTable();
    // One entity serves all rows; this works because readRow clears it at the start of each.
    E U;
    while (Q.next()) {
      // The append is tried only for a row that was read. Either failure ends the load.
      if ((store.*parse)(Q, U) != rOk || (store.*append)(T, U) != rOk)
        throw ELoadError("запись не прочитана");
    }
    T.First();
    return rOk;
  } catch (const std::exception &e) {
    // Rows appended before the failure are removed too, so after rError the table is empty and
    // cannot be taken for a complete list.
    T.EmptyTable();
    logt(failure + QLatin1Char(' ') + exceptionLine(e));
    if (showIt)
      showError(failure);
    else
      saveLog();
    return rError;
  }
}
} // namespace

// The column ID is the object's ID_Obj, while the ID inside the text is O.ID; this mirrors
// Zarn_Obj_Prepear. The type is read from its column first, so a row whose text does not decipher
// still has it.
TOperationResult PLocDB::Zarn_Obj_Parse(const QSqlQuery &Q, IZarn_Obj &O) {
  return readRow(
      Q, O, {QStringLiteral("Zarn_Obj"), QStringLiteral("ID_OBJ"), &O.ID_Obj}, keyIdent(),
      FUndeciphered,
      [&](const TSqlRowRead &R) {
        FieldToVInteger(R, QStringLiteral("ID"), O.ID_Obj);
        FieldToVDate(R, QStringLiteral("DATE_B"), O.Struct.Date_B);
        FieldToVDate(R, QStringLiteral("DATE_E"), O.Struct.Date_E);
        FieldToVInteger(R, QStringLiteral("SRT"), O.Struct.SRT);
        FieldToVInteger(R, QStringLiteral("TYP"), O.Typ);
      },
      [&](const TJSON &J) {
        JsonToVInteger(J, QStringLiteral("ID"), O.ID);
        JsonToVInteger(J, QStringLiteral("PARENT_ID"), O.Parent_ID);
        JsonToVInteger(J, QStringLiteral("TYPE"), O.Typ);
        JsonToVInteger(J, QStringLiteral("SB"), O.Struct.SB);
        JsonToVInteger(J, QStringLiteral("CHAPT"), O.Struct.Chapt);
        JsonToVInteger(J, QStringLiteral("PART"), O.Struct.Part);
        JsonToVInteger(J, QStringLiteral("TAB"), O.Struct.Tab);
        JsonToVInteger(J, QStringLiteral("OBJECT"), O.Struct.Obj);
        JsonToVDouble(J, QStringLiteral("Max_K"), O.Max_K);
        JsonToVString(J, QStringLiteral("NAME"), O.Name);
        JsonToVString(J, QStringLiteral("S_NAME"), O.S_Name);
        JsonToVInteger(J, QStringLiteral("NAT_INDIC_ID"), O.Nat_Indic_ID);
        JsonToVInteger(J, QStringLiteral("MEASURE_ID"), O.Measure_ID);
        JsonToVString(J, QStringLiteral("INF"), O.Inf);
        JsonToVInteger(J, QStringLiteral("DOC_ID"), O.Doc_ID);
        JsonToVInteger(J, QStringLiteral("REC_VER"), O.Rec_Ver);
        JsonToVInteger(J, QStringLiteral("STATE"), O.State);
      });
}

TOperationResult PLocDB::Zarn_norms_Parse(const QSqlQuery &Q, IZarn_Norms &N) {
  // Clear leaves NORM_IDENT; a stored row must not keep the one of the row before.
  N.NORM_IDENT.Clear();
  // The key for deciphering is ID_NORM, not ID, as when the row was enciphered in
  // Zarn_norms_Prepear.
  return readRow(
      Q, N, {QStringLiteral("Zarn_Norms"), QStringLiteral("ID_NORM"), &N.ID_NORM}, keyIdent(),
      FUndeciphered,
      [&](const TSqlRowRead &R) {
        FieldToVInteger(R, QStringLiteral("ID"), N.ID);
        FieldToVInteger(R, QStringLiteral("ID_NORM"), N.ID_NORM);
        FieldToVInteger(R, QStringLiteral("OBJECT_ID"), N.OBJECT_ID);
        FieldToVInteger(R, QStringLiteral("SRT"), N.SRT);
        FieldToVDate(R, QStringLiteral("DATE_B"), N.DATE_B);
        FieldToVDate(R, QStringLiteral("DATE_E"), N.DATE_E);
      },
      [&](const TJSON &J) {
        JsonToVString(J, QStringLiteral("NORM_IDENT"), N.NORM_IDENT);
        JsonToVDouble(J, QStringLiteral("NAT_INDIC_VAL"), N.NAT_INDIC_VAL);
        JsonToVDouble(J, QStringLiteral("IND_DIFFIC"), N.IND_DIFFIC);
        JsonToVDouble(J, QStringLiteral("NZT"), N.NZT);
        JsonToVInteger(J, QStringLiteral("DOC_ID"), N.DOC_ID);
        JsonToVInteger(J, QStringLiteral("REC_VER"), N.REC_VER);
      });
}

// The place in the document, from SB to TAB, comes from columns and so survives a text that does
// not decipher; P, PP, PPP and the content do not.
TOperationResult PLocDB::Zarn_Texts_Parse(const QSqlQuery &Q, IZarn_Texts &T) {
  return readRow(
      Q, T, {QStringLiteral("Zarn_Texts"), QStringLiteral("ID"), &T.Struct.ID}, keyIdent(),
      FUndeciphered,
      [&](const TSqlRowRead &R) {
        FieldToVInteger(R, QStringLiteral("ID"), T.Struct.ID);
        FieldToVInteger(R, QStringLiteral("SB"), T.Struct.SB);
        FieldToVInteger(R, QStringLiteral("CHAPT"), T.Struct.Chapt);
        FieldToVInteger(R, QStringLiteral("PART"), T.Struct.Part);
        FieldToVInteger(R, QStringLiteral("TAB"), T.Struct.Tab);
        FieldToVInteger(R, QStringLiteral("SRT"), T.Struct.SRT);
        FieldToVDate(R, QStringLiteral("DATE_B"), T.Struct.Date_B);
        FieldToVDate(R, QStringLiteral("DATE_E"), T.Struct.Date_E);
      },
      [&](const TJSON &J) {
        JsonToVInteger(J, QStringLiteral("P"), T.Struct.p);
        JsonToVInteger(J, QStringLiteral("PP"), T.Struct.pp);
        JsonToVInteger(J, QStringLiteral("PPP"), T.Struct.ppp);
        JsonToVString(J, QStringLiteral("CONTENT"), T.Content);
        JsonToVInteger(J, QStringLiteral("DOC_ID"), T.Doc_ID);
        JsonToVInteger(J, QStringLiteral("REC_VER"), T.Struct.Rec_Ver);
      });
}

namespace {
// Units of measure and natural indicators share their fields and their row form.
template <typename E>
TOperationResult parseUnit(const QSqlQuery &Q, E &U, const QString &keyIdent, int &undeciphered,
                           const QString &table) {
  // The counter comes by reference, so rows that fail here are added to the store's own
  // FUndeciphered although this is a free function.
  return readRow(
      Q, U, {table, QStringLiteral("ID"), &U.ID}, keyIdent, undeciphered,
      [&](const TSqlRowRead &R) {
        FieldToVInteger(R, QStringLiteral("ID"), U.ID);
        FieldToVInteger(R, QStringLiteral("SRT"), U.SRT);
      },
      [&](const TJSON &J) {
        JsonToVString(J, QStringLiteral("NAME"), U.Name);
        JsonToVString(J, QStringLiteral("S_NAME"), U.S_Name);
        JsonToVInteger(J, QStringLiteral("REC_VER"), U.REC_VER);
      });
}

template <typename E> TOperationResult setUnit(TMemTable &T, const E &U, const QString &table) {
  // {table} makes a place without a key, so a failure is logged with the table's name only.
  return writeRow(T, {table}, false, [&] {
    setCell(T, "ID", U.ID.VGetVar());
    setCell(T, "SRT", U.SRT.VGetVar());
    setCell(T, "NAME", U.Name.VGetVar());
    setCell(T, "S_NAME", U.S_Name.VGetVar());
    setCell(T, "REC_VER", U.REC_VER.VGetVar());
  });
}
template <typename E> TOperationResult getUnit(TMemTable &T, E &U) {
  // Unlike readCells, this reports by the return value alone and leaves the entity's OpResult as
  // it was.
  try {
    U.ID = cellInt(T, "ID");
    U.SRT = cellInt(T, "SRT");
    U.Name = cellStr(T, "NAME");
    U.S_Name = cellStr(T, "S_NAME");
    U.REC_VER = cellInt(T, "REC_VER");
    return rOk;
  } catch (const std::exception &) {
    return rError;
  }
}
} // namespace

TOperationResult PLocDB::Measure_Parse(const QSqlQuery &Q, IMeasure &aMeasure) {
  return parseUnit(Q, aMeasure, keyIdent(), FUndeciphered, QStringLiteral("Measure"));
}
TOperationResult PLocDB::NatIndic_Parse(const QSqlQuery &Q, INatIndic &aNatIndic) {
  return parseUnit(Q, aNatIndic, keyIdent(), FUndeciphered, QStringLiteral("Ni"));
}

// ---- memory-table accessors ----

TOperationResult PLocDB::Zarn_Obj_Append(TMemTable &T, const IZarn_Obj &E) {
  // Begins the new row that Zarn_Obj_Set then fills and posts. If the filling fails, the Cancel in
  // editRow gives up this pending row. The other Append methods work the same way.
  T.Append();
  return Zarn_Obj_Set(T, E);
}

// The cell ID receives ID_Obj. O.ID, the dates and Act_Date have no cell here, so they are lost on
// the way through the memory table.
TOperationResult PLocDB::Zarn_Obj_Set(TMemTable &T, const IZarn_Obj &E) {
  return writeRow(T, {QStringLiteral("Zarn_Obj"), QStringLiteral("ID_OBJ"), &E.ID_Obj}, true, [&] {
    setCell(T, "ID", E.ID_Obj.VGetVar());
    setCell(T, "PARENT_ID", E.Parent_ID.VGetVar());
    setCell(T, "TYPE", E.Typ.VGetVar());
    setCell(T, "SRT", E.Struct.SRT.VGetVar());
    setCell(T, "SB", E.Struct.SB.VGetVar());
    setCell(T, "CHAPT", E.Struct.Chapt.VGetVar());
    setCell(T, "PART", E.Struct.Part.VGetVar());
    setCell(T, "TAB", E.Struct.Tab.VGetVar());
    setCell(T, "OBJECT", E.Struct.Obj.VGetVar());
    setCell(T, "MAX_K", E.Max_K.VGetVar());
    setCell(T, "NAME", E.Name.VGetVar());
    setCell(T, "S_NAME", E.S_Name.VGetVar());
    setCell(T, "NAT_INDIC_ID", E.Nat_Indic_ID.VGetVar());
    setCell(T, "MEASURE_ID", E.Measure_ID.VGetVar());
    setCell(T, "INF", E.Inf.VGetVar());
    setCell(T, "DOC_ID", E.Doc_ID.VGetVar());
    setCell(T, "REC_VER", E.Rec_Ver.VGetVar());
    setCell(T, "STATE", E.State.VGetVar());
  });
}

// The entity is not cleared first: fields without a cell, such as ID, the dates and Act_Date, keep
// what the caller had in them. Zarn_Table_Load therefore sets Act_Date after this call.
TOperationResult PLocDB::Zarn_Obj_Get(TMemTable &T, IZarn_Obj &E) {
  return readCells(E, [&] {
    E.ID_Obj = cellInt(T, "ID");
    E.Parent_ID = cellInt(T, "PARENT_ID");
    E.Typ = cellInt(T, "TYPE");
    E.Struct.SRT = cellInt(T, "SRT");
    E.Struct.SB = cellInt(T, "SB");
    E.Struct.Chapt = cellInt(T, "CHAPT");
    E.Struct.Part = cellInt(T, "PART");
    E.Struct.Tab = cellInt(T, "TAB");
    E.Struct.Obj = cellInt(T, "OBJECT");
    E.Max_K = cellDouble(T, "MAX_K");
    E.Name = cellStr(T, "NAME");
    E.S_Name = cellStr(T, "S_NAME");
    E.Nat_Indic_ID = cellInt(T, "NAT_INDIC_ID");
    E.Measure_ID = cellInt(T, "MEASURE_ID");
    E.Inf = cellStr(T, "INF");
    E.Doc_ID = cellInt(T, "DOC_ID");
    E.Rec_Ver = cellInt(T, "REC_VER");
    E.State = cellInt(T, "STATE");
  });
}

TOperationResult PLocDB::Zarn_norms_Append(TMemTable &T, const IZarn_Norms &E) {
  T.Append();
  return Zarn_norms_Set(T, E);
}

// Dates go in through dateField as serials, the form cellDate reads back in Zarn_norms_Get;
// dateValue, with its text form, is for SQL only.
TOperationResult PLocDB::Zarn_norms_Set(TMemTable &T, const IZarn_Norms &E) {
  return writeRow(T, {QStringLiteral("Zarn_Norms"), QStringLiteral("ID_NORM"), &E.ID_NORM}, true,
                  [&] {
                    setCell(T, "ID", E.ID.VGetVar());
                    setCell(T, "ID_NORM", E.ID_NORM.VGetVar());
                    setCell(T, "OBJECT_ID", E.OBJECT_ID.VGetVar());
                    setCell(T, "NORM_IDENT", E.NORM_IDENT.VGetVar());
                    setCell(T, "NAT_INDIC_VAL", E.NAT_INDIC_VAL.VGetVar());
                    setCell(T, "IND_DIFFIC", E.IND_DIFFIC.VGetVar());
                    setCell(T, "NZT", E.NZT.VGetVar());
                    setCell(T, "DOC_ID", E.DOC_ID.VGetVar());
                    setCell(T, "REC_VER", E.REC_VER.VGetVar());
                    setCell(T, "DATE_B", dateField(E.DATE_B));
                    setCell(T, "DATE_E", dateField(E.DATE_E));
                    setCell(T, "SRT", E.SRT.VGetVar());
                  });
}

TOperationResult PLocDB::Zarn_norms_Get(TMemTable &T, IZarn_Norms &E) {
  return readCells(E, [&] {
    E.ID = cellInt(T, "ID");
    E.ID_NORM = cellInt(T, "ID_NORM");
    E.OBJECT_ID = cellInt(T, "OBJECT_ID");
    E.NORM_IDENT = cellStr(T, "NORM_IDENT");
    E.NAT_INDIC_VAL = cellDouble(T, "NAT_INDIC_VAL");
    E.IND_DIFFIC = cellDouble(T, "IND_DIFFIC");
    E.NZT = cellDouble(T, "NZT");
    E.DOC_ID = cellInt(T, "DOC_ID");
    E.REC_VER = cellInt(T, "REC_VER");
    E.DATE_B = cellDate(T, "DATE_B");
    E.DATE_E = cellDate(T, "DATE_E");
    E.SRT = cellInt(T, "SRT");
  });
}

TOperationResult PLocDB::Zarn_Texts_Append(TMemTable &T, const IZarn_Texts &E) {
  T.Append();
  return Zarn_Texts_Set(T, E);
}

TOperationResult PLocDB::Zarn_Texts_Set(TMemTable &T, const IZarn_Texts &E) {
  return writeRow(T, {QStringLiteral("Zarn_Texts"), QStringLiteral("ID"), &E.Struct.ID}, true, [&] {
    setCell(T, "ID", E.Struct.ID.VGetVar());
    setCell(T, "SB", E.Struct.SB.VGetVar());
    setCell(T, "CHAPT", E.Struct.Chapt.VGetVar());
    setCell(T, "PART", E.Struct.Part.VGetVar());
    setCell(T, "TAB", E.Struct.Tab.VGetVar());
    setCell(T, "SRT", E.Struct.SRT.VGetVar());
    setCell(T, "P", E.Struct.p.VGetVar());
    setCell(T, "PP", E.Struct.pp.VGetVar());
    setCell(T, "PPP", E.Struct.ppp.VGetVar());
    setCell(T, "CONTENT", E.Content.VGetVar());
    setCell(T, "DOC_ID", E.Doc_ID.VGetVar());
    setCell(T, "REC_VER", E.Struct.Rec_Ver.VGetVar());
    setCell(T, "DATE_B", dateField(E.Struct.Date_B));
    setCell(T, "DATE_E", dateField(E.Struct.Date_E));
  });
}

// Reads back the cells written by Zarn_Texts_Set. A field added to one of the two must be added to
// the other, or it is dropped without any message.
TOperationResult PLocDB::Zarn_Texts_Get(TMemTable &T, IZarn_Texts &E) {
  return readCells(E, [&] {
    E.Struct.ID = cellInt(T, "ID");
    E.Struct.SB = cellInt(T, "SB");
    E.Struct.Chapt = cellInt(T, "CHAPT");
    E.Struct.Part = cellInt(T, "PART");
    E.Struct.Tab = cellInt(T, "TAB");
    E.Struct.SRT = cellInt(T, "SRT");
    E.Struct.p = cellInt(T, "P");
    E.Struct.pp = cellInt(T, "PP");
    E.Struct.ppp = cellInt(T, "PPP");
    E.Content = cellStr(T, "CONTENT");
    E.Doc_ID = cellInt(T, "DOC_ID");
    E.Struct.Rec_Ver = cellInt(T, "REC_VER");
    E.Struct.Date_B = cellDate(T, "DATE_B");
    E.Struct.Date_E = cellDate(T, "DATE_E");
  });
}

TOperationResult PLocDB::Measure_Append(TMemTable &T, const IMeasure &E) {
  T.Append();
  return Measure_Set(T, E);
}
TOperationResult PLocDB::Measure_Set(TMemTable &T, const IMeasure &E) {
  return setUnit(T, E, QStringLiteral("Measure"));
}
TOperationResult PLocDB::Measure_Get(TMemTable &T, IMeasure &E) {
  return getUnit(T, E);
}
TOperationResult PLocDB::NatIndic_Append(TMemTable &T, const INatIndic &E) {
  T.Append();
  return NatIndic_Set(T, E);
}
TOperationResult PLocDB::NatIndic_Set(TMemTable &T, const INatIndic &E) {
  return setUnit(T, E, QStringLiteral("Ni"));
}
TOperationResult PLocDB::NatIndic_Get(TMemTable &T, INatIndic &E) {
  return getUnit(T, E);
}

TOperationResult PLocDB::NZT_Norms_Append(TMemTable &aNZT_Norms, const IZarn_Obj &aZarn_Object,
                                          const IZarn_Norms &aZarn_Norms, bool even) {
  aNZT_Norms.Append();
  return NZT_Norms_Set(aNZT_Norms, aZarn_Object, aZarn_Norms, even);
}

// Joins one object and one of its norms into a display row: place, name and OBJ_ID come from the
// object, ID, identifier and figures from the norm. The ids of the unit and the indicator are
// replaced by their names.
TOperationResult PLocDB::NZT_Norms_Set(TMemTable &aNZT_Norms, const IZarn_Obj &O,
                                       const IZarn_Norms &N, bool even) {
  // The name of the unit or indicator row with this id; "?" when there is none.
  auto nameOf = [](TMemTable *units, const VInteger &id) {
    // A missing table is accepted as well as an unset id, so the row can be written before
    // InitConstTables has run; the name is then shown as "?".
    if (!units || !id.ASSIGN)
      return QStringLiteral("?");
    // A linear use of the table by its ID column that does not move its current row through First
    // or Next. A negative result means there is no such id.
    const int row = units->FindRow({QStringLiteral("ID")}, {id.VALUE});
    if (row < 0)
      return QStringLiteral("?");
    return units->CellValue(row, units->FindFieldIndex(QStringLiteral("NAME"))).toString();
  };
  TMemTable &T = aNZT_Norms;
  return writeRow(T, {QStringLiteral("NZT_Norms")}, false, [&] {
    setCell(T, "NAME", O.Name.VGetVar());
    setCell(T, "SB", O.Struct.SB.VGetVar());
    setCell(T, "CHAPT", O.Struct.Chapt.VGetVar());
    setCell(T, "PART", O.Struct.Part.VGetVar());
    setCell(T, "TAB", O.Struct.Tab.VGetVar());
    setCell(T, "OBJ", O.Struct.Obj.VGetVar());
    setCell(T, "OBJ_ID", O.ID_Obj.VGetVar());
    // The same for all norms of one object, as Zarn_Table_Load calls it, so the rows can be told
    // apart by object.
    setCell(T, "Even", even);
    setCell(T, "NAT_IND", nameOf(NatIndic.get(), O.Nat_Indic_ID));
    setCell(T, "NAT_MES", nameOf(Measure.get(), O.Measure_ID));
    setCell(T, "ID", N.ID.VGetVar());
    setCell(T, "IDENT", N.NORM_IDENT.VGetVar());
    setCell(T, "NAT_IND_VAL", N.NAT_INDIC_VAL.VGetVar());
    setCell(T, "DIFF", N.IND_DIFFIC.VGetVar());
    setCell(T, "NZT", N.NZT.VGetVar());
  });
}
// ---- loads ----

TOperationResult PLocDB::Zarn_Obj_Load(TMemTable &aM_OBJ, int SmetaType, TDate ACalcDate) {
  // An empty entry sets this load apart from the entries before it.
  logAdd(QString());
  logt(QStringLiteral(" Загрузка объектов на дату: ") + DateToDMY(ACalcDate));
  FUndeciphered = 0;
  try {
    QSqlQuery Q(Connection);
    QString error;
    // Only the date can be tested in SQL. SB and STATE lie inside the enciphered text, so the
    // choice by them has to wait until the row has been deciphered below.
    if (!selectRows(Q, QStringLiteral("SELECT * FROM zarn_obj WHERE ? BETWEEN DATE_B AND DATE_E"),
                    {DateToYMD(ACalcDate)}, &error))
      throw ELoadError(error.toStdString());
    TControlsDisabled quiet(aM_OBJ);
    aM_OBJ.EmptyTable();
    IZarn_Obj O;
    while (Q.next()) {
      if (Zarn_Obj_Parse(Q, O) != rOk)
        return rError;
      O.Struct.Act_Date.VSet(ACalcDate);
      const int sb = O.Struct.SB.VALUE;
      bool take = false;
      // SB 18 is taken for types 0 and 2, SB 10 for types 0 and 3, and another SB such as 5 for
      // types 0 and 1. A SmetaType outside 0 to 3 takes nothing.
      switch (SmetaType) {
      case 0:
        take = true;
        break;
      case 1:
        take = sb != 10 && sb != 18;
        break;
      case 2:
        take = sb == 18;
        break;
      case 3:
        take = sb == 10;
        break;
      default:
        break;
      }
      const int typ = O.Typ.VALUE;
      // Comes after the switch so that it overrules every type, including 0, which otherwise takes
      // everything.
      if (O.State.VALUE == 9 || typ == 20099 || typ == 20101 || typ == 20301)
        take = false;
      if (take && Zarn_Obj_Append(aM_OBJ, O) != rOk)
        return rError;
    }
    aM_OBJ.First();
    reportUndeciphered(QStringLiteral("zarn_obj"));
    return rOk;
  } catch (const std::exception &e) {
    aM_OBJ.EmptyTable();
    logt(QStringLiteral("Ошибка загрузки списка объектов проектирования ") + exceptionLine(e));
    saveLog();
    return rError;
  }
}

TOperationResult PLocDB::Zarn_Obj_LoadStr(TMemTable &aM_OBJ, TDate ACalcDate,
                                          TKnowlBase_Type DocType) {
  logt(QStringLiteral("Zarn_Obj_LoadStr:: Run"));
  FUndeciphered = 0;
  // Bounds of TYP for the kind of document; BETWEEN includes both ends, so the ranges do not
  // overlap. For example, 30999 still belongs to nb_Docs and 31000 already to nb_Comments. Any
  // other DocType keeps the first pair.
  int lo = 19999, hi = 29999;
  if (DocType == nb_Docs) {
    lo = 30000;
    hi = 30999;
  } else if (DocType == nb_Comments) {
    lo = 31000;
    hi = 32999;
  }
  try {
    QSqlQuery Q(Connection);
    QString error;
    // The type can be filtered in SQL here because TYP is a column. The values follow the marks:
    // the date, then the lower and the upper bound.
    if (!selectRows(Q,
                    QStringLiteral("SELECT * FROM zarn_obj WHERE (? BETWEEN DATE_B AND DATE_E) AND "
                                   "(TYP BETWEEN ? AND ?) ORDER BY SRT"),
                    {DateToYMD(ACalcDate), lo, hi}, &error))
      throw ELoadError(error.toStdString());
    TControlsDisabled quiet(aM_OBJ);
    aM_OBJ.EmptyTable();
    IZarn_Obj O;
    while (Q.next()) {
      if (Zarn_Obj_Parse(Q, O) != rOk)
        return rError;
      O.Struct.Act_Date.VSet(ACalcDate);
      // STATE is part of the enciphered text, so rows with state 9 can be left out only after
      // parsing.
      if (O.State.VALUE != 9 && Zarn_Obj_Append(aM_OBJ, O) != rOk)
        return rError;
    }
    aM_OBJ.First();
    reportUndeciphered(QStringLiteral("zarn_obj"));
    logt(QStringLiteral("Zarn_Obj_LoadStr:: End"));
    return rOk;
  } catch (const std::exception &e) {
    logt(QStringLiteral("Ошибка загрузки структуры документов ") + exceptionLine(e));
    saveLog();
    return rError;
  }
}

// Uses the object's key and its Act_Date, so the caller must set that date beforehand; an object
// read from a memory table does not bring it along.
TOperationResult PLocDB::Zarn_norms_Load(TMemTable &mNORMS_OBJ, const IZarn_Obj &aZarn_Obj) {
  FUndeciphered = 0;
  const TOperationResult r =
      loadRows(*this,
               QStringLiteral("SELECT * FROM zarn_norms WHERE (OBJECT_ID = ?) AND "
                              "(? BETWEEN DATE_B AND DATE_E) ORDER BY SRT"),
               {aZarn_Obj.ID_Obj.VGetVar(), DateToYMD(aZarn_Obj.Act_Date().VALUE)}, mNORMS_OBJ,
               QStringLiteral("Ошибка загрузки списка норм затрат труда"), false,
               &PLocDB::Zarn_norms_Parse, &PLocDB::Zarn_norms_Append);
  if (r == rOk)
    reportUndeciphered(QStringLiteral("zarn_norms"));
  return r;
}

TOperationResult PLocDB::Zarn_Texts_Load(TMemTable &aM_Texts, const IZarn_Struct &S,
                                         TKnowlBase_Type DocType) {
  FUndeciphered = 0;
  const QString date = DateToYMD(S.Act_Date.VALUE);
  // Added to every variant below, so the paragraphs of a document come in the same order whichever
  // filter is used.
  const QString order = QStringLiteral(" ORDER BY CHAPT, PART, SRT");
  QString text;
  QVariantList values;
  // Each case narrows the one before it by position: SB alone, then SB and CHAPT, then PART as
  // well. nb_ZARN_All drops the date and so returns all stored periods of the texts. In each case
  // the values must stand in the order of the marks.
  switch (DocType) {
  case nb_ZARN:
    text = QStringLiteral("SELECT * FROM zarn_texts WHERE (? BETWEEN DATE_B AND DATE_E) AND "
                          "(SB = ?)");
    values = {date, S.SB.VGetVar()};
    break;
  case nb_ZARN_All:
    text = QStringLiteral("SELECT * FROM zarn_texts WHERE (SB = ?)");
    values = {S.SB.VGetVar()};
    break;
  case nb_Docs:
    text = QStringLiteral("SELECT * FROM zarn_texts WHERE (? BETWEEN DATE_B AND DATE_E) AND "
                          "(SB = ?) AND (CHAPT = ?)");
    values = {date, S.SB.VGetVar(), S.Chapt.VGetVar()};
    break;
  case nb_Comments:
    text = QStringLiteral("SELECT * FROM zarn_texts WHERE (? BETWEEN DATE_B AND DATE_E) AND "
                          "(SB = ?) AND (CHAPT = ?) AND (PART = ?)");
    values = {date, S.SB.VGetVar(), S.Chapt.VGetVar(), S.Part.VGetVar()};
    break;
  }
  // A failure is shown in a box here, unlike in the other loads that use loadRows, which only save
  // the log.
  const TOperationResult r = loadRows(*this, text + order, values, aM_Texts,
                                      QStringLiteral("Ошибка загрузки текста документа"), true,
                                      &PLocDB::Zarn_Texts_Parse, &PLocDB::Zarn_Texts_Append);
  if (r == rOk)
    reportUndeciphered(QStringLiteral("zarn_texts"));
  return r;
}

// There is no date condition: the rows are read whole, in the order of SRT. InitConstTables uses
// this to fill the store's own copy.
TOperationResult PLocDB::Measure_Load(TMemTable &mMeasure) {
  FUndeciphered = 0;
  const TOperationResult r =
      loadRows(*this, QStringLiteral("SELECT * FROM measure ORDER BY SRT"), {}, mMeasure,
               QStringLiteral("Ошибка загрузки справочника единиц измерения"), false,
               &PLocDB::Measure_Parse, &PLocDB::Measure_Append);
  reportUndeciphered(QStringLiteral("measure"));
  return r;
}

TOperationResult PLocDB::NatIndic_Load(TMemTable &mNatIndic) {
  FUndeciphered = 0;
  const TOperationResult r =
      loadRows(*this, QStringLiteral("SELECT * FROM ni ORDER BY SRT"), {}, mNatIndic,
               QStringLiteral("Ошибка загрузки справочника натуральных показателей"), false,
               &PLocDB::NatIndic_Parse, &PLocDB::NatIndic_Append);
  reportUndeciphered(QStringLiteral("ni"));
  return r;
}
TOperationResult PLocDB::Zarn_Table_Load(TMemTable &aM_OBJ, TMemTable &aNZT_Norms,
                                         const IZarn_Struct &aZarn_Table) {
  // The display names of units and indicators come from the store's own tables.
  if (!Measure || !NatIndic)
    InitConstTables();
  // A working table for the norms of one object at a time; Zarn_norms_Load empties it before each
  // filling.
  TMemTable norms;
  // The structure of the published global set is preferred; the store's own set serves when none
  // has been published. Only the structure is copied from it.
  norms.CopyStructure(::ET ? ::ET->mNORMS_OBJ : ET->mNORMS_OBJ);
  norms.Open();
  try {
    TControlsDisabled quietObjects(aM_OBJ);
    TControlsDisabled quietDisplay(aNZT_Norms);
    aNZT_Norms.EmptyTable();
    bool even = false;
    // The loop moves the current row of the caller's table, so its position is kept here and
    // restored after the pass.
    const TBookmark where = aM_OBJ.GetBookmark();
    for (int row = 0; row < aM_OBJ.RecordCount(); ++row) {
      aM_OBJ.SetRow(row);
      const VInteger sb = cellInt(aM_OBJ, "SB"), chapt = cellInt(aM_OBJ, "CHAPT"),
                     tab = cellInt(aM_OBJ, "TAB"), obj = cellInt(aM_OBJ, "OBJECT");
      // PART is not compared, so matching objects are taken whatever their part. Rows whose object
      // number is not above zero are passed over.
      if (!(sb == aZarn_Table.SB && chapt == aZarn_Table.Chapt && tab == aZarn_Table.Tab &&
            obj > 0))
        continue;
      // Flipped once per matching object and not per norm: the norms of the first object all get
      // true, those of the second all get false.
      even = !even;
      IZarn_Obj O;
      if (Zarn_Obj_Get(aM_OBJ, O) != rOk)
        throw ELoadError("объект не прочитан");
      // Needed before the next call, which selects the norms valid on this date; the object's
      // memory row has no such cell.
      O.Struct.Act_Date = aZarn_Table.Act_Date;
      if (Zarn_norms_Load(norms, O) != rOk)
        throw ELoadError("нормы не загружены");
      IZarn_Norms N;
      for (norms.First(); !norms.Eof(); norms.Next()) {
        // Reading and appending are chained, so a norm that was not read is not displayed. Either
        // failure leads to the catch, which empties the display table.
        if (Zarn_norms_Get(norms, N) != rOk || NZT_Norms_Append(aNZT_Norms, O, N, even) != rOk)
          throw ELoadError("строка не записана");
      }
    }
    aM_OBJ.GotoBookmark(where);
    aNZT_Norms.First();
    return rOk;
  } catch (const std::exception &e) {
    logt(QStringLiteral("Ошибка загрузки списка объектов с нормами из таблицы сборника ") +
         exceptionLine(e));
    saveLog();
    aNZT_Norms.EmptyTable();
    return rError;
  }
}

TOperationResult PLocDB::Zarn_Obj_UpdTyp() {
  if (App_Options)
    App_Options->WaitWin_Start(nullptr, QStringLiteral("Обновление таблицы zarn_obj"));
  FUndeciphered = 0;
  QSqlQuery Q(Connection);
  Q.setForwardOnly(true);
  if (Q.exec(QStringLiteral("SELECT * FROM zarn_obj"))) {
    IZarn_Obj O;
    while (Q.next())
      Zarn_Obj_Parse(Q, O);
  }
  reportUndeciphered(QStringLiteral("zarn_obj"));
  if (App_Options)
    App_Options->WaitWin_Stop();
  return rOk;
}

std::unique_ptr<ICorrection_Factors> PLocDB::Parse_Correction_Factors_Data(const QSqlQuery &) {
  return nullptr;
}
bool PLocDB::Correction_Factors_Load(TMemTable &, const IZarn_Obj &) {
  return false;
}
bool PLocDB::Correction_Factors_Rec_Set(TMemTable &, const ICorrection_Factors &) {
  return false;
}

void PublishNormsStore(PLocDB &Store, PApp_Options &Options) {
  // ET is the global pointer here, since this is a free function. The options receive the store
  // last, so whoever finds it through gLocDB also finds the table set published. Both pointers are
  // plain and own nothing: the store must live until WithdrawNormsStore has been called.
  ET = Store.ET.get();
  Store.ReloadDir10();
  Options.gLocDB = &Store;
}

void WithdrawNormsStore(PLocDB &Store, PApp_Options *Options) {
  // Each pointer is cleared only if it still refers to this store. If another store has been
  // published since, withdrawing the older one leaves the newer in place. Options may be null; the
  // global table set is still withdrawn then.
  if (Options && Options->gLocDB == &Store)
    Options->gLocDB = nullptr;
  if (ET == Store.ET.get())
    ET = nullptr;
}
