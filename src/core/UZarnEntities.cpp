/*
 * Resets the norms entities to unset, fills an item's position from a dataset row, and carries a
 * calculation row between its record and object forms. The public readers come in pairs, for a
 * memory table and for an SQL query; each pair works out whether there is a current row and passes
 * that with a common reader interface to ReadBasePos or ReadFrom. The calculation row is copied
 * both ways from one set of macro field lists, so the two directions cover the same fields. A
 * field in neither list is not copied, and the compiler does not report it.
 */
#include "UZarnEntities.h"

#include "DataSetRead.h"
#include "MemTable.h"
#include "UJsonReaders.h"
#include "UPermissions.h"

#include <QSqlQuery>

// ---- IZarn_Struct ----

void IZarn_Struct::Clear() {
  ID.Clear();
  SB.Clear();
  Chapt.Clear();
  Part.Clear();
  Tab.Clear();
  Obj.Clear();
  p.Clear();
  pp.Clear();
  ppp.Clear();
  Date_B.Clear();
  Date_E.Clear();
  Upd_User.Clear();
  Upd_UsrName.Clear();
  Upd_Date.Clear();
  Rec_Ver.Clear();
  SRT.Clear();
}

namespace {
// A table has a current row when it is open and the cursor is on a row, or a pending row is
// being edited or inserted.
bool HasCurrentRow(const TMemTable &table) {
  // The row number alone is not enough: a row being inserted counts as current even while Row() is
  // negative, as long as the table is open.
  return table.Active() && (table.Row() >= 0 || table.State() == TDataSetState::Edit ||
                            table.State() == TDataSetState::Insert);
}

bool HasCurrentRow(const QSqlQuery &query) {
  // An executed query is active but stands before its first row until it is moved, so a caller
  // that has not stepped onto a row with next() gets rNoData.
  return query.isActive() && query.isValid();
}
} // namespace

// Clears nothing itself: without a row the fields keep what an earlier read left, and only
// OpResult tells the caller that they are old. ReadFrom clears first for that reason.
TOperationResult IZarn_Struct::ReadBasePos(const IDataSetRead &ADataSet, bool hasRow) {
  if (!hasRow) {
    OpResult = rNoData;
    return OpResult;
  }
  FieldToVInteger(ADataSet, QStringLiteral("ID"), ID);
  FieldToVInteger(ADataSet, QStringLiteral("SB"), SB);
  FieldToVInteger(ADataSet, QStringLiteral("CHAPT"), Chapt);
  FieldToVInteger(ADataSet, QStringLiteral("PART"), Part);
  FieldToVInteger(ADataSet, QStringLiteral("TAB"), Tab);
  FieldToVInteger(ADataSet, QStringLiteral("OBJECT"), Obj);
  FieldToVDate(ADataSet, QStringLiteral("DATE_B"), Date_B);
  FieldToVDate(ADataSet, QStringLiteral("DATE_E"), Date_E);
  FieldToVInteger(ADataSet, QStringLiteral("UPD_USER"), Upd_User);
  FieldToVDate(ADataSet, QStringLiteral("UPD_DATE"), Upd_Date);
  FieldToVInteger(ADataSet, QStringLiteral("Rec_Ver"), Rec_Ver);
  OpResult = rOk;
  return OpResult;
}

// Shared by the object and text readers; extra picks the columns read on top of the base position.
// OpResult is set by ReadBasePos, and the extra columns do not change it.
TOperationResult IZarn_Struct::ReadFrom(const IDataSetRead &ADataSet, bool hasRow, Extra extra) {
  // Cleared before the row is tested, so a read without a row leaves an unset position rather than
  // the previous item's. Act_Date survives and still tells the date of the read.
  Clear();
  if (!hasRow) {
    OpResult = rNoData;
    return OpResult;
  }
  ReadBasePos(ADataSet, true);
  switch (extra) {
  case Extra::None:
    break;
  case Extra::ZarnObj:
    // An object's order in its level is its "PL" column; its "SRT" means something else.
    FieldToVInteger(ADataSet, QStringLiteral("PL"), SRT);
    break;
  case Extra::ZarnTexts:
    FieldToVInteger(ADataSet, QStringLiteral("SRT"), SRT);
    FieldToVInteger(ADataSet, QStringLiteral("P"), p);
    FieldToVInteger(ADataSet, QStringLiteral("PP"), pp);
    FieldToVInteger(ADataSet, QStringLiteral("PPP"), ppp);
    break;
  }
  return OpResult;
}

TOperationResult IZarn_Struct::get_BasePos(const TMemTable &ADataSet) {
  return ReadBasePos(ADataSet, HasCurrentRow(ADataSet));
}

TOperationResult IZarn_Struct::get_BasePos(const QSqlQuery &ADataSet) {
  // The query is wrapped in a temporary reader, which lives until the end of this full expression
  // and so outlasts the read.
  return ReadBasePos(TSqlRowRead(ADataSet), HasCurrentRow(ADataSet));
}

TOperationResult IZarn_Struct::getFrom_Zarn_Obj(const TMemTable &ADataSet) {
  return ReadFrom(ADataSet, HasCurrentRow(ADataSet), Extra::ZarnObj);
}

TOperationResult IZarn_Struct::getFrom_Zarn_Obj(const QSqlQuery &ADataSet) {
  return ReadFrom(TSqlRowRead(ADataSet), HasCurrentRow(ADataSet), Extra::ZarnObj);
}

TOperationResult IZarn_Struct::getFrom_Zarn_Texts(const TMemTable &ADataSet) {
  return ReadFrom(ADataSet, HasCurrentRow(ADataSet), Extra::ZarnTexts);
}

TOperationResult IZarn_Struct::getFrom_Zarn_Texts(const QSqlQuery &ADataSet) {
  return ReadFrom(TSqlRowRead(ADataSet), HasCurrentRow(ADataSet), Extra::ZarnTexts);
}

// Act_Date is copied although Clear leaves it alone, so the copy also takes over the date at which
// the source was read.
void IZarn_Struct::CopyFrom(const IZarn_Struct &Source) {
  ID = Source.ID;
  SB = Source.SB;
  Chapt = Source.Chapt;
  Part = Source.Part;
  Tab = Source.Tab;
  Obj = Source.Obj;
  p = Source.p;
  pp = Source.pp;
  ppp = Source.ppp;
  Date_B = Source.Date_B;
  Date_E = Source.Date_E;
  Upd_User = Source.Upd_User;
  Upd_Date = Source.Upd_Date;
  Rec_Ver = Source.Rec_Ver;
  SRT = Source.SRT;
  Act_Date = Source.Act_Date;
}

QString IZarn_Struct::genHTMLAnchor() const {
  // The parts are widened to 64 bits before 1 is taken from the version, so the subtraction cannot
  // overflow a narrower integer. Two digits is a minimum width: seven parts from 0 to 99 give 14
  // characters, while table 110 adds "110" and makes the anchor one longer.
  const qint64 parts[] = {
      Chapt.VALUE, Part.VALUE, Tab.VALUE, p.VALUE, pp.VALUE, ppp.VALUE, qint64(Rec_Ver.VALUE) - 1};
  QString anchor;
  for (const qint64 v : parts)
    anchor += TextFormat::paddedNumber(v, 2);
  return anchor;
}

// ---- entities ----

void IZarn_Obj::Clear() {
  // Struct.Clear keeps Act_Date: the store sets it before it reads at that date, and a cleared
  // object is read again at the same one.
  Struct.Clear();
  ID.Clear();
  ID_Obj.Clear();
  Parent_ID.Clear();
  Typ.Clear();
  Max_K.Clear();
  Name.Clear();
  S_Name.Clear();
  Nat_Indic_ID.Clear();
  Nat_Indic_St.Clear();
  Measure_ID.Clear();
  Measure_St.Clear();
  Inf.Clear();
  Doc_ID.Clear();
  Rec_Ver.Clear();
  State.Clear();
  LEV.Clear();
  VIS.Clear();
  aSQL.Clear();
  OpResult = rUndefine;
}

void IZarn_Norms::Clear() {
  ID.Clear();
  ID_NORM.Clear();
  OBJECT_ID.Clear();
  Norm_Idnt.Clear();
  Norm_Ind.Clear();
  NAT_INDIC_VAL.Clear();
  IND_DIFFIC.Clear();
  NZT.Clear();
  Info.Clear();
  DATE_B.Clear();
  DATE_E.Clear();
  DOC_ID.Clear();
  REC_VER.Clear();
  SRT.Clear();
  Upd_User.Clear();
  Upd_User_FIO.Clear();
  Upd_Date.Clear();
  aSQL.Clear();
  OpResult = rUndefine;
}

void ICorrection_Factors::Clear() {
  // Struct.OpResult is not reset by this call, so after Clear it may still hold the last read's
  // result while the entity's own OpResult is rUndefine.
  Struct.Clear();
  ID.Clear();
  ID_Coeff.Clear();
  Parent_ID.Clear();
  Typ.Clear();
  Doc_ID.Clear();
  Doc_P.Clear();
  NK.Clear();
  Name_Factor.Clear();
  Name_Koeff.Clear();
  S_Name.Clear();
  Comment.Clear();
  Type_ID.Clear();
  Kod_Usl.Clear();
  Val_Min.Clear();
  Val_Max.Clear();
  OpResult = rUndefine;
}

namespace {
// IMeasure and INatIndic share no base class, so the template relies on both having members of
// these names. A field added to only one of them has to be cleared in that class's own Clear, or
// this no longer compiles for the other.
template <typename T> void ClearMeasureLike(T &m) {
  m.ID.Clear();
  m.Name.Clear();
  m.S_Name.Clear();
  m.REC_VER.Clear();
  m.SRT.Clear();
  m.Upd_User.Clear();
  m.Upd_User_FIO.Clear();
  m.Upd_Date.Clear();
  m.aSQL.Clear();
  m.OpResult = rUndefine;
}
} // namespace

void IMeasure::Clear() {
  ClearMeasureLike(*this);
}

void INatIndic::Clear() {
  ClearMeasureLike(*this);
}

void IZarn_Texts::Clear() {
  Struct.Clear();
  Content.Clear();
  Doc_ID.Clear();
  aSQL.Clear();
}

// ---- the calculation row ----

void TCalculation_List_Rec::GetPermiss(int UserID) {
  // Both lists are looked up into locals before a flag is assigned: if either lookup throws, the
  // object still has its three old flags instead of a mix of old and new.
  const bool edit = IdInJsonArray(UserID, PERMISS_EDIT);
  const bool view = IdInJsonArray(UserID, PERMISS_VIEW);
  canEdit = edit;
  canView = view;
  isOwner = UserID == USER_ID;
}

// The fields the record and the object share, totals aside.
#define TESVAR_CALC_COMMON_FIELDS(X)                                                               \
  X(ID)                                                                                            \
  X(SRT)                                                                                           \
  X(PARENT_ID)                                                                                     \
  X(PRESSMARK) X(USER_ID) X(CLIENT_ID) X(USER_FIO) X(DATE_CREATE) X(DATE_CALCULATION) X(DATE_SSR)  \
      X(TYP) X(CLAS) X(LINK_ISP) X(PERMISS_VIEW) X(PERMISS_EDIT) X(VERSION) X(CALC_NUMBER) X(NAME) \
          X(CUSTOMER_ID) X(CUSTOMER_TEXT) X(CONTRACT_ID) X(CONTRACT_TEXT) X(OBJECT_ID)             \
              X(OBJECT_TEXT) X(DESCRIPTION) X(PHASES) X(INFO) X(ENGINEER) X(PERFOMER) X(APPROVAL)  \
                  X(DATE_APPROV) X(STATUS) X(DEVELOP_BEGIN) X(DEVELOP_END) X(ADD_EXPENSES)         \
                      X(ADD_EXPENSES_CALC) X(CONTR_COST) X(CONTR_INDEX) X(UPD_USER)                \
                          X(UPD_USER_FIO) X(UPD_DATE) X(CALC_OWNER_ID) X(CALC_REC_ID)              \
                              X(CALC_REC_ID_PLN) X(CALC_REC_ID_ISP) X(ACTTEMPLATES) X(TAGVALUES)   \
                                  X(INUSE) X(STATE) X(TEXT) X(FLAG) X(ERROR) X(ERROR_TEXT)         \
                                      X(OpResult) X(canEdit) X(canView) X(isOwner)

// One block of totals with the rule for each: V the VALUE whether set or not, T the VALUE when
// set and 0 when unset, F the record copied with its flag.
#define TESVAR_CALC_TOTAL_BLOCK(X, P)                                                              \
  X(P##1, V)                                                                                       \
  X(P##2, V)                                                                                       \
  X(P##3, V)                                                                                       \
  X(P##4, V) X(P##5, V) X(P##6, V) X(P##_TOTAX, T) X(P##_TAXFREE, T) X(P##_SSR, V)                 \
      X(P##_SSRIND, V) X(P##_S5, F) X(P##_S6, F)

// Four blocks of twelve give 48 totals, each name pasted from the block's letter. In block S, P##5
// becomes S5, a plain number in the object, and P##_S5 becomes S_S5, which keeps its flag.
#define TESVAR_CALC_TOTALS(X)                                                                      \
  TESVAR_CALC_TOTAL_BLOCK(X, O)                                                                    \
  TESVAR_CALC_TOTAL_BLOCK(X, D) TESVAR_CALC_TOTAL_BLOCK(X, S) TESVAR_CALC_TOTAL_BLOCK(X, T)

namespace {
double FromRecord_V(const VDouble &v) {
  return v.VALUE;
}
// A VALUE left behind in an unset field must not count here: unset with VALUE 120.5 gives 0, where
// rule V would give 120.5.
double FromRecord_T(const VDouble &v) {
  return v.ASSIGN ? v.VALUE : 0.0;
}
const VDouble &FromRecord_F(const VDouble &v) {
  return v;
}
VDouble ToRecord_V(double v) {
  return VDouble(v);
}
// Does the same as rule V, but has to exist because the copy macro pastes the rule's letter onto
// ToRecord_ as well as FromRecord_.
VDouble ToRecord_T(double v) {
  return VDouble(v);
}
const VDouble &ToRecord_F(const VDouble &v) {
  return v;
}
} // namespace

void ICalculation::getValFromRec(const TCalculation_List_Rec &aRec) {
#define TESVAR_COPY_COMMON(name) name = aRec.name;
// The rule's letter selects the converter: (O_TOTAX, T) expands to O_TOTAX =
// FromRecord_T(aRec.O_TOTAX).
#define TESVAR_COPY_TOTAL(name, rule) name = FromRecord_##rule(aRec.name);
  TESVAR_CALC_COMMON_FIELDS(TESVAR_COPY_COMMON)
  TESVAR_CALC_TOTALS(TESVAR_COPY_TOTAL)
#undef TESVAR_COPY_COMMON
#undef TESVAR_COPY_TOTAL
}

void ICalculation::setValToRec(TCalculation_List_Rec &aRec) const {
#define TESVAR_COPY_COMMON(name) aRec.name = name;
// A round trip does not restore an unset plain total: O_TOTAX unset with VALUE 7 is read as 0 and
// written back as a set 0.
#define TESVAR_COPY_TOTAL(name, rule) aRec.name = ToRecord_##rule(name);
  TESVAR_CALC_COMMON_FIELDS(TESVAR_COPY_COMMON)
  TESVAR_CALC_TOTALS(TESVAR_COPY_TOTAL)
#undef TESVAR_COPY_COMMON
#undef TESVAR_COPY_TOTAL
}
