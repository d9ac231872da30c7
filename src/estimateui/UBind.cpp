/*
 * Keeps the data behind a choice of correction factors: a tree in which one row is current
 * (Underground) and a tree of rows to tick (Land), both read from correction_factors. FillData
 * loads them and must run before Restore, which looks up a saved choice among the loaded rows.
 * UndergroundChanged and ChangeLand follow a change in either tree. They, and a successful
 * Restore, end in ShowResult, where GetSumLand rebuilds RES from the current row and the ticks,
 * and the label texts are then set.
 */
#include "UBind.h"

#include "Datamodule.h"
#include "TesvarUtil.h"
#include "TextFormat.h"
#include "UApp_Options.h"
#include "UCiphers.h"
#include "UClientIdentity.h"
#include "UJsonReaders.h"
#include "UPrompts.h"
#include "UWorkAdditional.h"

#include <QHash>
#include <QSqlQuery>

#include <functional>

namespace {

void defineTable(TMemTable &Table, bool WithCheck) {
  Table.Close();
  Table.ClearFields();
  // ID has to stay the first field: GetSumLand reads it as column 0.
  Table.AddField(QStringLiteral("ID"), TFieldType::Integer);
  Table.AddField(QStringLiteral("PARENT"), TFieldType::Integer);
  Table.AddField(QStringLiteral("VALUE"), TFieldType::Float);
  Table.AddField(QStringLiteral("TEXT"), TFieldType::Memo);
  if (WithCheck)
    Table.AddField(QStringLiteral("CHECK"), TFieldType::Boolean);
  Table.Open();
}

// Tells headings from rows that can be chosen. A row naming itself as its parent does not count as
// its own child, and a row without an ID has no children.
bool rowHasChildren(const TMemTable &Table, int Row) {
  const int id = Table.FindFieldIndex(QStringLiteral("ID"));
  const int parent = Table.FindFieldIndex(QStringLiteral("PARENT"));
  const QVariant key = Table.CellValue(Row, id);
  if (key.isNull())
    return false;
  for (int r = 0; r < Table.RecordCount(); ++r)
    if (r != Row && !Table.CellValue(r, parent).isNull() &&
        Table.CellValue(r, parent).toInt() == key.toInt())
      return true;
  return false;
}

QString numberText(double Value) {
  return TextFormat::generalText(Value);
}

} // namespace

TBindData::TBindData() {
  defineTable(Underground, false);
  defineTable(Land, true);
  // Before anything is chosen the total is the base value alone.
  L_TOTAL = numberText(ConstructionTypeValues[vsBinding]);
}

// Adds the rows of one SB without emptying the table, which lets FillData gather several into one.
void TBindData::fillRows(TMemTable &Table, int SB, bool Report) {
  if (DTA == nullptr)
    return;
  QSqlQuery q(DTA->Connection());
  if (!DTA->OpenSQLOn(QStringLiteral("SELECT * FROM correction_factors WHERE SB = ?"), q, {SB}))
    return;
  const int textColumn = q.record().indexOf(QStringLiteral("TEXT"));
  const int idColumn = q.record().indexOf(QStringLiteral("ID"));
  int place = 0;
  while (q.next()) {
    ++place;
    const int id = q.value(idColumn).toInt();
    TJSON obj;
    if (!DTA->RowTextDecode(q.value(textColumn).toString(), id, obj)) {
      // A text that deciphers but is no object is passed over without a word.
      QString plain;
      // Deciphered a second time just to tell the two failures apart: a text that cannot be
      // deciphered is reported when Report is set, one that is no object is not.
      const bool deciphered =
          App_Options != nullptr && App_Options->Act_Identity &&
          RowDecryptRC(q.value(textColumn).toString(), App_Options->Act_Identity->KEY_IDENT, id,
                       plain, false) == rOk;
      if (Report && !deciphered)
        Prompts::Ask(Prompts::MessageRequest(
            mInfo, {bOk}, QStringLiteral("Ошибка расшифровки FillData [I = %1]").arg(place)));
      continue;
    }
    Table.Append();
    Table.FieldByName(QStringLiteral("ID")).SetAsInteger(id);
    if (const auto parent = Json::MemberText(obj, "PARENT")) {
      bool ok = false;
      const int p = TextFormat::toInt(*parent, &ok);
      // A PARENT that is no integer leaves the field null, which makes the row a root.
      if (ok)
        Table.FieldByName(QStringLiteral("PARENT")).SetAsInteger(p);
    }
    if (const auto name = Json::MemberText(obj, "NAME_KOEFF"))
      Table.FieldByName(QStringLiteral("TEXT")).SetAsString(*name);
    VDouble value;
    JsonToVDoubleNZ(obj, "VAL_MIN", value);
    // Left null when there is no value; the sums test for null and don't take it for 0.
    if (value.NotNull())
      Table.FieldByName(QStringLiteral("VALUE")).SetAsFloat(value.VALUE);
    Table.Post();
  }
}

void TBindData::FillData(int SB) {
  Underground.DisableControls();
  Underground.EmptyTable();
  fillRows(Underground, SB, true);
  Underground.First();
  Underground.EnableControls();
  LBL_VAR = SB >= 1 && SB <= 3
                ? QStringLiteral("Значение коэффициента по переработке назменой части проекта "
                                 "жилищно-гражданского назначения:")
                : QStringLiteral("Значение коэффициента по переработке наземной части проекта "
                                 "производственного назначения:");
  Land.DisableControls();
  Land.EmptyTable();
  // Three groups share one table, and rows that fail to decode are skipped here without a message.
  for (int sb : {32, 33, 34})
    fillRows(Land, sb, false);
  Land.First();
  Land.EnableControls();
}

// Takes the JSON that GetSumLand builds. Text that is no object gives false and changes nothing.
bool TBindData::Restore(const QString &JEditString) {
  TJSON obj;
  if (Json::ParseObject(JEditString, obj) != Json::ParseResult::Ok)
    return false;
  LogWindowLine(QString());
  LogWindowLine(QStringLiteral("---> LINK DESCRIPTION : ") + JEditString);
  if (const auto uid = Json::MemberText(obj, "UID")) {
    bool ok = false;
    const int id = TextFormat::toInt(*uid, &ok);
    if (ok)
      Underground.Locate(QStringLiteral("ID"), id);
  }
  // LIST is a text with a JSON array inside it, as GetSumLand writes it, so it is parsed on its
  // own.
  if (const auto list = Json::MemberText(obj, "LIST")) {
    TJSON ids;
    if (Json::ParseArray(*list, ids) == Json::ParseResult::Ok) {
      QList<int> ticked;
      for (const TJSON &v : ids) {
        bool ok = false;
        const int id = TextFormat::toInt(Json::ValueText(v), &ok);
        if (ok)
          ticked << id;
      }
      const int idColumn = Land.FindFieldIndex(QStringLiteral("ID"));
      const int checkColumn = Land.FindFieldIndex(QStringLiteral("CHECK"));
      // Ticks are only set, not cleared, so the rows should be freshly loaded.
      for (int r = 0; r < Land.RecordCount(); ++r)
        if (ticked.contains(Land.CellValue(r, idColumn).toInt()))
          Land.SetCellValue(r, checkColumn, true);
    }
  }
  UndergroundChanged();
  return true;
}

// Only a row without children counts. A heading, a row without a value or no current row gives 0.
void TBindData::UndergroundChanged() {
  const int row = Underground.Row();
  L_UNDER = QStringLiteral("0");
  if (row >= 0 && !rowHasChildren(Underground, row)) {
    const QVariant v =
        Underground.CellValue(row, Underground.FindFieldIndex(QStringLiteral("VALUE")));
    if (!v.isNull())
      L_UNDER = numberText(v.toDouble());
  }
  ShowResult();
}

// Flips the tick of the current row; on a heading the tick stays and just the result is refreshed.
void TBindData::ChangeLand() {
  const int row = Land.Row();
  if (row >= 0 && !rowHasChildren(Land, row)) {
    const int checkColumn = Land.FindFieldIndex(QStringLiteral("CHECK"));
    Land.SetCellValue(row, checkColumn, !Land.CellValue(row, checkColumn).toBool());
  }
  ShowResult();
}

// Row numbers with each parent ahead of its children and siblings in table order. IDs 1, 2 (parent
// 1), 3 and 4 (parent 1) come out as 1, 2, 4, 3. Rows whose parents form a loop are not reached
// from any root and are left out.
QList<int> TBindData::LandTreeOrder() const {
  const int idColumn = Land.FindFieldIndex(QStringLiteral("ID"));
  const int parentColumn = Land.FindFieldIndex(QStringLiteral("PARENT"));
  QHash<int, int> rowOfId;
  for (int r = 0; r < Land.RecordCount(); ++r)
    if (!Land.CellValue(r, idColumn).isNull())
      rowOfId.insert(Land.CellValue(r, idColumn).toInt(), r);
  QHash<int, QList<int>> children;
  QList<int> roots;
  for (int r = 0; r < Land.RecordCount(); ++r) {
    const QVariant p = Land.CellValue(r, parentColumn);
    // An unknown parent is treated like a missing one, so its row becomes a root and still
    // appears.
    const auto parent = p.isNull() ? rowOfId.constEnd() : rowOfId.constFind(p.toInt());
    if (parent == rowOfId.constEnd() || *parent == r)
      roots << r;
    else
      children[*parent] << r;
  }
  QList<int> order;
  QList<bool> seen(Land.RecordCount(), false);
  const std::function<void(int)> walk = [&](int r) {
    if (seen[r])
      return;
    seen[r] = true;
    order << r;
    for (int c : children.value(r))
      walk(c);
  };
  for (int r : roots)
    walk(r);
  return order;
}

bool TBindData::GetSumLand() {
  QString formula = numberText(ConstructionTypeValues[vsBinding]);
  const int row = Underground.Row();
  const QString uid =
      row >= 0 ? QString::number(Underground.CellValue(row, 0).toInt()) : QStringLiteral("0");
  // UndergroundChanged writes exactly this text when nothing counts, which keeps an empty term out
  // of the formula.
  if (L_UNDER != QLatin1String("0"))
    formula += QStringLiteral(" + ") + L_UNDER;
  RES = Json::Object(6);
  TJSON list = TJSON::array();
  double sum = 0;
  const int idColumn = Land.FindFieldIndex(QStringLiteral("ID"));
  const int valueColumn = Land.FindFieldIndex(QStringLiteral("VALUE"));
  const int checkColumn = Land.FindFieldIndex(QStringLiteral("CHECK"));
  for (int r : LandTreeOrder()) {
    const QVariant check = Land.CellValue(r, checkColumn);
    if (check.isNull() || !check.toBool())
      continue;
    const QVariant value = Land.CellValue(r, valueColumn);
    const int id = Land.CellValue(r, idColumn).toInt();
    // A ticked row without a value is logged and left out of the sum, the formula and LIST alike.
    if (value.isNull()) {
      LogWindowLine(QStringLiteral("GetSumLand Line Error. ID = %1").arg(id));
      continue;
    }
    // Rounded at each step so that binary remainders don't build up: 0.1 and 0.2 give 0.3. SUM
    // covers the ticked rows only; L_UNDER has its own pair.
    sum = RoundDigits(6, sum + value.toDouble());
    formula += QStringLiteral(" + ") + numberText(value.toDouble());
    Json::Append(list, TJSON(id));
  }
  Json::AppendPair(RES, "UVALUE", L_UNDER);
  Json::AppendPair(RES, "UID", uid);
  Json::AppendPair(RES, "SUM", numberText(sum));
  Json::AppendPair(RES, "LIST", Json::Dump(list));
  Json::AppendPair(RES, "TOTAL", L_TOTAL);
  Json::AppendPair(RES, "FORMULA", formula);
  return true;
}

void TBindData::ShowResult() {
  // Must come first, since SUM is read back from the RES it fills. With 0.15 ticked and 0.2 in
  // L_UNDER, the total is the base value plus 0.35.
  GetSumLand();
  L_LAND = Json::MemberText(RES, "SUM").value_or(QStringLiteral("0"));
  const double total = TextFormat::toDouble(L_LAND) + ConstructionTypeValues[vsBinding] +
                       TextFormat::toDouble(L_UNDER);
  L_TOTAL = numberText(RoundDigits(6, total));
}
