#pragma once
// The test programs are one per test folder: each folder's runner holds every test class of the
// folder and runs the one named by its first argument (CTest keeps one test per class). Linking
// a program per class cost more of the build than compiling the tests themselves.
//
// A test source ends with one of these in place of Qt's QTEST_*MAIN macro (same word after the
// prefix), which registers the class with the runner; the runner then does for it exactly what
// Qt's main would have done in a program of its own: initMain(), the application object of the
// same kind, the main source path for QFINDTESTDATA, qExec with the remaining arguments.
//   TESVAR_TEST_MAIN(tst_X)          QTEST_MAIN: QApplication (the tests link Qt Widgets)
//   TESVAR_TEST_GUILESS_MAIN(tst_X)  QTEST_GUILESS_MAIN: QCoreApplication
//   TESVAR_TEST_APPLESS_MAIN(tst_X)  QTEST_APPLESS_MAIN: no application object
//   TESVAR_TEST_APP_MAIN(tst_X, App) an application class of the test's choice (the program's
//                                    own, so that exceptions reach its handler)
// The build refuses a test source that still uses QTEST_*MAIN or whose macro does not name the
// class of its file name. Every process runs one class only: the test classes of a folder never
// share an application object, static state or the environment within a run, as before.
//
// The test sources get this header without including it.

#include <QtTest/qtest.h>

namespace TesvarTest {

using TRun = int (*)(int argc, char *argv[]);

// Enters a class into the runner's table; made by the macros below as the program starts.
struct TRegistration {
  TRegistration(const char *className, TRun run);
};

} // namespace TesvarTest

#define TESVAR_TEST_MAIN_WRAPPER(TestObject, ...)                                                 \
  static int tesvarTestRun_##TestObject(int argc, char *argv[]) {                                \
    QT_PREPEND_NAMESPACE(QTest::Internal::callInitMain)<TestObject>();                           \
    __VA_ARGS__                                                                                  \
    TestObject tc;                                                                               \
    QTEST_SET_MAIN_SOURCE_PATH                                                                   \
    return QTest::qExec(&tc, argc, argv);                                                        \
  }                                                                                              \
  static const TesvarTest::TRegistration tesvarTestRegistration_##TestObject(                     \
      #TestObject, &tesvarTestRun_##TestObject);

#define TESVAR_TEST_MAIN(TestObject) TESVAR_TEST_MAIN_WRAPPER(TestObject, QTEST_MAIN_SETUP())
#define TESVAR_TEST_GUILESS_MAIN(TestObject)                                                     \
  TESVAR_TEST_MAIN_WRAPPER(TestObject, QTEST_QAPP_SETUP(QCoreApplication))
#define TESVAR_TEST_APPLESS_MAIN(TestObject) TESVAR_TEST_MAIN_WRAPPER(TestObject)
#define TESVAR_TEST_APP_MAIN(TestObject, Application)                                            \
  TESVAR_TEST_MAIN_WRAPPER(TestObject, QTEST_QAPP_SETUP(Application))
