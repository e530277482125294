#!/usr/bin/env bash
# check_xp_imports.sh PE-FILE...: fails when a file imports a function that Windows XP SP3 lacks.
#
# Each imported name is looked up in the platform headers twice, by a probe that takes its
# address: once as a program for XP (_WIN32_WINNT 0x0501) and once for the newest Windows. A name
# that only the second declares is newer than XP. A name that neither declares can't be dated by
# the headers and fails too, but for the C runtime start-up's own imports below, which every
# msvcrt.dll has had since Windows 2000. An import by ordinal can't be looked up and fails.
#
# OBJDUMP and CC name the cross tools (default: the i686 mingw-w64 ones). Exit status: 0 when
# every file is clean, 1 when one is not, 2 when the check itself could not run.
set -euo pipefail
export LC_ALL=C
objdump=${OBJDUMP:-i686-w64-mingw32-objdump}
cc=${CC:-i686-w64-mingw32-gcc}
[ $# -gt 0 ] || {
    echo "usage: $0 PE-FILE..." >&2
    exit 2
}

# A program's start-up adds its own: the arguments, the environment, the app type and modes.
undated_runtime=' _amsg_exit _initterm _lock _unlock __getmainargs __wgetmainargs __initenv 
 __winitenv __p__commode __p__fmode __set_app_type '

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

headers='#include <windows.h>
#include <ole2.h>
#include <oleauto.h>
#include <olectl.h>
#include <sddl.h>
#include <shellapi.h>
#include <shlobj.h>
#include <shlwapi.h>
#include <commctrl.h>
#include <commdlg.h>
#include <conio.h>
#include <ctype.h>
#include <direct.h>
#include <errno.h>
#include <fcntl.h>
#include <io.h>
#include <locale.h>
#include <malloc.h>
#include <math.h>
#include <process.h>
#include <setjmp.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <wchar.h>'

# The names of a line-numbered probe that fail to compile at one Windows version.
undeclared() {
    local version=$1 ntddi=$2 probe=$3 lines=$4
    "$cc" -fsyntax-only -w -x c "$probe" -D_WIN32_WINNT="$version" -DWINVER="$version" \
        -DNTDDI_VERSION="$ntddi" 2>"$work/errors" || true
    grep -q ': error: ' "$work/errors" || return 0
    sed -n 's/^[^:]*:\([0-9]\+\):[0-9]\+: error: .*/\1/p' "$work/errors" | sort -u |
        join - "$lines" | cut -d' ' -f2
}

# The headers alone must compile, or every name would look undeclared.
echo "$headers" >"$work/headers.c"
for version in 0x0501 0x0A00; do
    if ! "$cc" -fsyntax-only -w -x c "$work/headers.c" -D_WIN32_WINNT=$version \
        -DWINVER=$version 2>"$work/errors"; then
        echo "check_xp_imports: the platform headers do not compile with $cc at $version:" >&2
        cat "$work/errors" >&2
        exit 2
    fi
done

status=0
for file in "$@"; do
    if ! table=$("$objdump" -p "$file" 2>"$work/objdump"); then
        echo "check_xp_imports: $objdump could not read $file: $(cat "$work/objdump")" >&2
        exit 2
    fi
    # "dll name" for each import; a name of "<none>" is an import by ordinal.
    imports=$(awk '/^\tDLL Name: / { dll = $3; next }
                   /^\t[0-9a-f]+\t +[0-9]+ / && dll != "" { print dll, ($3 == "" ? "<none>" : $3) }
                   /^$/ { dll = "" }' <<<"$table")
    if [ -z "$imports" ]; then
        echo "$file: no imported functions"
        continue
    fi

    {
        echo "$headers"
        echo '#define P(name) (void)(const void *)&(name)'
        echo 'void probe(void) {'
    } >"$work/probe.c"
    : >"$work/lines"
    line=$(wc -l <"$work/probe.c")
    while read -r dll name; do
        [ "$name" = "<none>" ] && continue
        # A name the headers define as a macro (a runtime variable behind an accessor) counts
        # as declared.
        printf '#ifndef %s\nP(%s);\n#endif\n' "$name" "$name" >>"$work/probe.c"
        echo "$((line + 2)) $name" >>"$work/lines"
        line=$((line + 3))
    done <<<"$imports"
    echo '}' >>"$work/probe.c"
    sort -k1,1 "$work/lines" -o "$work/lines"

    before_xp=$(undeclared 0x0501 0x05010300 "$work/probe.c" "$work/lines" | sort -u)
    anywhere=$(undeclared 0x0A00 0x0A000000 "$work/probe.c" "$work/lines" | sort -u)

    bad=0
    while read -r dll name; do
        reason=
        if [ "$name" = "<none>" ]; then
            reason="imported by ordinal, which the headers can't date"
        elif grep -qx -- "$name" <<<"$anywhere"; then
            [[ "$undated_runtime" == *" $name "* ]] ||
                reason="declared by no platform header, so it can't be dated"
        elif grep -qx -- "$name" <<<"$before_xp"; then
            reason="declared only for Windows newer than XP"
        fi
        if [ -n "$reason" ]; then
            echo "FAIL: $file imports $dll!$name: $reason" >&2
            bad=1
        fi
    done <<<"$imports"
    if [ $bad -eq 0 ]; then
        echo "$file: all $(wc -l <<<"$imports") imported functions are in Windows XP SP3"
    fi
    status=$((status | bad))
done
exit $status
