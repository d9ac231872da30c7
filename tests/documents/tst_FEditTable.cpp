// labels: unit gui
// The table tag editor through its real widgets, offscreen: the close question's three answers,
// a column copied in one table and pasted into another table of the same tags window through
// the focused cells, the enabling of the row actions as the cursor moves, and a long text typed
// into a cell and saved while its editor is still open.

#include "FEditTable.h"
#include "FTags.h"
#include "PromptScript.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QtTest>

namespace {

// Table 10 with columns 11 and 12, table 20 with column 21.
void buildTables(TTagList &AList) {
  struct Row {
    int id, parent;
    TTagItemType type;
    const char *name;
    const char *value;
  };
  const Row rows[] = {{10, 0, itTable, "$TAB-A", ""},
                      {11, 10, itColumn, "$COL-A1", R"(["a","b","c"])"},
                      {12, 10, itColumn, "$COL-A2", R"(["1","2","3"])"},
                      {20, 0, itTable, "$TAB-B", ""},
                      {21, 20, itColumn, "$COL-B1", R"(["x"])"}};
  for (const Row &r : rows) {
    auto item = std::make_unique<TTagItem>();
    item->ID = item->SRT = r.id;
    item->PARENT_ID = r.parent;
    item->ITEMTYPE = r.type;
    item->TAGNAME = QString::fromUtf8(r.name);
    item->CAPTION = QStringLiteral("К%1").arg(r.id);
    item->VALUE = QString::fromUtf8(r.value);
    AList.Items.push_back(std::move(item));
  }
}

} // namespace

class tst_FEditTable : public QObject {
  Q_OBJECT

  TTagList list;

private slots:
  void init() {
    list.Items.clear();
    buildTables(list);
  }
  void closeQuestion_data();
  void closeQuestion();
  void columnBetweenTables();
  void enablingFollowsTheCursor();
  void longTextInAnOpenEditor();
  void emptyTable();
};

void tst_FEditTable::closeQuestion_data() {
  QTest::addColumn<int>("answer");
  QTest::addColumn<bool>("open");
  QTest::addColumn<QString>("value"); // column 11 afterwards
  QTest::newRow("Yes: saved and closed") << int(bYes) << false << R"(["a","b","c",""])";
  QTest::newRow("No: closed as it was") << int(bNo) << false << R"(["a","b","c"])";
  QTest::newRow("Cancel: stays open") << int(bCancel) << true << R"(["a","b","c"])";
}

void tst_FEditTable::closeQuestion() {
  QFETCH(int, answer);
  QFETCH(bool, open);
  QFETCH(QString, value);
  TFormTags tags;
  TEditTable e(&tags);
  e.Init(&tags, &list, 10);
  e.show();
  PromptScript script;
  script.expectButton(QStringLiteral("Сохранить изменения?"), answer);
  e.acNewRow->trigger();
  QVERIFY(e.CHANGED());
  e.acClose->trigger();
  QVERIFY2(script.done(), qPrintable(script.report()));
  QCOMPARE(e.isVisible(), open);
  QCOMPARE(e.SAVED(), answer == bYes);
  QCOMPARE(list.ItemByID(11)->VALUE, value);
}

// Ctrl+C in one table's column, Ctrl+V in another table's column from its second row down.
void tst_FEditTable::columnBetweenTables() {
  TFormTags tags;
  {
    TEditTable first(&tags);
    first.Init(&tags, &list, 10);
    first.FocusCell(0, 1);
    first.acCopyColumn->trigger();
  }
  QCOMPARE(tags.Data.CLIPBOARD, QStringLiteral(R"(["1","2","3"])"));
  TEditTable second(&tags);
  second.Init(&tags, &list, 20);
  second.acNewRow->trigger();
  second.FocusCell(1, 0);
  second.acPasteColumn->trigger();
  QCOMPARE(second.Data.ColumnTexts(0), (QStringList{"x", "1", "2", "3"}));
  second.acSave->trigger();
  QCOMPARE(list.ItemByID(21)->VALUE, QStringLiteral(R"(["x","1","2","3"])"));
  QVERIFY(second.SAVED());
}

void tst_FEditTable::enablingFollowsTheCursor() {
  TEditTable e;
  e.Init(nullptr, &list, 10);
  e.show();
  QVERIFY(!e.acSave->isEnabled());
  e.FocusCell(0, 0);
  QVERIFY(!e.acUp->isEnabled() && e.acDown->isEnabled() && e.acDelete->isEnabled());
  e.FocusCell(2, 1);
  QVERIFY(e.acUp->isEnabled() && !e.acDown->isEnabled());
  e.acUp->trigger();
  QCOMPARE(e.Data.ColumnTexts(0), (QStringList{"a", "c", "b"}));
  QCOMPARE(e.GridView->currentIndex().row(), 1);
  QVERIFY(e.acSave->isEnabled());
  for (int i = 0; i < 3; ++i)
    e.acDelete->trigger();
  QVERIFY(!e.acDelete->isEnabled() && !e.acCopyRow->isEnabled());
  QVERIFY(e.lblNoData->isVisible());
}

// A paragraph longer than a line edit takes by default, still being typed when Save is pressed.
void tst_FEditTable::longTextInAnOpenEditor() {
  TEditTable e;
  e.Init(nullptr, &list, 10);
  e.show();
  const QModelIndex cell = e.GridView->model()->index(0, 1);
  e.GridView->setCurrentIndex(cell);
  e.GridView->edit(cell);
  auto *editor = e.GridView->findChild<QLineEdit *>();
  QVERIFY(editor != nullptr);
  const QString text(40000, u'ы');
  editor->setText(text);
  QCOMPARE(editor->text().size(), text.size());
  e.acSave->trigger();
  QCOMPARE(list.ItemByID(11)->VALUE.size(), text.size() + QStringLiteral(R"(["","b","c"])").size());
}

void tst_FEditTable::emptyTable() {
  list.ItemByID(21)->VALUE = QStringLiteral("[]");
  TEditTable e;
  e.Init(nullptr, &list, 20);
  e.show();
  QVERIFY(e.lblNoData->isVisible());
  QVERIFY(!e.acDelete->isEnabled() && !e.acUp->isEnabled());
}

TESVAR_TEST_MAIN(tst_FEditTable)
#include "tst_FEditTable.moc"
