# Runs the example host on the sample URLs and compares its output with the
# expected lines; then checks its error path for a module that is not there.
# Variables: SCAN_TOOL, MODULE, RULES, URLS, EXPECTED, WORK_DIR, and
# optionally EMULATOR (a list) to run a cross-built tool and PATH_PREFIX
# for the paths it is given (Z: under Wine).
file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")
get_filename_component(module_name "${MODULE}" NAME)
file(COPY "${MODULE}" "${RULES}" DESTINATION "${WORK_DIR}")

execute_process(
    COMMAND ${EMULATOR} "${SCAN_TOOL}" --module "${PATH_PREFIX}${WORK_DIR}/${module_name}"
    INPUT_FILE "${URLS}"
    OUTPUT_VARIABLE output
    RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "pelorin-scan exited with ${status}")
endif()
string(REPLACE "\r\n" "\n" output "${output}")
file(READ "${EXPECTED}" expected)
if(NOT output STREQUAL expected)
    file(WRITE "${WORK_DIR}/actual.txt" "${output}")
    message(FATAL_ERROR "pelorin-scan output differs from ${EXPECTED}; see ${WORK_DIR}/actual.txt")
endif()

execute_process(
    COMMAND ${EMULATOR} "${SCAN_TOOL}" --module "${PATH_PREFIX}${WORK_DIR}/absent/${module_name}" http://a.test/
    OUTPUT_VARIABLE output
    ERROR_VARIABLE error
    RESULT_VARIABLE status)
if(status EQUAL 0 OR NOT error MATCHES "cannot load module")
    message(FATAL_ERROR "a missing module must fail with a message; got ${status}: ${error}")
endif()
file(REMOVE_RECURSE "${WORK_DIR}")
