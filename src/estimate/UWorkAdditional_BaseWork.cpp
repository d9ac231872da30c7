// The base work of a design object and its base data: the base data prices the norm, the base
// work runs its parts in their fixed order (base data, coefficients, stage, construction type,
// sections), takes the sections' result and applies the tax split and the summary-estimate
// prices.

#include "UWorkAdditional.h"

#include "Datamodule.h"
#include "UJsonReaders.h"
#include "UOptions.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace {

// The parts' pairs, in the order the base work writes them.
constexpr const char *kPartKeys[] = {"BASEDATA", "COEFFS", "STAGE", "CONSTRUCTIONTYPE",
                                     "SECTIONS"};

TDate dateOf(int year, int month, int day) {
  TDate serial = 0;
  TextFormat::tryEncodeDate(year, month, day, &serial);
  return serial;
}

// From this calculation date on the volume coefficient comes from a table of natural-indicator
// steps instead of 6,33 / square root of NP.
const TDate kVolumeTableFrom = dateOf(2020, 4, 1);

QString flagText(bool value) {
  return value ? QStringLiteral("1") : QStringLiteral("0");
}

// A missing or unreadable status reads as 0 (used, not deleted, not calculated).
int storedStatus(const TJSON &JSON) {
  const int status = JsonToInt(JSON, "STATUS");
  return status < 0 ? 0 : status;
}

// The tax-free amount of a contract price by the base data: its tax-free percentage, else the
// tax-free part of the natural indicator, else nothing. A zero NP under NPP throws.
VDouble taxFreeOf(const TBaseData &BD, const VDouble &TotalPrice) {
  if (BD.TAXPERCENT.NotNull())
    return VDouble(RoundDigits(2, TotalPrice * BD.TAXPERCENT / 100));
  if (BD.NPP.NotNull() && BD.NP.NotNull())
    return VDouble(RoundDigits(2, TotalPrice * BD.NPP / BD.NP));
  return VDouble(0.0);
}

} // namespace

// ---- base data ----

void TBaseData::Calculate() {
  try {
    const POptions *options = Options();
    if (options == nullptr)
      throw std::runtime_error("no estimate options");
    VDouble kraz;
    if (!GetKRAZ(R.RAZ, kraz))
      throw std::runtime_error("category missing from the inter-category list");
    // Everything is computed before R changes, so a failure leaves R as it was.
    VDouble tax(0.0);
    if (TAXPERCENT.NotNull())
      tax = RoundDigits(2, TAXPERCENT * options->NDS / 100);
    else if (NPP.NotNull() && NP.NotNull())
      tax = RoundDigits(2, NPP / NP * 100);
    R.KRAZ = kraz;
    R.BASECOST = options->COST;
    R.TAX = tax;
    CalcPriceChain(R, options);
    Set_ST_Status(ST_CALCULATED);
  } catch (const std::exception &) {
    LogWindowLine(QStringLiteral("---> TBaseData.Calculate Error"));
    Set_ST_Status(ST_NOT_CALCULATED);
  }
}

bool TBaseData::ChangePeriod() {
  if (DTA == nullptr || Options() == nullptr)
    return false;
  return CalcCostIndex(DTA->Connection(), Options(), R);
}

bool TBaseData::Recalc(TDate ADate) {
  const POptions *options = Options();
  if (options == nullptr)
    return false;
  if (ADate > R.DATEB.VALUE || ADate > R.DATEE.VALUE) {
    R.DATEB = options->DATEB;
    R.DATEE = options->DATEE;
  }
  return ChangePeriod();
}

void TBaseData::KOB_Test(int SB, double NP, TDate DATECALC) {
  if (SB != 18 || NP >= 40000) {
    KOB_VALUE = 1.0;
    KOB_ACTIVE = false;
    return;
  }
  if (DATECALC < kVolumeTableFrom) {
    // A natural indicator of 0 or below has no root to divide by: the coefficient stays as it
    // was, and the log says so.
    if (NP <= 0) {
      LogWindowLine(QStringLiteral("---> TBaseData.KOB_Test Error"));
      return;
    }
    KOB_VALUE = std::min(6.33 / std::sqrt(NP), 8.0);
  } else if (NP < 1000) {
    KOB_VALUE = 6.0;
  } else if (NP < 5000) {
    KOB_VALUE = 4.0;
  } else if (NP < 10000) {
    KOB_VALUE = 2.3;
  } else if (NP < 20000) {
    KOB_VALUE = 1.6;
  } else if (NP < 30000) {
    KOB_VALUE = 1.3;
  } else {
    KOB_VALUE = 1.1;
  }
  KOB_ACTIVE = true;
}

bool TBaseData::CopyFrom(const TBaseData &Source) {
  try {
    R = Source.R;
    NP = Source.NP;
    NPMAX = Source.NPMAX;
    NPMIN = Source.NPMIN;
    NZTMAX = Source.NZTMAX;
    NZTMIN = Source.NZTMIN;
    IDENTMAX = Source.IDENTMAX;
    IDENTMIN = Source.IDENTMIN;
    TYPECALC = Source.TYPECALC;
    FORMULA = Source.FORMULA;
    NPP = Source.NPP;
    TAXPERCENT = Source.TAXPERCENT;
    PHASE = Source.PHASE;
    PERCENT = Source.PERCENT;
    CALCBASEDATA = Source.CALCBASEDATA;
    KOB_VALUE = Source.KOB_VALUE;
    KOB_NP = Source.KOB_NP;
    KOB_TEXT = Source.KOB_TEXT;
    KOB_ACTIVE = Source.KOB_ACTIVE;
    ST_CopyFrom(Source);
    return true;
  } catch (const std::exception &) {
    return false;
  }
}

void TBaseData::MarkStatus(int AStatus) {
  Set_ST_Status(AStatus);
  JSGenerate();
}

TJSON &TBaseData::JSGenerate() {
  if (!JSON.is_object())
    JSON = TJSON::object();
  const Json::TRewrite rewrite(JSON);
  Json::SetPair(JSON, "CALCBASEDATA", flagText(CALCBASEDATA));
  Json::SetPair(JSON, "NP", NP.ToUtf8());
  Json::SetPair(JSON, "TAXPERCENT", TAXPERCENT.ToUtf8());
  Json::SetPair(JSON, "FORMULA", FORMULA.VALUE);
  Json::SetPair(JSON, "NPP", NPP.ToUtf8());
  Json::SetPair(JSON, "PHASE", PHASE.ToUtf8());
  Json::SetPair(JSON, "NPMIN", NPMIN.ToUtf8());
  Json::SetPair(JSON, "NPMAX", NPMAX.ToUtf8());
  Json::SetPair(JSON, "NZTMIN", NZTMIN.ToUtf8());
  Json::SetPair(JSON, "NZTMAX", NZTMAX.ToUtf8());
  Json::SetPair(JSON, "IDENTMIN", IDENTMIN.VALUE);
  Json::SetPair(JSON, "IDENTMAX", IDENTMAX.VALUE);
  Json::SetPair(JSON, "TYPECALC", TYPECALC.ToUtf8());
  Json::SetPair(JSON, "STATUS", QString::number(ST_Generate()));
  Json::SetPair(JSON, "PERCENT", PERCENT.ToUtf8());
  Json::SetPair(JSON, "KOB_VALUE", KOB_VALUE.ToUtf8());
  Json::SetPair(JSON, "KOB_NP", KOB_NP.ToUtf8());
  Json::SetPair(JSON, "KOB_TEXT", KOB_TEXT.VALUE);
  Json::SetPair(JSON, "KOB_ACTIVE", flagText(KOB_ACTIVE));
  ResultToJSON(R, JSON);
  return JSON;
}

void TBaseData::Parse() {
  if (!JSON.is_object())
    return;
  ResultFromJSON(R, JSON);
  CALCBASEDATA = JsonToBool(JSON, "CALCBASEDATA");
  JsonToVDouble(JSON, "NP", NP);
  JsonToVDouble(JSON, "TAXPERCENT", TAXPERCENT);
  JsonToVString(JSON, "FORMULA", FORMULA);
  JsonToVDouble(JSON, "NPP", NPP);
  JsonToVInteger(JSON, "PHASE", PHASE);
  JsonToVDouble(JSON, "NPMIN", NPMIN);
  JsonToVDouble(JSON, "NPMAX", NPMAX);
  JsonToVDouble(JSON, "NZTMIN", NZTMIN);
  JsonToVDouble(JSON, "NZTMAX", NZTMAX);
  JsonToVString(JSON, "IDENTMIN", IDENTMIN);
  JsonToVString(JSON, "IDENTMAX", IDENTMAX);
  JsonToVInteger(JSON, "TYPECALC", TYPECALC);
  JsonToVDouble(JSON, "PERCENT", PERCENT);
  JsonToVDouble(JSON, "KOB_VALUE", KOB_VALUE);
  JsonToVDouble(JSON, "KOB_NP", KOB_NP);
  JsonToVString(JSON, "KOB_TEXT", KOB_TEXT);
  KOB_ACTIVE = JsonToBool(JSON, "KOB_ACTIVE");
  ST_Parse(storedStatus(JSON));
}

QString TBaseData::ToScreen() {
  if (!JSON.is_object())
    return QStringLiteral("TBaseData.ToScreen Error");
  return Json::Dump(JSON);
}

// ---- base work ----

void TWorkBase::Calculate() {
  try {
    const POptions *options = Options();
    if (options == nullptr)
      throw std::runtime_error("no estimate options");
    BaseData->Calculate();
    CoeffList->Calculate();
    STAGE->Calculate();
    ConType->Calculate();
    Sections->CalculateTotal(this);
    Sections->Calculate();

    const TForCalc &S = Sections->R;
    R.NZT = S.NZT;
    R.RAZ = S.RAZ;
    R.KRAZ = S.KRAZ;
    R.BASECOST = S.BASECOST;
    R.COSTINDEX = S.COSTINDEX;
    R.NORMPRICE = S.NORMPRICE;
    R.NZTTOTAL = S.NZTTOTAL;
    R.COSTTOTAL = S.COSTTOTAL;
    R.TOTALPRICE = S.TOTALPRICE;
    R.DOGNZT = S.DOGNZT;
    R.DOGINDEX = S.DOGINDEX;
    R.DATEB = S.DATEB;
    R.DATEE = S.DATEE;
    // A stored base work reads its index and tax-free share from the sections: taken here too,
    // so that what is written reads back the same.
    R.KIND = S.KIND;
    R.TAX = S.TAX;

    R.TAXFREE = taxFreeOf(*BaseData, R.TOTALPRICE);
    // Under the simplified tax the base work keeps the tax-free amount it computed.
    ApplyTaxSplit(R, *options, TTaxFreeUnderUSN::Keep);
    R.TAXFREE.ClearZero();
    R.TOTAX.ClearZero();
    R.TAXSUM.ClearZero();
    R.TAXPRICE.ClearZero();
    RecalcSSR();
    // Only the failure above sets "not calculated": a later good calculation undoes it, and
    // leaves a lock or a warning to whoever set them.
    if (FStatus == ST_NOT_CALCULATED)
      Set_ST_Status(ST_CALCULATED);
  } catch (const std::exception &) {
    LogWindowLine(QStringLiteral("---> TWorkBase.Calculate Error"));
    Set_ST_Status(ST_NOT_CALCULATED);
  }
}

void TWorkBase::RecalcSSR() {
  const POptions *options = Options();
  if (options == nullptr)
    return;
  const TBaseData &BD = *BaseData;
  double q = 1.0;
  if (BD.TAXPERCENT.NotNull())
    q = RoundDigits(4, 1.0 - BD.TAXPERCENT / 100);
  else if (BD.NPP.NotNull() && BD.NP.NotNull() && BD.NP.VALUE != 0)
    q = RoundDigits(4, 1.0 - BD.NPP / BD.NP);
  CalcSSRIndexed(R, *options, q);
  // The lines are built only for a log window that shows them: a base work is recalculated
  // on every change in the editor.
  if (DTAReporter() == nullptr)
    return;
  LogWindowLine(QStringLiteral("BaseData.TAXPERCENT = ") + BD.TAXPERCENT.ToString() +
                QStringLiteral(" R.NORMPRICESSROBL = ") + R.NORMPRICESSROBL.ToString());
  LogWindowLine(QStringLiteral("R.NORMPRICESSROBLIND = ") + R.NORMPRICESSROBLIND.ToString());
}

TJSON &TWorkBase::JSGenerate() {
  if (!JSON.is_object())
    JSON = TJSON::object();
  const Json::TRewrite rewrite(JSON);
  Json::SetPair(JSON, "STATUS", QString::number(ST_Generate()));
  Json::SetPair(JSON, "PARTNOSSR", PARTNOSSR.ToUtf8());
  // The parts keep their JSON themselves (ComposeJSON puts them in): their pairs hold their
  // places with a null.
  for (const char *key : kPartKeys)
    Json::SetPair(JSON, key, TJSON());
  ResultToJSON(R, JSON);
  SSRResultToJSON(R, JSON);
  JSON.erase("PARTNOSSRTEXT");
  return JSON;
}

void TWorkBase::ComposeJSON(TJSON &Into) const {
  const auto part = [](const TJSON &value) {
    return [&value](TJSON &v) { Json::Assign(v, value); };
  };
  Json::AssignParts(Into, JSON,
                    {{"BASEDATA", part(BaseData->JSON)},
                     {"COEFFS", [this](TJSON &v) { CoeffList->ComposeJSON(v); }},
                     {"STAGE", part(STAGE->JSON)},
                     {"CONSTRUCTIONTYPE", part(ConType->JSON)},
                     {"SECTIONS", [this](TJSON &v) { Sections->ComposeJSON(v); }}});
}

bool TWorkBase::CopyFrom(const TWorkBase &Source) {
  try {
    EXPANDED = Source.EXPANDED;
    R = Source.R;
    bool ok = BaseData->CopyFrom(*Source.BaseData);
    ok = STAGE->CopyFrom(*Source.STAGE) && ok;
    ok = ConType->CopyFrom(*Source.ConType) && ok;
    CoeffList->Parent = this;
    ok = CoeffList->CopyFrom(*Source.CoeffList) && ok;
    ok = Sections->CopyFrom(*Source.Sections) && ok;
    ST_CopyFrom(Source);
    return ok;
  } catch (const std::exception &) {
    return false;
  }
}

void TWorkBase::MarkDelete() {
  BaseData->Set_ST_Deleted();
  STAGE->Set_ST_Deleted();
  ConType->Set_ST_Deleted();
  Sections->Set_ST_Deleted();
  CoeffList->MarkDelete();
  Set_ST_Deleted();
  JSGenerate();
}

void TWorkBase::MarkStatus(int AStatus) {
  Set_ST_Status(AStatus);
  BaseData->MarkStatus(AStatus);
  CoeffList->MarkStatus(AStatus);
  STAGE->Set_ST_Status(AStatus);
  ConType->Set_ST_Status(AStatus);
  Sections->Set_ST_Status(AStatus);
  JSGenerate();
}

QString TWorkBase::ToScreen() {
  QStringList parts;
  TJSON coeffs, sections;
  CoeffList->ComposeJSON(coeffs);
  Sections->ComposeJSON(sections);
  const TJSON *values[] = {&BaseData->JSON, &coeffs, &STAGE->JSON, &ConType->JSON, &sections};
  for (std::size_t i = 0; i < std::size(kPartKeys); ++i) {
    const QString k = QLatin1String(kPartKeys[i]);
    if (Json::Member(JSON, k) == nullptr)
      return QStringLiteral("ToScreen Error");
    parts << k + u'\r' + Json::Dump(*values[i]);
  }
  return parts.join(QStringLiteral("\r\r"));
}
