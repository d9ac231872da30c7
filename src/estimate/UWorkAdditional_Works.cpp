// Additional and related works of a design object: a work priced from its performer lines or as
// a percentage of the object's base work, the lists that sum them, and their check against the
// norms collection.

#include "UWorkAdditional.h"

#include "Datamodule.h"
#include "Etalon_Tabels.h"
#include "UJsonReaders.h"

#include "UOptions.h"
#include "UPObject.h"
#include "UPSmeta.h"

#include <QHash>
#include <QScopeGuard>
#include <QSqlQuery>

#include <algorithm>
#include <exception>

namespace {

// One key serves two levels: in a work's JSON it holds the performer lines, in a list's JSON the
// works themselves.
const QString kLines = QStringLiteral("LINES");

// The stored status code of an item's JSON; a missing or unreadable one is 0 (used, not
// deleted, not calculated).
int storedStatus(const TJSON &obj) {
  if (!Json::Member(obj, "STATUS"))
    return 0;
  const int code = JsonToInt(obj, "STATUS");
  // A negative code, which is also what an unreadable number comes back as, is folded into 0.
  return code < 0 ? 0 : code;
}

// An integer pair: 0 when it is missing, -1 when it is no integer.
int storedInt(const TJSON &obj, const QString &key) {
  return Json::Member(obj, key) ? JsonToInt(obj, key) : 0;
}

// The number of a performer line's pair read as the program reads numbers; false when there
// is none.
bool lineNumber(const TJSON *line, const QString &key, double &value) {
  if (!Json::IsObject(line))
    return false;
  const std::optional<QString> text = Json::MemberText(*line, key);
  if (!text || text->isEmpty())
    return false;
  bool ok = false;
  value = TextFormat::toDouble(*text, &ok);
  return ok;
}

// Both statements bind the work id first and the date second, and give at most one row: of several
// rows valid on the date, the lowest ID wins. readWorkRows has to pick by the same rule, or a list
// check and a single look-up would disagree.
const QString &collectionSql(TWorkClass AClass) {
  static const QString additional =
      QStringLiteral("SELECT ID, TEXT FROM work_additional WHERE WA_ID = ? AND (? BETWEEN DATE_B "
                     "AND DATE_E) ORDER BY ID LIMIT 1");
  static const QString related =
      QStringLiteral("SELECT ID, TEXT FROM work_related WHERE WR_ID = ? AND (? BETWEEN DATE_B AND "
                     "DATE_E) ORDER BY ID LIMIT 1");
  return AClass == wcRelated ? related : additional;
}

// While a list is checked against the collection, the rows of all its works read with one
// statement: each work's presence check takes its row from here instead of reading it alone.
struct THeldWorkRows {
  TWorkClass Class = wcAdditional;
  TDate Date = 0;
  // Work id -> (row id, TEXT); an id without a row is missing from the collection.
  QHash<int, QPair<int, QString>> Rows;
};
// Set by TWorkList::Recalc to a local of its own and cleared there on every way out. While it is
// null, workRow reads each work with its own statement.
const THeldWorkRows *g_heldWorks = nullptr;

// The rows of the works valid on ADate, for each id the row its own look-up finds (the first by
// row id over the id's index). False when the statement fails: each work then reads its own row
// and reports what it meets.
bool readWorkRows(TWorkClass AClass, const QList<int> &Ids, TDate ADate, THeldWorkRows &Held) {
  if (DTA == nullptr || Ids.isEmpty())
    return false;
  QVariantList values;
  const QString marks = IdPlaceholders(Ids, values);
  // The date is bound last because its placeholder stands after the IN list.
  values << DateToYMD(ADate);
  const QString table =
      AClass == wcRelated ? QStringLiteral("work_related") : QStringLiteral("work_additional");
  const QString idColumn = AClass == wcRelated ? QStringLiteral("WR_ID") : QStringLiteral("WA_ID");
  QSqlQuery fresh(DTA->Connection());
  QSqlQuery *kept = nullptr;
  // A failure is reported by the reads alone that follow.
  if (!DTA->KeptStatements().Run(DTA->Connection(),
                                 QStringLiteral("SELECT %1, ID, TEXT FROM %2 WHERE %1 IN (%3) AND "
                                                "(? BETWEEN DATE_B AND DATE_E) ORDER BY %1, ID")
                                     .arg(idColumn, table, marks),
                                 values, fresh, kept))
    return false;
  QSqlQuery &q = *kept;
  // Class and date are stored with the rows because workRow trusts the set for that pair alone.
  Held = {AClass, ADate, {}};
  while (q.next()) {
    const int id = q.value(0).toInt();
    // Rows arrive by work id and then row id, so the first one met for an id is the one to keep.
    // With rows 5 and 9 valid for the same work, 5 is held and 9 passed over, as LIMIT 1 would do.
    if (!Held.Rows.contains(id))
      Held.Rows.insert(id, {q.value(1).toInt(), q.value(2).toString()});
  }
  return true;
}

// The work's row: from the list's held rows during its check, else read alone.
TRowRead workRow(TWorkClass AClass, int WorkId, TDate ADate, int &RowId, QString &Text) {
  // Within the held class and date, an id that is not in the set counts as Missing without another
  // query. That holds because Recalc asks for the ids of all the list's works of its class;
  // another class or date falls through to the single read.
  if (g_heldWorks != nullptr && g_heldWorks->Class == AClass && g_heldWorks->Date == ADate) {
    const auto it = g_heldWorks->Rows.constFind(WorkId);
    if (it == g_heldWorks->Rows.cend())
      return TRowRead::Missing;
    RowId = it->first;
    Text = it->second;
    return TRowRead::Found;
  }
  return ReadCollectionRow(collectionSql(AClass), WorkId, ADate, RowId, Text);
}

} // namespace

// ---- a work ----

bool TWork::CopyFrom(const TWork &Source) {
  if (&Source == this)
    return true;
  TJSON copy;
  // The JSON is copied by way of its text, so the two works share nothing. If the text does not
  // come back as an object, the copy starts from an empty one.
  if (!Json::Parse(Json::Dump(Source.JSON), copy) || !copy.is_object())
    copy = TJSON::object();
  // Parent is not assigned here: a copy made by TWorkList::CopyFrom belongs to the list whose
  // Append created it.
  WorkType = Source.WorkType;
  R = Source.R;
  WORK_ID = Source.WORK_ID;
  SB = Source.SB;
  CHAPT = Source.CHAPT;
  PART = Source.PART;
  // The table and the summary-estimate chapter go with the rest of the position: a copy that
  // lost them would write its chapter as unassigned over the one its JSON carries.
  TAB = Source.TAB;
  PARTNOSSR = Source.PARTNOSSR;
  PARTNOSSRTEXT = Source.PARTNOSSRTEXT;
  OBJ = Source.OBJ;
  DOCNAME = Source.DOCNAME;
  METHOD = Source.METHOD;
  NAME = Source.NAME;
  CATNAME = Source.CATNAME;
  VALUE = Source.VALUE;
  WORKCLASS = Source.WORKCLASS;
  SRT = Source.SRT;
  DELETED = Source.DELETED;
  ST_CopyFrom(Source);
  JSON = std::move(copy);
  // The row that CheckExist held for the source is not carried over, and one held for the old
  // contents of this work must not survive them.
  FRow = {};
  return true;
}

// Prices the work in R. A METHOD 2 work first takes its NZT as VALUE percent of the base work's:
// 200 with a VALUE of 15 gives 200 * 15 / 100 = 30. So the base work must be up to date before
// this runs. Other methods price the R they already have, and their status is left alone unless
// something throws.
void TWork::Calculate() {
  POptions *options = Options();
  try {
    if (options == nullptr)
      throw std::runtime_error("работа вне сметы");
    if (METHOD == 2) {
      TPObject *object = GetObject();
      if (object == nullptr || !object->WBList)
        throw std::runtime_error("нет основной работы");
      TWorkBase &base = *object->WBList;
      R.NZT = RoundDigits(2, base.R.NZT * VALUE / 100);
      // RAZ comes from the base work's BaseData, while NZT above comes from the base work's own
      // result.
      R.RAZ = base.BaseData->R.RAZ;
      VDouble kraz;
      // Without a coefficient for this RAZ no price can be formed, so the work ends as not
      // calculated and the log names the category.
      if (!GetKRAZ(R.RAZ, kraz))
        throw std::runtime_error(
            QStringLiteral("категория [%1] отсутствует в списке межразрядных коэффициентов")
                .arg(R.RAZ.VALUE)
                .toStdString());
      R.KRAZ = kraz;
      // Set ahead of the pricing below; if a later step throws, the handler replaces it with
      // ST_NOT_CALCULATED.
      Set_ST_Status(ST_CALCULATED);
    }
    // COST is taken afresh on each run, so a change of the estimate's COST reaches a work when it
    // is recalculated, not before.
    R.BASECOST = options->COST;
    CalcPriceChain(R, options);
    RecalcSSR();
    // TAXFREE is TAX percent of TOTALPRICE: 1000 with a TAX of 20 gives 200. Under USN_FLAG it is
    // not worked out here, and the split below is told to treat it as zero.
    if (!options->USN_FLAG)
      R.TAXFREE = RoundDigits(2, R.TOTALPRICE * R.TAX / 100);
    ApplyTaxSplit(R, *options, TTaxFreeUnderUSN::Zero);
    R.TAXFREE.ClearZero();
    R.TOTAX.ClearZero();
    R.TAXSUM.ClearZero();
    R.TAXPRICE.ClearZero();
  } catch (const std::exception &e) {
    // The failure ends here as a status and a log line, so a loop over the works goes on to the
    // next one. R may hold the figures reached before the throw; the status tells that they don't
    // count.
    Set_ST_Status(ST_NOT_CALCULATED);
    const QString line = QStringLiteral("TWORK > Работа [ID %1] не рассчитана: %2")
                             .arg(WORK_ID)
                             .arg(QString::fromStdString(e.what()));
    LogWindowLine(line);
    AppLogLine(line);
  }
}

// If either end of the period lies before DATECALC, both ends are replaced by the estimate's
// period, never just one. The cost index is looked up again in either case, and its success is the
// return value. Without an estimate or a database R stays as it is.
bool TWork::ChangePeriod() {
  POptions *options = Options();
  if (options == nullptr || DTA == nullptr)
    return false;
  if (R.DATEB < options->DATECALC || R.DATEE < options->DATECALC) {
    R.DATEB = options->DATEB;
    R.DATEE = options->DATEE;
    AppLogLine(QStringLiteral("TWORK > Установлен новый период разработки : %1 - %2")
                   .arg(DateToDMY(R.DATEB), DateToDMY(R.DATEE)));
  }
  return CalcCostIndex(DTA->Connection(), options, R);
}

// Records the answer twice: in the deleted mark and in FRow, which keeps the row's text for a
// following IsChangeValue. When the read fails neither is set, so the mark stays as it was and
// FRow is empty.
TRowRead TWork::CheckExist(TDate ADate) {
  FRow = {};
  int rowId = 0;
  QString text;
  const TRowRead read = workRow(WORKCLASS, WORK_ID, ADate, rowId, text);
  if (read == TRowRead::Found) {
    // Date, id and class go in with the text so that IsChangeValue can tell whether the row still
    // answers its own question.
    FRow = {true, ADate, WORK_ID, WORKCLASS, rowId, text};
    Set_ST_UnDeleted();
    AppLogLine(QStringLiteral("TWORK > Работа [%1] присутствует в сборнике на %2")
                   .arg(NAME, DateToDMY(ADate)));
  } else if (read == TRowRead::Missing) {
    Set_ST_Deleted();
    AppLogLine(QStringLiteral("TWORK > Работа [%1] отключена").arg(NAME));
  }
  return read;
}

// Not a plain query: it runs the whole check and so may change the deleted mark. False stands for
// a failed read as well as for a missing work; call CheckExist to tell them apart.
bool TWork::Exist(TDate ADate) {
  return CheckExist(ADate) == TRowRead::Found;
}

// Brings a METHOD 2 work in line with its collection row and returns true when VALUE was replaced.
// METHOD may change even when the answer is false, so a caller that needs the earlier method must
// test it first.
bool TWork::IsChangeValue(TDate ADate) {
  if (METHOD != 2) {
    FRow = {};
    return false;
  }
  int rowId = 0;
  QString text;
  // The row CheckExist has just read is used again if date, id and class still match, which spares
  // a second query for each work of a list check.
  if (FRow.Held && FRow.Date == ADate && FRow.WorkId == WORK_ID && FRow.Class == WORKCLASS) {
    rowId = FRow.RowId;
    text = FRow.Text;
  } else if (ReadCollectionRow(collectionSql(WORKCLASS), WORK_ID, ADate, rowId, text) !=
             TRowRead::Found) {
    FRow = {};
    return false;
  }
  // A held row serves one call; the next call without a new CheckExist reads the collection again.
  FRow = {};

  TJSON row;
  if (DTA == nullptr || !DTA->RowTextDecode(text, rowId, row)) {
    LogWindowLine(QStringLiteral("Ошибка JSON [TWork.IsChangeValue]"));
    return false;
  }
  const double value =
      Json::Member(row, "VALUE") ? JsonToFloat(row, "VALUE") : -1.0;
  const int calcMethod = Json::Member(row, "CALC_METHOD")
                             ? JsonToInt(row, "CALC_METHOD")
                             : -1;
  // METHOD follows the row before the values are compared. With CALC_METHOD 2, a VALUE of 10
  // against 12 in the row is replaced and gives true, while 10 against 10 gives false. A row with
  // another CALC_METHOD leaves VALUE untouched.
  METHOD = calcMethod;
  if (calcMethod != 2 || value == VALUE.VALUE)
    return false;
  LogWindowLine(QStringLiteral("---> Значение изменено c %1 на %2")
                    .arg(VALUE.ToString(), VDouble(value).ToString()));
  VALUE = value;
  return true;
}

// Prices again just the METHOD 2 work, whose NZT hangs on the object's base work. The date plays
// no part.
void TWork::Recalc(TDate) {
  if (METHOD == 2)
    Calculate();
}

void TWork::RecalcSSR() {
  POptions *options = Options();
  if (options == nullptr)
    return;
  // The part of the price left after TAX percent, to four places: a TAX of 20 gives 1 - 0.2 = 0.8.
  // An unset or zero TAX gives 1.
  const double share = R.TAX.NotNull() ? RoundDigits(4, 1 - R.TAX.VALUE / 100) : 1.0;
  CalcSSRIndexed(R, *options, share);
  // The lines are built only for a log window that shows them: every work of every object is
  // recalculated on a change of the estimate's period or rates.
  if (DTAReporter() == nullptr)
    return;
  LogWindowLine(QStringLiteral("WORK.R.TAX                = ") + R.TAX.ToString());
  LogWindowLine(QStringLiteral("WORK.R.NORMPRICESSR       = ") + R.NORMPRICESSR.ToString());
  LogWindowLine(QStringLiteral("WORK.R.NORMPRICESSRIND    = ") + R.NORMPRICESSRIND.ToString());
  LogWindowLine(QStringLiteral("WORK.R.NORMPRICESSROBL    = ") + R.NORMPRICESSROBL.ToString());
  LogWindowLine(QStringLiteral("WORK.R.NORMPRICESSROBLIND = ") + R.NORMPRICESSROBLIND.ToString());
}

// The work stays in its list and keeps its data; Delete is the method that removes it.
void TWork::MarkDelete() {
  Set_ST_Deleted();
}

void TWork::MarkStatus(int AStatus) {
  Set_ST_Status(AStatus);
}

// Takes the work out of its Parent's list, which owns it, so after true this object is gone and no
// pointer to it may be used. On false nothing has changed. The list's totals, status and JSON are
// not brought up to date here.
bool TWork::Delete() {
  TWorkList *list = Parent;
  if (list == nullptr)
    return false;
  auto it = std::find_if(list->List.begin(), list->List.end(),
                         [this](const std::unique_ptr<TWork> &w) { return w.get() == this; });
  if (it == list->List.end())
    return false;
  // Logged before the erase because NAME goes with the work.
  AppLogLine(QStringLiteral("Удалена работа [%1]").arg(NAME));
  list->List.erase(it); // frees this work
  return true;
}

QString TWork::ToScreen() {
  return Json::Dump(JSON);
}

// Writes the fields back over the JSON they were read from. The performer lines have no field of
// their own: they live in this JSON alone, so it must not be rebuilt from nothing.
TJSON &TWork::JSGenerate() {
  if (!JSON.is_object())
    JSON = TJSON::object();
  const Json::TRewrite rewrite(JSON);
  // The text is looked up from PARTNOSSR in Parse, so it is not stored beside the number.
  JSON.erase("PARTNOSSRTEXT");
  Json::SetPair(JSON, "ID", QString::number(WORK_ID));
  Json::SetPair(JSON, "NAME", NAME);
  // CATNAME travels under the key DATA, and Parse reads it back from there.
  Json::SetPair(JSON, "DATA", CATNAME);
  Json::SetPair(JSON, "VALUE", VALUE.ToUtf8());
  Json::SetPair(JSON, "METHOD", QString::number(METHOD));
  Json::SetPair(JSON, "DOCNAME", DOCNAME);
  Json::SetPair(JSON, "PARTNOSSR", PARTNOSSR.ToUtf8());
  Json::SetPair(JSON, "STATUS", QString::number(ST_Generate()));
  ResultToJSON(R, JSON);
  SSRResultToJSON(R, JSON);
  return JSON;
}

// The reverse of JSGenerate. JSON must be set beforehand; when it is no object, the fields keep
// what they had.
void TWork::Parse() {
  if (!JSON.is_object())
    return;
  ResultFromJSON(R, JSON);
  SSRResultFromJSON(R, JSON);
  WORK_ID = storedInt(JSON, QStringLiteral("ID"));
  NAME = JsonToText(JSON, "NAME");
  CATNAME = JsonToText(JSON, "DATA");
  DOCNAME = JsonToText(JSON, "DOCNAME");
  JsonToVDouble(JSON, "VALUE", VALUE);
  METHOD = storedInt(JSON, QStringLiteral("METHOD"));
  JsonToVInteger(JSON, "PARTNOSSR", PARTNOSSR);
  // Without the tables behind ET the text is left empty, while the number itself is kept.
  PARTNOSSRTEXT = ET != nullptr ? ET->GetDir10ShortName(PARTNOSSR) : VString();
  ST_Parse(storedStatus(JSON));
}

// Points into JSON, so the result holds only until JSON is changed. Null stands for an index out
// of range and for an entry that is no object.
const TJSON *TWork::Man(int AIndex) const {
  const TJSON *lines = Json::Member(JSON, kLines);
  if (!Json::IsArray(lines) || AIndex < 0 || AIndex >= int(lines->size()))
    return nullptr;
  const TJSON *line = &(*lines)[std::size_t(AIndex)];
  return line->is_object() ? line : nullptr;
}

// Counts the entries whatever they are, so Man can still return null for an index below this
// count.
int TWork::ManCount() const {
  const TJSON *lines = Json::Member(JSON, kLines);
  return Json::IsArray(lines) ? int(lines->size()) : 0;
}

// A missing or unreadable number shows as empty text, not as 0. The format gives up to two
// decimals.
QString TWork::GetManNZT(int AIndex) const {
  double v = 0;
  return lineNumber(Man(AIndex), QStringLiteral("NZT"), v) ? TextFormat::formatFloat(u",0.##", v)
                                                           : QString();
}

// The stored text is shown as it is, without being read as a number: 15 becomes 15%.
QString TWork::GetManPERCENT(int AIndex) const {
  const TJSON *line = Man(AIndex);
  if (line == nullptr)
    return {};
  const std::optional<QString> text = Json::MemberText(*line, "PERCENT");
  return text ? *text + QLatin1Char('%') : QString();
}

// One decimal is always shown, even for a whole number.
QString TWork::GetManRAZ(int AIndex) const {
  double v = 0;
  return lineNumber(Man(AIndex), QStringLiteral("ETS_RAZR"), v) ? TextFormat::formatFloat(u"0.0", v)
                                                                : QString();
}

QString TWork::GetManETS_DOLJN(int AIndex) const {
  const TJSON *line = Man(AIndex);
  if (line == nullptr)
    return {};
  return Json::MemberText(*line, "ETS_DOLJN").value_or(QString());
}

// ---- a list of works ----

TWork *TWorkList::Append() {
  // A new work takes its coefficients and period from the estimate, so without one nothing is
  // added and null is returned. Callers must test for that.
  POptions *options = Options();
  if (options == nullptr)
    return nullptr;
  auto work = std::make_unique<TWork>();
  // A plain pointer back to the owner; Delete relies on it to find the work's list.
  work->Parent = this;
  work->WORKCLASS = CLASSWORK;
  work->Set_ST_Non_Calculated();
  // A coefficient the estimate leaves unset is given as 1.0, so the work does not start with an
  // empty one.
  work->R.DOGNZT = options->DOG_COEFF_NZT.NotNull() ? options->DOG_COEFF_NZT : VDouble(1.0);
  work->R.DOGINDEX = options->DOG_COEFF_COST.NotNull() ? options->DOG_COEFF_COST : VDouble(1.0);
  work->R.TAX = 0.0;
  work->R.DATEB = options->DATEB;
  work->R.DATEE = options->DATEE;
  work->R.PARTNOSSR = 0;
  work->R.PRICESSRUSED.Clear();
  List.push_back(std::move(work));
  // The list keeps ownership. Works are held by pointer, so the address stays good while the list
  // grows and ends when the work is erased.
  return List.back().get();
}

TWork *TWorkList::GetWork(int AIndex) const {
  return AIndex >= 0 && AIndex < Count() ? List[std::size_t(AIndex)].get() : nullptr;
}

// Compares the work's own ID, not WORK_ID, which is its id in the collection.
TWork *TWorkList::GetWorkByID(int ID) const {
  for (const auto &w : List)
    if (w->ID == ID)
      return w.get();
  return nullptr;
}

int TWorkList::Index(const TWork *AWork) const {
  for (int i = 0; i < Count(); ++i)
    if (List[std::size_t(i)].get() == AWork)
      return i;
  return -1;
}

int TWorkList::WorksCountCalc() const {
  return int(std::count_if(List.begin(), List.end(), [](const std::unique_ptr<TWork> &w) {
    return w->is_Calculated() && !w->is_ST_Deleted();
  }));
}

// An object that is not calculated itself shows none of its works, however ready they are.
bool TWorkList::HasVisible() const {
  if (Parent == nullptr || !Parent->is_Calculated())
    return false;
  return std::any_of(List.begin(), List.end(),
                     [](const std::unique_ptr<TWork> &w) { return w->is_Ready(); });
}

// Replaces the works with separate copies. Append needs an estimate, so without one the copy fails
// at the first work; by then the old works are gone and the totals and status are already the
// source's.
bool TWorkList::CopyFrom(const TWorkList &Source) {
  if (&Source == this)
    return true;
  R = Source.R;
  CLASSWORK = Source.CLASSWORK;
  EXPANDED = Source.EXPANDED;
  ST_CopyFrom(Source);
  List.clear();
  for (const auto &w : Source.List) {
    TWork *copy = Append();
    if (copy == nullptr || !copy->CopyFrom(*w))
      return false;
  }
  return true;
}

// Sums the ready works into R, takes their widest period and then sets the status. The works are
// not priced here, so they have to be calculated first.
void TWorkList::Calculate() {
  POptions *options = Options();
  // With no ready work these starting values are what the list's period is left with.
  TDate earliest = PeriodBeginSearchStart();
  TDate latest = PeriodEndSearchStart();
  // Cleared first because the loop adds to them; without this a second run would double the
  // totals.
  for (VDouble *v :
       {&R.NZT, &R.NORMPRICE, &R.NZTTOTAL, &R.TOTALPRICE, &R.TAXSUM, &R.TAXPRICE, &R.NORMPRICESSR,
        &R.NORMPRICESSRIND, &R.TOTAX, &R.TAXFREE, &R.NORMPRICESSROBL, &R.NORMPRICESSROBLIND})
    *v = 0.0;
  for (const auto &w : List) {
    if (!w->is_Ready())
      continue;
    earliest = std::min<TDate>(earliest, w->R.DATEB);
    latest = std::max<TDate>(latest, w->R.DATEE);
    R.NZT.Add(w->R.NZT);
    R.NORMPRICE.Add(w->R.NORMPRICE);
    R.NZTTOTAL.Add(w->R.NZTTOTAL);
    R.TOTALPRICE.Add(w->R.TOTALPRICE);
    // TAXSUM, TAXPRICE and TOTAX are cleared but not added up from the works: the split below is
    // applied to the totals.
    R.TAXFREE.Add(w->R.TAXFREE);
    R.NORMPRICESSR.Add(w->R.NORMPRICESSR);
    R.NORMPRICESSRIND.Add(w->R.NORMPRICESSRIND);
    R.NORMPRICESSROBL.Add(w->R.NORMPRICESSROBL);
    R.NORMPRICESSROBLIND.Add(w->R.NORMPRICESSROBLIND);
  }
  bool split = options != nullptr;
  if (split) {
    try {
      ApplyTaxSplit(R, *options, TTaxFreeUnderUSN::Zero);
    } catch (const std::exception &e) {
      // The sums stay in R even when the split fails; the status set at the end marks them as not
      // calculated.
      split = false;
      const QString line = QStringLiteral("TWORKLIST > Итоги работ не рассчитаны: %1")
                               .arg(QString::fromStdString(e.what()));
      LogWindowLine(line);
      AppLogLine(line);
    }
  }
  R.TOTALPRICE.ClearZero();
  R.TOTAX.ClearZero();
  R.TAXFREE.ClearZero();
  R.TAXPRICE.ClearZero();
  R.DATEB = earliest;
  R.DATEE = latest;
  // UpdateStatus looks at the works alone, so the override for a failed split has to come after
  // it.
  UpdateStatus();
  if (!split)
    Set_ST_Status(ST_NOT_CALCULATED);
}

// Takes in deleted works and works not calculated so far. The list's own totals stay as they were
// until Calculate is called.
void TWorkList::CalculateEveryWork() {
  for (const auto &w : List)
    w->Calculate();
}

// Reprices the works that depend on the base work, for use after that has changed. A work that is
// not calculated is left so, and the list's totals are not summed again.
void TWorkList::CalculateMethod2() {
  for (const auto &w : List)
    if (w->is_Calculated() && w->METHOD == 2)
      w->Calculate();
}

// Checks each work against the collection on ADate and reprices those affected. One statement
// fetches the rows for the whole list, then CheckExist sets each work's mark, and METHOD decides
// what follows. The list's status is updated at the end, but its totals are not: they need
// Calculate.
void TWorkList::Recalc(TDate ADate) {
  const QString name = Parent != nullptr ? Parent->NAME.ToString() : QString();
  LogWindowLine(
      (CLASSWORK == wcRelated
           ? QStringLiteral("TWORKLIST > Проверка сопутствующих работ объекта <%1>. Всего [%2]")
           : QStringLiteral("TWORKLIST > Проверка дополнительных работ объекта <%1>. Всего [%2]"))
          .arg(name)
          .arg(Count()));
  // Works of another class are left out, since they look in another table and workRow would not
  // use these rows for them. An id that occurs twice is asked for once.
  QList<int> ids;
  for (const auto &w : List)
    if (w->WORKCLASS == CLASSWORK && !ids.contains(w->WORK_ID))
      ids << w->WORK_ID;
  THeldWorkRows held;
  if (readWorkRows(CLASSWORK, ids, ADate, held))
    g_heldWorks = &held;
  // Declared after held, so it runs first: the pointer is cleared before the rows it points at are
  // destroyed, on the early return too.
  const auto forget = qScopeGuard([] { g_heldWorks = nullptr; });
  for (const auto &w : List) {
    const TRowRead read = w->CheckExist(ADate);
    if (read == TRowRead::Failed) {
      // The collection cannot be read: nothing more is checked, and nothing is marked deleted
      // on a fault of the database.
      AppLogLine(QStringLiteral("TWORKLIST > Проверка работ прервана: сборник недоступен"));
      // Works already checked keep their new marks and prices, and the list's status is not
      // updated.
      return;
    }
    if (read == TRowRead::Missing) {
      AppLogLine(QStringLiteral("TWORKLIST > Работа <%1> удалена из сборника").arg(w->NAME));
      continue;
    }
    // METHOD is tested before IsChangeValue, which may rewrite it. These works always get their
    // period and index renewed, whereas a METHOD 2 work whose VALUE is unchanged is left as it is.
    if (w->METHOD != 2) {
      w->ChangePeriod();
      if (w->is_Calculated())
        w->Calculate();
    } else if (w->IsChangeValue(ADate)) {
      w->ChangePeriod();
      if (w->is_Calculated())
        w->Calculate();
      w->Recalc(ADate);
    }
  }
  UpdateStatus();
}

// Renews the SSR prices of all works but sums only the calculated ones, leaving the other totals
// alone.
void TWorkList::RecalcSSR() {
  POptions *options = Options();
  double ssr = 0, ssrInd = 0;
  for (const auto &w : List) {
    CalcSSRPrice(w->R, options);
    if (w->is_Calculated()) {
      ssr += w->R.NORMPRICESSR;
      ssrInd += w->R.NORMPRICESSRIND;
    }
  }
  R.NORMPRICESSR = ssr;
  R.NORMPRICESSRIND = ssrInd;
  R.NORMPRICESSR.ClearZero();
  R.NORMPRICESSRIND.ClearZero();
}

// An empty list comes out as ST_CALCULATED. A used work with a lower code pulls the status down to
// its own, and a deleted work sets ST_WARNING.
void TWorkList::UpdateStatus() {
  int status = ST_CALCULATED;
  for (const auto &w : List) {
    if (w->is_ST_Deleted())
      status = ST_WARNING;
    else if (w->is_ST_Used() && w->Get_ST_Status() < status)
      status = w->Get_ST_Status();
  }
  Set_ST_Status(status);
}

// The works remain in the list. The JSON is written at once, so the marks are in it without a
// further call.
void TWorkList::MarkDelete() {
  for (const auto &w : List)
    w->MarkDelete();
  Set_ST_Deleted();
  JSGenerate();
}

void TWorkList::MarkStatus(int AStatus) {
  Set_ST_Status(AStatus);
  for (const auto &w : List) {
    w->MarkStatus(AStatus);
    w->JSGenerate();
  }
  JSGenerate();
}

// Each work refreshes its own JSON, which stays with the work; ComposeJSON puts the list and its
// works together into one whole.
TJSON &TWorkList::JSGenerate() {
  if (!JSON.is_object())
    JSON = TJSON::object();
  const Json::TRewrite rewrite(JSON);
  Json::SetPair(JSON, "NZT", R.NZT.ToUtf8());
  Json::SetPair(JSON, "RAZ", R.RAZ.VALUE);
  Json::SetPair(JSON, "STATUS", QString::number(ST_Generate()));
  for (const auto &w : List)
    w->JSGenerate();
  PlaceLines(JSON, List.size());
  ResultToJSON(R, JSON);
  SSRResultToJSON(R, JSON);
  return JSON;
}

void TWorkList::ComposeJSON(TJSON &Into) const {
  ComposeList(Into, JSON, List);
}

// Adds works to those already in the list, so it is meant for an empty one. The totals are taken
// as stored, not summed again.
void TWorkList::Parse(TWorkClass AWorkClass) {
  if (!JSON.is_object())
    return;
  ST_Parse(storedStatus(JSON));
  ResultFromJSON(R, JSON);
  SSRResultFromJSON(R, JSON);
  TJSON *lines = Json::Member(JSON, kLines);
  if (!Json::IsArray(lines))
    return;
  for (TJSON &line : *lines) {
    if (!line.is_object())
      continue;
    TWork *work = Append();
    if (work == nullptr)
      return;
    // Replaces the class Append has just given from CLASSWORK.
    work->WORKCLASS = AWorkClass;
    // The work takes the line over as its own JSON, and it must have it before Parse, which reads
    // nothing else.
    work->JSON = TakeLine(line);
    work->Parse();
  }
}

QString TWorkList::ToScreen() {
  TJSON whole;
  ComposeJSON(whole);
  return Json::Dump(whole);
}
