// The estimate engine's calculations at the size of one base work:
//  - CalcCostIndex of a 12-month development period on cached index rows: under 5 µs;
//  - RoundDigits, which a base work calls about 170 times: its rule by text (as it was) and
//    the way it takes now;
//  - TWorkBase.Calculate of a base work with 4 coefficients and 8 sections, 5 of them used, over
//    a 12-month period, its index rows cached: under 25 µs;
//  - TWork.Calculate of a method-2 work (a share of its base work) and of a work priced by its
//    performer lines, summary-estimate index included: under 5 µs each;
//  - the estimate parameters written and read back (POptions JSGenerate, the text, Parse):
//    under 20 µs;
//  - TWork.Calculate of a method-2 work (a share of its base work) and of a work priced by its
//    performer lines, summary-estimate index included: under 5 µs each;
//  - TPObject.Calculate of an object with its base work and two works in each list: under 3 µs;
//  - TPObject.CalcNorm over 20 norm rows, its formula built and evaluated: under 15 µs.
// The cost index, the base work and the works read their rows from a scratch database on the
// private MariaDB server (source RUN_DIR/mariadb.env first); the rounding and the parameters
// need nothing.
#include "BenchSupport.h"

#include "UOptions.h"
#include "UPObject.h"
#include "UPSmeta.h"
#include "UWorkAdditional.h"

#include <random>
#include <vector>

namespace {

TDate ymd(int y, int m, int d) {
  TDate t = 0;
  TextFormat::tryEncodeDate(y, m, d, &t);
  return t;
}

// Amounts with 2 decimals times coefficients with 3, rounded to 0 to 6 decimals, as the engine
// rounds them.
struct TRoundCases {
  std::vector<double> values;
  std::vector<int> digits;
  TRoundCases() {
    std::mt19937_64 gen(17);
    std::uniform_int_distribution<long long> cents(0, 100000000);
    std::uniform_int_distribution<int> thousandths(500, 3000);
    for (int i = 0; i < 4096; ++i) {
      values.push_back(double(cents(gen)) / 100 * thousandths(gen) / 1000);
      digits.push_back(i % 3 == 0 ? 6 : i % 3 == 1 ? 2 : 3);
    }
  }
};

// 36 published months from January 2022, type 21, valid for every calculation date.
bool OpenIndexes(BenchSupport::TDtaScratch &s, const QString &connection) {
  return s.Open(connection, {QStringLiteral("cost_indexes")}) &&
         s.Fill(
             QStringLiteral("cost_indexes"), QStringLiteral("ID, TYPE, SRT, MY, DATE_B, DATE_E"),
             36,
             [](int n) {
               const int y = 2022 + (n - 1) / 12;
               const int m = (n - 1) % 12 + 1;
               return QVariantList{n,
                                   21,
                                   n,
                                   QStringLiteral("%1-%2-01").arg(y).arg(m, 2, 10, QChar(u'0')),
                                   QStringLiteral("2020-01-01"),
                                   QStringLiteral("2099-12-31")};
             },
             [](int n) {
               TJSON o = TJSON::object();
               Json::SetPair(o, QStringLiteral("Value_Index"),
                             TextFormat::generalText(1 + (n % 7) / 1000.0));
               return o;
             });
}

void BM_CalcCostIndex(benchmark::State &state) {
  BenchSupport::TDtaScratch s;
  if (!OpenIndexes(s, QStringLiteral("bench_cost_index"))) {
    state.SkipWithError(qPrintable(s.error));
    return;
  }
  POptions o;
  o.DATECALC.VSet(ymd(2025, 1, 15));
  o.COSTDATE.VSet(ymd(2022, 1, 1));
  TForCalc r;
  r.DATEB.VSet(ymd(2024, 1, 16));
  r.DATEE.VSet(ymd(2024, 12, 20));
  TCostIndexCache::TScope scope(DTA->CostIndexes());
  if (!CalcCostIndex(s.db, &o, r)) {
    state.SkipWithError("the cost index did not calculate");
    return;
  }
  for (auto _ : state) {
    CalcCostIndex(s.db, &o, r);
    benchmark::DoNotOptimize(r.KIND.VALUE);
  }
}
BENCHMARK(BM_CalcCostIndex)->Unit(benchmark::kMicrosecond);

void BM_RoundDigitsByText(benchmark::State &state) {
  static const TRoundCases cases;
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(TextFormat::toDouble(FloatToFixed(cases.digits[i], cases.values[i])));
    i = (i + 1) % cases.values.size();
  }
}
BENCHMARK(BM_RoundDigitsByText);

void BM_RoundDigits(benchmark::State &state) {
  static const TRoundCases cases;
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(RoundDigits(cases.digits[i], cases.values[i]));
    i = (i + 1) % cases.values.size();
  }
}
BENCHMARK(BM_RoundDigits);

void BM_WorkBaseCalculate(benchmark::State &state) {
  BenchSupport::TDtaScratch s;
  if (!OpenIndexes(s, QStringLiteral("bench_work_base"))) {
    state.SkipWithError(qPrintable(s.error));
    return;
  }
  DTA->RazIndexList = {QStringLiteral("4=1,15"), QStringLiteral("5=1,2"), QStringLiteral("6=1,35")};
  TPSmeta smeta;
  smeta.List.push_back(std::make_unique<TPObject>(&smeta));
  TWorkBase &wb = *smeta.List.back()->WBList;
  POptions &o = *smeta.Options;
  o.DATECALC.VSet(ymd(2025, 1, 15));
  o.DATEPRO.VSet(ymd(2024, 1, 10));
  o.COSTDATE.VSet(ymd(2022, 1, 1));
  o.DATEB.VSet(ymd(2024, 1, 16));
  o.DATEE.VSet(ymd(2024, 12, 20));
  o.SSR_DATE.VSet(ymd(2024, 1, 1));
  o.COST.VSet(48.37);
  o.NDS.VSet(20);
  o.SSR_COSTINDEX.VSet(41.5);
  TBaseData &bd = *wb.BaseData;
  bd.R.NZT.VSet(123.45);
  bd.R.RAZ.VSet(QStringLiteral("5"));
  bd.NP.VSet(250.0);
  bd.TAXPERCENT.VSet(30.0);
  TCostIndexCache::TScope scope(DTA->CostIndexes());
  if (!bd.Recalc(ymd(2024, 1, 16))) {
    state.SkipWithError("the base data's cost index did not calculate");
    return;
  }
  const double weights[4][2] = {{50, 1.2}, {30, 1.15}, {-1, 1.1}, {-1, 0.9}};
  for (const auto &w : weights) {
    TCoeff *c = wb.CoeffList->Append();
    c->Set_ST_Non_Calculated();
    c->USE = true;
    c->VALUE.VSet(w[1]);
    if (w[0] > 0)
      c->WEIGHT.VSet(w[0]);
    else
      c->NPW.VSet(120.0);
  }
  wb.CoeffList->MAXVALUE.VSet(2.0);
  wb.CoeffList->CalculateEveryCoeff();
  wb.CoeffList->CalcTotalCoeff();
  wb.STAGE->SetStage(stBuilder);
  wb.ConType->SetConstructionType(vsReconstruction);
  const double bases[8] = {20, 15, 15, 10, 10, 10, 10, 10};
  for (int i = 0; i < 8; ++i) {
    TSection *sc = wb.Sections->Append();
    sc->SC_ID.VSet(i + 1);
    sc->SC_BASE.VSet(bases[i]);
    sc->SC_WEIGHT.VSet(i % 2 == 0 ? 100.0 : 80.0);
    sc->SC_USE = i < 5;
  }
  wb.Calculate();
  if (!wb.is_Calculated() || !wb.R.TOTALPRICE.NotNull() || !wb.R.NORMPRICESSRIND.NotNull()) {
    state.SkipWithError("the base work did not calculate");
    return;
  }
  for (auto _ : state) {
    wb.Calculate();
    benchmark::DoNotOptimize(wb.R.TAXPRICE.VALUE);
  }
}
BENCHMARK(BM_WorkBaseCalculate)->Unit(benchmark::kMicrosecond);

void BM_OptionsJSGenerateParse(benchmark::State &state) {
  POptions o;
  o.DATECALC.VSet(ymd(2025, 1, 15));
  o.DATEPRO.VSet(ymd(2024, 1, 10));
  o.DATEB.VSet(ymd(2024, 1, 16));
  o.DATEE.VSet(ymd(2024, 12, 20));
  o.COSTDATE.VSet(ymd(2022, 1, 1));
  o.SSR_DATE.VSet(ymd(2024, 1, 1));
  o.SSR_BASEDATE.VSet(ymd(2001, 1, 1));
  o.COST.VSet(48.37);
  o.NDS.VSet(20);
  o.DOG_COEFF_NZT.VSet(1);
  o.DOG_COEFF_COST.VSet(0.95);
  o.SSR_BASECOST.VSet(12.5);
  o.SSR_KIND.VSet(3.320145);
  o.SSR_COSTINDEX.VSet(41.5);
  o.TemplatesList = QStringLiteral("[12,15,31]");
  for (int i = 1; i <= 5; ++i)
    o.TagValues.Insert(QStringLiteral("#U_Тег[%1]").arg(i), QStringLiteral("Значение %1").arg(i));
  POptions back;
  for (auto _ : state) {
    const QString text = Json::Dump(o.JSGenerate());
    benchmark::DoNotOptimize(back.Parse(text));
  }
  if (!back.Parse(Json::Dump(o.JSGenerate())) || back.COST.VALUE != o.COST.VALUE)
    state.SkipWithError("the parameters did not read back");
}
BENCHMARK(BM_OptionsJSGenerateParse)->Unit(benchmark::kMicrosecond);

// One work of a design object in an estimate whose summary-estimate date lies a year before
// the period's end, so that its indexed prices walk twelve published months, read once into
// the operation's cache.
struct TWorkBench {
  BenchSupport::TDtaScratch s;
  TPSmeta smeta;
  TWork *work = nullptr;

  bool Open(const QString &connection, int method, benchmark::State &state) {
    if (!s.Open(connection, {QStringLiteral("cost_indexes")}) ||
        !s.Fill(
            QStringLiteral("cost_indexes"), QStringLiteral("ID, TYPE, SRT, MY, DATE_B, DATE_E"), 24,
            [](int n) {
              return QVariantList{n,
                                  21,
                                  n,
                                  QStringLiteral("%1-%2-01")
                                      .arg(2023 + (n - 1) / 12)
                                      .arg((n - 1) % 12 + 1, 2, 10, QChar(u'0')),
                                  QStringLiteral("2020-01-01"),
                                  QStringLiteral("2099-12-31")};
            },
            [](int n) {
              TJSON o = TJSON::object();
              Json::SetPair(o, QStringLiteral("Value_Index"),
                            TextFormat::generalText(1 + (n % 7) / 1000.0));
              return o;
            })) {
      state.SkipWithError(qPrintable(s.error));
      return false;
    }
    DTA->RazIndexList = {QStringLiteral("8=1,2")};
    POptions &o = *smeta.Options;
    o.DATECALC.VSet(ymd(2024, 1, 10));
    o.DATEB.VSet(ymd(2024, 1, 16));
    o.DATEE.VSet(ymd(2024, 12, 20));
    o.SSR_DATE.VSet(ymd(2024, 1, 1));
    o.SSR_COSTINDEX.VSet(95.5);
    o.COST.VSet(123.45);
    o.NDS.VSet(20);
    smeta.List.push_back(std::make_unique<TPObject>(&smeta));
    TPObject &obj = *smeta.List.back();
    obj.WBList->R.NZT.VSet(12.34);
    obj.WBList->BaseData->R.RAZ.VSet(QStringLiteral("8"));
    work = obj.WAList->Append();
    work->METHOD = method;
    work->VALUE.VSet(15);
    work->R.KIND.VSet(1.0375);
    work->R.TAX.VSet(25);
    if (method != 2) {
      work->R.NZT.VSet(3.5);
      work->R.RAZ.VSet(QStringLiteral("8"));
      work->R.KRAZ.VSet(1.2);
      work->Set_ST_Calculated();
    }
    work->Calculate();
    if (!work->is_Calculated() || work->R.NORMPRICESSRIND.IsNull()) {
      state.SkipWithError("the work did not calculate");
      return false;
    }
    return true;
  }
};

void BM_WorkCalculateMethod2(benchmark::State &state) {
  TWorkBench b;
  if (!b.Open(QStringLiteral("bench_work_method2"), 2, state))
    return;
  TCostIndexCache::TScope scope(DTA->CostIndexes());
  for (auto _ : state) {
    b.work->Calculate();
    benchmark::DoNotOptimize(b.work->R.TAXPRICE.VALUE);
  }
}
BENCHMARK(BM_WorkCalculateMethod2)->Unit(benchmark::kMicrosecond);

void BM_WorkCalculatePriced(benchmark::State &state) {
  TWorkBench b;
  if (!b.Open(QStringLiteral("bench_work_priced"), 0, state))
    return;
  TCostIndexCache::TScope scope(DTA->CostIndexes());
  for (auto _ : state) {
    b.work->Calculate();
    benchmark::DoNotOptimize(b.work->R.TAXPRICE.VALUE);
  }
}
BENCHMARK(BM_WorkCalculatePriced)->Unit(benchmark::kMicrosecond);

// The object's totals over a calculated base work and two ready works in each list: what the
// editor runs after any change of a part.
void BM_PObjectCalculate(benchmark::State &state) {
  TPSmeta smeta;
  POptions &o = *smeta.Options;
  o.NDS.VSet(20);
  smeta.List.push_back(std::make_unique<TPObject>(&smeta));
  TPObject &obj = *smeta.List.back();
  TWorkBase &wb = *obj.WBList;
  wb.BaseData->CALCBASEDATA = true;
  wb.BaseData->Set_ST_Calculated();
  wb.R.NZT.VSet(123.45);
  wb.R.NORMPRICE.VSet(5971.28);
  wb.R.NZTTOTAL.VSet(123.45);
  wb.R.TOTALPRICE.VSet(6270.0);
  wb.R.TAXFREE.VSet(627.0);
  wb.R.NORMPRICESSR.VSet(151.2);
  wb.R.DATEB.VSet(ymd(2024, 1, 16));
  wb.R.DATEE.VSet(ymd(2024, 12, 20));
  for (TWorkList *list : {obj.WAList.get(), obj.WRList.get()})
    for (int i = 1; i <= 2; ++i) {
      TWork *w = list->Append();
      w->Set_ST_Calculated();
      w->R.NZT.VSet(3.5 * i);
      w->R.NORMPRICE.VSet(170.0 * i);
      w->R.NZTTOTAL.VSet(3.5 * i);
      w->R.TOTALPRICE.VSet(180.0 * i);
      w->R.DATEB.VSet(ymd(2024, 2, 1));
      w->R.DATEE.VSet(ymd(2025, 1, 31));
    }
  obj.Calculate();
  if (!obj.is_Calculated() || obj.R.TAXPRICE.IsNull()) {
    state.SkipWithError("the object did not calculate");
    return;
  }
  for (auto _ : state) {
    obj.Calculate();
    benchmark::DoNotOptimize(obj.R.TAXPRICE.VALUE);
  }
}
BENCHMARK(BM_PObjectCalculate)->Unit(benchmark::kMicrosecond);

// The table norm of one object over 20 norm rows: the mode found, the formula built with its
// number texts and evaluated, the base data written.
void BM_CalcNorm20Rows(benchmark::State &state) {
  TPSmeta smeta;
  smeta.List.push_back(std::make_unique<TPObject>(&smeta));
  TPObject &obj = *smeta.List.back();
  TMemTable &norms = *smeta.NORMS;
  for (int i = 1; i <= 20; ++i) {
    norms.Append();
    norms.FieldByName(QStringLiteral("ID")).SetAsInteger(i);
    norms.FieldByName(QStringLiteral("IDNT")).SetAsString(QStringLiteral("N%1").arg(i));
    norms.FieldByName(QStringLiteral("C_VAL")).SetAsFloat(i * 10.0);
    norms.FieldByName(QStringLiteral("C_DIFFIC")).SetAsFloat(1 + i % 4);
    norms.FieldByName(QStringLiteral("C_NZT")).SetAsFloat(2.5 + i * 0.75);
    norms.Post();
  }
  obj.WBList->BaseData->NP = 123.45;
  QString message;
  for (auto _ : state) {
    benchmark::DoNotOptimize(obj.CalcNorm(10, message));
    benchmark::DoNotOptimize(obj.WBList->BaseData->R.NZT.VALUE);
  }
  if (message != QStringLiteral("---> CALC NORM"))
    state.SkipWithError("the norm was not calculated");
}
BENCHMARK(BM_CalcNorm20Rows)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv) {
  return BenchSupport::RunWithApplication(argc, argv);
}
