# Run by the PrivateHeaders test: builds each probe named in PROBES (comma
# separated) in BUILD_DIR, and fails unless every one fails for want of the
# private header it includes.
string(REPLACE "," ";" probes "${PROBES}")
foreach(probe ${probes})
  execute_process(COMMAND ${CMAKE_COMMAND} --build ${BUILD_DIR} --target ${probe}
    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(result EQUAL 0)
    message(FATAL_ERROR "${probe} built: a private platform header is within its reach")
  endif()
  if(NOT output MATCHES "key_decoder\\.h[^\n]*(No such file|not found)")
    message(FATAL_ERROR "${probe} failed to build, but not for want of the header:\n${output}")
  endif()
  message(STATUS "${probe}: the private header is out of reach")
endforeach()
