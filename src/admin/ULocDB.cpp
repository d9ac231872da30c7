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

QString exceptionLine(const std::exception &e) {
  QString name = QStringLiteral("Exception");
  if (dynamic_cast<const EDataSetError *>(&e))
    name = QStringLiteral("EDataSetError");
  else if (dynamic_cast<const EPackageError *>(&e))
    name = QStringLiteral("EPackageError");
  else if (dynamic_cast<const ELoadError *>(&e))
    name = QStringLiteral("ELoadError");
  return name + QStringLiteral(" :: ") + QString::fromUtf8(e.what());
}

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
void showError(const QString &text) {
  Prompts::Ask(Prompts::MessageRequest(mError, {bOk}, text, Prompts::ErrorHeader.toString()));
}

// ---- value forms of the stored rows ----

QString intText(const VInteger &v) {
  return v.ASSIGN ? QString::number(v.VALUE) : QString();
}
QString strText(const VString &v) {
  return v.ASSIGN ? v.VALUE : QString();
}
QString fixedText(const VDouble &v, int digits) {
  return v.ASSIGN ? FloatToFixed(digits, v.VALUE) : QString();
}
QString generalText(const VDouble &v) {
  return v.ASSIGN ? TextFormat::generalText(v.VALUE) : QString();
}
// Dates are bound as "yyyy-mm-dd" text.
QVariant dateValue(const VDate &d) {
  return d.ASSIGN ? QVariant(DateToYMD(d.VALUE)) : QVariant();
}
// A date column of a memory table takes the serial.
QVariant dateField(const VDate &d) {
  return d.ASSIGN ? QVariant(d.VALUE) : QVariant();
}

// The line of one row: as many bound places as values.
QString rowLine(int count) {
  QStringList marks;
  for (int i = 0; i < count; ++i)
    marks << QStringLiteral("?");
  return QLatin1Char('(') + marks.join(QStringLiteral(", ")) + QLatin1Char(')');
}

// Pairs in the order given, every value a JSON string.
QString pairsText(std::initializer_list<std::pair<const char *, QString>> pairs) {
  TJSON obj = TJSON::object();
  for (const auto &[key, value] : pairs)
    Json::SetPair(obj, QString::fromLatin1(key), value);
  return Json::Dump(obj);
}

// ---- memory-table cells: null stays unset ----

VInteger cellInt(TMemTable &T, const char *name) {
  VInteger v;
  const TField f = T.FieldByName(QString::fromLatin1(name));
  if (!f.IsNull())
    v.VSet(f.AsInteger());
  return v;
}
VDouble cellDouble(TMemTable &T, const char *name) {
  VDouble v;
  const TField f = T.FieldByName(QString::fromLatin1(name));
  if (!f.IsNull())
    v.VSet(f.AsFloat());
  return v;
}
VString cellStr(TMemTable &T, const char *name) {
  VString v;
  const TField f = T.FieldByName(QString::fromLatin1(name));
  if (!f.IsNull())
    v.VSet(f.AsString());
  return v;
}
VDate cellDate(TMemTable &T, const char *name) {
  VDate v;
  const TField f = T.FieldByName(QString::fromLatin1(name));
  if (!f.IsNull())
    v.VSet(f.AsDateTime());
  return v;
}
void setCell(TMemTable &T, const char *name, const QVariant &value) {
  T.FieldByName(QString::fromLatin1(name)).SetValue(value);
}

// Posts the pending row, or gives it up when writing it failed.
template <typename F> void editRow(TMemTable &T, F &&write) {
  T.Edit();
  try {
    write();
    T.Post();
  } catch (...) {
    T.Cancel();
    throw;
  }
}

const char *tableOf(PLocDB::TPackage Kind) {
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

} // namespace

PLocDB::PLocDB(const QSqlDatabase &AConnection)
    : Connection(AConnection), ET(std::make_unique<TET>()) {}

PLocDB::~PLocDB() {
  if (FShared && ::ET == ET.get())
    ::ET = nullptr;
}

void PLocDB::MakeShared() {
  FShared = true;
  ::ET = ET.get();
  ReloadDir10();
}

bool PLocDB::ReloadDir10() {
  return ET->LoadDir10(Connection, keyIdent());
}

const PClientIdentity *PLocDB::identity() const {
  if (Identity)
    return Identity;
  if (App_Options && App_Options->Act_Identity)
    return App_Options->Act_Identity.get();
  return nullptr;
}
QString PLocDB::serverDayKey() const {
  const PClientIdentity *L = identity();
  return L ? L->KEY_SERVER_DAY : QString();
}
QString PLocDB::keyIdent() const {
  const PClientIdentity *L = identity();
  return L ? L->KEY_IDENT : QString();
}

void PLocDB::InitConstTables() {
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
  aJSONArray = TJSON();
  TWebCLD *web = WebCLD;
  if (!web)
    return rError;
  TJSON req = TJSON::object();
  Json::SetPair(req, QStringLiteral("action"), action);
  Json::SetPair(req, QStringLiteral("Rec_No"), QString::number(RecNo));
  Json::SetPair(req, QStringLiteral("Rec_Count"), QString::number(RecCount));
  const TOperationResult r = web->Exec_Request(Json::Dump(req), kScript, aJSONArray);
  if (r != rOk)
    return r;
  return aJSONArray.is_array() ? rOk : rServerError;
}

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
  JsonToVString(obj, key, Value);
  if (!Value.ASSIGN)
    return;
  QString plain;
  if (RC4DecryptTextRC(Value.VALUE, dayKey, plain) != rOk) {
    Value.Clear();
    throw EPackageError(("не расшифровано поле " + key).toStdString());
  }
  Value.VSet(plain);
}
} // namespace

TOperationResult PLocDB::Zarn_Obj_ParseWeb(const TJSON *aJSON, IZarn_Obj &O) {
  if (!aJSON)
    return rUndefine;
  try {
    if (!aJSON->is_object())
      throw EPackageError("запись не является объектом JSON");
    const TJSON &J = *aJSON;
    const QString key = serverDayKey();
    O.Clear();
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
    O.OpResult = rOk;
    return rOk;
  } catch (const std::exception &e) {
    O.OpResult = rError;
    logt(QStringLiteral("Zarn_Obj_ParseWeb: Ошибка распаковки полученных данных ") +
         exceptionLine(e));
    showError(QStringLiteral("Zarn_Obj_ParseWeb: Ошибка распаковки полученных данных"));
    return rError;
  }
}

TOperationResult PLocDB::Zarn_norms_ParseWeb(const TJSON *aJSON, IZarn_Norms &N) {
  if (!aJSON)
    return rUndefine;
  try {
    if (!aJSON->is_object())
      throw EPackageError("запись не является объектом JSON");
    const TJSON &J = *aJSON;
    N.Clear();
    JsonToVInteger(J, QStringLiteral("ID"), N.ID);
    JsonToVInteger(J, QStringLiteral("ID_NORM"), N.ID_NORM);
    JsonToVInteger(J, QStringLiteral("OBJECT_ID"), N.OBJECT_ID);
    JsonToVString(J, QStringLiteral("NORM_IDNT"), N.Norm_Idnt);
    JsonToVString(J, QStringLiteral("NORM_IND"), N.Norm_Ind);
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
    N.OpResult = rOk;
    return rOk;
  } catch (const std::exception &e) {
    N.OpResult = rError;
    logt(QStringLiteral("Zarn_norms_ParseWeb: Ошибка распаковки полученных данных ") +
         exceptionLine(e));
    showError(QStringLiteral("Zarn_norms_ParseWeb: Ошибка распаковки полученных данных"));
    return rError;
  }
}

TOperationResult PLocDB::Zarn_Texts_ParseWeb(const TJSON *aJSON, IZarn_Texts &T) {
  if (!aJSON)
    return rUndefine;
  try {
    if (!aJSON->is_object())
      throw EPackageError("запись не является объектом JSON");
    const TJSON &J = *aJSON;
    T.Clear();
    JsonToVInteger(J, QStringLiteral("ID"), T.Struct.ID);
    JsonToVInteger(J, QStringLiteral("SB"), T.Struct.SB);
    JsonToVInteger(J, QStringLiteral("CHAPT"), T.Struct.Chapt);
    JsonToVInteger(J, QStringLiteral("PART"), T.Struct.Part);
    JsonToVInteger(J, QStringLiteral("TAB"), T.Struct.Tab);
    JsonToVInteger(J, QStringLiteral("P"), T.Struct.p);
    JsonToVInteger(J, QStringLiteral("PP"), T.Struct.pp);
    JsonToVInteger(J, QStringLiteral("PPP"), T.Struct.ppp);
    decipheredPair(J, QStringLiteral("CONTENT"), serverDayKey(), T.Content);
    JsonToVInteger(J, QStringLiteral("DOC_ID"), T.Doc_ID);
    JsonToVInteger(J, QStringLiteral("REC_VER"), T.Struct.Rec_Ver);
    JsonToVInteger(J, QStringLiteral("SRT"), T.Struct.SRT);
    JsonToVDate(J, QStringLiteral("DATE_B"), T.Struct.Date_B);
    JsonToVDate(J, QStringLiteral("DATE_E"), T.Struct.Date_E);
    T.OpResult = rOk;
    return rOk;
  } catch (const std::exception &e) {
    T.OpResult = rError;
    const QString text = QStringLiteral("Zarn_Texts_ParseWeb: Ошибка распаковки полученных данных");
    logt(text + QLatin1Char(' ') + exceptionLine(e));
    showError(text);
    return rError;
  }
}

void PLocDB::Zarn_Obj_Prepear(IZarn_Obj &O, QVariantList &aValues) {
  O.aSQL.Clear();
  try {
    if (!O.ID_Obj.ASSIGN)
      throw EPackageError("нет ID_OBJ");
    const QString json = pairsText({{"ID", intText(O.ID)},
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
    QString text;
    if (RowEncryptRC(json, keyIdent(), O.ID_Obj.VALUE, text, false) != rOk)
      throw EPackageError("запись не зашифрована");
    aValues << O.ID_Obj.VGetVar() << dateValue(O.Struct.Date_B) << dateValue(O.Struct.Date_E)
            << O.Struct.SRT.VGetVar() << O.Typ.VGetVar() << text;
    O.aSQL.VSet(rowLine(6));
  } catch (const std::exception &e) {
    logt(QStringLiteral("Ошибка формирования SQL запроса для записи в таблицу Zarn_Obj [ID_OBJ=") +
         intText(O.ID_Obj) + QStringLiteral("] ") + exceptionLine(e));
    saveLog();
  }
}

void PLocDB::Zarn_norms_Prepear(IZarn_Norms &N, QVariantList &aValues) {
  N.aSQL.Clear();
  try {
    if (!N.ID_NORM.ASSIGN)
      throw EPackageError("нет ID_NORM");
    const QString json = pairsText({{"NORM_IDENT", strText(N.NORM_IDENT)},
                                    {"NAT_INDIC_VAL", fixedText(N.NAT_INDIC_VAL, 3)},
                                    {"IND_DIFFIC", fixedText(N.IND_DIFFIC, 1)},
                                    {"NZT", fixedText(N.NZT, 3)},
                                    {"DOC_ID", intText(N.DOC_ID)},
                                    {"REC_VER", intText(N.REC_VER)}});
    QString text;
    if (RowEncryptRC(json, keyIdent(), N.ID_NORM.VALUE, text, false) != rOk)
      throw EPackageError("запись не зашифрована");
    aValues << N.ID.VGetVar() << N.ID_NORM.VGetVar() << N.OBJECT_ID.VGetVar() << N.SRT.VGetVar()
            << dateValue(N.DATE_B) << dateValue(N.DATE_E) << text;
    N.aSQL.VSet(rowLine(7));
  } catch (const std::exception &e) {
    logt(QStringLiteral(
             "Ошибка формирования SQL запроса для записи в таблицу Zarn_norms [ID_NORM=") +
         intText(N.ID_NORM) + QStringLiteral("] ") + exceptionLine(e));
    saveLog();
  }
}

void PLocDB::Zarn_Texts_Prepear(IZarn_Texts &T, QVariantList &aValues) {
  T.aSQL.Clear();
  try {
    if (!T.Struct.ID.ASSIGN)
      throw EPackageError("нет ID");
    const QString json = pairsText({{"P", intText(T.Struct.p)},
                                    {"PP", intText(T.Struct.pp)},
                                    {"PPP", intText(T.Struct.ppp)},
                                    {"CONTENT", strText(T.Content)},
                                    {"DOC_ID", intText(T.Doc_ID)},
                                    {"REC_VER", intText(T.Struct.Rec_Ver)}});
    QString text;
    if (RowEncryptRC(json, keyIdent(), T.Struct.ID.VALUE, text, false) != rOk)
      throw EPackageError("запись не зашифрована");
    aValues << T.Struct.ID.VGetVar() << T.Struct.SB.VGetVar() << T.Struct.Chapt.VGetVar()
            << T.Struct.Part.VGetVar() << T.Struct.Tab.VGetVar() << T.Struct.SRT.VGetVar()
            << dateValue(T.Struct.Date_B) << dateValue(T.Struct.Date_E) << text;
    T.aSQL.VSet(rowLine(9));
  } catch (const std::exception &e) {
    logt(
        QStringLiteral("Ошибка формирования SQL запроса для записи в таблицу Zarn_Texts [ID_OBJ=") +
        intText(T.Struct.ID) + QStringLiteral("] ") + exceptionLine(e));
    saveLog();
  }
}

TOperationResult PLocDB::Build_Page(TPackage Kind, const TJSON &aJSONArray, TSqlBatch &SQL) {
  SQL.Clear();
  const QString table = QString::fromLatin1(tableOf(Kind));
  if (!aJSONArray.is_array()) {
    logt(QStringLiteral("Ошибка разбора пакета: ") + table + QStringLiteral(", не массив"));
    saveLog();
    return rError;
  }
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
    if (!element.is_string() ||
        RC4DecryptTextRC(Json::ValueText(element), serverDayKey(), plain) != rOk) {
      fail(QStringLiteral("Ошибка расшифровки пакета: "), i);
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
    TOperationResult r = rError;
    switch (Kind) {
    case TPackage::Objects: {
      IZarn_Obj O;
      r = Zarn_Obj_ParseWeb(&record, O);
      if (r == rOk)
        Zarn_Obj_Prepear(O, values);
      line = O.aSQL;
      break;
    }
    case TPackage::Norms: {
      IZarn_Norms N;
      r = Zarn_norms_ParseWeb(&record, N);
      if (r == rOk)
        Zarn_norms_Prepear(N, values);
      line = N.aSQL;
      break;
    }
    case TPackage::Texts: {
      IZarn_Texts T;
      r = Zarn_Texts_ParseWeb(&record, T);
      if (r == rOk)
        Zarn_Texts_Prepear(T, values);
      line = T.aSQL;
      break;
    }
    }
    if (r != rOk || line.IsEmpty())
      return fail(QStringLiteral("Запись не сформирована: "), i);
    QString text = line.VALUE;
    if (count > 1 && i < count - 1)
      text += QStringLiteral(", ");
    SQL.Lines << text;
    SQL.Values << values;
  }
  return rOk;
}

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

bool PLocDB::select(QSqlQuery &Q, const QString &text, const QVariantList &values, QString *error) {
  Q.setForwardOnly(true);
  if (!Q.prepare(text)) {
    *error = Q.lastError().text();
    return false;
  }
  for (int i = 0; i < values.size(); ++i)
    Q.bindValue(i, values.at(i));
  if (!Q.exec()) {
    *error = Q.lastError().text();
    return false;
  }
  return true;
}

void PLocDB::reportUndeciphered(const QString &table) {
  if (FUndeciphered > 0)
    logt(QStringLiteral("Таблица ") + table + QStringLiteral(": не расшифровано записей: ") +
         QString::number(FUndeciphered));
  FUndeciphered = 0;
}

namespace {
// The row's text as a JSON object; false (nothing read) when it does not decipher or parse.
bool rowPairs(const QSqlQuery &Q, const QString &keyIdent, int rowId, TJSON &out) {
  QString plain;
  const QString text = TSqlRowRead(Q).Value(QStringLiteral("TEXT")).toString();
  if (RowDecryptRC(text, keyIdent, rowId, plain, false) != rOk)
    return false;
  return Json::ParseObject(plain, out) == Json::ParseResult::Ok;
}
} // namespace

TOperationResult PLocDB::Zarn_Obj_Parse(const QSqlQuery &Q, IZarn_Obj &O) {
  O.Clear();
  try {
    const TSqlRowRead R(Q);
    FieldToVInteger(R, QStringLiteral("ID"), O.ID_Obj);
    FieldToVDate(R, QStringLiteral("DATE_B"), O.Struct.Date_B);
    FieldToVDate(R, QStringLiteral("DATE_E"), O.Struct.Date_E);
    FieldToVInteger(R, QStringLiteral("SRT"), O.Struct.SRT);
    FieldToVInteger(R, QStringLiteral("TYP"), O.Typ);
    TJSON J;
    if (rowPairs(Q, keyIdent(), O.ID_Obj.VALUE, J)) {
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
    } else {
      ++FUndeciphered;
    }
    O.OpResult = rOk;
    return rOk;
  } catch (const std::exception &e) {
    const QString id = intText(O.ID_Obj);
    O.Clear();
    O.OpResult = rError;
    logt(QStringLiteral("Ошибка разбора записи в таблице Zarn_Obj [ID_OBJ=") + id +
         QStringLiteral("] ") + exceptionLine(e));
    saveLog();
    return rError;
  }
}

TOperationResult PLocDB::Zarn_norms_Parse(const QSqlQuery &Q, IZarn_Norms &N) {
  N.Clear();
  N.NORM_IDENT.Clear();
  try {
    const TSqlRowRead R(Q);
    FieldToVInteger(R, QStringLiteral("ID"), N.ID);
    FieldToVInteger(R, QStringLiteral("ID_NORM"), N.ID_NORM);
    FieldToVInteger(R, QStringLiteral("OBJECT_ID"), N.OBJECT_ID);
    FieldToVInteger(R, QStringLiteral("SRT"), N.SRT);
    FieldToVDate(R, QStringLiteral("DATE_B"), N.DATE_B);
    FieldToVDate(R, QStringLiteral("DATE_E"), N.DATE_E);
    TJSON J;
    if (rowPairs(Q, keyIdent(), N.ID_NORM.VALUE, J)) {
      JsonToVString(J, QStringLiteral("NORM_IDENT"), N.NORM_IDENT);
      JsonToVDouble(J, QStringLiteral("NAT_INDIC_VAL"), N.NAT_INDIC_VAL);
      JsonToVDouble(J, QStringLiteral("IND_DIFFIC"), N.IND_DIFFIC);
      JsonToVDouble(J, QStringLiteral("NZT"), N.NZT);
      JsonToVInteger(J, QStringLiteral("DOC_ID"), N.DOC_ID);
      JsonToVInteger(J, QStringLiteral("REC_VER"), N.REC_VER);
    } else {
      ++FUndeciphered;
    }
    N.OpResult = rOk;
    return rOk;
  } catch (const std::exception &e) {
    const QString id = intText(N.ID_NORM);
    N.Clear();
    N.OpResult = rError;
    logt(QStringLiteral("Ошибка разбора записи в таблице Zarn_Norms [ID_NORM=") + id +
         QStringLiteral("] ") + exceptionLine(e));
    saveLog();
    return rError;
  }
}

TOperationResult PLocDB::Zarn_Texts_Parse(const QSqlQuery &Q, IZarn_Texts &T) {
  T.Clear();
  try {
    const TSqlRowRead R(Q);
    FieldToVInteger(R, QStringLiteral("ID"), T.Struct.ID);
    FieldToVInteger(R, QStringLiteral("SB"), T.Struct.SB);
    FieldToVInteger(R, QStringLiteral("CHAPT"), T.Struct.Chapt);
    FieldToVInteger(R, QStringLiteral("PART"), T.Struct.Part);
    FieldToVInteger(R, QStringLiteral("TAB"), T.Struct.Tab);
    FieldToVInteger(R, QStringLiteral("SRT"), T.Struct.SRT);
    FieldToVDate(R, QStringLiteral("DATE_B"), T.Struct.Date_B);
    FieldToVDate(R, QStringLiteral("DATE_E"), T.Struct.Date_E);
    TJSON J;
    if (rowPairs(Q, keyIdent(), T.Struct.ID.VALUE, J)) {
      JsonToVInteger(J, QStringLiteral("P"), T.Struct.p);
      JsonToVInteger(J, QStringLiteral("PP"), T.Struct.pp);
      JsonToVInteger(J, QStringLiteral("PPP"), T.Struct.ppp);
      JsonToVString(J, QStringLiteral("CONTENT"), T.Content);
      JsonToVInteger(J, QStringLiteral("DOC_ID"), T.Doc_ID);
      JsonToVInteger(J, QStringLiteral("REC_VER"), T.Struct.Rec_Ver);
    } else {
      ++FUndeciphered;
    }
    T.OpResult = rOk;
    return rOk;
  } catch (const std::exception &e) {
    const QString id = intText(T.Struct.ID);
    T.Clear();
    T.OpResult = rError;
    logt(QStringLiteral("Ошибка разбора записи в таблице Zarn_Texts [ID=") + id +
         QStringLiteral("] ") + exceptionLine(e));
    saveLog();
    return rError;
  }
}

namespace {
// Units of measure and natural indicators share their fields and their row form.
template <typename E>
TOperationResult parseUnit(const QSqlQuery &Q, E &U, const QString &keyIdent, int &undeciphered,
                           const QString &table) {
  U.Clear();
  try {
    const TSqlRowRead R(Q);
    FieldToVInteger(R, QStringLiteral("ID"), U.ID);
    FieldToVInteger(R, QStringLiteral("SRT"), U.SRT);
    TJSON J;
    if (rowPairs(Q, keyIdent, U.ID.VALUE, J)) {
      JsonToVString(J, QStringLiteral("NAME"), U.Name);
      JsonToVString(J, QStringLiteral("S_NAME"), U.S_Name);
      JsonToVInteger(J, QStringLiteral("REC_VER"), U.REC_VER);
    } else {
      ++undeciphered;
    }
    U.OpResult = rOk;
    return rOk;
  } catch (const std::exception &e) {
    const QString id = intText(U.ID);
    U.Clear();
    U.OpResult = rError;
    logt(QStringLiteral("Ошибка разбора записи в таблице ") + table + QStringLiteral(" [ID=") + id +
         QStringLiteral("] ") + exceptionLine(e));
    saveLog();
    return rError;
  }
}

template <typename E> void setUnit(TMemTable &T, const E &U) {
  editRow(T, [&] {
    setCell(T, "ID", U.ID.VGetVar());
    setCell(T, "SRT", U.SRT.VGetVar());
    setCell(T, "NAME", U.Name.VGetVar());
    setCell(T, "S_NAME", U.S_Name.VGetVar());
    setCell(T, "REC_VER", U.REC_VER.VGetVar());
  });
}
template <typename E> void getUnit(TMemTable &T, E &U) {
  U.ID = cellInt(T, "ID");
  U.SRT = cellInt(T, "SRT");
  U.Name = cellStr(T, "NAME");
  U.S_Name = cellStr(T, "S_NAME");
  U.REC_VER = cellInt(T, "REC_VER");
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
  T.Append();
  return Zarn_Obj_Set(T, E);
}

TOperationResult PLocDB::Zarn_Obj_Set(TMemTable &T, const IZarn_Obj &E) {
  try {
    editRow(T, [&] {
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
    return rOk;
  } catch (const std::exception &e) {
    logt(QStringLiteral("Ошибка вставки значений в MemTable таблица Zarn_Obj [ID_OBJ=") +
         intText(E.ID_Obj) + QStringLiteral("] ") + exceptionLine(e));
    saveLog();
    return rError;
  }
}

TOperationResult PLocDB::Zarn_Obj_Get(TMemTable &T, IZarn_Obj &E) {
  try {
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
    E.OpResult = rOk;
    return rOk;
  } catch (const std::exception &) {
    E.OpResult = rError;
    return rError;
  }
}

TOperationResult PLocDB::Zarn_norms_Append(TMemTable &T, const IZarn_Norms &E) {
  T.Append();
  return Zarn_norms_Set(T, E);
}

TOperationResult PLocDB::Zarn_norms_Set(TMemTable &T, const IZarn_Norms &E) {
  try {
    editRow(T, [&] {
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
    return rOk;
  } catch (const std::exception &e) {
    logt(QStringLiteral("Ошибка вставки значений в MemTable таблица Zarn_Norms [ID_NORM=") +
         intText(E.ID_NORM) + QStringLiteral("] ") + exceptionLine(e));
    saveLog();
    return rError;
  }
}

TOperationResult PLocDB::Zarn_norms_Get(TMemTable &T, IZarn_Norms &E) {
  try {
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
    E.OpResult = rOk;
    return rOk;
  } catch (const std::exception &) {
    E.OpResult = rError;
    return rError;
  }
}

TOperationResult PLocDB::Zarn_Texts_Append(TMemTable &T, const IZarn_Texts &E) {
  T.Append();
  return Zarn_Texts_Set(T, E);
}

TOperationResult PLocDB::Zarn_Texts_Set(TMemTable &T, const IZarn_Texts &E) {
  try {
    editRow(T, [&] {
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
    return rOk;
  } catch (const std::exception &e) {
    logt(QStringLiteral("Ошибка вставки значений в MemTable таблица Zarn_Texts [ID=") +
         intText(E.Struct.ID) + QStringLiteral("] ") + exceptionLine(e));
    saveLog();
    return rError;
  }
}

TOperationResult PLocDB::Zarn_Texts_Get(TMemTable &T, IZarn_Texts &E) {
  try {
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
    E.OpResult = rOk;
    return rOk;
  } catch (const std::exception &) {
    E.OpResult = rError;
    return rError;
  }
}

TOperationResult PLocDB::Measure_Append(TMemTable &T, const IMeasure &E) {
  T.Append();
  return Measure_Set(T, E);
}
TOperationResult PLocDB::Measure_Set(TMemTable &T, const IMeasure &E) {
  try {
    setUnit(T, E);
    return rOk;
  } catch (const std::exception &e) {
    logt(QStringLiteral("Ошибка вставки значений в MemTable таблица Measure ") + exceptionLine(e));
    return rError;
  }
}
TOperationResult PLocDB::Measure_Get(TMemTable &T, IMeasure &E) {
  try {
    getUnit(T, E);
    return rOk;
  } catch (const std::exception &) {
    return rError;
  }
}
TOperationResult PLocDB::NatIndic_Append(TMemTable &T, const INatIndic &E) {
  T.Append();
  return NatIndic_Set(T, E);
}
TOperationResult PLocDB::NatIndic_Set(TMemTable &T, const INatIndic &E) {
  try {
    setUnit(T, E);
    return rOk;
  } catch (const std::exception &e) {
    logt(QStringLiteral("Ошибка вставки значений в MemTable таблица Ni ") + exceptionLine(e));
    return rError;
  }
}
TOperationResult PLocDB::NatIndic_Get(TMemTable &T, INatIndic &E) {
  try {
    getUnit(T, E);
    return rOk;
  } catch (const std::exception &) {
    return rError;
  }
}

TOperationResult PLocDB::NZT_Norms_Append(TMemTable &aNZT_Norms, const IZarn_Obj &aZarn_Object,
                                          const IZarn_Norms &aZarn_Norms, bool even) {
  aNZT_Norms.Append();
  return NZT_Norms_Set(aNZT_Norms, aZarn_Object, aZarn_Norms, even);
}

TOperationResult PLocDB::NZT_Norms_Set(TMemTable &aNZT_Norms, const IZarn_Obj &O,
                                       const IZarn_Norms &N, bool even) {
  // The name of the unit or indicator row with this id; "?" when there is none.
  auto nameOf = [](TMemTable *units, const VInteger &id) {
    if (!units || !id.ASSIGN)
      return QStringLiteral("?");
    const int row = units->FindRow({QStringLiteral("ID")}, {id.VALUE});
    if (row < 0)
      return QStringLiteral("?");
    return units->CellValue(row, units->FindFieldIndex(QStringLiteral("NAME"))).toString();
  };
  TMemTable &T = aNZT_Norms;
  try {
    editRow(T, [&] {
      setCell(T, "NAME", O.Name.VGetVar());
      setCell(T, "SB", O.Struct.SB.VGetVar());
      setCell(T, "CHAPT", O.Struct.Chapt.VGetVar());
      setCell(T, "PART", O.Struct.Part.VGetVar());
      setCell(T, "TAB", O.Struct.Tab.VGetVar());
      setCell(T, "OBJ", O.Struct.Obj.VGetVar());
      setCell(T, "OBJ_ID", O.ID_Obj.VGetVar());
      setCell(T, "Even", even);
      setCell(T, "NAT_IND", nameOf(NatIndic.get(), O.Nat_Indic_ID));
      setCell(T, "NAT_MES", nameOf(Measure.get(), O.Measure_ID));
      setCell(T, "ID", N.ID.VGetVar());
      setCell(T, "IDENT", N.NORM_IDENT.VGetVar());
      setCell(T, "NAT_IND_VAL", N.NAT_INDIC_VAL.VGetVar());
      setCell(T, "DIFF", N.IND_DIFFIC.VGetVar());
      setCell(T, "NZT", N.NZT.VGetVar());
    });
    return rOk;
  } catch (const std::exception &e) {
    logt(QStringLiteral("Ошибка вставки значений в MemTable таблица NZT_Norms ") +
         exceptionLine(e));
    return rError;
  }
}

// ---- loads ----

TOperationResult PLocDB::Zarn_Obj_Load(TMemTable &aM_OBJ, int SmetaType, TDate ACalcDate) {
  logAdd(QString());
  logt(QStringLiteral(" Загрузка объектов на дату: ") + DateToDMY(ACalcDate));
  FUndeciphered = 0;
  try {
    QSqlQuery Q(Connection);
    QString error;
    if (!select(Q, QStringLiteral("SELECT * FROM zarn_obj WHERE ? BETWEEN DATE_B AND DATE_E"),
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
    if (!select(Q,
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

TOperationResult PLocDB::Zarn_norms_Load(TMemTable &mNORMS_OBJ, const IZarn_Obj &aZarn_Obj) {
  FUndeciphered = 0;
  try {
    QSqlQuery Q(Connection);
    QString error;
    if (!select(Q,
                QStringLiteral("SELECT * FROM zarn_norms WHERE (OBJECT_ID = ?) AND "
                               "(? BETWEEN DATE_B AND DATE_E) ORDER BY SRT"),
                {aZarn_Obj.ID_Obj.VGetVar(), DateToYMD(aZarn_Obj.Act_Date().VALUE)}, &error))
      throw ELoadError(error.toStdString());
    TControlsDisabled quiet(mNORMS_OBJ);
    mNORMS_OBJ.EmptyTable();
    IZarn_Norms N;
    while (Q.next()) {
      if (Zarn_norms_Parse(Q, N) != rOk || Zarn_norms_Append(mNORMS_OBJ, N) != rOk)
        throw ELoadError("запись не прочитана");
    }
    mNORMS_OBJ.First();
    reportUndeciphered(QStringLiteral("zarn_norms"));
    return rOk;
  } catch (const std::exception &e) {
    mNORMS_OBJ.EmptyTable();
    logt(QStringLiteral("Ошибка загрузки списка норм затрат труда ") + exceptionLine(e));
    saveLog();
    return rError;
  }
}

TOperationResult PLocDB::Zarn_Texts_Load(TMemTable &aM_Texts, const IZarn_Struct &S,
                                         TKnowlBase_Type DocType) {
  FUndeciphered = 0;
  const QString date = DateToYMD(S.Act_Date.VALUE);
  const QString order = QStringLiteral(" ORDER BY CHAPT, PART, SRT");
  QString text;
  QVariantList values;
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
  try {
    QSqlQuery Q(Connection);
    QString error;
    if (!select(Q, text + order, values, &error))
      throw ELoadError(error.toStdString());
    TControlsDisabled quiet(aM_Texts);
    aM_Texts.EmptyTable();
    IZarn_Texts T;
    while (Q.next()) {
      if (Zarn_Texts_Parse(Q, T) != rOk || Zarn_Texts_Append(aM_Texts, T) != rOk)
        throw ELoadError("запись не прочитана");
    }
    aM_Texts.First();
    reportUndeciphered(QStringLiteral("zarn_texts"));
    return rOk;
  } catch (const std::exception &e) {
    aM_Texts.EmptyTable();
    const QString msg = QStringLiteral("Ошибка загрузки текста документа");
    logt(msg + QLatin1Char(' ') + exceptionLine(e));
    showError(msg);
    return rError;
  }
}

namespace {
template <typename E, typename Parse, typename Append>
TOperationResult loadUnits(const QSqlDatabase &db, const QString &text, TMemTable &T,
                           const QString &failure, Parse &&parse, Append &&append) {
  try {
    QSqlQuery Q(db);
    Q.setForwardOnly(true);
    if (!Q.exec(text))
      throw ELoadError(Q.lastError().text().toStdString());
    TControlsDisabled quiet(T);
    T.EmptyTable();
    E U;
    while (Q.next()) {
      if (parse(Q, U) != rOk || append(T, U) != rOk)
        throw ELoadError("запись не прочитана");
    }
    T.First();
    return rOk;
  } catch (const std::exception &e) {
    T.EmptyTable();
    logt(failure + QLatin1Char(' ') + exceptionLine(e));
    saveLog();
    return rError;
  }
}
} // namespace

TOperationResult PLocDB::Measure_Load(TMemTable &mMeasure) {
  FUndeciphered = 0;
  const TOperationResult r = loadUnits<IMeasure>(
      Connection, QStringLiteral("SELECT * FROM measure ORDER BY SRT"), mMeasure,
      QStringLiteral("Ошибка загрузки справочника единиц измерения"),
      [this](const QSqlQuery &Q, IMeasure &U) { return Measure_Parse(Q, U); },
      [this](TMemTable &T, const IMeasure &U) { return Measure_Append(T, U); });
  reportUndeciphered(QStringLiteral("measure"));
  return r;
}

TOperationResult PLocDB::NatIndic_Load(TMemTable &mNatIndic) {
  FUndeciphered = 0;
  const TOperationResult r = loadUnits<INatIndic>(
      Connection, QStringLiteral("SELECT * FROM ni ORDER BY SRT"), mNatIndic,
      QStringLiteral("Ошибка загрузки справочника натуральных показателей"),
      [this](const QSqlQuery &Q, INatIndic &U) { return NatIndic_Parse(Q, U); },
      [this](TMemTable &T, const INatIndic &U) { return NatIndic_Append(T, U); });
  reportUndeciphered(QStringLiteral("ni"));
  return r;
}

TOperationResult PLocDB::Zarn_Table_Load(TMemTable &aM_OBJ, TMemTable &aNZT_Norms,
                                         const IZarn_Struct &aZarn_Table) {
  // The display names of units and indicators come from the store's own tables.
  if (!Measure || !NatIndic)
    InitConstTables();
  TMemTable norms;
  norms.CopyStructure(::ET ? ::ET->mNORMS_OBJ : ET->mNORMS_OBJ);
  norms.Open();
  try {
    TControlsDisabled quietObjects(aM_OBJ);
    TControlsDisabled quietDisplay(aNZT_Norms);
    aNZT_Norms.EmptyTable();
    bool even = false;
    const TBookmark where = aM_OBJ.GetBookmark();
    for (int row = 0; row < aM_OBJ.RecordCount(); ++row) {
      aM_OBJ.SetRow(row);
      const VInteger sb = cellInt(aM_OBJ, "SB"), chapt = cellInt(aM_OBJ, "CHAPT"),
                     tab = cellInt(aM_OBJ, "TAB"), obj = cellInt(aM_OBJ, "OBJECT");
      if (!(sb == aZarn_Table.SB && chapt == aZarn_Table.Chapt && tab == aZarn_Table.Tab &&
            obj > 0))
        continue;
      even = !even;
      IZarn_Obj O;
      if (Zarn_Obj_Get(aM_OBJ, O) != rOk)
        throw ELoadError("объект не прочитан");
      O.Struct.Act_Date = aZarn_Table.Act_Date;
      if (Zarn_norms_Load(norms, O) != rOk)
        throw ELoadError("нормы не загружены");
      IZarn_Norms N;
      for (norms.First(); !norms.Eof(); norms.Next()) {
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
