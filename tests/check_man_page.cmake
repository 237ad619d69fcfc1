# Renders a tool's manual page and checks it: groff warns of nothing, the
# page has its sections, it names every option and command that the tool's
# help lists, and its COMMANDS section holds each command's --help word for
# word. Variables: GROFF, PAGE, TOOL, NAME, HELP_OPTION.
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
             "\nEXIT STATUS\n +0 " "\nENVIRONMENT\n" "\nFILES\n" "\nEXAMPLES\n" "\nSEE ALSO\n")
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

# Text as words, one space apart, hyphenated line ends joined as help2man
# joins them.
function(words text result)
    string(REGEX REPLACE "([A-Za-z])-\n *([A-Za-z])" "\\1\\2" text "${text}")
    string(REGEX REPLACE "[ \t\n]+" " " text "${text}")
    set(${result} "${text}" PARENT_SCOPE)
endfunction()

# Each command's help, its options under "Options of COMMAND:", and an
# example of it, on a page rendered without line breaks inside paragraphs.
string(FIND "${help}" "\nCommands:\n" at)
if(at EQUAL -1)
    return()
endif()
execute_process(COMMAND "${GROFF}" -man -Tascii -P-cbou -rLL=20000n "${PAGE}"
    OUTPUT_VARIABLE wide)
string(REGEX MATCH "\nCOMMANDS\n.*\nEXIT STATUS\n" commands "${wide}")
words("${commands}" commands)
string(SUBSTRING "${help}" ${at} -1 list)
string(REGEX REPLACE "\n\n.*" "" list "${list}")
string(REGEX MATCHALL "\n  [a-z]+ " names "${list}")
foreach(name IN LISTS names)
    string(STRIP "${name}" name)
    execute_process(COMMAND "${TOOL}" ${name} --help OUTPUT_VARIABLE command_help)
    string(REPLACE "\nOptions:\n" "\nOptions of ${name}:\n" command_help "${command_help}")
    words("${command_help}" command_help)
    string(FIND "${commands}" "${command_help}" found)
    if(found EQUAL -1)
        message(FATAL_ERROR "The COMMANDS section of ${PAGE} differs from '${name} --help':\n"
                            "${command_help}\n---\n${commands}")
    endif()
    if(NOT page MATCHES "\n +\\$ ${NAME} ${name} ")
        message(FATAL_ERROR "${PAGE} has no example of ${name}")
    endif()
endforeach()
