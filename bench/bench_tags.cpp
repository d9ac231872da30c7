// The tags window and the table tag editor on sizes an estimate reaches.
//  - BM_TagsValueWindow: the value-mode window over 10 templates of 200 items (20 groups of 6
//    tags and a table of 3 columns): the combined list built, the stored values put in, the
//    tree filled and the window shown and painted offscreen (build_ms), then a value given to a
//    tag through the real dialog with a scripted answer, reaching the tag of that name in all
//    10 templates, the report filled and the tree refilled and painted (propagate_ms). Goal:
//    the whole turn under 0.2 s.
//  - BM_TableSave: the table editor's Save over 1,000 rows of 10 columns (init_ms, the layout of
//    the rows from the columns' arrays, apart). Goal: under 0.1 s.
// Run on one core: taskset -c 7 build/bench/bench_tags

#include "FEditTable.h"
#include "FTags.h"
#include "JsonFacade.h"
#include "MemTableModels.h"
#include "UPrompts.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTreeView>

#include <benchmark/benchmark.h>

namespace {

constexpr int kTemplates = 10;
constexpr int kGroups = 20;

// 20 groups of 6 tags and one table of 3 columns: 20 x 10 = 200 items. Tag names repeat across
// templates, as the same client or address tag does in every document type.
void buildTemplate(TTagList &AList) {
  int id = 0;
  for (int g = 0; g < kGroups; ++g) {
    const auto add = [&](int AParent, TTagItemType AType, const QString &AName) {
      auto item = std::make_unique<TTagItem>();
      item->ID = item->SRT = ++id;
      item->PARENT_ID = AParent;
      item->ITEMTYPE = AType;
      item->TAGNAME = AName;
      item->CAPTION = QStringLiteral("Описание %1").arg(id);
      AList.Items.push_back(std::move(item));
      return id;
    };
    const int group = add(0, itNode, QString());
    for (int t = 0; t < 6; ++t)
      add(group, itTag, QStringLiteral("#U_Тег_%1_%2").arg(g).arg(t));
    const int table = add(group, itTable, QStringLiteral("$TAB-%1").arg(g));
    for (int c = 0; c < 3; ++c)
      add(table, itColumn, QStringLiteral("$COL-%1-%2").arg(g).arg(c));
  }
}

void BM_TagsValueWindow(benchmark::State &state) {
  TTagList templ;
  buildTemplate(templ);
  TTagValueList stored;
  for (const auto &item : templ.Items)
    if (item->ITEMTYPE == itTag)
      stored.Add(item->TAGNAME, QStringLiteral("значение"));
  Prompts::SetAnswerer([](const TPromptRequest &) {
    TPromptAnswer a;
    a.Accepted = true;
    a.Text = QStringLiteral("Новое значение");
    return a;
  });
  double build = 0, propagate = 0;
  int reached = 0;
  for (auto _ : state) {
    QElapsedTimer timer;
    timer.start();
    TTagList combined;
    TTagValueList values;
    for (const auto &item : stored.TAGS)
      values.Add(item->TAG, item->VALUE);
    TFormTags w;
    w.Data.TagList = &combined;
    for (int t = 1; t <= kTemplates; ++t)
      w.AddNodeWithData(templ, t);
    values.Fill(combined);
    w.ShowList();
    w.SetMODE(TFormTags::TFormMode::fmEdit);
    w.SetCHANGED(false);
    w.Data.TagValueList = &values;
    w.show();
    QCoreApplication::processEvents();
    build += double(timer.nsecsElapsed()) / 1e6;
    timer.restart();
    w.Tree->setCurrentIndex(static_cast<TMemTreeModel *>(w.Tree->model())->FindKey(5 * 100000 + 2));
    w.ChangeValue();
    QCoreApplication::processEvents();
    propagate += double(timer.nsecsElapsed()) / 1e6;
    reached = int(w.Data.ReportLines.size()) - 1;
    w.Data.CHANGED = false;
    w.hide();
  }
  Prompts::SetAnswerer({});
  state.counters["build_ms"] = build / double(state.iterations());
  state.counters["propagate_ms"] = propagate / double(state.iterations());
  state.counters["items"] = kTemplates * (double(templ.Items.size()) + 1);
  state.counters["reached"] = reached;
}
BENCHMARK(BM_TagsValueWindow)->Unit(benchmark::kMillisecond);

void BM_TableSave(benchmark::State &state) {
  const int rows = int(state.range(0));
  const int columns = int(state.range(1));
  TTagList list;
  auto table = std::make_unique<TTagItem>();
  table->ID = table->SRT = 1;
  table->ITEMTYPE = itTable;
  table->TAGNAME = QStringLiteral("$TAB-Работы");
  list.Items.push_back(std::move(table));
  for (int c = 0; c < columns; ++c) {
    auto column = std::make_unique<TTagItem>();
    column->ID = column->SRT = 2 + c;
    column->PARENT_ID = 1;
    column->ITEMTYPE = itColumn;
    column->TAGNAME = QStringLiteral("$COL-%1").arg(c);
    TJSON array = TJSON::array();
    for (int r = 0; r < rows; ++r)
      Json::Append(array, QStringLiteral("Строка %1, колонка %2: текст ячейки").arg(r).arg(c));
    column->VALUE = Json::Dump(array);
    list.Items.push_back(std::move(column));
  }
  TFormTags tags;
  double init = 0;
  for (auto _ : state) {
    state.PauseTiming();
    QElapsedTimer timer;
    timer.start();
    TEditTable e(&tags);
    e.Init(&tags, &list, 1);
    init += double(timer.nsecsElapsed()) / 1e6;
    e.Data.TheTable.SetCellValue(rows / 2, 1, QStringLiteral("изменено"));
    state.ResumeTiming();
    e.Save();
    benchmark::DoNotOptimize(list.Items.back()->VALUE.size());
  }
  state.counters["init_ms"] = init / double(state.iterations());
}
BENCHMARK(BM_TableSave)->Args({1000, 10})->Unit(benchmark::kMillisecond);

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
