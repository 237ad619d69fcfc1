#!/usr/bin/env bash
# Prepares a Debian 12 machine for the Windows build: packages (wine32 needs
# the i386 architecture), Debian's TinyXML source package unpacked into
# .cache/tinyxml/source, the ja_JP.UTF-8 locale (Wine's code page 932), and
# two Wine prefixes, both 64-bit ones that run 32-bit programs too. Each
# step is skipped when already done.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
root=$(repo_root)

if ! dpkg --print-foreign-architectures | grep -qx i386; then
    sudo_if_needed dpkg --add-architecture i386
    sudo_if_needed apt-get update -qq
fi
"$root/scripts/setup.sh" "${WINDOWS_PACKAGES[@]}"

fetch_tinyxml_source

# Wine takes its ANSI code page from the locale: 932 under ja_JP.UTF-8.
ensure_locale ja_JP.UTF-8

# The Wine prefixes, made once and quietly (no Mono or Gecko prompts): the
# default one, where the 32-bit build's programs run, and the one
# scripts/wine64.sh runs in.
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
if [ ! -f "${WINEPREFIX:-$HOME/.wine}/system.reg" ]; then
    wineboot --init >/dev/null 2>&1
    wineserver --wait
fi
if [ ! -f "${PELORIN_WINE64_PREFIX:-$HOME/.wine64}/system.reg" ]; then
    WINEARCH=win64 "$root/scripts/wine64.sh" wineboot --init >/dev/null 2>&1
    WINEPREFIX="${PELORIN_WINE64_PREFIX:-$HOME/.wine64}" wineserver --wait
fi
