# Builds the include probes (tests/buildsystem/CMakeLists.txt): the first,
# which includes the host SDK and product headers, must build; each of the
# others, which includes a header from outside the product's roots, must fail
# on that include.
#   cmake -DBUILD_DIR=<build> -DTARGETS=<probe targets> -DHEADERS=<their headers> -P ...
list(LENGTH TARGETS count)
math(EXPR last "${count} - 1")
foreach(index RANGE ${last})
  list(GET TARGETS ${index} target)
  list(GET HEADERS ${index} header)
  execute_process(COMMAND ${CMAKE_COMMAND} --build ${BUILD_DIR} --target ${target}
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(index EQUAL 0)
    if(NOT status EQUAL 0)
      message(SEND_ERROR "product code cannot include ${header}:\n${out}")
    else()
      message(STATUS "product code includes ${header}")
    endif()
  else()
    string(REGEX REPLACE "([.+])" "\\\\\\1" pattern "${header}")
    if(status EQUAL 0)
      message(SEND_ERROR "product code can include ${header}")
    elseif(NOT out MATCHES "fatal error: '?${pattern}'?:? (No such file|file not found)")
      message(SEND_ERROR "the probe of ${header} failed for another reason:\n${out}")
    else()
      message(STATUS "product code cannot include ${header}")
    endif()
  endif()
endforeach()
