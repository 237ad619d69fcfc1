# Shared by the README's commands: the packages of the native build.
# shellcheck shell=bash
NATIVE_PACKAGES=(cmake ninja-build g++ pkg-config libtinyxml-dev libgtest-dev libbenchmark-dev)

repo_root() {
    cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd
}
