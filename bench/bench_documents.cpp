// The estimate's documents on the resident office, our web API server's templates (as the build
// packs them) in a scratch MariaDB database, estimates of the engine's seed:
//   BM_FirstDocument    the first contract estimate of a program (the office started), apart
//   BM_ContractEstimate the contract estimate of N objects from Init to SaveDocument; counters:
//                       ms per object, the pages' export and the same sheets exported from the
//                       saved workbook loaded alone (ratio: the goal is 1.3)
//   BM_ContractSplit    200 objects: Init, the part list, printing (with and without the
//                       actions) and saving apart
//   BM_Export           the export of N objects from Init to the saved workbook
//   BM_EditorPrint      the contract estimate of N objects printed from the estimate editor's
//                       action to the shown viewer (closed as soon as it painted): `shown_ms`;
//                       beside it `document_ms`, the same document alone (PrintSmetaDocument
//                       without the viewer). A document takes tens of seconds and varies by
//                       seconds on a shared machine, so what the viewer adds is timed directly
//                       as well: `viewer_ms` from the viewer's creation to its paint, `close_ms`
//                       from its close to the action's return (goal: the two under 300 ms)
// Run from the build folder (the demo catalogue is found from there):
//   source RUN_DIR/mariadb.env; cd build; taskset -c 3 bench/bench_documents
#include "BenchSupport.h"
#include "EditorBenchWorld.h"
#include "EstimateSeed.h"
#include "FlexXLS.h"
#include "Form_OBL.h"
#include "Form_PDFView.h"
#include "PromptScript.h"
#include "UInterfaceHelpers.h"
#include "UOfficeEngine.h"
#include "UPObject.h"
#include "UPSmeta.h"
#include "USmetaDocs.h"
#include "USmetaPrint.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QTabBar>

namespace {

// A template of our web API server as the build packs it; empty when it is not built.
QByteArray demoTemplate(const char *name) {
  QFile f(QStringLiteral(TESVAR_BINARY_DIR "/tools/webapi-server/files/Templates/") +
          QString::fromLatin1(name));
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The contract estimate's templates and the export's stored into the scratch database's
// `templates`; false with the reason in s.error.
bool storeTemplates(BenchSupport::TDtaScratch &s) {
  QSqlQuery q(s.db);
  q.prepare(QStringLiteral(
      "INSERT INTO templates (ID, `TYPE`, GRP, DOC_ID, `BLOB`, NAME) VALUES (?, ?, ?, ?, ?, ?)"));
  const QByteArray hidden = demoTemplate("Dog_Main.xlsx");
  const QByteArray user = demoTemplate("Dog_User.xlsx");
  const QByteArray exp = demoTemplate("Export_Main.xlsx");
  if (hidden.isEmpty() || user.isEmpty() || exp.isEmpty()) {
    s.error = QStringLiteral("the web API server's templates are not built");
    return false;
  }
  const struct {
    int id, type, group;
    QVariant docId;
    const QByteArray &blob;
  } rows[] = {{1, 1, 1, QVariant(), hidden}, {2, 1, 1, 0, user}, {3, 8, 10, QVariant(), exp}};
  for (const auto &r : rows) {
    for (const QVariant &v : {QVariant(r.id), QVariant(r.type), QVariant(r.group), r.docId,
                              QVariant(r.blob), QVariant(QStringLiteral("Шаблон"))})
      q.addBindValue(v);
    if (!q.exec()) {
      s.error = q.lastError().text();
      return false;
    }
  }
  return true;
}

// The scratch database with the templates stored, the module on it; one per program.
struct TWorld {
  BenchSupport::TDtaScratch s;
  std::unique_ptr<EstimateSeed::TMemoryWorld> seed;
  bool ok = false;
  TWorld() {
    if (!s.Open(QStringLiteral("bench_documents"), {QStringLiteral("templates")}))
      return;
    App_Options = s.options.get();
    if (!storeTemplates(s))
      return;
    seed = std::make_unique<EstimateSeed::TMemoryWorld>();
    ok = true;
  }
  ~TWorld() {
    seed.reset();
    App_Options = nullptr;
  }
};

TWorld &world() {
  static TWorld w;
  return w;
}

// The program's resident office, as the editor's actions use it; it ends with the application
// object.
TOfficeEngine &engine() { return ResidentOffice(); }

std::unique_ptr<TPSmeta> estimate(int objects) {
  auto smeta = std::make_unique<TPSmeta>();
  EstimateSeed::Build(*smeta, {.Seed = 2, .Objects = objects});
  for (const auto &o : smeta->List)
    o->Set_ST_Calculated();
  return smeta;
}

bool ready(benchmark::State &state) {
  if (!world().ok) {
    state.SkipWithError(qPrintable(world().s.error));
    return false;
  }
  return true;
}

// One contract estimate from Init to SaveDocument; the folder goes with it.
void contract(TPSmeta &smeta) {
  const QString path = TDoc::NewFolder();
  {
    TShortDoc doc(engine(), &smeta, path);
    if (!doc.Init())
      throw std::runtime_error("no template");
    doc.InitDocStructure();
    doc.Print();
    doc.DeleteTemplateFiles();
    doc.SaveDocument();
  }
  QDir(path).removeRecursively();
}

void BM_FirstDocument(benchmark::State &state) {
  if (!ready(state))
    return;
  auto smeta = estimate(20);
  for (auto _ : state)
    contract(*smeta);
}
BENCHMARK(BM_FirstDocument)->Unit(benchmark::kMillisecond)->Iterations(1);

// Where the time of 200 objects goes: Init, the part list, printing, saving; the second run
// prints the blocks without their actions (row heights, merges, numbers).
void BM_ContractSplit(benchmark::State &state) {
  if (!ready(state))
    return;
  auto smeta = estimate(int(state.range(0)));
  double ti = 0, ts = 0, tp = 0, tv = 0;
  for (auto _ : state) {
    const QString path = TDoc::NewFolder();
    {
      QElapsedTimer t;
      t.start();
      TShortDoc doc(engine(), smeta.get(), path);
      doc.Init();
      ti += t.nsecsElapsed() / 1e6;
      t.restart();
      doc.InitDocStructure();
      if (state.range(1) == 1)
        for (auto &p : doc.Parts)
          p->Actions.clear();
      ts += t.nsecsElapsed() / 1e6;
      t.restart();
      doc.Print();
      tp += t.nsecsElapsed() / 1e6;
      t.restart();
      doc.SaveDocument();
      tv += t.nsecsElapsed() / 1e6;
    }
    QDir(path).removeRecursively();
  }
  state.counters["init"] = ti;
  state.counters["struct"] = ts;
  state.counters["print"] = tp;
  state.counters["save"] = tv;
}
BENCHMARK(BM_ContractSplit)
    ->Args({200, 0})
    ->Args({200, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

void BM_ContractEstimate(benchmark::State &state) {
  if (!ready(state))
    return;
  const int n = int(state.range(0));
  auto smeta = estimate(n);
  double pages = 0, alone = 0, built = 0;
  for (auto _ : state) {
    QElapsedTimer t;
    t.start();
    const QString path = TDoc::NewFolder();
    {
      TShortDoc doc(engine(), smeta.get(), path);
      doc.Init();
      doc.InitDocStructure();
      doc.Print();
      doc.DeleteTemplateFiles();
      if (!doc.SaveDocument()) {
        state.SkipWithError("the document was not saved");
        break;
      }
      built += t.nsecsElapsed() / 1e6;
      state.PauseTiming();
      QElapsedTimer p;
      p.start();
      doc.ExportPages({{doc.BaseWork, QStringLiteral("b.pdf"), QStringLiteral("b")},
                       {doc.AddWork, QStringLiteral("a.pdf"), QStringLiteral("a")},
                       {doc.RelWork, QStringLiteral("r.pdf"), QStringLiteral("r")},
                       {doc.Indexes, QStringLiteral("i.pdf"), QStringLiteral("i")}});
      pages += p.nsecsElapsed() / 1e6;
      TMyExcelFile loaded(engine());
      loaded.Init(doc.XLS_TEMP_FILE.VALUE);
      p.restart();
      for (const char *sheet : {"BASE", "ADD", "REL", "INDEX"}) {
        loaded.ActivatePage(QString::fromLatin1(sheet));
        loaded.SaveAsPDF(QDir(path).filePath(QStringLiteral("alone-%1.pdf").arg(sheet)));
      }
      alone += p.nsecsElapsed() / 1e6;
    }
    QDir(path).removeRecursively();
    state.ResumeTiming();
  }
  const double it = double(state.iterations());
  state.counters["ms_per_object"] = built / it / n;
  state.counters["pages_ms"] = pages / it;
  state.counters["alone_ms"] = alone / it;
  state.counters["pages_ratio"] = alone > 0 ? pages / alone : 0;
}
BENCHMARK(BM_ContractEstimate)->Arg(100)->Arg(200)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ContractEstimate)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_Export(benchmark::State &state) {
  if (!ready(state))
    return;
  const int n = int(state.range(0));
  auto smeta = estimate(n);
  for (auto _ : state) {
    const QString path = TDoc::NewFolder();
    {
      TExportDoc doc(engine(), smeta.get(), path);
      doc.Init();
      doc.InitDocStructure();
      doc.Print();
      doc.DeleteTemplateFiles();
      doc.XLS->DeletePage(QStringLiteral("TEMPLATE"));
      doc.XLS->SaveAs(QDir(path).filePath(QStringLiteral("export.xlsx")));
    }
    QDir(path).removeRecursively();
  }
  state.counters["objects"] = n;
}
BENCHMARK(BM_Export)->Arg(200)->Unit(benchmark::kMillisecond)->Iterations(3);

// The editor's world: its tables and the templates in a database of their own, the editor's
// entries stored there; the resident office is the benchmark's engine.
struct TEditorWorld : EditorBench::TWorldBase {
  bool Make() {
    return MakeBase(QStringLiteral("bench_documents_editor"), [](BenchSupport::TDtaScratch &s) {
      TJSON catalogue;
      BenchSupport::ReadJson(
          QDir(BenchSupport::DemoDataDir()).filePath(QStringLiteral("loc_tables.json")), catalogue);
      const QString create = BenchSupport::CreateStatement(catalogue, QStringLiteral("templates"));
      QSqlQuery q(s.db);
      if (create.isEmpty() || !q.exec(create)) {
        s.error = QStringLiteral("cannot create templates: ") + q.lastError().text();
        return false;
      }
      return storeTemplates(s);
    });
  }
};

std::unique_ptr<TEditorWorld> editorWorld;

// When the watched window last got a child: the viewer is the last one the editor gets before
// the viewer shows.
struct TChildClock : QObject {
  QElapsedTimer &Clock;
  double LastChild = 0;
  explicit TChildClock(QElapsedTimer &AClock) : Clock(AClock) {}
  bool eventFilter(QObject *AWatched, QEvent *AEvent) override {
    if (AEvent->type() == QEvent::ChildAdded)
      LastChild = double(Clock.nsecsElapsed()) / 1e6;
    return QObject::eventFilter(AWatched, AEvent);
  }
};

void BM_EditorPrint(benchmark::State &state) {
  TEditorWorld *w = EditorBench::MadeOnce(state, editorWorld);
  if (w == nullptr)
    return;
  TPCalcSmeta *e = w->StoreEntry(int(state.range(0)), 2);
  TOBL *editor = e != nullptr ? TOBL::EditSmeta(e, w->parent.get(), [](TPCalcSmeta *) {}) : nullptr;
  if (editor == nullptr) {
    state.SkipWithError("the editor did not open");
    return;
  }
  for (const auto &o : editor->Smeta->List)
    o->Set_ST_Calculated();
  QAction *print = editor->Action(QStringLiteral("acSmetaShort"));
  // The office started and the templates read once, outside the figures.
  PrintSmetaDocument(engine(), *editor->Smeta, &editor->MIndex, TSmetaDocKind::Short, {});

  PromptScript script;
  QElapsedTimer clock;
  TChildClock children(clock);
  editor->installEventFilter(&children);
  double shown = 0, document = 0, viewer = 0, closing = 0, closed = 0;
  int pages = 0;
  SetModalDriver([&](QDialog *d) {
    auto *view = qobject_cast<TPDFView *>(d);
    if (view == nullptr)
      return false;
    QCoreApplication::processEvents();
    const double painted = double(clock.nsecsElapsed()) / 1e6;
    shown += painted;
    viewer += painted - children.LastChild;
    pages = view->TabList->count();
    view->done(QDialog::Accepted);
    closed = double(clock.nsecsElapsed()) / 1e6;
    return true;
  });
  for (auto _ : state) {
    clock.start();
    print->trigger();
    closing += double(clock.nsecsElapsed()) / 1e6 - closed;
    state.PauseTiming();
    QElapsedTimer alone;
    alone.start();
    PrintSmetaDocument(engine(), *editor->Smeta, &editor->MIndex, TSmetaDocKind::Short,
                       [](TDoc &, const QString &) {});
    document += double(alone.nsecsElapsed()) / 1e6;
    state.ResumeTiming();
  }
  SetModalDriver({});
  editor->removeEventFilter(&children);
  const double turns = double(state.iterations());
  state.counters["shown_ms"] = shown / turns;
  state.counters["document_ms"] = document / turns;
  state.counters["viewer_ms"] = viewer / turns;
  state.counters["close_ms"] = closing / turns;
  state.counters["pages"] = pages;
  editor->SetModified(false);
  editor->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  if (!script.done())
    state.SkipWithError(qPrintable(script.report()));
}
BENCHMARK(BM_EditorPrint)->Arg(100)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace

int main(int argc, char **argv) {
  // The editor's benchmark shows windows.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // The editor's parent window goes while the application object is there.
  editorWorld.reset();
  return 0;
}
