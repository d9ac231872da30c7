#include "ULogStrings.h"
#include "TextFiles.h"
#include "TextFormat.h"

#include <QCoreApplication>
#include <QDir>
#include <QPlainTextEdit>
#include <QTime>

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
    : AppName(AAppName), LogFileName(ALogFileName), Path(QDir::currentPath()) {
  Start();
  AddDate();
}

PLogStrings::~PLogStrings() {
  if (g_appLog == this)
    g_appLog = nullptr;
}

// The line goes into LOG first, then into the memo, then one pass of event processing: that
// pass keeps the windows alive during long operations that log, so callers must tolerate
// being re-entered at every log call.
void PLogStrings::append(const QStringList &lines) {
  if (!Active)
    return;
  LOG += lines;
  if (Vis) {
    for (const QString &line : lines)
      Vis->appendPlainText(line);
    QCoreApplication::processEvents();
  }
}

void PLogStrings::Add(const QString &txt) {
  append({txt});
}

void PLogStrings::Addt(const QString &txt) {
  append({QLatin1Char('[') + LogTimeStamp() + QStringLiteral("] ") + txt});
}

void PLogStrings::AddDate() {
  if (!Active)
    return;
  LOG += QStringList{QString(), dateBanner(), QString()};
  if (Vis) {
    Vis->appendPlainText(QString());
    Vis->appendPlainText(dateBanner());
    Vis->appendPlainText(QString());
    QCoreApplication::processEvents();
  }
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
  if (TextFiles::SaveLines(FileName, LOG))
    return true;
  return TextFiles::SaveLines(QStringLiteral("LogError.log"), LOG);
}

bool PLogStrings::Save() {
  return Save(LogFileName);
}

void PLogStrings::Cleare() {
  if (Active)
    LOG.clear();
}

void PLogStrings::Start() {
  Active = true;
}
void PLogStrings::Stop() {
  Active = false;
}

void PLogStrings::Show() {
  if (!Vis)
    return;
  Vis->setPlainText(LOG.join(QLatin1Char('\n')));
  QCoreApplication::processEvents();
}
