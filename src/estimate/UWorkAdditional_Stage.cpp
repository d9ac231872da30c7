// The design stage and the construction type of a base work: their fixed factor tables, their
// calculation links (coefficient list -> stage -> construction type) and their stored form.

#include "UWorkAdditional.h"

#include "UJsonReaders.h"
#include "UOptions.h"

#include <exception>
#include <stdexcept>

namespace {

// One count serves the stages and the construction types, because both have seven kinds. ValidKind
// and the tables rely on it, so adding a kind to one of them means separating the two.
constexpr int KindsCount = 7;

// Texts of the program's own, shared by every item that shows one: a stage calculates for every
// change of its object and sets its text anew each time, which then costs no new text.
const QString &ConstructionTypeTexts(int Ordinal) {
  // Indexed by the ordinal without a check, so callers test ValidKind first. The order has to
  // match ConstructionTypeValues.
  static const QString texts[KindsCount] = {QStringLiteral("Возведение"),
                                            QStringLiteral("Реконструкция/модернизация"),
                                            QStringLiteral("Капитальный ремонт"),
                                            QStringLiteral("Текущий ремонт"),
                                            QStringLiteral("Снос"),
                                            QStringLiteral("Реставрация"),
                                            QStringLiteral("Привязка")};
  return texts[Ordinal];
}

// Follows the same order as the two stage factor tables; the ordinal must already be valid.
const QString &StageTexts(int Ordinal) {
  static const QString texts[KindsCount] = {QStringLiteral("Архитектурный проект"),
                                            QStringLiteral("Строительный проект"),
                                            QStringLiteral("Одностадийное проектирование"),
                                            QStringLiteral("Одноэтажные здания"),
                                            QStringLiteral("Многоэтажные здания, этажерки"),
                                            QStringLiteral("Галереи"),
                                            QStringLiteral("Эстакады")};
  return texts[Ordinal];
}

// The stage factors before and from the day the stage table changed.
const double StageValuesBefore[KindsCount] = {0.6, 0.4, 1.0, 1.0, 1.0, 1.0, 1.0};
// Differs from the earlier table in the first two stages, whose factors 0.6 and 0.4 change places.
const double StageValuesFrom[KindsCount] = {0.4, 0.6, 1.0, 1.0, 1.0, 1.0, 1.0};

// Encoded on the first call and kept, since every stage calculation asks for it.
TDate StageTableChangeDate() {
  static const TDate date = [] {
    TDate d = 0;
    TextFormat::tryEncodeDate(2021, 12, 1, &d);
    return d;
  }();
  return date;
}

// Guards both the table lookups and the casts of stored numbers to the enums.
bool ValidKind(int Ordinal) {
  return Ordinal >= 0 && Ordinal < KindsCount;
}

// A missing STATUS reads as 0 (used, not deleted, not calculated); an unreadable one as -1.
int StoredStatus(const TJSON &JSON) {
  return Json::Member(JSON, "STATUS") != nullptr
             ? JsonToInt(JSON, "STATUS")
             : 0;
}

// The inputs a link of the chain takes from the base data's result.
void TakeBaseDataInputs(TForCalc &R, const TForCalc &Source) {
  // TAX is left out on purpose of the shared inputs: each link takes it from the link before it,
  // not from the base data.
  R.RAZ = Source.RAZ;
  R.KRAZ = Source.KRAZ;
  R.BASECOST = Source.BASECOST;
  R.DATEB = Source.DATEB;
  R.DATEE = Source.DATEE;
  R.KIND = Source.KIND;
  R.DOGNZT = Source.DOGNZT;
  R.DOGINDEX = Source.DOGINDEX;
}

} // namespace

// The common end of a failed calculation. The log window shows where it happened, while the reason
// goes to the application log alone. Values assigned before the failure are not rolled back; the
// status is what tells that they are incomplete.
void ItemCalculationFailed(TBaseClass &Item, const QString &Where, const char *Reason) {
  Item.Set_ST_Status(ST_NOT_CALCULATED);
  LogWindowLine(QStringLiteral("---> %1 Error").arg(Where));
  AppLogLine(QStringLiteral("%1: %2").arg(Where, QString::fromUtf8(Reason)));
}

// Factors on the stage's norm, in the order of the type texts: a norm of 100 becomes 130 for the
// second type and 60 for the third.
const double ConstructionTypeValues[7] = {1.0, 1.3, 0.6, 0.15, 0.15, 1.3, 0.1};

QString ConstructionTypeText(TPConstructionType AValue) {
  return ValidKind(AValue) ? ConstructionTypeTexts(AValue) : QString();
}

QString StageText(TPStage AValue) {
  return ValidKind(AValue) ? StageTexts(AValue) : QString();
}

// The day of the change already uses the new table. With an ordinal outside the table the factor
// is 1, which leaves the norm unchanged.
double StageValue(TPStage AValue, TDate ADatePro) {
  if (!ValidKind(AValue))
    return 1.0;
  return ADatePro < StageTableChangeDate() ? StageValuesBefore[AValue] : StageValuesFrom[AValue];
}

// ---- construction type ----

void TConType::SetConstructionType(TPConstructionType AValue) {
  // Keeps type, text and factor in step. An ordinal outside the table gets an empty text and a
  // cleared factor, unlike StageValue, which falls back to 1.
  CON_TYPE = AValue;
  CON_TYPE_TEXT = ConstructionTypeText(AValue);
  if (ValidKind(AValue))
    VALUE = ConstructionTypeValues[AValue];
  else
    VALUE.Clear();
}

// Needs the stage calculated beforehand, as norm, tax rate and status all come from it. A stage
// norm of 60 with factor 0.6 gives 36.
void TConType::Calculate() {
  try {
    POptions *options = Options();
    if (options == nullptr || Parent == nullptr)
      throw std::runtime_error("the construction type has no estimate above it");
    TakeBaseDataInputs(R, Parent->BaseData->R);
    // The factor set by SetConstructionType stands: a cost-based object keeps its factor 1.
    const TStage &stage = *Parent->STAGE;
    R.NZT = RoundDigits(2, stage.R.NZT * VALUE);
    R.TAX = stage.R.TAX;
    // The status is taken over before pricing, so a failure in the price chain still overrides it
    // in the handler.
    ST_CopyFrom(stage);
    CalcPriceChain(R, options);
    // This copy is what JSGenerate stores as "NZT"; the result record itself has no pairs there.
    NZT = R.NZT;
  } catch (const std::exception &e) {
    ItemCalculationFailed(*this, QStringLiteral("TConType.Calculate"), e.what());
  }
}

TJSON &TConType::JSGenerate() {
  if (!JSON.is_object())
    JSON = TJSON::object();
  const Json::TRewrite rewrite(JSON);
  Json::SetPair(JSON, "TYPE", QString::number(int(CON_TYPE)));
  Json::SetPair(JSON, "TEXT", QString(CON_TYPE_TEXT));
  Json::SetPair(JSON, "VALUE", VALUE.ToUtf8());
  Json::SetPair(JSON, "NZT", NZT.ToUtf8());
  Json::SetPair(JSON, "STATUS", QString::number(ST_Generate()));
  // The document gets its own copy; a type without a description writes none.
  JSON.erase("DESCRIPTION");
  // An empty object still counts as a description and is written; a null one is not.
  if (DESCRIPTION.is_object())
    Json::SetPair(JSON, "DESCRIPTION", TJSON(DESCRIPTION));
  return JSON;
}

void TConType::Parse() {
  if (!JSON.is_object()) {
    LogWindowLine(QStringLiteral("---> Ошибка в TCONTYPE.JSON"));
    return;
  }
  // Checked before the cast, so an unknown number leaves the current type in place and is
  // reported.
  const int type = JsonToInt(JSON, "TYPE");
  if (ValidKind(type))
    CON_TYPE = TPConstructionType(type);
  else
    LogWindowLine(QStringLiteral("---> TConType.Parse: TYPE %1 is no construction type").arg(type));
  JsonToVString(JSON, "TEXT", CON_TYPE_TEXT);
  // The factor is read as stored and not looked up by type, which preserves a factor that differs
  // from the table.
  JsonToVDouble(JSON, "VALUE", VALUE);
  JsonToVDouble(JSON, "NZT", NZT);
  // A missing or non-object description becomes null, and JSGenerate then leaves the pair out.
  const TJSON *description = Json::Member(JSON, "DESCRIPTION");
  DESCRIPTION = Json::IsObject(description) ? *description : TJSON();
  ST_Parse(StoredStatus(JSON));
}

// Parent and JSON are not assigned, so the copy stays under its own base work and its JSON keeps
// the old values until JSGenerate runs.
bool TConType::CopyFrom(const TConType &Source) {
  if (&Source == this)
    return true;
  try {
    R = Source.R;
    CON_TYPE = Source.CON_TYPE;
    CON_TYPE_TEXT = Source.CON_TYPE_TEXT;
    VALUE = Source.VALUE;
    NZT = Source.NZT;
    DESCRIPTION = Source.DESCRIPTION;
    ST_CopyFrom(Source);
    return true;
  } catch (const std::exception &e) {
    AppLogLine(QStringLiteral("TConType.CopyFrom: %1").arg(QString::fromUtf8(e.what())));
    return false;
  }
}

void TConType::MarkStatus(int AStatus) {
  Set_ST_Status(AStatus);
  JSGenerate();
}

// Leaves an empty object and not null, so JSGenerate goes on writing a DESCRIPTION pair.
void TConType::ResetDescription() {
  DESCRIPTION = TJSON::object();
}

// ---- stage ----

void TStage::SetStage(TPStage AValue) {
  STAGE = AValue;
  STAGETEXT = StageText(AValue);
  // Without an estimate above the stage its design-assignment date is unassigned, whose stored
  // value is an early date.
  const POptions *options = Options();
  VALUE = StageValue(AValue, options != nullptr ? TDate(options->DATEPRO) : TDate(VDate()));
}

void TStage::Calculate() {
  try {
    POptions *options = Options();
    if (options == nullptr || Parent == nullptr)
      throw std::runtime_error("the stage has no estimate above it");
    // Looks the factor up again, since the estimate's date may have changed. A factor read by
    // Parse is therefore replaced here, while the construction type keeps its stored one.
    SetStage(STAGE);
    const TBaseData &baseData = *Parent->BaseData;
    TakeBaseDataInputs(R, baseData.R);
    const TCoeffList &coeffs = *Parent->CoeffList;
    // PERCENT scales the norm on top of the stage factor: 200 with factor 0.4 and 50 percent gives
    // 40. The coefficient list must have its result by now.
    R.NZT = RoundDigits(2, coeffs.R.NZT * VALUE * baseData.PERCENT / 100);
    R.TAX = coeffs.R.TAX;
    // Carries the coefficient list's status on, and the construction type later takes it from
    // here.
    ST_CopyFrom(coeffs);
    CalcPriceChain(R, options);
    NZT = R.NZT;
  } catch (const std::exception &e) {
    ItemCalculationFailed(*this, QStringLiteral("TStage.Calculate"), e.what());
  }
}

TJSON &TStage::JSGenerate() {
  if (!JSON.is_object())
    JSON = TJSON::object();
  const Json::TRewrite rewrite(JSON);
  Json::SetPair(JSON, "STAGE", QString::number(int(STAGE)));
  Json::SetPair(JSON, "STAGETEXT", STAGETEXT.VALUE);
  Json::SetPair(JSON, "VALUE", VALUE.ToUtf8());
  Json::SetPair(JSON, "NZT", NZT.ToUtf8());
  Json::SetPair(JSON, "STATUS", QString::number(ST_Generate()));
  return JSON;
}

void TStage::Parse() {
  if (!JSON.is_object()) {
    LogWindowLine(QStringLiteral("Ошибка в TSTAGE.JSON"));
    return;
  }
  // An unknown stage number is reported and leaves STAGE as it was, so the table lookups never
  // receive it from a stored document.
  const int stage = JsonToInt(JSON, "STAGE");
  if (ValidKind(stage))
    STAGE = TPStage(stage);
  else
    LogWindowLine(QStringLiteral("---> TStage.Parse: STAGE %1 is no design stage").arg(stage));
  JsonToVString(JSON, "STAGETEXT", STAGETEXT);
  JsonToVDouble(JSON, "VALUE", VALUE);
  JsonToVDouble(JSON, "NZT", NZT);
  ST_Parse(StoredStatus(JSON));
}

bool TStage::CopyFrom(const TStage &Source) {
  if (&Source == this)
    return true;
  try {
    R = Source.R;
    STAGE = Source.STAGE;
    STAGETEXT = Source.STAGETEXT;
    VALUE = Source.VALUE;
    ST_CopyFrom(Source);
    return true;
  } catch (const std::exception &e) {
    AppLogLine(QStringLiteral("TStage.CopyFrom: %1").arg(QString::fromUtf8(e.what())));
    return false;
  }
}

// The JSON is regenerated together with the status, so a document composed afterwards holds the
// new one.
void TStage::MarkStatus(int AStatus) {
  Set_ST_Status(AStatus);
  JSGenerate();
}

// Shows the current fields, since JSGenerate refreshes the JSON before it is dumped; calling it
// therefore changes the stored form.
QString TStage::ToScreen() {
  try {
    return QStringLiteral("Стадия проектирования\r\r") + Json::Dump(JSGenerate());
  } catch (const std::exception &) {
    return QStringLiteral("TStage.ToScreen Error");
  }
}
