# The two kinds of library: logic (Qt Core, Sql, Network, and Gui where it draws nothing) and
# windows (a tesvar_<name>_ui library in the gui/ subfolder of its folder, linking its logic
# library and Qt6::Widgets). A logic library never links Qt6::Widgets nor a _ui library.
#
# tesvar_layer_register(target) records a library; tesvar_layer_manifest(file) writes, at
# generate time, one line per recorded library for scripts/check-layers.sh:
#   widgets <TAB> the Qt Widgets library file
#   logic|ui <TAB> target <TAB> archive <TAB> every target its link closure reaches, ';'-separated

function(tesvar_layer_register target)
  set_property(GLOBAL APPEND PROPERTY TESVAR_LAYER_LIBRARIES ${target})
endfunction()

# The targets reachable from target through its link libraries and, transitively, their link
# interfaces. $<LINK_ONLY:x> counts as x; other generator expressions and plain files are passed
# over (no library of ours links through them).
function(_tesvar_link_closure target out)
  set(_seen "")
  set(_todo ${target})
  while(_todo)
    list(POP_FRONT _todo _t)
    if(NOT TARGET ${_t} OR _t IN_LIST _seen)
      continue()
    endif()
    list(APPEND _seen ${_t})
    get_target_property(_imported ${_t} IMPORTED)
    get_target_property(_type ${_t} TYPE)
    set(_links "")
    if(NOT _imported AND NOT _type STREQUAL "INTERFACE_LIBRARY")
      get_target_property(_own ${_t} LINK_LIBRARIES)
      if(_own)
        list(APPEND _links ${_own})
      endif()
    endif()
    get_target_property(_iface ${_t} INTERFACE_LINK_LIBRARIES)
    if(_iface)
      list(APPEND _links ${_iface})
    endif()
    get_target_property(_aliased ${_t} ALIASED_TARGET)
    if(_aliased)
      list(APPEND _links ${_aliased})
    endif()
    foreach(_l ${_links})
      string(REGEX REPLACE "^\\$<LINK_ONLY:([^$<>]+)>$" "\\1" _l "${_l}")
      if(NOT _l MATCHES "[$<>]")
        list(APPEND _todo ${_l})
      endif()
    endforeach()
  endwhile()
  list(REMOVE_ITEM _seen ${target})
  set(${out} "${_seen}" PARENT_SCOPE)
endfunction()

function(tesvar_layer_manifest file)
  get_property(_libraries GLOBAL PROPERTY TESVAR_LAYER_LIBRARIES)
  set(_content "widgets\t$<TARGET_FILE:Qt6::Widgets>\n")
  foreach(_lib ${_libraries})
    if(_lib MATCHES "_ui$")
      set(_kind ui)
    else()
      set(_kind logic)
    endif()
    _tesvar_link_closure(${_lib} _closure)
    string(APPEND _content "${_kind}\t${_lib}\t$<TARGET_FILE:${_lib}>\t${_closure}\n")
  endforeach()
  file(GENERATE OUTPUT ${file} CONTENT "${_content}")
endfunction()
