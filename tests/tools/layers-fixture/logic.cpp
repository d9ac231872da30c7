/*
 * Needs Qt Core alone, so the unit refers to no widget symbol.
 */
#include <QString>

QString fixtureText() {
  return QStringLiteral("logic");
}
