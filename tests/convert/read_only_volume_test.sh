#!/usr/bin/env bash
# read_only_volume_test.sh WINE_RUN PROGRAM FOLDER: runs the program with a small file system of
# its own mounted read-only on FOLDER, holding one document. Where no file system can be mounted
# (no right to), the program runs without one and its tests skip.
set -uo pipefail
wine_run=$1
program=$2
folder=$3

mkdir -p "$folder"
umount "$folder" 2>/dev/null
if mount -t tmpfs -o size=64k,mode=0755 eolwise-read-only "$folder" 2>/dev/null; then
    trap 'umount "$folder"' EXIT
    printf 'one\ntwo\r\nthree\n' >"$folder/notes.txt"
    if mount -o remount,ro "$folder" 2>/dev/null; then
        EOLWISE_READ_ONLY_VOLUME="Z:${folder//\//\\}"
        export EOLWISE_READ_ONLY_VOLUME
    fi
fi
"$wine_run" "$program" --gtest_color=no
