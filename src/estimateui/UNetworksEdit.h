#pragma once
// What the networks editor (gui/Form_Networks) decides: the tree of an estimate's networks and
// their sections, the length rules, which sections are in use, what may be chosen and deleted.
// The list is edited in place; Changed records whether anything was changed, so that the
// estimate editor brings its objects up to date whichever button closed the window.

#include "MemTable.h"
#include "Tesvar_Types.h"

#include <QStringList>

class TNet;
class TNetList;
class TNetSection;
class TPSmeta;

enum class TNetworksFormMode : quint8 { fmEdit, fmChoose };

class TNetworksEdit {
public:
  TNetworksEdit();

  // ID (the item's handle), PARENT (0 or the network's handle), NAME, SECTION_ID, LENGTH, USED,
  // DISPLAY.
  TMemTable MNet;
  TNetList *WN = nullptr;
  TPSmeta *SMETA = nullptr;
  TNetworksFormMode MODE = TNetworksFormMode::fmEdit;
  VInteger V_SectionID, V_SectionIDBase;
  bool Changed = false;

  void Open(TNetList *ANetworks, TNetworksFormMode AMode, const VInteger &ASectionID,
            const VInteger &ASectionIDBase);
  // The texts refreshed and the table refilled; the cursor on the row of AItem when given.
  void Fill(const void *AItem = nullptr);
  // Whether the section counts as used: bound to a design object, unless it is the one the
  // object is being moved off.
  bool IsUsed(const TNetSection &ASection) const;

  // The current row's network (its own or its section's) and section (null on a network row).
  TNet *CurrentNet() const;
  TNetSection *CurrentSection() const;

  // Refusals, one text for each rule broken; empty when the length was set.
  QStringList SetSectionLength(TNetSection &ASection, double AValue);
  QStringList SetNetLength(TNet &ANet, double AValue);

  // The name a new network or section is offered.
  QString NextNetName() const;
  QString NextSectionName() const;
  TNet *AddNet(const QString &AName);
  void RemoveNet(TNet *ANet);
  // The section (not yet of the list) appended to its network with a new id.
  TNetSection *AppendSection(TNet &ANet, std::unique_ptr<TNetSection> ASection);
  void RemoveSection(TNetSection *ASection);
  void Rename(void *AItem, bool AIsSection, const QString &AName);

  // Empty when the section may be chosen; otherwise the name of the object it is bound to.
  bool ChooseRefused(const TNetSection &ASection, QString &AObjectName) const;
  // Whether a design object of the estimate uses the section, or any section of the network.
  bool SectionInUse(const TNetSection &ASection) const;
  bool NetInUse(const TNet &ANet) const;

  // The number of decimals a value is written with (0 for a whole number).
  static int DigitsOf(double AValue);
};
