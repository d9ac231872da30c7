// labels: unit gui
// The grid and tree models over the in-memory table: they pass Qt's model tester while the
// table changes in every way it can, show values as the table reads them, reset once for a
// refill under disabled controls, and keep a view's current row and the table's cursor in step.
#include "MemTableModels.h"

#include <QAbstractItemModelTester>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTableView>
#include <QTreeView>
#include <QtTest>

namespace {

// ID, PARENT, NAME, PRICE, DATE_CR, ACTIV, DATA.
std::unique_ptr<TMemTable> MakeModelTable() {
  auto t = std::make_unique<TMemTable>();
  t->AddField(QStringLiteral("ID"), TFieldType::Integer);
  t->AddField(QStringLiteral("PARENT"), TFieldType::Integer);
  t->AddField(QStringLiteral("NAME"), TFieldType::String, 100, QStringLiteral("Наименование"));
  t->AddField(QStringLiteral("PRICE"), TFieldType::Float);
  t->AddField(QStringLiteral("DATE_CR"), TFieldType::Date);
  t->AddField(QStringLiteral("ACTIV"), TFieldType::Boolean);
  t->AddField(QStringLiteral("DATA"), TFieldType::Blob);
  t->Open();
  return t;
}

void AddRow(TMemTable &t, int id, const QVariant &parent, const QString &name = QString()) {
  t.Append();
  t.FieldByName(QStringLiteral("ID")).SetAsInteger(id);
  t.FieldByName(QStringLiteral("PARENT")).SetValue(parent);
  t.FieldByName(QStringLiteral("NAME")).SetAsString(name.isEmpty() ? QString::number(id) : name);
  t.Post();
}

void SetParent(TMemTable &t, int id, const QVariant &parent) {
  QVERIFY(t.Locate(QStringLiteral("ID"), id));
  t.Edit();
  t.FieldByName(QStringLiteral("PARENT")).SetValue(parent);
  t.Post();
}

// The shape of a tree as text: each node's ID, its children in brackets.
QString Shape(const QAbstractItemModel &m, const QModelIndex &parent = QModelIndex()) {
  QStringList parts;
  for (int row = 0; row < m.rowCount(parent); ++row) {
    const QModelIndex index = m.index(row, 0, parent);
    const QString children = Shape(m, index);
    parts.append(index.data().toString() + (children.isEmpty() ? QString() : "(" + children + ")"));
  }
  return parts.join(QLatin1Char(' '));
}

QString FreshShape(TMemTable &t) {
  TMemTreeModel fresh(&t, QStringLiteral("ID"), QStringLiteral("PARENT"));
  return Shape(fresh);
}

constexpr int kNameColumn = 2;

// As Shape, by the NAME column, so that rows without a key and changed values show.
QString NameShape(const QAbstractItemModel &m, const QModelIndex &parent = QModelIndex()) {
  QStringList parts;
  for (int row = 0; row < m.rowCount(parent); ++row) {
    const QModelIndex index = m.index(row, 0, parent);
    const QString children = NameShape(m, index);
    parts.append(index.siblingAtColumn(kNameColumn).data().toString() +
                 (children.isEmpty() ? QString() : "(" + children + ")"));
  }
  return parts.join(QLatin1Char(' '));
}

QString FreshNameShape(TMemTable &t) {
  TMemTreeModel fresh(&t, QStringLiteral("ID"), QStringLiteral("PARENT"));
  return NameShape(fresh);
}

// Fills the table from a text of rows "key<parent=name" separated by spaces: "-" for a key is
// NULL, no "<parent" a NULL parent, no "=name" the key as the name.
void FillRows(TMemTable &t, const QString &rows) {
  for (const QString &row : rows.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
    const qsizetype eq = row.indexOf(QLatin1Char('='));
    const QString keys = eq < 0 ? row : row.left(eq);
    const qsizetype lt = keys.indexOf(QLatin1Char('<'));
    const QString key = lt < 0 ? keys : keys.left(lt);
    t.Append();
    if (key != QLatin1String("-"))
      t.FieldByName(QStringLiteral("ID")).SetAsString(key);
    if (lt >= 0)
      t.FieldByName(QStringLiteral("PARENT")).SetAsString(keys.mid(lt + 1));
    t.FieldByName(QStringLiteral("NAME")).SetAsString(eq < 0 ? key : row.mid(eq + 1));
    t.Post();
  }
}

// The estimate editor's way of redrawing its tree: the table reopened and filled again with
// its controls disabled.
void Refill(TMemTable &t, const QString &rows) {
  TControlsDisabled off(t);
  t.Close();
  t.Open();
  FillRows(t, rows);
}

// The estimate editor's way of redrawing one object: with the table's controls disabled only
// the rows from the first that differs to the last that differs are deleted and written again.
void RefillBetween(TMemTable &t, const QString &rows) {
  TMemTable next;
  next.CopyStructure(t);
  next.Open();
  FillRows(next, rows);
  const int before = t.RecordCount();
  const int after = next.RecordCount();
  int head = 0;
  while (head < before && head < after && t.RowValues(head) == next.RowValues(head))
    ++head;
  int tail = 0;
  while (tail < before - head && tail < after - head &&
         t.RowValues(before - 1 - tail) == next.RowValues(after - 1 - tail))
    ++tail;
  TControlsDisabled off(t);
  for (int row = before - tail - 1; row >= head; --row) {
    t.SetRow(row);
    t.Delete();
  }
  for (int row = head; row < after - tail; ++row) {
    if (row < t.RecordCount()) {
      t.SetRow(row);
      t.Insert();
    } else {
      t.Append();
    }
    for (int column = 0; column < t.FieldCount(); ++column)
      t.Field(column).SetValue(next.CellValue(row, column));
    t.Post();
  }
}

// Every node of a tree, depth first.
QModelIndexList AllIndexes(const QAbstractItemModel &m, const QModelIndex &parent = QModelIndex()) {
  QModelIndexList all;
  for (int row = 0; row < m.rowCount(parent); ++row) {
    const QModelIndex index = m.index(row, 0, parent);
    all.append(index);
    all.append(AllIndexes(m, index));
  }
  return all;
}

QString IdOf(const QModelIndex &index) {
  return index.isValid() ? index.data().toString() : QStringLiteral("(root)");
}

// A node of a tree before a refill: a persistent index on it and what must hold of it after.
struct TKeptNode {
  QPersistentModelIndex index;
  QString id; // "" for a row without a key
  QString parentId;
  bool expanded = false;
  bool hadChildren = false;
};

std::vector<TKeptNode> KeepNodes(const QTreeView &view) {
  std::vector<TKeptNode> kept;
  for (const QModelIndex &index : AllIndexes(*view.model()))
    kept.push_back({QPersistentModelIndex(index), index.data().toString(), IdOf(index.parent()),
                    view.isExpanded(index), view.model()->hasChildren(index)});
  return kept;
}

// The names of the rows reported changed by a spy on dataChanged.
QString ChangedNames(const QSignalSpy &spy) {
  QStringList names;
  for (const QList<QVariant> &signal : spy) {
    const auto from = signal.at(0).value<QModelIndex>();
    const auto to = signal.at(1).value<QModelIndex>();
    for (int row = from.row(); row <= to.row(); ++row)
      names.append(from.siblingAtRow(row).siblingAtColumn(kNameColumn).data().toString());
  }
  return names.join(QLatin1Char(' '));
}

} // namespace

class tst_MemTableModels : public QObject {
  Q_OBJECT
private slots:
  // ------------------------------------------------------------------ flat model

  void flatModelPassesTesterThroughEveryChange() {
    auto t = MakeModelTable();
    TMemTableModel model(t.get());
    QAbstractItemModelTester tester(&model);
    for (int i = 1; i <= 5; ++i)
      AddRow(*t, i, -1);
    QCOMPARE(model.rowCount(), 5);
    QCOMPARE(model.columnCount(), 7);
    t->SetRow(2);
    t->Insert();
    t->FieldByName(QStringLiteral("ID")).SetAsInteger(100);
    t->Post();
    QCOMPARE(model.index(2, 0).data().toString(), QStringLiteral("100"));
    t->Edit();
    t->FieldByName(QStringLiteral("NAME")).SetAsString(QStringLiteral("изменено"));
    t->Post();
    QVERIFY(model.setData(model.index(0, 3), QStringLiteral("1,5")));
    t->First();
    t->Delete();
    t->Last();
    t->Delete();
    model.sort(0, Qt::DescendingOrder);
    QCOMPARE(model.index(0, 0).data().toString(), QStringLiteral("100"));
    {
      TControlsDisabled hold(*t);
      t->EmptyTable();
      for (int i = 0; i < 50; ++i)
        AddRow(*t, i, -1);
      t->Sort({QStringLiteral("ID")}, Qt::DescendingOrder);
    }
    QCOMPARE(model.rowCount(), 50);
    TMemTable other;
    other.AddField(QStringLiteral("X"), TFieldType::String);
    t->CopyStructure(other);
    QCOMPARE(model.columnCount(), 1);
    QCOMPARE(model.rowCount(), 0);
    t->Open();
    t->Append();
    t->Post();
    t.reset(); // the table goes away before the model
    QCOMPARE(model.rowCount(), 0);
    QCOMPARE(model.columnCount(), 0);
  }

  void flatModelShowsValuesAsTheTableReadsThem() {
    auto t = MakeModelTable();
    t->Append();
    t->FieldByName(QStringLiteral("ID")).SetAsInteger(7);
    t->FieldByName(QStringLiteral("PRICE")).SetAsFloat(1234567.25);
    t->FieldByName(QStringLiteral("DATE_CR")).SetValue(QDate(2021, 3, 5));
    t->FieldByName(QStringLiteral("ACTIV")).SetAsBoolean(true);
    t->FieldByName(QStringLiteral("DATA")).SetValue(QByteArray("bytes"));
    t->Post();
    t->SetFieldReadOnly(QStringLiteral("ID"), true);
    TMemTableModel model(t.get());
    const auto cell = [&](const char *field) {
      return model.index(0, t->FindFieldIndex(QString::fromLatin1(field)));
    };
    QCOMPARE(cell("PRICE").data().toString(), QStringLiteral("1234567,25"));
    QCOMPARE(cell("PRICE").data(Qt::EditRole), QVariant(1234567.25));
    QCOMPARE(cell("PRICE").data(Qt::TextAlignmentRole).value<Qt::Alignment>(),
             Qt::AlignRight | Qt::AlignVCenter);
    QCOMPARE(cell("DATE_CR").data().toString(), QStringLiteral("05.03.2021"));
    QCOMPARE(cell("DATE_CR").data(Qt::EditRole), QVariant(QDate(2021, 3, 5)));
    QCOMPARE(cell("DATE_CR").data(TMemTableModel::ValueRole), QVariant(44260.0));
    QVERIFY(!cell("ACTIV").data().isValid());
    QCOMPARE(cell("ACTIV").data(Qt::CheckStateRole), QVariant(Qt::Checked));
    QVERIFY(!cell("DATA").data().isValid());
    QVERIFY(!cell("NAME").data(Qt::EditRole).isValid()); // NULL
    QCOMPARE(model.headerData(2, Qt::Horizontal).toString(), QStringLiteral("Наименование"));
    QCOMPARE(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("ID"));
    QCOMPARE(model.headerData(0, Qt::Vertical).toString(), QStringLiteral("1"));

    QVERIFY(!cell("ID").flags().testFlag(Qt::ItemIsEditable));
    QVERIFY(!cell("DATA").flags().testFlag(Qt::ItemIsEditable));
    QVERIFY(cell("NAME").flags().testFlag(Qt::ItemIsEditable));
    QVERIFY(cell("ACTIV").flags().testFlag(Qt::ItemIsUserCheckable));
    QVERIFY(!model.setData(cell("ID"), 8));
    QVERIFY(!model.setData(cell("PRICE"), QStringLiteral("1.5"))); // not a number here
    QCOMPARE(cell("PRICE").data(TMemTableModel::ValueRole), QVariant(1234567.25));
    QVERIFY(model.setData(cell("DATE_CR"), QDate(2022, 1, 2)));
    QCOMPARE(t->FieldByName(QStringLiteral("DATE_CR")).AsString(), QStringLiteral("02.01.2022"));
    QVERIFY(model.setData(cell("ACTIV"), Qt::Unchecked, Qt::CheckStateRole));
    QCOMPARE(t->FieldByName(QStringLiteral("ACTIV")).AsBoolean(), false);

    QSignalSpy headers(&model, &QAbstractItemModel::headerDataChanged);
    t->SetFieldCaption(QStringLiteral("ID"), QStringLiteral("Код"));
    QCOMPARE(headers.count(), 1);
    QCOMPARE(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("Код"));

    t->SetReadOnly(true);
    QVERIFY(!cell("NAME").flags().testFlag(Qt::ItemIsEditable));
    QVERIFY(!model.setData(cell("NAME"), QStringLiteral("x")));
  }

  // A column with a display format shows its numbers by it, in a grid and in a tree alike, and
  // nothing where the value is NULL or no number; the other roles keep the value.
  void displayFormatShowsNumbersByPattern() {
    constexpr int kPriceColumn = 3;
    auto t = MakeModelTable();
    FillRows(*t, QStringLiteral("1=12.5 2<1=x 3<1"));
    t->SetCellValue(0, kPriceColumn, 1234.5);
    TMemTableModel grid(t.get());
    TMemTreeModel tree(t.get(), QStringLiteral("ID"), QStringLiteral("PARENT"));
    const QString nbsp(QChar(0x00A0));
    for (const bool inTree : {false, true}) {
      for (const int column : {kNameColumn, kPriceColumn}) {
        if (inTree)
          tree.SetDisplayFormat(column, QStringLiteral(",0.00"));
        else
          grid.SetDisplayFormat(column, QStringLiteral(",0.00"));
      }
      const auto cell = [&](int id, int column) {
        return inTree ? tree.FindKey(id, column) : grid.index(id - 1, column);
      };
      QCOMPARE(cell(1, kPriceColumn).data().toString(),
               QStringLiteral("1") + nbsp + QStringLiteral("234,50"));
      QCOMPARE(cell(1, kPriceColumn).data(Qt::EditRole), QVariant(1234.5));
      QVERIFY(!cell(2, kPriceColumn).data().isValid());
      QCOMPARE(cell(1, kNameColumn).data().toString(), QStringLiteral("12,50"));
      QVERIFY(!cell(2, kNameColumn).data().isValid());
      QCOMPARE(cell(1, 0).data().toString(), QStringLiteral("1"));
    }
    grid.SetDisplayFormat(kPriceColumn, QString());
    QCOMPARE(grid.index(0, kPriceColumn).data().toString(), QStringLiteral("1234,5"));
  }

  void refillUnderDisabledControlsResetsOnce() {
    auto t = MakeModelTable();
    AddRow(*t, 1, -1);
    TMemTableModel flat(t.get());
    TMemTreeModel tree(t.get(), QStringLiteral("ID"), QStringLiteral("PARENT"));
    QAbstractItemModelTester flatTester(&flat);
    QAbstractItemModelTester treeTester(&tree);
    QSignalSpy flatResets(&flat, &QAbstractItemModel::modelReset);
    QSignalSpy treeResets(&tree, &QAbstractItemModel::modelReset);
    QSignalSpy flatInserts(&flat, &QAbstractItemModel::rowsInserted);
    QSignalSpy treeInserts(&tree, &QAbstractItemModel::rowsInserted);
    t->DisableControls();
    t->EmptyTable();
    for (int i = 1; i <= 1000; ++i)
      AddRow(*t, i, i > 10 ? (i % 10) + 1 : -1);
    QCOMPARE(flatResets.count(), 0);
    t->EnableControls();
    QCOMPARE(flatResets.count(), 1);
    QCOMPARE(treeResets.count(), 1);
    QCOMPARE(flatInserts.count(), 0);
    QCOMPARE(treeInserts.count(), 0);
    QCOMPARE(flat.rowCount(), 1000);
    QCOMPARE(tree.rowCount(), 10);
    QCOMPARE(tree.rowCount(tree.FindKey(1)), 99);
  }

  void sortKeepsPersistentIndexesOnTheirRows() {
    auto t = MakeModelTable();
    for (int id : {3, 1, 2})
      AddRow(*t, id, -1);
    TMemTableModel model(t.get());
    QAbstractItemModelTester tester(&model);
    const QPersistentModelIndex one(model.index(1, 2));
    model.sort(0);
    QCOMPARE(one.row(), 0);
    QCOMPARE(one.column(), 2);
    QCOMPARE(one.data().toString(), QStringLiteral("1"));
  }

  void gridAndTableCursorStayInStep() {
    auto t = MakeModelTable();
    for (int i = 1; i <= 5; ++i)
      AddRow(*t, i, -1);
    TMemTableModel model(t.get());
    QTableView view;
    view.setModel(&model);
    model.BindCurrentRow(view.selectionModel());
    view.show();
    QCOMPARE(view.currentIndex().row(), t->Row());

    QVERIFY(t->Locate(QStringLiteral("ID"), 3));
    QCOMPARE(view.currentIndex().row(), 2);
    view.setCurrentIndex(model.index(4, 1));
    QCOMPARE(t->Row(), 4);
    QCOMPARE(t->FieldByName(QStringLiteral("ID")).AsInteger(), 5);

    t->SetRow(1);
    t->Delete(); // the view's own move off the removed row does not win
    QCOMPARE(t->FieldByName(QStringLiteral("ID")).AsInteger(), 3);
    QCOMPARE(view.currentIndex().row(), t->Row());

    {
      TControlsDisabled hold(*t);
      t->EmptyTable();
      for (int i = 10; i < 20; ++i)
        AddRow(*t, i, -1);
      t->Locate(QStringLiteral("ID"), 17);
    }
    QCOMPARE(view.currentIndex().row(), 7);
    QVERIFY(view.selectionModel()->isRowSelected(7, QModelIndex()));
  }

  // ------------------------------------------------------------------ tree model

  void treeHangsRowsByKeyAndParent() {
    auto t = MakeModelTable();
    AddRow(*t, 1, -1);
    AddRow(*t, 2, 1);
    AddRow(*t, 3, 99); // no such parent: top level
    AddRow(*t, 4, 2);
    AddRow(*t, 5, 1);
    AddRow(*t, 6, 6); // its own parent: top level
    AddRow(*t, 7, QVariant());
    AddRow(*t, 8, 9); // 8 and 9 form a loop, cut at 8 (the earlier row)
    AddRow(*t, 9, 8);
    TMemTreeModel tree(t.get(), QStringLiteral("id"), QStringLiteral("parent"));
    QAbstractItemModelTester tester(&tree);
    QCOMPARE(Shape(tree), QStringLiteral("1(2(4) 5) 3 6 7 8(9)"));
    QCOMPARE(tree.FindKey(4).parent(), tree.FindKey(2));
    QCOMPARE(tree.FindKey(QStringLiteral("4")), tree.FindKey(4));
    QVERIFY(!tree.FindKey(42).isValid());
    QCOMPARE(tree.TableRowOf(tree.FindKey(5)), 4);
    QCOMPARE(tree.IndexOfTableRow(3, 2).data().toString(), QStringLiteral("4"));
    QCOMPARE(tree.IndexOfTableRow(3, 2).column(), 2);
    QVERIFY(!tree.flags(tree.FindKey(1)).testFlag(Qt::ItemNeverHasChildren));
  }

  void treeRootValueAndKeyFieldsCanChange() {
    auto t = MakeModelTable();
    AddRow(*t, 1, 0);
    AddRow(*t, 0, 1);
    AddRow(*t, 2, 0);
    TMemTreeModel tree(t.get(), QStringLiteral("ID"), QStringLiteral("PARENT"));
    QAbstractItemModelTester tester(&tree);
    QCOMPARE(Shape(tree), QStringLiteral("1(0(2))")); // the loop 1-0 is cut at 1
    tree.SetRootValue(0);
    QCOMPARE(Shape(tree), QStringLiteral("1(0) 2"));
    tree.SetKeyFields(QStringLiteral("ID"), QStringLiteral("NO_SUCH_FIELD"));
    QCOMPARE(Shape(tree), QStringLiteral("1 0 2"));
  }

  void treeFollowsChangesInPlace() {
    auto t = MakeModelTable();
    AddRow(*t, 1, -1);
    AddRow(*t, 2, 1);
    TMemTreeModel tree(t.get(), QStringLiteral("ID"), QStringLiteral("PARENT"));
    QAbstractItemModelTester tester(&tree);
    QSignalSpy resets(&tree, &QAbstractItemModel::modelReset);
    QSignalSpy moves(&tree, &QAbstractItemModel::rowsMoved);

    AddRow(*t, 3, 1);
    AddRow(*t, 5, 4); // waits at the top level for 4
    AddRow(*t, 6, 4);
    QCOMPARE(Shape(tree), QStringLiteral("1(2 3) 5 6"));
    AddRow(*t, 4, 2); // takes its waiting children along
    QCOMPARE(Shape(tree), QStringLiteral("1(2(4(5 6)) 3)"));
    QCOMPARE(moves.count(), 2);

    const QPersistentModelIndex three(tree.FindKey(3));
    SetParent(*t, 4, 3);
    QCOMPARE(Shape(tree), QStringLiteral("1(2 3(4(5 6)))"));
    QCOMPARE(QModelIndex(three), tree.FindKey(3));
    SetParent(*t, 3, -1);
    QCOMPARE(Shape(tree), QStringLiteral("1(2) 3(4(5 6))"));

    QVERIFY(t->Locate(QStringLiteral("ID"), 5));
    t->Delete();
    QCOMPARE(Shape(tree), QStringLiteral("1(2) 3(4(6))"));
    QVERIFY(t->Locate(QStringLiteral("ID"), 1));
    t->Insert(); // before row 1, so first among the top level
    t->FieldByName(QStringLiteral("ID")).SetAsInteger(7);
    t->FieldByName(QStringLiteral("PARENT")).SetAsInteger(-1);
    t->FieldByName(QStringLiteral("NAME")).SetAsString(QStringLiteral("7"));
    t->Post();
    QCOMPARE(Shape(tree), QStringLiteral("7 1(2) 3(4(6))"));
    t->Sort({QStringLiteral("ID")}, Qt::DescendingOrder);
    QCOMPARE(Shape(tree), QStringLiteral("7 3(4(6)) 1(2)"));
    QCOMPARE(QModelIndex(three), tree.FindKey(3));
    QCOMPARE(resets.count(), 0); // all of it without a reset

    // A row moved under its own descendant would make a loop: the tree is rebuilt and cut.
    SetParent(*t, 3, 6);
    QCOMPARE(Shape(tree), FreshShape(*t));
    QCOMPARE(resets.count(), 1);
  }

  void treeRowWithChildrenRemovedOrRekeyed() {
    auto t = MakeModelTable();
    AddRow(*t, 1, -1);
    AddRow(*t, 2, 1);
    AddRow(*t, 3, 2);
    AddRow(*t, 4, 2);
    TMemTreeModel tree(t.get(), QStringLiteral("ID"), QStringLiteral("PARENT"));
    QAbstractItemModelTester tester(&tree);
    QVERIFY(t->Locate(QStringLiteral("ID"), 2));
    t->Delete();
    QCOMPARE(Shape(tree), QStringLiteral("1 3 4")); // its children wait at the top level
    AddRow(*t, 2, 1);
    QCOMPARE(Shape(tree), QStringLiteral("1(2(3 4))"));
    QVERIFY(t->Locate(QStringLiteral("ID"), 1));
    t->Edit();
    t->FieldByName(QStringLiteral("ID")).SetAsInteger(10);
    t->Post();
    QCOMPARE(Shape(tree), QStringLiteral("10 2(3 4)"));
  }

  void treeRepeatedKeysHangUnderTheFirstRow() {
    auto t = MakeModelTable();
    AddRow(*t, 1, -1, QStringLiteral("first"));
    AddRow(*t, 1, -1, QStringLiteral("second"));
    AddRow(*t, 2, 1);
    TMemTreeModel tree(t.get(), QStringLiteral("ID"), QStringLiteral("PARENT"));
    QAbstractItemModelTester tester(&tree);
    QCOMPARE(tree.FindKey(1).siblingAtColumn(2).data().toString(), QStringLiteral("first"));
    QCOMPARE(tree.rowCount(tree.FindKey(1)), 1);
    t->First();
    t->Delete();
    QCOMPARE(tree.FindKey(1).siblingAtColumn(2).data().toString(), QStringLiteral("second"));
    QCOMPARE(Shape(tree), QStringLiteral("1(2)"));
    t->Sort({QStringLiteral("ID")}, Qt::DescendingOrder);
    QCOMPARE(Shape(tree), FreshShape(*t));
  }

  // Any sequence of changes leaves the tree as a fresh build over the same rows would be. With
  // repeated keys most changes rebuild the tree; with unique ones they are followed in place.
  void treeAfterRandomChangesEqualsFreshBuild_data() {
    QTest::addColumn<bool>("uniqueKeys");
    QTest::newRow("repeated keys") << false;
    QTest::newRow("unique keys") << true;
  }
  void treeAfterRandomChangesEqualsFreshBuild() {
    QFETCH(bool, uniqueKeys);
    auto t = MakeModelTable();
    TMemTreeModel tree(t.get(), QStringLiteral("ID"), QStringLiteral("PARENT"));
    QAbstractItemModelTester tester(&tree);
    TMemTableModel flat(t.get());
    QAbstractItemModelTester flatTester(&flat);
    QRandomGenerator rng(20240601);
    for (int step = 0; step < 600; ++step) {
      const int n = t->RecordCount();
      const int op = int(rng.bounded(10));
      int nextId = 1000;
      const int keySpace = uniqueKeys ? 1000 + step : 25;
      const auto someId = [&] { return uniqueKeys ? nextId++ + step * 10 : int(rng.bounded(25)); };
      const auto someParent = [&]() -> QVariant {
        const int p = int(rng.bounded(quint32(keySpace + 3))) - 2;
        if (p == -2)
          return QVariant();
        if (uniqueKeys && p >= 0 && n > 0) // mostly a row that is there
          return t->CellValue(int(rng.bounded(n)), 0);
        return p;
      };
      if (op < 4 || n == 0) {
        if (n > 0 && rng.bounded(2) == 0)
          t->SetRow(int(rng.bounded(n)));
        rng.bounded(2) == 0 ? t->Append() : t->Insert();
        t->FieldByName(QStringLiteral("ID")).SetAsInteger(someId());
        t->FieldByName(QStringLiteral("PARENT")).SetValue(someParent());
        t->FieldByName(QStringLiteral("NAME")).SetAsString(QString::number(step));
        t->Post();
      } else if (op < 6) {
        t->SetRow(int(rng.bounded(n)));
        t->Delete();
      } else if (op < 8) {
        t->SetRow(int(rng.bounded(n)));
        t->Edit();
        t->FieldByName(QStringLiteral("PARENT")).SetValue(someParent());
        t->Post();
      } else if (op == 8) {
        t->SetRow(int(rng.bounded(n)));
        t->Edit();
        t->FieldByName(QStringLiteral("ID")).SetAsInteger(someId());
        t->Post();
      } else {
        t->Sort({rng.bounded(2) == 0 ? QStringLiteral("ID") : QStringLiteral("NAME")},
                rng.bounded(2) == 0 ? Qt::AscendingOrder : Qt::DescendingOrder);
      }
      const QString shape = Shape(tree);
      QVERIFY2(shape == FreshShape(*t), qPrintable(QStringLiteral("step %1 op %2: %3 <> %4")
                                                       .arg(step)
                                                       .arg(op)
                                                       .arg(shape, FreshShape(*t))));
    }
  }

  void treeViewAndTableCursorStayInStep() {
    auto t = MakeModelTable();
    AddRow(*t, 1, -1);
    AddRow(*t, 2, 1);
    AddRow(*t, 3, 2);
    AddRow(*t, 4, -1);
    TMemTreeModel tree(t.get(), QStringLiteral("ID"), QStringLiteral("PARENT"));
    QTreeView view;
    view.setModel(&tree);
    tree.BindCurrentRow(view.selectionModel());
    view.show();
    QVERIFY(t->Locate(QStringLiteral("ID"), 3));
    QCOMPARE(view.currentIndex(), tree.FindKey(3));
    QVERIFY(view.isExpanded(tree.FindKey(2))); // the row is shown
    view.setCurrentIndex(tree.FindKey(4));
    QCOMPARE(t->FieldByName(QStringLiteral("ID")).AsInteger(), 4);
    t->Delete();
    QCOMPARE(tree.TableRowOf(view.currentIndex()), t->Row());
  }

  // ------------------------------------------------------------------ refill by key

  // A refill becomes the least the views need to hear, and what they showed of the rows that
  // stay (expanded rows, the current row, indexes kept on rows) stays with those rows. Each case
  // runs twice: the table reopened and filled whole, and only the rows that differ rewritten in
  // place (the model then reads only those where the rows outside cannot change).
  void treeRefillByKey_data() {
    QTest::addColumn<bool>("between");
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");
    QTest::addColumn<QString>("current"); // ID of the view's current row, kept when it stays
    QTest::addColumn<QString>("collapsed");
    QTest::addColumn<int>("removals");
    QTest::addColumn<int>("insertions");
    QTest::addColumn<int>("moves");
    QTest::addColumn<int>("layouts");
    QTest::addColumn<QString>("changed");
    const QString four = QStringLiteral("1 2<1 3<1 4<2 5");
    for (const bool between : {false, true}) {
      const auto newRow = [between](const char *name) -> QTestData & {
        return QTest::newRow(qPrintable(
                   QString::fromLatin1(name) +
                   (between ? QStringLiteral(", rows between") : QStringLiteral(", whole table"))))
               << between;
      };
      // clang-format off
    newRow("unchanged") << four << four << "4" << "" << 0 << 0 << 0 << 0 << "";
    newRow("one value changed")
        << four << "1 2<1 3<1=three 4<2 5" << "4" << "" << 0 << 0 << 0 << 0 << "three";
    newRow("neighbours changed, one signal")
        << four << "1 2<1=b 3<1=c 4<2 5=e" << "4" << "" << 0 << 0 << 0 << 0 << "b c e";
    newRow("row removed") << four << "1 2<1 4<2 5" << "4" << "" << 1 << 0 << 0 << 0 << "";
    newRow("neighbours removed at once")
        << "1 2<1 3<1 4<1 5<1" << "1 2<1 5<1" << "5" << "" << 1 << 0 << 0 << 0 << "";
    newRow("row with children removed, they go to the top")
        << four << "1 3<1 4<2 5" << "1" << "" << 1 << 0 << 1 << 0 << "";
    newRow("row added among its siblings")
        << four << "1 2<1 6<1 3<1 4<2 5" << "3" << "" << 0 << 1 << 0 << 0 << "";
    newRow("neighbours added at once")
        << four << "1 2<1 6<1 7<1 3<1 8<1 4<2 5" << "3" << "" << 0 << 2 << 0 << 0 << "";
    newRow("new row with new children, one insertion")
        << four << "1 2<1 3<1 4<2 5 6<5 7<6 8<6" << "5" << "" << 0 << 1 << 0 << 0 << "";
    newRow("moved to another parent")
        << four << "1 2<1 3<5 4<2 5" << "3" << "" << 0 << 0 << 1 << 0 << "3";
    newRow("moved with its children, collapsed stays collapsed")
        << four << "1 2<5 3<1 4<2 5" << "4" << "2" << 0 << 0 << 1 << 0 << "2";
    newRow("moved under a new row")
        << four << "1 6<1 2<6 3<1 4<2 5" << "4" << "" << 0 << 1 << 2 << 0 << "2";
    newRow("moved under its former child")
        << "1 2<1 3<2" << "2 1<2 3<1" << "3" << "" << 0 << 0 << 3 << 0 << "2 1 3";
    newRow("parents form a loop")
        << "1<2 2<1 3<1" << "1<2 2<1 3<2" << "3" << "" << 0 << 0 << 1 << 0 << "3";
    newRow("siblings reordered")
        << "1 2<1 3<1 4<1 5" << "5 1 4<1 2<1 3<1" << "3" << "" << 0 << 0 << 0 << 1 << "";
    newRow("reordered, removed, added and changed")
        << "1 2<1 3<1 4<1 5" << "5 1 6<1 4<1=d 2<1" << "4" << "" << 1 << 1 << 0 << 1 << "d";
    newRow("keyless rows follow parent and place")
        << "1 -<1=a 2<1 -<2=b -<2=c" << "1 -<1=a 2<1 -<2=b -<2=c2" << "-" << "" << 0 << 0 << 0
        << 0 << "c2";
    newRow("keyless row dropped at the end")
        << "1 -<1=a 2<1 -<2=b -<2=c" << "1 -<1=a 2<1 -<2=b" << "2" << "" << 1 << 0 << 0 << 0
        << "";
    newRow("keyless rows of a parent that went")
        << "1 -<1=a 2<1 -<2=b" << "1 -<1=a 3<1 -<3=b" << "1" << "" << 1 << 1 << 0 << 0 << "";
    newRow("keyless rows at the top level")
        << "-=a -=b 1" << "-=a 1 -=c" << "1" << "" << 0 << 0 << 0 << 1 << "c";
    newRow("repeated keys continue in their order")
        << "1=a 1=b 2<1" << "1=a 2<1 1=c" << "2" << "" << 0 << 0 << 0 << 0 << "c";
    newRow("repeated key dropped")
        << "1=a 1=b 2<1" << "1=b 2<1" << "2" << "" << 1 << 0 << 0 << 0 << "b";
    newRow("to an empty table") << four << "" << "" << "" << 1 << 0 << 0 << 0 << "";
    newRow("from an empty table") << "" << four << "" << "" << 0 << 1 << 0 << 0 << "";
    newRow("everything replaced")
        << four << "6 7<6 8<6 9<7" << "" << "" << 1 << 1 << 0 << 0 << "";
    // The rows between cannot be taken alone: a row outside waits for a key they bring, hangs
    // under one of them, or shares a key with one of them.
    newRow("a row outside waits for a new key")
        << "1 2 3<9 4" << "1 9<1 3<9 4" << "3" << "" << 1 << 1 << 1 << 0 << "";
    newRow("a row outside under a row that goes")
        << "1 2<1 3 4<3" << "1 2<1 5 4<3" << "4" << "" << 1 << 1 << 1 << 0 << "";
    newRow("a row between takes a key of a row outside")
        << "1 2 3" << "1 3=dup 3" << "1" << "" << 1 << 1 << 0 << 0 << "dup";
    newRow("a key repeated outside")
        << "1 2=a 2=b 3" << "1 2=a 2=c 3" << "1" << "" << 0 << 0 << 0 << 0 << "c";
      // clang-format on
    }
  }
  void treeRefillByKey() {
    QFETCH(bool, between);
    QFETCH(QString, before);
    QFETCH(QString, after);
    QFETCH(QString, current);
    QFETCH(QString, collapsed);
    QFETCH(int, removals);
    QFETCH(int, insertions);
    QFETCH(int, moves);
    QFETCH(int, layouts);
    QFETCH(QString, changed);
    auto t = MakeModelTable();
    FillRows(*t, before);
    TMemTreeModel tree(t.get(), QStringLiteral("ID"), QStringLiteral("PARENT"));
    tree.SetRefillByKey(true);
    QAbstractItemModelTester tester(&tree);
    QTreeView view;
    view.setModel(&tree);
    view.show();
    view.expandAll();
    for (const QString &id : collapsed.split(QLatin1Char(' '), Qt::SkipEmptyParts))
      view.collapse(tree.FindKey(id));
    const QModelIndex currentBefore =
        current == QLatin1String("-")
            ? tree.index(0, kNameColumn, tree.FindKey(1)) // the first keyless row
            : tree.FindKey(current, kNameColumn);
    if (currentBefore.isValid())
      view.setCurrentIndex(currentBefore);
    const QString currentText =
        currentBefore.siblingAtColumn(0).data().toString() + currentBefore.data().toString();
    const std::vector<TKeptNode> kept = KeepNodes(view);

    QSignalSpy resets(&tree, &QAbstractItemModel::modelReset);
    QSignalSpy removed(&tree, &QAbstractItemModel::rowsRemoved);
    QSignalSpy inserted(&tree, &QAbstractItemModel::rowsInserted);
    QSignalSpy moved(&tree, &QAbstractItemModel::rowsMoved);
    QSignalSpy relaid(&tree, &QAbstractItemModel::layoutChanged);
    QSignalSpy changes(&tree, &QAbstractItemModel::dataChanged);
    if (between)
      RefillBetween(*t, after);
    else
      Refill(*t, after);

    QCOMPARE(NameShape(tree), FreshNameShape(*t));
    QCOMPARE(resets.count(), 0);
    QCOMPARE(removed.count(), removals);
    QCOMPARE(inserted.count(), insertions);
    QCOMPARE(moved.count(), moves);
    QCOMPARE(relaid.count(), layouts);
    QCOMPARE(ChangedNames(changes), changed);
    // Each kept index is on the row that continues its own, or gone with it.
    for (const TKeptNode &node : kept) {
      const QString what = node.id + QStringLiteral(" under ") + node.parentId;
      if (!node.index.isValid())
        continue;
      QCOMPARE(node.index.data().toString(), node.id);
      if (node.id.isEmpty())
        QCOMPARE(IdOf(node.index.parent()), node.parentId);
      if (node.hadChildren && tree.hasChildren(node.index))
        QVERIFY2(view.isExpanded(node.index) == node.expanded, qPrintable(what));
      QCOMPARE(tree.TableRowOf(node.index) >= 0, true);
      QCOMPARE(tree.IndexOfTableRow(tree.TableRowOf(node.index)), QModelIndex(node.index));
    }
    // Rows with keys that stay keep their indexes; the current row stays current.
    for (const TKeptNode &node : kept) {
      if (!node.id.isEmpty() && tree.FindKey(node.id).isValid() &&
          !before.contains(node.id + "=")) // repeated keys are checked above
        QCOMPARE(QModelIndex(node.index), tree.FindKey(node.id));
    }
    if (current == QLatin1String("-"))
      QCOMPARE(view.currentIndex().siblingAtColumn(0).data().toString() +
                   view.currentIndex().siblingAtColumn(kNameColumn).data().toString(),
               currentText);
    else if (tree.FindKey(current).isValid())
      QCOMPARE(view.currentIndex().siblingAtColumn(0), tree.FindKey(current));
  }

  // Random refills of random trees, keys repeated or missing: the tree is always the one a
  // fresh build gives, and indexes kept on rows with a unique key stay on them. "Between": the
  // changes of a round fall in one stretch of rows, and only the rows that differ are rewritten.
  void treeRefillByKeyEqualsFreshBuild_data() {
    QTest::addColumn<int>("keySpace");
    QTest::addColumn<bool>("keyless");
    QTest::addColumn<bool>("between");
    QTest::newRow("unique keys") << 0 << false << false;
    QTest::newRow("unique keys and keyless rows") << 0 << true << false;
    QTest::newRow("repeated keys and keyless rows") << 30 << true << false;
    QTest::newRow("unique keys and keyless rows, between") << 0 << true << true;
    QTest::newRow("repeated keys and keyless rows, between") << 30 << true << true;
  }
  void treeRefillByKeyEqualsFreshBuild() {
    QFETCH(int, keySpace);
    QFETCH(bool, keyless);
    QFETCH(bool, between);
    auto t = MakeModelTable();
    TMemTreeModel tree(t.get(), QStringLiteral("ID"), QStringLiteral("PARENT"));
    tree.SetRefillByKey(true);
    QAbstractItemModelTester tester(&tree);
    QTreeView view;
    view.setModel(&tree);
    view.show();
    QSignalSpy resets(&tree, &QAbstractItemModel::modelReset);
    QRandomGenerator rng(20240917);
    struct TRow {
      int id; // 0 for no key
      int parent;
      int name;
    };
    std::vector<TRow> rows;
    int nextId = 1;
    int nextName = 1;
    const auto someId = [&] {
      if (keyless && rng.bounded(5) == 0)
        return 0;
      return keySpace > 0 ? 1 + int(rng.bounded(keySpace)) : nextId++;
    };
    const auto someParent = [&] {
      if (rows.empty() || rng.bounded(4) == 0)
        return -1;
      return rows[rng.bounded(quint32(rows.size()))].id;
    };
    for (int round = 0; round < 150; ++round) {
      // Some rows go, some come, some change parent or value, a stretch is reordered.
      const int first = between && !rows.empty() ? int(rng.bounded(quint32(rows.size()))) : 0;
      const int last = between ? first + 6 : int(rows.size());
      std::vector<TRow> next;
      for (const TRow &row : rows) {
        const int at = int(&row - rows.data());
        const quint32 fate = at < first || at >= last ? 3 : rng.bounded(between ? 4 : 20);
        if (fate == 0)
          continue;
        next.push_back(row);
        if (fate == 1)
          next.back().parent = someParent();
        else if (fate == 2)
          next.back().name = nextName++;
      }
      rows = next;
      const int added = int(rng.bounded(round < 10 ? 8 : 4));
      for (int i = 0; i < added; ++i) {
        const TRow row{someId(), someParent(), nextName++};
        const quint32 place = between
                                  ? std::min(quint32(first) + rng.bounded(4u), quint32(rows.size()))
                                  : rng.bounded(quint32(rows.size() + 1));
        rows.insert(rows.begin() + qsizetype(place), row);
      }
      if (!between && rows.size() > 2 && rng.bounded(4) == 0) {
        const auto from = rows.begin() + qsizetype(rng.bounded(quint32(rows.size() - 1)));
        std::reverse(from, std::min(from + 4, rows.end()));
      }
      if (round % 50 == 49)
        rows.clear();
      QStringList text;
      for (const TRow &row : rows)
        text.append((row.id == 0 ? QStringLiteral("-") : QString::number(row.id)) +
                    (row.parent < 0 ? QString() : "<" + QString::number(row.parent)) + "=" +
                    QString::number(row.name));
      view.expandAll();
      const std::vector<TKeptNode> kept = KeepNodes(view);
      const qsizetype resetsBefore = resets.count();
      if (between)
        RefillBetween(*t, text.join(QLatin1Char(' ')));
      else
        Refill(*t, text.join(QLatin1Char(' ')));
      QCOMPARE(resets.count(), resetsBefore);
      QCOMPARE(NameShape(tree), FreshNameShape(*t));
      for (const TKeptNode &node : kept) {
        if (!node.index.isValid())
          continue;
        QCOMPARE(node.index.data().toString(), node.id);
        if (keySpace == 0 && !node.id.isEmpty())
          QCOMPARE(QModelIndex(node.index), tree.FindKey(node.id));
        if (node.hadChildren && tree.hasChildren(node.index))
          QVERIFY(view.isExpanded(node.index));
      }
      // The tree a refill left follows single changes as ever.
      if (!rows.empty() && round % 3 == 0) {
        const int row = int(rng.bounded(quint32(rows.size())));
        t->SetRow(row);
        t->Delete();
        rows.erase(rows.begin() + row);
        QCOMPARE(NameShape(tree), FreshNameShape(*t));
        const int id = keySpace > 0 ? 1 + int(rng.bounded(keySpace)) : nextId++;
        t->Append();
        t->FieldByName(QStringLiteral("ID")).SetAsInteger(id);
        t->FieldByName(QStringLiteral("NAME")).SetAsInteger(nextName);
        t->Post();
        rows.push_back({id, -1, nextName++});
        QCOMPARE(NameShape(tree), FreshNameShape(*t));
      }
    }
  }

  // Between the start of a refill and its end the views see the rows of before, and cells of
  // them do not write into the half-filled table. A refill that changes the columns, the table
  // going away and the mode turned off reset as before.
  void treeRefillByKeyInProgressAndResets() {
    auto t = MakeModelTable();
    FillRows(*t, QStringLiteral("1 2<1=two 3<1"));
    TMemTreeModel tree(t.get(), QStringLiteral("ID"), QStringLiteral("PARENT"));
    QVERIFY(!tree.RefillByKey());
    tree.SetRefillByKey(true);
    QVERIFY(tree.RefillByKey());
    QAbstractItemModelTester tester(&tree);
    QSignalSpy resets(&tree, &QAbstractItemModel::modelReset);
    const QModelIndex two = tree.FindKey(2, kNameColumn);
    t->DisableControls();
    t->Close();
    t->Open();
    FillRows(*t, QStringLiteral("9 8<9=eight"));
    QCOMPARE(NameShape(tree), QStringLiteral("1(two 3)"));
    QCOMPARE(two.data().toString(), QStringLiteral("two"));
    QCOMPARE(tree.columnCount(), 7);
    QVERIFY(!tree.setData(two, QStringLiteral("written")));
    QCOMPARE(tree.TableRowOf(two), -1);
    QVERIFY(!tree.IndexOfTableRow(0).isValid());
    t->EnableControls();
    QCOMPARE(NameShape(tree), QStringLiteral("9(eight)"));
    QCOMPARE(t->FieldByName(QStringLiteral("NAME")).AsString(), QStringLiteral("eight"));
    QCOMPARE(resets.count(), 0);

    // Other columns: no row can be compared, the model resets.
    TMemTable other;
    other.AddField(QStringLiteral("ID"), TFieldType::Integer);
    other.AddField(QStringLiteral("PARENT"), TFieldType::Integer);
    other.AddField(QStringLiteral("NAME"), TFieldType::String);
    {
      TControlsDisabled off(*t);
      t->CopyStructure(other);
      t->Open();
      FillRows(*t, QStringLiteral("9 8<9=eight"));
    }
    QCOMPARE(resets.count(), 1);
    QCOMPARE(tree.columnCount(), 3);
    QCOMPARE(NameShape(tree), QStringLiteral("9(eight)"));

    // Key fields changed in the middle of a refill: one reset, as without the mode.
    {
      TControlsDisabled off(*t);
      t->EmptyTable();
      FillRows(*t, QStringLiteral("1 2<1"));
      tree.SetKeyFields(QStringLiteral("ID"), QStringLiteral("NAME"));
    }
    QCOMPARE(resets.count(), 2);
    TMemTreeModel byName(t.get(), QStringLiteral("ID"), QStringLiteral("NAME"));
    QCOMPARE(Shape(tree), Shape(byName));

    tree.SetRefillByKey(false);
    Refill(*t, QStringLiteral("1 2<1 3<2"));
    QCOMPARE(resets.count(), 3);
    tree.SetRefillByKey(true);
    t.reset(); // the table goes away before the model
    QCOMPARE(tree.rowCount(), 0);
    QCOMPARE(tree.columnCount(), 0);
  }

  // The editor's case: a large tree in a small window, scrolled and with a current row; one
  // object's rows are redrawn (values changed, a row gone, a row new). Nothing else is told and
  // the window shows the same rows at the same place.
  void treeRefillByKeyKeepsViewPlace() {
    auto t = MakeModelTable();
    const auto objectRows = [](int object, bool changed) {
      QStringList rows;
      const int base = object * 10;
      rows << QStringLiteral("%1=obj%1").arg(base)
           << QStringLiteral("%1<%2").arg(base + 1).arg(base)
           << QStringLiteral("-<%1=kb%1").arg(base + 1)
           << QStringLiteral("%1<%2=%3").arg(base + 2).arg(base + 1).arg(changed ? "new" : "old");
      if (!changed)
        rows << QStringLiteral("%1<%2").arg(base + 3).arg(base + 1);
      rows << QStringLiteral("%1<%2").arg(base + 4).arg(base);
      if (changed)
        rows << QStringLiteral("%1<%2").arg(base + 5).arg(base + 4);
      return rows.join(QLatin1Char(' '));
    };
    const auto treeRows = [&](int changedObject) {
      QStringList rows;
      for (int object = 1; object <= 300; ++object)
        rows << objectRows(object, object == changedObject);
      return rows.join(QLatin1Char(' '));
    };
    FillRows(*t, treeRows(0));
    TMemTreeModel tree(t.get(), QStringLiteral("ID"), QStringLiteral("PARENT"));
    tree.SetRefillByKey(true);
    QTreeView view;
    view.setModel(&tree);
    tree.BindCurrentRow(view.selectionModel());
    view.resize(400, 300);
    view.show();
    view.expandAll();
    view.collapse(tree.FindKey(1510));
    view.scrollTo(tree.FindKey(1500), QAbstractItemView::PositionAtTop);
    QVERIFY(t->Locate(QStringLiteral("ID"), 1502));
    QCoreApplication::processEvents();
    const QModelIndex current = view.currentIndex();
    QCOMPARE(current.data().toString(), QStringLiteral("1502"));
    const int scroll = view.verticalScrollBar()->value();
    QVERIFY(scroll > 0);
    const QModelIndex top = view.indexAt(QPoint(1, 1));

    QSignalSpy resets(&tree, &QAbstractItemModel::modelReset);
    QSignalSpy removed(&tree, &QAbstractItemModel::rowsRemoved);
    QSignalSpy inserted(&tree, &QAbstractItemModel::rowsInserted);
    QSignalSpy changes(&tree, &QAbstractItemModel::dataChanged);
    {
      // The table's cursor is put back before the views hear of the refill, or the view's
      // current row follows the cursor to the last row filled.
      TControlsDisabled off(*t);
      t->Close();
      t->Open();
      FillRows(*t, treeRows(150));
      QVERIFY(t->Locate(QStringLiteral("ID"), 1502));
    }
    QCoreApplication::processEvents();
    QCOMPARE(resets.count(), 0);
    QCOMPARE(removed.count(), 1);
    QCOMPARE(inserted.count(), 1);
    QCOMPARE(ChangedNames(changes), QStringLiteral("new"));
    QCOMPARE(view.currentIndex(), current);
    QCOMPARE(view.verticalScrollBar()->value(), scroll);
    QCOMPARE(view.indexAt(QPoint(1, 1)), top);
    QVERIFY(view.isExpanded(tree.FindKey(1501)));
    QVERIFY(!view.isExpanded(tree.FindKey(1510)));
    QVERIFY(view.isExpanded(tree.FindKey(2990)));
    QCOMPARE(NameShape(tree), FreshNameShape(*t));
  }
};

TESVAR_TEST_MAIN(tst_MemTableModels)
#include "tst_MemTableModels.moc"
