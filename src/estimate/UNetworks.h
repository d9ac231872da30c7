#pragma once
// The networks of an estimate of linear works: each network has a total length and is divided
// into sections; a design object of a network type is bound to one section and takes its
// natural indicator from there.
//
// Identifiers come from two counters of the list: networks count on their own, sections count
// over all networks of the estimate (a section id is unique in the estimate, not per network).
// A counter only grows while items are added: a removed network or section does not give its
// number back; Clear resets both, and reading a stored list sets them.
//
// Lengths count with their value (0 for one never set); sums and free lengths are rounded to
// 3 decimals by RoundDigits.

#include "JsonFacade.h"
#include "Tesvar_Types.h"

#include <memory>
#include <vector>

class TPSmeta;
class TNet;
class TNetList;

class TNetSection {
public:
  explicit TNetSection(TNet *AOwner) : Parent(AOwner) {}

  TNet *Parent = nullptr; // not owned
  VString NAME;
  VDouble LENGTH;
  VInteger ID;
  VString DISPLAY;
};

class TNet {
public:
  explicit TNet(TNetList *AOwner) : Parent(AOwner) {}
  TNet(const TNet &) = delete;
  TNet &operator=(const TNet &) = delete;

  TNetList *Parent = nullptr; // not owned
  std::vector<std::unique_ptr<TNetSection>> List;
  VInteger DIGITS;
  VInteger ID;
  VString NAME;
  VDouble LENGTH;
  VString DISPLAY;

  // A new section of Value length with the list's next section id, at the end.
  TNetSection *Append(double Value);
  // The section, given the next section id, at the end; this network takes it over.
  TNetSection *Append(std::unique_ptr<TNetSection> ANetSection);
  bool Clear();
  TNetSection *GetSectionByID(int ID) const;

  double GetSumLength() const;
  // GetSumLength less that section's length, not rounded again.
  double GetSumLengthOutSection(const TNetSection *ANetSection) const;
  // The length not yet divided into sections (negative when the sections exceed it).
  double GetFreeLength() const;
  // The largest length the section may take.
  double GetFreeLengthForSection(const TNetSection *ANetSection) const;

  // DIGITS: the most decimals among the lengths of the network and its sections (a whole
  // number counts none); each section's DISPLAY: its length rounded to DIGITS decimals.
  void ReCalcDigits();
  // DISPLAY of the network and of each section: the length with grouped thousands and DIGITS
  // decimals (none when DIGITS is unset or not above 0).
  void ReDisplay();
};

class TNetList {
public:
  explicit TNetList(TPSmeta *AOwner);
  TNetList(const TNetList &) = delete;
  TNetList &operator=(const TNetList &) = delete;

  std::vector<std::unique_ptr<TNet>> List;
  TPSmeta *Parent = nullptr; // not owned
  TJSON JSON;                // the object JSGenerate last built
  int COUNTER_SECTION = 0;   // last section id handed out
  int COUNTER_NET = 0;       // last network id handed out

  // A new network with the next network id, at the end; its other fields unset.
  TNet *Append();
  // Every network emptied (a log line each) and released; both counters 0.
  bool Clear();
  TNet *GetNetByID(int ID) const;
  // The first section with that id, networks in order and sections in order.
  TNetSection *GetNetSection(int ID) const;

  // The stored form, kept in JSON and returned: counters and networks with their sections,
  // every scalar a string.
  const TJSON &JSGenerate();
  // Reads a stored form back, appending its networks after those in the list: ids as stored
  // (a network id that is not an integer unset, a section id -1), a DIGITS unset or negative as
  // 0, a section length unreadable as -1. A counter missing, or below the largest id of the
  // list, takes that id, so that the next id handed out is a new one. Then JSGenerate. False
  // when the form is not an object with a NETWORKS array or an element is not an object; the
  // networks read so far stay.
  bool JSParse(const TJSON &Networks);

  // TNet::ReDisplay of every network; a network that fails gets the error box and the others
  // are still done.
  void ReDisplay();
};
