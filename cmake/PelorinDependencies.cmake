# TinyXML, for the rules layer alone (rules/CMakeLists.txt links it PRIVATE).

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
else()
    find_package(PkgConfig REQUIRED)
    pkg_check_modules(TINYXML REQUIRED IMPORTED_TARGET GLOBAL tinyxml)
    add_library(pelorin::tinyxml ALIAS PkgConfig::TINYXML)
endif()
