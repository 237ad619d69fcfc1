# Writes a tool's help into a file as the tool prints it, with CRLF line ends
# from a Windows tool. Variables: EMULATOR (empty for a tool of this
# system), TOOL, OPTION, OUTPUT.
get_filename_component(directory "${OUTPUT}" DIRECTORY)
file(MAKE_DIRECTORY "${directory}")
execute_process(COMMAND ${EMULATOR} "${TOOL}" "${OPTION}" OUTPUT_FILE "${OUTPUT}.part"
    ERROR_VARIABLE error RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    file(REMOVE "${OUTPUT}.part")
    message(FATAL_ERROR "${TOOL} ${OPTION} exited with ${status}:\n${error}")
endif()
file(RENAME "${OUTPUT}.part" "${OUTPUT}")
