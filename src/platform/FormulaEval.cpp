#include "FormulaEval.h"

#include <muParser.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string>

namespace {

// Numbers read with from_chars before the parser's own reader, which builds a string stream
// with a locale for every number and took three quarters of an evaluation. Only an unsigned
// number starting with a digit or a point is taken here, so that signs stay operators as they
// are for the parser's reader; a number out of range is left to that reader, which refuses it.
int readNumber(const mu::char_type *expr, int *pos, mu::value_type *value) {
  if (!((*expr >= '0' && *expr <= '9') || *expr == '.'))
    return 0;
  const auto result = std::from_chars(expr, expr + std::strlen(expr), *value);
  if (result.ec != std::errc())
    return 0;
  *pos += int(result.ptr - expr);
  return 1;
}

} // namespace

struct TFormulaEval::Impl {
  Impl() { parser.AddValIdent(readNumber); }
  mu::Parser parser;
};

namespace {

bool allowedChar(QChar c) {
  if (c.isDigit() && c.unicode() < 128)
    return true;
  switch (c.unicode()) {
  case u'.':
  case u'e':
  case u'E':
  case u' ':
  case u'+':
  case u'-':
  case u'*':
  case u'/':
  case u'(':
  case u')':
    return true;
  default:
    return false;
  }
}

TFormulaResult failure(const QString &formula, const QString &why) {
  TFormulaResult r;
  r.Error = QStringLiteral("Формула \"%1\" не вычислена: %2").arg(formula, why);
  return r;
}

} // namespace

TFormulaEval::TFormulaEval() : m_impl(std::make_unique<Impl>()) {}
TFormulaEval::~TFormulaEval() = default;

QString TFormulaEval::EvaluationText(const QString &Formula) {
  QString text = Formula;
  text.replace(u',', u'.');
  return text;
}

TFormulaResult TFormulaEval::Eval(const QString &Formula) {
  const auto blank = [](QChar c) { return c.isSpace(); };
  if (std::all_of(Formula.cbegin(), Formula.cend(), blank))
    return failure(Formula, QStringLiteral("пустая формула"));
  // The parser's text made in the same pass that checks each sign (what EvaluationText gives,
  // in the parser's narrow characters).
  std::string text;
  text.reserve(size_t(Formula.size()));
  for (const QChar c : Formula) {
    if (c == u',') {
      text += '.';
      continue;
    }
    if (!allowedChar(c))
      return failure(Formula, QStringLiteral("недопустимый знак \"%1\"").arg(c));
    text += char(c.unicode());
  }
  double value = 0.0;
  try {
    m_impl->parser.SetExpr(text);
    value = m_impl->parser.Eval();
  } catch (const mu::Parser::exception_type &e) {
    return failure(Formula,
                   QStringLiteral("ошибка разбора (%1)").arg(QString::fromStdString(e.GetMsg())));
  }
  if (!std::isfinite(value))
    return failure(Formula, QStringLiteral("результат не является конечным числом"));
  TFormulaResult r;
  r.Ok = true;
  r.Value = value;
  return r;
}

TFormulaResult EvalFormula(const QString &Formula) {
  thread_local TFormulaEval evaluator;
  return evaluator.Eval(Formula);
}
