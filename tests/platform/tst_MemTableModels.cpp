// labels: unit gui
// The grid and tree models over the in-memory table: they pass Qt's model tester while the
// table changes in every way it can, show values as the table reads them, reset once for a
// refill under disabled controls, and keep a view's current row and the table's cursor in step.
#include "MemTableModels.h"

#include <QAbstractItemModelTester>
#include <QRandomGenerator>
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
};

TESVAR_TEST_MAIN(tst_MemTableModels)
#include "tst_MemTableModels.moc"
