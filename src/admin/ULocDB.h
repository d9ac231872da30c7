#pragma once
// PLocDB: the local store of the norms collection (objects, norms, texts) on the local
// connection.
//
// Writing side: one page of the server's objects / norms / texts (the answer of form E, each
// element enciphered with the server day key, the names and texts inside enciphered again) is
// stored as ONE multi-row INSERT whose values are all bound. An element that does not decipher
// or parse fails the whole page: nothing of it is written, and the log names the table and the
// element's position, never its content.
//
// Reading side: in-memory tables in the layouts of TET filled with the rows valid at a date.
// Rows whose text does not decipher keep only their key columns, as ever; a load logs one
// summary line for them instead of a box per row.
//
// Every statement runs on Connection: the paged download's transaction is on the same
// connection, so a page written here lands inside it.

#include "Etalon_Tabels.h"
#include "JsonFacadeFwd.h"
#include "Tesvar_Types.h"
#include "USqlBatch.h"
#include "UZarnEntities.h"

#include <QSqlDatabase>
#include <QString>
#include <QVariantList>

#include <memory>

class PApp_Options;
class PClientIdentity;
class QSqlQuery;
class TMemTable;

class PLocDB {
public:
  explicit PLocDB(const QSqlDatabase &AConnection);
  ~PLocDB();
  PLocDB(const PLocDB &) = delete;
  PLocDB &operator=(const PLocDB &) = delete;

  // MDir10 filled from the local `directory` table: after that table has been reloaded.
  // The store the program keeps for the whole run has its ET published as the program's by its
  // owner, which fills MDir10 then; a store made for a short task keeps a private one.
  bool ReloadDir10();

  // Measure and NatIndic made in the layouts of ET and loaded. Zarn_Table_Load does it itself
  // when it has not been done.
  void InitConstTables();

  // ---- writing side ----
  // One page of the server's objects / norms / texts stored with one INSERT; rOk when stored.
  TOperationResult Zarn_obj_GetWeb(int RecNo, int RecCount);
  TOperationResult Zarn_norms_GetWeb(int RecNo, int RecCount);
  TOperationResult Zarn_Texts_GetWeb(int RecNo, int RecCount);

  // A server record into the entity (cleared first): rOk; rUndefine when aJSON is null; rError
  // when it is no object or a name or text inside does not decipher.
  TOperationResult Zarn_Obj_ParseWeb(const TJSON *aJSON, IZarn_Obj &aZarn_Obj);
  TOperationResult Zarn_norms_ParseWeb(const TJSON *aJSON, IZarn_Norms &aZarn_Norms);
  TOperationResult Zarn_Texts_ParseWeb(const TJSON *aJSON, IZarn_Texts &aZarn_Texts);

  // The entity's row: its line of the INSERT ("(?, ?, ...)") in aSQL and its values, in the
  // order of the marks, appended to aValues. aSQL is left empty, and aValues untouched, when the
  // row cannot be built (no row id, a text that does not encipher).
  void Zarn_Obj_Prepear(IZarn_Obj &aZarn_Obj, QVariantList &aValues);
  void Zarn_norms_Prepear(IZarn_Norms &aZarn_Norms, QVariantList &aValues);
  void Zarn_Texts_Prepear(IZarn_Texts &aZarn_Texts, QVariantList &aValues);

  enum class TPackage { Objects, Norms, Texts };
  // The INSERT of one answer's elements (enciphered texts, in order) into SQL; rError, and SQL
  // empty, when any element fails. An empty answer gives rOk and an empty SQL (nothing to run).
  TOperationResult Build_Page(TPackage Kind, const TJSON &aJSONArray, TSqlBatch &SQL);

  // ---- reading side ----
  // Objects valid at ACalcDate, filtered by estimate type: 0 all, 1 all but SB 10 and 18, 2 only
  // SB 18, 3 only SB 10, any other none; STATE 9 and TYP 20099, 20101, 20301 always left out.
  TOperationResult Zarn_Obj_Load(TMemTable &aM_OBJ, int SmetaType, TDate ACalcDate);
  // Objects valid at ACalcDate of one kind of content, by SRT, STATE 9 left out.
  TOperationResult Zarn_Obj_LoadStr(TMemTable &aM_OBJ, TDate ACalcDate, TKnowlBase_Type DocType);
  // The norms of the object valid at its Act_Date, by SRT.
  TOperationResult Zarn_norms_Load(TMemTable &mNORMS_OBJ, const IZarn_Obj &aZarn_Obj);
  // Texts of the part of the collection that aZarn_Struct names, at its Act_Date.
  TOperationResult Zarn_Texts_Load(TMemTable &aM_Texts, const IZarn_Struct &aZarn_Struct,
                                   TKnowlBase_Type DocType);
  TOperationResult Measure_Load(TMemTable &mMeasure);
  TOperationResult NatIndic_Load(TMemTable &mNatIndic);
  // The objects of aM_OBJ in aZarn_Table's collection table (SB, CHAPT, TAB), each with its
  // norms at aZarn_Table's Act_Date, as display rows.
  TOperationResult Zarn_Table_Load(TMemTable &aM_OBJ, TMemTable &aNZT_Norms,
                                   const IZarn_Struct &aZarn_Table);

  // The current row of Q into the entity.
  TOperationResult Zarn_Obj_Parse(const QSqlQuery &Q, IZarn_Obj &aZarn_Obj);
  TOperationResult Zarn_norms_Parse(const QSqlQuery &Q, IZarn_Norms &aZarn_Norms);
  TOperationResult Zarn_Texts_Parse(const QSqlQuery &Q, IZarn_Texts &aZarn_Texts);
  TOperationResult Measure_Parse(const QSqlQuery &Q, IMeasure &aMeasure);
  TOperationResult NatIndic_Parse(const QSqlQuery &Q, INatIndic &aNatIndic);

  // Memory-table accessors: Append adds a row and Sets it; Set writes every field of the
  // current row (null for an absent value) and posts; Get reads the current row.
  TOperationResult Zarn_Obj_Append(TMemTable &T, const IZarn_Obj &E);
  TOperationResult Zarn_Obj_Set(TMemTable &T, const IZarn_Obj &E);
  TOperationResult Zarn_Obj_Get(TMemTable &T, IZarn_Obj &E);
  TOperationResult Zarn_norms_Append(TMemTable &T, const IZarn_Norms &E);
  TOperationResult Zarn_norms_Set(TMemTable &T, const IZarn_Norms &E);
  TOperationResult Zarn_norms_Get(TMemTable &T, IZarn_Norms &E);
  TOperationResult Zarn_Texts_Append(TMemTable &T, const IZarn_Texts &E);
  TOperationResult Zarn_Texts_Set(TMemTable &T, const IZarn_Texts &E);
  TOperationResult Zarn_Texts_Get(TMemTable &T, IZarn_Texts &E);
  TOperationResult Measure_Append(TMemTable &T, const IMeasure &E);
  TOperationResult Measure_Set(TMemTable &T, const IMeasure &E);
  TOperationResult Measure_Get(TMemTable &T, IMeasure &E);
  TOperationResult NatIndic_Append(TMemTable &T, const INatIndic &E);
  TOperationResult NatIndic_Set(TMemTable &T, const INatIndic &E);
  TOperationResult NatIndic_Get(TMemTable &T, INatIndic &E);
  // One display row: the object's names, units and position, the norm's values, and Even.
  TOperationResult NZT_Norms_Append(TMemTable &aNZT_Norms, const IZarn_Obj &aZarn_Object,
                                    const IZarn_Norms &aZarn_Norms, bool even);
  TOperationResult NZT_Norms_Set(TMemTable &aNZT_Norms, const IZarn_Obj &aZarn_Object,
                                 const IZarn_Norms &aZarn_Norms, bool even);

  // Reads every object and changes nothing (no type update is defined); rOk.
  TOperationResult Zarn_Obj_UpdTyp();
  // Correction factors are read by the client data access: these do nothing.
  std::unique_ptr<ICorrection_Factors> Parse_Correction_Factors_Data(const QSqlQuery &Q);
  bool Correction_Factors_Load(TMemTable &mCF_OBJ, const IZarn_Obj &aZarn_Obj);
  bool Correction_Factors_Rec_Set(TMemTable &mCF_OBJ, const ICorrection_Factors &aCF);

  // The identity whose keys the store uses (server day key for the pages, client key for the
  // rows); null: the options object's active identity.
  const PClientIdentity *Identity = nullptr;

  QSqlDatabase Connection; // not owned
  std::unique_ptr<TET> ET; // this store's layouts (the shared ET for the shared store)
  std::unique_ptr<TMemTable> Measure, NatIndic;

private:
  TOperationResult Exec_Batch(const TSqlBatch &SQL);
  TOperationResult Get_Package(const QString &action, int RecNo, int RecCount, TJSON &aJSONArray);
  TOperationResult Parse_Package(const QString &text, TJSON &aJSON);
  TOperationResult getWeb(TPackage Kind, int RecNo, int RecCount);
  const PClientIdentity *identity() const;
  QString serverDayKey() const;
  QString keyIdent() const;
  // One log line for the rows of the last load whose text did not decipher.
  void reportUndeciphered(const QString &table);
  int FUndeciphered = 0;
};

// The program's norms store made the program's own: its layouts become the program's ET (with
// directory 10 loaded) and the options object reaches the store. Withdraw undoes what still
// stands of that before the store goes.
void PublishNormsStore(PLocDB &Store, PApp_Options &Options);
void WithdrawNormsStore(PLocDB &Store, PApp_Options *Options);
