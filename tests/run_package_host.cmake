# Unpacks the release archive into a fresh directory, builds a host project
# against it with find_package(Pelorin), puts the sample rules beside the
# packaged module and scans a lookalike URL; the packaged tools tell the
# version.
# Variables: ARCHIVE, HOST_SOURCE, WORK_DIR, GENERATOR, VERSION.
file(REMOVE_RECURSE "${WORK_DIR}")
include("${CMAKE_CURRENT_LIST_DIR}/unpack_archive.cmake")
pelorin_unpack_archive("${ARCHIVE}" "${WORK_DIR}/unpacked")

foreach(step configure build)
    if(step STREQUAL configure)
        set(command "${CMAKE_COMMAND}" -S "${HOST_SOURCE}" -B "${WORK_DIR}/host" -G "${GENERATOR}"
            "-DCMAKE_PREFIX_PATH=${prefix}")
    else()
        set(command "${CMAKE_COMMAND}" --build "${WORK_DIR}/host")
    endif()
    execute_process(COMMAND ${command} OUTPUT_VARIABLE out ERROR_VARIABLE out RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "host project ${step} failed:\n${out}")
    endif()
endforeach()

file(COPY "${prefix}/share/pelorin/PelorinLib.DAT" DESTINATION "${prefix}/lib")
execute_process(COMMAND "${WORK_DIR}/host/package_host" "http://examp1ebank.com/login"
    OUTPUT_VARIABLE output RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR NOT output STREQUAL "1 examplebank.com\n")
    message(FATAL_ERROR "packaged module answered ${status}: '${output}'")
endif()
foreach(tool pelorin-scan pelorin-rules)
    execute_process(COMMAND "${prefix}/bin/${tool}" --version OUTPUT_VARIABLE version)
    if(NOT version STREQUAL "${tool} ${VERSION}\n")
        message(FATAL_ERROR "${tool} --version printed '${version}'")
    endif()
endforeach()
file(REMOVE_RECURSE "${WORK_DIR}")
