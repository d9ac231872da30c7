/*
 * Shows the PDF files of a page list in one viewer, one tab per file, and prints or copies them.
 * The first show parses Sample into JSample and builds the tabs; choosing a tab then runs
 * TabListClick and LoadPDF, which fills that tab's slot in FPages on demand. The tabs, JSample and
 * FPages share one index, so they must change together. Printing works on the document the viewer
 * holds, while saving copies files from disk. Closing lets the loaded documents go before the
 * listed files are deleted.
 */
#include "Form_PDFView.h"

#include "Form_MsgW.h"
#include "TesvarUtil.h"
#include "UApp_Options.h"
#include "UInterfaceHelpers.h"
#include "ULogStrings.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfView>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QSaveFile>
#include <QTabBar>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// A page is drawn in strips of at most this many pixels, so that a sheet at a printer's
// resolution (an A4 page at 1,200 dpi has some 140 million) never needs one image of its own.
constexpr qint64 kStripPixels = 16 * 1024 * 1024;

// Falls back to the process's current directory when the options object is missing or holds no
// path.
QString programFolder() {
  if (App_Options && !App_Options->AppPath.isEmpty())
    return App_Options->AppPath;
  return QDir::currentPath();
}

// Without a program log the text is dropped.
void logLine(const QString &text) {
  if (PLogStrings *log = AppLog())
    log->Addt(text);
}

} // namespace

QPointer<TPDFView> PDFView;

TPDFView::TPDFView(QWidget *AOwner) : TBase_Form(AOwner) {
  setObjectName(QStringLiteral("PDFView"));
  setWindowTitle(QStringLiteral("Просмотр документа"));
  resize(900, 700);

  auto *layout = new QVBoxLayout(this);
  TabList = new QTabBar(this);
  TabList->setObjectName(QStringLiteral("TabList"));
  TabList->setExpanding(false);
  TabList->setDocumentMode(true);
  layout->addWidget(TabList);
  PDFViewer = new QPdfView(this);
  PDFViewer->setObjectName(QStringLiteral("PDFViewer"));
  PDFViewer->setPageMode(QPdfView::PageMode::MultiPage);
  layout->addWidget(PDFViewer, 1);

  auto *panel = new QHBoxLayout();
  auto button = [this, panel](const QString &name, const QString &caption) {
    auto *b = new QPushButton(caption, this);
    b->setObjectName(name);
    // Qt makes push buttons in a dialog auto-default, so Enter could start a save or a print; here
    // a button has to be pressed deliberately.
    b->setAutoDefault(false);
    panel->addWidget(b);
    return b;
  };
  btnSavePDF = button(QStringLiteral("btnSavePDF"), QStringLiteral("Сохранить в формате PDF"));
  btnPrint = button(QStringLiteral("btnPrint"), QStringLiteral("Печать документа"));
  panel->addStretch(1);
  btnSaveXLS = button(QStringLiteral("btnSaveXLS"), QStringLiteral("Сохранить в формате XLS"));
  btnClose = button(QStringLiteral("btnClose"), QStringLiteral("Закрыть окно"));
  layout->addLayout(panel);

  connect(TabList, &QTabBar::currentChanged, this, &TPDFView::TabListClick);
  connect(btnSavePDF, &QPushButton::clicked, this, &TPDFView::SavePDF);
  connect(btnPrint, &QPushButton::clicked, this, &TPDFView::PrintDocument);
  connect(btnSaveXLS, &QPushButton::clicked, this, &TPDFView::SaveXLS);
  // Closing by the button goes through reject and so reaches done, where the pages are released.
  connect(btnClose, &QPushButton::clicked, this, &TPDFView::reject);
}

TPDFView::~TPDFView() {
  // Covers a window destroyed without passing through done. The viewer is a child widget and still
  // exists here, so ClosePages may use it.
  ClosePages();
}

void TPDFView::FitToWidth() {
  PDFViewer->setZoomMode(QPdfView::ZoomMode::FitToWidth);
}

bool TPDFView::Parse(const QString &ASample) {
  // Parsed into a local list first, so a text that is refused leaves JSample and the tabs
  // untouched.
  TJSON list;
  if (Json::ParseArray(ASample, list) != Json::ParseResult::Ok)
    return false;
  JSample = std::move(list);
  // The viewer must let go of its document before the documents are deleted, or it would point at
  // a freed one.
  PDFViewer->setDocument(nullptr);
  qDeleteAll(FPages);
  FPages.clear();
  {
    // Adding the first tab makes it current and would emit currentChanged, running TabListClick
    // while the tabs and FPages are only partly rebuilt.
    const QSignalBlocker quiet(TabList);
    while (TabList->count() > 0)
      TabList->removeTab(0);
    for (const TJSON &element : JSample) {
      // An element that is no object or has no NAME still gets a tab, with an empty caption;
      // skipping it would shift the later tabs against JSample.
      const TJSON *name = element.is_object() ? Json::Member(element, "NAME") : nullptr;
      TabList->addTab(name ? Json::ValueText(*name) : QString());
      FPages.append(nullptr);
    }
  }
  CurrentTab = 0;
  if (!FPages.isEmpty()) {
    TabList->setCurrentIndex(0);
    // Called directly because tab 0 is already current by now, so setCurrentIndex emits no signal
    // that would load it.
    LoadPDF(0);
  }
  return false;
}

// Empty for an index outside the list, an element that is no object, or one without a usable
// FILENAME.
QString TPDFView::PageFile(int AIndex) const {
  if (AIndex < 0 || size_t(AIndex) >= JSample.size() || !JSample[size_t(AIndex)].is_object())
    return QString();
  return Json::MemberText(JSample[size_t(AIndex)], "FILENAME").value_or(QString());
}

void TPDFView::LoadPDF(int AIndex) {
  if (AIndex < 0 || AIndex >= FPages.size())
    return;
  if (!FPages[AIndex]) {
    auto *page = new QPdfDocument(this);
    const QString file = PageFile(AIndex);
    if (page->load(file) != QPdfDocument::Error::None)
      logLine(QStringLiteral("Не открыт файл страницы документа <%1>").arg(file));
    // Stored even when the load failed: the tab then shows an empty document, and choosing it
    // again neither retries nor logs a second time.
    FPages[AIndex] = page;
  }
  PDFViewer->setDocument(FPages[AIndex]);
}

QPdfDocument *TPDFView::PageDocument(int AIndex) const {
  return AIndex >= 0 && AIndex < FPages.size() ? FPages[AIndex] : nullptr;
}

void TPDFView::TabListClick(int AIndex) {
  // A tab bar reports -1 when it has no current tab; the second test skips a tab that is already
  // shown.
  if (AIndex < 0 || AIndex == CurrentTab)
    return;
  CurrentTab = AIndex;
  LoadPDF(AIndex);
  PDFViewer->setFocus();
}

void TPDFView::showEvent(QShowEvent *event) {
  TBase_Form::showEvent(event);
  // The page list is read when the window first shows, as the caller fills it before.
  if (!FShown) {
    // Set once, so hiding and showing the window again keeps the loaded pages and the chosen tab.
    FShown = true;
    Parse(Sample);
    PDFViewer->setFocus();
  }
}

// ---- printing ----

void TPDFView::PrintDocument() {
  QPrinter printer(QPrinter::HighResolution);
  // The documents' sheets are mostly landscape: the paper starts turned as the shown sheet is.
  if (QPdfDocument *doc = PDFViewer->document(); doc && doc->pageCount() > 0) {
    // Only the first sheet decides: 842 by 595 points gives landscape, while a square sheet counts
    // as portrait. The user can still change it in the dialog.
    const QSizeF sheet = doc->pagePointSize(0);
    printer.setPageOrientation(sheet.width() > sheet.height() ? QPageLayout::Landscape
                                                              : QPageLayout::Portrait);
  }
  QPrintDialog dialog(&printer, this);
  dialog.setObjectName(QStringLiteral("dlgPrint"));
  const QString page = TabList->count() > 0 ? TabList->tabText(TabList->currentIndex()) : QString();
  const int result =
      RunModal(&dialog, Prompts::WindowRequest(QStringLiteral("Печать документа"), page),
               [&](const TPromptAnswer &answer) {
                 if (!answer.Text.isEmpty()) {
                   printer.setOutputFormat(QPrinter::PdfFormat);
                   printer.setOutputFileName(answer.Text);
                 }
                 // Makes a scripted answer end like a confirmed dialog, so both take the same way
                 // to PrintTo. An empty answer text keeps the printer as it was set up.
                 dialog.setResult(QDialog::Accepted);
                 return true;
               });
  if (result == QDialog::Accepted)
    PrintTo(printer);
}

void TPDFView::PrintTo(QPrinter &APrinter) {
  QPainter painter;
  if (!painter.begin(&APrinter)) {
    logLine(QStringLiteral("Печать документа: принтер не готов"));
    TMsgW::Error(this, QStringLiteral("Не удалось напечатать документ"));
    return;
  }
  QPdfDocument *doc = PDFViewer->document();
  // A document that is not ready counts as zero pages; last is then -1 and the loop below never
  // runs.
  const int count = doc && doc->status() == QPdfDocument::Status::Ready ? doc->pageCount() : 0;
  int first = 0, last = count - 1;
  // The printer counts pages from 1 and the document from 0. Pages 3 to 5 of a four-page document
  // give first 2 and last 3, so the sheets 3 and 4 are printed.
  if (APrinter.printRange() == QPrinter::PageRange && APrinter.fromPage() > 0) {
    first = APrinter.fromPage() - 1;
    last = std::min(last, APrinter.toPage() - 1);
  }
  const qreal dpi = APrinter.resolution();
  const QRect area = APrinter.pageLayout().paintRectPixels(APrinter.resolution());
  for (int i = first; i <= last; ++i) {
    // Beginning the painter has already opened the first page; a new page before it would leave an
    // empty sheet in front.
    if (i > first)
      APrinter.newPage();
    // The sheet at the printer's resolution, shrunk to the printable area when larger.
    QSizeF size = doc->pagePointSize(i) / 72.0 * dpi;
    if (size.width() > area.width() || size.height() > area.height())
      size.scale(area.size(), Qt::KeepAspectRatio);
    // At least one pixel each way, since the width is a divisor in the next step.
    const QSize pixels = size.toSize().expandedTo(QSize(1, 1));
    // A sheet of 9,917 by 14,033 pixels gets 16,777,216 / 9,917 = 1,691 rows a strip, so nine
    // strips, the last of 505 rows. The lower bound of 1 keeps the loop moving even for an
    // extremely wide sheet.
    const int stripRows =
        int(std::clamp<qint64>(kStripPixels / pixels.width(), 1, pixels.height()));
    for (int y = 0; y < pixels.height(); y += stripRows) {
      const int rows = std::min(stripRows, pixels.height() - y);
      QPdfDocumentRenderOptions options;
      // The scaled size is that of the whole sheet and the clip picks the strip out of it, so all
      // strips share one scale and join without a seam.
      options.setScaledSize(pixels);
      options.setScaledClipRect(QRect(0, y, pixels.width(), rows));
      const QImage strip = doc->render(i, QSize(pixels.width(), rows), options);
      painter.drawImage(QPoint(0, y), strip);
    }
  }
  painter.end();
}

// ---- saving ----

QString TPDFView::AskSaveFile(const QString &ACaption, const QString &AFilter,
                              const QString &ASuffix, const QString &ABaseName) {
  QFileDialog dialog(this, ACaption);
  dialog.setObjectName(QStringLiteral("dlgSave"));
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setNameFilter(AFilter);
  dialog.setDefaultSuffix(ASuffix);
  const QString folder = programFolder();
  dialog.setDirectory(folder);
  dialog.selectFile(ABaseName);
  QString chosen;
  const int result =
      RunModal(&dialog,
               Prompts::InputRequest(TPromptKind::File, ACaption, QStringLiteral("Файл:"),
                                     QDir(folder).filePath(ABaseName)),
               [&](const TPromptAnswer &answer) {
                 // Only a scripted answer fills chosen; after a user's own choice it stays empty
                 // and the name is taken from the dialog.
                 chosen = answer.Text;
                 dialog.setResult(QDialog::Accepted);
                 return true;
               });
  if (result != QDialog::Accepted)
    return QString();
  // The dialog adds the default suffix itself, but a scripted name bypasses it: "report" becomes
  // "report.pdf", while a name that has any suffix is kept.
  if (chosen.isEmpty())
    chosen = dialog.selectedFiles().value(0);
  else if (QFileInfo(chosen).suffix().isEmpty())
    chosen += u'.' + ASuffix;
  return chosen;
}

bool TPDFView::CopyDocument(const QString &ASource, const QString &ATarget) {
  bool ok = false;
  QFile source(ASource);
  if (source.open(QIODevice::ReadOnly)) {
    // Written beside the target and then put in its place: an existing file is replaced whole
    // or, when the copy fails, left as it was.
    QSaveFile target(ATarget);
    if (target.open(QIODevice::WriteOnly)) {
      ok = true;
      while (ok && !source.atEnd()) {
        // Reads at most 1 MiB at a time, so a large file is never held whole in memory. An empty
        // chunk before the end means a failed read and stops the loop.
        const QByteArray chunk = source.read(1 << 20);
        ok = !chunk.isEmpty() && target.write(chunk) == chunk.size();
      }
      // The commit comes last and only after a clean read, because it is the step that replaces
      // the target. An empty source passes the loop untouched and gives an empty file.
      ok = ok && source.error() == QFileDevice::NoError && target.commit();
      if (!ok)
        target.cancelWriting();
    }
  }
  if (!ok) {
    logLine(QStringLiteral("Ошибка копирования из <%1> в <%2>").arg(ASource, ATarget));
    TMsgW::Error(this, QStringLiteral("Не удалось сохранить документ"));
    return false;
  }
  TMsgW::Info(this, QStringLiteral("Сохранено в \r") + ATarget);
  return true;
}

void TPDFView::SavePDF() {
  if (TabList->count() == 0)
    return;
  // Copies the page's file from the list, not the loaded document, and offers its own file name as
  // the default.
  const QString source = PageFile(CurrentTab);
  const QString target = AskSaveFile(QStringLiteral("Сохранить в формате PDF"),
                                     QStringLiteral("Экспорт сметы (*.pdf)"), QStringLiteral("pdf"),
                                     QFileInfo(source).fileName());
  if (!target.isEmpty())
    CopyDocument(source, target);
}

void TPDFView::SaveXLS() {
  // The workbook belongs to the whole document, so the chosen tab does not matter, but with no
  // tabs at all nothing is offered.
  if (TabList->count() == 0)
    return;
  const QString target = AskSaveFile(QStringLiteral("Сохранить в формате XLS"),
                                     QStringLiteral("Экспорт сметы (*.xlsx)"),
                                     QStringLiteral("xlsx"), QStringLiteral("Экспорт.xlsx"));
  if (!target.isEmpty())
    CopyDocument(XLS_TEMP_FILE, target);
}

// ---- closing ----

void TPDFView::ClosePages() {
  // Both done and the destructor come here; the flag makes the second call do nothing.
  if (FClosed)
    return;
  FClosed = true;
  // The order matters: the viewer is detached, the documents are closed and deleted, and only then
  // are the files removed, since some platforms refuse to delete a file that is still open.
  PDFViewer->setDocument(nullptr);
  for (QPdfDocument *page : std::as_const(FPages))
    if (page)
      page->close();
  qDeleteAll(FPages);
  FPages.clear();
  DeleteListedFiles(Sample);
}

void TPDFView::done(int r) {
  TBase_Form::done(r);
  // The base class may leave the window open; the pages are then still needed, so they are
  // released only once it is really hidden.
  if (!isVisible())
    ClosePages();
}
