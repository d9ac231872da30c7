# One static library per src/ folder, and one tesvar_<name>_ui library per gui/ subfolder for
# the folder's window code (cmake/TesvarLayers.cmake). Sources are picked up from the folder
# itself (not its subfolders) so that adding a unit means adding its files, nothing more. NO_PRECOMPILED_HEADERS for a library that
# links less than the others (the shared set would not fit its options).
function(tesvar_library name)
  cmake_parse_arguments(ARG "NO_PRECOMPILED_HEADERS" "" "DEPENDS" ${ARGN})
  file(GLOB _sources CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h
       ${CMAKE_CURRENT_SOURCE_DIR}/*.ui ${CMAKE_CURRENT_SOURCE_DIR}/*.qrc)
  add_library(${name} STATIC ${_sources})
  target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_DEPENDS})
  tesvar_layer_register(${name})
  if(NOT ARG_NO_PRECOMPILED_HEADERS)
    tesvar_precompiled_headers(${name} LIBRARY)
  endif()
endfunction()

# One test runner per tests/<folder>/ (tests_<folder>), holding every tst_<Unit>.cpp of the folder:
# it runs the class named on its command line (tests/support/TestMain.h), and CTest keeps one
# test per class, <folder>/tst_<Unit>. A program per class cost a link, a moc run and the moc
# unit each, which with some hundred classes was more than half of a clean build. The labels of
# a test are read from a line "// labels: unit db ..." near the top of its source, so a new test
# needs no CMake edit. DEPENDS names what the folder's tests link, the test support part of
# their level among it.
function(tesvar_tests folder)
  cmake_parse_arguments(ARG "" "" "DEPENDS" ${ARGN})
  file(GLOB _tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tst_*.cpp)
  set(_target tests_${folder})
  add_executable(${_target} ${_tests})
  target_link_libraries(${_target} PRIVATE ${ARG_DEPENDS} tesvar_testmain Qt6::Test)
  # The tests' own code is compiled without optimisation (the code they test keeps the build's):
  # a test unit is mostly instantiations of Qt Test's and our templates, which -O2 spent a third
  # of its time optimising, for code that runs once. Measured on three admin tests: 7.8-10.1 s
  # against 11.9-12.5 s a unit. The folder's precompiled headers follow the runner's options.
  target_compile_options(${_target} PRIVATE -O0)
  # The folder's sources are compiled eight to a unit (a CMake unity build, unit by unit in the
  # order of their names). A test unit's time went mostly into what every unit repeats: parsing
  # the headers beyond the precompiled set and compiling the same instantiations of Qt Test's,
  # the standard library's and nlohmann's templates; each source more in a unit adds under a
  # second. Measured on one core from clean (moc aside, unchanged): the seven runners took
  # 640-750 s a source to a unit with the precompiled headers, 190-220 s eight to a unit and
  # 115-140 s a folder to a unit; rebuilding a runner after one edited test took 5-10 s, 10-21 s
  # and 20-27 s. Eight keeps that rebuild bounded as a folder grows.
  # A unit's sources share one scope: names at file level (in the unnamed namespace too) differ
  # within a folder, and a using-directive reaches the sources after it in the unit. GCC's warning
  # about a class whose base or member has a type of the unnamed namespace (the test classes
  # derive from their fixtures) is meant for headers, and in a unit the sources are included.
  list(LENGTH _tests _units)
  if(TESVAR_UNITY_TESTS)
    set(_batch 8)
    set_target_properties(${_target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${_batch})
    target_compile_options(${_target} PRIVATE -Wno-subobject-linkage)
    math(EXPR _units "(${_units} + ${_batch} - 1) / ${_batch}")
  endif()
  # The sources get the registration macros without an include of their own, so that a test
  # written for a program of its own converts by changing one word: through the precompiled
  # headers, which hold TestMain.h, or else by an include ahead of each source (a forced include
  # ahead of the precompiled headers would keep the compiler from using them).
  # The runner compiles the folder's precompiled headers. The set costs about what it saves in
  # four or five compilation units (test sources, or batches of them), so a smaller folder does
  # without.
  if(TESVAR_PCH AND _units GREATER_EQUAL 5)
    tesvar_precompiled_headers(${_target} TESTS ${_target})
  elseif(TESVAR_UNITY_TESTS)
    set_target_properties(${_target} PROPERTIES UNITY_BUILD_CODE_BEFORE_INCLUDE
      "#include \"${PROJECT_SOURCE_DIR}/tests/support/TestMain.h\"")
  else()
    set_source_files_properties(${_tests} PROPERTIES
      COMPILE_OPTIONS "-include;${PROJECT_SOURCE_DIR}/tests/support/TestMain.h")
  endif()
  foreach(_src ${_tests})
    get_filename_component(_base ${_src} NAME_WE)
    file(STRINGS ${_src} _labelLine REGEX "^// labels:" LIMIT_COUNT 1)
    if(NOT _labelLine)
      message(FATAL_ERROR "${_src} has no '// labels:' line")
    endif()
    # Each class registers itself with the runner under its name, which must be the file's.
    file(STRINGS ${_src} _qtMain REGEX "^[ \t]*(QTEST_[A-Z_]*MAIN|int[ \t]+main)[ \t]*\\(")
    if(_qtMain)
      message(FATAL_ERROR "${_src} has a main of its own (${_qtMain}); the tests of a folder "
        "share one runner: write TESVAR_TEST_MAIN(${_base}) for QTEST_MAIN(${_base}) (likewise "
        "TESVAR_TEST_GUILESS_MAIN, TESVAR_TEST_APPLESS_MAIN; tests/support/TestMain.h)")
    endif()
    file(STRINGS ${_src} _ourMain REGEX "^[ \t]*TESVAR_TEST_[A-Z_]*MAIN[ \t]*\\([ \t]*${_base}[ \t]*[,)]")
    if(NOT _ourMain)
      message(FATAL_ERROR "${_src} does not register its class: it needs a line "
        "TESVAR_TEST_MAIN(${_base}) (or the GUILESS or APPLESS form; tests/support/TestMain.h)")
    endif()
    string(REGEX REPLACE "^// labels:[ ]*" "" _labels "${_labelLine}")
    string(REGEX REPLACE "[ ]+" ";" _labels "${_labels}")
    add_test(NAME ${folder}/${_base} COMMAND ${_target} ${_base})
    # Windows are tested offscreen on a screen of 1,280 x 800, the smallest the windows are laid
    # out for (the offscreen platform's own is 800 x 800).
    set(_environment
        "QT_QPA_PLATFORM=offscreen:configfile=${PROJECT_SOURCE_DIR}/tests/support/offscreen-screen.json")
    if(TESVAR_SANITIZE)
      # Undefined behaviour fails the test where it happens instead of scrolling past in its
      # output; the stack says where.
      list(APPEND _environment "UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1"
           "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/support/lsan-suppressions.txt")
    endif()
    set_tests_properties(${folder}/${_base} PROPERTIES
      LABELS "${_labels}"
      ENVIRONMENT "${_environment}"
      TIMEOUT 600)
    # The net tests share one web API server and change its state (faults, clock, data):
    # they run one at a time.
    if("net" IN_LIST _labels)
      set_tests_properties(${folder}/${_base} PROPERTIES RESOURCE_LOCK webapi)
    endif()
  endforeach()
endfunction()

# Precompiled headers. Most of the build's time went into parsing the same Qt, nlohmann and
# standard headers in every unit, so they are compiled once and shared: one set for all the
# libraries and programs (compiled in tesvar_platform) and one set per test folder (compiled in
# the folder's runner). A set per target would be compiled as often as the targets,
# which costs about as much as it saves. Targets sharing a set must be compiled with the same
# options and macros: the libraries all carry the Qt modules of tesvar_platform (the _ui
# libraries add Qt Widgets, whose macro and include folder the shared set does not depend on);
# Qt Test gives every target macros naming its own folders (QT_TESTCASE_SOURCEDIR, which tests
# also use to find data), which its headers test, so the tests share per folder. A set that does not fit
# is reported by -Winvalid-pch (an error under -Werror).
#
# The moc compilation units are left out: in the test runners they are empty (each test
# includes its own .moc), so loading the set there is pure cost, and their includes are
# whatever AUTOMOC generates, not ours to rely on.

# Qt Core, nlohmann and the standard library only: the widget, SQL and network headers made the
# set larger, and loading it for every unit cost more than parsing them in the units that use
# them (measured on the library units).
set(TESVAR_PCH_LIBRARY_HEADERS
  <QObject> <QString> <QStringList> <QVariant> <QList> <QHash> <QMap>
  <QByteArray> <QDate> <QDateTime> <QFile> <QDir>
  <nlohmann/json.hpp>
  <algorithm> <functional> <memory> <optional> <string> <vector> <cmath>)
set(TESVAR_PCH_TEST_HEADERS ${TESVAR_PCH_LIBRARY_HEADERS}
  <QtTest> <QSignalSpy> <QTemporaryDir> ${PROJECT_SOURCE_DIR}/tests/support/TestMain.h)

# Gives target the shared set of its kind: LIBRARY (libraries and programs) or TESTS, the latter
# compiled in the given owner.
function(tesvar_precompiled_headers target kind)
  if(NOT TESVAR_PCH)
    return()
  endif()
  if(kind STREQUAL "LIBRARY")
    set(_owner tesvar_platform)
    set(_headers ${TESVAR_PCH_LIBRARY_HEADERS})
  else()
    set(_owner ${ARGV2})
    set(_headers ${TESVAR_PCH_TEST_HEADERS})
  endif()
  if(target STREQUAL _owner)
    target_precompile_headers(${target} PRIVATE ${_headers})
  else()
    target_precompile_headers(${target} REUSE_FROM ${_owner})
  endif()
  set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen/mocs_compilation.cpp
    PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
endfunction()
