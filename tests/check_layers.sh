#!/bin/sh
# Fails when an include points up the layers (ARCHITECTURE.md):
#   platform < engine < json < grid/core < grid/ui < editor/core < editor/ui < explorer/core
#   < explorer/ui < app/core < app/ui
# A core (and every folder below the desktop program) includes no ui/ folder and no wx; cli
# includes platform, engine and json only; bench drivers never include app/ui; only tests include
# tests/. Each offending file is named with its include.
#
#   tests/check_layers.sh [ROOT]     (default: the source tree this script is in)
set -eu
root=${1:-$(dirname "$0")/..}
cd "$root"

# layer(): a path's layer as "rank kind", kind core (no ui folder, no wx) or ui; empty for a
# path outside the layers.
check='
function layer(path,    parts) {
    split(path, parts, "/")
    if (parts[1] == "platform") return "0 core"
    if (parts[1] == "engine") return "1 core"
    if (parts[1] == "json") return "2 core"
    if (parts[1] == "cli") return "cli core"
    if (parts[1] == "bench") return "bench ui"
    if (parts[1] == "grid" && parts[2] == "core") return "3 core"
    if (parts[1] == "grid" && parts[2] == "ui") return "4 ui"
    if (parts[1] == "editor" && parts[2] == "core") return "5 core"
    if (parts[1] == "editor" && parts[2] == "ui") return "6 ui"
    if (parts[1] == "explorer" && parts[2] == "core") return "7 core"
    if (parts[1] == "explorer" && parts[2] == "ui") return "8 ui"
    if (parts[1] == "app" && parts[2] == "core") return "9 core"
    if (parts[1] == "app" && parts[2] == "ui") return "10 ui"
    return ""
}
function fail(why) {
    printf "%s: %s (%s)\n", FILENAME, line, why
    bad = 1
}
FNR == 1 { split(layer(FILENAME), own, " ") }
/^[ \t]*#[ \t]*include[ \t]*[<"]/ {
    line = $0
    sub(/^[ \t]*/, "", line)
    if (line ~ /<wx\//) {
        if (own[2] == "core")
            fail("a core includes no wx")
        next
    }
    if (!match(line, /"[^"]+"/))
        next
    target = substr(line, RSTART + 1, RLENGTH - 2)
    if (index(target, "/") == 0)
        next # beside the file, or generated
    split(target, tparts, "/")
    if (tparts[1] == "tests") {
        fail("only tests include tests/")
        next
    }
    split(layer(target), theirs, " ")
    if (theirs[1] == "")
        next
    if (own[1] == "bench") {
        if (tparts[1] == "app" && tparts[2] == "ui")
            fail("bench drivers never include app/ui")
        next
    }
    if (own[1] == "cli") {
        if (theirs[1] != "cli" && theirs[1] != "0" && theirs[1] != "1" && theirs[1] != "2")
            fail("cli includes platform, engine and json only")
        next
    }
    if (theirs[1] == "cli" || theirs[1] == "bench")
        fail("includes point down the layers")
    else if (own[2] == "core" && theirs[2] == "ui")
        fail("a core includes no ui folder")
    else if (theirs[1] + 0 > own[1] + 0)
        fail("includes point down the layers")
}
END { exit bad }
'
dirs=
for d in platform engine json cli grid editor explorer app bench; do
    if [ -d "$d" ]; then dirs="$dirs $d"; fi
done
[ -n "$dirs" ] || { echo "check_layers: no source folders in $root" >&2; exit 1; }
# shellcheck disable=SC2086 # the folder names have no blanks
find $dirs -type f \( -name '*.h' -o -name '*.hpp' -o -name '*.cpp' -o -name '*.c' \) -print0 |
    sort -z | xargs -0 awk "$check"
