// labels: unit
// The stored status code and the tree image of an estimate item.

#include "UWorkAdditional.h"

#include <QtTest>

// Pins the decimal layout of an estimate item's stored status code and the tree image chosen from
// that code. A code is the status itself, plus 100 when the item is not used and plus 1000 when it
// is deleted. The table-driven slots take their rows from the _data slot of the same name, then
// write or parse a code on a fresh TBaseClass and compare the flags, the status or the image.
class tst_UWorkAdditional_Status : public QObject {
  Q_OBJECT
private slots:
  void generateAndParse_data();
  void generateAndParse();
  void statusOverHundredStoredAsNotCalculated();
  void imageIndex_data();
  void imageIndex();
};

void tst_UWorkAdditional_Status::generateAndParse_data() {
  QTest::addColumn<bool>("used");
  QTest::addColumn<bool>("deleted");
  QTest::addColumn<int>("status");
  QTest::addColumn<int>("code");
  QTest::newRow("used calculated") << true << false << 90 << 90;
  QTest::newRow("not used") << false << false << 90 << 190;
  QTest::newRow("deleted not used") << false << true << 90 << 1190;
  QTest::newRow("missing status") << true << false << 0 << 0;
  QTest::newRow("deleted used warning") << true << true << 80 << 1080;
}

void tst_UWorkAdditional_Status::generateAndParse() {
  QFETCH(bool, used);
  QFETCH(bool, deleted);
  QFETCH(int, status);
  QFETCH(int, code);
  TBaseClass item;
  item.FUsed = used;
  item.FDeleted = deleted;
  item.FStatus = status;
  QCOMPARE(item.ST_Generate(), code);
  TBaseClass back;
  back.ST_Parse(code);
  QCOMPARE(back.is_ST_Used(), used);
  QCOMPARE(back.is_ST_Deleted(), deleted);
  QCOMPARE(back.Get_ST_Status(), status);
}

void tst_UWorkAdditional_Status::statusOverHundredStoredAsNotCalculated() {
  TBaseClass item;
  item.Set_ST_Calculated();
  item.Set_ST_Deleted();
  // A status over a hundred would run into the digits of the flags, so 1000 is kept as 10; the
  // deleted mark then adds 1000, which gives 1010.
  item.Set_ST_Status(1000);
  QCOMPARE(item.ST_Generate(), 1010);
  TBaseClass back;
  back.ST_Parse(item.ST_Generate());
  QVERIFY(back.is_ST_Deleted());
  QVERIFY(back.is_ST_Used());
  QCOMPARE(back.Get_ST_Status(), 10);
}

void tst_UWorkAdditional_Status::imageIndex_data() {
  QTest::addColumn<int>("code");
  QTest::addColumn<int>("image");
  // 1190 carries both flags, 1000 and 100, and the deleted image 12 is taken before the not-used
  // image 11.
  QTest::newRow("deleted and not used: deleted wins") << 1190 << 12;
  QTest::newRow("not used") << 190 << 11;
  QTest::newRow("not calculated") << 10 << 14;
  QTest::newRow("fifty") << 50 << 0;
  QTest::newRow("locked") << 99 << 15;
  QTest::newRow("calculated") << 90 << 10;
  QTest::newRow("warning") << 80 << 13;
}

void tst_UWorkAdditional_Status::imageIndex() {
  QFETCH(int, code);
  QFETCH(int, image);
  TBaseClass item;
  item.ST_Parse(code);
  QCOMPARE(item.ST_ImageIndex(), image);
}

TESVAR_TEST_GUILESS_MAIN(tst_UWorkAdditional_Status)
#include "tst_UWorkAdditional_Status.moc"
