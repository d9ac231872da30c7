#pragma once
// What the estimate editor's benchmarks share: a scratch database filled once per process (filling
// the collection is what takes long), the client data module on it, a calculation with its plan
// that the stored entries belong to, and a shown parent window for the editors.

#include "BenchSupport.h"
#include "CalcEntrySeed.h"
#include "UBase_Form.h"
#include "UCalculation.h"

#include <functional>
#include <memory>

namespace EditorBench {

constexpr int kCalc = 1, kPlan = 2;

struct TWorldBase {
  BenchSupport::TDtaScratch s;
  std::unique_ptr<CalcTest::TOneCalc> calcs;
  TPCalc *calc = nullptr;
  std::unique_ptr<TBase_Form> parent;
  QString error;

  // The database of the editor's tables under Name, filled by Fill.
  bool MakeBase(const QString &Name, const std::function<bool(BenchSupport::TDtaScratch &)> &Fill) {
    if (!s.Open(Name, BenchSupport::EditorTables()) || !BenchSupport::AllowLargeStatements(s) ||
        !Fill(s)) {
      error = s.error.isEmpty() ? QStringLiteral("the collection did not fill") : s.error;
      return false;
    }
    App_Options = s.options.get();
    calcs = std::make_unique<CalcTest::TOneCalc>(kCalc, kPlan);
    calc = calcs->Calc;
    calc->OBJECT_TEXT = QStringLiteral("Объект строительства");
    parent = std::make_unique<TBase_Form>();
    parent->show();
    return true;
  }

  // An entry of Objects seeded objects (EstimateSeed's Seed), stored and locked.
  TPCalcSmeta *StoreEntry(int Objects, quint32 Seed) {
    return CalcTest::StoreSeededEntry(*calc, {.PID = kPlan,
                                              .CID = kCalc,
                                              .UserID = s.options->User_ID,
                                              .Name = QStringLiteral("Смета %1").arg(Objects),
                                              .Seed = Seed,
                                              .Objects = Objects});
  }

  virtual ~TWorldBase() {
    parent.reset();
    calcs.reset();
    App_Options = nullptr;
  }
};

// The world of World, made by its Make() at the first benchmark that asks; when that fails, every
// benchmark is skipped with the reason.
template <class TWorld> TWorld *MadeOnce(benchmark::State &state, std::unique_ptr<TWorld> &world) {
  static QString why;
  if (!world && why.isEmpty()) {
    world = std::make_unique<TWorld>();
    if (!world->Make()) {
      why = world->error;
      world.reset();
    }
  }
  if (!world)
    state.SkipWithError(qPrintable(why));
  return world.get();
}

} // namespace EditorBench
