# TinyXML and the platform layer for the system being built for.

if(WIN32)
    # TinyXML from Debian's source package (the one behind libtinyxml-dev,
    # its security patches applied), fetched by scripts/windows-setup.sh and
    # built with the same settings: its header forces TIXML_USE_STL.
    set(PELORIN_TINYXML_SOURCE_DIR "${CMAKE_SOURCE_DIR}/.cache/tinyxml/source"
        CACHE PATH "Debian's tinyxml source package, unpacked")
    if(NOT EXISTS "${PELORIN_TINYXML_SOURCE_DIR}/tinyxml.h")
        message(FATAL_ERROR "No TinyXML source in ${PELORIN_TINYXML_SOURCE_DIR}: "
                            "run scripts/windows-setup.sh")
    endif()
    add_library(pelorin_tinyxml STATIC
        "${PELORIN_TINYXML_SOURCE_DIR}/tinystr.cpp"
        "${PELORIN_TINYXML_SOURCE_DIR}/tinyxml.cpp"
        "${PELORIN_TINYXML_SOURCE_DIR}/tinyxmlerror.cpp"
        "${PELORIN_TINYXML_SOURCE_DIR}/tinyxmlparser.cpp")
    target_include_directories(pelorin_tinyxml SYSTEM PUBLIC "${PELORIN_TINYXML_SOURCE_DIR}")
    target_compile_definitions(pelorin_tinyxml PUBLIC TIXML_USE_STL)
    add_library(pelorin::tinyxml ALIAS pelorin_tinyxml)

    # No runtime DLL of the toolchain in any program or in the module:
    # libgcc, libstdc++ and winpthread are linked in, so that the module
    # imports only KERNEL32 and the C runtime.
    add_link_options(-static)

    enable_language(RC)

    set(PELORIN_PLATFORM_DIR "${CMAKE_CURRENT_SOURCE_DIR}/platform/win32")
    set(PELORIN_PLATFORM_SOURCES "${PELORIN_PLATFORM_DIR}/platform_win32.cpp")
    set(PELORIN_PLATFORM_LIBS "")
    set(PELORIN_HOST_SOURCES "${PELORIN_PLATFORM_DIR}/module_loader_win32.cpp")
    set(PELORIN_MODULE_SOURCES "${CMAKE_CURRENT_SOURCE_DIR}/module/dll_main.cpp")
    set(PELORIN_PLATFORM_TESTS "${CMAKE_CURRENT_SOURCE_DIR}/tests/platform_win32_test.cpp")

    # Exports nothing but the factory, by name at ordinal 1.
    function(pelorin_module_exports target)
        target_sources(${target} PRIVATE "${CMAKE_CURRENT_SOURCE_DIR}/module/exports.def")
    endfunction()
    return()
endif()

find_package(PkgConfig REQUIRED)
pkg_check_modules(TINYXML REQUIRED IMPORTED_TARGET GLOBAL tinyxml)
add_library(pelorin::tinyxml ALIAS PkgConfig::TINYXML)

set(PELORIN_PLATFORM_DIR "${CMAKE_CURRENT_SOURCE_DIR}/platform/posix")
set(PELORIN_PLATFORM_SOURCES "${PELORIN_PLATFORM_DIR}/platform_posix.cpp")
set(PELORIN_PLATFORM_LIBS ${CMAKE_DL_LIBS} Threads::Threads)
set(PELORIN_HOST_SOURCES "${PELORIN_PLATFORM_DIR}/module_loader_posix.cpp")
set(PELORIN_MODULE_SOURCES "")
set(PELORIN_PLATFORM_TESTS
    "${CMAKE_CURRENT_SOURCE_DIR}/tests/deep_path_posix_test.cpp"
    "${CMAKE_CURRENT_SOURCE_DIR}/tests/fifo_posix_test.cpp")
set(PELORIN_BENCH_HEAP_SOURCES "${CMAKE_CURRENT_SOURCE_DIR}/bench/heap_counter_glibc.cpp")
set(THREADS_PREFER_PTHREAD_FLAG ON)
find_package(Threads REQUIRED)

# Exports nothing but the factory: hidden visibility and a version script.
function(pelorin_module_exports target)
    set(map "${CMAKE_CURRENT_SOURCE_DIR}/module/exports.map")
    target_link_options(${target} PRIVATE
        "LINKER:--version-script=${map}" "LINKER:--no-undefined")
    set_target_properties(${target} PROPERTIES LINK_DEPENDS "${map}")
endfunction()
