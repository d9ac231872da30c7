#pragma once
// The store of window positions, reached by the base windows and implemented by the options
// object. A window is only passed through here: the store's implementation reads and places
// it through the windows the program body registers.

#include <QString>

class QWidget;

// Where windows keep their positions between runs (the module settings file of the options
// object). The options object implements it and registers itself at start-up; while nothing is
// registered, positions are neither saved nor restored.
class IFormPositions {
public:
  virtual ~IFormPositions() = default;
  // Keys: the form's class name, Suffix, "_U_", the user number, "_Left"/"_Top"/...
  virtual void SaveFormPos(QWidget *Form, const QString &Suffix) = 0;
  virtual void RestoreFormPos(QWidget *Form, const QString &Suffix) = 0;
};
void SetFormPositions(IFormPositions *store);
IFormPositions *FormPositions();
