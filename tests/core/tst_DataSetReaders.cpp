// labels: db
// The dataset readers and the norms-collection position over real MariaDB query rows: column
// types as the QMYSQL driver hands them over, names in any case, NULL columns, and a query that
// is not on a row.
#include "TestDb.h"
#include "TestFixtures.h"
#include "UJsonReaders.h"
#include "UZarnEntities.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

namespace {
using TestFixtures::dateOf;
} // namespace

// The slots share one scratch table with two rows: ID 100 has nearly every column filled, ID 200
// has its ID and NULL in all the others. The test slots read the table and change nothing in it,
// so they can run in any order or alone.
class tst_DataSetReaders : public QObject {
  Q_OBJECT
  QString m_scratch;
  QSqlDatabase m_db;

  // A failed statement is only warned about and the query is still returned; the caller's check of
  // next() then fails the test.
  QSqlQuery run(const QString &sql) {
    QSqlQuery q(m_db);
    if (!q.exec(sql))
      qWarning("%s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
    return q;
  }

private slots:
  void initTestCase() {
    QString error;
    m_scratch = TestDb::createScratchDatabase(QStringLiteral("readers_admin"), &error);
    QVERIFY2(!m_scratch.isEmpty(), qPrintable(error));
    m_db = TestDb::open(QStringLiteral("readers"), m_scratch, &error);
    QVERIFY2(m_db.isOpen(), qPrintable(error));
    QSqlQuery q(m_db);
    QVERIFY2(q.exec(QStringLiteral(
                 "CREATE TABLE zarn_obj (ID INT PRIMARY KEY, SB INT, CHAPT SMALLINT, PART BIGINT,"
                 " TAB INT, `OBJECT` INT, PL INT, SRT INT, P INT, PP INT, PPP INT,"
                 " MAX_K DECIMAL(10,3), PRICE DOUBLE, NAME VARCHAR(100), INF TEXT,"
                 " DATE_B DATE, DATE_E DATE, UPD_USER INT, UPD_DATE DATETIME, REC_VER INT)")),
             qPrintable(q.lastError().text()));
    // The INSERT names no columns, so its values follow the order of CREATE TABLE. PL is 9 and SRT
    // is 55 on purpose different: positionFromAQuery tells by them which column a reader took.
    QVERIFY(q.prepare(QStringLiteral(
        "INSERT INTO zarn_obj VALUES (?, 1, 3, 12, 4, 40, 9, 55, 1, 0, 0, ?, ?, ?, NULL,"
        " ?, NULL, 7, ?, 2)")));
    q.addBindValue(100);
    q.addBindValue(QStringLiteral("1.250"));
    q.addBindValue(2.5);
    q.addBindValue(QStringLiteral("Здание ёлочного склада"));
    q.addBindValue(QDate(2020, 1, 1));
    q.addBindValue(QDateTime(QDate(2021, 3, 5), QTime(12, 0)));
    QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
    QVERIFY(q.exec(QStringLiteral("INSERT INTO zarn_obj (ID) VALUES (200)")));
  }
  void cleanupTestCase() {
    // The test's own connection is closed before the database under it is dropped through the
    // other one.
    m_db.close();
    TestDb::drop(QStringLiteral("readers_admin"), m_scratch);
  }

  // Column names are asked for in lower, mixed and upper case, while the table declares them in
  // upper case. The same variables are reused from read to read, so each new value also shows that
  // the old one was replaced.
  void readsEveryColumnKind() {
    QSqlQuery q = run(QStringLiteral("SELECT * FROM zarn_obj WHERE ID = 100"));
    QVERIFY(q.next());
    const TSqlRowRead row(q);

    VInteger i;
    FieldToVInteger(row, QStringLiteral("chapt"), i);
    QVERIFY(i == 3);
    FieldToVInteger(row, QStringLiteral("Part"), i); // BIGINT
    QVERIFY(i == 12);
    VDouble d;
    FieldToVDouble(row, QStringLiteral("max_k"), d); // DECIMAL comes as text with a point
    QVERIFY(!d.IsNull());
    QCOMPARE(d.VALUE, 1.25);
    FieldToVDouble(row, QStringLiteral("PRICE"), d);
    QCOMPARE(d.VALUE, 2.5);
    VString s;
    FieldToVString(row, QStringLiteral("name"), s);
    QCOMPARE(s.VALUE, QStringLiteral("Здание ёлочного склада"));
    FieldToVString(row, QStringLiteral("PRICE"), s);
    // A number read as text gets a comma for its decimal point: 2.5 gives "2,5".
    QCOMPARE(s.VALUE, QStringLiteral("2,5"));
    VDate dt;
    FieldToVDate(row, QStringLiteral("date_b"), dt);
    QVERIFY(!dt.IsNull());
    QCOMPARE(dt.VALUE, dateOf(2020, 1, 1));
    FieldToVDate(row, QStringLiteral("UPD_DATE"), dt);
    // Time is the fraction of a day: 12:00 adds 0.5 to the day's number.
    QCOMPARE(dt.VALUE, dateOf(2021, 3, 5) + 0.5);
    // A text column that is no number.
    FieldToVInteger(row, QStringLiteral("NAME"), i);
    // The variable still held 12 from PART, so the reader has to unset it and not just leave it
    // alone.
    QVERIFY(i.IsNull());
  }

  // NULL in a selected column gives the type's zero or empty value, marked as set. A column the
  // query did not select gives an unset value.
  void nullColumnsGiveSetDefaultsAndAbsentOnesUnset() {
    QSqlQuery q = run(QStringLiteral("SELECT ID, INF, SB, PRICE, DATE_E FROM zarn_obj "
                                     "WHERE ID = 200"));
    QVERIFY(q.next());
    const TSqlRowRead row(q);
    VString s;
    FieldToVString(row, QStringLiteral("INF"), s);
    QVERIFY(!s.IsNull());
    QCOMPARE(s.VALUE, QString());
    VInteger i;
    FieldToVInteger(row, QStringLiteral("sb"), i);
    QVERIFY(!i.IsNull());
    QCOMPARE(i.VALUE, 0);
    VDouble d;
    FieldToVDouble(row, QStringLiteral("PRICE"), d);
    QVERIFY(!d.IsNull());
    QCOMPARE(d.VALUE, 0.0);
    VDate dt;
    FieldToVDate(row, QStringLiteral("DATE_E"), dt);
    QVERIFY(!dt.IsNull());
    QCOMPARE(dt.VALUE, 0.0);
    // TAB and NAME exist in the table but not in this SELECT. Both variables were set by the reads
    // above, so a reader that skipped an absent column would leave them set.
    FieldToVInteger(row, QStringLiteral("TAB"), i);
    QVERIFY(i.IsNull());
    FieldToVString(row, QStringLiteral("NAME"), s);
    QVERIFY(s.IsNull());
  }

  void positionFromAQuery() {
    QSqlQuery q = run(QStringLiteral("SELECT * FROM zarn_obj ORDER BY ID"));
    IZarn_Struct s;
    s.ID = 1;
    // Before the first row there is no current row.
    QCOMPARE(s.get_BasePos(q), rNoData);
    // get_BasePos without a row leaves the earlier ID in place, unlike getFrom_Zarn_Texts at the
    // end of the rows, which clears it.
    QVERIFY(s.ID == 1);
    QVERIFY(q.next());
    QCOMPARE(s.getFrom_Zarn_Obj(q), rOk);
    QVERIFY(s.ID == 100);
    QVERIFY(s.Obj == 40);
    QVERIFY(s.SRT == 9); // from PL
    QVERIFY(s.Rec_Ver == 2);
    QCOMPARE(s.genHTMLAnchor(), QStringLiteral("03120400000001"));
    // The same row is read again without next(), and SRT changes from PL's 9 to the SRT column's
    // 55.
    QCOMPARE(s.getFrom_Zarn_Texts(q), rOk);
    QVERIFY(s.SRT == 55);
    QVERIFY(s.p == 1);
    QVERIFY(q.next());
    QCOMPARE(s.getFrom_Zarn_Obj(q), rOk);
    QVERIFY(s.ID == 200);
    QVERIFY(!s.Tab.IsNull()); // NULL column: a set 0
    QCOMPARE(s.Tab.VALUE, 0);
    QVERIFY(!q.next());
    QCOMPARE(s.getFrom_Zarn_Texts(q), rNoData);
    QVERIFY(s.ID.IsNull());

    // This query was never executed, so it has no result at all, a different case from standing
    // before or after the rows.
    QSqlQuery idle(m_db);
    QCOMPARE(s.get_BasePos(idle), rNoData);
  }
};

TESVAR_TEST_GUILESS_MAIN(tst_DataSetReaders)
#include "tst_DataSetReaders.moc"
