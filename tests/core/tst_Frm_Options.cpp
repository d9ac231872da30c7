// labels: unit gui
#include "Frm_Options.h"
#include "MemTableModels.h"
#include "PromptScript.h"
#include "UInterfaceHelpers.h"

#include <QHeaderView>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTreeView>
#include <QtTest>

#include <functional>

namespace {
// Tests the column options window by driving it from inside its own modal run. A callback is
// installed before ShowTreeOptions is called; it gets the window, clicks its buttons and compares
// the settings grid with the header of the tree, while a PromptScript answers the value dialogs.
// The tests start from a tree of five columns that init builds anew, three of them tagged as
// configurable. The memory table test needs no callback, because that window is shown without
// waiting.
class OptionsDriver {
public:
  // The callable is copied into the hook, so it may be a temporary. What a test's lambda captures
  // by reference has to outlive the driver, which is why the tests declare those locals first.
  explicit OptionsDriver(std::function<void(TClient_Options &)> drive) {
    SetModalDriver([drive](QDialog *d) {
      auto *window = qobject_cast<TClient_Options *>(d);
      if (!window)
        return false; // the value dialogs it opens go to the prompt script
      drive(*window);
      return true;
    });
  }
  // Empties the shared hook, so that a dialog opened by a later test cannot reach a callback whose
  // captured locals are gone.
  ~OptionsDriver() { SetModalDriver({}); }
};

// The rows of the settings grid as "name:visible:width", top to bottom.
QStringList gridRows(TClient_Options &w) {
  QStringList rows;
  TMemTable *t = w.MOptions;
  for (int r = 0; r < t->RecordCount(); ++r)
    rows << QStringLiteral("%1:%2:%3")
                .arg(t->CellValue(r, t->FindFieldIndex("FieldName")).toString())
                .arg(t->CellValue(r, t->FindFieldIndex("Visible")).toBool() ? 1 : 0)
                .arg(t->CellValue(r, t->FindFieldIndex("Width")).toInt());
  return rows;
}

// The buttons of the window work on the current row, so this comes before clicking them. The row
// is a place in the grid, which follows the visual order, and not a column number of the tree: row
// 0 is column 2 at the start.
void selectRow(TClient_Options &w, int row) {
  w.GridOptions->setCurrentIndex(w.GridOptions->model()->index(row, 1));
}
} // namespace

class tst_Frm_Options : public QObject {
  Q_OBJECT
private slots:
  void init();
  void cleanup();
  void listsTaggedColumnsInTheirOrder();
  void hideRenameResizeAndStandardName();
  void reorderColumns();
  void memData();

private:
  // The table, model and tree are created with this widget as their parent, and cleanup deletes
  // only this one.
  QWidget *parent = nullptr;
  TMemTable *table = nullptr;
  TMemTreeModel *model = nullptr;
  QTreeView *tree = nullptr;
};

// Qt Test calls this before each test function. Column numbers follow the order of AddField: ID 0,
// PARENT_ID 1, NAME 2, NZT 3, INFO 4. The tests use these numbers directly, so a field added in
// between shifts their expectations.
void tst_Frm_Options::init() {
  parent = new QWidget;
  parent->resize(800, 600);
  table = new TMemTable(parent);
  table->AddField("ID", TFieldType::Integer, 0, "Код");
  table->AddField("PARENT_ID", TFieldType::Integer);
  table->AddField("NAME", TFieldType::String, 50, "Наименование");
  table->AddField("NZT", TFieldType::Float, 0, "НЗТ");
  table->AddField("INFO", TFieldType::String, 50, "Примечание");
  table->Open();
  model = new TMemTreeModel(table, "ID", "PARENT_ID", parent);
  tree = new QTreeView(parent);
  tree->setModel(model);
  // Different widths show which column a figure came from: NAME gets 70, NZT 80 and INFO 90.
  for (int c = 0; c < 5; ++c)
    tree->setColumnWidth(c, 50 + 10 * c);
  // Configurable: NAME, NZT, INFO; the key columns are not.
  for (const char *f : {"NAME", "NZT", "INFO"})
    SetColumnTag(tree, FindViewColumn(tree, f).Column, 1);
  // The header remembers the size of a hidden section, so INFO is still listed with its 90 and
  // gets it back when shown.
  tree->setColumnHidden(4, true);
  parent->show();
}

void tst_Frm_Options::cleanup() {
  delete parent;
}

void tst_Frm_Options::listsTaggedColumnsInTheirOrder() {
  tree->header()->moveSection(3, 2); // NZT before NAME
  // Proves that the callback ran at all. A failing QCOMPARE inside the lambda returns only from
  // the lambda, and if the window never opened, none of the checks in it would be made.
  bool ran = false;
  OptionsDriver driver([&](TClient_Options &w) {
    ran = true;
    QCOMPARE(w.EditMode, int(TClient_Options::emTreeColumns));
    QCOMPARE(w.Pages->currentWidget(), w.pgTree);
    QVERIFY(!w.Pages->isTabVisible(w.Pages->indexOf(w.pgData)));
    QCOMPARE(gridRows(w), QStringList({"НЗТ:1:80", "Наименование:1:70", "Примечание:0:90"}));
    w.btnSave->click();
    QCOMPARE(w.result(), int(QDialog::Accepted));
  });
  TClient_Options window;
  // The callback runs within this call, so the flag can be read right after it. An empty string is
  // the result of a successful run.
  QCOMPARE(window.ShowTreeOptions(tree, parent), QString());
  QVERIFY(ran);
}

void tst_Frm_Options::hideRenameResizeAndStandardName() {
  PromptScript script;
  // The prompts are expected in this order. The blanks around the new name must be trimmed, and
  // "4,5" is refused as a width, after which the width is asked for again and the default answer
  // cancels.
  script.expectText(TPromptKind::Integer, "Введите ширину столбца", "125")
      .expectText(TPromptKind::Text, "Введите наименование параметра", " Название работы ")
      .expectText(TPromptKind::Integer, "Введите ширину столбца", "4,5")
      .expectButton("Некорректное значение", 8)
      .expect(TPromptKind::Integer, "Введите ширину столбца", TPromptAnswer());
  OptionsDriver driver([&](TClient_Options &w) {
    selectRow(w, 0); // NAME
    // Double click, Space and the button all switch the column.
    const QPoint cell = w.GridOptions->visualRect(w.GridOptions->model()->index(0, 1)).center();
    QTest::mouseClick(w.GridOptions->viewport(), Qt::LeftButton, {}, cell);
    QTest::mouseDClick(w.GridOptions->viewport(), Qt::LeftButton, {}, cell);
    QVERIFY(tree->isColumnHidden(2));
    QTest::keyClick(w.GridOptions, Qt::Key_Space);
    QVERIFY(!tree->isColumnHidden(2));
    w.btnChangeView->click();
    QVERIFY(tree->isColumnHidden(2));

    w.btnChangeWidth->click();
    // Three switches have left NAME hidden, and Qt reports 0 as the width of a hidden column. The
    // helper must give the remembered width instead.
    QCOMPARE(ColumnWidth(tree, 2), 125);
    w.btnChangeName->click();
    QCOMPARE(model->headerData(2, Qt::Horizontal).toString(), QStringLiteral("Название работы"));
    QCOMPARE(gridRows(w).at(0), QStringLiteral("Название работы:0:125"));
    // A refused width, then cancel: the width stays.
    w.btnChangeWidth->click();
    QCOMPARE(ColumnWidth(tree, 2), 125);

    // Brings back the caption given to AddField; the row keeps its hidden state and the width of
    // 125.
    w.acNameDefault->trigger();
    QCOMPARE(model->headerData(2, Qt::Horizontal).toString(), QStringLiteral("Наименование"));
    QCOMPARE(gridRows(w).at(0), QStringLiteral("Наименование:0:125"));

    // The hidden column shown again keeps its width.
    selectRow(w, 2); // INFO, hidden from the start
    w.acChangeView->trigger();
    QVERIFY(!tree->isColumnHidden(4));
    QCOMPARE(tree->columnWidth(4), 90);
    w.btnSave->click();
  });
  TClient_Options window;
  window.ShowTreeOptions(tree, parent);
  QVERIFY2(script.done(), qPrintable(script.report()));
  QVERIFY(tree->isColumnHidden(2)); // changes stay applied
}

void tst_Frm_Options::reorderColumns() {
  OptionsDriver driver([&](TClient_Options &w) {
    QHeaderView *h = tree->header();
    selectRow(w, 0);
    w.btnNodeUp->click(); // the first row: nothing
    QCOMPARE(gridRows(w).at(0), QStringLiteral("Наименование:1:70"));
    QCOMPARE(h->visualIndex(2), 2);

    w.btnNodeDown->click();
    QCOMPARE(gridRows(w), QStringList({"НЗТ:1:80", "Наименование:1:70", "Примечание:0:90"}));
    // visualIndex takes the column number and gives its place: column 3 now stands at place 2 and
    // column 2 at place 3.
    QCOMPARE(h->visualIndex(3), 2);
    QCOMPARE(h->visualIndex(2), 3);
    QCOMPARE(w.MOptions->Row(), 1); // the moved row stays current
    QCOMPARE(w.GridOptions->currentIndex().row(), 1);

    w.btnNodeDown->click();
    w.btnNodeDown->click(); // the last row: nothing
    QCOMPARE(gridRows(w), QStringList({"НЗТ:1:80", "Примечание:0:90", "Наименование:1:70"}));
    // NAME has passed the hidden INFO, so a hidden column takes up a step of its own in the order.
    QCOMPARE(h->visualIndex(2), 4);
    QCOMPARE(h->visualIndex(4), 3);
    // Columns that are not listed keep their places.
    QCOMPARE(h->visualIndex(0), 0);
    QCOMPARE(h->visualIndex(1), 1);

    w.btnNodeUp->click();
    QCOMPARE(gridRows(w), QStringList({"НЗТ:1:80", "Наименование:1:70", "Примечание:0:90"}));
    QCOMPARE(h->visualIndex(2), 3);
    w.btnSave->click();
  });
  TClient_Options window;
  window.ShowTreeOptions(tree, parent);
}

void tst_Frm_Options::memData() {
  // PARENT_ID and INFO are left unset on purpose, to show up as "null" below. The window lists one
  // row per field, in field order, and writes 2.5 with a decimal comma.
  table->Append();
  table->FieldByName("ID").SetAsInteger(5);
  table->FieldByName("NAME").SetAsString("Объект");
  table->FieldByName("NZT").SetAsFloat(2.5);
  table->Post();
  TClient_Options window;
  window.ShowMemData(table, parent);
  QVERIFY(window.isVisible()); // shown without waiting
  QCOMPARE(window.EditMode, int(TClient_Options::emDataView));
  QCOMPARE(window.Pages->currentWidget(), window.pgData);
  QStringList rows;
  for (int r = 0; r < window.MData->RecordCount(); ++r)
    rows << window.MData->CellValue(r, 0).toString() + u'=' +
                window.MData->CellValue(r, 1).toString();
  QCOMPARE(rows, QStringList({"ID=5", "PARENT_ID=null", "NAME=Объект", "NZT=2,5", "INFO=null"}));
}

TESVAR_TEST_MAIN(tst_Frm_Options)
#include "tst_Frm_Options.moc"
