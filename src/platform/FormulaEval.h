#pragma once
// Arithmetic formula texts evaluated to a number: the norm formulas of the estimate engine.
//
// A formula is stored and shown with the program's decimal comma; it is evaluated with every ","
// taken as ".". Only plain arithmetic is accepted: digits, the decimal point, exponents of
// numbers ("1E-5"), blanks, + - * / and parentheses. Anything else (a letter, "^", a function, a
// named constant, a comma left over between two numbers) is refused before the parser sees it,
// because the parser would otherwise read it in its own way ("1,5" as two results, the last one
// kept). An empty text, a text that does not parse and a result that is not a finite number
// (1/0, 0/0) are errors that name the formula as given; an error never gives a value.

#include <QString>

#include <memory>

struct TFormulaResult {
  bool Ok = false;
  double Value = 0.0; // meaningful only when Ok
  QString Error;      // the formula and why it failed; empty when Ok
  explicit operator bool() const { return Ok; }
};

// One parser, made once and given each formula in turn (making a parser costs far more than
// evaluating a norm formula), and the parsed shapes of the formulas seen (their numbers as
// variables), so that a formula of a known shape is evaluated without parsing its text again.
class TFormulaEval {
public:
  TFormulaEval();
  ~TFormulaEval();
  TFormulaEval(const TFormulaEval &) = delete;
  TFormulaEval &operator=(const TFormulaEval &) = delete;

  TFormulaResult Eval(const QString &Formula);

  // The text the parser is given: every "," as ".".
  static QString EvaluationText(const QString &Formula);

private:
  struct Impl;
  std::unique_ptr<Impl> m_impl;
};

// The program's evaluator (one per thread; the program has one thread).
TFormulaResult EvalFormula(const QString &Formula);
