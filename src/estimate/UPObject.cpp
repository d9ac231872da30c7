/*
 * Ties together one design object of an estimate: a base work with its base data, and two lists of
 * additional and related works. Calculations run upwards, from base data to base work, from works
 * to their lists, and last to the object, whose totals in R are sums of the parts with a tax split
 * of its own. The Apply methods push one changed parameter into the parts and recalculate them;
 * Recalc checks the object against the collection on a date and finds its norm again. Options and
 * networks are reached through the owning estimate, which may be absent.
 */
#include "UPObject.h"

#include "Datamodule.h"
#include "UCostIndexes.h"
#include "UJsonReaders.h"
#include "UNetworks.h"
#include "UOType.h"
#include "UOptions.h"
#include "UPSmeta.h"

#include <QSqlQuery>

#include <algorithm>
#include <optional>

namespace {

// Takes the id first and the date second. BETWEEN counts both ends, so a row is still in force on
// its DATE_E.
const QString kCollectionObjectSql = QStringLiteral(
    "SELECT ID, TEXT FROM zarn_obj WHERE ID = ? AND (? BETWEEN DATE_B AND DATE_E) LIMIT 1");

TDate dateOf(int year, int month, int day) {
  TDate serial = 0;
  TextFormat::tryEncodeDate(year, month, day, &serial);
  return serial;
}

// From this calculation date the reconstruction types are normed by the analog's cost.
TDate costBasedFrom() {
  // 6 February 2023, encoded on the first call and reused afterwards.
  static const TDate date = dateOf(2023, 2, 6);
  return date;
}

// Rests on the order of the enumerators: one inserted between vsReconstruction and vsRestoration
// would become cost-based without any change here.
bool isCostBasedType(TPConstructionType AValue) {
  return AValue >= vsReconstruction && AValue <= vsRestoration;
}

// An unassigned date is stored as empty text, which every reader takes as unassigned; its
// serial would read back as a real date.

// The twelve totals an object sums from its parts.
constexpr VDouble TForCalc::*kTotals[] = {&TForCalc::NZT,
                                          &TForCalc::NORMPRICE,
                                          &TForCalc::NZTTOTAL,
                                          &TForCalc::TOTALPRICE,
                                          &TForCalc::TAXFREE,
                                          &TForCalc::TOTAX,
                                          &TForCalc::TAXSUM,
                                          &TForCalc::TAXPRICE,
                                          &TForCalc::NORMPRICESSR,
                                          &TForCalc::NORMPRICESSRIND,
                                          &TForCalc::NORMPRICESSROBL,
                                          &TForCalc::NORMPRICESSROBLIND};

// The totals taken from the base work and added from the lists: all but the tax sum and price,
// which the object's own tax split gives.
constexpr VDouble TForCalc::*kSummed[] = {&TForCalc::NZT,
                                          &TForCalc::NORMPRICE,
                                          &TForCalc::NZTTOTAL,
                                          &TForCalc::TOTALPRICE,
                                          &TForCalc::TAXFREE,
                                          &TForCalc::TOTAX,
                                          &TForCalc::NORMPRICESSR,
                                          &TForCalc::NORMPRICESSRIND,
                                          &TForCalc::NORMPRICESSROBL,
                                          &TForCalc::NORMPRICESSROBLIND};

QString intText(int Value) {
  return QString::number(Value);
}

// The parts keep their JSON themselves: a copy in the object as well would be one more copy of
// nearly all of an estimate's text to build, read and keep. The pairs hold their places (and so
// the order of the text) with a null until the object is written out.
void placeParts(TJSON &JSON) {
  for (const char *key : {"BASEWORK", "ADDWORK", "RELWORK"})
    Json::SetPair(JSON, key, TJSON());
}

} // namespace

TPObject::TPObject(TPSmeta *AOwner) : Parent(AOwner), JSON(TJSON::object()) {
  // One handle for each index from oiObject to oiRelWork, except that oiKB gets none. They belong
  // to this instance: CopyFrom does not take over the source's.
  for (int i = oiObject; i <= oiRelWork; ++i)
    if (i != oiKB)
      FHandles[i] = quintptr(NewItemHandle());
  Set_ST_Calculated();
  WBList = std::make_unique<TWorkBase>(this);
  WAList = std::make_unique<TWorkList>(this, wcAdditional);
  WRList = std::make_unique<TWorkList>(this, wcRelated);
  // Creation sets the two enumerators only; Init gives them their texts and factors.
  WBList->ConType->CON_TYPE = vsConstruction;
  // An estimate of type 2 starts its objects at st18_1; another type, or no owner, starts at
  // stSingle. Init sets stSingle whatever the type.
  WBList->STAGE->STAGE = Parent != nullptr && Parent->CLR.TYP == 2 ? st18_1 : stSingle;
  // The parts' pairs are placed first, so the object's own pairs follow them when written.
  placeParts(JSON);
  MODIFY_FLAG = false;
}
TPObject::~TPObject() = default;

// Null comes with a log line, so this is for callers that expect options to exist. Position and
// ApplyCostBasedRule look at the owner directly and treat missing options as an ordinary case,
// without the line.
POptions *TPObject::Options() const {
  POptions *options = Parent != nullptr ? Parent->Options.get() : nullptr;
  if (options == nullptr)
    AppLogLine(
        QStringLiteral("Отсутствует указатель на OPTIONS у объекта TPOBJECT [TPObject.Options]"));
  return options;
}

TNetList *TPObject::GetNetworks() const {
  return Parent != nullptr ? Parent->Networks.get() : nullptr;
}

bool TPObject::isCalcBaseData() const {
  return WBList->BaseData->isCalcBaseData();
}

// The index arrives as text. Text that is not a whole number, a negative one and one above
// oiRelWork give 0 instead of reading outside FHandles.
quintptr TPObject::GetIDByIndex(const QString &Index) const {
  bool ok = false;
  const int i = Index.toInt(&ok);
  if (!ok || i < 0 || i > oiRelWork)
    return 0;
  return FHandles[i];
}

// Without options the position carries date 0 in place of the calculation date.
TPObjectPosition TPObject::Position() const {
  const POptions *options = Parent != nullptr ? Parent->Options.get() : nullptr;
  return TPObjectPosition(SB, CHAPT, PART, TAB, OBJ,
                          options != nullptr ? TDate(options->DATECALC) : TDate(0));
}

// Puts the object into its starting state. Contract coefficients and the period come from the
// options; without options they keep what they held, and the rest is still set.
void TPObject::Init() {
  ID = 0;
  SMR_DATE_SSO.Clear();
  TBaseData &bd = *WBList->BaseData;
  if (const POptions *options = Options()) {
    bd.R.DOGNZT = options->DOG_COEFF_NZT;
    bd.R.DOGINDEX = options->DOG_COEFF_COST;
    bd.R.DATEB = options->DATEB;
    bd.R.DATEE = options->DATEE;
    // Called after both dates are in place, since it works on the period they form.
    bd.ChangePeriod();
  }
  SetConstructionType(vsConstruction);
  SetStage(stSingle);
  bd.NP.Clear();
  bd.NPP = 0.0;
  bd.PERCENT = 100.0;
  bd.CALCBASEDATA = true;
  NET_ID.Clear();
  NET_SECTION_ID.Clear();
  SMR_FLAG = false;
  OBJ_CALC = false;
}

// Sums the parts into R. The lists are totalled here, but the base work and the single works are
// taken as they stand, so they must be calculated before; CalculateParts does all of it in order.
void TPObject::Calculate() {
  WAList->Calculate();
  WRList->Calculate();
  Set_ST_Status(ST_CALCULATED);
  // Starting from 0 keeps the last run's figures out of the sums, above all when the base data do
  // not count and nothing is copied over them below.
  for (auto f : kTotals)
    R.*f = 0.0;
  // Base data switched off leave the base work out of the totals. With a base TOTALPRICE of 1000
  // and lists of 200 and 50 the object gets 1250, or 250 when they are off.
  if (isCalcBaseData())
    for (auto f : kSummed)
      R.*f = WBList->R.*f;
  for (auto f : kSummed) {
    R.*f = R.*f + WAList->R.*f;
    R.*f = R.*f + WRList->R.*f;
  }
  // Stays false both when options are missing and when the tax split throws; either way the object
  // ends as not calculated, though its sums are filled in.
  bool split = false;
  if (const POptions *options = Options()) {
    try {
      // The simplified tax keeps the tax-free amount the parts gave.
      ApplyTaxSplit(R, *options, TTaxFreeUnderUSN::Keep);
      split = true;
    } catch (const std::exception &e) {
      const QString line = QStringLiteral("TPOBJECT > Итоги объекта не рассчитаны: %1")
                               .arg(QString::fromStdString(e.what()));
      LogWindowLine(line);
      AppLogLine(line);
    }
  }
  // Done after the tax split, which works on the totals and sets the last two of them.
  for (auto f : kTotals)
    (R.*f).ClearZero();
  // The object's period starts as the base work's and is only ever widened by the lists: 01.03 to
  // 31.05 with a list running 15.02 to 30.04 becomes 15.02 to 31.05.
  R.DATEB = WBList->R.DATEB;
  R.DATEE = WBList->R.DATEE;
  for (const TWorkList *list : {WAList.get(), WRList.get()}) {
    if (list->R.DATEB.VALUE < R.DATEB.VALUE)
      R.DATEB = list->R.DATEB;
    if (list->R.DATEE.VALUE > R.DATEE.VALUE)
      R.DATEE = list->R.DATEE;
  }
  // Has to come before the test below, which reads the status of the base work.
  if (WBList->BaseData->is_Calculated())
    WBList->Set_ST_Status(ST_CALCULATED);
  // The object was marked calculated at the start; one part that is not, or a missing tax split,
  // takes that back.
  if (!split || !WBList->is_Calculated() || !WAList->is_Calculated() || !WRList->is_Calculated())
    Set_ST_Non_Calculated();
}

// Base data, base work, the works of each list and the list, then the object.
void TPObject::CalculateParts() {
  WBList->BaseData->Calculate();
  WBList->Calculate();
  for (TWorkList *list : {WAList.get(), WRList.get()}) {
    list->CalculateEveryWork();
    list->Calculate();
  }
  Calculate();
}

// Calculates the index of a period without touching an object. The dates are set in APeriod even
// when the result is false, so the caller can still name the period. DTA must exist; the date form
// of ApplyPeriod tests it beforehand.
bool TPObject::PeriodIndex(const POptions &AOptions, const VDate &ADateBegin, const VDate &ADateEnd,
                           TForCalc &APeriod) {
  APeriod.DATEB = ADateBegin;
  APeriod.DATEE = ADateEnd;
  return CalcCostIndex(DTA->Connection(), &AOptions, APeriod);
}

void TPObject::ApplyPeriod(const VDate &ADateBegin, const VDate &ADateEnd) {
  const POptions *options = Options();
  if (options == nullptr || DTA == nullptr)
    return;
  // The cache scope covers the index calculation and the recalculation of the parts that follows
  // it.
  TCostIndexCache::TScope scope(DTA->CostIndexes());
  TForCalc period;
  ApplyPeriod(period, PeriodIndex(*options, ADateBegin, ADateEnd, period));
}

// Takes a period calculated beforehand, so one index can serve several objects. When AIndexed is
// false the failure is logged, and the dates are applied together with the KIND and FORMULA that
// APeriod holds.
void TPObject::ApplyPeriod(const TForCalc &APeriod, bool AIndexed) {
  if (!AIndexed)
    LogWindowLine(QStringLiteral("---> TPObject.ApplyPeriod: индекс периода %1 - %2 не рассчитан")
                      .arg(APeriod.DATEB.ToString(), APeriod.DATEE.ToString()));
  // The parameter R hides the object's own R, which is not written here: its dates come from the
  // parts in Calculate. Only these four fields are taken, so base cost and contract coefficients
  // of a part stay.
  auto take = [&](TForCalc &R) {
    R.DATEB = APeriod.DATEB;
    R.DATEE = APeriod.DATEE;
    R.KIND = APeriod.KIND;
    R.FORMULA = APeriod.FORMULA;
  };
  take(WBList->BaseData->R);
  for (TWorkList *list : {WAList.get(), WRList.get()})
    for (const auto &w : list->List)
      take(w->R);
  CalculateParts();
}

void TPObject::ApplyNDS(const VDouble &) {
  // The rate lives in the options, which the estimate set before calling: every part prices its
  // tax at it. R.TAX of a work is the user's tax-free share, not the rate, and stays.
  CalculateParts();
}

// The cost is written where calculation starts, in the base data and in each single work; list and
// object totals follow from CalculateParts. ApplyDogNZT and ApplyDogIndex work the same way on
// their own fields.
void TPObject::ApplyCost(const VDouble &Value) {
  WBList->BaseData->R.BASECOST = Value;
  for (TWorkList *list : {WAList.get(), WRList.get()})
    for (const auto &w : list->List)
      w->R.BASECOST = Value;
  CalculateParts();
}

void TPObject::ApplyDogNZT(const VDouble &Value) {
  WBList->BaseData->R.DOGNZT = Value;
  for (TWorkList *list : {WAList.get(), WRList.get()})
    for (const auto &w : list->List)
      w->R.DOGNZT = Value;
  CalculateParts();
}

void TPObject::ApplyDogIndex(const VDouble &Value) {
  WBList->BaseData->R.DOGINDEX = Value;
  for (TWorkList *list : {WAList.get(), WRList.get()})
    for (const auto &w : list->List)
      w->R.DOGINDEX = Value;
  CalculateParts();
}

// Copies the object's fields and then its three parts. Parent and the handles stay this object's
// own, so a copy can live in another estimate. When something throws, the result is false and the
// fields copied so far remain.
bool TPObject::CopyFrom(const TPObject &Source) {
  try {
    SB = Source.SB;
    CHAPT = Source.CHAPT;
    PART = Source.PART;
    TAB = Source.TAB;
    OBJ = Source.OBJ;
    MAX_K = Source.MAX_K;
    NP = Source.NP;
    NZT = Source.NZT;
    RAZ = Source.RAZ;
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
    FORMULA_PERIOD = Source.FORMULA_PERIOD;
    NAME = Source.NAME;
    CATNAME = Source.CATNAME;
    OBJECT_ID = Source.OBJECT_ID;
    OBJECT_TYPE = Source.OBJECT_TYPE;
    NET_ID = Source.NET_ID;
    NET_SECTION_ID = Source.NET_SECTION_ID;
    MEASURE_TEXT = Source.MEASURE_TEXT;
    NATINDIC_TEXT = Source.NATINDIC_TEXT;
    OBJECT_FROM = Source.OBJECT_FROM;
    REC_VER = Source.REC_VER;
    OBJ_CALC = Source.OBJ_CALC;
    EXPANDED = Source.EXPANDED;
    UID = Source.UID;
    SMR_FLAG = Source.SMR_FLAG;
    SMR_DATE_SSO = Source.SMR_DATE_SSO;
    SMR_SSO = Source.SMR_SSO;
    SMR_STO = Source.SMR_STO;
    SMR_PERCENT = Source.SMR_PERCENT;
    SMR_RAZ = Source.SMR_RAZ;
    SMR_PERCENT_LIMIT = Source.SMR_PERCENT_LIMIT;
    SMR_PRICE_LIMIT = Source.SMR_PRICE_LIMIT;
    SMR_CATEGORY_TXT = Source.SMR_CATEGORY_TXT;
    SMR_CATEGORY_ID = Source.SMR_CATEGORY_ID;
    SMR_ECON_TXT = Source.SMR_ECON_TXT;
    SMR_ECON_ID = Source.SMR_ECON_ID;
    SMR_NZT = Source.SMR_NZT;
    SMR_FORMULA = Source.SMR_FORMULA;
    SMR_MIN = Source.SMR_MIN;
    SMR_MAX = Source.SMR_MAX;
    SMR_NZTMIN = Source.SMR_NZTMIN;
    SMR_NZTMAX = Source.SMR_NZTMAX;
    SMR_TYPE = Source.SMR_TYPE;
    SMR_FORMULA_INDEX = Source.SMR_FORMULA_INDEX;
    SMR_INDEX = Source.SMR_INDEX;
    SMR_PRICE = Source.SMR_PRICE;
    ST_CopyFrom(Source);
    bool ok = WBList->CopyFrom(*Source.WBList);
    // The copy stands before ok so that it runs even after an earlier part failed; the other way
    // round, && would skip it.
    ok = WAList->CopyFrom(*Source.WAList) && ok;
    ok = WRList->CopyFrom(*Source.WRList) && ok;
    return ok;
  } catch (const std::exception &) {
    return false;
  }
}

// AStatus goes to the object alone. The three parts are marked deleted whatever its value.
void TPObject::MarkStatus(int AStatus) {
  Set_ST_Status(AStatus);
  WBList->MarkDelete();
  WAList->MarkDelete();
  WRList->MarkDelete();
}

// Looks the object up in the collection and keeps the row found in FRow for isChangeDescription.
// Only a read that reports the row missing marks the object deleted; any other unsuccessful result
// gives false and leaves the status as it is.
bool TPObject::Exist(TDate ADate) {
  FRow = {};
  int rowId = 0;
  QString text;
  const TRowRead read =
      ReadCollectionRow(kCollectionObjectSql, OBJECT_ID.VALUE, ADate, rowId, text);
  if (read == TRowRead::Found) {
    FRow = {true, ADate, OBJECT_ID.VALUE, rowId, text};
    AppLogLine(QStringLiteral("---> Объект %1 <%2> есть в сборнике на %3")
                   .arg(OBJECT_ID.VALUE)
                   .arg(NAME.VALUE, DateToDMY(ADate)));
    return true;
  }
  if (read == TRowRead::Missing) {
    Set_ST_Deleted();
    AppLogLine(QStringLiteral("---> Объект %1 <%2> отключен").arg(OBJECT_ID.VALUE).arg(NAME.VALUE));
  }
  return false;
}

// Compares the stored version with the collection row and, when they differ, takes the row's
// description over. True means fields were replaced, which Recalc turns into a warning.
bool TPObject::isChangeDescription(TDate ADate) {
  int rowId = 0;
  QString text;
  // The row Exist kept is used only for the same date and the same object id; otherwise it is read
  // again. It serves once: each way out of these branches clears FRow, so a later call cannot meet
  // an outdated text.
  if (FRow.Held && FRow.Date == ADate && FRow.ObjectId == OBJECT_ID.VALUE) {
    rowId = FRow.RowId;
    text = FRow.Text;
  } else if (ReadCollectionRow(kCollectionObjectSql, OBJECT_ID.VALUE, ADate, rowId, text) !=
             TRowRead::Found) {
    FRow = {};
    return false;
  }
  FRow = {};
  AppLogLine(
      QStringLiteral("Проверка версии объекта %1 <%2>").arg(OBJECT_ID.VALUE).arg(NAME.VALUE));
  TJSON row;
  // A row that does not decipher to an object counts as unchanged. Its text is never logged:
  // the row id and the fields that change are.
  if (DTA == nullptr || !DTA->RowTextDecode(text, rowId, row) || !row.is_object()) {
    AppLogLine(QStringLiteral("-> строка %1 не прочитана").arg(rowId));
    return false;
  }
  AppLogLine(QStringLiteral("-> строка %1").arg(rowId));
  VInteger rowVersion;
  JsonToVInteger(row, "REC_VER", rowVersion);
  // Without a version on either side there is nothing to compare, and the object counts as
  // unchanged. The test is for difference, not for newer: a stored 5 against a row with 3 is
  // replaced too.
  if (REC_VER.IsNull() || rowVersion.IsNull() || REC_VER.VALUE == rowVersion.VALUE)
    return false;
  AppLogLine(QString());
  AppLogLine(QStringLiteral("-> Версия объекта %1 отличается").arg(OBJECT_ID.VALUE));
  const auto changed = [](const char *field) {
    AppLogLine(QStringLiteral("-> %1 : заменено").arg(QLatin1String(field)));
  };
  const int type = JsonToInt(row, "TYPE");
  // Each old value is logged before it is overwritten; afterwards it could not be recovered.
  AppLogLine(QStringLiteral("-> TYPECALC : <%1> заменено на <%2>").arg(TYPECALC).arg(type));
  TYPECALC = type;
  CATNAME = JsonToText(row, "NAME");
  changed("CATNAME");
  const QString docId = JsonToText(row, "DOC_ID");
  AppLogLine(
      QStringLiteral("-> OBJECT_FROM : <%1> заменено на <%2>").arg(OBJECT_FROM.VALUE, docId));
  OBJECT_FROM = docId;
  AppLogLine(QStringLiteral("-> REC_VER : <%1> заменено на <%2>")
                 .arg(REC_VER.ToString(), rowVersion.ToString()));
  REC_VER = rowVersion;
  QString name;
  DTA->GetMeasureShortName(JsonToInt(row, "MEASURE_ID"), name);
  MEASURE_TEXT = name;
  changed("MEASURE_TEXT");
  DTA->GetNatIndicName(JsonToInt(row, "NAT_INDIC_ID"), name);
  NATINDIC_TEXT = name;
  changed("NATINDIC_TEXT");
  return true;
}

// True only when the object lost its network binding here, either because its section is no longer
// in the list or because none was set. Objects of other types, a missing network list and a
// section still present give false with nothing changed.
bool TPObject::CheckNetwork() {
  try {
    if (!OType_isNetwork(OBJECT_TYPE))
      return false;
    const TNetList *nets = GetNetworks();
    if (nets == nullptr)
      return false;
    if (NET_SECTION_ID.NotNull() && nets->GetNetSection(NET_SECTION_ID.VALUE) != nullptr)
      return false;
    NET_ID.Clear();
    NET_SECTION_ID.Clear();
    TBaseData &bd = *WBList->BaseData;
    // The natural indicator came from the section, and the norm was found by that indicator, so
    // both go along with the binding.
    bd.NP.Clear();
    bd.R.RAZ.Clear();
    bd.R.NZT.Clear();
    return true;
  } catch (const std::exception &) {
    return false;
  }
}

// Brings the object to a date: collection check, norm, then all parts and the totals. The result
// tells whether the object ended as calculated.
bool TPObject::Recalc(TDate ADate) {
  // The object's checks run the same few reads again for each coefficient and work.
  std::optional<TKeptStatements::TScope> statements;
  std::optional<TCostIndexCache::TScope> scope;
  // Optionals let both scopes last until the method returns and still be left out when there is no
  // DTA.
  if (DTA != nullptr) {
    statements.emplace(DTA->KeptStatements());
    scope.emplace(DTA->CostIndexes());
  }
  if (OType_isUserObject(OBJECT_TYPE)) {
    LogWindowLine(QStringLiteral("---> USER OBJECT RECALC"));
  } else {
    if (!Exist(ADate)) {
      // Nothing is recalculated for an object that did not pass the check; its parts are marked
      // along with it.
      MarkStatus(1000);
      return false;
    }
    if (isChangeDescription(ADate))
      Set_ST_Warning();
    TConType &conType = *WBList->ConType;
    if (isCostBasedType(conType.CON_TYPE)) {
      const bool costBased = ADate >= costBasedFrom();
      SMR_FLAG = costBased;
      OBJ_CALC = false;
      // The old norm is dropped before RecalcNorm, so a search without a result cannot leave it
      // standing.
      WBList->BaseData->R.NZT.Clear();
      WBList->BaseData->R.RAZ.Clear();
      // A cost-based type gets the neutral factor 1. Before that date the type is set again to
      // itself, which restores its regular factor in case an earlier run had put 1 there.
      if (costBased)
        conType.VALUE = 1.0;
      else
        conType.SetConstructionType(conType.CON_TYPE);
    }
  }
  // A user object's norm is the one its user entered: the collection has no rows to find it
  // again, and looking would leave the object uncalculated for good.
  if (!OType_isUserObject(OBJECT_TYPE))
    RecalcNorm(ADate);
  // Calculate below sets the object's status anew and would wipe out a warning or a missing norm
  // noted so far. The value is therefore held here and the smaller of the two is set at the end.
  const int kept = Get_ST_Status();
  TBaseData &bd = *WBList->BaseData;
  // A norm not found leaves the base data at 5; the calculations below would report it
  // calculated with the old or no norm, so it keeps 5, and the base work with it.
  const bool normMissing = bd.Get_ST_Status() == 5;
  // Base data and coefficients come first because the base work is calculated from them.
  bd.Recalc(ADate);
  WBList->CoeffList->Recalc(ADate);
  WBList->Calculate();
  if (normMissing) {
    bd.Set_ST_Status(5);
    WBList->Set_ST_Status(5);
  }
  WAList->Recalc(ADate);
  WRList->Recalc(ADate);
  Calculate();
  Set_ST_Status(std::min(kept, Get_ST_Status()));
  return is_Calculated();
}

// Sums only NORMPRICESSR anew; the other totals stay as the last Calculate left them.
void TPObject::RecalcSSR() {
  WBList->RecalcSSR();
  WAList->RecalcSSR();
  WRList->RecalcSSR();
  R.NORMPRICESSR = WBList->R.NORMPRICESSR + WAList->R.NORMPRICESSR + WRList->R.NORMPRICESSR;
}

// Writes the object's own fields and the totals in R as they stand, calculating nothing. The three
// parts are present only as nulls in the object returned; ComposeJSON gives the full form.
TJSON &TPObject::JSGenerate() {
  if (!JSON.is_object())
    JSON = TJSON::object();
  const Json::TRewrite rewrite(JSON);
  placeParts(JSON);
  const auto put = [this](const char *key, const QString &value) {
    Json::SetPair(JSON, key, value);
  };
  put("UID", UID.ToString());
  put("OBJECT_ID", OBJECT_ID.ToString());
  put("OBJECT_TYPE", intText(OBJECT_TYPE));
  put("NAME", NAME.VALUE);
  put("CATNAME", CATNAME.VALUE);
  put("STATUS", intText(ST_Generate()));
  put("NATINDIC_TEXT", NATINDIC_TEXT.VALUE);
  put("MEASURE_TEXT", MEASURE_TEXT.VALUE);
  put("OBJECT_FROM", OBJECT_FROM.VALUE);
  put("REC_VER", REC_VER.ToString());
  put("OBJ_CALC", intText(OBJ_CALC ? 1 : 0));
  put("NET_ID", NET_ID.ToString());
  put("NET_SECTION_ID", NET_SECTION_ID.ToString());
  put("SMR_FLAG", intText(SMR_FLAG ? 1 : 0));
  put("SMR_DATE_SSO", StoredDateText(SMR_DATE_SSO));
  put("SMR_SSO", SMR_SSO.ToString());
  put("SMR_STO", SMR_STO.ToString());
  put("SMR_PERCENT", SMR_PERCENT.ToString());
  put("SMR_RAZ", SMR_RAZ.VALUE);
  put("SMR_PERCENT_LIMIT", SMR_PERCENT_LIMIT.ToString());
  put("SMR_PRICE_LIMIT", SMR_PRICE_LIMIT.ToString());
  put("SMR_CATEGORY_TXT", SMR_CATEGORY_TXT.VALUE);
  put("SMR_CATEGORY_ID", SMR_CATEGORY_ID.ToString());
  put("SMR_ECON_TXT", SMR_ECON_TXT.VALUE);
  put("SMR_ECON_ID", SMR_ECON_ID.ToString());
  put("SMR_NZT", SMR_NZT.ToString());
  put("SMR_FORMULA", SMR_FORMULA.VALUE);
  put("SMR_MIN", SMR_MIN.ToString());
  put("SMR_MAX", SMR_MAX.ToString());
  put("SMR_NZTMIN", SMR_NZTMIN.ToString());
  put("SMR_NZTMAX", SMR_NZTMAX.ToString());
  put("SMR_TYPE", intText(int(SMR_TYPE)));
  put("SMR_FORMULA_INDEX", SMR_FORMULA_INDEX.VALUE);
  put("SMR_INDEX", SMR_INDEX.ToString());
  put("SMR_PRICE", SMR_PRICE.ToString());
  ResultToJSON(R, JSON);
  SSRResultToJSON(R, JSON);
  return JSON;
}

// Builds the whole object in Into, with each part writing itself into its place. The object's own
// pairs are those in JSON, so JSGenerate has to run first for changed fields to appear; JSON
// itself keeps its nulls.
void TPObject::ComposeJSON(TJSON &Into) const {
  Json::AssignParts(Into, JSON,
                    {{"BASEWORK", [this](TJSON &v) { WBList->ComposeJSON(v); }},
                     {"ADDWORK", [this](TJSON &v) { WAList->ComposeJSON(v); }},
                     {"RELWORK", [this](TJSON &v) { WRList->ComposeJSON(v); }}});
}

// Gives a fixed error text instead of letting an exception out.
QString TPObject::ToScreen() {
  try {
    TJSON whole;
    ComposeJSON(whole);
    return Json::Dump(whole);
  } catch (const std::exception &) {
    return QStringLiteral("TPObject.ToScreen Error");
  }
}

void TPObject::SetStage(TPStage Value) {
  WBList->STAGE->SetStage(Value);
}

void TPObject::SetConstructionType(TPConstructionType Value) {
  TConType &conType = *WBList->ConType;
  conType.SetConstructionType(Value);
  // Follows the type change because the rule reads the new CON_TYPE and replaces the factor just
  // set with 1.
  ApplyCostBasedRule();
}

// Applies the cost-based state when both the type and the options' calculation date call for it,
// and tells whether it did. A reconstruction type on 05.02.2023 gives false and changes nothing;
// on 06.02.2023 it is switched over.
bool TPObject::ApplyCostBasedRule() {
  TConType &conType = *WBList->ConType;
  const POptions *options = Parent != nullptr ? Parent->Options.get() : nullptr;
  if (options == nullptr || TDate(options->DATECALC) < costBasedFrom() ||
      !isCostBasedType(conType.CON_TYPE))
    return false;
  SMR_FLAG = true;
  OBJ_CALC = false;
  conType.VALUE = 1.0;
  // Figures worked out under the ordinary norm no longer hold, so results are cleared at each
  // level from the base data up to the object. The two work lists keep theirs, and the object's
  // totals stay empty until Calculate.
  for (TForCalc *r : {&WBList->BaseData->R, &WBList->STAGE->R, &conType.R, &WBList->Sections->R,
                      &WBList->CoeffList->R, &WBList->R, &R})
    r->Clear();
  return true;
}

// The modified mark is passed on to the estimate; an object without an owner has nowhere to report
// it.
void TPObject::fOBL_SetModified() {
  if (Parent != nullptr)
    Parent->fOBL_SetModified();
}
