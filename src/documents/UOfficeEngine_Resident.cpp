/*
 * Keeps one lazily made office engine for the program, or hands out one installed from outside
 * instead. Both pointers live in function-local statics. Installing an engine, or setting it back
 * to null, first destroys the program's own.
 */
#include "UApp_Options.h"
#include "UOfficeEngine.h"

#include <QCoreApplication>

#include <memory>

namespace {

std::unique_ptr<TOfficeEngine> &ownEngine() {
  static std::unique_ptr<TOfficeEngine> engine;
  return engine;
}

TOfficeEngine *&installedEngine() {
  static TOfficeEngine *engine = nullptr;
  return engine;
}

} // namespace

TOfficeEngine &ResidentOffice() {
  if (TOfficeEngine *installed = installedEngine())
    return *installed;
  std::unique_ptr<TOfficeEngine> &own = ownEngine();
  if (!own) {
    own = std::make_unique<TOfficeEngine>(App_Options != nullptr ? App_Options->Install().Office
                                                                 : TOfficeSettings());
    // A program that forgot to end it still does not leave the office process behind.
    static bool routineAdded = false;
    // Without an application object the flag stays false, so the next making of an engine tries
    // again.
    if (!routineAdded && QCoreApplication::instance() != nullptr) {
      qAddPostRoutine(EndResidentOffice);
      routineAdded = true;
    }
  }
  return *own;
}

void SetResidentOffice(TOfficeEngine *AEngine) {
  EndResidentOffice();
  installedEngine() = AEngine;
}

void EndResidentOffice() {
  ownEngine().reset();
}
