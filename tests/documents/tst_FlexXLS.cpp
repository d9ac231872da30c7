// labels: office
// The template workbook on the resident office: markers and structures found by the template
// rules, sheets looked up, copied between workbooks and deleted, blocks copied with their
// heights, merges and formulas, cells written as plain and rich text, the workbook saved as XLSX
// (read back with openpyxl) and one sheet exported to PDF (read back with poppler).

#include "FlexXLS.h"
#include "TestWorkDir.h"
#include "UDocStruct.h"
#include "UOfficeEngine.h"
#include "WorkbookTestSupport.h"

#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace WorkbookTest;

namespace {
// The fixtures' printed columns and tag column (workbooks.py).
constexpr int kLast = 8;
constexpr int kTag = 10;

// The rich runs of the shared string whose text is `plain`, as "text|b|sub" items.
QStringList runsOf(const TJSON &book, const QString &plain) {
  for (const TJSON &si : book["shared"]) {
    QString all;
    QStringList runs;
    for (const TJSON &r : si) {
      const QString t = text(r["t"]);
      all += t;
      runs << t + (r["b"].get<bool>() ? QStringLiteral("|b") : QString()) +
                  (r["sub"].get<bool>() ? QStringLiteral("|sub") : QString());
    }
    if (all == plain)
      return runs;
  }
  return {QStringLiteral("<no such string>")};
}
} // namespace

class tst_FlexXLS : public QObject {
  Q_OBJECT
  QTemporaryDir m_dir;
  std::unique_ptr<TOfficeEngine> m_engine;
  QString m_markers, m_sheets, m_library;

  QString path(const QString &name) const { return m_dir.filePath(name); }
  std::unique_ptr<TMyExcelFile> open(const QString &file) {
    auto x = std::make_unique<TMyExcelFile>(*m_engine);
    x->Init(file);
    x->InitColumns(1, kLast, kTag);
    return x;
  }

private slots:
  void initTestCase() {
    QVERIFY(m_dir.isValid());
    m_markers = path(QStringLiteral("markers.xlsx"));
    m_sheets = path(QStringLiteral("sheets.xlsx"));
    m_library = path(QStringLiteral("library.xlsx"));
    QVERIFY(make(QStringLiteral("markers"), m_markers));
    QVERIFY(make(QStringLiteral("sheets"), m_sheets));
    QVERIFY(make(QStringLiteral("library"), m_library));
    m_engine = std::make_unique<TOfficeEngine>(
        settings(), [](const QString &line) { qWarning("office: %s", qPrintable(line)); });
  }
  void cleanupTestCase() { m_engine.reset(); }

  // Blocks by their markers: trimmed, Latin letters compared upper-cased (Cyrillic as they
  // are), the closing marker sought from two rows below the opening one, rows 1 to 500 only.
  void blocks_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("found");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("end");
    QTest::newRow("tag cell ' <work>' opens WORK") << "WORK" << true << 3 << 5;
    QTest::newRow("asked in lower case") << "work" << true << 3 << 5;
    QTest::newRow("closing marker in row 501") << "LATE" << false << 11 << 0;
    QTest::newRow("closing right under the opening, another lower") << "SHORT" << true << 21 << 24;
    QTest::newRow("Cyrillic as written") << "блок" << true << 51 << 51;
    QTest::newRow("Cyrillic in the other case") << "БЛОК" << false << 0 << 0;
    QTest::newRow("no such block") << "NONE" << false << 0 << 0;
  }
  void blocks() {
    QFETCH(QString, name);
    QFETCH(bool, found);
    QFETCH(int, start);
    QFETCH(int, end);
    auto x = open(m_markers);
    int s = -1, e = -1;
    QCOMPARE(x->SearchRow(name, 1, s, e), found);
    QCOMPARE(s, start);
    QCOMPARE(e, end);
    QCOMPARE(x->ActivePage(), 1);
    int opening = 0;
    QCOMPARE(x->SearchRow(name, opening), start > 0);
    if (start > 0)
      QCOMPARE(opening, start - 1);
  }

  // Structures: one entry per non-blank tag cell, the four texts as they stand.
  void structures_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("entries"); // caption|block|key|action
    QTest::newRow("blank rows between entries")
        << "list" << QStringList{"Первый|WORK|key1|merge", " Второй |$ROWS|TABLE|"};
    QTest::newRow("closed right under its opening") << "EMPTY" << QStringList{};
    // Every non-blank tag cell down to row 500 is an entry, other markers too.
    QTest::newRow("no closing marker: down to row 500")
        << "OPEN" << QStringList{"|WORK||", "|<блок>||", "|<блок/>||", "|LATE||"};
    QTest::newRow("no such structure") << "NONE" << QStringList{};
  }
  void structures() {
    QFETCH(QString, name);
    QFETCH(QStringList, entries);
    auto x = open(m_markers);
    TDocStruct s;
    s.AddBlock(QStringLiteral("old"), QStringLiteral("OLD"), {}, {});
    QCOMPARE(x->GetStructure(&s, name, 1), !entries.isEmpty());
    QStringList got;
    for (const auto &b : s.Blocks)
      got << QStringList{b->Caption, b->BlockName, b->TagKey, b->ActionString}.join(u'|');
    QCOMPARE(got, entries);
    QVERIFY(!x->GetStructure(nullptr, name, 1));
  }

  // Sheet look-up: the last match with Latin letters upper-cased. The office keeps no two sheet
  // names that differ only in case, so a file holding "Base" and "BASE" loads with the second
  // renamed; the rule is checked over the names it reads.
  void sheetNames() {
    auto x = open(m_sheets);
    const QStringList names = x->SheetNames();
    QCOMPARE(names.size(), 3);
    QCOMPARE(names[0], QStringLiteral("Base"));
    QCOMPARE(names[2], QStringLiteral("осн"));
    qInfo("a workbook holding sheets Base and BASE loads as: %s", qPrintable(names.join(u',')));
    int last = -1;
    for (int i = 0; i < names.size(); ++i)
      if (names[i].toUpper() == QStringLiteral("BASE"))
        last = i + 1;
    QCOMPARE(x->GetIndexPageName(QStringLiteral("base")), last);
    QCOMPARE(x->GetIndexPageName(QStringLiteral("ОСН")), -1);
    QCOMPARE(x->GetIndexPageName(QStringLiteral("осн")), 3);
    QCOMPARE(x->GetIndexPageName(QStringLiteral("none")), -1);
  }

  // Copying sheets by name puts each in front, renamed in upper case; a clash or a missing
  // sheet is refused; deleting the first sheet removes exactly it.
  void copyAndDeletePages() {
    auto lib = open(m_library);
    auto x = open(m_markers);
    for (const char *name : {"index", "REL", "ADD", "BASE", "TEMPLATE"})
      QVERIFY2(x->CopyPage(*lib, QString::fromLatin1(name)), name);
    QCOMPARE(x->SheetNames(),
             (QStringList{"TEMPLATE", "BASE", "ADD", "REL", "INDEX", "TPL", "OUT"}));
    QVERIFY(!x->CopyPage(*lib, QStringLiteral("base")));    // a clash
    QVERIFY(!x->CopyPage(*lib, QStringLiteral("nothing"))); // not in the source
    QVERIFY(!x->CopyPage(*lib, 99));
    QCOMPARE(x->SheetCount(), 7);
    x->DeletePage(QStringLiteral("template"));
    QCOMPARE(x->SheetNames(), (QStringList{"BASE", "ADD", "REL", "INDEX", "TPL", "OUT"}));
    x->RemovePage(QStringLiteral("nothing"));
    QCOMPARE(x->SheetCount(), 6);
    // By position: the sheet keeps its name.
    QVERIFY(x->CopyPage(*lib, lib->GetIndexPageName(QStringLiteral("LAND"))));
    QCOMPARE(x->SheetNames().first(), QStringLiteral("LAND"));

    const QString out = path(QStringLiteral("copied.xlsx"));
    x->SaveAs(out);
    const TJSON book = dump(out);
    QCOMPARE(titles(book), (QStringList{"LAND", "BASE", "ADD", "REL", "INDEX", "TPL", "OUT"}));
    const TJSON *base = sheet(book, QStringLiteral("BASE"));
    QVERIFY(base);
    QCOMPARE(text((*base)["cells"]["A1"]), QStringLiteral("base"));
    QCOMPARE((*base)["heights"]["1"].get<double>(), 25.5);
  }

  // A copied landscape sheet keeps its page style (orientation, margins, fit to width, header,
  // footer), its named style's font, merges, widths, heights, formulas, print area and titles.
  void copiedSheetKeepsItsPage() {
    auto lib = open(m_library);
    auto x = open(m_markers);
    QVERIFY(x->CopyPage(*lib, QStringLiteral("LAND")));
    const QString out = path(QStringLiteral("land.xlsx"));
    x->SaveAs(out);
    const TJSON book = dump(out);
    const TJSON *land = sheet(book, QStringLiteral("LAND"));
    QVERIFY(land);
    const TJSON &s = *land;
    QCOMPARE(text(s["orientation"]), QStringLiteral("landscape"));
    QVERIFY2(qAbs(s["margin_left"].get<double>() - 1.2) < 0.01,
             Json::Dump(s["margin_left"]).toUtf8());
    QCOMPARE(text(s["fit_to_width"]), QStringLiteral("1"));
    QCOMPARE(text(s["print_titles"]), QStringLiteral("$1:$2"));
    QVERIFY2(text(s["print_area"]).contains(QStringLiteral("$A$1:$F$40")),
             qPrintable(text(s["print_area"])));
    QCOMPARE(Json::Dump(s["merges"]), QStringLiteral("[\"A1:F1\"]"));
    // The office writes its metric-compatible fonts under the names Excel knows.
    QVERIFY2(QStringList({"Liberation Serif", "Times New Roman"}).contains(text(s["fonts"]["A1"])),
             qPrintable(text(s["fonts"]["A1"])));
    QVERIFY(s["bold"]["A1"].get<bool>());
    QCOMPARE(text(s["cells"]["A2"]), QStringLiteral("=2+3"));
    // The office's XLSX writer gives heights in steps of 0.75 pt (a pixel): 40 pt is written
    // as 39.75.
    QVERIFY2(qAbs(s["heights"]["2"].get<double>() - 40.0) <= 0.25,
             qPrintable(Json::Dump(s["heights"])));
    QVERIFY(qAbs(s["widths"]["B"].get<double>() - 30.0) < 1.0);
    QCOMPARE(text(s["header"]), QStringLiteral("Верхний колонтитул"));
    QCOMPARE(text(s["footer"]), QStringLiteral("Нижний колонтитул"));
  }

  // A block copied twice below itself: values, formats, merges and formulas as a paste, the
  // heights of its template rows (12.75 pt stays 255 twentieths), pasted over a merged area.
  void copyBlocks() {
    auto x = open(m_markers);
    int s = 0, e = 0;
    QVERIFY(x->SearchRow(QStringLiteral("WORK"), 1, s, e));
    const int out = x->GetIndexPageName(QStringLiteral("OUT"));
    x->MergeCells(out, 1, 20, 8, 20); // a merge where the second copy lands
    x->CopyBlock(1, out, 1, s, kLast, e, 10);
    x->CopyBlock(1, out, 1, s, kLast, e, 20);
    x->CopyBlock(shTemplate, ISheet(out), 1, s, kLast, e, 30); // without heights
    QCOMPARE(x->GetHeight(out, 10), 255);
    QCOMPARE(x->GetHeight(out, 11), 600);
    QCOMPARE(x->GetHeight(out, 22), 300);
    QCOMPARE(x->GetHeight(ISheet(out), 10), x->GetHeight(1, 3));
    // The tags of the first copy filled in one batch.
    const QList<QStringList> texts = x->GetTexts(out, 10, 1, 12, kLast);
    QCOMPARE(texts[0][3], QStringLiteral("#NAME"));
    QCOMPARE(texts[1][1], QStringLiteral("$TABLE"));
    x->SetTexts(out, {{10, 4, QStringLiteral("Имя"), false}, {11, 2, QStringLiteral("12"), false}});
    x->ActivatePage(out);
    QCOMPARE(x->GetValue(10, 4), QStringLiteral("Имя"));
    QCOMPARE(x->GetValue(11, 2), QStringLiteral("12"));
    QCOMPARE(x->GetValue(12, 4), QStringLiteral("8"));

    const QString file = path(QStringLiteral("blocks.xlsx"));
    x->SaveAs(file);
    const TJSON book = dump(file);
    const TJSON &o = *sheet(book, QStringLiteral("OUT"));
    const QString merges = Json::Dump(o["merges"]);
    for (const char *m : {"A10:C10", "A20:C20", "A30:C30"})
      QVERIFY2(merges.contains(QLatin1String(m)), qPrintable(merges));
    QVERIFY2(!merges.contains(QLatin1String("A20:H20")), qPrintable(merges));
    QCOMPARE(o["heights"]["10"].get<double>(), 12.75);
    QCOMPARE(o["heights"]["11"].get<double>(), 30.0);
    QCOMPARE(o["heights"]["22"].get<double>(), 15.0);
    QCOMPARE(text(o["cells"]["D12"]), QStringLiteral("=C12*2"));
    QCOMPARE(text(o["cells"]["D22"]), QStringLiteral("=C22*2"));
    QCOMPARE(text(o["cells"]["D10"]), QStringLiteral("Имя"));
    // Written as text, not as a number.
    QCOMPARE(Json::Dump(o["cells"]["B11"]), QStringLiteral("\"12\""));
    QCOMPARE(text(o["cells"]["A11"]), text(o["cells"]["A21"]));
  }

  // A block read right after its copy shows what the copy put there: the template's cells as
  // they stand at the copy, formulas by their value at the new place, and, once filled, what
  // was written.
  void readAfterCopy_data() {
    QTest::addColumn<bool>("writeTemplate"); // the template's D3 rewritten before the copy
    QTest::addColumn<bool>("fillFirst");     // the copy's D20 filled, then read again
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("col1");
    QTest::addColumn<int>("col2");
    QTest::addColumn<QString>("expected");
    QTest::newRow("the whole first row")
        << false << false << 20 << 1 << 4 << QStringLiteral("Заголовок блока|||#NAME");
    QTest::newRow("a part of the block") << false << false << 21 << 2 << 4 << "$TABLE||";
    QTest::newRow("template rewritten") << true << false << 20 << 4 << 4 << "#OTHER";
    QTest::newRow("filled, read again") << false << true << 20 << 4 << 4 << "Имя";
    QTest::newRow("formulas where they landed") << false << false << 22 << 3 << 5 << "4|8|22";
  }
  void readAfterCopy() {
    QFETCH(bool, writeTemplate);
    QFETCH(bool, fillFirst);
    QFETCH(int, row);
    QFETCH(int, col1);
    QFETCH(int, col2);
    QFETCH(QString, expected);
    auto x = open(m_markers);
    int s = 0, e = 0;
    QVERIFY(x->SearchRow(QStringLiteral("WORK"), 1, s, e));
    const int out = x->GetIndexPageName(QStringLiteral("OUT"));
    x->CopyBlock(1, out, 1, s, kLast, e, 10);
    QCOMPARE(x->GetTexts(out, 10, 1, 12, kLast)[0][3], QStringLiteral("#NAME"));
    if (writeTemplate)
      x->SetTexts(1, {{3, 4, QStringLiteral("#OTHER"), false}});
    x->CopyBlock(1, out, 1, s, kLast, e, 20);
    if (fillFirst) {
      x->GetTexts(out, 20, 1, 22, kLast);
      x->SetTexts(out, {{20, 4, QStringLiteral("Имя"), false}});
    }
    const QList<QStringList> texts = x->GetTexts(out, row, col1, row, col2);
    QCOMPARE(texts.size(), 1);
    QCOMPARE(texts[0].join(u'|'), expected);
  }

  // Plain values keep the cell's format and are written as text.
  void values_data() {
    QTest::addColumn<int>("kind"); // 0 text, 1 VDouble, 2 VDate, 3 VString
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("expected");
    QTest::newRow("text") << 0 << "Смета №1"
                          << "Смета №1";
    QTest::newRow("number text stays text") << 0 << "0012"
                                            << "0012";
    QTest::newRow("VDouble") << 1 << "1234.5" << VDouble(1234.5).ToString();
    QTest::newRow("VDouble unset") << 1 << ""
                                   << "";
    QTest::newRow("VDate") << 2 << "05.03.2024"
                           << "05.03.2024";
    QTest::newRow("VString") << 3 << "строка"
                             << "строка";
  }
  void values() {
    QFETCH(int, kind);
    QFETCH(QString, value);
    QFETCH(QString, expected);
    auto x = open(m_markers);
    x->ActivatePage(QStringLiteral("OUT"));
    switch (kind) {
    case 0:
      x->SetValue(5, 2, value);
      break;
    case 1:
      x->SetValue(5, 2, value.isEmpty() ? VDouble() : VDouble(value.toDouble()));
      break;
    case 2: {
      VDate date;
      date.VSet(value);
      x->SetValue(5, 2, date);
    } break;
    default:
      x->SetValue(5, 2, VString(value));
    }
    QCOMPARE(x->GetValue(5, 2), expected);
    const QString file = path(QStringLiteral("values.xlsx"));
    x->SaveAs(file);
    const TJSON book = dump(file);
    const TJSON &cells = (*sheet(book, QStringLiteral("OUT")))["cells"];
    if (expected.isEmpty())
      QVERIFY(!cells.contains("B5"));
    else
      QCOMPARE(Json::Dump(cells["B5"]), Json::Dump(TJSON(expected.toStdString())));
  }

  // Rich text: bold and subscript runs, nested, entities, other markup as text.
  void richText_data() {
    QTest::addColumn<QString>("markup");
    QTest::addColumn<QString>("plain");
    QTest::addColumn<QStringList>("runs");
    QTest::newRow("subscript") << "м<sub>2</sub>"
                               << "м2" << QStringList{"м", "2|sub"};
    QTest::newRow("nested") << "<b>H<sub>2</sub>O</b> вода"
                            << "H2O вода" << QStringList{"H|b", "2|b|sub", "O|b", " вода"};
    QTest::newRow("entities") << "<b>a &lt;b&gt; &amp; &quot;q&quot;</b>!"
                              << "a <b> & \"q\"!" << QStringList{"a <b> & \"q\"|b", "!"};
    QTest::newRow("unknown markup is text")
        << "<i>курсив</i> <b>жирный</b>"
        << "<i>курсив</i> жирный" << QStringList{"<i>курсив</i> ", "жирный|b"};
  }
  void richText() {
    QFETCH(QString, markup);
    QFETCH(QString, plain);
    QFETCH(QStringList, runs);
    auto x = open(m_markers);
    const int out = x->GetIndexPageName(QStringLiteral("OUT"));
    x->SetValueRichText(out, 3, 1, markup);
    QCOMPARE(x->ActivePage(), out);
    QCOMPARE(x->GetValue(3, 1), plain);
    const QString file = path(QStringLiteral("rich.xlsx"));
    x->SaveAs(file);
    QCOMPARE(runsOf(dump(file), plain), runs);
  }

  // One sheet to PDF: only the active sheet's pages; a target that cannot be written gives
  // false and leaves the workbook as it was (every sheet still shown).
  void pdfOfOneSheet() {
    auto x = open(m_library);
    x->ActivatePage(QStringLiteral("LAND"));
    const QString pdf = path(QStringLiteral("land.pdf"));
    QVERIFY(x->SaveAsPDF(pdf));
    QCOMPARE(pdfPages(pdf), 1);
    const QString pageText = pdfText(pdf).join(u'\n');
    QVERIFY2(pageText.contains(QStringLiteral("Альбомный лист")), qPrintable(pageText));
    QVERIFY2(pageText.contains(QStringLiteral("Верхний колонтитул")), qPrintable(pageText));
    QVERIFY2(!pageText.contains(QStringLiteral("template")), qPrintable(pageText));

    QVERIFY(QDir(m_dir.path()).mkpath(QStringLiteral("taken.pdf")));
    QVERIFY(!x->SaveAsPDF(path(QStringLiteral("taken.pdf"))));
    QVERIFY(!x->SaveAsPDF(path(QStringLiteral("no/such/folder/x.pdf"))));
    QVERIFY(TestFiles::writeAll(path(QStringLiteral("a-file")), "x"));
    QVERIFY(!x->SaveAsPDF(path(QStringLiteral("a-file/x.pdf"))));
    QVERIFY(!QFileInfo::exists(path(QStringLiteral("no"))));
    const QString file = path(QStringLiteral("after-pdf.xlsx"));
    x->SaveAs(file);
    const TJSON book = dump(file);
    QCOMPARE(titles(book).size(), 6);
    for (const TJSON &s : book["sheets"])
      QCOMPARE(text(s["state"]), QStringLiteral("visible"));
  }

  // Saving over a file replaces it; a folder that does not exist fails with an error and
  // leaves no temporary file behind.
  void saveAs() {
    auto x = open(m_markers);
    const QString file = path(QStringLiteral("twice.xlsx"));
    x->SaveAs(file);
    x->ActivatePage(QStringLiteral("OUT"));
    x->SetValue(1, 1, QStringLiteral("второй"));
    x->SaveAs(file);
    QCOMPARE(text((*sheet(dump(file), QStringLiteral("OUT")))["cells"]["A1"]),
             QStringLiteral("второй"));
    QVERIFY_THROWS_EXCEPTION(EOfficeError, x->SaveAs(path(QStringLiteral("none/x.xlsx"))));
    QVERIFY(!QFileInfo::exists(path(QStringLiteral("none"))));
    const QStringList left =
        QDir(m_dir.path()).entryList({QStringLiteral(".~*")}, QDir::Files | QDir::Hidden);
    QVERIFY2(left.isEmpty(), qPrintable(left.join(u',')));
  }
};

TESVAR_TEST_GUILESS_MAIN(tst_FlexXLS)
#include "tst_FlexXLS.moc"
