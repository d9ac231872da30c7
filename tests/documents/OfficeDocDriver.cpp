/*
 * Finds, changes and closes workbooks in a running office through UNO calls. Each public function
 * hands a lambda to the engine's Run, which supplies the office's component context, and results
 * come back through variables the lambda captures by reference. No document handle is kept between
 * calls: each job looks its document up again by file name among the desktop's components, so a
 * document has to be loaded before the functions that read, edit or close it.
 */
#include "OfficeDocDriver.h"

#include "UOfficeEngine.h"
#include "UUnoText.h"

#include <com/sun/star/beans/PropertyValue.hpp>
#include <com/sun/star/container/XEnumeration.hpp>
#include <com/sun/star/container/XEnumerationAccess.hpp>
#include <com/sun/star/container/XIndexAccess.hpp>
#include <com/sun/star/document/XDocumentProperties.hpp>
#include <com/sun/star/document/XDocumentPropertiesSupplier.hpp>
#include <com/sun/star/frame/Desktop.hpp>
#include <com/sun/star/frame/DispatchHelper.hpp>
#include <com/sun/star/frame/XController.hpp>
#include <com/sun/star/frame/XDispatchProvider.hpp>
#include <com/sun/star/frame/XFrame.hpp>
#include <com/sun/star/frame/XModel.hpp>
#include <com/sun/star/sheet/XSpreadsheet.hpp>
#include <com/sun/star/sheet/XSpreadsheetDocument.hpp>
#include <com/sun/star/table/XCell.hpp>
#include <com/sun/star/text/XText.hpp>
#include <com/sun/star/uno/XComponentContext.hpp>
#include <com/sun/star/util/XCloseable.hpp>

#include <QFileInfo>
#include <QUrl>

#include <chrono>
#include <thread>

namespace css = com::sun::star;
using css::uno::Any;
using css::uno::Reference;
using css::uno::Sequence;
using css::uno::UNO_QUERY;
using css::uno::UNO_QUERY_THROW;
using UnoText::fromOU;
using UnoText::fileUrl;
using UnoText::toOU;

namespace {

// Returns an empty reference when no component matches. The plain UNO_QUERY matters: a desktop
// component need not be a model, and such a one is skipped instead of throwing. Both addresses go
// through QUrl, so they are compared as parsed URLs and not as raw strings.
Reference<css::frame::XModel> find(css::uno::XComponentContext *office, const QString &fileName) {
  const QString url = fileUrl(fileName);
  const Reference<css::frame::XDesktop2> desktop = css::frame::Desktop::create(office);
  const Reference<css::container::XEnumeration> all = desktop->getComponents()->createEnumeration();
  while (all->hasMoreElements()) {
    const Reference<css::frame::XModel> model(all->nextElement(), UNO_QUERY);
    if (model.is() && QUrl(fromOU(model->getURL())) == QUrl(url))
      return model;
  }
  return {};
}

// Loads nothing: it turns a failed lookup into an exception, so callers can use the model without
// a null check.
Reference<css::frame::XModel> open(css::uno::XComponentContext *office, const QString &fileName) {
  Reference<css::frame::XModel> model = find(office, fileName);
  if (!model.is())
    throw EOfficeError(QStringLiteral("не открыт: ") + fileName);
  return model;
}

} // namespace

namespace OfficeDocDriver {

bool IsOpen(TOfficeEngine &Office, const QString &FileName) {
  // Stays false unless the job sets it; reading it after Run relies on the job having finished by
  // then.
  bool found = false;
  Office.Run(QStringLiteral("test IsOpen"),
             [&](css::uno::XComponentContext *office) { found = find(office, FileName).is(); });
  return found;
}

QString Author(TOfficeEngine &Office, const QString &FileName) {
  QString author;
  Office.Run(QStringLiteral("test Author"), [&](css::uno::XComponentContext *office) {
    author = fromOU(Reference<css::document::XDocumentPropertiesSupplier>(open(office, FileName),
                                                                          UNO_QUERY_THROW)
                        ->getDocumentProperties()
                        ->getAuthor());
  });
  return author;
}

void SetCell(TOfficeEngine &Office, const QString &FileName, int Column, int Row,
             const QString &Text) {
  Office.Run(QStringLiteral("test SetCell"), [&](css::uno::XComponentContext *office) {
    const Reference<css::sheet::XSpreadsheetDocument> book(open(office, FileName), UNO_QUERY_THROW);
    const Reference<css::container::XIndexAccess> sheets(book->getSheets(), UNO_QUERY_THROW);
    const Reference<css::sheet::XSpreadsheet> sheet(sheets->getByIndex(0), UNO_QUERY_THROW);
    // The cell is addressed column first, both from 0, so (1, 2) is B3. setString stores plain
    // text: "12" does not become a number, nor "=A1" a formula.
    Reference<css::text::XText>(sheet->getCellByPosition(Column, Row), UNO_QUERY_THROW)
        ->setString(toOU(Text));
  });
}

void Open(TOfficeEngine &Office, const QString &FileName) {
  Office.Run(QStringLiteral("test Open"), [&](css::uno::XComponentContext *office) {
    // Loads the document without a visible window.
    css::beans::PropertyValue hidden;
    hidden.Name = "Hidden";
    hidden.Value <<= true;
    const Reference<css::frame::XDesktop2> desktop = css::frame::Desktop::create(office);
    const Sequence<css::beans::PropertyValue> args(&hidden, 1);
    // "_blank" asks for a new frame, so documents already open stay. A load can fail by returning
    // an empty reference without throwing, hence the check.
    if (!desktop->loadComponentFromURL(toOU(fileUrl(FileName)), "_blank", 0, args).is())
      throw EOfficeError(QStringLiteral("не открылся: ") + FileName);
  });
}

void Close(TOfficeEngine &Office, const QString &FileName, int HoldMs) {
  Office.Run(QStringLiteral("test Close"), [&](css::uno::XComponentContext *office) {
    // With true, whoever vetoes the close takes over the duty to close the document later. The
    // veto arrives as an exception, which skips the sleep below.
    Reference<css::util::XCloseable>(open(office, FileName), UNO_QUERY_THROW)->close(true);
    // Sleeps inside the job, so the job itself lasts longer.
    std::this_thread::sleep_for(std::chrono::milliseconds(HoldMs));
  });
}

void CloseWindow(TOfficeEngine &Office, const QString &FileName) {
  Office.Run(QStringLiteral("test CloseWindow"), [&](css::uno::XComponentContext *office) {
    // The command must go to this document's own frame, since "_self" is resolved from the
    // provider given. The dispatch result is dropped, so a caller learns whether the document
    // closed by asking IsOpen.
    const Reference<css::frame::XFrame> frame =
        open(office, FileName)->getCurrentController()->getFrame();
    const Reference<css::frame::XDispatchProvider> provider(frame, UNO_QUERY_THROW);
    css::frame::DispatchHelper::create(office)->executeDispatch(
        provider, ".uno:CloseDoc", "_self", 0, Sequence<css::beans::PropertyValue>());
  });
}

} // namespace OfficeDocDriver
