# viremo_exports(<target> <list>)
# A shipped program, library or plug-in exports exactly its interface: the
# symbols named in <list>, a file kept beside its sources, one entry a line
# ("#" starts a comment): a C name, a C++ name as it reads demangled
# ("appFont(QWidget*)"), or a name's start and "*" for any C++ name that
# starts so ("CAMediaFile::*"). A library
# is linked with a version script and a program with a dynamic list made from
# it, so that nothing else (a helper, a template the compiler emitted, a test
# control) is exported; the test shipped_exports compares what each shipped
# file exports against its list. A shipped file without a list exports
# nothing.
include_guard(GLOBAL)

function(viremo_exports target list)
  get_filename_component(list ${list} ABSOLUTE)
  file(STRINGS ${list} lines)
  set(cText "")
  set(cxxText "")
  foreach(line ${lines})
    string(REGEX REPLACE "#.*" "" line "${line}")
    string(STRIP "${line}" line)
    if(line STREQUAL "")
      continue()
    elseif(line MATCHES "^[A-Za-z_][A-Za-z0-9_]*$")
      string(APPEND cText "    ${line};\n")
    else()
      if(line MATCHES "^[A-Za-z0-9_:~]*\\*$")
        string(APPEND cxxText "      ${line};\n")
      else()
        string(APPEND cxxText "      \"${line}\";\n")
      endif()
    endif()
  endforeach()
  set(body "${cText}    extern \"C++\" {\n${cxxText}    };\n")
  get_target_property(type ${target} TYPE)
  set(script ${CMAKE_CURRENT_BINARY_DIR}/${target}.exports)
  if(type STREQUAL "EXECUTABLE")
    file(CONFIGURE OUTPUT ${script} CONTENT "{\n${body}};\n" @ONLY)
    target_link_options(${target} PRIVATE "LINKER:--dynamic-list=${script}")
  else()
    file(CONFIGURE OUTPUT ${script} CONTENT "{\n  global:\n${body}  local: *;\n};\n" @ONLY)
    target_link_options(${target} PRIVATE "LINKER:--version-script=${script}")
  endif()
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${script})
  set_property(TARGET ${target} PROPERTY VIREMO_EXPORTS ${list})
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${list})
endfunction()
