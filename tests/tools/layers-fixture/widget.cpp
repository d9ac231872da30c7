/*
 * Calls a QWidget member, so the unit refers to a Qt Widgets symbol.
 */
#include <QtWidgets/QWidget>

void fixtureShow(QWidget &window) {
  window.show();
}
