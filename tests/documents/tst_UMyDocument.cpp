// labels: office
// The document framework on the resident office: a small document over a fixture template
// (workbooks.py docfw) prints structures, table blocks, blocks of each source and their actions
// onto output sheets; the workbook is read back with openpyxl and the pages with poppler.

#include "EstimateSeed.h"
#include "FlexXLS.h"
#include "TestWorkDir.h"
#include "ULogStrings.h"
#include "UMyDocument.h"
#include "UOfficeEngine.h"
#include "UTags.h"
#include "WorkbookTestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace WorkbookTest;

namespace {

// A document over the fixture template: its output sheets are in the template's own workbook.
class TFixtureDoc : public TDoc {
public:
  using TDoc::TDoc;
  QString File;
  bool Init() override {
    if (!TDoc::Init())
      return false;
    XLS->Init(File);
    XLS->InitColumns(1, 8, 10);
    return true;
  }
};

QString cellOf(const TJSON *sheet, const char *ref) {
  if (!sheet)
    return QStringLiteral("<no sheet>");
  const TJSON &cells = (*sheet)["cells"];
  const auto it = cells.find(ref);
  return it == cells.end() ? QString() : text(*it);
}

double heightOf(const TJSON *sheet, int row) {
  const TJSON &heights = (*sheet)["heights"];
  const auto it = heights.find(std::to_string(row));
  return it == heights.end() ? -1 : it->get<double>();
}

// The rich runs of the shared string whose text is `plain`, as "text|sub" items.
QStringList subRuns(const TJSON &book, const QString &plain) {
  for (const TJSON &si : book["shared"]) {
    QString all;
    QStringList runs;
    for (const TJSON &r : si) {
      all += text(r["t"]);
      runs << text(r["t"]) + (r["sub"].get<bool>() ? QStringLiteral("|sub") : QString());
    }
    if (all == plain)
      return runs;
  }
  return {QStringLiteral("<no such string>")};
}

} // namespace

class tst_UMyDocument : public QObject {
  Q_OBJECT
  QTemporaryDir m_dir;
  QString m_template;
  std::unique_ptr<EstimateSeed::TMemoryWorld> m_world;
  std::unique_ptr<TOfficeEngine> m_engine;
  std::unique_ptr<PLogStrings> m_log;
  std::unique_ptr<TPSmeta> m_smeta;
  std::unique_ptr<TFixtureDoc> m_doc;
  QString m_folder;
  // The program's log writes its error file into the current folder.
  TestWorkDir m_work;

  TDocSheet *sheet(const QString &name) {
    for (const auto &s : m_doc->Sheets)
      if (s->Name == name)
        return s.get();
    return m_doc->AddSheet(name);
  }
  TJSON saved() {
    const QString file = QDir(m_folder).filePath(QStringLiteral("saved.xlsx"));
    m_doc->XLS->SaveAs(file);
    return dump(file);
  }
  QString logText() const { return m_log->LOG.join(u'\n'); }

private slots:
  void initTestCase() {
    QVERIFY(m_dir.isValid());
    m_template = m_dir.filePath(QStringLiteral("docfw.xlsx"));
    QVERIFY(make(QStringLiteral("docfw"), m_template));
    m_world = std::make_unique<EstimateSeed::TMemoryWorld>();
    m_engine = std::make_unique<TOfficeEngine>(
        settings(), [](const QString &line) { qWarning("office: %s", qPrintable(line)); });
  }
  void cleanupTestCase() {
    m_engine.reset();
    m_world.reset();
  }
  void init() {
    QVERIFY(m_work.enter());
    m_log = std::make_unique<PLogStrings>(QStringLiteral("tests"), QStringLiteral("tests.log"));
    SetAppLog(m_log.get());
    m_smeta = std::make_unique<TPSmeta>();
    EstimateSeed::Build(*m_smeta, {.Seed = 2, .Objects = 3});
    m_smeta->OP_SMETA_NAME =
        QStringLiteral("Смета на проектирование жилого квартала с подземной автостоянкой");
    TTagValueList &tags = m_smeta->Options->TagValues;
    tags.Insert(QStringLiteral("#USER"), QStringLiteral("значение"));
    tags.Insert(QStringLiteral("$LOOSE"), QStringLiteral("свободный"));
    tags.Insert(QStringLiteral("$COL1"), QStringLiteral(R"(["a1","a2","a3"])"));
    tags.Insert(QStringLiteral("$COL2"), QStringLiteral(R"(["b1","b2","b3"])"));
    m_folder = TDoc::NewFolder();
    QVERIFY(!m_folder.isEmpty());
    m_doc = std::make_unique<TFixtureDoc>(*m_engine, m_smeta.get(), m_folder);
    m_doc->File = m_template;
    QVERIFY(m_doc->Init());
  }
  void cleanup() {
    m_doc.reset();
    m_smeta.reset();
    QDir(m_folder).removeRecursively();
    SetAppLog(nullptr);
    m_log.reset();
    m_work.leave();
  }

  // Structure HEADER: a plain block, the table block once per element of its table tag, and a
  // block without markers that prints nothing.
  void structure_data() {
    QTest::addColumn<bool>("present");
    QTest::addColumn<QString>("table");
    QTest::addColumn<int>("copies");
    QTest::newRow("three elements") << true << R"(["x","y","z"])" << 3;
    QTest::newRow("tag missing") << false << QString() << 0;
    QTest::newRow("not JSON") << true << "три строки" << 0;
    QTest::newRow("JSON, not an array") << true << "987654" << 0;
  }
  void structure() {
    QFETCH(bool, present);
    QFETCH(QString, table);
    QFETCH(int, copies);
    if (present)
      m_smeta->Options->TagValues.Insert(QStringLiteral("TABLE"), table);
    TPart *part = m_doc->AddPart(sheet(QStringLiteral("OUT")), QStringLiteral("ШАПКА"));
    part->AddStructure(QStringLiteral("HEADER"), QStringLiteral("TPL"));
    QCOMPARE(int(part->Blocks.size()), 2 + copies);
    QCOMPARE(part->Blocks.front()->Name, QStringLiteral("TITLE"));
    QCOMPARE(part->Blocks.front()->Caption, QStringLiteral("Заголовок"));
    m_doc->Print();
    // TITLE on row 1, the copies below it, MISSING nothing.
    QCOMPARE(part->Blocks.back()->Name, QStringLiteral("MISSING"));
    QCOMPARE(part->Blocks.back()->RowCount, 0);
    QCOMPARE(sheet(QStringLiteral("OUT"))->Row, 2 + copies);
    const TJSON book = saved();
    const TJSON *out = WorkbookTest::sheet(book, QStringLiteral("OUT"));
    for (int k = 0; k < copies; ++k) {
      const std::string row = std::to_string(2 + k);
      QCOMPARE(cellOf(out, ("A" + row).c_str()), QStringLiteral("a%1").arg(k + 1));
      QCOMPARE(cellOf(out, ("B" + row).c_str()), QStringLiteral("b%1").arg(k + 1));
      // A tag whose value is no array gives its whole value in every copy.
      QCOMPARE(cellOf(out, ("C" + row).c_str()), QStringLiteral("значение"));
    }
    QCOMPARE(cellOf(out, ("A" + std::to_string(2 + copies)).c_str()), QString());
    // The table's value never reaches the log.
    QVERIFY(!logText().contains(QStringLiteral("987654")));
    if (table == u"987654")
      QVERIFY2(logText().contains(QStringLiteral("TABLE")), qPrintable(logText()));
  }

  // Tags by source: the estimate's name fills and fits its row, the name followed by a blank
  // is no estimate tag and does not fit; a block without source, and a "$" cell outside a
  // repeated block, take the user tag values.
  void sources() {
    TPart *part = m_doc->AddPart(sheet(QStringLiteral("OUT")), QStringLiteral("p"));
    part->AddBlock(m_smeta.get(), QStringLiteral("TITLE"), {}, QStringLiteral("TPL"));
    part->AddBlock(m_smeta.get(), QStringLiteral("TITLE2"), {}, QStringLiteral("TPL"));
    part->AddBlock(TDataSource{}, QStringLiteral("TITLE"), {}, QStringLiteral("TPL"));
    m_doc->Print();
    const TJSON book = saved();
    const TJSON *out = WorkbookTest::sheet(book, QStringLiteral("OUT"));
    QCOMPARE(cellOf(out, "A1"), m_smeta->OP_SMETA_NAME.VALUE);
    QCOMPARE(cellOf(out, "B1"), QStringLiteral("значение"));
    QCOMPARE(cellOf(out, "C1"), QStringLiteral("свободный"));
    QCOMPARE(cellOf(out, "D1"), QStringLiteral("plain text"));
    QVERIFY2(heightOf(out, 1) > 30, qPrintable(QString::number(heightOf(out, 1))));
    QCOMPARE(cellOf(out, "A2"), QString());
    QVERIFY2(qAbs(heightOf(out, 2) - 15) < 0.1, qPrintable(QString::number(heightOf(out, 2))));
    // No source: the estimate's tag is a user tag, and there is none of that name.
    QCOMPARE(cellOf(out, "A3"), QString());
    QCOMPARE(cellOf(out, "B3"), QStringLiteral("значение"));
  }

  // Two objects of one period cite one mark, and the index sheet lists it once; a rich value
  // lands as rich text.
  void periods() {
    TPart *objects = m_doc->AddPart(sheet(QStringLiteral("OUT")), QStringLiteral("objects"));
    for (int i = 0; i < 2; ++i) {
      m_smeta->List[size_t(i)]->COUNTER = i + 1;
      objects->AddBlock(m_smeta->List[size_t(i)].get(), QStringLiteral("OBJ"), {},
                        QStringLiteral("TPL"));
    }
    m_doc->IndexSheet = sheet(QStringLiteral("OUT2"));
    QVERIFY(m_doc->IndexSheet->Empty);
    m_doc->Print();
    QCOMPARE(m_doc->IndexTable->RecordCount(), 1);
    QVERIFY(!m_doc->IndexSheet->Empty);
    TPart *index = m_doc->AddPart(m_doc->IndexSheet, QStringLiteral("index"));
    index->AddBlock(m_doc->Keep(std::make_unique<TIndex>(1)), QStringLiteral("IDX"), {},
                    QStringLiteral("TPL"));
    index->Print();
    const TJSON book = saved();
    const TJSON *out = WorkbookTest::sheet(book, QStringLiteral("OUT"));
    QCOMPARE(cellOf(out, "A1"), QStringLiteral("1."));
    QCOMPARE(cellOf(out, "A2"), QStringLiteral("2."));
    const QString b1 = cellOf(out, "B1");
    QVERIFY2(b1.endsWith(QStringLiteral("[И1]")), qPrintable(b1));
    QCOMPARE(cellOf(out, "B2"), b1);
    QCOMPARE(subRuns(book, b1).last(), QStringLiteral("[И1]|sub"));
    const TJSON *idx = WorkbookTest::sheet(book, QStringLiteral("OUT2"));
    QCOMPARE(cellOf(idx, "A1"), QStringLiteral("[И1]"));
    QCOMPARE(cellOf(idx, "B1"), QStringLiteral("16.01.2024"));
    QCOMPARE(cellOf(idx, "A2"), QString());
  }

  // A part's actions run on its own rows after its blocks printed; one whose block is not in the
  // part or printed nothing is skipped.
  void actions() {
    TPart *part = m_doc->AddPart(sheet(QStringLiteral("OUT")), QStringLiteral("p"));
    for (const char *name : {"TWO", "TWO", "NOPE"})
      part->AddBlock(m_smeta.get(), QString::fromLatin1(name), {}, QStringLiteral("TPL"));
    part->AddActionSetCellValue(2, 1, 1, QStringLiteral("итог"));
    part->AddActionMerge(1, 2, 3, 4);
    part->AddActionMerge(1, 3, 5, 6);
    part->AddActionSetCellValue(5, 1, 1, QStringLiteral("нет блока"));
    part->AddActionRowHeight(3, 1);
    part->AddActionRangeHeight(2, 3, 1, 8);
    part->AddActionRangeHeight(1, 1, 1, 8);
    m_doc->Print();
    const TJSON book = saved();
    const TJSON *out = WorkbookTest::sheet(book, QStringLiteral("OUT"));
    QCOMPARE(cellOf(out, "A1"), QStringLiteral("a1"));
    QCOMPARE(cellOf(out, "A3"), QStringLiteral("итог"));
    QCOMPARE(cellOf(out, "B4"), QStringLiteral("значение"));
    QCOMPARE(cellOf(out, "A5"), QString());
    QStringList merges;
    for (const TJSON &m : (*out)["merges"])
      merges << text(m);
    QCOMPARE(merges, QStringList{QStringLiteral("C1:D4")});
    // The second block's rows keep the template's heights (whole pixels: LibreOffice rounds a
    // height to them); the first block's were fitted.
    QVERIFY2(qAbs(heightOf(out, 3) - 24) < 0.1, qPrintable(QString::number(heightOf(out, 3))));
    QVERIFY2(qAbs(heightOf(out, 4) - 30) < 0.1, qPrintable(QString::number(heightOf(out, 4))));
    QVERIFY2(heightOf(out, 2) < 30.0, qPrintable(QString::number(heightOf(out, 2))));
  }

  // A tag whose value fails keeps its text; the rest of the block is filled and the log names
  // the tag.
  void failingTag() {
    TPart *part = m_doc->AddPart(sheet(QStringLiteral("OUT")), QStringLiteral("p"));
    part->AddBlock(m_doc->Keep(std::make_unique<TMan>(QStringLiteral("8,0"), QStringLiteral("много"),
                                                      QStringLiteral("50%"),
                                                      QStringLiteral("Инженер"))),
                   QStringLiteral("MAN"), {}, QStringLiteral("TPL"));
    m_doc->Print();
    const TJSON book = saved();
    const TJSON *out = WorkbookTest::sheet(book, QStringLiteral("OUT"));
    QCOMPARE(cellOf(out, "A1"), QStringLiteral("#NZT"));
    QCOMPARE(cellOf(out, "B1"), QStringLiteral("Инженер"));
    QVERIFY2(logText().contains(QStringLiteral("#NZT")), qPrintable(logText()));
    QVERIFY(!logText().contains(QStringLiteral("много")));
  }

  // Pages: a sheet exported alone into the document's folder and listed; no page for a sheet
  // that is not there, an export that fails or a name that would leave the folder.
  void pages() {
    TPart *part = m_doc->AddPart(sheet(QStringLiteral("OUT")), QStringLiteral("p"));
    part->AddBlock(m_smeta.get(), QStringLiteral("TWO"), {}, QStringLiteral("TPL"));
    m_doc->Print();
    const QString pdf = m_doc->SavePDF(QStringLiteral("OUT"), QStringLiteral("out.pdf"));
    QCOMPARE(pdf, QDir(m_folder).filePath(QStringLiteral("out.pdf")));
    QCOMPARE(pdfPages(pdf), 1);
    const QStringList texts = pdfText(pdf);
    QVERIFY2(texts.value(0).contains(QStringLiteral("значение")), qPrintable(texts.join(u'|')));
    QVERIFY(!texts.value(0).contains(QStringLiteral("#SM-NAME")));
    m_doc->AddPage(QStringLiteral("Основные работы"), pdf);
    QCOMPARE(Json::Dump(m_doc->JPDFLIST),
             QStringLiteral(R"([{"NAME":"Основные работы","FILENAME":"%1"}])").arg(pdf));

    QCOMPARE(m_doc->SavePDF(QStringLiteral("НЕТ"), QStringLiteral("none.pdf")), QString());
    QVERIFY(!QFile::exists(QDir(m_folder).filePath(QStringLiteral("none.pdf"))));
    // The export fails: the name is taken by a folder.
    QVERIFY(QDir(m_folder).mkdir(QStringLiteral("taken.pdf")));
    QCOMPARE(m_doc->SavePDF(QStringLiteral("OUT"), QStringLiteral("taken.pdf")), QString());
    QCOMPARE(m_doc->SavePDF(QStringLiteral("OUT"), QStringLiteral("../out.pdf")), QString());
    QVERIFY(!QFile::exists(QDir(m_folder).filePath(QStringLiteral("../out.pdf"))));
  }

  // The document's pages: one per sheet that is not empty, in order; a page whose export fails
  // is left out and reported.
  void exportPages_data() {
    QTest::addColumn<bool>("outFilled");
    QTest::addColumn<bool>("out2Filled");
    QTest::addColumn<bool>("out2Fails");
    QTest::addColumn<QStringList>("captions");
    QTest::addColumn<bool>("all");
    QTest::newRow("both sheets") << true << true << false << QStringList{"Первый", "Второй"}
                                 << true;
    QTest::newRow("a sheet left empty") << true << false << false << QStringList{"Первый"} << true;
    QTest::newRow("nothing printed") << false << false << false << QStringList{} << true;
    QTest::newRow("one export fails") << true << true << true << QStringList{"Первый"} << false;
  }
  void exportPages() {
    QFETCH(bool, outFilled);
    QFETCH(bool, out2Filled);
    QFETCH(bool, out2Fails);
    QFETCH(QStringList, captions);
    QFETCH(bool, all);
    TDocSheet *out = sheet(QStringLiteral("OUT"));
    TDocSheet *out2 = sheet(QStringLiteral("OUT2"));
    for (TDocSheet *s : {out, out2})
      if (s == out ? outFilled : out2Filled) {
        m_doc->AddPart(s, QStringLiteral("p"))
            ->AddBlock(m_smeta.get(), QStringLiteral("TWO"), {}, QStringLiteral("TPL"));
        s->SetNotEmpty();
      }
    m_doc->Print();
    if (out2Fails)
      QVERIFY(QDir(m_folder).mkdir(QStringLiteral("second.pdf")));
    QCOMPARE(m_doc->ExportPages({{out, QStringLiteral("first.pdf"), QStringLiteral("Первый")},
                                 {out2, QStringLiteral("second.pdf"), QStringLiteral("Второй")}}),
             all);
    QStringList listed;
    for (const TJSON &page : m_doc->JPDFLIST) {
      listed << text(page["NAME"]);
      QCOMPARE(pdfPages(text(page["FILENAME"])), 1);
    }
    QCOMPARE(listed, captions);
  }
};

TESVAR_TEST_GUILESS_MAIN(tst_UMyDocument)
#include "tst_UMyDocument.moc"
