#!/usr/bin/env bash
# full_disk_test.sh WINE_RUN PROGRAM FOLDER: runs the program with a 64 KiB file system of its own
# mounted on FOLDER, so that a disk really fills up. Where no file system can be mounted (no
# right to), the program runs without one and its tests skip.
set -uo pipefail
wine_run=$1
program=$2
folder=$3

mkdir -p "$folder"
umount "$folder" 2>/dev/null
if mount -t tmpfs -o size=64k,mode=0755 eolwise-full-disk "$folder" 2>/dev/null; then
    trap 'umount "$folder"' EXIT
    EOLWISE_FULL_DISK="Z:${folder//\//\\}"
    export EOLWISE_FULL_DISK
fi
"$wine_run" "$program" --gtest_color=no
