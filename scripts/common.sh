# Shared by the set-up and test scripts: the packages of the native build (with
# dpkg-dev for apt-get source of TinyXML, and locales for the locales the
# tests set). (libcli11-dev and nlohmann-json3-dev: the tools' option parser
# and JSON writer; help2man and groff-base make and render their manual
# pages; nodejs, whose WHATWG URL parser the host form of host entries is
# tested against; gdb, which the Linux debug-symbols archive is checked with;
# libicu-dev, libpsl-dev and publicsuffix: the sources, generators and
# oracles of the broad lookalike test's tables; time, whose /usr/bin/time
# the rules tool's benchmark and the scale scripts read peak memory from.)
# shellcheck shell=bash
NATIVE_PACKAGES=(cmake ninja-build g++ dpkg-dev locales libgtest-dev libbenchmark-dev nodejs
    libicu-dev libpsl-dev publicsuffix
    libcli11-dev nlohmann-json3-dev help2man groff-base gdb time)
# The fuzz targets: clang with libFuzzer and the sanitizers' run-time.
FUZZ_PACKAGES=(clang libclang-rt-14-dev)
# Format and static analysis.
LINT_PACKAGES=(clang clang-format clang-tidy)

repo_root() {
    cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd
}

# The Windows builds: the cross toolchains, 32-bit and 64-bit Wine to run
# their programs, the Microsoft-ABI hosts' tools, the code page 932 locale,
# apt-get source, and the tools' header-only option parser and JSON writer.
WINDOWS_PACKAGES=(cmake ninja-build mingw-w64 wine wine32 wine64 clang lld llvm locales dpkg-dev
    googletest libcli11-dev nlohmann-json3-dev)

sudo_if_needed() {
    if [ "$(id -u)" -ne 0 ]; then
        sudo "$@"
    else
        "$@"
    fi
}

# Debian's source package of TinyXML, the one behind libtinyxml-dev, unpacked
# with its patches into .cache/tinyxml/source; the build checks its version.
fetch_tinyxml_source() {
    local tinyxml
    tinyxml="$(repo_root)/.cache/tinyxml"
    [ -f "$tinyxml/source/tinyxml.h" ] && return 0
    if ! apt-get source --print-uris tinyxml >/dev/null 2>&1; then
        local list=/etc/apt/sources.list.d/pelorin-deb-src.sources
        if [ -f /etc/apt/sources.list.d/debian.sources ]; then
            sed 's/^Types: deb$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources |
                sudo_if_needed tee "$list" >/dev/null
        else
            list=/etc/apt/sources.list.d/pelorin-deb-src.list
            sed -n 's/^deb /deb-src /p' /etc/apt/sources.list | sudo_if_needed tee "$list" >/dev/null
        fi
        sudo_if_needed apt-get update -qq
    fi
    rm -rf "$tinyxml"
    mkdir -p "$tinyxml"
    # Quiet unless it fails (as root, apt also warns that it downloads unsandboxed).
    if ! (cd "$tinyxml" && apt-get source -qq tinyxml) >"$tinyxml/apt-get.log" 2>&1; then
        cat "$tinyxml/apt-get.log" >&2
        return 1
    fi
    mv "$tinyxml"/tinyxml-*/ "$tinyxml/source"
    test -f "$tinyxml/source/tinyxml.h"
}

# Generates the locale NAME (as ja_JP.UTF-8) unless it exists.
ensure_locale() {
    local name=$1 short
    short=$(echo "$name" | sed 's/UTF-8$/utf8/')
    locale -a | grep -qix "$short" && return 0
    if ! grep -q "^$name UTF-8" /etc/locale.gen; then
        echo "$name UTF-8" | sudo_if_needed tee -a /etc/locale.gen >/dev/null
    fi
    sudo_if_needed locale-gen >/dev/null
}

# Runs each NAME COMMAND pair at once, each writing to build/NAME.log, then
# prints the logs in the order given; fails if any command failed.
at_once() {
    local names=() pids=() status=0 i
    mkdir -p build
    while [ $# -ge 2 ]; do
        names+=("$1")
        (eval "$2") >"build/$1.log" 2>&1 &
        pids+=($!)
        shift 2
    done
    for i in "${!pids[@]}"; do
        wait "${pids[$i]}" || status=1
    done
    for i in "${!names[@]}"; do
        cat "build/${names[$i]}.log"
    done
    return "$status"
}
