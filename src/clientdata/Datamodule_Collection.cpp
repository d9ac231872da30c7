// The norms collection as the estimate engine picks from it: the object tree at a date, the
// organisation's own objects as one more branch of it, and the correction factors, additional
// and related works that a collection position and every level above it carry.
//
// Every statement runs on a query of its own with its values bound; the general query that
// callers walk is left alone. Rows that do not decode are counted into one box per load.

#include "Datamodule.h"
#include "DatamoduleSupport.h"

#include "JsonFacade.h"
#include "UApp_Options.h"
#include "UClientIdentity.h"
#include "UJsonReaders.h"
#include "ULogStrings.h"

#include <QSqlQuery>

#include <exception>
#include <optional>

namespace {

using DatamoduleSupport::debugLine;
using DatamoduleSupport::intColumn;
using DatamoduleSupport::logLine;

const QString kObjectsSql =
    QStringLiteral("SELECT * FROM zarn_obj WHERE ? BETWEEN DATE_B AND DATE_E");
const QString kLocObjectsSql = QStringLiteral("SELECT * FROM loc_objects ORDER BY SRT ");

// The six levels of a position: the object, its table, part, chapter, collection, and
// collection 30, each row once, valid at the date, in SRT order. One select over the position
// index rather than a UNION of six: a UNION that drops duplicates of rows with a LONGTEXT
// column builds an on-disk temporary table on every call, several times slower. A row has one
// position, so it matches at most once either way. The values of the levels are bound in
// that order, then the date.
QString sixLevelSql(const QString &table) {
  const QString level =
      QStringLiteral("(SB = ? AND CHAPT = ? AND PART = ? AND TAB = ? AND OBJECT = ?)");
  QStringList levels;
  for (int i = 0; i < 6; ++i)
    levels << level;
  return QStringLiteral("SELECT * FROM %1 WHERE (%2) AND (? BETWEEN DATE_B AND DATE_E) ORDER BY "
                        "SRT")
      .arg(table, levels.join(QStringLiteral(" OR ")));
}

QVariantList sixLevelValues(const IPObjectPosition &obj) {
  // Each level keeps the places above it and puts 0 in its own and those below it.
  const int place[5] = {obj.SB(), obj.CHAPT(), obj.PART(), obj.TAB(), obj.OBJ()};
  QVariantList values;
  for (int kept = 5; kept >= 1; --kept)
    for (int i = 0; i < 5; ++i)
      values << (i < kept ? place[i] : 0);
  values << 30 << 0 << 0 << 0 << 0 << DateToYMD(obj.DATECALC());
  return values;
}

// The second word has a Latin c, as the system has always shown it.
const QString kLocObjNotDeciphered = QStringLiteral("Ошибка ра"
                                                    "c"
                                                    "шифровывания данных");
const QString kLocObjBadJson =
    QStringLiteral("Некорректные данные в структуре JSON. (Loc_Obj_Parse_Data)");
const QString kFactorsNotDecoded =
    QStringLiteral("Parse_correction_factors_data: Ошибка распаковки данных");
const QString kWorksNotDecoded = QStringLiteral("Parse_Work_Additional_Data: Ошибка распаковки "
                                                "данных");

// The integer of a pair (0 when the pair is missing, -1 when it is no integer).
int intKey(const TJSON &obj, const char *key) {
  const QString k = QLatin1String(key);
  return Json::Member(obj, k) ? JsonToInt(obj, k) : 0;
}

// The integer in the trimmed text of a pair; none when the pair is missing or no integer.
std::optional<int> strictInt(const TJSON &obj, const char *key) {
  const std::optional<QString> text = Json::MemberText(obj, QLatin1String(key));
  if (!text)
    return std::nullopt;
  bool ok = false;
  const int v = text->trimmed().toInt(&ok);
  return ok ? std::optional<int>(v) : std::nullopt;
}

int vInt(const TJSON &obj, const char *key) {
  VInteger v;
  JsonToVInteger(obj, QLatin1String(key), v);
  return v;
}

QString vText(const TJSON &obj, const char *key) {
  VString v;
  JsonToVString(obj, QLatin1String(key), v);
  return v.VALUE;
}

void set(TMemTable &t, const char *name, const QVariant &value) {
  t.FieldByName(QLatin1String(name)).SetValue(value);
}

// One decoded ZARN_OBJ row into the object tree; false when its STATE is no integer.
bool AppendLine(TMemTable &memData, const IDataSetRead &row, const TJSON &obj) {
  const std::optional<int> state = strictInt(obj, "STATE");
  if (!state)
    return false;
  if (*state == 9)
    return true;
  const int type = JsonToInt(obj, QStringLiteral("TYPE"));
  if (type == 20099 || type == 20101 || type == 20301)
    return true;
  try {
    memData.Append();
    set(memData, "ID", intColumn(row, "ID"));
    set(memData, "SRT", intColumn(row, "SRT"));
    for (const char *key : {"PARENT_ID", "TYPE", "SB", "CHAPT", "PART", "TAB", "OBJECT",
                            "NAT_INDIC_ID", "MEASURE_ID", "REC_VER", "STATE"})
      set(memData, key, vInt(obj, key));
    VDouble maxK;
    JsonToVDouble(obj, QStringLiteral("Max_K"), maxK);
    set(memData, "MAX_K", maxK.ASSIGN ? maxK.VALUE : 0.0);
    for (const char *key : {"NAME", "S_NAME", "INF", "DOC_ID"})
      set(memData, key, vText(obj, key));
    memData.Post();
  } catch (const std::exception &) {
    debugLine(QStringLiteral("---> DTA.AppendLine Error [TDTA.GetTable_Objects]"));
    memData.Cancel();
  }
  return true;
}

// Whether a collection up to 29 is listed in the mode.
bool listedInMode(int mode, int sb) {
  switch (mode) {
  case 0:
    return true;
  case 1:
    return sb != 10 && sb != 18;
  case 2:
    return sb == 18;
  case 3:
    return sb == 10;
  default:
    return false;
  }
}

// The record of a loc_objects row; the message of the box it calls for when it does not decode.
std::optional<QString> parseLocObj(const TDTA &dta, const IDataSetRead &row, TZarn_Loc_Obj &rec) {
  rec = TZarn_Loc_Obj();
  rec.ID = intColumn(row, "ID");
  rec.SRT = intColumn(row, "SRT");
  rec.FLAG = true;
  TJSON obj;
  if (!dta.RowTextDecode(row.Value(QStringLiteral("TEXT")).toString(), rec.ID - 100000, obj)) {
    rec.FLAG = false;
    return kLocObjNotDeciphered;
  }
  // The integers are strict: a pair that holds no integer spoils the row.
  bool ok = true;
  const auto strict = [&](const char *key) {
    if (!Json::Member(obj, QLatin1String(key)))
      return 0;
    const std::optional<int> v = strictInt(obj, key);
    ok = ok && v.has_value();
    return v.value_or(0);
  };
  rec.Parent_ID = strict("PARENT_ID");
  rec.ID_Type = strict("TYP");
  rec.SB = strict("SB");
  rec.Nat_Indic_ID = strict("NAT_INDIC_ID");
  rec.Measure_ID = strict("MEASURE_ID");
  if (Json::Member(obj, QStringLiteral("SRT")))
    rec.SRT = strict("SRT");
  rec.Name = JsonToText(obj, QStringLiteral("NAME"));
  rec.Nat_Indic = JsonToText(obj, QStringLiteral("NAT_INDIC"));
  rec.Measure = JsonToText(obj, QStringLiteral("MEASURE"));
  rec.Inf = JsonToText(obj, QStringLiteral("INFO"));
  rec.STATE = strictInt(obj, "STATE").value_or(1);
  rec.IMGIndex = strictInt(obj, "IMGINDEX").value_or(-1);
  if (!ok) {
    rec.FLAG = false;
    return kLocObjBadJson;
  }
  return std::nullopt;
}

// The key columns of a factor or work row, which are read whether TEXT decodes or not.
template <typename Rec> void positionColumns(const IDataSetRead &row, Rec &rec) {
  rec.ID = intColumn(row, "ID");
  rec.SB = intColumn(row, "SB");
  rec.PART = intColumn(row, "PART");
  rec.CHAPT = intColumn(row, "CHAPT");
  rec.TAB = intColumn(row, "TAB");
  rec.OBJ = intColumn(row, "OBJECT");
  rec.SRT = intColumn(row, "SRT");
}

// A factor or work row: its key columns, then its TEXT with the keys all three tables have;
// false (rError) when TEXT does not decode.
template <typename Rec>
bool decodePositionRow(const TDTA &dta, const IDataSetRead &row, Rec &rec, TJSON &obj) {
  positionColumns(row, rec);
  if (!dta.RowTextDecode(row.Value(QStringLiteral("TEXT")).toString(), rec.ID, obj)) {
    rec.OpResult = rError;
    return false;
  }
  rec.Parent_ID = intKey(obj, "PARENT");
  rec.Doc_ID = intKey(obj, "DOC_ID");
  rec.Doc_P = intKey(obj, "DOC_P");
  return true;
}

bool parseFactor(const TDTA &dta, const IDataSetRead &row, TCorrection_Factors &rec) {
  rec.Koeff_ID = intColumn(row, "KOEFF_ID");
  TJSON obj;
  if (!decodePositionRow(dta, row, rec, obj))
    return false;
  rec.NK = intKey(obj, "NK");
  rec.Type_ID = intKey(obj, "TYPE");
  rec.Kod_Usl = intKey(obj, "KODUSL");
  rec.DOC_Name = JsonToText(obj, QStringLiteral("DOC_NAME"));
  rec.Name_Factor = JsonToText(obj, QStringLiteral("NAME_FACTOR"));
  rec.Name_Koeff = JsonToText(obj, QStringLiteral("NAME_KOEFF"));
  rec.S_Name = JsonToText(obj, QStringLiteral("S_NAME"));
  rec.Comment = JsonToText(obj, QStringLiteral("COMMENT"));
  rec.Val_Min = JsonToFloat(obj, QStringLiteral("VAL_MIN"));
  rec.Val_Max = JsonToFloat(obj, QStringLiteral("VAL_MAX"));
  rec.OpResult = rOk;
  return true;
}

// The twins of the additional and related works; IdColumn is WA_ID or WR_ID.
template <typename Rec>
bool parseWork(const TDTA &dta, const IDataSetRead &row, const char *idColumn, int &workId,
               Rec &rec) {
  workId = intColumn(row, idColumn);
  TJSON obj;
  if (!decodePositionRow(dta, row, rec, obj))
    return false;
  rec.Calc_Method = intKey(obj, "CALC_METHOD");
  rec.Rec_Ver = intKey(obj, "REC_VER");
  rec.Val = JsonToFloat(obj, QStringLiteral("VALUE"));
  rec.Doc_Name = JsonToText(obj, QStringLiteral("DOC_NAME"));
  rec.Name = JsonToText(obj, QStringLiteral("NAME"));
  rec.S_Name = JsonToText(obj, QStringLiteral("S_NAME"));
  rec.Comment = JsonToText(obj, QStringLiteral("COMMENT"));
  rec.Met_Inf = JsonToText(obj, QStringLiteral("MET_INF"));
  rec.Calc_Met_txt =
      rec.Calc_Method == 2 ? QStringLiteral("По формуле: ") + rec.Met_Inf : QString();
  rec.OpResult = rOk;
  return true;
}

template <typename Rec>
void workToDataSet(const Rec &rec, int workId, const char *idColumn, const QString &docName,
                   TMemTable &t) {
  t.Edit();
  set(t, "ID", rec.ID);
  set(t, idColumn, workId);
  set(t, "PARENT", rec.Parent_ID);
  set(t, "SRT", rec.SRT);
  set(t, "SB", rec.SB);
  set(t, "PART", rec.PART);
  set(t, "CHAPT", rec.CHAPT);
  set(t, "TAB", rec.TAB);
  set(t, "OBJECT", rec.OBJ);
  set(t, "DOC_ID", rec.Doc_ID);
  set(t, "DOC_P", rec.Doc_P);
  set(t, "DOC_NAME", docName);
  set(t, "NAME", rec.Name);
  set(t, "S_NAME", rec.S_Name);
  set(t, "CALC_METHOD", rec.Calc_Method);
  set(t, "CALC_METHOD_TEXT", rec.Calc_Met_txt);
  set(t, "VALUE", rec.Val);
  set(t, "Comment", rec.Comment);
  set(t, "REC_VER", rec.Rec_Ver);
  set(t, "MET_INF", rec.Met_Inf);
  t.Post();
}

// The loader the three tables share: the rows of the six levels, decoded, appended and filled.
template <typename Decode>
void loadSixLevels(TDTA &dta, const QString &table, const IPObjectPosition &obj, TMemTable &target,
                   const QString &notDecoded, Decode decode) {
  QSqlQuery q(dta.Connection());
  const bool opened = dta.OpenSQLOn(sixLevelSql(table), q, sixLevelValues(obj));
  if (!target.Active())
    target.Open();
  target.EmptyTable();
  if (!opened)
    return;
  TControlsDisabled off(target);
  TUndecodableRows undecodable(notDecoded);
  const TSqlRowRead row(q);
  while (q.next()) {
    target.Append();
    try {
      if (!decode(row))
        undecodable.Add(intColumn(row, "ID"));
    } catch (const std::exception &) {
      // A target without one of the columns: the row is not kept.
      target.Cancel();
      logLine(QStringLiteral("TDTA.Load ") + table + QStringLiteral(": строка не записана (ID = ") +
              QString::number(intColumn(row, "ID")) + QLatin1Char(')'));
    }
  }
}

} // namespace

void TDTA::GetTable_Objects(int Mode, TMemTable &MemData, TDate ADate) {
  QSqlQuery q(Connection());
  const bool opened = OpenSQLOn(kObjectsSql, q, {DateToYMD(ADate)});
  debugLine(QString());
  debugLine(QStringLiteral("---> Загрузка объектов на %1").arg(TextFormat::dateText(ADate)));
  debugLine(QString());
  TControlsDisabled off(MemData);
  if (!MemData.Active())
    MemData.Open();
  MemData.EmptyTable();
  if (!opened)
    return;
  const TSqlRowRead row(q);
  while (q.next()) {
    const int id = intColumn(row, "ID");
    TJSON obj;
    if (!RowTextDecode(row.Value(QStringLiteral("TEXT")).toString(), id, obj))
      continue;
    const std::optional<int> sb = strictInt(obj, "SB");
    bool listed = true;
    if (sb) {
      if (*sb == 50)
        listed = AppendLine(MemData, row, obj);
      else if (*sb < 30 && listedInMode(Mode, *sb))
        listed = AppendLine(MemData, row, obj);
    }
    if (!sb || !listed)
      logLine(QStringLiteral("TDTA.GetTable_Objects: строка zarn_obj пропущена, SB или STATE не "
                             "целое (ID = %1)")
                  .arg(id));
  }
  MemData.First();
}

void TDTA::Loc_Obj_Parse_Data(const PClientIdentity &, const IDataSetRead &DataSet,
                              TZarn_Loc_Obj &Rec) {
  if (const std::optional<QString> box = parseLocObj(*this, DataSet, Rec)) {
    TUndecodableRows undecodable(*box);
    undecodable.Add(Rec.ID);
  }
}

void TDTA::Loc_Objects_Load(TMemTable &DataSet) {
  QSqlQuery q(Connection());
  if (!OpenSQLOn(kLocObjectsSql, q) || !q.first())
    return;
  TControlsDisabled off(DataSet);
  if (!DataSet.Active())
    DataSet.Open();
  // Reported in reverse order of declaration: the rows that did not decipher first.
  TUndecodableRows badJson(kLocObjBadJson);
  TUndecodableRows notDeciphered(kLocObjNotDeciphered);
  const TSqlRowRead row(q);
  do {
    TZarn_Loc_Obj rec;
    if (const std::optional<QString> box = parseLocObj(*this, row, rec)) {
      (*box == kLocObjNotDeciphered ? notDeciphered : badJson).Add(rec.ID);
      continue;
    }
    if (rec.STATE == 2)
      continue;
    try {
      DataSet.Append();
      set(DataSet, "ID", rec.ID);
      set(DataSet, "PARENT_ID", rec.Parent_ID);
      set(DataSet, "TYPE", rec.ID_Type);
      set(DataSet, "SB", rec.SB);
      set(DataSet, "NAME", rec.Name);
      set(DataSet, "NAT_INDIC_ID", rec.Nat_Indic_ID);
      set(DataSet, "NAT_INDIC", rec.Nat_Indic);
      set(DataSet, "MEASURE_ID", rec.Measure_ID);
      set(DataSet, "MEASURE", rec.Measure);
      set(DataSet, "INF", rec.Inf);
      set(DataSet, "SRT", rec.SRT);
      set(DataSet, "IMGINDEX", rec.IMGIndex);
      set(DataSet, "STATE", rec.STATE);
      DataSet.Post();
    } catch (const std::exception &) {
      DataSet.Cancel();
      logLine(QStringLiteral("TDTA.Loc_Objects_Load: строка не записана (ID = %1)").arg(rec.ID));
    }
  } while (q.next());
  DataSet.First();
}

bool TDTA::Loc_Objects_Locate(TMemTable &DataSet, int ID, bool Reload) {
  if (Reload)
    DataSet.Close();
  Loc_Objects_Load(DataSet);
  if (!DataSet.Active() || DataSet.IsEmpty())
    return false;
  DataSet.Locate(QStringLiteral("ID"), ID);
  return true;
}

void TDTA::Loc_Objects_AppendToTree(TMemTable &MemData) {
  if (!Loc_Objects_Locate(M_LOC_OBJ, 0, true))
    return;
  TControlsDisabled off(MemData);
  if (!MemData.Active())
    MemData.Open();
  MemData.Append();
  set(MemData, "ID", 100000);
  set(MemData, "SRT", 400000000);
  for (const char *key : {"PARENT_ID", "TYPE", "SB", "CHAPT", "PART", "TAB", "OBJECT", "STATE"})
    set(MemData, key, 0);
  set(MemData, "NAME", QStringLiteral("Объекты, отсутствующие в сборниках"));
  MemData.Post();
  for (int r = 0; r < M_LOC_OBJ.RecordCount(); ++r) {
    M_LOC_OBJ.SetRow(r);
    const auto from = [this](const char *name) {
      return M_LOC_OBJ.FieldByName(QLatin1String(name)).Value();
    };
    MemData.Append();
    for (const char *key : {"ID", "PARENT_ID", "TYPE", "NAT_INDIC_ID", "MEASURE_ID", "SRT", "NAME"})
      set(MemData, key, from(key));
    set(MemData, "S_NAME", from("NAME"));
    set(MemData, "OBJECT", from("TYPE").toInt() != 0 ? 1 : 0);
    set(MemData, "SB", 30);
    set(MemData, "CHAPT", 0);
    set(MemData, "PART", 0);
    set(MemData, "TAB", 0);
    set(MemData, "MAX_K", 2.0);
    set(MemData, "INF", QStringLiteral("Объект, отсутствующий в сборниках"));
    set(MemData, "DOC_ID", 0);
    set(MemData, "REC_VER", 1);
    set(MemData, "STATE", 0);
    MemData.Post();
  }
}

void TDTA::LoadCorrectionFactors(const IPObjectPosition &Obj, TMemTable &MemData) {
  loadSixLevels(*this, QStringLiteral("correction_factors"), Obj, MemData, kFactorsNotDecoded,
                [&](const IDataSetRead &row) {
                  TCorrection_Factors rec;
                  const bool ok = parseFactor(*this, row, rec);
                  Correction_Factors_Rec_ToDataSet(rec, MemData);
                  return ok;
                });
}

void TDTA::LoadWorkAdditional(const IPObjectPosition &Obj, TMemTable &MemData) {
  loadSixLevels(*this, QStringLiteral("work_additional"), Obj, MemData, kWorksNotDecoded,
                [&](const IDataSetRead &row) {
                  TWork_Additional rec;
                  const bool ok = parseWork(*this, row, "WA_ID", rec.WA_ID, rec);
                  Work_Additional_Rec_ToDataSet(rec, MemData);
                  return ok;
                });
}

void TDTA::LoadWorkRelated(const IPObjectPosition &Obj, TMemTable &MemData) {
  loadSixLevels(*this, QStringLiteral("work_related"), Obj, MemData, kWorksNotDecoded,
                [&](const IDataSetRead &row) {
                  TWork_related rec;
                  const bool ok = parseWork(*this, row, "WR_ID", rec.WR_ID, rec);
                  Work_Related_Rec_ToDataSet(rec, MemData);
                  return ok;
                });
}

void TDTA::Parse_correction_factors_data(const IDataSetRead &DataSet, TCorrection_Factors &Rec) {
  if (!parseFactor(*this, DataSet, Rec)) {
    TUndecodableRows undecodable(kFactorsNotDecoded);
    undecodable.Add(Rec.ID);
  }
}

void TDTA::Correction_Factors_Rec_ToDataSet(const TCorrection_Factors &Rec, TMemTable &DataSet) {
  DataSet.Edit();
  set(DataSet, "ID", Rec.ID);
  set(DataSet, "KOEFF_ID", Rec.Koeff_ID);
  set(DataSet, "SRT", Rec.SRT);
  set(DataSet, "SB", Rec.SB);
  set(DataSet, "PART", Rec.PART);
  set(DataSet, "CHAPT", Rec.CHAPT);
  set(DataSet, "TAB", Rec.TAB);
  set(DataSet, "OBJECT", Rec.OBJ);
  set(DataSet, "PARENT", Rec.Parent_ID);
  set(DataSet, "Doc_ID", Rec.Doc_ID);
  set(DataSet, "Doc_P", Rec.Doc_P);
  set(DataSet, "NK", Rec.NK);
  set(DataSet, "DOC_NAME", Rec.DOC_Name);
  set(DataSet, "NAME_FACTOR", Rec.Name_Factor);
  set(DataSet, "NAME_KOEFF", Rec.Name_Koeff);
  set(DataSet, "S_NAME", Rec.S_Name);
  set(DataSet, "COMMENT", Rec.Comment);
  set(DataSet, "TYPE", Rec.Type_ID);
  set(DataSet, "KODUSL", Rec.Kod_Usl);
  set(DataSet, "VAL_MIN", Rec.Val_Min == 0 ? QVariant() : QVariant(Rec.Val_Min));
  set(DataSet, "VAL_MAX", Rec.Val_Max);
  DataSet.Post();
}

void TDTA::Parse_Work_Additional_Data(const IDataSetRead &DataSet, TWork_Additional &Rec) {
  if (!parseWork(*this, DataSet, "WA_ID", Rec.WA_ID, Rec)) {
    TUndecodableRows undecodable(kWorksNotDecoded);
    undecodable.Add(Rec.ID);
  }
}

void TDTA::Work_Additional_Rec_ToDataSet(const TWork_Additional &Rec, TMemTable &DataSet) {
  workToDataSet(Rec, Rec.WA_ID, "WA_ID", Rec.Doc_Name.trimmed(), DataSet);
}

void TDTA::Parse_Work_Related_Data(const IDataSetRead &DataSet, TWork_related &Rec) {
  if (!parseWork(*this, DataSet, "WR_ID", Rec.WR_ID, Rec)) {
    TUndecodableRows undecodable(kWorksNotDecoded);
    undecodable.Add(Rec.ID);
  }
}

void TDTA::Work_Related_Rec_ToDataSet(const TWork_related &Rec, TMemTable &DataSet) {
  workToDataSet(Rec, Rec.WR_ID, "WR_ID", Rec.Doc_Name, DataSet);
}
