#pragma once
// An estimate: its design objects, parameters and networks, its totals, its text forms and the
// editor that shows it.

#include "UEstimateEditor.h"
#include "UNetworks.h"
#include "UOptions.h"
#include "UPObject.h"
#include "UZarnEntities.h"

#include <QStringList>
#include <QVariant>

// The entry of the calculation tree an estimate belongs to, as the estimate reads it. The entry
// lives in a layer above the engine and implements this.
class ICalcSmetaEntry : public ISmetaDefaults {
public:
  // The entry's stored totals: main works (O), additional works (D), related works (S) and the
  // whole estimate (T), each mapped to the twelve summary fields.
  virtual void GetTotals(TObjectSummary &O, TObjectSummary &D, TObjectSummary &S,
                         TObjectSummary &T) const = 0;
};

class TPSmeta {
public:
  TPSmeta();
  ~TPSmeta();
  TPSmeta(const TPSmeta &) = delete;
  TPSmeta &operator=(const TPSmeta &) = delete;

  // Estimate kinds by OP_KIND - 1 (OP_KIND is the entry's TYP, counted from 1).
  static const QStringList &KindNames();

  // ---- open part ----
  QVariant FOP_CALC_DATE, FOP_ORG_NAME, FOP_SMETA_TYPE, FOP_USER_ID, FOP_VERSION, FOP_BUILD_TEXT;
  TSmetaLevel FOP_SMETA_LEVEL = lvOpen;
  QVariant FOP_SMETA_NAME, FOP_USER_TEXT, FOP_ORG_ID, FKIND;

  // The reference tables: the editor's while one hands them in (not owned), else the
  // estimate's own. The local connection is the client data module's.
  TMemTable *M_OBJ = nullptr;
  TMemTable *NORMS = nullptr;
  TMemTable *MIND = nullptr;
  TMemTable *MSMR = nullptr;
  TMemTable *MSDI = nullptr;
  // The editor's tree table that Redraw refills (the estimate's own OL while no editor gave one).
  TMemTable *Table = nullptr;
  // The editor showing this estimate, not owned; null while none does.
  IEstimateEditor *fOBL = nullptr;
  QVariant TopVisibleNode;
  std::vector<std::unique_ptr<TPObject>> List;
  // The parameters and the linear networks whose sections network objects are bound to. Shared
  // with a scratch estimate that borrows them (BorrowOptionsAndNetworks), never copied.
  std::shared_ptr<POptions> Options;
  std::shared_ptr<TNetList> Networks;
  TCalculation_List_Rec CLR;
  // The calculation tree entry of this estimate, set by the editor; not owned.
  const ICalcSmetaEntry *CALCSMETA = nullptr;
  TForCalc R;
  QString SmetaString;
  TObjectSummary OTOTAL, ATOTAL, STOTAL, FTOTAL;
  QString PARTLISTSTRING;
  TJSON JOPEN, JCLOSE;
  VInteger VERSION;
  VInteger OP_KIND;
  VString OP_CALC_NUMBER, OP_SMETA_NAME, OP_OBJECT_TEXT, OP_CUSTOMER_TEXT, OP_CONTRACT_TEXT,
      OP_CONTRACT_NUM_TEXT;

  // Open-part properties: each setter stores its value in the matching field.
  void SetOP_ORG_ID(const QVariant &Value) { FOP_ORG_ID = Value; }
  void SetOP_ORG_NAME(const QVariant &Value) { FOP_ORG_NAME = Value; }
  void SetOP_USER_ID(const QVariant &Value) { FOP_USER_ID = Value; }
  void SetOP_USER_TEXT(const QVariant &Value) { FOP_USER_TEXT = Value; }
  // Stores a date value, or a null variant when the value is no date.
  void SetOP_CALC_DATE(const QVariant &Value);
  void SetOP_BUILD_TEXT(const QVariant &Value) { FOP_BUILD_TEXT = Value; }
  void SetOP_SMETA_TYPE(const QVariant &Value) { FOP_SMETA_TYPE = Value; }
  void SetOP_SMETA_LEVEL(TSmetaLevel Value) { FOP_SMETA_LEVEL = Value; }

  // ---- set-up ----
  // ATable: the editor's tree table, or null for the estimate's own.
  void Init(TMemTable *ATable, const TCalculation_List_Rec &AR);
  void Init(TMemTable *ATable, const ICalcSmetaEntry &ACalcSmeta);
  // From now on this estimate works under ALender's parameters and sees its networks: the same
  // objects, so a change made through either estimate is a change of both. Objects calculated
  // here are calculated as they would be in ALender. Until the next Init of either estimate,
  // which gives that one objects of its own again; the borrower keeps the lent ones alive.
  void BorrowOptionsAndNetworks(const TPSmeta &ALender);

  // ---- objects ----
  void Add(std::unique_ptr<TPObject> AObject);
  int ObjectsCount() const { return static_cast<int>(List.size()); }
  TPObject *GetObject(int AIndex) const;
  TPObject *GetObjectByUID(const QString &UID) const;
  // A UID for an object joining this estimate: NewNumericID, moved on to the next number no
  // object of the estimate holds (UIDs made on another workplace, read from a file or under a
  // clock set back are here too, and GetObjectByUID finds only the first of a repeated one).
  int NewObjectUID() const;
  void Clear();
  int GetCountObjectsWithBaseData() const;
  bool HaveObjectsWithBaseData() const { return GetCountObjectsWithBaseData() > 0; }
  bool HasVisibleAdd() const;
  bool HasVisibleRel() const;
  TDate GetMinimalDateBegin() const;
  TDate GetMaximumDateEnd() const;
  int GetSmetaStatus() const;
  bool isNetSectionUsed(const TNetSection &ANetSection) const;
  TPObject *GetObjectByNetSection(const TNetSection &ANetSection) const;
  QString GetObjectNameByNetSection(const TNetSection &ANetSection) const;
  void CheckNetworks();

  // ---- changes applied to every object, each followed by Calculate ----
  void ApplyPeriod(const VDate &ADateBegin, const VDate &ADateEnd);
  void ApplyNDS(const VDouble &ANDS);
  void ApplyCost(const VDouble &Value);
  void ApplyDogNZT(const VDouble &Value);
  void ApplyDogIndex(const VDouble &Value);

  // ---- calculation ----
  void Calculate();
  void Recalc();
  void RecalcSSR();
  // The date, the norms of construction works at it and, for an estimate carrying MSDI, the
  // client data module's sector list MSTI_LIST at it.
  void SetDateCalc(TDate ADate);
  void GetSummary(TObjectSummary &ASummary);
  void GetSummaryA(TObjectSummary &ASummary);
  void GetSummaryO(TObjectSummary &ASummary);
  void GetSummaryS(TObjectSummary &ASummary);
  static void AssignSummary(TObjectSummary &ASummary, const TObjectSummary &FromSummary);

  // ---- the editor's tree ----
  void Redraw();
  // Redraw, then Table's cursor on the row whose ID is the handle.
  void Redraw(quintptr ID);
  // After a change to this object alone (an object added last included): its rows written
  // again in their place, the others left as they are, then the cursor as Redraw(ID) puts it.
  // A table that does not hold the estimate's other objects in their order is redrawn whole.
  void RedrawObject(TPObject &AObject, quintptr ID);
  void SetTopVisibleNode();
  // Position, in the editor's display order, of the row whose ID is the kept top visible value;
  // -1 when none (or no editor).
  int GetTopVisibleNode() const;
  bool CheckNodeByPointer(quintptr Addr) const;

  // ---- callbacks into the editor (nothing without one) ----
  void fOBL_SetModified();
  void fOBL_DoSummary();
  void fOBL_ExpandsSave();
  void fOBL_ExpandsRestore();

  // ---- text forms ----
  QString GetSmetaString(TSmetaLevel ASmetaLevel);
  // GetSmetaString without its text: JOPEN and JCLOSE made afresh for the level. What a save
  // stores is JCLOSE alone, and the text of a large estimate costs as much as the rest.
  void ComposeSmeta(TSmetaLevel ASmetaLevel);
  bool ParseOpenPart(const QString &OPEN_STRING);
  bool EqualKind(const QString &OPEN_STRING);
  // ADraw false leaves the tree table as it is: for a caller that reads into an estimate of its
  // own and draws it on the editor's tree itself once it has been read whole.
  bool ParseSmeta(const QString &ASmetaString, bool ADraw = true);
  bool ParseNetworks(const TJSON &JS);
  // Builds one design object owned by this estimate from its JSON; it is not added.
  bool InsertParsedObject(TJSON JS, std::unique_ptr<TPObject> &NewObject);
  bool ParseSummary();
  QString AsString();
  bool SaveToFile(const QString &AFileName);
  bool LoadFromFile(const QString &AFileName);

private:
  // Table's cursor on the row whose ID is the handle; where it was when there is none.
  void locateRow(quintptr ID);

  EstimateTables::TOwnTables m_ownTables;
};
