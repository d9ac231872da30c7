#pragma once
// The calculation tree of the estimating client: calculations, their plan and executive nodes,
// the estimate entries of the nodes, and the list of calculations a calculations window shows.
//
// The whole tree lives in one local table, calculation_list, one row per calculation, node and
// entry:
//
//   TID  row                        PID                     CID
//   1    calculation                0                       its own ID
//   2    plan estimates node        the calculation's ID    the calculation's ID
//   3    executive estimates node   the calculation's ID    the calculation's ID
//   10   plan estimate entry        the plan node's ID      the calculation's ID
//   20   executive estimate entry   the executive node's ID the calculation's ID
//
// NAME, TEXT and DESCRIPTION hold row-enciphered texts (client key identifier, the row's own
// ID). Every value reaches SQL as a bound parameter, and nothing deciphered reaches a log: the
// lines name ids and lengths. Every write says whether it happened; an UPDATE whose row is gone
// fails.
//
// This is a logic unit: the windows it opens (parameters, rights, non-normed expenses) are the
// entry points of UCalcWindows.h, which the program body registers.

#include "JsonFacade.h"
#include "MemTable.h"
#include "TesvarUtil.h"
#include "Tesvar_Types.h"
#include "UPSmeta.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>

#include <array>
#include <functional>
#include <memory>
#include <vector>

class IDataSetRead;
class PClientIdentity;
class QWidget;
class TPCalc;
class TPCalcNode;
class TPCalcSmeta;
class TPCalcList;
class TPCalcData;

// Which enciphered columns a load parses.
enum TFieldNames : quint8 { fnDescription, fnText, fnName };

// The enciphered columns TPCalcData::DB_Update writes; the only column names that reach its
// statement.
enum class TCalcColumn : quint8 { NAME, TEXT, DESCRIPTION };

// The callbacks the windows call after saving, with the item they saved.
using TCalcCallBack = std::function<void(TPCalc *ACalc)>;
using TSmetaCallBack = std::function<void(TPCalcSmeta *ASmeta)>;
using TCalcDataCallBack = std::function<void(TPCalcData *AItem)>;

// The common base of the tree items; never made by itself.
class TPCalcData {
public:
  // The four blocks of totals: main works, additional works, related works, the whole estimate.
  enum class TTotalBlock : quint8 { O, D, S, T };
  // One of the 48 totals: its name (the stored key and the tree dataset's column), the field,
  // its block, the estimate's summary field it maps to, and whether it is one of the ten summed
  // totals of its block (summed, copied, cleared and shown; the two _TOTAX summary-estimate
  // values are only stored and read).
  struct TTotal {
    const char *Name;
    VDouble TPCalcData::*Field;
    TTotalBlock Block;
    VDouble TObjectSummary::*Summary;
    bool Summed;
  };
  // The 48 totals in their stored order: O1..O6, O_TOTAX, O_TAXFREE, O_SSR, O_SSRIND,
  // O_SSR_TOTAX, O_SSRIND_TOTAX, then the same for D, S and T. Every reader, writer, Plus,
  // Clear, CopyBase and Redraw walks this table.
  static const std::array<TTotal, 48> &Totals();

  TPCalcData() = default;
  virtual ~TPCalcData();
  TPCalcData(const TPCalcData &) = delete;
  TPCalcData &operator=(const TPCalcData &) = delete;

  // ---- fields ----
  int IMAGEINDEX = 0, STYLEINDEX = 0, TAG_NUM = 0;
  int ID = 0, PID = 0, CID = 0, SRT = 0;
  VString NAME;
  VInteger INUSE;
  VInteger USER_ID;
  VInteger CLIENT_ID;
  VString PERMISS_VIEW, PERMISS_EDIT;
  bool canEdit = false, canView = false, isOwner = false;
  int PARENT_ID = 0;
  VString PRESSMARK, VERSION, CALC_NUMBER, INFO, USER_FIO;
  VDate DATE_CREATE, DATE_CALCULATION, DATE_SSR;
  int LINK_ISP = 0;
  QString DESCRIPTION, PHASES;
  VInteger STATUS;
  VDate DEVELOP_BEGIN, DEVELOP_END;
  VInteger Flag_USN;
  VInteger UPD_USER;
  VString UPD_USER_FIO;
  VDate UPD_DATE;
  VDouble O1, O2, O3, O4, O5, O6, O_TOTAX, O_TAXFREE, O_SSR, O_SSRIND, O_SSR_TOTAX, O_SSRIND_TOTAX;
  VDouble D1, D2, D3, D4, D5, D6, D_TOTAX, D_TAXFREE, D_SSR, D_SSRIND, D_SSR_TOTAX, D_SSRIND_TOTAX;
  VDouble S1, S2, S3, S4, S5, S6, S_TOTAX, S_TAXFREE, S_SSR, S_SSRIND, S_SSR_TOTAX, S_SSRIND_TOTAX;
  VDouble T1, T2, T3, T4, T5, T6, T_TOTAX, T_TAXFREE, T_SSR, T_SSRIND, T_SSR_TOTAX, T_SSRIND_TOTAX;
  int STATE = 0;
  QString TEXT;
  bool FLAG = false, ERROR = false;
  QString ERROR_TEXT;

  // ---- virtual operations ----
  // The calculation the item belongs to; none for the base.
  virtual TPCalc *GetCalc();
  // Writes the item into the current row of the tree dataset; nothing for the base.
  virtual void Redraw();
  // The item's row read again, the columns parsed in AValue's order; rOk, rNotFound when the
  // row is gone, rError on a database error. Nothing for the base (rOk).
  virtual TOperationResult DB_DataLoad(const QList<TFieldNames> &AValue);
  // ID, SRT, CID, PID from the row's columns (0 for one absent or empty).
  virtual void Parse(const IDataSetRead &Q);
  // The row's TEXT; nothing for the base (rOk).
  virtual TOperationResult ParseText(const IDataSetRead &Q);
  // The row's DESCRIPTION; nothing for the base.
  virtual void ParseDescription(const IDataSetRead &Q);

  // ---- operations ----
  // ID, CID, PID, SRT and the deciphered NAME (name, owner and his FIO, status, rights lists,
  // lock), then the current user's rights. A NAME that is not a JSON object leaves those
  // fields as they were (rOk); rError when the row cannot be read.
  TOperationResult ParseName(const IDataSetRead &Q);
  // A is a JSON array with an element whose text is ID's decimal text.
  static bool PermissInArray(const VString &A, int ID);
  // ID appended to the array text A as a number (A made an empty array first when it is not
  // one); duplicates are not looked for.
  static void PermissAdd(VString &A, int ID);
  // AObject's summed totals added to this item's, value by value (VDouble::Add).
  void Plus(const TPCalcData &AObject);
  // The summed totals unassigned with value 0.
  void Clear();
  // Every field of the base but TAG_NUM, CLIENT_ID and the _SSR_TOTAX / _SSRIND_TOTAX totals.
  void CopyBase(const TPCalcData &Source);
  // MAX(ID) + 1 / MAX(CID) + 1 of calculation_list (1 on an empty table); -1 on a database
  // error.
  static int DB_GetNewID();
  static int DB_GetNewCID();
  // One enciphered column of row RowID set to Value enciphered with RowID; false on a database
  // error, when the text does not encipher or when the row is gone.
  static bool DB_Update(TCalcColumn Column, const QString &Value, int RowID);
  // The item's DESCRIPTION column read again and given to ParseDescription; false when it
  // cannot be read or the row is gone.
  bool DB_LoadDescription();

  // What a dialog changed in an item's NAME.
  enum TNameChange : quint8 { ncName = 1, ncPermissions = 2 };
  // The stored NAME read under a row lock and written back in one transaction with only the
  // parts Changes names taken from this item (the name; the view and edit lists): the lock
  // (INUSE), STATUS and whatever else the stored text holds stay, so a copy that is older than
  // the row never undoes another user's lock or save. With RefuseHeld a lock held by another
  // user, or a NAME that cannot be read, refuses. Also, when given, runs in the same
  // transaction after NAME is written, and its failure undoes both. Holder is the lock's
  // holder as read (-1 when not read). False when nothing was stored; the item's own fields
  // are never changed.
  bool DB_NameChange(unsigned Changes, bool RefuseHeld, int &Holder,
                     const std::function<bool()> &Also = {});

  // ---- shared helpers of the tree's units ----
  // The local connection (the client data module's).
  static QSqlDatabase Connection();
  // The current user's id; 0 when there is no session.
  static int CurrentUser();
  // Text row-enciphered under the active client key identifier with RowID; false (Cipher
  // empty) when it does not encipher. Logs the row id and the length only.
  static bool RowEncipher(const QString &Text, int RowID, QString &Cipher);
  // The same as bytes (all ASCII), bound as they are: a large estimate's cipher text is tens of
  // megabytes, twice that as a QString, which the driver would convert back.
  static bool RowEncipher(const QString &Text, int RowID, QByteArray &Cipher);
  // The reverse; false (Text empty) when it does not decipher. An empty column deciphers to an
  // empty text.
  static bool RowDecipher(const QString &Cipher, int RowID, QString &Text);
  // The deciphered column parsed as a JSON object; false when it is not one.
  static bool RowObject(const QString &Cipher, int RowID, TJSON &Obj);
  // MUsers' FIO of a user; unassigned when MUsers has no such user.
  static VString UserFIO(const VInteger &UserID);
  // The columns of the calculations window's tree dataset (the calculation's, the nodes' and
  // the entries' fields); the table is closed, laid out and opened empty.
  static void LayoutDataSet(TMemTable &DataSet);

protected:
  // The NAME object in its key order: NAME, USER_ID, PERMISS_VIEW, PERMISS_EDIT, INUSE.
  TJSON NameJSON() const;
  // The fields common to calculations, nodes and entries into DataSet's current row (which is
  // in edit or insert state); unassigned values as Null.
  void RedrawBase(TMemTable &DataSet) const;
  // The descriptive fields a calculation's and an entry's TEXT share: the document code,
  // version, comments, number and the five dates.
  void ParseDescriptiveFields(const TJSON &obj);
};

// An estimate entry: a row with TID 10 under the plan node or TID 20 under the executive node.
class TPCalcSmeta : public TPCalcData {
public:
  // The caller adds the entry to AOwner's list.
  explicit TPCalcSmeta(TPCalcNode *AOwner);
  ~TPCalcSmeta() override;

  // ---- fields ----
  quint8 TYP = 0;
  QString SMETA_TEXT;
  VString ACTTEMPLATES, TAGVALUES;
  VString PARTLISTSTRING;
  TPCalcNode *PCalcNode = nullptr; // not owned

  // ---- operations ----
  void CopyFrom(const TPCalcSmeta &Source);
  TPCalc *GetCalc() override;
  TMemTable *getDataSet();
  bool isPLAN() const;
  bool isISP() const;
  TOperationResult ParseText(const IDataSetRead &Q) override;
  void ParseDescription(const IDataSetRead &Q) override;
  QString SetName() const;
  // Stamps UPD_USER and UPD_DATE first.
  QString SetText();
  QString SetDescription() const;
  bool DB_NameUpdate();
  bool DB_TextUpdate();
  bool DB_DescriptionUpdate();
  bool DB_Create(int TID);
  bool DB_Append();
  bool DB_Delete();
  TOperationResult DB_DataLoad(const QList<TFieldNames> &AValue) override;
  TOperationResult DB_NameLoad();
  bool DB_Exist();
  // Whether the lock is now the current user's.
  bool DB_LockSmeta();
  // The lock released (INUSE 0) with the entry's STATUS, when assigned, written into NAME; a
  // free entry gets its STATUS too. False while another user holds the lock.
  bool DB_UnlockSmeta();
  // The user holding the lock; 0 when free, -1 when it cannot be read.
  int NowInUse();
  TOperationResult SetFull(int AID);
  void Redraw() override;
  void Draw();
  // The windows (false, logged, when the window is not registered).
  bool Add(QWidget *aParent_Form, TSmetaCallBack CallBack);
  bool EditParameters(QWidget *aParent_Form, TSmetaCallBack CallBack);
  bool EditPermissions(QWidget *aParent_Form, TCalcDataCallBack CallBack);

  // The entry as the estimate reads it.
  const ICalcSmetaEntry &AsEntry() const { return m_entry; }
  // The 48 totals taken from the estimate's four summaries (base works, additional works,
  // related works, the whole).
  void TakeTotals(TPSmeta &Smeta);
  // What a save stores of the estimate into the entry's fields: its closed part (JCLOSE, made by
  // ComposeSmeta(lvClose) before), the totals, the development period, the calculation date,
  // the tax mode, the status and the chapter breakdown. Nothing is written to the database.
  void TakeEstimate(TPSmeta &Smeta);

private:
  class TEntry final : public ICalcSmetaEntry {
  public:
    explicit TEntry(const TPCalcSmeta &Owner) : m_owner(Owner) {}
    VDate DEVELOP_BEGIN() const override;
    VDate DEVELOP_END() const override;
    VDate DATE_SSR() const override;
    VDate DATE_CALCULATION() const override;
    int TYP() const override;
    void GetTotals(TObjectSummary &O, TObjectSummary &D, TObjectSummary &S,
                   TObjectSummary &T) const override;

  private:
    const TPCalcSmeta &m_owner;
  };
  TEntry m_entry{*this};
};

// One of a calculation's two nodes: 2 the plan estimates, 3 the executive estimates.
class TPCalcNode : public TPCalcData {
public:
  TPCalcNode(TPCalc *AOwner, quint8 ANodeType);
  ~TPCalcNode() override;

  // ---- fields ----
  std::vector<std::unique_ptr<TPCalcSmeta>> NodeList;
  quint8 NodeType = 0;
  TPCalc *PCalc = nullptr; // not owned

  // ---- operations ----
  // CopyBase, NodeType, then a copy of every entry, owned by this node, in order.
  void CopyFrom(const TPCalcNode &Source);
  // A new entry from the current row, added and returned when its name reads; else none.
  TPCalcSmeta *AddSmeta(const IDataSetRead &Q);
  TPCalcSmeta *FindSmeta(int AID) const;
  TPCalcSmeta *GetSmeta(int AIndex) const;
  int ItemsCount() const;
  // The entries released.
  void ClearSmetas();
  // The node's summed totals := the sums of its entries'.
  void DoSummary();
  // No entry has an assigned STATUS other than 99 (true for an empty node).
  bool isAllSmetaBlocked() const;
  TPCalc *GetCalc() override;
  TMemTable *getDataSet();
  void Redraw() override;
};

// A calculation with its two nodes.
class TPCalc : public TPCalcData {
public:
  TPCalc();
  ~TPCalc() override;

  // ---- fields ----
  int CUSTOMER_ID = 0, CONTRACT_ID = 0, OBJECT_ID = 0;
  VString ACTTEMPLATES, TAGVALUES;
  VString NOT_NORM_LIST;
  VDouble NOT_NORM_PRICE, NOT_NORM_TAX, NOT_NORM_PRICETAX, BIM_PERCENT;
  bool BIM_FLAG = false;
  QString CUSTOMER_TEXT, CONTRACT_TEXT, CONTRACT_NUM_TEXT, OBJECT_TEXT;
  TPCalcList *PCalcList = nullptr; // not owned: the list that shows it
  std::unique_ptr<TPCalcNode> PLAN, ISP;
  VString DOCUMENT_NAME, DOCUMENT_DETAIL;

  // ---- operations ----
  // Everything but PCalcList and the DOCUMENT_ fields; the nodes' entries become new objects.
  void CopyFrom(const TPCalc &Source);
  TPCalc *GetCalc() override;
  TMemTable *getDataSet();
  bool haveISP() const;
  void Parse(const IDataSetRead &Q) override;
  // The names of customer, contract and object as the current user may see them, then the
  // deciphered TEXT: rError when it does not decipher (error box), rUndefine when it is not a
  // JSON object, else rOk.
  TOperationResult ParseText(const IDataSetRead &Q) override;
  void ParseDescription(const IDataSetRead &Q) override;
  // The column texts in their key orders.
  QString SetName() const;
  QString SetText() const;
  QString SetDescription() const;
  bool DB_NameUpdate();
  bool DB_TextUpdate();
  bool DB_DescriptionUpdate();
  // The three ids of every row of the calculation (its nodes and entries too).
  bool DB_OpenFieldsUpdate();
  // DESCRIPTION, TEXT, NAME, then the three ids; false as soon as one fails.
  bool DB_Update();
  // The DESCRIPTION column alone, as the non-normed expenses window writes it.
  bool UpdateDescription();
  // The calculation and its two node rows in one transaction: ID, rights "[owner]"; on any
  // failure nothing is stored and the calculation keeps its ID and rights.
  bool DB_CreateCalc();
  // Every row of the calculation.
  bool DB_DeleteCalc();
  TOperationResult DB_DataLoad(const QList<TFieldNames> &AValue) override;
  TOperationResult Refresh();
  // Both nodes' entries read again; false (entries kept) when the rows cannot be read.
  bool RefreshCalc();
  // The TEXT of every entry already in the nodes that the user may view; rNo when the
  // calculation has no rows.
  TOperationResult LoadFull();
  TPCalcSmeta *FindSmeta(const TPCalcSmeta &Source);
  void Redraw() override;
  // The windows (false, logged, when the window is not registered).
  bool Add(QWidget *aParent_Form, TCalcCallBack CallBack);
  bool EditParameters(QWidget *aParent_Form, TCalcCallBack CallBack);
  bool EditPermissions(QWidget *aParent_Form, TCalcDataCallBack CallBack);
  bool EditNotNorm();
};

// Which column selects the calculations of a list.
enum TCalcListFilter : quint8 { clfObject, clfContract, clfCustomer };

// The calculations a calculations window shows, and the conversion of the older layout.
class TPCalcList {
public:
  explicit TPCalcList(TMemTable *ADataSet);
  ~TPCalcList();
  TPCalcList(const TPCalcList &) = delete;
  TPCalcList &operator=(const TPCalcList &) = delete;

  // ---- fields ----
  VInteger CUR_ID;
  TJSON EXPAND = TJSON::array();
  PClientIdentity *Identity = nullptr; // not owned
  std::vector<std::unique_ptr<TPCalc>> List;
  TMemTable *DataSet = nullptr; // not owned
  TCalcListFilter FILTER = clfObject;
  int FILTER_ID = 0;

  // ---- operations ----
  void ChangeFilter(int AFilter_ID, TCalcListFilter AFilter);
  TPCalc *AddCalc(const IDataSetRead &Q);
  bool LoadCalcOnly();
  bool Load();
  void LoadFull();
  TPCalc *FindCalc();
  TPCalc *FindCalc(int ACID);
  TPCalc *FindCalc(int Smeta_Parent_ID, int AClass);
  void SetCursor();
  VInteger GetCursor();
  void Redraw();
  void Redraw(const TPCalcData *AObject);
  TOperationResult UpdateDB();
};
