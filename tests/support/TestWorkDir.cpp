/*
 * Switches the whole process into a temporary folder and back, and reads or writes files in one
 * go. leave needs the path that enter saved.
 */
#include "TestWorkDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

bool TestWorkDir::enter() {
  m_dir = std::make_unique<QTemporaryDir>();
  if (!m_dir->isValid())
    return false;
  m_oldDir = QDir::currentPath();
  return QDir::setCurrent(m_dir->path());
}

void TestWorkDir::leave() {
  // Step out first, or the process would stand in the folder being deleted.
  QDir::setCurrent(m_oldDir);
  m_dir.reset();
}

QByteArray TestFiles::readAll(const QString &path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool TestFiles::writeAll(const QString &path, const QByteArray &bytes) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile f(path);
  return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}
