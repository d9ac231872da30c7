// labels: unit gui
#include "MemTableModels.h"
#include "UExpands.h"

#include <QTreeView>
#include <QtTest>

namespace {
// 1
// ├ 2
// │ ├ 3
// │ │ └ 4
// │ └ 5
// └ 6
// 7
// └ 8
// 9 (no children)
struct Row {
  // The rows are listed parents first, in the order the fully expanded tree shows them; parent -1
  // matches no id and makes a top node.
  int id;
  int parent;
};
const Row rows[] = {{1, -1}, {2, 1}, {3, 2}, {4, 3}, {5, 2}, {6, 1}, {7, -1}, {8, 7}, {9, -1}};

// Also serves as the reload: emptying first keeps a second call from doubling the ids. The guard
// lives to the end of the function and so spans the clearing and all the appends.
void fill(TMemTable &table) {
  const TControlsDisabled quiet(table);
  table.EmptyTable();
  for (const Row &r : rows) {
    table.Append();
    table.FieldByName("NAME").SetAsString(QStringLiteral("узел %1").arg(r.id));
    table.FieldByName("ID").SetAsInteger(r.id);
    table.FieldByName("PARENT_ID").SetAsInteger(r.parent);
    table.Post();
  }
}

// Nodes are looked up by key on each call, so it also works after a reload, when earlier indexes
// no longer hold. The result follows the order of rows.
QStringList expandedKeys(QTreeView &tree, const TTreeExpands &keeper) {
  QStringList keys;
  for (const Row &r : rows) {
    const QModelIndex node = keeper.FindNode(QString::number(r.id));
    if (tree.isExpanded(node))
      keys << QString::number(r.id);
  }
  return keys;
}
} // namespace

class tst_UExpands : public QObject {
  Q_OBJECT
private slots:
  void init();
  void cleanup();
  void keyColumnByField();
  void saveAndRestoreAcrossReload();
  void saveAppendsUntilCleared();
  void topNodeAndFocus();

private:
  TMemTable *table = nullptr;
  TMemTreeModel *model = nullptr;
  QTreeView *tree = nullptr;
};

// Runs before each test, so each starts with a new, collapsed tree. NAME is added first, which
// puts ID in column 1.
void tst_UExpands::init() {
  table = new TMemTable;
  table->AddField("NAME", TFieldType::String, 50);
  table->AddField("ID", TFieldType::Integer);
  table->AddField("PARENT_ID", TFieldType::Integer);
  table->Open();
  fill(*table);
  model = new TMemTreeModel(table, "ID", "PARENT_ID");
  tree = new QTreeView;
  tree->setModel(model);
  tree->resize(300, 60); // a few rows high, so that it scrolls
  tree->show();
  // The tests read positions through indexAt and visualRect, which need a view that is really laid
  // out.
  QVERIFY(QTest::qWaitForWindowExposed(tree));
}

// Deleted in reverse order of creation: the view uses the model, and the model uses the table.
void tst_UExpands::cleanup() {
  delete tree;
  delete model;
  delete table;
}

void tst_UExpands::keyColumnByField() {
  const TTreeExpands keeper(tree, "id");
  // The field is found whatever its letter case, while ColumnField keeps the spelling it was
  // given.
  QCOMPARE(keeper.ColumnIndex, 1);
  QCOMPARE(keeper.ColumnField, QStringLiteral("id"));
  QCOMPARE(keeper.KeyText(keeper.FindNode("4")), QStringLiteral("4"));
  QVERIFY(!keeper.FindNode("42").isValid());
  const TTreeExpands unknown(tree, "NOPE");
  // With an unknown field the keeper still exists, but it finds no node, not even for a key that
  // is present.
  QCOMPARE(unknown.ColumnIndex, -1);
  QVERIFY(!unknown.FindNode("4").isValid());
}

void tst_UExpands::saveAndRestoreAcrossReload() {
  TTreeExpands keeper(tree, "ID");
  // 3 is expanded while its parent 2 is collapsed; 9 has no children.
  tree->expand(keeper.FindNode("1"));
  tree->expand(keeper.FindNode("3"));
  tree->expand(keeper.FindNode("7"));
  tree->expand(keeper.FindNode("9"));
  keeper.Save();
  // Key 3 is saved although its parent is collapsed, and 9 is left out because it has nothing to
  // expand.
  QCOMPARE(keeper.List, QStringList({"1", "3", "7"}));
  QCOMPARE(keeper.Top.toString(), QStringLiteral("1"));

  // The model is rebuilt from fresh rows: the view forgets every expansion.
  fill(*table);
  QVERIFY(expandedKeys(*tree, keeper).isEmpty());
  // Nodes expanded now that were not saved are collapsed with everything below them.
  tree->expand(keeper.FindNode("2"));
  tree->expand(keeper.FindNode("5"));

  // The saved keys are text, so they still find their nodes among the new rows. Node 2 must close
  // again while 3 below it opens.
  keeper.Restore();
  QCOMPARE(expandedKeys(*tree, keeper), QStringList({"1", "3", "7"}));
}

void tst_UExpands::saveAppendsUntilCleared() {
  TTreeExpands keeper(tree, "ID");
  tree->expand(keeper.FindNode("7"));
  keeper.Save();
  keeper.Save();
  // Save adds to List without emptying it, so a caller who reuses a keeper calls Clear first.
  QCOMPARE(keeper.List, QStringList({"7", "7"}));
  keeper.Clear();
  keeper.Save();
  QCOMPARE(keeper.List, QStringList({"7"}));

  // Without nodes: Top and LastTopNode are Null.
  table->EmptyTable();
  keeper.Save();
  QVERIFY(keeper.Top.isNull());
  QVERIFY(keeper.LastTopNode.isNull());
}

void tst_UExpands::topNodeAndFocus() {
  TTreeExpands keeper(tree, "ID");
  tree->expandAll();
  keeper.MakeFocused(8);
  QCOMPARE(keeper.KeyText(tree->currentIndex()), QStringLiteral("8"));
  // Node 6 can reach the top only because the view is low: with three rows after it, a taller view
  // would stop scrolling earlier.
  tree->scrollTo(keeper.FindNode("6"), QAbstractItemView::PositionAtTop);
  keeper.Save();
  QCOMPARE(keeper.LastTopNode.toString(), QStringLiteral("6"));

  fill(*table);
  // Restore must come before RestoreTopNode, since node 6 is hidden until node 1 is expanded
  // again. Scrolling to the top in between shows that RestoreTopNode alone brings 6 back.
  keeper.Restore();
  tree->scrollToTop();
  QCOMPARE(keeper.KeyText(tree->indexAt(QPoint(0, 0))), QStringLiteral("1"));
  keeper.RestoreTopNode();
  QCOMPARE(keeper.KeyText(tree->indexAt(QPoint(0, 0))), QStringLiteral("6"));

  // Scrolling to a node inside collapsed parents opens them.
  tree->collapseAll();
  keeper.MakeVisible(4);
  QVERIFY(tree->isExpanded(keeper.FindNode("3")));
  // The node must lie within the visible area; opening 1, 2 and 3 alone would not ensure that.
  QVERIFY(tree->visualRect(keeper.FindNode("4")).intersects(tree->viewport()->rect()));
}

TESVAR_TEST_MAIN(tst_UExpands)
#include "tst_UExpands.moc"
