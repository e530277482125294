#!/usr/bin/env bash
# command_line_test.sh ROOT: the README's commands answer --help with their usage on stdout and
# exit 0, and refuse a bad argument before building anything, naming it, with exit 64.
set -euo pipefail
root=$1

status=0
fail() {
    echo "FAIL: $*" >&2
    status=1
}

# command | expected exit | stdout must hold | stderr must hold
cases=(
    "demo --help|0|usage: scripts/demo|"
    "demo --mode bogus|64||'bogus'"
    "demo --mode|64||--mode needs a value"
    "demo --frob|64||'--frob'"
    "test --help|0|usage: scripts/test|"
    "test --bogus|64||'--bogus'"
    "test -R|64||-R needs a value"
    "test nomatch|64||'nomatch'"
)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for entry in "${cases[@]}"; do
    IFS='|' read -r command expected out err <<<"$entry"
    read -r -a words <<<"$command"
    got=0
    EOLWISE_BUILD=$work/unused timeout 30 "$root/scripts/${words[0]}" "${words[@]:1}" \
        >"$work/out" 2>"$work/err" || got=$?
    [ "$got" = "$expected" ] || fail "scripts/$command exits $got, expected $expected"
    [ -z "$out" ] || grep -qF -- "$out" "$work/out" ||
        fail "scripts/$command: stdout lacks \"$out\": $(head -c 200 "$work/out")"
    [ -z "$err" ] || grep -qF -- "$err" "$work/err" ||
        fail "scripts/$command: stderr lacks \"$err\": $(head -c 200 "$work/err")"
    [ -e "$work/unused" ] && fail "scripts/$command touched the build tree"
done
[ $status -eq 0 ] && echo "${#cases[@]} command lines answered as expected"
exit $status
