// labels: unit
// The reference tables an estimate makes for itself when no editor hands it any.

#include "UEstimateEditor.h"

#include <QtTest>

// Builds the tables an estimate owns and checks their layout and one stored value. Qt Test pairs
// columns_data with columns by name and runs the latter once per row, so the two must be renamed
// together. Both tests make a fresh TOwnTables, so no row leaves data for the next.
class tst_UEstimateEditor : public QObject {
  Q_OBJECT
private slots:
  void columns_data();
  void columns();
  void objectUidAboveSignedRange();
};

void tst_UEstimateEditor::columns_data() {
  QTest::addColumn<QString>("table");
  QTest::addColumn<QString>("field");
  QTest::addColumn<int>("type");
  QTest::addColumn<int>("count");
  // The count is that of the whole table, so a column added to OL changes the number in all three
  // of its rows.
  QTest::newRow("NORMS C_NZT") << "NORMS" << "C_NZT" << int(TFieldType::Float) << 7;
  QTest::newRow("NORMS IDNT") << "NORMS" << "IDNT" << int(TFieldType::String) << 7;
  QTest::newRow("MSMR UPD_DATE") << "MSMR" << "UPD_DATE" << int(TFieldType::DateTime) << 15;
  QTest::newRow("MSMR RNZT") << "MSMR" << "RNZT" << int(TFieldType::Float) << 15;
  QTest::newRow("MIND MY") << "MIND" << "MY" << int(TFieldType::Date) << 6;
  QTest::newRow("OL UID") << "OL" << "UID" << int(TFieldType::LargeInt) << 45;
  QTest::newRow("OL DESC") << "OL" << "DESC" << int(TFieldType::Memo) << 45;
  QTest::newRow("OL USE") << "OL" << "USE" << int(TFieldType::Boolean) << 45;
}

void tst_UEstimateEditor::columns() {
  QFETCH(QString, table);
  QFETCH(QString, field);
  QFETCH(int, type);
  QFETCH(int, count);
  EstimateTables::TOwnTables own;
  // A name outside the three listed falls through to OL.
  TMemTable *t = table == "NORMS"  ? &own.NORMS
                 : table == "MSMR" ? &own.MSMR
                 : table == "MIND" ? &own.MIND
                                   : &own.OL;
  QVERIFY(t->Active());
  QCOMPARE(t->FieldCount(), count);
  QVERIFY(t->FindField(field).IsValid());
  QCOMPARE(int(t->FindField(field).DataType()), type);
}

void tst_UEstimateEditor::objectUidAboveSignedRange() {
  EstimateTables::TOwnTables own;
  own.OL.Append();
  // Above 2147483647, the signed 32-bit limit: cut to that width it would come back as -294967296.
  own.OL.FieldByName("UID").SetAsLargeInt(4000000000LL);
  own.OL.Post();
  QCOMPARE(own.OL.FieldByName("UID").AsLargeInt(), 4000000000LL);
}

TESVAR_TEST_GUILESS_MAIN(tst_UEstimateEditor)
#include "tst_UEstimateEditor.moc"
