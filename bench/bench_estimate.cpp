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
//  - TPObject.Calculate of an object with its base work and two works in each list: under 3 µs;
//  - TPObject.CalcNorm over 20 norm rows, its formula built and evaluated: under 15 µs;
//  - TPObject.Recalc of one object for each way its norm is found (table, per unit, chosen
//    row, network, cost-based, user object), with the statements the session ran per object
//    (select, prepare, execute): each collection row is read once per item.
// The cost index, the base work, the works and the recalculation read their rows from a
// scratch database on the private MariaDB server (source RUN_DIR/mariadb.env first); the
// rounding, the parameters and the norm need nothing.
#include "BenchSupport.h"

#include "UNetworks.h"
#include "UOptions.h"
#include "UPObject.h"
#include "UPSmeta.h"
#include "UWorkAdditional.h"

#include <functional>
#include <initializer_list>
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

// Published months of type 21 from January of FirstYear (36 from 2022 unless told), valid for
// every calculation date.
bool OpenIndexes(BenchSupport::TDtaScratch &s, const QString &connection,
                 const QStringList &moreTables = {}, int FirstYear = 2022, int Months = 36) {
  return s.Open(connection, QStringList{QStringLiteral("cost_indexes")} + moreTables) &&
         s.Fill(
             QStringLiteral("cost_indexes"), QStringLiteral("ID, TYPE, SRT, MY, DATE_B, DATE_E"),
             Months,
             [FirstYear](int n) {
               const int y = FirstYear + (n - 1) / 12;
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
    if (!OpenIndexes(s, connection, {}, 2023, 24)) {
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

// ---- the recalculation of a design object against the collection ----

// The ways an object's norm is found, one benchmark argument each.
enum TNormPath : int { npTable, npPerUnit, npChosenRow, npNetwork, npCostBased, npUser };

const char *const kNormPathNames[] = {"table",   "per-unit",   "chosen row",
                                      "network", "cost-based", "user object"};

const int kObjectTypes[] = {10, 1, 21, 110, 10, 1010};

// A collection row's TEXT as the local store holds it.
TJSON textOf(std::initializer_list<std::pair<const char *, QString>> Pairs) {
  TJSON o = TJSON::object();
  for (const auto &[key, value] : Pairs)
    Json::SetPair(o, QString::fromLatin1(key), value);
  return o;
}

// One design object of an estimate whose rows are in a scratch collection: the object's row,
// its 20 norm rows, a row for each of its 4 coefficients, 2 additional works (one a share of
// the base work) and 1 related work, index rows for its period and for the cost-based norm.
struct TRecalcBench {
  BenchSupport::TDtaScratch s;
  TPSmeta smeta;
  TPObject *obj = nullptr;
  TDate date = ymd(2024, 3, 1);

  bool Fill(const QString &table, const QString &columns, int count,
            const std::function<QVariantList(int)> &values, const std::function<TJSON(int)> &text,
            benchmark::State &state) {
    if (s.Fill(table, columns, count, values, text))
      return true;
    state.SkipWithError(qPrintable(s.error));
    return false;
  }

  bool Open(TNormPath path, benchmark::State &state) {
    const QString validFrom = QStringLiteral("2020-01-01"), validTo = QStringLiteral("2099-12-31");
    if (!OpenIndexes(s, QStringLiteral("bench_recalc_%1").arg(int(path)),
                     {QStringLiteral("zarn_obj"), QStringLiteral("zarn_norms"),
                      QStringLiteral("correction_factors"), QStringLiteral("work_additional"),
                      QStringLiteral("work_related")})) {
      state.SkipWithError(qPrintable(s.error));
      return false;
    }
    // December 2022 for the cost-based norm's analog: type 1 before 06.02.2023, 11 after.
    if (!Fill(
            QStringLiteral("cost_indexes"), QStringLiteral("ID, TYPE, SRT, MY, DATE_B, DATE_E"), 2,
            [&](int n) {
              return QVariantList{1000 + n,  n == 1 ? 1 : 11,
                                  1000 + n,  QStringLiteral("2022-12-01"),
                                  validFrom, validTo};
            },
            [](int) {
              return textOf({{"Value_Index", QStringLiteral("100")}});
            },
            state) ||
        !Fill(
            QStringLiteral("zarn_obj"), QStringLiteral("ID, DATE_B, DATE_E, SRT, TYP"), 1,
            [&](int) {
              return QVariantList{41, validFrom, validTo, 1, kObjectTypes[path]};
            },
            [&](int) {
              return textOf({{"ID", QStringLiteral("41")},
                             {"TYPE", QString::number(kObjectTypes[path])},
                             {"NAME", QStringLiteral("Объект")},
                             {"DOC_ID", QStringLiteral("12")},
                             {"MEASURE_ID", QStringLiteral("4")},
                             {"NAT_INDIC_ID", QStringLiteral("3")},
                             {"REC_VER", QStringLiteral("1")}});
            },
            state) ||
        !Fill(
            QStringLiteral("zarn_norms"),
            QStringLiteral("ID, ID_NORM, OBJECT_ID, SRT, DATE_B, DATE_E"), 20,
            [&](int n) { return QVariantList{n, n, 41, n, validFrom, validTo}; },
            [](int n) {
              return textOf({{"NORM_IDENT", QStringLiteral("N%1").arg(n)},
                             {"NAT_INDIC_VAL", VDouble(n * 10.0).ToString()},
                             {"IND_DIFFIC", VDouble(1 + n % 4).ToString()},
                             {"NZT", VDouble(2.5 + n * 0.75).ToString()}});
            },
            state) ||
        !Fill(
            QStringLiteral("correction_factors"), QStringLiteral("ID, KOEFF_ID, DATE_B, DATE_E"), 4,
            [&](int n) {
              return QVariantList{n, n, validFrom, validTo};
            },
            [](int n) {
              return textOf({{"KOEFF_ID", QString::number(n)},
                             {"TYPE", QStringLiteral("1")},
                             {"VAL_MIN", VDouble(1 + n / 10.0).ToString()},
                             {"NAME_FACTOR", QStringLiteral("Фактор")},
                             {"S_NAME", QStringLiteral("Ф")},
                             {"DOC_NAME", QStringLiteral("Документ")}});
            },
            state) ||
        !Fill(
            QStringLiteral("work_additional"), QStringLiteral("ID, WA_ID, DATE_B, DATE_E"), 2,
            [&](int n) {
              return QVariantList{n, n, validFrom, validTo};
            },
            [](int n) {
              return textOf({{"CALC_METHOD", n == 1 ? QStringLiteral("2") : QStringLiteral("0")},
                             {"VALUE", QStringLiteral("15")}});
            },
            state) ||
        !Fill(
            QStringLiteral("work_related"), QStringLiteral("ID, WR_ID, DATE_B, DATE_E"), 1,
            [&](int n) {
              return QVariantList{n, n, validFrom, validTo};
            },
            [](int) {
              return textOf({{"CALC_METHOD", QStringLiteral("0")}});
            },
            state))
      return false;

    DTA->RazIndexList = {QStringLiteral("1=1"), QStringLiteral("2=1,1"), QStringLiteral("3=1,2"),
                         QStringLiteral("4=1,3"), QStringLiteral("5=1,4")};
    POptions &o = *smeta.Options;
    o.DATECALC.VSet(date);
    o.DATEPRO.VSet(ymd(2024, 1, 10));
    o.COSTDATE.VSet(ymd(2022, 1, 1));
    o.DATEB.VSet(ymd(2024, 1, 16));
    o.DATEE.VSet(ymd(2024, 12, 20));
    o.SSR_DATE.VSet(ymd(2024, 1, 1));
    o.SMR_DATE_BASE.VSet(ymd(2023, 1, 1));
    o.COST.VSet(48.37);
    o.NDS.VSet(20);
    o.SSR_COSTINDEX.VSet(41.5);
    TMemTable &msmr = *smeta.MSMR;
    for (int i = 1; i <= 3; ++i) {
      msmr.Append();
      msmr.FieldByName(QStringLiteral("ID")).SetAsInteger(i);
      msmr.FieldByName(QStringLiteral("RCOST")).SetAsFloat(1000.0 * i);
      msmr.FieldByName(QStringLiteral("RNZT")).SetAsFloat(10.0 * i);
      msmr.Post();
    }
    smeta.List.push_back(std::make_unique<TPObject>(&smeta));
    obj = smeta.List.back().get();
    TPObject &p = *obj;
    p.Init();
    p.OBJECT_ID = 41;
    p.OBJECT_TYPE = kObjectTypes[path];
    p.NAME = QStringLiteral("Объект");
    p.REC_VER = 1;
    TWorkBase &wb = *p.WBList;
    TBaseData &bd = *wb.BaseData;
    bd.NP = 123.45;
    bd.R.RAZ = QStringLiteral("3");
    bd.R.NZT = 10.0;
    wb.CoeffList->MAXVALUE = 2.0;
    for (int i = 1; i <= 4; ++i) {
      TCoeff *c = wb.CoeffList->Append();
      c->ID = i;
      c->KOEFF = QStringLiteral("К%1").arg(i);
      c->TYP = 1;
      c->USE = true;
      c->VALUE = 1 + i / 10.0;
      c->WEIGHT = 25.0;
      c->Set_ST_Calculated();
    }
    if (path == npChosenRow) {
      bd.IDENTMIN = QStringLiteral("N5");
      bd.NPMIN = 50.0;
    }
    if (path == npNetwork) {
      TNet *net = smeta.Networks->Append();
      net->LENGTH = 150.0;
      TNetSection *section = net->Append(37.5);
      p.NET_ID = net->ID;
      p.NET_SECTION_ID = section->ID;
    }
    if (path == npCostBased) {
      wb.ConType->SetConstructionType(vsRepair);
      p.SMR_DATE_SSO = ymd(2022, 12, 1);
      p.SMR_SSO = 1500.0;
      p.SMR_RAZ = QStringLiteral("3,0");
      p.SMR_PERCENT_LIMIT = 15.0;
    }
    for (int i = 1; i <= 3; ++i) {
      TWorkList &list = i < 3 ? *p.WAList : *p.WRList;
      TWork *w = list.Append();
      w->WORK_ID = i < 3 ? i : 1;
      w->NAME = QStringLiteral("Работа %1").arg(i);
      w->METHOD = i == 1 ? 2 : 0;
      w->VALUE = 15.0;
      w->R.TAX = 25.0;
      if (w->METHOD != 2) {
        w->R.NZT = 3.5;
        w->R.RAZ = QStringLiteral("3");
      }
      w->Set_ST_Calculated();
    }
    // The first recalculation settles what a changed row or date would change once; the
    // object must come out of it calculated, its norm found the way its path finds it.
    if (!p.Recalc(date) || bd.R.NZT.IsNull()) {
      state.SkipWithError("the object did not recalculate");
      return false;
    }
    return true;
  }
};

// One object's Recalc (the collection checks of the object, its coefficients and works, its
// norm found again, its prices calculated) per norm path, with the statements the session ran
// per object by kind.
void BM_RecalcObject(benchmark::State &state) {
  const auto path = TNormPath(state.range(0));
  state.SetLabel(kNormPathNames[path]);
  TRecalcBench b;
  if (!b.Open(path, state))
    return;
  // What reading the counters itself adds, taken off the count.
  const BenchSupport::TStatementCount first = BenchSupport::SessionStatements(b.s.db);
  const BenchSupport::TStatementCount before = BenchSupport::SessionStatements(b.s.db);
  const BenchSupport::TStatementCount idle = before - first;
  for (auto _ : state)
    benchmark::DoNotOptimize(b.obj->Recalc(b.date));
  const BenchSupport::TStatementCount ran = BenchSupport::SessionStatements(b.s.db) - before - idle;
  const auto perObject = [](long long n) {
    return benchmark::Counter(double(n), benchmark::Counter::kAvgIterations);
  };
  state.counters["select"] = perObject(ran.Select);
  state.counters["prepare"] = perObject(ran.Prepare);
  state.counters["execute"] = perObject(ran.Execute);
}
BENCHMARK(BM_RecalcObject)->DenseRange(npTable, npUser)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv) {
  return BenchSupport::RunWithApplication(argc, argv);
}
