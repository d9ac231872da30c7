/*
 * Fills the picker tables and holds an edited VAT exemption or coefficient weight until its window
 * is saved. Both editing classes follow one pattern: they take the item's values, let the entry of
 * one of two linked values clear the other, and write back only in Store, Save or SaveCopy.
 * TWeightData also recalculates its copy after an entry, so its texts and saved results match the
 * last value given.
 */
#include "UObjectDialogs.h"

namespace ObjectPickers {

void DefineList(TMemTable &Table) {
  Table.Close();
  Table.ClearFields();
  Table.AddField(QStringLiteral("ID"), TFieldType::Integer);
  Table.AddField(QStringLiteral("TEXT"), TFieldType::Memo);
  Table.Open();
}

namespace {
void append(TMemTable &Table, int Id, const QString &Text) {
  Table.Append();
  Table.FieldByName(QStringLiteral("ID")).SetAsInteger(Id);
  Table.FieldByName(QStringLiteral("TEXT")).SetAsString(Text);
  Table.Post();
}
} // namespace

void FillConstructionTypes(TMemTable &Table) {
  Table.EmptyTable();
  for (int v = vsConstruction; v <= vsBinding; ++v)
    append(Table, v, ConstructionTypeText(TPConstructionType(v)));
  Table.First();
}

QString FillStages(TMemTable &Table, int CalcType) {
  Table.EmptyTable();
  // An empty range, so a type other than 1 or 2 skips the loop and leaves the table without rows.
  int from = 0, to = -1;
  QString caption;
  if (CalcType == 1) {
    from = stArchitector;
    to = stSingle;
    caption = QStringLiteral("Стадия проектирования");
  } else if (CalcType == 2) {
    from = st18_1;
    to = st18_4;
    caption = QStringLiteral("Вид обследуемого объекта");
  }
  for (int v = from; v <= to; ++v)
    append(Table, v, StageText(TPStage(v)));
  Table.First();
  return caption;
}

} // namespace ObjectPickers

// ---- VAT exemption ----

void TTaxWeightData::Load(const TBaseData &ABaseData) {
  NP = ABaseData.NP;
  NPP = ABaseData.NPP;
  PERCENT = ABaseData.TAXPERCENT;
  // A loaded percentage does not count as entered, so Store leaves R.TAX alone unless SetPercent
  // was the last change.
  m_percentEntered = false;
}

void TTaxWeightData::SetNPP(const VDouble &AValue) {
  NPP = AValue;
  // With NP 100 an entry of 120 becomes 100; with NP unset there is no cap.
  if (NPP.NotNull() && NP.NotNull() && NPP.VALUE > NP.VALUE)
    NPP = NP;
  PERCENT.Clear();
  m_percentEntered = false;
}

void TTaxWeightData::SetPercent(const VDouble &AValue) {
  PERCENT = AValue;
  NPP.Clear();
  m_percentEntered = true;
}

void TTaxWeightData::Store(TWorkBase &AWorkBase) const {
  TBaseData &bd = *AWorkBase.BaseData;
  bd.NP = NP;
  bd.NPP = NPP;
  bd.TAXPERCENT = PERCENT;
  if (m_percentEntered)
    AWorkBase.R.TAX = PERCENT;
}

QString TTaxWeightData::PercentText() const {
  return PERCENT.NotNull() ? PERCENT.ToString() + u'%' : QString();
}

// ---- coefficient weight ----

TWeightData::TWeightData(TCoeff &ACoeff) : EditedCoeff(ACoeff), EK(std::make_unique<TCoeff>()) {
  EK->Parent = ACoeff.Parent;
  EK->CopyFrom(ACoeff);
}

void TWeightData::SetWeight(const VDouble &AValue) {
  EK->WEIGHT = AValue;
  // Cleared before Calculate, so that it works from the weight alone.
  EK->NPW.Clear();
  EK->Calculate();
}

void TWeightData::SetNPW(const VDouble &AValue) {
  EK->NPW = AValue;
  EK->WEIGHT.Clear();
  EK->Calculate();
}

void TWeightData::Save() {
  // EditedCoeff is a reference: the coefficient must outlive this object.
  EditedCoeff.CopyFrom(*EK);
}

void TWeightData::SaveCopy(TCoeff &ACoeff) const {
  ACoeff.VALUE = EK->VALUE;
  ACoeff.VALUEW = EK->VALUEW;
  ACoeff.NP = EK->NP;
  ACoeff.NPW = EK->NPW;
  ACoeff.WEIGHT = EK->WEIGHT;
  ACoeff.FORMULA = EK->FORMULA;
}

QString TWeightData::PercentCompanionText() const {
  const VDouble np = NP();
  // Shown only while NPW is the value entered: 50 of an NP of 200 gives 25 percent. A zero NP
  // would divide by zero.
  if (EK->WEIGHT.IsNull() && np.NotNull() && EK->NPW.NotNull() && np.VALUE != 0)
    return FloatToFixed(2, EK->NPW.VALUE / np.VALUE * 100) + u'%';
  return QString();
}

QString TWeightData::NPWCompanionText() const {
  const VDouble np = NP();
  if (EK->NPW.IsNull() && np.NotNull() && EK->WEIGHT.NotNull())
    return FloatToFixed(2, EK->WEIGHT.VALUE * np.VALUE / 100);
  return QString();
}

QString TWeightData::PercentText() const {
  return EK->WEIGHT.NotNull() ? EK->WEIGHT.ToString() + u'%' : QString();
}
