#include "FTemplates_Excel.h"
#include "UOfficeEngine.h"
#include "UTemplateEditorHost.h"
#include "UUnoText.h"

#include "TesvarUtil.h"
#include "UApp_Options.h"
#include "ULogStrings.h"
#include "UPrompts.h"

#include <com/sun/star/awt/XTopWindow2.hpp>
#include <com/sun/star/awt/XWindow.hpp>
#include <com/sun/star/beans/PropertyValue.hpp>
#include <com/sun/star/document/DocumentEvent.hpp>
#include <com/sun/star/document/MacroExecMode.hpp>
#include <com/sun/star/document/UpdateDocMode.hpp>
#include <com/sun/star/document/XDocumentEventBroadcaster.hpp>
#include <com/sun/star/document/XDocumentEventListener.hpp>
#include <com/sun/star/document/XDocumentProperties.hpp>
#include <com/sun/star/document/XDocumentPropertiesSupplier.hpp>
#include <com/sun/star/frame/Desktop.hpp>
#include <com/sun/star/frame/XController.hpp>
#include <com/sun/star/frame/XFrame.hpp>
#include <com/sun/star/frame/XModel.hpp>
#include <com/sun/star/frame/XStorable.hpp>
#include <com/sun/star/lang/EventObject.hpp>
#include <com/sun/star/sheet/XSpreadsheetDocument.hpp>
#include <com/sun/star/uno/XComponentContext.hpp>
#include <com/sun/star/util/XCloseBroadcaster.hpp>
#include <com/sun/star/util/XCloseListener.hpp>
#include <com/sun/star/util/XCloseable.hpp>
#include <com/sun/star/util/XModifiable.hpp>
#include <cppuhelper/implbase2.hxx>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <functional>
#include <mutex>

namespace css = com::sun::star;
using css::uno::Any;
using css::uno::Reference;
using css::uno::Sequence;
using css::uno::UNO_QUERY;
using css::uno::UNO_QUERY_THROW;
using rtl::OUString;
using UnoText::fromOU;
using UnoText::toOU;

namespace {

// How often the editor looks whether its office still runs.
constexpr int kWatchMs = 500;
const char *const kXlsxFilter = "Calc MS Excel 2007 XML";

// The office names files by URL.
OUString fileUrl(const QString &path) {
  return toOU(UnoText::fileUrl(path));
}
using UnoText::prop;
using UnoText::props;

void logError(const QString &line) {
  if (PLogStrings *log = AppLog())
    log->Error(line);
}

Reference<css::awt::XWindow> documentWindow(const Reference<css::frame::XModel> &model) {
  if (!model.is())
    return {};
  const Reference<css::frame::XController> controller = model->getCurrentController();
  if (!controller.is())
    return {};
  const Reference<css::frame::XFrame> frame = controller->getFrame();
  return frame.is() ? frame->getContainerWindow() : Reference<css::awt::XWindow>();
}

} // namespace

struct TPExcel::TShared {
  std::mutex mutex;
  // The editor, for the interface thread's part of the close; cleared when it is destroyed.
  // Read and written on the interface thread only.
  TPExcel *editor = nullptr;
  // The close has been taken (by the office's event, the end of the office or the editor's
  // destruction): whatever comes after it changes nothing.
  bool closing = false;
  Reference<css::frame::XModel> model;
  bool visible = false;
  int id = 0;
  QString copyFolder;
};

namespace {

// Runs Step; an office failure is added to Failures as its first line.
void attempt(QStringList &failures, const std::function<void()> &step) {
  try {
    step();
  } catch (const css::uno::Exception &e) {
    const QString text = fromOU(e.Message).section(QLatin1Char('\n'), 0, 0).trimmed();
    failures << (text.isEmpty() ? QStringLiteral("ошибка офисного пакета") : text);
  } catch (const std::exception &e) {
    failures << QString::fromUtf8(e.what());
  }
}

// Runs Step on the interface thread from its event loop, once the editor's office is not in the
// middle of a call: the office's close may come while the interface thread waits on a call to
// the same office (serving its events meanwhile), and the step may end the editor and its
// office under that call.
void onInterfaceThread(const std::shared_ptr<TPExcel::TShared> &shared,
                       const std::function<void()> &step) {
  QMetaObject::invokeMethod(
      QCoreApplication::instance(),
      [shared, step] {
        if (shared->editor && shared->editor->Office().Busy())
          QTimer::singleShot(10, QCoreApplication::instance(),
                             [shared, step] { onInterfaceThread(shared, step); });
        else
          step();
      },
      Qt::QueuedConnection);
}

// Hears the close of the editor's workbook. The office's "prepare unload" event comes when the
// user closes the document's window, before the office's own question about unsaved changes,
// so the workbook saved there leaves it nothing to ask; a close through the office's interfaces
// sends no such event, only the close listener's query. Whichever comes first is the close.
class TCloseWatch : public cppu::WeakImplHelper2<css::document::XDocumentEventListener,
                                                 css::util::XCloseListener> {
public:
  explicit TCloseWatch(std::shared_ptr<TPExcel::TShared> shared) : m_shared(std::move(shared)) {}

  void SAL_CALL documentEventOccured(const css::document::DocumentEvent &event) override {
    if (event.EventName == "OnPrepareUnload")
      onClose();
  }
  void SAL_CALL queryClosing(const css::lang::EventObject &, sal_Bool) override { onClose(); }
  void SAL_CALL notifyClosing(const css::lang::EventObject &) override {}
  void SAL_CALL disposing(const css::lang::EventObject &) override {}

private:
  // On the office's thread, while the office waits: the workbook is saved to its own file and a
  // copy of it is saved for the write-back; the rest is the interface thread's.
  void onClose() {
    Reference<css::frame::XModel> model;
    {
      std::lock_guard<std::mutex> lock(m_shared->mutex);
      if (m_shared->closing || !m_shared->model.is())
        return;
      m_shared->closing = true;
      model = m_shared->model;
    }
    // One editor per template, so the template's id keeps two copies made in the same second
    // apart.
    const QString copyName =
        QDir(m_shared->copyFolder)
            .filePath(QStringLiteral("~%1_%2.xlsx").arg(NowStamp()).arg(m_shared->id));
    // The two saves fail apart: the copy is what the template gets, whether or not the working
    // file could be saved.
    QStringList failures;
    attempt(failures, [&] {
      if (m_shared->visible)
        if (const Reference<css::awt::XWindow> window = documentWindow(model); window.is())
          window->setVisible(false);
    });
    attempt(failures, [&] { Reference<css::frame::XStorable>(model, UNO_QUERY_THROW)->store(); });
    attempt(failures, [&] {
      Reference<css::frame::XStorable>(model, UNO_QUERY_THROW)
          ->storeToURL(fileUrl(copyName),
                       props({prop("FilterName", Any(OUString::createFromAscii(kXlsxFilter))),
                              prop("Overwrite", Any(true))}));
    });
    const QString failure = failures.join(QStringLiteral("; "));
    std::shared_ptr<TPExcel::TShared> shared = m_shared;
    onInterfaceThread(shared, [shared, copyName, failure] {
      if (shared->editor)
        shared->editor->OnWorkbookBeforeClose(copyName, failure);
      else
        QFile::remove(copyName);
    });
  }

  std::shared_ptr<TPExcel::TShared> m_shared;
};

} // namespace

QString TPExcel::Author() {
  return QStringLiteral("TESVAR");
}

TOfficeSettings TPExcel::InstalledOffice() {
  return App_Options ? App_Options->Install().Office : TOfficeSettings();
}

TPExcel::TPExcel(int AID, QString ATemplateName, QString AFileName, TTemplateEditorHost *AParent,
                 const TOfficeSettings &Office)
    : ID(AID), TEMPLATENAME(std::move(ATemplateName)), FILENAME(std::move(AFileName)),
      PARENT(AParent),
      m_office(std::make_unique<TOfficeEngine>(Office, logError, TOfficeEngine::TMode::Visible)),
      m_shared(std::make_shared<TShared>()) {
  m_shared->id = ID;
  m_shared->copyFolder = PARENT->EditorPath();
  m_shared->visible = !m_office->Headless();
  const QFileInfo info(FILENAME);
  if (!info.isFile())
    throw EOfficeError(QStringLiteral("Нет файла книги: ") + FILENAME);
  // The office takes an empty file for a new document; a template without a workbook is not
  // one to edit.
  if (info.size() == 0)
    throw EOfficeError(QStringLiteral("Файл не является книгой Excel: ") + FILENAME);
  const OUString url = fileUrl(FILENAME);
  const std::shared_ptr<TShared> shared = m_shared;
  m_office->Run(QStringLiteral("TPExcel.Open"), [&](css::uno::XComponentContext *office) {
    const Reference<css::frame::XDesktop2> desktop = css::frame::Desktop::create(office);
    // The file is read as an XLSX workbook or not at all: anything else the office would open
    // as some other kind of document, which cannot be written back into a template.
    Reference<css::lang::XComponent> component;
    try {
      component = desktop->loadComponentFromURL(
          url, "_blank", 0,
          props({prop("FilterName", Any(OUString::createFromAscii(kXlsxFilter))),
                 prop("Hidden", Any(!shared->visible)),
                 prop("MacroExecutionMode", Any(css::document::MacroExecMode::NEVER_EXECUTE)),
                 prop("UpdateDocMode", Any(css::document::UpdateDocMode::NO_UPDATE)),
                 prop("Silent", Any(true))}));
    } catch (const css::uno::Exception &) {
      component.clear();
    }
    const Reference<css::sheet::XSpreadsheetDocument> workbook(component, UNO_QUERY);
    if (!workbook.is()) {
      if (const Reference<css::util::XCloseable> closeable{component, UNO_QUERY}; closeable.is())
        closeable->close(true);
      throw EOfficeError(QStringLiteral("Файл не является книгой Excel: ") + FILENAME);
    }
    Reference<css::frame::XModel> model(component, UNO_QUERY_THROW);
    Reference<css::document::XDocumentPropertiesSupplier>(model, UNO_QUERY_THROW)
        ->getDocumentProperties()
        ->setAuthor(toOU(Author()));
    // Nothing of the load is a change of the user's.
    Reference<css::util::XModifiable>(model, UNO_QUERY_THROW)->setModified(false);
    TCloseWatch *watch = new TCloseWatch(shared);
    const Reference<css::document::XDocumentEventListener> events(watch);
    const Reference<css::util::XCloseListener> closes(watch);
    Reference<css::document::XDocumentEventBroadcaster>(model, UNO_QUERY_THROW)
        ->addDocumentEventListener(events);
    Reference<css::util::XCloseBroadcaster>(model, UNO_QUERY_THROW)->addCloseListener(closes);
    {
      std::lock_guard<std::mutex> lock(shared->mutex);
      shared->model = model;
    }
    if (shared->visible) {
      const Reference<css::awt::XWindow> window = documentWindow(model);
      if (const Reference<css::awt::XTopWindow2> top{window, UNO_QUERY}; top.is()) {
        top->setIsMaximized(true);
        top->toFront();
      }
    }
  });
  m_shared->editor = this;
  m_watch.setInterval(kWatchMs);
  connect(&m_watch, &QTimer::timeout, this, &TPExcel::watchOffice);
  m_watch.start();
}

TPExcel::~TPExcel() {
  m_watch.stop();
  m_shared->editor = nullptr;
  Reference<css::frame::XModel> model;
  {
    std::lock_guard<std::mutex> lock(m_shared->mutex);
    if (!m_shared->closing)
      model = m_shared->model;
    m_shared->closing = true;
    m_shared->model.clear();
  }
  // A workbook still open is closed without a question (neither ours nor the office's), so the
  // office ends at once.
  if (model.is() && !m_office->ProcessEnded()) {
    try {
      m_office->Run(QStringLiteral("TPExcel.Close"), [&](css::uno::XComponentContext *) {
        Reference<css::util::XCloseable>(model, UNO_QUERY_THROW)->close(true);
        model.clear();
      });
    } catch (const EOfficeError &e) {
      logError(QStringLiteral("TPExcel :: ") + e.Message());
    }
  }
  model.clear();
  m_office.reset();
}

bool TPExcel::Closed() const {
  std::lock_guard<std::mutex> lock(m_shared->mutex);
  return m_shared->closing;
}

void TPExcel::watchOffice() {
  if (!m_office->ProcessEnded())
    return;
  {
    std::lock_guard<std::mutex> lock(m_shared->mutex);
    if (m_shared->closing)
      return;
    m_shared->closing = true;
    m_shared->model.clear();
  }
  m_watch.stop();
  logError(QStringLiteral("TPExcel :: офисный пакет завершился, книга шаблона ID = %1 не закрыта; "
                          "шаблон не обновлен")
               .arg(ID));
  PARENT->AddTempFile(FILENAME);
  // Let go from the event loop, not from the editor's own timer: the library may destroy it.
  const std::shared_ptr<TShared> shared = m_shared;
  onInterfaceThread(shared, [shared] {
    if (TPExcel *editor = shared->editor)
      editor->PARENT->ReleaseEditor(editor);
  });
}

void TPExcel::OnWorkbookBeforeClose(const QString &CopyName, const QString &SaveFailure) {
  m_watch.stop();
  PARENT->AddTempFile(FILENAME);
  if (!SaveFailure.isEmpty())
    logError(QStringLiteral("TPExcel.OnWorkbookBeforeClose :: EOfficeError :: ") + SaveFailure);
  const TPromptAnswer answer = Prompts::Ask(Prompts::MessageRequest(
      mQuestion, {bYes, bNo}, QStringLiteral("Обновить шаблон\r\"%1\"?").arg(TEMPLATENAME)));
  if (answer.Button == bYes && !PARENT->SetBlob(CopyName, ID))
    Prompts::Ask(Prompts::MessageRequest(
        mError, {bOk}, QStringLiteral("Не удалось обновить шаблон\r\"%1\"").arg(TEMPLATENAME),
        Prompts::ErrorHeader.toString()));
  QFile::remove(CopyName);
  // The last step: the library may destroy the editor here.
  PARENT->ReleaseEditor(this);
}
