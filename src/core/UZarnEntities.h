#pragma once
// Items of the norms collection (the published labour-cost norms the system prices from) as
// the norms-collection store hands them out, and the row of the calculation list.
//
// Every entity field is a nullable value: a field that a row does not carry stays unset. The
// entities that have a position in the collection own it as a value (Struct), so it goes with
// them.
//
// The calculation row comes twice: TCalculation_List_Rec, the record the client data layer
// reads and writes, and ICalculation, an object form of it whose totals are plain numbers
// except the two summary-estimate totals of each block.

#include "Tesvar_Types.h"
#include "TextFormat.h"

#include <QString>
#include <QVariant>

class IDataSetRead;
class QSqlQuery;
class TMemTable;

// The position of an item in the collection: collection, chapter, part, table and object
// numbers, the paragraph levels of a text, the validity period and the record's bookkeeping.
class IZarn_Struct {
public:
  // Unsets the position, period and bookkeeping; Act_Date and OpResult keep their values.
  void Clear();
  // Reads "ID", "SB", "CHAPT", "PART", "TAB", "OBJECT" (into Obj), "DATE_B", "DATE_E",
  // "UPD_USER", "UPD_DATE" and "Rec_Ver" of the current row with the dataset readers (an absent
  // column leaves its field unset); other fields keep their values. rNoData, and no field read,
  // when the dataset is closed or has no current row; rOk otherwise. Kept in OpResult too.
  TOperationResult get_BasePos(const TMemTable &ADataSet);
  TOperationResult get_BasePos(const QSqlQuery &ADataSet);
  // Everything but Upd_UsrName and OpResult.
  void CopyFrom(const IZarn_Struct &Source);
  // Clear, then get_BasePos and SRT from the column "PL"; rNoData without a current row.
  TOperationResult getFrom_Zarn_Obj(const TMemTable &ADataSet);
  TOperationResult getFrom_Zarn_Obj(const QSqlQuery &ADataSet);
  // Clear, then get_BasePos and SRT, p, pp, ppp from "SRT", "P", "PP", "PPP".
  TOperationResult getFrom_Zarn_Texts(const TMemTable &ADataSet);
  TOperationResult getFrom_Zarn_Texts(const QSqlQuery &ADataSet);
  // Chapt, Part, Tab, p, pp, ppp and Rec_Ver - 1, each at least two digits, no separators
  // (chapter 3, part 12, table 4, paragraphs 1, 0, 0, version 1: "03120401000000"). The values
  // are taken whether set or not.
  QString genHTMLAnchor() const;

  VInteger ID, SB, Chapt, Part, Tab, Obj, p, pp, ppp;
  VDate Date_B, Date_E;
  VInteger Upd_User;
  VString Upd_UsrName;
  VDate Upd_Date;
  VInteger Rec_Ver, SRT;
  VDate Act_Date; // the date at which the store read the item
  TOperationResult OpResult = rUndefine;

private:
  enum class Extra { None, ZarnObj, ZarnTexts };
  TOperationResult ReadBasePos(const IDataSetRead &ADataSet, bool hasRow);
  TOperationResult ReadFrom(const IDataSetRead &ADataSet, bool hasRow, Extra extra);
};

// An object of the collection.
class IZarn_Obj {
public:
  IZarn_Obj() { Clear(); }
  // Struct.Clear and every field unset, OpResult rUndefine; ID_Type and Struct.Act_Date keep
  // their values.
  void Clear();
  VDate Act_Date() const { return Struct.Act_Date; }

  IZarn_Struct Struct;
  VInteger ID, ID_Obj, Parent_ID, Typ, ID_Type;
  VDouble Max_K;
  VString Name, S_Name;
  VInteger Nat_Indic_ID;
  VString Nat_Indic_St;
  VInteger Measure_ID;
  VString Measure_St, Inf;
  VInteger Doc_ID, Rec_Ver, State, LEV, VIS;
  TOperationResult OpResult = rUndefine;
  VString aSQL; // the statement the store used, for its log
};

// A norm.
class IZarn_Norms {
public:
  IZarn_Norms() { Clear(); }
  // Every field unset except NORM_IDENT; OpResult rUndefine.
  void Clear();

  VInteger ID, ID_NORM, OBJECT_ID;
  VString Norm_Idnt, Norm_Ind, NORM_IDENT;
  VDouble NAT_INDIC_VAL, IND_DIFFIC, NZT;
  VString Info;
  VDate DATE_B, DATE_E;
  VInteger DOC_ID, REC_VER, SRT, Upd_User;
  VString Upd_User_FIO;
  VDateTime Upd_Date;
  TOperationResult OpResult = rUndefine;
  VString aSQL;
};

// A correction factor.
class ICorrection_Factors {
public:
  ICorrection_Factors() { Clear(); }
  // Struct.Clear and every other field unset; OpResult rUndefine.
  void Clear();

  IZarn_Struct Struct;
  VInteger ID, ID_Coeff, Parent_ID, Typ, Doc_ID, Doc_P, NK;
  VString Name_Factor, Name_Koeff, S_Name, Comment;
  VInteger Type_ID, Kod_Usl;
  VDouble Val_Min, Val_Max;
  TOperationResult OpResult = rUndefine;
};

// A unit of measure.
class IMeasure {
public:
  IMeasure() { Clear(); }
  void Clear(); // every field unset, OpResult rUndefine

  VInteger ID;
  VString Name, S_Name;
  VInteger REC_VER, SRT, Upd_User;
  VString Upd_User_FIO;
  VDateTime Upd_Date;
  TOperationResult OpResult = rUndefine;
  VString aSQL;
};

// A natural indicator; the fields of a unit of measure.
class INatIndic {
public:
  INatIndic() { Clear(); }
  void Clear(); // every field unset, OpResult rUndefine

  VInteger ID;
  VString Name, S_Name;
  VInteger REC_VER, SRT, Upd_User;
  VString Upd_User_FIO;
  VDateTime Upd_Date;
  TOperationResult OpResult = rUndefine;
  VString aSQL;
};

// A text of the collection. Made without clearing anything.
class IZarn_Texts {
public:
  // Struct.Clear; Content, Doc_ID and aSQL unset; OpResult keeps its value.
  void Clear();

  IZarn_Struct Struct;
  VString Content;
  VInteger Doc_ID;
  TOperationResult OpResult = rUndefine;
  VString aSQL;
};

// One row of calculation_list. PERMISS_VIEW and PERMISS_EDIT are permission lists. The four
// total blocks O (base works), D (additional works), S (related works) and T (whole estimate)
// hold twelve values each.
struct TCalculation_List_Rec {
  int ID = 0, SRT = 0, PARENT_ID = 0;
  QString PRESSMARK;
  int USER_ID = 0, CLIENT_ID = 0;
  QString USER_FIO;
  QVariant DATE_CREATE;
  TDate DATE_CALCULATION = 0;
  QVariant DATE_SSR;
  int TYP = 0, CLAS = 0, LINK_ISP = 0;
  QString PERMISS_VIEW, PERMISS_EDIT, VERSION, CALC_NUMBER;
  VString NAME;
  int CUSTOMER_ID = 0;
  QString CUSTOMER_TEXT;
  int CONTRACT_ID = 0;
  QString CONTRACT_TEXT;
  int OBJECT_ID = 0;
  QString OBJECT_TEXT, DESCRIPTION, PHASES, PARTLISTSTRING, INFO;
  int ENGINEER = 0, PERFOMER = 0, APPROVAL = 0;
  TDate DATE_APPROV = 0;
  int STATUS = 0;
  TDate DEVELOP_BEGIN = 0, DEVELOP_END = 0;
  double ADD_EXPENSES = 0;
  QString ADD_EXPENSES_CALC;
  double CONTR_COST = 0, CONTR_INDEX = 0;
  int UPD_USER = 0;
  QString UPD_USER_FIO;
  TDate UPD_DATE = 0;
  int CALC_OWNER_ID = 0, CALC_REC_ID = 0, CALC_REC_ID_PLN = 0, CALC_REC_ID_ISP = 0;
  QString ACTTEMPLATES, TAGVALUES;
  VDouble O1, O2, O3, O4, O5, O6, O_TOTAX, O_TAXFREE, O_SSR, O_SSRIND, O_S5, O_S6;
  VDouble D1, D2, D3, D4, D5, D6, D_TOTAX, D_TAXFREE, D_SSR, D_SSRIND, D_S5, D_S6;
  VDouble S1, S2, S3, S4, S5, S6, S_TOTAX, S_TAXFREE, S_SSR, S_SSRIND, S_S5, S_S6;
  VDouble T1, T2, T3, T4, T5, T6, T_TOTAX, T_TAXFREE, T_SSR, T_SSRIND, T_S5, T_S6;
  int INUSE = 0, STATE = 0;
  QString TEXT;
  bool FLAG = false, ERROR = false;
  QString ERROR_TEXT;
  TOperationResult OpResult = rUndefine;
  bool canEdit = false, canView = false, isOwner = false;

  // canEdit / canView: UserID is in PERMISS_EDIT / PERMISS_VIEW (IdInJsonArray); isOwner:
  // UserID is USER_ID. Nothing else changes; the callers combine the flags. A list that is JSON
  // of another kind raises InvalidConversionError and leaves the three flags as they were.
  void GetPermiss(int UserID);
};

// The calculation row as an object: PID and CID after ID, no PARTLISTSTRING, and in each total
// block plain numbers except those ending in _S5 and _S6.
class ICalculation {
public:
  // Every common field. Totals 1 to 6, _SSR and _SSRIND take the VALUE whether set or not;
  // _TOTAX and _TAXFREE the VALUE when set and 0 when unset; _S5 and _S6 keep their flags.
  // PID and CID are not touched.
  void getValFromRec(const TCalculation_List_Rec &aRec);
  // The inverse into aRec: every plain total becomes a set value (0 too), _S5 and _S6 keep
  // their flags. aRec.PARTLISTSTRING keeps what it held.
  void setValToRec(TCalculation_List_Rec &aRec) const;

  int ID = 0, PID = 0, CID = 0, SRT = 0, PARENT_ID = 0;
  QString PRESSMARK;
  int USER_ID = 0, CLIENT_ID = 0;
  QString USER_FIO;
  QVariant DATE_CREATE;
  TDate DATE_CALCULATION = 0;
  QVariant DATE_SSR;
  int TYP = 0, CLAS = 0, LINK_ISP = 0;
  QString PERMISS_VIEW, PERMISS_EDIT, VERSION, CALC_NUMBER;
  VString NAME;
  int CUSTOMER_ID = 0;
  QString CUSTOMER_TEXT;
  int CONTRACT_ID = 0;
  QString CONTRACT_TEXT;
  int OBJECT_ID = 0;
  QString OBJECT_TEXT, DESCRIPTION, PHASES, INFO;
  int ENGINEER = 0, PERFOMER = 0, APPROVAL = 0;
  TDate DATE_APPROV = 0;
  int STATUS = 0;
  TDate DEVELOP_BEGIN = 0, DEVELOP_END = 0;
  double ADD_EXPENSES = 0;
  QString ADD_EXPENSES_CALC;
  double CONTR_COST = 0, CONTR_INDEX = 0;
  int UPD_USER = 0;
  QString UPD_USER_FIO;
  TDate UPD_DATE = 0;
  int CALC_OWNER_ID = 0, CALC_REC_ID = 0, CALC_REC_ID_PLN = 0, CALC_REC_ID_ISP = 0;
  QString ACTTEMPLATES, TAGVALUES;
  double O1 = 0, O2 = 0, O3 = 0, O4 = 0, O5 = 0, O6 = 0, O_TOTAX = 0, O_TAXFREE = 0, O_SSR = 0,
         O_SSRIND = 0;
  VDouble O_S5, O_S6;
  double D1 = 0, D2 = 0, D3 = 0, D4 = 0, D5 = 0, D6 = 0, D_TOTAX = 0, D_TAXFREE = 0, D_SSR = 0,
         D_SSRIND = 0;
  VDouble D_S5, D_S6;
  double S1 = 0, S2 = 0, S3 = 0, S4 = 0, S5 = 0, S6 = 0, S_TOTAX = 0, S_TAXFREE = 0, S_SSR = 0,
         S_SSRIND = 0;
  VDouble S_S5, S_S6;
  double T1 = 0, T2 = 0, T3 = 0, T4 = 0, T5 = 0, T6 = 0, T_TOTAX = 0, T_TAXFREE = 0, T_SSR = 0,
         T_SSRIND = 0;
  VDouble T_S5, T_S6;
  int INUSE = 0, STATE = 0;
  QString TEXT;
  bool FLAG = false, ERROR = false;
  QString ERROR_TEXT;
  TOperationResult OpResult = rUndefine;
  bool canEdit = false, canView = false, isOwner = false;
};
