#include "UPermissions.h"

#include "TextFormat.h"

namespace {

// The id an element stands for: its value text as a signed 32-bit decimal integer. The text of
// an array or an object never is one, so nested values are not written out to find that.
bool ElementId(const TJSON &element, int *id) {
  if (element.is_structured())
    return false;
  bool ok = false;
  const int value = TextFormat::toInt(Json::ValueText(element), &ok);
  if (ok)
    *id = value;
  return ok;
}

bool ArrayHoldsId(const TJSON &arr, int ID) {
  if (!arr.is_array())
    return false;
  for (const TJSON &element : arr) {
    int id = 0;
    if (ElementId(element, &id) && id == ID)
      return true;
  }
  return false;
}

enum class OtherKind { IsEmpty, Raises };

// Text as a permission list: empty text and text that is not JSON give an empty array; JSON of
// another kind gives an empty array or raises, as the caller asks.
TJSON ParseList(const QString &Text, OtherKind otherKind) {
  TJSON list = TJSON::array();
  if (Json::ParseArray(Text, list) == Json::ParseResult::OtherKind &&
      otherKind == OtherKind::Raises)
    throw InvalidConversionError("Invalid class typecast: the permission list is not a JSON array");
  return list;
}

} // namespace

bool IdInJsonArray(int ID, const QString &Text) {
  return ArrayHoldsId(ParseList(Text, OtherKind::Raises), ID);
}

bool JsonArrayHasId(int ID, const QString &Text) {
  return IdInJsonArray(ID, Text);
}

bool PermExist(const TJSON &Arr, int ID) {
  return ArrayHoldsId(Arr, ID);
}

bool PermAdd(TJSON &Arr, int ID) {
  if (Arr.is_null())
    Arr = TJSON::array();
  else if (!Arr.is_array())
    throw InvalidConversionError("Invalid class typecast: the permission list is not a JSON array");
  if (ArrayHoldsId(Arr, ID))
    return false;
  Arr.push_back(ID);
  return true;
}

bool PermRemove(TJSON &Arr, int ID) {
  if (!Arr.is_array())
    return false;
  for (auto it = Arr.begin(); it != Arr.end(); ++it) {
    int id = 0;
    if (!ElementId(*it, &id))
      throw InvalidConversionError("A permission list element is not a valid integer value");
    if (id == ID) {
      Arr.erase(it);
      return true;
    }
  }
  return false;
}

QString PermAddToStr(const QString &Text, int ID) {
  TJSON arr = ParseList(Text, OtherKind::IsEmpty);
  PermAdd(arr, ID);
  return Json::Dump(arr);
}

QString PermRemoveFromStr(const QString &Text, int ID) {
  TJSON arr = ParseList(Text, OtherKind::IsEmpty);
  if (PermExist(arr, ID))
    PermRemove(arr, ID);
  return Json::Dump(arr);
}

void TPermissions::Init(const QString &AEdit, const QString &AView) {
  // Both parsed before either is replaced, so a refused text leaves the object as it was.
  TJSON edit = ParseList(AEdit, OtherKind::Raises);
  TJSON view = ParseList(AView, OtherKind::Raises);
  PermsEdit = std::move(edit);
  PermsView = std::move(view);
}

QString TPermissions::AsString(const TJSON &APerms) const {
  return APerms.is_array() ? Json::Dump(APerms) : QStringLiteral("[]");
}

bool PermCanView(int UserID, const TPermissions &P) {
  return P.Exist(P.PermsView, UserID);
}
