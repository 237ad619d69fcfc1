# Runs pelorin-rules once, as a user would, and checks its exit status and
# what it prints. Variables: TOOL, ARGS (a list), EXPECT_STATUS, and
# optionally EXPECT_OUTPUT (a regular expression for standard output and
# error together) and EMULATOR (to run a cross-built tool).
execute_process(COMMAND ${EMULATOR} "${TOOL}" ${ARGS}
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status STREQUAL EXPECT_STATUS)
    message(FATAL_ERROR "exit status ${status}, expected ${EXPECT_STATUS}\n${out}${err}")
endif()
if(DEFINED EXPECT_OUTPUT AND NOT "${out}${err}" MATCHES "${EXPECT_OUTPUT}")
    message(FATAL_ERROR "output does not match ${EXPECT_OUTPUT}:\n${out}${err}")
endif()
