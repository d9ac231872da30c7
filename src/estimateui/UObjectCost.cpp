/*
 * Supports the cost-based calculation of an object: it reads a stored list of sector ids into a
 * table, checks dates, costs and required texts, clears old results and computes a price index for
 * a future period. The functions do not call one another and keep no state, so the caller decides
 * their order. FutureIndex returns its number together with a readable formula built step by step
 * beside it.
 */
#include "UObjectCost.h"

#include "JsonFacade.h"
#include "TesvarUtil.h"
#include "UPObject.h"

#include <QDate>

namespace ObjectCost {

namespace {

QString valueText(double AValue) {
  return VDouble(AValue).ToString();
}

// A JSON element as a whole number: an integer, a number without a fraction or the text of an
// integer.
bool elementId(const TJSON &AElement, int &AId) {
  if (AElement.is_number_integer()) {
    AId = AElement.get<int>();
    return true;
  }
  if (AElement.is_number_float()) {
    const double d = AElement.get<double>();
    // The round trip through int detects a fraction: 3.0 comes back equal and is taken as 3, while
    // 3.5 comes back as 3 and is rejected.
    if (d != static_cast<double>(static_cast<int>(d)))
      return false;
    AId = static_cast<int>(d);
    return true;
  }
  if (AElement.is_string()) {
    bool ok = false;
    AId = TextFormat::toInt(Json::ValueText(AElement).trimmed(), &ok);
    return ok;
  }
  return false;
}

} // namespace

void DefineM_STI(TMemTable &Table) {
  Table.Close();
  Table.ClearFields();
  Table.AddField(QStringLiteral("ID"), TFieldType::Integer);
  Table.AddField(QStringLiteral("SECTOR"), TFieldType::String);
  Table.AddField(QStringLiteral("TECHN_PROP"), TFieldType::Integer);
  Table.AddField(QStringLiteral("TECHN_INDEX"), TFieldType::Float);
  Table.Open();
}

// Elements that are not whole numbers are skipped without stopping the rest: [5, 7.0, "9", 2.5]
// gives rows 5, 7 and 9. Text that is not a JSON array adds no rows.
void M_STI_Parse(TMemTable &M_STI, const QString &AList, const TMemTable *ASectors) {
  TControlsDisabled off(M_STI);
  M_STI.Close();
  M_STI.Open();
  TJSON list;
  if (Json::ParseArray(AList, list) != Json::ParseResult::Ok)
    return;
  for (const TJSON &element : list) {
    int id = 0;
    if (!elementId(element, id))
      continue;
    M_STI.Append();
    M_STI.FieldByName(QStringLiteral("ID")).SetAsInteger(id);
    // An id the sector table does not know still gets its row, with only ID filled.
    const int row =
        ASectors != nullptr ? ASectors->FindRow({QStringLiteral("ID")}, {QVariant(id)}) : -1;
    if (row >= 0)
      for (const char *f : {"SECTOR", "TECHN_PROP", "TECHN_INDEX"}) {
        const int column = ASectors->FindFieldIndex(QLatin1String(f));
        if (column >= 0)
          M_STI.FieldByName(QLatin1String(f)).SetValue(ASectors->CellValue(row, column));
      }
    M_STI.Post();
  }
  M_STI.First();
}

TDate AnalogueDate(TDate AChosen, TDate ADateCalc) {
  return AChosen > ADateCalc ? ADateCalc : AChosen;
}

bool EquipmentCostFits(const VDouble &AAnalogueCost, double AEquipmentCost) {
  // An unassigned analogue cost counts as 0, so it fits only an equipment cost of zero or less.
  // Equal costs fit.
  const double analogue = AAnalogueCost.IsNull() ? 0.0 : AAnalogueCost.VALUE;
  return analogue >= AEquipmentCost;
}

void ClearResults(TPObject &AObject) {
  for (VDouble *v :
       {&AObject.SMR_PRICE_LIMIT, &AObject.SMR_INDEX, &AObject.SMR_PRICE, &AObject.SMR_NZT,
        &AObject.SMR_MIN, &AObject.SMR_MAX, &AObject.SMR_NZTMIN, &AObject.SMR_NZTMAX})
    v->Clear();
  AObject.SMR_FORMULA_INDEX.Clear();
  AObject.SMR_FORMULA.Clear();
  AObject.OBJ_CALC = false;
  // This result sits in the base work, not in the object, so it needs its own clearing; WBList and
  // its BaseData must exist.
  AObject.WBList->BaseData->R.NZT.Clear();
}

// There are two kinds of refusal: wrong dates fill AMessage, while a blank text returns false with
// AMessage empty. Equal dates pass, and an unassigned date skips the comparison.
bool IsReadyToSave(const VDate &ADateSSO, const VDate &ADateCalc, const QStringList &ATexts,
                   QString &AMessage) {
  AMessage.clear();
  if (!ADateSSO.IsNull() && !ADateCalc.IsNull() && ADateSSO.VALUE > ADateCalc.VALUE) {
    AMessage = QStringLiteral("Дата (%1), на которую указана сметная стоимость объекта аналога, "
                              "не должна быть больше чем дата расчета (%2)")
                   .arg(ADateSSO.ToString(), ADateCalc.ToString());
    return false;
  }
  for (const QString &text : ATexts)
    if (text.trimmed().isEmpty())
      return false;
  return true;
}

// The result is P, the growth before the period, times Q, the halved growth within it. It is -1
// when a row is unreadable or AWithin is empty, and AFormula may then be half built. Each factor
// is written to the text and multiplied in separately, so a change to one needs the same change in
// the other.
double FutureIndex(const QList<TCostIndexRow> &ABefore, const QList<TCostIndexRow> &AWithin,
                   TDate AStart, TDate AEnd, QString &AFormula) {
  const QDate start = TextFormat::toQDate(AStart);
  const QDate end = TextFormat::toQDate(AEnd);
  // Before the period.
  double P = 1;
  double last = 1;
  AFormula = ABefore.isEmpty() ? QStringLiteral("1 ") : QString();
  for (int i = 0; i < ABefore.size(); ++i) {
    if (!ABefore[i].Readable)
      return -1;
    last = ABefore[i].Value;
    P *= last;
    AFormula = i == 0 ? valueText(last) : AFormula + QStringLiteral(" * ") + valueText(last);
  }
  // The days of the start month before the start day.
  const int a = start.day();
  const int m = start.daysInMonth();
  // Takes the last earlier index for the days already passed in the start month. With an index of
  // 1.03 and a start on the 11th of a 30-day month this is 0.03 * 10 / 30 + 1 = 1.01. A start on
  // the 1st gives exactly 1 and adds no factor.
  const double lead = (last - 1) * (a - 1) / m + 1;
  if (lead > 1) {
    AFormula += QStringLiteral(" * ") +
                QStringLiteral("((%1 - 1) * %2  / %3 + 1)").arg(valueText(last)).arg(a - 1).arg(m);
    P *= lead;
  }
  // Within the period.
  if (AWithin.isEmpty())
    return -1;
  for (const TCostIndexRow &row : AWithin)
    if (!row.Readable)
      return -1;
  const int b = end.day();
  double Q = 1;
  QString T;
  if (AWithin.size() == 1) {
    const double v = AWithin.first().Value;
    // Both end days count: the 11th to the 20th is 10 days, so 1.03 in a 30-day month gives 1.01.
    Q = (v - 1) * (b - a + 1) / m + 1;
    T = QStringLiteral("[(%1 - 1) * %2 / %3 + 1]").arg(valueText(v)).arg(b - a + 1).arg(m);
  } else {
    const double first = AWithin.first().Value;
    // The first month counts from the start day to its end: from the 11th of 30 days that is 20
    // days, and 1.03 gives 1.02.
    Q = (first - 1) * (m - a + 1) / m + 1;
    T = QStringLiteral("[(%1 - 1) * %2 / %3 + 1]").arg(valueText(first)).arg(m - a + 1).arg(m);
    // Only the months between the first and the last row enter whole; with two rows the loop does
    // not run.
    for (int i = 1; i + 1 < AWithin.size(); ++i) {
      T += QStringLiteral(" * ") + valueText(AWithin[i].Value);
      Q *= AWithin[i].Value;
    }
    const TCostIndexRow &lastRow = AWithin.last();
    const double v = lastRow.Value;
    // Say the last row is March and the period ends on 15 May. A count of two months multiplies
    // the March index in whole for March and April, and the factor after the loop covers the days
    // of May.
    TDate endMonth = 0;
    TextFormat::tryEncodeDate(end.year(), end.month(), 1, &endMonth);
    // Months of the period past the last published index take that index.
    if (AEnd > lastRow.MY && endMonth != lastRow.MY)
      for (int k = MonthsBetweenDates(lastRow.MY, endMonth); k > 0; --k) {
        T += QStringLiteral(" * ") + valueText(v);
        Q *= v;
      }
    // The end month is divided by its own length, not by that of the start month: 1.031 up to the
    // 15th of 31 days gives 1.015.
    const int k = end.daysInMonth();
    T += QStringLiteral(" * ") +
         QStringLiteral("[(%1 - 1) * %2  / %3 + 1]").arg(valueText(v)).arg(b).arg(k);
    Q *= (v - 1) * b / k + 1;
  }
  // Half the rise over the period.
  Q = (Q - 1) / 2 + 1;
  T = QStringLiteral("((%1 - 1) / 2 + 1)").arg(T);
  AFormula += QStringLiteral(" * ( ") + T + QStringLiteral(" )");
  return P * Q;
}

} // namespace ObjectCost
