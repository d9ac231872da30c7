// Construction, ownership and the ways up from an item to its design object and estimate.
// The calculations of each kind of item live in the unit's other files.

#include "UWorkAdditional.h"

#include "Datamodule.h"
#include "ULogStrings.h"

#include "UOptions.h"
#include "UPObject.h"
#include "UPSmeta.h"

#include <QSqlQuery>

#include <atomic>
#include <utility>

void LogWindowLine(const QString &Text) {
  if (IDTAReporter *reporter = DTAReporter())
    reporter->DebugLine(Text);
}

void AppLogLine(const QString &Text) {
  if (PLogStrings *log = AppLog())
    log->Add(Text);
}

// RowId and Text are written only on Found; on Missing or Failed they keep what the caller put
// there. Only the first row is read, so the order given by SQL decides between several matches.
TRowRead ReadCollectionRow(const QString &SQL, int Key, TDate ADate, int &RowId, QString &Text) {
  if (DTA == nullptr)
    return TRowRead::Failed;
  // Declared at function level so that q stays valid until the values are read, if this is the
  // query handed back.
  QSqlQuery fresh(DTA->Connection());
  QSqlQuery *q = DTA->OpenSQLKept(SQL, fresh, {Key, DateToYMD(ADate)});
  // A statement that could not run must stay distinct from one that found no row, or a database
  // failure would look like an entry gone from the collection.
  if (q == nullptr)
    return TRowRead::Failed;
  if (!q->next())
    return TRowRead::Missing;
  RowId = q->value(0).toInt();
  Text = q->value(1).toString();
  return TRowRead::Found;
}

// Ids 4 and 7 give "?, ?" and append 4 and 7 behind whatever Values already holds, so the IN list
// must stand in the SQL after the placeholders of those earlier values. No ids give an empty text
// and add nothing.
QString IdPlaceholders(const QList<int> &Ids, QVariantList &Values) {
  QStringList marks;
  for (int id : Ids) {
    marks << QStringLiteral("?");
    Values << id;
  }
  return marks.join(QStringLiteral(", "));
}

int NewItemHandle() {
  static std::atomic<int> last{0};
  // The increment and the read are one atomic step, so two threads cannot draw the same number.
  // The first handle is 1, which keeps 0 free as the fields' initial value.
  return ++last;
}

namespace {
TDate dateOf(int year, int month, int day) {
  TDate serial = 0;
  TextFormat::tryEncodeDate(year, month, day, &serial);
  return serial;
}
} // namespace

// Starts so late that an ordinary period date compares earlier and replaces it in a search for the
// minimum. The date is encoded once, on the first call.
TDate PeriodBeginSearchStart() {
  static const TDate date = dateOf(2100, 1, 1);
  return date;
}

TDate PeriodEndSearchStart() {
  static const TDate date = dateOf(1900, 1, 1);
  return date;
}

// Moves the content out instead of copying it. The emptied line keeps its place in the array, so
// the positions of the other lines do not shift.
TJSON TakeLine(TJSON &Line) {
  return std::exchange(Line, TJSON::object());
}

void PlaceLines(TJSON &JSON, std::size_t Count) {
  // Lines that are already empty objects are left alone; a filled object or a value of another
  // type is replaced.
  if (TJSON::array_t *lines = Json::ArrayPair(JSON, "LINES", Count))
    for (TJSON &line : *lines)
      if (!line.is_object() || !line.empty())
        line = TJSON::object();
}

namespace {
// The "LINES" array of a list's whole: own's lines with Item(k) in the k-th stand-in's place.
void composeLineArray(TJSON &Into, const TJSON &Own, std::size_t Count,
                      const std::function<const TJSON &(std::size_t)> &Item) {
  // A "LINES" value that is no array is carried over as it stands, and no item is placed.
  if (!Own.is_array()) {
    Json::Assign(Into, Own);
    return;
  }
  if (!Into.is_array())
    Into = TJSON::array();
  auto &to = Into.get_ref<TJSON::array_t &>();
  std::size_t n = 0, k = 0;
  // Reuses the slots Into already has and appends only past its end; n counts the lines written so
  // far.
  const auto put = [&](const TJSON &value) {
    if (n < to.size())
      Json::Assign(to[n], value);
    else
      to.push_back(value);
    ++n;
  };
  // With two items, [{}, "x", {}, {}] becomes item 0, "x", item 1: the text keeps its place and
  // the third object is dropped because k has reached Count.
  for (const TJSON &line : Own) {
    if (!line.is_object())
      put(line);
    else if (k < Count)
      put(Item(k++));
  }
  while (k < Count)
    put(Item(k++));
  // Cuts what a longer earlier content left behind: five old lines with three written lose the
  // last two.
  to.erase(to.begin() + std::ptrdiff_t(n), to.end());
}
} // namespace

void ComposeLines(TJSON &Into, const TJSON &JSON, std::size_t Count,
                  const std::function<const TJSON &(std::size_t)> &Item) {
  // JSON.at throws on a missing key, so the callback may run only when JSON has a "LINES" pair.
  Json::AssignParts(Into, JSON, {{"LINES", [&](TJSON &v) {
                                    composeLineArray(v, JSON.at("LINES"), Count, Item);
                                  }}});
}

// The flags outrank the status: a deleted item with status 90 gives 12, not 10.
int TBaseClass::ST_ImageIndex() const {
  if (FDeleted)
    return 12;
  if (!FUsed)
    return 11;
  // The same boundary as is_Calculated, which begins at 50.
  if (FStatus < 50)
    return 14;
  if (FStatus == 50)
    return 0;
  if (FStatus == ST_LOCKED)
    return 15;
  if (FStatus == ST_CALCULATED)
    return 10;
  // Takes the remaining statuses above 50, among them ST_WARNING (80).
  return 13;
}

// ---- coefficients ----

TCoeff::TCoeff() : JSON(TJSON::object()), Handle(NewItemHandle()) {}
TCoeff::~TCoeff() = default;

TPObject *TCoeff::GetObject() const {
  return Parent != nullptr ? Parent->GetObject() : nullptr;
}

TCoeffList::TCoeffList(TWorkBase *AWorkBase) : Parent(AWorkBase), JSON(TJSON::object()) {
  // A neutral factor: until coefficients are calculated, multiplying by it changes nothing.
  VALUE = 1.0;
  R.NORMPRICESSRIND.Clear();
  R.SSRINDFORMULA.Clear();
  R.PRICESSRUSED.Clear();
  R.PARTNOSSR.Clear();
  Set_ST_Calculated();
}
TCoeffList::~TCoeffList() = default;

TPObject *TCoeffList::GetObject() const {
  return Parent != nullptr ? Parent->GetObject() : nullptr;
}
POptions *TCoeffList::GetOptions() const {
  return Parent != nullptr ? Parent->Options() : nullptr;
}

// ---- stage and construction type ----

TConType::TConType(TWorkBase *Owner)
    : Parent(Owner), JSON(TJSON::object()), DESCRIPTION(TJSON::object()) {
  Set_ST_Calculated();
}
TConType::~TConType() = default;

TPObject *TConType::GetObject() const {
  return Parent != nullptr ? Parent->GetObject() : nullptr;
}
POptions *TConType::Options() const {
  return Parent != nullptr ? Parent->Options() : nullptr;
}

TStage::TStage(TWorkBase *Owner) : Parent(Owner), JSON(TJSON::object()) {
  VALUE = 1.0;
  Set_ST_Calculated();
}
TStage::~TStage() = default;

TPObject *TStage::GetObject() const {
  return Parent != nullptr ? Parent->GetObject() : nullptr;
}
POptions *TStage::Options() const {
  return Parent != nullptr ? Parent->Options() : nullptr;
}

// ---- sections ----

TSection::TSection() : JSON(TJSON::object()), Handle(NewItemHandle()) {}
TSection::~TSection() = default;

TPObject *TSection::GetObject() const {
  return Parent != nullptr ? Parent->GetObject() : nullptr;
}
POptions *TSection::Options() const {
  return Parent != nullptr ? Parent->Options() : nullptr;
}

// Sets no status, so the list starts unused with status 0 and is_Ready is false until a status is
// set.
TSectionsList::TSectionsList(TWorkBase *Owner) : Parent(Owner), JSON(TJSON::object()) {
  VALUE = 1.0;
}
TSectionsList::~TSectionsList() = default;

TPObject *TSectionsList::GetObject() const {
  return Parent != nullptr ? Parent->GetObject() : nullptr;
}
POptions *TSectionsList::Options() const {
  return Parent != nullptr ? Parent->Options() : nullptr;
}

// ---- base data and base work ----

TBaseData::TBaseData(TWorkBase *Owner) : Parent(Owner), JSON(TJSON::object()) {
  Set_ST_Calculated();
  // The contract factors start at 1 and PERCENT at 100, while NP and NPP start unassigned, which
  // is not the same as 0.
  R.DOGNZT = 1.0;
  R.DOGINDEX = 1.0;
  R.PRICESSRUSED.Clear();
  R.PARTNOSSR.Clear();
  NP.Clear();
  NPP.Clear();
  PERCENT = 100.0;
  TAXPERCENT = 0.0;
  KOB_VALUE = 1.0;
  KOB_TEXT = QString();
  KOB_ACTIVE = false;
}
TBaseData::~TBaseData() = default;

TPObject *TBaseData::GetObject() const {
  return Parent != nullptr ? Parent->GetObject() : nullptr;
}
TPSmeta *TBaseData::GetSmeta() const {
  TPObject *object = GetObject();
  return object != nullptr ? object->Smeta() : nullptr;
}
POptions *TBaseData::Options() const {
  return Parent != nullptr ? Parent->Options() : nullptr;
}

// Parent is set before the body runs, so a part that receives this can already reach the object
// and its options.
TWorkBase::TWorkBase(TPObject *AParent) : JSON(TJSON::object()), Parent(AParent) {
  // The parts are made in this order because each may look at the ones made before it.
  CoeffList = std::make_unique<TCoeffList>(this);
  Sections = std::make_unique<TSectionsList>(this);
  ConType = std::make_unique<TConType>(this);
  STAGE = std::make_unique<TStage>(this);
  BaseData = std::make_unique<TBaseData>(this);
  // An assigned zero, where the records of the coefficient list and the base data start with this
  // field unassigned.
  R.PARTNOSSR = 0;
  R.PRICESSRUSED.Clear();
  Set_ST_Calculated();
}
TWorkBase::~TWorkBase() = default;

POptions *TWorkBase::Options() const {
  return Parent != nullptr ? Parent->Options() : nullptr;
}

// ---- works ----

TWork::TWork() : JSON(TJSON::object()), ID(NewItemHandle()) {
  // The work's own field, not the one of the same name in R.
  PARTNOSSR.Clear();
  R.PRICESSRUSED.Clear();
  Set_ST_Calculated();
}
TWork::~TWork() = default;

// A work climbs through its list straight to the object, without passing a base work; a work not
// yet in a list gives null.
TPObject *TWork::GetObject() const {
  return Parent != nullptr ? Parent->GetObject() : nullptr;
}
TPSmeta *TWork::GetSmeta() const {
  TPObject *object = GetObject();
  return object != nullptr ? object->Smeta() : nullptr;
}
POptions *TWork::Options() const {
  TPObject *object = GetObject();
  return object != nullptr ? object->Options() : nullptr;
}

TWorkList::TWorkList(TPObject *AParent, TWorkClass AWorkClass)
    : Parent(AParent), JSON(TJSON::object()), CLASSWORK(AWorkClass) {
  Set_ST_Calculated();
}
TWorkList::~TWorkList() = default;

POptions *TWorkList::Options() const {
  return Parent != nullptr ? Parent->Options() : nullptr;
}
