#include "TestWorkDir.h"

#include <QDir>

bool TestWorkDir::enter() {
  m_dir = std::make_unique<QTemporaryDir>();
  if (!m_dir->isValid())
    return false;
  m_oldDir = QDir::currentPath();
  return QDir::setCurrent(m_dir->path());
}

void TestWorkDir::leave() {
  QDir::setCurrent(m_oldDir);
  m_dir.reset();
}
