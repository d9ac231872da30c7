/*
 * Fills, indexes, copies and stores the parameters of an estimate. SetDefault takes the dates and
 * type from the tree entry and then derives the summary-estimate cost: CalcSSRCostIndex reads the
 * base cost for SSR_DATE, and Calculate_SSR_KIND multiplies the monthly indexes into SSR_KIND and
 * SSR_COSTINDEX. JSGenerate and Parse carry the fields to and from JSON, and ToString writes out
 * whichever object those two left there. Setting a date by itself calculates nothing.
 */
#include "UOptions.h"

#include "Datamodule.h"
#include "TesvarUtil.h"
#include "TextFormat.h"
#include "UCostIndexes.h"
#include "UJsonReaders.h"
#include "ULogStrings.h"
#include "UWorkAdditional.h"

#include <QDate>

#include <exception>

namespace {

// An unassigned date is stored as empty text, which every reader takes as unassigned; its
// serial would read back as a real date.

void SaveAppLog() {
  if (PLogStrings *log = AppLog())
    log->Save();
}

// The same day one calendar month earlier, limited to the last day of the shorter month.
TDate MonthBefore(TDate ADate) {
  // 31.03.2023 gives 28.02.2023, and 15.03.2023 gives 15.02.2023.
  TDate result = ADate;
  TextFormat::fromQDate(TextFormat::toQDate(ADate).addMonths(-1), &result);
  return result;
}

// The contract coefficients are multipliers, so one that reads as unset becomes the neutral 1. The
// test is for unset, not for zero: a coefficient that was read as 0 stays 0.
VDouble DoubleOrOne(const TJSON &obj, const QString &key) {
  VDouble v;
  JsonToVDouble(obj, key, v);
  if (v.IsNull())
    v.VSet(1.0);
  return v;
}

} // namespace

int CostIndexType(TDate ADateCalc) {
  return TCostIndexCache::TypeOn(ADateCalc);
}

// JSON starts as an empty object, so ToString before any JSGenerate or Parse gives an empty
// object's text and not an empty string.
POptions::POptions() : JSON(TJSON::object()) {}
POptions::~POptions() = default;

// Sets the fields of a new estimate from its tree entry. Without DTA the costs cannot be read, and
// COST and COSTDATE keep what they held.
void POptions::SetDefault(const ISmetaDefaults &ACalcSmeta) {
  DATEB = ACalcSmeta.DEVELOP_BEGIN();
  DATEE = ACalcSmeta.DEVELOP_END();
  SSR_DATE = ACalcSmeta.DATE_SSR();
  SMETA_TYPE = unsigned(ACalcSmeta.TYP());
  DATECALC = ACalcSmeta.DATE_CALCULATION();
  NDS.VSet(20.0);
  USN_FLAG = false;
  DOG_COEFF_NZT.VSet(1.0);
  DOG_COEFF_COST.VSet(1.0);
  USER_COST.Clear();
  USER_COST_DATE.Clear();
  // Has to follow the assignments of SSR_DATE, SMETA_TYPE and DATECALC above: the calculation
  // reads all three.
  CalcSSRCostIndex();
  if (DTA != nullptr)
    DTA->GetBaseDayCostSSR(COST, COSTDATE, DATECALC.VALUE);
}

// An estimate of type 5 leaves here with its SSR fields untouched. For the others the base cost
// and its date are read first, because the index rows are chosen with SSR_BASEDATE and the final
// cost is SSR_BASECOST times the index.
void POptions::CalcSSRCostIndex() {
  if (SMETA_TYPE == 5)
    return;
  if (DTA != nullptr)
    DTA->GetBaseDayCostSSR(SSR_BASECOST, SSR_BASEDATE, SSR_DATE.VALUE);
  AppLogLine(QStringLiteral("---> SSR_BASEDATE = %1; SSR_BASECOST = %2")
                 .arg(SSR_BASEDATE.ToWinDate(), SSR_BASECOST.ToString()));
  Calculate_SSR_KIND();
}

bool POptions::Calculate_SSR_KIND() {
  AppLogLine(QStringLiteral("POptions.Calculate_SSR_KIND :: <start>"));
  // The month before SSR_DATE is one of the dates the rows are chosen by. The index type, however,
  // follows the calculation date, so changing DATECALC alone can switch to another set of indexes.
  const TDate lastMonth = MonthBefore(SSR_DATE.VALUE);
  const int type = CostIndexType(DATECALC.VALUE);

  QList<TCostIndexRow> rows;
  if (DTA == nullptr ||
      !DTA->CostIndexes().Rows(type, SSR_DATE.VALUE, SSR_BASEDATE.VALUE, lastMonth, rows)) {
    AppLogLine(QStringLiteral("POptions.Calculate_SSR_KIND :: индексы не прочитаны"));
    return false;
  }

  // No rows is a valid outcome: the formula reads 1, the product stays 1 and the indexed cost is
  // the base cost rounded to 2 decimals. With rows the text starts empty, so that the first index
  // gets no multiplication sign before it.
  QString formula = rows.isEmpty() ? QStringLiteral("1 ") : QString();
  AppLogLine(QString());
  AppLogLine(QStringLiteral("---> Index List"));
  double product = 1.0;
  for (const TCostIndexRow &row : rows) {
    // The row is named by its id only: its deciphered text stays out of the log.
    AppLogLine(QStringLiteral("ES : ID = %1").arg(row.ID));
    if (!row.Readable) {
      // A month that cannot be read would make the cumulative index wrong: the old one stays.
      AppLogLine(QStringLiteral("POptions.Calculate_SSR_KIND :: индекс не прочитан (ID = %1)")
                     .arg(row.ID));
      SaveAppLog();
      // Leaving in the middle of the loop is harmless to the results: product and formula are
      // locals, and the two SSR fields are set only after the last row.
      return false;
    }
    const VDouble v(row.Value);
    AppLogLine(QStringLiteral("USE INDEX : ") + row.ValueText);
    AppLogLine(QStringLiteral(" VALUE = ") + v.ToString());
    SaveAppLog();
    formula = formula.isEmpty() ? v.ToString() : formula + QStringLiteral(" * ") + v.ToString();
    AppLogLine(QStringLiteral(" Formula = ") + formula);
    SaveAppLog();
    product *= v.VALUE;
  }
  AppLogLine(QStringLiteral("FORMULA > ") + formula);
  // The cost is taken from the index already rounded to 6 decimals, not from the raw product.
  // Indexes 1.01 and 1.02 give SSR_KIND 1.0302, and a base cost of 100 then gives SSR_COSTINDEX
  // 103.02.
  SSR_KIND.VSet(RoundDigits(6, product));
  SSR_COSTINDEX.VSet(RoundDigits(2, SSR_BASECOST.VALUE * SSR_KIND.VALUE));
  return true;
}

// SSR_DATE_CHANGED tells about the latest call only: setting the same date a second time puts the
// flag down again. The indexed cost still belongs to the old date until CalcSSRCostIndex is run.
void POptions::Set_SSR_DATE(TDate ADate) {
  if (SSR_DATE.VALUE != ADate) {
    SSR_DATE.VSet(ADate);
    SSR_DATE_CHANGED = true;
  } else {
    SSR_DATE_CHANGED = false;
  }
}

void POptions::ResetFlags() {
  NDS_CHANGED = false;
  DATECALC_CHANGED = false;
  SSR_DATE_CHANGED = false;
  COST_CHANGED = false;
  DATEPRO_CHANGED = false;
}

// The SSR results and the change flags are taken over as they stand; nothing is read from the
// database or calculated again.
bool POptions::CopyFrom(const POptions &Source) {
  SMR_DATE_BASE = Source.SMR_DATE_BASE;
  USER_COST = Source.USER_COST;
  USER_COST_DATE = Source.USER_COST_DATE;
  USER_COST_FLAG = Source.USER_COST_FLAG;
  DOG_COEFF_NZT = Source.DOG_COEFF_NZT;
  DOG_COEFF_COST = Source.DOG_COEFF_COST;
  DATECALC = Source.DATECALC;
  DATEPRO = Source.DATEPRO;
  DATEB = Source.DATEB;
  DATEE = Source.DATEE;
  USN_FLAG = Source.USN_FLAG;
  NDS = Source.NDS;
  COST = Source.COST;
  COSTDATE = Source.COSTDATE;
  SSR_DATE = Source.SSR_DATE;
  SSR_BASECOST = Source.SSR_BASECOST;
  SSR_BASEDATE = Source.SSR_BASEDATE;
  SSR_KIND = Source.SSR_KIND;
  SSR_COSTINDEX = Source.SSR_COSTINDEX;
  SMETA_TYPE = Source.SMETA_TYPE;
  DATEPRO_CHANGED = Source.DATEPRO_CHANGED;
  NDS_CHANGED = Source.NDS_CHANGED;
  USN_CHANGED = Source.USN_CHANGED;
  SSR_DATE_CHANGED = Source.SSR_DATE_CHANGED;
  DATECALC_CHANGED = Source.DATECALC_CHANGED;
  COST_CHANGED = Source.COST_CHANGED;
  return true;
}

const TJSON &POptions::JSGenerate() {
  // A fresh object of distinct keys: each pair goes straight to the end.
  TJSON obj = Json::Object(21);
  Json::AppendPair(obj, "TEMPLATESLIST", TemplatesList);
  Json::AppendPair(obj, "DATEB", StoredDateText(DATEB));
  Json::AppendPair(obj, "DATEE", StoredDateText(DATEE));
  Json::AppendPair(obj, "DATECALC", StoredDateText(DATECALC));
  Json::AppendPair(obj, "DATEPRO", StoredDateText(DATEPRO));
  Json::AppendPair(obj, "NDS", NDS.ToString());
  // This pair exists only when the flag is set, whereas USER_COST_FLAG is written either way as 1
  // or 0. With it the object has the 21 pairs reserved above.
  if (USN_FLAG)
    Json::AppendPair(obj, "USN_FLAG", "1");
  Json::AppendPair(obj, "COST", COST.ToString());
  Json::AppendPair(obj, "COSTDATE", StoredDateText(COSTDATE));
  Json::AppendPair(obj, "USER_COST", USER_COST.ToString());
  Json::AppendPair(obj, "USER_COST_DATE", StoredDateText(USER_COST_DATE));
  Json::AppendPair(obj, "USER_COST_FLAG", USER_COST_FLAG ? "1" : "0");
  Json::AppendPair(obj, "DOG_COEFF_NZT", DOG_COEFF_NZT.ToString());
  Json::AppendPair(obj, "DOG_COEFF_COST", DOG_COEFF_COST.ToString());
  Json::AppendPair(obj, "SMR_DATE_BASE", StoredDateText(SMR_DATE_BASE));
  Json::AppendPair(obj, "SSR_DATE", StoredDateText(SSR_DATE));
  Json::AppendPair(obj, "SSR_BASEDATE", StoredDateText(SSR_BASEDATE));
  Json::AppendPair(obj, "SSR_BASECOST", SSR_BASECOST.ToString());
  Json::AppendPair(obj, "SSR_COSTINDEX", SSR_COSTINDEX.ToString());
  Json::AppendPair(obj, "SSR_KIND", SSR_KIND.ToString());
  Json::AppendPair(obj, "TAGVALUES", TagValues.ToJSON());
  // Replaced only once the new object is complete, so an exception while building leaves the
  // previous JSON in place.
  JSON = std::move(obj);
  return JSON;
}

// The text is parsed into a local object first; text that is not an object leaves JSON null and
// the fields as they were. SMETA_TYPE and the change flags are not part of the stored form and
// keep their values.
bool POptions::Parse(const QString &s) {
  JSON = TJSON();
  TJSON obj;
  if (Json::ParseObject(s, obj) != Json::ParseResult::Ok)
    return false;
  JSON = std::move(obj);
  try {
    TagValues.Parse(Json::Member(JSON, "TAGVALUES"));
    TemplatesList = JsonToText(JSON, "TEMPLATESLIST");
    JsonToVDate(JSON, "DATEB", DATEB);
    JsonToVDate(JSON, "DATEE", DATEE);
    JsonToVDate(JSON, "DATECALC", DATECALC);
    JsonToVDate(JSON, "DATEPRO", DATEPRO);
    JsonToVDouble(JSON, "NDS", NDS);
    USN_FLAG = JsonToBool(JSON, "USN_FLAG");
    JsonToVDouble(JSON, "COST", COST);
    JsonToVDate(JSON, "COSTDATE", COSTDATE);
    JsonToVDouble(JSON, "USER_COST", USER_COST);
    JsonToVDate(JSON, "USER_COST_DATE", USER_COST_DATE);
    USER_COST_FLAG = JsonToBool(JSON, "USER_COST_FLAG");
    DOG_COEFF_NZT = DoubleOrOne(JSON, QStringLiteral("DOG_COEFF_NZT"));
    DOG_COEFF_COST = DoubleOrOne(JSON, QStringLiteral("DOG_COEFF_COST"));
    JsonToVDate(JSON, "SMR_DATE_BASE", SMR_DATE_BASE);
    JsonToVDate(JSON, "SSR_DATE", SSR_DATE);
    JsonToVDate(JSON, "SSR_BASEDATE", SSR_BASEDATE);
    JsonToVDouble(JSON, "SSR_BASECOST", SSR_BASECOST);
    JsonToVDouble(JSON, "SSR_COSTINDEX", SSR_COSTINDEX);
    JsonToVDouble(JSON, "SSR_KIND", SSR_KIND);
  } catch (const std::exception &) {
    // Reading stops at the value that threw: fields above it already have their new values, those
    // below it still have the old ones.
    return false;
  }
  return true;
}

// Writes JSON, not the fields: a field changed since the last JSGenerate does not show here until
// that is run again.
QString POptions::ToString() const {
  return JSON.is_object() ? Json::Dump(JSON) : QString();
}
