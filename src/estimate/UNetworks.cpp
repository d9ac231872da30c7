/*
 * Keeps an estimate's networks, each with a length divided into sections, and turns them to and
 * from JSON. TNetList owns the nets and each TNet owns its sections; ids for both come from two
 * counters in the list, so a section id is meant to be unique across all nets. Lengths feed the
 * free-length sums and the display texts, where ReCalcDigits settles the number of decimals that
 * ReDisplay then uses. JSParse restores nets, sections and counters, and JSGenerate writes them
 * back.
 */
#include "UNetworks.h"

#include "TesvarUtil.h"
#include "TextFormat.h"
#include "UJsonReaders.h"
#include "UPrompts.h"
#include "UWorkAdditional.h"

#include <algorithm>
#include <exception>

// ---- TNet ----

TNetSection *TNet::Append(double Value) {
  // Goes through the other overload, so parent and id are assigned in one place.
  auto section = std::make_unique<TNetSection>(this);
  section->LENGTH.VSet(Value);
  return Append(std::move(section));
}

// Takes ownership, and overwrites any id the section had with the next one of the list. A net
// outside a list leaves the id alone. The returned pointer lasts until the section is removed.
TNetSection *TNet::Append(std::unique_ptr<TNetSection> ANetSection) {
  ANetSection->Parent = this;
  if (Parent != nullptr)
    ANetSection->ID.VSet(++Parent->COUNTER_SECTION);
  List.push_back(std::move(ANetSection));
  return List.back().get();
}

// The list's section counter is not turned back, so ids of removed sections are not given out
// again.
bool TNet::Clear() {
  List.clear();
  return true;
}

TNetSection *TNet::GetSectionByID(int ID) const {
  for (const auto &s : List)
    if (s->ID == ID)
      return s.get();
  return nullptr;
}

double TNet::GetSumLength() const {
  double sum = 0.0;
  for (const auto &s : List)
    sum += s->LENGTH.VALUE;
  // Rounding to three decimals removes binary noise: 0.1 + 0.2 adds up to 0.30000000000000004 and
  // becomes 0.3.
  return RoundDigits(3, sum);
}

// The section must belong to this net, as its length is simply subtracted; null gives the full
// sum. The difference is not rounded again here.
double TNet::GetSumLengthOutSection(const TNetSection *ANetSection) const {
  return GetSumLength() - (ANetSection != nullptr ? ANetSection->LENGTH.VALUE : 0.0);
}

// Negative when the sections are longer than the net: 10 with sections adding up to 12.5 gives
// -2.5.
double TNet::GetFreeLength() const {
  return RoundDigits(3, LENGTH.VALUE - GetSumLength());
}

// The longest the given section could be with the others unchanged: a net of 100 with sections of
// 30 and 20 gives 100 - (50 - 30) = 80 for the first.
double TNet::GetFreeLengthForSection(const TNetSection *ANetSection) const {
  return RoundDigits(3, LENGTH.VALUE - GetSumLengthOutSection(ANetSection));
}

void TNet::ReCalcDigits() {
  // GetDigits gives -1 for a whole number: such a length shows no decimals, which is 0 here.
  int digits = std::max(0, LENGTH.GetDigits());
  // The most precise length decides for all: 12, 3.5 and 2.25 give two digits.
  for (const auto &s : List)
    digits = std::max(digits, s->LENGTH.GetDigits());
  DIGITS.VSet(digits);
  for (const auto &s : List)
    s->DISPLAY.VSet(TextFormat::generalText(RoundDigits(digits, s->LENGTH.VALUE)));
}

// Relies on DIGITS as last set, so after a length changes ReCalcDigits has to run first. Two
// digits give the mask ",0.00", none gives ",0.".
void TNet::ReDisplay() {
  QString mask = QStringLiteral(",0.");
  if (DIGITS > 0)
    mask += QString(DIGITS.VALUE, u'0');
  DISPLAY.VSet(TextFormat::formatFloat(mask, LENGTH.VALUE));
  for (const auto &s : List)
    s->DISPLAY.VSet(TextFormat::formatFloat(mask, s->LENGTH.VALUE));
}

// ---- TNetList ----

TNetList::TNetList(TPSmeta *AOwner) : Parent(AOwner), JSON(TJSON::object()) {}

TNet *TNetList::Append() {
  List.push_back(std::make_unique<TNet>(this));
  TNet *net = List.back().get();
  net->ID.VSet(++COUNTER_NET);
  return net;
}

// Destroys every net and section, so pointers handed out earlier become invalid. Both counters
// restart, and the next net gets id 1.
bool TNetList::Clear() {
  for (const auto &net : List) {
    const bool cleared = net->Clear();
    LogWindowLine(
        QStringLiteral("---> Очистка участков сети <%1> %2")
            .arg(net->NAME.ToString(), cleared ? QStringLiteral("ОК") : QStringLiteral("ОШИБКА")));
  }
  LogWindowLine(QStringLiteral("---> Очистка списка сетей"));
  List.clear();
  COUNTER_SECTION = 0;
  COUNTER_NET = 0;
  return true;
}

TNet *TNetList::GetNetByID(int ID) const {
  for (const auto &net : List)
    if (net->ID == ID)
      return net.get();
  return nullptr;
}

// The first match over all nets is enough because sections are numbered by one counter for the
// whole list.
TNetSection *TNetList::GetNetSection(int ID) const {
  for (const auto &net : List)
    if (TNetSection *s = net->GetSectionByID(ID))
      return s;
  return nullptr;
}

// Builds the tree aside and then replaces JSON with it. The returned reference is to that member,
// so the next call changes what the caller sees. Display texts are not written.
const TJSON &TNetList::JSGenerate() {
  TJSON root = TJSON::object();
  Json::SetPair(root, "COUNTER_NET", QString::number(COUNTER_NET));
  Json::SetPair(root, "COUNTER_SECTION", QString::number(COUNTER_SECTION));
  TJSON nets = TJSON::array();
  for (const auto &net : List) {
    TJSON n = TJSON::object();
    Json::SetPair(n, "NET_ID", net->ID.ToUtf8());
    Json::SetPair(n, "NAME", net->NAME.ToString());
    Json::SetPair(n, "LENGTH", net->LENGTH.ToUtf8());
    Json::SetPair(n, "DIGITS", net->DIGITS.ToUtf8());
    TJSON sections = TJSON::array();
    for (const auto &s : net->List) {
      TJSON o = TJSON::object();
      Json::SetPair(o, "SECTION_ID", s->ID.ToUtf8());
      Json::SetPair(o, "NAME", s->NAME.ToString());
      Json::SetPair(o, "LENGTH", s->LENGTH.ToUtf8());
      Json::Append(sections, std::move(o));
    }
    Json::SetPair(n, "SECTIONS", std::move(sections));
    Json::Append(nets, std::move(n));
  }
  Json::SetPair(root, "NETWORKS", std::move(nets));
  JSON = std::move(root);
  return JSON;
}

// Adds to the nets already in the list. A false return in the middle keeps what was read so far
// and leaves JSON as it was.
bool TNetList::JSParse(const TJSON &Networks) {
  const TJSON *nets = Json::Member(Networks, "NETWORKS");
  if (!Json::IsArray(nets))
    return false;
  for (const TJSON &n : *nets) {
    if (!n.is_object())
      return false;
    TNet *net = Append();
    JsonToVInteger(n, "NET_ID", net->ID);
    JsonToVString(n, "NAME", net->NAME);
    JsonToVDouble(n, "LENGTH", net->LENGTH);
    JsonToVInteger(n, "DIGITS", net->DIGITS);
    // DIGITS is used as a count of zeros in the display mask, so a missing or negative value
    // becomes 0.
    if (net->DIGITS.IsNull() || net->DIGITS.VALUE < 0)
      net->DIGITS.VSet(0);
    const TJSON *sections = Json::Member(n, "SECTIONS");
    // A net without SECTIONS is valid and simply has none; a SECTIONS that is no array rejects the
    // text.
    if (sections == nullptr)
      continue;
    if (!sections->is_array())
      return false;
    for (const TJSON &o : *sections) {
      if (!o.is_object())
        return false;
      TNetSection *s = net->Append(0.0);
      // Append has just given a fresh id; the stored one replaces it so that references to the
      // section still hold.
      s->ID.VSet(JsonToInt(o, "SECTION_ID"));
      s->NAME.VSet(JsonToText(o, "NAME"));
      s->LENGTH.VSet(JsonToFloat(o, "LENGTH"));
    }
  }
  // A stored counter below an id in use (or none at all) would hand that id out again.
  int lastNet = 0;
  int lastSection = 0;
  for (const auto &net : List) {
    lastNet = std::max(lastNet, net->ID.VALUE);
    for (const auto &s : net->List)
      lastSection = std::max(lastSection, s->ID.VALUE);
  }
  // With a stored counter of 3 and a highest id of 7 the counter becomes 7, and the next net gets
  // 8.
  COUNTER_NET = std::max(JsonToInt(Networks, "COUNTER_NET"), lastNet);
  COUNTER_SECTION = std::max(JsonToInt(Networks, "COUNTER_SECTION"), lastSection);
  // Brings JSON in line with the lists, including the defaults and counters corrected above.
  JSGenerate();
  return true;
}

void TNetList::ReDisplay() {
  for (const auto &net : List) {
    // Caught per net, so one that fails is reported and the rest are still updated.
    try {
      net->ReDisplay();
    } catch (const std::exception &) {
      Prompts::Ask(Prompts::MessageRequest(mError, {bOk},
                                           QStringLiteral("TNetList.ReDisplay Error"),
                                           Prompts::ErrorHeader.toString()));
    }
  }
}
