#include "ULogStrings.h"
#include "TextFiles.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QPlainTextEdit>
#include <QTime>

namespace {
PLogStrings *g_appLog = nullptr;

// Number texts are built by hand: the log must read the same whatever the process locale.
void appendPadded(QString &out, int value, int width) {
  QString digits = QString::number(value);
  if (digits.size() < width)
    out += QString(width - digits.size(), QLatin1Char('0'));
  out += digits;
}

QString timeStamp() {
  const QTime t = QTime::currentTime();
  QString s;
  s.reserve(12);
  appendPadded(s, t.hour(), 2);
  s += QLatin1Char(':');
  appendPadded(s, t.minute(), 2);
  s += QLatin1Char(':');
  appendPadded(s, t.second(), 2);
  s += QLatin1Char(':');
  appendPadded(s, t.msec(), 3);
  return s;
}

// The banner's "short date" is fixed to dd.MM.yyyy, the form the users of the system read.
QString dateBanner() {
  const QDate d = QDate::currentDate();
  QString s = QStringLiteral("--------   ");
  appendPadded(s, d.day(), 2);
  s += QLatin1Char('.');
  appendPadded(s, d.month(), 2);
  s += QLatin1Char('.');
  appendPadded(s, d.year(), 4);
  s += QStringLiteral("   ----------");
  return s;
}

} // namespace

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
  append({QLatin1Char('[') + timeStamp() + QStringLiteral("] ") + txt});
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
