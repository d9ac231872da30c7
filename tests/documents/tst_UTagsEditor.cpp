// labels: unit
// The tags window's decisions on a small tag list: where each adding action puts its item,
// what cut and copy may paste where, which actions the current row allows in each mode, names,
// order and deletion, and a value given to a tag reaching every tag of that name across the
// templates of an estimate, with the report of where it went.

#include "UTagsEditor.h"

#include <QtTest>

namespace {

// 1 group "Общие" (top)
//   2 tag #T1
//   3 table $TAB1 with columns 4 $C1 and 5 $C2
//   6 group "Вложенная" with table 8 $TAB2 and its column 9 $C3
// 7 tag #T2 (top)
void buildList(TTagList &AList) {
  struct Row {
    int id, parent;
    TTagItemType type;
    const char *name;
    const char *caption;
  };
  const Row rows[] = {
      {1, 0, itNode, "", "Общие"},      {2, 1, itTag, "#T1", "Тег 1"},
      {3, 1, itTable, "$TAB1", "Табл"}, {4, 3, itColumn, "$C1", "Кол 1"},
      {5, 3, itColumn, "$C2", "Кол 2"}, {6, 1, itNode, "", "Вложенная"},
      {7, 0, itTag, "#T2", "Тег 2"},    {8, 6, itTable, "$TAB2", "Табл 2"},
      {9, 8, itColumn, "$C3", "Кол 3"},
  };
  // SRT starts equal to ID, so siblings first appear in ID order: 2, 3, 6 under group 1. PARENT_ID
  // 0 puts an item at the top.
  for (const Row &r : rows) {
    auto item = std::make_unique<TTagItem>();
    item->ID = r.id;
    item->PARENT_ID = r.parent;
    item->SRT = r.id;
    item->ITEMTYPE = r.type;
    item->TAGNAME = QString::fromUtf8(r.name);
    item->CAPTION = QString::fromUtf8(r.caption);
    AList.Items.push_back(std::move(item));
  }
}

// An ID of 0 leaves the current row alone; the data rows for an emptied list use it, as there is
// nothing to locate.
void makeCurrent(TTagsEditor &AEditor, int AID) {
  if (AID != 0)
    QVERIFY(AEditor.MT.Locate(QStringLiteral("ID"), AID));
}

// Turns the flags into names, so that a failed comparison shows which action differs. A flag added
// to TTagsActions has to be listed here as well, or the tests will not notice it.
QStringList enabledNames(const TTagsActions &a) {
  QStringList out;
  const std::pair<const char *, bool> all[] = {{"Caption", a.Caption},
                                               {"Name", a.Name},
                                               {"LevelUp", a.LevelUp},
                                               {"Up", a.Up},
                                               {"Down", a.Down},
                                               {"Copy", a.Copy},
                                               {"Cut", a.Cut},
                                               {"Paste", a.Paste},
                                               {"Delete", a.Delete},
                                               {"NewNode", a.NewNode},
                                               {"NewChild", a.NewChild},
                                               {"NewTag", a.NewTag},
                                               {"NewTable", a.NewTable},
                                               {"NewColumn", a.NewColumn},
                                               {"ChangeValue", a.ChangeValue},
                                               {"EditTable", a.EditTable}};
  for (const auto &[name, on] : all)
    if (on)
      out << QString::fromLatin1(name);
  return out;
}

// The rows' IDs under one parent in the order MT shows them.
QList<int> childrenInOrder(const TTagsEditor &AEditor, int AParent) {
  QList<int> out;
  const int id = AEditor.MT.FindFieldIndex(QStringLiteral("ID"));
  const int parent = AEditor.MT.FindFieldIndex(QStringLiteral("PARENT_ID"));
  // Rows of other parents are skipped, so the result gives the order among siblings whatever lies
  // between them in MT.
  for (int r = 0; r < AEditor.MT.RecordCount(); ++r)
    if (AEditor.MT.CellValue(r, parent).toInt() == AParent)
      out << AEditor.MT.CellValue(r, id).toInt();
  return out;
}

} // namespace

class tst_UTagsEditor : public QObject {
  Q_OBJECT

  TTagList list;
  // Holds a pointer to list, which is declared first and so is destroyed after the editor.
  TTagsEditor ed;

private slots:
  // Qt Test runs this before every test function and every data row, so each case starts from the
  // same nine items. The editor object is shared by all cases, which is why its mode and stored
  // item are reset by hand.
  void init() {
    list.Items.clear();
    buildList(list);
    ed.TagList = &list;
    ed.MODE = TTagsFormMode::fmTemplate;
    ed.PasteID = 0;
    ed.PasteMode = TPasteMode::pmNone;
    // Called after the list is refilled, so that MT holds rows for the new items and makeCurrent
    // can find them.
    ed.Show();
  }

  void add_data();
  void add();
  void paste_data();
  void paste();
  void twoPastesOfOneCopy();
  void actions_data();
  void actions();
  void names_data();
  void names();
  void orderAndLevel();
  void deletion();
  void combinedTree();
  void valueReachesEveryTagOfTheName();
};

// Each row names the current item and the parent the new item should get. The IDs are those of
// buildList; parent 0 is the top.
void tst_UTagsEditor::add_data() {
  QTest::addColumn<bool>("emptyList");
  QTest::addColumn<int>("current");
  QTest::addColumn<QString>("action");
  QTest::addColumn<int>("parent"); // -1: nothing added
  QTest::newRow("empty list: group at the top") << true << 0 << "node" << 0;
  QTest::newRow("empty list: tag at the top") << true << 0 << "tag" << 0;
  QTest::newRow("empty list: table at the top") << true << 0 << "table" << 0;
  QTest::newRow("empty list: no child group") << true << 0 << "child" << -1;
  QTest::newRow("empty list: no column") << true << 0 << "column" << -1;
  QTest::newRow("group on a group: beside it") << false << 6 << "node" << 1;
  QTest::newRow("group on a tag: beside it") << false << 2 << "node" << 1;
  QTest::newRow("group on a table: beside the table") << false << 3 << "node" << 1;
  // Column 9 belongs to table 8, and table 8 lies in group 6, so the new group gets parent 6. A
  // column's own parent is a table, which cannot hold a group.
  QTest::newRow("group on a column: beside its table") << false << 9 << "node" << 6;
  QTest::newRow("child group of a group") << false << 6 << "child" << 6;
  // Tag 7 cannot hold children, so the child group falls back to the tag's own parent, 0.
  QTest::newRow("child group on a tag: beside it") << false << 7 << "child" << 0;
  QTest::newRow("child group on a column: beside its table") << false << 4 << "child" << 1;
  QTest::newRow("tag on a tag: beside it") << false << 7 << "tag" << 0;
  QTest::newRow("tag in a group") << false << 1 << "tag" << 1;
  QTest::newRow("tag on a table: beside the table") << false << 8 << "tag" << 6;
  QTest::newRow("tag on a column: beside its table") << false << 5 << "tag" << 1;
  QTest::newRow("table in a group") << false << 6 << "table" << 6;
  QTest::newRow("table on a tag: beside it") << false << 2 << "table" << 1;
  QTest::newRow("table on a table: beside it") << false << 3 << "table" << 1;
  QTest::newRow("table on a column: beside its table") << false << 4 << "table" << 1;
  QTest::newRow("column of a table") << false << 3 << "column" << 3;
  // The new column joins the table of the current one: 9 has parent 8, so the parent is 8 and not
  // 9.
  QTest::newRow("column on a column: same table") << false << 9 << "column" << 8;
  QTest::newRow("column on a group: nothing") << false << 1 << "column" << -1;
  QTest::newRow("column on a tag: nothing") << false << 2 << "column" << -1;
}

void tst_UTagsEditor::add() {
  QFETCH(bool, emptyList);
  QFETCH(int, current);
  QFETCH(QString, action);
  QFETCH(int, parent);
  if (emptyList) {
    list.Items.clear();
    // Show has to follow the clearing, otherwise MT would still have the rows of the removed
    // items.
    ed.Show();
    QVERIFY(ed.Empty());
  }
  makeCurrent(ed, current);
  // Counted after the list may have been emptied, so the later comparison measures the action
  // alone.
  const std::size_t before = list.Items.size();
  // Pairs each action name of the data rows with the editor method to run and the item type it
  // should create. A name not listed here makes at() throw.
  const std::map<QString, std::pair<TTagItem *(TTagsEditor::*)(), TTagItemType>> actions = {
      {QStringLiteral("node"), {&TTagsEditor::NewNode, itNode}},
      {QStringLiteral("child"), {&TTagsEditor::NewChildNode, itNode}},
      {QStringLiteral("tag"), {&TTagsEditor::NewTag, itTag}},
      {QStringLiteral("table"), {&TTagsEditor::NewTable, itTable}},
      {QStringLiteral("column"), {&TTagsEditor::NewColumn, itColumn}}};
  const auto &[run, kind] = actions.at(action);
  TTagItem *added = (ed.*run)();
  if (parent < 0) {
    // A refused action returns null and leaves the list as it was.
    QVERIFY(added == nullptr);
    QCOMPARE(list.Items.size(), before);
    return;
  }
  QVERIFY(added != nullptr);
  QCOMPARE(list.Items.size(), before + 1);
  QCOMPARE(added->PARENT_ID, parent);
  QCOMPARE(added->ITEMTYPE, kind);
  // Shown and made current.
  QCOMPARE(ed.MT.RecordCount(), int(list.Items.size()));
  // Compares pointers: the returned item and the current one must be the same object, not equal
  // copies.
  QVERIFY(ed.Current() == added);
}

// The stored item is cut or copied first, then the target is made current. The parent column gives
// where the item should end up, which may be the target itself or the target's parent.
void tst_UTagsEditor::paste_data() {
  QTest::addColumn<bool>("cut");
  QTest::addColumn<int>("stored");
  QTest::addColumn<int>("target");
  QTest::addColumn<int>("parent"); // -1: nothing pasted
  QTest::newRow("cut column onto a group: nothing") << true << 4 << 1 << -1;
  QTest::newRow("cut table onto a column: nothing") << true << 3 << 9 << -1;
  QTest::newRow("cut column onto another table") << true << 4 << 8 << 8;
  // A column as the target stands for its table: 9 has parent 8, so column 5 moves from table 3 to
  // table 8.
  QTest::newRow("cut column onto a column of another table") << true << 5 << 9 << 8;
  // A tag cannot hold another, so tag 2 takes the parent of tag 7, which is 0.
  QTest::newRow("cut tag onto a tag: beside it") << true << 2 << 7 << 0;
  QTest::newRow("cut tag into a group") << true << 7 << 6 << 6;
  // Pasting is stricter than adding: NewTag on table 8 puts the tag beside the table, while a tag
  // pasted there is refused.
  QTest::newRow("cut tag onto a table: nothing") << true << 2 << 8 << -1;
  QTest::newRow("cut table into a group") << true << 8 << 1 << 1;
  QTest::newRow("cut group onto a top tag") << true << 6 << 7 << 0;
  // A group must not land inside its own branch, or the branch would hang on itself and lose its
  // link to the top. Group 6 lies in group 1, and pasting onto tag 2 would also mean group 1, so
  // all three targets are refused.
  QTest::newRow("cut group onto itself: refused") << true << 1 << 1 << -1;
  QTest::newRow("cut group into its own group: refused") << true << 1 << 6 << -1;
  QTest::newRow("cut group onto its own tag: refused") << true << 1 << 2 << -1;
  QTest::newRow("copy tag into a group") << false << 2 << 6 << 6;
  QTest::newRow("copy column onto a table") << false << 5 << 8 << 8;
  QTest::newRow("copy column onto a group: nothing") << false << 4 << 6 << -1;
  QTest::newRow("copy tag onto a table: nothing") << false << 7 << 3 << -1;
  QTest::newRow("copy tag onto a column: nothing") << false << 7 << 4 << -1;
}

void tst_UTagsEditor::paste() {
  QFETCH(bool, cut);
  QFETCH(int, stored);
  QFETCH(int, target);
  QFETCH(int, parent);
  makeCurrent(ed, stored);
  // Both store the ID of the current item, so the target may be made current only after this.
  cut ? ed.Cut() : ed.Copy();
  QCOMPARE(ed.PasteID, stored);
  makeCurrent(ed, target);
  const std::size_t before = list.Items.size();
  // A cut item stays in the list until it is pasted, so it can still be looked up here. The old
  // parent is needed to show that a refused paste moved nothing.
  const int oldParent = list.ItemByID(stored)->PARENT_ID;
  const bool pasted = ed.Paste();
  QCOMPARE(pasted, parent >= 0);
  if (cut) {
    // A cut moves the existing item, so the count is the same whether the paste succeeds or is
    // refused.
    QCOMPARE(list.Items.size(), before);
    QCOMPARE(list.ItemByID(stored)->PARENT_ID, pasted ? parent : oldParent);
    // One cut moves once; a refused paste keeps it for another target.
    QCOMPARE(ed.PasteMode, pasted ? TPasteMode::pmNone : TPasteMode::pmCut);
    if (pasted)
      QCOMPARE(ed.Current()->ID, stored);
    return;
  }
  QCOMPARE(list.Items.size(), before + (pasted ? 1 : 0));
  // Unlike a cut, a copy stays stored after a successful paste too.
  QCOMPARE(ed.PasteMode, TPasteMode::pmCopy);
  if (!pasted)
    return;
  const TTagItem *source = list.ItemByID(stored);
  const TTagItem *copy = ed.Current();
  QVERIFY(copy != source);
  QCOMPARE(copy->PARENT_ID, parent);
  QCOMPARE(copy->ITEMTYPE, source->ITEMTYPE);
  QCOMPARE(copy->CAPTION, source->CAPTION);
  // Names have to differ within the list, so the copy gets a number: "#T1" gives "#T1[1]".
  QCOMPARE(copy->TAGNAME, source->TAGNAME + QStringLiteral("[1]"));
}

// The stored item stays for further pastes; each copy gets a name of its own.
void tst_UTagsEditor::twoPastesOfOneCopy() {
  // The source gets a value so that the check at the end can tell an emptied copy from one that
  // never had anything to lose.
  list.ItemByID(2)->VALUE = QStringLiteral("значение");
  makeCurrent(ed, 2);
  ed.Copy();
  makeCurrent(ed, 6);
  QVERIFY(ed.Paste());
  // Each item is owned by its own unique_ptr, so this pointer stays valid when the second paste
  // makes the list grow.
  const TTagItem *first = ed.Current();
  // The first paste made its copy current, so the group has to be selected again.
  makeCurrent(ed, 6);
  QVERIFY(ed.Paste());
  const TTagItem *second = ed.Current();
  QCOMPARE(first->TAGNAME, QStringLiteral("#T1[1]"));
  QCOMPARE(second->TAGNAME, QStringLiteral("#T1[2]"));
  // The value is not copied with the item.
  QVERIFY(first->VALUE.isEmpty() && second->VALUE.isEmpty());
}

void tst_UTagsEditor::actions_data() {
  QTest::addColumn<bool>("valueMode");
  QTest::addColumn<int>("current"); // 0: the list emptied
  QTest::addColumn<QStringList>("enabled");
  // The actions enabled in template mode on each row tested below. They don't depend on whether
  // the action would succeed: Up is on for group 1, the first of its siblings, and Paste is on
  // with nothing stored.
  const QStringList common = {"Caption", "Up",      "Down",     "Cut",   "Paste",
                              "Delete",  "NewNode", "NewChild", "NewTag"};
  // Sorted because the extra names are appended after the common ones.
  const auto with = [&](QStringList extra) {
    QStringList all = common + extra;
    all.sort();
    return all;
  };
  QTest::newRow("template, empty list: adding only")
      << false << 0 << QStringList{"NewNode", "NewTable", "NewTag"};
  // A group offers neither Copy nor Name, and at the top LevelUp is missing too.
  QTest::newRow("template, top group") << false << 1 << with({"NewTable"});
  QTest::newRow("template, inner group") << false << 6 << with({"LevelUp", "NewTable"});
  QTest::newRow("template, tag in a group")
      << false << 2 << with({"Copy", "LevelUp", "Name", "NewTable"});
  QTest::newRow("template, top tag") << false << 7 << with({"Copy", "Name", "NewTable"});
  // On a table NewColumn takes the place of NewTable, although NewTable itself works there and
  // puts the new table beside the current one. Copy is off for tables, as it is for groups.
  QTest::newRow("template, table") << false << 3 << with({"LevelUp", "Name", "NewColumn"});
  // A column has no LevelUp, since it cannot leave its table.
  QTest::newRow("template, column") << false << 4 << with({"Copy", "Name", "NewColumn"});
  // In value mode the structure is fixed: no adding, moving, renaming or deleting, only the value
  // actions that suit the item.
  QTest::newRow("values, group") << true << 1 << QStringList{};
  QTest::newRow("values, tag") << true << 2 << QStringList{"ChangeValue"};
  QTest::newRow("values, table") << true << 3 << QStringList{"EditTable"};
  // A column can be given a value directly or filled through the editor of its table, so both
  // actions are on.
  QTest::newRow("values, column") << true << 4 << QStringList{"ChangeValue", "EditTable"};
  QTest::newRow("values, empty list") << true << 0 << QStringList{};
}

void tst_UTagsEditor::actions() {
  QFETCH(bool, valueMode);
  QFETCH(int, current);
  QFETCH(QStringList, enabled);
  if (current == 0) {
    list.Items.clear();
    ed.Show();
  }
  makeCurrent(ed, current);
  // Actions() works from the mode and the current row at the time of the call, so both are set
  // before it.
  ed.MODE = valueMode ? TTagsFormMode::fmEdit : TTagsFormMode::fmTemplate;
  QStringList got = enabledNames(ed.Actions());
  // Both lists are sorted, so the order of the flags in enabledNames doesn't matter.
  got.sort();
  enabled.sort();
  QCOMPARE(got, enabled);
}

void tst_UTagsEditor::names_data() {
  QTest::addColumn<int>("item");
  QTest::addColumn<QString>("text");
  QTest::addColumn<QString>("name");
  QTest::addColumn<bool>("changed");
  // The text is entered without its prefix, and SetName puts back the one of the item's type:
  // "Адрес" on tag 2 becomes "#Адрес", "TAB9" on table 3 becomes "$TAB9".
  QTest::newRow("tag renamed, prefix kept") << 2 << "Адрес"
                                            << "#Адрес" << true;
  QTest::newRow("table renamed, prefix kept") << 3 << "TAB9"
                                              << "$TAB9" << true;
  // The clash is found on the full name: "T2" would become "#T2", which item 7 already has.
  QTest::newRow("a name another tag has: unchanged") << 2 << "T2"
                                                     << "#T1" << false;
  // Entering the present name is reported as no change, so the result is false here as well.
  QTest::newRow("its own name: unchanged") << 2 << "T1"
                                           << "#T1" << false;
  QTest::newRow("empty: unchanged") << 4 << ""
                                    << "$C1" << false;
  QTest::newRow("a group has no name") << 1 << "G"
                                       << "" << false;
}

void tst_UTagsEditor::names() {
  QFETCH(int, item);
  QFETCH(QString, text);
  QFETCH(QString, name);
  QFETCH(bool, changed);
  makeCurrent(ed, item);
  // SetName returns true only if the name was changed; the next check reads the item in the list
  // to see that the result tells the truth.
  QCOMPARE(ed.SetName(text), changed);
  QCOMPARE(list.ItemByID(item)->TAGNAME, name);
  // Captions take any text but an empty one.
  QVERIFY(!ed.SetCaption(QString()));
  QVERIFY(ed.SetCaption(QStringLiteral("Подпись")));
  QCOMPARE(list.ItemByID(item)->CAPTION, QStringLiteral("Подпись"));
}

// Runs as one sequence, in which each step starts from the order the previous one left.
void tst_UTagsEditor::orderAndLevel() {
  QCOMPARE(childrenInOrder(ed, 1), (QList<int>{2, 3, 6}));
  makeCurrent(ed, 2);
  QVERIFY(!ed.MoveUp()); // the first of its siblings
  QVERIFY(ed.MoveDown());
  QCOMPARE(childrenInOrder(ed, 1), (QList<int>{3, 2, 6}));
  // The moved item stays current, so the next MoveDown moves the same item again.
  QCOMPARE(ed.Current()->ID, 2);
  QVERIFY(ed.MoveDown());
  QVERIFY(!ed.MoveDown()); // now the last
  QCOMPARE(childrenInOrder(ed, 1), (QList<int>{3, 6, 2}));
  QVERIFY(ed.MoveUp());
  QCOMPARE(childrenInOrder(ed, 1), (QList<int>{3, 2, 6}));
  // Out of the group the inner group goes beside it; at the top it stays.
  makeCurrent(ed, 6);
  // The item takes its parent's parent: group 6 goes from 1 to 0, the parent of group 1.
  QVERIFY(ed.LevelUp());
  QCOMPARE(list.ItemByID(6)->PARENT_ID, 0);
  QVERIFY(!ed.LevelUp());
  makeCurrent(ed, 9);
  QVERIFY(!ed.LevelUp()); // a column stays with its table
}

void tst_UTagsEditor::deletion() {
  // Table 3 still has columns 4 and 5, so it cannot be deleted; its columns have to go first.
  makeCurrent(ed, 3);
  QCOMPARE(ed.CanDelete(), TTagsEditor::TDeleteCheck::HasChildren);
  QVERIFY(!ed.DeleteCurrent());
  makeCurrent(ed, 4);
  // Cut before the deletion so that the deleted item is also the stored one; a stored ID left
  // behind would point to nothing.
  ed.Cut();
  QCOMPARE(ed.CanDelete(), TTagsEditor::TDeleteCheck::Ok);
  QVERIFY(ed.DeleteCurrent());
  QVERIFY(list.ItemByID(4) == nullptr);
  // The stored item went with it, and the parent is current.
  QCOMPARE(ed.PasteMode, TPasteMode::pmNone);
  QCOMPARE(ed.Current()->ID, 3);
  list.Items.clear();
  ed.Show();
  QCOMPARE(ed.CanDelete(), TTagsEditor::TDeleteCheck::NoItem);
}

// Several templates share one tree, so their IDs have to be kept apart: the number passed, times
// 100000, is the ID of the template's root and is added to the IDs of its items. Item 7 of
// template 3 becomes 300007.
void tst_UTagsEditor::combinedTree() {
  TTagList combined;
  TTagsEditor values;
  values.TagList = &combined;
  values.AddNodeWithData(list, 3);
  // A caption passed in is used as it stands. Without one it is chosen by the number: 3 has a
  // caption of its own, while 13 gets the fallback text.
  values.AddNodeWithData(list, 12, QStringLiteral("Свой документ"));
  values.AddNodeWithData(list, 13);
  // Each call adds the nine items and a root, so three calls give 30.
  QCOMPARE(combined.Items.size(), 3 * (list.Items.size() + 1));
  const TTagItem *root = combined.ItemByID(300000);
  QVERIFY(root && root->PARENT_ID == 0 && root->SRT == 300000 && root->ITEMTYPE == itNode);
  QCOMPARE(root->CAPTION, QStringLiteral("Смета ССР"));
  QCOMPARE(combined.ItemByID(1200000)->CAPTION, QStringLiteral("Свой документ"));
  QCOMPARE(combined.ItemByID(1300000)->CAPTION, QStringLiteral("Нет данных"));
  // A template's top items fall under its root; inner ones keep their own parents.
  QCOMPARE(combined.ItemByID(300007)->PARENT_ID, 300000);
  QCOMPARE(combined.ItemByID(300004)->PARENT_ID, 300003);
  // SRT is shifted like the ID, so the items keep their order within the template and stay behind
  // the templates with lower numbers.
  QCOMPARE(combined.ItemByID(300004)->SRT, 300004);
  // RootOf climbs the whole chain: 1200009, 1200008, 1200006, 1200001, then the root 1200000.
  QCOMPARE(values.RootOf(*combined.ItemByID(1200009))->ID, 1200000);
}

void tst_UTagsEditor::valueReachesEveryTagOfTheName() {
  TTagList first, second, combined;
  buildList(first);
  buildList(second);
  // The same tag gets another caption in the second template, so the report shows whether each
  // line uses the caption of its own item.
  second.ItemByID(2)->CAPTION = QStringLiteral("Тег в расширенной");
  TTagsEditor values;
  values.TagList = &combined;
  values.AddNodeWithData(first, 1);
  values.AddNodeWithData(second, 2);
  values.MODE = TTagsFormMode::fmEdit;
  // Needed after the nodes are added, as makeCurrent searches the rows of MT.
  values.Show();
  makeCurrent(values, 100002);
  // The result is the number of tags reached: "#T1" is item 100002 in the first template and
  // 200002 in the second, so 2.
  QCOMPARE(values.SetValue(QStringLiteral("Москва")), 2);
  QCOMPARE(combined.ItemByID(100002)->VALUE, QStringLiteral("Москва"));
  QCOMPARE(combined.ItemByID(200002)->VALUE, QStringLiteral("Москва"));
  // Tag "#T2" has another name and must stay empty.
  QCOMPARE(combined.ItemByID(200007)->VALUE, QString());
  // The first line quotes the value, then each tag reached gets a line with the caption of its
  // template's root and its own caption.
  QCOMPARE(values.ReportLines,
           (QStringList{QStringLiteral("Значение \"Москва\" присвоено:"),
                        QStringLiteral("<Сокращенная смета>.<Тег 1>"),
                        QStringLiteral("<Расширенная смета>.<Тег в расширенной>")}));
  QVERIFY(values.CHANGED);
  // Not a tag: nothing given.
  makeCurrent(values, 100003);
  // Item 100003 is a table. The result -1 sets a refusal apart from a count of tags.
  QCOMPARE(values.SetValue(QStringLiteral("x")), -1);
  // A column written by the table editor reaches the column of that name in the other template,
  // so that the later one cannot put back its old rows.
  combined.ItemByID(100004)->VALUE = QStringLiteral(R"(["a","b"])");
  // The value is set on the item directly, without SetValue, so the copy to columns of the same
  // name has to be asked for.
  values.PropagateColumns({combined.ItemByID(100004)});
  QCOMPARE(combined.ItemByID(200004)->VALUE, QStringLiteral(R"(["a","b"])"));
  TTagValueList estimate;
  // Save writes the values into this list, so it has to be set first.
  values.TagValueList = &estimate;
  values.Save();
  // Saving clears the mark of unsaved changes and leaves SAVED set.
  QVERIFY(!values.CHANGED && values.SAVED);
  QCOMPARE(estimate.GetValue(QStringLiteral("#T1")).toString(), QStringLiteral("Москва"));
  // A column's value is a JSON array with one element per row, counted from 0, so row 1 of
  // ["a","b"] is "b".
  QCOMPARE(estimate.GetValue(QStringLiteral("$C1"), 1).toString(), QStringLiteral("b"));
  // Groups and tables carry no value of their own.
  QVERIFY(estimate.GetTagValue(QStringLiteral("$TAB1")) == nullptr);
  // Save also leaves the values as JSON text. The check looks for this exact piece, so it depends
  // on the key order and on there being no spaces.
  QVERIFY(values.TagValueListString.contains(QStringLiteral(R"({"TAG":"#T1","VALUE":"Москва"})")));
}

TESVAR_TEST_MAIN(tst_UTagsEditor)
#include "tst_UTagsEditor.moc"
