#include "UPObject.h"

#include "UPSmeta.h"

TPObject::TPObject(TPSmeta *AOwner) : Parent(AOwner), JSON(TJSON::object()) {
  WBList = std::make_unique<TWorkBase>(this);
  WAList = std::make_unique<TWorkList>(this, wcAdditional);
  WRList = std::make_unique<TWorkList>(this, wcRelated);
}
TPObject::~TPObject() = default;

POptions *TPObject::Options() const {
  return Parent != nullptr ? Parent->Options.get() : nullptr;
}

void TPObject::fOBL_SetModified() {
  if (Parent != nullptr)
    Parent->fOBL_SetModified();
}
