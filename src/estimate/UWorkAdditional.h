#pragma once
// The priced items of an estimate and the rules they share.
//
// Every item keeps its owner (not owned), the JSON object of its stored form (owned by the item
// alone: a writer that places a part's JSON into a larger document places a copy) and its
// result record R. Items reach the estimate upward (part -> base work -> design object ->
// estimate) and take the estimate's options from there; an item without an estimate above it
// has no options, and a calculation that needs them fails for that item only (status 10).
//
// Amounts are binary64. Every rounding is RoundDigits; every number text is TextFormat's.

#include "JsonFacade.h"
#include "TesvarUtil.h"
#include "Tesvar_Types.h"

#include <QSqlDatabase>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class POptions;
class TPObject;
class TPSmeta;
class TWorkBase;
class TBaseData;
class TCoeffList;
class TStage;
class TConType;
class TSectionsList;
class TWorkList;

// ---- enumerations of the estimate model (ordinals are stored: keep the order) ----

enum TWorkType : quint8 { wrkWA, wrkWA_Method2, wrkWR, wrkWR_Method2 };
enum TWorkClass : quint8 { wcAdditional, wcRelated };
enum TObjectIndex : quint8 {
  oiNone,
  oiObject,
  oiBaseWork,
  oiBaseData,
  oiCoeffs,
  oiStage,
  oiContype,
  oiSections,
  oiKB,
  oiAddWork,
  oiRelWork
};
enum TCoeffType : quint8 { ctNone, ctSingle, ctRange };
enum TSMRType : quint8 { smtLow, smtBetween, smtHigh };

// Calculation states of an item.
constexpr int ST_NOT_CALCULATED = 10;
constexpr int ST_WARNING = 80;
constexpr int ST_CALCULATED = 90;
constexpr int ST_LOCKED = 99;

// ---- messages ----

// A calculation message for the estimating client's log window, through the reporter the
// program body registers with the client data module; dropped while there is none.
void LogWindowLine(const QString &Text);
// A line of the application log; dropped while there is none.
void AppLogLine(const QString &Text);

// ---- the status base of every item ----

class TBaseClass {
public:
  virtual ~TBaseClass() = default;

  bool FUsed = false;
  bool FDeleted = false;
  int FStatus = 0;

  bool is_Locked() const { return FStatus == ST_LOCKED; }
  bool is_Calculated() const { return FStatus > 49; }
  bool is_Ready() const { return FUsed && is_Calculated() && !FDeleted; }
  bool is_ST_Deleted() const { return FDeleted; }
  bool is_ST_Used() const { return FUsed; }
  void Set_ST_Calculated() {
    FDeleted = false;
    FUsed = true;
    FStatus = ST_CALCULATED;
  }
  void Set_ST_Non_Calculated() {
    FDeleted = false;
    FUsed = true;
    FStatus = ST_NOT_CALCULATED;
  }
  void Set_ST_Deleted() { FDeleted = true; }
  void Set_ST_UnDeleted() { FDeleted = false; }
  void Set_ST_Used() { FUsed = true; }
  void Set_ST_UnUsed() { FUsed = false; }
  void Set_ST_Locked() { FStatus = ST_LOCKED; }
  void Set_ST_Warning() { FStatus = ST_WARNING; }
  void Set_ST_Status(int AStatus) { FStatus = AStatus; }
  int Get_ST_Status() const { return FStatus; }
  void ST_CopyFrom(const TBaseClass &Source) {
    FUsed = Source.FUsed;
    FDeleted = Source.FDeleted;
    FStatus = Source.FStatus;
  }
  // The stored status code: deleted x 1000 + (not used) x 100 + status. A status of 100 or
  // more (an object gone from the collection is marked with 1000) would spill into the flag
  // digits and read back as another state: it is stored as not calculated.
  int ST_Generate() const {
    const int status = FStatus >= 100 ? ST_NOT_CALCULATED : FStatus;
    return (FDeleted ? 1000 : 0) + (FUsed ? 0 : 100) + status;
  }
  void ST_Parse(int AStatus) {
    FDeleted = AStatus / 1000 == 1;
    FUsed = (AStatus % 1000) / 100 == 0;
    FStatus = AStatus % 1000 % 100;
  }
  // Index into the editor's status images; the first rule that applies wins.
  int ST_ImageIndex() const;
};

// ---- result-record pairs: one writer and one reader for every item ----

// A date as the estimate's JSON stores it: "yyyy-mm-dd", empty when unassigned (its stored
// serial would read back as a real date).
QString StoredDateText(const VDate &D);

// The "R-" pairs of R, in their fixed order, each replacing a pair of the same key at the end.
void ResultToJSON(const TForCalc &R, TJSON &JSON);
// Every field of the pairs; a missing pair reads unassigned.
void ResultFromJSON(TForCalc &R, const TJSON &JSON);
// The summary-estimate pairs.
void SSRResultToJSON(const TForCalc &R, TJSON &JSON);
void SSRResultFromJSON(TForCalc &R, const TJSON &JSON);

// ---- lists' lines ----
// A list (coefficients, sections, works) leaves its elements' JSON to the elements: the
// "LINES" of its own JSON hold an empty object standing in for each element, in order, and any
// line of a text read that was no object, where it stood. ComposeList puts the whole together.

// A line of a text read, taken out for the element made from it; a stand-in takes its place.
TJSON TakeLine(TJSON &Line);
// The list's "LINES": a stand-in for each of Count elements.
void PlaceLines(TJSON &JSON, std::size_t Count);
// The list's whole, written onto what Into holds already: its own pairs, and in "LINES" the
// elements' JSON (Item(k) for the k-th) in the stand-ins' places. Elements beyond the
// stand-ins follow them; stand-ins beyond the elements are left out.
void ComposeLines(TJSON &Into, const TJSON &JSON, std::size_t Count,
                  const std::function<const TJSON &(std::size_t)> &Item);
template <class T>
void ComposeList(TJSON &Into, const TJSON &JSON, const std::vector<std::unique_ptr<T>> &List) {
  ComposeLines(Into, JSON, List.size(),
               [&List](std::size_t k) -> const TJSON & { return List[k]->JSON; });
}

// ---- price chain, cost index and tax split ----

// KIND and FORMULA of R's development period from the published monthly cost indexes; false,
// R untouched, when the period is incomplete, nothing is published for it, or a row it needs
// (from the cost date on) does not decipher or read (its id logged). The rows come through the
// client data module's cache (DTA->CostIndexes()); an operation over many items holds a
// TCostIndexCache::TScope on it so that they are read once.
bool CalcCostIndex(const QSqlDatabase &AConn, const POptions *AOptions, TForCalc &R);
// COSTINDEX, NORMPRICE, NZTTOTAL, COSTTOTAL and TOTALPRICE from NZT, KRAZ, KIND, BASECOST,
// DOGNZT and DOGINDEX.
void CalcPriceChain(TForCalc &R, const POptions *AOptions);
// NORMPRICESSR at the estimate's summary-estimate cost index; unassigned on any failure.
void CalcSSRPrice(TForCalc &R, const POptions *AOptions);
// What the simplified-tax branch does with the tax-free amount the caller placed in R.TAXFREE.
enum class TTaxFreeUnderUSN : quint8 { Zero, Keep };
// The tax split of one item or list after its price chain, with R.TAXFREE set by the caller for
// value added tax. Makes nothing unassigned: callers clear the zeros their rule names.
void ApplyTaxSplit(TForCalc &R, const POptions &AOptions, TTaxFreeUnderUSN Mode);
// Indexed summary-estimate prices of a work or a base work (NORMPRICESSR, its indexed value
// and formula, the part liable to tax and its indexed value) with the share liable to tax Q.
void CalcSSRIndexed(TForCalc &R, const POptions &AOptions, double Q);
// The inter-category index of category ARaz from the client data module's list; false, Value
// untouched, when there is no module, the category is missing or its value does not read.
bool GetKRAZ(const QString &ARaz, VDouble &Value);

// One row of a norms-collection table valid on a date, read by a bound key: SQL selects ID and
// TEXT with the key and the date ("yyyy-mm-dd") as its two parameters. A statement that fails
// has shown the client data module's box.
enum class TRowRead : quint8 { Found, Missing, Failed };
TRowRead ReadCollectionRow(const QString &SQL, int Key, TDate ADate, int &RowId, QString &Text);
// The placeholders of an IN list of these ids ("?, ?, ?"), the ids appended to Values in order:
// a list's rows read with one statement, every id bound.
QString IdPlaceholders(const QList<int> &Ids, QVariantList &Values);

// ---- coefficients ----

class TCoeff : public TBaseClass {
public:
  TCoeff();
  ~TCoeff() override;

  TCoeffList *Parent = nullptr;
  TJSON JSON;
  int NK = 0;
  VInteger ID;
  VDouble WEIGHT;
  VString NAME, SNAME, FACTOR, KOEFF, DOCNAME;
  VDouble VALUE, VALUEW, MIN, MAX;
  VInteger TYP;
  VDouble NP, NPW;
  VString FORMULA;
  bool USE = false;
  // Node id of this coefficient in the editor's tree (NewItemHandle); never copied.
  int Handle = 0;

  TCoeffList *GetParent() const { return Parent; }
  TPObject *GetObject() const;
  VDouble Get_NP() const;
  // VALUEW by the weight, else by the share NPW of the object's natural indicator; neither, or
  // a failure (an indicator of 0), leaves status 10 with VALUEW unassigned.
  void Calculate();
  bool CopyFrom(const TCoeff &Source);
  // Checks against the collection's row valid on ADate. A look-up that fails is logged and
  // changes nothing.
  bool Exist(TDate ADate);
  // The collection's value: VAL_MIN for a single value; for a range the user's VALUE while it
  // lies inside [VAL_MIN, VAL_MAX], else the nearer bound. 0 when there is no row.
  double GetDBValue(TDate ADate);
  bool isChangeDescription(TDate ADate);
  bool isChangeValue(TDate ADate);
  TCoeffType GetCoeffType() const;
  void SetCoeffType(TCoeffType ACoeffType);
  void MarkStatus(int AStatus);
  // Removes this coefficient from its list, which frees it: nothing may touch it afterwards.
  bool Delete();
  bool Temp_UpdateCoeff_FromDB() { return false; }
  QString ToScreen();
  TJSON &JSGenerate();
  void Parse();
};

class TCoeffList : public TBaseClass {
public:
  explicit TCoeffList(TWorkBase *AWorkBase);
  ~TCoeffList() override;

  std::vector<std::unique_ptr<TCoeff>> List;
  TWorkBase *Parent = nullptr;
  // Its own pairs; its "LINES" hold stand-ins for the elements' JSON (ComposeJSON).
  TJSON JSON;
  TForCalc R;
  VDouble MAXVALUE;
  VDouble VALUE;
  VDouble NZT;
  VString RAZ;
  bool EXPANDED = false;

  TCoeff *Append();
  int Count() const { return int(List.size()); }
  bool IsEmpty() const { return List.empty(); }
  TCoeff *GetCoeff(int AIndex) const;
  TPObject *GetObject() const;
  TWorkBase *GetParent() const { return Parent; }
  POptions *GetOptions() const;
  // Before 01.04.2020 the product of the used, calculated VALUEWs (rounded to 3 places), from
  // then 1 + the sum of their excesses over 1.
  double CalcTotalCoeff();
  // The base data's labour cost times VALUE capped by MAXVALUE. Without a cap the error box is
  // shown and the list stays not calculated (a cap of 0 would give a labour cost of 0).
  void Calculate();
  void CalculateEveryCoeff();
  QString GetFormula() const;
  bool CopyFrom(const TCoeffList &Source);
  void Recalc(TDate ADate);
  // From 90, in list order: a deleted coefficient sets 80, a used one with a lower status
  // lowers it; stored estimates rely on this order ([10, deleted] gives 80).
  void UpdateStatus();
  void MarkDelete();
  void MarkStatus(int AStatus);
  TJSON &JSGenerate();
  // The whole list as its text holds it, written onto what Into holds already.
  void ComposeJSON(TJSON &Into) const;
  void Parse();
  QString ToScreen();
};

// ---- design stage and construction type ----

// Text and factor of each construction type, by ordinal.
extern const double ConstructionTypeValues[7];
QString ConstructionTypeText(TPConstructionType AValue);
// Text of a stage, and its factor by the design-assignment date (the table changed on
// 01.12.2021).
QString StageText(TPStage AValue);
double StageValue(TPStage AValue, TDate ADatePro);

// A calculation of Item that did not complete: status 10 (its flags stay), a log window line
// naming Where, the reason in the application log. Items hold no deciphered text, so the
// reason never carries one.
void ItemCalculationFailed(TBaseClass &Item, const QString &Where, const char *Reason);

class TConType : public TBaseClass {
public:
  explicit TConType(TWorkBase *Owner);
  ~TConType() override;

  TWorkBase *Parent = nullptr;
  TJSON JSON;
  TForCalc R;
  TPConstructionType CON_TYPE = vsConstruction;
  VString CON_TYPE_TEXT;
  VDouble VALUE;
  VDouble NZT;
  // Filled by the object dialog; owned by this construction type alone.
  TJSON DESCRIPTION;

  void SetConstructionType(TPConstructionType AValue);
  void Calculate();
  TJSON &JSGenerate();
  void Parse();
  bool CopyFrom(const TConType &Source);
  void MarkStatus(int AStatus);
  void ResetDescription();
  TWorkBase *GetParent() const { return Parent; }
  TPObject *GetObject() const;
  POptions *Options() const;
};

class TStage : public TBaseClass {
public:
  explicit TStage(TWorkBase *Owner);
  ~TStage() override;

  TWorkBase *Parent = nullptr;
  TJSON JSON;
  TForCalc R;
  TPStage STAGE = stArchitector;
  VString STAGETEXT;
  VDouble VALUE;
  VDouble NZT;

  void SetStage(TPStage AValue);
  void Calculate();
  TJSON &JSGenerate();
  void Parse();
  bool CopyFrom(const TStage &Source);
  void MarkStatus(int AStatus);
  TWorkBase *GetParent() const { return Parent; }
  TPObject *GetObject() const;
  POptions *Options() const;
  QString ToScreen();
};

// ---- documentation sections ----

class TSection : public TBaseClass {
public:
  TSection();
  ~TSection() override;

  TSectionsList *Parent = nullptr;
  TJSON JSON;
  TForCalc R;
  VInteger SC_ID;
  bool SC_USE = false;
  VString SC_NAME, SC_SNAME;
  VDouble SC_BASE, SC_WEIGHT, SC_VALUE, SC_NZT;
  VString SC_RAZ;
  VString SC_JS;
  // Node id of this section in the editor's tree (NewItemHandle); never copied.
  int Handle = 0;

  void CalculateSection();
  void Calculate();
  bool CopyFrom(const TSection &Source);
  TJSON &JSGenerate();
  void Parse();
  TSectionsList *GetParent() const { return Parent; }
  TPObject *GetObject() const;
  POptions *Options() const;
  QString ToScreen();

private:
  friend class TSectionsList;
  // The steps of CalculateSection and Calculate. They throw; the public ones record a failure,
  // and the list records one per section for both steps (the second is not run after the first
  // failed).
  void CalcShares();
  void CalcPrices();
};

class TSectionsList : public TBaseClass {
public:
  explicit TSectionsList(TWorkBase *Owner);
  ~TSectionsList() override;

  TWorkBase *Parent = nullptr;
  std::vector<std::unique_ptr<TSection>> List;
  // Its own pairs; its "LINES" hold stand-ins for the elements' JSON (ComposeJSON).
  TJSON JSON;
  TForCalc R;
  VDouble VALUE;
  bool EXPANDED = false;

  TSection *Append();
  int Count() const { return int(List.size()); }
  bool IsEmpty() const { return List.empty(); }
  int UsedCount() const;
  bool isAllSelected() const;
  TSection *GetSection(int Index) const;
  TWorkBase *GetParent() const { return Parent; }
  TPObject *GetObject() const;
  POptions *Options() const;
  double GetSumBase() const;
  double GetSumValue() const;
  bool CheckSummary();
  void Equalize(double NZT);
  void CalculateTotal(TWorkBase *AWorkBase);
  void Calculate();
  void RecalcSSR();
  bool SetPercentAll(double APercent);
  bool CopyFrom(const TSectionsList &Source);
  TJSON &JSGenerate();
  // The whole list as its text holds it, written onto what Into holds already.
  void ComposeJSON(TJSON &Into) const;
  void Parse();
  void MarkStatus(int AStatus);
  QString UsedSectionsString() const;
  QString GetTextUsedSections() const;
  QString GetTextUsedSectionsWeight() const;
  QString ToScreen();
};

// ---- base work and base data ----

class TBaseData : public TBaseClass {
public:
  explicit TBaseData(TWorkBase *Owner);
  ~TBaseData() override;

  TWorkBase *Parent = nullptr;
  TJSON JSON;
  TForCalc R;
  VDouble NP;
  VDouble PERCENT;
  VDouble NPMAX, NPMIN;
  VDouble NZTMAX, NZTMIN;
  VString IDENTMAX, IDENTMIN;
  VInteger TYPECALC;
  VString FORMULA;
  VDouble NPP;
  VDouble TAXPERCENT;
  VInteger PHASE;
  bool CALCBASEDATA = false;
  VDouble KOB_NP;
  VDouble KOB_VALUE;
  VString KOB_TEXT;
  bool KOB_ACTIVE = false;

  TWorkBase *GetParent() const { return Parent; }
  TPObject *GetObject() const;
  TPSmeta *GetSmeta() const;
  POptions *Options() const;
  bool isCalcBaseData() const { return CALCBASEDATA; }
  void Calculate();
  bool ChangePeriod();
  bool Recalc(TDate ADate);
  void KOB_Test(int SB, double NP, TDate DATECALC);
  bool CopyFrom(const TBaseData &Source);
  void MarkStatus(int AStatus);
  TJSON &JSGenerate();
  void Parse();
  QString ToScreen();
};

class TWorkBase : public TBaseClass {
public:
  explicit TWorkBase(TPObject *AParent);
  ~TWorkBase() override;

  // The base work's own pairs; its "BASEDATA", "COEFFS", "STAGE", "CONSTRUCTIONTYPE" and
  // "SECTIONS" pairs stand in for the parts' JSON, which the parts keep (ComposeJSON).
  TJSON JSON;
  TPObject *Parent = nullptr;
  std::unique_ptr<TBaseData> BaseData;
  std::unique_ptr<TStage> STAGE;
  std::unique_ptr<TConType> ConType;
  std::unique_ptr<TSectionsList> Sections;
  std::unique_ptr<TCoeffList> CoeffList;
  QString IndexPeriod;
  TForCalc R;
  bool EXPANDED = false;
  VInteger PARTNOSSR;
  VString PARTNOSSRTEXT;

  TPObject *GetObject() const { return Parent; }
  POptions *Options() const;
  void Calculate();
  void RecalcSSR();
  TJSON &JSGenerate();
  // The whole base work as its text holds it, written onto what Into holds already.
  void ComposeJSON(TJSON &Into) const;
  void Parse() {}
  bool CopyFrom(const TWorkBase &Source);
  void MarkDelete();
  void MarkStatus(int AStatus);
  QString ToScreen();
};

// ---- additional and related works ----

class TWork : public TBaseClass {
public:
  TWork();
  ~TWork() override;

  TWorkList *Parent = nullptr;
  TJSON JSON;
  TWorkType WorkType = wrkWA;
  TForCalc R;
  VInteger COUNTER;
  int ID = 0;
  int WORK_ID = 0;
  int SB = 0, CHAPT = 0, PART = 0, TAB = 0, OBJ = 0;
  VInteger PARTNOSSR;
  VString PARTNOSSRTEXT;
  QString DOCNAME;
  int METHOD = 0;
  QString NAME;
  QString CATNAME;
  VDouble VALUE;
  TWorkClass WORKCLASS = wcAdditional;
  int SRT = 0;
  bool DELETED = false;

  TWorkList *GetParent() const { return Parent; }
  TPObject *GetObject() const;
  TPSmeta *GetSmeta() const;
  POptions *Options() const;
  bool CopyFrom(const TWork &Source);
  void Calculate();
  bool ChangePeriod();
  bool Exist(TDate ADate);
  bool IsChangeValue(TDate ADate);
  void Recalc(TDate ADate);
  void RecalcSSR();
  void MarkDelete();
  void MarkStatus(int AStatus);
  // Removes this work from its list, which frees it: nothing may touch it afterwards.
  bool Delete();
  QString ToScreen();
  TJSON &JSGenerate();
  void Parse();
  const TJSON *Man(int AIndex) const;
  int ManCount() const;
  QString GetManNZT(int AIndex) const;
  QString GetManPERCENT(int AIndex) const;
  QString GetManRAZ(int AIndex) const;
  QString GetManETS_DOLJN(int AIndex) const;

private:
  // The collection row Exist last read, kept for the IsChangeValue that follows it on the same
  // date, so a check reads each row once. Taken (and forgotten) by that IsChangeValue.
  struct TCollectionRow {
    bool Held = false;
    TDate Date = 0;
    int WorkId = 0;
    TWorkClass Class = wcAdditional;
    int RowId = 0;
    QString Text;
  };
  TCollectionRow FRow;
  TRowRead CheckExist(TDate ADate);
  friend class TWorkList;
};

class TWorkList : public TBaseClass {
public:
  TWorkList(TPObject *AParent, TWorkClass AWorkClass);
  ~TWorkList() override;

  TPObject *Parent = nullptr;
  std::vector<std::unique_ptr<TWork>> List;
  // Its own pairs; its "LINES" hold stand-ins for the elements' JSON (ComposeJSON).
  TJSON JSON;
  TWorkClass CLASSWORK = wcAdditional;
  bool EXPANDED = false;
  TForCalc R;

  TWork *Append();
  int Count() const { return int(List.size()); }
  bool IsEmpty() const { return List.empty(); }
  TWork *GetWork(int AIndex) const;
  TWork *GetWorkByID(int ID) const;
  int Index(const TWork *AWork) const;
  TPObject *GetObject() const { return Parent; }
  POptions *Options() const;
  int WorksCountCalc() const;
  bool HasVisible() const;
  bool CopyFrom(const TWorkList &Source);
  void Calculate();
  void CalculateEveryWork();
  void CalculateMethod2();
  void Recalc(TDate ADate);
  void RecalcSSR();
  void UpdateStatus();
  void MarkDelete();
  void MarkStatus(int AStatus);
  TJSON &JSGenerate();
  // The whole list as its text holds it, written onto what Into holds already.
  void ComposeJSON(TJSON &Into) const;
  void Parse(TWorkClass AWorkClass);
  QString ToScreen();
};

// A process-unique handle for a new or copied item (a work's ID, a design object's handle).
int NewItemHandle();

// Where the searches for the earliest begin and the latest end of a period start, 01.01.2100
// and 01.01.1900: what a list with nothing to search gives.
TDate PeriodBeginSearchStart();
TDate PeriodEndSearchStart();
