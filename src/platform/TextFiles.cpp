#include "TextFiles.h"

#include <QFile>
#include <QSaveFile>

namespace TextFiles {

QStringList LoadLines(const QString &FileName, bool *exists) {
  QFile file(FileName);
  const bool there = !FileName.isEmpty() && file.exists();
  if (exists)
    *exists = there;
  if (!there || !file.open(QIODevice::ReadOnly))
    return {};
  QByteArray data = file.readAll();
  if (data.startsWith("\xEF\xBB\xBF"))
    data.remove(0, 3);
  QStringList lines = QString::fromUtf8(data).split(QLatin1Char('\n'));
  if (!lines.isEmpty() && lines.last().isEmpty())
    lines.removeLast();
  for (QString &line : lines)
    if (line.endsWith(QLatin1Char('\r')))
      line.chop(1);
  return lines;
}

bool SaveLines(const QString &FileName, const QStringList &Lines) {
  if (FileName.isEmpty())
    return false;
  QSaveFile file(FileName);
  if (!file.open(QIODevice::WriteOnly))
    return false;
  QByteArray data;
  for (const QString &line : Lines) {
    data += line.toUtf8();
    data += '\n';
  }
  if (file.write(data) != data.size()) {
    file.cancelWriting();
    return false;
  }
  return file.commit();
}

} // namespace TextFiles

// Appending and syncing (the log writes its files this way).
#include <unistd.h>

namespace TextFiles {

bool AppendLines(const QString &FileName, const QStringList &Lines) {
  if (FileName.isEmpty())
    return false;
  QFile file(FileName);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
    return false;
  QByteArray data;
  for (const QString &line : Lines) {
    data += line.toUtf8();
    data += '\n';
  }
  const bool written = file.write(data) == data.size();
  return file.flush() && written;
}

bool SyncFile(const QString &FileName) {
  QFile file(FileName);
  if (!file.open(QIODevice::ReadOnly))
    return false;
  return ::fsync(file.handle()) == 0;
}

} // namespace TextFiles
