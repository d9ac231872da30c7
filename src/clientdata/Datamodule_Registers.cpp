// The organisation's own registers: construction objects (loc_constr_objects), contracts
// (loc_contracts), customers (loc_customers) and performers (loc_perfomers), written, listed
// with their rights and looked up by id.
//
// Every value is bound and every table name is one of the client's own. A key missing from a
// row's TEXT reads as empty or 0. The viewer shows statements and, for a performer's text, only
// the table, the id and the length: a deciphered text never reaches a log or viewer line.

#include "Datamodule.h"
#include "DatamoduleSupport.h"

#include "JsonFacade.h"
#include "UApp_Options.h"
#include "UClientIdentity.h"
#include "UJsonReaders.h"
#include "ULogStrings.h"
#include "UPermissions.h"

#include <QSqlError>
#include <QSqlQuery>

#include <exception>

namespace {

using DatamoduleSupport::intColumn;
using DatamoduleSupport::logLine;

constexpr int kStateDeleted = 2;
constexpr int kContractFolder = 1;
constexpr int kDepartment = 1;
constexpr int kPerson = 2;
// The shared directory of a head's positions.
constexpr int kHeadPositions = 9;

const QString kNoRights = QStringLiteral("-# нет прав #-");
const QString kNotLoaded = QStringLiteral("- не загружено -");

const QString kObjectsNotDecoded = QStringLiteral("Ошибка раcшифровывания данных");
const QString kObjectsListNotDecoded = QStringLiteral("Ошибка распаковки Loc_ConstrObjects");
const QString kContractsNotDecoded =
    QStringLiteral("Parse_Loc_Contracts_data : Ошибка распаковки данных");
const QString kPerformersNotDecoded = QStringLiteral("Ошибка раcшифровывания данных");

QString insertSql(const char *table) {
  return QStringLiteral("INSERT INTO %1\r(ID, SRT, TEXT)\rVALUES\r(?,\r?,\r?)")
      .arg(QLatin1String(table));
}
QString updateSql(const char *table) {
  return QStringLiteral("UPDATE %1\rSET SRT = ?,\rTEXT = ?\rWHERE ID = ?")
      .arg(QLatin1String(table));
}
QString listSql(const char *table) {
  return QStringLiteral("SELECT * FROM %1 ORDER BY SRT").arg(QLatin1String(table));
}
QString byIdSql(const char *table) {
  return QStringLiteral("SELECT * FROM %1 WHERE ID = ? LIMIT 1").arg(QLatin1String(table));
}

const QString kDeleteObjectSql = QStringLiteral("DELETE FROM loc_constr_objects WHERE ID = ?");
const QString kDeleteCalculationsSql =
    QStringLiteral("DELETE FROM calculation_list WHERE OBJECT_ID = ?");

// A pair's text read as a number: 0 when it is missing or no whole number.
int pairInt(const TJSON &obj, const char *key) {
  return SafeStrToInt(JsonToText(obj, QLatin1String(key)));
}
QString pairText(const TJSON &obj, const char *key) {
  return JsonToText(obj, QLatin1String(key));
}
// 0 when the key is missing; otherwise the tolerant reading of either decimal separator.
double pairFloat(const TJSON &obj, const char *key) {
  if (!Json::MemberText(obj, QLatin1String(key)))
    return 0;
  return JsonToFloat(obj, QLatin1String(key));
}
TDate pairDate(const TJSON &obj, const char *key) {
  return UnixDateToDate(pairText(obj, key));
}

void setText(TJSON &obj, const char *key, const QString &value) {
  Json::SetPair(obj, QLatin1String(key), value);
}
void setInt(TJSON &obj, const char *key, int value) {
  Json::SetPair(obj, QLatin1String(key), QString::number(value));
}
void setDate(TJSON &obj, const char *key, TDate value) {
  Json::SetPair(obj, QLatin1String(key), DateToYMD(value));
}

// A JSON list of another kind grants nothing.
bool mayView(int userId, const QString &permissView) {
  try {
    return JsonArrayHasId(userId, permissView);
  } catch (const std::exception &) {
    return false;
  }
}
bool mayViewChecked(int userId, const QString &permissEdit, const QString &permissView) {
  try {
    TPermissions p;
    p.Init(permissEdit, permissView);
    return PermCanView(userId, p);
  } catch (const std::exception &) {
    return false;
  }
}

// The user's name as the organisation's list has it, without moving the list.
void fieldInt(TMemTable &t, const char *name, int value) {
  t.FieldByName(QLatin1String(name)).SetAsInteger(value);
}
void fieldText(TMemTable &t, const char *name, const QString &value) {
  t.FieldByName(QLatin1String(name)).SetAsString(value);
}
void fieldDate(TMemTable &t, const char *name, TDate value) {
  t.FieldByName(QLatin1String(name)).SetAsDateTime(value);
}
void fieldFloat(TMemTable &t, const char *name, double value) {
  t.FieldByName(QLatin1String(name)).SetAsFloat(value);
}
int readInt(TMemTable &t, const char *name) {
  return t.FieldByName(QLatin1String(name)).AsInteger();
}
QString readText(TMemTable &t, const char *name) {
  return t.FieldByName(QLatin1String(name)).AsString();
}
TDate readDate(TMemTable &t, const char *name) {
  return t.FieldByName(QLatin1String(name)).AsDateTime();
}
double readFloat(TMemTable &t, const char *name) {
  return t.FieldByName(QLatin1String(name)).AsFloat();
}

// Writes the row of the current record inside an edit; a failure cancels the edit.
template <typename Fill> bool editRow(TMemTable &t, Fill fill) {
  try {
    t.Edit();
    fill();
    t.Post();
    return true;
  } catch (const std::exception &) {
    if (t.State() != TDataSetState::Browse)
      t.Cancel();
    return false;
  }
}

void reportOne(const QString &message, int id) {
  TUndecodableRows undecodable(message);
  undecodable.Add(id);
}

// ---- decoders: the key columns first, then TEXT; false when TEXT does not decode ----

bool parseObject(const TDTA &dta, const IDataSetRead &row, TLoc_ConstrObjects_Rec &rec) {
  rec.ID = intColumn(row, "ID");
  rec.SRT = intColumn(row, "SRT");
  rec.TEXT = row.Value(QStringLiteral("TEXT")).toString();
  TJSON obj;
  if (!dta.RowTextDecode(rec.TEXT, rec.ID, obj))
    return false;
  // A list stored as adjacent arrays ("[1][2]") is one list.
  const auto joined = [&obj](const char *key) {
    return pairText(obj, key).replace(QStringLiteral("]["), QStringLiteral(","));
  };
  rec.PARENT_ID = pairInt(obj, "PARENT_ID");
  rec.TYP = pairInt(obj, "TYP");
  rec.IMGINDEX = qint16(pairInt(obj, "IMGINDEX"));
  rec.USER_ID = pairInt(obj, "USER_ID");
  rec.PERMISS_VIEW = joined("PERMISS_VIEW");
  rec.PERMISS_EDIT = joined("PERMISS_EDIT");
  rec.NAME = pairText(obj, "NAME");
  rec.PRESSMARK = pairText(obj, "PRESSMARK");
  rec.ADDR = pairText(obj, "ADDR");
  rec.DETAILS = pairText(obj, "DETAILS");
  rec.INFO = pairText(obj, "INFO");
  rec.UPD_USER = pairInt(obj, "UPD_USER");
  rec.UPD_DATE = pairDate(obj, "UPD_DATE");
  return true;
}

bool parseContract(TDTA &dta, const IDataSetRead &row, TLoc_Contracts_Rec &rec) {
  rec.ID = intColumn(row, "ID");
  rec.SRT = intColumn(row, "SRT");
  rec.TEXT = row.Value(QStringLiteral("TEXT")).toString();
  TJSON obj;
  if (!dta.RowTextDecode(rec.TEXT, rec.ID, obj))
    return false;
  rec.PARENT_ID = pairInt(obj, "PARENT_ID");
  rec.TYP = pairInt(obj, "TYP");
  rec.IMGINDEX = qint16(pairInt(obj, "IMGINDEX"));
  rec.CONTRACT_STATUS = qint16(pairInt(obj, "CONTRACT_STATUS"));
  rec.USER_ID = pairInt(obj, "USER_ID");
  rec.PERMISS_VIEW = pairText(obj, "PERMISS_VIEW");
  rec.PERMISS_EDIT = pairText(obj, "PERMISS_EDIT");
  rec.CONTRACT_NUM = pairText(obj, "CONTRACT_NUM");
  rec.CONTRACT_DATE = pairDate(obj, "CONTRACT_DATE");
  rec.NAME = pairText(obj, "NAME");
  rec.CONTRACT_PERFORMER = pairInt(obj, "CONTRACT_PERFORMER");
  rec.INFO = pairText(obj, "INFO");
  rec.DATE_BEGIN = pairDate(obj, "DATE_BEGIN");
  rec.DATE_END = pairDate(obj, "DATE_END");
  rec.CUSTOMER_ID = pairInt(obj, "CUSTOMER_ID");
  rec.OBJECT_ID = pairInt(obj, "OBJECT_ID");
  rec.STATE = pairInt(obj, "STATE");
  rec.UPD_USER = pairInt(obj, "UPD_USER");
  rec.UPD_DATE = pairDate(obj, "UPD_DATE");

  TLoc_Performers_Rec performer;
  dta.Loc_Perfomers_GetVal(rec.CONTRACT_PERFORMER, performer);
  rec.CNT_PERFORMER_FIO = performer.OpResult == rOk ? performer.FIO : QString();
  TLoc_ConstrObjects_Rec object;
  dta.Loc_ConstrObjects_Rec_GetChecked(dta.Options.Act_User.ID, rec.OBJECT_ID, object);
  rec.OBJECT_NAME = object.NAME;
  rec.CUSTOMER_NAME = kNotLoaded;
  return true;
}

bool parseCustomer(const TDTA &dta, const IDataSetRead &row, TLoc_Customers_Rec &rec) {
  rec.ID = intColumn(row, "ID");
  rec.SRT = intColumn(row, "SRT");
  rec.TEXT = row.Value(QStringLiteral("TEXT")).toString();
  TJSON obj;
  if (!dta.RowTextDecode(rec.TEXT, rec.ID, obj))
    return false;
  rec.PARENT_ID = pairInt(obj, "PARENT_ID");
  rec.TYP = pairInt(obj, "TYP");
  rec.IMGINDEX = qint16(pairInt(obj, "IMGINDEX"));
  rec.USER_ID = pairInt(obj, "USER_ID");
  rec.REGION_ID = pairInt(obj, "REGION_ID");
  rec.VED_ID = pairInt(obj, "VED_ID");
  rec.RUK_DOLJN_ID = pairInt(obj, "RUK_DOLJN_ID");
  rec.PERMISS_VIEW = pairText(obj, "PERMISS_VIEW");
  rec.PERMISS_EDIT = pairText(obj, "PERMISS_EDIT");
  rec.NAME = pairText(obj, "NAME");
  rec.S_NAME = pairText(obj, "S_NAME");
  rec.ADDRESS = pairText(obj, "ADDRESS");
  rec.BANK_ACCOUNT = pairText(obj, "BANK_ACCOUNT");
  rec.BANK_DETAILS = pairText(obj, "BANK_DETAILS");
  rec.REGION_TEXT.clear();
  rec.VED_NAME.clear();
  rec.RUK_DOLJN_TEXT.clear();
  rec.RUK_FIO = pairText(obj, "RUK_FIO");
  rec.RUK_FIO_R = pairText(obj, "RUK_FIO_R");
  rec.RUK_BASE_TEXT = pairText(obj, "RUK_BASE_TEXT");
  rec.PHONE = pairText(obj, "PHONE");
  rec.EMAIL = pairText(obj, "EMAIL");
  rec.WEBSITE = pairText(obj, "WEBSITE");
  rec.UNN = pairText(obj, "UNN");
  rec.OKPO = pairText(obj, "OKPO");
  rec.INFO = pairText(obj, "INFO");
  rec.STATE = pairInt(obj, "STATE");
  rec.UPD_USER = pairInt(obj, "UPD_USER");
  rec.UPD_DATE = pairDate(obj, "UPD_DATE");
  return true;
}

bool parsePerformer(TDTA &dta, const IDataSetRead &row, TLoc_Performers_Rec &rec) {
  rec.ID = intColumn(row, "ID");
  rec.SRT = intColumn(row, "SRT");
  rec.TEXT = row.Value(QStringLiteral("TEXT")).toString();
  TJSON obj;
  if (!dta.RowTextDecode(rec.TEXT, rec.ID, obj))
    return false;
  rec.FIO = pairText(obj, "FIO");
  rec.DEPARTMENT_TEXT = pairText(obj, "DEPARTMENT_TEXT");
  rec.DOLJN_TEXT = pairText(obj, "DOLJN_TEXT");
  rec.CONTACTS = pairText(obj, "CONTACTS");
  rec.INFO = pairText(obj, "INFO");
  rec.TYP = pairInt(obj, "TYP");
  rec.IMG_INDEX = pairInt(obj, "IMG_INDEX");
  rec.PARENT_ID = pairInt(obj, "PARENT_ID");
  rec.DEPARTMENT_ID = pairInt(obj, "DEPARTMENT_ID");
  rec.GROUP_ID = pairInt(obj, "GROUP_ID");
  rec.DOLJN_ID = pairInt(obj, "DOLJN_ID");
  rec.DOLJN_ETC_ID = pairInt(obj, "DOLJN_ETC_ID");
  rec.STATE = quint8(pairInt(obj, "STATE"));
  rec.UPD_USER = pairInt(obj, "UPD_USER");
  rec.TARIF_IND = pairFloat(obj, "TARIF_IND");
  rec.TARIF_IND_ETS = pairFloat(obj, "TARIF_IND_ETS");
  rec.UPD_DATE = pairDate(obj, "UPD_DATE");
  if (rec.TYP != kDepartment) {
    TDirectory_Rec position;
    dta.Directory_Rec_Get(0, rec.DOLJN_ETC_ID, position);
    rec.DOLJN_ETC_TEXT = position.Name;
  }
  return true;
}

// A new row with ID and SRT allocated, its text made for the new id.
template <typename Rec, typename ToText>
bool insertRow(TDTA &dta, const char *table, Rec &rec, ToText toText) {
  const QString sql = insertSql(table);
  dta.ShowRequest(sql);
  TDTA::TNewRow row;
  const bool ok = dta.InsertNewRow(
      QLatin1String(table), true, sql,
      [&rec, &toText](const TDTA::TNewRow &r) {
        Rec copy = rec;
        copy.ID = r.ID;
        copy.SRT = r.SRT;
        QString text;
        toText(copy, text);
        if (text.isEmpty())
          return QVariantList(); // the row cannot be enciphered: nothing is inserted
        return QVariantList{r.ID, r.SRT, text};
      },
      row);
  if (ok) {
    rec.ID = row.ID;
    rec.SRT = row.SRT;
  }
  return ok;
}

template <typename Rec, typename ToText>
bool updateRow(TDTA &dta, const char *table, const Rec &rec, ToText toText) {
  QString text;
  toText(rec, text);
  if (text.isEmpty())
    return false; // never a row without its text
  const QString sql = updateSql(table);
  dta.ShowRequest(sql);
  QSqlQuery q(dta.Connection());
  return dta.ExecSQLOn(sql, q, {rec.SRT, text, rec.ID});
}

enum class TGot { None, Decoded, Undecodable };

// The row with that id read into a fresh record that replaces rec (on a query of its own); a
// row that does not decode is reported in its box (when there are words for it) and keeps its
// key columns. Nothing changes when there is no row.
template <typename Rec, typename Parse>
TGot getRow(TDTA &dta, const char *table, int id, Rec &rec, Parse parse, const QString &message) {
  QSqlQuery q(dta.Connection());
  if (!dta.OpenSQLOn(byIdSql(table), q, {id}) || !q.first())
    return TGot::None;
  const TSqlRowRead row(q);
  Rec fresh;
  const bool ok = parse(row, fresh);
  if (!ok && !message.isEmpty())
    reportOne(message, fresh.ID);
  rec = fresh;
  return ok ? TGot::Decoded : TGot::Undecodable;
}

} // namespace

void TDTA::LayoutRegisterTables() {
  constexpr TFieldType I = TFieldType::Integer;
  constexpr TFieldType S = TFieldType::String;
  constexpr TFieldType M = TFieldType::Memo;
  constexpr TFieldType F = TFieldType::Float;
  constexpr TFieldType D = TFieldType::Date;
  const auto layout = [](TMemTable &t,
                         std::initializer_list<std::pair<const char *, TFieldType>> cols) {
    t.Close();
    t.ClearFields();
    for (const auto &c : cols)
      t.AddField(QLatin1String(c.first), c.second);
    t.Open();
  };
  layout(M_ConstrObject, {{"ID", I},
                          {"SRT", I},
                          {"PARENT_ID", I},
                          {"TYP", I},
                          {"IMGINDEX", I},
                          {"USER_ID", I},
                          {"PERMISS_VIEW", S},
                          {"PERMISS_EDIT", S},
                          {"NAME", S},
                          {"PRESSMARK", S},
                          {"ADDR", S},
                          {"DETAILS", M},
                          {"INFO", M},
                          {"UPD_USER", I},
                          {"UPD_DATE", D},
                          {"STATE", I}});
  layout(M_Contracts, {{"ID", I},
                       {"SRT", I},
                       {"PARENT_ID", I},
                       {"TYP", I},
                       {"IMGINDEX", I},
                       {"CONTRACT_STATUS", I},
                       {"USER_ID", I},
                       {"USER_FIO", S},
                       {"PERMISS_VIEW", S},
                       {"PERMISS_EDIT", S},
                       {"CONTRACT_NUM", S},
                       {"CONTRACT_DATE", D},
                       {"NAME", S},
                       {"CONTRACT_PERFORMER", I},
                       {"CNT_PERFORMER_FIO", S},
                       {"DATE_BEGIN", D},
                       {"DATE_END", D},
                       {"CUSTOMER_ID", I},
                       {"CUSTOMER_NAME", S},
                       {"OBJECT_ID", I},
                       {"OBJECT_NAME", S},
                       {"INFO", M},
                       {"UPD_USER", I},
                       {"UPD_DATE", D},
                       {"View_Name", S},
                       {"STATE", I}});
  layout(M_Customers,
         {{"ID", I},           {"SRT", I},          {"PARENT_ID", I},     {"TYP", I},
          {"IMGINDEX", I},     {"USER_ID", I},      {"USER_FIO", S},      {"PERMISS_VIEW", S},
          {"PERMISS_EDIT", S}, {"NAME", S},         {"S_NAME", S},        {"REGION_ID", I},
          {"REGION_TEXT", S},  {"VED_ID", I},       {"VED_NAME", S},      {"ADDRESS", S},
          {"BANK_ACCOUNT", S}, {"BANK_DETAILS", M}, {"RUK_DOLJN_ID", I},  {"RUK_DOLJN_TEXT", S},
          {"RUK_FIO", S},      {"RUK_FIO_R", S},    {"RUK_BASE_TEXT", S}, {"PHONE", S},
          {"EMAIL", S},        {"WEBSITE", S},      {"UNN", S},           {"OKPO", S},
          {"INFO", M},         {"UPD_USER", I},     {"UPD_USER_FIO", S},  {"UPD_DATE", D},
          {"View_Name", S},    {"STATE", I}});
  layout(M_locPerformers, {{"ID", I},
                           {"PARENT_ID", I},
                           {"TYP", I},
                           {"IMG_INDEX", I},
                           {"SRT", I},
                           {"FIO", S},
                           {"DEPARTMENT_ID", I},
                           {"DEPARTMENT_TEXT", S},
                           {"GROUP_ID", I},
                           {"GROUP_TEXT", S},
                           {"DOLJN_TEXT", S},
                           {"DOLJN_ID", I},
                           {"TARIF_IND", F},
                           {"DOLJN_ETC_ID", I},
                           {"DOLJN_ETC_TEXT", S},
                           {"TARIF_IND_ETS", F},
                           {"CONTACTS", M},
                           {"INFO", M},
                           {"UPD_USER", I},
                           {"UPD_USER_FIO", S},
                           {"UPD_DATE", D},
                           {"STATE", S}});
}

// ---- construction objects ----

void TDTA::Loc_ConstrObjects_Rec_ToText(const TLoc_ConstrObjects_Rec &Rec, QString &Text) {
  TJSON obj = TJSON::object();
  setInt(obj, "PARENT_ID", Rec.PARENT_ID);
  setInt(obj, "TYP", Rec.TYP);
  setInt(obj, "IMGINDEX", Rec.IMGINDEX);
  setInt(obj, "USER_ID", Rec.USER_ID);
  setText(obj, "PERMISS_VIEW", Rec.PERMISS_VIEW);
  setText(obj, "PERMISS_EDIT", Rec.PERMISS_EDIT);
  setText(obj, "NAME", Rec.NAME);
  setText(obj, "PRESSMARK", Rec.PRESSMARK);
  setText(obj, "ADDR", Rec.ADDR);
  setText(obj, "DETAILS", Rec.DETAILS);
  setText(obj, "INFO", Rec.INFO);
  setInt(obj, "UPD_USER", Rec.UPD_USER);
  setDate(obj, "UPD_DATE", Rec.UPD_DATE);
  RowTextEncode(obj, Rec.ID, Text);
}

bool TDTA::Loc_ConstrObjects_Rec_Insert(TLoc_ConstrObjects_Rec &Rec) {
  Rec.UPD_USER = Options.Act_User.ID;
  Rec.UPD_DATE = TextFormat::today();
  return insertRow(
      *this, "loc_constr_objects", Rec,
      [this](const TLoc_ConstrObjects_Rec &r, QString &t) { Loc_ConstrObjects_Rec_ToText(r, t); });
}

bool TDTA::Loc_ConstrObjects_Rec_Update(const TLoc_ConstrObjects_Rec &Rec) {
  TLoc_ConstrObjects_Rec rec = Rec;
  rec.UPD_USER = Options.Act_User.ID;
  rec.UPD_DATE = TextFormat::today();
  return updateRow(
      *this, "loc_constr_objects", rec,
      [this](const TLoc_ConstrObjects_Rec &r, QString &t) { Loc_ConstrObjects_Rec_ToText(r, t); });
}

void TDTA::Loc_ConstrObjects_Rec_ToDataSet(const TLoc_ConstrObjects_Rec &Rec, TMemTable &DataSet) {
  editRow(DataSet, [&] {
    fieldInt(DataSet, "ID", Rec.ID);
    fieldInt(DataSet, "SRT", Rec.SRT);
    fieldInt(DataSet, "PARENT_ID", Rec.PARENT_ID);
    fieldInt(DataSet, "TYP", Rec.TYP);
    fieldInt(DataSet, "IMGINDEX", Rec.IMGINDEX);
    fieldInt(DataSet, "USER_ID", Rec.USER_ID);
    fieldText(DataSet, "PERMISS_VIEW", Rec.PERMISS_VIEW);
    fieldText(DataSet, "PERMISS_EDIT", Rec.PERMISS_EDIT);
    fieldText(DataSet, "NAME", Rec.NAME);
    fieldText(DataSet, "PRESSMARK", Rec.PRESSMARK);
    fieldText(DataSet, "ADDR", Rec.ADDR);
    fieldText(DataSet, "DETAILS", Rec.DETAILS);
    fieldText(DataSet, "INFO", Rec.INFO);
    fieldInt(DataSet, "UPD_USER", Rec.UPD_USER);
    fieldDate(DataSet, "UPD_DATE", Rec.UPD_DATE);
  });
}

void TDTA::Loc_ConstrObjects_DataSet_ToRec(TMemTable &DataSet, TLoc_ConstrObjects_Rec &Rec) {
  if (!DataSet.Active())
    return;
  Rec.ID = readInt(DataSet, "ID");
  Rec.SRT = readInt(DataSet, "SRT");
  Rec.PARENT_ID = readInt(DataSet, "PARENT_ID");
  Rec.TYP = readInt(DataSet, "TYP");
  Rec.IMGINDEX = qint16(readInt(DataSet, "IMGINDEX"));
  Rec.USER_ID = readInt(DataSet, "USER_ID");
  Rec.PERMISS_VIEW = readText(DataSet, "PERMISS_VIEW");
  Rec.PERMISS_EDIT = readText(DataSet, "PERMISS_EDIT");
  Rec.NAME = readText(DataSet, "NAME");
  Rec.PRESSMARK = readText(DataSet, "PRESSMARK");
  Rec.ADDR = readText(DataSet, "ADDR");
  Rec.DETAILS = readText(DataSet, "DETAILS");
  Rec.INFO = readText(DataSet, "INFO");
  Rec.UPD_USER = readInt(DataSet, "UPD_USER");
  Rec.UPD_DATE = readDate(DataSet, "UPD_DATE");
}

void TDTA::Loc_ConstrObjects_Rec_Clear(TLoc_ConstrObjects_Rec &Rec) {
  Rec = TLoc_ConstrObjects_Rec();
  Rec.UPD_USER = Options.Act_User.ID;
  Rec.UPD_DATE = TextFormat::today();
}

void TDTA::Parse_Loc_ConstrObjects_data(const PClientIdentity &, const IDataSetRead &DataSet,
                                        TLoc_ConstrObjects_Rec &Rec) {
  if (!parseObject(*this, DataSet, Rec))
    reportOne(kObjectsNotDecoded, Rec.ID);
}

bool TDTA::Loc_ConstrObjects_Rec_Get(int ID, TLoc_ConstrObjects_Rec &Rec) {
  return TGot::Decoded == getRow(
                              *this, "loc_constr_objects", ID, Rec,
                              [this](const IDataSetRead &row, TLoc_ConstrObjects_Rec &r) {
                                return parseObject(*this, row, r);
                              },
                              kObjectsNotDecoded);
}

void TDTA::Loc_ConstrObjects_Rec_GetOrClear(int ID, TLoc_ConstrObjects_Rec &Rec) {
  if (!Loc_ConstrObjects_Rec_Get(ID, Rec))
    Loc_ConstrObjects_Rec_Clear(Rec);
}

void TDTA::Loc_ConstrObjects_List(int, TMemTable &DataSet) {
  TControlsDisabled off(DataSet);
  DataSet.Close();
  DataSet.Open();
  QSqlQuery q(Connection());
  if (!OpenSQLOn(listSql("loc_constr_objects"), q) || !q.first())
    return;
  TUndecodableRows undecodable(kObjectsListNotDecoded);
  const TSqlRowRead row(q);
  do {
    TLoc_ConstrObjects_Rec rec;
    if (!parseObject(*this, row, rec))
      undecodable.Add(rec.ID); // still listed with its key columns
    DataSet.Append();
    Loc_ConstrObjects_Rec_ToDataSet(rec, DataSet);
  } while (q.next());
  DataSet.First();
}

void TDTA::Loc_ConstrObjects_Rec_GetChecked(int UserID, int ID, TLoc_ConstrObjects_Rec &Rec) {
  TLoc_ConstrObjects_Rec found;
  if (getRow(
          *this, "loc_constr_objects", ID, found,
          [this](const IDataSetRead &row, TLoc_ConstrObjects_Rec &r) {
            return parseObject(*this, row, r);
          },
          kObjectsNotDecoded) == TGot::None) {
    Rec.ID = -1;
    Rec.NAME.clear();
    Rec.OpResult = rNotFound;
    return;
  }
  if (UserID <= 0 || mayViewChecked(UserID, found.PERMISS_EDIT, found.PERMISS_VIEW)) {
    Rec = found;
    return;
  }
  Rec.ID = -1;
  Rec.NAME = kNoRights;
  Rec.OpResult = rError;
}

bool TDTA::Loc_ConstrObjects_Rec_Delete(const TLoc_ConstrObjects_Rec &Rec) {
  // An object deleted without its calculations (or the reverse) would leave rows no window
  // reaches: both go, or neither.
  QSqlDatabase db = Connection();
  if (!db.transaction()) {
    logLine(QStringLiteral("TDTA.Loc_ConstrObjects_Rec_Delete: ") + db.lastError().text());
    return false;
  }
  QSqlQuery q(db);
  const bool ok =
      ExecSQLOn(kDeleteObjectSql, q, {Rec.ID}) && ExecSQLOn(kDeleteCalculationsSql, q, {Rec.ID});
  if (ok && db.commit())
    return true;
  db.rollback();
  return false;
}

// ---- contracts ----

void TDTA::Loc_Contracts_Rec_ToText(const TLoc_Contracts_Rec &Rec, QString &Text) {
  TJSON obj = TJSON::object();
  setInt(obj, "PARENT_ID", Rec.PARENT_ID);
  setInt(obj, "TYP", Rec.TYP);
  setInt(obj, "IMGINDEX", Rec.IMGINDEX);
  setInt(obj, "CONTRACT_STATUS", Rec.CONTRACT_STATUS);
  setInt(obj, "USER_ID", Rec.USER_ID);
  setText(obj, "PERMISS_VIEW", Rec.PERMISS_VIEW);
  setText(obj, "PERMISS_EDIT", Rec.PERMISS_EDIT);
  setText(obj, "CONTRACT_NUM", Rec.CONTRACT_NUM);
  setDate(obj, "CONTRACT_DATE", Rec.CONTRACT_DATE);
  setText(obj, "NAME", Rec.NAME);
  setInt(obj, "CONTRACT_PERFORMER", Rec.CONTRACT_PERFORMER);
  setText(obj, "INFO", Rec.INFO);
  setDate(obj, "DATE_BEGIN", Rec.DATE_BEGIN);
  setDate(obj, "DATE_END", Rec.DATE_END);
  setInt(obj, "CUSTOMER_ID", Rec.CUSTOMER_ID);
  setInt(obj, "OBJECT_ID", Rec.OBJECT_ID);
  setInt(obj, "STATE", Rec.STATE);
  setInt(obj, "UPD_USER", Rec.UPD_USER);
  setDate(obj, "UPD_DATE", Rec.UPD_DATE);
  RowTextEncode(obj, Rec.ID, Text);
}

bool TDTA::Loc_Contracts_Rec_Insert(TLoc_Contracts_Rec &Rec) {
  Rec.UPD_USER = Options.Act_User.ID;
  Rec.UPD_DATE = TextFormat::today();
  return insertRow(*this, "loc_contracts", Rec, [this](const TLoc_Contracts_Rec &r, QString &t) {
    Loc_Contracts_Rec_ToText(r, t);
  });
}

bool TDTA::Loc_Contracts_Rec_Update(const TLoc_Contracts_Rec &Rec) {
  TLoc_Contracts_Rec rec = Rec;
  rec.UPD_USER = Options.Act_User.ID;
  rec.UPD_DATE = TextFormat::today();
  return updateRow(*this, "loc_contracts", rec, [this](const TLoc_Contracts_Rec &r, QString &t) {
    Loc_Contracts_Rec_ToText(r, t);
  });
}

void TDTA::Loc_Contracts_Rec_ToDataSet(const TLoc_Contracts_Rec &Rec, TMemTable &DataSet) {
  const QString viewName =
      Rec.TYP == kContractFolder
          ? Rec.NAME
          : QStringLiteral("№ %1 от %2 [%3]")
                .arg(Rec.CONTRACT_NUM, TextFormat::dateText(Rec.CONTRACT_DATE), Rec.NAME);
  editRow(DataSet, [&] {
    fieldInt(DataSet, "ID", Rec.ID);
    fieldInt(DataSet, "SRT", Rec.SRT);
    fieldInt(DataSet, "PARENT_ID", Rec.PARENT_ID);
    fieldInt(DataSet, "TYP", Rec.TYP);
    fieldInt(DataSet, "IMGINDEX", Rec.IMGINDEX);
    fieldInt(DataSet, "CONTRACT_STATUS", Rec.CONTRACT_STATUS);
    fieldInt(DataSet, "USER_ID", Rec.USER_ID);
    fieldText(DataSet, "PERMISS_VIEW", Rec.PERMISS_VIEW);
    fieldText(DataSet, "PERMISS_EDIT", Rec.PERMISS_EDIT);
    fieldText(DataSet, "CONTRACT_NUM", Rec.CONTRACT_NUM);
    fieldDate(DataSet, "CONTRACT_DATE", Rec.CONTRACT_DATE);
    fieldText(DataSet, "NAME", Rec.NAME);
    fieldInt(DataSet, "CONTRACT_PERFORMER", Rec.CONTRACT_PERFORMER);
    fieldText(DataSet, "CNT_PERFORMER_FIO", Rec.CNT_PERFORMER_FIO);
    fieldDate(DataSet, "DATE_BEGIN", Rec.DATE_BEGIN);
    fieldDate(DataSet, "DATE_END", Rec.DATE_END);
    fieldInt(DataSet, "CUSTOMER_ID", Rec.CUSTOMER_ID);
    fieldText(DataSet, "CUSTOMER_NAME", Rec.CUSTOMER_NAME);
    fieldInt(DataSet, "OBJECT_ID", Rec.OBJECT_ID);
    fieldText(DataSet, "OBJECT_NAME", Rec.OBJECT_NAME);
    fieldText(DataSet, "INFO", Rec.INFO);
    fieldInt(DataSet, "UPD_USER", Rec.UPD_USER);
    fieldDate(DataSet, "UPD_DATE", Rec.UPD_DATE);
    fieldText(DataSet, "View_Name", viewName);
    fieldInt(DataSet, "STATE", Rec.STATE);
  });
}

void TDTA::Loc_Contracts_DataSet_ToRec(TMemTable &DataSet, TLoc_Contracts_Rec &Rec) {
  if (!DataSet.Active())
    return;
  Rec.ID = readInt(DataSet, "ID");
  Rec.SRT = readInt(DataSet, "SRT");
  Rec.PARENT_ID = readInt(DataSet, "PARENT_ID");
  Rec.TYP = readInt(DataSet, "TYP");
  Rec.IMGINDEX = qint16(readInt(DataSet, "IMGINDEX"));
  Rec.CONTRACT_STATUS = qint16(readInt(DataSet, "CONTRACT_STATUS"));
  Rec.USER_ID = readInt(DataSet, "USER_ID");
  Rec.PERMISS_VIEW = readText(DataSet, "PERMISS_VIEW");
  Rec.PERMISS_EDIT = readText(DataSet, "PERMISS_EDIT");
  Rec.CONTRACT_NUM = readText(DataSet, "CONTRACT_NUM");
  Rec.CONTRACT_DATE = readDate(DataSet, "CONTRACT_DATE");
  Rec.NAME = readText(DataSet, "NAME");
  Rec.CONTRACT_PERFORMER = readInt(DataSet, "CONTRACT_PERFORMER");
  Rec.CNT_PERFORMER_FIO = readText(DataSet, "CNT_PERFORMER_FIO");
  Rec.DATE_BEGIN = readDate(DataSet, "DATE_BEGIN");
  Rec.DATE_END = readDate(DataSet, "DATE_END");
  Rec.CUSTOMER_ID = readInt(DataSet, "CUSTOMER_ID");
  Rec.CUSTOMER_NAME = readText(DataSet, "CUSTOMER_NAME");
  Rec.OBJECT_ID = readInt(DataSet, "OBJECT_ID");
  Rec.OBJECT_NAME = readText(DataSet, "OBJECT_NAME");
  Rec.INFO = readText(DataSet, "INFO");
  Rec.UPD_USER = readInt(DataSet, "UPD_USER");
  Rec.UPD_DATE = readDate(DataSet, "UPD_DATE");
  Rec.STATE = readInt(DataSet, "STATE");
  GetUserFIO(Rec.USER_ID, Rec.USER_FIO);
  GetUserFIO(Rec.UPD_USER, Rec.UPD_USER_FIO);

  bool looked = false;
  if (Rec.CNT_PERFORMER_FIO == kNotLoaded) {
    TLoc_Performers_Rec performer;
    Loc_Perfomers_GetVal(Rec.CONTRACT_PERFORMER, performer);
    Rec.CNT_PERFORMER_FIO = performer.OpResult == rOk ? performer.FIO : QString();
    looked = true;
  }
  if (Rec.CUSTOMER_NAME == kNotLoaded) {
    TLoc_Customers_Rec customer;
    Loc_Customers_Rec_GetChecked(Options.Act_User.ID, Rec.CUSTOMER_ID, customer);
    Rec.CUSTOMER_NAME = customer.NAME;
    looked = true;
  }
  if (Rec.OBJECT_NAME == kNotLoaded) {
    TLoc_ConstrObjects_Rec object;
    Loc_ConstrObjects_Rec_GetChecked(Options.Act_User.ID, Rec.OBJECT_ID, object);
    Rec.OBJECT_NAME = object.NAME;
    looked = true;
  }
  if (looked)
    Loc_Contracts_Rec_ToDataSet(Rec, DataSet);
}

void TDTA::Loc_Contracts_Rec_Clear(TLoc_Contracts_Rec &Rec) {
  Rec = TLoc_Contracts_Rec();
  const TDate today = TextFormat::today();
  Rec.USER_ID = Options.Act_User.ID;
  GetUserFIO(Rec.USER_ID, Rec.USER_FIO);
  Rec.CONTRACT_DATE = today;
  Rec.DATE_BEGIN = today;
  Rec.DATE_END = today;
  Rec.STATE = 1;
  Rec.UPD_USER = Options.Act_User.ID;
  Rec.UPD_DATE = today;
}

void TDTA::Parse_Loc_Contracts_data(const PClientIdentity &, const IDataSetRead &DataSet,
                                    TLoc_Contracts_Rec &Rec) {
  if (!parseContract(*this, DataSet, Rec))
    reportOne(kContractsNotDecoded, Rec.ID);
}

bool TDTA::Loc_Contracts_Rec_Get(int ID, TLoc_Contracts_Rec &Rec) {
  return TGot::Decoded == getRow(
                              *this, "loc_contracts", ID, Rec,
                              [this](const IDataSetRead &row, TLoc_Contracts_Rec &r) {
                                return parseContract(*this, row, r);
                              },
                              kContractsNotDecoded);
}

void TDTA::Loc_Contracts_Rec_GetOrClear(int ID, TLoc_Contracts_Rec &Rec) {
  if (!Loc_Contracts_Rec_Get(ID, Rec))
    Loc_Contracts_Rec_Clear(Rec);
}

namespace {
// Lists of contracts and customers: rows not deleted, and with a user only those he may view.
template <typename Rec, typename Parse, typename ToDataSet>
void listViewable(TDTA &dta, const char *table, int userId, TMemTable &target, Parse parse,
                  ToDataSet toDataSet, const QString &message) {
  TControlsDisabled off(target);
  target.Close();
  target.Open();
  QSqlQuery q(dta.Connection());
  if (!dta.OpenSQLOn(listSql(table), q) || !q.first())
    return;
  TUndecodableRows undecodable(message.isEmpty() ? QStringLiteral("-") : message);
  const TSqlRowRead row(q);
  do {
    Rec rec;
    if (!parse(row, rec) && !message.isEmpty())
      undecodable.Add(rec.ID);
    if (rec.STATE == kStateDeleted)
      continue;
    if (userId > 0 && !mayView(userId, rec.PERMISS_VIEW))
      continue;
    target.Append();
    toDataSet(rec, target);
  } while (q.next());
  target.First();
}

// Look-up of one row by id with the rights of UserID; OpResult left as it was.
template <typename Rec, typename Parse>
void getChecked(TDTA &dta, const char *table, int userId, int id, Rec &out, Parse parse,
                const QString &message) {
  Rec found;
  if (getRow(dta, table, id, found, parse, message) == TGot::None) {
    out.ID = -1;
    out.NAME.clear();
    return;
  }
  if (userId <= 0 || mayViewChecked(userId, found.PERMISS_EDIT, found.PERMISS_VIEW)) {
    const TOperationResult kept = out.OpResult;
    out = found;
    out.OpResult = kept;
    return;
  }
  out.ID = -1;
  out.NAME = kNoRights;
}
} // namespace

void TDTA::Loc_Contracts_List(int UserID, TMemTable &DataSet) {
  listViewable<TLoc_Contracts_Rec>(
      *this, "loc_contracts", UserID, DataSet,
      [this](const IDataSetRead &row, TLoc_Contracts_Rec &r) {
        return parseContract(*this, row, r);
      },
      [this](const TLoc_Contracts_Rec &r, TMemTable &t) { Loc_Contracts_Rec_ToDataSet(r, t); },
      kContractsNotDecoded);
}

void TDTA::Loc_Contracts_Rec_GetChecked(int UserID, int ID, TLoc_Contracts_Rec &Rec) {
  getChecked(
      *this, "loc_contracts", UserID, ID, Rec,
      [this](const IDataSetRead &row, TLoc_Contracts_Rec &r) {
        return parseContract(*this, row, r);
      },
      kContractsNotDecoded);
}

void TDTA::Loc_Contracts_GetVal(int ID, TLoc_Contracts_Rec &Rec) {
  QSqlQuery q(Connection());
  if (!OpenSQLOn(byIdSql("loc_contracts"), q, {ID}) || !q.first()) {
    Rec.ID = -1;
    Rec.NAME.clear();
    Rec.TEXT.clear();
    Rec.OpResult = rNotFound;
    return;
  }
  const TSqlRowRead row(q);
  if (!parseContract(*this, row, Rec)) {
    reportOne(kContractsNotDecoded, Rec.ID);
    Rec.OpResult = rError;
    return;
  }
  Rec.TEXT = QStringLiteral("Договор №%1 от %2")
                 .arg(Rec.CONTRACT_NUM, TextFormat::dateText(Rec.CONTRACT_DATE));
  Rec.OpResult = rOk;
}

// ---- customers ----

void TDTA::Loc_Customers_Rec_ToText(const TLoc_Customers_Rec &Rec, QString &Text) {
  TJSON obj = TJSON::object();
  setInt(obj, "PARENT_ID", Rec.PARENT_ID);
  setInt(obj, "TYP", Rec.TYP);
  setInt(obj, "IMGINDEX", Rec.IMGINDEX);
  setInt(obj, "USER_ID", Rec.USER_ID);
  setText(obj, "PERMISS_VIEW", Rec.PERMISS_VIEW);
  setText(obj, "PERMISS_EDIT", Rec.PERMISS_EDIT);
  setText(obj, "NAME", Rec.NAME);
  setText(obj, "S_NAME", Rec.S_NAME);
  setInt(obj, "REGION_ID", Rec.REGION_ID);
  setInt(obj, "VED_ID", Rec.VED_ID);
  setText(obj, "ADDRESS", Rec.ADDRESS);
  setText(obj, "BANK_ACCOUNT", Rec.BANK_ACCOUNT);
  setText(obj, "BANK_DETAILS", Rec.BANK_DETAILS);
  setInt(obj, "RUK_DOLJN_ID", Rec.RUK_DOLJN_ID);
  setText(obj, "RUK_FIO", Rec.RUK_FIO);
  setText(obj, "RUK_FIO_R", Rec.RUK_FIO_R);
  setText(obj, "RUK_BASE_TEXT", Rec.RUK_BASE_TEXT);
  setText(obj, "PHONE", Rec.PHONE);
  setText(obj, "EMAIL", Rec.EMAIL);
  setText(obj, "WEBSITE", Rec.WEBSITE);
  setText(obj, "UNN", Rec.UNN);
  setText(obj, "OKPO", Rec.OKPO);
  setText(obj, "INFO", Rec.INFO);
  setInt(obj, "STATE", Rec.STATE);
  setInt(obj, "UPD_USER", Rec.UPD_USER);
  setDate(obj, "UPD_DATE", Rec.UPD_DATE);
  RowTextEncode(obj, Rec.ID, Text);
}

bool TDTA::Loc_Customers_Rec_Insert(TLoc_Customers_Rec &Rec) {
  Rec.UPD_USER = Options.Act_User.ID;
  Rec.UPD_DATE = TextFormat::today();
  return insertRow(*this, "loc_customers", Rec, [this](const TLoc_Customers_Rec &r, QString &t) {
    Loc_Customers_Rec_ToText(r, t);
  });
}

bool TDTA::Loc_Customers_Rec_Update(const TLoc_Customers_Rec &Rec) {
  TLoc_Customers_Rec rec = Rec;
  rec.UPD_USER = Options.Act_User.ID;
  rec.UPD_DATE = TextFormat::today();
  return updateRow(*this, "loc_customers", rec, [this](const TLoc_Customers_Rec &r, QString &t) {
    Loc_Customers_Rec_ToText(r, t);
  });
}

void TDTA::Loc_Customers_Rec_ToDataSet(const TLoc_Customers_Rec &Rec, TMemTable &DataSet) {
  editRow(DataSet, [&] {
    fieldInt(DataSet, "ID", Rec.ID);
    fieldInt(DataSet, "SRT", Rec.SRT);
    fieldInt(DataSet, "PARENT_ID", Rec.PARENT_ID);
    fieldInt(DataSet, "TYP", Rec.TYP);
    fieldInt(DataSet, "IMGINDEX", Rec.IMGINDEX);
    fieldInt(DataSet, "USER_ID", Rec.USER_ID);
    fieldText(DataSet, "USER_FIO", Rec.USER_FIO);
    fieldText(DataSet, "PERMISS_VIEW", Rec.PERMISS_VIEW);
    fieldText(DataSet, "PERMISS_EDIT", Rec.PERMISS_EDIT);
    fieldText(DataSet, "NAME", Rec.NAME);
    fieldText(DataSet, "S_NAME", Rec.S_NAME);
    fieldInt(DataSet, "REGION_ID", Rec.REGION_ID);
    fieldText(DataSet, "REGION_TEXT", Rec.REGION_TEXT);
    fieldInt(DataSet, "VED_ID", Rec.VED_ID);
    fieldText(DataSet, "VED_NAME", Rec.VED_NAME);
    fieldText(DataSet, "ADDRESS", Rec.ADDRESS);
    fieldText(DataSet, "BANK_ACCOUNT", Rec.BANK_ACCOUNT);
    fieldText(DataSet, "BANK_DETAILS", Rec.BANK_DETAILS);
    fieldInt(DataSet, "RUK_DOLJN_ID", Rec.RUK_DOLJN_ID);
    fieldText(DataSet, "RUK_DOLJN_TEXT", Rec.RUK_DOLJN_TEXT);
    fieldText(DataSet, "RUK_FIO", Rec.RUK_FIO);
    fieldText(DataSet, "RUK_FIO_R", Rec.RUK_FIO_R);
    fieldText(DataSet, "RUK_BASE_TEXT", Rec.RUK_BASE_TEXT);
    fieldText(DataSet, "PHONE", Rec.PHONE);
    fieldText(DataSet, "EMAIL", Rec.EMAIL);
    fieldText(DataSet, "WEBSITE", Rec.WEBSITE);
    fieldText(DataSet, "UNN", Rec.UNN);
    fieldText(DataSet, "OKPO", Rec.OKPO);
    fieldText(DataSet, "INFO", Rec.INFO);
    fieldInt(DataSet, "UPD_USER", Rec.UPD_USER);
    fieldText(DataSet, "UPD_USER_FIO", Rec.UPD_USER_FIO);
    fieldDate(DataSet, "UPD_DATE", Rec.UPD_DATE);
    fieldInt(DataSet, "STATE", Rec.STATE);
  });
}

void TDTA::Loc_Customers_DataSet_ToRec(TMemTable &DataSet, TLoc_Customers_Rec &Rec) {
  if (!DataSet.Active())
    return;
  Rec.ID = readInt(DataSet, "ID");
  Rec.SRT = readInt(DataSet, "SRT");
  Rec.PARENT_ID = readInt(DataSet, "PARENT_ID");
  Rec.TYP = readInt(DataSet, "TYP");
  Rec.IMGINDEX = qint16(readInt(DataSet, "IMGINDEX"));
  Rec.USER_ID = readInt(DataSet, "USER_ID");
  Rec.PERMISS_VIEW = readText(DataSet, "PERMISS_VIEW");
  Rec.PERMISS_EDIT = readText(DataSet, "PERMISS_EDIT");
  Rec.NAME = readText(DataSet, "NAME");
  Rec.S_NAME = readText(DataSet, "S_NAME");
  Rec.REGION_ID = readInt(DataSet, "REGION_ID");
  Rec.REGION_TEXT = readText(DataSet, "REGION_TEXT");
  Rec.VED_ID = readInt(DataSet, "VED_ID");
  Rec.VED_NAME = readText(DataSet, "VED_NAME");
  Rec.ADDRESS = readText(DataSet, "ADDRESS");
  Rec.BANK_ACCOUNT = readText(DataSet, "BANK_ACCOUNT");
  Rec.BANK_DETAILS = readText(DataSet, "BANK_DETAILS");
  Rec.RUK_DOLJN_ID = readInt(DataSet, "RUK_DOLJN_ID");
  Rec.RUK_DOLJN_TEXT = readText(DataSet, "RUK_DOLJN_TEXT");
  Rec.RUK_FIO = readText(DataSet, "RUK_FIO");
  Rec.RUK_FIO_R = readText(DataSet, "RUK_FIO_R");
  Rec.RUK_BASE_TEXT = readText(DataSet, "RUK_BASE_TEXT");
  Rec.PHONE = readText(DataSet, "PHONE");
  Rec.EMAIL = readText(DataSet, "EMAIL");
  Rec.WEBSITE = readText(DataSet, "WEBSITE");
  Rec.UNN = readText(DataSet, "UNN");
  Rec.OKPO = readText(DataSet, "OKPO");
  Rec.INFO = readText(DataSet, "INFO");
  Rec.UPD_USER = readInt(DataSet, "UPD_USER");
  Rec.UPD_DATE = readDate(DataSet, "UPD_DATE");
  Rec.STATE = readInt(DataSet, "STATE");
  GetUserFIO(Rec.USER_ID, Rec.USER_FIO);
  GetUserFIO(Rec.UPD_USER, Rec.UPD_USER_FIO);
  if (Rec.RUK_DOLJN_TEXT.isEmpty()) {
    TDirectory_Rec position;
    Directory_Rec_Get(kHeadPositions, Rec.RUK_DOLJN_ID, position);
    Rec.RUK_DOLJN_TEXT = position.Name;
    Loc_Customers_Rec_ToDataSet(Rec, DataSet);
  }
}

void TDTA::Loc_Customers_Rec_Clear(TLoc_Customers_Rec &Rec) {
  Rec = TLoc_Customers_Rec();
  Rec.USER_ID = Options.Act_User.ID;
  Rec.STATE = 1;
  Rec.UPD_USER = Options.Act_User.ID;
  Rec.UPD_DATE = TextFormat::today();
}

void TDTA::Parse_Loc_Customers_data(const PClientIdentity &, const IDataSetRead &DataSet,
                                    TLoc_Customers_Rec &Rec) {
  // A customer that does not decode keeps its column values, without a word.
  parseCustomer(*this, DataSet, Rec);
}

bool TDTA::Loc_Customers_Rec_Get(int ID, TLoc_Customers_Rec &Rec) {
  return TGot::Decoded == getRow(
                              *this, "loc_customers", ID, Rec,
                              [this](const IDataSetRead &row, TLoc_Customers_Rec &r) {
                                return parseCustomer(*this, row, r);
                              },
                              QString());
}

void TDTA::Loc_Customers_Rec_GetOrClear(int ID, TLoc_Customers_Rec &Rec) {
  if (!Loc_Customers_Rec_Get(ID, Rec))
    Loc_Customers_Rec_Clear(Rec);
}

void TDTA::Loc_Customers_List(int UserID, TMemTable &DataSet) {
  listViewable<TLoc_Customers_Rec>(
      *this, "loc_customers", UserID, DataSet,
      [this](const IDataSetRead &row, TLoc_Customers_Rec &r) {
        return parseCustomer(*this, row, r);
      },
      [this](const TLoc_Customers_Rec &r, TMemTable &t) { Loc_Customers_Rec_ToDataSet(r, t); },
      QString());
}

void TDTA::Loc_Customers_Rec_GetChecked(int UserID, int ID, TLoc_Customers_Rec &Rec) {
  getChecked(
      *this, "loc_customers", UserID, ID, Rec,
      [this](const IDataSetRead &row, TLoc_Customers_Rec &r) {
        return parseCustomer(*this, row, r);
      },
      QString());
}

void TDTA::Loc_Customers_GetVal(int ID, TLoc_Customers_Rec &Rec) {
  QSqlQuery q(Connection());
  if (!OpenSQLOn(byIdSql("loc_customers"), q, {ID}) || !q.first()) {
    Rec.ID = -1;
    Rec.NAME.clear();
    Rec.OpResult = rNotFound;
    return;
  }
  const TSqlRowRead row(q);
  if (!parseCustomer(*this, row, Rec)) {
    logLine(QStringLiteral("ERROR > Decode (ID = %1) [TDTA.Loc_Customers_GetVal]").arg(ID));
    // An earlier rOk must not read as this row's success.
    Rec.OpResult = rError;
    return;
  }
  Rec.OpResult = rOk;
}

// ---- performers ----

void TDTA::Loc_Perfomers_Rec_ToText(const TLoc_Performers_Rec &Rec, QString &Text) {
  TJSON obj = TJSON::object();
  setText(obj, "FIO", Rec.FIO);
  setInt(obj, "PARENT_ID", Rec.PARENT_ID);
  setInt(obj, "TYP", Rec.TYP);
  setInt(obj, "IMG_INDEX", Rec.IMG_INDEX);
  setInt(obj, "DEPARTMENT_ID", Rec.DEPARTMENT_ID);
  setText(obj, "DEPARTMENT_TEXT", Rec.DEPARTMENT_TEXT);
  setInt(obj, "GROUP_ID", Rec.GROUP_ID);
  setText(obj, "DOLJN_TEXT", Rec.DOLJN_TEXT);
  setInt(obj, "DOLJN_ID", Rec.DOLJN_ID);
  setInt(obj, "DOLJN_ETC_ID", Rec.DOLJN_ETC_ID);
  setText(obj, "TARIF_IND", TextFormat::generalText(Rec.TARIF_IND));
  setText(obj, "TARIF_IND_ETS", FloatToFixed(1, Rec.TARIF_IND_ETS));
  setText(obj, "CONTACTS", Rec.CONTACTS);
  setText(obj, "INFO", Rec.INFO);
  setInt(obj, "STATE", Rec.STATE);
  setInt(obj, "UPD_USER", Rec.UPD_USER);
  setText(obj, "UPD_USER_FIO", Rec.UPD_USER_FIO);
  setDate(obj, "UPD_DATE", Rec.UPD_DATE);
  // The viewer learns which row is written and how long its text is, never the text.
  ShowRequest(
      QStringLiteral("loc_perfomers: ID = %1, длина = %2").arg(Rec.ID).arg(Json::Dump(obj).size()));
  RowTextEncode(obj, Rec.ID, Text);
}

bool TDTA::Loc_Perfomers_Rec_Insert(TLoc_Performers_Rec &Rec) {
  return insertRow(*this, "loc_perfomers", Rec, [this](const TLoc_Performers_Rec &r, QString &t) {
    Loc_Perfomers_Rec_ToText(r, t);
  });
}

bool TDTA::Loc_Perfomers_Rec_Update(const TLoc_Performers_Rec &Rec) {
  return updateRow(*this, "loc_perfomers", Rec, [this](const TLoc_Performers_Rec &r, QString &t) {
    Loc_Perfomers_Rec_ToText(r, t);
  });
}

bool TDTA::Loc_Perfomers_Rec_ToDataSet(const TLoc_Performers_Rec &Rec, TMemTable &DataSet) {
  return editRow(DataSet, [&] {
    fieldInt(DataSet, "ID", Rec.ID);
    fieldInt(DataSet, "PARENT_ID", Rec.PARENT_ID);
    fieldInt(DataSet, "TYP", Rec.TYP);
    fieldInt(DataSet, "IMG_INDEX", Rec.IMG_INDEX);
    fieldInt(DataSet, "SRT", Rec.SRT);
    fieldText(DataSet, "FIO", Rec.FIO);
    if (Rec.TYP == kPerson) {
      fieldInt(DataSet, "DEPARTMENT_ID", Rec.DEPARTMENT_ID);
      fieldText(DataSet, "DEPARTMENT_TEXT", Rec.DEPARTMENT_TEXT);
      fieldInt(DataSet, "GROUP_ID", Rec.GROUP_ID);
      fieldText(DataSet, "DOLJN_TEXT", Rec.DOLJN_TEXT);
      fieldInt(DataSet, "DOLJN_ID", Rec.DOLJN_ID);
      fieldInt(DataSet, "DOLJN_ETC_ID", Rec.DOLJN_ETC_ID);
      fieldText(DataSet, "DOLJN_ETC_TEXT", Rec.DOLJN_ETC_TEXT);
      fieldFloat(DataSet, "TARIF_IND", Rec.TARIF_IND);
      fieldFloat(DataSet, "TARIF_IND_ETS", Rec.TARIF_IND_ETS);
    }
    fieldText(DataSet, "CONTACTS", Rec.CONTACTS);
    fieldText(DataSet, "INFO", Rec.INFO);
    fieldInt(DataSet, "UPD_USER", Rec.UPD_USER);
    fieldText(DataSet, "UPD_USER_FIO", Rec.UPD_USER_FIO);
    fieldDate(DataSet, "UPD_DATE", Rec.UPD_DATE);
    fieldText(DataSet, "STATE", QString::number(Rec.STATE));
  });
}

void TDTA::Loc_Perfomers_DataSet_ToRec(TMemTable &DataSet, TLoc_Performers_Rec &Rec) {
  if (!DataSet.Active())
    return;
  Rec.ID = readInt(DataSet, "ID");
  Rec.PARENT_ID = readInt(DataSet, "PARENT_ID");
  Rec.TYP = readInt(DataSet, "TYP");
  Rec.IMG_INDEX = readInt(DataSet, "IMG_INDEX");
  Rec.SRT = readInt(DataSet, "SRT");
  Rec.FIO = readText(DataSet, "FIO");
  Rec.DEPARTMENT_ID = readInt(DataSet, "DEPARTMENT_ID");
  Rec.DEPARTMENT_TEXT = readText(DataSet, "DEPARTMENT_TEXT");
  Rec.GROUP_ID = readInt(DataSet, "GROUP_ID");
  Rec.GROUP_TEXT = readText(DataSet, "GROUP_TEXT");
  Rec.DOLJN_TEXT = readText(DataSet, "DOLJN_TEXT");
  Rec.DOLJN_ID = readInt(DataSet, "DOLJN_ID");
  Rec.TARIF_IND = readFloat(DataSet, "TARIF_IND");
  Rec.DOLJN_ETC_ID = readInt(DataSet, "DOLJN_ETC_ID");
  Rec.DOLJN_ETC_TEXT = readText(DataSet, "DOLJN_ETC_TEXT");
  Rec.TARIF_IND_ETS = readFloat(DataSet, "TARIF_IND_ETS");
  Rec.CONTACTS = readText(DataSet, "CONTACTS");
  Rec.INFO = readText(DataSet, "INFO");
  Rec.UPD_USER = readInt(DataSet, "UPD_USER");
  Rec.UPD_USER_FIO = readText(DataSet, "UPD_USER_FIO");
  Rec.UPD_DATE = readDate(DataSet, "UPD_DATE");
  Rec.STATE = quint8(SafeStrToInt(readText(DataSet, "STATE")));
}

void TDTA::Loc_Perfomers_Rec_Clear(TLoc_Performers_Rec &Rec) {
  Rec = TLoc_Performers_Rec();
  Rec.STATE = 1;
  Rec.UPD_USER = Options.Act_User.ID;
  Rec.UPD_DATE = TextFormat::today();
}

void TDTA::Parse_Loc_Perfomers_data(const PClientIdentity &, const IDataSetRead &DataSet,
                                    TLoc_Performers_Rec &Rec) {
  if (!parsePerformer(*this, DataSet, Rec))
    reportOne(kPerformersNotDecoded, Rec.ID);
}

void TDTA::Loc_Perfomers_List(TMemTable &DataSet, QStringList &Strings) {
  DataSet.Close();
  DataSet.Open();
  Strings.clear();
  QSqlQuery q(Connection());
  if (!OpenSQLOn(listSql("loc_perfomers"), q) || !q.first())
    return;
  TUndecodableRows undecodable(kPerformersNotDecoded);
  const TSqlRowRead row(q);
  do {
    TLoc_Performers_Rec rec;
    if (!parsePerformer(*this, row, rec))
      undecodable.Add(rec.ID);
    if (rec.STATE == kStateDeleted)
      continue;
    if (rec.TYP == kDepartment)
      Strings << rec.FIO + QLatin1Char('=') + QString::number(rec.ID);
    DataSet.Append();
    if (!Loc_Perfomers_Rec_ToDataSet(rec, DataSet) && DataSet.State() != TDataSetState::Browse)
      DataSet.Cancel();
  } while (q.next());
  DataSet.First();
}

void TDTA::Loc_Perfomers_GetVal(int ID, TLoc_Performers_Rec &Rec) {
  QSqlQuery q(Connection());
  if (!OpenSQLOn(byIdSql("loc_perfomers"), q, {ID}) || !q.first()) {
    Rec.ID = -1;
    Rec.FIO.clear();
    Rec.OpResult = rNotFound;
    return;
  }
  const TSqlRowRead row(q);
  if (!parsePerformer(*this, row, Rec)) {
    reportOne(kPerformersNotDecoded, Rec.ID);
    Rec.OpResult = rError;
    return;
  }
  Rec.OpResult = rOk;
}
