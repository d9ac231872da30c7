#pragma once
// The window side of the web API client's reporting: the one wait window WaitWin, the request
// viewer RequestForm and the one message box TMsgW. The program body registers it on the client
// it makes; it reaches the windows at each call, so it may be registered before they exist.

#include "UWebCLDReporter.h"

class TWebCLDWindowReporter : public IWebCLDReporter {
public:
  void WaitStart(const QString &text) override;
  void WaitStop() override;
  bool ViewerActive() const override;
  void ShowRequest(const QString &request) override;
  void ShowAnswer(const QString &content) override;
  void ShowData(const QString &data) override;
  void ShowError(const QString &text, TErrorBox box) override;
};

// The program's one window reporter (lives as long as the program).
IWebCLDReporter *WebCLDWindowReporter();
