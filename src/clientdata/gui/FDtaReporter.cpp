/*
 * Passes response lines and debug text to the windows; a response arriving while the viewer is
 * hidden or absent is dropped, not kept for later.
 */
#include "FDtaReporter.h"

#include "Form_LOG.h"
#include "RequestForm_Unit.h"
#include "USecretMask.h"

#include <QPlainTextEdit>

bool TDTAWindowReporter::ViewerVisible() const {
  return RequestForm && RequestForm->isVisible();
}

void TDTAWindowReporter::ShowResponseLines(const QStringList &Lines) {
  if (!ViewerVisible() || !RequestForm->Responce_Memo)
    return;
  RequestForm->Responce_Memo->setPlainText(MaskSecrets(Lines.join(QLatin1Char('\n'))));
}

void TDTAWindowReporter::DebugLine(const QString &Text) {
  TLOG::AddLine(Text);
}

// Static, so callers must not delete it.
IDTAReporter *DTAWindowReporter() {
  static TDTAWindowReporter reporter;
  return &reporter;
}
