#pragma once
// An estimate entry of a calculation as the calculations window leaves it for the editor: on the
// plan node, its estimate seeded by the engine's generator (EstimateSeed), stored and locked by
// the current user. Used by the editor's tests and benchmarks.

#include "EstimateSeed.h"
#include "JsonFacade.h"
#include "UCalculation.h"
#include "UPSmeta.h"

#include <QStringList>

#include <functional>
#include <memory>

namespace CalcTest {

// The tables the estimate editor reads besides the calculation list.
inline const QStringList &EditorTables() {
  static const QStringList tables = {
      QStringLiteral("diffic_indexes"),   QStringLiteral("zarn_obj"),
      QStringLiteral("zarn_norms"),       QStringLiteral("norms_smr"),
      QStringLiteral("cost_indexes"),     QStringLiteral("correction_factors"),
      QStringLiteral("work_additional"),  QStringLiteral("work_related"),
      QStringLiteral("smr_diffic_index"), QStringLiteral("loc_objects"),
      QStringLiteral("loc_expand"),       QStringLiteral("cost_indicat"),
      QStringLiteral("smr_techn_index")};
  return tables;
}

// A calculation list over a data set of the calculation list's layout, holding one calculation
// (ID and CID ACalc) with its plan (APlan): what the editor's stored entries belong to.
struct TOneCalc {
  std::unique_ptr<TMemTable> DataSet = std::make_unique<TMemTable>();
  std::unique_ptr<TPCalcList> List;
  TPCalc *Calc = nullptr;

  TOneCalc(int ACalc, int APlan) {
    TPCalcData::LayoutDataSet(*DataSet);
    List = std::make_unique<TPCalcList>(DataSet.get());
    List->List.push_back(std::make_unique<TPCalc>());
    Calc = List->List.back().get();
    Calc->PCalcList = List.get();
    Calc->ID = Calc->CID = ACalc;
    Calc->PLAN->ID = APlan;
    Calc->PLAN->PID = Calc->PLAN->CID = ACalc;
  }
};

struct TSeededEntry {
  int PID = 0;    // the plan node
  int CID = 0;    // the calculation
  int UserID = 0; // owner, with the view and edit rights of user 7 besides
  quint8 TYP = 1;
  QString Name = QStringLiteral("Смета проекта");
  quint32 Seed = 1;
  int Objects = 1;
  // Changes the closed part before it is stored (an older VERSION, say).
  std::function<void(TJSON &)> AdjustClosed = {};
};

// Null when storing or locking fails.
inline TPCalcSmeta *StoreSeededEntry(TPCalc &Calc, const TSeededEntry &A) {
  TPCalcNode &plan = *Calc.PLAN;
  plan.NodeList.push_back(std::make_unique<TPCalcSmeta>(&plan));
  TPCalcSmeta *e = plan.NodeList.back().get();
  e->PID = A.PID;
  e->CID = A.CID;
  e->TYP = A.TYP;
  e->NAME = A.Name;
  e->USER_ID.VSet(A.UserID);
  e->PERMISS_VIEW = QStringLiteral("[7]");
  e->PERMISS_EDIT = QStringLiteral("[7]");
  e->INUSE.VSet(0);
  e->DATE_CALCULATION.VSet(EstimateSeed::DateCalc());
  e->DEVELOP_BEGIN.VSet(EstimateSeed::PeriodBegin());
  e->DEVELOP_END.VSet(EstimateSeed::PeriodEnd());
  e->DATE_SSR.VSet(EstimateSeed::PeriodBegin());
  if (!e->DB_Append())
    return nullptr;
  {
    EstimateSeed::TMemoryWorld world;
    TPSmeta s;
    EstimateSeed::Build(s, {.Seed = A.Seed, .Objects = A.Objects});
    s.AsString();
    s.ComposeSmeta(lvClose);
    if (A.AdjustClosed)
      A.AdjustClosed(s.JCLOSE);
    e->DESCRIPTION = Json::Dump(s.JCLOSE);
  }
  if (!e->DB_DescriptionUpdate() || !e->DB_LockSmeta())
    return nullptr;
  return e;
}

} // namespace CalcTest
