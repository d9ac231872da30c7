#pragma once
// Who may view and who may edit a user's own item (construction object, contract, customer,
// calculation, estimate, folder, file).
//
// A permission list is stored as text: the compact JSON array of the user ids, in the order the
// rights were granted ("[]", "[3,17]"). Ids are written as JSON numbers; on reading, every
// element whose value text is a decimal integer counts, so "[\"3\",\"7\"]" holds 3 and 7.
// Elements that are not integers are skipped by the membership tests.
//
// Empty text and text that is not JSON are an empty list everywhere. JSON of another kind (an
// object, a number, null) is an empty list for PermAddToStr and PermRemoveFromStr, and raises
// InvalidConversionError in IdInJsonArray, JsonArrayHasId and TPermissions::Init.

#include "JsonFacade.h"
#include "Tesvar_Types.h"

#include <QString>

// True when Text is a JSON array with an element whose value text is the integer ID.
// False for empty text and text that is not JSON; InvalidConversionError for JSON of another
// kind.
bool IdInJsonArray(int ID, const QString &Text);
// The same rule under the name the record helpers use.
bool JsonArrayHasId(int ID, const QString &Text);

// True when an element of Arr converts to ID (other elements are skipped). A value that is not
// an array holds nothing.
bool PermExist(const TJSON &Arr, int ID);
// Appends ID as a JSON number unless PermExist; true when appended. A null Arr becomes the array
// [ID]; a value of another kind raises InvalidConversionError and is left as it was.
bool PermAdd(TJSON &Arr, int ID);
// Removes the first element that converts to ID; true when removed, false when the walk reaches
// the end. An element that does not convert stops the walk with InvalidConversionError (before
// anything is removed); a value that is not an array holds nothing to remove.
bool PermRemove(TJSON &Arr, int ID);
// Text parsed as a JSON array (an empty one when it is anything else), ID added / removed, the
// array's compact text returned. PermRemoveFromStr raises as PermRemove does when an element
// that is not an integer comes before the id.
QString PermAddToStr(const QString &Text, int ID);
QString PermRemoveFromStr(const QString &Text, int ID);

// The two lists of one item.
class TPermissions {
public:
  // Each text parsed as a JSON array; empty text or text that is not JSON gives an empty array.
  // JSON of another kind raises InvalidConversionError and leaves both lists as they were.
  // A second Init replaces the lists of the first.
  void Init(const QString &AEdit, const QString &AView);

  // APerms is PermsEdit or PermsView; the same rules as the free functions.
  bool Exist(const TJSON &APerms, int aID) const { return PermExist(APerms, aID); }
  bool Add(TJSON &APerms, int ID) { return PermAdd(APerms, ID); }
  bool Remove(TJSON &APerms, int ID) { return PermRemove(APerms, ID); }
  // The compact text of the array; "[]" for a list that is not an array (before Init).
  QString AsString(const TJSON &APerms) const;

  // Null until Init, then JSON arrays.
  TJSON PermsEdit;
  TJSON PermsView;
};

// P.Exist(P.PermsView, UserID).
bool PermCanView(int UserID, const TPermissions &P);
