#pragma once
// A fresh temporary folder as the current folder of one test function, for code that reads and
// writes its files there; the folder the program stood in comes back when it is left.
//
//   void init() { QVERIFY(m_work.enter()); ... }
//   void cleanup() { ...; m_work.leave(); }

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include <memory>

class TestWorkDir {
public:
  // False when the folder could not be made or entered.
  bool enter();
  // Back to the folder of before, and the temporary one removed.
  void leave();

private:
  std::unique_ptr<QTemporaryDir> m_dir;
  QString m_oldDir;
};

// Whole files in a test's folders.
namespace TestFiles {
// The file's bytes; empty when it cannot be read.
QByteArray readAll(const QString &path);
// The file written whole, its folder made first; false when any of it fails.
bool writeAll(const QString &path, const QByteArray &bytes);
} // namespace TestFiles
