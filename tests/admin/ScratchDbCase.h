#pragma once
// What the local store's tests share: a scratch database of their own on the private test
// server for the whole program, and for every case a fresh working folder and program log.
//
//   void initTestCase() { QString error; QVERIFY2(m_case.open(&error), qPrintable(error)); }
//   void cleanupTestCase() { m_case.close(); }
//   void init() { QVERIFY(m_case.enter()); }
//   void cleanup() { m_case.leave(); }

#include "TestDb.h"
#include "TestWorkDir.h"
#include "ULogStrings.h"

#include <QSqlDatabase>
#include <QString>

#include <memory>

class ScratchDbCase {
public:
  // name: of the test's connections and of its scratch database.
  explicit ScratchDbCase(const QString &name) : m_name(name) {}

  // The scratch database made and opened; false and why in *error when it is not.
  bool open(QString *error) {
    if (!m_scratch.Open(m_name, error))
      return false;
    db = m_scratch.db;
    return true;
  }
  void close() {
    db = QSqlDatabase();
    m_scratch.Close();
  }

  // The case's working folder entered and its log made the program's; false when the folder
  // could not be entered.
  bool enter() {
    if (!m_work.enter())
      return false;
    log = std::make_unique<PLogStrings>(QStringLiteral("tests"), QStringLiteral("tests.log"));
    SetAppLog(log.get());
    return true;
  }
  void leave() {
    SetAppLog(nullptr);
    log.reset();
    m_work.leave();
  }

  QSqlDatabase db;
  std::unique_ptr<PLogStrings> log;

private:
  QString m_name;
  TestDb::Scratch m_scratch;
  TestWorkDir m_work;
};
