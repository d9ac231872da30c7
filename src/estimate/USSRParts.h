#pragma once
// The breakdown of an estimate's works by chapter of the summary estimate: each contributing
// work adds an element (its caption and five values) under its chapter number; a chapter sums
// its elements and takes its short name from shared directory 10; the list sums its chapters and
// is written as JSON text whose scalars are all strings (numbers with the decimal comma).
// Chapters keep the order of their first element; chapter 0 is the one of works assigned to no
// chapter.

#include "JsonFacadeFwd.h"
#include "Tesvar_Types.h"

#include <QString>

#include <memory>
#include <vector>

class TMemTable;
class TSSRPartList;

class TSSRElement {
public:
  TSSRElement();
  virtual ~TSSRElement() = default;

  QString CAPTION;
  QString NAME;
  VDouble NZT;
  VDouble NORMPRICESSR;
  VDouble NORMPRICESSRIND;
  VDouble NORMPRICESSROBL;
  VDouble NORMPRICESSROBLIND;

  // The five values 0, set.
  void Reset();
  QString ToString() const;

protected:
  // this += the other's five values (each sum set, an unset value adding what it holds).
  void AddValues(const TSSRElement &Other);
  // The five values as pairs at the end of Obj, in their order.
  void WriteValues(TJSON &Obj) const;
  void ReadValues(const TJSON &Obj);
  TJSON JSONElement() const;

  friend class TSSRPart;
  friend class TSSRPartList;
};

class TSSRPart : public TSSRElement {
public:
  explicit TSSRPart(int PartID);

  TSSRPartList *Parent = nullptr; // not owned
  int ID = 0;
  std::vector<std::unique_ptr<TSSRElement>> Elems;

  // The sums of the elements; NAME from directory 10 (the row whose VAL is ID; left as it is
  // when there is none), "не распределено" for chapter 0.
  void Calculate();
  QString ToString() const;
  QString ToTotal() const;

private:
  TJSON JSONObject(bool WithElements) const;
  friend class TSSRPartList;
};

class TSSRPartList : public TSSRElement {
public:
  // ADataSet: directory 10 (VAL the chapter number, S_NAME its short name); not owned, may be
  // null (no chapter then gets a name but chapter 0).
  explicit TSSRPartList(const TMemTable *ADataSet);

  const TMemTable *DataSet = nullptr;
  std::vector<std::unique_ptr<TSSRPart>> PartsList;

  // A new element under chapter PartID (the chapter made at the end when it is new); the caller
  // fills its values.
  TSSRElement *AddElement(int PartID, const QString &ACaption);
  TSSRPart *FindPart(int PartID) const;
  // The elements of a text written by ToString or ToTotal, each under its chapter with
  // ACaption. A text that is not such an object adds nothing; a chapter element whose ID is not
  // an integer is passed over.
  void AddList(const QString &APartListString, const QString &ACaption);
  void Calculate();
  void SortByID();
  QString ToString() const;
  QString ToTotal() const;

private:
  QString Text(bool WithElements) const;
};
