// The template library loading a group of 200 templates of 200 KB each (a document node, its
// base template and 198 user copies, each with an enciphered tag list) into its window, shown
// offscreen: the rows read, the active list completed, the tree drawn. The blobs stay in the
// database (the library reads their sizes only).
// Goal: under 0.3 s. Needs the private MariaDB (source RUN_DIR/mariadb.env).
// Run on one core: taskset -c 5 build/bench/bench_templates
#include "BenchSupport.h"
#include "FTemplates.h"
#include "UCiphers.h"

#include <QApplication>
#include <QTreeView>

namespace {

constexpr int kTemplates = 200;
constexpr int kBlobBytes = 200 * 1024;

bool FillGroup(BenchSupport::TDtaScratch &s) {
  if (!s.Open(QStringLiteral("bench_templates"), {QStringLiteral("templates")}))
    return false;
  App_Options = s.options.get();
  QString tags;
  if (RC4EncryptTextRC(QStringLiteral(R"([{"ID":"1","PARENT_ID":"0","SRT":"1",)"
                                      R"("TAGNAME":"#OBJ_NAME","CAPTION":"Объект","TYPE":"1"}])"),
                       s.options->Act_Identity->KEY_IDENT, tags) != rOk) {
    s.error = QStringLiteral("the tags did not encipher");
    return false;
  }
  const QByteArray blob(kBlobBytes, 'x');
  s.db.transaction();
  QSqlQuery q(s.db);
  if (!q.exec(QStringLiteral("INSERT INTO templates (ID, NAME, TYPE, GRP) VALUES (1, 'Смета', 1, "
                             "'1')"))) {
    s.error = q.lastError().text();
    return false;
  }
  q.prepare(QStringLiteral("INSERT INTO templates (PARENT_ID, DOC_ID, SRT, NAME, TYPE, GRP, "
                           "`BLOB`, INFO, TAGS) VALUES (1, ?, ?, ?, 1, '1', ?, ?, ?)"));
  for (int i = 0; i < kTemplates - 1; ++i) {
    q.addBindValue(i);
    q.addBindValue(i);
    q.addBindValue(QStringLiteral("Шаблон сметы %1").arg(i));
    q.addBindValue(blob);
    q.addBindValue(QStringLiteral("Описание шаблона %1").arg(i));
    q.addBindValue(tags);
    if (!q.exec()) {
      s.error = q.lastError().text();
      s.db.rollback();
      return false;
    }
  }
  return s.db.commit();
}

void BM_LibraryLoad(benchmark::State &state) {
  BenchSupport::TDtaScratch s;
  if (!FillGroup(s)) {
    state.SkipWithError(qPrintable(s.error));
    App_Options = nullptr;
    return;
  }
  {
    TTemplates w;
    w.Init(QString());
    w.show();
    for (auto _ : state) {
      w.LoadTemplates(1);
      w.Tree->expandAll();
      QCoreApplication::processEvents();
    }
    state.counters["rows"] = w.Data.MT.RecordCount();
    if (w.Data.MT.RecordCount() != kTemplates)
      state.SkipWithError("the library does not hold every template");
  }
  App_Options = nullptr;
}
BENCHMARK(BM_LibraryLoad)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

} // namespace

int main(int argc, char **argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
