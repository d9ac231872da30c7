// labels: unit
// Norm formulas as the engine writes them (decimal commas, blanks, parentheses) evaluated to the
// value the arithmetic gives; whatever is not plain arithmetic, and every result that is not a
// number, is an error naming the formula and never a value.

#include "FormulaEval.h"

#include <QTest>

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

QTEST_GUILESS_MAIN(tst_FormulaEval)
#include "tst_FormulaEval.moc"
