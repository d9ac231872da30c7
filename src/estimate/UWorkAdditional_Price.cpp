// The result-record pairs every priced item stores, and the price rules every item applies to
// its result record: the cost index of the development period, the chain from labour to price,
// the tax split and the summary-estimate prices.

#include "UWorkAdditional.h"

#include "Datamodule.h"
#include "UJsonReaders.h"
#include "UOptions.h"

#include <QDate>
#include <QStringView>

#include <algorithm>
#include <optional>
#include <span>

namespace {

// ---- the pairs ----

void putNumber(TJSON &JSON, const char *Key, const VDouble &V) {
  Json::SetPair(JSON, Key, V.ToUtf8());
}

void putText(TJSON &JSON, const char *Key, const VString &V) {
  Json::SetPair(JSON, Key, V.VALUE);
}

void putDate(TJSON &JSON, const char *Key, const VDate &V) {
  Json::SetPair(JSON, Key, StoredDateText(V));
}

void getNumber(const TJSON &JSON, const char *Key, VDouble &V) {
  V.Clear();
  JsonToVDouble(JSON, Key, V);
}

void getText(const TJSON &JSON, const char *Key, VString &V) {
  V.Clear();
  JsonToVString(JSON, Key, V);
}

void getDate(const TJSON &JSON, const char *Key, VDate &V) {
  V.Clear();
  JsonToVDate(JSON, Key, V);
}

// ---- the price rules ----

VDouble rnd2(double Value) {
  return VDouble(RoundDigits(2, Value));
}

// ---- the cost index ----

struct TYmd {
  int y = 0, m = 0, d = 0;
  int DaysInMonth() const { return QDate(y, m, 1).daysInMonth(); }
};

bool split(TDate ADate, TYmd &Out) {
  return TextFormat::decodeDate(ADate, &Out.y, &Out.m, &Out.d);
}

TDate firstOfMonth(const TYmd &D) {
  TDate t = 0;
  TextFormat::tryEncodeDate(D.y, D.m, 1, &t);
  return t;
}

// A row that does not decipher or read fails the whole index: a month priced with another
// month's index, or with none, would be a wrong price that looks right.
bool allReadable(std::span<const TCostIndexRow> Rows) {
  for (const TCostIndexRow &row : Rows)
    if (!row.Readable) {
      const QString line =
          QStringLiteral("[CalcCostIndex] Индекс стоимости не прочитан: COST_INDEXES ID = %1")
              .arg(row.ID);
      AppLogLine(line);
      LogWindowLine(QStringLiteral("---> ") + line);
      return false;
    }
  return true;
}

// Whole numbers of the formula texts, without a temporary text each.
void appendNumber(QString &F, int N) {
  char16_t digits[12];
  int at = 12;
  const bool negative = N < 0;
  unsigned v = negative ? 0u - unsigned(N) : unsigned(N);
  do {
    digits[--at] = char16_t(u'0' + v % 10);
    v /= 10;
  } while (v != 0);
  if (negative)
    digits[--at] = u'-';
  F.append(QStringView(digits + at, 12 - at));
}

// "[(V - 1) * days / month + 1]"; the end month's factor has two blanks before the slash.
void appendFactor(QString &F, const QString &V, int Days, int MonthDays, bool EndMonth) {
  F.append(u"[(").append(V).append(u" - 1) * ");
  appendNumber(F, Days);
  F.append(EndMonth ? QStringView(u"  / ") : QStringView(u" / "));
  appendNumber(F, MonthDays);
  F.append(u" + 1]");
}

} // namespace

bool CalcCostIndex(const QSqlDatabase & /*AConn*/, const POptions *AOptions, TForCalc &R) {
  if (!R.DATEB.ASSIGN || !R.DATEE.ASSIGN)
    return false;
  // The rows come through the client data module's cache, on the module's connection, which is
  // the one every caller passes.
  if (!AOptions || !DTA)
    return false;
  TYmd b, e;
  if (!split(R.DATEB.VALUE, b) || !split(R.DATEE.VALUE, e))
    return false;
  const TDate calc = AOptions->DATECALC.VALUE;
  const TDate costDate = AOptions->COSTDATE.VALUE;
  const TDate startMonth = firstOfMonth(b);
  const TDate endMonth = firstOfMonth(e);

  // One run of months, from the cost date (or the start month, when that comes first) to the
  // end of the period: the months before the start month, then the period's.
  std::span<const TCostIndexRow> rows;
  if (!DTA->CostIndexes().RowSpan(TCostIndexCache::TypeOn(calc), calc,
                                  std::min(costDate, startMonth), R.DATEE.VALUE, rows))
    return false;
  const auto periodStart =
      std::find_if(rows.begin(), rows.end(),
                   [startMonth](const TCostIndexRow &r) { return r.MY >= startMonth; });
  const std::span<const TCostIndexRow> before(rows.begin(), periodStart);
  const std::span<const TCostIndexRow> period(periodStart, rows.end());
  if (!allReadable(before) || period.empty() || !allReadable(period))
    return false;

  double p1 = 1;
  QString f1;
  f1.reserve(128 + 9 * int(rows.size()));
  if (before.empty())
    f1.append(u"1 ");
  for (size_t i = 0; i < before.size(); ++i) {
    p1 *= before[i].Value;
    if (i > 0)
      f1.append(u" * ");
    f1.append(before[i].ValueText);
  }

  const int nb = b.DaysInMonth();
  const int ne = e.DaysInMonth();
  // The part of the start month before the start day belongs to the time before the period.
  const auto startMonthBefore = [&](const TCostIndexRow &row) {
    const double k1 = (row.Value - 1) * (b.d - 1) / nb + 1;
    if (k1 > 1) {
      f1.append(u" * ((").append(row.ValueText).append(u" - 1) * ");
      appendNumber(f1, b.d - 1);
      f1.append(u"  / ");
      appendNumber(f1, nb);
      f1.append(u" + 1)");
      p1 *= k1;
    }
  };

  double p2 = 1;
  QString f2;
  f2.reserve(64 + 9 * int(period.size()));
  const bool oneMonth = b.y == e.y && b.m == e.m;
  if (period.size() == 1 && oneMonth) {
    const TCostIndexRow &row = period.front();
    startMonthBefore(row);
    const int days = e.d - b.d + 1;
    p2 *= (row.Value - 1) * days / nb + 1;
    appendFactor(f2, row.ValueText, days, nb, false);
  } else {
    const size_t n = period.size();
    const TCostIndexRow &first = period.front();
    startMonthBefore(first);
    const int startDays = nb - b.d + 1;
    p2 *= (first.Value - 1) * startDays / nb + 1;
    appendFactor(f2, first.ValueText, startDays, nb, false);
    for (size_t i = 1; i + 1 < n; ++i) {
      f2.append(u" * ").append(period[i].ValueText);
      p2 *= period[i].Value;
    }
    const TCostIndexRow &last = period.back();
    // The last published index stands for every month without one up to the end month. A
    // single row has priced its own month as the start month already: it stands for the
    // whole months between start and end.
    int months = 0;
    if (n == 1)
      months = MonthsBetweenDates(endMonth, startMonth) - 1;
    else if (R.DATEE.VALUE > last.MY && last.MY != endMonth)
      months = MonthsBetweenDates(endMonth, last.MY);
    for (int i = 0; i < months; ++i) {
      f2.append(u" * ").append(last.ValueText);
      p2 *= last.Value;
    }
    f2.append(u" * ");
    appendFactor(f2, last.ValueText, e.d, ne, true);
    p2 *= (last.Value - 1) * e.d / ne + 1;
  }

  // The period counts half.
  p2 = (p2 - 1) / 2 + 1;
  f1.append(u"* ( ((").append(f2).append(u" - 1) / 2 + 1) )");
  R.FORMULA.VSet(f1);
  R.KIND.VSet(RoundDigits(6, p1 * p2));
  return true;
}

QString StoredDateText(const VDate &D) {
  return D.ASSIGN ? DateToYMD(D.VALUE) : QString();
}

void ResultToJSON(const TForCalc &R, TJSON &JSON) {
  putNumber(JSON, "R-NZT", R.NZT);
  putText(JSON, "R-RAZ", R.RAZ);
  putNumber(JSON, "R-KRAZ", R.KRAZ);
  putDate(JSON, "R-DATEB", R.DATEB);
  putDate(JSON, "R-DATEE", R.DATEE);
  putNumber(JSON, "R-KIND", R.KIND);
  putNumber(JSON, "R-BASECOST", R.BASECOST);
  putNumber(JSON, "R-COSTINDEX", R.COSTINDEX);
  putNumber(JSON, "R-NORMPRICE", R.NORMPRICE);
  putNumber(JSON, "R-DOGNZT", R.DOGNZT);
  putNumber(JSON, "R-NZTTOTAL", R.NZTTOTAL);
  putNumber(JSON, "R-DOGINDEX", R.DOGINDEX);
  putNumber(JSON, "R-COSTTOTAL", R.COSTTOTAL);
  putNumber(JSON, "R-TOTALPRICE", R.TOTALPRICE);
  putNumber(JSON, "R-TOTAX", R.TOTAX);
  putNumber(JSON, "R-TAXFREE", R.TAXFREE);
  putNumber(JSON, "R-TAX", R.TAX);
  putNumber(JSON, "R-TAXSUM", R.TAXSUM);
  putNumber(JSON, "R-TAXPRICE", R.TAXPRICE);
  putText(JSON, "R-FORMULA", R.FORMULA);
}

void ResultFromJSON(TForCalc &R, const TJSON &JSON) {
  getNumber(JSON, "R-NZT", R.NZT);
  getText(JSON, "R-RAZ", R.RAZ);
  getNumber(JSON, "R-KRAZ", R.KRAZ);
  getDate(JSON, "R-DATEB", R.DATEB);
  getDate(JSON, "R-DATEE", R.DATEE);
  getNumber(JSON, "R-KIND", R.KIND);
  getNumber(JSON, "R-BASECOST", R.BASECOST);
  getNumber(JSON, "R-COSTINDEX", R.COSTINDEX);
  getNumber(JSON, "R-NORMPRICE", R.NORMPRICE);
  getNumber(JSON, "R-DOGNZT", R.DOGNZT);
  getNumber(JSON, "R-NZTTOTAL", R.NZTTOTAL);
  getNumber(JSON, "R-DOGINDEX", R.DOGINDEX);
  getNumber(JSON, "R-COSTTOTAL", R.COSTTOTAL);
  getNumber(JSON, "R-TOTALPRICE", R.TOTALPRICE);
  getNumber(JSON, "R-TOTAX", R.TOTAX);
  getNumber(JSON, "R-TAXFREE", R.TAXFREE);
  getNumber(JSON, "R-TAX", R.TAX);
  getNumber(JSON, "R-TAXSUM", R.TAXSUM);
  getNumber(JSON, "R-TAXPRICE", R.TAXPRICE);
  getText(JSON, "R-FORMULA", R.FORMULA);
}

void SSRResultToJSON(const TForCalc &R, TJSON &JSON) {
  putNumber(JSON, "R-NORMPRICESSR", R.NORMPRICESSR);
  putNumber(JSON, "R-NORMPRICESSRIND", R.NORMPRICESSRIND);
  putText(JSON, "R-SSRINDFORMULA", R.SSRINDFORMULA);
  putNumber(JSON, "R-PRICESSRUSED", R.PRICESSRUSED);
  putNumber(JSON, "R-SR5", R.NORMPRICESSROBL);
  putNumber(JSON, "R-SR6", R.NORMPRICESSROBLIND);
}

void SSRResultFromJSON(TForCalc &R, const TJSON &JSON) {
  getNumber(JSON, "R-NORMPRICESSR", R.NORMPRICESSR);
  getNumber(JSON, "R-NORMPRICESSRIND", R.NORMPRICESSRIND);
  getText(JSON, "R-SSRINDFORMULA", R.SSRINDFORMULA);
  getNumber(JSON, "R-PRICESSRUSED", R.PRICESSRUSED);
  getNumber(JSON, "R-SR5", R.NORMPRICESSROBL);
  getNumber(JSON, "R-SR6", R.NORMPRICESSROBLIND);
}

void CalcPriceChain(TForCalc &R, const POptions * /*AOptions*/) {
  // An unassigned operand takes part with its stored value, as the items have always priced.
  R.COSTINDEX = rnd2(R.KIND.VALUE * R.BASECOST.VALUE);
  R.NORMPRICE = rnd2(R.NZT.VALUE * R.COSTINDEX.VALUE * R.KRAZ.VALUE);
  R.NZTTOTAL = rnd2(R.NZT.VALUE * R.DOGNZT.VALUE);
  R.COSTTOTAL = rnd2(R.COSTINDEX.VALUE * R.DOGINDEX.VALUE);
  R.TOTALPRICE = rnd2(R.NZTTOTAL.VALUE * R.COSTTOTAL.VALUE * R.KRAZ.VALUE);
}

void CalcSSRPrice(TForCalc &R, const POptions *AOptions) {
  if (!AOptions) {
    R.NORMPRICESSR.Clear();
    return;
  }
  R.NORMPRICESSR = rnd2(R.NZT.VALUE * AOptions->SSR_COSTINDEX.VALUE * R.KRAZ.VALUE);
}

void ApplyTaxSplit(TForCalc &R, const POptions &AOptions, TTaxFreeUnderUSN Mode) {
  // The VDouble operators throw on a zero divisor (a simplified-tax rate of 100): the item's
  // calculation fails instead of pricing with an infinity.
  if (AOptions.USN_FLAG) {
    if (Mode == TTaxFreeUnderUSN::Zero)
      R.TAXFREE = VDouble(0.0);
    R.TAXPRICE = rnd2((R.TOTALPRICE / (100 - AOptions.NDS) * 100).VALUE);
    R.TAXSUM = rnd2((R.TAXPRICE * AOptions.NDS / 100).VALUE);
    R.TOTAX = rnd2(R.TOTALPRICE.VALUE);
    return;
  }
  R.TOTAX = rnd2((R.TOTALPRICE - R.TAXFREE).VALUE);
  R.TAXSUM = rnd2((R.TOTAX * AOptions.NDS / 100).VALUE);
  R.TAXPRICE = rnd2((R.TOTALPRICE + R.TAXSUM).VALUE);
}

void CalcSSRIndexed(TForCalc &R, const POptions &AOptions, double Q) {
  CalcSSRPrice(R, &AOptions);
  // Both prices are indexed over the same months: their rows are read once.
  std::optional<TCostIndexCache::TScope> scope;
  if (DTA)
    scope.emplace(DTA->CostIndexes());
  VDouble value;
  VString formula;
  if (DTA && DTA->GetSSRIndex(R.NORMPRICESSR.VGetVar(), R.PRICESSRUSED, AOptions.SSR_DATE.VALUE,
                              R.DATEE.VALUE, AOptions.DATECALC.VALUE, value, formula)) {
    R.NORMPRICESSRIND = value;
    R.SSRINDFORMULA = formula;
    // Built only for a log window that shows them, as every priced item comes here.
    if (DTAReporter() != nullptr) {
      LogWindowLine(QStringLiteral("---> INDEX   = %1").arg(value.ToString()));
      LogWindowLine(QStringLiteral("---> FORMULA = %1").arg(formula.VALUE));
    }
  }
  R.NORMPRICESSROBL = rnd2(R.NORMPRICESSR.VALUE * Q);
  // Only the first price's formula is shown and kept.
  if (DTA && DTA->GetSSRIndex(R.NORMPRICESSROBL.VGetVar(), VDouble(R.PRICESSRUSED.VALUE * Q),
                              AOptions.SSR_DATE.VALUE, R.DATEE.VALUE, AOptions.DATECALC.VALUE,
                              value, nullptr))
    R.NORMPRICESSROBLIND = rnd2(value.VALUE);
}

bool GetKRAZ(const QString &ARaz, VDouble &Value) {
  if (!DTA)
    return false;
  const QString prefix = ARaz + QLatin1Char('=');
  for (const QString &line : DTA->RazIndexList) {
    if (!line.startsWith(prefix))
      continue;
    bool ok = false;
    const double v = TextFormat::toDouble(line.mid(prefix.size()), &ok);
    if (!ok)
      return false;
    Value.VSet(v);
    return true;
  }
  return false;
}
