# TinyXML, for the rules layer alone.

# TinyXML from Debian's source package (the one behind libtinyxml-dev, its
# security patches applied), fetched by the setup scripts and compiled into
# every module with the same settings (rules/CMakeLists.txt links it
# PRIVATE): its header forces TIXML_USE_STL.
set(PELORIN_TINYXML_SOURCE_DIR "${PROJECT_SOURCE_DIR}/.cache/tinyxml/source"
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
