#pragma once
// The office engine: one resident headless LibreOffice process per program, driven in process
// through the UNO C++ binding over a pipe. Every call to the office runs in the engine's one
// worker thread under a watchdog: when an operation takes longer than the timeout, or the office
// process dies under it, the process is killed by its pid, the operation fails with
// "Офисный пакет не отвечает" (logged with the operation) and the next use starts a fresh
// process. The caller's thread waits with its event loop served (user input held back), so the
// wait window stays live.
//
// The office runs with a profile and a temporary folder of its own inside the engine's private
// folder (mode 0700, removed with the engine); the user's own profile and running office are
// never touched. Macros never run and links are never updated in it.
//
// The office's interfaces never appear in this header: the work handed to Run receives the
// office's component context as a pointer to a type only declared here, and the engine's
// units, which include the office headers, use it.

#include "UInstallSettings.h"

#include <QString>

#include <functional>
#include <memory>
#include <stdexcept>

namespace com::sun::star::uno {
class XComponentContext;
}

// A failed office operation: its message is for the user and the log (no file contents).
class EOfficeError : public std::runtime_error {
public:
  explicit EOfficeError(const QString &message);
  QString Message() const;
};

class TOfficeEngine {
public:
  // The texts of the two failures every caller may meet.
  static QString NotRespondingText(); // "Офисный пакет не отвечает"
  static QString NotStartedText(); // "Не удалось запустить офисный пакет"

  // How the office shows itself. The resident engine's is headless. A template's editor runs an
  // office of its own that shows its document in a window, headless all the same where there is
  // no display to show it on (the tests drive it through its documents then).
  enum class TMode { Headless, Visible };

  // Log: where the engine writes its failures (the application log when not given). The office
  // process is started through the platform's launcher (OfficeProcess.h).
  explicit TOfficeEngine(const TOfficeSettings &Settings,
                         std::function<void(const QString &)> Log = {},
                         TMode Mode = TMode::Headless);
  // Ends the office process (asking it first, killing it when it does not end) and removes the
  // private folder.
  ~TOfficeEngine();
  TOfficeEngine(const TOfficeEngine &) = delete;
  TOfficeEngine &operator=(const TOfficeEngine &) = delete;

  using TWork = std::function<void(com::sun::star::uno::XComponentContext *Office)>;
  // Runs Work on the office's thread, the office started first when none runs. Work's own
  // failures (office exceptions and EOfficeError) come back as EOfficeError; Operation names
  // the step in the log. Not re-entrant: a call made while another waits fails.
  void Run(const QString &Operation, const TWork &Work);

  // A workbook held in the office opens and closes a job; after Office_Restart_Jobs jobs the
  // process is started afresh before the next one opens, once no workbook is held.
  void JobOpened();
  void JobClosed();

  // Which start of the office process a workbook belongs to: a workbook of an earlier start is
  // lost (its office was killed or restarted).
  int Generation() const;
  // The running office process's id, 0 when none runs (tests and the watchdog's kill).
  qint64 ProcessId() const;
  // Whether the office process has ended (or never ran), looked at from any thread.
  bool ProcessEnded() const;
  // Whether a Run is waiting for the office (its caller serves events meanwhile).
  bool Busy() const;
  // Whether this engine's office runs without windows.
  bool Headless() const;
  // Whether there is a display for an office's windows.
  static bool HasDisplay();
  // The private folder holding the office's profile and temporary files.
  QString PrivateFolder() const;
  const TOfficeSettings &Settings() const;

private:
  struct Impl;
  std::shared_ptr<Impl> d;
};

// The estimating program's one resident office: every document, export and workbook check of
// the program runs in it, so the office starts once per program and not once per action. It is
// made on first use from the installation's office settings (App_Options) and ended by
// EndResidentOffice, which the program's owner calls before the application object goes (and
// the application object's destruction calls in any case: an office process must not outlive
// the program).
TOfficeEngine &ResidentOffice();
// AEngine (not owned) in place of the program's own until it is set back to null; the program's
// own, if one was made, is ended first. Tests share one engine this way.
void SetResidentOffice(TOfficeEngine *AEngine);
// Ends the program's own resident office; the next use starts another.
void EndResidentOffice();
