# Runs a table generator and compares what it writes with the committed
# table, so that a table made from an older source fails. Variables:
# GENERATOR, ARGS (a list), COMMITTED, OUTPUT.
execute_process(COMMAND "${GENERATOR}" ${ARGS} OUTPUT_FILE "${OUTPUT}" RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "${GENERATOR} failed (${status})")
endif()
execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files "${OUTPUT}" "${COMMITTED}"
    RESULT_VARIABLE differ)
if(NOT differ EQUAL 0)
    message(FATAL_ERROR "${COMMITTED} is not what ${GENERATOR} makes from the installed source "
                        "now (${OUTPUT}): run it and commit its output")
endif()
