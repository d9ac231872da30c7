/*
 * Keeps a flat table, MNet, as the picture of a list of networks and their sections, and edits the
 * list behind it. Each row carries the address of its object and a section's row that of its
 * network, so the current row leads back to the object by comparing addresses. Open comes first,
 * since it binds the list and the estimate the other methods work on. The editing methods change
 * the objects and set Changed but leave the table alone, so the rows stay stale until Fill runs
 * again.
 */
#include "UNetworksEdit.h"

#include "TesvarUtil.h"
#include "TextFormat.h"
#include "UNetworks.h"
#include "UPSmeta.h"

#include <algorithm>

namespace {
// The address serves as the row's key and is good only while the object lives. A null pointer
// gives 0, the PARENT of a network's row.
qlonglong handleOf(const void *AItem) {
  return qlonglong(reinterpret_cast<quintptr>(AItem));
}
} // namespace

// ID and PARENT must stay the first two fields: CurrentNet and CurrentSection read them as columns
// 0 and 1.
TNetworksEdit::TNetworksEdit() {
  MNet.AddField(QStringLiteral("ID"), TFieldType::LargeInt);
  MNet.AddField(QStringLiteral("PARENT"), TFieldType::LargeInt);
  MNet.AddField(QStringLiteral("NAME"), TFieldType::Memo);
  MNet.AddField(QStringLiteral("SECTION_ID"), TFieldType::Integer);
  MNet.AddField(QStringLiteral("LENGTH"), TFieldType::Float);
  MNet.AddField(QStringLiteral("USED"), TFieldType::Boolean);
  MNet.AddField(QStringLiteral("DISPLAY"), TFieldType::String);
  MNet.Open();
}

void TNetworksEdit::Open(TNetList *ANetworks, TNetworksFormMode AMode, const VInteger &ASectionID,
                         const VInteger &ASectionIDBase) {
  WN = ANetworks;
  SMETA = ANetworks != nullptr ? ANetworks->Parent : nullptr;
  MODE = AMode;
  V_SectionID = ASectionID;
  V_SectionIDBase = ASectionIDBase;
  Changed = false;
  Fill();
  // Fill has left the cursor on the first row; a null, zero or negative section id keeps it there.
  if (ASectionID.NotNull() && ASectionID.VALUE > 0)
    MNet.Locate(QStringLiteral("SECTION_ID"), ASectionID.VALUE);
}

// Without an estimate no section counts as used.
bool TNetworksEdit::SectionInUse(const TNetSection &ASection) const {
  return SMETA != nullptr && SMETA->isNetSectionUsed(ASection);
}

bool TNetworksEdit::NetInUse(const TNet &ANet) const {
  return std::any_of(ANet.List.begin(), ANet.List.end(),
                     [this](const auto &s) { return SectionInUse(*s); });
}

bool TNetworksEdit::IsUsed(const TNetSection &ASection) const {
  // With base section 5 and current choice 8, section 5 is shown as free, because the object is
  // leaving it. While the choice is still 5, or is null, the estimate alone decides.
  if (V_SectionIDBase.NotNull() && ASection.ID.NotNull() &&
      ASection.ID.VALUE == V_SectionIDBase.VALUE && V_SectionID.NotNull() &&
      V_SectionID.VALUE != V_SectionIDBase.VALUE)
    return false;
  return SectionInUse(ASection);
}

void TNetworksEdit::Fill(const void *AItem) {
  if (WN == nullptr)
    return;
  // The DISPLAY texts are read into the rows below, so they are refreshed first.
  WN->ReDisplay();
  MNet.DisableControls();
  MNet.EmptyTable();
  const auto add = [this](const void *item, const void *parent, const QString &name,
                          const VInteger &sectionId, const VDouble &length, const QVariant &used,
                          const QString &display) {
    MNet.Append();
    MNet.FieldByName(QStringLiteral("ID")).SetAsLargeInt(handleOf(item));
    MNet.FieldByName(QStringLiteral("PARENT")).SetAsLargeInt(handleOf(parent));
    MNet.FieldByName(QStringLiteral("NAME")).SetAsString(name);
    // A null id or length leaves its cell unset, so it can be told from a real 0.
    if (sectionId.NotNull())
      MNet.FieldByName(QStringLiteral("SECTION_ID")).SetAsInteger(sectionId.VALUE);
    if (length.NotNull())
      MNet.FieldByName(QStringLiteral("LENGTH")).SetAsFloat(length.VALUE);
    MNet.FieldByName(QStringLiteral("USED")).SetValue(used);
    MNet.FieldByName(QStringLiteral("DISPLAY")).SetAsString(display);
    MNet.Post();
  };
  for (const auto &net : WN->List) {
    // Length not yet given to sections is added to the name in the table only: "Сеть 1" with 3
    // left reads "Сеть 1 (Не распределено 3)", while NAME itself is unchanged.
    const double free = net->GetFreeLength();
    QString name = net->NAME.ToString();
    if (free > 0)
      name += QStringLiteral(" (Не распределено %1)").arg(TextFormat::generalText(free));
    add(net.get(), nullptr, name, VInteger(), net->LENGTH, QVariant(), net->DISPLAY.ToString());
    for (const auto &s : net->List)
      add(s.get(), net.get(), s->NAME.ToString(), s->ID, s->LENGTH, IsUsed(*s),
          s->DISPLAY.ToString());
  }
  // AItem is only compared as a number, never read through.
  MNet.First();
  if (AItem != nullptr)
    MNet.Locate(QStringLiteral("ID"), handleOf(AItem));
  MNet.EnableControls();
}

TNet *TNetworksEdit::CurrentNet() const {
  const int row = MNet.Row();
  if (row < 0 || WN == nullptr)
    return nullptr;
  const qlonglong id = MNet.CellValue(row, 0).toLongLong();
  const qlonglong parent = MNet.CellValue(row, 1).toLongLong();
  // A network's row matches by its own ID, a section's row by its PARENT, so both give the
  // network.
  for (const auto &net : WN->List)
    if (handleOf(net.get()) == id || handleOf(net.get()) == parent)
      return net.get();
  return nullptr;
}

TNetSection *TNetworksEdit::CurrentSection() const {
  TNet *net = CurrentNet();
  const int row = MNet.Row();
  if (net == nullptr || row < 0)
    return nullptr;
  // On a network's row the id equals no section's address, and the result is null.
  const qlonglong id = MNet.CellValue(row, 0).toLongLong();
  for (const auto &s : net->List)
    if (handleOf(s.get()) == id)
      return s.get();
  return nullptr;
}

int TNetworksEdit::DigitsOf(double AValue) {
  return std::max(0, VDouble(AValue).GetDigits());
}

QStringList TNetworksEdit::SetSectionLength(TNetSection &ASection, double AValue) {
  QStringList refusals;
  TNet *net = ASection.Parent;
  if (AValue < 0)
    refusals << QStringLiteral("Значение должно быть положительным");
  // The upper limit applies only to a section that has a network. All rules are tested before
  // anything is written, so a refused value leaves the section as it was.
  if (net != nullptr && AValue > net->GetFreeLengthForSection(&ASection))
    refusals << QStringLiteral("Слишком большое значение");
  if (!refusals.isEmpty())
    return refusals;
  ASection.LENGTH.VSet(AValue);
  if (net != nullptr) {
    // A section can only raise the network's decimals: with DIGITS 2, a length of 1.5 keeps 2 and
    // 1.125 makes it 3. ReCalcDigits runs after this, once the new count is in place.
    if (net->DIGITS.IsNull() || DigitsOf(AValue) > net->DIGITS.VALUE)
      net->DIGITS.VSet(DigitsOf(AValue));
    net->ReCalcDigits();
  }
  Changed = true;
  return refusals;
}

QStringList TNetworksEdit::SetNetLength(TNet &ANet, double AValue) {
  QStringList refusals;
  if (AValue < 0)
    refusals << QStringLiteral("Значение должно быть положительным");
  else if (AValue < RoundDigits(3, ANet.GetSumLength()))
    refusals << QStringLiteral("Слишком маленькое значение\rЗначение не может быть меньше суммы "
                               "участков.\rУменьшите участки");
  if (!refusals.isEmpty())
    return refusals;
  ANet.LENGTH.VSet(AValue);
  // Unlike a section's length, the network's own sets the decimals outright and can lower them.
  ANet.DIGITS.VSet(DigitsOf(AValue));
  ANet.ReCalcDigits();
  Changed = true;
  return refusals;
}

// Only a proposal: the counter is read, not advanced, so asking twice gives the same name. A
// counter of 4 offers "Сеть 5".
QString TNetworksEdit::NextNetName() const {
  return QStringLiteral("Сеть %1").arg(WN != nullptr ? WN->COUNTER_NET + 1 : 1);
}

QString TNetworksEdit::NextSectionName() const {
  return QStringLiteral("Участок %1").arg(WN != nullptr ? WN->COUNTER_SECTION + 1 : 1);
}

TNet *TNetworksEdit::AddNet(const QString &AName) {
  // WN is used unchecked here and in RemoveNet, so a list must be open.
  TNet *net = WN->Append();
  net->NAME.VSet(AName);
  Changed = true;
  return net;
}

// Whether the network is in use is not checked here; NetInUse answers that beforehand. ANet must
// not be used after the erase.
void TNetworksEdit::RemoveNet(TNet *ANet) {
  auto &list = WN->List;
  list.erase(
      std::remove_if(list.begin(), list.end(), [ANet](const auto &n) { return n.get() == ANet; }),
      list.end());
  Changed = true;
}

// Ownership passes to the network; the returned pointer is only for reaching the section, for
// example to place the cursor with Fill.
TNetSection *TNetworksEdit::AppendSection(TNet &ANet, std::unique_ptr<TNetSection> ASection) {
  TNetSection *s = ANet.Append(std::move(ASection));
  ANet.ReCalcDigits();
  Changed = true;
  return s;
}

void TNetworksEdit::RemoveSection(TNetSection *ASection) {
  // The network is taken before the erase, because ASection may no longer be read after it.
  TNet *net = ASection->Parent;
  auto &list = net->List;
  list.erase(std::remove_if(list.begin(), list.end(),
                            [ASection](const auto &s) { return s.get() == ASection; }),
             list.end());
  net->ReCalcDigits();
  Changed = true;
}

// AIsSection must match the real type of AItem: the cast checks nothing.
void TNetworksEdit::Rename(void *AItem, bool AIsSection, const QString &AName) {
  if (AIsSection)
    static_cast<TNetSection *>(AItem)->NAME.VSet(AName);
  else
    static_cast<TNet *>(AItem)->NAME.VSet(AName);
  Changed = true;
}

bool TNetworksEdit::ChooseRefused(const TNetSection &ASection, QString &AObjectName) const {
  // The base section may always be chosen again, even though the estimate reports it as used by
  // this very object.
  if (V_SectionIDBase.NotNull() && ASection.ID.NotNull() &&
      ASection.ID.VALUE == V_SectionIDBase.VALUE)
    return false;
  if (!SectionInUse(ASection))
    return false;
  // SMETA cannot be null here, since SectionInUse is true only with an estimate.
  AObjectName = SMETA->GetObjectNameByNetSection(ASection);
  return true;
}
