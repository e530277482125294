#!/usr/bin/env bash
# Wine's regsvr32 registers and unregisters the built DLL in a prefix made for this run alone,
# as on a machine that has never seen the add-in.
set -euo pipefail
dll=$1
clsid='{D8A993E5-F025-4183-8FBC-A5AD63D2DEDD}'

work=$(mktemp -d)
export WINEPREFIX=$work/prefix WINEARCH=win32 WINEDEBUG=-all WINEDLLOVERRIDES='mscoree,mshtml='
trap 'wineserver -k 2>/dev/null || true; rm -rf "$work"' EXIT

timeout 300 wineboot -i >/dev/null 2>&1
timeout 120 wine regsvr32 "$dll"
timeout 60 wine reg query "HKCR\\CLSID\\$clsid\\InprocServer32" /v ThreadingModel | grep -q both
timeout 120 wine regsvr32 /u "$dll"
if timeout 60 wine reg query "HKCR\\CLSID\\$clsid" >/dev/null 2>&1; then
    echo "the class key is still there after regsvr32 /u" >&2
    exit 1
fi
timeout 60 wineserver -w
echo "regsvr32 and regsvr32 /u succeeded in a fresh prefix"
