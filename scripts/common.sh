# Shared by the README's commands: the packages of the native build.
# shellcheck shell=bash
NATIVE_PACKAGES=(cmake ninja-build g++ pkg-config libtinyxml-dev libgtest-dev)
# The fuzz targets: clang with libFuzzer and the sanitizers' run-time.
FUZZ_PACKAGES=(clang libclang-rt-14-dev)

repo_root() {
    cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd
}
