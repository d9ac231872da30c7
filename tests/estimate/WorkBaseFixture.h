#pragma once
// One design object in an estimate of its own, for the tests of the engine's items: the
// estimate owns the options, the object its base work, the base work its five parts. A test
// that needs more (options, a recalculation date, coefficients) derives its own fixture from
// this one. The helpers beside it are what those tests compare and build with.

#include "JsonFacade.h"
#include "TesvarUtil.h"
#include "TextFormat.h"
#include "UOptions.h"
#include "UPObject.h"
#include "UPSmeta.h"

#include <QStringList>

#include <memory>

namespace EstimateTest {

inline TDate ymd(int y, int m, int d) {
  TDate t = 0;
  TextFormat::tryEncodeDate(y, m, d, &t);
  return t;
}

// The 15-digit text of a value, "-" when unassigned.
inline QString shown(const VDouble &v) {
  return v.ASSIGN ? v.ToString() : QStringLiteral("-");
}

// The keys of a JSON object in their stored order.
inline QStringList keysOf(const TJSON &obj) {
  QStringList keys;
  for (auto it = obj.begin(); it != obj.end(); ++it)
    keys << QString::fromStdString(it.key());
  return keys;
}

} // namespace EstimateTest

struct TWorkBaseFixture {
  TPSmeta smeta;
  TPObject *object = nullptr;

  // The estimate's type is set before the object is made: the object's stage follows it.
  explicit TWorkBaseFixture(int Typ = 0) {
    smeta.CLR.TYP = Typ;
    smeta.List.push_back(std::make_unique<TPObject>(&smeta));
    object = smeta.List.back().get();
  }

  POptions &Options() { return *smeta.Options; }
  TWorkBase &WorkBase() { return *object->WBList; }
  TBaseData &BaseData() { return *WorkBase().BaseData; }
  TCoeffList &Coeffs() { return *WorkBase().CoeffList; }
  TStage &Stage() { return *WorkBase().STAGE; }
  TConType &ConType() { return *WorkBase().ConType; }
  TSectionsList &Sections() { return *WorkBase().Sections; }
};
