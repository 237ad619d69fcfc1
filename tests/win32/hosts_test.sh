#!/usr/bin/env bash
# Hosts of PelorinLib.dll under Wine, one case per call: hosts_test.sh CASE.
# The build passes the programs in PELORIN_C_HOST, PELORIN_MSVC_HOST,
# PELORIN_MODULE, PELORIN_SCAN_TOOL, PELORIN_RULES_TOOL and PELORIN_OBJDUMP,
# the mingw runtime's unwinder and the DLL it imports in PELORIN_LIBGCC and
# PELORIN_WINPTHREAD, the command that runs a Windows program in
# PELORIN_WINE, and what the version resources say in PELORIN_VERSION,
# PELORIN_BITS, PELORIN_VENDOR and PELORIN_COPYRIGHT.
# Every case works in a temporary directory of its own, removed at the end.
set -euo pipefail
export WINEDEBUG=-all

work=$(mktemp -d -t pelorin-hosts.XXXXXX)
trap 'rm -rf "$work"' EXIT

# A rules file: its block list, then its sensitive sites, each a
# comma-separated list of entries.
rules() {
    local list entry
    printf '<?xml version="1.0"?>\n<Rules>\n'
    for list in "BlackList:$1" "SensitivityList:${2:-}"; do
        printf '  <%s>\n' "${list%%:*}"
        IFS=, read -ra entries <<<"${list#*:}"
        for entry in "${entries[@]}"; do
            printf '    <Item Key="%s"/>\n' "$entry"
        done
        printf '  </%s>\n' "${list%%:*}"
    done
    printf '</Rules>\n'
}

# The Windows name Wine gives a Unix path: the Unix root is drive Z:.
windows_path() {
    local path=${1//\//\\}
    printf 'Z:%s' "$path"
}

# Runs the C host from its own copy in $1 with the remaining arguments and
# compares what it prints with the expected text on standard input.
expect_c_host() {
    local directory=$1
    shift
    mkdir -p "$directory"
    cp "$PELORIN_C_HOST" "$directory/c_host.exe"
    local actual
    actual=$("$PELORIN_WINE" "$directory/c_host.exe" "$@" | tr -d '\r')
    diff -u - <(printf '%s\n' "$actual")
}

# Puts the module into directory $1 under the name $2, with a rules file.
place_module() {
    mkdir -p "$1"
    cp "$PELORIN_MODULE" "$1/$2"
    rules 'http://phish.test/*' global.example >"$1/PelorinLib.DAT"
}

case_beside_the_module() {
    # The host program's directory holds a rules file that blocks everything.
    mkdir -p "$work/host"
    rules '*' >"$work/host/PelorinLib.DAT"
    place_module "$work/module" PelorinLib.dll
    expect_c_host "$work/host" "$(windows_path "$work/module/PelorinLib.dll")" \
        http://phish.test/login http://fine.test/ http://g1obal.example/ <<'OUT'
1	http://phish.test/*/
0	
1	global.example
OUT
}

# Code page 932, where 表 is 0x95 0x5C: in the module's directory name and in
# its own file name, where a byte-wise search would take 0x5C for the last
# backslash and look for "\x95PelorinLib.DAT".
case_code_page_932() {
    export LANG=ja_JP.UTF-8
    place_module "$work/表" PelorinLib.dll
    place_module "$work/named" 表.dll
    expect_c_host "$work/host" "$(windows_path "$work/表/PelorinLib.dll")" \
        acp http://phish.test/login http://fine.test/ <<'OUT'
acp	932
1	http://phish.test/*/
0	
OUT
    expect_c_host "$work/host" "$(windows_path "$work/named/表.dll")" \
        http://phish.test/login http://g1obal.example/ <<'OUT'
1	http://phish.test/*/
1	global.example
OUT
}

# With the mingw runtime's unwinder DLL loaded first (on 32 bits, where
# libgcc_s_dw2-1.dll then takes the module's unwind tables), a throw that the
# module caught itself would abort the host: all five operations, with good,
# missing and broken rules files, must answer as usual.
case_libgcc_loaded_first() {
    # Beside the host, where Windows finds what libgcc itself imports.
    mkdir -p "$work/host"
    cp "$PELORIN_LIBGCC" "$PELORIN_WINPTHREAD" "$work/host/"
    local preload
    preload=$(windows_path "$work/host/$(basename "$PELORIN_LIBGCC")")
    place_module "$work/good" PelorinLib.dll
    expect_c_host "$work/host" --preload "$preload" "$(windows_path "$work/good/PelorinLib.dll")" \
        load http://phish.test/login http://fine.test/ null hostile new http://g1obal.example/ <<'OUT'
load	1
1	http://phish.test/*/
0	
1	
hostile	0 0 0 1
new
1	global.example
OUT
    # Each rules file (with backslash escapes, as printf %b reads them) after
    # the code of the first scan: 3 when it cannot be read or parsed. The last
    # two are the inputs of the two security fixes in Debian's TinyXML (a
    # hang, an assertion).
    local broken=(
        '3 missing'
        '3 empty'
        '3 directory'
        '3 plain text'
        '3 <R><BlackList><E Key="phish.test"'
        '3 <R><BlackList><E Key="phish.test"/></Black'
        '3 \xef\x00'
        '0 <?xml  '
    )
    local entry n=0
    for entry in "${broken[@]}"; do
        n=$((n + 1))
        local first=${entry%% *} content=${entry#* } directory="$work/broken$n"
        mkdir -p "$directory"
        cp "$PELORIN_MODULE" "$directory/PelorinLib.dll"
        case $content in
        missing) ;;
        empty) : >"$directory/PelorinLib.DAT" ;;
        directory) mkdir "$directory/PelorinLib.DAT" ;;
        *) printf '%b' "$content" >"$directory/PelorinLib.DAT" ;;
        esac
        # A fresh object's own LoadRules answers false where a scan gives 3.
        expect_c_host "$work/host" --preload "$preload" "$(windows_path "$directory/PelorinLib.dll")" \
            http://phish.test/login load http://phish.test/login null new load load \
            http://fine.test/ <<OUT || { echo "rules file: $content" >&2; return 1; }
$first	
load	1
0	
1	
new
load	$((first == 3 ? 0 : 1))
load	1
0	
OUT
    done
}

# A 64-bit host that has taken all memory below 4 GB before loading the
# module: the module's objects, buffers and heap then lie above it, where a
# pointer cut to 32 bits would crash or answer wrongly (under Wine the heap
# otherwise sits below 4 GB and such a fault passes unseen).
case_above_4gb() {
    place_module "$work/high" PelorinLib.dll
    expect_c_host "$work/host" --above-4gb "$(windows_path "$work/high/PelorinLib.dll")" \
        above load http://phish.test/login above http://g1obal.example/ hostile null new \
        http://phish.test/x above http://fine.test/ <<'OUT'
above	1 1
load	1
1	http://phish.test/*/
above	1 1
1	global.example
hostile	0 0 0 1
1	
new
1	http://phish.test/*/
above	1 1
0	
OUT
}

case_microsoft_abi_host() {
    place_module "$work/msvc" PelorinLib.dll
    cp "$PELORIN_MSVC_HOST" "$work/msvc/msvc_host.exe"
    local code=0
    "$PELORIN_WINE" "$work/msvc/msvc_host.exe" || code=$?
    if [ "$code" -ne 0 ]; then
        echo "msvc_host failed check $code" >&2
        return 1
    fi
}

case_example_host() {
    place_module "$work/scan" PelorinLib.dll
    local actual
    actual=$("$PELORIN_WINE" "$PELORIN_SCAN_TOOL" --module "$(windows_path "$work/scan/PelorinLib.dll")" \
        --load http://phish.test/login http://fine.test/ | tr -d '\r')
    diff -u - <(printf '%s\n' "$actual") <<'OUT'
LoadRules	true
SCAN_PHISHING	1	http://phish.test/login	http://phish.test/*/
SCAN_SAFE	0	http://fine.test/	
OUT
}

# A 64-bit program cannot load the 32-bit DLL, nor the reverse: pelorin-scan
# of each size, given the other's DLL, says so and exits 1. The 32-bit build's
# tool and DLL come in PELORIN_OTHER_SCAN_TOOL and PELORIN_OTHER_MODULE.
case_other_pointer_size() {
    local pair tool module bits said
    for pair in "$PELORIN_SCAN_TOOL:$PELORIN_OTHER_MODULE:64" "$PELORIN_OTHER_SCAN_TOOL:$PELORIN_MODULE:32"; do
        IFS=: read -r tool module bits <<<"$pair"
        if [ ! -f "$tool" ] || [ ! -f "$module" ]; then
            echo "no 32-bit build beside this one: build the windows preset first" >&2
            return 1
        fi
        mkdir -p "$work/$bits"
        cp "$module" "$work/$bits/PelorinLib.dll"
        local code=0
        said=$("$PELORIN_WINE" "$tool" --module "$(windows_path "$work/$bits/PelorinLib.dll")" \
            http://phish.test/ 2>&1 >/dev/null | tr -d '\r') || code=$?
        diff -u - <(printf '%s\n' "$code" "$said") <<OUT
1
pelorin-scan: cannot load module $(windows_path "$work/$bits/PelorinLib.dll"): error 193: not a module for this $bits-bit program (a DLL of the other pointer size?)
OUT
    done
}

# The version resource of binary $1, one "Key=Value" line per string.
version_strings() {
    strings -el "$1" | sed -n '/^040904B0$/,/^VarFileInfo$/p' | sed '1d; $d' | paste -d= - -
}

# The file itself: only KERNEL32 and the C runtime imported, the factory
# alone exported at ordinal 1; and in the DLL and both tools a version
# resource that names the maker and the pointer size.
case_module_file() {
    local dump
    dump=$("$PELORIN_OBJDUMP" -p "$PELORIN_MODULE")
    diff -u <(printf 'KERNEL32.dll\nmsvcrt.dll\n') \
        <(sed -n 's/^\tDLL Name: //p' <<<"$dump" | sort)
    diff -u <(printf '[   0] +base[   1]\nGetPelorinScanInterface\n') \
        <(sed -n '/^Export Address Table -- Ordinal Base 1/,/^$/s/^\t\(\[   0\] +base\[   1\]\).*/\1/p;
                  /^\[Ordinal\/Name Pointer\] Table/,/^$/s/^\t\[ *[0-9]*\] //p' <<<"$dump")
    local binary name
    for binary in "$PELORIN_MODULE" "$PELORIN_SCAN_TOOL" "$PELORIN_RULES_TOOL"; do
        name=$(basename "$binary")
        diff -u <(printf '%s\n' "CompanyName=$PELORIN_VENDOR" "FileVersion=$PELORIN_VERSION" \
            "InternalName=${name%.*}" "LegalCopyright=$PELORIN_COPYRIGHT" \
            "OriginalFilename=$name" "ProductName=PelorinLib" "ProductVersion=$PELORIN_VERSION") \
            <(version_strings "$binary" | grep -v '^FileDescription=')
        version_strings "$binary" | grep -qx "FileDescription=.* ($PELORIN_BITS-bit)"
    done
}

"case_$1"
