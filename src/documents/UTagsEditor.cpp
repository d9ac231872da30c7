/*
 * Edits a tree of tags that is stored as a flat list, TagList, whose items name their parent by
 * ID, and mirrors it into the table MT for the views. An editing method takes its item from
 * Current(), which maps the table's row back to the list by ID, changes the list and then calls
 * Show to refill the table and put the cursor on the right row. Several lists can be merged into
 * one tree by shifting their IDs per type. Cut and Copy only remember an ID, and the work is done
 * in Paste. Save hands the list to TagValueList and renders that as JSON.
 */
#include "UTagsEditor.h"

#include "Datamodule.h"
#include "DatamoduleSupport.h"

#include <algorithm>
#include <array>

namespace {

// Distance between the ID ranges of two types. A list's own IDs must stay below it, or its items
// would run into the next type's range.
constexpr int kTypeOffset = 100000;

} // namespace

TTagsEditor::TTagsEditor() : m_ownValues(std::make_unique<TTagValueList>()) {
  // Points at the editor's own list, which m_ownValues keeps alive.
  TagValueList = m_ownValues.get();
  // The layout the list's Show fills, so that views can be set up before the first fill.
  TTagList empty;
  empty.Show(MT);
}

QString TTagsEditor::TypeName(int AType) {
  static const std::array<const char16_t *, 10> names = {
      u"Нет данных", u"Сокращенная смета", u"Расширенная смета",
      u"Смета ССР",  u"Проектные работы",  u"Сопутствующие работы",
      u"Глава 1",    u"Глава 2",           u"Глава 3",
      u"Глава 4"};
  // An unknown type gives an empty string, which AddNodeWithData takes as the sign to use the
  // caller's caption.
  if (AType < 0 || AType >= int(names.size()))
    return {};
  return QString::fromUtf16(names[std::size_t(AType)]);
}

void TTagsEditor::AddNodeWithData(const TTagList &ATags, int AType, const QString &ARootCaption) {
  if (TagList == nullptr)
    return;
  // With type 3 the root gets ID 300000, and an item with ID 12 and parent 0 becomes 300012 with
  // parent 300000. Top-level items thus land under the new root without special handling, and
  // links inside the list stay intact.
  const int offset = AType * kTypeOffset;
  auto root = std::make_unique<TTagItem>();
  root->ID = offset;
  root->SRT = offset;
  root->PARENT_ID = 0;
  root->ITEMTYPE = itNode;
  root->CAPTION = TypeName(AType);
  if (root->CAPTION.isEmpty())
    root->CAPTION = ARootCaption.isEmpty() ? TypeName(0) : ARootCaption;
  TagList->Items.push_back(std::move(root));
  TagList->Items.reserve(TagList->Items.size() + ATags.Items.size());
  for (const auto &item : ATags.Items) {
    // Items are copied before shifting, so ATags keeps its own IDs.
    auto copy = std::make_unique<TTagItem>(*item);
    copy->ID += offset;
    copy->PARENT_ID += offset;
    copy->SRT += offset;
    TagList->Items.push_back(std::move(copy));
  }
}

void TTagsEditor::Show(int ACurrentID) {
  TControlsDisabled detached(MT);
  if (TagList == nullptr) {
    TTagList empty;
    empty.Show(MT);
    return;
  }
  TagList->Show(MT);
  // SwapWithSibling reads the order of siblings from the rows, so it depends on this sort.
  MT.Sort({QStringLiteral("SRT")});
  // ID 0 means no particular item. It and an ID that is no longer found both put the cursor on the
  // first row.
  if (ACurrentID == 0 || !MT.Locate(QStringLiteral("ID"), ACurrentID))
    MT.First();
}

// Gives null when there is no list, the table is closed or no row is current. The item stays owned
// by TagList, so the pointer must not be used after the item is erased.
TTagItem *TTagsEditor::Current() const {
  if (TagList == nullptr || !MT.Active() || MT.Row() < 0)
    return nullptr;
  const QVariant id = MT.CellValue(MT.Row(), MT.FindFieldIndex(QStringLiteral("ID")));
  return id.isNull() ? nullptr : TagList->ItemByID(id.toInt());
}

// Without a current item the three V_ fields keep their previous contents.
void TTagsEditor::Select() {
  if (const TTagItem *item = Current()) {
    V_CAPTION = item->CAPTION;
    V_TAG = item->TAGNAME;
    V_VALUE = item->VALUE;
  }
}

TTagsActions TTagsEditor::Actions(TTagsFormMode AMode) const {
  TTagsActions a;
  const TTagItem *item = Current();
  if (AMode == TTagsFormMode::fmEdit) {
    a.ChangeValue = item && (item->ITEMTYPE == itTag || item->ITEMTYPE == itColumn);
    a.EditTable = item && (item->ITEMTYPE == itTable || item->ITEMTYPE == itColumn);
    return a;
  }
  // Adding is always offered: on an empty list every new item goes to the top level.
  a.NewNode = true;
  a.NewChild = item != nullptr;
  a.NewTag = true;
  if (item == nullptr) {
    a.NewTable = Empty();
    return a;
  }
  a.Up = a.Down = a.Paste = a.Delete = a.Caption = true;
  a.Cut = true;
  const TTagItemType t = item->ITEMTYPE;
  a.NewTable = t == itNode || t == itTag;
  a.NewColumn = t == itTable || t == itColumn;
  // The same conditions as in LevelUp: a top-level item has nowhere to go, and a column has to
  // stay in its table.
  a.LevelUp = item->PARENT_ID > 0 && t != itColumn;
  a.Name = t == itTag || t == itTable || t == itColumn;
  // Paste duplicates a single item without its children, so copying is offered for tags and
  // columns but not for groups or tables. Cut moves a whole branch, because the children follow
  // their parent's ID.
  a.Copy = t == itTag || t == itColumn;
  return a;
}

bool TTagsEditor::HasChildren(const TTagItem &AItem) const {
  if (TagList == nullptr)
    return false;
  // The pointer comparison keeps an item that names itself as its parent from counting as its own
  // child.
  return std::any_of(TagList->Items.begin(), TagList->Items.end(),
                     [&](const auto &i) { return i->PARENT_ID == AItem.ID && i.get() != &AItem; });
}

TTagItem *TTagsEditor::RootOf(const TTagItem &AItem) const {
  const TTagItem *item = &AItem;
  // A broken chain (a loop in a stored list) stops after as many steps as there are items.
  for (std::size_t steps = 0; TagList && steps <= TagList->Items.size(); ++steps) {
    if (item->PARENT_ID == 0)
      return const_cast<TTagItem *>(item);
    const TTagItem *parent = TagList->ItemByID(item->PARENT_ID);
    if (parent == nullptr)
      return nullptr;
    item = parent;
  }
  return nullptr;
}

// Climbs from AParent to the nearest group, or to 0 for the top level. For a column in table 9
// inside group 5 it goes column, table, group and gives 5. An ID that is not in the list is
// returned as it is, and the step limit ends a loop of parents.
int TTagsEditor::ContainerOf(int AParent) const {
  for (std::size_t steps = 0; AParent != 0 && TagList && steps <= TagList->Items.size(); ++steps) {
    const TTagItem *p = TagList->ItemByID(AParent);
    if (p == nullptr || p->ITEMTYPE == itNode)
      return AParent;
    AParent = p->PARENT_ID;
  }
  return AParent;
}

TTagItem *TTagsEditor::AddUnder(int AParent, TTagItemType AType) {
  if (TagList == nullptr)
    return nullptr;
  // Groups, tags and tables may sit only in a group or at the top level, so the parent is
  // corrected here. A column keeps the table it was given.
  if (AType != itColumn)
    AParent = ContainerOf(AParent);
  TTagItem *item = TagList->Add(AParent, AType);
  if (item)
    Show(item->ID);
  return item;
}

TTagItem *TTagsEditor::NewNode() {
  const TTagItem *c = Current();
  if (c == nullptr)
    return AddUnder(0, itNode);
  const bool beside = c->ITEMTYPE == itNode || c->ITEMTYPE == itTag;
  // For a table or column the item's own ID is passed on purpose: AddUnder climbs from it to the
  // enclosing group.
  return AddUnder(beside ? c->PARENT_ID : c->ID, itNode);
}

TTagItem *TTagsEditor::NewChildNode() {
  const TTagItem *c = Current();
  if (c == nullptr)
    return nullptr;
  // Inside a group the new one becomes its child. From any other item it goes into the group that
  // holds that item.
  return AddUnder(c->ITEMTYPE == itNode ? c->ID : c->PARENT_ID, itNode);
}

TTagItem *TTagsEditor::NewTag() {
  const TTagItem *c = Current();
  if (c == nullptr)
    return AddUnder(0, itTag);
  // Beside a tag, inside a group; from a table or column AddUnder climbs to the group around it.
  return AddUnder(c->ITEMTYPE == itTag ? c->PARENT_ID : c->ID, itTag);
}

TTagItem *TTagsEditor::NewTable() {
  const TTagItem *c = Current();
  if (c == nullptr)
    return AddUnder(0, itTable);
  const bool beside = c->ITEMTYPE == itTag || c->ITEMTYPE == itTable;
  return AddUnder(beside ? c->PARENT_ID : c->ID, itTable);
}

TTagItem *TTagsEditor::NewColumn() {
  const TTagItem *c = Current();
  if (c == nullptr)
    return nullptr;
  if (c->ITEMTYPE == itTable)
    return AddUnder(c->ID, itColumn);
  if (c->ITEMTYPE == itColumn) {
    // A column's parent is checked to be a table, since AddUnder does not correct the parent of
    // columns.
    const TTagItem *table = TagList->ItemByID(c->PARENT_ID);
    if (table && table->ITEMTYPE == itTable)
      return AddUnder(table->ID, itColumn);
  }
  return nullptr;
}

bool TTagsEditor::SetCaption(const QString &AText) {
  TTagItem *item = Current();
  if (item == nullptr || AText.isEmpty())
    return false;
  item->CAPTION = AText;
  V_CAPTION = AText;
  Show(item->ID);
  return true;
}

bool TTagsEditor::SetName(const QString &AText) {
  TTagItem *item = Current();
  if (item == nullptr || item->ITEMTYPE == itNode || AText.isEmpty())
    return false;
  // The text replaces only what follows the prefix NamePrefix takes from the present name. The
  // complete name is then tested, because values are spread by TAGNAME and a name already in use
  // would tie two items together.
  const QString name = NamePrefix(item->TAGNAME) + AText;
  if (TagList->Exist(name))
    return false;
  item->TAGNAME = name;
  V_TAG = name;
  Show(item->ID);
  return true;
}

bool TTagsEditor::SwapWithSibling(int ADirection) {
  TTagItem *item = Current();
  if (item == nullptr)
    return false;
  // Siblings in the order the tree shows them: MT's rows are in SRT order.
  const int idCol = MT.FindFieldIndex(QStringLiteral("ID"));
  const int parentCol = MT.FindFieldIndex(QStringLiteral("PARENT_ID"));
  std::vector<int> siblings;
  for (int r = 0; r < MT.RecordCount(); ++r)
    if (MT.CellValue(r, parentCol).toInt() == item->PARENT_ID)
      siblings.push_back(MT.CellValue(r, idCol).toInt());
  const auto at = std::find(siblings.begin(), siblings.end(), item->ID);
  if (at == siblings.end())
    return false;
  // With siblings 4, 9, 6 and the cursor on 9, direction -1 finds 4 and +1 finds 6. At either end
  // there is no neighbour and nothing changes.
  const auto other = at + ADirection;
  if (other < siblings.begin() || other >= siblings.end())
    return false;
  TTagItem *neighbour = TagList->ItemByID(*other);
  if (neighbour == nullptr)
    return false;
  DatamoduleSupport::debugLine(
      QStringLiteral("CURSOR SRT = %1  %2 SRT = %3")
          .arg(item->SRT)
          .arg(ADirection < 0 ? QStringLiteral("PREV") : QStringLiteral("NEXT"))
          .arg(neighbour->SRT));
  // Only the sort keys change places. IDs and parents stay, so a moved group takes its contents
  // along.
  std::swap(item->SRT, neighbour->SRT);
  Show(item->ID);
  return true;
}

bool TTagsEditor::MoveUp() {
  return SwapWithSibling(-1);
}

bool TTagsEditor::MoveDown() {
  return SwapWithSibling(1);
}

bool TTagsEditor::LevelUp() {
  TTagItem *item = Current();
  if (item == nullptr || item->PARENT_ID <= 0 || item->ITEMTYPE == itColumn)
    return false;
  const TTagItem *parent = TagList->ItemByID(item->PARENT_ID);
  if (parent == nullptr)
    return false;
  // Out of a group the item goes beside it, which is again a group or the top level.
  item->PARENT_ID = parent->PARENT_ID;
  Show(item->ID);
  return true;
}

// Nothing is moved yet: the item stays in the tree until Paste. Without a current item an earlier
// cut or copy is forgotten.
void TTagsEditor::Cut() {
  const TTagItem *item = Current();
  PasteID = item ? item->ID : 0;
  PasteMode = item ? TPasteMode::pmCut : TPasteMode::pmNone;
}

void TTagsEditor::Copy() {
  const TTagItem *item = Current();
  PasteID = item ? item->ID : 0;
  PasteMode = item ? TPasteMode::pmCopy : TPasteMode::pmNone;
}

// Walks up from AID towards the top and reports whether it meets AItem. The step limit keeps a
// loop in the parents from running forever.
bool TTagsEditor::IsSelfOrBelow(int AID, const TTagItem &AItem) const {
  for (std::size_t steps = 0; AID != 0 && steps <= TagList->Items.size(); ++steps) {
    if (AID == AItem.ID)
      return true;
    const TTagItem *p = TagList->ItemByID(AID);
    if (p == nullptr)
      return false;
    AID = p->PARENT_ID;
  }
  return false;
}

// The parent a pasted item would get, or -1 when the target cannot take it. 0 is a valid answer
// and means the top level, as for a tag pasted onto a top-level tag. Columns go only into tables,
// and other items only into groups or the top level.
int TTagsEditor::PasteParent(const TTagItem &AStored, const TTagItem &ATarget) const {
  const TTagItemType target = ATarget.ITEMTYPE;
  if (AStored.ITEMTYPE == itColumn) {
    if (target == itTable)
      return ATarget.ID;
    if (target == itColumn) {
      const TTagItem *table = TagList->ItemByID(ATarget.PARENT_ID);
      return table && table->ITEMTYPE == itTable ? table->ID : -1;
    }
    return -1;
  }
  if (target == itNode)
    return ATarget.ID;
  if (target == itTag)
    return ContainerOf(ATarget.PARENT_ID);
  return -1;
}

bool TTagsEditor::Paste() {
  if (TagList == nullptr || PasteMode == TPasteMode::pmNone || PasteID == 0)
    return false;
  TTagItem *stored = TagList->ItemByID(PasteID);
  const TTagItem *target = Current();
  if (stored == nullptr || target == nullptr)
    return false;
  const int parent = PasteParent(*stored, *target);
  if (parent < 0)
    return false;
  if (PasteMode == TPasteMode::pmCut) {
    // Under itself or one of its own items the group would lose its way to the top.
    if (IsSelfOrBelow(parent, *stored))
      return false;
    stored->PARENT_ID = parent;
    DatamoduleSupport::debugLine(QStringLiteral("MOVE ITEM %1").arg(stored->ID));
    const int moved = stored->ID;
    // A cut can be pasted once. After a copy the stored ID remains, so the same item can be pasted
    // again.
    PasteID = 0;
    PasteMode = TPasteMode::pmNone;
    Show(moved);
    return true;
  }
  const QString name = stored->TAGNAME;
  const QString caption = stored->CAPTION;
  const TTagItemType kind = stored->ITEMTYPE;
  TTagItem *copy = TagList->Add(parent, kind);
  if (copy == nullptr)
    return false;
  // The copy gets a name from NewName rather than the original's, since items sharing a name also
  // share values. Its value starts empty.
  if (!name.isEmpty())
    copy->TAGNAME = TagList->NewName(name);
  copy->CAPTION = caption;
  copy->VALUE.clear();
  DatamoduleSupport::debugLine(QStringLiteral("COPY ITEM %1").arg(copy->ID));
  Show(copy->ID);
  return true;
}

TTagsEditor::TDeleteCheck TTagsEditor::CanDelete() const {
  const TTagItem *item = Current();
  if (item == nullptr)
    return TDeleteCheck::NoItem;
  return HasChildren(*item) ? TDeleteCheck::HasChildren : TDeleteCheck::Ok;
}

bool TTagsEditor::DeleteCurrent() {
  const TTagItem *item = Current();
  // Checked again here, so an item with children is refused even if the caller did not ask
  // CanDelete.
  if (item == nullptr || HasChildren(*item))
    return false;
  // Both IDs are saved first, because erasing destroys the object item points to.
  const int id = item->ID;
  const int parent = item->PARENT_ID;
  auto &items = TagList->Items;
  items.erase(
      std::remove_if(items.begin(), items.end(), [&](const auto &i) { return i->ID == id; }),
      items.end());
  // A pending paste of the deleted item is dropped with it.
  if (PasteID == id) {
    PasteID = 0;
    PasteMode = TPasteMode::pmNone;
  }
  Show(parent);
  return true;
}

// Changes no value: it rebuilds ReportLines with a heading and a line for each item of that name,
// and returns how many there were. Each line names the item's root, so equal tags from different
// merged lists can be told apart.
int TTagsEditor::GetUpdateChange(const QString &AValue, const QString &ATagName) {
  ReportLines.clear();
  ReportLines << QStringLiteral("Значение \"%1\" присвоено:").arg(AValue);
  int count = 0;
  if (TagList == nullptr)
    return 0;
  for (const auto &item : TagList->Items) {
    if (item->TAGNAME != ATagName)
      continue;
    const TTagItem *root = RootOf(*item);
    ReportLines << QStringLiteral("<%1>.<%2>").arg(root ? root->CAPTION : QString(), item->CAPTION);
    ++count;
  }
  return count;
}

// Gives -1 when the current item is not a tag. Otherwise the count includes the item itself, so a
// tag present in three merged lists gives 3.
int TTagsEditor::SetValue(const QString &AValue) {
  TTagItem *item = Current();
  if (item == nullptr || item->ITEMTYPE != itTag)
    return -1;
  const QString name = item->TAGNAME;
  const int id = item->ID;
  item->VALUE = AValue;
  V_VALUE = AValue;
  CHANGED = true;
  // Passes the value on by name, so the same tag under other roots follows the one edited.
  TagList->Update(name, AValue);
  const int count = GetUpdateChange(AValue, name);
  Show(id);
  return count;
}

void TTagsEditor::PropagateColumns(const std::vector<TTagItem *> &AColumns) {
  if (TagList == nullptr)
    return;
  // Values go out in the order of AColumns, each under its column's name.
  for (const TTagItem *column : AColumns)
    TagList->Update(column->TAGNAME, column->VALUE);
}

void TTagsEditor::Save() {
  if (TagValueList != nullptr && TagList != nullptr)
    TagValueList->Insert(*TagList);
  CHANGED = false;
  SAVED = true;
  // Built after Insert, so the text includes the list just stored.
  TagValueListString = TagValueList ? Json::Dump(TagValueList->ToJSON()) : QString();
}
