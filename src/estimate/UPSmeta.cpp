#include "UPSmeta.h"

#include "Datamodule.h"
#include "MemTable.h"
#include "TesvarUtil.h"
#include "UApp_Options.h"
#include "ULogStrings.h"

#include <QDateTime>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

// The totals of the estimate's result record; the obligation prices among them stay unset.
constexpr VDouble TForCalc::*kEstimateTotals[] = {
    &TForCalc::NZT,          &TForCalc::NORMPRICE,       &TForCalc::NZTTOTAL,
    &TForCalc::TOTALPRICE,   &TForCalc::TAXSUM,          &TForCalc::TAXPRICE,
    &TForCalc::NORMPRICESSR, &TForCalc::NORMPRICESSRIND, &TForCalc::TOTAX,
    &TForCalc::TAXFREE,      &TForCalc::NORMPRICESSROBL, &TForCalc::NORMPRICESSROBLIND};

// The summary fields a total rounds to kopecks before adding, and those it adds as they are.
struct TSummaryField {
  VDouble TObjectSummary::*Summary;
  VDouble TForCalc::*Source;
  bool Rounded;
};
constexpr TSummaryField kSummaryFields[] = {
    {&TObjectSummary::NZT, &TForCalc::NZT, true},
    {&TObjectSummary::NORMPRICE, &TForCalc::NORMPRICE, true},
    {&TObjectSummary::NZTTOTAL, &TForCalc::NZTTOTAL, true},
    {&TObjectSummary::TOTALPRICE, &TForCalc::TOTALPRICE, true},
    {&TObjectSummary::TOTAX, &TForCalc::TOTAX, false},
    {&TObjectSummary::TAXFREE, &TForCalc::TAXFREE, false},
    {&TObjectSummary::TAXSUM, &TForCalc::TAXSUM, true},
    {&TObjectSummary::TAXPRICE, &TForCalc::TAXPRICE, true},
    {&TObjectSummary::SSR, &TForCalc::NORMPRICESSR, false},
    {&TObjectSummary::SSRIND, &TForCalc::NORMPRICESSRIND, false},
    {&TObjectSummary::SSR_TOTAX, &TForCalc::NORMPRICESSROBL, false},
    {&TObjectSummary::SSRIND_TOTAX, &TForCalc::NORMPRICESSROBLIND, false}};

void addSummary(TObjectSummary &ASummary, const TForCalc &R) {
  for (const TSummaryField &f : kSummaryFields) {
    const double value = R.*f.Source;
    (ASummary.*f.Summary).Add(f.Rounded ? RoundDigits(2, value) : value);
  }
}

// The sums of the estimate's totals over its objects, while the object is calculated and not
// deleted.
void addTotals(TForCalc &Totals, const TPObject &O) {
  if (!O.is_Calculated() || O.is_ST_Deleted())
    return;
  const TForCalc &r = O.R;
  // A sum is set from its first addend on, even when every addend is unset...
  for (auto f : {&TForCalc::NZT, &TForCalc::NORMPRICE, &TForCalc::NZTTOTAL, &TForCalc::TOTALPRICE,
                 &TForCalc::TAXSUM, &TForCalc::TAXPRICE, &TForCalc::NORMPRICESSR,
                 &TForCalc::NORMPRICESSRIND})
    Totals.*f = Totals.*f + r.*f;
  // ...the taxable and tax-free amounts only while they are not 0.
  Totals.TOTAX.Add(r.TOTAX);
  Totals.TAXFREE.Add(r.TAXFREE);
}

// The estimate's totals replaced at once, after every object was added: an object whose
// calculation throws leaves them as they were.
void takeTotals(TForCalc &R, const TForCalc &Totals) {
  for (auto f : kEstimateTotals)
    R.*f = Totals.*f;
}

// ---- asking for an object's lines ahead ----
//
// An object and each of its parts are blocks of their own spread over the heap, and a walk over
// every object touches each of them once. Past a few hundred objects none of them is in a cache
// when the walk reaches it, and the walk waits on memory for every record in turn, one pointer
// after another: the four summaries over 10,000 objects took seven to eight times as long an
// object as over 100.
// The walks ask for the lines of the objects a few steps ahead, so that memory fetches them
// while the current object is added or calculated. A request is only a hint: it reads nothing
// and changes nothing, whatever the address holds.

// The size of the lines the processors fetch.
constexpr size_t kLine = 64;
// How many objects ahead a sum asks for the record it adds (twice as many for the head of the
// object that points to it): enough for a fetch from memory to end before the sum comes there.
constexpr size_t kSumAhead = 8;

// GCC counts a request as no effect at all: the walks that make nothing but requests would be
// judged pure and dropped where they are called. The empty statement, which it must keep,
// keeps them.
void askFor(const void *Begin, size_t Size) {
  const char *p = static_cast<const char *>(Begin);
  for (size_t at = 0; at < Size; at += kLine)
    __builtin_prefetch(p + at);
  if (Size > 0)
    __builtin_prefetch(p + Size - 1);
  asm volatile("");
}

template <typename T> void askFor(const T *Item) {
  if (Item != nullptr)
    askFor(Item, sizeof(T));
}

// The part of an object every walk reads first: its status, its result record and the
// pointers to its parts, which come first in its layout.
void askForHead(const TPObject &O) {
  const char *begin = reinterpret_cast<const char *>(&O);
  const char *end = reinterpret_cast<const char *>(&O.WRList + 1);
  askFor(begin, end > begin ? size_t(end - begin) : sizeof(TBaseClass));
}

using TObjects = std::vector<std::unique_ptr<TPObject>>;

// For a sum of the objects' own records at object I: the head of the object kSumAhead on.
void askAhead(const TObjects &List, size_t I) {
  if (I + kSumAhead < List.size())
    askForHead(*List[I + kSumAhead]);
}

// For a sum of a part's records at object I: the head of the object 2 * kSumAhead on, and the
// record (or the part holding it) Pick gives of the object kSumAhead on, whose head was asked for
// as many steps before.
template <typename Pick> void askAhead(const TObjects &List, size_t I, Pick pick) {
  if (I + 2 * kSumAhead < List.size())
    askForHead(*List[I + 2 * kSumAhead]);
  if (I + kSumAhead < List.size())
    askFor(&pick(*List[I + kSumAhead]));
}

// For the calculation of object I, one step of the walk down the parts of each of the next
// objects: the head of the fifth one on, the parts the head points to of the fourth, and so on
// to the sections, coefficients and works of the next one. Each step reads only pointers that
// the step before asked for, one object earlier, so none of them waits on memory; an object
// takes long enough to calculate for every request to end in time.
constexpr size_t kLevelsAhead = 5;

void askForLevel(const TPObject &O, size_t Level) {
  const TWorkBase *wb = O.WBList.get();
  switch (Level) {
  case 0:
    askForHead(O);
    break;
  case 1:
    askFor(wb);
    askFor(O.WAList.get());
    askFor(O.WRList.get());
    break;
  case 2:
    if (wb != nullptr) {
      askFor(wb->BaseData.get());
      askFor(wb->STAGE.get());
      askFor(wb->ConType.get());
      askFor(wb->Sections.get());
      askFor(wb->CoeffList.get());
    }
    for (const TWorkList *list : {O.WAList.get(), O.WRList.get()})
      if (list != nullptr)
        askFor(list->List.data(), list->List.size() * sizeof(list->List[0]));
    break;
  case 3:
    if (wb != nullptr) {
      if (wb->Sections)
        askFor(wb->Sections->List.data(),
               wb->Sections->List.size() * sizeof(wb->Sections->List[0]));
      if (wb->CoeffList)
        askFor(wb->CoeffList->List.data(),
               wb->CoeffList->List.size() * sizeof(wb->CoeffList->List[0]));
    }
    for (const TWorkList *list : {O.WAList.get(), O.WRList.get()})
      if (list != nullptr)
        for (const auto &w : list->List)
          askFor(w.get());
    break;
  default:
    if (wb != nullptr) {
      if (wb->Sections)
        for (const auto &s : wb->Sections->List)
          askFor(s.get());
      if (wb->CoeffList)
        for (const auto &c : wb->CoeffList->List)
          askFor(c.get());
    }
    break;
  }
}

void askLevelsAhead(const TObjects &List, size_t I) {
  for (size_t level = 0; level < kLevelsAhead; ++level) {
    const size_t next = I + kLevelsAhead - level;
    if (next < List.size())
      askForLevel(*List[next], level);
  }
}

// A date value: the day of a date or moment, a day serial, or a date text of the program's
// short form or of the stored form. Null for anything else.
QVariant dateValue(const QVariant &Value) {
  if (!Value.isValid() || Value.isNull())
    return {};
  TDateTime serial = 0;
  switch (Value.typeId()) {
  case QMetaType::QDate:
  case QMetaType::QDateTime: {
    const QDate day = Value.toDate();
    if (!day.isValid())
      return {};
    return QDateTime(day, QTime(0, 0));
  }
  case QMetaType::QString: {
    const QString text = Value.toString().trimmed();
    TDate day = 0;
    if (!TextFormat::parseDateText(text, &day) && !TextFormat::parseIsoDateText(text, &day))
      return {};
    serial = day;
    break;
  }
  default: {
    bool ok = false;
    serial = Value.toDouble(&ok);
    if (!ok)
      return {};
    break;
  }
  }
  const QDateTime moment = TextFormat::toQDateTime(std::floor(serial));
  return moment.isValid() ? QVariant(moment) : QVariant();
}

} // namespace

TPSmeta::TPSmeta()
    : Options(std::make_shared<POptions>()), Networks(std::make_shared<TNetList>(this)) {
  NORMS = &m_ownTables.NORMS;
  MIND = &m_ownTables.MIND;
  MSMR = &m_ownTables.MSMR;
  Table = &m_ownTables.OL;
}
TPSmeta::~TPSmeta() = default;

const QStringList &TPSmeta::KindNames() {
  static const QStringList names = {QStringLiteral("Проектные работы"),
                                    QStringLiteral("Обследовательские работы"),
                                    QStringLiteral("Научно-исследовательские работы")};
  return names;
}

void TPSmeta::SetOP_CALC_DATE(const QVariant &Value) {
  FOP_CALC_DATE = dateValue(Value);
}

// ---- set-up ----

namespace {
// The tree table starts empty; a table that cannot be reopened is left as it is (and logged).
void reopen(TMemTable &Table) {
  try {
    Table.Close();
    Table.Open();
  } catch (const std::exception &e) {
    AppLogLine(QStringLiteral("TPSMETA > Таблица дерева не открыта заново: ") +
               QString::fromUtf8(e.what()));
  }
}
} // namespace

void TPSmeta::Init(TMemTable *ATable, const TCalculation_List_Rec &AR) {
  Options = std::make_shared<POptions>();
  Networks = std::make_shared<TNetList>(this);
  CLR = AR;
  Table = ATable != nullptr ? ATable : &m_ownTables.OL;
  OP_KIND = AR.TYP;
  reopen(*Table);
}

void TPSmeta::Init(TMemTable *ATable, const ICalcSmetaEntry &ACalcSmeta) {
  Options = std::make_shared<POptions>();
  Networks = std::make_shared<TNetList>(this);
  Options->DATECALC = ACalcSmeta.DATE_CALCULATION();
  Options->DATEB = ACalcSmeta.DEVELOP_BEGIN();
  Options->DATEE = ACalcSmeta.DEVELOP_END();
  Table = ATable != nullptr ? ATable : &m_ownTables.OL;
  LogWindowLine(QStringLiteral("---> TID : ") + QString::number(ACalcSmeta.TYP()));
  LogWindowLine(QString());
  OP_KIND = ACalcSmeta.TYP();
  reopen(*Table);
}

int TPSmeta::NewObjectUID() const {
  QSet<int> used;
  for (const auto &o : List)
    if (o->UID.NotNull())
      used.insert(o->UID.VALUE);
  int id = NewNumericID();
  while (used.contains(id))
    ++id;
  return id;
}

void TPSmeta::BorrowOptionsAndNetworks(const TPSmeta &ALender) {
  Options = ALender.Options;
  Networks = ALender.Networks;
}

// ---- objects ----

void TPSmeta::Add(std::unique_ptr<TPObject> AObject) {
  if (AObject == nullptr)
    return;
  AObject->Parent = this;
  List.push_back(std::move(AObject));
}

TPObject *TPSmeta::GetObject(int AIndex) const {
  if (AIndex < 0 || AIndex >= ObjectsCount())
    return nullptr;
  return List[size_t(AIndex)].get();
}

TPObject *TPSmeta::GetObjectByUID(const QString &UID) const {
  for (const auto &o : List)
    if (o->UID.ToString() == UID)
      return o.get();
  return nullptr;
}

void TPSmeta::Clear() {
  bool cleared = false;
  try {
    cleared = Networks->Clear();
  } catch (const std::exception &) {
    cleared = false;
  }
  // The log window shows the step's status on the line of the step.
  LogWindowLine(QStringLiteral("---> Очистка сетей :: ") +
                (cleared ? QStringLiteral("ОК") : QStringLiteral("ОШИБКА")));
  AppLogLine(QStringLiteral("TPSMETA > Очистка списка объектов"));
  while (!List.empty()) {
    const QString name = List.back()->NAME.VALUE;
    // Releasing an object cannot fail: its parts are freed by their owners.
    List.pop_back();
    AppLogLine(QStringLiteral("TPSMETA > DELETE OBJECT <%1> OK").arg(name));
  }
}

int TPSmeta::GetCountObjectsWithBaseData() const {
  return int(
      std::count_if(List.begin(), List.end(), [](const auto &o) { return o->isCalcBaseData(); }));
}

bool TPSmeta::HasVisibleAdd() const {
  return std::any_of(List.begin(), List.end(),
                     [](const auto &o) { return o->WAList->HasVisible(); });
}

bool TPSmeta::HasVisibleRel() const {
  return std::any_of(List.begin(), List.end(),
                     [](const auto &o) { return o->WRList->HasVisible(); });
}

TDate TPSmeta::GetMinimalDateBegin() const {
  TDate earliest = PeriodBeginSearchStart();
  for (const auto &o : List)
    earliest = std::min<TDate>(earliest, o->R.DATEB);
  return earliest;
}

TDate TPSmeta::GetMaximumDateEnd() const {
  TDate latest = PeriodEndSearchStart();
  for (const auto &o : List)
    latest = std::max<TDate>(latest, o->R.DATEE);
  return latest;
}

int TPSmeta::GetSmetaStatus() const {
  int status = -1;
  for (const auto &o : List) {
    if (o->is_ST_Deleted())
      return 7;
    if (o->is_ST_Used() && (status < 0 || o->Get_ST_Status() < status))
      status = o->Get_ST_Status();
  }
  if (status < 0)
    return ST_NOT_CALCULATED;
  return status == ST_LOCKED ? ST_CALCULATED : status;
}

bool TPSmeta::isNetSectionUsed(const TNetSection &ANetSection) const {
  return GetObjectByNetSection(ANetSection) != nullptr;
}

TPObject *TPSmeta::GetObjectByNetSection(const TNetSection &ANetSection) const {
  if (ANetSection.ID.IsNull())
    return nullptr;
  for (const auto &o : List)
    if (o->NET_SECTION_ID.NotNull() && o->NET_SECTION_ID.VALUE == ANetSection.ID.VALUE)
      return o.get();
  return nullptr;
}

QString TPSmeta::GetObjectNameByNetSection(const TNetSection &ANetSection) const {
  const TPObject *o = GetObjectByNetSection(ANetSection);
  return o != nullptr ? o->NAME.VALUE : QString();
}

void TPSmeta::CheckNetworks() {
  for (const auto &o : List)
    o->CheckNetwork();
  // The step's line with its status: the objects' checks write nothing in between.
  LogWindowLine(QStringLiteral("---> CHECK NETWORKS :: OK"));
}

// ---- changes applied to every object ----

void TPSmeta::ApplyPeriod(const VDate &ADateBegin, const VDate &ADateEnd) {
  // The period's index depends on the options and the dates alone: worked out once, its
  // formula is one text every part shares instead of a new one for each object.
  std::optional<TCostIndexCache::TScope> scope;
  TForCalc period;
  bool indexed = false;
  if (Options != nullptr && DTA != nullptr) {
    scope.emplace(DTA->CostIndexes());
    indexed = TPObject::PeriodIndex(*Options, ADateBegin, ADateEnd, period);
  }
  // The totals are taken while each object is still in the cache from its own calculation:
  // a second walk over every object would read them all from memory again.
  TForCalc totals;
  for (size_t i = 0; i < List.size(); ++i) {
    askLevelsAhead(List, i);
    TPObject &o = *List[i];
    // An object of another estimate takes the index under that estimate's options.
    if (scope && o.Parent == this)
      o.ApplyPeriod(period, indexed);
    else
      o.ApplyPeriod(ADateBegin, ADateEnd);
    addTotals(totals, o);
  }
  takeTotals(R, totals);
}

void TPSmeta::ApplyNDS(const VDouble &ANDS) {
  for (const auto &o : List)
    o->ApplyNDS(ANDS);
  Calculate();
}

void TPSmeta::ApplyCost(const VDouble &Value) {
  for (const auto &o : List)
    o->ApplyCost(Value);
  Calculate();
}

void TPSmeta::ApplyDogNZT(const VDouble &Value) {
  for (const auto &o : List)
    o->ApplyDogNZT(Value);
  Calculate();
}

void TPSmeta::ApplyDogIndex(const VDouble &Value) {
  for (const auto &o : List)
    o->ApplyDogIndex(Value);
  Calculate();
}

// ---- calculation ----

void TPSmeta::Calculate() {
  TForCalc totals;
  for (size_t i = 0; i < List.size(); ++i) {
    askAhead(List, i);
    addTotals(totals, *List[i]);
  }
  takeTotals(R, totals);
}

void TPSmeta::Recalc() {
  const TDate date = Options->DATECALC;
  // Every object is checked with the same statements: prepared once for the whole estimate. The
  // rows themselves are read for each object, so its figures come from the tables as they are.
  std::optional<TKeptStatements::TScope> kept;
  if (DTA != nullptr)
    kept.emplace(DTA->KeptStatements());
  for (const auto &o : List) {
    if (App_Options != nullptr)
      App_Options->WaitWin_SetMessage(QStringLiteral("Перерасчет объекта <%1>").arg(o->NAME.VALUE));
    o->Recalc(date);
  }
}

void TPSmeta::RecalcSSR() {
  for (const auto &o : List)
    o->RecalcSSR();
}

void TPSmeta::SetDateCalc(TDate ADate) {
  Options->DATECALC = ADate;
  // An estimate with the cost-based categories picks sectors from the list valid at its date.
  if (DTA != nullptr && MSDI != nullptr)
    DTA->LoadSMRTechnIndex(ADate);
  if (DTA == nullptr || MSMR == nullptr || DTA->LoadNormsSMR(*MSMR, ADate) != rOk)
    return;
  // The base date of the norms is that of the last row loaded.
  VDate base;
  try {
    if (!MSMR->IsEmpty()) {
      MSMR->Last();
      const TField field = MSMR->FieldByName(QStringLiteral("DATE_SMR"));
      if (!field.IsNull())
        base = field.AsDateTime();
    }
  } catch (const std::exception &) {
    base.Clear();
  }
  Options->SMR_DATE_BASE = base;
}

namespace {
// The summary of the records Pick gives of the objects Counts admits, each asked for ahead of
// its turn; Ahead asks for whatever else Counts reads, at the object it is given.
template <typename Pick, typename Counts, typename Ahead>
void summarise(const TObjects &List, TObjectSummary &ASummary, Pick pick, Counts counts,
               Ahead ahead) {
  ClearObjectSummary(ASummary);
  for (size_t i = 0; i < List.size(); ++i) {
    askAhead(List, i, pick);
    ahead(List, i);
    const TPObject &o = *List[i];
    if (counts(o))
      addSummary(ASummary, pick(o));
  }
}

bool countsCalculated(const TPObject &o) {
  return !o.is_ST_Deleted() && o.is_Calculated();
}

void nothingMoreAhead(const TObjects &, size_t) {}
} // namespace

void TPSmeta::GetSummary(TObjectSummary &ASummary) {
  summarise(
      List, ASummary, [](const TPObject &o) -> const TForCalc & { return o.R; }, countsCalculated,
      nothingMoreAhead);
  AssignSummary(FTOTAL, ASummary);
}

void TPSmeta::GetSummaryA(TObjectSummary &ASummary) {
  summarise(
      List, ASummary, [](const TPObject &o) -> const TForCalc & { return o.WAList->R; },
      countsCalculated, nothingMoreAhead);
  AssignSummary(ATOTAL, ASummary);
}

void TPSmeta::GetSummaryO(TObjectSummary &ASummary) {
  summarise(
      List, ASummary, [](const TPObject &o) -> const TForCalc & { return o.WBList->R; },
      [](const TPObject &o) { return !o.is_ST_Deleted() && o.isCalcBaseData(); },
      // Whether the base data counts is read from the base data, two pointers further.
      [](const TObjects &L, size_t i) {
        if (i + kSumAhead < L.size())
          askFor(L[i + kSumAhead]->WBList.get());
        if (i + kSumAhead / 2 < L.size())
          askFor(&L[i + kSumAhead / 2]->WBList->BaseData->CALCBASEDATA, 1);
      });
  AssignSummary(OTOTAL, ASummary);
}

void TPSmeta::GetSummaryS(TObjectSummary &ASummary) {
  summarise(
      List, ASummary, [](const TPObject &o) -> const TForCalc & { return o.WRList->R; },
      countsCalculated, nothingMoreAhead);
  AssignSummary(STOTAL, ASummary);
}

void TPSmeta::AssignSummary(TObjectSummary &ASummary, const TObjectSummary &FromSummary) {
  ASummary = FromSummary;
}

// ---- the editor's tree ----

namespace {

// The row an object was writing when it failed is dropped with it; the rows before it stay.
void objectRowsFailed(TMemTable &Table) {
  try {
    if (Table.State() != TDataSetState::Browse)
      Table.Cancel();
  } catch (const std::exception &e) {
    AppLogLine(QStringLiteral("TPSMETA > Строка дерева не отменена: ") +
               QString::fromUtf8(e.what()));
  }
  LogWindowLine(QLatin1Char('[') + LogTimeStamp() + QStringLiteral("] ---> ERROR IN REDRAW"));
}

// The rows of the object at AIndex of the estimate's AObjects in the tree table: from its own
// row (PARENT_ID 0) up to the next object's, [First, End); an object not drawn yet, the last of
// the list, gets the empty place at the end. False when the table does not hold the objects the
// list has in the list's order, so that only a whole redraw can make it right.
bool objectRows(const TMemTable &Table, quintptr AHandle, int AIndex, int AObjects, int &First,
                int &End) {
  const int idColumn = Table.FindFieldIndex(QStringLiteral("ID"));
  const int parentColumn = Table.FindFieldIndex(QStringLiteral("PARENT_ID"));
  const int numColumn = Table.FindFieldIndex(QStringLiteral("NUM"));
  if (idColumn < 0 || parentColumn < 0 || numColumn < 0)
    return false;
  const qint64 handle = qint64(AHandle);
  const int rows = Table.RecordCount();
  int drawn = 0;
  int lastNum = -1;
  First = End = -1;
  for (int row = 0; row < rows; ++row) {
    if (Table.CellValue(row, parentColumn).toLongLong() != 0)
      continue;
    ++drawn;
    lastNum = Table.CellValue(row, numColumn).toInt();
    if (First >= 0 && End < 0)
      End = row;
    if (Table.CellValue(row, idColumn).toLongLong() == handle) {
      if (First >= 0 || lastNum != AIndex)
        return false;
      First = row;
    }
  }
  if (First >= 0) {
    if (End < 0)
      End = rows;
    return drawn == AObjects;
  }
  // Not drawn yet: only the object added last, after every other one.
  if (AIndex != AObjects - 1 || drawn != AObjects - 1 || lastNum != AIndex - 1)
    return false;
  First = End = rows;
  return true;
}

} // namespace

void TPSmeta::Redraw() {
  if (Table == nullptr)
    return;
  // One reset of the table's views for the whole fill, whatever happens on the way.
  TControlsDisabled off(*Table);
  reopen(*Table);
  for (int i = 0; i < ObjectsCount(); ++i) {
    try {
      List[size_t(i)]->Redraw(i, *Table);
    } catch (...) {
      objectRowsFailed(*Table);
    }
  }
}

void TPSmeta::Redraw(quintptr ID) {
  if (Table == nullptr)
    return;
  // The cursor reaches its row before the views hear of the refill: they are told of one current
  // row, not of the last row filled first (a view showing the whole tree expanded measures every
  // row above a row it is sent to).
  TControlsDisabled off(*Table);
  Redraw();
  locateRow(ID);
}

void TPSmeta::RedrawObject(TPObject &AObject, quintptr ID) {
  if (Table == nullptr)
    return;
  const auto it = std::find_if(List.begin(), List.end(),
                               [&AObject](const auto &o) { return o.get() == &AObject; });
  const int index = it == List.end() ? -1 : int(it - List.begin());
  int first = -1, end = -1;
  if (index < 0 || !Table->Active() ||
      !objectRows(*Table, AObject.GetIDByIndex(QString::number(oiObject)), index, ObjectsCount(),
                  first, end)) {
    Redraw(ID);
    return;
  }
  // Only this object's rows are written again: the views compare those alone with what they
  // showed (a thousand objects make twenty thousand rows).
  TControlsDisabled off(*Table);
  try {
    for (int row = end - 1; row >= first; --row) {
      Table->SetRow(row);
      Table->Delete();
    }
    AObject.Redraw(index, *Table, first);
  } catch (...) {
    objectRowsFailed(*Table);
  }
  locateRow(ID);
}

void TPSmeta::locateRow(quintptr ID) {
  try {
    Table->Locate(QStringLiteral("ID"), QString::number(ID));
  } catch (const std::exception &e) {
    // The tree is drawn; only the cursor stays where the fill left it.
    AppLogLine(QStringLiteral("TPSMETA > Строка <%1> дерева не найдена: %2")
                   .arg(QString::number(ID), QString::fromUtf8(e.what())));
  }
}

void TPSmeta::SetTopVisibleNode() {
  TopVisibleNode = QVariant();
  if (fOBL == nullptr)
    return;
  try {
    TopVisibleNode = fOBL->TopVisibleRowID();
  } catch (const std::exception &) {
    TopVisibleNode = QVariant();
  }
}

int TPSmeta::GetTopVisibleNode() const {
  // Nothing kept finds nothing: the rows without a handle (the volume rows) would match it.
  if (fOBL == nullptr || TopVisibleNode.isNull())
    return -1;
  try {
    const QString kept = TopVisibleNode.toString();
    const QList<IEstimateEditor::TRowState> rows = fOBL->RowsInDisplayOrder();
    for (int i = 0; i < rows.size(); ++i)
      if (rows[i].ID.toString() == kept)
        return i;
  } catch (const std::exception &e) {
    AppLogLine(QStringLiteral("TPSMETA > Строки редактора не прочитаны: ") +
               QString::fromUtf8(e.what()));
  }
  return -1;
}

bool TPSmeta::CheckNodeByPointer(quintptr Addr) const {
  if (fOBL == nullptr)
    return false;
  try {
    const QList<IEstimateEditor::TRowState> rows = fOBL->RowsInDisplayOrder();
    // The walk starts after the top row.
    for (int i = 1; i < rows.size(); ++i) {
      bool ok = false;
      const qulonglong id = rows[i].ID.toULongLong(&ok);
      if (ok && id == Addr && rows[i].Expanded)
        return true;
    }
  } catch (const std::exception &e) {
    AppLogLine(QStringLiteral("TPSMETA > Строки редактора не прочитаны: ") +
               QString::fromUtf8(e.what()));
  }
  return false;
}

// ---- callbacks into the editor ----

void TPSmeta::fOBL_SetModified() {
  if (fOBL != nullptr)
    fOBL->SetModified(true);
}
void TPSmeta::fOBL_DoSummary() {
  if (fOBL != nullptr)
    fOBL->DoSummary();
}
void TPSmeta::fOBL_ExpandsSave() {
  if (fOBL != nullptr)
    fOBL->SaveNodeExp();
}
void TPSmeta::fOBL_ExpandsRestore() {
  if (fOBL != nullptr)
    fOBL->RestoreNodeExp();
}
