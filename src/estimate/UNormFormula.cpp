/*
 * Hands a norm formula to the evaluator and writes Value only on success; on failure Value keeps
 * the caller's number and the user gets the error box.
 */
#include "UNormFormula.h"

#include "FormulaEval.h"
#include "UPrompts.h"

bool EvalNormFormula(const QString &Formula, double &Value) {
  const TFormulaResult r = EvalFormula(Formula);
  if (r.Ok) {
    Value = r.Value;
    return true;
  }
  Prompts::Ask(Prompts::MessageRequest(mError, {bOk},
                                       QStringLiteral("Script Eval Error\r%1").arg(r.Error),
                                       Prompts::ErrorHeader.toString()));
  return false;
}
