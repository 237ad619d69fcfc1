# Included by the package tests: unpacks ARCHIVE into a fresh directory
# (into_dir) and sets prefix to the tree it holds, Pelorin-VERSION-SYSTEM.
function(pelorin_unpack_archive archive into_dir)
    if(NOT EXISTS "${archive}")
        message(FATAL_ERROR "no archive at ${archive}")
    endif()
    file(REMOVE_RECURSE "${into_dir}")
    file(MAKE_DIRECTORY "${into_dir}")
    execute_process(COMMAND "${CMAKE_COMMAND}" -E tar xf "${archive}"
        WORKING_DIRECTORY "${into_dir}" RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "cannot unpack ${archive}")
    endif()
    file(GLOB tree LIST_DIRECTORIES true "${into_dir}/Pelorin-*")
    set(prefix "${tree}" PARENT_SCOPE)
endfunction()
