#!/usr/bin/env bash
# Time and peak memory of the console tool's batch mode on hostile settings files, with xmllint
# on the same files in the same run:
#   deep      a batch_units element holding <a> nested 1,000,000 deep
#   comment   a comment of 200 MiB before the batch_units element
# Usage: bench/batch_settings_hostile_vs_xmllint.sh [build dir | quorvin binary]
# Every run is capped at CPU_LIMIT seconds of CPU (120) and MEM_LIMIT KB of address space (4 GB),
# so that a tool without the guards cannot take the machine; a capped run shows the signal that
# ended it. Inputs are generated into a temporary folder, removed at the end.
set -euo pipefail
cd "$(dirname "$0")/.."
TARGET=${1:-${QV_BUILD_DIR:-build}}
TOOL=$TARGET
[ -d "$TARGET" ] && TOOL="$TARGET/bin/quorvin"
TOOL=$(realpath "$TOOL")
[ -x "$TOOL" ] || { echo "bench: $TOOL not built" >&2; exit 1; }
command -v xmllint >/dev/null || { echo "bench: xmllint missing (libxml2-utils)" >&2; exit 1; }
CPU_LIMIT=${CPU_LIMIT:-120}
MEM_LIMIT=${MEM_LIMIT:-4000000}
WORK=$(mktemp -d "${TMPDIR:-/tmp}/quorvin-settings-XXXXXX")
trap 'rm -rf "$WORK"' EXIT
export XDG_DATA_HOME="$WORK/data" XDG_CONFIG_HOME="$WORK/config"
mkdir -p "$XDG_DATA_HOME" "$XDG_CONFIG_HOME"

python3 - "$WORK" <<'PY'
import os, sys
w = sys.argv[1]
head = '<batch_settings><batch_units><log_document path="log.xml"/>'
tail = '</batch_units></batch_settings>\n'
n = 1000000
with open(os.path.join(w, "deep.xml"), "w") as f:
    f.write(head + "<a>" * n + "</a>" * n + tail)
with open(os.path.join(w, "comment.xml"), "w") as f:
    f.write("<batch_settings><!--")
    chunk = "x" * (1 << 20)
    for _ in range(200):
        f.write(chunk)
    f.write("-->" + head[len("<batch_settings>"):] + tail)
PY

run() { # label, then the command
    local label=$1
    shift
    local report secs kb rc
    report=$( (cd "$WORK" && /usr/bin/time -f "%e %M %x" bash -c \
        "ulimit -t $CPU_LIMIT -v $MEM_LIMIT; exec \"\$@\" >out.txt 2>&1" run "$@") 2>&1) || true
    read -r secs kb rc <<<"$(tail -1 <<<"$report")"
    case "$report" in
    *"terminated by signal"*) rc="signal $(grep -o 'signal [0-9]*' <<<"$report" | cut -d' ' -f2)" ;;
    esac
    printf '%-26s %8.2f s %9d KB  exit %-9s %s\n' "$label" "$secs" "$kb" "$rc" \
        "$(grep -m1 -e '^Reason' -e '^Error' "$WORK/out.txt" || true)"
}

echo "tool: $TOOL  (load: $(cut -d' ' -f1-3 /proc/loadavg))"
for f in deep comment; do
    run "$f quorvin" "$TOOL" $f.xml
    run "$f xmllint" xmllint --noout $f.xml
done
