# TinyXML and the platform layer for the system being built for.

if(WIN32)
    message(FATAL_ERROR "The Windows build is not set up yet")
endif()

find_package(PkgConfig REQUIRED)
pkg_check_modules(TINYXML REQUIRED IMPORTED_TARGET GLOBAL tinyxml)
add_library(pelorin::tinyxml ALIAS PkgConfig::TINYXML)

set(PELORIN_PLATFORM_DIR "${CMAKE_CURRENT_SOURCE_DIR}/platform/posix")
set(PELORIN_PLATFORM_SOURCES "${PELORIN_PLATFORM_DIR}/platform_posix.cpp")
set(PELORIN_PLATFORM_LIBS ${CMAKE_DL_LIBS} Threads::Threads)
set(PELORIN_HOST_SOURCES "${PELORIN_PLATFORM_DIR}/module_loader_posix.cpp")
set(PELORIN_MODULE_SOURCES "")
set(PELORIN_PLATFORM_TESTS "${CMAKE_CURRENT_SOURCE_DIR}/tests/deep_path_posix_test.cpp")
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
