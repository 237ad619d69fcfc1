# Unpacks the Windows release archive into a fresh directory and runs its
# tools as a user would: pelorin-scan.exe on the sample URLs with the sample
# rules beside the packaged DLL, pelorin-rules.exe on the sample rules, and
# both tools' --version.
# Variables: ARCHIVE, EMULATOR (a list), PATH_PREFIX, VERSION, EXPECTED, WORK_DIR.
include("${CMAKE_CURRENT_LIST_DIR}/unpack_archive.cmake")
pelorin_unpack_archive("${ARCHIVE}" "${WORK_DIR}")
foreach(part bin/PelorinLib.dll bin/pelorin-scan.exe bin/pelorin-rules.exe include/PelorinLib.h
             share/pelorin/PelorinLib.DAT share/pelorin/README.md)
    if(NOT EXISTS "${prefix}/${part}")
        message(FATAL_ERROR "the archive lacks ${part}")
    endif()
endforeach()

function(run_tool out_var)
    execute_process(COMMAND ${EMULATOR} ${ARGN} INPUT_FILE "${input}"
        OUTPUT_VARIABLE output ERROR_VARIABLE error RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "${ARGN} exited with ${status}: ${error}")
    endif()
    string(REPLACE "\r\n" "\n" output "${output}")
    set(${out_var} "${output}" PARENT_SCOPE)
endfunction()

set(input "${prefix}/share/pelorin/urls.txt")
file(COPY "${prefix}/share/pelorin/PelorinLib.DAT" DESTINATION "${prefix}/bin")
run_tool(scanned "${prefix}/bin/pelorin-scan.exe" --module "${PATH_PREFIX}${prefix}/bin/PelorinLib.dll")
file(READ "${EXPECTED}" expected)
if(NOT scanned STREQUAL expected)
    message(FATAL_ERROR "the packaged DLL answered differently:\n${scanned}")
endif()

run_tool(checked "${prefix}/bin/pelorin-rules.exe" check "${PATH_PREFIX}${prefix}/share/pelorin/PelorinLib.DAT")
foreach(tool pelorin-scan pelorin-rules)
    run_tool(version "${prefix}/bin/${tool}.exe" --version)
    if(NOT version STREQUAL "${tool} ${VERSION}\n")
        message(FATAL_ERROR "${tool} --version printed '${version}'")
    endif()
endforeach()
file(REMOVE_RECURSE "${WORK_DIR}")
