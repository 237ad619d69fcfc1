# Cross build for 64-bit Windows with Debian's mingw-w64; CTest runs the
# Windows programs under 64-bit Wine, in the prefix that
# scripts/windows-setup.sh makes for it (which runs 32-bit programs too).
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(PELORIN_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_CROSSCOMPILING_EMULATOR "${CMAKE_CURRENT_LIST_DIR}/../scripts/wine64.sh")
include("${CMAKE_CURRENT_LIST_DIR}/toolchain-mingw.cmake")
