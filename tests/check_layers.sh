#!/bin/sh
# Fails when an include points up the layers (ARCHITECTURE.md):
#   platform < engine < json < grid/core < grid/ui < editor/core < editor/ui < explorer/core
#   < explorer/ui < app/core < app/ui
# A core (and every folder below the desktop program) includes no ui/ folder and no wx; cli
# includes platform, engine and json only; bench drivers never include app/ui; tests include
# anything. Each offending file is named with its include.
#
#   tests/check_layers.sh [ROOT]     (default: the source tree this script is in)
set -eu
root=${1:-$(dirname "$0")/..}
cd "$root"

# The layer of a path inside the tree: "rank kind", kind core (no ui, no wx) or ui; nothing for
# a file outside the layers.
status=0
find platform engine json cli grid editor explorer app bench -type f \
    \( -name '*.h' -o -name '*.hpp' -o -name '*.cpp' -o -name '*.c' \) 2>/dev/null | sort >"${TMPDIR:-/tmp}/qv-layers.$$"
trap 'rm -f "${TMPDIR:-/tmp}/qv-layers.$$"' EXIT

awk '
function layer(path,    parts, n) {
    n = split(path, parts, "/")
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
function fail(file, line, why) {
    printf "%s: %s (%s)\n", file, line, why
    bad = 1
}
FNR == 1 {
    file = FILENAME
    split(layer(file), own, " ")
}
/^[ \t]*#[ \t]*include[ \t]*[<"]/ {
    line = $0
    sub(/^[ \t]*/, "", line)
    if (match(line, /<wx\//)) {
        if (own[2] == "core")
            fail(file, line, "a core includes no wx")
        next
    }
    if (!match(line, /"[^"]+"/))
        next
    target = substr(line, RSTART + 1, RLENGTH - 2)
    if (index(target, "/") == 0)
        next # beside the file, or generated
    split(target, tparts, "/")
    if (tparts[1] == "tests") {
        fail(file, line, "only tests include tests/")
        next
    }
    split(layer(target), theirs, " ")
    if (theirs[1] == "")
        next
    if (own[1] == "bench") {
        if (tparts[1] == "app" && tparts[2] == "ui")
            fail(file, line, "bench drivers never include app/ui")
        next
    }
    if (own[1] == "cli") {
        if (theirs[1] != "cli" && !(theirs[1] == "0" || theirs[1] == "1" || theirs[1] == "2"))
            fail(file, line, "cli includes platform, engine and json only")
        next
    }
    if (theirs[1] == "cli" || theirs[1] == "bench") {
        fail(file, line, "includes point down the layers")
        next
    }
    if (own[2] == "core" && theirs[2] == "ui") {
        fail(file, line, "a core includes no ui folder")
        next
    }
    if (theirs[1] + 0 > own[1] + 0)
        fail(file, line, "includes point down the layers")
}
END { exit bad }
' $(cat "${TMPDIR:-/tmp}/qv-layers.$$") || status=1
exit $status
