// Estimate entries of the calculation tree: their row texts, their database operations, the
// edit lock the estimate editor consults, and their rows in the calculations window's tree.
//
// The lock is the user id in INUSE of the entry's NAME. It is advisory (the updates here do not
// look at it); the editor asks NowInUse before saving and refuses anything but 0 or its own id,
// so a lock that cannot be read counts as held (-1), never as free. Taking and releasing it
// read the stored NAME under a row lock and write it back in the same transaction with only
// INUSE changed (a release also writes the STATUS the entry holds, which its last save set,
// into a free entry's NAME too): two users cannot both take it, a user releases only his own lock, and what
// another user stored meanwhile in NAME (a new name, narrower rights) is never overwritten by
// an older copy in memory. The lock is per user, not per session: a user takes his own lock
// again, which is how the lock of a session that ended without releasing it is recovered.

#include "UCalculation.h"

#include "DataSetRead.h"
#include "Datamodule.h"
#include "DatamoduleSupport.h"
#include "JsonFacade.h"
#include "TextFormat.h"
#include "UCalcWindows.h"
#include "UJsonReaders.h"
#include "ULogStrings.h"
#include "UPSmeta.h"
#include "UPrompts.h"

#include <QSqlError>
#include <QSqlQuery>

#include <exception>

namespace {

using DatamoduleSupport::debugLine;
using DatamoduleSupport::logLine;

constexpr int kPlanNode = 2;
constexpr int kExecutiveNode = 3;
constexpr int kPlanEntry = 10;
// The tax rate of a new estimate.
constexpr double kNewEstimateNDS = 20.0;

// The second word has a Latin c, as the system has always shown it.
const QString kTextNotDecoded = QStringLiteral("Ошибка ра"
                                               "c"
                                               "шифровывания данных");

const QString kInsertSql = QStringLiteral(
    "INSERT INTO calculation_list (ID, SRT, CUSTOMER_ID, CONTRACT_ID, OBJECT_ID, PID, CID, TID) "
    "VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
const QString kAppendSql = QStringLiteral(
    "INSERT INTO calculation_list (ID, SRT, CUSTOMER_ID, CONTRACT_ID, OBJECT_ID, PID, CID, TID, "
    "DESCRIPTION, TEXT, NAME) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
const QString kDeleteSql = QStringLiteral("DELETE FROM calculation_list WHERE ID = ?");
const QString kRowSql = QStringLiteral("SELECT * FROM calculation_list WHERE ID = ?");
const QString kNameSql =
    QStringLiteral("SELECT ID, CID, PID, SRT, NAME FROM calculation_list WHERE ID = ?");
const QString kExistSql =
    QStringLiteral("SELECT COUNT(*) AS COUNT FROM calculation_list WHERE ID = ?");
const QString kInUseSql = QStringLiteral("SELECT NAME FROM calculation_list WHERE ID = ?");
const QString kLockSql =
    QStringLiteral("SELECT NAME FROM calculation_list WHERE ID = ? FOR UPDATE");
const QString kFullSql = QStringLiteral(
    "SELECT ID, SRT, PID, CID, TID, NAME, TEXT, CUSTOMER_ID, CONTRACT_ID, OBJECT_ID FROM "
    "calculation_list WHERE ID = ?");

void errorBox(const QString &text) {
  Prompts::Ask(Prompts::MessageRequest(mError, {bOk}, text, Prompts::ErrorHeader.toString()));
}

// A database error as the log lines give an exception: its class and its message.
QString fault(const QSqlError &e) {
  return QStringLiteral("QSqlError::") + e.text();
}
QString fault(const std::exception &e) {
  return QStringLiteral("std::exception::") + QString::fromLocal8Bit(e.what());
}

void logError(const QString &text) {
  if (PLogStrings *log = AppLog())
    log->Error(text);
}

QString number(int v) {
  return QString::number(v);
}

// An integer written as its decimal text, empty when unassigned.
QString intText(const VInteger &v) {
  return v.ToString();
}

// The holder of the lock in a NAME object: 0 when the key is missing or holds no integer (a
// free lock is written as "0" or, unassigned, as "").
VInteger statusOf(const TJSON &name) {
  VInteger status;
  JsonToVInteger(name, QStringLiteral("STATUS"), status);
  return status;
}

int lockHolder(const TJSON &name) {
  VInteger inUse;
  JsonToVInteger(name, QStringLiteral("INUSE"), inUse);
  return inUse.ASSIGN ? inUse.VALUE : 0;
}

// The values of the key columns of a new row of the entry.
struct TRowIds {
  int CustomerID = 0, ContractID = 0, ObjectID = 0, CID = 0;
};

// The key columns of the entry's row come from its calculation; an entry outside a calculation
// has none and is not stored.
bool rowIds(TPCalcSmeta &Smeta, TRowIds &Ids) {
  const TPCalc *calc = Smeta.GetCalc();
  if (calc == nullptr)
    return false;
  Ids.CustomerID = calc->CUSTOMER_ID;
  Ids.ContractID = calc->CONTRACT_ID;
  Ids.ObjectID = calc->OBJECT_ID;
  Ids.CID = calc->CID;
  return true;
}

void logCreate(const TPCalcSmeta &Smeta, const TRowIds &Ids) {
  logLine(QStringLiteral("ID : %1; SRT : %1; CUSTOMER_ID : %2; CONTRACT_ID : %3; OBJECT_ID : %4; "
                         "PID : %5; CID : %6")
              .arg(Smeta.ID)
              .arg(Ids.CustomerID)
              .arg(Ids.ContractID)
              .arg(Ids.ObjectID)
              .arg(Smeta.PID)
              .arg(Ids.CID));
}

} // namespace

// ---- the entry as the estimate reads it ----

VDate TPCalcSmeta::TEntry::DEVELOP_BEGIN() const {
  return m_owner.DEVELOP_BEGIN;
}
VDate TPCalcSmeta::TEntry::DEVELOP_END() const {
  return m_owner.DEVELOP_END;
}
VDate TPCalcSmeta::TEntry::DATE_SSR() const {
  return m_owner.DATE_SSR;
}
VDate TPCalcSmeta::TEntry::DATE_CALCULATION() const {
  return m_owner.DATE_CALCULATION;
}
int TPCalcSmeta::TEntry::TYP() const {
  return m_owner.TYP;
}
void TPCalcSmeta::TEntry::GetTotals(TObjectSummary &O, TObjectSummary &D, TObjectSummary &S,
                                    TObjectSummary &T) const {
  for (const TTotal &t : Totals()) {
    TObjectSummary &target = t.Block == TTotalBlock::O   ? O
                             : t.Block == TTotalBlock::D ? D
                             : t.Block == TTotalBlock::S ? S
                                                         : T;
    target.*t.Summary = m_owner.*t.Field;
  }
}

// ---- the entry ----

TPCalcSmeta::TPCalcSmeta(TPCalcNode *AOwner) : PCalcNode(AOwner) {}

TPCalcSmeta::~TPCalcSmeta() = default;

void TPCalcSmeta::CopyFrom(const TPCalcSmeta &Source) {
  CopyBase(Source);
  TYP = Source.TYP;
  SMETA_TEXT = Source.SMETA_TEXT;
  PARTLISTSTRING = Source.PARTLISTSTRING;
}

TPCalc *TPCalcSmeta::GetCalc() {
  return PCalcNode != nullptr ? PCalcNode->GetCalc() : nullptr;
}

TMemTable *TPCalcSmeta::getDataSet() {
  try {
    TPCalc *calc = GetCalc();
    return calc != nullptr ? calc->getDataSet() : nullptr;
  } catch (const std::exception &e) {
    logLine(QStringLiteral("Ошибка TPCalcSmeta.getDataSet :: ") + fault(e));
    return nullptr;
  }
}

bool TPCalcSmeta::isPLAN() const {
  return PCalcNode != nullptr && PCalcNode->NodeType == kPlanNode;
}

bool TPCalcSmeta::isISP() const {
  return PCalcNode != nullptr && PCalcNode->NodeType == kExecutiveNode;
}

TOperationResult TPCalcSmeta::ParseText(const IDataSetRead &Q) {
  TPCalcData::Parse(Q);
  TJSON obj;
  if (!RowObject(Q.Value(QStringLiteral("TEXT")).toString(), ID, obj)) {
    logLine(QStringLiteral("TPCalcSmeta.ParseText : TEXT of ID = %1 is not readable").arg(ID));
    errorBox(kTextNotDecoded);
    return rError;
  }

  JsonToVInteger(obj, QStringLiteral("STATUS"), STATUS);
  VInteger typ;
  JsonToVInteger(obj, QStringLiteral("TYP"), typ);
  if (typ.ASSIGN && typ.VALUE >= 0 && typ.VALUE <= 255)
    TYP = quint8(typ.VALUE);
  else
    debugLine(QStringLiteral("TYP ERROR IN CALCSMETA = ") + number(ID));
  ParseDescriptiveFields(obj);
  JsonToVInteger(obj, QStringLiteral("Flag_USN"), Flag_USN);
  JsonToVInteger(obj, QStringLiteral("UPD_USER"), UPD_USER);
  JsonToVDate(obj, QStringLiteral("UPD_DATE"), UPD_DATE);
  const VString fio = UserFIO(UPD_USER);
  if (fio.ASSIGN)
    UPD_USER_FIO = fio;
  JsonToVInteger(obj, QStringLiteral("USER_ID"), USER_ID);
  JsonToVInteger(obj, QStringLiteral("CLIENT_ID"), CLIENT_ID);
  LINK_ISP = JsonToInt(obj, QStringLiteral("LINK_ISP"));
  for (const TTotal &t : Totals())
    JsonToVDoubleNZ(obj, QLatin1String(t.Name), this->*t.Field);
  JsonObjectToVString(obj, QStringLiteral("PARTLISTSTRING"), PARTLISTSTRING);
  return rOk;
}

void TPCalcSmeta::ParseDescription(const IDataSetRead &Q) {
  QString text;
  if (!RowDecipher(Q.Value(QStringLiteral("DESCRIPTION")).toString(), ID, text)) {
    logLine(QStringLiteral("Ошибка TPCalcSmeta.ParseDescription :: DESCRIPTION of ID = %1 is "
                           "not readable")
                .arg(ID));
    DESCRIPTION.clear();
    return;
  }
  DESCRIPTION = text;
}

QString TPCalcSmeta::SetName() const {
  TJSON obj = NameJSON();
  Json::SetPair(obj, QStringLiteral("STATUS"), intText(STATUS));
  return Json::Dump(obj);
}

QString TPCalcSmeta::SetText() {
  UPD_USER.VSet(CurrentUser());
  UPD_DATE.VSet(TextFormat::today());

  TJSON obj = Json::Object(64);
  const auto text = [&obj](const char *key, const QString &value) {
    Json::AppendPair(obj, key, value);
  };
  text("STATUS", intText(STATUS));
  text("TYP", number(TYP));
  text("PRESSMARK", PRESSMARK.VALUE);
  text("VERSION", VERSION.VALUE);
  text("INFO", INFO.VALUE);
  text("CALC_NUMBER", CALC_NUMBER.VALUE);
  text("DATE_CALCULATION", DATE_CALCULATION.ToUnixDate());
  text("DATE_SSR", DATE_SSR.ToUnixDate());
  text("DATE_CREATE", DATE_CREATE.ToUnixDate());
  text("DEVELOP_BEGIN", DEVELOP_BEGIN.ToUnixDate());
  text("DEVELOP_END", DEVELOP_END.ToUnixDate());
  text("Flag_USN", intText(Flag_USN));
  text("UPD_USER", intText(UPD_USER));
  text("UPD_DATE", UPD_DATE.ToUnixDate());
  text("USER_ID", intText(USER_ID));
  text("CLIENT_ID", intText(CLIENT_ID));
  text("LINK_ISP", number(LINK_ISP));
  for (const TTotal &t : Totals())
    text(t.Name, (this->*t.Field).ToString());
  TJSON parts;
  if (Json::ParseObject(PARTLISTSTRING.VALUE, parts) != Json::ParseResult::Ok)
    parts = TJSON::object();
  Json::AppendPair(obj, "PARTLISTSTRING", std::move(parts));
  return Json::Dump(obj);
}

QString TPCalcSmeta::SetDescription() const {
  return DESCRIPTION;
}

bool TPCalcSmeta::DB_NameUpdate() {
  logLine(QStringLiteral(" > TPCalcSmeta.DB_NameUpdate"));
  return DB_Update(TCalcColumn::NAME, SetName(), ID);
}

bool TPCalcSmeta::DB_TextUpdate() {
  logLine(QStringLiteral(" > TPCalcSmeta.DB_TextUpdate"));
  return DB_Update(TCalcColumn::TEXT, SetText(), ID);
}

bool TPCalcSmeta::DB_DescriptionUpdate() {
  logLine(QStringLiteral(" > TPCalcSmeta.DB_DescriptionUpdate"));
  return DB_Update(TCalcColumn::DESCRIPTION, SetDescription(), ID);
}

bool TPCalcSmeta::DB_Create(int TID) {
  TRowIds ids;
  if (!rowIds(*this, ids)) {
    logLine(QStringLiteral("Ошибка TPCalcSmeta.DB_Create :: the entry ID = %1 has no "
                           "calculation")
                .arg(ID));
    return false;
  }
  logCreate(*this, ids);
  QSqlQuery q(Connection());
  if (!DatamoduleSupport::runBound(
          q, kInsertSql,
          {ID, ID, ids.CustomerID, ids.ContractID, ids.ObjectID, PID, ids.CID, TID})) {
    logLine(QStringLiteral("Ошибка TPCalcSmeta.DB_Create :: ") + fault(q.lastError()));
    return false;
  }
  return true;
}

bool TPCalcSmeta::DB_Append() {
  logLine(QStringLiteral("TPCalcSmeta.DB_Append"));
  TRowIds ids;
  if (!rowIds(*this, ids)) {
    logLine(QStringLiteral("Ошибка TPCalcSmeta.DB_Append :: the entry has no calculation"));
    return false;
  }

  // The first, empty estimate of the entry, in its stored closed-part form.
  {
    TPSmeta smeta;
    POptions &o = *smeta.Options;
    o.DATECALC = DATE_CALCULATION;
    o.DATEB = DEVELOP_BEGIN;
    o.DATEE = DEVELOP_END;
    o.SSR_DATE = DATE_SSR;
    o.NDS = kNewEstimateNDS;
    if (DTA != nullptr)
      DTA->GetBaseDayCostSSR(o.COST, o.COSTDATE, o.DATECALC.VALUE);
    logLine(QStringLiteral("Smeta.Options.CalcSSRCostIndex"));
    o.CalcSSRCostIndex();
    smeta.AsString();
    logLine(QStringLiteral("TPCalcSmeta.DB_Append :: Smeta.AsString --> OK"));
    smeta.ComposeSmeta(lvClose);
    DESCRIPTION = Json::Dump(smeta.JCLOSE);
  }

  const int newId = DB_GetNewID();
  if (newId == -1)
    return false;
  const int oldId = ID;
  ID = newId;
  QString description, text, name;
  const bool enciphered = RowEncipher(SetDescription(), ID, description) &&
                          RowEncipher(SetText(), ID, text) && RowEncipher(SetName(), ID, name);
  if (!enciphered) {
    logLine(QStringLiteral("Ошибка TPCalcSmeta.DB_Append :: the texts of ID = %1 do not "
                           "encipher")
                .arg(ID));
    ID = oldId;
    return false;
  }
  logCreate(*this, ids);
  QSqlQuery q(Connection());
  if (!DatamoduleSupport::runBound(q, kAppendSql,
                                   {ID, ID, ids.CustomerID, ids.ContractID, ids.ObjectID, PID,
                                    ids.CID, kPlanEntry, description, text, name})) {
    logLine(QStringLiteral("Ошибка TPCalcSmeta.DB_Append :: ") + fault(q.lastError()));
    // Nothing was stored under the new id: the entry must not claim it.
    ID = oldId;
    return false;
  }
  return true;
}

bool TPCalcSmeta::DB_Delete() {
  QSqlQuery q(Connection());
  if (!DatamoduleSupport::runBound(q, kDeleteSql, {ID})) {
    logLine(QStringLiteral("Ошибка TPCalcSmeta.DB_Delete :: ") + fault(q.lastError()));
    return false;
  }
  return true;
}

TOperationResult TPCalcSmeta::DB_DataLoad(const QList<TFieldNames> &AValue) {
  QSqlQuery q(Connection());
  if (!DatamoduleSupport::runBound(q, kRowSql, {ID})) {
    logLine(QStringLiteral("Ошибка TPCalcSmeta.DB_DataLoad :: ") + fault(q.lastError()));
    return rError;
  }
  if (!q.next())
    return rNotFound;
  const TSqlRowRead row(q);
  TOperationResult result = rOk;
  for (TFieldNames f : AValue) {
    switch (f) {
    case fnDescription:
      ParseDescription(row);
      break;
    case fnText:
      if (ParseText(row) != rOk)
        result = rError;
      break;
    case fnName:
      if (ParseName(row) != rOk)
        result = rError;
      break;
    }
  }
  return result;
}

TOperationResult TPCalcSmeta::DB_NameLoad() {
  QSqlQuery q(Connection());
  if (!DatamoduleSupport::runBound(q, kNameSql, {ID})) {
    logLine(QStringLiteral("Ошибка TPCalcSmeta.DB_NameLoad :: ") + fault(q.lastError()));
    return rError;
  }
  if (!q.next())
    return rNotFound;
  return ParseName(TSqlRowRead(q));
}

bool TPCalcSmeta::DB_Exist() {
  QSqlQuery q(Connection());
  if (!DatamoduleSupport::runBound(q, kExistSql, {ID}) || !q.next()) {
    logLine(QStringLiteral("Ошибка TPCalcSmeta.DB_Exist :: ") + fault(q.lastError()));
    return false;
  }
  return q.value(0).toInt() > 0;
}

namespace {

// One change of the lock: the stored NAME read under a row lock, its INUSE set to the new
// holder, and the NAME written back, all in one transaction. The transaction is rolled back on
// any refusal or failure; Why says what stopped it, Holder who holds the lock as it was read
// (-1 when it was not read).
struct TLockChange {
  QSqlDatabase db;
  int Holder = -1;
  QString Why;

  explicit TLockChange(const QSqlDatabase &Db) : db(Db) {}

  // Reads the stored NAME and its holder; false, rolled back, when it cannot be read.
  bool Read(int ID, TJSON &Name) {
    if (!db.transaction()) {
      Why = fault(db.lastError());
      return false;
    }
    QSqlQuery q(db);
    if (!DatamoduleSupport::runBound(q, kLockSql, {ID}))
      return Refuse(fault(q.lastError()));
    if (!q.next())
      return Refuse(QStringLiteral("no row"));
    if (!TPCalcData::RowObject(q.value(0).toString(), ID, Name))
      return Refuse(QStringLiteral("NAME not readable"));
    Holder = lockHolder(Name);
    return true;
  }
  // Writes NAME back with INUSE the new holder and, when given, STATUS (each in its place:
  // nothing else of the stored text changes) and commits.
  bool Write(int ID, TJSON &Name, int NewHolder, const VInteger &Status = VInteger()) {
    setText(Name, "INUSE", number(NewHolder));
    if (Status.ASSIGN)
      setText(Name, "STATUS", intText(Status));
    if (!TPCalcData::DB_Update(TCalcColumn::NAME, Json::Dump(Name), ID))
      return Refuse(QStringLiteral("NAME not written"));
    if (!db.commit())
      return Refuse(fault(db.lastError()));
    return true;
  }
  // Lets the row go without writing.
  void End() { db.rollback(); }
  static void setText(TJSON &Name, const char *Key, const QString &Value) {
    const TJSON text = Json::Str(Value);
    if (TJSON *pair = Json::Member(Name, QLatin1String(Key)))
      *pair = text;
    else
      Json::AppendPair(Name, Key, text);
  }
  bool Refuse(const QString &AWhy) {
    Why = AWhy;
    db.rollback();
    return false;
  }
};

} // namespace

bool TPCalcData::DB_NameChange(unsigned Changes, bool RefuseHeld, int &Holder,
                               const std::function<bool()> &Also) {
  const int me = CurrentUser();
  TLockChange change{Connection()};
  TJSON name;
  bool stored = false;
  if (change.Read(ID, name)) {
    if (RefuseHeld && change.Holder != 0 && change.Holder != me) {
      change.Refuse(QStringLiteral("held by %1").arg(change.Holder));
    } else {
      if (Changes & ncName)
        TLockChange::setText(name, "NAME", NAME.VALUE);
      if (Changes & ncPermissions) {
        const TJSON mine = NameJSON();
        for (const char *key : {"PERMISS_VIEW", "PERMISS_EDIT"}) {
          const TJSON *list = Json::Member(mine, QLatin1String(key));
          if (TJSON *pair = Json::Member(name, QLatin1String(key)))
            *pair = *list;
          else
            Json::AppendPair(name, key, *list);
        }
      }
      if (!TPCalcData::DB_Update(TCalcColumn::NAME, Json::Dump(name), ID))
        change.Refuse(QStringLiteral("NAME not written"));
      else if (Also && !Also())
        change.Refuse(QStringLiteral("the other columns not written"));
      else if (!change.db.commit())
        change.Refuse(fault(change.db.lastError()));
      else
        stored = true;
    }
  }
  Holder = change.Holder;
  logLine(QStringLiteral("TPCalcData.DB_NameChange ID = %1: ").arg(ID) +
          (stored ? QStringLiteral("OK") : QStringLiteral("REFUSED (%1)").arg(change.Why)));
  return stored;
}

bool TPCalcSmeta::DB_LockSmeta() {
  const int me = CurrentUser();
  TLockChange change{Connection()};
  TJSON name;
  bool locked = false;
  if (me <= 0) {
    change.Why = QStringLiteral("no current user");
  } else if (change.Read(ID, name)) {
    if (change.Holder != 0 && change.Holder != me)
      change.Refuse(QStringLiteral("held by %1").arg(change.Holder));
    else
      locked = change.Write(ID, name, me);
  }
  // The entry learns who holds the lock as it was read.
  if (locked)
    INUSE.VSet(me);
  else if (change.Holder > 0)
    INUSE.VSet(change.Holder);
  if (!locked) {
    logLine(QStringLiteral("Lock Smeta ID : %1 REFUSED (%2)").arg(ID).arg(change.Why));
    return false;
  }
  logLine(QStringLiteral("Lock Smeta ID : ") + number(ID));
  return true;
}

bool TPCalcSmeta::DB_UnlockSmeta() {
  const int me = CurrentUser();
  TLockChange change{Connection()};
  TJSON name;
  bool released = false;
  if (change.Read(ID, name)) {
    // The status a save set goes into NAME with the release, where the calculations window
    // reads it; a free entry gets it too.
    const VInteger stored = statusOf(name);
    const bool newStatus = STATUS.ASSIGN && (!stored.ASSIGN || stored.VALUE != STATUS.VALUE);
    if (change.Holder == 0 && !newStatus) {
      change.End(); // already free: nothing to write
      released = true;
    } else if (change.Holder != 0 && change.Holder != me) {
      change.Refuse(QStringLiteral("held by %1").arg(change.Holder));
    } else {
      released = change.Write(ID, name, 0, STATUS);
    }
  }
  if (released)
    INUSE.VSet(0);
  else if (change.Holder > 0)
    INUSE.VSet(change.Holder);
  if (!released)
    logLine(QStringLiteral("TPCalcSmeta.DB_UnlockSmeta : ID = %1 not released (%2)")
                .arg(ID)
                .arg(change.Why));
  logLine(QStringLiteral("Unlock Smeta ID : ") + number(ID) +
          (released ? QString() : QStringLiteral(" ERROR")));
  return released;
}

int TPCalcSmeta::NowInUse() {
  logLine(QStringLiteral("START TPCalcSmeta.NowInUse"));
  int result = 0;
  QSqlQuery q(Connection());
  if (!DatamoduleSupport::runBound(q, kInUseSql, {ID})) {
    logLine(QStringLiteral("Ошибка TPCalcSmeta.NowInUse :: ") + fault(q.lastError()));
    result = -1;
  } else if (q.next()) {
    TJSON name;
    if (RowObject(q.value(0).toString(), ID, name)) {
      result = lockHolder(name);
    } else {
      logLine(QStringLiteral("TPCalcSmeta.NowInUse : NAME of ID = %1 is not readable").arg(ID));
      result = -1;
    }
  }
  logLine(QStringLiteral("NOW InUse : ") + number(result));
  return result;
}

TOperationResult TPCalcSmeta::SetFull(int AID) {
  QSqlQuery q(Connection());
  if (!DatamoduleSupport::runBound(q, kFullSql, {AID})) {
    logError(QStringLiteral("ERROR TPCalcSmeta.SetFull : QSqlError :: ") + q.lastError().text());
    return rError;
  }
  if (!q.next())
    return rNo;
  const TSqlRowRead row(q);
  ParseText(row);
  ParseName(row);
  return rOk;
}

void TPCalcSmeta::Redraw() {
  TMemTable *ds = getDataSet();
  if (ds == nullptr)
    return;
  RedrawBase(*ds);
  // A window's table without one of the columns simply does not show it.
  const auto put = [ds](const char *field, const QVariant &value) {
    const TField f = ds->FindField(QLatin1String(field));
    if (f.IsValid())
      f.SetValue(value);
  };
  put("INUSE", INUSE.VGetVar());
  put("PRESSMARK", PRESSMARK.VGetVar());
  put("VERSION", VERSION.VGetVar());
  put("CALC_NUMBER", CALC_NUMBER.VGetVar());
  put("UPD_USER", UPD_USER.VGetVar());
  put("UPD_DATE", UPD_DATE.VGetVar());
  put("UPD_USER_FIO", UPD_USER_FIO.VGetVar());
  for (const TTotal &t : Totals())
    if (t.Summed)
      put(t.Name, (this->*t.Field).VGetVar());
}

void TPCalcSmeta::Draw() {
  TMemTable *ds = getDataSet();
  if (ds == nullptr)
    return;
  TControlsDisabled detached(*ds);
  if (!ds->Locate(QStringLiteral("ID"), ID))
    return;
  ds->Edit();
  Redraw();
  ds->Post();
}

bool TPCalcSmeta::Add(QWidget *aParent_Form, TSmetaCallBack CallBack) {
  ISmetaParWindow *w = SmetaParWindow();
  TPCalc *calc = GetCalc();
  if (w == nullptr || calc == nullptr) {
    logLine(QStringLiteral("TPCalcSmeta.Add : the estimate parameters window is not registered"));
    return false;
  }
  w->AddSmeta(aParent_Form, *calc, std::move(CallBack));
  return true;
}

bool TPCalcSmeta::EditParameters(QWidget *aParent_Form, TSmetaCallBack CallBack) {
  ISmetaParWindow *w = SmetaParWindow();
  if (w == nullptr) {
    logLine(QStringLiteral(
        "TPCalcSmeta.EditParameters : the estimate parameters window is not registered"));
    return false;
  }
  w->EditSmeta(aParent_Form, *this, std::move(CallBack));
  return true;
}

bool TPCalcSmeta::EditPermissions(QWidget *aParent_Form, TCalcDataCallBack CallBack) {
  IPermissionWindow *w = PermissionWindow();
  if (w == nullptr) {
    logLine(QStringLiteral("TPCalcSmeta.EditPermissions : the rights window is not registered"));
    return false;
  }
  w->EditPermissions(aParent_Form, *this, ptSmeta, std::move(CallBack));
  return true;
}

void TPCalcSmeta::TakeTotals(TPSmeta &Smeta) {
  TObjectSummary whole, base, add, rel;
  Smeta.GetSummary(whole);
  Smeta.GetSummaryO(base);
  Smeta.GetSummaryA(add);
  Smeta.GetSummaryS(rel);
  for (const TPCalcData::TTotal &t : TPCalcData::Totals()) {
    const TObjectSummary *from = nullptr;
    switch (t.Block) {
    case TPCalcData::TTotalBlock::O:
      from = &base;
      break;
    case TPCalcData::TTotalBlock::D:
      from = &add;
      break;
    case TPCalcData::TTotalBlock::S:
      from = &rel;
      break;
    case TPCalcData::TTotalBlock::T:
      from = &whole;
      break;
    }
    if (t.Summary != nullptr)
      this->*t.Field = from->*t.Summary;
  }
}

void TPCalcSmeta::TakeEstimate(TPSmeta &Smeta) {
  DESCRIPTION = Json::Dump(Smeta.JCLOSE);
  TakeTotals(Smeta);
  DEVELOP_BEGIN.VSet(Smeta.GetMinimalDateBegin());
  DEVELOP_END.VSet(Smeta.GetMaximumDateEnd());
  DATE_CALCULATION = Smeta.Options->DATECALC;
  Flag_USN.VSet(Smeta.Options->USN_FLAG ? 1 : 0);
  STATUS.VSet(Smeta.GetSmetaStatus());
  PARTLISTSTRING.VSet(Smeta.PARTLISTSTRING);
}
