#pragma once
// A design object of an estimate: its base work and its additional and related works.

#include "UWorkAdditional.h"

class TPObject : public TBaseClass {
public:
  explicit TPObject(TPSmeta *AOwner);
  ~TPObject() override;

  TPSmeta *Parent = nullptr;
  TJSON JSON;
  TForCalc R;
  VString NAME;
  std::unique_ptr<TWorkBase> WBList;
  std::unique_ptr<TWorkList> WAList;
  std::unique_ptr<TWorkList> WRList;

  TPSmeta *Smeta() const { return Parent; }
  POptions *Options() const;
  // Tells the estimate's editor, when one shows it, that the estimate changed.
  void fOBL_SetModified();
};
