# cmake -DNM=<nm> -DFILES=<file;...> -P shipped_exports.cmake
# Fails naming every test control (a C function named <prefix>Test<Name>, as
# zivTestReset or hkxTestBoundPort) that one of the shipped programs or
# libraries exports: those belong to the tests' copies of the libraries.
set(faults)
foreach(file ${FILES})
  execute_process(COMMAND ${NM} -D --defined-only ${file}
    OUTPUT_VARIABLE symbols ERROR_VARIABLE error RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    list(APPEND faults "${file}: ${NM} failed: ${error}")
    continue()
  endif()
  string(REGEX MATCHALL "[ \t][A-Za-z][ \t][a-z][A-Za-z0-9_]*Test[A-Z][A-Za-z0-9_]*\n" found "${symbols}")
  foreach(line ${found})
    string(REGEX REPLACE ".*[ \t]([^ \t\n]+)\n$" "\\1" name "${line}")
    list(APPEND faults "${file} exports ${name}")
  endforeach()
endforeach()
if(faults)
  list(JOIN faults "\n  " faults)
  message(FATAL_ERROR "Test controls in shipped files:\n  ${faults}")
endif()
list(LENGTH FILES count)
message(STATUS "${count} shipped files checked")
