// labels: unit
// Template tag trees and the tag values of an estimate: default and unique names of new items,
// free identifiers, reading and writing the stored array (with the offset that merges several
// templates), the dataset the tag window shows, and the TAG = VALUE pairs with their merge,
// fill and table-cell look-ups.

#include "MemTable.h"
#include "TestFixtures.h"
#include "UTags.h"

#include <QtTest>

namespace {

// One stored item: "ID PARENT_ID SRT TYPE TAGNAME" (TYPE "-" for none).
QString itemsText(const QStringList &specs) {
  // Fields are split on single spaces and put into the JSON without escaping, so a tag name here
  // must hold no space, quote or backslash.
  QStringList objs;
  for (const QString &spec : specs) {
    const QStringList p = spec.split(u' ');
    // The ID is used twice, so item 5 is captioned "c5". A spec of only four fields gives an empty
    // TAGNAME through value(4), whereas the first four fields are indexed directly and must be
    // present.
    QString obj = QStringLiteral(R"({"ID":"%1","PARENT_ID":"%2","SRT":"%3","TAGNAME":"%4",)"
                                 R"("CAPTION":"c%1")")
                      .arg(p[0], p[1], p[2], p.value(4));
    // "-" leaves the TYPE key out altogether, which is how parse_data gets an item with no type.
    if (p[3] != QLatin1String("-"))
      obj += QStringLiteral(R"(,"TYPE":"%1")").arg(p[3]);
    objs << obj + u'}';
  }
  return u'[' + objs.join(u',') + u']';
}

QStringList names(const TTagList &list) {
  QStringList out;
  for (const auto &item : list.Items)
    out << item->TAGNAME;
  return out;
}

} // namespace

class tst_UTags : public QObject {
  Q_OBJECT
private slots:
  void add_data();
  void add();
  void newName_data();
  void newName();
  void parse_data();
  void parse();
  void storedArrayRoundTrip();
  void show();
  void showKeepsTheCallersLayout();
  void updateAndInsertFromTree();
  void fill_data();
  void fill();
  void getValue_data();
  void getValue();
  void valueListJson();
};

// New items by kind: default name and caption, the next free identifier as ID and SRT, and a
// name already in the tree made unique with a counter.
void tst_UTags::add_data() {
  QTest::addColumn<QString>("before"); // stored items parsed first
  QTest::addColumn<QList<int>>("kinds");
  QTest::addColumn<QString>("name");
  QTest::addColumn<QString>("caption");
  QTest::addColumn<int>("id");

  QTest::newRow("first on an empty list")
      << QString() << QList<int>{itTag} << QStringLiteral("#U_Без_имени")
      << QStringLiteral("Тег_Без_имени") << 1;
  // Only the name is made unique; the caption repeats as it is. The first tag holds the bare name,
  // so the second gets [1] and the third [2].
  QTest::newRow("second tag") << QString() << QList<int>{itTag, itTag}
                              << QStringLiteral("#U_Без_имени[1]")
                              << QStringLiteral("Тег_Без_имени") << 2;
  QTest::newRow("third tag") << QString() << QList<int>{itTag, itTag, itTag}
                             << QStringLiteral("#U_Без_имени[2]") << QStringLiteral("Тег_Без_имени")
                             << 3;
  QTest::newRow("table") << QString() << QList<int>{itTable, itTable}
                         << QStringLiteral("$TAB-Без_имени[1]")
                         << QStringLiteral("Таблица_без_имени") << 2;
  QTest::newRow("column") << QString() << QList<int>{itColumn} << QStringLiteral("$COL-Без_имени")
                          << QStringLiteral("Колонка_без_имени") << 1;
  // Groups have an empty name and two of them may share it: no counter is added, although the
  // identifier still moves on to 2.
  QTest::newRow("groups keep no name")
      << QString() << QList<int>{itNode, itNode} << QString() << QStringLiteral("Группа") << 2;
  // The new identifier is the highest one plus 1, 9 + 1 = 10; the gap between 5 and 9 is not
  // filled.
  QTest::newRow("after items 5 and 9")
      << itemsText({QStringLiteral("5 0 5 1 #A"), QStringLiteral("9 5 9 1 #B")})
      << QList<int>{itTag} << QStringLiteral("#U_Без_имени") << QStringLiteral("Тег_Без_имени")
      << 10;
  // The search for the highest identifier starts at 0, so -4 gives 0 + 1 = 1 and not -3. New items
  // thus get positive identifiers.
  QTest::newRow("negative ids never win over 0")
      << itemsText({QStringLiteral("-4 0 -4 1 #A")}) << QList<int>{itTag}
      << QStringLiteral("#U_Без_имени") << QStringLiteral("Тег_Без_имени") << 1;
}

void tst_UTags::add() {
  QFETCH(QString, before);
  QFETCH(QList<int>, kinds);
  QFETCH(QString, name);
  QFETCH(QString, caption);
  QFETCH(int, id);
  TTagList list;
  if (!before.isEmpty())
    QVERIFY(list.Parse(before, true));
  TTagItem *item = nullptr;
  // Only the item from the last Add is checked; the earlier ones are there to occupy names and
  // identifiers. No item 7 exists in the tree, so the parent is stored as given, without a
  // look-up.
  for (int kind : kinds)
    item = list.Add(7, TTagItemType(kind));
  QVERIFY(item != nullptr);
  // Add returns a pointer to the item the list owns, appended at the end, so callers may go on
  // editing it but must not delete it.
  QCOMPARE(item, list.Items.back().get());
  QCOMPARE(item->TAGNAME, name);
  QCOMPARE(item->CAPTION, caption);
  QCOMPARE(item->ID, id);
  QCOMPARE(item->SRT, id);
  QCOMPARE(item->PARENT_ID, 7);
  QCOMPARE(int(item->ITEMTYPE), kinds.last());
  QVERIFY(item->VALUE.isEmpty());
}

void tst_UTags::newName_data() {
  QTest::addColumn<QStringList>("taken");
  QTest::addColumn<QString>("value");
  QTest::addColumn<QString>("expected");
  const QString def = QStringLiteral("#U_Без_имени");
  // The bare name is taken, so the counter starts at 1; [1] is taken too, so the result is [2].
  QTest::newRow("counter starts at 1")
      << QStringList{def, def + QStringLiteral("[1]")} << def << def + QStringLiteral("[2]");
  // A whole number in the brackets is where counting starts, and it is replaced rather than
  // followed by a second pair: 5 and 6 are taken, giving #X[7], not #X[5][1].
  QTest::newRow("counter from the brackets")
      << QStringList{QStringLiteral("#X[5]"), QStringLiteral("#X[6]")} << QStringLiteral("#X[5]")
      << QStringLiteral("#X[7]");
  QTest::newRow("bracketed name free")
      << QStringList() << QStringLiteral("#X[5]") << QStringLiteral("#X[5]");
  // Nothing is taken here, yet the name still changes: brackets without a whole number are
  // rewritten as counter 1, unlike "#X[5]" above, which is returned as it is when free.
  QTest::newRow("no whole number in brackets")
      << QStringList() << QStringLiteral("#X[a]") << QStringLiteral("#X[1]");
  // Without an opening bracket there is nothing to replace, so the whole text is kept and "[1]" is
  // added after it, again even though the name is free.
  QTest::newRow("only a closing bracket")
      << QStringList() << QStringLiteral("#X]") << QStringLiteral("#X][1]");
}

void tst_UTags::newName() {
  QFETCH(QStringList, taken);
  QFETCH(QString, value);
  QFETCH(QString, expected);
  TTagList list;
  // Add gives each item a default name first; overwriting it directly puts exactly the wanted
  // names into the list, with no check for duplicates.
  for (const QString &name : taken)
    list.Add(0, itTag)->TAGNAME = name;
  QCOMPARE(list.NewName(value), expected);
}

// The stored array read into the tree: kept or emptied list, skipped elements, fields and their
// defaults, and the offset added when several templates are merged.
void tst_UTags::parse_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<bool>("clear");
  QTest::addColumn<int>("prefix");
  QTest::addColumn<bool>("ok");
  QTest::addColumn<QStringList>("names"); // the whole list afterwards (one item "#OLD" before)
  QTest::addColumn<QList<int>>("last");   // ID, PARENT_ID, SRT, ITEMTYPE of the last item

  // A group without a name, then a table below it. The table's ID, PARENT_ID and SRT are 2, 1 and
  // 3, all different, so a mix-up of fields shows in the expected values.
  const QString two = itemsText({QStringLiteral("1 0 1 0"), QStringLiteral("2 1 3 2 $TAB-T")});
  QTest::newRow("cleared first") << two << true << 0 << true << QStringList{QString(), "$TAB-T"}
                                 << QList<int>{2, 1, 3, 2};
  // Appending does not renumber: "#OLD" and the stored group both have ID 1 afterwards. The offset
  // of ParsePrefix is what keeps merged trees apart.
  QTest::newRow("appended, identifiers repeat")
      << two << false << 0 << true << QStringList{"#OLD", QString(), "$TAB-T"}
      << QList<int>{2, 1, 3, 2};
  // The offset goes onto ID, PARENT_ID and SRT alike, 1 + 200000 = 200001 for the parent, so links
  // inside the template still match. The type is left alone.
  QTest::newRow("offset of a merged template")
      << two << true << 200000 << true << QStringList{QString(), "$TAB-T"}
      << QList<int>{200002, 200001, 200003, 2};
  // Clearing does not wait for the text to prove valid: the call reports failure and the old items
  // are gone. A caller that must keep its list on bad input has to pass false, as in the next row.
  QTest::newRow("not an array, cleared")
      << QStringLiteral(R"({"ID":"1"})") << true << 0 << false << QStringList() << QList<int>();
  QTest::newRow("not an array, kept") << QStringLiteral("[broken") << false << 0 << false
                                      << QStringList{"#OLD"} << QList<int>{1, 0, 1, 1};
  // Missing ID, PARENT_ID and SRT are read as -1, not 0. The string and the number in the array
  // are passed over without failing the call.
  QTest::newRow("elements that are no objects skipped")
      << QStringLiteral(R"(["x", 5, {"TAGNAME":"#A","TYPE":"1"}])") << true << 0 << true
      << QStringList{"#A"} << QList<int>{-1, -1, -1, 1};
  // The default -1 is narrowed to one byte and becomes 255, which is not the value of any item
  // kind used in these tests.
  QTest::newRow("missing type is the byte of -1")
      << itemsText({QStringLiteral("4 0 4 - #N")}) << true << 0 << true << QStringList{"#N"}
      << QList<int>{4, 0, 4, 255};
}

void tst_UTags::parse() {
  QFETCH(QString, text);
  QFETCH(bool, clear);
  QFETCH(int, prefix);
  QFETCH(bool, ok);
  QFETCH(QStringList, names);
  QFETCH(QList<int>, last);
  TTagList list;
  TTagItem *old = list.Add(0, itTag);
  old->TAGNAME = QStringLiteral("#OLD");
  old->VALUE = QStringLiteral("kept");
  // ParsePrefix takes the offset before the clear flag. An offset of 0 in the data selects plain
  // Parse, so both entry points are covered by the same rows.
  QCOMPARE(prefix == 0 ? list.Parse(text, clear) : list.ParsePrefix(text, prefix, clear), ok);
  // The fetched local variable names hides the helper function, so the helper has to be called
  // with the :: qualifier.
  QCOMPARE(::names(list), names);
  // Rows that leave the list empty give no expected last item; Items.back() on an empty container
  // would be undefined.
  if (last.isEmpty())
    return;
  const TTagItem &item = *list.Items.back();
  QCOMPARE((QList<int>{item.ID, item.PARENT_ID, item.SRT, int(item.ITEMTYPE)}), last);
  // Items read from text start without a value. The surviving "#OLD" is excluded because its value
  // was set above.
  if (item.TAGNAME != QLatin1String("#OLD"))
    QVERIFY(item.VALUE.isEmpty());
}

void tst_UTags::storedArrayRoundTrip() {
  TTagList list;
  list.Add(0, itNode);
  TTagItem *tag = list.Add(1, itTag);
  // The stored array describes the tree only: this value must not show up in the text below.
  // Values are stored separately, as TAG and VALUE pairs.
  tag->VALUE = QStringLiteral("not stored");
  tag->CAPTION = QStringLiteral("Заказчик \"А\"");
  const QString text = list.AsString();
  // Numbers are written as strings. The caption line is an ordinary literal rather than a raw one,
  // because it spells out the escaped quotes.
  QCOMPARE(text, QStringLiteral(R"([{"ID":"1","PARENT_ID":"0","SRT":"1","TAGNAME":"",)"
                                R"("CAPTION":"Группа","TYPE":"0"},)"
                                R"({"ID":"2","PARENT_ID":"1","SRT":"2",)"
                                R"("TAGNAME":"#U_Без_имени","CAPTION":)"
                                "\"Заказчик \\\"А\\\"\","
                                R"("TYPE":"1"}])"));
  TTagList back;
  QVERIFY(back.Parse(text, true));
  QCOMPARE(back.AsString(), text);
  // GetTagName drops the leading "#" that TAGNAME keeps.
  QCOMPARE(back.ItemByID(2)->GetTagName(), QStringLiteral("U_Без_имени"));
  QVERIFY(back.ItemByID(3) == nullptr);
  // GetItem goes by position and ItemByID by identifier: with two items the valid positions are 0
  // and 1, while the identifiers are 1 and 2. Both return null when there is nothing to find.
  QVERIFY(back.GetItem(2) == nullptr);
  QVERIFY(back.GetItem(-1) == nullptr);
}

// The dataset of the tag window: one row per item, a negative sort order replaced by the id
// (on the item too), a column's value re-written from its array or Null, old rows gone.
void tst_UTags::show() {
  TTagList list;
  QVERIFY(
      list.Parse(itemsText({QStringLiteral("3 0 -1 1 #U_A"), QStringLiteral("4 0 2 2 $TAB-T"),
                            QStringLiteral("5 4 5 3 $COL-A"), QStringLiteral("6 4 6 3 $COL-B")}),
                 true));
  list.Items[0]->VALUE = QStringLiteral("текст");
  list.Items[2]->VALUE = QStringLiteral(R"([ "a" , "b" ])");
  list.Items[3]->VALUE = QStringLiteral("not an array");
  // The table starts with no fields at all, so Show itself creates the layout that the cells below
  // are read from.
  TMemTable mt;
  list.Show(mt);
  QCOMPARE(mt.RecordCount(), 4);
  // Showing again replaces the rows; appending them would give 8.
  list.Show(mt);
  QCOMPARE(mt.RecordCount(), 4);
  // Show must leave the controls enabled, or a view attached to the table would stop updating.
  QVERIFY(!mt.ControlsDisabled());
  QCOMPARE(list.Items[0]->SRT, 3);
  const auto cell = [&](int row, const char *field) {
    mt.SetRow(row);
    return mt.FieldByName(QLatin1String(field)).Value();
  };
  // Rows follow list order and are not sorted by SRT: row 0 has 3 while row 1, the table with ID
  // 4, has 2.
  QCOMPARE(cell(0, "SRT").toInt(), 3);
  QCOMPARE(cell(0, "VALUE").toString(), QStringLiteral("текст"));
  QCOMPARE(cell(0, "TAGNAME").toString(), QStringLiteral("#U_A"));
  QCOMPARE(cell(0, "CAPTION").toString(), QStringLiteral("c3"));
  QCOMPARE(cell(1, "ITEMTYPE").toInt(), 2);
  QCOMPARE(cell(2, "PARENT_ID").toInt(), 4);
  // The array is parsed and written again, so the extra spaces of the source text disappear.
  QCOMPARE(cell(2, "VALUE").toString(), QStringLiteral(R"(["a","b"])"));
  // For a column, text that is no array becomes Null. The plain tag in row 0 keeps its text
  // unchanged, so this treatment depends on the item's type.
  QVERIFY(!cell(3, "VALUE").isValid());
  QCOMPARE(cell(3, "ID").toInt(), 6);
}

// A table whose layout lacks a column: the reload stops without a message and the view is
// attached again.
void tst_UTags::showKeepsTheCallersLayout() {
  TTagList list;
  list.Add(0, itTag);
  list.Add(0, itTag);
  // The layout has neither ITEMTYPE nor VALUE. Since fields already exist, Show adds none, which
  // the field count of 5 confirms.
  TMemTable mt;
  for (const char *n : {"ID", "PARENT_ID", "SRT"})
    mt.AddField(QLatin1String(n), TFieldType::Integer);
  mt.AddField(QStringLiteral("TAGNAME"), TFieldType::String);
  mt.AddField(QStringLiteral("CAPTION"), TFieldType::String);
  list.Show(mt);
  QVERIFY(!mt.ControlsDisabled());
  QCOMPARE(mt.FieldCount(), 5);
  // The reload leaves no half-filled row behind, although the list has two items.
  QCOMPARE(mt.RecordCount(), 0);
}

void tst_UTags::updateAndInsertFromTree() {
  TTagList list;
  QVERIFY(list.Parse(itemsText({QStringLiteral("1 0 1 0"), QStringLiteral("2 1 2 1 #U_A"),
                                QStringLiteral("3 1 3 2 $TAB-T"), QStringLiteral("4 3 4 3 $COL-C"),
                                QStringLiteral("5 0 5 1 #U_A")}),
                     true));
  // Two items in different branches share this name, and Update sets both instead of stopping at
  // the first match.
  list.Update(QStringLiteral("#U_A"), QStringLiteral("v"));
  QCOMPARE(list.Items[1]->VALUE, QStringLiteral("v"));
  QCOMPARE(list.Items[4]->VALUE, QStringLiteral("v"));
  list.Items[2]->VALUE = QStringLiteral("table");
  list.Items[3]->VALUE = QStringLiteral(R"(["1"])");

  TTagValueList values;
  // An older pair is put in first to show that inserting the tree replaces it: "old" becomes "v"
  // and the pair is not duplicated.
  values.Add(QStringLiteral("#U_A"), QStringLiteral("old"));
  values.Insert(list);
  // Tags and columns only, one pair per tag.
  QCOMPARE(int(values.TAGS.size()), 2);
  QCOMPARE(values.GetValue(QStringLiteral("#U_A")).toString(), QStringLiteral("v"));
  QCOMPARE(values.GetValue(QStringLiteral("$COL-C")).toString(), QStringLiteral(R"(["1"])"));
  QVERIFY(!values.GetValue(QStringLiteral("$TAB-T")).isValid());
  // Unlike Insert, Add does not look for an existing tag: it appends a second "#U_A" pair, and the
  // count goes from 2 to 3.
  values.Add(QStringLiteral("#U_A"), QStringLiteral("second"));
  QCOMPARE(int(values.TAGS.size()), 3);
  QCOMPARE(values.TagValueByIndex(2)->VALUE, QStringLiteral("second"));
  QVERIFY(values.TagValueByIndex(3) == nullptr);
}

// Every item of the tree gets its stored value or empty text; a group (no name) only when a
// pair with an empty name exists.
void tst_UTags::fill_data() {
  QTest::addColumn<bool>("emptyNamePair");
  QTest::addColumn<QString>("groupValue");
  QTest::newRow("no pair without a name") << false << QString();
  QTest::newRow("a pair without a name") << true << QStringLiteral("g");
}

void tst_UTags::fill() {
  QFETCH(bool, emptyNamePair);
  QFETCH(QString, groupValue);
  TTagList list;
  // The stale texts show that Fill overwrites each item, including those that have no pair, rather
  // than only setting the ones it finds.
  list.Add(0, itNode)->VALUE = QStringLiteral("stale");
  list.Add(1, itTag)->VALUE = QStringLiteral("stale");
  list.Add(1, itTag)->VALUE = QStringLiteral("stale");
  TTagValueList values;
  values.Insert(QStringLiteral("#U_Без_имени"), QStringLiteral("x"));
  // A group's TAGNAME is empty, so it is matched with the empty-name pair by the same comparison
  // as any other item.
  if (emptyNamePair)
    values.Insert(QString(), QStringLiteral("g"));
  values.Fill(list);
  QCOMPARE(list.Items[0]->VALUE, groupValue);
  QCOMPARE(list.Items[1]->VALUE, QStringLiteral("x"));
  QCOMPARE(list.Items[2]->VALUE, QString()); // "#U_Без_имени[1]" has no pair
}

void tst_UTags::getValue_data() {
  QTest::addColumn<QString>("tag");
  QTest::addColumn<int>("index"); // -1: the whole value
  QTest::addColumn<QVariant>("expected");
  QTest::newRow("absent") << QStringLiteral("#U_none") << -1 << QVariant();
  QTest::newRow("absent, cell") << QStringLiteral("#U_none") << 0 << QVariant();
  QTest::newRow("whole value") << QStringLiteral("$COL-A") << -1
                               << QVariant(QStringLiteral(R"(["a","b","c"])"));
  QTest::newRow("third cell") << QStringLiteral("$COL-A") << 2 << QVariant(QStringLiteral("c"));
  // Cells are counted from 0, so index 3 is one past the end of a three-cell column and gives an
  // invalid QVariant, not an empty string.
  QTest::newRow("row beyond the table") << QStringLiteral("$COL-A") << 3 << QVariant();
  // A value that is not an array is returned whole for any row, so a plain tag used inside a table
  // repeats on each line.
  QTest::newRow("not an array: whole value")
      << QStringLiteral("#U_T") << 2 << QVariant(QStringLiteral("plain"));
  // A tag that is present with empty text gives a valid, empty QVariant; this is how callers can
  // tell it from an absent tag.
  QTest::newRow("empty value") << QStringLiteral("#U_E") << -1 << QVariant(QString());
}

void tst_UTags::getValue() {
  QFETCH(QString, tag);
  QFETCH(int, index);
  QFETCH(QVariant, expected);
  TTagValueList values;
  values.Insert(QStringLiteral("$COL-A"), QStringLiteral(R"(["a","b","c"])"));
  values.Insert(QStringLiteral("#U_T"), QStringLiteral("plain"));
  values.Insert(QStringLiteral("#U_E"), QString());
  const QVariant got = index < 0 ? values.GetValue(tag) : values.GetValue(tag, index);
  // Validity is compared first because an invalid QVariant also turns into an empty string, which
  // would make "absent" and "empty value" look the same.
  QCOMPARE(got.isValid(), expected.isValid());
  if (expected.isValid())
    QCOMPARE(got.toString(), expected.toString());
}

// The stored pairs: written in list order as strings, merged by tag when read (twice reads as
// once), elements without both keys skipped, nothing read from an absent array.
void tst_UTags::valueListJson() {
  TTagValueList values;
  values.Insert(QStringLiteral("#U_B"), QStringLiteral("2"));
  values.Insert(QStringLiteral("#U_A"), QStringLiteral("1"));
  QCOMPARE(Json::Dump(values.ToJSON()),
           QStringLiteral(R"([{"TAG":"#U_B","VALUE":"2"},{"TAG":"#U_A","VALUE":"1"}])"));

  const TJSON stored = TestFixtures::jsonOf(QStringLiteral(
      R"([{"TAG":"#U_A","VALUE":"new"},{"TAG":"#U_C","VALUE":"3"},{"TAG":"#U_D"},{"VALUE":"x"},)"
      R"("junk"])"));
  values.Parse(&stored);
  // The second read must change nothing: Parse merges by tag, so each pair finds its own earlier
  // copy and replaces it.
  values.Parse(&stored);
  values.Parse(nullptr);
  // "#U_A" takes its new value in its old place, "#U_C" is appended at the end, and "#U_B", which
  // the stored array lacks, is kept. "#U_D" has no VALUE and is dropped rather than stored empty.
  QCOMPARE(Json::Dump(values.ToJSON()),
           QStringLiteral(R"([{"TAG":"#U_B","VALUE":"2"},{"TAG":"#U_A","VALUE":"new"},)"
                          R"({"TAG":"#U_C","VALUE":"3"}])"));
}

TESVAR_TEST_GUILESS_MAIN(tst_UTags)
#include "tst_UTags.moc"
