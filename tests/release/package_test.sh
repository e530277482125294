#!/usr/bin/env bash
# package_test.sh CMAKE CPACK BUILD OBJDUMP XP_CHECKER: CPack zips the release as scripts/package
# does. The ZIP is named after the version resource of the DLL inside it and holds one folder:
# EOLWISE.dll, eolwise-editorconfig.exe, README.txt and LICENSE.txt, the texts with Windows line
# ends. The DLL and the tool carry no symbols or debugging sections and import nothing that
# Windows XP lacks; the tool runs from the folder; regsvr32 registers the DLL where it was
# unpacked and unregisters it again.
set -euo pipefail
cmake=$1
cpack=$2
build=$3
objdump=$4
xp_checker=$5
run=$build/wine-run
addin_key='HKCU\Software\Microsoft\DevStudio\6.0\AddIns\Eolwise.DSAddIn.1'

status=0
fail() {
    echo "FAIL: $*" >&2
    status=1
}
# A registry value as reg shows it: "    name    REG_SZ    data".
value() { "$run" reg query "$1" "${@:2}" 2>/dev/null | tr -d '\r' | sed -n 's/^ .*REG_SZ *//p'; }
has_key() { "$run" reg query "$1" >/dev/null 2>&1; }

work=$(mktemp -d)
had_addin_key=false
has_key "$addin_key" && had_addin_key=true
cleanup() {
    $had_addin_key || "$run" reg delete "$addin_key" /f >/dev/null 2>&1 || true
    rm -rf "$work"
}
trap cleanup EXIT

"$cpack" --config "$build/CPackConfig.cmake" -B "$work/out" >/dev/null
zips=("$work"/out/*.zip)
[ ${#zips[@]} -eq 1 ] && [ -f "${zips[0]}" ] || { echo "FAIL: cpack made no ZIP" >&2; exit 1; }
name=$(basename "${zips[0]}" .zip)
mkdir "$work/unpacked"
(cd "$work/unpacked" && "$cmake" -E tar xf "${zips[0]}")
contents=$(cd "$work/unpacked" && find . -type f | sort | tr '\n' ' ')
expected="./$name/EOLWISE.dll ./$name/LICENSE.txt ./$name/README.txt ./$name/eolwise-editorconfig.exe "
[ "$contents" = "$expected" ] || fail "$name.zip holds $contents; expected $expected"
folder=$work/unpacked/$name
dll=$folder/EOLWISE.dll
[ -f "$dll" ] || { echo "FAIL: no EOLWISE.dll in $name.zip" >&2; exit 1; }

# The fixed file information starts with 0xFEEF04BD; the file version's four 16-bit numbers
# follow 8 bytes on, as minor, major, revision, build.
signature=$(LC_ALL=C grep -obUaP '\xbd\x04\xef\xfe' "$dll" | head -n 1 | cut -d: -f1)
read -r minor major _ build_number < <(od -An -tu2 -j$((signature + 8)) -N8 "$dll")
[ "$name" = "eolwise-$major.$minor.$build_number-win32" ] ||
    fail "the ZIP is $name.zip; the DLL's version resource says $major.$minor.$build_number"

tool=$folder/eolwise-editorconfig.exe
for image in "$dll" "$tool"; do
    shown=$(basename "$image")
    debug_sections=$("$objdump" -h "$image" | awk '$2 ~ /^\.debug/ { print $2 }' | tr '\n' ' ')
    [ -z "$debug_sections" ] || fail "$shown has debugging sections: $debug_sections"
    flags=$("$objdump" -f "$image" | sed -n '/^architecture/{n;p}')
    [[ "$flags" != *HAS_SYMS* && "$flags" != *HAS_DEBUG* ]] || fail "$shown is not stripped: $flags"
    "$xp_checker" "$image" >"$work/xp.txt" 2>&1 || fail "$shown is not XP-clean: $(cat "$work/xp.txt")"
done
version_line=$(timeout 60 "$run" "$tool" --version | tr -d '\r') || true
[ "$version_line" = "EditorConfig Eolwise Version 0.17.2" ] ||
    fail "the unpacked tool printed '$version_line' for --version"

for text in README.txt LICENSE.txt; do
    lines=$(grep -c '' "$folder/$text")
    crlf=$(grep -c $'\r$' "$folder/$text")
    [ "$lines" -gt 0 ] && [ "$lines" = "$crlf" ] ||
        fail "$text: $crlf of its $lines lines end in CR LF"
done
for command in 'regsvr32 "' 'regsvr32 /u "'; do
    grep -qF "$command" "$folder/README.txt" || fail "README.txt does not show $command...\""
done

windows_dll="Z:${dll//\//\\}"
if timeout 120 "$run" regsvr32 /s "$windows_dll"; then
    clsid=$(value 'HKCR\Eolwise.DSAddIn.1\CLSID' /ve)
    server=$(value "HKCR\\CLSID\\$clsid\\InprocServer32" /ve)
    [ "${server,,}" = "${windows_dll,,}" ] ||
        fail "the class $clsid is served by '$server', expected '$windows_dll'"
    timeout 120 "$run" regsvr32 /u /s "$windows_dll" || fail "regsvr32 /u failed"
    ! has_key "HKCR\\CLSID\\$clsid" || fail "the class key is still there after regsvr32 /u"
else
    fail "regsvr32 could not register the DLL from the ZIP"
fi

[ $status -eq 0 ] && echo "$name.zip: the four files; the DLL and the tool stripped and XP-clean, the DLL registrable"
exit $status
