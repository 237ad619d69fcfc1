# Runs a tool with its standard output on a full device and checks that it
# fails with status 1 and says so. Variables: TOOL, ARGS (a list), and
# optionally EMULATOR (to run a cross-built tool).
execute_process(COMMAND ${EMULATOR} "${TOOL}" ${ARGS}
    OUTPUT_FILE /dev/full RESULT_VARIABLE status ERROR_VARIABLE err)
if(NOT status STREQUAL "1" OR NOT err MATCHES "cannot write to standard output")
    message(FATAL_ERROR "exit status ${status}, expected 1 and a message:\n${err}")
endif()
