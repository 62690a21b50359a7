# Makes OUTPUT from SOURCE with GENERATOR and fails unless it equals EXPECTED byte for byte.
execute_process(COMMAND ${GENERATOR} ${SOURCE} ${OUTPUT} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${GENERATOR} failed: ${status}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${OUTPUT} ${EXPECTED} RESULT_VARIABLE differs)
if(NOT differs EQUAL 0)
  message(FATAL_ERROR "${EXPECTED} is not what ${GENERATOR} makes of ${SOURCE}; build the target example_shade_maps")
endif()
