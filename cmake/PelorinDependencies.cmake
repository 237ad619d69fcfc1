# TinyXML and the platform layer for the system being built for.

# TinyXML from Debian's source package (the one behind libtinyxml-dev, its
# security patches applied), fetched by the setup scripts and compiled into
# every module with the same settings: its header forces TIXML_USE_STL.
set(PELORIN_TINYXML_SOURCE_DIR "${CMAKE_SOURCE_DIR}/.cache/tinyxml/source"
    CACHE PATH "Debian's tinyxml source package, unpacked")
set(PELORIN_TINYXML_VERSION "2.6.2-6+deb12u1")
if(NOT EXISTS "${PELORIN_TINYXML_SOURCE_DIR}/tinyxml.h" OR
   NOT EXISTS "${PELORIN_TINYXML_SOURCE_DIR}/debian/changelog")
    message(FATAL_ERROR "No TinyXML source package in ${PELORIN_TINYXML_SOURCE_DIR}: "
                        "run scripts/native-setup.sh (or scripts/windows-setup.sh)")
endif()
file(STRINGS "${PELORIN_TINYXML_SOURCE_DIR}/debian/changelog" _pelorin_tinyxml_entry LIMIT_COUNT 1)
if(NOT _pelorin_tinyxml_entry MATCHES "^tinyxml \\(([^)]+)\\)" OR
   NOT CMAKE_MATCH_1 STREQUAL PELORIN_TINYXML_VERSION)
    message(FATAL_ERROR "TinyXML source in ${PELORIN_TINYXML_SOURCE_DIR} is not Debian's "
                        "${PELORIN_TINYXML_VERSION} (its changelog starts: "
                        "${_pelorin_tinyxml_entry}); remove .cache/tinyxml and run the setup again")
endif()
add_library(pelorin_tinyxml STATIC
    "${PELORIN_TINYXML_SOURCE_DIR}/tinystr.cpp"
    "${PELORIN_TINYXML_SOURCE_DIR}/tinyxml.cpp"
    "${PELORIN_TINYXML_SOURCE_DIR}/tinyxmlerror.cpp"
    "${PELORIN_TINYXML_SOURCE_DIR}/tinyxmlparser.cpp")
target_include_directories(pelorin_tinyxml SYSTEM PUBLIC "${PELORIN_TINYXML_SOURCE_DIR}")
target_compile_definitions(pelorin_tinyxml PUBLIC TIXML_USE_STL)
# Asserts off in every build (a reachable one aborts the host); classes and
# case folding in ASCII; symbols hidden, so that nothing of it is exported
# or can be interposed by a host's own definitions.
set(PELORIN_TINYXML_ASCII "${CMAKE_CURRENT_LIST_DIR}/tinyxml/tinyxml_ascii.h")
target_compile_definitions(pelorin_tinyxml PRIVATE NDEBUG)
target_compile_options(pelorin_tinyxml PRIVATE -include "${PELORIN_TINYXML_ASCII}")
set_target_properties(pelorin_tinyxml PROPERTIES
    POSITION_INDEPENDENT_CODE ON
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
add_library(pelorin::tinyxml ALIAS pelorin_tinyxml)

if(WIN32)
    # No runtime DLL of the toolchain in any program or in the module:
    # libgcc, libstdc++ and winpthread are linked in, so that the module
    # imports only KERNEL32 and the C runtime.
    add_link_options(-static)

    enable_language(RC)
    configure_file("${CMAKE_CURRENT_SOURCE_DIR}/module/version.rc.in"
                   "${CMAKE_CURRENT_BINARY_DIR}/version.rc" @ONLY)

    set(PELORIN_PLATFORM_DIR "${CMAKE_CURRENT_SOURCE_DIR}/platform/win32")
    set(PELORIN_PLATFORM_SOURCES "${PELORIN_PLATFORM_DIR}/platform_win32.cpp")
    set(PELORIN_PLATFORM_LIBS "")
    set(PELORIN_HOST_SOURCES "${PELORIN_PLATFORM_DIR}/module_loader_win32.cpp")
    set(PELORIN_MODULE_SOURCES
        "${CMAKE_CURRENT_SOURCE_DIR}/module/dll_main.cpp"
        "${CMAKE_CURRENT_BINARY_DIR}/version.rc")
    set(PELORIN_PLATFORM_TESTS
        "${CMAKE_CURRENT_SOURCE_DIR}/tests/exhaustion_win32_test.cpp"
        "${CMAKE_CURRENT_SOURCE_DIR}/tests/platform_win32_test.cpp")

    # Exports nothing but the factory, by name at ordinal 1.
    function(pelorin_module_exports target)
        target_sources(${target} PRIVATE "${CMAKE_CURRENT_SOURCE_DIR}/module/exports.def")
    endfunction()
    return()
endif()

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

# Exports nothing but the factory: hidden visibility and a version script;
# the static libraries' symbols stay local and the module's references bind
# to its own definitions, whatever the host's global scope holds.
function(pelorin_module_exports target)
    set(map "${CMAKE_CURRENT_SOURCE_DIR}/module/exports.map")
    target_link_options(${target} PRIVATE
        "LINKER:--version-script=${map}" "LINKER:--no-undefined" "LINKER:--exclude-libs,ALL"
        "LINKER:-Bsymbolic")
    set_target_properties(${target} PROPERTIES LINK_DEPENDS "${map}")
endfunction()
