# A release archive as a host developer receives it, unpacked into each of a
# path with spaces and a path with non-ASCII bytes: its tree; the packaged
# pelorin-scan on the sample URLs with no --module, from another directory,
# and with the module's bare name from the module's directory;
# the rules file at its packaged place made unreadable; the example host
# built from the archive's own documents with find_package(Pelorin) and run;
# a consumer of another pointer size refused; both tools' --version; every
# relative link of the shipped Markdown pages resolving inside the archive;
# in a Windows archive, each tool's help file beside it.
# Variables: ARCHIVE, WORK_DIR, GENERATOR, VERSION, EXPECTED (the sample
# scan), POINTER_SIZE, MODULE_DIR (the module's directory in the tree),
# MODULE_FILE, EXE_SUFFIX, and for a cross-built archive EMULATOR (a list),
# PATH_PREFIX (Z: under Wine), TOOLCHAIN (to build the example host) and
# HELP_OPTION_<tool> (the option that prints the help in bin/<tool>.txt).
include("${CMAKE_CURRENT_LIST_DIR}/unpack_archive.cmake")
include("${CMAKE_CURRENT_LIST_DIR}/markdown_links.cmake")

# Runs a packaged program in the directory cwd with standard input from
# input; sets output (CRLF made LF), error and status in the caller.
function(run_packaged program)
    execute_process(COMMAND ${EMULATOR} "${program}" ${ARGN} WORKING_DIRECTORY "${cwd}"
        INPUT_FILE "${input}" OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE code)
    string(REPLACE "\r\n" "\n" out "${out}")
    set(output "${out}" PARENT_SCOPE)
    set(error "${err}" PARENT_SCOPE)
    set(status "${code}" PARENT_SCOPE)
endfunction()

function(expect what expected_status expected_output)
    if(NOT status STREQUAL expected_status OR NOT output STREQUAL expected_output)
        message(FATAL_ERROR "${what}: exited with ${status}, expected ${expected_status}\n"
                            "printed:\n${output}${error}\nexpected:\n${expected_output}")
    endif()
endfunction()

# Configures the example host against the package at prefix; sets status
# and log in the caller.
function(configure_example build_dir)
    execute_process(COMMAND "${CMAKE_COMMAND}" -S "${prefix}/share/doc/pelorin/examples/host"
            -B "${build_dir}" -G "${GENERATOR}" "-DCMAKE_PREFIX_PATH=${prefix}"
            "-DCMAKE_CXX_FLAGS=-Wall -Wextra -Werror" ${ARGN}
        OUTPUT_VARIABLE log ERROR_VARIABLE log RESULT_VARIABLE code)
    set(status "${code}" PARENT_SCOPE)
    set(log "${log}" PARENT_SCOPE)
endfunction()

file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")
set(cwd "${WORK_DIR}")
set(input "")
foreach(place "with spaces/and more" "non-ascii/naïve-é")
    pelorin_unpack_archive("${ARCHIVE}" "${WORK_DIR}/${place}")
    set(bin "${prefix}/bin")
    set(doc "${prefix}/share/doc/pelorin")
    foreach(part "${MODULE_DIR}/${MODULE_FILE}" "${MODULE_DIR}/PelorinLib.DAT"
            "bin/pelorin-scan${EXE_SUFFIX}" "bin/pelorin-rules${EXE_SUFFIX}" include/PelorinLib.h
            lib/cmake/Pelorin/PelorinConfig.cmake share/doc/pelorin/README.md
            share/doc/pelorin/CHANGELOG.md share/doc/pelorin/LICENSE
            share/doc/pelorin/docs/host-integration.md share/doc/pelorin/docs/rules-file.md
            share/doc/pelorin/docs/rules-tool.md
            share/doc/pelorin/examples/PelorinLib.DAT share/doc/pelorin/examples/urls.txt
            share/doc/pelorin/examples/host/CMakeLists.txt)
        if(NOT EXISTS "${prefix}/${part}")
            message(FATAL_ERROR "the archive unpacked into '${place}' lacks ${part}")
        endif()
    endforeach()

    file(GLOB_RECURSE pages "${prefix}/*.md")
    pelorin_markdown_broken_links(broken "${prefix}" ${pages})
    if(NOT broken STREQUAL "")
        string(REPLACE ";" "\n" broken "${broken}")
        message(FATAL_ERROR "the archive unpacked into '${place}' has broken links:\n${broken}")
    endif()

    # The packaged tool finds the packaged module, which finds its rules.
    set(input "${doc}/examples/urls.txt")
    run_packaged("${bin}/pelorin-scan${EXE_SUFFIX}")
    file(READ "${EXPECTED}" expected)
    expect("pelorin-scan in '${place}'" 0 "${expected}")
    # And given the module by its bare name, from the module's directory.
    set(cwd "${prefix}/${MODULE_DIR}")
    run_packaged("${bin}/pelorin-scan${EXE_SUFFIX}" --module "${MODULE_FILE}")
    set(cwd "${WORK_DIR}")
    expect("pelorin-scan --module ${MODULE_FILE} in '${place}'" 0 "${expected}")
    set(input "")
    run_packaged("${bin}/pelorin-rules${EXE_SUFFIX}" check "${PATH_PREFIX}${doc}/examples/PelorinLib.DAT")
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "pelorin-rules check on the sample exited with ${status}:\n${output}")
    endif()

    configure_example("${WORK_DIR}/example" ${TOOLCHAIN})
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "the example host does not configure against '${place}':\n${log}")
    endif()
    execute_process(COMMAND "${CMAKE_COMMAND}" --build "${WORK_DIR}/example"
        OUTPUT_VARIABLE log ERROR_VARIABLE log RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "the example host does not build against '${place}':\n${log}")
    endif()
    set(example "${WORK_DIR}/example/pelorin_example${EXE_SUFFIX}")
    set(urls http://examp1ebank.com/login https://news.example.org/today)
    run_packaged("${example}" ${urls})
    expect("the example host against '${place}'" 0
        "phishing  http://examp1ebank.com/login  (rule: examplebank.com)\nsafe      https://news.example.org/today\n")
    # A rules file that an update replaced stays when the host is built again.
    set(updated "<R><BlackList><E Key=\"news.example.org\"/></BlackList></R>\n")
    file(WRITE "${WORK_DIR}/example/PelorinLib.DAT" "${updated}")
    file(TOUCH "${prefix}/share/doc/pelorin/examples/host/host_linux.cpp"
        "${prefix}/share/doc/pelorin/examples/host/host_windows.cpp")
    execute_process(COMMAND "${CMAKE_COMMAND}" --build "${WORK_DIR}/example"
        RESULT_VARIABLE status OUTPUT_VARIABLE log ERROR_VARIABLE log)
    file(READ "${WORK_DIR}/example/PelorinLib.DAT" kept)
    if(NOT status EQUAL 0 OR NOT kept STREQUAL updated)
        message(FATAL_ERROR "building the example host again overwrote its rules file:\n${log}")
    endif()

    # A rules file at the packaged place that cannot be read as one.
    set(rules "${prefix}/${MODULE_DIR}/PelorinLib.DAT")
    file(RENAME "${rules}" "${rules}.saved")
    file(MAKE_DIRECTORY "${rules}")
    run_packaged("${bin}/pelorin-scan${EXE_SUFFIX}" http://examp1ebank.com/login http://examp1ebank.com/login)
    expect("pelorin-scan with unreadable rules" 0
        "SCAN_NO_RULES\t3\thttp://examp1ebank.com/login\t\nSCAN_SAFE\t0\thttp://examp1ebank.com/login\t\n")
    file(REMOVE_RECURSE "${WORK_DIR}/example/PelorinLib.DAT")
    file(MAKE_DIRECTORY "${WORK_DIR}/example/PelorinLib.DAT")
    run_packaged("${example}" ${urls})
    if(NOT status EQUAL 2 OR NOT error MATCHES "cannot be read")
        message(FATAL_ERROR "the example host with unreadable rules exited with ${status}: ${error}")
    endif()
    file(REMOVE_RECURSE "${rules}")
    file(RENAME "${rules}.saved" "${rules}")
    file(REMOVE_RECURSE "${WORK_DIR}/example")
endforeach()

foreach(tool pelorin-scan pelorin-rules)
    run_packaged("${bin}/${tool}${EXE_SUFFIX}" --version)
    if(tool STREQUAL "pelorin-rules")
        # Then the versions of the tables compiled in.
        string(REGEX REPLACE "\nPublic Suffix List: [^\n]*\nConfusables: [^\n]*\n$" "\n"
            output "${output}")
    endif()
    expect("${tool} --version" 0 "${tool} ${VERSION}\n")
    if(DEFINED HELP_OPTION_${tool})
        set(help_file "${bin}/${tool}.txt")
        if(NOT EXISTS "${help_file}")
            message(FATAL_ERROR "the archive lacks bin/${tool}.txt")
        endif()
        file(READ "${help_file}" help)
        string(REPLACE "\r\n" "\n" help "${help}")
        if(NOT help MATCHES "^Usage: ${tool} ")
            message(FATAL_ERROR "bin/${tool}.txt is not ${tool}'s help:\n${help}")
        endif()
        run_packaged("${bin}/${tool}${EXE_SUFFIX}" "${HELP_OPTION_${tool}}")
        expect("${tool} ${HELP_OPTION_${tool}}, as bin/${tool}.txt holds it" 0 "${help}")
    endif()
endforeach()

# A host of another pointer size could not load the module: the package's
# version file refuses it, and accepts one of the module's own.
foreach(size 4 8)
    set(CMAKE_SIZEOF_VOID_P ${size})
    set(PACKAGE_FIND_VERSION 1)
    set(PACKAGE_FIND_VERSION_MAJOR 1)
    unset(PACKAGE_VERSION_UNSUITABLE)
    unset(PACKAGE_VERSION_COMPATIBLE)
    include("${prefix}/lib/cmake/Pelorin/PelorinConfigVersion.cmake")
    if(size EQUAL POINTER_SIZE)
        set(wrong "${PACKAGE_VERSION_UNSUITABLE}")
        if(NOT PACKAGE_VERSION_COMPATIBLE)
            set(wrong TRUE)
        endif()
    else()
        set(wrong TRUE)
        if(PACKAGE_VERSION_UNSUITABLE)
            set(wrong FALSE)
        endif()
    endif()
    if(wrong)
        message(FATAL_ERROR "the version file answers a ${size}-byte consumer wrongly: "
                            "unsuitable '${PACKAGE_VERSION_UNSUITABLE}'")
    endif()
endforeach()
# As it reaches a native (x86-64) consumer of the 32-bit ZIP; the 64-bit one
# suits such a consumer, and the loop above has it refuse a 32-bit one.
if(DEFINED TOOLCHAIN AND POINTER_SIZE EQUAL 4)
    configure_example("${WORK_DIR}/native")
    if(status EQUAL 0 OR NOT log MATCHES "[0-9]+bit")
        message(FATAL_ERROR "a native consumer configured against the archive:\n${log}")
    endif()
endif()
file(REMOVE_RECURSE "${WORK_DIR}")
