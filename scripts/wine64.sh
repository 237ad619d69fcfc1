#!/bin/sh
# Runs a Windows program with 64-bit Wine in the 64-bit prefix, which
# scripts/windows-setup.sh makes and which runs 32-bit programs too.
# Debian 12 puts no wine64 command on the path; its loader is in /usr/lib/wine.
WINEPREFIX="${PELORIN_WINE64_PREFIX:-$HOME/.wine64}"
export WINEPREFIX
exec /usr/lib/wine/wine64 "$@"
