// The estimate editor's tree refilled whole after a change to one design object: the editor's
// tree table (its columns as the editor defines them), N objects of 20 rows each (the object,
// its base work with a keyless "KB" row and six coefficients, two sections of four works, one
// more work), every branch expanded in a shown offscreen view, the view's current row on the
// middle object. Each turn refills the table with one object's 20 rows changed in value and
// repaints the view:
//  - BM_TableOnly: the refill of the table alone, no model attached (what both ways share);
//  - BM_Reset: the model resets; the expanded branches (saved by key before the refill) and the
//    current row are set again, as the editor restores them;
//  - BM_ByKey: the model applies the refill by key;
//  - BM_ByKeyReexpanded: by key, and the editor's restoring run all the same.
// Goal: by key clearly under the reset and its re-expansion at 1,000 objects (20,000 rows),
// growing no faster than the rows. Run on one core: taskset -c 5 build/bench/bench_treerefill
#include "MemTableModels.h"
#include "ProcessHeap.h"
#include "UEstimateEditor.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTreeView>

#include <benchmark/benchmark.h>

#include <vector>

namespace {

constexpr int kRowsPerObject = 20;

struct TOlColumns {
  explicit TOlColumns(TMemTable &t)
      : id(t.FieldByName(QStringLiteral("ID"))), parent(t.FieldByName(QStringLiteral("PARENT_ID"))),
        name(t.FieldByName(QStringLiteral("NAME"))), cls(t.FieldByName(QStringLiteral("CLASS"))),
        value(t.FieldByName(QStringLiteral("VALUE"))), nzt(t.FieldByName(QStringLiteral("NZT"))),
        raz(t.FieldByName(QStringLiteral("RAZ"))), status(t.FieldByName(QStringLiteral("STATUS"))),
        objId(t.FieldByName(QStringLiteral("OBJ_ID"))),
        total(t.FieldByName(QStringLiteral("TOTALPRICE"))),
        tax(t.FieldByName(QStringLiteral("TAXSUM"))), use(t.FieldByName(QStringLiteral("USE"))) {}
  TField id, parent, name, cls, value, nzt, raz, status, objId, total, tax, use;
};

void AddOlRow(TMemTable &t, const TOlColumns &c, int object, int id, int parent, const char *cls,
              int turn) {
  t.Append();
  if (id != 0)
    c.id.SetAsInteger(id);
  c.parent.SetAsInteger(parent);
  c.cls.SetAsString(QString::fromLatin1(cls));
  c.name.SetAsString(QStringLiteral("Строка %1 объекта %2").arg(id).arg(object));
  c.value.SetAsString(QString::number(id % 7));
  c.nzt.SetAsFloat(id * 0.25 + turn);
  c.raz.SetAsFloat(1.5);
  c.status.SetAsInteger(1);
  c.objId.SetAsInteger(object);
  c.total.SetAsFloat(id * 10.125 + turn);
  c.tax.SetAsFloat(id * 2.025 + turn);
  c.use.SetAsBoolean(true);
  t.Post();
}

// Objects 1..count; the rows of `changed` carry `turn` in their numbers.
void FillOl(TMemTable &t, int count, int changed, int turn) {
  TControlsDisabled off(t);
  t.Close();
  t.Open();
  const TOlColumns c(t);
  for (int object = 1; object <= count; ++object) {
    const int k = object == changed ? turn : 0;
    const int base = object * 100;
    AddOlRow(t, c, object, base, -1, "O", k);
    AddOlRow(t, c, object, base + 1, base, "B", k);
    AddOlRow(t, c, object, 0, base + 1, "KB", k);
    for (int i = 0; i < 6; ++i)
      AddOlRow(t, c, object, base + 2 + i, base + 1, "K", k);
    for (int s = 0; s < 2; ++s) {
      const int section = base + 10 + s * 10;
      AddOlRow(t, c, object, section, base, "S", k);
      for (int w = 1; w <= 4; ++w)
        AddOlRow(t, c, object, section + w, section, "W", k);
    }
    AddOlRow(t, c, object, base + 40, base, "A", k);
  }
}

struct TTree {
  explicit TTree(int objects, bool byKey, bool attach = true) : count(objects) {
    EstimateTables::DefineOL(table);
    table.Open();
    FillOl(table, count, 0, 0);
    if (!attach)
      return;
    model =
        std::make_unique<TMemTreeModel>(&table, QStringLiteral("ID"), QStringLiteral("PARENT_ID"));
    model->SetRefillByKey(byKey);
    view = std::make_unique<QTreeView>();
    view->setModel(model.get());
    view->resize(1000, 700);
    view->show();
    view->expandAll();
    view->setCurrentIndex(model->FindKey((count / 2) * 100 + 12));
    view->scrollTo(view->currentIndex());
    QCoreApplication::processEvents();
  }

  // What the editor saves before a refill: the keys of the expanded rows and the current one.
  void SaveExpanded() {
    expanded.clear();
    const int idColumn = table.FindFieldIndex(QStringLiteral("ID"));
    std::vector<QModelIndex> stack{QModelIndex()};
    while (!stack.empty()) {
      const QModelIndex parent = stack.back();
      stack.pop_back();
      for (int row = 0; row < model->rowCount(parent); ++row) {
        const QModelIndex index = model->index(row, 0, parent);
        if (view->isExpanded(index)) {
          expanded.push_back(index.siblingAtColumn(idColumn).data(TMemTreeModel::ValueRole));
          stack.push_back(index);
        }
      }
    }
    current = view->currentIndex().siblingAtColumn(idColumn).data(TMemTreeModel::ValueRole);
  }

  void RestoreExpanded() {
    for (const QVariant &key : expanded)
      view->expand(model->FindKey(key));
    view->setCurrentIndex(model->FindKey(current));
  }

  int count;
  TMemTable table;
  std::unique_ptr<TMemTreeModel> model;
  std::unique_ptr<QTreeView> view;
  std::vector<QVariant> expanded;
  QVariant current;
};

// The turn's time split: the refill with what the model does at its end, the restoring, the
// repaint (each in ms a turn).
struct TSplit {
  QElapsedTimer clock;
  double fill = 0, restore = 0, paint = 0;
  void Start() { clock.start(); }
  void Lap(double &into) {
    into += double(clock.nsecsElapsed()) / 1e6;
    clock.start();
  }
  void Report(benchmark::State &state) const {
    const double turns = double(state.iterations());
    state.counters["fill_ms"] = fill / turns;
    state.counters["restore_ms"] = restore / turns;
    state.counters["paint_ms"] = paint / turns;
  }
};

void Report(benchmark::State &state, const TTree &tree) {
  state.counters["rows"] = tree.table.RecordCount();
  state.counters["time_per_row"] = benchmark::Counter(
      double(tree.table.RecordCount()) * double(state.iterations()),
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert, benchmark::Counter::kIs1000);
}

void BM_TableOnly(benchmark::State &state) {
  TTree tree(int(state.range(0)), false, false);
  int turn = 0;
  for (auto _ : state)
    FillOl(tree.table, tree.count, tree.count / 2, ++turn);
  Report(state, tree);
}

void RunTurns(benchmark::State &state, TTree &tree, bool restore) {
  int turn = 0;
  TSplit split;
  for (auto _ : state) {
    split.Start();
    if (restore)
      tree.SaveExpanded();
    FillOl(tree.table, tree.count, tree.count / 2, ++turn);
    split.Lap(split.fill);
    if (restore)
      tree.RestoreExpanded();
    split.Lap(split.restore);
    QCoreApplication::processEvents();
    split.Lap(split.paint);
  }
  split.Report(state);
  Report(state, tree);
}

void BM_Reset(benchmark::State &state) {
  TTree tree(int(state.range(0)), false);
  RunTurns(state, tree, true);
}

void BM_ByKey(benchmark::State &state) {
  TTree tree(int(state.range(0)), true);
  RunTurns(state, tree, false);
  if (!tree.view->isExpanded(tree.model->FindKey((tree.count / 2) * 100 + 10)))
    state.SkipWithError("the expanded rows were not kept");
  Report(state, tree);
}

void BM_ByKeyReexpanded(benchmark::State &state) {
  TTree tree(int(state.range(0)), true);
  RunTurns(state, tree, true);
}

BENCHMARK(BM_TableOnly)->Arg(100)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Reset)->Arg(100)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ByKey)->Arg(100)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ByKeyReexpanded)->Arg(100)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  KeepLargeBlocksInHeap(); // as the programs do
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
