#pragma once
// One design object in an estimate of its own, for the tests of the base work's parts: the
// estimate owns the options, the object its base work, the base work its five parts.

#include "UOptions.h"
#include "UPObject.h"
#include "UPSmeta.h"

#include <memory>

struct TWorkBaseFixture {
  TPSmeta smeta;
  TPObject *object = nullptr;

  TWorkBaseFixture() {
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
