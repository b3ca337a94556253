# viremo_check_library_map(LEVELS <folders>... [WIDGET_FREE <target>...])
# Stops the configure when a library of the project links another one that
# is not below it. Each LEVELS argument is one level of the map, from the
# bottom up, as the folders (relative to the top source folder) whose
# libraries (modules included) sit on it, separated by spaces: "controls
# scope" makes the two folders siblings. A library may link the libraries of
# its own folder and those of any lower level; a link to a sibling or to a
# higher level is an error. Every library of the project must lie in a folder
# of the map, so that none can carry a link past it. A library's links are
# followed through every target that is no library of the map (imported and
# alias targets, generator expressions included) to the libraries of the map
# they reach; those are checked where they are linked themselves. A link is
# looked up where the library that names it was made, so an imported target
# that only its own folder sees is followed too; a link that is neither a
# target there nor a library of the system is an error as well.
# Each WIDGET_FREE target must not reach Qt5::Widgets through any chain of
# links.
#
# Include this module before the folders are added: it notes what the
# imported targets made in a folder link, which the check at the top cannot
# read otherwise (pkg-config's targets, or a package found in one folder,
# are visible only in that folder and below).
include_guard(GLOBAL)

function(add_library name)
  _add_library(${ARGV})
  if("IMPORTED" IN_LIST ARGN AND NOT "GLOBAL" IN_LIST ARGN
     AND NOT CMAKE_CURRENT_SOURCE_DIR STREQUAL CMAKE_SOURCE_DIR)
    get_directory_property(noting _VIREMO_NOTING_IMPORTS)
    if(NOT noting)
      set_property(DIRECTORY PROPERTY _VIREMO_NOTING_IMPORTS ON)
      cmake_language(DEFER CALL _viremo_note_imports)
    endif()
  endif()
endfunction()

# Run at the end of a folder that made imported targets: notes their names
# and links on the folder, where the check reads them.
function(_viremo_note_imports)
  get_directory_property(imports IMPORTED_TARGETS)
  set(noted)
  foreach(import ${imports})
    get_target_property(global ${import} IMPORTED_GLOBAL)
    if(global)
      continue()
    endif()
    get_target_property(links ${import} INTERFACE_LINK_LIBRARIES)
    if(NOT links)
      set(links "")
    endif()
    set_property(DIRECTORY PROPERTY _VIREMO_IMPORT_LINKS_${import} ${links})
    list(APPEND noted ${import})
  endforeach()
  set_property(DIRECTORY PROPERTY _VIREMO_IMPORTS ${noted})
endfunction()

function(viremo_check_library_map)
  cmake_parse_arguments(MAP "" "" "LEVELS;WIDGET_FREE" ${ARGN})
  # Rank each mapped library by its folder's level.
  set(mapped)
  set(rank 0)
  foreach(level ${MAP_LEVELS})
    string(REPLACE " " ";" folders "${level}")
    foreach(folder ${folders})
      set(dir ${PROJECT_SOURCE_DIR}/${folder})
      if(NOT IS_DIRECTORY ${dir})
        message(FATAL_ERROR "Library map: no folder ${folder}")
      endif()
      _viremo_libraries_under(${dir} libraries)
      foreach(library ${libraries})
        set(_rank_${library} ${rank})
        set(_folder_${library} ${folder})
        list(APPEND mapped ${library})
      endforeach()
    endforeach()
    math(EXPR rank "${rank} + 1")
  endforeach()

  set(faults)
  set_property(GLOBAL PROPERTY _VIREMO_UNKNOWN_LINKS "")
  _viremo_libraries_under(${PROJECT_SOURCE_DIR} every)
  foreach(library ${every})
    get_target_property(output ${library} OUTPUT_NAME)
    if(NOT output)
      set(output ${library})
    endif()
    set(_output_${output} ${library})
    if(NOT DEFINED _rank_${library})
      get_target_property(dir ${library} SOURCE_DIR)
      file(RELATIVE_PATH dir ${PROJECT_SOURCE_DIR} ${dir})
      list(APPEND faults "${library} (${dir}/) lies in no folder of the map")
    endif()
  endforeach()
  foreach(library ${mapped})
    _viremo_mapped_links(${library} links)
    foreach(link ${links})
      if("${_folder_${link}}" STREQUAL "${_folder_${library}}")
        continue()
      endif()
      if(NOT "${_rank_${link}}" LESS "${_rank_${library}}")
        if("${_rank_${link}}" EQUAL "${_rank_${library}}")
          set(how "sideways")
        else()
          set(how "upward")
        endif()
        list(APPEND faults
          "${library} (${_folder_${library}}/) links ${link} (${_folder_${link}}/) ${how}")
      endif()
    endforeach()
  endforeach()

  foreach(library ${MAP_WIDGET_FREE})
    if(NOT TARGET ${library})
      message(FATAL_ERROR "Library map: no target ${library}")
    endif()
    _viremo_widget_chain(${library} chain)
    if(chain)
      list(JOIN chain " -> " chain)
      list(APPEND faults "${library} is to link no widgets, but reaches them: ${chain}")
    endif()
  endforeach()

  get_property(unknown GLOBAL PROPERTY _VIREMO_UNKNOWN_LINKS)
  list(REMOVE_DUPLICATES unknown)
  foreach(entry ${unknown})
    string(REPLACE "|" ";" entry "${entry}")
    list(GET entry 0 node)
    list(GET entry 1 item)
    if(DEFINED _folder_${node})
      set(node "${node} (${_folder_${node}}/)")
    elseif(node MATCHES "^([^@]+)@(.+)$")
      file(RELATIVE_PATH dir ${PROJECT_SOURCE_DIR} ${CMAKE_MATCH_2})
      set(node "${CMAKE_MATCH_1} (imported in ${dir}/)")
    endif()
    list(APPEND faults "${node} links ${item}, which is neither a target nor a system library")
  endforeach()

  if(faults)
    list(JOIN MAP_LEVELS " <- " map)
    list(JOIN faults "\n  " faults)
    message(FATAL_ERROR
      "The libraries break the map (bottom first: ${map}):\n  ${faults}")
  endif()
endfunction()

# The libraries (static, shared, module, object, interface) defined in <dir> and its subfolders.
function(_viremo_libraries_under dir out)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  set(libraries)
  foreach(target ${targets})
    get_target_property(type ${target} TYPE)
    if(type MATCHES "^(STATIC|SHARED|MODULE|OBJECT|INTERFACE)_LIBRARY$")
      list(APPEND libraries ${target})
    endif()
  endforeach()
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(subdir ${subdirs})
    _viremo_libraries_under(${subdir} more)
    list(APPEND libraries ${more})
  endforeach()
  set(${out} ${libraries} PARENT_SCOPE)
endfunction()

# A link target that only the folder <dir> and those below it see is named
# "<name>@<dir>" in the walks below: a target's name holds no "@".

# What <item>, named in <dir>, stands for: a target's name (an alias's
# library), "<name>@<folder>" for an imported target made in <dir> or a
# folder above it, or empty.
function(_viremo_resolve item dir out)
  if(TARGET "${item}")
    get_target_property(aliased ${item} ALIASED_TARGET)
    if(aliased)
      set(item ${aliased})
    endif()
    set(${out} ${item} PARENT_SCOPE)
    return()
  endif()
  while(dir)
    get_property(imports DIRECTORY ${dir} PROPERTY _VIREMO_IMPORTS)
    if(item IN_LIST imports)
      set(${out} "${item}@${dir}" PARENT_SCOPE)
      return()
    endif()
    get_property(dir DIRECTORY ${dir} PROPERTY PARENT_DIRECTORY)
  endwhile()
  set(${out} "" PARENT_SCOPE)
endfunction()

# The plain link words a generator expression stands for, whatever its
# conditions: a link that only some configurations make still has to fit the
# map. The innermost expression is rewritten first: one that hands on a link
# (a condition's value, $<LINK_ONLY:..>, $<TARGET_FILE:..>, the libraries of
# $<LINK_LIBRARY:feature,..>, both branches of $<IF:..>) becomes it, an
# install-time one nothing, and any other (a condition itself) a mark that a
# condition's value after it drops.
function(_viremo_genex_words text out)
  set(mark "_VIREMO_CONDITION_")
  while(text MATCHES "\\$<([^$<>]*)>")
    set(whole "${CMAKE_MATCH_0}")
    set(inner "${CMAKE_MATCH_1}")
    if(inner MATCHES "^(LINK_ONLY|BUILD_INTERFACE|TARGET_FILE|TARGET_LINKER_FILE|TARGET_NAME|TARGET_OBJECTS|DEVICE_LINK|HOST_LINK|0|1|${mark}):(.*)$")
      set(value "${CMAKE_MATCH_2}")
    elseif(inner MATCHES "^(LINK_LIBRARY|LINK_GROUP|IF):[^,]*,(.*)$")
      string(REPLACE "," ";" value "${CMAKE_MATCH_2}")
    elseif(inner MATCHES "^INSTALL_INTERFACE:")
      set(value "")
    else()
      set(value "${mark}")
    endif()
    string(REPLACE "${whole}" "${value}" text "${text}")
  endwhile()
  list(REMOVE_ITEM text "${mark}" "")
  set(${out} ${text} PARENT_SCOPE)
endfunction()

# The project library that a -l flag ("-lname", "-l:libname.a") or a path to
# a library file names, by its output name, or empty. The caller ranks the
# libraries and notes each one's output name as _output_<name>.
function(_viremo_library_file item out)
  set(${out} "" PARENT_SCOPE)
  if(item MATCHES "^-l:?(.+)$")
    set(name "${CMAKE_MATCH_1}")
  elseif(IS_ABSOLUTE "${item}")
    get_filename_component(name "${item}" NAME)
  else()
    return()
  endif()
  string(REGEX REPLACE "\\.(a|so)(\\.[0-9.]*)?$" "" stem "${name}")
  string(REGEX REPLACE "^lib" "" bare "${stem}")
  foreach(candidate ${stem} ${bare})
    if(DEFINED _output_${candidate})
      set(${out} ${_output_${candidate}} PARENT_SCOPE)
      return()
    endif()
  endforeach()
endfunction()

# Whether a link <item> that names no library of the project is one the
# linker takes from the system: a flag other than a library's, a file outside
# the project's folders, or a library the system has ("dl", "m", "-lz").
function(_viremo_system_library item out)
  set(system FALSE)
  set(name "")
  if(item MATCHES "^-l:?(.+)$")
    set(name "${CMAKE_MATCH_1}")
  elseif(item MATCHES "^-")
    set(system TRUE)
  elseif(IS_ABSOLUTE "${item}")
    string(FIND "${item}/" "${PROJECT_SOURCE_DIR}/" inSource)
    string(FIND "${item}/" "${PROJECT_BINARY_DIR}/" inBuild)
    if(NOT inSource EQUAL 0 AND NOT inBuild EQUAL 0)
      set(system TRUE)
    endif()
  elseif(item MATCHES "^[A-Za-z0-9_.+-]+$")
    set(name "${item}")
  endif()
  if(name)
    find_library(found NAMES ${name} NO_CACHE)
    if(found)
      set(system TRUE)
    endif()
  endif()
  set(${out} ${system} PARENT_SCOPE)
endfunction()

# The targets <node> names in its own and its interface link lists, each
# looked up in the folder where <node> was made: a target, a -l flag or a
# library file of the project, and every word of a generator expression that
# hands on a link. An item that is none of these nor a system library is
# added to the global list _VIREMO_UNKNOWN_LINKS as "<node>|<item>".
function(_viremo_direct_links node out)
  set(items)
  if(node MATCHES "^([^@]+)@(.+)$")
    set(dir ${CMAKE_MATCH_2})
    get_property(items DIRECTORY ${dir} PROPERTY _VIREMO_IMPORT_LINKS_${CMAKE_MATCH_1})
  else()
    get_target_property(dir ${node} SOURCE_DIR)
    if(NOT dir)
      set(dir ${CMAKE_SOURCE_DIR})
    endif()
    foreach(property LINK_LIBRARIES INTERFACE_LINK_LIBRARIES)
      get_target_property(value ${node} ${property})
      if(value)
        list(APPEND items ${value})
      endif()
    endforeach()
  endif()
  # A generator expression holding a ";" arrives in pieces: join them again.
  set(words)
  set(open "")
  foreach(item ${items})
    if(open)
      set(item "${open};${item}")
    endif()
    string(REGEX MATCHALL "\\$<" opened "${item}")
    string(REGEX MATCHALL ">" closed "${item}")
    list(LENGTH opened opened)
    list(LENGTH closed closed)
    if(opened GREATER closed)
      set(open "${item}")
      continue()
    endif()
    set(open "")
    # A link made from another folder is marked with that folder's
    # "::@(...)" ... "::@"; its items are looked up here all the same.
    if(item MATCHES "^::@")
      continue()
    endif()
    if(item MATCHES "\\$<")
      _viremo_genex_words("${item}" expanded)
      list(APPEND words ${expanded})
    else()
      list(APPEND words "${item}")
    endif()
  endforeach()
  if(open)
    list(APPEND words "${open}")
  endif()
  set(links)
  foreach(word ${words})
    _viremo_resolve("${word}" ${dir} link)
    if(NOT link)
      _viremo_library_file("${word}" link)
    endif()
    if(link)
      list(APPEND links ${link})
    else()
      _viremo_system_library("${word}" system)
      if(NOT system)
        set_property(GLOBAL APPEND PROPERTY _VIREMO_UNKNOWN_LINKS "${node}|${word}")
      endif()
    endif()
  endforeach()
  list(REMOVE_DUPLICATES links)
  set(${out} ${links} PARENT_SCOPE)
endfunction()

# Adds the links of <current> not yet in the caller's `seen` to its `queue`
# and `seen`, noting where each was reached from (_from_<link>): one step of
# the walks below.
macro(_viremo_queue_links current)
  _viremo_direct_links(${current} _links)
  foreach(_link ${_links})
    if(NOT _link IN_LIST seen)
      list(APPEND seen ${_link})
      list(APPEND queue ${_link})
      set(_from_${_link} ${current})
    endif()
  endforeach()
endmacro()

# The libraries of the map that <target> reaches: its direct links, and
# through any link that is no library of the map, that target's links in
# turn (mapped libraries are ranked by the caller, _rank_<name>).
function(_viremo_mapped_links target out)
  set(queue)
  set(seen ${target})
  set(reached)
  _viremo_queue_links(${target})
  while(queue)
    list(POP_FRONT queue current)
    if(DEFINED _rank_${current})
      list(APPEND reached ${current})
    else()
      _viremo_queue_links(${current})
    endif()
  endwhile()
  set(${out} ${reached} PARENT_SCOPE)
endfunction()

# The first chain of links from <target> to Qt5::Widgets, empty when none.
function(_viremo_widget_chain target out)
  set(queue ${target})
  set(seen ${target})
  set(_from_${target} "")
  while(queue)
    list(POP_FRONT queue current)
    if(current STREQUAL "Qt5::Widgets")
      set(chain ${current})
      while(NOT "${_from_${current}}" STREQUAL "")
        set(current ${_from_${current}})
        string(REGEX REPLACE "@.*" "" name "${current}")
        list(PREPEND chain ${name})
      endwhile()
      set(${out} ${chain} PARENT_SCOPE)
      return()
    endif()
    _viremo_queue_links(${current})
  endwhile()
  set(${out} "" PARENT_SCOPE)
endfunction()
