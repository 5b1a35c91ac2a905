# Runs the host session in the full host and in the host with only the
# contract, and wants both to succeed with the same transcript.
foreach(host IN ITEMS FULL CONTRACT_ONLY)
  string(TOLOWER ${host} name)
  string(REPLACE "_" "-" name ${name})
  set(transcript ${OUTPUT_DIR}/session-${name}.txt)
  file(REMOVE ${transcript})
  execute_process(COMMAND ${${host}} ${PLUGIN} ${transcript} ${name}
    RESULT_VARIABLE status ERROR_VARIABLE errors)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "the session in the ${name} host failed (${status}):\n${errors}")
  endif()
  file(SIZE ${transcript} size)
  message(STATUS "${name} host: ${size} bytes of transcript")
  set(${host}_TRANSCRIPT ${transcript})
endforeach()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${FULL_TRANSCRIPT}
  ${CONTRACT_ONLY_TRANSCRIPT} RESULT_VARIABLE different)
if(different)
  execute_process(COMMAND diff -u ${FULL_TRANSCRIPT} ${CONTRACT_ONLY_TRANSCRIPT}
    OUTPUT_VARIABLE shown)
  message(FATAL_ERROR "the plug-in grouped differently without the host's additions:\n${shown}")
endif()
