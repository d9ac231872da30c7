#pragma once
// TDTA (global DTA): the estimating client's one data module. Every client unit reads and
// writes the local tables through it: the row format of the client tables (key columns in the
// clear, the rest a row-enciphered JSON object in TEXT), the query helpers, the allocator of new
// ids and sort positions, the norms reference loaders, the local and shared directories, the
// per-user settings, window positions and view layouts, and the memory tables, icon lists and
// styles the client's windows share.
//
// The module works on the options object's local connection: the program body makes it after
// that object and its connection. Every value reaches SQL as a bound parameter; a table name
// reaches SQL only when it is one of the client's own tables (RowTables()). The routines run on
// queries of their own; only OpenSQL, ExecSQL and LastInsertID use the general query Query,
// whose last result set callers walk.
//
// This is a logic unit: it speaks to the user through the prompt entry point, and reaches the
// request viewer and the debug log window through the reporter the program body registers
// (SetDTAReporter). No log, debug or viewer line carries a deciphered text.

#include "JsonFacadeFwd.h"
#include "MemTable.h"
#include "TesvarUtil.h"
#include "Tesvar_Types.h"
#include "TextFormat.h"
#include "UCostIndexes.h"
#include "UKeptStatements.h"
#include "UPObjectPosition.h"
#include "UPrivilegedUsers.h"
#include "UStyles.h"
#include "UZarnEntities.h"

#include <QIcon>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

class IDataSetRead;
class PApp_Options;
class PClientIdentity;
class QModelIndex;
class QRect;
class QSqlQuery;

// A window's place as stored for the current user: what of it the stored text holds. A text that
// does not read is kept as not Readable, with nothing in it.
struct TStoredFormPlace {
  bool Readable = false;
  std::optional<int> Left;
  std::optional<int> Top;
  std::optional<int> Width;
  std::optional<int> Height;
};

// One column of a stored view layout, by the name of its field (or its header text over a
// model that is not an in-memory table). What a stored layout does not say stays unset, and the
// view keeps it as it is. Place (the visual position) and Caption are kept for trees only.
struct TColumnLayout {
  QString Name;
  std::optional<bool> Visible;
  std::optional<int> Width;
  std::optional<int> Place;
  QString Caption;
};

// An image list of the client's windows (the 24-pixel icon sets and their merges).
using TImageList = QList<QIcon>;

// The request viewer and the debug log window of the estimating client, as the data module sees
// them. The program body registers the window side; without one nothing is shown.
class IDTAReporter {
public:
  virtual ~IDTAReporter() = default;
  // Whether the request viewer is visible; ShowResponseLines is called only then, and shows the
  // lines in place of what its response memo held.
  virtual bool ViewerVisible() const = 0;
  virtual void ShowResponseLines(const QStringList &Lines) = 0;
  // A line of the client's log window (nothing when that window does not exist).
  virtual void DebugLine(const QString &Text) = 0;
};
// Not owned; null removes it.
void SetDTAReporter(IDTAReporter *Reporter);
IDTAReporter *DTAReporter();

// The organisation's users come from the web API client of the administration layer, which this
// layer cannot call. The program body registers a loader that fills the given table (columns as
// the web client's user list has them) and gives its result; LoadUsers copies what MUsers keeps.
using TUsersLoader = std::function<TOperationResult(TMemTable &Users)>;
void SetUsersLoader(TUsersLoader Loader);

// Rows of one load that did not decode: one error box with the routine's words and their count
// when the load ends (or Report is called), their ids to the log; nothing when there were none.
class TUndecodableRows {
public:
  explicit TUndecodableRows(const QString &Message) : m_message(Message) {}
  ~TUndecodableRows() { Report(); }
  TUndecodableRows(const TUndecodableRows &) = delete;
  TUndecodableRows &operator=(const TUndecodableRows &) = delete;

  void Add(int ID) { m_ids << ID; }
  int Count() const { return int(m_ids.size()); }
  void Report();

private:
  QString m_message;
  QList<int> m_ids;
};

class TDTA {
public:
  // Works on Options' local connection, current user and client key identifier.
  explicit TDTA(PApp_Options &Options);
  ~TDTA();
  TDTA(const TDTA &) = delete;
  TDTA &operator=(const TDTA &) = delete;

  // ---- the connection and the row format ----
  QSqlDatabase Connection() const;
  // The client tables whose names the id and sort allocators accept, lower case.
  static const QStringList &RowTables();
  static bool IsRowTable(const QString &TableName);
  // The compact text of Obj row-enciphered under the client key identifier with RowKey; empty
  // (false) when enciphering fails.
  bool RowTextEncode(const TJSON &Obj, int RowKey, QString &Text) const;
  // TEXT deciphered with RowKey and parsed; false, Obj untouched, when it is not a JSON object.
  // Shows and logs nothing: the caller reports the row by its id.
  bool RowTextDecode(const QString &Text, int RowKey, TJSON &Obj) const;
  // The same for a text that holds a JSON array (the stored view layouts).
  bool RowTextDecodeArray(const QString &Text, int RowKey, TJSON &Array) const;

  // ---- helpers ----
  // The general query closed, then SQL opened on it with Params bound in order. On failure the
  // error box "Ошибка выполнения запроса" + CR + SQL, the query stays closed, false.
  bool OpenSQL(const QString &SQL, const QVariantList &Params = {});
  // The same on the given query (made on Connection()).
  bool OpenSQLOn(const QString &SQL, QSqlQuery &Query, const QVariantList &Params = {});
  // The same through the kept statements: the query holding the result, null after the error
  // box. While a scope on KeptStatements() lives the statement is prepared once and the kept
  // statement is returned (its result valid until the next run of the same text); otherwise
  // Fresh is prepared on Connection() and returned.
  QSqlQuery *OpenSQLKept(const QString &SQL, QSqlQuery &Fresh, const QVariantList &Params = {});
  // The statements an operation that reads many times keeps on the module's connection while it
  // holds a TKeptStatements::TScope on them (the cost indexes' reads among them).
  TKeptStatements &KeptStatements() { return m_kept; }
  // SQL run on the general query without a result set; false after the same error box.
  bool ExecSQL(const QString &SQL, const QVariantList &Params = {});
  // The same on the given query (made on Connection()): the writes of the routines, which run
  // on queries of their own.
  bool ExecSQLOn(const QString &SQL, QSqlQuery &Query, const QVariantList &Params = {});
  // LAST_INSERT_ID() of the connection, through the general query; 0 when it cannot be read.
  int LastInsertID();
  // MAX(ID) + 1 / MAX(SRT) + 1 of a client table (1 on an empty table), on a query of their
  // own. A table outside RowTables() or a failing read: the error box "Ошибка обновления
  // индекса сортировки" and 0, which no caller may insert with.
  int GetNewID(const QString &TableName);
  int GetNewSRT(const QString &TableName);
  // SRT of row ID of a client table; false for another table or a failing write (the debug line
  // shows the statement).
  bool UpdateSRT(const QString &TableName, int ID, int SRT);
  // Shows Text in the request viewer's response memo, one line per CR, when it is visible.
  void ShowRequest(const QString &Text);
  // ATarget += AImages, padded with copies of AImages' first image (an empty one when AImages is
  // empty) up to index 200, then AImages2, which so starts at index 201 unless ATarget and
  // AImages together already held more.
  void MergeImages(const TImageList &AImages, const TImageList &AImages2, TImageList &ATarget);

  // A new row of a client table: in one transaction on a query of its own, ID := MAX(ID) + 1
  // (and SRT := MAX(SRT) + 1 when WithSRT; otherwise Row.SRT is kept), then SQL with the values
  // Values(Row) gives, bound in order. A duplicate key (another client took the id) rolls back
  // and tries again with a new id. False, nothing inserted and the error box shown, when the
  // allocation or the insert fails; Row then holds the ids of the last try. Values gives an
  // empty list when it cannot build the row (a text that does not encipher): nothing is
  // inserted and the result is false.
  struct TNewRow {
    int ID = 0;
    int SRT = 0;
  };
  using TRowValues = std::function<QVariantList(const TNewRow &Row)>;
  bool InsertNewRow(const QString &TableName, bool WithSRT, const QString &SQL,
                    const TRowValues &Values, TNewRow &Row);

  // ---- the organisation's users and the current user's settings ----
  // MUsers refilled through the registered loader (PWD and PWD_E are not kept); false without
  // a loader or when it fails.
  bool LoadUsers();
  // M_Loc_Settings refilled with the current user's rows of loc_settings; rows that do not
  // decode are left out (one box with their count). The settings routines call it themselves
  // when M_Loc_Settings does not hold the current user's rows yet (at their first use, or after
  // another user logged in), so that a stored name is never inserted a second time.
  bool Loc_Settings_Load();

  // ---- norms reference loaders ----
  TOperationResult LoadNormsSMR(TMemTable &DataSet, TDate ADate);
  void SMR_Parse_Data(const PClientIdentity &Identity, const IDataSetRead &Query, TNorms_Smr &Rec);
  bool SMR_Rec_ToDataSet(const TNorms_Smr &Rec, TMemTable &DataSet);
  TOperationResult LoadSMRDifficIndex(TMemTable &MemData);
  // MSTI_LIST refilled with the economic sectors of the cost-based norm valid at the date. A row
  // that does not decipher is left out; rUndefine when the table cannot be read.
  TOperationResult LoadSMRTechnIndex(TDate ADate);
  bool LoadRazIndexes(TDate ADate);
  bool LoadMeasure();
  bool LoadNatIndic();
  void GetMeasureShortName(int ID, QString &Text);
  void GetNatIndicName(int ID, QString &Text);
  bool GetBaseDayCostSSR(VDouble &Value, VDate &DateIndicat, TDate ADate);
  bool GetSSRIndex(const QVariant &Price, const VDouble &PriceUsed, TDate SSRDate, TDate DateEnd,
                   TDate DateCalc, VDouble &Value, VString &Formula);
  // The same; a null Formula skips its text, most of the routine's time, for a caller that
  // keeps only the value.
  bool GetSSRIndex(const QVariant &Price, const VDouble &PriceUsed, TDate SSRDate, TDate DateEnd,
                   TDate DateCalc, VDouble &Value, VString *Formula);
  // The published monthly cost indexes on the module's connection and client key, which the
  // estimate's calculations read; an operation that reads them many times holds a
  // TCostIndexCache::TScope on it.
  TCostIndexCache &CostIndexes();

  // ---- per-user settings, window positions and view layouts ----
  // The write's result; on failure M_Loc_Settings keeps what it held.
  bool SetParValue(const QString &ParName, const QString &ParVal);
  // "# not found #" / a null value when the current user has no such setting.
  void GetParValue(const QString &ParName, QString &Value);
  void GetParValueVar(const QString &ParName, QVariant &Value);
  void Loc_Settings_Rec_ToText(const TLoc_Settings &Rec, QString &Text);
  bool Loc_Settings_Rec_Insert(TLoc_Settings &Rec);
  bool Loc_Settings_Rec_Update(const TLoc_Settings &Rec);
  bool Loc_Settings_Rec_ToDataSet(const TLoc_Settings &Rec);
  void Loc_Settings_DataSet_ToRec(TLoc_Settings &Rec);
  void Loc_Settings_Rec_Clear(TLoc_Settings &Rec);
  // Window positions and view layouts are kept here as text; the window side (FDtaLayouts)
  // reads them off the windows and views and applies them back.
  // The place of the window class ClassName (with Suffix), as a JSON object of Left, Top, Width
  // and Height; a failed write is logged.
  void StoreFormPlace(const QString &ClassName, const QString &Suffix, const QRect &Place);
  // What is stored under Key (class name and suffix); none when nothing is.
  std::optional<TStoredFormPlace> StoredFormPlace(const QString &Key);
  // A tree's layout: name, visibility, width, visual place and caption of each column given; a
  // grid's: name, visibility and width. Both enciphered under one row key.
  void SaveTreeLayout(const QString &Name, const QList<TColumnLayout> &Columns);
  void SaveGridLayout(const QString &Name, const QList<TColumnLayout> &Columns);
  // The stored columns; none when nothing is stored under Name, no columns when the stored
  // text does not read.
  std::optional<QList<TColumnLayout>> TreeLayout(const QString &Name);
  std::optional<QList<TColumnLayout>> GridLayout(const QString &Name);
  // A window's place kept on a screen of the given size, in this order: a window taller than
  // the screen gets the screen's height - 40; one that reaches below it moves up; one wider
  // than the screen gets its width; one that reaches past its right edge moves left; a
  // negative Left or Top becomes 0.
  static void FitToScreen(int &Left, int &Top, int &Width, int &Height, int ScreenWidth,
                          int ScreenHeight);

  // ---- local and shared directories ----
  void Loc_Directory_Rec_ToText(const TLoc_Directory_Rec &Rec, QString &Text);
  bool Loc_Directory_Rec_Insert(TLoc_Directory_Rec &Rec);
  bool Loc_Directory_Rec_Update(const TLoc_Directory_Rec &Rec);
  bool Loc_Directory_Rec_ToDataSet(const TLoc_Directory_Rec &Rec, TMemTable &DataSet);
  void Loc_Directory_Rec_Get(TMemTable &DataSet, TLoc_Directory_Rec &Rec);
  void Parse_loc_directory_data(const PClientIdentity &Identity, const IDataSetRead &DataSet,
                                TLoc_Directory_Rec &Rec);
  void Loc_Directory_List(int DirID, TMemTable &DataSet);
  void Loc_Directory_ListByParent(int DirID, int P, TMemTable &MemData);
  bool Loc_Directory_Move(int ID1, int SRT1, int ID2, int SRT2);
  void Parse_directory_data(const PClientIdentity &Identity, const IDataSetRead &DataSet,
                            TDirectory_Rec &Rec);
  void Directory_Rec_ToDataSet(const TDirectory_Rec &Rec, TMemTable &DataSet);
  void Directory_DataSet_ToRec(TMemTable &MemData, TDirectory_Rec &Rec);
  void Directory_List(int DirID, TMemTable &DataSet);
  void Directory_Rec_Get(int DirID, int ID, TDirectory_Rec &Rec);

  // ---- construction objects, contracts, customers and performers ----
  // Rows of loc_constr_objects, loc_contracts, loc_customers and loc_perfomers (row key ID). A
  // key missing from a row's TEXT reads as empty or 0. Rows that do not decode are reported in
  // one box per load (a list or a single look-up).
  void Loc_ConstrObjects_Rec_ToText(const TLoc_ConstrObjects_Rec &Rec, QString &Text);
  // Insert and Update stamp UPD_USER and UPD_DATE with the current user and today.
  bool Loc_ConstrObjects_Rec_Insert(TLoc_ConstrObjects_Rec &Rec);
  bool Loc_ConstrObjects_Rec_Update(const TLoc_ConstrObjects_Rec &Rec);
  void Loc_ConstrObjects_Rec_ToDataSet(const TLoc_ConstrObjects_Rec &Rec, TMemTable &DataSet);
  void Loc_ConstrObjects_DataSet_ToRec(TMemTable &DataSet, TLoc_ConstrObjects_Rec &Rec);
  void Loc_ConstrObjects_Rec_Clear(TLoc_ConstrObjects_Rec &Rec);
  void Parse_Loc_ConstrObjects_data(const PClientIdentity &Identity, const IDataSetRead &DataSet,
                                    TLoc_ConstrObjects_Rec &Rec);
  // False when there is no such row or it does not decode.
  bool Loc_ConstrObjects_Rec_Get(int ID, TLoc_ConstrObjects_Rec &Rec);
  void Loc_ConstrObjects_Rec_GetOrClear(int ID, TLoc_ConstrObjects_Rec &Rec);
  // Every row, whoever the user (UserID is not applied).
  void Loc_ConstrObjects_List(int UserID, TMemTable &DataSet);
  // No row: ID -1, NAME empty, rNotFound; a row UserID (above 0) may not view: ID -1, NAME
  // "-# нет прав #-", rError.
  void Loc_ConstrObjects_Rec_GetChecked(int UserID, int ID, TLoc_ConstrObjects_Rec &Rec);
  // The object and its calculation_list rows in one transaction: true only when both ran.
  bool Loc_ConstrObjects_Rec_Delete(const TLoc_ConstrObjects_Rec &Rec);

  void Loc_Contracts_Rec_ToText(const TLoc_Contracts_Rec &Rec, QString &Text);
  bool Loc_Contracts_Rec_Insert(TLoc_Contracts_Rec &Rec);
  bool Loc_Contracts_Rec_Update(const TLoc_Contracts_Rec &Rec);
  void Loc_Contracts_Rec_ToDataSet(const TLoc_Contracts_Rec &Rec, TMemTable &DataSet);
  // Names that read "- не загружено -" are looked up and the row rewritten.
  void Loc_Contracts_DataSet_ToRec(TMemTable &DataSet, TLoc_Contracts_Rec &Rec);
  void Loc_Contracts_Rec_Clear(TLoc_Contracts_Rec &Rec);
  void Parse_Loc_Contracts_data(const PClientIdentity &Identity, const IDataSetRead &DataSet,
                                TLoc_Contracts_Rec &Rec);
  bool Loc_Contracts_Rec_Get(int ID, TLoc_Contracts_Rec &Rec);
  void Loc_Contracts_Rec_GetOrClear(int ID, TLoc_Contracts_Rec &Rec);
  // Rows not deleted; with UserID above 0 only those whose view list holds him.
  void Loc_Contracts_List(int UserID, TMemTable &DataSet);
  void Loc_Contracts_Rec_GetChecked(int UserID, int ID, TLoc_Contracts_Rec &Rec);
  // rOk with TEXT "Договор №.. от dd.mm.yyyy"; rNotFound (ID -1, NAME and TEXT empty); rError.
  void Loc_Contracts_GetVal(int ID, TLoc_Contracts_Rec &Rec);

  void Loc_Customers_Rec_ToText(const TLoc_Customers_Rec &Rec, QString &Text);
  bool Loc_Customers_Rec_Insert(TLoc_Customers_Rec &Rec);
  bool Loc_Customers_Rec_Update(const TLoc_Customers_Rec &Rec);
  void Loc_Customers_Rec_ToDataSet(const TLoc_Customers_Rec &Rec, TMemTable &DataSet);
  // An empty RUK_DOLJN_TEXT is looked up in shared directory 9 and the row rewritten.
  void Loc_Customers_DataSet_ToRec(TMemTable &DataSet, TLoc_Customers_Rec &Rec);
  void Loc_Customers_Rec_Clear(TLoc_Customers_Rec &Rec);
  void Parse_Loc_Customers_data(const PClientIdentity &Identity, const IDataSetRead &DataSet,
                                TLoc_Customers_Rec &Rec);
  bool Loc_Customers_Rec_Get(int ID, TLoc_Customers_Rec &Rec);
  void Loc_Customers_Rec_GetOrClear(int ID, TLoc_Customers_Rec &Rec);
  void Loc_Customers_List(int UserID, TMemTable &DataSet);
  void Loc_Customers_Rec_GetChecked(int UserID, int ID, TLoc_Customers_Rec &Rec);
  void Loc_Customers_GetVal(int ID, TLoc_Customers_Rec &Rec);

  // Performers are written with the UPD_USER and UPD_DATE the caller gives.
  void Loc_Perfomers_Rec_ToText(const TLoc_Performers_Rec &Rec, QString &Text);
  bool Loc_Perfomers_Rec_Insert(TLoc_Performers_Rec &Rec);
  bool Loc_Perfomers_Rec_Update(const TLoc_Performers_Rec &Rec);
  // Department rows (TYP 1) leave the person's columns as they are; false, edit cancelled, on a
  // failure.
  bool Loc_Perfomers_Rec_ToDataSet(const TLoc_Performers_Rec &Rec, TMemTable &DataSet);
  void Loc_Perfomers_DataSet_ToRec(TMemTable &DataSet, TLoc_Performers_Rec &Rec);
  void Loc_Perfomers_Rec_Clear(TLoc_Performers_Rec &Rec);
  void Parse_Loc_Perfomers_data(const PClientIdentity &Identity, const IDataSetRead &DataSet,
                                TLoc_Performers_Rec &Rec);
  // Rows not deleted; Strings gets "FIO=ID" of every department.
  void Loc_Perfomers_List(TMemTable &DataSet, QStringList &Strings);
  void Loc_Perfomers_GetVal(int ID, TLoc_Performers_Rec &Rec);
  // The columns of the four memory tables below (the constructor calls it).
  void LayoutRegisterTables();
  // ---- collection objects, correction factors, additional and related works ----
  // The ZARN_OBJ rows valid at ADate into the object-tree table MemData (emptied first), by
  // Mode: 0 every collection up to 29, 1 all but 10 and 18, 2 only 18, 3 only 10, any other
  // none; collection 50 whatever the mode, other collections from 30 up never. A row whose SB
  // or STATE is not an integer is left out and logged by its id.
  void GetTable_Objects(int Mode, TMemTable &MemData, TDate ADate);
  // The organisation's own objects (loc_objects) that decode and are not deleted (STATE 2),
  // appended in SRT order to DataSet, which keeps what it held.
  void Loc_Objects_Load(TMemTable &DataSet);
  // DataSet (closed first when Reload) loaded and put on the row with ID; false when it holds
  // no row.
  bool Loc_Objects_Locate(TMemTable &DataSet, int ID, bool Reload);
  void Loc_Obj_Parse_Data(const PClientIdentity &Identity, const IDataSetRead &DataSet,
                          TZarn_Loc_Obj &Rec);
  // The own objects as one more branch of the object tree, under a root row of id 100000;
  // nothing at all when there are none.
  void Loc_Objects_AppendToTree(TMemTable &MemData);
  // The rows of a collection position and of every level above it (and of collection 30)
  // valid at the estimate's date, each once, in SRT order, into MemData (emptied first).
  void LoadCorrectionFactors(const IPObjectPosition &Obj, TMemTable &MemData);
  void LoadWorkAdditional(const IPObjectPosition &Obj, TMemTable &MemData);
  void LoadWorkRelated(const IPObjectPosition &Obj, TMemTable &MemData);
  void Parse_correction_factors_data(const IDataSetRead &DataSet, TCorrection_Factors &Rec);
  void Correction_Factors_Rec_ToDataSet(const TCorrection_Factors &Rec, TMemTable &DataSet);
  void Parse_Work_Additional_Data(const IDataSetRead &DataSet, TWork_Additional &Rec);
  void Work_Additional_Rec_ToDataSet(const TWork_Additional &Rec, TMemTable &DataSet);
  void Parse_Work_Related_Data(const IDataSetRead &DataSet, TWork_related &Rec);
  void Work_Related_Rec_ToDataSet(const TWork_related &Rec, TMemTable &DataSet);

  // ---- sections, tree expansion, user look-ups and older calculation rows ----
  // What a write raises when its statement fails (the error box has been shown) or when it is
  // asked for something it cannot do.
  class EStatementError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
  };
  // Mode 1 stores a new template (the database gives its id), Mode 2 rewrites template Rec.ID;
  // the new row and its text in one transaction. Raises EStatementError when a statement fails,
  // the text does not encipher (nothing is stored) or Mode is another.
  void Sec_Sep_Loc_Save(const TSec_Sep_Loc &Rec, int Mode);
  // {"NAME", "ST"} row-enciphered with ID; empty when it does not encipher.
  void Sec_Sep_Loc_Rec_ToText(const TSec_Sep_Loc &Rec, int ID, QString &Text);
  // Rec.ID := -1 when Text does not decode or lacks a key.
  void Sec_Sep_Loc_Parse(const QString &Text, int ID, TSec_Sep_Loc &Rec);
  void Sec_Sep_Parse(const QString &Text, int ID, TSec_Sep &Rec);
  // The remembered expansion state of a tree (plain text), one row per (Typ, UserID, TreeID).
  bool Expand_Exists(quint8 Typ, int UserID, int TreeID);
  bool Expand_GetValue(quint8 Typ, int UserID, int TreeID, QString &Text);
  bool Expand_SetValue(quint8 Typ, int UserID, int TreeID, const QString &Text);
  // MUsers' FIO of the user; "-# пользователь не найден #-" when MUsers has none.
  void GetUserFIO(int UserID, QString &FIO);
  // The ids of MUsers / of the current user as a compact JSON array, such as [1,5,7].
  void GetAllUsers(QString &Text);
  void GetCurrentUserArray(QString &Text);
  // Node := its previous (next) sibling when that one's value in Column is 1.
  static bool TreePrevNode(QModelIndex &Node, int Column);
  static bool TreeNextNode(QModelIndex &Node, int Column);
  // The value in Column of the focused node (a view's current index): 2, 1, or 0 for anything
  // else, an invalid index included.
  static int FocusedNodeKind(const QModelIndex &Current, int Column);
  // calculation_list rows in their older layout (DESCRIPTION and TEXT row-enciphered with ID).
  void Calculation_Rec_ToText(const TCalculation_List_Rec &Rec, QString &Text);
  // New ID and SRT; Rec.DESCRIPTION holds its enciphered form afterwards.
  bool Calculation_Rec_Insert(TCalculation_List_Rec &Rec);
  // SRT, TYP and TEXT of row Rec.ID.
  bool Calculation_Rec_Update(const TCalculation_List_Rec &Rec);
  // With WithTexts also the description and the names of object, contract and customer as the
  // current user may see them. DataSet must not be the general query.
  void Parse_Calculation_data(const PClientIdentity &Identity, const IDataSetRead &DataSet,
                              bool WithTexts, TCalculation_List_Rec &Rec);
  void Calculation_Rec_Parse(const PClientIdentity &Identity, const IDataSetRead &DataSet,
                             TCalculation_List_Rec &Rec);
  bool Calculation_Rec_Get(TCalculation_List_Rec &Rec, int ID);

  // ---- components ----
  PApp_Options &Options;
  // The general query (on Connection()).
  std::unique_ptr<QSqlQuery> Query;
  // Runs a statement without a result set on the local connection; false after the error box.
  class TCommand {
  public:
    explicit TCommand(TDTA &Owner) : m_owner(Owner) {}
    bool Execute(const QString &SQL, const QVariantList &Params = {});

  private:
    TDTA &m_owner;
  };
  TCommand RUN{*this};

  // Memory tables (columns made by the constructor).
  TMemTable MMeasure;        // ID, SRT, NAME, S_NAME, REC_VER
  TMemTable MNatIndic;       // ID, SRT, NAME, S_NAME, REC_VER
  TMemTable MUsers;          // the organisation's users without PWD and PWD_E
  TMemTable M_Loc_Settings;  // ID, USER_ID, PAR_NAME, PAR_VAL
  TMemTable M_LOC_OBJ;       // local tree of collection objects
  TMemTable MLocDir;         // local directory rows
  TMemTable MSTI_LIST;       // ID, ID_TI, SECTOR, TECHN_PROP, TECHN_INDEX
  TMemTable MListSections;   // ID, NAME, S_NAME
  TMemTable MTemplateData;   // ID, FIO, DOLJN, RAZR, NZT, PERCENT, ETS_DOLJN, ETS_RAZR, ETS_ID, ...
  TMemTable MTemplates;      // NAME, TMP_ID, OBJ_ID, ST
  TMemTable M_ConstrObject;  // construction objects
  TMemTable M_Contracts;     // contracts, with View_Name
  TMemTable M_Customers;     // customers, with View_Name
  TMemTable M_locPerformers; // departments and performers

  // The name=value list of inter-category indexes of the last LoadRazIndexes.
  QStringList RazIndexList;

  // The 24-pixel icon lists of the reference books.
  TImageList ImgFolders24;
  TImageList ImgConstrObjects24;
  TImageList ImgCustomers24;
  TImageList ImgContracts24;

  // Content styles of tree lists and grids, by row level, and of the icon grids.
  TcxStyle stContent;    // plain rows
  TcxStyle stParent;     // parent and group rows
  TcxStyle stChapter;    // chapter rows
  TcxStyle stCollection; // collection rows
  TcxStyle stObject;     // object rows
  TcxStyle stFolder;     // folder rows of the books
  TcxStyle stIconCell;   // icon grid cells
  TcxStyle stIconSelected;

private:
  void queryError(const QString &SQL);
  void ensureSettings();
  int newValue(const QString &Column, const QString &TableName, QSqlQuery &Q);
  // The user whose rows M_Loc_Settings holds; none (-1) before the first load.
  int m_settingsUser = -1;
  TKeptStatements m_kept;
  std::unique_ptr<TCostIndexCache> m_costIndexes;
};

// The module of the estimating client, or null before the program body made it.
extern TDTA *DTA;
