/*
 * Turns literals into day serials and JSON values through TextFormat and Json, stopping the
 * program when either refuses one.
 */
#include "TestFixtures.h"

#include <QtGlobal>

namespace TestFixtures {

TDate dateOf(int year, int month, int day) {
  TDate serial = -1;
  if (!TextFormat::tryEncodeDate(year, month, day, &serial))
    qFatal("bad fixture date");
  return serial;
}

TJSON jsonOf(const QString &text) {
  TJSON value;
  if (!Json::Parse(text, value))
    qFatal("fixture is not JSON: %s", qPrintable(text));
  return value;
}

} // namespace TestFixtures
