// labels: unit
// RoundDigits takes a short way around its fixed text where the text cannot decide otherwise:
// on millions of seeded values, ties and their neighbours among them, it gives exactly what the
// text read back gives.

#include "TesvarUtil.h"

#include <QtTest>

#include <cmath>
#include <random>

namespace {

double byText(int digits, double value) {
  return TextFormat::toDouble(FloatToFixed(digits, value));
}

} // namespace

class tst_RoundDigits : public QObject {
  Q_OBJECT
private slots:
  void sameAsText_data();
  void sameAsText();
};

void tst_RoundDigits::sameAsText_data() {
  QTest::addColumn<int>("kind");
  QTest::newRow("money times coefficients") << 0;
  QTest::newRow("halves and their neighbours") << 1;
  QTest::newRow("any magnitude") << 2;
  QTest::newRow("results of the tax split") << 3;
}

void tst_RoundDigits::sameAsText() {
  QFETCH(int, kind);
  std::mt19937_64 gen(20231217 + kind);
  std::uniform_int_distribution<int> digitsOf(0, 10);
  std::uniform_int_distribution<long long> cents(-10000000000LL, 10000000000LL);
  std::uniform_int_distribution<int> thousandths(500, 3000);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  std::uniform_int_distribution<int> exponent(-9, 17);
  std::uniform_int_distribution<int> ulps(-4, 4);
  const int count = 600000;
  int mismatches = 0;
  QString first;
  for (int i = 0; i < count; ++i) {
    const int digits = kind == 1 ? i % 9 : digitsOf(gen);
    double value = 0;
    switch (kind) {
    case 0: // an amount with 2 decimals times one to three coefficients with 3
      value = double(cents(gen)) / 100;
      for (int n = i % 3; n >= 0; --n)
        value *= double(thousandths(gen)) / 1000;
      break;
    case 1: { // (k + 1/2) / 10^digits, and a few ulps either side
      const double k = std::floor(unit(gen) * std::pow(10.0, 1 + i % 12));
      value = (k + 0.5) / std::pow(10.0, digits);
      for (int u = ulps(gen); u != 0; u += u > 0 ? -1 : 1)
        value = std::nextafter(value, u > 0 ? INFINITY : -INFINITY);
      if (i % 2)
        value = -value;
      break;
    }
    case 2:
      value = (unit(gen) * 2 - 1) * std::pow(10.0, exponent(gen));
      break;
    default: // a price over (100 - rate) x 100, and a rate's share of it
      value =
          double(cents(gen)) / 100 / (100 - (i % 25)) * 100 * (i % 2 ? double(i % 25) / 100 : 1);
      break;
    }
    const double fast = RoundDigits(digits, value);
    const double text = byText(digits, value);
    if (fast != text || std::signbit(fast) != std::signbit(text)) {
      if (mismatches++ == 0)
        first = QStringLiteral("RoundDigits(%1, %2) = %3, text %4")
                    .arg(digits)
                    .arg(value, 0, 'g', 17)
                    .arg(fast, 0, 'g', 17)
                    .arg(text, 0, 'g', 17);
    }
  }
  QVERIFY2(mismatches == 0, qPrintable(QString::number(mismatches) + QStringLiteral(": ") + first));
}

TESVAR_TEST_GUILESS_MAIN(tst_RoundDigits)
#include "tst_RoundDigits.moc"
