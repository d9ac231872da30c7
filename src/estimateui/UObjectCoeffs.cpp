/*
 * Moves correction coefficients between a factor catalogue, an object's coefficient list and the
 * table that shows the list. The list is the real data: ShowCoeffList rebuilds the table from it,
 * and SelectedCoeff goes back from a table row to the list by handle. AddCoeff, SetValue,
 * ToggleUse and DeleteCoeff change the list and its total but do not refill the table, so the
 * caller runs ShowCoeffList afterwards. SaveCoeffList finally copies the edited list into the
 * original object and recalculates it.
 */
#include "UObjectCoeffs.h"

#include "UPObject.h"
#include "UPSmeta.h"

namespace ObjectCoeffs {

namespace {

using FT = TFieldType;

// A missing column or a negative row gives a null value, so the -1 of a failed search can be
// passed in unchecked.
QVariant cell(const TMemTable &T, int Row, const char *Name) {
  const int c = T.FindFieldIndex(QLatin1String(Name));
  return c < 0 || Row < 0 ? QVariant() : T.CellValue(Row, c);
}

// A catalogue cell as the coefficient takes it: unassigned when empty.
VDouble doubleOf(const QVariant &V) {
  bool ok = false;
  const double d = V.toDouble(&ok);
  // Text that is not a number also comes out unassigned, so it cannot pass for a real 0.
  return V.isNull() || !ok ? VDouble() : VDouble(d);
}
VInteger integerOf(const QVariant &V) {
  bool ok = false;
  const int i = V.toInt(&ok);
  return V.isNull() || !ok ? VInteger() : VInteger(i);
}
VString textOf(const QVariant &V) {
  VString s;
  if (!V.isNull() && !V.toString().isEmpty())
    s.VSet(V.toString());
  return s;
}

// The var overloads turn an unassigned value into a null cell, which keeps it distinct from a
// stored 0 or an empty text.
QVariant var(const VDouble &V) {
  return V.IsNull() ? QVariant() : QVariant(V.VALUE);
}
QVariant var(const VString &V) {
  return V.IsNull() ? QVariant() : QVariant(V.VALUE);
}
QVariant var(const VInteger &V) {
  return V.IsNull() ? QVariant() : QVariant(V.VALUE);
}

// A row is a group when some other row names its ID as PARENT; only rows without children can be
// chosen as factors. A row with a null ID counts as having none.
bool hasChildren(const TMemTable &M_LK, int Row) {
  const QVariant id = cell(M_LK, Row, "ID");
  return !id.isNull() && M_LK.FindRow({QStringLiteral("PARENT")}, {id}) >= 0;
}

// Refreshes the coefficient total only. The list's Calculate() is a separate step, which
// DeleteCoeff runs itself.
void recalcTotals(TCoeffList &List) {
  List.CalcTotalCoeff();
}

} // namespace

void DefineM_LK(TMemTable &Table) {
  Table.Close();
  Table.ClearFields();
  Table.AddField(QStringLiteral("ID"), FT::Integer);
  Table.AddField(QStringLiteral("KOEFF_ID"), FT::Integer);
  Table.AddField(QStringLiteral("SRT"), FT::Integer);
  Table.AddField(QStringLiteral("SB"), FT::Integer);
  Table.AddField(QStringLiteral("PART"), FT::Integer);
  Table.AddField(QStringLiteral("CHAPT"), FT::Integer);
  Table.AddField(QStringLiteral("TAB"), FT::Integer);
  Table.AddField(QStringLiteral("OBJECT"), FT::Integer);
  Table.AddField(QStringLiteral("PARENT"), FT::Integer);
  Table.AddField(QStringLiteral("DOC_ID"), FT::Integer);
  Table.AddField(QStringLiteral("DOC_P"), FT::Integer);
  Table.AddField(QStringLiteral("NK"), FT::Integer);
  Table.AddField(QStringLiteral("DOC_NAME"), FT::String, 255);
  Table.AddField(QStringLiteral("NAME_FACTOR"), FT::String, 255);
  Table.AddField(QStringLiteral("NAME_KOEFF"), FT::String, 255,
                 QStringLiteral("Усложняющий (упрощающий) фактор"));
  Table.AddField(QStringLiteral("S_NAME"), FT::String, 255, QStringLiteral("Коррект. коэфф."));
  Table.AddField(QStringLiteral("TYPE"), FT::Integer);
  Table.AddField(QStringLiteral("KODUSL"), FT::Integer);
  Table.AddField(QStringLiteral("VAL_MIN"), FT::Float, 0, QStringLiteral("Значение"));
  Table.AddField(QStringLiteral("VAL_MAX"), FT::Float);
  Table.AddField(QStringLiteral("COMMENT"), FT::Memo);
  Table.Open();
}

void DefineLKSelected(TMemTable &Table) {
  Table.Close();
  Table.ClearFields();
  Table.AddField(QStringLiteral("POINTER_ID"), FT::Integer);
  Table.AddField(QStringLiteral("ID"), FT::Integer);
  Table.AddField(QStringLiteral("NK"), FT::Integer);
  for (const char *name : {"SB", "CHAPT", "PART", "TAB", "OBJECT", "TYPE", "KODUSL", "SRT"})
    Table.AddField(QLatin1String(name), FT::Integer);
  Table.AddField(QStringLiteral("IMGSTATUS"), FT::Integer);
  Table.AddField(QStringLiteral("STATUS"), FT::Integer);
  Table.AddField(QStringLiteral("NAME_FACTOR"), FT::String, 255,
                 QStringLiteral(" Усложняющий (упрощающий)  фактор"));
  Table.AddField(QStringLiteral("NAME_KOEFF"), FT::String, 255);
  Table.AddField(QStringLiteral("DOC_NAME"), FT::String, 255);
  Table.AddField(QStringLiteral("S_NAME"), FT::String, 255, QStringLiteral("Усл. обозн. коэфф."));
  Table.AddField(QStringLiteral("VALUE"), FT::Float, 0, QStringLiteral("Значе-ние"));
  Table.AddField(QStringLiteral("WEIGHT"), FT::Float, 0,
                 QStringLiteral("Удельный вес влияния фактора"));
  Table.AddField(QStringLiteral("VALUEW"), FT::Float, 0,
                 QStringLiteral("Значение коэфф. с учетом удельного веса"));
  Table.AddField(QStringLiteral("NATP"), FT::Float, 0, QStringLiteral("Нат. пок. влияния фактора"));
  Table.AddField(QStringLiteral("NP"), FT::Float);
  Table.AddField(QStringLiteral("USE"), FT::Boolean);
  Table.AddField(QStringLiteral("TEXT"), FT::String, 255);
  Table.AddField(QStringLiteral("DESC"), FT::String, 255);
  Table.Open();
}

void ShowCoeffList(const TCoeffList &List, TMemTable &LKSelected) {
  // Has to be read before the table is emptied, since the current row is the only record of the
  // selection. The search runs over the list, so a coefficient already deleted gives null here and
  // not a dangling pointer.
  const TCoeff *remembered = SelectedCoeff(LKSelected, List);
  {
    // The guard lasts for the inner block only and has ended by the time CoeffLocate moves the
    // row.
    TControlsDisabled off(LKSelected);
    LKSelected.EmptyTable();
    for (const auto &c : List.List) {
      LKSelected.Append();
      auto set = [&LKSelected](const char *name, const QVariant &value) {
        LKSelected.FieldByName(QLatin1String(name)).SetValue(value);
      };
      set("POINTER_ID", c->Handle);
      set("ID", var(c->ID));
      set("NK", c->NK);
      set("NAME_FACTOR", var(c->FACTOR));
      set("NAME_KOEFF", var(c->KOEFF));
      set("DOC_NAME", var(c->DOCNAME));
      set("IMGSTATUS", c->ST_ImageIndex());
      set("STATUS", c->ST_Generate());
      set("S_NAME", var(c->SNAME));
      set("VALUE", var(c->VALUE));
      set("WEIGHT", var(c->WEIGHT));
      set("VALUEW", var(c->VALUEW));
      set("NATP", var(c->NPW));
      set("NP", var(c->NP));
      set("USE", c->USE);
      LKSelected.Post();
    }
    // This row stays current when there is no remembered coefficient to return to.
    LKSelected.First();
  }
  CoeffLocate(LKSelected, remembered);
}

TCoeff *SelectedCoeff(const TMemTable &LKSelected, const TCoeffList &List) {
  if (!LKSelected.Active() || !LKSelected.HasRow())
    return nullptr;
  // The row stores a handle number, not a pointer, so a row left over from a deleted coefficient
  // simply finds no match.
  const QVariant handle = cell(LKSelected, LKSelected.Row(), "POINTER_ID");
  if (handle.isNull())
    return nullptr;
  for (const auto &c : List.List)
    if (c->Handle == handle.toInt())
      return c.get();
  return nullptr;
}

bool CoeffLocate(TMemTable &LKSelected, const TCoeff *Coeff) {
  if (Coeff == nullptr)
    return false;
  return LKSelected.Locate(QStringLiteral("POINTER_ID"), Coeff->Handle);
}

TCoeffButtons CoeffButtons(const TCoeff *Selected) {
  TCoeffButtons b;
  if (Selected == nullptr)
    return b;
  // Without a selection the defaults stand, which leaves Add as the one enabled button.
  b.Value = Selected->GetCoeffType() == ctRange;
  b.Options = b.Delete = b.Use = true;
  return b;
}

int FactorRowOf(const TMemTable &M_LK, const TCoeff &Coeff) {
  // An unassigned ID skips this search and goes straight to the factor index.
  if (Coeff.ID.NotNull()) {
    const int row = M_LK.FindRow({QStringLiteral("KOEFF_ID")}, {Coeff.ID.VALUE});
    if (row >= 0)
      return row;
  }
  return M_LK.FindRow({QStringLiteral("NK")}, {Coeff.NK});
}

TCoeff *CoeffWithIndex(const TCoeffList &List, int NK) {
  for (const auto &c : List.List)
    if (c->NK == NK)
      return c.get();
  return nullptr;
}

// Works in a fixed order: check the catalogue row, ask about a coefficient with the same index,
// append and fill the new one, choose its value, calculate it, and only then delete the old one.
// Each early return leaves Added null, because it is reset on entry.
TAddResult AddCoeff(TCoeffList &List, const TMemTable &M_LK,
                    const std::function<bool()> &ConfirmReplace, TCoeff **Added) {
  if (Added != nullptr)
    *Added = nullptr;
  const int row = M_LK.Active() ? M_LK.Row() : -1;
  if (row < 0 || hasChildren(M_LK, row))
    return TAddResult::NotAFactor;
  const int nk = integerOf(cell(M_LK, row, "NK"));
  // Looked up before Append(), because afterwards two coefficients in the list carry this index
  // and the search could not tell them apart.
  TCoeff *replaced = CoeffWithIndex(List, nk);
  // An empty ConfirmReplace counts as a refusal.
  if (replaced != nullptr && !(ConfirmReplace && ConfirmReplace()))
    return TAddResult::Declined;

  TCoeff *c = List.Append();
  c->WEIGHT = 100.0;
  c->VALUE = doubleOf(cell(M_LK, row, "VAL_MIN"));
  c->MIN = c->VALUE;
  c->MAX = doubleOf(cell(M_LK, row, "VAL_MAX"));
  c->TYP = integerOf(cell(M_LK, row, "TYPE"));
  c->ID = integerOf(cell(M_LK, row, "KOEFF_ID"));
  c->NK = nk;
  c->FACTOR = textOf(cell(M_LK, row, "NAME_FACTOR"));
  c->DOCNAME = textOf(cell(M_LK, row, "DOC_NAME"));
  c->SNAME = textOf(cell(M_LK, row, "S_NAME"));
  c->KOEFF = textOf(cell(M_LK, row, "NAME_KOEFF"));
  c->Set_ST_Calculated();
  // The type decides which catalogue bound becomes the value. With VAL_MIN 1.1 and VAL_MAX 1.3, a
  // single coefficient gets 1.1 and a range starts at 1.3.
  switch (c->GetCoeffType()) {
  case ctSingle:
    c->VALUE = c->MIN;
    break;
  case ctRange:
    c->VALUE = c->MAX;
    break;
  case ctNone:
    break;
  }
  // A factor of no known type, or without the value its type takes, would enter the total as 0.
  if (c->GetCoeffType() == ctNone || c->VALUE.IsNull()) {
    LogWindowLine(QStringLiteral(
        "EXCEPT > Ошибка установки типа коэффициента [TChoose_Object.acAddCoeffExecute]"));
    // c must not be used after this call. The coefficient to be replaced has not been touched yet.
    c->Delete();
    return TAddResult::SetupFailed;
  }
  c->Calculate();
  if (!c->is_Calculated()) {
    LogWindowLine(
        QStringLiteral("EXCEPT > Коэффициент не рассчитан [TChoose_Object.acAddCoeffExecute]"));
    c->Delete();
    return TAddResult::CalcFailed;
  }
  // Only now the coefficient it replaces goes.
  if (replaced != nullptr)
    replaced->Delete();
  // Runs after the old coefficient has gone, so the total never counts both. The failure returns
  // above do not reach it.
  recalcTotals(List);
  if (Added != nullptr)
    *Added = c;
  return TAddResult::Added;
}

// The coefficient is calculated before the list, so the total is taken from its new result. A
// coefficient without a parent list is still calculated.
void SetValue(TCoeff &Coeff, double Value) {
  Coeff.VALUE = Value;
  Coeff.Calculate();
  if (TCoeffList *list = Coeff.GetParent())
    recalcTotals(*list);
}

bool ToggleUse(TCoeff &Coeff) {
  if (Coeff.is_ST_Deleted())
    return false;
  // Only the status flips; VALUE and WEIGHT stay, so switching back on needs no new input.
  if (Coeff.is_ST_Used())
    Coeff.Set_ST_UnUsed();
  else
    Coeff.Set_ST_Used();
  if (TCoeffList *list = Coeff.GetParent())
    recalcTotals(*list);
  return true;
}

void DeleteCoeff(TCoeff &Coeff) {
  // The list is fetched first because Coeff is gone after Delete(). A coefficient with no list is
  // not deleted at all, and a refused deletion leaves the totals alone.
  TCoeffList *list = Coeff.GetParent();
  if (list == nullptr || !Coeff.Delete())
    return;
  list->CalcTotalCoeff();
  list->Calculate();
}

// Original must have a base work with a coefficient list, and so must Work; neither is checked.
// Parent may be null: the copy and the calculations still happen and only the editor calls are
// skipped.
void SaveCoeffList(TPObject &Original, const TPObject &Work) {
  TPSmeta *target = Original.Parent;
  TWorkBase &base = *Original.WBList;
  base.CoeffList->CopyFrom(*Work.WBList->CoeffList);
  // Pairs with fOBL_ExpandsRestore at the end; the redraw has to stay between the two for the
  // expanded rows to come back.
  if (target != nullptr)
    target->fOBL_ExpandsSave();
  // Calculated from the inside out: coefficients, then the base work, then the object, each step
  // following the one it builds on.
  base.CoeffList->CalculateEveryCoeff();
  base.Calculate();
  Original.Calculate();
  if (target == nullptr)
    return;
  // Names the object's coefficient list as the part to redraw, by the ID made from oiCoeffs.
  target->RedrawObject(Original, Original.GetIDByIndex(QString::number(oiCoeffs)));
  target->fOBL_SetModified();
  target->fOBL_DoSummary();
  target->fOBL_ExpandsRestore();
}

} // namespace ObjectCoeffs
