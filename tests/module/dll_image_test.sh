#!/usr/bin/env bash
# dll_image_test.sh OBJDUMP DLL: the DLL exports the four entry points by name under ordinals 1
# to 4, calls itself EOLWISE.dll, imports only DLLs that every Windows from XP on has, and asks for
# no newer subsystem than 5.1, as a Windows GUI module.
set -euo pipefail
objdump=$1
dll=$2

headers=$("$objdump" -p "$dll")
status=0
fail() {
    echo "FAIL: $*" >&2
    status=1
}

module=$(sed -n 's/^Name[[:space:]]\+[0-9a-f]\+ \(.*\)$/\1/p' <<<"$headers")
[ "$module" = "EOLWISE.dll" ] || fail "export directory names the module '$module', expected 'EOLWISE.dll'"

# Each line of the name table reads "[index] name" or "[index] +base[ordinal] name".
base=$(sed -n 's/^Ordinal Base[[:space:]]\+\([0-9]\+\)$/\1/p' <<<"$headers")
exports=$(sed -n '/^\[Ordinal\/Name Pointer\] Table/,/^$/p' <<<"$headers" |
    sed -n 's/^[[:space:]]*\[ *\([0-9]\+\)\] \(+base\[ *\([0-9]\+\)\] \)\?\([^ ]\+\)$/\1 =\3 \4/p' |
    while read -r index ordinal name; do
        ordinal=${ordinal#=}
        echo "$name ${ordinal:-$((base + index))}"
    done | sort)
expected=$(printf '%s\n' 'DllCanUnloadNow 1' 'DllGetClassObject 2' 'DllRegisterServer 3' \
    'DllUnregisterServer 4' | sort)
[ "$exports" = "$expected" ] ||
    fail "exports (name ordinal) are: $(echo $exports); expected: $(echo $expected)"

allowed=' kernel32.dll user32.dll gdi32.dll advapi32.dll ole32.dll oleaut32.dll shell32.dll '
allowed+='shlwapi.dll comctl32.dll comdlg32.dll msvcrt.dll '
imports=$(sed -n 's/^[[:space:]]*DLL Name: \(.*\)$/\1/p' <<<"$headers")
[ -n "$imports" ] || fail "no import table found"
for import in $imports; do
    lower=${import,,}
    [[ "$allowed" == *" $lower "* ]] || fail "imports $import, which is not a system DLL"
done

major=$(sed -n 's/^MajorSubsystemVersion[[:space:]]\+\([0-9]\+\)$/\1/p' <<<"$headers")
minor=$(sed -n 's/^MinorSubsystemVersion[[:space:]]\+\([0-9]\+\)$/\1/p' <<<"$headers")
if [ -z "$major" ] || [ -z "$minor" ] || [ $((major * 100 + minor)) -gt 501 ]; then
    fail "subsystem version is '$major.$minor', expected 5.1 or lower"
fi

subsystem=$(sed -n 's/^Subsystem[[:space:]]\+[0-9a-f]\+[[:space:]]\+(\(.*\))$/\1/p' <<<"$headers")
[ "$subsystem" = "Windows GUI" ] || fail "subsystem is '$subsystem', expected 'Windows GUI'"

[ $status -eq 0 ] && echo "EOLWISE.dll: exports, module name, imports ($(echo $imports)) and subsystem $major.$minor as expected"
exit $status
