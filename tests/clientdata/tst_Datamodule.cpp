// labels: db net
// The data module's row access: the client tables as the catalogue creates them, new ids and
// sort positions, the query helpers and their error boxes.

#include "DtaTestSupport.h"
#include "PromptScript.h"

#include <QTest>

class tst_Datamodule : public QObject {
  Q_OBJECT
  DtaTest::TDtaFixture f;

private slots:
  void initTestCase() { f.Start(QStringLiteral("tst_Datamodule")); }
  void cleanupTestCase() { f.Stop(); }
  void init() { f.Enter(); }
  void cleanup() { f.Leave(); }

  // The client tables stand with the key and index layout the module relies on.
  void clientTablesFromCatalogue() {
    QCOMPARE(f.Scalar(QStringLiteral("SELECT COUNT(*) FROM information_schema.STATISTICS WHERE "
                                     "TABLE_SCHEMA = DATABASE() AND TABLE_NAME = 'loc_directory' "
                                     "AND INDEX_NAME = 'PRIMARY'"))
                 .toInt(),
             1);
  }
};

QTEST_MAIN(tst_Datamodule)
#include "tst_Datamodule.moc"
