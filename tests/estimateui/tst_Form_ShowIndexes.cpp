// labels: db net gui
// The cost-index window's own operations over the private MariaDB: the man-day cost read from
// the deciphered rows of cost_indicat, and the cost index over a development period from the
// monthly indexes of type 2 valid at the date, with -1 and the kept values when there is none.

#include "Datamodule.h"
#include "DtaReplicatedRows.h"
#include "Form_ShowIndexes.h"
#include "PromptScript.h"

#include <QtTest>

using namespace DtaTest;

namespace {

TDate indexDay(int y, int m, int d) {
  TDate t = 0;
  TextFormat::tryEncodeDate(y, m, d, &t);
  return t;
}

} // namespace

class tst_Form_ShowIndexes : public QObject {
  Q_OBJECT

  TDtaFixture f;

private slots:
  void initTestCase() { f.Start(QStringLiteral("tst_Form_ShowIndexes")); }
  void cleanupTestCase() { f.Stop(); }
  void init() {
    f.Enter();
    f.CreateFromCatalogue(QStringLiteral("cost_indexes"));
    f.CreateFromCatalogue(QStringLiteral("cost_indicat"));
    // Type 2 for January to March 2021 and May 2021; another type's row in February is not
    // read; a type 2 row no longer valid in 2022 is not read either.
    QList<TJSON> rows;
    int id = 0;
    for (const char *spec :
         {"2 2021-01 1.01", "2 2021-02 1.02", "2 2021-03 1.03", "2 2021-05 1.05", "21 2021-02 5"})
      rows << CostIndexRecord(++id, QString::fromLatin1(spec));
    rows << CostIndexRecord(++id, QStringLiteral("2 2021-03 9"),
                            QStringLiteral("2020-01-01 2021-12-31"));
    StoreReplicated(f, QStringLiteral("cost_indexes"), rows);
    const TJSON demo = f.control->State(QStringLiteral("ref_cost_indicat"));
    QVERIFY(demo.is_array() && !demo.empty());
    QList<TJSON> indicat;
    for (const TJSON &r : demo)
      indicat << r;
    StoreReplicated(f, QStringLiteral("cost_indicat"), indicat);
  }
  void cleanup() { f.Leave(); }

  void futureIndex_data() {
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("end");
    QTest::addColumn<double>("index");
    QTest::addColumn<QString>("formula");
    QTest::newRow("period from the 1st: no factor before it")
        << "2021-03-01"
        << "2021-03-31" << 1.01 * 1.02 * 1.015
        << "1,01 * 1,02 * ( (([(1,03 - 1) * 31 / 31 + 1] - 1) / 2 + 1) )";
    QTest::newRow("one row within one month")
        << "2021-03-11"
        << "2021-03-20" << 1.01 * 1.02 * ((1.02 - 1) * 10 / 31 + 1) * ((0.03 * 10 / 31) / 2 + 1)
        << "1,01 * 1,02 * ((1,02 - 1) * 10  / 31 + 1) * ( (([(1,03 - 1) * 10 / 31 + 1] - 1) / 2 "
           "+ 1) )";
    QTest::newRow("no row in the period") << "2021-04-01"
                                          << "2021-04-30" << -1.0 << QString();
  }
  void futureIndex() {
    QFETCH(QString, start);
    QFETCH(QString, end);
    QFETCH(double, index);
    QFETCH(QString, formula);
    const auto date = [](const QString &t) {
      return indexDay(t.left(4).toInt(), t.mid(5, 2).toInt(), t.mid(8).toInt());
    };
    PromptScript script;
    TShowIndexes w;
    // A value from before, which a period without indexes leaves.
    w.FutureIndex = 1.5;
    w.PersonPrice = 2;
    QString got;
    const double value = w.CCalculate_Future_Index(indexDay(2022, 6, 1), date(start), date(end),
                                                   indexDay(2021, 1, 1), got);
    QVERIFY2(qAbs(value - index) < 1e-9, qPrintable(QString::number(value, 'g', 17)));
    if (index > 0) {
      QCOMPARE(got, formula);
      QCOMPARE(w.FutureIndex, value);
      QVERIFY(qAbs(w.TotalPrice() - value * 2) < 1e-9);
    } else {
      QCOMPARE(w.FutureIndex, 1.5);
    }
    QVERIFY2(script.done(), qPrintable(script.report()));
  }

  // The cost and its date come from the row's enciphered text; no row at the date is -1.
  void personPrice_data() {
    QTest::addColumn<QString>("date");
    QTest::addColumn<double>("price");
    QTest::addColumn<QString>("priceDate");
    QTest::newRow("2021") << "2021-06-01" << 8250.0 << "01.01.2020";
    QTest::newRow("2024") << "2024-06-01" << 9870.0 << "01.01.2023";
    QTest::newRow("before any row") << "2019-06-01" << -1.0 << "31.12.1999";
  }
  void personPrice() {
    QFETCH(QString, date);
    QFETCH(double, price);
    QFETCH(QString, priceDate);
    PromptScript script;
    TShowIndexes w;
    TDate when = indexDay(1999, 12, 31);
    const double got =
        w.Calculate_Person_Price(indexDay(date.left(4).toInt(), date.mid(5, 2).toInt(), 1), when);
    QCOMPARE(got, price);
    QCOMPARE(w.PersonPrice, price);
    QCOMPARE(TextFormat::dateText(when), priceDate);
    QVERIFY2(script.done(), qPrintable(script.report()));
  }

  void indexAsBuilt() {
    TShowIndexes w;
    QString formula = QStringLiteral("kept");
    QCOMPARE(w.Calculate_Index(indexDay(2022, 1, 1), indexDay(2021, 1, 1), indexDay(2023, 1, 1),
                               formula),
             -1.0);
    QCOMPARE(formula, QStringLiteral("kept"));
  }
};

TESVAR_TEST_MAIN(tst_Form_ShowIndexes)
#include "tst_Form_ShowIndexes.moc"
