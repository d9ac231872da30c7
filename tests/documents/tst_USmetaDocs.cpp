// labels: office db net
// The estimate's documents through the editor's one call: fixture templates (workbooks.py
// dochidden, docuser, docexport) stored in `templates` on the private MariaDB, estimates of the
// engine's seed. Each fixture block prints its name in column A, so a saved workbook, read back
// with openpyxl, reads as the order of its blocks; the pages are read with poppler. Failures
// show one box, leave no file and return false.

#include "DtaTestSupport.h"
#include "EstimateSeed.h"
#include "FlexXLS.h"
#include "PromptScript.h"
#include "UOfficeEngine.h"
#include "USmetaDocs.h"
#include "USmetaPrint.h"
#include "UTags.h"
#include "WorkbookTestSupport.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <memory>

#include <signal.h>

using namespace WorkbookTest;

namespace {

// Column COL of a sheet from the top, "|" between rows.
QString sdColumn(const TJSON *sheet, const QString &col) {
  // A missing sheet gives a readable marker, so the comparison fails with a clear text instead of
  // a null dereference.
  if (!sheet)
    return QStringLiteral("<no sheet>");
  QList<std::pair<int, QString>> rows;
  // Anchored at both ends, so column A takes "A12" but not "AC12".
  const QRegularExpression ref(QStringLiteral("^%1(\\d+)$").arg(col));
  for (auto it = (*sheet)["cells"].begin(); it != (*sheet)["cells"].end(); ++it) {
    const auto m = ref.match(QString::fromStdString(it.key()));
    if (m.hasMatch())
      rows << std::pair{m.captured(1).toInt(), text(it.value())};
  }
  // Sorting is by row number. The keys are texts, and as text "A10" comes before "A2", which would
  // mix up the order of the blocks.
  std::sort(rows.begin(), rows.end());
  QStringList out;
  for (const auto &r : rows)
    out << r.second;
  return out.join(u'|');
}

// The first row whose column A holds the text; 0 when none does.
int sdRowOf(const TJSON *sheet, const QString &a) {
  if (!sheet)
    return 0;
  // Sheet rows start at 1, so 0 is free to mean that nothing was found. The cells do not come in
  // row order, hence the search for the smallest row.
  int best = 0;
  for (auto it = (*sheet)["cells"].begin(); it != (*sheet)["cells"].end(); ++it) {
    const QString key = QString::fromStdString(it.key());
    if (key.startsWith(u'A') && text(it.value()) == a) {
      const int row = key.mid(1).toInt();
      if (best == 0 || row < best)
        best = row;
    }
  }
  return best;
}

// A missing sheet and an empty cell give different answers: the marker text for the first, an
// empty string for the second.
QString sdCell(const TJSON *sheet, const QString &ref) {
  if (!sheet)
    return QStringLiteral("<no sheet>");
  const TJSON &cells = (*sheet)["cells"];
  const auto it = cells.find(ref.toStdString());
  return it == cells.end() ? QString() : text(*it);
}

// What the viewer was given.
struct TSdShown {
  // Tells "the viewer was never called" from "it was called with nothing". The failure tests need
  // it to stay false.
  bool Called = false;
  // The workbook is read while the viewer holds it, because the document's folder does not outlive
  // the print.
  TJSON Book;
  QStringList Pages;     // the page captions
  QList<int> PageCounts; // pdfinfo's count per page file
  QStringList PageTexts; // pdftotext of each page file
  // Starts true and can only turn false, so it proves something only together with Called.
  bool InFolder = true;  // every file in the document's folder
};

// Estimate shapes the cases start from.
enum TSdEstimate : quint8 {
  // The shapes travel through the test tables as int and are cast back before build(), which turns
  // each into a seeded estimate.
  esNoBaseDataWithWorks, // one object without base data, its additional and related works
  esThreeLines,          // one object, its method 0 work with three performer lines
  esUsn,                 // the simplified tax
  esDeletedObject,       // two objects, the second deleted
  esAddOnly,             // one object without base data and related works
  esExport,              // first object not calculated; two objects with works of methods 0,1,2
  esNoWorks,             // two objects, no works
  esShapes,              // the seed's five object shapes
};

} // namespace

// Each test fills the templates table, builds an estimate of a given shape, runs the print or the
// export and checks what came out. The database and the office are shared by all tests; init()
// empties the table, and cleanup() demands that no file is left in the documents folder.
class tst_USmetaDocs : public QObject {
  Q_OBJECT
  DtaTest::TDtaFixture f;
  // One engine serves all tests. saveFailures() kills its process, so the tests after it rely on
  // the engine starting another one.
  std::unique_ptr<TOfficeEngine> m_engine;
  QTemporaryDir m_dir;
  // The parent of all document folders, learnt from a probe in initTestCase(); leftOver() counts
  // what remains in it.
  QString m_root;

  // Each workbook is generated once and then reused from the temporary folder. The name holds the
  // variant, "docuser-nodop.xlsx" for example, so variants do not overwrite one another.
  QString fixture(const QString &kind, const QString &variant = {}) {
    const QString path =
        m_dir.filePath(kind + (variant.isEmpty() ? QString() : u'-' + variant) + ".xlsx");
    if (!QFile::exists(path))
      make(kind, path, variant.isEmpty() ? QStringList() : QStringList{variant});
    return path;
  }
  // An unreadable file gives empty bytes without failing here; the trouble then shows when the
  // stored template is opened.
  QByteArray bytes(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }
  // DOC_ID tells the kinds of template apart: NULL for the hidden ones, 0 for the default user
  // one, another number for one chosen by the user. BLOB is a reserved word in MariaDB, so the
  // column name needs its backticks.
  void store(int id, int type, int group, const QVariant &docId, const QVariant &blob) {
    QVERIFY(f.Exec(QStringLiteral("INSERT INTO templates (ID, `TYPE`, GRP, DOC_ID, `BLOB`, NAME) "
                                  "VALUES (?, ?, ?, ?, ?, ?)"),
                   {id, type, group, docId, blob, QStringLiteral("Шаблон %1").arg(id)}));
  }
  // The standard set: hidden and default user templates of types 1 and 3, the export's.
  void storeAll(const QString &userVariant = {}) {
    // The same bytes are stored for types 1 and 3, so differences between the two estimates come
    // from the documents and not from their templates. The IDs matter too: the "nullblob" case
    // addresses row 1.
    const QByteArray hidden = bytes(fixture(QStringLiteral("dochidden")));
    const QByteArray user = bytes(fixture(QStringLiteral("docuser"), userVariant));
    store(1, 1, 1, QVariant(), hidden);
    store(2, 1, 1, 0, user);
    store(3, 3, 1, QVariant(), hidden);
    store(4, 3, 1, 0, user);
    store(5, 8, 10, QVariant(), bytes(fixture(QStringLiteral("docexport"))));
  }
  // Files left in the program's documents folder.
  int leftOver() const {
    // Hidden entries are counted as well, so a forgotten lock file fails cleanup() like any other
    // file.
    return int(
        QDir(m_root).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).size());
  }

  // Replaces the work's whole JSON, not just its lines. With a count of 3 the costs are 1,5, 2,5
  // and 3,5.
  static void lines(TWork &w, int count) {
    TJSON all = TJSON::array();
    for (int i = 0; i < count; ++i) {
      TJSON line = TJSON::object();
      Json::SetPair(line, QStringLiteral("NZT"), QStringLiteral("%1,5").arg(i + 1));
      Json::SetPair(line, QStringLiteral("PERCENT"), QStringLiteral("10"));
      Json::SetPair(line, QStringLiteral("ETS_RAZR"), QStringLiteral("8"));
      Json::SetPair(line, QStringLiteral("ETS_DOLJN"), QStringLiteral("Должность %1").arg(i + 1));
      all.push_back(line);
    }
    w.JSON = TJSON::object();
    w.JSON["LINES"] = all;
  }

  void build(TPSmeta &smeta, TSdEstimate e) {
    // Lists the shapes with at least two objects. The export is among them, but the chain below
    // tests for it earlier and gives it 3.
    const bool two = e == esDeletedObject || e == esExport || e == esNoWorks;
    // Seed 1 is used for the simplified tax and seed 2 for every other shape. The number of
    // objects is 5, 3, 2 or 1, the first matching condition deciding.
    EstimateSeed::Build(smeta, {.Seed = e == esUsn ? 1u : 2u,
                                .Objects = e == esShapes   ? 5
                                           : e == esExport ? 3
                                           : two           ? 2
                                                           : 1});
    // Every object is marked calculated first. The switch comes after it, because some shapes take
    // that state back for one object.
    for (const auto &o : smeta.List)
      o->Set_ST_Calculated();
    TPObject &first = *smeta.List[0];
    switch (e) {
    case esNoBaseDataWithWorks:
      // Without base data the contract estimate leaves the object out of the BASE sheet, while the
      // summary estimate still prints it.
      first.WBList->BaseData->CALCBASEDATA = false;
      break;
    case esThreeLines:
      lines(*first.WAList->List[0], 3);
      break;
    case esDeletedObject:
      smeta.List[1]->Set_ST_Deleted();
      break;
    case esAddOnly:
      first.WBList->BaseData->CALCBASEDATA = false;
      // Only the related works go; the additional ones stay, so the REL sheet ends up with no work
      // blocks and gets no page.
      first.WRList->List.clear();
      break;
    case esExport:
      first.Set_ST_Non_Calculated();
      // Object 2: methods 0, 2 and 1; object 3: methods 0 and 2.
      smeta.List[1]->WAList->Append()->METHOD = 1;
      smeta.List[1]->WAList->List.back()->NAME = QStringLiteral("Метод 1");
      // The new work is marked calculated so that its method alone can be the reason why the
      // export leaves it out.
      smeta.List[1]->WAList->List.back()->Set_ST_Calculated();
      // Gives the export one object of each kind: the second prints OBJ-BASE and this one
      // OBJ-NOBASE.
      smeta.List[2]->WBList->BaseData->CALCBASEDATA = false;
      break;
    case esNoWorks:
      for (const auto &o : smeta.List) {
        o->WAList->List.clear();
        o->WRList->List.clear();
      }
      break;
    case esShapes: {
      // Each object is to choose another norm block: the first NZT_BETWEEN, the second NZT_COUNT,
      // the third NZT_NET_MORE, the fourth the NZT_SMR group, and the fifth none.
      smeta.List[0]->WBList->BaseData->TYPECALC = 2;
      smeta.List[2]->WBList->BaseData->TYPECALC = 3;
      TPObject &costBased = *smeta.List[3];
      costBased.SMR_TYPE = smtHigh;
      // The fourth object shares the third one's network, which lets NZT_NET_NAME appear among its
      // blocks.
      costBased.NET_ID = smeta.List[2]->NET_ID;
      break;
    }
    // Nothing to change: this shape differs by its seed alone.
    case esUsn:
      break;
    }
  }

  // Runs the document, capturing what the viewer gets.
  bool print(TPSmeta &smeta, TSmetaDocKind kind, TSdShown &shown, TOfficeEngine *engine = nullptr) {
    // Everything is read inside the viewer's callback, because the workbook and the page files are
    // gone once the call returns. A null engine means the shared one; failures() passes one that
    // cannot start.
    return PrintSmetaDocument(
        engine ? *engine : *m_engine, smeta, nullptr, kind, [&](TDoc &doc, const QString &list) {
          shown.Called = true;
          shown.InFolder = QFileInfo(doc.XLS_TEMP_FILE.VALUE).absolutePath() == doc.Path;
          shown.Book = dump(doc.XLS_TEMP_FILE.VALUE);
          TJSON pages;
          // The list is a JSON array with one element per page file, holding its path and its
          // caption.
          Json::Parse(list, pages);
          for (const TJSON &page : pages) {
            const QString file = text(page["FILENAME"]);
            shown.Pages << text(page["NAME"]);
            shown.PageCounts << pdfPages(file);
            shown.PageTexts << pdfText(file).join(u'\f');
            shown.InFolder = shown.InFolder && QFileInfo(file).absolutePath() == doc.Path;
          }
        });
  }

private slots:
  void initTestCase() {
    QVERIFY(m_dir.isValid());
    f.Start(QStringLiteral("tst_USmetaDocs"));
    // A failed check inside Start() returns only from Start(). Without this test the setup would
    // go on without a database.
    if (QTest::currentTestFailed())
      return;
    f.CreateFromCatalogue(QStringLiteral("templates"));
    m_engine = std::make_unique<TOfficeEngine>(
        settings(), [](const QString &line) { qWarning("office: %s", qPrintable(line)); });
    // The probe is made only to learn the parent folder and is removed at once, so that it does
    // not count as left over.
    const QString probe = TDoc::NewFolder();
    QVERIFY(!probe.isEmpty());
    m_root = QFileInfo(probe).absolutePath();
    QDir(probe).removeRecursively();
  }
  void cleanupTestCase() {
    // The office ends before the database is stopped.
    m_engine.reset();
    f.Stop();
  }
  void init() {
    f.Enter();
    // Rows stored by one test would otherwise collide with the fixed IDs of storeAll() in the
    // next.
    QVERIFY(f.Exec(QStringLiteral("DELETE FROM templates")));
  }
  void cleanup() {
    f.Leave();
    QCOMPARE(leftOver(), 0);
  }

  // The contract estimate and the estimate for the summary estimate: the blocks of each sheet
  // in order and the pages made.
  void estimates_data() {
    QTest::addColumn<int>("estimate");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("userVariant");   // of the default user templates
    QTest::addColumn<QString>("chosenVariant"); // of user templates chosen in the list
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("add");
    QTest::addColumn<QString>("rel");
    QTest::addColumn<QStringList>("pages");
    const int S = int(TSmetaDocKind::Short), I = int(TSmetaDocKind::SSR),
              N = int(TSmetaDocKind::SSRNoIndex);
    // The expected texts are built from the names the blocks print in column A, joined in the
    // order sdColumn() gives.
    const QString coeffs = "COEFF|COEFF|COEFF_TOTAL|BASEWORK_TOTAL";
    const QString object = "OBJ_NAME|" + coeffs;
    // The first work has no performer lines here, so no "1" is printed above its result. The
    // second work, of method 2, shows its number 2.
    const QString addNoLines = "WORK_TITLE|WORK_RESULT|2|WORK_RESULT|WORK_ADD_TOTAL";
    const QString rel = "HEADER СОП|WORK_TITLE|1|WORK_RESULT|WORK_REL_TOTAL|FOOTER СОП";
    const QString pBase = "Основные работы", pAdd = "Дополнительные работы",
                  pRel = "Сопутствующие работы", pIndex = "Индексы периодов";
    // The BASE sheet still exists with its header, total and footer, but no page is made of it, so
    // its caption is missing from the list.
    QTest::newRow("contract: no base data, additional and related works")
        << int(esNoBaseDataWithWorks) << S << ""
        << ""
        << "HEADER ОСН|SMETA_TOTAL|FOOTER ОСН"
        << "HEADER ДОП|" + addNoLines + "|FOOTER ДОП" << rel << QStringList{pAdd, pRel, pIndex};
    // Three performer lines still give a single "1" in column A, because the number's cells are
    // merged over them.
    QTest::newRow("contract: method 0 with three lines, method 2")
        << int(esThreeLines) << S << ""
        << ""
        << "HEADER ОСН|" + object + "|SMETA_TOTAL|FOOTER ОСН"
        << "HEADER ДОП|WORK_TITLE|1|WORK_RESULT|2|WORK_RESULT|WORK_ADD_TOTAL|FOOTER ДОП" << rel
        << QStringList{pBase, pAdd, pRel, pIndex};
    QTest::newRow("contract: simplified tax")
        << int(esUsn) << S << ""
        << ""
        << "HEADER ОСН|OBJ_NAME|COEFF|COEFF|COEFF_TOTAL|BASEWORK_TOTAL_USN|SMETA_TOTAL_USN|FOOTER "
           "ОСН"
        << "HEADER ДОП|WORK_TITLE|WORK_RESULT_USN|2|WORK_RESULT_USN|WORK_ADD_TOTAL_USN|FOOTER ДОП"
        << "HEADER СОП|WORK_TITLE|1|WORK_RESULT_USN|WORK_REL_TOTAL_USN|FOOTER СОП"
        << QStringList{pBase, pAdd, pRel, pIndex};
    // The expected blocks are those of one object: neither the deleted object nor its works leave
    // a trace or a gap in the numbering.
    QTest::newRow("contract: a deleted object is left out with its works")
        << int(esDeletedObject) << S << ""
        << ""
        << "HEADER ОСН|" + object + "|SMETA_TOTAL|FOOTER ОСН"
        << "HEADER ДОП|" + addNoLines + "|FOOTER ДОП" << rel
        << QStringList{pBase, pAdd, pRel, pIndex};
    QTest::newRow("contract: no FOOTER on СОП")
        << int(esNoBaseDataWithWorks) << S << "nosopfooter"
        << ""
        << "HEADER ОСН|SMETA_TOTAL|FOOTER ОСН"
        << "HEADER ДОП|" + addNoLines + "|FOOTER ДОП"
        << "HEADER СОП|WORK_TITLE|1|WORK_RESULT|WORK_REL_TOTAL" << QStringList{pAdd, pRel, pIndex};
    // A sheet without works keeps its header and footer in the workbook, but it is not among the
    // pages.
    QTest::newRow("contract: additional works only")
        << int(esAddOnly) << S << ""
        << ""
        << "HEADER ОСН|SMETA_TOTAL|FOOTER ОСН"
        << "HEADER ДОП|" + addNoLines + "|FOOTER ДОП"
        << "HEADER СОП|FOOTER СОП" << QStringList{pAdd, pIndex};
    // An asterisk switches off the comparison of a sheet; only the norm blocks on BASE matter in
    // this row.
    QTest::newRow("contract: the norm block of each shape")
        << int(esShapes) << S << ""
        << ""
        << "HEADER ОСН|OBJ_NAME|NZT_BETWEEN|" + coeffs + "|OBJ_NAME|NZT_COUNT|" + coeffs +
               "|OBJ_NAME|NZT_NET_MORE|" + coeffs + "|OBJ_NAME|NZT_SMR|NZT_NET_NAME|NZT_SMR_MORE|" +
               coeffs + "|" + object + "|SMETA_TOTAL|FOOTER ОСН"
        << "*"
        << "*" << QStringList{pBase, pAdd, pRel, pIndex};
    // The default template has a СОП footer and the chosen one does not, so the missing footer
    // proves which of them was used.
    QTest::newRow("contract: the chosen user template of its type")
        << int(esNoBaseDataWithWorks) << S << ""
        << "nosopfooter"
        << "HEADER ОСН|SMETA_TOTAL|FOOTER ОСН"
        << "HEADER ДОП|" + addNoLines + "|FOOTER ДОП"
        << "HEADER СОП|WORK_TITLE|1|WORK_RESULT|WORK_REL_TOTAL" << QStringList{pAdd, pRel, pIndex};
    QTest::newRow("summary: no base data is numbered, with indexation")
        << int(esNoBaseDataWithWorks) << I << ""
        << ""
        << "HEADER ОСН|CREATE|" + object + "|SMETA_TTL|SMETA_TTLIND|FOOTER ОСН"
        << "HEADER ДОП|CREATE|" + addNoLines + "|FOOTER ДОП"
        << "HEADER СОП|CREATE|WORK_TITLE|1|WORK_RESULT|WORK_REL_TOTAL|FOOTER СОП"
        << QStringList{pBase, pAdd, pRel, pIndex};
    // Without indexation the totals come from the NOINDEX blocks, and SMETA_TTLIND is left out
    // after SMETA_TTL.
    QTest::newRow("summary: without indexation")
        << int(esNoBaseDataWithWorks) << N << ""
        << ""
        << "HEADER ОСН|CREATE|OBJ_NAME|COEFF|COEFF|COEFF_TOTAL|BASEWORK_TOTAL_NOINDEX|SMETA_TTL|"
           "FOOTER ОСН"
        << "HEADER ДОП|CREATE|WORK_TITLE|WORK_RESULT_NOINDEX|2|WORK_RESULT_NOINDEX|"
           "WORK_ADD_TOTAL_NOINDEX|FOOTER ДОП"
        << "HEADER СОП|CREATE|WORK_TITLE|1|WORK_RESULT_NOINDEX|WORK_REL_TOTAL_NOINDEX|FOOTER СОП"
        << QStringList{pBase, pAdd, pRel, pIndex};
    QTest::newRow("summary: additional works only")
        << int(esAddOnly) << I << ""
        << ""
        << "HEADER ОСН|CREATE|" + object + "|SMETA_TTL|SMETA_TTLIND|FOOTER ОСН"
        << "HEADER ДОП|CREATE|" + addNoLines + "|FOOTER ДОП"
        << "HEADER СОП|CREATE|FOOTER СОП" << QStringList{pBase, pAdd, pIndex};
    QTest::newRow("summary: the chosen user template of its type")
        << int(esAddOnly) << I << ""
        << "nosopfooter"
        << "HEADER ОСН|CREATE|" + object + "|SMETA_TTL|SMETA_TTLIND|FOOTER ОСН"
        << "HEADER ДОП|CREATE|" + addNoLines + "|FOOTER ДОП"
        << "HEADER СОП|CREATE" << QStringList{pBase, pAdd, pIndex};
  }
  void estimates() {
    QFETCH(int, estimate);
    QFETCH(int, kind);
    QFETCH(QString, userVariant);
    QFETCH(QString, chosenVariant);
    QFETCH(QString, base);
    QFETCH(QString, add);
    QFETCH(QString, rel);
    QFETCH(QStringList, pages);
    storeAll(userVariant);
    // The world must exist before the estimate is built. Being declared first, it is also
    // destroyed after it.
    EstimateSeed::TMemoryWorld world;
    TPSmeta smeta;
    build(smeta, TSdEstimate(estimate));
    if (!chosenVariant.isEmpty()) {
      // Each document takes the entry of its own type.
      const QByteArray chosen = bytes(fixture(QStringLiteral("docuser"), chosenVariant));
      // The template rows 6 and 7 are chosen by ID from the list below. Type 3 and type 1 both get
      // an entry, and a plain text stands between them that has to be skipped.
      store(6, 3, 1, 6, chosen);
      store(7, 1, 1, 7, chosen);
      smeta.Options->TemplatesList =
          QStringLiteral(R"([{"ID":"7","TYPE":"1"},"text",{"ID":"6","TYPE":"3"}])");
    }
    smeta.Options->TagValues.Insert(QStringLiteral("#USER"), QStringLiteral("польз."));
    TSdShown shown;
    PromptScript script;
    // If the print fails, the collected log is shown as the reason. The script expects no box, so
    // one that appears is reported by the next check.
    QVERIFY2(print(smeta, TSmetaDocKind(kind), shown), qPrintable(f.log->LOG.join(u'\n')));
    QVERIFY2(script.done(), qPrintable(script.report()));
    QVERIFY(shown.Called);
    QVERIFY(shown.InFolder);
    QCOMPARE(titles(shown.Book), (QStringList{"BASE", "ADD", "REL", "INDEX"}));
    for (const auto &[name, expected] :
         {std::pair{"BASE", base}, std::pair{"ADD", add}, std::pair{"REL", rel}})
      if (expected != u"*")
        QCOMPARE(sdColumn(sheet(shown.Book, name), "A"), expected);
    // The same in every row: each shape must come down to one period, whose block takes two rows.
    QCOMPARE(sdColumn(sheet(shown.Book, "INDEX"), "A"),
             QStringLiteral("IND_TITLE|IND_PERIOD|IND_PERIOD 2"));
    QCOMPARE(shown.Pages, pages);
    for (int n : shown.PageCounts)
      QVERIFY(n >= 1);
  }

  // The values the blocks print: the object's number, the user's value in the works title
  // (no source), the work's name and number over its merged performer lines, the period's mark;
  // the pages as poppler reads them.
  void contractValues() {
    storeAll();
    EstimateSeed::TMemoryWorld world;
    TPSmeta smeta;
    // This shape has a work with three performer lines, which the merge checks below depend on.
    build(smeta, esThreeLines);
    smeta.Options->TagValues.Insert(QStringLiteral("#USER"), QStringLiteral("польз."));
    TSdShown shown;
    PromptScript script;
    QVERIFY(print(smeta, TSmetaDocKind::Short, shown));
    QVERIFY2(script.done(), qPrintable(script.report()));
    const TJSON *base = sheet(shown.Book, "BASE");
    QCOMPARE(sdCell(base, QStringLiteral("B%1").arg(sdRowOf(base, "OBJ_NAME"))), "1.");
    const TJSON *add = sheet(shown.Book, "ADD");
    // The works title has no source of its own, so this shows the user's value reaching such a
    // block.
    QCOMPARE(sdCell(add, QStringLiteral("B%1").arg(sdRowOf(add, "WORK_TITLE"))), "польз.");
    // The number stands in the first of the three line rows, so this is the top row of the merged
    // cells.
    const int work = sdRowOf(add, "1");
    QVERIFY(work > 0);
    const TWork &w = *smeta.List[0]->WAList->List[0];
    QCOMPARE(sdCell(add, QStringLiteral("E%1").arg(work)), w.NAME + " (" + w.DOCNAME + ")");
    const QStringList merges = [&] {
      QStringList out;
      for (const TJSON &m : (*add)["merges"])
        out << text(m);
      return out;
    }();
    // Three lines cover the rows from work to work + 2: with the number in row 5 the merged range
    // is A5:D7.
    QVERIFY2(merges.contains(QStringLiteral("A%1:D%2").arg(work).arg(work + 2)),
             qPrintable(merges.join(u' ')));
    QVERIFY2(merges.contains(QStringLiteral("E%1:AC%2").arg(work).arg(work + 2)),
             qPrintable(merges.join(u' ')));
    // The second work has no performer lines; its number is found by the text "2" in column A.
    const int share = sdRowOf(add, "2");
    QCOMPARE(sdCell(add, QStringLiteral("B%1").arg(share)), "2");
    const TJSON *index = sheet(shown.Book, "INDEX");
    QCOMPARE(sdCell(index, QStringLiteral("B%1").arg(sdRowOf(index, "IND_PERIOD"))), "[И1]");
    // One file per sheet; the fixture sets no fit to width, so a wide sheet runs over pages.
    QCOMPARE(shown.PageCounts.size(), 4);
    // Neither -1 nor 0 may occur as a page count, so every page file must be readable and hold at
    // least one page.
    QVERIFY(!shown.PageCounts.contains(-1) && !shown.PageCounts.contains(0));
    QVERIFY2(shown.PageTexts[0].contains("OBJ_NAME"), qPrintable(shown.PageTexts[0]));
    // The files follow the order of the sheets: 0 is BASE, 1 is ADD and 3 is INDEX. A block of the
    // works sheet in the first file would mean that sheets were mixed.
    QVERIFY(!shown.PageTexts[0].contains("WORK_TITLE"));
    QVERIFY2(shown.PageTexts[1].contains(w.NAME), qPrintable(shown.PageTexts[1]));
    QVERIFY(shown.PageTexts[3].contains(QStringLiteral("[И1]")));
  }

  // What cannot be fetched, opened or laid out: one box, false, no viewer, no file left.
  void failures_data() {
    QTest::addColumn<QString>("setup");
    QTest::addColumn<int>("kind"); // -1: the export
    QTest::addColumn<QString>("box");
    const int S = int(TSmetaDocKind::Short), I = int(TSmetaDocKind::SSR);
    const QString load = "Ошибка загрузки шаблона";
    QTest::newRow("no hidden template") << "nohidden" << S << load;
    QTest::newRow("hidden template: NULL BLOB") << "nullblob" << S << load;
    QTest::newRow("hidden template: no workbook") << "broken" << I << load;
    QTest::newRow("no user template") << "nouser" << I << load;
    // The list names ID 99, which no stored row has. The default template must not silently take
    // its place.
    QTest::newRow("chosen user template deleted since") << "chosengone" << S << load;
    QTest::newRow("user template with a sheet of the hidden one's name") << "clash" << S << load;
    // This template opens, but a sheet is missing, so the box is expected to name ДОП instead of a
    // loading error.
    QTest::newRow("user template without ДОП") << "nodop" << S << "ДОП";
    QTest::newRow("export: no template") << "nohidden" << -1 << load;
    QTest::newRow("export: no workbook") << "broken" << -1 << load;
    QTest::newRow("office not starting") << "nooffice" << S << "Не удалось запустить";
    QTest::newRow("export: office not starting") << "nooffice" << -1 << "Не удалось запустить";
  }
  void failures() {
    QFETCH(QString, setup);
    QFETCH(int, kind);
    QFETCH(QString, box);
    // Two of the setup names are also variants of the user template; the others start from the
    // standard set and damage it below.
    storeAll(setup == u"clash" || setup == u"nodop" ? setup : QString());
    // The export's template has a NULL DOC_ID too, so this statement and the "broken" one serve
    // the rows of both documents.
    if (setup == u"nohidden")
      QVERIFY(f.Exec(QStringLiteral("DELETE FROM templates WHERE DOC_ID IS NULL")));
    if (setup == u"nouser")
      QVERIFY(f.Exec(QStringLiteral("DELETE FROM templates WHERE DOC_ID IS NOT NULL")));
    if (setup == u"nullblob")
      QVERIFY(f.Exec(QStringLiteral("UPDATE templates SET `BLOB` = NULL WHERE ID = 1")));
    if (setup == u"broken")
      QVERIFY(f.Exec(QStringLiteral("UPDATE templates SET `BLOB` = ? WHERE DOC_ID IS NULL"),
                     {QByteArray("no workbook")}));
    EstimateSeed::TMemoryWorld world;
    TPSmeta smeta;
    build(smeta, esThreeLines);
    if (setup == u"chosengone")
      smeta.Options->TemplatesList = QStringLiteral(R"([{"ID":"99","TYPE":"1"}])");
    // Owns the engine that cannot start and must live until the call below is over; the plain
    // pointer next to it only selects which engine is used.
    std::unique_ptr<TOfficeEngine> broken;
    TOfficeEngine *engine = m_engine.get();
    if (setup == u"nooffice") {
      TOfficeSettings s = settings();
      s.Program = m_dir.filePath(QStringLiteral("no-office/soffice"));
      broken = std::make_unique<TOfficeEngine>(s, [](const QString &) {});
      engine = broken.get();
    }
    PromptScript script;
    // Exactly this box is expected and gets closed. script.done() then confirms that it was really
    // shown.
    script.expectButton(box, bClose);
    TSdShown shown;
    bool asked = false;
    // The chooser notes that it was called. A template or office failure must come before the user
    // is asked for a file name.
    const bool ok = kind < 0 ? ExportSmetaDocument(*engine, smeta,
                                                   [&] {
                                                     asked = true;
                                                     return m_dir.filePath("never.xlsx");
                                                   })
                             : print(smeta, TSmetaDocKind(kind), shown, engine);
    QVERIFY(!ok);
    QVERIFY2(script.done(), qPrintable(script.report()));
    QVERIFY(!shown.Called);
    QVERIFY(!asked);
    QVERIFY(!QFile::exists(m_dir.filePath("never.xlsx")));
    QCOMPARE(QDir::current().entryList({QStringLiteral("~*")}, QDir::Files).size(), 0);
  }

  // A save that fails after the estimate printed (its office killed, its folder gone): one
  // box, false, no workbook named and no file left.
  void saveFailures_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("killed");
    const int S = int(TSmetaDocKind::Short), I = int(TSmetaDocKind::SSR);
    QTest::newRow("contract estimate, office killed") << S << true;
    QTest::newRow("contract estimate, folder gone") << S << false;
    QTest::newRow("summary estimate, office killed") << I << true;
    QTest::newRow("summary estimate, folder gone") << I << false;
  }
  void saveFailures() {
    QFETCH(int, kind);
    QFETCH(bool, killed);
    storeAll();
    EstimateSeed::TMemoryWorld world;
    TPSmeta smeta;
    build(smeta, esThreeLines);
    // The document is driven step by step here and not through PrintSmetaDocument(), so the test
    // makes the folder itself and removes it at the end.
    const QString path = TDoc::NewFolder();
    QVERIFY(!path.isEmpty());
    {
      // The inner scope destroys the document before its folder is removed.
      std::unique_ptr<TShortDoc> doc =
          kind == int(TSmetaDocKind::Short)
              ? std::make_unique<TShortDoc>(*m_engine, &smeta, path)
              : std::make_unique<TSSRDoc>(*m_engine, &smeta, path);
      QVERIFY(doc->Init());
      doc->InitDocStructure();
      doc->Print();
      // The template files are deleted before the save, so the check for an empty folder further
      // down sees only what the failed save left.
      doc->DeleteTemplateFiles();
      if (killed) {
        const qint64 pid = m_engine->ProcessId();
        QVERIFY(pid > 0);
        QCOMPARE(::kill(pid_t(pid), SIGKILL), 0);
        // The signal is delivered asynchronously. Waiting until the engine has seen the end makes
        // the save meet a dead office every time.
        QTRY_VERIFY(m_engine->ProcessEnded());
      } else {
        QVERIFY(QDir(path).removeRecursively());
      }
      PromptScript script;
      script.expectButton(QStringLiteral("Ошибка сохранения сметы"), bClose);
      QVERIFY(!doc->SaveDocument());
      QVERIFY2(script.done(), qPrintable(script.report()));
      QVERIFY(doc->XLS_TEMP_FILE.IsEmpty());
      // A folder that no longer exists lists as empty as well, so one check fits both cases.
      QCOMPARE(QDir(path).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
               QStringList());
    }
    // In the "folder gone" case there may be nothing left to remove, so the result is not checked.
    QDir(path).removeRecursively();
  }

  // The export: one sheet MAIN of every calculated object, then the works of methods 0 and 2
  // per class, numbered per class; method 1 left out; header and titles once.
  void exportSheet_data() {
    QTest::addColumn<int>("estimate");
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("counters");
    // The uncalculated object's works are not visible.
    const QString w1 = "WORK1|WORK1 2|WORK1|WORK1 2";
    const QString w2 = "WORK2|WORK2 2|WORK2|WORK2 2";
    // Column B reads: object "1.", then additional works 1 to 4 running on across both methods,
    // then related works from 1 again. The object without base data has no number there.
    QTest::newRow("first object not calculated; methods 0, 1, 2")
        << int(esExport)
        << "OBJ-HEADER|OBJ-TITLE|OBJ-BASE|OBJ-BASE 2|OBJ-NOBASE|OBJ-NOBASE "
           "2|ADDWORK-HEADER|TITLE1|" +
               w1 + "|TITLE2|" + w2 + "|RELWORK-HEADER|TITLE1|" + w1
        << "1.|1|2|3|4|1|2";
    QTest::newRow("no works") << int(esNoWorks)
                              << "OBJ-HEADER|OBJ-TITLE|OBJ-BASE|OBJ-BASE 2|OBJ-BASE|OBJ-BASE 2"
                              << "1.|2.";
  }
  void exportSheet() {
    QFETCH(int, estimate);
    QFETCH(QString, a);
    QFETCH(QString, counters);
    storeAll();
    EstimateSeed::TMemoryWorld world;
    TPSmeta smeta;
    build(smeta, TSdEstimate(estimate));
    const QString target = m_dir.filePath(QStringLiteral("export.xlsx"));
    // The rows share one target, so the earlier workbook is removed; otherwise a failed export
    // could be judged by the old file.
    QFile::remove(target);
    PromptScript script;
    QVERIFY(ExportSmetaDocument(*m_engine, smeta, [&] { return target; }));
    QVERIFY2(script.done(), qPrintable(script.report()));
    const TJSON book = dump(target);
    QCOMPARE(titles(book), QStringList{"MAIN"});
    QCOMPARE(sdColumn(sheet(book, "MAIN"), "A"), a);
    QCOMPARE(sdColumn(sheet(book, "MAIN"), "B"), counters);
  }

  // Where the export goes: the chosen file (replaced), nothing when cancelled, nothing and a box
  // when it cannot be written.
  void exportSave_data() {
    QTest::addColumn<QString>("target"); // "" cancels
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("box");
    QTest::newRow("over a file") << "old.xlsx" << true << "";
    QTest::newRow("cancelled") << "" << false << "";
    QTest::newRow("folder missing") << "нет/export.xlsx" << false << "Ошибка сохранения документа";
  }
  void exportSave() {
    QFETCH(QString, target);
    QFETCH(bool, ok);
    QFETCH(QString, box);
    storeAll();
    EstimateSeed::TMemoryWorld world;
    TPSmeta smeta;
    build(smeta, esNoWorks);
    // An empty target stays an empty string, which the chooser returns as a cancelled dialog.
    const QString file = target.isEmpty() ? QString() : m_dir.filePath(target);
    // The old content is no workbook, so reading a MAIN sheet afterwards proves that the file was
    // replaced.
    if (target == u"old.xlsx") {
      QFile old(file);
      QVERIFY(old.open(QIODevice::WriteOnly));
      old.write("old");
    }
    PromptScript script;
    // Cancelling must stay silent: no box is expected for it, though the export returns false.
    if (!box.isEmpty())
      script.expectButton(box, bClose);
    QCOMPARE(ExportSmetaDocument(*m_engine, smeta, [&] { return file; }), ok);
    QVERIFY2(script.done(), qPrintable(script.report()));
    if (ok)
      QCOMPARE(titles(dump(file)), QStringList{"MAIN"});
    else if (!file.isEmpty())
      QVERIFY(!QFileInfo::exists(file));
    // Neither a finished nor a failed save may leave a temporary file beside the target.
    QCOMPARE(
        QDir(m_dir.path())
            .entryList({QStringLiteral("*.tmp"), QStringLiteral("~*")}, QDir::Files | QDir::Hidden)
            .size(),
        0);
  }
};

TESVAR_TEST_GUILESS_MAIN(tst_USmetaDocs)
#include "tst_USmetaDocs.moc"
