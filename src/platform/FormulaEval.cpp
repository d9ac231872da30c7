#include "FormulaEval.h"

#include <muParser.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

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

// A formula's shape: its text with each number replaced by a variable, parsed once and kept as
// the parser's bytecode. The engine writes its formulas from a few templates, so a few shapes
// serve a whole recalculation and a formula is evaluated without being parsed again (parsing
// took nearly all of an evaluation). Without the optimizer the bytecode applies the operations
// in the order the text gives, as the parser folds the numbers of the whole text: the value is
// the same to the last bit.
struct TShape {
  mu::Parser parser;
  std::unique_ptr<double[]> values; // the variables, at fixed addresses
};

struct TFormulaEval::Impl {
  Impl() { parser.AddValIdent(readNumber); }
  mu::Parser parser;
  std::unordered_map<std::string, std::unique_ptr<TShape>> shapes;
  std::string shape;
  std::vector<double> numbers;

  bool evalByShape(const std::string &text, double &value);
};

namespace {

// Shapes kept at most (then forgotten all at once), numbers in one formula at most, and the
// longest text taken: anything beyond goes the whole way through the parser.
constexpr size_t kMaxShapes = 64;
constexpr size_t kMaxNumbers = 64;
constexpr size_t kMaxShapeText = 1000;

bool digitOrPoint(char c) {
  return (c >= '0' && c <= '9') || c == '.';
}

} // namespace

// False whenever the text is not a plain formula of numbers: it is then parsed whole, which
// gives its value or the parser's own error for it.
bool TFormulaEval::Impl::evalByShape(const std::string &text, double &value) {
  if (text.size() > kMaxShapeText)
    return false;
  shape.clear();
  numbers.clear();
  const char *p = text.data();
  const char *const end = p + text.size();
  while (p < end) {
    if (digitOrPoint(*p)) {
      // As readNumber reads it; a number run on into a letter or another number is the
      // parser's to refuse.
      double v = 0;
      const auto read = std::from_chars(p, end, v);
      if (read.ec != std::errc() || numbers.size() == kMaxNumbers)
        return false;
      p = read.ptr;
      if (p < end && (digitOrPoint(*p) || *p == 'e' || *p == 'E'))
        return false;
      shape += 'v';
      shape += std::to_string(numbers.size());
      numbers.push_back(v);
    } else if (*p == 'e' || *p == 'E') {
      return false;
    } else {
      shape += *p++;
    }
  }
  auto found = shapes.find(shape);
  if (found == shapes.end()) {
    if (shapes.size() >= kMaxShapes)
      shapes.clear();
    auto made = std::make_unique<TShape>();
    made->values = std::make_unique<double[]>(numbers.size());
    try {
      made->parser.EnableOptimizer(false);
      for (size_t i = 0; i < numbers.size(); ++i)
        made->parser.DefineVar("v" + std::to_string(i), &made->values[i]);
      made->parser.SetExpr(shape);
      made->parser.Eval(); // parses now: a shape that does not parse is not kept
    } catch (const mu::Parser::exception_type &) {
      return false;
    }
    found = shapes.emplace(shape, std::move(made)).first;
  }
  TShape &s = *found->second;
  std::copy(numbers.begin(), numbers.end(), s.values.get());
  try {
    value = s.parser.Eval();
  } catch (const mu::Parser::exception_type &) {
    return false;
  }
  return std::isfinite(value);
}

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
  if (m_impl->evalByShape(text, value)) {
    TFormulaResult r;
    r.Ok = true;
    r.Value = value;
    return r;
  }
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
