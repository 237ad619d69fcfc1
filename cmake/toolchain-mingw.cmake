# Cross build for Windows with Debian's mingw-w64, shared by the 32-bit and
# the 64-bit toolchain files, which set PELORIN_MINGW_TRIPLE,
# CMAKE_SYSTEM_PROCESSOR and the emulator that runs the programs under Wine.
set(CMAKE_SYSTEM_NAME Windows)

# The posix thread model: its libstdc++ has std::mutex, which googletest needs.
set(CMAKE_C_COMPILER ${PELORIN_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${PELORIN_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${PELORIN_MINGW_TRIPLE}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${PELORIN_MINGW_TRIPLE})

# No runtime DLL of the toolchain in any program or in the module: libgcc,
# libstdc++ and winpthread are linked in, so that the module imports only
# KERNEL32 and the C runtime.
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)
set(CMAKE_MODULE_LINKER_FLAGS_INIT -static)
set(CMAKE_SHARED_LINKER_FLAGS_INIT -static)

set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
