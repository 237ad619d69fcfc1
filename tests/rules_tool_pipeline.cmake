# The maintainer workflow of the README fed from standard input end to end,
# a local file standing for the download: import - piped into build -o -
# gives the same rules file, byte for byte, as the steps with file
# arguments, and check, test and diff read it from standard input.
# Variables: TOOL, EXAMPLES (the examples directory), WORK (a directory of
# its own), optionally EMULATOR.
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
set(tool ${EMULATOR} "${TOOL}")
set(lists --allow-hosts "${EXAMPLES}/allow-hosts.txt" --allow "${EXAMPLES}/allow.txt"
    --block "${EXAMPLES}/block.txt" --sensitive "${EXAMPLES}/sensitive.txt" --strict)

function(expect_status what expected actual)
    if(NOT "${actual}" STREQUAL "${expected}")
        message(FATAL_ERROR "${what}: exit status ${actual}, not ${expected}")
    endif()
endfunction()

execute_process(COMMAND ${tool} import --format domains -o "${WORK}/phish-hosts.txt"
    "${EXAMPLES}/phish-domains.txt" RESULT_VARIABLE status ERROR_QUIET)
expect_status("import FEED" 0 "${status}")
execute_process(COMMAND ${tool} build ${lists} --block-hosts "${WORK}/phish-hosts.txt"
    -o "${WORK}/files.DAT" RESULT_VARIABLE status OUTPUT_QUIET ERROR_QUIET)
expect_status("build -o FILE" 0 "${status}")

execute_process(COMMAND "${CMAKE_COMMAND}" -E cat "${EXAMPLES}/phish-domains.txt"
    COMMAND ${tool} import --format domains -
    COMMAND ${tool} build ${lists} --block-hosts - -o -
    OUTPUT_FILE "${WORK}/piped.DAT" RESULTS_VARIABLE statuses ERROR_VARIABLE err)
expect_status("cat FEED | import - | build --block-hosts - -o -" "0;0;0" "${statuses}")
file(READ "${WORK}/files.DAT" files HEX)
file(READ "${WORK}/piped.DAT" piped HEX)
if(NOT files STREQUAL piped)
    message(FATAL_ERROR "the piped file differs from the one built from files:\n${err}")
endif()

execute_process(COMMAND ${tool} check --strict - INPUT_FILE "${WORK}/piped.DAT"
    RESULT_VARIABLE status OUTPUT_QUIET)
expect_status("check --strict -" 0 "${status}")
execute_process(COMMAND ${tool} test - "${EXAMPLES}/expectations.tsv"
    INPUT_FILE "${WORK}/piped.DAT" RESULT_VARIABLE status OUTPUT_VARIABLE out)
expect_status("test -" 0 "${status}")
if(NOT out MATCHES "6 passed, 0 failed")
    message(FATAL_ERROR "test - answered:\n${out}")
endif()
foreach(new IN ITEMS "${WORK}/files.DAT" -)
    execute_process(COMMAND ${tool} diff --urls "${EXAMPLES}/corpus.txt"
        "${EXAMPLES}/PelorinLib.DAT" "${new}" INPUT_FILE "${WORK}/piped.DAT"
        RESULT_VARIABLE status OUTPUT_VARIABLE out)
    expect_status("diff OLD ${new}" 1 "${status}")
    string(REPLACE "${WORK}/files.DAT" "standard input" out "${out}")
    list(APPEND diffs "${out}")
endforeach()
list(GET diffs 0 fromFile)
list(GET diffs 1 fromInput)
file(REMOVE_RECURSE "${WORK}")
if(NOT fromFile STREQUAL fromInput)
    message(FATAL_ERROR "diff differs:\n${fromFile}\n---\n${fromInput}")
endif()
