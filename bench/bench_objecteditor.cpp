// The design-object editor, offscreen, opened from the estimate editor over an entry of 1,000
// seeded design objects (tests/estimate/EstimateSeed.h) against the large generated collection
// of BenchSupport.h (30,000 objects valid at the date) on the private MariaDB server (source
// RUN_DIR/mariadb.env). Goals on one core:
//  - BM_OpenAdd: caAddObject to the shown window (the three table copies, the collapsed tree,
//    painted): under 0.5 s. `copy_ms` is the collection table's copy alone, done as the window
//    does it, into a table of the same layout.
//  - BM_QuickSearch: a quick search over the copied collection (the found rows, the result
//    grid's filter, the first one focused in the tree, painted): under 50 ms.
//  - BM_SaveAdded: "Сохранить в смете" of a chosen object with its indicator into the estimate
//    (copy back, calculate, Add, Redraw, the editor's callbacks) to the repaint: under 100 ms.
//    The estimate grows by one object a turn.
#include "EditorBenchWorld.h"

#include "EstimateSeed.h"
#include "ProcessHeap.h"
#include "Form_Choose_Object.h"
#include "Form_OBL.h"
#include "PromptScript.h"
#include "UCalculation.h"
#include "UPObject.h"
#include "UPSmeta.h"
#include "UWorkAdditional.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTreeView>

namespace {

constexpr int kCollectionObjects = 30000;
constexpr int kNormsPerObject = 5;
constexpr int kEstimateObjects = 1000;

bool FillCollection(BenchSupport::TDtaScratch &s) {
  if (!BenchSupport::FillCollectionObjects(s, kCollectionObjects))
    return false;
  return BenchSupport::FillNormRows(s, kCollectionObjects, kNormsPerObject);
}

// The database, the module, the stored entry and the estimate editor open on it, made once:
// filling the collection is what takes long.
struct TWorld : EditorBench::TWorldBase {
  TOBL *editor = nullptr;

  bool Make() {
    if (!MakeBase(QStringLiteral("bench_objecteditor"), FillCollection))
      return false;
    TPCalcSmeta *e = StoreEntry(kEstimateObjects, 33);
    if (e == nullptr) {
      error = QStringLiteral("the entry was not stored");
      return false;
    }
    editor = TOBL::EditSmeta(e, parent.get(), [](TPCalcSmeta *) {});
    if (editor == nullptr) {
      error = QStringLiteral("the editor did not open");
      return false;
    }
    editor->resize(1200, 800);
    DTA->RazIndexList = EstimateSeed::RazIndexList();
    QCoreApplication::processEvents();
    return true;
  }

  ~TWorld() override {
    if (editor != nullptr) {
      editor->SetModified(false);
      editor->close();
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
  }
};

std::unique_ptr<TWorld> world;

TWorld *World(benchmark::State &state) {
  return EditorBench::MadeOnce(state, world);
}

// The add window of the estimate editor, shown and painted.
TChoose_Object *OpenAdd(TWorld &w) {
  w.editor->caAddObjectExecute();
  const auto all = w.editor->findChildren<TChoose_Object *>();
  TChoose_Object *c = all.isEmpty() ? nullptr : all.last();
  QCoreApplication::processEvents();
  return c;
}

void CloseAdd(TChoose_Object *c) {
  if (c->isVisible())
    c->btnClose->click();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The copy as the window makes it: the layout, then row by row and cell by cell.
void CopyCellByCell(const TMemTable &source, TMemTable &target) {
  TControlsDisabled off(target);
  target.Close();
  target.CopyStructure(source);
  target.Open();
  const int columns = source.FieldCount();
  for (int row = 0; row < source.RecordCount(); ++row) {
    target.Append();
    for (int col = 0; col < columns; ++col)
      target.Field(col).SetValue(source.CellValue(row, col));
    target.Post();
  }
  target.First();
}

void BM_OpenAdd(benchmark::State &state) {
  TWorld *w = World(state);
  if (w == nullptr)
    return;
  PromptScript script;
  double copy = 0;
  int rows = 0;
  for (auto _ : state) {
    TChoose_Object *c = OpenAdd(*w);
    state.PauseTiming();
    if (c == nullptr) {
      state.SkipWithError("the window did not open");
      return;
    }
    rows = c->sM_OBJ.RecordCount();
    CloseAdd(c);
    TMemTable copied;
    QElapsedTimer clock;
    clock.start();
    CopyCellByCell(w->editor->M_OBJ, copied);
    copy += double(clock.nsecsElapsed()) / 1e6;
    state.ResumeTiming();
  }
  state.counters["copy_ms"] = copy / double(state.iterations());
  state.counters["rows"] = rows;
  if (!script.done())
    state.SkipWithError(qPrintable(script.report()));
}
BENCHMARK(BM_OpenAdd)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_QuickSearch(benchmark::State &state) {
  TWorld *w = World(state);
  if (w == nullptr)
    return;
  PromptScript script;
  TChoose_Object *c = OpenAdd(*w);
  if (c == nullptr) {
    state.SkipWithError("the window did not open");
    return;
  }
  // Names "Объект сборника № n": "№ 1234" finds 1234 and 12340 to 12349.
  int turn = 0, found = 0;
  for (auto _ : state) {
    c->Search(QStringLiteral("№ %1").arg(1000 + turn++ % 1000));
    c->FindNext();
    QCoreApplication::processEvents();
    found = int(c->FoundRows.size());
  }
  state.counters["found"] = found;
  CloseAdd(c);
  if (!script.done())
    state.SkipWithError(qPrintable(script.report()));
}
BENCHMARK(BM_QuickSearch)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SaveAdded(benchmark::State &state) {
  TWorld *w = World(state);
  if (w == nullptr)
    return;
  PromptScript script;
  TPSmeta &smeta = *w->editor->Smeta;
  const int before = smeta.ObjectsCount();
  int turn = 0;
  for (auto _ : state) {
    state.PauseTiming();
    TChoose_Object *c = OpenAdd(*w);
    if (c == nullptr) {
      state.SkipWithError("the window did not open");
      return;
    }
    c->Search(QStringLiteral("№ %1").arg(2000 + turn++));
    c->FindNext();
    c->WorkObject->WBList->BaseData->NP = 150.0;
    c->CalcNZT();
    QCoreApplication::processEvents();
    state.ResumeTiming();
    c->btnSave->click();
    QCoreApplication::processEvents();
    state.PauseTiming();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    state.ResumeTiming();
  }
  state.counters["objects"] = smeta.ObjectsCount();
  if (smeta.ObjectsCount() != before + int(state.iterations()))
    state.SkipWithError("an object was not added");
  if (!script.done())
    state.SkipWithError(qPrintable(script.report()));
}
BENCHMARK(BM_SaveAdded)->Iterations(20)->Unit(benchmark::kMillisecond)->UseRealTime();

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
