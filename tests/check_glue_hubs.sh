#!/bin/sh
# Fails when a glue class (a class defined in app/ui/LApp*.h) names another glue class that is
# not a hub (ARCHITECTURE.md, "The desktop program"): glue reaches other glue only through the
# narrow services (app/core/DocumentServices.h, app/ui/EditorDocumentServices.h) or the document
# events. LAppGlue, which owns them all, names every one. Each offending line is named with its
# file and the class it names; comments do not count.
#
#   tests/check_glue_hubs.sh [ROOT]     (default: the source tree this script is in)
set -eu
root=${1:-$(dirname "$0")/..}
cd "$root"

# The hubs, which any glue may hold: the Results pane's owner (the Results pane and the Reports
# page, which every check's results reach) and the file list (the File Explorer's folder, list and
# storage, which the commands on the explorer's files read).
hubs="LAppReports LAppFileExplorer"
owner="LAppGlue"

[ -d app/ui ] || { echo "check_glue_hubs: no app/ui in $root" >&2; exit 1; }
headers=$(find app/ui -maxdepth 1 -type f -name 'LApp*.h' | sort)
[ -n "$headers" ] || { echo "check_glue_hubs: no glue headers in $root/app/ui" >&2; exit 1; }
# shellcheck disable=SC2086 # the file names have no blanks
glue=$(awk '/^class LApp[A-Za-z0-9_]*([ \t]|$)/ && !/;[ \t]*$/ { print $2 }' $headers | sort -u | tr '\n' ' ')

# shellcheck disable=SC2086
find app/ui -maxdepth 1 -type f \( -name 'LApp*.h' -o -name 'LApp*.cpp' \) \
    ! -name "$owner.h" ! -name "$owner.cpp" -print | sort |
    xargs awk -v glue="$glue" -v hubs="$hubs" '
BEGIN {
    n = split(glue, classes, " ")
    split(hubs, h, " ")
    for (i in h)
        hub[h[i]] = 1
}
FNR == 1 {
    own = FILENAME
    sub(/.*\//, "", own)
    sub(/\.(h|cpp)$/, "", own)
}
{
    line = $0
    sub(/\/\/.*/, "", line)
    for (i = 1; i <= n; i++) {
        c = classes[i]
        if (c == own || (c in hub))
            continue
        if (match(line, "(^|[^A-Za-z0-9_])" c "([^A-Za-z0-9_]|$)")) {
            printf "%s:%d: %s (glue holds no glue but the hubs: %s)\n", FILENAME, FNR, c, hubs
            bad = 1
        }
    }
}
END { exit bad }' || exit 1
