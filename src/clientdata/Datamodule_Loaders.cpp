// The norms reference loaders: the replicated rows valid at a date, deciphered and handed to the
// estimate engine as memory-table rows, records, the inter-category index list or single values.
//
// Every statement runs on a query of its own with the date and the ids bound; the general query
// that callers walk is left alone. A row that does not decode is left out of its load and, where
// the user is told at all, counted into one box for the whole load.

#include "Datamodule.h"
#include "DatamoduleSupport.h"

#include "JsonFacade.h"
#include "UApp_Options.h"
#include "UClientIdentity.h"
#include "UJsonReaders.h"
#include "ULogStrings.h"

#include <QSqlQuery>

#include <exception>
#include <span>

namespace {

using DatamoduleSupport::debugLine;
using DatamoduleSupport::intColumn;
using DatamoduleSupport::logLine;
using DatamoduleSupport::runBound;

// The replicated rows of these loads; the date conditions take the date as "yyyy-mm-dd".
const QString kNormsSmrSql =
    QStringLiteral("SELECT * FROM norms_smr WHERE ? BETWEEN DATE_B AND DATE_E ORDER BY SRT");
const QString kSmrDifficSql = QStringLiteral("SELECT * FROM smr_diffic_index ORDER BY SRT");
const QString kSmrTechnSql = QStringLiteral(
    "SELECT * FROM smr_techn_index WHERE ? BETWEEN DATE_B AND DATE_E ORDER BY SRT");
const QString kRazIndexesSql =
    QStringLiteral("SELECT * FROM diffic_indexes WHERE ? BETWEEN DATE_B AND DATE_E");
const QString kMeasureSql = QStringLiteral("SELECT * FROM measure ORDER BY SRT");
const QString kNatIndicSql = QStringLiteral("SELECT * FROM ni ORDER BY SRT");
const QString kMeasureByIdSql = QStringLiteral("SELECT * FROM measure WHERE ID = ? LIMIT 1");
const QString kNatIndicByIdSql = QStringLiteral("SELECT * FROM ni WHERE ID = ? LIMIT 1");
const QString kBaseDayCostSql =
    QStringLiteral("SELECT * FROM cost_indicat WHERE (TYPE = 1) AND (? BETWEEN DATE_B AND DATE_E)");

// The second word has a Latin c, as the system has always shown it.
const QString kSmrNotDecoded = QStringLiteral("[SMR_Parse_Data] Ошибка ра"
                                              "c"
                                              "шифровки данных");
const QString kRazIndexesFailed =
    QStringLiteral("Ошибка загрузки межразрядных индексов. (TDTA.LoadRazIndexes)");
const QString kRazIndexesNotDecoded =
    QStringLiteral("[TDTA.LoadRazIndexes] Ошибка расшифровки данных");
const QString kSsrIndexNotDecoded = QStringLiteral("[TDTA.GetSSRIndex] Ошибка расшифровки данных");

void saveLog() {
  if (PLogStrings *log = AppLog())
    log->Save();
}

// The table closed and opened again: no rows, columns kept.
void emptied(TMemTable &table) {
  table.Close();
  table.Open();
}

// A DATE column as a day serial (the datasets carry dates as serials).
TDate dateColumn(const IDataSetRead &row, const char *name) {
  return row.Value(QLatin1String(name)).toDouble();
}

QString textColumn(const IDataSetRead &row) {
  return row.Value(QStringLiteral("TEXT")).toString();
}

// The pair's text; Null when the pair is missing or empty.
QVariant variantText(const TJSON &obj, const char *key) {
  QVariant v;
  JsonToVariantStr(obj, QLatin1String(key), v);
  return v;
}

// The norms row of the query's current row; false (OpResult rError) when its TEXT does not
// decode, the key columns read all the same.
bool parseSmr(const TDTA &dta, const IDataSetRead &row, TNorms_Smr &rec) {
  rec.OpResult = rUndefine;
  rec.ID = intColumn(row, "ID");
  rec.SRT = intColumn(row, "SRT");
  rec.Date_B = dateColumn(row, "DATE_B");
  rec.Date_E = dateColumn(row, "DATE_E");
  TJSON obj;
  if (!dta.RowTextDecode(textColumn(row), rec.ID, obj)) {
    rec.OpResult = rError;
    return false;
  }
  rec.Date_SMR = JsonToDate(obj, QStringLiteral("Date_SMR"));
  rec.Cost_SMR = JsonToFloat(obj, QStringLiteral("Cost_SMR"));
  rec.NZT = JsonToFloat(obj, QStringLiteral("NZT"));
  rec.Doc_ID = JsonToInt(obj, QStringLiteral("Doc_ID"));
  rec.OpResult = rOk;
  return true;
}

// The twins LoadMeasure and LoadNatIndic: ID and SRT from the columns, NAME, S_NAME, REC_VER
// from TEXT (Null for a missing or empty pair when asNull, else empty text).
bool loadNameList(TDTA &dta, TMemTable &target, const QString &sql, bool asNull,
                  const QString &routine) {
  if (!target.Active())
    target.Open();
  target.EmptyTable();
  QSqlQuery q(dta.Connection());
  if (!dta.OpenSQLOn(sql, q))
    return true; // as if there were no rows: the box has been shown
  TControlsDisabled off(target);
  const TSqlRowRead row(q);
  while (q.next()) {
    const int id = intColumn(row, "ID");
    TJSON obj;
    if (!dta.RowTextDecode(textColumn(row), id, obj))
      continue;
    try {
      target.Append();
      target.FieldByName(QStringLiteral("ID")).SetAsInteger(id);
      target.FieldByName(QStringLiteral("SRT")).SetAsInteger(intColumn(row, "SRT"));
      for (const char *key : {"NAME", "S_NAME", "REC_VER"}) {
        const QVariant v =
            asNull ? variantText(obj, key) : QVariant(JsonToText(obj, QLatin1String(key)));
        target.FieldByName(QLatin1String(key)).SetValue(v);
      }
      target.Post();
    } catch (const std::exception &) {
      target.Cancel();
      debugLine(routine + QStringLiteral(" -> Ошибка распаковки данных (ID = %1)").arg(id));
      return false;
    }
  }
  return true;
}

// The twins GetMeasureShortName and GetNatIndicName.
void nameById(TDTA &dta, const QString &sql, int id, const char *key, QString &text) {
  text.clear();
  try {
    QSqlQuery q(dta.Connection());
    if (!runBound(q, sql, {id})) {
      text = QStringLiteral("#Error");
      return;
    }
    if (!q.next()) {
      text = QStringLiteral("#Empty");
      return;
    }
    const TSqlRowRead row(q);
    TJSON obj;
    if (dta.RowTextDecode(textColumn(row), intColumn(row, "ID"), obj))
      text = JsonToText(obj, QLatin1String(key));
  } catch (const std::exception &) {
    text = QStringLiteral("#Error");
  }
}

} // namespace

TOperationResult TDTA::LoadNormsSMR(TMemTable &DataSet, TDate ADate) {
  emptied(DataSet);
  TControlsDisabled off(DataSet);
  QSqlQuery q(Connection());
  if (!OpenSQLOn(kNormsSmrSql, q, {DateToYMD(ADate)})) {
    debugLine(QStringLiteral("---> Не удалось загрузить нормы СМР"));
    return rUndefine;
  }
  if (!q.first()) {
    debugLine(QStringLiteral("---> Нормы СМР отсутствуют"));
    return rUndefine;
  }
  TUndecodableRows undecodable(kSmrNotDecoded);
  const TSqlRowRead row(q);
  do {
    TNorms_Smr rec;
    if (!parseSmr(*this, row, rec)) {
      undecodable.Add(rec.ID);
      continue;
    }
    DataSet.Append();
    if (!SMR_Rec_ToDataSet(rec, DataSet))
      DataSet.Cancel();
  } while (q.next());
  DataSet.First();
  return rOk;
}

void TDTA::SMR_Parse_Data(const PClientIdentity &, const IDataSetRead &Query, TNorms_Smr &Rec) {
  if (!parseSmr(*this, Query, Rec)) {
    TUndecodableRows undecodable(kSmrNotDecoded);
    undecodable.Add(Rec.ID);
  }
}

bool TDTA::SMR_Rec_ToDataSet(const TNorms_Smr &Rec, TMemTable &DataSet) {
  try {
    DataSet.Edit();
    DataSet.FieldByName(QStringLiteral("ID")).SetAsInteger(Rec.ID);
    DataSet.FieldByName(QStringLiteral("DATE_SMR")).SetAsDateTime(Rec.Date_SMR);
    DataSet.FieldByName(QStringLiteral("COST_SMR")).SetAsFloat(Rec.Cost_SMR);
    DataSet.FieldByName(QStringLiteral("NZT")).SetAsFloat(Rec.NZT);
    DataSet.FieldByName(QStringLiteral("DATE_B")).SetAsDateTime(Rec.Date_B);
    DataSet.FieldByName(QStringLiteral("DATE_E")).SetAsDateTime(Rec.Date_E);
    DataSet.FieldByName(QStringLiteral("DOC_ID")).SetAsInteger(Rec.Doc_ID);
    DataSet.FieldByName(QStringLiteral("REC_VER")).SetAsInteger(Rec.Rec_Ver);
    DataSet.FieldByName(QStringLiteral("RCOST")).SetAsFloat(Rec.Cost_SMR);
    DataSet.FieldByName(QStringLiteral("RNZT")).SetAsFloat(Rec.NZT);
    DataSet.Post();
    return true;
  } catch (const std::exception &) {
    return false; // the row stays in edit mode for the caller to cancel
  }
}

TOperationResult TDTA::LoadSMRDifficIndex(TMemTable &MemData) {
  emptied(MemData);
  TControlsDisabled off(MemData);
  QSqlQuery q(Connection());
  if (!OpenSQLOn(kSmrDifficSql, q))
    return rUndefine;
  const TSqlRowRead row(q);
  try {
    while (q.next()) {
      const int id = intColumn(row, "ID");
      TJSON obj;
      if (!RowTextDecode(textColumn(row), id, obj))
        continue;
      MemData.Append();
      MemData.FieldByName(QStringLiteral("ID")).SetAsInteger(id);
      MemData.FieldByName(QStringLiteral("ID_DI")).SetAsInteger(intColumn(row, "ID_DI"));
      MemData.FieldByName(QStringLiteral("SRT")).SetAsInteger(intColumn(row, "SRT"));
      MemData.FieldByName(QStringLiteral("LIST")).SetValue(variantText(obj, "LIST"));
      MemData.FieldByName(QStringLiteral("TYPE")).SetValue(variantText(obj, "TYPE"));
      MemData.FieldByName(QStringLiteral("NAME")).SetValue(variantText(obj, "Object_Type"));
      MemData.FieldByName(QStringLiteral("DETAIL")).SetValue(variantText(obj, "DETAIL"));
      MemData.FieldByName(QStringLiteral("PARENT")).SetValue(variantText(obj, "PARENT"));
      MemData.FieldByName(QStringLiteral("Diffic_Index"))
          .SetValue(variantText(obj, "Diffic_Index"));
      MemData.FieldByName(QStringLiteral("Rec_Ver")).SetValue(variantText(obj, "Rec_Ver"));
      MemData.Post();
    }
  } catch (const std::exception &) {
    if (MemData.State() != TDataSetState::Browse)
      MemData.Cancel();
    return rUndefine;
  }
  MemData.First();
  return rOk;
}

TOperationResult TDTA::LoadSMRTechnIndex(TDate ADate) {
  emptied(MSTI_LIST);
  TControlsDisabled off(MSTI_LIST);
  QSqlQuery q(Connection());
  if (!OpenSQLOn(kSmrTechnSql, q, {DateToYMD(ADate)}))
    return rUndefine;
  const TSqlRowRead row(q);
  try {
    while (q.next()) {
      const int id = intColumn(row, "ID");
      TJSON obj;
      if (!RowTextDecode(textColumn(row), id, obj))
        continue;
      MSTI_LIST.Append();
      MSTI_LIST.FieldByName(QStringLiteral("ID")).SetAsInteger(id);
      MSTI_LIST.FieldByName(QStringLiteral("ID_TI")).SetAsInteger(intColumn(row, "ID_TI"));
      MSTI_LIST.FieldByName(QStringLiteral("SECTOR")).SetValue(variantText(obj, "Econ_Sector"));
      QVariant v;
      JsonToVariantInt(obj, QStringLiteral("Techn_Prop"), v);
      MSTI_LIST.FieldByName(QStringLiteral("TECHN_PROP")).SetValue(v);
      // Either decimal separator: the index is read as the other norm figures are.
      const double index = JsonToFloat(obj, QStringLiteral("Techn_Index"));
      MSTI_LIST.FieldByName(QStringLiteral("TECHN_INDEX"))
          .SetValue(index < 0 ? QVariant() : QVariant(index));
      MSTI_LIST.Post();
    }
  } catch (const std::exception &) {
    if (MSTI_LIST.State() != TDataSetState::Browse)
      MSTI_LIST.Cancel();
    return rUndefine;
  }
  MSTI_LIST.First();
  return rOk;
}

bool TDTA::LoadRazIndexes(TDate ADate) {
  // Emptied first: a category the new date lacks must not keep an earlier date's index.
  RazIndexList.clear();
  QSqlQuery q(Connection());
  const bool opened = OpenSQLOn(kRazIndexesSql, q, {DateToYMD(ADate)});
  logLine(QStringLiteral("Загрузка межразрядных индексов"));
  if (!opened)
    return true; // as if there were no rows: the box has been shown
  TUndecodableRows undecodable(kRazIndexesNotDecoded);
  const TSqlRowRead row(q);
  while (q.next()) {
    const int id = intColumn(row, "ID");
    TJSON obj;
    if (!RowTextDecode(textColumn(row), id, obj)) {
      undecodable.Add(id);
      continue;
    }
    const QString name =
        TextFormat::formatFloat(u"#.0", JsonToFloat(obj, QStringLiteral("Diffic_Index")));
    const QString value = FloatToFixed(3, JsonToFloat(obj, QStringLiteral("Tarif_index")));
    const QString prefix = name + QLatin1Char('=');
    auto it = std::find_if(RazIndexList.begin(), RazIndexList.end(),
                           [&prefix](const QString &line) { return line.startsWith(prefix); });
    if (it != RazIndexList.end())
      *it = prefix + value;
    else
      RazIndexList << prefix + value;
  }
  if (undecodable.Count() > 0) {
    // A category left out would be priced without its index: the load is not usable.
    logLine(kRazIndexesFailed);
    return false;
  }
  return true;
}

bool TDTA::LoadMeasure() {
  return loadNameList(*this, MMeasure, kMeasureSql, true, QStringLiteral("TDTA.LoadMeasure"));
}

bool TDTA::LoadNatIndic() {
  return loadNameList(*this, MNatIndic, kNatIndicSql, false, QStringLiteral("TDTA.LoadNatIndic"));
}

void TDTA::GetMeasureShortName(int ID, QString &Text) {
  nameById(*this, kMeasureByIdSql, ID, "S_NAME", Text);
}

void TDTA::GetNatIndicName(int ID, QString &Text) {
  nameById(*this, kNatIndicByIdSql, ID, "NAME", Text);
}

bool TDTA::GetBaseDayCostSSR(VDouble &Value, VDate &DateIndicat, TDate ADate) {
  logLine(QStringLiteral("TDTA.GetBaseDayCostSSR"));
  QSqlQuery q(Connection());
  int rows = 0;
  if (OpenSQLOn(kBaseDayCostSql, q, {DateToYMD(ADate)}))
    while (rows < 2 && q.next())
      ++rows;
  if (rows != 1) {
    debugLine(QStringLiteral("Нет данных"));
    return false;
  }
  q.first();
  const TSqlRowRead row(q);
  TJSON obj;
  if (!RowTextDecode(textColumn(row), intColumn(row, "ID"), obj)) {
    logLine(QStringLiteral("Ошибка расшифровки данных (получение стоимости чел-дн на %1)")
                .arg(DateToDMY(ADate)));
    saveLog();
    return false;
  }
  try {
    Value.VSet(JsonToFloat(obj, QStringLiteral("VALUE_INDICAT")));
    DateIndicat.VSet(JsonToDateYMD(obj, QStringLiteral("DATE_INDICAT")));
  } catch (const std::exception &) {
    Value.VSet(0.0);
    logLine(QStringLiteral("Данные некорректны (получение стоимости чел-дн на %1)")
                .arg(DateToDMY(ADate)));
    saveLog();
    return false;
  }
  return true;
}

bool TDTA::GetSSRIndex(const QVariant &Price, const VDouble &PriceUsed, TDate SSRDate,
                       TDate DateEnd, TDate DateCalc, VDouble &Value, VString &Formula) {
  return GetSSRIndex(Price, PriceUsed, SSRDate, DateEnd, DateCalc, Value, &Formula);
}

bool TDTA::GetSSRIndex(const QVariant &Price, const VDouble &PriceUsed, TDate SSRDate,
                       TDate DateEnd, TDate DateCalc, VDouble &Value, VString *Formula) {
  Value.Clear();
  if (Formula)
    Formula->Clear();
  logLine(QStringLiteral("TDTA.GetSSRIndex"));
  const double full = SafeVarToFloat(Price);
  if (SSRDate >= DateEnd) {
    Value.VSet(full);
    if (Formula)
      Formula->VSet(TextFormat::generalText(full) + QStringLiteral(" * 1"));
    return true;
  }

  int year = 0;
  int month = 0;
  int day = 0;
  TDate monthStart = SSRDate;
  if (TextFormat::decodeDate(SSRDate, &year, &month, &day))
    TextFormat::tryEncodeDate(year, month, 1, &monthStart);
  std::span<const TCostIndexRow> rows;
  if (!CostIndexes().RowSpan(TCostIndexCache::TypeOn(DateCalc), DateCalc, monthStart, DateEnd,
                             rows) ||
      rows.empty())
    return false;

  const double used = PriceUsed.VALUE;
  const int months = MonthsBetweenDates(SSRDate, DateEnd) + 1;
  const double share = RoundDigits(2, (full - used) / months);
  if (DTAReporter())
    debugLine(QStringLiteral("---> [TDTA.GetSSRIndex] FULLVALUE : %1; PAYVALUE : %2")
                  .arg(TextFormat::generalText(full), TextFormat::generalText(used)));

  TUndecodableRows undecodable(kSsrIndexNotDecoded);
  double product = 1;
  double sum = 0;
  // Every term starts with the same share: its text is made once.
  QString shareTimes;
  QString formula;
  if (Formula) {
    shareTimes = TextFormat::generalText(share) + QStringLiteral(" * ");
    formula.reserve(qsizetype(rows.size()) * (shareTimes.size() + 20));
  }
  int terms = 0;
  for (const TCostIndexRow &row : rows) {
    if (!row.Decoded) {
      undecodable.Add(row.ID);
      continue;
    }
    if (!row.Readable) {
      debugLine(QStringLiteral("---> Данные некорректны"));
      continue;
    }
    product *= row.Value;
    sum += share * product;
    if (Formula) {
      if (terms > 0)
        formula += QLatin1String(" + ");
      formula += shareTimes;
      formula += TextFormat::generalText(RoundDigits(6, product));
    }
    ++terms;
  }

  // No index applied: there is no indexed price to give.
  if (terms == 0)
    return false;
  if (product > 0)
    Value.VSet(RoundDigits(2, sum) + used);
  if (Formula && !formula.isEmpty())
    Formula->VSet(formula);
  return true;
}
