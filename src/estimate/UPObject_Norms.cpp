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

const QString kTemplate1 = QStringLiteral(
    "[MIN_VALUE] - ([MIN_VALUE_PLUS]-[MIN_VALUE]) / ([NP_PLUS]-[MIN]) * ([MIN] - [V]) * 0.8");
const QString kTemplate2 =
    QStringLiteral("[MIN_VALUE] + ([MAX_VALUE]-[MIN_VALUE]) / ([MAX]-[MIN]) * ([V] - [MIN])");
const QString kTemplate3 = QStringLiteral(
    "[MAX_VALUE] + ([MAX_VALUE]-[MAX_VALUE_MINUS]) / ([MAX]-[NP_MINUS]) * ([V] - [MAX]) * 0.8");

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
  QSqlQuery q(DTA->Connection());
  if (!DTA->OpenSQLOn(QStringLiteral("SELECT * FROM zarn_norms WHERE (OBJECT_ID = ?) AND (? "
                                     "BETWEEN DATE_B AND DATE_E) ORDER BY SRT"),
                      q, {OBJECT_ID.VALUE, DateToYMD(ADate)}))
    return false;
  try {
    while (q.next()) {
      const int id = q.value(QStringLiteral("ID_NORM")).toInt();
      // The row is named by its ids: its deciphered text is the organisation's reference data.
      const int rowKey = q.value(QStringLiteral("ID")).toInt();
      LogWindowLine(QStringLiteral("NORM : %1 (%2)").arg(id).arg(rowKey));
      TJSON obj;
      // The replication enciphers the row under its own ID, as every other collection row.
      if (!DTA->RowTextDecode(q.value(QStringLiteral("TEXT")).toString(), rowKey, obj))
        continue;
      QVariant v;
      ATable.Append();
      JsonToVariantStr(obj, QStringLiteral("NORM_IDENT"), v);
      ATable.FieldByName(QStringLiteral("IDNT")).SetValue(v);
      for (const auto &[column, key] :
           {std::pair{"C_VAL", "NAT_INDIC_VAL"}, {"C_DIFFIC", "IND_DIFFIC"}, {"C_NZT", "NZT"}}) {
        VDouble d;
        JsonToVDouble(obj, QString::fromLatin1(key), d);
        ATable.FieldByName(QString::fromLatin1(column)).SetValue(d.VGetVar());
      }
      JsonToVariantStr(obj, QStringLiteral("PARAM"), v);
      ATable.FieldByName(QStringLiteral("PARAM")).SetValue(v);
      ATable.FieldByName(QStringLiteral("ID")).SetAsInteger(id);
      ATable.FieldByName(QStringLiteral("SRT"))
          .SetAsInteger(q.value(QStringLiteral("SRT")).toInt());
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
    if (chosenRow)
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
    LogWindowLine(QStringLiteral("---> Формула : %1").arg(formula));
    LogWindowLine(QStringLiteral("---> НЗТ     : %1").arg(general(value)));
    LogWindowLine(QStringLiteral("---> Разряд  : %1").arg(category));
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
  std::vector<TNormRow> rows;
  rows.reserve(count);
  const TNormColumns columns(*table);
  for (int i = 0; i < count; ++i)
    rows.push_back(normRow(*table, columns, i));
  const double np = NP;
  if (np < rows.front().C_VAL * 0.5 || np > rows.back().C_VAL * 2.0) {
    AMessage = QStringLiteral("---> SMR CALC NEED");
    SMR_FLAG = true;
    return false;
  }
  SMR_FLAG = false;

  QString category;
  for (int i = count - 1; i >= 0; --i)
    if (np <= rows[i].C_VAL)
      category = categoryText(rows[i].C_DIFFIC);

  int mode = 0;
  int lower = 0, upper = 1;
  if (np < rows.front().C_VAL) {
    mode = 1;
    lower = 0;
    upper = 1;
  }
  if (np >= rows.back().C_VAL) {
    mode = 3;
    upper = count - 1;
    lower = count - 2;
    category = categoryText(rows.back().C_DIFFIC);
  }
  if (mode == 0) {
    mode = 2;
    for (int i = 0; i < count; ++i)
      if (np < rows[i].C_VAL) {
        upper = i;
        lower = i - 1;
        break;
      }
  }
  NPMIN = rows[lower].C_VAL;
  NZTMIN = rows[lower].C_NZT;
  IDENTMIN = rows[lower].IDNT;
  NPMAX = rows[upper].C_VAL;
  NZTMAX = rows[upper].C_NZT;
  IDENTMAX = rows[upper].IDNT;
  bd.TYPECALC = mode;

  QString formula = mode == 1 ? kTemplate1 : mode == 2 ? kTemplate2 : kTemplate3;
  const QString vMin = NZTMIN.ToString(), vMax = NZTMAX.ToString();
  const QString nMin = NPMIN.ToString(), nMax = NPMAX.ToString(), v = NP.ToString();
  if (mode == 1) {
    ReplaceInPlace(formula, QStringLiteral("[MIN_VALUE]"), vMin);
    ReplaceInPlace(formula, QStringLiteral("[MIN_VALUE_PLUS]"), vMax);
    ReplaceInPlace(formula, QStringLiteral("[MIN]"), nMin);
    ReplaceInPlace(formula, QStringLiteral("[NP_PLUS]"), nMax);
  } else if (mode == 2) {
    ReplaceInPlace(formula, QStringLiteral("[MIN_VALUE]"), vMin);
    ReplaceInPlace(formula, QStringLiteral("[MAX_VALUE]"), vMax);
    ReplaceInPlace(formula, QStringLiteral("[MAX]"), nMax);
    ReplaceInPlace(formula, QStringLiteral("[MIN]"), nMin);
  } else {
    ReplaceInPlace(formula, QStringLiteral("[MAX_VALUE]"), vMax);
    ReplaceInPlace(formula, QStringLiteral("[MAX_VALUE_MINUS]"), vMin);
    ReplaceInPlace(formula, QStringLiteral("[MAX]"), nMax);
    ReplaceInPlace(formula, QStringLiteral("[NP_MINUS]"), nMin);
  }
  ReplaceInPlace(formula, QStringLiteral("[V]"), v);

  if (OType_isNetwork(AObjectType) && nets != nullptr) {
    TNet *net = nullptr;
    TNetSection *section = nullptr;
    if (!netAndSection(net, section)) {
      AMessage = kSectionNotSelected;
      return false;
    }
    formula = QStringLiteral("(%1) * %2 / %3")
                  .arg(formula, section->LENGTH.ToString(), net->LENGTH.ToString());
  }

  double value = 0;
  if (!EvalNormFormula(formula, value)) {
    bd.FORMULA = formula;
    bd.R.NZT.Clear();
    AMessage = kNormNotCalculated;
    return false;
  }
  value = RoundDigits(2, value);
  LogWindowLine(QStringLiteral("---> Формула : %1").arg(formula));
  LogWindowLine(QStringLiteral("---> НЗТ     : %1").arg(general(value)));
  LogWindowLine(QStringLiteral("---> Разряд  : %1").arg(category));
  LogWindowLine(QStringLiteral("---> NP      : %1").arg(bd.NP.ToString()));
  LogWindowLine(QStringLiteral("---> NPP     : %1").arg(bd.NPP.ToString()));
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
