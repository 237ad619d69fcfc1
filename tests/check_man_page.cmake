# Renders a tool's manual page and checks it: groff warns of nothing, the
# page has its sections, and it names every option and command that the
# tool's help lists. Variables: GROFF, PAGE, TOOL, NAME, HELP_OPTION.
execute_process(COMMAND "${GROFF}" -man -Tascii -ww -z "${PAGE}"
    RESULT_VARIABLE status ERROR_VARIABLE warnings)
if(NOT status EQUAL 0 OR NOT warnings STREQUAL "")
    message(FATAL_ERROR "groff cannot render ${PAGE} cleanly (${status}):\n${warnings}")
endif()
execute_process(COMMAND "${GROFF}" -man -Tascii -P-cbou "${PAGE}"
    RESULT_VARIABLE status OUTPUT_VARIABLE page)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "groff failed on ${PAGE}")
endif()
# Justified text may stretch a space.
foreach(part "NAME\n +${NAME} - " "\nSYNOPSIS\n" "\nDESCRIPTION\n" "\nOPTIONS\n"
             "\nEXAMPLES\n" "\nSEE ALSO\n" "Exit +status: ")
    if(NOT page MATCHES "${part}")
        message(FATAL_ERROR "${PAGE} lacks '${part}':\n${page}")
    endif()
endforeach()

execute_process(COMMAND "${TOOL}" "${HELP_OPTION}" RESULT_VARIABLE status OUTPUT_VARIABLE help)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "${TOOL} ${HELP_OPTION} exited with ${status}")
endif()
# Each "  -o, --output=OUTPUT" and "Usage: NAME COMMAND" of the help.
string(REGEX MATCHALL "\n  -[^ \n]*( -[^ \n]*)?|Usage: [^\n]*" listed "${help}")
if(listed STREQUAL "")
    message(FATAL_ERROR "${TOOL} ${HELP_OPTION} lists nothing:\n${help}")
endif()
foreach(item IN LISTS listed)
    string(STRIP "${item}" item)
    # An option stands at the start of its own tag line.
    set(line "\n       ${item}")
    if(item MATCHES "^Usage: (.*)")
        set(line "${CMAKE_MATCH_1}")
    endif()
    string(FIND "${page}" "${line}" at)
    if(at EQUAL -1)
        message(FATAL_ERROR "${PAGE} lacks '${item}' of ${HELP_OPTION}:\n${page}")
    endif()
endforeach()
