#include "FWebCLDReporter.h"

#include "Form_MsgW.h"
#include "RequestForm_Unit.h"
#include "WaitWin_Unit.h"

void TWebCLDWindowReporter::WaitStart(const QString &text) {
  if (!WaitWin)
    return;
  WaitWin->show();
  WaitWin->SetTEXT_MESSAGE(text); // lets pending messages run, so the text is painted
}

void TWebCLDWindowReporter::WaitStop() {
  if (WaitWin)
    WaitWin->Stop();
}

bool TWebCLDWindowReporter::ViewerActive() const {
  return RequestForm != nullptr && RequestForm->isVisible();
}

void TWebCLDWindowReporter::ShowRequest(const QString &request) {
  if (RequestForm)
    RequestForm->ShowRequestText(request);
}

void TWebCLDWindowReporter::ShowAnswer(const QString &content) {
  if (RequestForm)
    RequestForm->ShowResponceText(content);
}

void TWebCLDWindowReporter::ShowData(const QString &data) {
  if (RequestForm)
    RequestForm->ShowDataText(data);
}

// Both boxes are the one message box of the program, whose labels take plain text only.
void TWebCLDWindowReporter::ShowError(const QString &text, TErrorBox box) {
  if (box == TErrorBox::Message)
    TMsgW::Error(text);
  else
    TMsgW::Msg(mError, text, {bOk});
}

IWebCLDReporter *WebCLDWindowReporter() {
  static TWebCLDWindowReporter reporter;
  return &reporter;
}
