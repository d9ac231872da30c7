// labels: db
// A statement with its values bound, run once (TSqlBatch::Exec) or kept prepared across batches
// (TSqlPrepared, the pages of a reload): each batch's own values land, the server prepares a
// text once while it repeats, and a batch that fails (a count of values that does not fit the
// places, a row the table refuses) leaves the statement usable for the next.

#include "TestDb.h"
#include "USqlBatch.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

namespace {
// An INSERT of the given rows (ID, NAME) into t.
TSqlBatch rows(const QList<std::pair<int, QString>> &values) {
  TSqlBatch sql;
  sql.Lines << QStringLiteral("INSERT INTO t (ID, NAME)") << QStringLiteral("VALUES");
  for (qsizetype i = 0; i < values.size(); ++i) {
    sql.Lines << (i + 1 < values.size() ? QStringLiteral("(?, ?),") : QStringLiteral("(?, ?)"));
    sql.Values << values[i].first << values[i].second;
  }
  return sql;
}
} // namespace

Q_DECLARE_METATYPE(TSqlBatch)

class tst_USqlBatch : public QObject {
  Q_OBJECT

  TestDb::Scratch m_scratch;
  QSqlDatabase m_db;

  // The statements this connection has had the server prepare so far.
  int prepares() {
    QSqlQuery q(m_db);
    if (!q.exec(QStringLiteral("SHOW SESSION STATUS LIKE 'Com_stmt_prepare'")) || !q.next())
      return -1;
    return q.value(1).toInt();
  }
  QStringList stored() {
    QStringList r;
    QSqlQuery q(m_db);
    q.exec(QStringLiteral("SELECT ID, NAME FROM t ORDER BY ID"));
    while (q.next())
      r << q.value(0).toString() + QLatin1Char('=') + q.value(1).toString();
    return r;
  }

private slots:
  void initTestCase() {
    QString error;
    QVERIFY2(m_scratch.Open(QStringLiteral("sqlbatch"), &error), qPrintable(error));
    m_db = m_scratch.db;
  }
  void cleanupTestCase() {
    m_db = QSqlDatabase();
    m_scratch.Close();
  }
  void init() {
    QSqlQuery q(m_db);
    QVERIFY(q.exec(QStringLiteral("DROP TABLE IF EXISTS t")));
    QVERIFY2(q.exec(QStringLiteral(
                 "CREATE TABLE t (ID INT NOT NULL PRIMARY KEY, NAME VARCHAR(20) NOT NULL)")),
             qPrintable(q.lastError().text()));
  }

  // The pages of a reload: the same text again is not prepared again, and each page's own
  // values are the ones written; a shorter last page is a text of its own.
  void keptPreparedWhileTheTextRepeats() {
    TSqlPrepared statement(m_db);
    const int before = prepares();
    QString error;
    QVERIFY2(statement.Exec(rows({{1, "один"}, {2, "два"}}), &error), qPrintable(error));
    QVERIFY2(statement.Exec(rows({{3, "три"}, {4, "четыре"}}), &error), qPrintable(error));
    QVERIFY2(statement.Exec(rows({{5, "пять"}, {6, "шесть"}}), &error), qPrintable(error));
    QCOMPARE(prepares() - before, 1);
    QVERIFY2(statement.Exec(rows({{7, "семь"}}), &error), qPrintable(error));
    QCOMPARE(prepares() - before, 2);
    QCOMPARE(stored(), (QStringList{"1=один", "2=два", "3=три", "4=четыре", "5=пять", "6=шесть",
                                    "7=семь"}));
  }

  void failedBatchLeavesTheStatementUsable_data() {
    QTest::addColumn<TSqlBatch>("failing");
    QTest::addColumn<QString>("error");
    TSqlBatch shortOfValues = rows({{10, "десять"}, {11, "одиннадцать"}});
    shortOfValues.Values.removeLast();
    QTest::newRow("a value short") << shortOfValues << "3 values for 4 places";
    QTest::newRow("a row refused") << rows({{1, "снова"}, {12, "двенадцать"}}) << "Duplicate entry";
    TSqlBatch broken;
    broken.Lines << QStringLiteral("INSERT INTO nowhere (ID) VALUES (?)");
    broken.Values << 1;
    QTest::newRow("a text that does not prepare") << broken << "nowhere";
  }
  // Nothing of the failed batch is written, its error says why, and the batches on either side
  // of it, of the same text as the one before, still go through.
  void failedBatchLeavesTheStatementUsable() {
    QFETCH(TSqlBatch, failing);
    QFETCH(QString, error);
    TSqlPrepared statement(m_db);
    QString why;
    QVERIFY2(statement.Exec(rows({{1, "один"}, {2, "два"}}), &why), qPrintable(why));
    QVERIFY(!statement.Exec(failing, &why));
    QVERIFY2(why.contains(error), qPrintable(why));
    QVERIFY2(statement.Exec(rows({{3, "три"}, {4, "четыре"}}), &why), qPrintable(why));
    QCOMPARE(stored(), (QStringList{"1=один", "2=два", "3=три", "4=четыре"}));
    // Run once, the same failures are refused as well.
    QVERIFY(!failing.Exec(m_db, &why));
    QVERIFY2(why.contains(error), qPrintable(why));
  }
};

TESVAR_TEST_MAIN(tst_USqlBatch)
#include "tst_USqlBatch.moc"
