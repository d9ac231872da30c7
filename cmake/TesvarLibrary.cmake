# One static library per src/ folder. Sources are picked up from the folder itself so that
# adding a unit means adding its files, nothing more. NO_PRECOMPILED_HEADERS for a library that
# links less than the others (the shared set would not fit its options).
function(tesvar_library name)
  cmake_parse_arguments(ARG "NO_PRECOMPILED_HEADERS" "" "DEPENDS" ${ARGN})
  file(GLOB _sources CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h
       ${CMAKE_CURRENT_SOURCE_DIR}/*.ui ${CMAKE_CURRENT_SOURCE_DIR}/*.qrc)
  add_library(${name} STATIC ${_sources})
  target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_DEPENDS})
  if(NOT ARG_NO_PRECOMPILED_HEADERS)
    tesvar_precompiled_headers(${name} LIBRARY)
  endif()
endfunction()

# One Qt Test program per tests/<folder>/tst_<Unit>.cpp. The labels of a test are read from
# a line "// labels: unit db ..." near the top of its source, so a new test needs no CMake edit.
# DEPENDS names what the folder's programs link, the test support part of their level among it.
function(tesvar_tests folder)
  cmake_parse_arguments(ARG "" "" "DEPENDS" ${ARGN})
  file(GLOB _tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tst_*.cpp)
  foreach(_src ${_tests})
    get_filename_component(_base ${_src} NAME_WE)
    set(_target ${folder}_${_base})
    file(STRINGS ${_src} _labelLine REGEX "^// labels:" LIMIT_COUNT 1)
    if(NOT _labelLine)
      message(FATAL_ERROR "${_src} has no '// labels:' line")
    endif()
    string(REGEX REPLACE "^// labels:[ ]*" "" _labels "${_labelLine}")
    string(REGEX REPLACE "[ ]+" ";" _labels "${_labels}")
    add_executable(${_target} ${_src})
    target_link_libraries(${_target} PRIVATE ${ARG_DEPENDS} Qt6::Test)
    # The folder's first program compiles the folder's precompiled headers; the others reuse
    # them. Compiling the set costs about what it saves in four or five test programs, so a
    # smaller folder does without.
    list(LENGTH _tests _count)
    if(_count GREATER_EQUAL 5)
      if(NOT _pchOwner)
        set(_pchOwner ${_target})
      endif()
      tesvar_precompiled_headers(${_target} TESTS ${_pchOwner})
    endif()
    add_test(NAME ${folder}/${_base} COMMAND ${_target})
    set(_environment "QT_QPA_PLATFORM=offscreen")
    if(TESVAR_SANITIZE)
      # Undefined behaviour fails the test where it happens instead of scrolling past in its
      # output; the stack says where.
      list(APPEND _environment "UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1")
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
# the folder's first test program). A set per target would be compiled as often as the targets,
# which costs about as much as it saves. Targets sharing a set must be compiled with the same
# options and macros: the libraries all carry the Qt modules of tesvar_platform; Qt Test gives
# every target macros naming its own folders (QT_TESTCASE_SOURCEDIR, which tests also use to
# find data), which its headers test, so the tests share per folder. A set that does not fit
# is reported by -Winvalid-pch (an error under -Werror).
#
# The moc compilation units are left out: in the test programs they are empty (each test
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
  <QtTest> <QSignalSpy> <QTemporaryDir>)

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
