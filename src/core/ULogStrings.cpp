#include "ULogStrings.h"
#include "TextFiles.h"
#include "TextFormat.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTime>
#include <QTimer>

#include <utility>

namespace {
PLogStrings *g_appLog = nullptr;

// The banner's "short date" is fixed to dd.mm.yyyy, the form the users of the system read.
QString dateBanner() {
  return QStringLiteral("--------   ") + TextFormat::dateText(TextFormat::today()) +
         QStringLiteral("   ----------");
}
} // namespace

// Both log texts come from the formatting module: the log must read the same whatever the
// process locale.
QString LogTimeStamp() {
  const QTime t = QTime::currentTime();
  return TextFormat::paddedNumber(t.hour(), 2) + QLatin1Char(':') +
         TextFormat::paddedNumber(t.minute(), 2) + QLatin1Char(':') +
         TextFormat::paddedNumber(t.second(), 2) + QLatin1Char(':') +
         TextFormat::paddedNumber(t.msec(), 3);
}

PLogStrings *AppLog() {
  return g_appLog;
}
void SetAppLog(PLogStrings *log) {
  g_appLog = log;
}

PLogStrings::PLogStrings(const QString &AAppName, const QString &ALogFileName)
    : AppName(AAppName), LogFileName(ALogFileName), Path(QDir::currentPath()),
      m_syncContext(std::make_unique<QObject>()) {
  Start();
  AddDate();
}

PLogStrings::~PLogStrings() {
  if (g_appLog == this)
    g_appLog = nullptr;
  // What was appended reaches the disk even when the event loop never ran again.
  SyncFiles();
  SetSink(nullptr);
}

void PLogStrings::SetSink(ILogSink *sink) {
  ILogSink *old = std::exchange(m_sink, sink);
  if (old && old != sink)
    old->SinkDetached(this);
}

TLogRedirect::TLogRedirect(PLogStrings *log, ILogSink *sink) : m_log(log) {
  if (m_log)
    m_previous = std::exchange(m_log->m_sink, sink);
}

TLogRedirect::~TLogRedirect() {
  if (m_log)
    m_log->m_sink = m_previous;
}

void PLogStrings::append(const QStringList &lines) {
  if (!Active)
    return;
  LOG += lines;
  if (m_sink)
    m_sink->AddLines(lines);
}

void PLogStrings::Add(const QString &txt) {
  append({txt});
}

void PLogStrings::Addt(const QString &txt) {
  append({QLatin1Char('[') + LogTimeStamp() + QStringLiteral("] ") + txt});
}

void PLogStrings::AddDate() {
  append({QString(), dateBanner(), QString()});
}

void PLogStrings::AddSep() {
  append({QString()});
}

void PLogStrings::Addp(const QString &) {}

void PLogStrings::Error(const QString &txt) {
  Addt(txt);
  Save(QDir(Path).filePath(QStringLiteral("Error_") + LogFileName));
}

bool PLogStrings::Save(const QString &FileName) {
  if (writeFile(FileName))
    return true;
  return writeFile(QStringLiteral("LogError.log"));
}

bool PLogStrings::Save() {
  return Save(LogFileName);
}

// The file still holds exactly what this log last left in it, and LOG only grew since.
bool PLogStrings::canAppend(const QString &absPath, const WrittenFile &written) const {
  if (written.Generation != m_generation || LOG.size() < written.Lines)
    return false;
  if (written.Lines > 0 && LOG[written.Lines - 1] != written.LastLine)
    return false;
  const QFileInfo info(absPath);
  return info.isFile() && info.size() == written.Bytes;
}

bool PLogStrings::writeFile(const QString &FileName) {
  if (FileName.isEmpty())
    return false;
  const QString absPath = QFileInfo(FileName).absoluteFilePath();
  const auto known = m_written.constFind(absPath);
  if (known != m_written.constEnd() && canAppend(absPath, *known)) {
    if (LOG.size() == known->Lines)
      return true;
    if (TextFiles::AppendLines(absPath, LOG.mid(known->Lines))) {
      WrittenFile &w = m_written[absPath];
      w.Lines = LOG.size();
      w.LastLine = LOG.last();
      w.Bytes = QFileInfo(absPath).size();
      m_unsynced.insert(absPath);
      queueSync();
      return true;
    }
    // A failed append may have left part of a line: the file is written whole below.
  }
  m_written.remove(absPath);
  m_unsynced.remove(absPath);
  // The whole file through a temporary file, synced before it replaces the old one. The log
  // names paths and servers: its files are the owner's only, like the settings files.
  if (!TextFiles::SavePrivateLines(absPath, LOG, TextFiles::TTextEncoding()))
    return false;
  WrittenFile w;
  w.Lines = LOG.size();
  w.LastLine = LOG.isEmpty() ? QString() : LOG.last();
  w.Bytes = QFileInfo(absPath).size();
  w.Generation = m_generation;
  m_written.insert(absPath, w);
  return true;
}

// One sync for a whole burst of saves (a reader failing field after field saves on every
// failure): the sync waits until the event loop runs again.
void PLogStrings::queueSync() {
  if (m_syncQueued || !QCoreApplication::instance())
    return;
  m_syncQueued = true;
  QTimer::singleShot(0, m_syncContext.get(), [this] { SyncFiles(); });
}

void PLogStrings::SyncFiles() {
  m_syncQueued = false;
  const QSet<QString> files = std::exchange(m_unsynced, {});
  for (const QString &file : files)
    TextFiles::SyncFile(file);
}

void PLogStrings::Cleare() {
  if (!Active)
    return;
  LOG.clear();
  // Files written before no longer hold a prefix of the lines: each is rewritten whole.
  ++m_generation;
}

void PLogStrings::Start() {
  Active = true;
}
void PLogStrings::Stop() {
  Active = false;
}

void PLogStrings::Show() {
  if (m_sink)
    m_sink->ShowLines(LOG);
}
