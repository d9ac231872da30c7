// The cost-based norm of a design object: the analog object's estimated cost brought to the
// base date of the construction-work norms with the published monthly cost indexes, then looked
// up in the norms of construction works (interpolated, or extrapolated at 0.8 beyond the ends).
// Every failure is reported with its cause; a norm is never kept from a calculation that failed.

#include "Datamodule.h"
#include "MemTable.h"
#include "TesvarUtil.h"
#include "UNormFormula.h"
#include "UPObject.h"
#include "UPSmeta.h"

#include <QDate>

namespace {

// The calculation date from which the second variant of the method applies.
TDate methodChangeDate() {
  // Encoded once, on the first call. The comparisons with it are strict, so 6 February 2023 itself
  // already belongs to the second variant.
  static const TDate d = [] {
    TDate t = 0;
    TextFormat::tryEncodeDate(2023, 2, 6, &t);
    return t;
  }();
  return d;
}

QDate toQDate(TDate Date) {
  // Day 0 of the serial is 30 December 1899, so 44963 is 6 February 2023. The cast drops a time of
  // day held in the fraction.
  return QDate(1899, 12, 30).addDays(static_cast<qint64>(Date));
}

TDate fromQDate(const QDate &Date) {
  TDate t = 0;
  TextFormat::tryEncodeDate(Date.year(), Date.month(), Date.day(), &t);
  return t;
}

// Numbers enter the norm formula as this text, and the text is what gets evaluated, so digits past
// the second decimal of a cost or norm play no part in the result.
QString fixed2(double Value) {
  return FloatToFixed(2, Value);
}

// The list starts at 0, so callers pass the month less one.
const QStringList &monthNames() {
  static const QStringList names = {
      QStringLiteral("Январь"),  QStringLiteral("Февраль"), QStringLiteral("Март"),
      QStringLiteral("Апрель"),  QStringLiteral("Май"),     QStringLiteral("Июнь"),
      QStringLiteral("Июль"),    QStringLiteral("Август"),  QStringLiteral("Сентябрь"),
      QStringLiteral("Октябрь"), QStringLiteral("Ноябрь"),  QStringLiteral("Декабрь")};
  return names;
}

// A failure of the cost-based norm, with the cause shown after "---> Расчет СМР : Ошибка: ".
struct TSMRFailure : std::runtime_error {
  // The cause is stored as UTF-8, and the handlers must read what() back with fromUtf8 to keep the
  // Cyrillic text intact.
  explicit TSMRFailure(const QString &Cause) : std::runtime_error(Cause.toStdString()) {}
};

// Why the last LoadSMRIndexes gave false, for the cost-based norm's message; empty when no
// index was published for the months asked.
QString lastIndexFailure;

// One row of the norms table, copied out for the search. The zero defaults matter: a default row
// serves as the lower bound when the cost equals that of the first row.
struct TCostRow {
  int ID = 0;
  double Cost = 0;
  double Norm = 0;
};

// Builds the index as a product of monthly factors, with the month of the analog's date counted by
// its days. It returns false without a cause when there are no rows to use, and throws when rows
// exist but the index cannot be worked out; LoadSMRIndexes turns the throw into a kept cause.
bool loadSMRIndexes(TPObject &o, TDate ADateGlobal, TDate ADateSSO, TDate AFirstDate,
                    QString &FORMULA) {
  // For an analog dated after the base date the period ends the day before: with a base of 1
  // January and an analog date of 16 March it runs from 1 January to 15 March.
  if (ADateSSO >= AFirstDate)
    ADateSSO -= 1;
  TDate from = 0, to = 0;
  const QDate sso = toQDate(ADateSSO);
  if (ADateSSO >= AFirstDate) {
    from = AFirstDate;
    to = ADateSSO;
  } else {
    // An analog dated before the base starts the range on the last day of the previous month, so a
    // row dated the first of the analog's month falls inside: 10 November gives 31 October. The
    // range ends the day before the base date.
    from = fromQDate(QDate(sso.year(), sso.month(), 1).addDays(-1));
    to = AFirstDate - 1;
  }
  const int type = ADateGlobal < methodChangeDate() ? 1 : 11;
  LogWindowLine(QString());
  LogWindowLine(QStringLiteral("[ TPObject.LoadSMRIndexes Begin ]"));
  // The statement is written to the log for the reader; the rows themselves come from the RowSpan
  // call below, so a change to the selection has to be made in both places.
  LogWindowLine(QStringLiteral("---> SQL = SELECT * FROM COST_INDEXES WHERE \"%1\" BETWEEN DATE_B "
                               "AND DATE_E AND (MY BETWEEN \"%2\" AND \"%3\") AND TYPE = %4 "
                               "ORDER BY MY")
                    .arg(DateToYMD(ADateGlobal), DateToYMD(from), DateToYMD(to))
                    .arg(type));
  if (DTA == nullptr)
    return false;
  std::span<const TCostIndexRow> rows;
  if (!DTA->CostIndexes().RowSpan(type, ADateGlobal, from, to, rows))
    return false;
  // This exit leaves no cause behind, and calcCostBased then reports that no indexes are published
  // between the two dates.
  if (rows.empty())
    return false;
  // Taken from the analog's date after the one-day step back above, so D counts the last day that
  // belongs to the period.
  const int D = sso.day(), M = sso.month(), Y = sso.year(), DIM = sso.daysInMonth();
  TMemTable *mind = o.Parent != nullptr ? o.Parent->MIND : nullptr;
  // The month table is emptied once rows have been found, so an attempt that finds none leaves its
  // earlier contents in place.
  if (mind != nullptr)
    mind->EmptyTable();
  QString F;
  const int n = static_cast<int>(rows.size());
  for (int i = 0; i < n; ++i) {
    const TCostIndexRow &row = rows[i];
    // A month whose index cannot be read would make the whole index wrong.
    if (!row.Readable)
      throw TSMRFailure(QStringLiteral("индекс стоимости %1 не прочитан").arg(row.ID));
    // Indexes are held in percent: 103.1 becomes the factor 1.031.
    double v = row.Value / 100;
    QString P = VDouble(v).ToString();
    QString suffix;
    // The last month counts for its first D days. With a factor of 1.031 and 15 of 31 days it
    // becomes (1.031 - 1) * 15 / 31 + 1 = 1.015.
    if (i == n - 1 && ADateSSO > AFirstDate) {
      P = QStringLiteral("((%1 - 1) * %2 / %3 + 1)").arg(VDouble(v).ToString()).arg(D).arg(DIM);
      // The rounded v goes to the month table alone. The index is evaluated from the text in P,
      // which keeps the unrounded expression.
      v = RoundDigits(3, (v - 1) * D / DIM + 1);
      suffix = QStringLiteral(" (%1.%2.%3-%4.%5.%6)")
                   .arg(TextFormat::paddedNumber(1, 2), TextFormat::paddedNumber(M, 2),
                        TextFormat::paddedNumber(Y, 2), TextFormat::paddedNumber(D, 2),
                        TextFormat::paddedNumber(M, 2))
                   .arg(Y);
    }
    // The first month counts from day D to its end, both included, hence DIM + 1 - D. For the 16th
    // of a 30-day month that is 15 days, and a factor of 1.02 becomes 1.01. This and the branch
    // above exclude each other, so a single row is not reduced twice.
    if (i == 0 && ADateSSO < AFirstDate) {
      P = QStringLiteral("((%1 - 1) * %2 / %3 + 1)")
              .arg(VDouble(v).ToString())
              .arg(DIM + 1 - D)
              .arg(DIM);
      v = RoundDigits(3, double(DIM + 1 - D) * (v - 1) / DIM + 1);
      suffix = QStringLiteral(" (%1.%2.%3-%4.%5.%6)")
                   .arg(TextFormat::paddedNumber(D, 2), TextFormat::paddedNumber(M, 2),
                        TextFormat::paddedNumber(Y, 2), TextFormat::paddedNumber(DIM, 2),
                        TextFormat::paddedNumber(M, 2))
                   .arg(Y);
    }
    // The part-month factors carry their own brackets, so joining with a multiplication sign keeps
    // their value, as in "1.02 * ((1.031 - 1) * 15 / 31 + 1)".
    F = F.isEmpty() ? P : F + QStringLiteral(" * ") + P;
    if (mind != nullptr) {
      const QDate my = toQDate(row.MY);
      try {
        mind->Append();
        mind->FieldByName(QStringLiteral("TYPE")).SetAsInteger(type);
        mind->FieldByName(QStringLiteral("MONTH")).SetAsInteger(my.month());
        mind->FieldByName(QStringLiteral("YEAR")).SetAsInteger(my.year());
        mind->FieldByName(QStringLiteral("MY")).SetAsDateTime(row.MY);
        mind->FieldByName(QStringLiteral("TEXTDATE"))
            .SetAsString(
                QStringLiteral("%1 %2").arg(monthNames().value(my.month() - 1)).arg(my.year()) +
                suffix);
        mind->FieldByName(QStringLiteral("VALUE")).SetAsFloat(v);
        mind->Post();
      } catch (const std::exception &) {
        // A month row that cannot be written is dropped and the loop goes on: its factor is
        // already in F, so the index stays complete and the table just lacks a line.
        mind->Cancel();
      }
    }
  }
  // Handed out before evaluation, so the caller has the text even when evaluating it fails. It
  // stays the plain product; the inverted form below goes to SMR_FORMULA_INDEX.
  FORMULA = F;
  double value = 0;
  if (!EvalNormFormula(F, value))
    throw TSMRFailure(QStringLiteral("индекс стоимости не вычислен"));
  o.SMR_FORMULA_INDEX = F;
  const POptions *options = o.Options();
  // An analog dated later than the base has to be brought back in time, so the growth is inverted:
  // a product of 1.25 gives an index of 0.8. The test uses the object's own date, not the one
  // moved back a day above.
  if (options != nullptr && o.SMR_DATE_SSO.VALUE > options->SMR_DATE_BASE.VALUE) {
    if (value == 0)
      throw TSMRFailure(QStringLiteral("индекс стоимости равен 0"));
    o.SMR_FORMULA_INDEX = QStringLiteral("1 / (%1)").arg(F);
    value = 1 / value;
  }
  o.SMR_INDEX = RoundDigits(6, value);
  LogWindowLine(QStringLiteral("---> Result : %1").arg(o.SMR_INDEX.ToString()));
  LogWindowLine(QStringLiteral("---> Formula : %1").arg(o.SMR_FORMULA_INDEX.VALUE));
  LogWindowLine(QStringLiteral("---> Количество индексов : %1")
                    .arg(mind != nullptr ? mind->RecordCount() : 0));
  LogWindowLine(QStringLiteral("[ TPObject.LoadSMRIndexes End ]"));
  LogWindowLine(QString());
  return true;
}

bool calcCostBased(TPObject &o, bool After, QString &AMessage) {
  o.SMR_FLAG = true;
  // Set to true again only after the norm has been stored, so each early return and each failure
  // leaves the object marked as not calculated.
  o.OBJ_CALC = false;
  o.TYPECALC = 4;
  if (o.SMR_PERCENT_LIMIT.IsNull()) {
    AMessage = QStringLiteral("Не указан отраслевой коэффициент сложности проектирования");
    return false;
  }
  if (o.SMR_RAZ.IsNull()) {
    AMessage = QStringLiteral("Не указана категория объекта проектирования");
    return false;
  }
  if (o.SMR_DATE_SSO.IsNull()) {
    AMessage = QStringLiteral("Укажите дату, на которую установлена стоимость объекта-аналога");
    return false;
  }
  // A cost of 0 has no share and no index to bring it anywhere: it is as good as none.
  if (o.SMR_SSO.IsNull() || o.SMR_SSO.VALUE == 0) {
    AMessage = QStringLiteral("Укажите сметную стоимость объекта-аналога");
    return false;
  }
  TBaseData &bd = *o.WBList->BaseData;
  try {
    const POptions *options = o.Options();
    if (options == nullptr)
      throw TSMRFailure(QStringLiteral("нет параметров сметы"));
    // A missing SMR_STO counts as 0, which makes the share 0 and lets the subtraction below go
    // ahead.
    if (o.SMR_STO.IsNull())
      o.SMR_STO = 0.0;
    // The first variant compares this share with the limit below, so it has to be brought up to
    // date before that. The second variant does not read it.
    if (!After)
      o.Calculate_SMR_PERCENT();

    const TMemTable *msmr = o.Parent != nullptr ? o.Parent->MSMR : nullptr;
    std::vector<TCostRow> table;
    if (msmr != nullptr) {
      const int cId = msmr->FindFieldIndex(QStringLiteral("ID"));
      const int cCost = msmr->FindFieldIndex(QStringLiteral("RCOST"));
      const int cNorm = msmr->FindFieldIndex(QStringLiteral("RNZT"));
      // The search below takes the first row whose cost reaches the price, so the norms must stand
      // in ascending order of RCOST.
      for (int i = 0; i < msmr->RecordCount(); ++i)
        table.push_back({msmr->CellValue(i, cId).toInt(), msmr->CellValue(i, cCost).toDouble(),
                         msmr->CellValue(i, cNorm).toDouble()});
    }
    if (table.empty())
      throw TSMRFailure(QStringLiteral("нормы СМР не загружены"));

    QString indexFormula;
    // Besides the formula, this call sets SMR_INDEX, which the price below is multiplied by, so it
    // must succeed before the price is worked out.
    if (!o.LoadSMRIndexes(options->DATECALC.VALUE, o.SMR_DATE_SSO.VALUE,
                          options->SMR_DATE_BASE.VALUE, indexFormula)) {
      if (!lastIndexFailure.isEmpty())
        throw TSMRFailure(lastIndexFailure);
      throw TSMRFailure(
          QStringLiteral("нет опубликованных индексов стоимости с %1 по %2")
              .arg(DateToDMY(std::min(o.SMR_DATE_SSO.VALUE, options->SMR_DATE_BASE.VALUE)),
                   DateToDMY(std::max(o.SMR_DATE_SSO.VALUE, options->SMR_DATE_BASE.VALUE))));
    }
    LogWindowLine(QStringLiteral("---> Индексы загружены"));

    if (After) {
      o.SMR_PRICE_LIMIT = o.SMR_SSO;
    } else if (o.SMR_PERCENT.NotNull() && o.SMR_PERCENT.VALUE > o.SMR_PERCENT_LIMIT.VALUE) {
      if (o.SMR_PERCENT_LIMIT.VALUE == 100)
        throw TSMRFailure(QStringLiteral("отраслевой коэффициент равен 100"));
      // Finds the total in which SMR_STO would take exactly the limit. With SMR_SSO 1000, SMR_STO
      // 400 and a limit of 20 the share is 40, and 600 * 100 / 80 = 750: the 600 left is then 80%
      // of the total. A limit of 100 would divide by zero, hence the test above.
      o.SMR_PRICE_LIMIT = RoundDigits(2, (o.SMR_SSO.VALUE - o.SMR_STO.VALUE) * 100 /
                                             (100 - o.SMR_PERCENT_LIMIT.VALUE));
    } else {
      o.SMR_PRICE_LIMIT = RoundDigits(2, o.SMR_SSO.VALUE);
    }
    o.SMR_PRICE = RoundDigits(2, o.SMR_INDEX * o.SMR_PRICE_LIMIT);
    const double X = o.SMR_PRICE;

    int upper = -1;
    // With costs 100, 200 and 300, a price of 250 gives upper 2 and lower 1, a price of 350 gives
    // upper -1 and lower 2, and a price of 50 gives upper 0 and lower -1.
    for (int i = 0; i < static_cast<int>(table.size()); ++i)
      if (table[i].Cost >= X) {
        upper = i;
        break;
      }
    const int lower = upper < 0 ? static_cast<int>(table.size()) - 1 : upper - 1;

    QString formula;
    // The closing bracket is part of each placeholder, so "[MIN]" does not match inside
    // "[MIN_VALUE]" and the replacements can be made in any order.
    const auto put = [&formula](const char *Placeholder, double Value) {
      ReplaceInPlace(formula, QString::fromLatin1(Placeholder), fixed2(Value));
    };
    // Continues the line through the first two rows downwards at 0.8 of its slope, so a second row
    // is required. With norms 40 at 100 and 60 at 200, a price of 50 gives 40 - 20 / 100 * 50 *
    // 0.8 = 32.
    if (upper == 0 && X < table[0].Cost) {
      if (table.size() < 2)
        throw TSMRFailure(QStringLiteral("стоимость ниже единственной строки норм СМР"));
      const TCostRow &u = table[0], &u2 = table[1];
      formula = After ? QStringLiteral("( [MIN_VALUE] - ([MIN_VALUE_PLUS]-[MIN_VALUE]) / "
                                       "([NP_PLUS]-[MIN]) * ([MIN]-[V]) * 0.8 ) * [PERCENT]")
                      : QStringLiteral("[MIN_VALUE] - ([MIN_VALUE_PLUS]-[MIN_VALUE]) / "
                                       "([NP_PLUS]-[MIN]) * ([MIN]-[V]) * 0.8");
      put("[MIN_VALUE]", u.Norm);
      put("[MIN]", u.Cost);
      put("[NP_PLUS]", u2.Cost);
      put("[V]", X);
      put("[MIN_VALUE_PLUS]", u2.Norm);
      o.SMR_TYPE = smtLow;
      o.SMR_MIN = u.Cost;
      o.SMR_MAX = u2.Cost;
      o.SMR_NZTMIN = u.Norm;
      o.SMR_NZTMAX = u2.Norm;
    } else if (upper < 0) {
      // The line through the last two rows is continued upwards in the same way: with 60 at 200
      // and 80 at 300, a price of 350 gives 80 + 20 / 100 * 50 * 0.8 = 88.
      if (lower < 1)
        throw TSMRFailure(QStringLiteral("стоимость выше единственной строки норм СМР"));
      const TCostRow &l = table[lower], &l0 = table[lower - 1];
      formula = After ? QStringLiteral("( [MAX_VALUE] + ([MAX_VALUE]-[MAX_VALUE_MINUS]) / "
                                       "([MAX]-[NP_MINUS]) * ([V]-[MAX]) * 0.8 ) * [PERCENT]")
                      : QStringLiteral("[MAX_VALUE] + ([MAX_VALUE]-[MAX_VALUE_MINUS]) / "
                                       "([MAX]-[NP_MINUS]) * ([V]-[MAX]) * 0.8");
      put("[MAX_VALUE]", l.Norm);
      put("[MAX]", l.Cost);
      put("[NP_MINUS]", l0.Cost);
      put("[V]", X);
      put("[MAX_VALUE_MINUS]", l0.Norm);
      o.SMR_TYPE = smtHigh;
      o.SMR_MIN = l0.Cost;
      o.SMR_MAX = l.Cost;
      o.SMR_NZTMIN = l0.Norm;
      o.SMR_NZTMAX = l.Norm;
    } else {
      // Reached without a lower row when the price equals the first cost. Interpolating from 0
      // then gives that row's norm unchanged: 0 + 40 / 100 * 100 = 40. Between 60 at 200 and 80 at
      // 300, a price of 250 gives 70.
      const TCostRow none;
      const TCostRow &l = lower >= 0 ? table[lower] : none, &u = table[upper];
      formula = After ? QStringLiteral("( [MIN_VALUE] + ([MAX_VALUE]-[MIN_VALUE]) / ([MAX]-[MIN]) "
                                       "* ([V]-[MIN]) ) * [PERCENT]")
                      : QStringLiteral("[MIN_VALUE] + ( ([MAX_VALUE]-[MIN_VALUE]) / "
                                       "([MAX]-[MIN]) ) * ([V]-[MIN])");
      put("[MIN_VALUE]", l.Norm);
      put("[MAX]", u.Cost);
      put("[MAX_VALUE]", u.Norm);
      put("[V]", X);
      put("[MIN]", l.Cost);
      o.SMR_TYPE = smtBetween;
      o.SMR_MIN = l.Cost;
      o.SMR_MAX = u.Cost;
      o.SMR_NZTMIN = l.Norm;
      o.SMR_NZTMAX = u.Norm;
    }
    // The second variant raises the norm by the limit instead of capping the share: a limit of 20
    // gives the factor 1.20, so a norm of 70 becomes 84. It must be filled in before the formula
    // is evaluated.
    if (After)
      put("[PERCENT]", (100 + o.SMR_PERCENT_LIMIT.VALUE) / 100);
    o.SMR_FORMULA = formula;
    double value = 0;
    if (!EvalNormFormula(formula, value))
      throw TSMRFailure(QStringLiteral("формула не вычислена"));
    o.SMR_NZT = RoundDigits(2, value);
    o.OBJ_CALC = true;
    bd.R.RAZ = o.SMR_RAZ;
    bd.R.NZT = o.SMR_NZT;
    AMessage = QStringLiteral("---> Расчет СМР : Успешно");
    return true;
  } catch (const std::exception &e) {
    // The norm is cleared both on the object and in the base data's record, so a value from an
    // earlier successful run is not taken for the result of this one.
    o.SMR_NZT.Clear();
    bd.R.NZT.Clear();
    AMessage = QStringLiteral("---> Расчет СМР : Ошибка: ") + QString::fromUtf8(e.what());
    return false;
  }
}

} // namespace

void TPObject::Calculate_SMR_PERCENT() {
  if (SMR_SSO.IsNull() || SMR_STO.IsNull() || SMR_SSO.VALUE == 0) {
    // An unset share counts as not over the limit in calcCostBased, which then takes the cost as
    // it is. The test for 0 also guards the division below.
    SMR_PERCENT.Clear();
    return;
  }
  // Rounded to one decimal before it is compared: 20.04 becomes 20.0 and does not exceed a limit
  // of 20.
  SMR_PERCENT = RoundDigits(1, SMR_STO.VALUE / SMR_SSO.VALUE * 100);
}

bool TPObject::LoadSMRNorms(const VDate &ADate) {
  if (ADate.IsNull() || Parent == nullptr || Parent->MSMR == nullptr || DTA == nullptr)
    return false;
  LogWindowLine(QStringLiteral("---> SELECT * FROM NORMS_SMR WHERE \"%1\" BETWEEN DATE_B AND "
                               "DATE_E ORDER BY SRT")
                    .arg(DateToYMD(ADate.VALUE)));
  // Fills the estimate's shared norms table, which calcCostBased reads later; an empty table makes
  // that calculation fail.
  if (DTA->LoadNormsSMR(*Parent->MSMR, ADate.VALUE) != rOk) {
    LogWindowLine(QStringLiteral("---> Нормы СМР отсутствуют"));
    return false;
  }
  const POptions *options = Options();
  // The base date is read from the options for the log line and is not set here; the estimate's
  // SetDateCalc sets it after loading the norms.
  LogWindowLine(QStringLiteral("---> Установлена дата норм СМР : ") +
                (options != nullptr && !options->SMR_DATE_BASE.IsNull()
                     ? DateToDMY(options->SMR_DATE_BASE.VALUE)
                     : QString()));
  return true;
}

bool TPObject::LoadSMRIndexes(TDate ADateGlobal, TDate ADateSSO, TDate AFirstDate,
                              QString &FORMULA) {
  FORMULA.clear();
  // Cleared before each attempt, so the cause of an earlier failure cannot be reported for this
  // one.
  lastIndexFailure.clear();
  try {
    return loadSMRIndexes(*this, ADateGlobal, ADateSSO, AFirstDate, FORMULA);
  } catch (const std::exception &e) {
    lastIndexFailure = QString::fromUtf8(e.what());
    return false;
  }
}

bool TPObject::CalcNormBySMR(int AObjectType, QString &AMessage) {
  const POptions *options = Options();
  // Without options the second variant is chosen, and it reports the missing options once the
  // object's own inputs have passed their checks.
  if (options != nullptr && options->DATECALC.VALUE < methodChangeDate())
    return CalcNormBySMR_before60223(AObjectType, AMessage);
  return CalcNormBySMR_after60223(AObjectType, AMessage);
}

bool TPObject::CalcNormBySMR_before60223(int, QString &AMessage) {
  return calcCostBased(*this, false, AMessage);
}

bool TPObject::CalcNormBySMR_after60223(int, QString &AMessage) {
  return calcCostBased(*this, true, AMessage);
}
