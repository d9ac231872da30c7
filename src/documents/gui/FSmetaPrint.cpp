/*
 * Passes PrintSmetaDocument a callback that shows the pages in a modal viewer.
 */
#include "FSmetaPrint.h"

#include "Form_PDFView.h"
#include "UInterfaceHelpers.h"
#include "UMyDocument.h"
#include "UPrompts.h"

bool ShowSmetaDocument(QWidget *AOwner, TOfficeEngine &AEngine, TPSmeta &ASmeta,
                       TMemTable *AIndexTable, TSmetaDocKind AKind) {
  return PrintSmetaDocument(AEngine, ASmeta, AIndexTable, AKind,
                            [AOwner](TDoc &ADoc, const QString &APageList) {
                              TPDFView view(AOwner);
                              // The global points at a viewer on this stack frame, so it is set
                              // for the modal run and cleared before the frame ends.
                              PDFView = &view;
                              view.Sample = APageList;
                              view.XLS_TEMP_FILE = ADoc.XLS_TEMP_FILE.VALUE;
                              view.FitToWidth();
                              RunModal(&view, Prompts::WindowRequest(view.windowTitle(), APageList),
                                       [&view](const TPromptAnswer &) {
                                         // An answered prompt closes the viewer as accepted, which
                                         // ends the modal run.
                                         view.done(QDialog::Accepted);
                                         return true;
                                       });
                              PDFView = nullptr;
                            });
}
