#!/usr/bin/env bash
# unix_links.sh WINE_RUN PROGRAM FOLDER: makes documents that only Unix commands make here (a
# symbolic link to a document, a link to a folder as a junction is, a document of mode 0600),
# runs the program on them with EOLWISE_LINKS naming the folder, then checks what its rewrites
# must leave as it was: each link still a link to its target, and the mode still 0600.
set -uo pipefail
wine_run=$1
program=$2
folder=$3

rm -rf "$folder"
mkdir -p "$folder/shared" "$folder/o2"
printf 'a\r\nb\r\n' >"$folder/shared/common.h"
ln -s ../shared/common.h "$folder/o2/common.h"
ln -s shared "$folder/junction"
printf 'a\r\nb\r\n' >"$folder/private.txt"
chmod 600 "$folder/private.txt"
export EOLWISE_LINKS="Z:${folder//\//\\}"
"$wine_run" "$program" --gtest_color=no
status=$?

fail() {
    echo "after the rewrites: $1"
    status=1
}
[ -L "$folder/o2/common.h" ] && [ "$(readlink "$folder/o2/common.h")" = ../shared/common.h ] ||
    fail "o2/common.h is no longer the link to ../shared/common.h"
[ -L "$folder/junction" ] && [ "$(readlink "$folder/junction")" = shared ] ||
    fail "junction is no longer the link to shared"
[ -f "$folder/shared/common.h" ] && [ ! -L "$folder/shared/common.h" ] ||
    fail "shared/common.h is no longer a file"
mode=$(stat -c %a "$folder/private.txt")
[ "$mode" = 600 ] || fail "private.txt has mode $mode, not 600"
rm -rf "$folder"
exit $status
