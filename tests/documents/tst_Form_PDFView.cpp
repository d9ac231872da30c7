// labels: gui
// The document viewer offscreen through its widgets, its dialogs answered by PromptScript: one
// tab per page of the page list (none for a list that is not an array), a page loaded once when
// its tab is first chosen, printing into a PDF file at the printer's resolution (an empty viewer
// prints too), saving the shown page or the workbook from the program's folder over an existing
// file, a failed copy logged and reported, and closing deleting the listed page files.

#include "Form_PDFView.h"
#include "JsonFacade.h"
#include "PromptScript.h"
#include "UApp_Options.h"
#include "ULogStrings.h"
#include "WorkbookTestSupport.h"

#include <QFile>
#include <QPageSize>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfView>
#include <QPdfWriter>
#include <QPrinter>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabBar>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// A PDF of `pages` pages of 4 x 6 inches (6 x 4 when landscape), each page's text naming it,
// with a black bar 4 inches tall (from 1 to 5 inches down a portrait page).
bool writePdf(const QString &path, int pages, const QString &text, bool landscape = false) {
  QPdfWriter writer(path);
  writer.setPageSize(QPageSize(landscape ? QSizeF(6, 4) : QSizeF(4, 6), QPageSize::Inch, QString(),
                               QPageSize::ExactMatch));
  writer.setResolution(300);
  QPainter painter;
  if (!painter.begin(&writer))
    return false;
  for (int i = 0; i < pages; ++i) {
    if (i > 0)
      writer.newPage();
    painter.drawText(QRect(50, 50, 500, 200), Qt::AlignLeft, text + u' ' + QString::number(i + 1));
    painter.fillRect(landscape ? QRect(150, 300, 300, 600) : QRect(150, 300, 300, 1200), Qt::black);
  }
  return painter.end();
}

QString pageList(const QList<QPair<QString, QString>> &pages) {
  TJSON list = TJSON::array();
  for (const auto &[name, file] : pages) {
    TJSON element = TJSON::object();
    Json::SetPair(element, "NAME", name);
    Json::SetPair(element, "FILENAME", file);
    Json::Append(list, std::move(element));
  }
  return Json::Dump(list);
}

QStringList tabTexts(const QTabBar *bar) {
  QStringList out;
  for (int i = 0; i < bar->count(); ++i)
    out << bar->tabText(i);
  return out;
}

void clickTab(QTabBar *bar, int index) {
  QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(index).center());
}

// The horizontal resolutions of the images in a PDF (poppler's pdfimages).
QList<int> imageResolutions(const QString &path) {
  const QString out =
      WorkbookTest::run(QStringLiteral("pdfimages"), {QStringLiteral("-list"), path});
  QList<int> ppi;
  const QStringList lines = out.split(u'\n', Qt::SkipEmptyParts);
  for (qsizetype i = 2; i < lines.size(); ++i) {
    const QStringList cols = lines[i].simplified().split(u' ');
    if (cols.size() > 12)
      ppi << cols[12].toInt();
  }
  return ppi;
}

// The tallest run of dark pixels in one column of the PDF's first page drawn at 72 dpi: the
// black bar's height in points, wherever the page put it.
int darkColumn(const QString &path) {
  QPdfDocument doc;
  if (doc.load(path) != QPdfDocument::Error::None)
    return -1;
  const QImage image = doc.render(0, doc.pagePointSize(0).toSize());
  int best = 0;
  for (int x = 0; x < image.width(); ++x) {
    int run = 0;
    for (int y = 0; y < image.height(); ++y) {
      const QRgb p = image.pixel(x, y);
      run = qAlpha(p) > 128 && qGray(p) < 64 ? run + 1 : 0;
      best = qMax(best, run);
    }
  }
  return best;
}

} // namespace

class tst_Form_PDFView : public QObject {
  Q_OBJECT

  QTemporaryDir m_dir;
  std::unique_ptr<PLogStrings> m_log;
  std::unique_ptr<PApp_Options> m_options;
  QString m_program; // the program's folder the save dialogs start in
  QString m_work;    // the document's working folder with its pages and workbook

  QString page(const QString &name) const { return m_work + u'/' + name; }
  // Pages of the document's working folder made afresh: page1.pdf (2 pages), page2.pdf and
  // page3.pdf (1 page each, the last landscape), and the workbook book.xlsx.
  void makeDocument() {
    QDir(m_work).removeRecursively();
    QVERIFY(QDir().mkpath(m_work));
    QVERIFY(writePdf(page(QStringLiteral("page1.pdf")), 2, QStringLiteral("Основные")));
    QVERIFY(writePdf(page(QStringLiteral("page2.pdf")), 1, QStringLiteral("Дополнительные")));
    QVERIFY(writePdf(page(QStringLiteral("page3.pdf")), 1, QStringLiteral("Индексы"), true));
    QFile book(page(QStringLiteral("book.xlsx")));
    QVERIFY(book.open(QIODevice::WriteOnly) && book.write("the workbook") == 12);
  }
  QString twoPages() const {
    return pageList({{QStringLiteral("BASE"), page(QStringLiteral("page1.pdf"))},
                     {QStringLiteral("ADD"), page(QStringLiteral("page2.pdf"))}});
  }
  std::unique_ptr<TPDFView> viewer(const QString &sample) {
    auto w = std::make_unique<TPDFView>();
    w->Sample = sample;
    w->XLS_TEMP_FILE = page(QStringLiteral("book.xlsx"));
    w->FitToWidth();
    w->show();
    return w;
  }
  static QByteArray bytes(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }

private slots:
  void initTestCase() {
    QVERIFY(m_dir.isValid());
    m_program = m_dir.filePath(QStringLiteral("program"));
    m_work = m_dir.filePath(QStringLiteral("work"));
    QVERIFY(QDir().mkpath(m_program));
    m_log = std::make_unique<PLogStrings>(QStringLiteral("tests"), m_dir.filePath("tests.log"));
    SetAppLog(m_log.get());
    m_options = std::make_unique<PApp_Options>(1, m_log.get());
    m_options->AppPath = m_program;
    App_Options = m_options.get();
  }
  void cleanupTestCase() {
    App_Options = nullptr;
    m_options.reset();
    SetAppLog(nullptr);
    m_log.reset();
  }
  void init() {
    makeDocument();
    m_log->LOG.clear();
  }

  // One tab per page captioned with its name, the first page shown at once and the others left
  // unloaded; a text that is not a JSON array shows no tab.
  void tabs_data() {
    QTest::addColumn<QString>("sample");
    QTest::addColumn<QStringList>("tabs");
    QTest::newRow("one page") << "one" << QStringList{"BASE"};
    QTest::newRow("three pages") << "three" << QStringList{"BASE", "ADD", "INDEX"};
    QTest::newRow("an empty list") << "[]" << QStringList{};
    QTest::newRow("an object") << R"({"NAME":"BASE"})" << QStringList{};
    QTest::newRow("not JSON") << "страницы" << QStringList{};
  }
  void tabs() {
    QFETCH(QString, sample);
    QFETCH(QStringList, tabs);
    if (sample == QLatin1String("one"))
      sample = pageList({{QStringLiteral("BASE"), page(QStringLiteral("page1.pdf"))}});
    else if (sample == QLatin1String("three"))
      sample = pageList({{QStringLiteral("BASE"), page(QStringLiteral("page1.pdf"))},
                         {QStringLiteral("ADD"), page(QStringLiteral("page2.pdf"))},
                         {QStringLiteral("INDEX"), page(QStringLiteral("page3.pdf"))}});
    auto w = viewer(sample);
    QCOMPARE(tabTexts(w->TabList), tabs);
    QCOMPARE(w->PDFViewer->zoomMode(), QPdfView::ZoomMode::FitToWidth);
    QVERIFY(w->btnPrint->isEnabled());
    if (tabs.isEmpty()) {
      QVERIFY(!w->PDFViewer->document());
      return;
    }
    QPdfDocument *first = w->PageDocument(0);
    QVERIFY(first);
    QCOMPARE(first->status(), QPdfDocument::Status::Ready);
    QCOMPARE(first->pageCount(), 2);
    QCOMPARE(w->PDFViewer->document(), first);
    for (int i = 1; i < tabs.size(); ++i)
      QVERIFY(!w->PageDocument(i));
  }

  // A page's file is read when its tab is first chosen and never again: clicking the shown tab
  // or coming back to a tab shows the page already loaded.
  void tabLoadedOnce() {
    auto w = viewer(twoPages());
    QPdfDocument *first = w->PageDocument(0);
    QVERIFY(first);
    QSignalSpy firstLoads(first, &QPdfDocument::statusChanged);
    clickTab(w->TabList, 0);
    QCOMPARE(w->CurrentTab, 0);
    QVERIFY(!w->PageDocument(1));
    clickTab(w->TabList, 1);
    QCOMPARE(w->CurrentTab, 1);
    QPdfDocument *second = w->PageDocument(1);
    QVERIFY(second);
    QCOMPARE(second->status(), QPdfDocument::Status::Ready);
    QCOMPARE(w->PDFViewer->document(), second);
    QSignalSpy secondLoads(second, &QPdfDocument::statusChanged);
    clickTab(w->TabList, 0);
    QCOMPARE(w->PDFViewer->document(), first);
    clickTab(w->TabList, 1);
    QCOMPARE(w->PageDocument(1), second);
    QCOMPARE(firstLoads.count(), 0);
    QCOMPARE(secondLoads.count(), 0);
  }

  // Printing through the print prompt into a PDF file: every sheet of the shown page, rendered
  // at the printer's resolution (in strips that join up again: the bar keeps its height), on
  // paper turned as the sheet is; with no page shown the print still runs and gives one empty
  // sheet.
  void print_data() {
    QTest::addColumn<QString>("file"); // the one page shown; "" none
    QTest::addColumn<int>("sheets");
    QTest::addColumn<bool>("landscape");
    QTest::addColumn<int>("bar"); // the black bar's height in points
    QTest::newRow("a page of two sheets") << "page1.pdf" << 2 << false << 4 * 72;
    QTest::newRow("a landscape sheet") << "page3.pdf" << 1 << true << 2 * 72;
    QTest::newRow("no page") << "" << 1 << false << 0;
  }
  void print() {
    QFETCH(QString, file);
    QFETCH(int, sheets);
    QFETCH(bool, landscape);
    QFETCH(int, bar);
    const bool withPages = !file.isEmpty();
    auto w =
        viewer(withPages ? pageList({{QStringLiteral("BASE"), page(file)}}) : QStringLiteral("{}"));
    const QString out = m_dir.filePath(QStringLiteral("printed.pdf"));
    QFile::remove(out);
    PromptScript script;
    TPromptAnswer answer;
    answer.Accepted = true;
    answer.Text = out;
    script.expect(TPromptKind::Window, withPages ? QStringLiteral("BASE") : QString(), answer);
    QVERIFY(w->btnPrint->isEnabled());
    QTest::mouseClick(w->btnPrint, Qt::LeftButton);
    QVERIFY2(script.done(), qPrintable(script.report()));
    QCOMPARE(script.seen().first().Caption, QStringLiteral("Печать документа"));
    QCOMPARE(WorkbookTest::pdfPages(out), sheets);
    const QList<int> ppi = imageResolutions(out);
    if (!withPages) {
      QVERIFY(ppi.isEmpty());
      return;
    }
    QVERIFY(!ppi.isEmpty());
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    for (int value : ppi)
      QVERIFY2(qAbs(value - printer.resolution()) <= 2, qPrintable(QString::number(value)));
    QVERIFY2(qAbs(darkColumn(out) - bar) <= 4, qPrintable(QString::number(darkColumn(out))));
    QPdfDocument printed;
    QCOMPARE(printed.load(out), QPdfDocument::Error::None);
    const QSizeF paper = printed.pagePointSize(0);
    QCOMPARE(paper.width() > paper.height(), landscape);
  }

  void printCancelled() {
    auto w = viewer(twoPages());
    const QString out = m_dir.filePath(QStringLiteral("cancelled.pdf"));
    PromptScript script;
    script.expect(TPromptKind::Window, QStringLiteral("BASE"), TPromptAnswer{});
    QTest::mouseClick(w->btnPrint, Qt::LeftButton);
    QVERIFY2(script.done(), qPrintable(script.report()));
    QVERIFY(!QFileInfo::exists(out));
  }

  // Saving the shown page or the workbook: the dialog offers the file's name in the program's
  // folder; the copy replaces a file of that name; a copy that fails is logged and reported and
  // leaves the target as it was.
  void save_data() {
    QTest::addColumn<QString>("button");  // "pdf" or "xls"
    QTest::addColumn<QString>("offered"); // the dialog's file in the program's folder
    QTest::addColumn<QString>("target");  // "new", "existing", "missing folder", "cancel"
    QTest::newRow("page, new file") << "pdf"
                                    << "page1.pdf"
                                    << "new";
    QTest::newRow("page over a file") << "pdf"
                                      << "page1.pdf"
                                      << "existing";
    QTest::newRow("page into a missing folder") << "pdf"
                                                << "page1.pdf"
                                                << "missing folder";
    QTest::newRow("page, dialog cancelled") << "pdf"
                                            << "page1.pdf"
                                            << "cancel";
    QTest::newRow("workbook over a file") << "xls"
                                          << "Экспорт.xlsx"
                                          << "existing";
    QTest::newRow("workbook into a missing folder") << "xls"
                                                    << "Экспорт.xlsx"
                                                    << "missing folder";
  }
  void save() {
    QFETCH(QString, button);
    QFETCH(QString, offered);
    QFETCH(QString, target);
    auto w = viewer(twoPages());
    const bool pdf = button == QLatin1String("pdf");
    const QString source =
        pdf ? page(QStringLiteral("page1.pdf")) : page(QStringLiteral("book.xlsx"));
    QString file =
        QDir(m_program).filePath(pdf ? QStringLiteral("saved.pdf") : QStringLiteral("saved.xlsx"));
    QFile::remove(file);
    const QByteArray before = "what was there";
    if (target == QLatin1String("existing")) {
      QFile f(file);
      QVERIFY(f.open(QIODevice::WriteOnly) && f.write(before) == before.size());
    } else if (target == QLatin1String("missing folder")) {
      file = m_dir.filePath(QStringLiteral("no such folder/saved"));
    }
    PromptScript script;
    TPromptAnswer answer;
    answer.Accepted = target != QLatin1String("cancel");
    answer.Text = file;
    script.expect(TPromptKind::File, QStringLiteral("Файл:"), answer);
    if (target == QLatin1String("missing folder"))
      script.expectButton(QStringLiteral("Не удалось сохранить документ"), bOk);
    else if (target != QLatin1String("cancel"))
      script.expectButton(QStringLiteral("Сохранено в \r") + file, bOk);
    QTest::mouseClick(pdf ? w->btnSavePDF : w->btnSaveXLS, Qt::LeftButton);
    QVERIFY2(script.done(), qPrintable(script.report()));
    QCOMPARE(script.seen().first().Preset, QDir(m_program).filePath(offered));
    QCOMPARE(script.seen().first().Caption, pdf ? QStringLiteral("Сохранить в формате PDF")
                                                : QStringLiteral("Сохранить в формате XLS"));
    const QString log = m_log->LOG.join(u'\n');
    if (target == QLatin1String("missing folder")) {
      const QString saved = file + (pdf ? QStringLiteral(".pdf") : QStringLiteral(".xlsx"));
      QVERIFY2(log.contains(QStringLiteral("Ошибка копирования из <%1> в <%2>").arg(source, saved)),
               qPrintable(log));
      QVERIFY(!QFileInfo::exists(saved));
    } else if (target == QLatin1String("cancel")) {
      QVERIFY(!QFileInfo::exists(file));
    } else {
      QCOMPARE(bytes(file), bytes(source));
      QVERIFY(!log.contains(QStringLiteral("Ошибка копирования")));
    }
    // The document's own files stay until the window closes.
    QVERIFY(QFileInfo::exists(source));
  }

  // With no tabs the save buttons ask nothing and save nothing.
  void noTabsNoSave() {
    auto w = viewer(QStringLiteral("[]"));
    PromptScript script;
    QTest::mouseClick(w->btnSavePDF, Qt::LeftButton);
    QTest::mouseClick(w->btnSaveXLS, Qt::LeftButton);
    QVERIFY2(script.done(), qPrintable(script.report()));
    QVERIFY(script.seen().isEmpty());
  }

  // Closing deletes the files of the page list; the workbook is the caller's to delete.
  void closeDeletesPages() {
    auto w = viewer(twoPages());
    clickTab(w->TabList, 1);
    QTest::mouseClick(w->btnClose, Qt::LeftButton);
    QVERIFY(!w->isVisible());
    QVERIFY(!QFileInfo::exists(page(QStringLiteral("page1.pdf"))));
    QVERIFY(!QFileInfo::exists(page(QStringLiteral("page2.pdf"))));
    QVERIFY(QFileInfo::exists(page(QStringLiteral("page3.pdf"))));
    QVERIFY(QFileInfo::exists(page(QStringLiteral("book.xlsx"))));
    QVERIFY(!w->PDFViewer->document());
  }
};

TESVAR_TEST_MAIN(tst_Form_PDFView)
#include "tst_Form_PDFView.moc"
