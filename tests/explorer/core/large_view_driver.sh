#!/bin/sh
# qv-large-view on real files: a jump, a hit, a saved edit compared byte for byte with the file
# expected, and refusals that leave the file as it was.
set -eu
driver=$1
work=$(mktemp -d "${TMPDIR:-/tmp}/qv-large-view.XXXXXX")
trap 'rm -rf "$work"' EXIT INT TERM
fail() { echo "FAIL: $*" >&2; exit 1; }

# 12,000 CRLF lines and no final break.
awk 'BEGIN { for (i = 1; i <= 12000; i++) printf "row %d%s", i, (i < 12000 ? "\r\n" : "") }' > "$work/a.txt"
out=$("$driver" "$work/a.txt" --goto 100)
echo "$out" | grep -qx 'Lines: 12.000' || fail "label: $out"
echo "$out" | grep -qx 'top line: 96' || fail "goto: $out"
echo "$out" | grep -qx 'status: Ln 100   Col 1   Ch 1' || fail "status: $out"
out=$("$driver" "$work/a.txt" --find 'row 11999')
echo "$out" | grep -qx 'hit: line 11999 column 1' || fail "find: $out"

cp "$work/a.txt" "$work/orig.txt"
"$driver" "$work/a.txt" --edit 12000 'last' > /dev/null
awk 'BEGIN { for (i = 1; i <= 12000; i++) printf "%s%s", (i < 12000 ? "row " i : "last"), (i < 12000 ? "\r\n" : "") }' > "$work/want.txt"
cmp "$work/a.txt" "$work/want.txt" || fail "edited file"

# Not found, a line past the end, bytes that do not round-trip: exit 1, file untouched.
cp "$work/a.txt" "$work/before.txt"
if "$driver" "$work/a.txt" --find 'absent' 2> "$work/err"; then fail "absent text found"; fi
grep -qx 'Reached end of file.' "$work/err" || fail "message: $(cat "$work/err")"
if "$driver" "$work/a.txt" --edit 20000 x 2> /dev/null; then fail "line 20000 edited"; fi
printf 'ok\nbad \377\n' > "$work/bad.txt"
cp "$work/bad.txt" "$work/bad-before.txt"
if "$driver" "$work/bad.txt" --edit 1 x 2> "$work/err"; then fail "unsafe edit saved"; fi
grep -q 'cannot be edited safely' "$work/err" || fail "message: $(cat "$work/err")"
cmp "$work/a.txt" "$work/before.txt" || fail "file changed"
cmp "$work/bad.txt" "$work/bad-before.txt" || fail "file changed"
[ "$(ls "$work" | grep -c '\.bak$')" -eq 0 ] || fail "working copy left behind"
echo ok
