// labels: db net
// A document's templates fetched from `templates` on the private MariaDB (the table made by the
// statement of our web API server's catalogue): the hidden template of the kind, the kind's
// default user template and a template by its id, each written into the document's own folder;
// no row, a NULL BLOB and a folder that cannot take the file.

#include "DtaTestSupport.h"
#include "UMyDocument.h"
#include "UOfficeEngine.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

// Runs one data-driven check, fetch, over rows inserted into an emptied table. The database
// fixture and the office engine are started once and shared by the data rows, while the table is
// cleared and the fixture entered and left around each of them. A data row fills the table, builds
// a bare TDoc over its folder, makes one of three template calls, then compares the result, the
// name handed back and the files left on disk.
class tst_UMyDocument_Templates : public QObject {
  Q_OBJECT
  DtaTest::TDtaFixture f;
  std::unique_ptr<TOfficeEngine> m_engine;
  QTemporaryDir m_dir;

private slots:
  void initTestCase() {
    QVERIFY(m_dir.isValid());
    f.Start(QStringLiteral("tst_UMyDocument_Templates"));
    // A failed check inside Start only returns from Start, so the failure has to be asked for here
    // before the table is created.
    if (QTest::currentTestFailed())
      return;
    f.CreateFromCatalogue(QStringLiteral("templates"));
    m_engine = std::make_unique<TOfficeEngine>(TOfficeSettings{});
  }
  void cleanupTestCase() {
    m_engine.reset();
    f.Stop();
  }
  void init() {
    f.Enter();
    // The data rows reuse the same IDs, so leftovers would clash or be found in place of the rows
    // under test.
    QVERIFY(f.Exec(QStringLiteral("DELETE FROM templates")));
  }
  void cleanup() { f.Leave(); }

  void fetch_data() {
    QTest::addColumn<QStringList>("rows"); // ID|TYPE|GRP|DOC_ID|BLOB, "-" for NULL
    QTest::addColumn<QString>("call");     // hidden, default, or the id asked for
    QTest::addColumn<bool>("folderOk");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("file"); // the name given back; "preset": untouched; "": cleared
    QTest::addColumn<QString>("content");
    // DOC_ID tells the kinds apart: NULL for the hidden template, 0 for a default, another number
    // for neither. Row 8 differs in TYPE and must not be picked; of the defaults 6 and 9, the
    // expected one is 6.
    const QStringList kinds = {"5|1|1|-|hidden", "6|1|1|0|default", "7|1|1|7|chosen",
                               "8|3|1|-|other kind", "9|1|1|0|second default"};
    QTest::newRow("hidden template") << kinds << "hidden" << true << true
                                     << "~maintemplate-1-1-5.xlsx" << "hidden";
    QTest::newRow("hidden: none of the kind")
        << QStringList{"6|1|1|0|default", "8|3|1|-|other kind"} << "hidden" << true << false
        << "preset" << "";
    // A row found without content clears the name, whereas no row at all leaves it as the caller
    // set it.
    QTest::newRow("hidden: NULL BLOB") << QStringList{"5|1|1|-|-"} << "hidden" << true << false
                                       << "" << "";
    QTest::newRow("hidden: the folder cannot take it")
        << kinds << "hidden" << false << false << "" << "";
    QTest::newRow("default user template") << kinds << "default" << true << true
                                           << "~usertemplate-1-1-6.xlsx" << "default";
    QTest::newRow("default: none of the kind")
        << QStringList{"5|1|1|-|hidden", "7|1|1|7|chosen"} << "default" << true << false
        << "preset" << "";
    QTest::newRow("chosen template") << kinds << "7" << true << true
                                     << "~usertemplate-1-1-7.xlsx" << "chosen";
    QTest::newRow("chosen template deleted since") << kinds << "99" << true << false << "preset"
                                                   << "";
    QTest::newRow("chosen template: NULL BLOB")
        << QStringList{"7|1|1|7|-"} << "7" << true << false << "" << "";
  }
  void fetch() {
    QFETCH(QStringList, rows);
    QFETCH(QString, call);
    QFETCH(bool, folderOk);
    QFETCH(bool, ok);
    QFETCH(QString, file);
    QFETCH(QString, content);
    for (const QString &row : rows) {
      const QStringList v = row.split(u'|');
      // Both arguments are evaluated before the call, so for "-" the toInt result is computed and
      // then dropped in favour of a null QVariant.
      auto nullable = [](const QString &s, const QVariant &value) {
        return s == u"-" ? QVariant() : value;
      };
      QVERIFY(f.Exec(QStringLiteral("INSERT INTO templates (ID, `TYPE`, GRP, DOC_ID, `BLOB`, NAME) "
                                    "VALUES (?, ?, ?, ?, ?, ?)"),
                     {v[0].toInt(), v[1].toInt(), v[2], nullable(v[3], v[3].toInt()),
                      nullable(v[4], v[4].toUtf8()), QStringLiteral("Шаблон ") + v[0]}));
    }
    // The folder named in the failing case is never created, so the write into it fails.
    const QString folder =
        folderOk ? m_dir.filePath(QTest::currentDataTag()) : m_dir.filePath(QStringLiteral("нет"));
    if (folderOk)
      QVERIFY(QDir().mkpath(folder));
    TDoc doc(*m_engine, nullptr, folder);
    doc.DOC_TYPE = 1;
    doc.DOC_GROUP = 1;
    // A non-empty start value lets the checks tell an untouched name from a cleared one.
    VString name(QStringLiteral("preset"));
    const bool result = call == u"hidden"    ? doc.GetHiddenTemplate(name)
                        : call == u"default" ? doc.GetTemplate(name)
                                             : doc.GetTemplate(call.toInt(), name);
    QCOMPARE(result, ok);
    if (file == u"preset") {
      QCOMPARE(name.VALUE, QStringLiteral("preset"));
    } else if (file.isEmpty()) {
      QVERIFY(name.IsEmpty());
    } else {
      QCOMPARE(name.VALUE, QDir(folder).filePath(file));
      QFile written(name.VALUE);
      QVERIFY(written.open(QIODevice::ReadOnly));
      QCOMPARE(QString::fromUtf8(written.readAll()), content);
    }
    // Nothing else lands in the folder, nor in the working folder.
    if (folderOk)
      QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden).size(), ok ? 1 : 0);
    // Both kinds of template file name begin with "~", which this filter relies on.
    QCOMPARE(QDir::current().entryList({QStringLiteral("~*")}, QDir::Files).size(), 0);
  }
};

TESVAR_TEST_GUILESS_MAIN(tst_UMyDocument_Templates)
#include "tst_UMyDocument_Templates.moc"
