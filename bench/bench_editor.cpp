// The estimate editor, offscreen, over entries of 100 and 1,000 seeded design objects
// (tests/estimate/EstimateSeed.h, as bench_smeta builds them) stored in calculation_list with
// DB_Append and locked as the calculations window locks them, against the large generated
// collection of BenchSupport.h on the private MariaDB server (source RUN_DIR/mariadb.env; the
// fill takes half a minute to a few minutes). Goals at 1,000 objects on one core:
//  - BM_Open: EditSmeta to the first painted tree; `load_ms` is LoadSmeta's steps 4 to 10 and
//    the paint (the whole open less step 3), under 1 s; step 3, the collection objects of the
//    estimate's kind (GetTable_Objects and the lists beside it), is reported apart as
//    `objects_ms`.
//  - BM_ChangeOne: one object changed as the design-object editor changes it (a coefficient
//    taken out or put back, the object and the estimate calculated, Redraw at it,
//    RestoreNodeExp) to the repaint, every object's branches expanded: under 100 ms, growing no
//    faster than the rows. Second argument 0: the tree model resets for the refill (as before
//    the refill by key), 1: the editor's own way (the object's rows alone written again, the
//    model following by key), 2: the whole table written again and followed by key (as before
//    the object's rows were written alone).
//  - BM_Save: SaveSmeta of a modified estimate, under 0.5 s.
//  - BM_FileRoundTrip: SaveSmetaToFile and LoadSmetaFromFile of the estimate (second argument:
//    the level, 0 open, 1 protected), under 0.5 s together; `save_ms` and `load_ms` apart, and
//    `objects_ms`, the collection objects the load reloads at the estimate's date (step 3 of
//    BM_Open), reported apart from the load.
//  - BM_NewDateCalc: a new calculation date applied as the parameters dialog's OK applies it
//    (the construction-work norms and the collection objects read at the date, every object's
//    norm recalculated, the totals), turn by turn between the entry's date and the day after,
//    under 4 s; `objects_ms`, the collection objects' reload, reported apart.
#include "EditorBenchWorld.h"

#include "EstimateSeed.h"
#include "Form_OBL.h"
#include "ProcessHeap.h"
#include "PromptScript.h"
#include "TestIdentity.h"
#include "UCalculation.h"
#include "UPObject.h"
#include "UPSmeta.h"
#include "UWorkAdditional.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTreeView>

#include <map>

namespace {

constexpr int kCollectionObjects = 30000;
constexpr int kPositionRows = 100000;
constexpr int kNormsPerObject = 5;

bool FillCollection(BenchSupport::TDtaScratch &s) {
  if (!BenchSupport::FillCollectionObjects(s, kCollectionObjects))
    return false;
  for (const QString &table : {QStringLiteral("correction_factors"),
                               QStringLiteral("work_additional"), QStringLiteral("work_related")})
    if (!BenchSupport::FillPositionRows(s, table, kPositionRows))
      return false;
  return BenchSupport::FillNormRows(s, kCollectionObjects, kNormsPerObject);
}

// The database, the module on it and the calculation the entries belong to, made once for
// every benchmark: filling the collection is what takes long.
struct TWorld : EditorBench::TWorldBase {
  std::map<int, TPCalcSmeta *> entries; // by object count

  bool Make() { return MakeBase(QStringLiteral("bench_editor"), FillCollection); }

  // The entry of `objects` seeded objects, stored and locked once.
  TPCalcSmeta *Entry(int objects) {
    if (auto it = entries.find(objects); it != entries.end())
      return it->second;
    TPCalcSmeta *e = StoreEntry(objects, 18);
    if (e != nullptr)
      entries[objects] = e;
    return e;
  }
};

std::unique_ptr<TWorld> world;

TWorld *World(benchmark::State &state) {
  return EditorBench::MadeOnce(state, world);
}

TPCalcSmeta *EntryOf(benchmark::State &state, TWorld &w, int objects) {
  TPCalcSmeta *e = w.Entry(objects);
  if (e == nullptr)
    state.SkipWithError("the entry was not stored");
  return e;
}

// The editor opened on the entry, painted, with the estimate's inter-category coefficients of
// the seeded world (the generated collection has none).
TOBL *Open(TWorld &w, TPCalcSmeta *e) {
  TOBL *editor = TOBL::EditSmeta(e, w.parent.get(), [](TPCalcSmeta *) {});
  if (editor != nullptr) {
    editor->resize(1200, 800);
    QCoreApplication::processEvents();
  }
  return editor;
}

void Close(TOBL *editor) {
  editor->SetModified(false);
  editor->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void BM_Open(benchmark::State &state) {
  TWorld *w = World(state);
  if (w == nullptr)
    return;
  TPCalcSmeta *e = EntryOf(state, *w, int(state.range(0)));
  if (e == nullptr)
    return;
  PromptScript script;
  double total = 0, objects = 0;
  int rows = 0;
  for (auto _ : state) {
    QElapsedTimer clock;
    clock.start();
    TOBL *editor = Open(*w, e);
    total += double(clock.nsecsElapsed()) / 1e6;
    if (editor == nullptr) {
      state.SkipWithError("the editor did not open");
      return;
    }
    rows = editor->OL.RecordCount();
    state.PauseTiming();
    Close(editor);
    // Step 3 on its own, into tables of the same kinds.
    TMemTable objectsTable, smrIndexes;
    EstimateTables::DefineM_OBJ(objectsTable);
    EstimateTables::DefineMSDI(smrIndexes);
    clock.start();
    DTA->GetTable_Objects(e->TYP, objectsTable, e->DATE_CALCULATION);
    DTA->LoadSMRDifficIndex(smrIndexes);
    DTA->Loc_Objects_AppendToTree(objectsTable);
    objects += double(clock.nsecsElapsed()) / 1e6;
    state.ResumeTiming();
  }
  const double turns = double(state.iterations());
  state.counters["objects_ms"] = objects / turns;
  state.counters["load_ms"] = (total - objects) / turns;
  state.counters["rows"] = rows;
  if (!script.done())
    state.SkipWithError(qPrintable(script.report()));
}
BENCHMARK(BM_Open)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ChangeOne(benchmark::State &state) {
  TWorld *w = World(state);
  if (w == nullptr)
    return;
  const int count = int(state.range(0));
  TPCalcSmeta *e = EntryOf(state, *w, count);
  if (e == nullptr)
    return;
  PromptScript script;
  TOBL *editor = Open(*w, e);
  if (editor == nullptr) {
    state.SkipWithError("the editor did not open");
    return;
  }
  editor->TreeModel->SetRefillByKey(state.range(1) != 0);
  DTA->RazIndexList = EstimateSeed::RazIndexList();
  editor->Tree->expandAll();
  TPSmeta &smeta = *editor->Smeta;
  TPObject &object = *smeta.GetObject(count / 2);
  editor->Tree->setCurrentIndex(
      editor->TreeModel->FindKey(QVariant(qlonglong(object.GetIDByIndex(QStringLiteral("4"))))));
  QCoreApplication::processEvents();
  auto &coeffs = object.WBList->CoeffList->List;
  std::unique_ptr<TCoeff> away;
  // Where a turn goes, in ms a turn: the expand state saved, the calculation, the redraw (the
  // table refilled and the model following it), the summary and the expand state restored, the
  // repaint.
  double save = 0, calc = 0, redraw = 0, restore = 0, paint = 0;
  // What the views heard: rows reported changed, and rows inserted, removed or moved.
  double changedRows = 0, placedRows = 0;
  TMemTreeModel *model = editor->TreeModel;
  QObject::connect(model, &QAbstractItemModel::dataChanged,
                   [&changedRows](const QModelIndex &from, const QModelIndex &to) {
                     changedRows += to.row() - from.row() + 1;
                   });
  const auto placed = [&placedRows](const QModelIndex &, int first, int last) {
    placedRows += last - first + 1;
  };
  QObject::connect(model, &QAbstractItemModel::rowsInserted, placed);
  QObject::connect(model, &QAbstractItemModel::rowsRemoved, placed);
  double movedRows = 0, layouts = 0;
  QObject::connect(
      model, &QAbstractItemModel::rowsMoved,
      [&movedRows](const QModelIndex &, int first, int last) { movedRows += last - first + 1; });
  QObject::connect(model, &QAbstractItemModel::layoutChanged, [&layouts] { ++layouts; });
  QElapsedTimer clock;
  const auto lap = [&clock](double &into) {
    into += double(clock.nsecsElapsed()) / 1e6;
    clock.start();
  };
  for (auto _ : state) {
    clock.start();
    smeta.fOBL_ExpandsSave();
    lap(save);
    if (away) {
      coeffs.insert(coeffs.begin(), std::move(away));
    } else {
      away = std::move(coeffs.front());
      coeffs.erase(coeffs.begin());
    }
    object.WBList->Calculate();
    object.Calculate();
    smeta.Calculate();
    lap(calc);
    if (state.range(1) == 2)
      smeta.Redraw(object.GetIDByIndex(QStringLiteral("4")));
    else
      smeta.RedrawObject(object, object.GetIDByIndex(QStringLiteral("4")));
    lap(redraw);
    smeta.fOBL_SetModified();
    smeta.fOBL_DoSummary();
    smeta.fOBL_ExpandsRestore();
    lap(restore);
    QCoreApplication::processEvents();
    lap(paint);
  }
  const double turns = double(state.iterations());
  state.counters["save_ms"] = save / turns;
  state.counters["calc_ms"] = calc / turns;
  state.counters["redraw_ms"] = redraw / turns;
  state.counters["restore_ms"] = restore / turns;
  state.counters["paint_ms"] = paint / turns;
  state.counters["changed_rows"] = changedRows / turns;
  state.counters["placed_rows"] = placedRows / turns;
  state.counters["moved_rows"] = movedRows / turns;
  state.counters["layouts"] = layouts / turns;
  if (away)
    coeffs.insert(coeffs.begin(), std::move(away));
  state.counters["rows"] = editor->OL.RecordCount();
  state.counters["ms_per_1000_rows"] =
      benchmark::Counter(double(editor->OL.RecordCount()) * double(state.iterations()) / 1000.0,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  Close(editor);
  if (!script.done())
    state.SkipWithError(qPrintable(script.report()));
}
BENCHMARK(BM_ChangeOne)
    ->Args({100, 1})
    ->Args({1000, 1})
    ->Args({100, 0})
    ->Args({1000, 0})
    ->Args({1000, 2})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_Save(benchmark::State &state) {
  TWorld *w = World(state);
  if (w == nullptr)
    return;
  TPCalcSmeta *e = EntryOf(state, *w, int(state.range(0)));
  if (e == nullptr)
    return;
  PromptScript script;
  TOBL *editor = Open(*w, e);
  if (editor == nullptr) {
    state.SkipWithError("the editor did not open");
    return;
  }
  state.counters["description_mchars"] = double(e->DESCRIPTION.size()) / 1e6;
  for (auto _ : state) {
    editor->SetModified(true);
    if (!editor->SaveSmeta()) {
      state.SkipWithError("the estimate was not saved");
      break;
    }
  }
  Close(editor);
  if (!script.done())
    state.SkipWithError(qPrintable(script.report()));
}
BENCHMARK(BM_Save)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FileRoundTrip(benchmark::State &state) {
  TWorld *w = World(state);
  if (w == nullptr)
    return;
  TPCalcSmeta *e = EntryOf(state, *w, int(state.range(0)));
  if (e == nullptr)
    return;
  if (App_Options->RC4_Key.isEmpty())
    App_Options->RC4_Key = TestIdentity::AppKey;
  const TSmetaLevel level = state.range(1) != 0 ? lvClose : lvOpen;
  QTemporaryDir dir;
  const QString file =
      dir.filePath(level == lvClose ? QStringLiteral("Смета.spc") : QStringLiteral("Смета.spo"));
  PromptScript script;
  TOBL *editor = Open(*w, e);
  if (editor == nullptr) {
    state.SkipWithError("the editor did not open");
    return;
  }
  double save = 0, load = 0, objects = 0;
  QElapsedTimer clock;
  for (auto _ : state) {
    script.expectButton(QStringLiteral("Cмета успешно сохранена в файл"), bOk)
        .expectButton(QStringLiteral("Смета успешно загружена"), bOk);
    clock.start();
    if (!editor->SaveSmetaToFile(file, level)) {
      state.SkipWithError("the file was not written");
      break;
    }
    save += double(clock.nsecsElapsed()) / 1e6;
    clock.start();
    if (!editor->LoadSmetaFromFile(file)) {
      state.SkipWithError("the file was not read");
      break;
    }
    load += double(clock.nsecsElapsed()) / 1e6;
    state.PauseTiming();
    // The load's reload of the collection objects on its own, into a table of the same kind.
    TMemTable objectsTable;
    EstimateTables::DefineM_OBJ(objectsTable);
    clock.start();
    DTA->GetTable_Objects(e->TYP, objectsTable, editor->Smeta->Options->DATECALC);
    DTA->Loc_Objects_AppendToTree(objectsTable);
    objects += double(clock.nsecsElapsed()) / 1e6;
    state.ResumeTiming();
  }
  const double turns = double(state.iterations());
  state.counters["save_ms"] = save / turns;
  state.counters["load_ms"] = load / turns;
  state.counters["objects_ms"] = objects / turns;
  state.counters["file_mbytes"] = double(QFileInfo(file).size()) / 1e6;
  state.counters["objects"] = editor->Smeta->ObjectsCount();
  Close(editor);
  if (!script.done())
    state.SkipWithError(qPrintable(script.report()));
}
BENCHMARK(BM_FileRoundTrip)
    ->Args({1000, 0})
    ->Args({1000, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_NewDateCalc(benchmark::State &state) {
  TWorld *w = World(state);
  if (w == nullptr)
    return;
  TPCalcSmeta *e = EntryOf(state, *w, int(state.range(0)));
  if (e == nullptr)
    return;
  PromptScript script;
  TOBL *editor = Open(*w, e);
  if (editor == nullptr) {
    state.SkipWithError("the editor did not open");
    return;
  }
  POptions &o = *editor->Smeta->Options;
  const TDate dates[2] = {o.DATECALC.VALUE, o.DATECALC.VALUE + 1};
  int turn = 0;
  double objects = 0;
  QElapsedTimer clock;
  for (auto _ : state) {
    o.DATECALC.VSet(dates[++turn % 2]);
    o.DATECALC_CHANGED = true;
    editor->ApplyOptions();
    state.PauseTiming();
    TMemTable objectsTable;
    EstimateTables::DefineM_OBJ(objectsTable);
    clock.start();
    DTA->GetTable_Objects(e->TYP, objectsTable, o.DATECALC);
    DTA->Loc_Objects_AppendToTree(objectsTable);
    objects += double(clock.nsecsElapsed()) / 1e6;
    state.ResumeTiming();
  }
  state.counters["objects_ms"] = objects / double(state.iterations());
  state.counters["objects"] = editor->Smeta->ObjectsCount();
  Close(editor);
  if (!script.done())
    state.SkipWithError(qPrintable(script.report()));
}
BENCHMARK(BM_NewDateCalc)->Arg(1000)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  KeepLargeBlocksInHeap(); // as the programs do
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  world.reset();
  return 0;
}
