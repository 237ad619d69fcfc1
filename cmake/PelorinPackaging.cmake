# Installation layout, the CMake package for hosts, and the release archives.
include(CMakePackageConfigHelpers)

if(WIN32)
    set(PELORIN_MODULE_DESTINATION bin)
    set(CPACK_GENERATOR ZIP)
else()
    set(PELORIN_MODULE_DESTINATION lib)
    set(CPACK_GENERATOR TGZ)
endif()
set(PELORIN_MODULE_FILE_NAME "PelorinLib${CMAKE_SHARED_MODULE_SUFFIX}")

install(FILES include/PelorinLib.h DESTINATION include)
install(TARGETS PelorinLib LIBRARY DESTINATION ${PELORIN_MODULE_DESTINATION}
                           RUNTIME DESTINATION ${PELORIN_MODULE_DESTINATION})
install(FILES examples/PelorinLib.DAT examples/urls.txt README.md CHANGELOG.md
        DESTINATION share/pelorin)

set(config_dir lib/cmake/Pelorin)
configure_file(cmake/PelorinConfig.cmake.in "${PROJECT_BINARY_DIR}/PelorinConfig.cmake" @ONLY)
write_basic_package_version_file("${PROJECT_BINARY_DIR}/PelorinConfigVersion.cmake"
    COMPATIBILITY SameMajorVersion ARCH_INDEPENDENT)
install(FILES "${PROJECT_BINARY_DIR}/PelorinConfig.cmake"
              "${PROJECT_BINARY_DIR}/PelorinConfigVersion.cmake"
        DESTINATION ${config_dir})

set(CPACK_PACKAGE_NAME Pelorin)
set(CPACK_PACKAGE_VENDOR "${PELORIN_VENDOR}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
if(WIN32)
    set(CPACK_SYSTEM_NAME win${PELORIN_WINDOWS_BITS})
else()
    set(CPACK_SYSTEM_NAME "${CMAKE_SYSTEM_NAME}-${CMAKE_SYSTEM_PROCESSOR}")
endif()
set(PELORIN_PACKAGE_FILE_NAME "Pelorin-${PROJECT_VERSION}-${CPACK_SYSTEM_NAME}")
set(CPACK_PACKAGE_FILE_NAME "${PELORIN_PACKAGE_FILE_NAME}")
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_STRIP_FILES ON)
if(WIN32)
    # The binaries' separate debug information goes into an archive of its
    # own beside the release one; unpacked over it, each NAME.debug lies
    # beside its binary, where debuggers look.
    set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
    set(CPACK_COMPONENT_INCLUDE_TOPLEVEL_DIRECTORY ON)
    set(CPACK_ARCHIVE_UNSPECIFIED_FILE_NAME "${PELORIN_PACKAGE_FILE_NAME}")
    set(CPACK_ARCHIVE_DEBUG_FILE_NAME "${PELORIN_PACKAGE_FILE_NAME}-debug")
endif()
include(CPack)
