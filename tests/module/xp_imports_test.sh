#!/usr/bin/env bash
# xp_imports_test.sh CHECK OBJDUMP CC DLL FIXTURE: the import check passes the shipped DLL and
# refuses a fixture that calls GetTickCount64, naming that import.
set -euo pipefail
check=$1
export OBJDUMP=$2 CC=$3
dll=$4
fixture=$5

status=0
if ! bash "$check" "$dll"; then
    echo "FAIL: $dll imports a function that Windows XP SP3 lacks" >&2
    status=1
fi
if refused=$(bash "$check" "$fixture" 2>&1); then
    echo "FAIL: the check passed $fixture, which calls GetTickCount64" >&2
    status=1
elif ! grep -q 'KERNEL32.dll!GetTickCount64: declared only for Windows newer than XP' <<<"$refused"; then
    echo "FAIL: the check refused $fixture without naming GetTickCount64:" >&2
    echo "$refused" >&2
    status=1
fi
exit $status
