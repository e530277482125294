#!/usr/bin/env bash
# hostile_config_test.sh WINE_RUN TOOL FOLDER: configs made to hurt a glob matcher, each through
# the tool under a time bound that Wine's start-up alone fits in many times: a backtracking
# trap, braces nested as deep as a section name allows, a number range past 64 bits, a config
# of a megabyte, a folder named .editorconfig, and an invalid line.
set -euo pipefail
wine_run=$1
tool=$2
folder=$3
bound=20
# The tool opens no window: it needs no display of its own.
export WINE_RUN_HEADLESS=1

rm -rf "$folder"
mkdir -p "$folder"
status=0
fail() {
    echo "FAIL: $*" >&2
    status=1
}
windows() { printf 'Z:%s' "${1//\//\\}"; }

# check NAME CONFIG FILE EXPECTED: the tool prints EXPECTED for FILE in a folder holding CONFIG.
check() {
    local name=$1 config=$2 file=$3 expected=$4 case=$folder/$1
    mkdir -p "$case"
    printf '%s' "$config" >"$case/.editorconfig"
    local started=$EPOCHREALTIME output rc=0
    output=$(timeout $bound "$wine_run" "$tool" "$(windows "$case/$file")" 2>&1) || rc=$?
    echo "$name: exit $rc in $(awk "BEGIN { printf \"%.2f\", $EPOCHREALTIME - $started }") s"
    [ $rc -ne 124 ] || { fail "$name: still running after $bound s"; return; }
    [ "$output" = "$expected" ] || fail "$name: printed '${output:0:200}' (exit $rc), expected '$expected'"
}

stars=$(printf '*a%.0s' $(seq 500))
check backtracking "root=true
[${stars}b]
k=v
" "$(printf 'a%.0s' $(seq 3000))" ""

nested=k
for _ in $(seq 255); do nested="{a,$nested}"; done
check nested_braces "root=true
[$nested]
k=v
" k "k=v"

check huge_range "root=true
[{1..99999999999999999999}]
k=v
[{-99999999999999999999..-5}x]
j=w
" 99999999999999999999 "k=v"
check huge_range_past_the_end "root=true
[{1..99999999999999999999}]
k=v
" 100000000000000000000 ""

# A megabyte of sections that each make the matcher work, and one at the end that decides.
mkdir -p "$folder/megabyte"
few=$(printf '*a%.0s' $(seq 40))
many=$(printf '*a%.0s' $(seq 200))
{
    echo "root=true"
    for i in $(seq 2200); do
        echo "[{$few,$i*{1..$i}${many}b}]"
        echo "key$((i % 7)) = value $i"
    done
    echo "[*.c]"
    echo "end_of_line = lf"
} >"$folder/megabyte/config"
size=$(stat -c %s "$folder/megabyte/config")
[ "$size" -ge 1048576 ] || fail "the megabyte config holds only $size bytes"
check megabyte "$(cat "$folder/megabyte/config")
" "$(printf 'a%.0s' $(seq 100)).c" "end_of_line=lf"

# A folder where the config file would be, and a config farther up that still counts.
mkdir -p "$folder/folder_named_config/inner/.editorconfig"
check folder_named_config "root=true
[*]
k=v
" "inner/x" "k=v"

check invalid_line "root=true
[*]
k=v
this line has no equals sign
" "x" "Failed to parse file.:4 \"$(windows "$folder/invalid_line")\\.editorconfig\""

exit $status
