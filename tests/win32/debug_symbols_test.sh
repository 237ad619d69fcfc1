#!/usr/bin/env bash
# The release archive's binaries carry no debug information of their own;
# the debug-symbols archive, unpacked over it, gives each one back through its
# .gnu_debuglink: the DLL's export and each tool's main resolve to their
# function and source file.
# Usage: debug_symbols_test.sh RELEASE.zip DEBUG.zip; the build passes the
# toolchain's programs in PELORIN_OBJDUMP, PELORIN_NM and PELORIN_ADDR2LINE.
set -euo pipefail

work=$(mktemp -d -t pelorin-debug.XXXXXX)
trap 'rm -rf "$work"' EXIT
cd "$work"

# Prints "FUNCTION FILE" for the address $2 in binary $1.
resolve() {
    "$PELORIN_ADDR2LINE" -f -e "$1" "$2" | sed 'N; s/\n/ /; s/:[0-9?]*\( (discriminator [0-9]*)\)\{0,1\}$//;
        s| .*/| |'
}

# The address of the DLL's only export: image base plus its RVA.
export_address() {
    local dump base rva
    dump=$("$PELORIN_OBJDUMP" -p "$1")
    base=$(sed -n 's/^ImageBase[[:space:]]*//p' <<<"$dump")
    rva=$(sed -n '/^Export Address Table -- Ordinal Base 1/{n; s/.*\] \([0-9a-f]*\) Export RVA/\1/p}' <<<"$dump")
    printf '0x%x' $((0x$base + 0x$rva))
}

cmake -E tar xf "$1"
bin=$(echo "$work"/Pelorin-*/bin)
dll_export=$(export_address "$bin/PelorinLib.dll")
diff -u <(echo '?? ??') <(resolve "$bin/PelorinLib.dll" "$dll_export")

cmake -E tar xf "$2"
diff -u <(echo 'GetPelorinScanInterface entry.cpp') <(resolve "$bin/PelorinLib.dll" "$dll_export")
for tool in pelorin-scan pelorin-rules; do
    # 32-bit symbols carry a leading underscore.
    main=0x$("$PELORIN_NM" "$bin/$tool.exe.debug" | sed -n 's/^\([0-9a-f]*\) T _\{0,1\}main$/\1/p')
    diff -u <(echo "main ${tool//-/_}.cpp") <(resolve "$bin/$tool.exe" "$main" | sed 's/^_//')
done
