#pragma once
// How the web API client (TWebCLD) speaks to the user while it works: the wait window with the
// request's text, the request viewer, and the two error boxes of the request protocol. The
// client only knows this interface; the program body registers the window implementation
// (FWebCLDReporter.h) on the client it makes. A client without one shows nothing and writes its
// errors to the log.

#include <QString>

class IWebCLDReporter {
public:
  enum class TErrorBox {
    // The standard error dialog: an error icon and one OK button (server errors, the action
    // routines' own errors, an answer that cannot be read).
    Standard,
    // The message box's error (no answer from the server, the forum writers' errors).
    Message,
  };

  virtual ~IWebCLDReporter() = default;

  // The wait window with this text, shown until WaitStop.
  virtual void WaitStart(const QString &text) = 0;
  virtual void WaitStop() = 0;

  // Whether the request viewer is open; the texts below are handed over only then. The viewer
  // masks their secrets itself.
  virtual bool ViewerActive() const = 0;
  virtual void ShowRequest(const QString &request) = 0;
  virtual void ShowAnswer(const QString &content) = 0;
  virtual void ShowData(const QString &data) = 0;

  // Shows the text as plain text (a server's description is never rendered) and returns once
  // the user closed the box.
  virtual void ShowError(const QString &text, TErrorBox box) = 0;
};
