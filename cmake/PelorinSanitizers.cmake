# Sanitizer and fuzzing builds of the whole project.
#   PELORIN_SANITIZE=address  AddressSanitizer with UndefinedBehaviorSanitizer,
#                             stopping at the first report of either
#   PELORIN_SANITIZE=thread   ThreadSanitizer
#   PELORIN_FUZZ=ON           fuzz targets linked with libFuzzer (clang only);
#                             without it they replay their seed corpora as tests
# Every target is instrumented, TinyXML included: the build compiles it from
# Debian's source package (PelorinDependencies, included after this file),
# so its parser is checked by the sanitizers and in the fuzzers' coverage too.

set(PELORIN_SANITIZE "" CACHE STRING "Sanitizer build: address, thread or empty")
set_property(CACHE PELORIN_SANITIZE PROPERTY STRINGS "" address thread)
option(PELORIN_FUZZ "Link the fuzz targets with libFuzzer (clang)" OFF)

if(PELORIN_SANITIZE STREQUAL "address")
    set(pelorin_sanitize_flags -fsanitize=address,undefined -fno-sanitize-recover=all)
elseif(PELORIN_SANITIZE STREQUAL "thread")
    set(pelorin_sanitize_flags -fsanitize=thread)
elseif(NOT PELORIN_SANITIZE STREQUAL "")
    message(FATAL_ERROR "PELORIN_SANITIZE must be address, thread or empty")
endif()

if(PELORIN_FUZZ)
    if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
        message(FATAL_ERROR "PELORIN_FUZZ needs clang, for libFuzzer")
    endif()
    # Coverage for the code under test; libFuzzer's main() comes with the
    # fuzz targets alone (see fuzz/CMakeLists.txt).
    list(APPEND pelorin_sanitize_flags -fsanitize=fuzzer-no-link)
endif()

if(pelorin_sanitize_flags)
    add_compile_options(${pelorin_sanitize_flags} -fno-omit-frame-pointer -g)
    add_link_options(${pelorin_sanitize_flags})
endif()
