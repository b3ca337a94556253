# The test controls of the family's libraries (injected faults, fixed clocks,
# journals, counters) are no part of a shipped library. A library that has
# them is built from an object library, once as shipped and, when tests or
# benchmarks are built, once more as <library>_testseams: the same sources
# compiled again with VIREMO_TEST_CONTROLS defined (the state and branches
# the controls work on are compiled only then), plus the sources that export
# the controls, under the same file name in a folder of its own,
# "testlib/<library>" in the build. A test links the copies
# it needs first (viremo_link_test_seams), so that its process loads them in
# place of the shipped libraries; the programs, the shipped libraries and the
# tests that ask for no copy never see them.
include_guard(GLOBAL)

set(VIREMO_TEST_LIBRARY_DIR ${CMAKE_BINARY_DIR}/testlib)

# viremo_test_seams(<library> <objects> <source>...)
function(viremo_test_seams library objects)
  if(NOT VIREMO_TESTS AND NOT VIREMO_BENCH)
    return()
  endif()
  set(copy ${library}_testseams)
  get_target_property(sources ${objects} SOURCES)
  get_target_property(dir ${objects} SOURCE_DIR)
  list(TRANSFORM sources PREPEND ${dir}/ REGEX "^[^/$]")
  add_library(${copy}_objects OBJECT ${sources})
  foreach(property INCLUDE_DIRECTORIES COMPILE_DEFINITIONS COMPILE_OPTIONS LINK_LIBRARIES
                   INTERFACE_INCLUDE_DIRECTORIES INTERFACE_LINK_LIBRARIES POSITION_INDEPENDENT_CODE
                   C_VISIBILITY_PRESET CXX_VISIBILITY_PRESET VISIBILITY_INLINES_HIDDEN AUTOMOC)
    get_target_property(value ${objects} ${property})
    if(NOT value STREQUAL "value-NOTFOUND")
      set_property(TARGET ${copy}_objects PROPERTY ${property} "${value}")
    endif()
  endforeach()
  target_compile_definitions(${copy}_objects PRIVATE VIREMO_TEST_CONTROLS)
  add_library(${copy} SHARED ${ARGN})
  target_compile_definitions(${copy} PRIVATE VIREMO_TEST_CONTROLS)
  # The shipped library's interface (headers, public links) comes with it;
  # a module has none (nothing links a module).
  get_target_property(type ${library} TYPE)
  if(type STREQUAL "MODULE_LIBRARY")
    target_link_libraries(${copy} PRIVATE ${copy}_objects)
  else()
    target_link_libraries(${copy} PRIVATE ${copy}_objects INTERFACE ${library})
  endif()
  get_target_property(name ${library} OUTPUT_NAME)
  if(NOT name)
    set(name ${library})
  endif()
  set_target_properties(${copy} PROPERTIES OUTPUT_NAME ${name}
    LIBRARY_OUTPUT_DIRECTORY ${VIREMO_TEST_LIBRARY_DIR}/${library} VIREMO_TEST_COPY ON)
  foreach(property PREFIX SUFFIX C_VISIBILITY_PRESET CXX_VISIBILITY_PRESET VISIBILITY_INLINES_HIDDEN AUTOMOC)
    get_target_property(value ${library} ${property})
    if(NOT value STREQUAL "value-NOTFOUND")
      set_property(TARGET ${copy} PROPERTY ${property} "${value}")
    endif()
  endforeach()
endfunction()

# viremo_link_test_seams(<target> <library>...)
# Links the test copies of the libraries into the program <target>, ahead of
# anything else it links, and has it look for shared libraries in their
# folders first: a library's name is loaded once per process, so every
# library that needs one of them gets the test copy too.
function(viremo_link_test_seams target)
  set(path)
  foreach(library ${ARGN})
    target_link_libraries(${target} PRIVATE ${library}_testseams)
    string(APPEND path "${VIREMO_TEST_LIBRARY_DIR}/${library}:")
  endforeach()
  # CMake's own run path cannot put one of two same-named libraries first.
  set_target_properties(${target} PROPERTIES SKIP_BUILD_RPATH ON)
  target_link_options(${target} PRIVATE "LINKER:-rpath,${path}${CMAKE_BINARY_DIR}/lib")
endfunction()
