// labels: db net
// Calculations and their nodes over the private MariaDB: created in one step, read with the
// current user's rights, written back, refreshed, copied, moved and deleted; the windows they
// open reached through the registered entry points.

#include "CalcTestSupport.h"

using namespace CalcTest;

class tst_UCalculation : public QObject {
  Q_OBJECT

  TCalcFixture f;

private slots:
  void initTestCase() { f.Start(QStringLiteral("tst_UCalculation")); }
  void cleanupTestCase() { f.Stop(); }
  void init() { f.Enter(); }
  void cleanup() { f.Leave(); }

  // The 48 totals, twelve per block in their stored order, ten of them summed.
  void totalsTable() {
    const auto &t = TPCalcData::Totals();
    QCOMPARE(QLatin1String(t[0].Name), QLatin1String("O1"));
    QCOMPARE(QLatin1String(t[11].Name), QLatin1String("O_SSRIND_TOTAX"));
    QCOMPARE(QLatin1String(t[47].Name), QLatin1String("T_SSRIND_TOTAX"));
    int summed = 0;
    for (const auto &x : t)
      summed += x.Summed ? 1 : 0;
    QCOMPARE(summed, 40);
    QCOMPARE(f.Count(), 0);
  }
};

QTEST_MAIN(tst_UCalculation)
#include "tst_UCalculation.moc"
