// labels: db net
// Statements kept for an operation that reads many times, through the data module on the private
// MariaDB server: inside a scope a statement text is prepared once and run again with new values
// (counted by the session's own statement counters), outside one every run prepares afresh; the
// values of each run are its own; a connection opened again, or another connection, gets the
// statement prepared anew; a failing statement is not kept and shows the module's box.

#include "DtaTestSupport.h"
#include "PromptScript.h"

#include <QTest>

#include <optional>

namespace {

const QString kRead = QStringLiteral("SELECT NAME FROM kept_rows WHERE ID = ?");

struct TCounts {
  int Prepare = 0, Execute = 0;
};

} // namespace

class tst_UKeptStatements : public QObject {
  Q_OBJECT
  DtaTest::TDtaFixture f;

  // The session's prepares and executions so far (SHOW is neither).
  TCounts counts() {
    TCounts c;
    QSqlQuery q(f.scratch.db);
    if (!q.exec(QStringLiteral("SHOW SESSION STATUS WHERE Variable_name IN "
                               "('Com_stmt_prepare', 'Com_stmt_execute')")))
      return c;
    while (q.next())
      (q.value(0).toString() == QLatin1String("Com_stmt_prepare") ? c.Prepare : c.Execute) =
          q.value(1).toInt();
    return c;
  }
  // The name of row ID read through the module's kept statements.
  QString read(int id) {
    QSqlQuery fresh(f.scratch.db);
    QSqlQuery *q = f.dta->OpenSQLKept(kRead, fresh, {id});
    if (q == nullptr || !q->next())
      return QStringLiteral("(nothing)");
    return q->value(0).toString();
  }

private slots:
  void initTestCase() {
    f.Start(QStringLiteral("tst_UKeptStatements"));
    QVERIFY(f.Exec(QStringLiteral("CREATE TABLE kept_rows (ID INT NOT NULL PRIMARY KEY, "
                                  "NAME VARCHAR(20))")));
    QVERIFY(f.Exec(QStringLiteral("INSERT INTO kept_rows VALUES (1, 'один'), (2, 'два'), "
                                  "(3, 'три')")));
  }
  void cleanupTestCase() { f.Stop(); }
  void init() { f.Enter(); }
  void cleanup() { f.Leave(); }

  // Each run of the same text with its own value; an inner scope that ends keeps what the outer
  // one holds; the statements are closed with the outermost scope.
  void preparedOncePerScope_data() {
    QTest::addColumn<int>("scopes"); // 0 none, 1 one, 2 one with an inner scope per run
    QTest::addColumn<int>("prepares");
    QTest::newRow("outside a scope") << 0 << 3;
    QTest::newRow("inside a scope") << 1 << 1;
    QTest::newRow("inner scopes") << 2 << 1;
  }
  void preparedOncePerScope() {
    QFETCH(int, scopes);
    QFETCH(int, prepares);
    TKeptStatements &kept = f.dta->KeptStatements();
    std::optional<TKeptStatements::TScope> outer;
    if (scopes > 0)
      outer.emplace(kept);
    const TCounts before = counts();
    for (const auto &[id, name] :
         {std::pair{2, "два"}, std::pair{1, "один"}, std::pair{3, "три"}}) {
      std::optional<TKeptStatements::TScope> inner;
      if (scopes > 1)
        inner.emplace(kept);
      QCOMPARE(read(id), QString::fromUtf8(name));
    }
    const TCounts after = counts();
    QCOMPARE(after.Prepare - before.Prepare, prepares);
    QCOMPARE(after.Execute - before.Execute, 3);
    QCOMPARE(kept.Count(), scopes > 0 ? 1 : 0);
    outer.reset();
    QVERIFY(!kept.Active());
    QCOMPARE(kept.Count(), 0);
  }

  // A kept statement whose connection was closed and opened again, or a run on another
  // connection (a new login), is prepared anew and reads the row.
  void connectionChanged_data() {
    QTest::addColumn<bool>("other"); // another connection rather than the same one reopened
    QTest::newRow("reopened") << false;
    QTest::newRow("another connection") << true;
  }
  void connectionChanged() {
    QFETCH(bool, other);
    TKeptStatements &kept = f.dta->KeptStatements();
    TKeptStatements::TScope scope(kept);
    QCOMPARE(read(1), QStringLiteral("один"));
    QSqlDatabase db = f.scratch.db;
    const QString otherName = QStringLiteral("tst_UKeptStatements_other");
    if (other) {
      db = QSqlDatabase::cloneDatabase(f.scratch.db, otherName);
      QVERIFY(db.open());
    } else {
      f.scratch.db.close();
      QVERIFY(f.scratch.db.open());
    }
    QSqlQuery fresh(db);
    QSqlQuery *q = nullptr;
    QVERIFY2(kept.Run(db, kRead, {2}, fresh, q), qPrintable(q->lastError().text()));
    QVERIFY(q->next());
    QCOMPARE(q->value(0).toString(), QStringLiteral("два"));
    QCOMPARE(kept.Count(), 1);
    if (other) {
      fresh = QSqlQuery();
      db = QSqlDatabase();
      // Another connection: the statements kept on the first are closed.
      QVERIFY(kept.Run(f.scratch.db, kRead, {3}, fresh, q));
      QVERIFY(q->next());
      QCOMPARE(q->value(0).toString(), QStringLiteral("три"));
      QCOMPARE(kept.Count(), 1);
      fresh = QSqlQuery();
      QSqlDatabase::removeDatabase(otherName);
    }
  }

  // A statement that fails is reported by the module as any failing select and is not kept; the
  // statements that work go on.
  void failingStatementNotKept() {
    TKeptStatements &kept = f.dta->KeptStatements();
    TKeptStatements::TScope scope(kept);
    const QString bad = QStringLiteral("SELECT NAME FROM no_such_table WHERE ID = ?");
    PromptScript script;
    script.expectButton(QStringLiteral("Ошибка выполнения запроса\r") + bad, bOk);
    QSqlQuery fresh(f.scratch.db);
    QVERIFY(f.dta->OpenSQLKept(bad, fresh, {1}) == nullptr);
    QVERIFY(!fresh.isActive());
    QVERIFY2(script.done(), qPrintable(script.report()));
    QCOMPARE(kept.Count(), 0);
    QCOMPARE(read(3), QStringLiteral("три"));
    QCOMPARE(kept.Count(), 1);
  }
};

TESVAR_TEST_MAIN(tst_UKeptStatements)
#include "tst_UKeptStatements.moc"
