#!/usr/bin/env bash
# The File Explorer's "Check well-formedness" (F7) over every file of a folder of COUNT (100,000)
# small generated files, in the desktop program's main window (qv-explorer-f7: the folder listed
# and read, every row selected, F7 timed until the run's summary), against the same check of the
# same files without a window (qv-explorer-run --wf, one call). Every 50th file is broken; both
# must find as many. One run each; target ratio <= 2.
# Usage: bench/explorer_f7_vs_driver.sh [build dir] [count]
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${1:-${QV_BUILD_DIR:-build}}
COUNT=${2:-100000}
F7="$BUILD_DIR/bin/qv-explorer-f7"
RUN="$BUILD_DIR/bin/qv-explorer-run"
for d in "$F7" "$RUN"; do [ -x "$d" ] || { echo "bench: $d not built" >&2; exit 1; }; done
WORK=$(mktemp -d "${TMPDIR:-/tmp}/quorvin-bench-XXXXXX")
trap 'rm -rf "$WORK"' EXIT
mkdir -p "$WORK/files" "$WORK/home" "$WORK/state" "$WORK/config" "$WORK/cache" "$WORK/data" "$WORK/tmp"
mkdir -m 0700 "$WORK/runtime"

python3 - "$WORK/files" "$COUNT" <<'PY'
import os, sys
folder, count = sys.argv[1], int(sys.argv[2])
for n in range(count):
    body = "<m" if n % 50 == 49 else "<m><a x='%d'>t</a></m>\n" % n
    with open(os.path.join(folder, "%06d.xml" % n), "w") as f:
        f.write(body)
PY

seconds() {
    local t0 t1
    t0=$(date +%s.%N)
    "$@" >"$WORK/run.txt" 2>/dev/null || true
    t1=$(date +%s.%N)
    awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.3f", b - a }'
}
# COUNT names on one command line: room for them.
ulimit -s unlimited 2>/dev/null || ulimit -s 65536 2>/dev/null || true
rs=$(cd "$WORK/files" && seconds "$OLDPWD/$RUN" --wf ./*.xml)
run_bad=$(grep -c '^not-well-formed ' "$WORK/run.txt" || true)

# The window program: its own X server, home and state.
f7_out=$(HOME="$WORK/home" XDG_CONFIG_HOME="$WORK/config" XDG_STATE_HOME="$WORK/state" \
    XDG_CACHE_HOME="$WORK/cache" XDG_DATA_HOME="$WORK/data" XDG_RUNTIME_DIR="$WORK/runtime" \
    TMPDIR="$WORK/tmp" QV_F7_FOLDER="$WORK/files" \
    tests/support/gui/run-gui-test.sh "$F7" 2>"$WORK/f7.err") ||
    { echo "bench: qv-explorer-f7 failed" >&2; tail -20 "$WORK/f7.err" >&2; exit 1; }
f7_line=$(grep '^f7 ' <<<"$f7_out") || { echo "bench: no timing from qv-explorer-f7" >&2; exit 1; }
rows=$(awk '{print $2}' <<<"$f7_line")
fs=$(awk '{print $4}' <<<"$f7_line")
# The rows hold the parent folder's besides the files.
[ "$rows" = $((COUNT + 1)) ] || { echo "bench: the explorer listed $rows rows for $COUNT files" >&2; exit 1; }
[ "$run_bad" = $((COUNT / 50)) ] || { echo "bench: qv-explorer-run found $run_bad broken files" >&2; exit 1; }

printf '%-44s %9s %9s %7s %8s\n' "input (load: $(cut -d' ' -f1-3 /proc/loadavg))" "F7 s" "driver s" "ratio" "target"
printf '%-44s %9s %9s %7.2f %8s\n' "$COUNT files, every 50th broken" "$fs" "$rs" \
    "$(awk -v a="$fs" -v b="$rs" 'BEGIN { print a / b }')" "<= 2"
