// The workbook engine on the resident office, with templates written by the tests' script
// (tests/documents/workbooks.py, Debian's python3-openpyxl):
//   BM_FirstWorkbook   the first workbook of a program: the office started on a fresh profile
//   BM_CopySheets      a template opened, five sheets copied in from another workbook, saved
//   BM_PrintBlocks     200 blocks of 6 rows x 60 columns, 12 tags each, printed in turn (copy,
//                      read, fill, group), then autofit, breaks, XLSX and the PDF of the sheet
//   BM_PdfOfSheet      the PDF of the printed sheet (some 40 pages) in a workbook of five
//                      sheets, against the same sheet saved alone (ratio: the goal is 1.2)
//   BM_Call*           per-call costs: a cell read, a block copied, a block's tags filled
// Run: taskset -c 3 build/bench/bench_workbook (each benchmark writes its templates and starts the
// office before its clock runs; min_ms is the quickest turn, office_cpu_ms the office's CPU time)
#include "BenchSupport.h"
#include "FlexXLS.h"
#include "UOfficeEngine.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <unistd.h>

namespace {

QTemporaryDir &folder() {
  static QTemporaryDir dir;
  return dir;
}

QString fixture(const QString &kind) {
  const QString path = folder().filePath(kind + QStringLiteral(".xlsx"));
  if (!QFile::exists(path)) {
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"),
            {QStringLiteral(TESVAR_SOURCE_DIR "/tests/documents/workbooks.py"),
             QStringLiteral("make"), kind, path});
    p.waitForFinished(60000);
  }
  return path;
}

// The program's resident office (ended with the application object).
TOfficeEngine &engine() {
  static bool started = false;
  TOfficeEngine &e = ResidentOffice();
  if (!started) {
    started = true;
    // The office's start (seconds on a fresh profile) is BM_FirstWorkbook's figure: the
    // resident office is started before any other benchmark times a workbook.
    TMyExcelFile warm(e);
    warm.Init(fixture(QStringLiteral("markers")));
  }
  return e;
}

// The office process's CPU time so far (user and system), from /proc: what the office itself
// spends, which the machine's load stretches less than the wall-clock time.
double officeCpuMs() {
  QFile f(QStringLiteral("/proc/%1/stat").arg(engine().ProcessId()));
  if (!f.open(QIODevice::ReadOnly))
    return 0;
  const QByteArray stat = f.readAll();
  const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
  const double tick = 1000.0 / double(sysconf(_SC_CLK_TCK));
  return (fields.value(11).toDouble() + fields.value(12).toDouble()) * tick;
}

constexpr int kLast = 60;
constexpr int kTag = 62;

// Prints `blocks` blocks onto OUT as a document does; the workbook is left open.
std::unique_ptr<TMyExcelFile> printBlocks(int blocks, double *autofitMs = nullptr) {
  auto x = std::make_unique<TMyExcelFile>(engine());
  x->Init(fixture(QStringLiteral("bench")));
  x->InitColumns(1, kLast, kTag);
  const int out = x->GetIndexPageName(QStringLiteral("OUT"));
  int row = 2;
  for (int b = 0; b < blocks; ++b) {
    int s = 0, e = 0;
    x->SearchRow(QStringLiteral("ROW6"), 1, s, e);
    x->CopyBlock(1, out, 1, s, kLast, e, row);
    const QList<QStringList> texts = x->GetTexts(out, row, 1, row + e - s, kLast);
    QList<TMyExcelFile::TCellText> cells;
    for (int r = 0; r < texts.size(); ++r)
      for (int c = 0; c < texts[r].size(); ++c)
        if (texts[r][c].startsWith(u'#'))
          cells.append(
              {row + r, c + 1, QStringLiteral("значение %1 блока %2").arg(c).arg(b), false});
    x->SetTexts(out, cells);
    x->KeepTogether(out, row, row + e - s);
    row += e - s + 1;
  }
  QElapsedTimer t;
  t.start();
  x->AutofitRows(out, 2, row - 1, 1, kLast);
  if (autofitMs)
    *autofitMs += t.nsecsElapsed() / 1e6;
  x->ActivatePage(out);
  return x;
}

void BM_FirstWorkbook(benchmark::State &state) {
  for (auto _ : state) {
    TOfficeEngine fresh{TOfficeSettings{}};
    TMyExcelFile x(fresh);
    x.Init(fixture(QStringLiteral("markers")));
    benchmark::DoNotOptimize(x.SheetCount());
  }
}
BENCHMARK(BM_FirstWorkbook)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_CopySheets(benchmark::State &state) {
  const QString out = folder().filePath(QStringLiteral("copied.xlsx"));
  // The templates are written and the office started before the clock runs.
  const QString library = fixture(QStringLiteral("library"));
  const QString markers = fixture(QStringLiteral("markers"));
  engine();
  double open = 0, copy = 0, save = 0, close = 0, least = 1e18;
  const double cpu0 = officeCpuMs();
  for (auto _ : state) {
    QElapsedTimer turn, t;
    turn.start();
    t.start();
    auto source = std::make_unique<TMyExcelFile>(engine());
    auto x = std::make_unique<TMyExcelFile>(engine());
    source->Init(library);
    x->Init(markers);
    open += t.nsecsElapsed() / 1e6;
    t.restart();
    for (const char *name : {"index", "REL", "ADD", "BASE", "TEMPLATE"})
      x->CopyPage(*source, QString::fromLatin1(name));
    copy += t.nsecsElapsed() / 1e6;
    t.restart();
    x->SaveAs(out);
    save += t.nsecsElapsed() / 1e6;
    t.restart();
    x.reset();
    source.reset();
    close += t.nsecsElapsed() / 1e6;
    least = std::min(least, turn.nsecsElapsed() / 1e6);
  }
  // The steps apart: both workbooks opened, the five sheets copied, the XLSX, both closed; and
  // the quickest turn (the machine's load varies from turn to turn).
  state.counters["min_ms"] = least;
  state.counters["office_cpu_ms"] = (officeCpuMs() - cpu0) / state.iterations();
  state.counters["open_ms"] = open / state.iterations();
  state.counters["copy_ms"] = copy / state.iterations();
  state.counters["xlsx_ms"] = save / state.iterations();
  state.counters["close_ms"] = close / state.iterations();
}
BENCHMARK(BM_CopySheets)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_PrintBlocks(benchmark::State &state) {
  const QString xlsx = folder().filePath(QStringLiteral("printed.xlsx"));
  const QString pdf = folder().filePath(QStringLiteral("printed.pdf"));
  fixture(QStringLiteral("bench"));
  engine();
  double print = 0, save = 0, export_ = 0, autofit = 0, least = 1e18;
  const double cpu0 = officeCpuMs();
  for (auto _ : state) {
    QElapsedTimer turn, t;
    turn.start();
    t.start();
    auto x = printBlocks(200, &autofit);
    print += t.nsecsElapsed() / 1e6;
    t.restart();
    x->SaveAs(xlsx);
    save += t.nsecsElapsed() / 1e6;
    t.restart();
    x->SaveAsPDF(pdf);
    export_ += t.nsecsElapsed() / 1e6;
    least = std::min(least, turn.nsecsElapsed() / 1e6);
  }
  // The steps apart: opening and printing the blocks with the autofit (and the autofit alone),
  // the XLSX (with the page breaks), the PDF; the quickest turn from the opening to the PDF;
  // the office's CPU time a turn.
  state.counters["min_ms"] = least;
  state.counters["office_cpu_ms"] = (officeCpuMs() - cpu0) / state.iterations();
  state.counters["print_ms"] = print / state.iterations();
  state.counters["autofit_ms"] = autofit / state.iterations();
  state.counters["xlsx_ms"] = save / state.iterations();
  state.counters["pdf_ms"] = export_ / state.iterations();
  QProcess info;
  info.start(QStringLiteral("pdfinfo"), {pdf});
  info.waitForFinished();
  const QString text = QString::fromUtf8(info.readAllStandardOutput());
  state.counters["pages"] =
      text.section(QStringLiteral("Pages:"), 1).trimmed().section(u'\n', 0, 0).toInt();
}
BENCHMARK(BM_PrintBlocks)->Unit(benchmark::kMillisecond)->Iterations(5);

// The sheet's PDF within its workbook of five against the sheet alone, in turns within one
// process; `ratio` is the goal's figure.
void BM_PdfOfSheet(benchmark::State &state) {
  auto x = printBlocks(200);
  const QString pdf = folder().filePath(QStringLiteral("sheet.pdf"));
  // The same sheet alone: the printed workbook saved without its other sheets.
  for (const char *name : {"TPL", "S3", "S4", "S5"})
    x->DeletePage(QString::fromLatin1(name));
  const QString aloneFile = folder().filePath(QStringLiteral("alone.xlsx"));
  x->SaveAs(aloneFile);
  x.reset();
  auto five = printBlocks(200);
  TMyExcelFile alone(engine());
  alone.Init(aloneFile);
  alone.ActivatePage(1);
  double inFive = 0, byItself = 0;
  for (auto _ : state) {
    QElapsedTimer t;
    t.start();
    five->SaveAsPDF(pdf);
    inFive += t.nsecsElapsed() / 1e6;
    t.restart();
    alone.SaveAsPDF(pdf);
    byItself += t.nsecsElapsed() / 1e6;
  }
  state.counters["in_five_ms"] = inFive / state.iterations();
  state.counters["alone_ms"] = byItself / state.iterations();
  state.counters["ratio"] = inFive / byItself;
}
BENCHMARK(BM_PdfOfSheet)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_CallGetValue(benchmark::State &state) {
  TMyExcelFile x(engine());
  x.Init(fixture(QStringLiteral("bench")));
  for (auto _ : state)
    benchmark::DoNotOptimize(x.GetValue(2, 2));
}
BENCHMARK(BM_CallGetValue)->Unit(benchmark::kMicrosecond);

void BM_CallCopyBlock(benchmark::State &state) {
  TMyExcelFile x(engine());
  x.Init(fixture(QStringLiteral("bench")));
  int row = 2;
  for (auto _ : state) {
    x.CopyBlock(1, 2, 1, 2, kLast, 7, row);
    row += 6;
  }
}
BENCHMARK(BM_CallCopyBlock)->Unit(benchmark::kMicrosecond);

void BM_CallFillBlock(benchmark::State &state) {
  TMyExcelFile x(engine());
  x.Init(fixture(QStringLiteral("bench")));
  x.CopyBlock(1, 2, 1, 2, kLast, 7, 2);
  QList<TMyExcelFile::TCellText> cells;
  for (int r = 2; r <= 7; ++r) {
    cells.append({r, 1, QStringLiteral("значение"), false});
    cells.append({r, 30, QStringLiteral("значение"), false});
  }
  for (auto _ : state) {
    benchmark::DoNotOptimize(x.GetTexts(2, 2, 1, 7, kLast));
    x.SetTexts(2, cells);
  }
}
BENCHMARK(BM_CallFillBlock)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv) {
  return BenchSupport::RunWithApplication(argc, argv);
}
