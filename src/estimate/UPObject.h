#pragma once
// A design object of an estimate: its position in the norms collection (or a user object
// outside it), natural indicator, norm, base work, additional and related works, the data of
// the cost-based method and its result record.

#include "UPObjectPosition.h"
#include "UWorkAdditional.h"

class TMemTable;
class TNetList;

class TPObject : public TBaseClass {
public:
  explicit TPObject(TPSmeta *AOwner);
  ~TPObject() override;

  TPSmeta *Parent = nullptr;
  // The object's own pairs; its "BASEWORK", "ADDWORK" and "RELWORK" pairs stand in for the
  // parts' JSON, which the parts keep (ComposeJSON puts the whole together).
  TJSON JSON;
  TForCalc R;
  std::unique_ptr<TWorkBase> WBList;
  std::unique_ptr<TWorkList> WAList;
  std::unique_ptr<TWorkList> WRList;
  int ID = 0;
  int SB = 0, CHAPT = 0, PART = 0, TAB = 0, OBJ = 0;
  bool MODIFY_FLAG = false;
  VDouble NP;
  VDouble NZT;
  VString RAZ;
  VDouble NPMAX, NPMIN;
  VDouble NZTMAX, NZTMIN;
  VString IDENTMAX, IDENTMIN;
  int TYPECALC = 0;
  VString FORMULA;
  VDouble NPP, MAX_K, TAXPERCENT;
  VInteger PHASE;
  VString FORMULA_PERIOD;
  VString NAME;
  VString CATNAME;
  VInteger OBJECT_ID;
  int OBJECT_TYPE = 0;
  VInteger STATUS;
  VInteger NET_ID, NET_SECTION_ID;
  VString MEASURE_TEXT;
  VString NATINDIC_TEXT;
  VString OBJECT_FROM;
  VInteger REC_VER;
  bool OBJ_CALC = false;
  bool EXPANDED = false;
  VInteger UID;
  bool SMR_FLAG = false;
  VDate SMR_DATE_SSO;
  VDouble SMR_SSO, SMR_STO, SMR_PERCENT;
  VString SMR_RAZ;
  VDouble SMR_PERCENT_LIMIT, SMR_PRICE_LIMIT;
  VString SMR_CATEGORY_TXT;
  VInteger SMR_CATEGORY_ID;
  VString SMR_ECON_TXT;
  VInteger SMR_ECON_ID;
  VDouble SMR_NZT;
  VString SMR_FORMULA;
  VDouble SMR_MIN, SMR_MAX, SMR_NZTMIN, SMR_NZTMAX;
  TSMRType SMR_TYPE = smtLow;
  VString SMR_FORMULA_INDEX;
  VDouble SMR_INDEX;
  VDouble SMR_PRICE;
  VInteger COUNTER;

  TPSmeta *Smeta() const { return Parent; }
  POptions *Options() const;
  TNetList *GetNetworks() const;
  bool isCalcBaseData() const;
  bool isNetwork() const { return NET_ID.NotNull() && NET_ID.VALUE > 0; }
  // The handle of the part a TObjectIndex ordinal (as text) names; 0 for any other text.
  quintptr GetIDByIndex(const QString &Index) const;
  // The place in the norms collection and the estimate's calculation date, as the collection
  // loaders of the client data module take them.
  TPObjectPosition Position() const;

  void Init();
  void Calculate();
  void ApplyPeriod(const VDate &ADateBegin, const VDate &ADateEnd);
  // ApplyPeriod with the period and its index (KIND, FORMULA) already worked out by PeriodIndex,
  // AIndexed its answer. The index depends on the estimate's options and the dates alone: the
  // estimate works it out once for all its objects.
  void ApplyPeriod(const TForCalc &APeriod, bool AIndexed);
  // APeriod's dates and the cost index of that period under AOptions; false, the index left
  // unset, when it does not calculate. Needs the client data module (DTA).
  static bool PeriodIndex(const POptions &AOptions, const VDate &ADateBegin, const VDate &ADateEnd,
                          TForCalc &APeriod);
  void ApplyNDS(const VDouble &ANDS);
  void ApplyCost(const VDouble &Value);
  void ApplyDogNZT(const VDouble &Value);
  void ApplyDogIndex(const VDouble &Value);
  bool CopyFrom(const TPObject &Source);
  void MarkStatus(int AStatus);
  bool Exist(TDate ADate);
  bool isChangeDescription(TDate ADate);
  bool CheckNetwork();
  bool Recalc(TDate ADate);
  void RecalcSSR();
  TJSON &JSGenerate();
  // The whole object as its text holds it: its own pairs with the parts' JSON in their places,
  // written onto what Into holds already.
  void ComposeJSON(TJSON &Into) const;
  QString ToScreen();
  // Writes the rows of this object, at position Index of its estimate, into the editor's tree
  // table: appended, or inserted from row AtRow on.
  void Redraw(int Index, TMemTable &Table, int AtRow = -1);

  // The stage and construction type of the base work (the latter may switch the object to the
  // cost-based norm).
  void SetStage(TPStage Value);
  void SetConstructionType(TPConstructionType Value);
  // From 06.02.2023 (the estimate's calculation date) an object of a construction type 1 to 5
  // is normed by the cost of construction works: the switch, with every result cleared. True
  // when it switched; before that date, or for another type, nothing changes.
  bool ApplyCostBasedRule();

  // Goes null when this object is destroyed (taken out of its estimate, the estimate emptied or
  // gone): a window that holds an object of an estimate while the estimate may drop it holds
  // this, never the bare pointer.
  std::weak_ptr<const void> AliveGuard() const { return FAlive; }

  // The norm by the natural indicator.
  bool ReadNorms(TDate ADate, TMemTable &ATable);
  bool CalcNorm(int AObjectType, QString &AMessage);
  bool RecalcNorm(TDate ADate);

  // The cost-based norm.
  bool CalcNormBySMR(int AObjectType, QString &AMessage);
  bool CalcNormBySMR_before60223(int AObjectType, QString &AMessage);
  bool CalcNormBySMR_after60223(int AObjectType, QString &AMessage);
  bool LoadSMRIndexes(TDate ADateGlobal, TDate ADateSSO, TDate AFirstDate, QString &FORMULA);
  void Calculate_SMR_PERCENT();
  bool LoadSMRNorms(const VDate &ADate);

  // Tells the estimate's editor, when one shows it, that the estimate changed.
  void fOBL_SetModified();

private:
  std::shared_ptr<const void> FAlive = std::make_shared<int>(0);
  // Handles of the object and its parts by TObjectIndex ordinal: taken from NewItemHandle when
  // the object is made, never copied, so a copy's parts are new nodes of the editor's tree.
  quintptr FHandles[11] = {};
  // The collection row Exist last read, kept for the isChangeDescription that follows it on the
  // same date, so a check reads the row once. Taken (and forgotten) by that isChangeDescription.
  struct TCollectionRow {
    bool Held = false;
    TDate Date = 0;
    int ObjectId = 0;
    int RowId = 0;
    QString Text;
  };
  TCollectionRow FRow;
  void CalculateParts();
};
