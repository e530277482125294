#!/usr/bin/env bash
# own_volume.sh MODE WINE_RUN PROGRAM FOLDER: runs the program with a small file system of its own
# mounted on FOLDER. MODE "full": 64 KiB to fill, named by EOLWISE_FULL_DISK. MODE "read-only":
# mounted read-only and holding notes.txt, named by EOLWISE_READ_ONLY_VOLUME. Where no file
# system can be mounted (no right to), the program runs without one and its tests skip.
set -uo pipefail
mode=$1
wine_run=$2
program=$3
folder=$4

mkdir -p "$folder"
umount "$folder" 2>/dev/null
if mount -t tmpfs -o size=64k,mode=0755 eolwise-volume "$folder" 2>/dev/null; then
    trap 'umount "$folder"' EXIT
    root="Z:${folder//\//\\}"
    if [ "$mode" = full ]; then
        export EOLWISE_FULL_DISK="$root"
    else
        printf 'one\ntwo\r\nthree\n' >"$folder/notes.txt"
        mount -o remount,ro "$folder" 2>/dev/null && export EOLWISE_READ_ONLY_VOLUME="$root"
    fi
fi
"$wine_run" "$program" --gtest_color=no
