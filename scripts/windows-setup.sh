#!/usr/bin/env bash
# Prepares a Debian 12 machine for the Windows build: packages (wine32 needs
# the i386 architecture), Debian's TinyXML source package unpacked into
# .cache/tinyxml/source, the ja_JP.UTF-8 locale (Wine's code page 932), a
# 32-bit Wine prefix and a 64-bit one (which runs 32-bit programs too). Each
# step is skipped when already done.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
root=$(repo_root)

sudo=""
if [ "$(id -u)" -ne 0 ]; then
    sudo="sudo"
fi

if ! dpkg --print-foreign-architectures | grep -qx i386; then
    $sudo dpkg --add-architecture i386
    $sudo apt-get update -qq
fi
"$root/scripts/setup.sh" "${WINDOWS_PACKAGES[@]}"

# Debian's source package of TinyXML, the one behind libtinyxml-dev.
tinyxml="$root/.cache/tinyxml"
if [ ! -f "$tinyxml/source/tinyxml.h" ]; then
    if ! apt-get source --print-uris tinyxml >/dev/null 2>&1; then
        list=/etc/apt/sources.list.d/pelorin-deb-src.sources
        if [ -f /etc/apt/sources.list.d/debian.sources ]; then
            sed 's/^Types: deb$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources |
                $sudo tee "$list" >/dev/null
        else
            list=/etc/apt/sources.list.d/pelorin-deb-src.list
            sed -n 's/^deb /deb-src /p' /etc/apt/sources.list | $sudo tee "$list" >/dev/null
        fi
        $sudo apt-get update -qq
    fi
    rm -rf "$tinyxml"
    mkdir -p "$tinyxml"
    # Quiet unless it fails (as root, apt also warns that it downloads unsandboxed).
    if ! (cd "$tinyxml" && apt-get source -qq tinyxml) >"$tinyxml/apt-get.log" 2>&1; then
        cat "$tinyxml/apt-get.log" >&2
        exit 1
    fi
    mv "$tinyxml"/tinyxml-*/ "$tinyxml/source"
    test -f "$tinyxml/source/tinyxml.h"
fi

# Wine takes its ANSI code page from the locale: 932 under ja_JP.UTF-8.
if ! locale -a | grep -qix 'ja_JP.utf8'; then
    if ! grep -q '^ja_JP.UTF-8 UTF-8' /etc/locale.gen; then
        echo 'ja_JP.UTF-8 UTF-8' | $sudo tee -a /etc/locale.gen >/dev/null
    fi
    $sudo locale-gen >/dev/null
fi

# The Wine prefixes, made once and quietly (no Mono or Gecko prompts): the
# default one for the 32-bit build, and the one scripts/wine64.sh runs in.
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
if [ ! -f "${WINEPREFIX:-$HOME/.wine}/system.reg" ]; then
    wineboot --init >/dev/null 2>&1
    wineserver --wait
fi
if [ ! -f "${PELORIN_WINE64_PREFIX:-$HOME/.wine64}/system.reg" ]; then
    WINEARCH=win64 "$root/scripts/wine64.sh" wineboot --init >/dev/null 2>&1
    WINEPREFIX="${PELORIN_WINE64_PREFIX:-$HOME/.wine64}" wineserver --wait
fi
