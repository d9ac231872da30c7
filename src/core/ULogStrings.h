#pragma once
// The one application log of the module (PLogStrings). Lines stay in memory for the whole run
// and reach a file only through Save and Error.
//
// The log never holds a password, a key or a deciphered row: callers that would log such a
// value log its name and length instead.
//
// The log knows no window: a window that shows it registers itself as the log's line sink.
// Adding a line never runs pending events, so a caller is never re-entered at a log call.
//
// Files: a file the log has written keeps the log's lines exactly (UTF-8, each ended by "\n"),
// but a later Save or Error of the same file appends only the lines added since, instead of
// rewriting the whole file; the appended files are synced to disk once per burst (when the
// event loop next runs, or when the log is freed). Anything that breaks the match between the
// file and the lines (Cleare, a shorter list, another writer changing the file) makes the next
// save rewrite the file whole through a temporary file, as the first save of a file does. A file
// written whole is readable and writable by its owner only (0600; a stricter mode stays).

#include <QHash>
#include <QSet>
#include <QStringList>

#include <memory>

class PLogStrings;
class QObject;

// Where the log mirrors its lines: the log window registers itself with SetSink.
class ILogSink {
public:
  virtual ~ILogSink() = default;
  // Lines just added to the log, oldest first.
  virtual void AddLines(const QStringList &lines) = 0;
  // The whole log replaces whatever the sink shows (Show).
  virtual void ShowLines(const QStringList &lines) = 0;
  // The log no longer writes to this sink: another sink took its place, or the log is being
  // freed.
  virtual void SinkDetached(PLogStrings *log) { (void)log; }
};

class PLogStrings {
public:
  // Path becomes the current directory of this moment; the log starts active and holds the
  // date block. The log window registers itself as the sink when it exists.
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
  // Makes FileName hold every line (see the header comment on how). When that fails the lines
  // go to "LogError.log" in the current directory instead. False only when that second write
  // fails too.
  bool Save(const QString &FileName);
  // Save(LogFileName): relative to the current directory at the time of saving.
  bool Save();
  void Cleare();
  void Start();
  void Stop();
  // The sink's whole text becomes the stored lines.
  void Show();

  // The registered line sink, not owned; null for none. A sink replaced is told so.
  void SetSink(ILogSink *sink);
  ILogSink *Sink() const { return m_sink; }
  // Syncs to disk every file appended to since the last sync (done by itself once per burst).
  void SyncFiles();

  QStringList LOG;
  bool Active = false;
  QString AppName;
  QString LogFileName;
  QString Path;

private:
  friend class TLogRedirect;
  // What a file holds since this log last wrote it: the first Lines lines of LOG, in Bytes
  // bytes, the last of them LastLine, written while the list was in generation Generation.
  struct WrittenFile {
    qsizetype Lines = 0;
    qint64 Bytes = 0;
    QString LastLine;
    quint64 Generation = 0;
  };

  void append(const QStringList &lines);
  bool writeFile(const QString &FileName);
  bool canAppend(const QString &absPath, const WrittenFile &written) const;
  void queueSync();

  ILogSink *m_sink = nullptr;
  QHash<QString, WrittenFile> m_written;
  QSet<QString> m_unsynced;
  quint64 m_generation = 0;
  // Context of the queued sync: freed with the log, which drops a sync still queued.
  std::unique_ptr<QObject> m_syncContext;
  bool m_syncQueued = false;
};

// The log's lines go to another sink for a while: a window shows the log of one long step in its
// own memo. The sink it stands in for is not told it was detached and gets the lines again when
// the redirect ends. Both the log and the sink must outlive the redirect.
class TLogRedirect {
public:
  TLogRedirect(PLogStrings *log, ILogSink *sink);
  ~TLogRedirect();
  TLogRedirect(const TLogRedirect &) = delete;
  TLogRedirect &operator=(const TLogRedirect &) = delete;

private:
  PLogStrings *m_log = nullptr;
  ILogSink *m_previous = nullptr;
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
