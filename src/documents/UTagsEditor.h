#pragma once
// What the tags window (gui/FTags) decides without drawing: the tree table of a tag list, which
// actions the current item allows, where a new or pasted item goes, names, captions and order,
// the values an estimate gives its tags and where a value reached.
//
// The list stays a tree of one shape whatever the user does: groups hold groups, tags and
// tables; tables hold their columns; tags and columns hold nothing. The table editor takes a
// table's children as its columns and writes arrays into them, so a tag or a group must never
// land under a table, whether it is added, cut or copied there.

#include "MemTable.h"
#include "UTags.h"

#include <QStringList>

#include <memory>

// fmSelect is kept for the callers that set it; it changes nothing in the window.
enum class TTagsFormMode : quint8 { fmEdit, fmSelect, fmTemplate };
enum class TPasteMode : quint8 { pmNone, pmCut, pmCopy };

// The actions the current row allows.
struct TTagsActions {
  bool Caption = false;
  bool Name = false;
  bool LevelUp = false;
  bool Up = false;
  bool Down = false;
  bool Copy = false;
  bool Cut = false;
  bool Paste = false;
  bool Delete = false;
  bool NewNode = false;
  bool NewChild = false;
  bool NewTag = false;
  bool NewTable = false;
  bool NewColumn = false;
  bool ChangeValue = false;
  bool EditTable = false;
};

class TTagsEditor {
public:
  TTagsEditor();

  // ID, PARENT_ID, TAGNAME, CAPTION, SRT, VALUE, ITEMTYPE; rows in SRT order.
  TMemTable MT;
  // The list edited; the caller owns it.
  TTagList *TagList = nullptr;
  // Where Save puts the values: a list of the editor's own until the caller sets the estimate's.
  TTagValueList *TagValueList = nullptr;
  TTagsFormMode MODE = TTagsFormMode::fmTemplate;
  bool CHANGED = false;
  bool SAVED = false;
  // The table editor's column clipboard, shared by every table of this window.
  QString CLIPBOARD;
  QString V_CAPTION, V_TAG, V_VALUE;
  int V_ID = 0;
  // The item Cut or Copy stored, by its ID (0: none).
  int PasteID = 0;
  TPasteMode PasteMode = TPasteMode::pmNone;
  QString TagValueListString;
  // What the last value reached (Report): the memo's lines.
  QStringList ReportLines;

  // The caption of a document type's root: its name for types 0 to 9, empty outside.
  static QString TypeName(int AType);
  // The root of type AType (ID = SRT = AType x 100000, PARENT_ID 0) and copies of ATags' items
  // raised by AType x 100000. ARootCaption names a type outside 0 to 9 (its document node's
  // name); empty gives "Нет данных".
  void AddNodeWithData(const TTagList &ATags, int AType, const QString &ARootCaption = QString());

  // MT refilled from the list; the row of ACurrentID current, else the first row.
  void Show(int ACurrentID = 0);
  bool Empty() const { return MT.IsEmpty(); }
  // The item of MT's current row; null without one.
  TTagItem *Current() const;
  // V_CAPTION, V_TAG, V_VALUE taken from the current item (template mode).
  void Select();
  TTagsActions Actions() const { return Actions(MODE); }
  TTagsActions Actions(TTagsFormMode AMode) const;
  bool HasChildren(const TTagItem &AItem) const;
  // The ancestor whose parent is 0 (the document type in value mode); the item itself at the
  // top; null when the way up is broken.
  TTagItem *RootOf(const TTagItem &AItem) const;

  // ---- structure (template mode); each gives the new item, made current, or null
  TTagItem *NewNode();
  TTagItem *NewChildNode();
  TTagItem *NewTag();
  TTagItem *NewTable();
  TTagItem *NewColumn();
  // False, nothing changed, for an empty text.
  bool SetCaption(const QString &AText);
  // The name's first character, kept by SetName; the rest is what the user edits.
  static QString NamePrefix(const QString &ATagName) { return ATagName.left(1); }
  static QString NameRest(const QString &ATagName) { return ATagName.mid(1); }
  // False, nothing changed, for an empty text or a name another item (or this one) has.
  bool SetName(const QString &AText);
  bool MoveUp();
  bool MoveDown();
  bool LevelUp();
  void Cut();
  void Copy();
  // False when nothing was pasted: no stored item, no current item, a kind that may not go
  // there, or a cut group or table pasted onto itself or below itself.
  bool Paste();
  enum class TDeleteCheck : quint8 { NoItem, HasChildren, Ok };
  TDeleteCheck CanDelete() const;
  // Removes the current item (when it has no children); its parent becomes current.
  bool DeleteCurrent();

  // ---- values (value mode)
  // The current tag's value; every item of the same name gets it. The number of items that
  // hold it, with ReportLines saying where; -1 when the current item is not a tag.
  int SetValue(const QString &AValue);
  // ReportLines for AValue given to the items named ATagName; the number of those items.
  int GetUpdateChange(const QString &AValue, const QString &ATagName);
  // The table editor wrote these columns: every other column of the same name (the same table in
  // another template) gets the same rows, as a tag's value reaches every tag of its name;
  // otherwise the last of them would decide what Save keeps.
  void PropagateColumns(const std::vector<TTagItem *> &AColumns);
  // The values into TagValueList (tags and columns), CHANGED off, SAVED on.
  void Save();

private:
  // The group an item other than a column may hang under: AParent, or the nearest group above
  // it when it is a table, a column or a tag.
  int ContainerOf(int AParent) const;
  // The parent of a new item of kind AType by the current item and the adding action.
  TTagItem *AddUnder(int AParent, TTagItemType AType);
  bool IsSelfOrBelow(int AID, const TTagItem &AItem) const;
  bool SwapWithSibling(int ADirection);
  // The table a paste of this kind goes into by the target; -1 when it may not go there.
  int PasteParent(const TTagItem &AStored, const TTagItem &ATarget) const;

  std::unique_ptr<TTagValueList> m_ownValues;
};
