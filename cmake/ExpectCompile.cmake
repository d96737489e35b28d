# cmake -DBUILD_DIR=<dir> -DTARGET=<target> -DSOURCE=<file> -DEXPECT=<fail|build> -DMESSAGE=<text> -P ExpectCompile.cmake
# Builds one target and checks the outcome: EXPECT=fail wants the build to fail with MESSAGE in
# the compiler's output; EXPECT=build wants it to succeed (MESSAGE, when given, still printed).
# The checked file is compiled afresh at every run: built once already, the target would build
# with nothing to do and show none of the compiler's messages.
if(DEFINED SOURCE)
  file(TOUCH_NOCREATE ${SOURCE})
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${BUILD_DIR} --target ${TARGET}
                RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
string(FIND "${output}" "${MESSAGE}" at)
if(EXPECT STREQUAL "fail")
  if(result EQUAL 0)
    message(FATAL_ERROR "${TARGET} compiled, and must not:\n${output}")
  endif()
  if(at EQUAL -1)
    message(FATAL_ERROR "${TARGET} failed without \"${MESSAGE}\":\n${output}")
  endif()
else()
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${TARGET} did not compile:\n${output}")
  endif()
  if(NOT MESSAGE STREQUAL "" AND at EQUAL -1)
    message(FATAL_ERROR "${TARGET} compiled without \"${MESSAGE}\":\n${output}")
  endif()
endif()
