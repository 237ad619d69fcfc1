# Builds a rules file from the sample's plain text lists and checks that it
# answers every sample URL exactly as the sample rules file does. Variables:
# TOOL, EXAMPLES (the examples directory), WORK (a directory of its own),
# optionally EMULATOR.
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
execute_process(COMMAND ${EMULATOR} "${TOOL}" build
    --allow-hosts "${EXAMPLES}/allow-hosts.txt" --allow "${EXAMPLES}/allow.txt"
    --block "${EXAMPLES}/block.txt"
    --sensitive "${EXAMPLES}/sensitive.txt" -o "${WORK}/PelorinLib.DAT"
    RESULT_VARIABLE status ERROR_VARIABLE err)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "build failed: ${err}")
endif()
foreach(rules IN ITEMS "${EXAMPLES}/PelorinLib.DAT" "${WORK}/PelorinLib.DAT")
    execute_process(COMMAND ${EMULATOR} "${TOOL}" explain --json --near "${rules}"
        INPUT_FILE "${EXAMPLES}/urls.txt"
        RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "explain failed on ${rules}: ${err}")
    endif()
    # The two files differ only in the lines their entries stand on.
    string(REGEX REPLACE "\"line\":[0-9]+" "" answers "${out}")
    list(APPEND all "${answers}")
endforeach()
list(GET all 0 sample)
list(GET all 1 built)
file(REMOVE_RECURSE "${WORK}")
if(NOT sample STREQUAL built)
    message(FATAL_ERROR "the built file answers differently:\n${sample}\n---\n${built}")
endif()
