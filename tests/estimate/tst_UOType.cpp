// labels: unit
// The digits of a design object's type code: network (hundreds exactly 1, so 1100 is not one),
// how the natural indicator is entered (tens) and how the norm is found (units), user objects
// (thousands).

#include "UOType.h"

#include <QtTest>

// Runs seven digit predicates over a table of codes. A single call of predicates() checks one code
// against all seven expectations, so a change to one predicate that upsets another digit shows up
// on the same row.
class tst_UOType : public QObject {
  Q_OBJECT
private slots:
  void predicates_data();
  void predicates();
};

// QtTest pairs this with predicates() by the _data suffix. The values of a row are streamed in the
// order of the addColumn calls.
void tst_UOType::predicates_data() {
  QTest::addColumn<int>("code");
  QTest::addColumn<bool>("user");
  QTest::addColumn<bool>("network");
  QTest::addColumn<bool>("realNP");
  QTest::addColumn<bool>("integerNP");
  QTest::addColumn<bool>("normRowNP");
  QTest::addColumn<bool>("tableNorm");
  QTest::addColumn<bool>("perUnitNorm");
  //                           code   user   net    real   int    row    table  unit
  QTest::newRow("0") << 0 << false << false << true << false << false << true << false;
  QTest::newRow("20") << 20 << false << false << false << false << true << true << false;
  // Tens 9 and units 9 match none of the predicates, so an unknown digit yields false throughout
  // and not a default kind.
  QTest::newRow("99") << 99 << false << false << false << false << false << false << false;
  QTest::newRow("100") << 100 << false << true << true << false << false << true << false;
  QTest::newRow("111") << 111 << false << true << false << true << false << false << true;
  QTest::newRow("120") << 120 << false << true << false << false << true << true << false;
  QTest::newRow("121") << 121 << false << true << false << false << true << false << true;
  QTest::newRow("199") << 199 << false << true << false << false << false << false << false;
  QTest::newRow("200") << 200 << false << false << true << false << false << true << false;
  // Read by digits, 1021 has thousands 1 for a user object, tens 2 for a norm row and units 1 for
  // a norm per unit.
  QTest::newRow("1021") << 1021 << true << false << false << false << true << false << true;
  QTest::newRow("1100") << 1100 << true << false << true << false << false << true << false;
  // Thousands must be exactly 1: 2000 is no user object, though 1021 and 1100 are.
  QTest::newRow("2000") << 2000 << false << false << true << false << false << true << false;
}

void tst_UOType::predicates() {
  QFETCH(int, code);
  QFETCH(bool, user);
  QFETCH(bool, network);
  QFETCH(bool, realNP);
  QFETCH(bool, integerNP);
  QFETCH(bool, normRowNP);
  QFETCH(bool, tableNorm);
  QFETCH(bool, perUnitNorm);
  QCOMPARE(OType_isUserObject(code), user);
  QCOMPARE(OType_isNetwork(code), network);
  QCOMPARE(OType_isRealNP(code), realNP);
  QCOMPARE(OType_isIntegerNP(code), integerNP);
  QCOMPARE(OType_isNormRowNP(code), normRowNP);
  QCOMPARE(OType_isTableNorm(code), tableNorm);
  QCOMPARE(OType_isPerUnitNorm(code), perUnitNorm);
}

TESVAR_TEST_GUILESS_MAIN(tst_UOType)
#include "tst_UOType.moc"
