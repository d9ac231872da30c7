#include "UTags.h"

TTagList::TTagList() = default;
TTagList::~TTagList() = default;

TTagValue::TTagValue(const QString &ATag, const QString &AValue) : TAG(ATag), VALUE(AValue) {}

TTagValueList::TTagValueList() = default;
TTagValueList::~TTagValueList() = default;
