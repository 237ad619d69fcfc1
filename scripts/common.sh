# Shared by the README's commands: the packages of the native build.
# (libcli11-dev and nlohmann-json3-dev: the tools' option parser and JSON writer;
# help2man and groff-base make and render their manual pages.)
# shellcheck shell=bash
NATIVE_PACKAGES=(cmake ninja-build g++ pkg-config libtinyxml-dev libgtest-dev libbenchmark-dev
    libcli11-dev nlohmann-json3-dev help2man groff-base)
# The fuzz targets: clang with libFuzzer and the sanitizers' run-time.
FUZZ_PACKAGES=(clang libclang-rt-14-dev)

repo_root() {
    cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd
}

# The Windows builds: the cross toolchains, 32-bit and 64-bit Wine to run
# their programs, the Microsoft-ABI hosts' tools, the code page 932 locale,
# apt-get source, and the tools' header-only option parser and JSON writer.
WINDOWS_PACKAGES=(cmake ninja-build mingw-w64 wine wine32 wine64 clang lld llvm locales dpkg-dev
    googletest libcli11-dev nlohmann-json3-dev)
