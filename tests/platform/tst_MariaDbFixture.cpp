// labels: db
// The private MariaDB server every db test stands on: reachable through QMYSQL, initialised
// the way the servers the system was made for are, and faithful to Cyrillic text.
#include "TestDb.h"

#include <QSqlQuery>
#include <QtTest>

class tst_MariaDbFixture : public QObject {
  Q_OBJECT
private slots:
  void connectsAndKeepsLowerCaseTableNames() {
    QString error;
    QSqlDatabase db = TestDb::open(QStringLiteral("fixture"), QString(), &error);
    QVERIFY2(db.isOpen(), qPrintable(error));
    QSqlQuery q(db);
    QVERIFY(q.exec(QStringLiteral("SELECT @@lower_case_table_names")));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toInt(), 1);
  }

  void roundTripsCyrillicThroughBoundParameter() {
    QString error;
    const QString name = TestDb::createScratchDatabase(QStringLiteral("fixture"), &error);
    QVERIFY2(!name.isEmpty(), qPrintable(error));
    QSqlDatabase db = TestDb::open(QStringLiteral("fixture_db"), name, &error);
    QVERIFY2(db.isOpen(), qPrintable(error));
    QSqlQuery q(db);
    QVERIFY(q.exec(QStringLiteral("CREATE TABLE Samples (id INT PRIMARY KEY, txt TEXT)")));
    // Mixed case in the statement, lower case on disk: the table is found either way.
    const QString text = QStringLiteral("Ёлка, щётка и «ПОДЪЕЗД» — ёжик");
    QVERIFY(q.prepare(QStringLiteral("INSERT INTO samples (id, txt) VALUES (?, ?)")));
    q.addBindValue(1);
    q.addBindValue(text);
    QVERIFY(q.exec());
    QVERIFY(q.exec(QStringLiteral("SELECT txt FROM SAMPLES WHERE id = 1")));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), text);
    db.close();
    TestDb::drop(QStringLiteral("fixture"), name);
  }

  void missingServerIsAFailureNotASkip() {
    // A closed port must come back as "not open" with a reason, which the tests above turn
    // into a failure; nothing here may quietly pass without a server.
    qputenv("TESVAR_TEST_DB_PORT_SAVED", qgetenv("TESVAR_TEST_DB_PORT"));
    qputenv("TESVAR_TEST_DB_PORT", "1");
    QString error;
    QSqlDatabase db = TestDb::open(QStringLiteral("nowhere"), QString(), &error);
    qputenv("TESVAR_TEST_DB_PORT", qgetenv("TESVAR_TEST_DB_PORT_SAVED"));
    QVERIFY(!db.isOpen());
    QVERIFY(!error.isEmpty());
  }
};

TESVAR_TEST_GUILESS_MAIN(tst_MariaDbFixture)
#include "tst_MariaDbFixture.moc"
