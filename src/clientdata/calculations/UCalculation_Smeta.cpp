// Estimate entries of the calculation tree and their edit locks.
//
// For now only what a calculation needs of its entries: creation, copies, the name and key
// columns, the estimate text and the document code; the rest reports that it did nothing.

#include "UCalculation.h"

#include "UJsonReaders.h"

TPCalcSmeta::TPCalcSmeta(TPCalcNode *AOwner) : PCalcNode(AOwner) {}

TPCalcSmeta::~TPCalcSmeta() = default;

void TPCalcSmeta::CopyFrom(const TPCalcSmeta &Source) {
  CopyBase(Source);
  TYP = Source.TYP;
  SMETA_TEXT = Source.SMETA_TEXT;
  PARTLISTSTRING = Source.PARTLISTSTRING;
}

TPCalc *TPCalcSmeta::GetCalc() {
  return PCalcNode ? PCalcNode->GetCalc() : nullptr;
}

TOperationResult TPCalcSmeta::ParseText(const IDataSetRead &Q) {
  Parse(Q);
  TJSON obj;
  if (!RowObject(Q.Value(QStringLiteral("TEXT")).toString(), ID, obj))
    return rError;
  JsonToVString(obj, QStringLiteral("PRESSMARK"), PRESSMARK);
  return rOk;
}

void TPCalcSmeta::ParseDescription(const IDataSetRead &Q) {
  if (!RowDecipher(Q.Value(QStringLiteral("DESCRIPTION")).toString(), ID, DESCRIPTION))
    DESCRIPTION.clear();
}

void TPCalcSmeta::Redraw() {}

TOperationResult TPCalcSmeta::DB_DataLoad(const QList<TFieldNames> &) {
  return rError;
}

VDate TPCalcSmeta::TEntry::DEVELOP_BEGIN() const {
  return m_owner.DEVELOP_BEGIN;
}
VDate TPCalcSmeta::TEntry::DEVELOP_END() const {
  return m_owner.DEVELOP_END;
}
VDate TPCalcSmeta::TEntry::DATE_SSR() const {
  return m_owner.DATE_SSR;
}
VDate TPCalcSmeta::TEntry::DATE_CALCULATION() const {
  return m_owner.DATE_CALCULATION;
}
int TPCalcSmeta::TEntry::TYP() const {
  return m_owner.TYP;
}
void TPCalcSmeta::TEntry::GetTotals(TObjectSummary &, TObjectSummary &, TObjectSummary &,
                                    TObjectSummary &) const {}
