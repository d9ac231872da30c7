#pragma once
// The one application log of the module (PLogStrings). Lines stay in memory for the whole run
// and reach a file only through Save and Error.
//
// The log never holds a password, a key or a deciphered row: callers that would log such a
// value log its name and length instead.

#include <QPointer>
#include <QStringList>

class QPlainTextEdit;
class QWidget;

class PLogStrings {
public:
  // Path becomes the current directory of this moment; the log starts active and holds the
  // date block. The log window is attached by its owner (Vis, Vis_Form) when it exists.
  PLogStrings(const QString &AAppName, const QString &ALogFileName);
  ~PLogStrings();
  PLogStrings(const PLogStrings &) = delete;
  PLogStrings &operator=(const PLogStrings &) = delete;

  void Add(const QString &txt);
  // "[hh:nn:ss:zzz] " + txt.
  void Addt(const QString &txt);
  // An empty line, "--------   dd.MM.yyyy   ----------", an empty line.
  void AddDate();
  void AddSep();
  // Accepts a text and records nothing.
  void Addp(const QString &txt);
  // Addt, then the whole log into Path/"Error_" + LogFileName, even while stopped.
  void Error(const QString &txt);
  // Writes every line (UTF-8, each ended by "\n") to FileName through a temporary file that
  // then replaces it. When that fails the lines go to "LogError.log" in the current
  // directory instead. False only when that second write fails too.
  bool Save(const QString &FileName);
  // Save(LogFileName): relative to the current directory at the time of saving.
  bool Save();
  void Cleare();
  void Start();
  void Stop();
  // The attached memo's whole text becomes the stored lines.
  void Show();

  QStringList LOG;
  bool Active = false;
  QString AppName;
  QString LogFileName;
  QString Path;
  QPointer<QPlainTextEdit> Vis; // the attached memo, not owned
  QPointer<QWidget> Vis_Form;   // the window holding Vis, not owned

private:
  void append(const QStringList &lines);
};

// The process's application log (App_Options.tLog once the options object exists). Units that
// log without an options object at hand (conversions, readers, ciphers) reach it here; null
// while none is registered, and then they log nothing. A log that is destroyed while
// registered unregisters itself.
PLogStrings *AppLog();
// The current time of day as the timed lines show it, "hh:nn:ss:zzz" (a colon before the
// milliseconds), whatever the process locale.
QString LogTimeStamp();
void SetAppLog(PLogStrings *log);
