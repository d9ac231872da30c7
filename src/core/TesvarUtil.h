#pragma once
// Conversions, formats and identifiers every subsystem uses, and the shared records and
// enumerations that travel between them.
//
// Dates are TextFormat's day serials (TDate, TDateTime). "dd.mm.yyyy" is the text for people,
// "yyyy-mm-dd" the text for SQL and JSON. Number texts always have a decimal comma.
// Nothing here raises except NewNumericID past its range; bad input gives the stated default.
// The rules under the date and number functions (the tolerant readers, the texts, the digit
// checks) live in TextFormat; these functions give them the system's names and defaults.

#include "JsonFacadeFwd.h"
#include "Tesvar_Types.h"
#include "TextFormat.h"
#include "UPrompts.h"

#include <QString>
#include <QVariant>

class TMemTable;

// ---- enumerations (their ordinals are stored and compared: keep the order) ----

// Kind of a template tag item.
enum TTagItemType : quint8 { itNode, itTag, itTable, itColumn };
// New or existing item in an editing window.
enum TFormMode : quint8 { fmNew, fmEdit };
// The open or the closed part of a saved estimate.
enum TSmetaLevel : quint8 { lvOpen, lvClose };
// The kinds and buttons of a message box (TmsgType, TbtnType) live with the prompt entry point,
// UPrompts.h.
// Construction type.
enum TPConstructionType : quint8 {
  vsConstruction,
  vsReconstruction,
  vsRenewal,
  vsRepair,
  vsRemoval,
  vsRestoration,
  vsBinding
};
// Design stage.
enum TPStage : quint8 { stArchitector, stBuilder, stSingle, st18_1, st18_2, st18_3, st18_4 };
// Kind of a worksheet of a produced workbook; the template workbook uses the ordinal as a
// sheet position.
enum ISheet : quint8 { shNone, shTemplate, shTemp, shMain, shDop, shSop, shIndex, shSSRTemplate };

// ---- records ----
// Plain values. Integers, texts and dates start at zero / empty / serial 0, nullable values
// unset, result fields at rUndefine.

// The calculation result of every estimate item.
struct TForCalc {
  VDouble VALUE, NZT;
  VString RAZ;
  VDouble KRAZ;
  VDate DATEB, DATEE;
  VDouble KIND, BASECOST, COSTINDEX, NORMPRICE, NORMPRICESSR, NORMPRICESSRIND, NORMPRICESSROBL,
      NORMPRICESSROBLIND;
  VString SSRINDFORMULA;
  VDouble PRICESSRUSED;
  VInteger PARTNOSSR;
  VDouble DOGNZT, NZTTOTAL, DOGINDEX, COSTTOTAL, TOTALPRICE, TOTAX, TAXFREE, TAX, TAXSUM, TAXPRICE;
  VString FORMULA;

  // Unsets the outputs of the calculation; the inputs (period, kind, base cost, cost index,
  // contract figures, tax-free share and tax rate) stay.
  void Clear();
};

// Totals of an estimate object.
struct TObjectSummary {
  VDouble NZT, NORMPRICE, NZTTOTAL, TOTALPRICE, TOTAX, TAXFREE, TAXSUM, TAXPRICE, SSR, SSRIND,
      SSR_TOTAX, SSRIND_TOTAX;
};

// Unsets all twelve totals.
void ClearObjectSummary(TObjectSummary &S);

// State of one local table.
struct TLocTable {
  int ID = 0, Tab_ID = 0;
  QString Table_Name, Create_SQL;
  int Table_Type = 0, Table_Ver = 0, Struct_Ver = 0, Rec_Count = 0;
  QString Upd_Rec;
  TDate Date_Rel = 0, Date_Upd = 0;
  int Load_Rec = 0, Table_State = 0;
  QString JSON_Value;
};

// A registered workplace.
struct TWorkPlace {
  int ID = 0, ID_CLIENT = 0;
  QString Name, MAC, HW_KEY, LOC_IP;
  int STATE = 0;
  QString MSG, USERS;
  int UPD_USER = 0;
  QString UPD_USER_FIO;
  TDate ACT_DATE = 0, UPD_DATE = 0;
  TOperationResult OpResult = rUndefine;
};

// A forum message.
struct TForumMsg {
  int ID = 0, Parent_ID = 0, Typ = 0;
  QString Msg, Msg_Dev;
  int User_ID = 0;
  QString User_Name;
  TDateTime Dat = 0;
  int Dev_ID = 0;
  QString Dev_Name;
  TDateTime Dev_Dat = 0;
  int Vis = 0, ImgIndex = 0, Status = 0, SRT = 0;
};

// A user of the system. PERM_Str holds the granted privileges as "[n]" items.
// (The system's 32-byte PERM block, which nothing reads or writes, is left out.)
struct TUser {
  int ID = 0, ID_CLIENT = 0;
  QString FIO;
  int GROUP_ID = 0;
  QString GROUP_NAME;
  int DOLJN_ID = 0;
  QString DOLJN_NAME, PWD, PWD_E, PHONE, FAX, MAIL;
  int LEVEL = 0, Activ = 0;
  QString PERM_Str;
  int PL = 0, UPD_USER = 0;
  TDateTime UPD_DATE = 0;
  TDate DATE_CR = 0;
  TOperationResult OpResult = rUndefine;

  // Prepares a new user: ID -1, level 1, the two "not chosen" captions, UPD_DATE now.
  // PWD_E, DATE_CR and OpResult keep their values.
  void Clear();
};

// Project documentation section.
struct TSections_Project {
  int ID = 0;
  QString Name, S_Name, Comment;
  int Doc_ID = 0, Doc_P = 0;
  TDate Date_B = 0, Date_E = 0;
  int Rec_Ver = 0, SRT = 0;
  TOperationResult OpResult = rUndefine;
};

// Section-separation template.
struct TSec_Sep {
  int ID = 0, SS_ID = 0;
  QString NAME;
  int OBJ_ID = 0;
  QString ST1, ST2, ST3;
  int Doc_ID = 0, Doc_P = 0;
  QString Doc_Name;
  TDate Date_B = 0, Date_E = 0;
  int Rec_Ver = 0;
  TOperationResult OpResult = rUndefine;
};

// The user's section-separation template.
struct TSec_Sep_Loc {
  int ID = 0;
  QString NAME;
  int OBJ_ID = 0;
  QString ST;
  int Stage = 0;
  TOperationResult OpResult = rUndefine;
};

struct TSmr_Diffic_Index {
  int ID = 0, ID_DI = 0, PARENT = 0;
  QString LIST, Object_Type, DETAIL;
  int SRT = 0;
  double Diffic_Index = 0;
  int Doc_ID = 0;
  TDate Date_B = 0, Date_E = 0;
  int Rec_Ver = 0, Upd_User = 0;
  QString Upd_User_FIO;
  TDateTime Upd_Date = 0;
  TOperationResult OpResult = rUndefine;
};

struct TSmr_Techn_Index {
  int ID = 0, ID_TI = 0, SRT = 0;
  QString Econ_Sector, Kod_Econ_Sector;
  int Techn_Prop = 0;
  double Techn_Index = 0;
  int Doc_ID = 0;
  TDate Date_B = 0, Date_E = 0;
  int Rec_Ver = 0, Upd_User = 0;
  QString Upd_User_FIO;
  TDateTime Upd_Date = 0;
  TOperationResult OpResult = rUndefine;
};

struct TNorms_Smr {
  int ID = 0, ID_SMR = 0, SRT = 0;
  TDate Date_SMR = 0;
  double Cost_SMR = 0, NZT = 0;
  TDate Date_B = 0, Date_E = 0;
  int Doc_ID = 0, Rec_Ver = 0, Upd_User = 0;
  QString Upd_User_FIO;
  TDateTime Upd_Date = 0;
  TOperationResult OpResult = rUndefine;
};

struct TDiffic_Indexes {
  int ID = 0, SRT = 0;
  double Diffic_Index = 0, Tarif_index = 0;
  TDate Date_B = 0, Date_E = 0;
  int Doc_ID = 0, Rec_Ver = 0, Upd_User = 0;
  QString Upd_User_FIO;
  TDateTime Upd_Date = 0;
  TOperationResult OpResult = rUndefine;
};

struct TCost_Indexes {
  VInteger ID, SRT, TYP;
  VDate MY;
  VInteger MONTH, YEAR;
  VDouble Value_Index;
  VDate Date_B, Date_E;
  VInteger Doc_ID, Rec_Ver, Upd_User;
  VString Upd_User_FIO;
  VDateTime Upd_Date;
  TOperationResult OpResult = rUndefine;
};

struct TCost_Indicat {
  int ID = 0, SRT = 0, TYP = 0;
  TDate DATE_INDICAT = 0;
  double VALUE_INDICAT = 0;
  TDate Date_B = 0, Date_E = 0;
  int Doc_ID = 0, Rec_Ver = 0, Upd_User = 0;
  QString Upd_User_FIO;
  TDateTime Upd_Date = 0;
  TOperationResult OpResult = rUndefine;
};

// A row of the global directory.
struct TDirectory_Rec {
  int ID = 0, Dir_ID = 0, PARENT = 0, Typ = 0;
  QString Name, S_Name;
  int Val = 0;
  QString ValSt;
  quint8 CanEdit = 0;
  int Dir_PL = 0;
  TDate Date_B = 0, Date_E = 0;
  int Upd_User = 0;
  QString Upd_UsrName;
  TDate Upd_Date = 0;
  int ID_Client = 0, Rec_Ver = 0;
  quint8 State = 0, Vis = 0;
  QString Text;
  TOperationResult OpResult = rUndefine;

  // A new row of directory Dir_ID, valid from 01.07.2014 to 01.01.2100, stamped today.
  static TDirectory_Rec New(int Dir_ID);
};

// A per-user setting.
struct TLoc_Settings {
  int ID = 0, USER_ID = 0;
  QString PAR_NAME, PAR_VAL, TEXT;
};

// A row of the local directory.
struct TLoc_Directory_Rec {
  int ID = 0, DIR_ID = 0, P = 0, SRT = 0, TYP = 0, PARENT = 0;
  QString NAME, S_NAME;
  int VAL = 0;
  QString VALST;
  quint8 CAN_EDIT = 0;
  int UPD_USER = 0;
  TDate UPD_DATE = 0;
  QString Upd_UsrName;
  quint8 STATE = 0;
  QString TEXT;
  TOperationResult OpResult = rUndefine;
};

struct TLoc_Performers_Rec {
  int ID = 0, PARENT_ID = 0, TYP = 0, IMG_INDEX = 0, SRT = 0;
  QString FIO;
  int DEPARTMENT_ID = 0;
  QString DEPARTMENT_TEXT;
  int GROUP_ID = 0;
  QString GROUP_TEXT, DOLJN_TEXT;
  int DOLJN_ID = 0, DOLJN_ETC_ID = 0;
  QString DOLJN_ETC_TEXT;
  double TARIF_IND = 0, TARIF_IND_ETS = 0;
  QString CONTACTS, INFO;
  int UPD_USER = 0;
  QString UPD_USER_FIO;
  TDate UPD_DATE = 0;
  quint8 STATE = 0;
  QString TEXT;
  bool FLAG = false;
  TOperationResult OpResult = rUndefine;
};

struct TLoc_ConstrObjects_Rec {
  int ID = 0, SRT = 0, PARENT_ID = 0, TYP = 0;
  qint16 IMGINDEX = 0;
  int USER_ID = 0;
  QString USER_FIO, PERMISS_VIEW, PERMISS_EDIT, NAME, PRESSMARK, ADDR, DETAILS, INFO;
  int UPD_USER = 0;
  QString UPD_USER_FIO;
  TDate UPD_DATE = 0;
  QString TEXT;
  bool FLAG = false;
  TOperationResult OpResult = rUndefine;
  bool canEdit = false, canView = false, isOwner = false;

  // Fills canView, canEdit and isOwner for a user. A list that is JSON of another kind raises
  // InvalidConversionError, as the permission helpers do.
  void GetPermiss(int UserID);
};

struct TLoc_Contracts_Rec {
  int ID = 0, SRT = 0, PARENT_ID = 0, TYP = 0;
  qint16 IMGINDEX = 0, CONTRACT_STATUS = 0;
  int USER_ID = 0;
  QString USER_FIO, PERMISS_VIEW, PERMISS_EDIT, CONTRACT_NUM;
  TDate CONTRACT_DATE = 0;
  QString NAME;
  int CONTRACT_PERFORMER = 0;
  QString CNT_PERFORMER_FIO;
  TDate DATE_BEGIN = 0, DATE_END = 0;
  int CUSTOMER_ID = 0;
  QString CUSTOMER_NAME;
  int OBJECT_ID = 0;
  QString OBJECT_NAME, INFO;
  int UPD_USER = 0;
  QString UPD_USER_FIO;
  TDate UPD_DATE = 0;
  int STATE = 0;
  QString TEXT;
  bool FLAG = false;
  TOperationResult OpResult = rUndefine;
};

struct TLoc_Customers_Rec {
  int ID = 0, SRT = 0, PARENT_ID = 0, TYP = 0;
  qint16 IMGINDEX = 0;
  int USER_ID = 0;
  QString USER_FIO, PERMISS_VIEW, PERMISS_EDIT, NAME, S_NAME;
  int REGION_ID = 0;
  QString REGION_TEXT;
  int VED_ID = 0;
  QString VED_NAME, ADDRESS, BANK_ACCOUNT, BANK_DETAILS;
  int RUK_DOLJN_ID = 0;
  QString RUK_DOLJN_TEXT, RUK_FIO, RUK_FIO_R, RUK_BASE_TEXT, PHONE, EMAIL, WEBSITE, UNN, OKPO, INFO;
  int UPD_USER = 0;
  QString UPD_USER_FIO;
  TDate UPD_DATE = 0;
  int STATE = 0;
  QString TEXT;
  bool FLAG = false;
  TOperationResult OpResult = rUndefine;
};

// A node of the norms-collection structure.
struct TNam_Zatr {
  int ID = 0, ID_Struct = 0;
  QString Nam_Sb;
  int PARENTS = 0, SB = 0, Chapt = 0, Part = 0, Tab = 0, LEV = 0, VISIBLE = 0;
  TDate Date_B = 0, Date_E = 0;
  int Upd_User = 0;
  QString Upd_UsrName;
  TDate Upd_Date = 0;
  int Rec_Ver = 0, SRT = 0;
  bool FLAG = false;
  int STATE = 0;
  QString TEXT;

  // Zeros and empty texts; the three dates today.
  void Clear();
};

// A text item of the norms collection.
struct TZarn_Text {
  int ID = 0, SB = 0, CHAPT = 0, PART = 0, TAB = 0, SUBPART = 0, P = 0, PP = 0, PPP = 0;
  QString CONTENT, CONTENT_TXT;
  TDate DATE_B = 0, DATE_E = 0;
  int DOC_ID = 0, REC_VER = 0, NOT_REL = 0, Upd_User = 0;
  QString Upd_UsrName;
  TDate Upd_Date = 0;
  QString IMAGE_LINK;
  int SRT = 0, PARENT = 0, TYP = 0;
  TOperationResult OpResult = rUndefine;
  TDate Act_Date = 0;
  bool FLAG = false;
  int STATE = 0;
  QString TEXT;
};

// A unit of measure.
struct TMeasure {
  int ID = 0;
  QString Name, S_Name;
  quint8 Degree = 0;
  QString Comment;
  int PL = 0, Rec_Ver = 0, Upd_User = 0;
  TDate Upd_Date = 0;
  TOperationResult Result = rUndefine;
};

// A natural indicator.
struct TNI {
  int ID = 0;
  QString Name, S_Name;
  int PL = 0, Rec_Ver = 0, Upd_User = 0;
  TDate Upd_Date = 0;
  TOperationResult Result = rUndefine;
};

// An object of the norms collection.
struct TZarn_Obj {
  int ID = 0, ID_Obj = 0, Parent_ID = 0, ID_Type = 0, SB = 0, CHAPT = 0, PART = 0, TAB = 0, OBJ = 0;
  double Max_K = 0;
  QString Name, S_Name;
  int Nat_Indic_ID = 0;
  QString Nat_Indic_St;
  int Measure_ID = 0;
  QString Measure_St, Inf;
  int Doc_ID = 0, Rec_Ver = 0, State = 0;
  TDate Date_B = 0, Date_E = 0;
  int Upd_User = 0;
  QString Upd_User_FIO;
  TDateTime Upd_Date = 0;
  int PL = 0, SRT = 0, LEV = 0, VIS = 0;
  TOperationResult OpResult = rUndefine;
  TDate Act_Date = 0;
};

// A local tree item of collection objects.
struct TZarn_Loc_Obj {
  int ID = 0, Parent_ID = 0, ID_Type = 0, IMGIndex = 0, SB = 0;
  QString Name;
  int Nat_Indic_ID = 0;
  QString Nat_Indic;
  int Measure_ID = 0;
  QString Measure, Inf;
  int SRT = 0, STATE = 0;
  bool FLAG = false;
};

// A labour-cost norm row.
struct TZarn_Norms {
  int ID = 0, ID_Norm = 0, Object_ID = 0;
  QString Norm_Ident, Norm_Idnt;
  int Norm_Ingex = 0;
  QString Norm_Ind;
  double Nat_Indic_Val = 0, Ind_Diffic = 0, Nzt = 0, Nzt_1 = 0, Nzt_2 = 0, Nzt_3 = 0, Nzt_4 = 0,
         Nzt_5 = 0;
  QString Param, Info;
  int Srt = 0, Doc_ID = 0;
  TDate Date_B = 0, Date_E = 0;
  int Rec_Ver = 0;
  QString Name, Doc_Name;
  int State = 0, Upd_User = 0;
  QString Upd_User_FIO;
  TDateTime Upd_Date = 0;
};

struct TCorrection_Factors {
  int ID = 0, Koeff_ID = 0, Parent_ID = 0, SB = 0, CHAPT = 0, PART = 0, TAB = 0, OBJ = 0, SRT = 0,
      PL = 0, Doc_ID = 0, Doc_P = 0, NK = 0;
  QString DOC_Name, Name_Factor, Name_Koeff, S_Name, Comment;
  int Type_ID = 0, Kod_Usl = 0;
  double Val_Min = 0, Val_Max = 0;
  TDate Date_B = 0, Date_E = 0;
  int Rec_Ver = 0, State = 0, Upd_User = 0;
  TDateTime Upd_Date = 0;
  QString Upd_User_FIO;
  TOperationResult OpResult = rUndefine;
};

struct TWork_Additional {
  int ID = 0, WA_ID = 0, Parent_ID = 0, SB = 0, CHAPT = 0, PART = 0, TAB = 0, OBJ = 0, State = 0,
      Status = 0, SRT = 0;
  double Val = 0;
  int Doc_ID = 0, Doc_P = 0;
  QString Doc_Name, Name, S_Name, Comment, Met_Inf;
  int Calc_Method = 0;
  QString Calc_Met_txt;
  TDate Date_B = 0, Date_E = 0;
  int Rec_Ver = 0;
  TOperationResult OpResult = rUndefine;
};

struct TWork_related {
  int ID = 0, WR_ID = 0, Parent_ID = 0, SB = 0, CHAPT = 0, PART = 0, TAB = 0, OBJ = 0, State = 0,
      Status = 0, SRT = 0;
  double Val = 0;
  int Doc_ID = 0, Doc_P = 0;
  QString Doc_Name, Name, S_Name, Comment, Met_Inf;
  int Calc_Method = 0;
  QString Calc_Met_txt;
  TDate Date_B = 0, Date_E = 0;
  int Rec_Ver = 0;
  TOperationResult OpResult = rUndefine;
};

// Connection settings of the local database server and of the proxy.
struct TLocDB {
  QString IP, PORT, USER_NAME, USER_PASSW;
  bool USE_PROXY = false;
  QString PROXY_SERVER, PROXY_PORT, PROXY_USER, PROXY_PASSW;
  bool VALIDATE_LAN = false;
  QString ODBC_Ver, DataBaseName, DBPath;
};

// ---- dates and times ----

// "dd.mm.yyyy" (05.03.2021).
QString DateToDMY(TDate Date);
// Day from characters 1-2, month 4-5, year 7-10; 01.01.1900 when they are no valid date
// (empty text included).
TDate DMYToDate(const QString &Text);
// "yyyy-mm-dd" (2021-03-05).
QString DateToYMD(TDate Date);
// Year from characters 1-4, month 6-7, day 9-10 (the separators play no part); 01.01.1900,
// with a line in the application log, when they are no valid date. Empty text is 1900-01-01.
TDate UnixDateToDate(const QString &Text);
// "yyyy-mm-dd hh:nn:ss".
QString DateTimeToYMDHMS(TDateTime DateTime);
// "yyyy-mm-dd hh:nn:ss" read by position; 01.01.1900 when any part fails.
TDateTime YMDHMSToDateTime(const QString &Text);
// A set VDate of 1 January of the year of Date's value, whether Date is set or not.
VDate VDateYearStart(const VDate &Date);
// DateToYMD of the variant taken as a date; empty when it is none (Null included).
QString VarToYMD(const QVariant &Value);
// |(year x 12 + month) of A - (year x 12 + month) of B|; the days do not count.
int MonthsBetweenDates(TDate A, TDate B);
// Day, month, year, hour, minute, second of now without separators: 05032021143005.
QString NowStamp();

// ---- numbers ----

// Fixed text with Digits decimals: Value written with 16 significant digits, then rounded
// half away from zero on that text (comma, no thousands separators).
QString FloatToFixed(int Digits, double Value);
// FloatToFixed read back: the rounding used throughout the calculation.
double RoundDigits(int Digits, double Value);
// 0 for empty text and for text that is no signed 32-bit decimal integer.
int SafeStrToInt(const QString &Text);
// The variant as a number (text with a decimal comma, dates as serials); 0 when it is none.
double SafeVarToFloat(const QVariant &Value);
int MinInt(int A, int B);
// (Status mod 1000) mod 100 >= 50; never for a negative status.
bool IsCalculatedStatus(int Status);
// At least two digits: 5 -> "05".
QString TwoDigitText(int N);

// ---- texts, placeholders and privileges ----

// Each of  " % * + / : < > ? \ |  becomes "_".
QString SafeFileName(const QString &Text);
// Keeps Cyrillic and Latin letters, the blank, digits, the comma and the signs
// + - * / % $ @ & \ | < > . = ! ? _ ~ [ ] { } ( ) " ; :  and removes everything else; tells
// the user (an information message) when something was removed.
QString CleanText(const QString &Text);
// CleanText, then escaped for the inside of a JSON string (backslashes, double quotes and
// control characters, as JSON requires).
QString CleanTextForJson(const QString &Text);
// Every "[N]" replaced by Value escaped for the inside of a JSON string (backslashes, double
// quotes and control characters, as JSON requires).
QString ReplacePlaceholder(int N, const QString &Text, const QString &Value);
// Every "[N]" replaced by the decimal text of Value.
QString ReplacePlaceholderInt(int N, const QString &Text, int Value);
// Every Pattern (letter case ignored) replaced by Value with backslashes doubled and then
// double quotes escaped by a backslash.
QString ReplaceEscaped(const QString &Text, const QString &Pattern, const QString &Value);
// Every Pattern (letter case respected) replaced by the decimal text of Value.
QString ReplaceInt(const QString &Text, const QString &Pattern, int Value);
// Every Pattern in Text (letter case ignored) replaced by Value.
void ReplaceInPlace(QString &Text, const QString &Pattern, const QString &Value);
// "[ID]" occurs in Text.
bool PermStrHasId(int ID, const QString &Text);
// The user's PERM_Str holds "[PermID]".
bool UserHasPerm(int PermID, const TUser &AUser);
// Text is a JSON array of objects; deletes the file named by each element's "FILENAME".
// Elements that are no objects, lack the key or whose file cannot be deleted are skipped.
void DeleteListedFiles(const QString &Text);

// ---- identifiers and look-ups ----

// Whole days since 01.01.2014 followed by the second of the day as five digits (day 2600 at
// 10:00:00 gives 260036000). Never the same id twice in one process: when the clock gives a
// value not greater than the last one issued, the last one plus 1 comes instead. Throws
// std::range_error once the id no longer fits 32 bits (after 17.10.2072).
int NewNumericID();
// For a table with rows: the largest "PL" over all rows (at least -1) plus 1; for an empty
// table 1. The cursor does not move.
int GetNextPL(TMemTable &DataSet);
// Host name of a dotted IPv4 address by reverse look-up, in upper case; empty when the
// address is no IPv4 address or has no name.
QString IPAddrToHostName(const QString &IPAddr);
