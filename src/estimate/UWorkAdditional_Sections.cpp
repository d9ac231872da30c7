// The documentation sections of a base work: the norm after the construction type is spread
// over the developed sections by their base shares and weights, and the list's result becomes
// the base work's.
//
// Sums of shares are compared with 100 and 1 after rounding to 2 and 4 decimals: the shares are
// decimal fractions that binary64 holds inexactly (0,7 + 0,2 + 0,1 is not 1 there).

#include "UWorkAdditional.h"

#include "UJsonReaders.h"
#include "UOptions.h"

#include <exception>
#include <stdexcept>

namespace {

// Throws instead of returning null, so callers can use the result without a check. The calls sit
// under a handler that turns the exception into a failed item.
TWorkBase &WorkBaseOf(const TSectionsList *List) {
  if (List == nullptr || List->Parent == nullptr)
    throw std::runtime_error("the sections have no base work above them");
  return *List->Parent;
}

// Takes the result of Options(), which is null without an estimate above. The exception then stops
// the calculation before a price is made without tax and cost settings.
POptions &OptionsOf(POptions *Options) {
  if (Options == nullptr)
    throw std::runtime_error("the sections have no estimate above them");
  return *Options;
}

// Takes a sum in percent. A sum of 99.996 rounds to 100.00 and passes, while three sections of
// 33.33 give 99.99 and do not.
bool WholeShare(double SumBase) {
  return RoundDigits(2, SumBase) == 100.0;
}

// Takes a sum of SC_VALUE, where 1 stands for the full norm: 0.99996 passes and 0.9999 does not.
bool WholeValue(double SumValue) {
  return RoundDigits(4, SumValue) == 1.0;
}

// Has to follow ApplyTaxSplit, which still reads TAXFREE and assigns the other three parts.
void ClearZeroTaxParts(TForCalc &R) {
  R.TAXFREE.ClearZero();
  R.TOTAX.ClearZero();
  R.TAXSUM.ClearZero();
  R.TAXPRICE.ClearZero();
}

QString SectionWhere(const QString &Operation, const TSection &Section) {
  return QStringLiteral("%1 (ID %2)").arg(Operation, Section.SC_ID.ToString());
}

} // namespace

// ---- one section ----

void TSection::CalcShares() {
  // Turns the two percentages into a fraction of the construction type's norm. With a base of 20,
  // a weight of 50 and a norm of 300, SC_VALUE is 0.1 and SC_NZT is 30. R is untouched until
  // CalcPrices copies SC_NZT and SC_RAZ into it, so this step comes first when a section is priced
  // from scratch.
  TWorkBase &workBase = WorkBaseOf(Parent);
  SC_VALUE = RoundDigits(4, SC_BASE / 100 * SC_WEIGHT / 100);
  SC_NZT = RoundDigits(2, SC_VALUE * workBase.ConType->R.NZT);
  SC_RAZ = workBase.BaseData->R.RAZ;
}

void TSection::CalcPrices() {
  // Prices the section from SC_NZT as it stands and does not derive it again. Equalize depends on
  // this: it corrects SC_NZT by hand and then asks for new prices.
  TWorkBase &workBase = WorkBaseOf(Parent);
  POptions &options = OptionsOf(Options());
  R.NZT = SC_NZT;
  R.RAZ = SC_RAZ;
  // The pricing inputs come from the stage, although the norm being shared out is the construction
  // type's.
  const TForCalc &stage = workBase.STAGE->R;
  R.KRAZ = stage.KRAZ;
  R.DATEB = stage.DATEB;
  R.DATEE = stage.DATEE;
  R.KIND = stage.KIND;
  R.BASECOST = stage.BASECOST;
  R.DOGNZT = stage.DOGNZT;
  R.DOGINDEX = stage.DOGINDEX;
  R.TAX = stage.TAX;
  CalcPriceChain(R, &options);
  R.TAXFREE = RoundDigits(2, R.TOTALPRICE * R.TAX / 100);
  // Under the simplified tax this mode sets the TAXFREE just computed to zero. The list passes
  // Keep instead, so its own tax-free sum survives.
  ApplyTaxSplit(R, options, TTaxFreeUnderUSN::Zero);
  ClearZeroTaxParts(R);
  Set_ST_Status(ST_CALCULATED);
}

// Refreshes the share and norm without prices. On success the status stays as it was; a failure
// marks the section as not calculated.
void TSection::CalculateSection() {
  try {
    CalcShares();
  } catch (const std::exception &e) {
    ItemCalculationFailed(*this, SectionWhere(QStringLiteral("TSection.CalculateSection"), *this),
                          e.what());
  }
}

// Refreshes the prices without CalcShares, so a changed base or weight has no effect here until
// the shares are derived again.
void TSection::Calculate() {
  try {
    CalcPrices();
  } catch (const std::exception &e) {
    ItemCalculationFailed(*this, SectionWhere(QStringLiteral("TSection.Calculate"), *this),
                          e.what());
  }
}

// Parent, JSON and the status are not assigned here, so the copy keeps its place in its own list.
// If an assignment throws, the result is false and the fields before it already hold the source's
// values.
bool TSection::CopyFrom(const TSection &Source) {
  if (&Source == this)
    return true;
  try {
    R = Source.R;
    SC_ID = Source.SC_ID;
    SC_USE = Source.SC_USE;
    SC_NAME = Source.SC_NAME;
    SC_SNAME = Source.SC_SNAME;
    SC_BASE = Source.SC_BASE;
    SC_WEIGHT = Source.SC_WEIGHT;
    SC_VALUE = Source.SC_VALUE;
    SC_NZT = Source.SC_NZT;
    SC_RAZ = Source.SC_RAZ;
    SC_JS = Source.SC_JS;
    return true;
  } catch (const std::exception &e) {
    AppLogLine(QStringLiteral("TSection.CopyFrom: %1").arg(QString::fromUtf8(e.what())));
    return false;
  }
}

TJSON &TSection::JSGenerate() {
  if (!JSON.is_object())
    JSON = TJSON::object();
  const Json::TRewrite rewrite(JSON);
  Json::SetPair(JSON, "VALUE", SC_VALUE.ToUtf8());
  Json::SetPair(JSON, "NZT", SC_NZT.ToUtf8());
  Json::SetPair(JSON, "RAZ", QString(SC_RAZ));
  Json::SetPair(JSON, "ID", SC_ID.ToUtf8());
  Json::SetPair(JSON, "WEIGHT", SC_WEIGHT.ToUtf8());
  Json::SetPair(JSON, "BASE", SC_BASE.ToUtf8());
  Json::SetPair(JSON, "NAME", QString(SC_NAME));
  Json::SetPair(JSON, "SNAME", QString(SC_SNAME));
  Json::SetPair(JSON, "USE", SC_USE ? "1" : "0");
  // Adds the "R-" pairs beside the section's own. "NZT" holds SC_NZT and "R-NZT" the norm last
  // priced, so the two can differ between CalcShares and CalcPrices.
  ResultToJSON(R, JSON);
  return JSON;
}

// Reads back the pairs JSGenerate writes; a new pair has to be added in both. The stored shares
// and prices are taken as they are, with no recalculation.
void TSection::Parse() {
  ResultFromJSON(R, JSON);
  JsonToVDouble(JSON, "BASE", SC_BASE);
  JsonToVInteger(JSON, "ID", SC_ID);
  JsonToVString(JSON, "NAME", SC_NAME);
  JsonToVDouble(JSON, "NZT", SC_NZT);
  JsonToVString(JSON, "RAZ", SC_RAZ);
  JsonToVString(JSON, "SNAME", SC_SNAME);
  SC_USE = JsonToBool(JSON, "USE");
  JsonToVDouble(JSON, "VALUE", SC_VALUE);
  JsonToVDouble(JSON, "WEIGHT", SC_WEIGHT);
}

QString TSection::ToScreen() {
  try {
    return Json::Dump(JSGenerate());
  } catch (const std::exception &) {
    return QStringLiteral("TSection.ToScreen Error");
  }
}

// ---- the list ----

TSection *TSectionsList::Append() {
  // The list owns its sections through unique pointers, so the returned pointer stays valid while
  // List grows. It dies when the section is removed, for example by the clear in CopyFrom.
  auto section = std::make_unique<TSection>();
  section->Parent = this;
  // A new section starts with the estimate's tax rate. CalcPrices later replaces it with the
  // stage's, and Parse and CopyFrom with the stored or copied one.
  if (const POptions *options = Options())
    section->R.TAX = options->NDS;
  List.push_back(std::move(section));
  return List.back().get();
}

int TSectionsList::UsedCount() const {
  int used = 0;
  for (const auto &s : List)
    if (s->SC_USE)
      ++used;
  return used;
}

// An empty list counts as fully selected, because no section contradicts it.
bool TSectionsList::isAllSelected() const {
  for (const auto &s : List)
    if (!s->SC_USE)
      return false;
  return true;
}

// An index outside the list gives null, so the caller has to check the result.
TSection *TSectionsList::GetSection(int Index) const {
  return Index >= 0 && Index < Count() ? List[size_t(Index)].get() : nullptr;
}

// The sum is returned unrounded; compare it through WholeShare and not directly with 100.
double TSectionsList::GetSumBase() const {
  double sum = 0;
  for (const auto &s : List)
    if (s->SC_USE)
      sum += s->SC_BASE;
  return sum;
}

double TSectionsList::GetSumValue() const {
  double sum = 0;
  for (const auto &s : List)
    if (s->SC_USE)
      sum += s->SC_VALUE;
  return sum;
}

// Adds up the bases of every section, used or not, unlike GetSumBase. An empty list returns false
// but keeps the calculated status, whereas a sum other than 100 also marks the list as not
// calculated and resets VALUE to 1.
bool TSectionsList::CheckSummary() {
  Set_ST_Status(ST_CALCULATED);
  if (List.empty())
    return false;
  double sum = 0;
  for (const auto &s : List)
    sum += s->SC_BASE;
  if (WholeShare(sum))
    return true;
  Set_ST_Status(ST_NOT_CALCULATED);
  VALUE = 1.0;
  return false;
}

// Gives the rounding remainder to the largest section so that the parts add up to NZT. With bases
// 33.3, 33.3 and 33.4 and a norm of 10.01 the parts are 3.33, 3.33 and 3.34, together 10.00; the
// last one becomes 3.35. Equal parts leave the first as the largest.
void TSectionsList::Equalize(double NZT) {
  TSection *largest = nullptr;
  double largestShare = 0;
  double sum = 0;
  for (const auto &s : List) {
    const double share = RoundDigits(2, s->SC_BASE * NZT / 100);
    sum += share;
    if (largest == nullptr || share > largestShare) {
      largest = s.get();
      largestShare = share;
    }
  }
  if (largest == nullptr)
    return;
  largest->SC_NZT = largestShare + (NZT - sum);
  // Calculate and not CalculateSection, which would derive SC_NZT again and lose the correction.
  largest->Calculate();
}

// Totals the used sections from the norms they already hold, without calling CalcShares. The base
// work comes as an argument here, but each section still prices itself through its own Parent.
void TSectionsList::CalculateTotal(TWorkBase *AWorkBase) {
  try {
    if (AWorkBase == nullptr)
      throw std::runtime_error("no base work given");
    double sumValue = 0;
    double sumNZT = 0;
    for (const auto &s : List) {
      if (!s->SC_USE)
        continue;
      s->Calculate();
      sumValue += s->SC_VALUE;
      sumNZT += s->SC_NZT;
    }
    const TForCalc &conType = AWorkBase->ConType->R;
    // A zero sum means there is nothing to share out, so the construction type's full norm applies
    // with factor 1.
    if (sumValue != 0) {
      VALUE = sumValue;
      R.NZT = sumNZT;
      R.VALUE = sumValue;
    } else {
      R.NZT = conType.NZT;
      VALUE = 1.0;
    }
    if (!CheckSummary()) {
      VALUE = 1.0;
      R.NZT = conType.NZT;
    }
    Set_ST_Calculated();
  } catch (const std::exception &e) {
    ItemCalculationFailed(*this, QStringLiteral("TSectionsList.CalculateTotal"), e.what());
  }
}

// Starts from the construction type's result, derives and prices each section, then replaces the
// norm and prices with the sums of the used ones. With none used, the construction type's norm is
// priced whole. The construction type must therefore be calculated first.
void TSectionsList::Calculate() {
  try {
    TWorkBase &workBase = WorkBaseOf(this);
    POptions &options = OptionsOf(Options());
    const TConType &conType = *workBase.ConType;
    const TForCalc &c = conType.R;
    R.NZT = c.NZT;
    R.RAZ = c.RAZ;
    R.KRAZ = c.KRAZ;
    R.DATEB = c.DATEB;
    R.DATEE = c.DATEE;
    R.KIND = c.KIND;
    R.BASECOST = c.BASECOST;
    R.DOGNZT = c.DOGNZT;
    R.DOGINDEX = c.DOGINDEX;
    R.COSTTOTAL = c.COSTTOTAL;
    R.COSTINDEX = c.COSTINDEX;
    R.TAX = c.TAX;
    R.TAXSUM = c.TAXSUM;
    R.TAXPRICE = c.TAXPRICE;

    // A section that fails stays at status 10 and the others go on.
    for (const auto &s : List) {
      try {
        s->CalcShares();
        s->CalcPrices();
      } catch (const std::exception &e) {
        ItemCalculationFailed(*s, SectionWhere(QStringLiteral("TSection.Calculate"), *s), e.what());
      }
    }

    // Has to come before the summing below, since it changes the norm and prices of one section.
    // Both tests are needed: shares of 100 with lower weights leave part of the norm out on
    // purpose, and Equalize would put that part back.
    if (WholeShare(GetSumBase()) && WholeValue(GetSumValue()))
      Equalize(c.NZT);

    const bool anyUsed = UsedCount() > 0;
    if (anyUsed) {
      R.NZT = 0.0;
      R.NORMPRICE = 0.0;
      R.NZTTOTAL = 0.0;
      R.TOTALPRICE = 0.0;
      // The summary-estimate prices are not summed here; RecalcSSR fills them.
      R.NORMPRICESSR.Clear();
      R.NORMPRICESSRIND.Clear();
      for (const auto &s : List) {
        if (!s->SC_USE)
          continue;
        R.NZT.Add(s->R.NZT);
        R.NORMPRICE.Add(s->R.NORMPRICE);
        R.NZTTOTAL.Add(s->R.NZTTOTAL);
        R.TOTALPRICE.Add(s->R.TOTALPRICE);
      }
    }

    // The factor is the part of the construction type's norm that was kept: 60 of 150 gives 0.4. A
    // zero norm makes the division throw, and the inner handler turns that into factor 0 so the
    // rest of the calculation goes on.
    try {
      VALUE = RoundDigits(4, R.NZT / c.NZT);
    } catch (const DivisionByZeroError &) {
      VALUE = 0.0;
    }

    // With used sections the totals are sums of rounded section prices. Running the chain over
    // them would replace those sums with a product that can differ by rounding.
    if (!anyUsed)
      CalcPriceChain(R, &options);
    R.NZT = RoundDigits(2, R.NZT);

    const TBaseData &baseData = *workBase.BaseData;
    // A given percentage wins over the NPP to NP ratio. For a total of 1000, NPP 2 and NP 5 make
    // 400 tax-free.
    if (baseData.TAXPERCENT.NotNull())
      R.TAXFREE = RoundDigits(2, R.TOTALPRICE * baseData.TAXPERCENT / 100);
    else if (baseData.NPP.NotNull() && baseData.NP.NotNull())
      R.TAXFREE = RoundDigits(2, R.TOTALPRICE * baseData.NPP / baseData.NP);
    else
      R.TAXFREE = 0.0;
    ApplyTaxSplit(R, options, TTaxFreeUnderUSN::Keep);
    ClearZeroTaxParts(R);
    ST_CopyFrom(conType);
  } catch (const std::exception &e) {
    ItemCalculationFailed(*this, QStringLiteral("TSectionsList.Calculate"), e.what());
  }
}

// Recalculates the summary-estimate price of every section but adds up the used ones. CalcSSRPrice
// does not set the indexed price, so that one is summed as each section already holds it.
void TSectionsList::RecalcSSR() {
  try {
    POptions *options = &OptionsOf(Options());
    if (UsedCount() == 0) {
      CalcSSRPrice(R, options);
      return;
    }
    const TForCalc &conType = WorkBaseOf(this).ConType->R;
    double ssr = 0;
    double ssrIndexed = 0;
    for (const auto &s : List) {
      CalcSSRPrice(s->R, options);
      if (s->SC_USE) {
        ssr += s->R.NORMPRICESSR;
        ssrIndexed += s->R.NORMPRICESSRIND;
      }
    }
    R.NORMPRICESSR = ssr;
    R.NORMPRICESSRIND = ssrIndexed;
    // Each sum falls back to the construction type's price on its own, so a missing indexed price
    // does not discard a plain sum that was found.
    if (ssr == 0)
      R.NORMPRICESSR = conType.NORMPRICESSR;
    if (ssrIndexed == 0)
      R.NORMPRICESSRIND = conType.NORMPRICESSRIND;
  } catch (const std::exception &e) {
    ItemCalculationFailed(*this, QStringLiteral("TSectionsList.RecalcSSR"), e.what());
  }
}

// Works only while no section is used; otherwise, or for an empty list, it returns false and
// changes no weight.
bool TSectionsList::SetPercentAll(double APercent) {
  if (List.empty() || UsedCount() > 0)
    return false;
  for (const auto &s : List) {
    s->SC_WEIGHT = APercent;
    s->Calculate();
  }
  return true;
}

bool TSectionsList::CopyFrom(const TSectionsList &Source) {
  // Without this check the clear below would destroy the very sections that are to be copied.
  if (&Source == this)
    return true;
  try {
    R = Source.R;
    VALUE = Source.VALUE;
    EXPANDED = Source.EXPANDED;
    List.clear();
    // Append sets this list as the parent, and the copy then overwrites the default tax rate. A
    // section that fails ends the copy with the list partly filled.
    for (const auto &s : Source.List)
      if (!Append()->CopyFrom(*s))
        return false;
    ST_CopyFrom(Source);
    return true;
  } catch (const std::exception &e) {
    AppLogLine(QStringLiteral("TSectionsList.CopyFrom: %1").arg(QString::fromUtf8(e.what())));
    return false;
  }
}

TJSON &TSectionsList::JSGenerate() {
  if (!JSON.is_object())
    JSON = TJSON::object();
  const Json::TRewrite rewrite(JSON);
  Json::SetPair(JSON, "VALUE", VALUE.ToUtf8());
  Json::SetPair(JSON, "STATUS", QString::number(ST_Generate()));
  ResultToJSON(R, JSON);
  // Each section writes into its own JSON, and PlaceLines receives just the number of lines.
  // ComposeJSON is what brings the list and its sections together.
  for (const auto &section : List)
    section->JSGenerate();
  PlaceLines(JSON, List.size());
  return JSON;
}

void TSectionsList::ComposeJSON(TJSON &Into) const {
  ComposeList(Into, JSON, List);
}

void TSectionsList::Parse() {
  if (!JSON.is_object()) {
    LogWindowLine(QStringLiteral("---> Ошибка в TSECTIONSLIST.JSON"));
    return;
  }
  VALUE = JsonToFloat(JSON, "VALUE");
  ST_Parse(JsonToInt(JSON, "STATUS"));
  ResultFromJSON(R, JSON);
  TJSON *lines = Json::Member(JSON, "LINES");
  if (!Json::IsArray(lines))
    return;
  // Lines that are not objects are skipped, so the list can end up shorter than the array.
  // Sections are added to whatever List already holds.
  for (TJSON &line : *lines) {
    if (!line.is_object())
      continue;
    TSection *section = Append();
    section->JSON = TakeLine(line);
    section->Parse();
  }
}

// Rewrites the JSON at once, so that the stored STATUS agrees with the new one.
void TSectionsList::MarkStatus(int AStatus) {
  Set_ST_Status(AStatus);
  JSGenerate();
}

QString TSectionsList::UsedSectionsString() const {
  QStringList names;
  for (const auto &s : List)
    if (s->SC_USE)
      names << QString(s->SC_SNAME);
  return names.join(QStringLiteral(", "));
}

QString TSectionsList::GetTextUsedSections() const {
  QStringList parts;
  for (const auto &s : List)
    if (s->SC_USE)
      parts << QStringLiteral("%1 (%2%)").arg(QString(s->SC_SNAME), s->SC_BASE.ToString());
  return parts.join(QStringLiteral(", "));
}

// For bases 20 and 30 with weights 50 and 100, the terms show 20 and 30 with factors 0.5 and 1 to
// four decimals. The figure after the equals sign is the sum of SC_VALUE, here 0.4, so it is a
// fraction and not a percentage. With no used section the text stays empty.
QString TSectionsList::GetTextUsedSectionsWeight() const {
  QStringList parts;
  for (const auto &s : List)
    if (s->SC_USE)
      parts << QStringLiteral("%1%*%2").arg(s->SC_BASE.ToString(),
                                            FloatToFixed(4, double(s->SC_WEIGHT) / 100));
  QString text = parts.join(QStringLiteral(" + "));
  if (!text.isEmpty())
    text += QStringLiteral(" = ") + TextFormat::generalText(GetSumValue());
  return text;
}

QString TSectionsList::ToScreen() {
  try {
    // Must run before ComposeJSON, which is const and joins the JSON as it was last generated.
    JSGenerate();
    TJSON whole;
    ComposeJSON(whole);
    return QStringLiteral("Список разрабатываемых разделов\r\r") + Json::Dump(whole);
  } catch (const std::exception &) {
    return QStringLiteral("TSectionList.ToScreen Error");
  }
}
