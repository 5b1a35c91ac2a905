# Runs each case of the leak probe alone, as its CTest entry does: the case
# that keeps a component alive must fail with the test main's report naming
# it, the one that releases everything must pass.
#   cmake -DPROGRAM=<lumo_leak_probe> -P CheckLeakProbe.cmake
set(cases
  "KeepsOneComponentAlive|fail"
  "ReleasesWhatItMakes|pass")
set(failures 0)
foreach(case IN LISTS cases)
  string(REPLACE "|" ";" case "${case}")
  list(GET case 0 name)
  list(GET case 1 expected)
  execute_process(COMMAND ${PROGRAM} --gtest_filter=LeakProbe.${name}
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
  set(report "LEAK: LeakProbe.${name} left 1 live component")
  string(FIND "${out}" "${report}" at)
  if(expected STREQUAL "fail" AND (status EQUAL 0 OR at EQUAL -1))
    message(SEND_ERROR "LeakProbe.${name}: wanted a failure reporting \"${report}\"; "
      "status ${status}, output:\n${out}")
    math(EXPR failures "${failures} + 1")
  elseif(expected STREQUAL "pass" AND (NOT status EQUAL 0 OR out MATCHES "LEAK:"))
    message(SEND_ERROR "LeakProbe.${name}: wanted a pass without a leak report; "
      "status ${status}, output:\n${out}")
    math(EXPR failures "${failures} + 1")
  else()
    message(STATUS "LeakProbe.${name}: ${expected}s as it should")
  endif()
endforeach()
