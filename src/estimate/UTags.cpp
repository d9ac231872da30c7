/*
 * Holds a template's tags as a flat list whose tree shape lies only in ID and PARENT_ID, and a
 * separate list of tag and value pairs. The tree is built by Add or from JSON text, and Show
 * copies it into a memory table. Its JSON form leaves the values out: they travel in the pair
 * list, which takes them from the tree with Insert and puts them back with Fill, matched by tag
 * name.
 */
#include "UTags.h"

#include "MemTable.h"
#include "TextFormat.h"
#include "UJsonReaders.h"

#include <exception>

// ---- tag items ----

QString TTagItem::GetTagName() const {
  // Drops just the leading mark: "#U_Sum" gives "U_Sum".
  return TAGNAME.mid(1);
}

void TTagItem::SetTagName(const QString &NewTag) {
  TAGNAME = QStringLiteral("#U_") + NewTag;
}

// ---- the tag tree of a template ----

TTagList::TTagList() = default;
TTagList::~TTagList() = default;

// Returns an item owned by the list, or null if an exception stopped the work. The parent ID is
// stored without checking that such an item exists.
TTagItem *TTagList::Add(int AParent_ID, TTagItemType ATagItemType) {
  try {
    auto item = std::make_unique<TTagItem>();
    // One above the highest ID in use, so the first item of an empty list gets 1.
    item->ID = GetMaxID() + 1;
    item->SRT = item->ID;
    item->PARENT_ID = AParent_ID;
    item->ITEMTYPE = ATagItemType;
    switch (ATagItemType) {
    case itNode:
      item->CAPTION = QStringLiteral("Группа");
      break;
    case itTag:
      item->TAGNAME = QStringLiteral("#U_Без_имени");
      item->CAPTION = QStringLiteral("Тег_Без_имени");
      break;
    case itTable:
      item->TAGNAME = QStringLiteral("$TAB-Без_имени");
      item->CAPTION = QStringLiteral("Таблица_без_имени");
      break;
    case itColumn:
      item->TAGNAME = QStringLiteral("$COL-Без_имени");
      item->CAPTION = QStringLiteral("Колонка_без_имени");
      break;
    }
    // A group has no name, so there is nothing for it to clash with.
    if (!item->TAGNAME.isEmpty() && Exist(item->TAGNAME))
      item->TAGNAME = NewName(item->TAGNAME);
    // Added only now, after the name check, so the item is not compared with itself.
    Items.push_back(std::move(item));
    return Items.back().get();
  } catch (const std::exception &) {
    return nullptr;
  }
}

bool TTagList::Exist(const QString &ATag) const {
  for (const auto &item : Items)
    if (item->TAGNAME == ATag)
      return true;
  return false;
}

TTagItem *TTagList::GetItem(int Index) const {
  if (Index < 0 || Index >= int(Items.size()))
    return nullptr;
  return Items[size_t(Index)].get();
}

int TTagList::GetMaxID() const {
  int result = 0;
  for (const auto &item : Items)
    if (item->ID > result)
      result = item->ID;
  return result;
}

TTagItem *TTagList::ItemByID(int ID) const {
  for (const auto &item : Items)
    if (item->ID == ID)
      return item.get();
  return nullptr;
}

// Finds a free name by counting up in square brackets. "Sum" is tried as "Sum[1]", then "Sum[2]";
// "Sum[3]" starts at 3, so if that is taken the result is "Sum[4]". Brackets without a readable
// number restart at 1, and text after the opening bracket is dropped. A number is added even when
// Value itself is free, so Add calls Exist first.
QString TTagList::NewName(const QString &Value) const {
  QString base = Value;
  int counter = 1;
  const qsizetype open = Value.indexOf(u'[');
  const qsizetype close = Value.indexOf(u']');
  if (open >= 0 && close >= 0) {
    base = Value.left(open);
    bool ok = false;
    const int start =
        close > open ? TextFormat::toInt(Value.mid(open + 1, close - open - 1), &ok) : 0;
    if (ok)
      counter = start;
  }
  QString name;
  do {
    name = QStringLiteral("%1[%2]").arg(base).arg(counter);
    ++counter;
  } while (Exist(name));
  return name;
}

bool TTagList::Parse(const QString &Value, bool ClearBeforeParse) {
  return ParsePrefix(Value, 0, ClearBeforeParse);
}

// Prefix shifts ID, PARENT_ID and SRT alike, so links inside the added block still hold: with 100,
// item 3 under parent 2 becomes 103 under 102. Clearing happens before the text is parsed, so a
// bad text then leaves the list empty and returns false. IDs and names are not checked against
// items already present.
bool TTagList::ParsePrefix(const QString &Value, int Prefix, bool ClearBeforeParse) {
  if (ClearBeforeParse)
    Items.clear();
  TJSON array;
  if (Json::ParseArray(Value, array) != Json::ParseResult::Ok)
    return false;
  for (const TJSON &element : array) {
    if (!element.is_object())
      continue;
    auto item = std::make_unique<TTagItem>();
    item->ID = JsonToInt(element, "ID") + Prefix;
    item->PARENT_ID = JsonToInt(element, "PARENT_ID") + Prefix;
    item->SRT = JsonToInt(element, "SRT") + Prefix;
    item->TAGNAME = JsonToText(element, "TAGNAME");
    item->CAPTION = JsonToText(element, "CAPTION");
    // Kept in one byte as stored: a missing type (-1) matches none of the four kinds.
    item->ITEMTYPE =
        static_cast<TTagItemType>(static_cast<quint8>(JsonToInt(element, "TYPE")));
    Items.push_back(std::move(item));
  }
  return true;
}

// VALUE is not written, so a list read back from this text needs TTagValueList::Fill to regain its
// values.
QString TTagList::AsString() const {
  TJSON array = TJSON::array();
  for (const auto &item : Items) {
    TJSON obj = TJSON::object();
    Json::SetPair(obj, "ID", QString::number(item->ID));
    Json::SetPair(obj, "PARENT_ID", QString::number(item->PARENT_ID));
    Json::SetPair(obj, "SRT", QString::number(item->SRT));
    Json::SetPair(obj, "TAGNAME", item->TAGNAME);
    Json::SetPair(obj, "CAPTION", item->CAPTION);
    Json::SetPair(obj, "TYPE", QString::number(int(item->ITEMTYPE)));
    Json::Append(array, std::move(obj));
  }
  return Json::Dump(array);
}

void TTagList::Show(TMemTable &MT) {
  // Declared outside the try so that it still holds while the handler cancels a row.
  TControlsDisabled detached(MT);
  try {
    MT.Close();
    // The fields are made only for a table that has none; a later Show reuses them.
    if (MT.FieldCount() == 0) {
      MT.AddField(QStringLiteral("ID"), TFieldType::Integer);
      MT.AddField(QStringLiteral("PARENT_ID"), TFieldType::Integer);
      MT.AddField(QStringLiteral("TAGNAME"), TFieldType::String);
      MT.AddField(QStringLiteral("CAPTION"), TFieldType::String);
      MT.AddField(QStringLiteral("SRT"), TFieldType::Integer);
      MT.AddField(QStringLiteral("VALUE"), TFieldType::Memo);
      MT.AddField(QStringLiteral("ITEMTYPE"), TFieldType::Integer);
    }
    MT.Open();
    for (const auto &item : Items) {
      // A missing SRT reads as -1 when parsed without a prefix. The replacement is stored in the
      // item itself, so AsString writes it from then on.
      if (item->SRT < 0)
        item->SRT = item->ID;
      QVariant value = item->VALUE;
      // A column's value is a JSON array with one entry per table row. It is parsed and written
      // out again; text that is not an array is shown as null.
      if (item->ITEMTYPE == itColumn) {
        TJSON array;
        value = Json::ParseArray(item->VALUE, array) == Json::ParseResult::Ok
                    ? QVariant(Json::Dump(array))
                    : QVariant();
      }
      MT.Append();
      MT.FieldByName(QStringLiteral("ID")).SetAsInteger(item->ID);
      MT.FieldByName(QStringLiteral("PARENT_ID")).SetAsInteger(item->PARENT_ID);
      MT.FieldByName(QStringLiteral("TAGNAME")).SetAsString(item->TAGNAME);
      MT.FieldByName(QStringLiteral("CAPTION")).SetAsString(item->CAPTION);
      MT.FieldByName(QStringLiteral("SRT")).SetAsInteger(item->SRT);
      MT.FieldByName(QStringLiteral("VALUE")).SetValue(value);
      MT.FieldByName(QStringLiteral("ITEMTYPE")).SetAsInteger(int(item->ITEMTYPE));
      MT.Post();
    }
  } catch (const std::exception &) {
    // The reload stops where it failed; the window shows what was loaded.
    if (MT.Active())
      MT.Cancel();
  }
}

// Sets every item with this name, not just the first.
void TTagList::Update(const QString &ATag, const QString &AValue) {
  for (const auto &item : Items)
    if (item->TAGNAME == ATag)
      item->VALUE = AValue;
}

// ---- tag values ----

TTagValue::TTagValue(const QString &ATag, const QString &AValue) : TAG(ATag), VALUE(AValue) {}

TTagValueList::TTagValueList() = default;
TTagValueList::~TTagValueList() = default;

// Does not look for an existing pair. Lookups stop at the first match, so a second pair with the
// same tag stays hidden; Insert replaces the value instead.
void TTagValueList::Add(const QString &ATag, const QString &AValue) {
  TAGS.push_back(std::make_unique<TTagValue>(ATag, AValue));
}

void TTagValueList::Insert(const QString &ATag, const QString &AValue) {
  if (TTagValue *pair = GetTagValue(ATag))
    pair->VALUE = AValue;
  else
    Add(ATag, AValue);
}

// Groups and tables are passed over. If a tag name occurs twice in the tree, the later item's
// value wins.
void TTagValueList::Insert(const TTagList &ATagList) {
  for (const auto &item : ATagList.Items)
    if (item->ITEMTYPE == itTag || item->ITEMTYPE == itColumn)
      Insert(item->TAGNAME, item->VALUE);
}

// An item without a pair is emptied, so no value from an earlier fill remains.
void TTagValueList::Fill(TTagList &ATagList) const {
  for (const auto &item : ATagList.Items) {
    const TTagValue *pair = GetTagValue(item->TAGNAME);
    item->VALUE = pair != nullptr ? pair->VALUE : QString();
  }
}

TTagValue *TTagValueList::GetTagValue(const QString &ATag) const {
  for (const auto &pair : TAGS)
    if (pair->TAG == ATag)
      return pair.get();
  return nullptr;
}

TTagValue *TTagValueList::TagValueByIndex(int AIndex) const {
  if (AIndex < 0 || AIndex >= int(TAGS.size()))
    return nullptr;
  return TAGS[size_t(AIndex)].get();
}

// An unknown tag gives a null variant, which differs from a known tag whose value is empty.
QVariant TTagValueList::GetValue(const QString &ATag) const {
  const TTagValue *pair = GetTagValue(ATag);
  return pair != nullptr ? QVariant(pair->VALUE) : QVariant();
}

// Takes one table row's entry, counted from 0: for ["a","b"] index 1 gives b and index 2 gives
// null. A value that is not an array is returned whole for any index, so a plain tag repeats on
// each row.
QVariant TTagValueList::GetValue(const QString &ATag, int Index) const {
  const TTagValue *pair = GetTagValue(ATag);
  if (pair == nullptr)
    return {};
  TJSON array;
  if (Json::ParseArray(pair->VALUE, array) != Json::ParseResult::Ok)
    return pair->VALUE;
  // A row the table does not have prints as an absent value.
  if (Index < 0 || size_t(Index) >= array.size())
    return {};
  return Json::ValueText(array[size_t(Index)]);
}

TJSON TTagValueList::ToJSON() const {
  TJSON array = TJSON::array();
  for (const auto &pair : TAGS) {
    TJSON obj = TJSON::object();
    Json::SetPair(obj, "TAG", pair->TAG);
    Json::SetPair(obj, "VALUE", pair->VALUE);
    Json::Append(array, std::move(obj));
  }
  return array;
}

// Merges into the pairs already held, without clearing them: a known tag gets the new value. An
// entry lacking either TAG or VALUE is skipped.
void TTagValueList::Parse(const TJSON *JA) {
  if (!Json::IsArray(JA))
    return;
  for (const TJSON &element : *JA) {
    const auto tag = Json::MemberText(element, "TAG");
    const auto value = Json::MemberText(element, "VALUE");
    if (tag && value)
      Insert(*tag, *value);
  }
}
