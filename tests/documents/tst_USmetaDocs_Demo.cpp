// labels: db net gui office
// The estimate's documents on our web API server's real templates, stored by the module's
// template update: the contract estimate, the estimate for the summary estimate with and
// without indexation and the export of a seeded estimate. Every tag of the printed sheets is
// replaced, the sheets keep their print titles, the pages carry the objects and works.

#include "DemoTemplatesSupport.h"
#include "EstimateSeed.h"
#include "FSmetaPrint.h"
#include "FlexXLS.h"
#include "Form_PDFView.h"
#include "UInterfaceHelpers.h"
#include "UOfficeEngine.h"
#include "USmetaDocs.h"
#include "USmetaPrint.h"
#include "UTags.h"
#include "WorkbookTestSupport.h"

#include <QPushButton>
#include <QTabBar>
#include <QTemporaryDir>

#include <memory>

using namespace WorkbookTest;

namespace {

// The cells of a sheet still holding a tag, as "A1=#TAG".
QStringList demoTagsLeft(const TJSON *sheet) {
  QStringList out;
  // The placeholder entry makes a missing sheet fail the caller's isEmpty check; an empty list
  // would pass as a sheet with no tags left.
  if (!sheet)
    return {QStringLiteral("<no sheet>")};
  for (auto it = (*sheet)["cells"].begin(); it != (*sheet)["cells"].end(); ++it) {
    const QString value = text(it.value());
    // Only the first character decides, so cell A1 holding "#X" is listed as "A1=#X".
    if (value.startsWith(u'#') || value.startsWith(u'$'))
      out << QString::fromStdString(it.key()) + u'=' + value;
  }
  return out;
}

} // namespace

class tst_USmetaDocs_Demo : public QObject {
  Q_OBJECT
  DemoTemplates::TFixture f;
  // Null until initTestCase has started the fixture, and reset in cleanupTestCase before the
  // fixture stops.
  std::unique_ptr<TOfficeEngine> m_engine;
  QTemporaryDir m_dir;

private slots:
  void initTestCase() {
    QVERIFY(m_dir.isValid());
    f.StartWithTemplates(QStringLiteral("tst_USmetaDocs_Demo"));
    m_engine = std::make_unique<TOfficeEngine>(
        settings(), [](const QString &line) { qWarning("office: %s", qPrintable(line)); });
  }
  void cleanupTestCase() {
    m_engine.reset();
    f.StopAll();
  }

  void documents_data() {
    // An int rather than the enum, so that -1 fits; documents() casts it back to TSmetaDocKind for
    // the printed kinds.
    QTest::addColumn<int>("kind"); // -1: the export
    QTest::addColumn<QStringList>("sheets");
    QTest::newRow("contract estimate")
        << int(TSmetaDocKind::Short) << QStringList{"BASE", "ADD", "REL", "INDEX"};
    QTest::newRow("summary estimate")
        << int(TSmetaDocKind::SSR) << QStringList{"BASE", "ADD", "REL", "INDEX"};
    QTest::newRow("summary estimate without indexation")
        << int(TSmetaDocKind::SSRNoIndex) << QStringList{"BASE", "ADD", "REL", "INDEX"};
    QTest::newRow("export") << -1 << QStringList{"MAIN"};
  }
  void documents() {
    QFETCH(int, kind);
    QFETCH(QStringList, sheets);
    EstimateSeed::TMemoryWorld world;
    TPSmeta smeta;
    EstimateSeed::Build(smeta, {.Seed = 2, .Objects = 3});
    for (const auto &o : smeta.List)
      o->Set_ST_Calculated();
    PromptScript script;
    TJSON book;
    QStringList pageTexts;
    QList<int> pageCounts;
    bool ok = false;
    if (kind < 0) {
      const QString target = m_dir.filePath(QStringLiteral("export.xlsx"));
      // The target path comes through a callback, here a fixed file in the temporary folder. The
      // file is dumped only after the call has returned.
      ok = ExportSmetaDocument(*m_engine, smeta, [&] { return target; });
      book = dump(target);
    } else {
      // The workbook and the pages are read inside the callback and only their dumps, counts and
      // texts leave it, so the checks below don't need the files to exist after the call.
      ok = PrintSmetaDocument(*m_engine, smeta, nullptr, TSmetaDocKind(kind),
                              [&](TDoc &doc, const QString &list) {
                                book = dump(doc.XLS_TEMP_FILE.VALUE);
                                TJSON pages;
                                Json::Parse(list, pages);
                                for (const TJSON &page : pages) {
                                  // Counts and texts grow together, so one index means the same
                                  // page file in both lists.
                                  pageCounts << pdfPages(text(page["FILENAME"]));
                                  pageTexts << pdfText(text(page["FILENAME"])).join(u'\f');
                                }
                              });
    }
    // The checks stand after the call because a failing QVERIFY returns from the function it is
    // in; within the callback it would leave only the callback.
    QVERIFY2(ok, qPrintable(f.logText()));
    QVERIFY2(script.done(), qPrintable(script.report()));
    QCOMPARE(titles(book), sheets);
    for (const QString &name : sheets) {
      const TJSON *s = sheet(book, name);
      QVERIFY2(demoTagsLeft(s).isEmpty(), qPrintable(name + u' ' + demoTagsLeft(s).join(u' ')));
      // The print titles are required of the printed kinds only; the exported sheet is not checked
      // for them.
      if (kind >= 0)
        QVERIFY2(!text((*s)["print_titles"]).isEmpty(), qPrintable(name));
    }
    // The export fills no page lists, so the indexing below would run past their end.
    if (kind < 0)
      return;
    // This has to come before the fixed indexes 0, 1 and 3 used below.
    QCOMPARE(pageCounts.size(), 4);
    QVERIFY(!pageCounts.contains(-1) && !pageCounts.contains(0));
    // simplified() turns line breaks and runs of spaces into single spaces, so a name wrapped over
    // two lines of the page is still found.
    const QString base = pageTexts[0].simplified();
    for (const auto &o : smeta.List)
      QVERIFY2(base.contains(o->NAME.VALUE), qPrintable(o->NAME.VALUE + u'\n' + base));
    QVERIFY2(pageTexts[1].simplified().contains(smeta.List[0]->WAList->List[1]->NAME),
             qPrintable(pageTexts[1]));
    QVERIFY2(pageTexts[3].contains(QStringLiteral("[И1]")), qPrintable(pageTexts[3]));
  }

  // The editor's action with the viewer: one tab per page, the document's workbook offered by
  // the viewer; closed, the pages and the workbook are gone.
  void viewer() {
    EstimateSeed::TMemoryWorld world;
    TPSmeta smeta;
    EstimateSeed::Build(smeta, {.Seed = 2, .Objects = 2});
    for (const auto &o : smeta.List)
      o->Set_ST_Calculated();
    QStringList tabs;
    QString workbook;
    // Taken while the viewer is open, since the workbook is expected to be gone once it has
    // closed.
    bool workbookThere = false;
    // Installed before the viewer is shown. It returns false for a dialog of another type and true
    // once it has dealt with the viewer.
    SetModalDriver([&](QDialog *d) {
      auto *view = qobject_cast<TPDFView *>(d);
      if (!view)
        return false;
      for (int i = 0; i < view->TabList->count(); ++i)
        tabs << view->TabList->tabText(i);
      workbook = view->XLS_TEMP_FILE;
      workbookThere = QFile::exists(workbook);
      QTest::mouseClick(view->btnClose, Qt::LeftButton);
      return true;
    });
    PromptScript script;
    const bool ok = ShowSmetaDocument(nullptr, *m_engine, smeta, nullptr, TSmetaDocKind::Short);
    // Cleared before the first check: a failing check returns from the test, and the driver would
    // stay installed with references to locals that no longer exist.
    SetModalDriver({});
    QVERIFY2(ok, qPrintable(f.logText()));
    QVERIFY2(script.done(), qPrintable(script.report()));
    QCOMPARE(tabs, (QStringList{"Основные работы", "Дополнительные работы", "Сопутствующие работы",
                                "Индексы периодов"}));
    QVERIFY(workbookThere);
    QVERIFY(!QFileInfo::exists(workbook));
    // The folder that held the workbook has to go too, not just the file.
    QVERIFY(!QFileInfo::exists(QFileInfo(workbook).absolutePath()));
  }
};

TESVAR_TEST_MAIN(tst_USmetaDocs_Demo)
#include "tst_USmetaDocs_Demo.moc"
