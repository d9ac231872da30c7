#pragma once
// A norm formula evaluated by the program's evaluator for the design object's norm operations.
// A formula that cannot be evaluated is shown to the user in the box "Script Eval Error" (with
// the formula as stored, decimal commas kept) and gives false: a norm is never taken as 0 from a
// formula that did not evaluate.

#include <QString>

bool EvalNormFormula(const QString &Formula, double &Value);
