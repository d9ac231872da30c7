#pragma once
// Fixture values that tests build from literals. A literal that does not make one is a fault of
// the test itself: the program stops (qFatal) rather than test with a wrong value.

#include "JsonFacade.h"
#include "TextFormat.h"

#include <QString>

namespace TestFixtures {

// The day serial of a calendar date.
TDate dateOf(int year, int month, int day);
// The JSON value a literal text stands for.
TJSON jsonOf(const QString &text);

} // namespace TestFixtures
