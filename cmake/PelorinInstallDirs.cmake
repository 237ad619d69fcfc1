# Where an installed or unpacked package puts each part, from GNUInstallDirs.
# The module and its rules file lie side by side: on Windows with the programs
# in bin/, on Linux in a plugin directory of their own under the library
# directory, out of the linker's search path.
include(GNUInstallDirs)

# GNUInstallDirs names the documents' directory after the project; the
# package's files are named in lower case.
if(CMAKE_INSTALL_DOCDIR STREQUAL "${CMAKE_INSTALL_DATAROOTDIR}/doc/${PROJECT_NAME}")
    set(CMAKE_INSTALL_DOCDIR "${CMAKE_INSTALL_DATAROOTDIR}/doc/pelorin")
endif()

if(WIN32)
    set(PELORIN_INSTALL_MODULEDIR "${CMAKE_INSTALL_BINDIR}")
    set(module_full_dir "${CMAKE_INSTALL_FULL_BINDIR}")
else()
    set(PELORIN_INSTALL_MODULEDIR "${CMAKE_INSTALL_LIBDIR}/pelorin")
    set(module_full_dir "${CMAKE_INSTALL_FULL_LIBDIR}/pelorin")
endif()
set(PELORIN_INSTALL_CMAKEDIR "${CMAKE_INSTALL_LIBDIR}/cmake/Pelorin")

# The module's directory as the packaged tools reach it from their own, with
# a trailing slash when not empty.
file(RELATIVE_PATH PELORIN_MODULE_FROM_BINDIR "${CMAKE_INSTALL_FULL_BINDIR}" "${module_full_dir}")
if(NOT PELORIN_MODULE_FROM_BINDIR STREQUAL "")
    string(APPEND PELORIN_MODULE_FROM_BINDIR "/")
endif()

# The tools' manual pages (section 1), from whichever build makes them.
function(pelorin_install_man_pages)
    install(FILES ${ARGN} DESTINATION "${CMAKE_INSTALL_MANDIR}/man1")
endfunction()
