#!/bin/sh
# qv-file-ops as a user runs it: copies beside the originals under free names, "New folder"
# once, and the trash of a private data folder (the file and its record there); usage errors.
set -eu
driver=$1
work=$(mktemp -d "${TMPDIR:-/tmp}/qv-file-ops.XXXXXX")
trap 'rm -rf "$work"' EXIT INT TERM
fail() { echo "FAIL: $*" >&2; exit 1; }
export HOME="$work/home" XDG_DATA_HOME="$work/home/.local/share"
mkdir -p "$XDG_DATA_HOME" "$HOME/files/dir"
printf '<a/>\n' > "$HOME/files/a.xml"
printf '{}\n' > "$HOME/files/dir/b.json"

out=$("$driver" copy "$HOME/files/a.xml" "$HOME/files/a.xml" "$HOME/files/dir")
[ "$out" = "copied $HOME/files/a.xml -> $HOME/files/a - Copy.xml
copied $HOME/files/a.xml -> $HOME/files/a - Copy (2).xml
copied $HOME/files/dir -> $HOME/files/dir - Copy" ] || fail "copy: $out"
cmp "$HOME/files/a.xml" "$HOME/files/a - Copy (2).xml" || fail "copied bytes"
cmp "$HOME/files/dir/b.json" "$HOME/files/dir - Copy/b.json" || fail "copied folder"

out=$("$driver" mkdir "$HOME/files")
[ "$out" = "made $HOME/files/New folder" ] || fail "mkdir: $out"
if out=$("$driver" mkdir "$HOME/files"); then fail "a second New folder was made"; fi
[ "$out" = "failed $HOME/files: exists" ] || fail "mkdir again: $out"

if out=$("$driver" trash "$HOME/files/a.xml" "$HOME/files/missing.xml"); then fail "missing file trashed"; fi
echo "$out" | grep -qx "trashed $HOME/files/a.xml" || fail "trash: $out"
echo "$out" | grep -q "^failed $HOME/files/missing.xml: " || fail "trash of a missing file: $out"
[ ! -e "$HOME/files/a.xml" ] || fail "a.xml still there"
cmp "$XDG_DATA_HOME/Trash/files/a.xml" "$HOME/files/a - Copy.xml" || fail "trashed bytes"
grep -qx "Path=$HOME/files/a.xml" "$XDG_DATA_HOME/Trash/info/a.xml.trashinfo" || fail "trash record"

# DIR/dir/.. is DIR: refused, nothing moved
if out=$("$driver" trash "$HOME/files/dir/.."); then fail "a path ending in .. was trashed"; fi
echo "$out" | grep -q "^failed $HOME/files/dir/..: .*names a folder" || fail "trash of dir/..: $out"
[ -f "$HOME/files/dir/b.json" ] || fail "the folder went to the trash"

if "$driver" move "$HOME/files" 2> /dev/null; then fail "unknown command accepted"; fi
set +e
"$driver" trash 2> /dev/null
[ $? -eq 2 ] || fail "no path: not exit 2"
echo "qv-file-ops: ok"
