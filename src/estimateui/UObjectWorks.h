#pragma once
// The additional and related works of a design object as the design-object editor edits them
// on its working copy: the catalogue of works that apply to the object, the chosen-works table
// the page shows, and the changes (add from the catalogue under a typed name, rename, delete).
// The two kinds differ only in names (TWorkPageTexts); nothing here draws or asks.

#include "MemTable.h"
#include "UWorkAdditional.h"

class TPObject;

namespace ObjectWorks {

// What tells the two pages apart.
struct TWorkPageTexts {
  const char *KeyField;         // the catalogue's work id: WA_ID or WR_ID
  QString Caption;              // prefix of the window caption in its own mode
  QString CatalogueCaption;     // above the catalogue tree
  QString CatalogueName;        // the catalogue's NAME column
  QString SelectedCaption;      // above the chosen works
  QString SelectedText;         // the chosen works' TEXT column
  QString SelectedName;         // the chosen works' NAME column
  QString AddCaption, AddLabel; // the prompt for a new work
  QString AddAction, RenameAction, DeleteAction;
};
const TWorkPageTexts &Texts(TWorkClass AClass);

// The object's list of the class.
TWorkList &ListOf(TPObject &AObject, TWorkClass AClass);

// The catalogue table (MWA or MWR) and the chosen-works table (WASelected or WSSelected).
void DefineCatalogue(TMemTable &Table, TWorkClass AClass);
void DefineSelected(TMemTable &Table);

// The works of the class that apply to the object's collection position at its estimate's
// calculation date, in SRT order.
void LoadCatalogue(const TPObject &AObject, TWorkClass AClass, TMemTable &Catalogue);

// The chosen-works table refilled from the list in list order; with AWork, its row current.
void ShowWorks(const TWorkList &List, TMemTable &Selected, const TWork *AWork = nullptr);
// The work of the chosen-works table's current row; null when there is none or it left the list.
TWork *SelectedWork(const TMemTable &Selected, const TWorkList &List);
// Whether the catalogue's current row is a work (a row with no rows under it).
bool IsCatalogueWork(const TMemTable &Catalogue, TWorkClass AClass);

// The catalogue's current work added to the list under the typed name: its type by the
// calculation method, its period, and at once its labour cost when it is a share of the base
// work (method 2). Null, nothing added, for an empty name or a catalogue row that is no work.
TWork *AddWork(TWorkList &List, const TMemTable &Catalogue, const VString &AName);
// A work removed from its list (and freed).
bool DeleteWork(TWork &AWork);

// The working copy's list of the class written into the estimate's object, which is
// recalculated, and its estimate's editor told, in the model's order.
void SaveWorkList(TPObject &Original, const TPObject &Work, TWorkClass AClass);

} // namespace ObjectWorks
