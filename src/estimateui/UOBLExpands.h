#pragma once
// The expand state of the estimate editor's tree as text: which branches of each design object
// are open, and on which part of which object the cursor and the top row are. Objects are named
// by their UID and parts by their TObjectIndex number, so the text survives a redraw (new row
// handles) and a reload (new objects). Kept per user and estimate in LOC_EXPAND (type 0).
//
//   {"EXPANDS":{"<UID>":"101100",...},"CURSOR_UID":"..","CURSOR_INDEX":"..",
//    "TOP_UID":"..","TOP_INDEX":".."}

#include "JsonFacade.h"
#include "UWorkAdditional.h"

#include <QString>

#include <optional>

class TPObject;
class TPSmeta;

namespace OBLExpands {

// The number of flags per object: the object's row, its base work, coefficient list, sections
// list, additional works list and related works list.
constexpr int kFlags = 6;

// A part of a design object: the object's UID and the part's TObjectIndex, both as text.
struct TNodeRef {
  QString UID;
  QString Index;
};

// The object's six flags, "1" expanded and "0" collapsed, in the order above.
QString ObjectFlags(const TPObject &AObject);
// The EXPANDS object of the estimate as compact JSON text.
QString ExpandsText(const TPSmeta &ASmeta);
// The whole text: EXPANDS, then the cursor's and the top row's pairs when given.
QString BuildText(const TPSmeta &ASmeta, const std::optional<TNodeRef> &ACursor,
                  const std::optional<TNodeRef> &ATop);

// The part a flag position (from 1) names; positions beyond six keep naming the related works
// list.
TObjectIndex ItemOfPosition(int APosition);

// A text read back. Readable is false for a text that is not a JSON object (the tree is then
// left as drawn); an object's flags are empty when the text has no pair for it.
struct TExpandState {
  bool Readable = false;
  bool HasExpands = false;
  std::optional<TNodeRef> Cursor;
  std::optional<TNodeRef> Top;
  QString FlagsOf(const QString &AUID) const;

  TJSON Expands;
};
TExpandState ParseText(const QString &AText);

} // namespace OBLExpands
