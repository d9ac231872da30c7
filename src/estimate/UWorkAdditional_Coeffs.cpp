// Correction coefficients of a base work: the weighted value of each, their combination by the
// rule of the calculation date, the capped labour cost of the list, the list's status, the
// stored form, and the checks of each coefficient against the norms collection.
//
// A coefficient whose calculation fails (a natural indicator of 0 under an indicator weight, a
// value that does not read) stays at status 10 with a log line naming its id; the next one goes
// on. The collection rows are read with bound values and deciphered by the client data module;
// no text read from a row reaches a log line.

#include "UWorkAdditional.h"

#include "Datamodule.h"
#include "UJsonReaders.h"
#include "UPrompts.h"

#include "UOptions.h"
#include "UPObject.h"

#include <QHash>
#include <QScopeGuard>
#include <QSqlError>
#include <QSqlQuery>

#include <exception>

namespace {

// From this calculation date on the coefficients add up instead of multiplying.
TDate AdditiveCoeffsFrom() {
  static const TDate date = [] {
    TDate t = 0;
    TextFormat::tryEncodeDate(2020, 4, 1, &t);
    return t;
  }();
  return date;
}

const QString kNoMaxValue =
    QStringLiteral("Отсутствует параметр: максимальное значение коэффициента");

// The general 15-digit text of a number, as the formulas and messages show it; an unassigned
// value shows as the 0 it counts as.
QString g(double Value) {
  return TextFormat::generalText(Value);
}

void reportFailure(const QString &Where, const VInteger &ID, const std::exception &E) {
  const QString line = QStringLiteral("%1 ERROR: коэффициент ID = %2: %3")
                           .arg(Where, ID.ToString(), QString::fromUtf8(E.what()));
  AppLogLine(line);
  LogWindowLine(QStringLiteral("---> ") + line);
}

// The stored status code of an item's JSON: 0 when it is missing or no integer.
int statusCode(const TJSON &Obj) {
  const int code = JsonToInt(Obj, "STATUS");
  return code < 0 ? 0 : code;
}

// ---- the coefficient's row of the collection ----

enum class TRowLookup : quint8 { Found, Missing, Failed };

// While a list is checked against the collection, the row its coefficient's check read first:
// the existence, value and description checks of one coefficient then read it once.
struct THeldFactorRow {
  bool Held = false;
  int KoeffId = 0;
  TDate Date = 0;
  TRowLookup Found = TRowLookup::Missing;
  int RowId = 0;
  QString Text;
};
THeldFactorRow *g_heldRow = nullptr;

// The row of correction_factors for coefficient KoeffID valid on ADate; with Row, its TEXT
// deciphered into Row (a row that does not decipher is a failure). A failure is logged by the
// statement's fault or the row's id only.
TRowLookup readFactorRow(const VInteger &KoeffID, TDate ADate, TJSON *Row) {
  if (DTA == nullptr) {
    AppLogLine(QStringLiteral("TCoeff: нет модуля данных для проверки коэффициента ID = %1")
                   .arg(KoeffID.ToString()));
    return TRowLookup::Failed;
  }
  // Outside a list's check the row is held only for this call.
  THeldFactorRow once;
  THeldFactorRow *held = g_heldRow != nullptr ? g_heldRow : &once;
  if (!held->Held || held->KoeffId != int(KoeffID) || held->Date != ADate) {
    QSqlQuery fresh(DTA->Connection());
    QSqlQuery *kept = nullptr;
    if (!DTA->KeptStatements().Run(DTA->Connection(),
                                   QStringLiteral("SELECT ID, TEXT FROM correction_factors WHERE "
                                                  "KOEFF_ID = ? AND (? BETWEEN DATE_B AND DATE_E) "
                                                  "ORDER BY ID LIMIT 1"),
                                   {int(KoeffID), DateToYMD(ADate)}, fresh, kept)) {
      AppLogLine(QStringLiteral("TCoeff: ошибка чтения коэффициента ID = %1: %2")
                     .arg(KoeffID.ToString(), kept->lastError().text()));
      return TRowLookup::Failed;
    }
    QSqlQuery &q = *kept;
    const bool found = q.next();
    *held = {true,
             int(KoeffID),
             ADate,
             found ? TRowLookup::Found : TRowLookup::Missing,
             found ? q.value(0).toInt() : 0,
             found ? q.value(1).toString() : QString()};
  }
  if (held->Found != TRowLookup::Found || Row == nullptr)
    return held->Found;
  const int rowId = held->RowId;
  if (!DTA->RowTextDecode(held->Text, rowId, *Row)) {
    AppLogLine(
        QStringLiteral("TCoeff: строка коэффициента не расшифрована (ID строки = %1)").arg(rowId));
    return TRowLookup::Failed;
  }
  return TRowLookup::Found;
}

// The rows of a list's coefficients valid on ADate, read with one statement before the list's
// check, each held as the coefficient's own look-up would hold it: for an id the row that look-up
// finds (the first by row id over the id's index), or none. False when the statement fails: each
// coefficient's check then reads its own row and reports what it meets.
bool readFactorRows(const QList<int> &Ids, TDate ADate, QHash<int, THeldFactorRow> &Rows) {
  if (DTA == nullptr || Ids.isEmpty())
    return false;
  QVariantList values;
  const QString marks = IdPlaceholders(Ids, values);
  values << DateToYMD(ADate);
  QSqlQuery fresh(DTA->Connection());
  QSqlQuery *kept = nullptr;
  if (!DTA->KeptStatements().Run(
          DTA->Connection(),
          QStringLiteral("SELECT KOEFF_ID, ID, TEXT FROM correction_factors WHERE KOEFF_ID IN "
                         "(%1) AND (? BETWEEN DATE_B AND DATE_E) ORDER BY KOEFF_ID, ID")
              .arg(marks),
          values, fresh, kept)) {
    AppLogLine(QStringLiteral("TCoeff: ошибка чтения коэффициентов списка: %1")
                   .arg(kept->lastError().text()));
    return false;
  }
  QSqlQuery &q = *kept;
  for (int id : Ids)
    Rows.insert(id, {true, id, ADate, TRowLookup::Missing, 0, QString()});
  while (q.next()) {
    THeldFactorRow &row = Rows[q.value(0).toInt()];
    if (row.Found == TRowLookup::Missing) {
      row.Found = TRowLookup::Found;
      row.RowId = q.value(1).toInt();
      row.Text = q.value(2).toString();
    }
  }
  return true;
}

} // namespace

// ---- TCoeff ----

VDouble TCoeff::Get_NP() const {
  TPObject *object = GetObject();
  if (object == nullptr || !object->WBList || !object->WBList->BaseData)
    return {};
  return object->WBList->BaseData->NP;
}

void TCoeff::Calculate() {
  try {
    if (WEIGHT.NotNull()) {
      VALUEW = RoundDigits(3, 1 + WEIGHT * (VALUE - 1) / 100);
      FORMULA = QStringLiteral("1 + %1% * (%2 - 1)").arg(g(WEIGHT), g(VALUE));
      Set_ST_Status(ST_CALCULATED);
      return;
    }
    VALUEW.Clear();
    const VDouble objectNP = Get_NP();
    if (objectNP.IsNull()) {
      Set_ST_Status(ST_NOT_CALCULATED);
      return;
    }
    NP = objectNP;
    if (NPW > NP)
      NPW = NP;
    // Divides before rounding so that an indicator of 0 fails here, leaving VALUEW unassigned.
    const VDouble share = NPW / NP;
    VALUEW = RoundDigits(3, 1 + share * (VALUE - 1));
    FORMULA = QStringLiteral("1 + %1 / %2 * (%3 - 1)").arg(g(NPW), g(NP), g(VALUE));
    Set_ST_Status(ST_CALCULATED);
  } catch (const std::exception &e) {
    VALUEW.Clear();
    Set_ST_Status(ST_NOT_CALCULATED);
    reportFailure(QStringLiteral("TCoeff.Calculate"), ID, e);
  }
}

bool TCoeff::CopyFrom(const TCoeff &Source) {
  if (&Source == this)
    return true;
  try {
    ID = Source.ID;
    NK = Source.NK;
    WEIGHT = Source.WEIGHT;
    NAME = Source.NAME;
    SNAME = Source.SNAME;
    FACTOR = Source.FACTOR;
    KOEFF = Source.KOEFF;
    DOCNAME = Source.DOCNAME;
    VALUE = Source.VALUE;
    VALUEW = Source.VALUEW;
    MIN = Source.MIN;
    MAX = Source.MAX;
    NP = Source.NP;
    NPW = Source.NPW;
    FORMULA = Source.FORMULA;
    USE = Source.USE;
    TYP = Source.TYP;
    ST_CopyFrom(Source);
    return true;
  } catch (const std::exception &e) {
    reportFailure(QStringLiteral("TCoeff.CopyFrom"), Source.ID, e);
    return false;
  }
}

bool TCoeff::Exist(TDate ADate) {
  switch (readFactorRow(ID, ADate, nullptr)) {
  case TRowLookup::Found:
    return true;
  case TRowLookup::Missing:
    Set_ST_Deleted();
    LogWindowLine(QStringLiteral("Коэффициент <%1> отключен").arg(KOEFF.ToString()));
    return false;
  case TRowLookup::Failed:
    break;
  }
  // A look-up that failed says nothing about the collection: the coefficient stays as it is.
  AppLogLine(QStringLiteral("TCoeff.Exist ERROR"));
  return false;
}

double TCoeff::GetDBValue(TDate ADate) {
  TJSON row;
  const TRowLookup found = readFactorRow(ID, ADate, &row);
  if (found == TRowLookup::Missing)
    return 0;
  VDouble valMin, valMax;
  VInteger rowType;
  if (found == TRowLookup::Found) {
    JsonToVDouble(row, "VAL_MIN", valMin);
    JsonToVDouble(row, "VAL_MAX", valMax);
    JsonToVInteger(row, "TYPE", rowType);
  }
  if (valMin.IsNull()) {
    AppLogLine(QStringLiteral("TCoeff.GetDBValue ERROR: коэффициент ID = %1").arg(ID.ToString()));
    return 0;
  }
  // A single value is the collection's; a value the user chose inside a range stays, one
  // outside it moves to the nearer bound.
  const bool range = rowType.NotNull() ? rowType == int(ctRange) : GetCoeffType() == ctRange;
  double value = valMin;
  if (range && valMax.NotNull()) {
    if (VALUE < valMin)
      value = valMin;
    else if (VALUE > valMax)
      value = valMax;
    else
      value = VALUE.VALUE;
  }
  if (VALUE != value) {
    AppLogLine(QStringLiteral("Значение коэффициента \"%1\" изменено с %2 на %3")
                   .arg(KOEFF.ToString(), VALUE.ToString(), g(value)));
    VALUE = value;
  } else {
    AppLogLine(QStringLiteral("Значение коэффициента \"%1\" не изменилось").arg(KOEFF.ToString()));
  }
  Calculate();
  Set_ST_UnDeleted();
  if (isChangeDescription(ADate))
    LogWindowLine(QStringLiteral("---> TCOEFF ID = <%1> DESCRIPTION <%2> is CHANGED")
                      .arg(ID.ToString(), KOEFF.ToString()));
  return value;
}

bool TCoeff::isChangeDescription(TDate ADate) {
  TJSON row;
  if (readFactorRow(ID, ADate, &row) != TRowLookup::Found) {
    AppLogLine(QStringLiteral("TCoeff.isChangeDescription ERROR"));
    return false;
  }
  const QString factor = JsonToText(row, "NAME_FACTOR");
  const QString sname = JsonToText(row, "S_NAME");
  const QString docname = JsonToText(row, "DOC_NAME");
  if (factor == FACTOR.ToString() && sname == SNAME.ToString() && docname == DOCNAME.ToString())
    return false;
  FACTOR = factor;
  SNAME = sname;
  DOCNAME = docname;
  Set_ST_Warning();
  AppLogLine(QStringLiteral("COEFF UPDATING Description..."));
  return true;
}

bool TCoeff::isChangeValue(TDate ADate) {
  TJSON row;
  if (readFactorRow(ID, ADate, &row) != TRowLookup::Found) {
    AppLogLine(QStringLiteral("TCoeff.isChangeValue ERROR"));
    return false;
  }
  VInteger rowType;
  VDouble valMin, valMax;
  JsonToVInteger(row, "TYPE", rowType);
  JsonToVDouble(row, "VAL_MIN", valMin);
  JsonToVDouble(row, "VAL_MAX", valMax);
  const bool changed = (rowType != TYP) || (valMin.NotNull() && !(valMin == MIN)) ||
                       (valMax.NotNull() && !(valMax == MAX));
  if (!changed)
    return false;
  TYP = rowType;
  MIN = valMin;
  MAX = valMax;
  Set_ST_Warning();
  if (TPObject *object = GetObject())
    object->fOBL_SetModified();
  AppLogLine(QStringLiteral("COEFF UPDATING VALUES..."));
  return true;
}

TCoeffType TCoeff::GetCoeffType() const {
  if (TYP == int(ctSingle))
    return ctSingle;
  if (TYP == int(ctRange))
    return ctRange;
  return ctNone;
}

void TCoeff::SetCoeffType(TCoeffType ACoeffType) {
  TYP = int(ACoeffType);
}

void TCoeff::MarkStatus(int AStatus) {
  Set_ST_Status(AStatus);
}

bool TCoeff::Delete() {
  TCoeffList *list = Parent;
  if (list == nullptr)
    return false;
  for (auto it = list->List.begin(); it != list->List.end(); ++it) {
    if (it->get() != this)
      continue;
    LogWindowLine(QStringLiteral("Удален коэффициент [%1]").arg(KOEFF.ToString()));
    list->List.erase(it); // frees this coefficient
    return true;
  }
  return false;
}

QString TCoeff::ToScreen() {
  try {
    return QStringLiteral("Коэффициент\r\r") + Json::Dump(JSON);
  } catch (const std::exception &) {
    return QStringLiteral("TCoeff.ToScreen Error");
  }
}

TJSON &TCoeff::JSGenerate() {
  const Json::TRewrite rewrite(JSON);
  Json::SetPair(JSON, "ID", ID.ToUtf8());
  Json::SetPair(JSON, "NK", QString::number(NK));
  Json::SetPair(JSON, "WEIGHT", WEIGHT.ToUtf8());
  Json::SetPair(JSON, "NAME", NAME.ToString());
  Json::SetPair(JSON, "SNAME", SNAME.ToString());
  Json::SetPair(JSON, "FACTOR", FACTOR.ToString());
  Json::SetPair(JSON, "KOEFF", KOEFF.ToString());
  Json::SetPair(JSON, "DOCNAME", DOCNAME.ToString());
  Json::SetPair(JSON, "VALUE", VALUE.ToUtf8());
  Json::SetPair(JSON, "VALUEW", VALUEW.ToUtf8());
  Json::SetPair(JSON, "NP", NP.ToUtf8());
  Json::SetPair(JSON, "NPW", NPW.ToUtf8());
  Json::SetPair(JSON, "FORMULA", FORMULA.ToString());
  Json::SetPair(JSON, "USE", USE ? "1" : "0");
  Json::SetPair(JSON, "TYP", TYP.ToUtf8());
  Json::SetPair(JSON, "MIN", MIN.ToUtf8());
  Json::SetPair(JSON, "MAX", MAX.ToUtf8());
  Json::SetPair(JSON, "STATUS", QString::number(ST_Generate()));
  return JSON;
}

void TCoeff::Parse() {
  JsonToVInteger(JSON, "ID", ID);
  NK = Json::Member(JSON, "NK") ? JsonToInt(JSON, "NK") : 0;
  JsonToVDouble(JSON, "WEIGHT", WEIGHT);
  JsonToVString(JSON, "NAME", NAME);
  JsonToVString(JSON, "SNAME", SNAME);
  JsonToVString(JSON, "FACTOR", FACTOR);
  JsonToVString(JSON, "KOEFF", KOEFF);
  JsonToVString(JSON, "DOCNAME", DOCNAME);
  JsonToVDouble(JSON, "VALUE", VALUE);
  JsonToVDouble(JSON, "VALUEW", VALUEW);
  JsonToVDouble(JSON, "NP", NP);
  JsonToVDouble(JSON, "NPW", NPW);
  JsonToVString(JSON, "FORMULA", FORMULA);
  USE = JsonToBool(JSON, "USE");
  JsonToVInteger(JSON, "TYP", TYP);
  JsonToVDouble(JSON, "MIN", MIN);
  JsonToVDouble(JSON, "MAX", MAX);
  ST_Parse(statusCode(JSON));
  if (TYP.IsNull()) {
    AppLogLine(QStringLiteral("COEFF ID=%1 <%2> NEED VALUE RELOAD...")
                   .arg(ID.ToString(), FACTOR.ToString()));
    const POptions *options = Parent != nullptr ? Parent->GetOptions() : nullptr;
    if (options != nullptr)
      isChangeValue(options->DATECALC);
    else
      AppLogLine(QStringLiteral("TCoeff.isChangeValue ERROR"));
  }
}

// ---- TCoeffList ----

TCoeff *TCoeffList::Append() {
  auto coeff = std::make_unique<TCoeff>();
  coeff->Parent = this;
  coeff->NP.Clear();
  coeff->NPW.Clear();
  List.push_back(std::move(coeff));
  return List.back().get();
}

TCoeff *TCoeffList::GetCoeff(int AIndex) const {
  if (AIndex < 0 || AIndex >= Count())
    return nullptr;
  return List[size_t(AIndex)].get();
}

double TCoeffList::CalcTotalCoeff() {
  const POptions *options = GetOptions();
  if (options == nullptr) {
    AppLogLine(QStringLiteral("TCoeffList.CalcTotalCoeff ERROR: нет параметров сметы"));
    Set_ST_Status(ST_NOT_CALCULATED);
    return VALUE;
  }
  const bool additive = options->DATECALC.VALUE >= AdditiveCoeffsFrom();
  double total = additive ? 0.0 : 1.0;
  int status = ST_CALCULATED;
  for (const auto &c : List) {
    // A coefficient marked deleted still counts while it is used and calculated.
    if (!c->is_ST_Used() || !c->is_Calculated())
      continue;
    if (additive)
      total += c->VALUEW - 1.0;
    else
      total *= c->VALUEW;
    if (c->Get_ST_Status() < status)
      status = c->Get_ST_Status();
  }
  total = additive ? 1.0 + total : RoundDigits(3, total);
  VALUE = total;
  Set_ST_Status(status);
  return total;
}

void TCoeffList::Calculate() {
  try {
    TBaseData *source = Parent != nullptr ? Parent->BaseData.get() : nullptr;
    if (source == nullptr) {
      AppLogLine(QStringLiteral("TCoeffList.Calculate ERROR: нет исходных данных"));
      Set_ST_Status(ST_NOT_CALCULATED);
      return;
    }
    ST_CopyFrom(*source);
    if (!source->is_Calculated()) {
      Set_ST_Status(ST_NOT_CALCULATED);
      return;
    }
    // Without a cap the corrected labour cost would be 0 yet look calculated: the list is
    // left not calculated instead.
    if (MAXVALUE.IsNull() || MAXVALUE == 0) {
      Prompts::Ask(
          Prompts::MessageRequest(mError, {bOk}, kNoMaxValue, Prompts::ErrorHeader.toString()));
      AppLogLine(QStringLiteral("TCoeffList.Calculate: ") + kNoMaxValue);
      Set_ST_Status(ST_NOT_CALCULATED);
      return;
    }
    NZT = VALUE > MAXVALUE ? source->R.NZT * MAXVALUE : source->R.NZT * VALUE;
    RAZ = source->R.RAZ;
    R.NZT = NZT;
    R.RAZ = source->R.RAZ;
    R.KRAZ = source->R.KRAZ;
    R.BASECOST = source->R.BASECOST;
    R.DATEB = source->R.DATEB;
    R.DATEE = source->R.DATEE;
    R.KIND = source->R.KIND;
    R.DOGNZT = source->R.DOGNZT;
    R.DOGINDEX = source->R.DOGINDEX;
    R.TAX = source->R.TAX;
    CalcPriceChain(R, GetOptions());
    Set_ST_Status(ST_CALCULATED);
    UpdateStatus();
  } catch (const std::exception &e) {
    Set_ST_Status(ST_NOT_CALCULATED);
    AppLogLine(QStringLiteral("TCoeffList.Calculate ERROR: ") + QString::fromUtf8(e.what()));
  }
}

void TCoeffList::CalculateEveryCoeff() {
  for (const auto &c : List)
    c->Calculate();
}

QString TCoeffList::GetFormula() const {
  QStringList parts;
  for (const auto &c : List)
    parts << c->VALUEW.ToString();
  return parts.join(QStringLiteral(" * "));
}

bool TCoeffList::CopyFrom(const TCoeffList &Source) {
  if (&Source == this)
    return true;
  try {
    R = Source.R;
    MAXVALUE = Source.MAXVALUE;
    VALUE = Source.VALUE;
    NZT = Source.NZT;
    RAZ = Source.RAZ;
    List.clear();
    for (const auto &c : Source.List)
      if (!Append()->CopyFrom(*c))
        throw std::runtime_error("coefficient not copied");
    ST_CopyFrom(Source);
    return true;
  } catch (const std::exception &) {
    AppLogLine(QStringLiteral("Ошибка создания копии списка коэффициентов [TCoeffList.CopyFrom]"));
    return false;
  }
}

void TCoeffList::Recalc(TDate ADate) {
  TPObject *object = GetObject();
  LogWindowLine(QStringLiteral("---> Проверка коэффициентов объекта \"%1\". Всего %2.")
                    .arg(object != nullptr ? object->NAME.ToString() : QString())
                    .arg(Count()));
  QList<int> ids;
  for (const auto &c : List)
    if (!ids.contains(int(c->ID)))
      ids << int(c->ID);
  QHash<int, THeldFactorRow> rows;
  const bool read = readFactorRows(ids, ADate, rows);
  for (const auto &c : List) {
    THeldFactorRow held = read ? rows.value(int(c->ID)) : THeldFactorRow();
    g_heldRow = &held;
    const auto forget = qScopeGuard([] { g_heldRow = nullptr; });
    if (c->Exist(ADate))
      c->GetDBValue(ADate);
    else
      LogWindowLine(
          QStringLiteral("Коэффициент \"%1\" удален из сборника").arg(c->KOEFF.ToString()));
    c->JSGenerate();
  }
  CalcTotalCoeff();
}

void TCoeffList::UpdateStatus() {
  int status = ST_CALCULATED;
  for (const auto &c : List) {
    if (c->is_ST_Deleted())
      status = ST_WARNING;
    else if (c->is_ST_Used() && c->Get_ST_Status() < status)
      status = c->Get_ST_Status();
  }
  Set_ST_Status(status);
}

void TCoeffList::MarkDelete() {
  for (const auto &c : List)
    c->Set_ST_Deleted();
  UpdateStatus();
  Set_ST_Deleted();
  JSGenerate();
}

void TCoeffList::MarkStatus(int AStatus) {
  Set_ST_Status(AStatus);
  for (const auto &c : List) {
    c->MarkStatus(AStatus);
    c->JSGenerate();
  }
  JSGenerate();
}

TJSON &TCoeffList::JSGenerate() {
  const Json::TRewrite rewrite(JSON);
  Json::SetPair(JSON, "NZT", NZT.ToUtf8());
  Json::SetPair(JSON, "VALUE", VALUE.ToUtf8());
  Json::SetPair(JSON, "MAXVALUE", MAXVALUE.ToUtf8());
  Json::SetPair(JSON, "STATUS", QString::number(ST_Generate()));
  for (const auto &c : List)
    c->JSGenerate();
  PlaceLines(JSON, List.size());
  return JSON;
}

void TCoeffList::ComposeJSON(TJSON &Into) const {
  ComposeList(Into, JSON, List);
}

void TCoeffList::Parse() {
  if (!JSON.is_object())
    return;
  JsonToVDouble(JSON, "NZT", NZT);
  JsonToVDouble(JSON, "VALUE", VALUE);
  JsonToVDouble(JSON, "MAXVALUE", MAXVALUE);
  ST_Parse(statusCode(JSON));
  TJSON *lines = Json::Member(JSON, "LINES");
  if (!Json::IsArray(lines))
    return;
  for (TJSON &line : *lines) {
    if (!line.is_object())
      continue;
    TCoeff *coeff = Append();
    coeff->JSON = TakeLine(line);
    coeff->Parse();
  }
}

QString TCoeffList::ToScreen() {
  try {
    TJSON whole;
    ComposeJSON(whole);
    return QStringLiteral("Список коэффициентов\r\r") + Json::Dump(whole);
  } catch (const std::exception &) {
    return QStringLiteral("TCoeffList.ToScreen Error");
  }
}
