// labels: db
// Reading a query's current row through the dataset interface: columns found by name without
// regard to case, each kind in the representation the in-memory table uses, NULL as Null, and
// the reader following the query from row to row.
#include "DataSetRead.h"
#include "MemTable.h"
#include "TestDb.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

class tst_DataSetRead : public QObject {
  Q_OBJECT
private:
  QString m_dbName;
  QSqlDatabase m_db;

private slots:
  void initTestCase() {
    QString error;
    // The tests work in a database of their own; an empty name is how a failed creation shows.
    m_dbName = TestDb::createScratchDatabase(QStringLiteral("dsread"), &error);
    QVERIFY2(!m_dbName.isEmpty(), qPrintable(error));
    m_db = TestDb::open(QStringLiteral("dsread_db"), m_dbName, &error);
    QVERIFY2(m_db.isOpen(), qPrintable(error));
    QSqlQuery q(m_db);
    QVERIFY2(q.exec(QStringLiteral(
                 "CREATE TABLE samples (ID INT PRIMARY KEY, BIG BIGINT, PRICE DECIMAL(12,2), "
                 "RATE DOUBLE, NAME VARCHAR(50), D DATE, DT DATETIME, FLAG TINYINT(1), "
                 "MEMO TEXT, RAW BLOB, N INT NULL)")),
             qPrintable(q.lastError().text()));
    QVERIFY(q.prepare(QStringLiteral("INSERT INTO samples VALUES (?,?,?,?,?,?,?,?,?,?,?)")));
    // 5000000000 does not fit in 32 bits, the price is bound as text to keep its decimals exact,
    // and the blob's length is given since it holds a zero byte.
    const QVariantList first{1,
                             qlonglong(5000000000),
                             QStringLiteral("1234.50"),
                             0.125,
                             QStringLiteral("Проект «Ё»"),
                             QDate(2021, 3, 5),
                             QDateTime(QDate(2021, 3, 5), QTime(10, 30)),
                             1,
                             QStringLiteral("длинный текст"),
                             QByteArray("\x00\x01\xff", 3),
                             QVariant()};
    for (const QVariant &v : first)
      q.addBindValue(v);
    QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
    // The second row leaves the columns other than ID and NAME NULL, which the later NULL checks
    // rely on.
    QVERIFY(q.prepare(QStringLiteral("INSERT INTO samples (ID, NAME) VALUES (?, ?)")));
    q.addBindValue(2);
    q.addBindValue(QStringLiteral("второй"));
    QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
  }

  void cleanupTestCase() {
    // The member's handle goes first, so that it no longer holds the connection when the database
    // is dropped.
    m_db = QSqlDatabase();
    if (!m_dbName.isEmpty())
      TestDb::drop(QStringLiteral("dsread"), m_dbName);
  }

  void readsEachKindOfColumn() {
    QSqlQuery q(m_db);
    QVERIFY2(q.exec(QStringLiteral("SELECT * FROM samples ORDER BY ID")),
             qPrintable(q.lastError().text()));
    // One reader serves the whole test: it is built before the first next() and never told of a
    // move, so its answers must come from where the query stands.
    const TSqlRowRead row(q);
    // Column names are known before any row is current; values are not.
    QVERIFY(row.HasField(QStringLiteral("name")));
    QVERIFY(!row.HasField(QStringLiteral("missing")));
    QVERIFY(!row.HasRow());
    QVERIFY(row.IsNull(QStringLiteral("ID"))); // before the first row: nothing to read

    QVERIFY(q.next());
    QVERIFY(row.HasRow());
    // Looks the column up by name first, as FieldKind takes an index; the lower-case "id" checks
    // that search too.
    const auto kind = [&](const char *name) {
      return row.FieldKind(row.FindFieldIndex(QString::fromLatin1(name)));
    };
    QCOMPARE(kind("id"), TFieldType::Integer);
    QCOMPARE(row.Value(QStringLiteral("id")), QVariant(1));
    QCOMPARE(kind("BIG"), TFieldType::LargeInt);
    QCOMPARE(row.Value(QStringLiteral("BIG")), QVariant(qlonglong(5000000000)));
    QCOMPARE(kind("PRICE"), TFieldType::Float);
    // The exact decimal 1234.50 arrives as the double 1234.5.
    QCOMPARE(row.Value(QStringLiteral("PRICE")), QVariant(1234.5));
    QCOMPARE(row.Value(QStringLiteral("RATE")), QVariant(0.125));
    QCOMPARE(kind("NAME"), TFieldType::String);
    QCOMPARE(row.Value(QStringLiteral("NAME")), QVariant(QStringLiteral("Проект «Ё»")));
    QCOMPARE(kind("D"), TFieldType::Date);
    // Dates are days counted from 30 December 1899: 5 March 2021 is day 44260.
    QCOMPARE(row.Value(QStringLiteral("D")), QVariant(44260.0));
    QCOMPARE(kind("DT"), TFieldType::DateTime);
    // The time of day is the fraction: 10:30 is 10.5 / 24 = 0.4375.
    QCOMPARE(row.Value(QStringLiteral("DT")), QVariant(44260.4375));
    QCOMPARE(kind("FLAG"), TFieldType::Integer);
    // Compared as a number, so the variant's own type is left open for this column.
    QCOMPARE(row.Value(QStringLiteral("FLAG")).toInt(), 1);
    QCOMPARE(row.Value(QStringLiteral("MEMO")), QVariant(QStringLiteral("длинный текст")));
    QCOMPARE(kind("RAW"), TFieldType::Blob);
    QCOMPARE(row.Value(QStringLiteral("RAW")), QVariant(QByteArray("\x00\x01\xff", 3)));
    // A NULL column still exists: HasField and IsNull answer different questions.
    QVERIFY(row.HasField(QStringLiteral("N")));
    QVERIFY(row.IsNull(QStringLiteral("N")));

    QVERIFY(q.next()); // the same reader follows the query
    QCOMPARE(row.Value(QStringLiteral("ID")), QVariant(2));
    QCOMPARE(row.Value(QStringLiteral("NAME")), QVariant(QStringLiteral("второй")));
    QVERIFY(row.IsNull(QStringLiteral("PRICE")));
    QVERIFY(row.IsNull(QStringLiteral("D")));
    QVERIFY(!q.next());
    QVERIFY(!row.HasRow());
    QVERIFY(row.IsNull(QStringLiteral("ID"))); // past the end
  }

  void readsARecordTakenFromAQuery() {
    QSqlQuery q(m_db);
    QVERIFY(q.exec(QStringLiteral("SELECT ID, DT FROM samples WHERE ID = 1")));
    QVERIFY(q.next());
    // Built from the record, not from the query, so the reader keeps the row's values after the
    // query has moved past its end, as the next step makes it do.
    const TSqlRowRead snapshot(q.record());
    QVERIFY(!q.next());
    QVERIFY(snapshot.HasRow());
    QCOMPARE(snapshot.Value(QStringLiteral("Dt")), QVariant(44260.4375));
    QCOMPARE(snapshot.Value(QStringLiteral("id")), QVariant(1));
  }

  // Values the driver hands over as text still arrive in the column's representation.
  void driverTextTurnsIntoTheKind_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<QVariant>("driver");
    QTest::addColumn<QVariant>("value");
    QTest::newRow("decimal with point")
        << int(TFieldType::Float) << QVariant("1234.50") << QVariant(1234.5);
    QTest::newRow("integer text") << int(TFieldType::Integer) << QVariant("42") << QVariant(42);
    // Text that is no number becomes Null, not 0, so a bad value cannot pass for a real one.
    QTest::newRow("garbage") << int(TFieldType::Integer) << QVariant("x") << QVariant();
    // A time with no date is the bare fraction of a day: 6 / 24 = 0.25.
    QTest::newRow("time of day") << int(TFieldType::DateTime) << QVariant(QTime(6, 0))
                                 << QVariant(0.25);
  }
  void driverTextTurnsIntoTheKind() {
    QFETCH(int, kind);
    QFETCH(QVariant, driver);
    QFETCH(QVariant, value);
    // ToKind is called without a query, so these cases do not depend on what a given driver
    // returns.
    QCOMPARE(TSqlRowRead::ToKind(TFieldType(kind), driver), value);
  }
};

TESVAR_TEST_GUILESS_MAIN(tst_DataSetRead)
#include "tst_DataSetRead.moc"
