// The calculation list of one construction object holding 100 calculations of 10 estimate
// entries each, every entry with about 100 KB of estimate text in DESCRIPTION:
// - BM_WindowLoad: the calculations window's load sequence (ChangeFilter, LoadCalcOnly, Load,
//   LoadFull, SetCursor, Redraw, GetCursor) into the tree dataset. Goal: under 1 s.
// - BM_ConvertOlderLayout: the same rows in the older layout converted by UpdateDB (the rows'
//   new columns are emptied again, untimed, between runs). Goal: under 10 s.
// - BM_WindowPick: the calculations window (shown offscreen) given the object as its filter,
//   from the pick to the tree painted. Goal: under 1 s.
// - BM_WindowEntryDraw: one entry's row redrawn after an editor's save (TPCalcSmeta::Draw) and
//   the tree painted again. Goal: under 20 ms.
// Needs the private MariaDB server (source RUN_DIR/mariadb.env); run pinned to one core, e.g.
// taskset -c 4 build/bench/bench_calculations.

#include "BenchSupport.h"
#include "ProcessHeap.h"

#include "Form_Calculations.h"
#include "UCalculation.h"

#include <QApplication>
#include <QTreeView>

namespace {

constexpr int kCalcs = 100;
constexpr int kEntries = 10; // per calculation: 5 plan, 5 executive
constexpr int kRowsPerCalc = 3 + kEntries;
constexpr int kObject = 1;

// About 100 KB of estimate text (what the estimate's closed-part text weighs for a large one).
QString EstimateText(int id) {
  QString line = QStringLiteral("Работа %1: изыскания и проектирование, норма 12,5; "
                                "коэффициенты 1,15 1,2 0,85; цена 123456,78 руб.\n")
                     .arg(id);
  QString text;
  text.reserve(100 * 1024);
  while (text.size() < 100 * 1024)
    text += line;
  return text;
}

// An entry's TEXT: its descriptive fields and its 48 totals.
QString EntryText(int id) {
  QString t = QStringLiteral(R"({"TYP":"2","PRESSMARK":"%1-П","VERSION":"1","CALC_NUMBER":"%1",)"
                             R"("INFO":"","DATE_CALCULATION":"2024-02-01","DATE_SSR":"2024-01-01",)"
                             R"("DATE_CREATE":"2024-01-15","DEVELOP_BEGIN":"2024-01-01",)"
                             R"("DEVELOP_END":"2024-12-31","STATUS":"1","UPD_USER":"1",)"
                             R"("UPD_DATE":"2024-02-01")")
                  .arg(id);
  for (const TPCalcData::TTotal &total : TPCalcData::Totals())
    t += QStringLiteral(R"(,"%1":"%2,50")").arg(QLatin1String(total.Name)).arg(id % 1000 + 1);
  return t + u'}';
}

QString NameText(const QString &name, bool entry) {
  return QStringLiteral(R"({"NAME":"%1","USER_ID":"1","PERMISS_VIEW":[1],"PERMISS_EDIT":[1],)"
                        R"("INUSE":"0"%2})")
      .arg(name, entry ? QStringLiteral(R"(,"STATUS":"1")") : QString());
}

QVariant Cipher(const QString &text, int id) {
  if (text.isEmpty())
    return {};
  QString out;
  return TPCalcData::RowEncipher(text, id, out) ? QVariant(out) : QVariant();
}

// Rows inserted 20 to a statement (a statement stays well under the server's packet limit).
bool InsertRows(BenchSupport::TDtaScratch &s, const QString &columns, int count,
                const std::function<QVariantList(int)> &values) {
  s.db.transaction();
  QSqlQuery q(s.db);
  constexpr int per = 20;
  for (int from = 0; from < count; from += per) {
    QStringList rows;
    QVariantList all;
    for (int n = from; n < std::min(count, from + per); ++n) {
      const QVariantList v = values(n);
      QStringList marks;
      for (int k = 0; k < v.size(); ++k)
        marks << QStringLiteral("?");
      rows << QLatin1Char('(') + marks.join(QLatin1Char(',')) + QLatin1Char(')');
      all << v;
    }
    q.prepare(QStringLiteral("INSERT INTO calculation_list (%1) VALUES %2")
                  .arg(columns, rows.join(QLatin1Char(','))));
    for (const QVariant &v : all)
      q.addBindValue(v);
    if (!q.exec()) {
      s.error = q.lastError().text();
      s.db.rollback();
      return false;
    }
  }
  return s.db.commit();
}

// Row n of the object: calculation c = n / kRowsPerCalc, then its plan node, its executive node
// and its entries (the first half plan, the rest executive). Ids from 1.
struct TRow {
  int id, calc, kind, parent; // kind: 1 calculation, 2 / 3 node, 4 / 5 plan / executive entry
};
TRow RowAt(int n) {
  const int c = n / kRowsPerCalc, k = n % kRowsPerCalc, base = c * kRowsPerCalc + 1;
  TRow r{n + 1, base, 1, 0};
  if (k == 1 || k == 2) {
    r.kind = k + 1;
    r.parent = base;
  } else if (k >= 3) {
    r.kind = k - 3 < kEntries / 2 ? 4 : 5;
    r.parent = r.kind == 4 ? base + 1 : base + 2;
  }
  return r;
}

bool OpenScratch(BenchSupport::TDtaScratch &s, const QString &connection) {
  if (!s.Open(connection, {QStringLiteral("calculation_list"), QStringLiteral("loc_constr_objects"),
                           QStringLiteral("loc_contracts"), QStringLiteral("loc_customers"),
                           QStringLiteral("loc_settings")}))
    return false;
  // The tree reads the session through the options object.
  App_Options = s.options.get();
  return true;
}

// The object's rows in the tree's layout.
bool FillObject(BenchSupport::TDtaScratch &s, const QString &connection) {
  return OpenScratch(s, connection) &&
         InsertRows(s,
                    QStringLiteral("ID, SRT, CUSTOMER_ID, CONTRACT_ID, OBJECT_ID, PID, CID, TID, "
                                   "NAME, TEXT, DESCRIPTION"),
                    kCalcs * kRowsPerCalc, [](int n) {
                      const TRow r = RowAt(n);
                      const int tid = r.kind <= 3 ? r.kind : r.kind == 4 ? 10 : 20;
                      const bool entry = r.kind >= 4;
                      const QString name = r.kind == 1 ? QStringLiteral("Расчет %1").arg(r.id)
                                           : entry     ? QStringLiteral("Смета %1").arg(r.id)
                                                       : QString();
                      return QVariantList{
                          r.id,
                          r.id,
                          3,
                          2,
                          kObject,
                          r.parent,
                          r.calc,
                          tid,
                          Cipher(name.isEmpty() ? name : NameText(name, entry), r.id),
                          Cipher(entry ? EntryText(r.id) : QString(), r.id),
                          Cipher(entry ? EstimateText(r.id) : QString(), r.id)};
                    });
}

void BM_WindowLoad(benchmark::State &state) {
  BenchSupport::TDtaScratch s;
  if (!FillObject(s, QStringLiteral("bench_calc_window"))) {
    state.SkipWithError(qPrintable(s.error));
    App_Options = nullptr;
    return;
  }
  TMemTable tree;
  TPCalcData::LayoutDataSet(tree);
  TPCalcList list(&tree);
  for (auto _ : state) {
    list.List.clear();
    list.ChangeFilter(kObject, clfObject);
    list.LoadCalcOnly();
    list.Load();
    list.LoadFull();
    list.SetCursor();
    list.Redraw();
    list.GetCursor();
  }
  state.counters["rows"] = tree.RecordCount();
  if (tree.RecordCount() != kCalcs * kRowsPerCalc)
    state.SkipWithError("the tree does not hold every row");
  App_Options = nullptr;
}
BENCHMARK(BM_WindowLoad)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// The tree painted now, as the screen shows it.
void Paint(CalculationsWindow &w) {
  w.Tree->viewport()->repaint();
  QCoreApplication::processEvents();
}

void BM_WindowPick(benchmark::State &state) {
  BenchSupport::TDtaScratch s;
  if (!FillObject(s, QStringLiteral("bench_calc_pick"))) {
    state.SkipWithError(qPrintable(s.error));
    App_Options = nullptr;
    return;
  }
  {
    CalculationsWindow w;
    w.show();
    Paint(w);
    for (auto _ : state) {
      w.ChangeFilter(clfObject, kObject, QStringLiteral("Объект"));
      w.Tree->expandAll();
      Paint(w);
    }
    state.counters["rows"] = w.DataSet.RecordCount();
    if (w.DataSet.RecordCount() != kCalcs * kRowsPerCalc)
      state.SkipWithError("the tree does not hold every row");
  }
  App_Options = nullptr;
}
BENCHMARK(BM_WindowPick)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_WindowEntryDraw(benchmark::State &state) {
  BenchSupport::TDtaScratch s;
  if (!FillObject(s, QStringLiteral("bench_calc_draw"))) {
    state.SkipWithError(qPrintable(s.error));
    App_Options = nullptr;
    return;
  }
  {
    CalculationsWindow w;
    w.show();
    w.ChangeFilter(clfObject, kObject, QStringLiteral("Объект"));
    w.Tree->expandAll();
    Paint(w);
    // An entry in the middle of the tree, its totals changed as a save changes them.
    const TRow middle = RowAt(kCalcs / 2 * kRowsPerCalc + 3);
    TPCalcSmeta *entry = w.ListEntry(middle.id);
    if (!entry) {
      state.SkipWithError("no entry");
      App_Options = nullptr;
      return;
    }
    double total = 1;
    for (auto _ : state) {
      entry->T4.VSet(total += 1);
      entry->Draw();
      Paint(w);
    }
  }
  App_Options = nullptr;
}
BENCHMARK(BM_WindowEntryDraw)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(50);

void BM_ConvertOlderLayout(benchmark::State &state) {
  BenchSupport::TDtaScratch s;
  const bool filled =
      OpenScratch(s, QStringLiteral("bench_calc_convert")) &&
      InsertRows(
          s,
          QStringLiteral("ID, SRT, TYP, CUSTOMER_ID, CONTRACT_ID, OBJECT_ID, TEXT, "
                         "DESCRIPTION"),
          kCalcs * kRowsPerCalc, [&s](int n) {
            const TRow r = RowAt(n);
            TCalculation_List_Rec rec;
            rec.ID = r.id;
            rec.SRT = r.id;
            rec.CLAS = r.kind;
            rec.PARENT_ID = r.parent;
            rec.TYP = r.kind >= 4 ? 2 : 0;
            rec.NAME = QStringLiteral("Строка %1").arg(r.id);
            rec.USER_ID = 1;
            rec.PERMISS_VIEW = QStringLiteral("[1]");
            rec.PERMISS_EDIT = QStringLiteral("[1]");
            rec.PRESSMARK = QStringLiteral("%1-П").arg(r.id);
            QString text;
            s.dta->Calculation_Rec_ToText(rec, text);
            return QVariantList{
                r.id, r.id,    rec.TYP, 3,
                2,    kObject, text,    Cipher(r.kind >= 4 ? EstimateText(r.id) : QString(), r.id)};
          });
  if (!filled) {
    state.SkipWithError(qPrintable(s.error));
    App_Options = nullptr;
    return;
  }
  TOperationResult result = rOk;
  int converted = 0;
  for (auto _ : state) {
    state.PauseTiming();
    QSqlQuery(s.db).exec(
        QStringLiteral("UPDATE calculation_list SET PID = NULL, CID = NULL, TID = NULL, "
                       "NAME = NULL"));
    state.ResumeTiming();
    TPCalcList list(nullptr);
    result = list.UpdateDB();
    state.PauseTiming();
    QSqlQuery q(s.db);
    converted =
        q.exec(QStringLiteral("SELECT COUNT(*) FROM calculation_list WHERE TID > 0")) && q.next()
            ? q.value(0).toInt()
            : -1;
    state.ResumeTiming();
  }
  state.counters["rows"] = converted;
  if (result != rOk || converted != kCalcs * kRowsPerCalc)
    state.SkipWithError("not every row was converted");
  App_Options = nullptr;
}
BENCHMARK(BM_ConvertOlderLayout)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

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
