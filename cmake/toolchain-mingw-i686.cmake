# Cross build for 32-bit Windows with Debian's mingw-w64; CTest runs the
# Windows programs under Wine.
set(CMAKE_SYSTEM_PROCESSOR i686)
set(PELORIN_MINGW_TRIPLE i686-w64-mingw32)
set(CMAKE_CROSSCOMPILING_EMULATOR wine)
include("${CMAKE_CURRENT_LIST_DIR}/toolchain-mingw.cmake")
