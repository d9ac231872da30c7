#pragma once
// An estimate built in memory from a seed, for the round trip of its text forms and for the
// benchmarks of the estimate-wide operations. N design objects cycle through five shapes (table
// norm, per-unit norm, network-bound, cost-based, user object); each has 4 coefficients
// (weighted, weighted by a share of the indicator, unused, deleted), its stage and construction
// type, 8 sections of which 5 are used, 2 additional works (one a share of the base work) and a
// related work with 2 performer lines, over a 12-month period. Value added tax and the
// simplified tax alternate from seed to seed.
//
// The published cost indexes and the inter-category list live in memory: TMemoryWorld kept in
// the client data module's cache for the life of its scope, so nothing reads a table. With
// Variety on, the estimate also carries what a stored estimate meets: unassigned amounts and
// dates, quotes, backslashes and Cyrillic in names, deleted, unused and locked items, and more
// networks. Coefficients always carry their type: one without makes reading consult the
// collection.
//
//   EstimateSeed::TMemoryWorld world;   // DTA without a database (or the one already set)
//   TPSmeta smeta;
//   EstimateSeed::Build(smeta, {.Seed = 7, .Objects = 100});

#include "Datamodule.h"
#include "MemTable.h"
#include "UApp_Options.h"
#include "UClientIdentity.h"
#include "ULogStrings.h"
#include "UNetworks.h"
#include "UOptions.h"
#include "UPObject.h"
#include "UPSmeta.h"
#include "UWorkAdditional.h"

#include <memory>
#include <optional>
#include <random>

namespace EstimateSeed {

inline TDate Ymd(int y, int m, int d) {
  TDate t = 0;
  TextFormat::tryEncodeDate(y, m, d, &t);
  return t;
}

// The estimate's calculation date (index type 21 in force), the cost date the indexes run
// from, and the development period: 12 months.
inline TDate DateCalc() {
  return Ymd(2025, 1, 15);
}
inline TDate CostDate() {
  return Ymd(2022, 1, 1);
}
inline TDate PeriodBegin() {
  return Ymd(2024, 1, 16);
}
inline TDate PeriodEnd() {
  return Ymd(2024, 12, 20);
}

// The categories the objects use, with their inter-category indexes; a norm read from the
// collection names its category with one decimal.
inline QStringList RazIndexList() {
  return {QStringLiteral("4=1,15"), QStringLiteral("5=1,2"), QStringLiteral("6=1,35"),
          QStringLiteral("8=1,2"), QStringLiteral("5,0=1,2")};
}

// 48 published months from January 2022, as the table's rows read: values 1,000 to 1,006.
inline QList<TCostIndexRow> IndexRows() {
  QList<TCostIndexRow> rows;
  for (int n = 1; n <= 48; ++n) {
    TCostIndexRow r;
    r.ID = n;
    r.MY = Ymd(2022 + (n - 1) / 12, (n - 1) % 12 + 1, 1);
    r.Value = 1 + (n % 7) / 1000.0;
    r.ValueText = TextFormat::generalText(r.Value);
    r.Readable = true;
    r.Decoded = true;
    rows << r;
  }
  return rows;
}

// The monthly indexes of the cost-based norm (type 11, in percent), 2020 to 2025.
inline QList<TCostIndexRow> CostBasedIndexRows() {
  QList<TCostIndexRow> rows;
  for (int n = 1; n <= 72; ++n) {
    TCostIndexRow r;
    r.ID = 1000 + n;
    r.MY = Ymd(2020 + (n - 1) / 12, (n - 1) % 12 + 1, 1);
    r.Value = 100 + (n % 9) / 10.0;
    r.ValueText = TextFormat::generalText(r.Value);
    r.Readable = true;
    r.Decoded = true;
    rows << r;
  }
  return rows;
}

// The cost-based norms by the analog's price, as SetDateCalc loads them.
inline void FillCostBasedNorms(TMemTable &MSMR) {
  if (MSMR.RecordCount() > 0)
    return;
  const double rows[][2] = {{500, 10},    {5000, 40},    {20000, 100},
                            {50000, 180}, {100000, 300}, {200000, 450}};
  int id = 0;
  for (const auto &r : rows) {
    MSMR.Append();
    MSMR.FieldByName(QStringLiteral("ID")).SetAsInteger(++id);
    MSMR.FieldByName(QStringLiteral("SRT")).SetAsInteger(id);
    MSMR.FieldByName(QStringLiteral("DATE_SMR")).SetAsDateTime(Ymd(2023, 1, 1));
    MSMR.FieldByName(QStringLiteral("COST_SMR")).SetAsFloat(r[0]);
    MSMR.FieldByName(QStringLiteral("NZT")).SetAsFloat(r[1]);
    MSMR.FieldByName(QStringLiteral("RCOST")).SetAsFloat(r[0]);
    MSMR.FieldByName(QStringLiteral("RNZT")).SetAsFloat(r[1]);
    MSMR.Post();
  }
}

// The published indexes and the inter-category list in DTA's memory for the life of this
// object. Without a client data module it makes one on no database (the estimate's
// calculations then read nothing else); with one (a scratch database of a benchmark) it uses
// it and leaves it set.
class TMemoryWorld {
public:
  TMemoryWorld() {
    if (DTA == nullptr) {
      m_log = std::make_unique<PLogStrings>(QStringLiteral("seed"), QStringLiteral("seed.log"));
      m_options = std::make_unique<PApp_Options>(3, m_log.get());
      auto identity = std::make_unique<PClientIdentity>();
      identity->KEY_IDENT = QStringLiteral("VnFfdTNMYXdBZ0p2ayMjSw==");
      m_options->Act_Identity = std::move(identity);
      m_options->Act_User.ID = 1;
      m_options->User_ID = 1;
      m_dta = std::make_unique<TDTA>(*m_options);
      DTA = m_dta.get();
      // The open part names the client and the user of the program's options.
      if (App_Options == nullptr)
        App_Options = m_options.get();
    }
    DTA->RazIndexList = RazIndexList();
    m_scope.emplace(DTA->CostIndexes());
    DTA->CostIndexes().Keep(TCostIndexCache::TypeOn(DateCalc()), DateCalc(), IndexRows());
    DTA->CostIndexes().Keep(11, DateCalc(), CostBasedIndexRows());
  }
  ~TMemoryWorld() {
    m_scope.reset();
    if (m_dta) {
      if (App_Options == m_options.get())
        App_Options = nullptr;
      DTA = nullptr;
      m_dta.reset();
    }
  }
  TMemoryWorld(const TMemoryWorld &) = delete;
  TMemoryWorld &operator=(const TMemoryWorld &) = delete;

private:
  std::unique_ptr<PLogStrings> m_log;
  std::unique_ptr<PApp_Options> m_options;
  std::unique_ptr<TDTA> m_dta;
  std::optional<TCostIndexCache::TScope> m_scope;
};

enum TShape : quint8 { shTableNorm, shPerUnitNorm, shNetwork, shCostBased, shUserObject };
constexpr int kShapes = 5;

// The collection TYPE of each shape.
inline int ObjectType(TShape AShape) {
  switch (AShape) {
  case shTableNorm:
    return 20000;
  case shPerUnitNorm:
    return 20001;
  case shNetwork:
    return 100;
  case shCostBased:
    return 20000;
  case shUserObject:
    return 1000;
  }
  return 0;
}

struct TSettings {
  quint32 Seed = 1;
  int Objects = 100;
  // What a stored estimate meets besides the calculation's figures (see the top).
  bool Variety = false;
};

// Draws of one estimate: the same seed gives the same estimate.
class TDraw {
public:
  explicit TDraw(quint32 ASeed) : m_gen(ASeed) {}
  int Int(int From, int To) { return std::uniform_int_distribution<int>(From, To)(m_gen); }
  bool Chance(int Percent) { return Int(1, 100) <= Percent; }
  // A number with the given decimals in [From, To].
  double Number(double From, double To, int Decimals) {
    double scale = 1;
    for (int i = 0; i < Decimals; ++i)
      scale *= 10;
    return Int(int(From * scale), int(To * scale)) / scale;
  }
  // A name of the kind users type: with Variety, quotes, backslashes, Cyrillic and Latin mixed.
  QString Name(const QString &Stem, int N, bool Variety) {
    if (!Variety)
      return Stem + QLatin1Char(' ') + QString::number(N);
    static const QStringList tails = {
        QStringLiteral("\"кавычки\" внутри"),  QStringLiteral("путь C:\\Проекты\\%1"),
        QStringLiteral("ёлка «ели» & <теги>"), QStringLiteral("tab\tи перевод\nстроки"),
        QStringLiteral("'апостроф' / слэш"),   QStringLiteral("Latin and цифры 1,5")};
    QString tail = tails[Int(0, int(tails.size()) - 1)];
    if (tail.contains(QStringLiteral("%1")))
      tail = tail.arg(N);
    return Stem + QLatin1Char(' ') + QString::number(N) + QLatin1Char(' ') + tail;
  }

private:
  std::mt19937 m_gen;
};

inline void SetOptions(POptions &o, const TSettings &S) {
  o.DATECALC = DateCalc();
  o.DATEPRO = Ymd(2024, 1, 10);
  o.COSTDATE = CostDate();
  o.DATEB = PeriodBegin();
  o.DATEE = PeriodEnd();
  o.SSR_DATE = Ymd(2024, 1, 1);
  o.SSR_BASEDATE = Ymd(2001, 1, 1);
  o.SSR_BASECOST = 12.5;
  o.SSR_KIND = 3.320145;
  o.COST = 48.37;
  o.NDS = 20.0;
  o.SSR_COSTINDEX = 41.5;
  o.DOG_COEFF_NZT = 1.0;
  o.DOG_COEFF_COST = 0.95;
  o.SMR_DATE_BASE = Ymd(2023, 1, 1);
  o.USN_FLAG = S.Seed % 2 == 1;
}

// Networks for the network-bound objects: one network of 8 sections (more with Variety).
inline void AddNetworks(TPSmeta &smeta, TDraw &d, const TSettings &S) {
  const int nets = S.Variety ? d.Int(1, 3) : 1;
  for (int n = 0; n < nets; ++n) {
    TNet *net = smeta.Networks->Append();
    net->NAME = d.Name(QStringLiteral("Сеть"), n + 1, S.Variety);
    net->LENGTH = 1000.0 + 100 * n;
    for (int i = 0; i < 8; ++i)
      net->Append(d.Number(10, 120, S.Variety ? 2 : 1))->NAME =
          d.Name(QStringLiteral("Участок"), i + 1, S.Variety);
    net->ReCalcDigits();
  }
  smeta.Networks->ReDisplay();
  smeta.Networks->JSGenerate();
}

inline void AddCoefficients(TWorkBase &wb, TDraw &d, const TSettings &S, int N) {
  // weighted, weighted by a share of the indicator, unused, deleted
  for (int k = 0; k < 4; ++k) {
    TCoeff *c = wb.CoeffList->Append();
    c->Set_ST_Non_Calculated();
    c->ID = 100 * N + k + 1;
    c->NK = k + 1;
    c->NAME = d.Name(QStringLiteral("Коэффициент"), k + 1, S.Variety);
    c->SNAME = QStringLiteral("К%1").arg(k + 1);
    c->FACTOR = d.Name(QStringLiteral("Фактор"), k + 1, S.Variety);
    c->KOEFF = QStringLiteral("К");
    c->DOCNAME = QStringLiteral("Справочник базовых цен");
    const bool range = k % 2 == 1;
    c->TYP = range ? int(ctRange) : int(ctSingle);
    c->VALUE = k == 3 ? 0.9 : 1.05 + 0.05 * k + (S.Variety ? d.Number(0, 0.1, 2) : 0.0);
    c->MIN = range ? VDouble(1.0) : c->VALUE;
    c->MAX = range ? VDouble(1.5) : c->VALUE;
    c->USE = k != 2;
    if (k == 1)
      c->NPW = 120.0;
    else
      c->WEIGHT = 50.0 - 10 * k;
  }
  wb.CoeffList->MAXVALUE = 2.0;
  wb.CoeffList->CalculateEveryCoeff();
  wb.CoeffList->List[2]->Set_ST_UnUsed();
  wb.CoeffList->List[3]->Set_ST_Deleted();
}

inline void AddSections(TWorkBase &wb, TDraw &d, const TSettings &S) {
  const double bases[8] = {20, 15, 15, 10, 10, 10, 10, 10};
  for (int i = 0; i < 8; ++i) {
    TSection *sc = wb.Sections->Append();
    sc->SC_ID = i + 1;
    sc->SC_NAME = d.Name(QStringLiteral("Раздел"), i + 1, S.Variety);
    sc->SC_SNAME = QStringLiteral("Р%1").arg(i + 1);
    sc->SC_BASE = bases[i];
    sc->SC_WEIGHT = i % 2 == 0 ? 100.0 : 80.0;
    sc->SC_USE = i < 5;
  }
}

// Two additional works (one priced by its own labour, one a share of the base work) and one
// related work priced by its two performer lines.
inline void AddWorks(TPObject &obj, TDraw &d, const TSettings &S, int N) {
  TWork *own = obj.WAList->Append();
  own->WORK_ID = 10 * N + 1;
  own->WorkType = wrkWA;
  own->NAME = d.Name(QStringLiteral("Дополнительная работа"), N, S.Variety);
  own->CATNAME = QStringLiteral("Раздел сборника");
  own->DOCNAME = QStringLiteral("Справочник");
  own->METHOD = 0;
  own->VALUE = 15.0;
  own->PARTNOSSR = 2;
  own->R.NZT = d.Number(1, 20, 2);
  own->R.RAZ = QStringLiteral("8");
  own->R.KRAZ = 1.2;
  own->R.TAX = 25.0;
  own->Set_ST_Calculated();

  TWork *share = obj.WAList->Append();
  share->WORK_ID = 10 * N + 2;
  share->WorkType = wrkWA_Method2;
  share->NAME = d.Name(QStringLiteral("Доля основной работы"), N, S.Variety);
  share->METHOD = 2;
  share->VALUE = double(d.Int(5, 40));
  share->PARTNOSSR = 2;
  share->R.TAX = 0.0;
  share->Set_ST_Calculated();

  TWork *rel = obj.WRList->Append();
  rel->WORK_ID = 10 * N + 3;
  rel->WorkType = wrkWR;
  rel->WORKCLASS = wcRelated;
  rel->NAME = d.Name(QStringLiteral("Сопутствующая работа"), N, S.Variety);
  rel->METHOD = 0;
  rel->PARTNOSSR = 9;
  const double a = d.Number(1, 10, 2);
  const double b = d.Number(1, 10, 2);
  TJSON lines = TJSON::array();
  for (const auto &[nzt, who] :
       {std::pair{a, QStringLiteral("Инженер")}, {b, QStringLiteral("Техник \"II\"")}}) {
    TJSON line = TJSON::object();
    Json::SetPair(line, QStringLiteral("NZT"), VDouble(nzt).ToString());
    Json::SetPair(line, QStringLiteral("PERCENT"), QStringLiteral("50"));
    Json::SetPair(line, QStringLiteral("ETS_RAZR"), QStringLiteral("8"));
    Json::SetPair(line, QStringLiteral("ETS_DOLJN"), who);
    lines.push_back(line);
  }
  rel->JSON = TJSON::object();
  rel->JSON["LINES"] = lines;
  rel->R.NZT = RoundDigits(2, a + b);
  rel->R.RAZ = QStringLiteral("8");
  rel->R.KRAZ = 1.2;
  rel->R.TAX = 0.0;
  rel->Set_ST_Calculated();
}

// One design object of the given shape at position N (from 0), its parts filled, not yet
// calculated.
inline std::unique_ptr<TPObject> MakeObject(TPSmeta &smeta, TDraw &d, const TSettings &S, int N) {
  const TShape shape = TShape(N % kShapes);
  auto obj = std::make_unique<TPObject>(&smeta);
  obj->Init();
  obj->OBJECT_ID = 5000 + N;
  obj->OBJECT_TYPE = ObjectType(shape);
  obj->TYPECALC = shape == shCostBased ? 4 : 0;
  obj->UID = N + 1;
  obj->REC_VER = 1;
  obj->SB = 5;
  obj->CHAPT = 1 + N % 10;
  obj->PART = 1;
  obj->TAB = 1 + N / 10 % 10;
  obj->OBJ = 1 + N % 40;
  obj->NAME = d.Name(QStringLiteral("Объект"), N + 1, S.Variety);
  obj->CATNAME = QStringLiteral("Объект сборника %1").arg(N + 1);
  obj->MEASURE_TEXT = QStringLiteral("м²");
  obj->NATINDIC_TEXT = QStringLiteral("Площадь");
  obj->OBJECT_FROM = QStringLiteral("12");
  obj->MAX_K = 1.5;

  // The construction type first: a cost-based one clears the parts' results.
  obj->SetStage(TPStage(N / kShapes % 3));
  obj->SetConstructionType(shape == shCostBased ? TPConstructionType(1 + N / kShapes % 5)
                           : N % 3 == 0         ? vsBinding
                                                : vsConstruction);
  TWorkBase &wb = *obj->WBList;
  TBaseData &bd = *wb.BaseData;
  wb.PARTNOSSR = 1;
  bd.NP = d.Number(10, 900, 2);
  bd.R.NZT = d.Number(20, 400, 2);
  bd.R.RAZ = QStringLiteral("%1").arg(4 + N % 3);
  if (N % 2 == 0)
    bd.TAXPERCENT = 30.0;
  else
    bd.NPP = RoundDigits(2, bd.NP * 0.25);
  bd.IDENTMIN = QStringLiteral("Н%1").arg(N % 20 + 1);
  bd.IDENTMAX = QStringLiteral("Н%1").arg(N % 20 + 2);
  bd.NPMIN = 10.0;
  bd.NPMAX = 1000.0;
  bd.NZTMIN = 20.0;
  bd.NZTMAX = 400.0;
  bd.TYPECALC = obj->TYPECALC;
  bd.FORMULA = QStringLiteral("20 + (400 - 20) / (1000 - 10) * (NP - 10)");
  bd.CALCBASEDATA = shape != shUserObject || N % 2 == 0;

  switch (shape) {
  case shNetwork: {
    const TNet *net = smeta.Networks->List[size_t(N / kShapes) % smeta.Networks->List.size()].get();
    const TNetSection *section = net->List[size_t(N / kShapes) % net->List.size()].get();
    obj->NET_ID = net->ID;
    obj->NET_SECTION_ID = section->ID;
    bd.NP = section->LENGTH;
    break;
  }
  case shCostBased:
    obj->SMR_DATE_SSO = Ymd(2022, 12, 1);
    obj->SMR_SSO = d.Number(1000, 90000, 2);
    obj->SMR_STO = d.Number(1000, 5000, 2);
    obj->SMR_PERCENT = d.Number(1, 9, 3);
    obj->SMR_RAZ = bd.R.RAZ;
    obj->SMR_PERCENT_LIMIT = 9.0;
    obj->SMR_PRICE_LIMIT = 100000.0;
    obj->SMR_CATEGORY_TXT = QStringLiteral("Категория 2");
    obj->SMR_CATEGORY_ID = 2;
    obj->SMR_ECON_TXT = QStringLiteral("Жилые здания");
    obj->SMR_ECON_ID = 3;
    obj->SMR_NZT = bd.R.NZT;
    obj->SMR_FORMULA =
        QStringLiteral("%1 * %2 / 100").arg(obj->SMR_SSO.ToString(), obj->SMR_PERCENT.ToString());
    obj->SMR_MIN = 1000.0;
    obj->SMR_MAX = 100000.0;
    obj->SMR_NZTMIN = 20.0;
    obj->SMR_NZTMAX = 400.0;
    obj->SMR_TYPE = TSMRType(N % 3);
    obj->SMR_FORMULA_INDEX = QStringLiteral("1,05 * 1,02");
    obj->SMR_INDEX = 1.071;
    obj->SMR_PRICE = RoundDigits(2, obj->SMR_SSO * obj->SMR_INDEX);
    break;
  default:
    break;
  }

  AddCoefficients(wb, d, S, N);
  AddSections(wb, d, S);
  AddWorks(*obj, d, S, N);
  return obj;
}

// What a stored estimate carries beyond its calculation, put on the calculated estimate.
inline void AddVariety(TPSmeta &smeta, TDraw &d) {
  for (size_t i = 0; i < smeta.List.size(); ++i) {
    TPObject &obj = *smeta.List[i];
    if (d.Chance(10))
      obj.Set_ST_Deleted();
    else if (d.Chance(10))
      obj.Set_ST_Locked();
    if (d.Chance(20))
      obj.UID.Clear();
    if (d.Chance(20))
      obj.SMR_DATE_SSO.Clear();
    if (d.Chance(20))
      obj.REC_VER.Clear();
    TWork *own = obj.WAList->GetWork(0);
    if (own != nullptr && d.Chance(15))
      own->Set_ST_UnUsed();
    if (own != nullptr && d.Chance(15))
      own->MarkDelete();
    if (own != nullptr && d.Chance(15)) {
      own->VALUE.Clear();
      own->R.DATEB.Clear();
    }
    TWork *rel = obj.WRList->GetWork(0);
    if (rel != nullptr && d.Chance(10))
      rel->Set_ST_Locked();
    if (d.Chance(15))
      obj.WBList->Sections->List[7]->SC_WEIGHT.Clear();
    if (d.Chance(15))
      obj.WBList->BaseData->NPMAX.Clear();
  }
}

// The estimate of the settings into an empty estimate: options, networks, objects, every object
// priced over the period (its cost index from the kept rows) and the estimate's totals. Needs a
// TMemoryWorld (or a module holding the same rows) alive.
inline void Build(TPSmeta &smeta, const TSettings &S) {
  TDraw d(S.Seed);
  SetOptions(*smeta.Options, S);
  smeta.OP_KIND = 1;
  smeta.OP_SMETA_NAME = d.Name(QStringLiteral("Смета"), int(S.Seed), S.Variety);
  AddNetworks(smeta, d, S);
  if (smeta.MSMR != nullptr)
    FillCostBasedNorms(*smeta.MSMR);
  smeta.List.reserve(size_t(S.Objects));
  for (int n = 0; n < S.Objects; ++n)
    smeta.List.push_back(MakeObject(smeta, d, S, n));
  for (const auto &obj : smeta.List)
    obj->ApplyPeriod(smeta.Options->DATEB, smeta.Options->DATEE);
  if (S.Variety)
    AddVariety(smeta, d);
}

} // namespace EstimateSeed
