// labels: unit
// Norm formulas as the engine writes them (decimal commas, blanks, parentheses) evaluated to the
// value the arithmetic gives; whatever is not plain arithmetic, and every result that is not a
// number, is an error naming the formula and never a value.

#include "FormulaEval.h"
#include "TextFormat.h"

#include <QTest>

#include <muParser.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <random>

namespace {

// The parser's number reader as the evaluator gives it: numbers read by from_chars.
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

class tst_FormulaEval : public QObject {
  Q_OBJECT

private slots:
  void values_data() {
    QTest::addColumn<QString>("formula");
    QTest::addColumn<double>("value");
    QTest::newRow("decimal commas") << "2,5 * 1,5" << 3.75;
    QTest::newRow("extrapolation below the table") << "2 - (3-2) / (20-10) * (10 - 5) * 0.8" << 1.6;
    QTest::newRow("network share") << "(2 + (5-3) / (40-20) * (30 - 20)) * 25,5 / 100" << 0.765;
    QTest::newRow("exponent of a general number text") << "1,5E-5 * 2" << 3e-5;
    QTest::newRow("unary minus") << "-2 * -3" << 6.0;
    QTest::newRow("leading and trailing blanks") << "  7 " << 7.0;
  }
  void values() {
    QFETCH(QString, formula);
    QFETCH(double, value);
    TFormulaEval eval;
    const TFormulaResult r = eval.Eval(formula);
    QVERIFY2(r.Ok, qPrintable(r.Error));
    QVERIFY(r.Error.isEmpty());
    QCOMPARE(r.Value, value);
  }

  void errors_data() {
    QTest::addColumn<QString>("formula");
    QTest::newRow("division by zero") << "1/0";
    QTest::newRow("zero by zero") << "0/0";
    QTest::newRow("empty") << "";
    QTest::newRow("blanks only") << "   ";
    QTest::newRow("a comma left over") << "1,5,2";
    QTest::newRow("power") << "2^3";
    QTest::newRow("function") << "sin(1)";
    QTest::newRow("named constant") << "_pi";
    QTest::newRow("a letter") << "2 * x";
    QTest::newRow("a lone exponent letter") << "2 * e";
    QTest::newRow("unbalanced parenthesis") << "(2 + 3";
    QTest::newRow("two numbers") << "2 3";
    QTest::newRow("overflow") << "1E308 * 10";
  }
  void errors() {
    QFETCH(QString, formula);
    TFormulaEval eval;
    const TFormulaResult r = eval.Eval(formula);
    QVERIFY(!r.Ok);
    QVERIFY(!r);
    QVERIFY2(r.Error.contains(QStringLiteral("\"%1\"").arg(formula)), qPrintable(r.Error));
  }

  // A formula evaluated from the kept shape of an earlier one gives what its whole text parsed
  // gives, to the last bit: the engine's templates with numbers of every size and sign, each
  // evaluated twice (the second time from its kept shape); one that has no value still fails.
  void sameValueAsTheWholeText() {
    mu::Parser whole;
    whole.AddValIdent(readNumber);
    const QStringList templates = {
        QStringLiteral("%1 - (%2-%1) / (%3-%4) * (%4 - %5) * 0.8"),
        QStringLiteral("%1 + (%2-%1) / (%3-%4) * (%5 - %4)"),
        QStringLiteral("(%2 + (%2-%1) / (%3-%4) * (%5 - %3) * 0.8) * %6 / %7"),
        QStringLiteral("%1 * %2 / %3"), QStringLiteral("%1 * %2")};
    std::mt19937_64 gen(17);
    std::uniform_real_distribution<double> mantissa(-10, 10);
    std::uniform_int_distribution<int> exponent(-9, 12);
    std::uniform_int_distribution<int> kind(0, 9);
    const auto number = [&]() {
      switch (kind(gen)) {
      case 0:
        return QStringLiteral("0");
      case 1:
        return QString::number(std::uniform_int_distribution<int>(1, 500)(gen));
      default:
        return TextFormat::generalText(mantissa(gen) * std::pow(10.0, exponent(gen)));
      }
    };
    TFormulaEval eval;
    int failures = 0;
    for (int i = 0; i < 3000; ++i) {
      QString formula = templates[i % templates.size()];
      for (int k = 1; k <= 7; ++k)
        formula.replace(QStringLiteral("%%1").arg(k), number());
      double expected = 0;
      bool valued = true;
      try {
        whole.SetExpr(TFormulaEval::EvaluationText(formula).toStdString());
        expected = whole.Eval();
      } catch (const mu::Parser::exception_type &) {
        valued = false;
      }
      valued = valued && std::isfinite(expected);
      for (int pass = 0; pass < 2; ++pass) {
        const TFormulaResult r = eval.Eval(formula);
        QVERIFY2(r.Ok == valued, qPrintable(formula + u' ' + r.Error));
        if (valued)
          QVERIFY2(std::bit_cast<quint64>(r.Value) == std::bit_cast<quint64>(expected),
                   qPrintable(formula));
        else
          QVERIFY2(r.Error.contains(formula), qPrintable(r.Error));
      }
      failures += valued ? 0 : 1;
    }
    // Some of them divide by zero: the failing way is taken too.
    QVERIFY(failures > 0);
  }

  // The stored text keeps its commas; the parser gets points.
  void evaluationText() {
    QCOMPARE(TFormulaEval::EvaluationText(QStringLiteral("2,5 * 1,5")),
             QStringLiteral("2.5 * 1.5"));
  }

  // One parser serves formula after formula: an error leaves nothing behind for the next one.
  void parserReused() {
    TFormulaEval eval;
    QVERIFY(!eval.Eval(QStringLiteral("1/0")));
    QCOMPARE(eval.Eval(QStringLiteral("1,15")).Value, 1.15);
    QVERIFY(!eval.Eval(QStringLiteral("(1")));
    QCOMPARE(EvalFormula(QStringLiteral("2 - (3-2) / (20-10) * (10 - 5) * 0.8")).Value, 1.6);
    QCOMPARE(EvalFormula(QStringLiteral("3")).Value, 3.0);
    QVERIFY(!EvalFormula(QStringLiteral("_pi")));
  }
};

TESVAR_TEST_GUILESS_MAIN(tst_FormulaEval)
#include "tst_FormulaEval.moc"
