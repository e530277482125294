#!/usr/bin/env bash
# line_ending_differential_test.sh WINE_RUN PROGRAM FOLDER: the program writes its corpus into
# FOLDER, dos2unix and unix2dos convert every file in one call each, the program compares.
set -euo pipefail
wine_run=$1
program=$2
folder=$3

rm -rf "$folder"
mkdir -p "$folder"
cd "$folder"
"$wine_run" "$program" write

unix_args=()
dos_args=()
for input in *.in; do
    unix_args+=("$input" "${input%.in}.unix")
    dos_args+=("$input" "${input%.in}.dos")
done
timeout 120 dos2unix -f -q -n "${unix_args[@]}"
timeout 120 unix2dos -f -q -n "${dos_args[@]}"

"$wine_run" "$program" compare --gtest_color=no
