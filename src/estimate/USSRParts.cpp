/*
 * Builds a three-level sum of five values: elements under numbered chapters, chapters under one
 * list. AddElement or AddList puts elements in place, Calculate then works from the bottom up, and
 * Text writes the stored sums as JSON. Text does not sum anything itself, so Calculate has to run
 * after the last change to the elements. A chapter reaches the directory through its Parent
 * pointer to the list.
 */
#include "USSRParts.h"

#include "JsonFacade.h"
#include "MemTable.h"
#include "UJsonReaders.h"

#include <algorithm>

namespace {
const QString kNotAssigned = QStringLiteral("не распределено");
}

// ---- TSSRElement ----

TSSRElement::TSSRElement() {
  Reset();
}

void TSSRElement::Reset() {
  NZT.VSet(0);
  NORMPRICESSR.VSet(0);
  NORMPRICESSRIND.VSet(0);
  NORMPRICESSROBL.VSet(0);
  NORMPRICESSROBLIND.VSet(0);
}

void TSSRElement::AddValues(const TSSRElement &Other) {
  NZT = NZT + Other.NZT;
  NORMPRICESSR = NORMPRICESSR + Other.NORMPRICESSR;
  NORMPRICESSRIND = NORMPRICESSRIND + Other.NORMPRICESSRIND;
  NORMPRICESSROBL = NORMPRICESSROBL + Other.NORMPRICESSROBL;
  NORMPRICESSROBLIND = NORMPRICESSROBLIND + Other.NORMPRICESSROBLIND;
}

void TSSRElement::WriteValues(TJSON &Obj) const {
  Json::SetPair(Obj, "NZT", NZT.ToUtf8());
  Json::SetPair(Obj, "NORMPRICESSR", NORMPRICESSR.ToUtf8());
  Json::SetPair(Obj, "NORMPRICESSRIND", NORMPRICESSRIND.ToUtf8());
  Json::SetPair(Obj, "NORMPRICESSROBL", NORMPRICESSROBL.ToUtf8());
  Json::SetPair(Obj, "NORMPRICESSROBLIND", NORMPRICESSROBLIND.ToUtf8());
}

void TSSRElement::ReadValues(const TJSON &Obj) {
  JsonToVDouble(Obj, "NZT", NZT);
  JsonToVDouble(Obj, "NORMPRICESSR", NORMPRICESSR);
  JsonToVDouble(Obj, "NORMPRICESSRIND", NORMPRICESSRIND);
  JsonToVDouble(Obj, "NORMPRICESSROBL", NORMPRICESSROBL);
  JsonToVDouble(Obj, "NORMPRICESSROBLIND", NORMPRICESSROBLIND);
}

TJSON TSSRElement::JSONElement() const {
  TJSON obj = TJSON::object();
  Json::SetPair(obj, "CAPTION", CAPTION);
  Json::SetPair(obj, "NAME", NAME);
  WriteValues(obj);
  return obj;
}

QString TSSRElement::ToString() const {
  return Json::Dump(JSONElement());
}

// ---- TSSRPart ----

TSSRPart::TSSRPart(int PartID) : ID(PartID) {}

// Reset comes first so that a repeated call does not double the sums: elements with NZT 10 and 5
// give 15 each time. It clears only the five values, so NAME survives it.
void TSSRPart::Calculate() {
  Reset();
  for (const auto &e : Elems)
    AddValues(*e);
  const TMemTable *dir = Parent != nullptr ? Parent->DataSet : nullptr;
  if (dir != nullptr && dir->FindFieldIndex(QStringLiteral("VAL")) >= 0) {
    const int nameColumn = dir->FindFieldIndex(QStringLiteral("S_NAME"));
    const int row = dir->FindRow({QStringLiteral("VAL")}, {ID});
    if (row >= 0 && nameColumn >= 0)
      NAME = dir->CellValue(row, nameColumn).toString();
  }
  // Tested after the directory lookup, so this caption wins even if the directory has a row for 0.
  if (ID == 0)
    NAME = kNotAssigned;
}

// The chapter's NAME is not written; after reading the text back, Calculate has to look it up
// again.
TJSON TSSRPart::JSONObject(bool WithElements) const {
  TJSON obj = TJSON::object();
  Json::SetPair(obj, "ID", QString::number(ID));
  WriteValues(obj);
  if (WithElements) {
    TJSON elements = TJSON::array();
    for (const auto &e : Elems)
      Json::Append(elements, e->JSONElement());
    Json::SetPair(obj, "ELEMENTS", std::move(elements));
  }
  return obj;
}

QString TSSRPart::ToString() const {
  return Json::Dump(JSONObject(true));
}

QString TSSRPart::ToTotal() const {
  return Json::Dump(JSONObject(false));
}

// ---- TSSRPartList ----

TSSRPartList::TSSRPartList(const TMemTable *ADataSet) : DataSet(ADataSet) {}

TSSRPart *TSSRPartList::FindPart(int PartID) const {
  for (const auto &p : PartsList)
    if (p->ID == PartID)
      return p.get();
  return nullptr;
}

// The element belongs to its chapter. Elements are held by pointer, so the returned address stays
// good as more are added.
TSSRElement *TSSRPartList::AddElement(int PartID, const QString &ACaption) {
  TSSRPart *part = FindPart(PartID);
  if (part == nullptr) {
    PartsList.push_back(std::make_unique<TSSRPart>(PartID));
    part = PartsList.back().get();
    // Calculate reads the directory through this pointer, so the list must stay at the same
    // address while its chapters are in use.
    part->Parent = this;
  }
  part->Elems.push_back(std::make_unique<TSSRElement>());
  TSSRElement *element = part->Elems.back().get();
  element->CAPTION = ACaption;
  return element;
}

// Only the chapter totals are read; any ELEMENTS are ignored. A chapter written with three
// elements therefore comes back as one element holding their sum.
void TSSRPartList::AddList(const QString &APartListString, const QString &ACaption) {
  TJSON root;
  if (Json::ParseObject(APartListString, root) != Json::ParseResult::Ok)
    return;
  const TJSON *parts = Json::Member(root, "PARTS");
  if (!Json::IsArray(parts))
    return;
  for (const TJSON &p : *parts) {
    // Declared inside the loop so that a number read for one chapter cannot carry over to the
    // next.
    VInteger id;
    JsonToVInteger(p, "ID", id);
    if (id.IsNull())
      continue;
    AddElement(id.VALUE, ACaption)->ReadValues(p);
  }
}

void TSSRPartList::Calculate() {
  Reset();
  for (const auto &p : PartsList) {
    // The chapter must be summed before it is added, or the list would take its old totals.
    p->Calculate();
    AddValues(*p);
  }
}

void TSSRPartList::SortByID() {
  std::stable_sort(PartsList.begin(), PartsList.end(),
                   [](const auto &a, const auto &b) { return a->ID < b->ID; });
}

QString TSSRPartList::Text(bool WithElements) const {
  TJSON obj = TJSON::object();
  WriteValues(obj);
  TJSON parts = TJSON::array();
  for (const auto &p : PartsList)
    Json::Append(parts, p->JSONObject(WithElements));
  Json::SetPair(obj, "PARTS", std::move(parts));
  return Json::Dump(obj);
}

QString TSSRPartList::ToString() const {
  return Text(true);
}

QString TSSRPartList::ToTotal() const {
  return Text(false);
}
