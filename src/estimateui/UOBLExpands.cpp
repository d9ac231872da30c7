/*
 * Turns the open branches of an estimate's tree, with its cursor and top row, into JSON text and
 * back. BuildText gathers each object's flags under its UID; ParseText yields a state whose
 * FlagsOf hands them out object by object. Reading is lenient: a missing piece comes back empty
 * instead of failing the whole text.
 */
#include "UOBLExpands.h"

#include "JsonFacade.h"
#include "UPObject.h"
#include "UPSmeta.h"

namespace OBLExpands {

namespace {
QLatin1Char flag(bool AValue) {
  return QLatin1Char(AValue ? '1' : '0');
}

TJSON expandsObject(const TPSmeta &ASmeta) {
  TJSON expands = Json::Object(ASmeta.List.size());
  for (const auto &o : ASmeta.List)
    Json::SetPair(expands, o->UID.ToString(), ObjectFlags(*o));
  return expands;
}

// Both pairs of a node, or none.
std::optional<TNodeRef> nodeOf(const TJSON &AObj, const char *AUID, const char *AIndex) {
  // A UID without its index, or the reverse, cannot name a row, so half a pair counts as none.
  const std::optional<QString> uid = Json::MemberText(AObj, QLatin1String(AUID));
  const std::optional<QString> index = Json::MemberText(AObj, QLatin1String(AIndex));
  if (!uid || !index)
    return std::nullopt;
  return TNodeRef{*uid, *index};
}
} // namespace

QString ObjectFlags(const TPObject &AObject) {
  // A missing part still writes "0", which keeps every later flag at its position: an object with
  // only its row and base work open gives "110000".
  const TWorkBase *wb = AObject.WBList.get();
  QString flags;
  flags += flag(AObject.EXPANDED);
  flags += flag(wb != nullptr && wb->EXPANDED);
  flags += flag(wb != nullptr && wb->CoeffList && wb->CoeffList->EXPANDED);
  flags += flag(wb != nullptr && wb->Sections && wb->Sections->EXPANDED);
  flags += flag(AObject.WAList && AObject.WAList->EXPANDED);
  flags += flag(AObject.WRList && AObject.WRList->EXPANDED);
  return flags;
}

QString ExpandsText(const TPSmeta &ASmeta) {
  return Json::Dump(expandsObject(ASmeta));
}

QString BuildText(const TPSmeta &ASmeta, const std::optional<TNodeRef> &ACursor,
                  const std::optional<TNodeRef> &ATop) {
  TJSON state = Json::Object(5);
  Json::AppendPair(state, "EXPANDS", expandsObject(ASmeta));
  if (ACursor) {
    Json::AppendPair(state, "CURSOR_UID", ACursor->UID);
    Json::AppendPair(state, "CURSOR_INDEX", ACursor->Index);
  }
  if (ATop) {
    Json::AppendPair(state, "TOP_UID", ATop->UID);
    Json::AppendPair(state, "TOP_INDEX", ATop->Index);
  }
  return Json::Dump(state);
}

// TObjectIndex also has parts without a flag, such as oiBaseData, so a position is mapped, not
// cast. Zero and negative positions give oiNone.
TObjectIndex ItemOfPosition(int APosition) {
  switch (APosition) {
  case 1:
    return oiObject;
  case 2:
    return oiBaseWork;
  case 3:
    return oiCoeffs;
  case 4:
    return oiSections;
  case 5:
    return oiAddWork;
  default:
    return APosition > 5 ? oiRelWork : oiNone;
  }
}

QString TExpandState::FlagsOf(const QString &AUID) const {
  if (!HasExpands)
    return QString();
  const TJSON *v = Json::Member(Expands, AUID);
  // A value that is not a string is treated like a missing pair.
  return v != nullptr && v->is_string() ? Json::ValueText(*v) : QString();
}

TExpandState ParseText(const QString &AText) {
  TExpandState state;
  TJSON obj;
  if (AText.isEmpty() || Json::ParseObject(AText, obj) != Json::ParseResult::Ok)
    return state;
  // Set before EXPANDS is looked for: an object without it is readable, with HasExpands false.
  state.Readable = true;
  if (const TJSON *expands = Json::Member(obj, "EXPANDS"); Json::IsObject(expands)) {
    state.HasExpands = true;
    state.Expands = *expands;
  }
  state.Cursor = nodeOf(obj, "CURSOR_UID", "CURSOR_INDEX");
  state.Top = nodeOf(obj, "TOP_UID", "TOP_INDEX");
  return state;
}

} // namespace OBLExpands
