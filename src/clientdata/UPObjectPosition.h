#pragma once
// What the factor and work loaders need of a design object: its place in the norms collection
// and the calculation date of its estimate. The design object implements it; callers without
// one (the tests, the benchmark) pass the plain record.

#include "Tesvar_Types.h"

class IPObjectPosition {
public:
  virtual ~IPObjectPosition() = default;
  // Collection, chapter, part, table and object; 0 in a trailing place is the whole level above.
  virtual int SB() const = 0;
  virtual int CHAPT() const = 0;
  virtual int PART() const = 0;
  virtual int TAB() const = 0;
  virtual int OBJ() const = 0;
  // DATECALC of the estimate's options.
  virtual TDate DATECALC() const = 0;
};

struct TPObjectPosition final : IPObjectPosition {
  int Sb = 0, Chapt = 0, Part = 0, Tab = 0, Obj = 0;
  TDate DateCalc = 0;

  TPObjectPosition() = default;
  TPObjectPosition(int ASb, int AChapt, int APart, int ATab, int AObj, TDate ADateCalc)
      : Sb(ASb), Chapt(AChapt), Part(APart), Tab(ATab), Obj(AObj), DateCalc(ADateCalc) {}
  int SB() const override { return Sb; }
  int CHAPT() const override { return Chapt; }
  int PART() const override { return Part; }
  int TAB() const override { return Tab; }
  int OBJ() const override { return Obj; }
  TDate DATECALC() const override { return DateCalc; }
};
