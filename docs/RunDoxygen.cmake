# Runs doxygen over the installed headers into OUTPUT and fails when it warns
# (an undocumented declaration, parameter or result, or a fault of a comment).
#   cmake -DDOXYGEN=... -DDOXYFILE_IN=... -DHEADERS_FILE=list.txt -DSTRIP=... \
#     -DMAINPAGE=... -DVERSION=... -DOUTPUT=... -P RunDoxygen.cmake
if(NOT DOXYGEN)
  message("doxygen is not installed: the API reference is not made "
    "(Debian: apt-get install doxygen)")
  return()
endif()
file(REMOVE_RECURSE ${OUTPUT}/html)
file(MAKE_DIRECTORY ${OUTPUT})
file(REMOVE ${OUTPUT}/warnings.log)

set(PROJECT_VERSION ${VERSION})
set(LUMO_DOCS_OUTPUT ${OUTPUT})
file(STRINGS ${HEADERS_FILE} headers)
list(JOIN headers " " LUMO_DOCS_INPUT)
set(LUMO_DOCS_STRIP ${STRIP})
set(LUMO_DOCS_MAINPAGE ${MAINPAGE})
configure_file(${DOXYFILE_IN} ${OUTPUT}/Doxyfile @ONLY)

execute_process(COMMAND ${DOXYGEN} ${OUTPUT}/Doxyfile
  WORKING_DIRECTORY ${OUTPUT}
  RESULT_VARIABLE status)
set(warnings "")
if(EXISTS ${OUTPUT}/warnings.log)
  file(READ ${OUTPUT}/warnings.log warnings)
endif()
string(STRIP "${warnings}" warnings)
if(warnings)
  string(REGEX MATCHALL "\n" lines "\n${warnings}")
  list(LENGTH lines count)
  message(FATAL_ERROR "doxygen: ${count} warning line(s):\n${warnings}")
endif()
if(NOT status EQUAL 0)
  message(FATAL_ERROR "doxygen failed (status ${status})")
endif()
if(NOT EXISTS ${OUTPUT}/html/index.html)
  message(FATAL_ERROR "doxygen wrote no ${OUTPUT}/html/index.html")
endif()
message("API reference: ${OUTPUT}/html/index.html (no warnings)")
