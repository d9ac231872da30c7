// The norm of a design object found from its natural indicator: the object's norm rows of the
// norms collection read into the estimate's NORMS table, one row scaled by the indicator or the
// table interpolated (extrapolated at 0.8 beyond its ends), the result written to the base data.

#include "Datamodule.h"
#include "MemTable.h"
#include "TesvarUtil.h"
#include "UJsonReaders.h"
#include "UNetworks.h"
#include "UNormFormula.h"
#include "UOType.h"
#include "UPObject.h"
#include "UPSmeta.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QVarLengthArray>

#include <algorithm>
#include <initializer_list>
#include <optional>

namespace {

const QString kNormNotCalculated = QStringLiteral("---> NORM NOT CALCULATED");
const QString kSectionNotSelected = QStringLiteral("---> NETWORK SECTION NOT SELECTED");

// One row of NORMS as the norm rules read it.
struct TNormRow {
  VString IDNT;
  VDouble C_VAL;
  VDouble C_DIFFIC;
  VDouble C_NZT;
};

VDouble cellDouble(const TMemTable &t, int row, int column) {
  const QVariant &v = t.CellValue(row, column);
  VDouble d;
  if (v.isValid() && !v.isNull())
    d.VSet(v.toDouble());
  return d;
}

// The columns of NORMS the rules read, looked up once per table.
struct TNormColumns {
  int IDNT, C_VAL, C_DIFFIC, C_NZT;
  explicit TNormColumns(const TMemTable &t)
      : IDNT(t.FindFieldIndex(QStringLiteral("IDNT"))),
        C_VAL(t.FindFieldIndex(QStringLiteral("C_VAL"))),
        C_DIFFIC(t.FindFieldIndex(QStringLiteral("C_DIFFIC"))),
        C_NZT(t.FindFieldIndex(QStringLiteral("C_NZT"))) {}
};

TNormRow normRow(const TMemTable &t, const TNormColumns &c, int row) {
  TNormRow r;
  const QVariant &idnt = t.CellValue(row, c.IDNT);
  if (idnt.isValid() && !idnt.isNull())
    r.IDNT.VSet(idnt.toString());
  r.C_VAL = cellDouble(t, row, c.C_VAL);
  r.C_DIFFIC = cellDouble(t, row, c.C_DIFFIC);
  r.C_NZT = cellDouble(t, row, c.C_NZT);
  return r;
}

QString categoryText(const VDouble &Diffic) {
  return Diffic.NotNull() ? TextFormat::formatFloat(u"#.0", Diffic.VALUE) : QString();
}

QString general(double Value) {
  return VDouble(Value).ToString();
}

// The log window's lines are built only while a window listens: a recalculation without one
// would spend as long on texts nobody reads as on the norm itself.
bool logWindowListens() {
  return DTAReporter() != nullptr;
}

const QString kTemplate1 = QStringLiteral(
    "[MIN_VALUE] - ([MIN_VALUE_PLUS]-[MIN_VALUE]) / ([NP_PLUS]-[MIN]) * ([MIN] - [V]) * 0.8");
const QString kTemplate2 =
    QStringLiteral("[MIN_VALUE] + ([MAX_VALUE]-[MIN_VALUE]) / ([MAX]-[MIN]) * ([V] - [MIN])");
const QString kTemplate3 = QStringLiteral(
    "[MAX_VALUE] + ([MAX_VALUE]-[MAX_VALUE_MINUS]) / ([MAX]-[NP_MINUS]) * ([V] - [MAX]) * 0.8");

struct TSlot {
  QLatin1String Name;
  const QString &Text;
};

// The template with each bracketed name replaced by its text in one pass. The texts are number
// texts, which hold no brackets, so this is what replacing the names one after another gives,
// without a search of the whole text per name.
QString fillTemplate(const QString &Template, std::initializer_list<TSlot> Slots) {
  QString out;
  out.reserve(Template.size() + 48);
  const QStringView t(Template);
  qsizetype from = 0;
  while (from < t.size()) {
    const qsizetype open = t.indexOf(u'[', from);
    const qsizetype close = open < 0 ? -1 : t.indexOf(u']', open);
    if (close < 0) {
      out += t.mid(from);
      break;
    }
    out += t.mid(from, open - from);
    const QStringView name = t.mid(open, close - open + 1);
    const TSlot *slot =
        std::find_if(Slots.begin(), Slots.end(), [&](const TSlot &s) { return name == s.Name; });
    if (slot != Slots.end())
      out += slot->Text;
    else
      out += name;
    from = close + 1;
  }
  return out;
}

} // namespace

bool TPObject::ReadNorms(TDate ADate, TMemTable &ATable) {
  bool result = true;
  TControlsDisabled off(ATable);
  ATable.Close();
  ATable.Open();
  LogWindowLine(QString());
  LogWindowLine(QStringLiteral("---> ЧТЕНИЕ НОРМ ИЗ БД <TPObject.ReadNorms>"));
  if (DTA == nullptr)
    return false;
  QSqlQuery fresh(DTA->Connection());
  QSqlQuery *kept =
      DTA->OpenSQLKept(QStringLiteral("SELECT * FROM zarn_norms WHERE (OBJECT_ID = ?) AND (? "
                                      "BETWEEN DATE_B AND DATE_E) ORDER BY SRT"),
                       fresh, {OBJECT_ID.VALUE, DateToYMD(ADate)});
  if (kept == nullptr)
    return false;
  QSqlQuery &q = *kept;
  // The columns of the result and of the table, looked up at the first row instead of by name
  // for every value of every row.
  struct TColumns {
    int Id, IdNorm, Srt, Text;
    TField IDNT, C_VAL, C_DIFFIC, C_NZT, PARAM, ID, SRT;
  };
  std::optional<TColumns> c;
  const bool listens = logWindowListens();
  try {
    while (q.next()) {
      if (!c) {
        const QSqlRecord r = q.record();
        c = TColumns{int(r.indexOf(QStringLiteral("ID"))),
                     int(r.indexOf(QStringLiteral("ID_NORM"))),
                     int(r.indexOf(QStringLiteral("SRT"))),
                     int(r.indexOf(QStringLiteral("TEXT"))),
                     ATable.FieldByName(QStringLiteral("IDNT")),
                     ATable.FieldByName(QStringLiteral("C_VAL")),
                     ATable.FieldByName(QStringLiteral("C_DIFFIC")),
                     ATable.FieldByName(QStringLiteral("C_NZT")),
                     ATable.FieldByName(QStringLiteral("PARAM")),
                     ATable.FieldByName(QStringLiteral("ID")),
                     ATable.FieldByName(QStringLiteral("SRT"))};
      }
      const int id = q.value(c->IdNorm).toInt();
      // The row is named by its ids: its deciphered text is the organisation's reference data.
      if (listens)
        LogWindowLine(QStringLiteral("NORM : %1 (%2)").arg(id).arg(q.value(c->Id).toInt()));
      TJSON obj;
      // The download of the norms collection enciphers a norm row under its ID_NORM, unlike the
      // rows of the other tables (under their ID).
      if (!DTA->RowTextDecode(q.value(c->Text).toString(), id, obj))
        continue;
      QVariant v;
      ATable.Append();
      JsonToVariantStr(obj, "NORM_IDENT", v);
      c->IDNT.SetValue(v);
      for (const auto &[field, key] : {std::pair{&c->C_VAL, "NAT_INDIC_VAL"},
                                       {&c->C_DIFFIC, "IND_DIFFIC"},
                                       {&c->C_NZT, "NZT"}}) {
        VDouble d;
        JsonToVDouble(obj, QString::fromLatin1(key), d);
        field->SetValue(d.VGetVar());
      }
      JsonToVariantStr(obj, "PARAM", v);
      c->PARAM.SetValue(v);
      c->ID.SetAsInteger(id);
      c->SRT.SetAsInteger(q.value(c->Srt).toInt());
      ATable.Post();
    }
  } catch (const std::exception &e) {
    if (ATable.State() != TDataSetState::Browse)
      ATable.Cancel();
    AppLogLine(QStringLiteral("TPObject.ReadNorms: %1").arg(QString::fromUtf8(e.what())));
    result = false;
  }
  return result;
}

bool TPObject::CalcNorm(int AObjectType, QString &AMessage) {
  TBaseData &bd = *WBList->BaseData;
  NP = bd.NP;
  if (bd.NP.IsNull()) {
    OBJ_CALC = false;
    Set_ST_UnUsed();
    return false;
  }
  TMemTable *table = Parent != nullptr ? Parent->NORMS : nullptr;
  if (table == nullptr)
    return false;
  const double kob = bd.KOB_VALUE;

  if (OType_isPerUnitNorm(AObjectType)) {
    const bool chosenRow = OType_isNormRowNP(AObjectType);
    if (chosenRow && logWindowListens())
      LogWindowLine(QStringLiteral("---> Расчет объекта типа : %1").arg(AObjectType));
    if (table->Row() < 0 || table->Row() >= table->RecordCount()) {
      AMessage = kNormNotCalculated;
      return false;
    }
    const TNormRow row = normRow(*table, TNormColumns(*table), table->Row());
    if (row.C_NZT.IsNull()) {
      AMessage = kNormNotCalculated;
      return false;
    }
    const QString normText = row.C_NZT.ToString();
    const QString category = categoryText(row.C_DIFFIC);
    bd.NPMIN = row.C_VAL;
    bd.NPMAX = row.C_VAL;
    bd.NZTMIN = row.C_NZT;
    bd.NZTMAX = row.C_NZT;
    bd.IDENTMIN = row.IDNT;
    bd.IDENTMAX = row.IDNT;
    TYPECALC = 0;
    if (chosenRow) {
      bd.R.NZT = row.C_NZT.VALUE * kob;
      bd.R.RAZ = category;
      bd.R.FORMULA = normText;
      AMessage = QStringLiteral("---> CALC NORM");
      return true;
    }
    QString formula;
    if (FloatToFixed(2, row.C_VAL) == FloatToFixed(2, 1.0))
      formula = QStringLiteral("%1 * %2").arg(normText, general(NP));
    else
      formula = QStringLiteral("%1 * %2 / %3").arg(normText, general(NP), general(bd.NPMIN));
    double value = 0;
    if (!EvalNormFormula(formula, value)) {
      bd.FORMULA = formula;
      bd.R.NZT.Clear();
      AMessage = kNormNotCalculated;
      return false;
    }
    if (logWindowListens()) {
      LogWindowLine(QStringLiteral("---> Формула : %1").arg(formula));
      LogWindowLine(QStringLiteral("---> НЗТ     : %1").arg(general(value)));
      LogWindowLine(QStringLiteral("---> Разряд  : %1").arg(category));
    }
    bd.R.NZT = RoundDigits(2, value * kob);
    bd.R.RAZ = category;
    bd.FORMULA = formula;
    AMessage = QStringLiteral("---> CALC NORM");
    return true;
  }

  if (!OType_isTableNorm(AObjectType))
    return false;

  TNetList *nets = OType_isNetwork(AObjectType) ? GetNetworks() : nullptr;
  const auto netAndSection = [&](TNet *&net, TNetSection *&section) {
    net = nets != nullptr && NET_ID.NotNull() ? nets->GetNetByID(NET_ID.VALUE) : nullptr;
    section = nets != nullptr && NET_SECTION_ID.NotNull()
                  ? nets->GetNetSection(NET_SECTION_ID.VALUE)
                  : nullptr;
    return net != nullptr && section != nullptr;
  };
  if (OType_isNetwork(AObjectType)) {
    TNet *net = nullptr;
    TNetSection *section = nullptr;
    if (!netAndSection(net, section)) {
      AMessage = kSectionNotSelected;
      return false;
    }
    NP = net->LENGTH;
    bd.NP = section->LENGTH;
  }

  const int count = table->RecordCount();
  if (count < 2) {
    AMessage = kNormNotCalculated;
    return false;
  }
  // Only the indicator values decide the mode; the two rows it takes (and the row that gives
  // the category) are read whole after.
  const TNormColumns columns(*table);
  QVarLengthArray<VDouble, 32> values(count);
  for (int i = 0; i < count; ++i)
    values[i] = cellDouble(*table, i, columns.C_VAL);
  const double np = NP;
  if (np < values.front() * 0.5 || np > values.back() * 2.0) {
    AMessage = QStringLiteral("---> SMR CALC NEED");
    SMR_FLAG = true;
    return false;
  }
  SMR_FLAG = false;

  int mode = 0;
  int lower = 0, upper = 1;
  if (np < values.front()) {
    mode = 1;
    lower = 0;
    upper = 1;
  }
  if (np >= values.back()) {
    mode = 3;
    upper = count - 1;
    lower = count - 2;
  }
  if (mode == 0) {
    mode = 2;
    for (int i = 0; i < count; ++i)
      if (np < values[i]) {
        upper = i;
        lower = i - 1;
        break;
      }
  }
  // The category is that of the first row whose value the indicator does not exceed; beyond the
  // last value, the last row's.
  int categoryRow = -1;
  if (mode == 3) {
    categoryRow = count - 1;
  } else {
    for (int i = 0; i < count && categoryRow < 0; ++i)
      if (np <= values[i])
        categoryRow = i;
  }
  const QString category =
      categoryRow < 0 ? QString() : categoryText(cellDouble(*table, categoryRow, columns.C_DIFFIC));
  const TNormRow lowerRow = normRow(*table, columns, lower);
  const TNormRow upperRow = normRow(*table, columns, upper);
  NPMIN = lowerRow.C_VAL;
  NZTMIN = lowerRow.C_NZT;
  IDENTMIN = lowerRow.IDNT;
  NPMAX = upperRow.C_VAL;
  NZTMAX = upperRow.C_NZT;
  IDENTMAX = upperRow.IDNT;
  bd.TYPECALC = mode;

  const QString vMin = NZTMIN.ToString(), vMax = NZTMAX.ToString();
  const QString nMin = NPMIN.ToString(), nMax = NPMAX.ToString(), v = NP.ToString();
  QString formula;
  if (mode == 1)
    formula = fillTemplate(kTemplate1, {{QLatin1String("[MIN_VALUE]"), vMin},
                                        {QLatin1String("[MIN_VALUE_PLUS]"), vMax},
                                        {QLatin1String("[MIN]"), nMin},
                                        {QLatin1String("[NP_PLUS]"), nMax},
                                        {QLatin1String("[V]"), v}});
  else if (mode == 2)
    formula = fillTemplate(kTemplate2, {{QLatin1String("[MIN_VALUE]"), vMin},
                                        {QLatin1String("[MAX_VALUE]"), vMax},
                                        {QLatin1String("[MAX]"), nMax},
                                        {QLatin1String("[MIN]"), nMin},
                                        {QLatin1String("[V]"), v}});
  else
    formula = fillTemplate(kTemplate3, {{QLatin1String("[MAX_VALUE]"), vMax},
                                        {QLatin1String("[MAX_VALUE_MINUS]"), vMin},
                                        {QLatin1String("[MAX]"), nMax},
                                        {QLatin1String("[NP_MINUS]"), nMin},
                                        {QLatin1String("[V]"), v}});

  if (OType_isNetwork(AObjectType) && nets != nullptr) {
    TNet *net = nullptr;
    TNetSection *section = nullptr;
    if (!netAndSection(net, section)) {
      AMessage = kSectionNotSelected;
      return false;
    }
    formula = u'(' + formula + QStringLiteral(") * ") + section->LENGTH.ToString() +
              QStringLiteral(" / ") + net->LENGTH.ToString();
  }

  double value = 0;
  if (!EvalNormFormula(formula, value)) {
    bd.FORMULA = formula;
    bd.R.NZT.Clear();
    AMessage = kNormNotCalculated;
    return false;
  }
  value = RoundDigits(2, value);
  if (logWindowListens()) {
    LogWindowLine(QStringLiteral("---> Формула : %1").arg(formula));
    LogWindowLine(QStringLiteral("---> НЗТ     : %1").arg(general(value)));
    LogWindowLine(QStringLiteral("---> Разряд  : %1").arg(category));
    LogWindowLine(QStringLiteral("---> NP      : %1").arg(bd.NP.ToString()));
    LogWindowLine(QStringLiteral("---> NPP     : %1").arg(bd.NPP.ToString()));
  }
  bd.R.NZT = RoundDigits(2, value * kob);
  bd.R.RAZ = category;
  bd.FORMULA = formula;
  bd.NPMIN = NPMIN;
  bd.NPMAX = NPMAX;
  bd.NZTMIN = NZTMIN;
  bd.NZTMAX = NZTMAX;
  bd.IDENTMIN = IDENTMIN;
  bd.IDENTMAX = IDENTMAX;
  AMessage = QStringLiteral("---> CALC NORM");
  return true;
}

bool TPObject::RecalcNorm(TDate ADate) {
  TBaseData &bd = *WBList->BaseData;
  QString message;
  if (SMR_FLAG) {
    // A cost-based norm that cannot be found leaves the object uncalculated, like a table norm.
    if (!CalcNormBySMR(OBJECT_TYPE, message))
      bd.Set_ST_Status(5);
    return true;
  }
  TMemTable *table = Parent != nullptr ? Parent->NORMS : nullptr;
  bool found = table != nullptr && ReadNorms(ADate, *table);
  if (found && OType_isPerUnitNorm(OBJECT_TYPE) && OType_isNormRowNP(OBJECT_TYPE)) {
    // The user chose one of the object's rows; the freshly read table is positioned on it again
    // (the row last read would swap the user's norm for another).
    int row = -1;
    const TNormColumns columns(*table);
    for (int i = 0; i < table->RecordCount() && row < 0; ++i) {
      const TNormRow r = normRow(*table, columns, i);
      if (!r.IDNT.IsNull() && !bd.IDENTMIN.IsNull() && r.IDNT.VALUE == bd.IDENTMIN.VALUE &&
          r.C_VAL.ASSIGN == bd.NPMIN.ASSIGN &&
          (r.C_VAL.IsNull() || r.C_VAL.VALUE == bd.NPMIN.VALUE))
        row = i;
    }
    if (row < 0) {
      message = kNormNotCalculated;
      found = false;
    } else {
      table->SetRow(row);
    }
  }
  if (found && !CalcNorm(OBJECT_TYPE, message))
    found = false;
  if (!found)
    bd.Set_ST_Status(ST_NOT_CALCULATED);
  WBList->Calculate();
  Calculate();
  LogWindowLine(message);
  if (!found) {
    // The base work's calculation would report the object calculated with no norm or an old
    // one: the base data and the base work stay at "norm not found" and the object with them.
    bd.Set_ST_Status(5);
    WBList->Set_ST_Status(5);
    Set_ST_Non_Calculated();
  }
  return true;
}
