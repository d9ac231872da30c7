/*
 * Moves works between the catalogue table, an object's work list and the table of chosen works.
 * LoadCatalogue fills the catalogue, AddWork turns its current row into a TWork, and ShowWorks
 * writes the list out as rows whose POINTER_ID leads SelectedWork back to the TWork. Adding or
 * deleting changes the list alone, so ShowWorks has to run again before the table agrees with it.
 * SaveWorkList finally copies the edited list into the estimate's object and recalculates it. The
 * work class selects the list, the key column and the texts throughout.
 */
#include "UObjectWorks.h"

#include "Datamodule.h"
#include "UPObject.h"
#include "UPSmeta.h"

namespace ObjectWorks {

namespace {

using FT = TFieldType;

// A missing column or a negative row gives a null QVariant, which the callers' toInt and toString
// turn into 0 and an empty text.
QVariant cell(const TMemTable &T, int Row, const char *Name) {
  const int c = T.FindFieldIndex(QLatin1String(Name));
  return c < 0 || Row < 0 ? QVariant() : T.CellValue(Row, c);
}

// The catalogue keeps the share of a method-2 work as text, written with a point or a comma.
VDouble numberOf(const QVariant &V) {
  if (V.isNull())
    return {};
  const QString text = V.toString().trimmed();
  if (text.isEmpty())
    return {};
  bool ok = false;
  const double d = text.toDouble(&ok);
  if (ok)
    return d;
  VDouble comma;
  comma.VSet(text);
  return comma;
}

} // namespace

// Both sets are built once, on the first call, and live until the program ends, so callers may
// keep the reference. A class other than wcRelated gets the additional texts.
const TWorkPageTexts &Texts(TWorkClass AClass) {
  static const TWorkPageTexts additional{
      "WA_ID",
      QStringLiteral("ДОПОЛНИТЕЛЬНЫЕ РАБОТЫ: "),
      QStringLiteral("Перечень возможных неучтенных дополнительных проектных работ"),
      QStringLiteral("Наименование дополнительной проектной работы"),
      QStringLiteral("Дополнительные проектные работы, включенные в расчет"),
      QStringLiteral("Наименование дополнительной проектной работы"),
      QStringLiteral("Соответсвующая дополнительная работа из методических документов"),
      QStringLiteral("Название работы"),
      QStringLiteral("Введите название для дополнительной работы"),
      QStringLiteral("Добавить дополнительную проектную работу"),
      QStringLiteral("Переименовать работу"),
      QStringLiteral("Удалить работу")};
  static const TWorkPageTexts related{
      "WR_ID",
      QStringLiteral("СОПУТСТВУЮЩИЕ РАБОТЫ: "),
      QStringLiteral("Перечень возможных сопутствующих работ (услуг)"),
      QStringLiteral("Наименование сопутствующей услуги"),
      QStringLiteral("Сопутствующие работы (услуги), включенные в расчет"),
      QStringLiteral("Наименование сопутствующей работы"),
      QStringLiteral("Соответсвующая сопутствующая работа из методических документов"),
      QStringLiteral("Наименование работы"),
      QStringLiteral("Введите название для сопутствуюшей работы"),
      QStringLiteral("Добавить сопутствующую работу (услугу)"),
      QStringLiteral("Переименовать работу (услугу)"),
      QStringLiteral("Удалить работу (услугу)")};
  return AClass == wcRelated ? related : additional;
}

TWorkList &ListOf(TPObject &AObject, TWorkClass AClass) {
  return AClass == wcRelated ? *AObject.WRList : *AObject.WAList;
}

// The two catalogues share one layout except for the key column, WA_ID or WR_ID, and the title of
// NAME. Code that reads the key must therefore take its name from Texts with the same class.
void DefineCatalogue(TMemTable &Table, TWorkClass AClass) {
  const TWorkPageTexts &t = Texts(AClass);
  Table.Close();
  Table.ClearFields();
  Table.AddField(QStringLiteral("ID"), FT::Integer);
  Table.AddField(QLatin1String(t.KeyField), FT::Integer);
  for (const char *name :
       {"PARENT", "SRT", "SB", "CHAPT", "PART", "TAB", "OBJECT", "DOC_ID", "DOC_P"})
    Table.AddField(QLatin1String(name), FT::Integer);
  Table.AddField(QStringLiteral("DOC_NAME"), FT::String, 255,
                 QStringLiteral("Ссылка на нормативный документ"));
  Table.AddField(QStringLiteral("NAME"), FT::String, 255, t.CatalogueName);
  Table.AddField(QStringLiteral("S_NAME"), FT::String, 255);
  Table.AddField(QStringLiteral("CALC_METHOD"), FT::Integer);
  Table.AddField(QStringLiteral("CALC_METHOD_TEXT"), FT::String, 255);
  Table.AddField(QStringLiteral("VALUE"), FT::String, 255);
  Table.AddField(QStringLiteral("USE"), FT::Boolean);
  Table.AddField(QStringLiteral("Comment"), FT::Memo);
  Table.AddField(QStringLiteral("REC_VER"), FT::Integer);
  Table.AddField(QStringLiteral("MET_INF"), FT::String, 255);
  Table.Open();
}

void DefineSelected(TMemTable &Table) {
  Table.Close();
  Table.ClearFields();
  // The TWork's own ID in its list, not the catalogue's work id, which goes into ID. Two works
  // added from one catalogue row share ID, so only this column can tell them apart.
  Table.AddField(QStringLiteral("POINTER_ID"), FT::Integer);
  Table.AddField(QStringLiteral("ID"), FT::Integer);
  for (const char *name : {"SB", "CHAPT", "PART", "TAB", "OBJECT"})
    Table.AddField(QLatin1String(name), FT::Integer);
  Table.AddField(QStringLiteral("TEXT"), FT::String, 255);
  Table.AddField(QStringLiteral("NAME"), FT::String, 255);
  Table.AddField(QStringLiteral("CALC_METHOD"), FT::Integer);
  Table.AddField(QStringLiteral("DOC_NAME"), FT::String, 255);
  Table.AddField(QStringLiteral("S_NAME"), FT::String, 255);
  Table.AddField(QStringLiteral("USE"), FT::Boolean);
  Table.AddField(QStringLiteral("CALC_METHOD_TEXT"), FT::String, 255);
  Table.AddField(QStringLiteral("STATE"), FT::Integer);
  Table.AddField(QStringLiteral("IDR"), FT::Integer);
  Table.AddField(QStringLiteral("VALUE"), FT::String, 255);
  Table.AddField(QStringLiteral("DESC"), FT::String, 255);
  Table.Open();
}

void LoadCatalogue(const TPObject &AObject, TWorkClass AClass, TMemTable &Catalogue) {
  // Without the data module the table is left as it was, not emptied.
  if (DTA == nullptr)
    return;
  if (AClass == wcRelated)
    DTA->LoadWorkRelated(AObject.Position(), Catalogue);
  else
    DTA->LoadWorkAdditional(AObject.Position(), Catalogue);
  Catalogue.Sort({QStringLiteral("SRT")});
  Catalogue.First();
}

void ShowWorks(const TWorkList &List, TMemTable &Selected, const TWork *AWork) {
  {
    // The guard covers the refill only: the inner block ends before Locate moves the current row.
    TControlsDisabled off(Selected);
    Selected.EmptyTable();
    for (const auto &w : List.List) {
      Selected.Append();
      auto set = [&Selected](const char *name, const QVariant &value) {
        Selected.FieldByName(QLatin1String(name)).SetValue(value);
      };
      set("POINTER_ID", w->ID);
      set("ID", w->WORK_ID);
      set("SB", w->SB);
      set("CHAPT", w->CHAPT);
      set("PART", w->PART);
      set("TAB", w->TAB);
      set("OBJECT", w->OBJ);
      set("TEXT", w->NAME);
      set("NAME", w->CATNAME);
      set("CALC_METHOD", w->METHOD);
      set("DOC_NAME", w->DOCNAME);
      Selected.Post();
    }
    Selected.First();
  }
  // Without AWork the first row stays current.
  if (AWork != nullptr)
    Selected.Locate(QStringLiteral("POINTER_ID"), AWork->ID);
}

TWork *SelectedWork(const TMemTable &Selected, const TWorkList &List) {
  if (!Selected.Active() || !Selected.HasRow())
    return nullptr;
  // The row keeps an ID instead of an address, so a row left over from a deleted work leads to a
  // failed lookup and not to a dangling pointer.
  const QVariant handle = cell(Selected, Selected.Row(), "POINTER_ID");
  return handle.isNull() ? nullptr : List.GetWorkByID(handle.toInt());
}

bool IsCatalogueWork(const TMemTable &Catalogue, TWorkClass AClass) {
  const int row = Catalogue.Active() ? Catalogue.Row() : -1;
  if (row < 0)
    return false;
  // PARENT holds the key of the row above. If the current key is 12 and some row has PARENT 12,
  // the current row is a group and not a work. A row without a key cannot be a parent, so it
  // counts as a work.
  const QVariant key = cell(Catalogue, row, Texts(AClass).KeyField);
  return key.isNull() || Catalogue.FindRow({QStringLiteral("PARENT")}, {key}) < 0;
}

TWork *AddWork(TWorkList &List, const TMemTable &Catalogue, const VString &AName) {
  const TWorkClass kind = List.CLASSWORK;
  // All refusals come before Append, so a rejected call leaves no half-filled work in the list.
  if (AName.IsNull() || AName.VALUE.isEmpty() || !IsCatalogueWork(Catalogue, kind))
    return nullptr;
  TWork *w = List.Append();
  if (w == nullptr)
    return nullptr;
  // IsCatalogueWork has already made sure that the table is open and has a current row.
  const int row = Catalogue.Row();
  w->WORKCLASS = kind;
  // The typed name and the catalogue's name are kept apart; ShowWorks puts them into TEXT and
  // NAME.
  w->NAME = AName.VALUE;
  w->CATNAME = cell(Catalogue, row, "NAME").toString();
  w->WORK_ID = cell(Catalogue, row, Texts(kind).KeyField).toInt();
  w->SB = cell(Catalogue, row, "SB").toInt();
  w->CHAPT = cell(Catalogue, row, "CHAPT").toInt();
  w->PART = cell(Catalogue, row, "PART").toInt();
  w->TAB = cell(Catalogue, row, "TAB").toInt();
  w->OBJ = cell(Catalogue, row, "OBJECT").toInt();
  w->VALUE = numberOf(cell(Catalogue, row, "VALUE"));
  w->METHOD = cell(Catalogue, row, "CALC_METHOD").toInt();
  w->DOCNAME = cell(Catalogue, row, "DOC_NAME").toString();
  if (kind == wcAdditional)
    w->SRT = cell(Catalogue, row, "SRT").toInt();
  // Method 2 marks a share of the base work. It decides both the work type and whether the cost is
  // calculated below, which is why Calculate comes last, after the value, type and period are set.
  const bool share = w->METHOD == 2;
  if (kind == wcRelated)
    w->WorkType = share ? wrkWR_Method2 : wrkWR;
  else
    w->WorkType = share ? wrkWA_Method2 : wrkWA;
  w->ChangePeriod();
  // A share of the base work needs no calculator: its labour cost is known now.
  if (share)
    w->Calculate();
  return w;
}

bool DeleteWork(TWork &AWork) {
  // After a successful delete AWork refers to a freed object and must not be used again.
  return AWork.Delete();
}

void SaveWorkList(TPObject &Original, const TPObject &Work, TWorkClass AClass) {
  TPSmeta *target = Original.Parent;
  TWorkList &list = ListOf(Original, AClass);
  list.CopyFrom(AClass == wcRelated ? *Work.WRList : *Work.WAList);
  // The expanded state is saved before the redraw and restored as the very last step, so that the
  // tree reopens as the user had it.
  if (target != nullptr)
    target->fOBL_ExpandsSave();
  // The recalculation goes from the bottom up, first the works, then their list, then the object,
  // as each level builds on the one below.
  list.CalculateEveryWork();
  list.Calculate();
  Original.Calculate();
  // An object outside an estimate is still updated and recalculated; there is just no editor to
  // tell.
  if (target == nullptr)
    return;
  // Only now are the figures final, so the redraw and the summary show the new values. The index
  // picks the object's node for this class of works.
  target->RedrawObject(Original, Original.GetIDByIndex(
                                     QString::number(AClass == wcRelated ? oiRelWork : oiAddWork)));
  target->fOBL_SetModified();
  target->fOBL_DoSummary();
  target->fOBL_ExpandsRestore();
}

} // namespace ObjectWorks
