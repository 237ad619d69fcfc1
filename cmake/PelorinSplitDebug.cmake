# Copies the debug information of BINARY into the build-id tree TREE, as
# TREE/.build-id/XX/REST.debug (XX the first byte of its build-id, REST the
# rest), where gdb looks for it under its debug-file-directory; the copy of
# an earlier link of the same binary goes. Run after each link (cmake
# -DBINARY=... -DTREE=... -DREADELF=... -DOBJCOPY=... -P this file).
execute_process(COMMAND "${READELF}" -n "${BINARY}" OUTPUT_VARIABLE notes RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR NOT notes MATCHES "Build ID: ([0-9a-f][0-9a-f])([0-9a-f]+)")
    message(FATAL_ERROR "${BINARY} carries no build-id")
endif()
set(debug_file "${TREE}/.build-id/${CMAKE_MATCH_1}/${CMAKE_MATCH_2}.debug")
get_filename_component(name "${BINARY}" NAME)
set(record "${TREE}/.names/${name}")
if(EXISTS "${record}")
    file(READ "${record}" previous)
    file(REMOVE "${previous}")
endif()
get_filename_component(directory "${debug_file}" DIRECTORY)
file(MAKE_DIRECTORY "${directory}")
execute_process(COMMAND "${OBJCOPY}" --only-keep-debug "${BINARY}" "${debug_file}"
    RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "objcopy cannot copy the debug information of ${BINARY}")
endif()
file(WRITE "${record}" "${debug_file}")
