# One static library per src/ folder. Sources are picked up from the folder itself so that
# adding a unit means adding its files, nothing more.
function(tesvar_library name)
  cmake_parse_arguments(ARG "" "" "DEPENDS" ${ARGN})
  file(GLOB _sources CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h
       ${CMAKE_CURRENT_SOURCE_DIR}/*.ui ${CMAKE_CURRENT_SOURCE_DIR}/*.qrc)
  add_library(${name} STATIC ${_sources})
  target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_DEPENDS})
endfunction()

# One Qt Test program per tests/<folder>/tst_<Unit>.cpp. The labels of a test are read from
# a line "// labels: unit db ..." near the top of its source, so a new test needs no CMake edit.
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
    target_link_libraries(${_target} PRIVATE ${ARG_DEPENDS} tesvar_testsupport Qt6::Test)
    add_test(NAME ${folder}/${_base} COMMAND ${_target})
    set_tests_properties(${folder}/${_base} PROPERTIES
      LABELS "${_labels}"
      ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
      TIMEOUT 600)
    # The net tests share one web API server and change its state (faults, clock, data):
    # they run one at a time.
    if("net" IN_LIST _labels)
      set_tests_properties(${folder}/${_base} PROPERTIES RESOURCE_LOCK webapi)
    endif()
  endforeach()
endfunction()
