// labels: unit
// The table tag editor's rows on real tag lists: columns of different lengths laid out and saved
// back, a table without columns, every row deleted, the row actions and their enabling, a
// column copied and pasted over the end of the table and into another table, and cells longer
// than a short text field.

#include "Datamodule.h"
#include "JsonFacade.h"
#include "UEditTable.h"
#include "UTags.h"

#include <QtTest>

namespace {

// A table (ID 10) whose columns (IDs 11, 12, ...) hold the given VALUE texts.
void buildTable(TTagList &AList, const QStringList &AValues, int ATableID = 10) {
  auto table = std::make_unique<TTagItem>();
  table->ID = table->SRT = ATableID;
  table->ITEMTYPE = itTable;
  table->TAGNAME = QStringLiteral("$TAB%1").arg(ATableID);
  AList.Items.push_back(std::move(table));
  // Stored last column first: the table follows the tree's order (SRT), not the list's.
  for (int i = int(AValues.size()) - 1; i >= 0; --i) {
    auto column = std::make_unique<TTagItem>();
    column->ID = ATableID + 1 + i;
    column->SRT = ATableID + 1 + i;
    column->PARENT_ID = ATableID;
    column->ITEMTYPE = itColumn;
    column->TAGNAME = QStringLiteral("$COL%1").arg(column->ID);
    column->CAPTION = QStringLiteral("Колонка %1").arg(i + 1);
    column->VALUE = AValues[i];
    AList.Items.push_back(std::move(column));
  }
}

QStringList rowTexts(const TTableTagEdit &AEdit, int ARow) {
  QStringList out;
  for (int f = 1; f < AEdit.TheTable.FieldCount(); ++f) {
    const QVariant v = AEdit.TheTable.CellValue(ARow, f);
    out << (v.isNull() ? QString() : v.toString());
  }
  return out;
}

QStringList allRows(const TTableTagEdit &AEdit) {
  QStringList out;
  for (int r = 0; r < AEdit.TheTable.RecordCount(); ++r)
    out << rowTexts(AEdit, r).join(u'|');
  return out;
}

// The client's log window as the table editor sees it: the lines it was given.
class TLines : public IDTAReporter {
public:
  TLines() { SetDTAReporter(this); }
  ~TLines() override { SetDTAReporter(nullptr); }
  bool ViewerVisible() const override { return false; }
  void ShowResponseLines(const QStringList &) override {}
  void DebugLine(const QString &Text) override { Lines << Text; }
  QStringList Lines;
};

} // namespace

class tst_UEditTable : public QObject {
  Q_OBJECT
private slots:
  void layout_data();
  void layout();
  void noColumns();
  void allRowsDeleted();
  void rowActions();
  void enabling_data();
  void enabling();
  void paste_data();
  void paste();
  void columnIntoAnotherTable();
  void longCell();
  void logKeepsValuesOut();
};

void tst_UEditTable::layout_data() {
  QTest::addColumn<QStringList>("values"); // VALUE of each column, in tree order
  QTest::addColumn<QStringList>("rows");   // cells joined by "|"
  QTest::addColumn<QStringList>("saved");  // VALUE of each column after a save
  QTest::newRow("3 and 5 values: 5 rows, the short column empty below")
      << QStringList{R"(["a","b","c"])", R"(["1","2","3","4","5"])"}
      << QStringList{"a|1", "b|2", "c|3", "|4", "|5"}
      << QStringList{R"(["a","b","c","",""])", R"(["1","2","3","4","5"])"};
  QTest::newRow("a value that is no array counts as none")
      << QStringList{"просто текст", R"(["x"])"} << QStringList{"|x"}
      << QStringList{R"([""])", R"(["x"])"};
  QTest::newRow("numbers in an array read as their texts")
      << QStringList{R"([1,2.5])"} << QStringList{"1", "2.5"} << QStringList{R"(["1","2.5"])"};
}

void tst_UEditTable::layout() {
  QFETCH(QStringList, values);
  QFETCH(QStringList, rows);
  QFETCH(QStringList, saved);
  TTagList list;
  buildTable(list, values);
  TTableTagEdit edit;
  QString clipboard;
  edit.Init(&clipboard, list, 10);
  QCOMPARE(int(edit.Columns.size()), values.size());
  QCOMPARE(edit.Columns.front()->ID, 11);
  QCOMPARE(edit.TheTable.FieldDef(1).Caption, QStringLiteral("Колонка 1 ($COL11)"));
  QCOMPARE(allRows(edit), rows);
  QCOMPARE(edit.SORTINDEX, rows.size() + 1);
  QVERIFY(!edit.CHANGED);
  QVERIFY(edit.Save());
  QVERIFY(edit.SAVED);
  for (int i = 0; i < saved.size(); ++i)
    QCOMPARE(list.ItemByID(11 + i)->VALUE, saved[i]);
}

// The SRT field alone; saving writes nothing and is not counted as a save.
void tst_UEditTable::noColumns() {
  TTagList list;
  buildTable(list, {});
  // Something other than a column under the table is no column.
  auto tag = std::make_unique<TTagItem>();
  tag->ID = 20;
  tag->PARENT_ID = 10;
  tag->ITEMTYPE = itTag;
  tag->TAGNAME = QStringLiteral("#U_x");
  tag->VALUE = QStringLiteral("текст");
  list.Items.push_back(std::move(tag));
  TTableTagEdit edit;
  edit.Init(nullptr, list, 10);
  QCOMPARE(edit.TheTable.FieldCount(), 1);
  QCOMPARE(edit.TheTable.RecordCount(), 0);
  edit.NewRow();
  QVERIFY(!edit.Save());
  QVERIFY(!edit.SAVED);
  QCOMPARE(list.ItemByID(20)->VALUE, QStringLiteral("текст"));
}

// Deleting every row and saving empties the columns, so the old rows cannot come back.
void tst_UEditTable::allRowsDeleted() {
  TTagList list;
  buildTable(list, {R"(["a","b"])", R"(["1"])"});
  TTableTagEdit edit;
  edit.Init(nullptr, list, 10);
  while (edit.HasRow())
    QVERIFY(edit.DeleteRow());
  QVERIFY(edit.CHANGED);
  QVERIFY(edit.Save());
  QVERIFY(edit.SAVED && !edit.CHANGED);
  QCOMPARE(list.ItemByID(11)->VALUE, QStringLiteral("[]"));
  QCOMPARE(list.ItemByID(12)->VALUE, QStringLiteral("[]"));
}

void tst_UEditTable::rowActions() {
  TTagList list;
  buildTable(list, {R"(["a","b","c"])", R"(["1","2","3"])"});
  TTableTagEdit edit;
  edit.Init(nullptr, list, 10);
  QVERIFY(edit.TheTable.SetRow(0));
  QVERIFY(!edit.MoveUp());
  QVERIFY(edit.MoveDown());
  QCOMPARE(allRows(edit), (QStringList{"b|2", "a|1", "c|3"}));
  QCOMPARE(edit.TheTable.Row(), 1); // the moved row stays current
  QVERIFY(edit.CHANGED);
  QVERIFY(edit.CopyRow());
  QCOMPARE(allRows(edit), (QStringList{"b|2", "a|1", "c|3", "a|1"}));
  QCOMPARE(edit.TheTable.CellValue(3, 0).toInt(), 4);
  edit.NewRow();
  QCOMPARE(edit.TheTable.CellValue(4, 0).toInt(), 5);
  QCOMPARE(edit.SORTINDEX, 6);
  QVERIFY(edit.TheTable.SetRow(2));
  QVERIFY(edit.DeleteRow());
  // A cell typed into the grid.
  edit.CHANGED = false;
  edit.TheTable.SetCellValue(0, 1, QStringLiteral("B"));
  QVERIFY(edit.CHANGED);
  QVERIFY(edit.Save());
  QCOMPARE(list.ItemByID(11)->VALUE, QStringLiteral(R"(["B","a","a",""])"));
  QCOMPARE(list.ItemByID(12)->VALUE, QStringLiteral(R"(["2","1","1",""])"));
}

void tst_UEditTable::enabling_data() {
  QTest::addColumn<int>("rows");
  QTest::addColumn<int>("current");
  QTest::addColumn<bool>("up");
  QTest::addColumn<bool>("down");
  QTest::addColumn<bool>("hasRow");
  QTest::newRow("no rows") << 0 << -1 << false << false << false;
  QTest::newRow("the only row") << 1 << 0 << false << false << true;
  QTest::newRow("first of three") << 3 << 0 << false << true << true;
  QTest::newRow("middle of three") << 3 << 1 << true << true << true;
  QTest::newRow("last of three") << 3 << 2 << true << false << true;
}

void tst_UEditTable::enabling() {
  QFETCH(int, rows);
  QFETCH(int, current);
  QFETCH(bool, up);
  QFETCH(bool, down);
  QFETCH(bool, hasRow);
  TTagList list;
  buildTable(list, {R"([])"});
  TTableTagEdit edit;
  edit.Init(nullptr, list, 10);
  for (int i = 0; i < rows; ++i)
    edit.NewRow();
  if (current >= 0)
    QVERIFY(edit.TheTable.SetRow(current));
  QCOMPARE(edit.CanMoveUp(), up);
  QCOMPARE(edit.CanMoveDown(), down);
  QCOMPARE(edit.HasRow(), hasRow);
}

void tst_UEditTable::paste_data() {
  QTest::addColumn<QString>("clipboard");
  QTest::addColumn<int>("current");
  QTest::addColumn<bool>("pasted");
  QTest::addColumn<QStringList>("column"); // the second column's texts afterwards
  QTest::newRow("4 values at row 2 of 3: two rows appended")
      << R"(["w","x","y","z"])" << 1 << true << QStringList{"1", "w", "x", "y", "z"};
  QTest::newRow("2 values at row 1: nothing appended")
      << R"(["w","x"])" << 0 << true << QStringList{"w", "x", "3"};
  QTest::newRow("no array: nothing") << R"({"a":1})" << 0 << false << QStringList{"1", "2", "3"};
}

void tst_UEditTable::paste() {
  QFETCH(QString, clipboard);
  QFETCH(int, current);
  QFETCH(bool, pasted);
  QFETCH(QStringList, column);
  TTagList list;
  buildTable(list, {R"(["a","b","c"])", R"(["1","2","3"])"});
  TTableTagEdit edit;
  edit.Init(&clipboard, list, 10);
  QVERIFY(edit.TheTable.SetRow(current));
  QCOMPARE(edit.PasteColumn(1), pasted);
  QCOMPARE(edit.ColumnTexts(1), column);
  QCOMPARE(edit.CHANGED, pasted);
  // The other column is empty in the appended rows, and the current row stays.
  QCOMPARE(edit.ColumnTexts(0).size(), column.size());
  QCOMPARE(edit.TheTable.Row(), current);
}

// Copied column data stays with the tags window and goes into another table of it.
void tst_UEditTable::columnIntoAnotherTable() {
  TTagList list;
  buildTable(list, {R"(["a","b"])"}, 10);
  buildTable(list, {R"(["1"])", R"([])"}, 20);
  QString clipboard; // the tags window's
  {
    TTableTagEdit first;
    first.Init(&clipboard, list, 10);
    QVERIFY(first.CopyColumn(0));
  }
  QCOMPARE(clipboard, QStringLiteral(R"(["a","b"])"));
  TTableTagEdit second;
  second.Init(&clipboard, list, 20);
  QVERIFY(second.PasteColumn(1));
  QVERIFY(second.Save());
  QCOMPARE(list.ItemByID(21)->VALUE, QStringLiteral(R"(["1",""])"));
  QCOMPARE(list.ItemByID(22)->VALUE, QStringLiteral(R"(["a","b"])"));
}

// A cell keeps what it was given, however long.
void tst_UEditTable::longCell() {
  const QString paragraph = QString(40000, u'ж');
  TTagList list;
  TJSON array = TJSON::array();
  Json::Append(array, paragraph);
  buildTable(list, {Json::Dump(array)});
  TTableTagEdit edit;
  edit.Init(nullptr, list, 10);
  QCOMPARE(edit.ColumnTexts(0).value(0).size(), paragraph.size());
  edit.TheTable.SetCellValue(0, 1, paragraph + QStringLiteral("!"));
  QVERIFY(edit.Save());
  TJSON back;
  QVERIFY(Json::ParseArray(list.ItemByID(11)->VALUE, back) == Json::ParseResult::Ok);
  QCOMPARE(Json::ValueText(back[0]).size(), paragraph.size() + 1);
}

// The log names the column and how many values it got, never the values.
void tst_UEditTable::logKeepsValuesOut() {
  TTagList list;
  buildTable(list, {R"(["секрет-1","секрет-2"])"});
  TLines log;
  QString clipboard;
  TTableTagEdit edit;
  edit.Init(&clipboard, list, 10);
  QVERIFY(edit.CopyColumn(0));
  QVERIFY(edit.Save());
  QCOMPARE(log.Lines, (QStringList{QStringLiteral("FIELDNAME : $COL11; VALUE = <2>"),
                                   QStringLiteral("$COL11 = <2>")}));
}

TESVAR_TEST_MAIN(tst_UEditTable)
#include "tst_UEditTable.moc"
