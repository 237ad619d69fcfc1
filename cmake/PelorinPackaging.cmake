# Installation layout, the CMake package for hosts, and the release archives.
# The directories come from PelorinInstallDirs.
include(CMakePackageConfigHelpers)

if(WIN32)
    set(PELORIN_ARCHIVE_GENERATOR ZIP)
else()
    set(PELORIN_ARCHIVE_GENERATOR TGZ)
endif()
set(CPACK_GENERATOR ${PELORIN_ARCHIVE_GENERATOR})
set(PELORIN_MODULE_FILE "${PELORIN_INSTALL_MODULEDIR}/PelorinLib${CMAKE_SHARED_MODULE_SUFFIX}")
set(PELORIN_RULES_FILE "${PELORIN_INSTALL_MODULEDIR}/PelorinLib.DAT")

install(FILES include/PelorinLib.h DESTINATION "${CMAKE_INSTALL_INCLUDEDIR}")
# The module with a copy of the sample rules file beside it, where it reads
# them: the package answers as soon as it is unpacked.
install(TARGETS PelorinLib LIBRARY DESTINATION "${PELORIN_INSTALL_MODULEDIR}"
                           RUNTIME DESTINATION "${PELORIN_INSTALL_MODULEDIR}")
install(FILES examples/PelorinLib.DAT DESTINATION "${PELORIN_INSTALL_MODULEDIR}")
install(FILES README.md CHANGELOG.md LICENSE DESTINATION "${CMAKE_INSTALL_DOCDIR}")
# The pages the README links to as docs/NAME.md, in that place beside it.
install(FILES docs/host-integration.md docs/rules-file.md docs/rules-tool.md
        DESTINATION "${CMAKE_INSTALL_DOCDIR}/docs")
# The sample rules file and lists a maintainer starts from, and the hosts.
install(DIRECTORY examples/ DESTINATION "${CMAKE_INSTALL_DOCDIR}/examples")

configure_package_config_file(cmake/PelorinConfig.cmake.in
    "${PROJECT_BINARY_DIR}/PelorinConfig.cmake"
    INSTALL_DESTINATION "${PELORIN_INSTALL_CMAKEDIR}"
    PATH_VARS CMAKE_INSTALL_INCLUDEDIR PELORIN_MODULE_FILE PELORIN_RULES_FILE)
# Not ARCH_INDEPENDENT: a host of another pointer size cannot load the module,
# so its configure step refuses the package.
write_basic_package_version_file("${PROJECT_BINARY_DIR}/PelorinConfigVersion.cmake"
    COMPATIBILITY SameMajorVersion)
install(FILES "${PROJECT_BINARY_DIR}/PelorinConfig.cmake"
              "${PROJECT_BINARY_DIR}/PelorinConfigVersion.cmake"
              cmake/PelorinCopyIfAbsent.cmake
        DESTINATION "${PELORIN_INSTALL_CMAKEDIR}")

set(CPACK_PACKAGE_NAME Pelorin)
set(CPACK_PACKAGE_VENDOR "${PELORIN_VENDOR}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_RESOURCE_FILE_LICENSE "${PROJECT_SOURCE_DIR}/LICENSE")
if(WIN32)
    set(CPACK_SYSTEM_NAME win${PELORIN_WINDOWS_BITS})
else()
    set(CPACK_SYSTEM_NAME "${CMAKE_SYSTEM_NAME}-${CMAKE_SYSTEM_PROCESSOR}")
endif()
set(PELORIN_PACKAGE_FILE_NAME "Pelorin-${PROJECT_VERSION}-${CPACK_SYSTEM_NAME}")
set(CPACK_PACKAGE_FILE_NAME "${PELORIN_PACKAGE_FILE_NAME}")
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_STRIP_FILES ON)
# The binaries' separate debug information goes into an archive of its own
# beside the release one. On Windows, unpacked over it, each NAME.debug lies
# beside its binary, where debuggers look; on Linux it holds the build-id
# tree lib/debug/.build-id, which gdb searches once told the directory.
if(NOT WIN32)
    install(DIRECTORY "${PELORIN_DEBUG_TREE}/.build-id"
        DESTINATION "${CMAKE_INSTALL_LIBDIR}/debug" COMPONENT debug)
endif()
set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
set(CPACK_COMPONENT_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_ARCHIVE_UNSPECIFIED_FILE_NAME "${PELORIN_PACKAGE_FILE_NAME}")
set(CPACK_ARCHIVE_DEBUG_FILE_NAME "${PELORIN_PACKAGE_FILE_NAME}-debug")
include(CPack)
