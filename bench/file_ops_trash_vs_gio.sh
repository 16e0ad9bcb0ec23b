#!/usr/bin/env bash
# Moves COUNT (1,000) small files to the desktop's trash with qv-file-ops trash (the File
# Explorer's Delete, one call over all the paths) against `gio trash` over as many files, both
# under the same private HOME and XDG_DATA_HOME (the trash is theirs). Wall time, best of RUNS
# (default 3), fresh files before every run, the two sides taking turns; target ratio <= 1.5.
# Checks that every file went to the trash with its record.
# Usage: bench/file_ops_trash_vs_gio.sh [build dir] [count]
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${1:-${QV_BUILD_DIR:-build}}
COUNT=${2:-1000}
RUNS=${RUNS:-3}
DRIVER="$BUILD_DIR/bin/qv-file-ops"
[ -x "$DRIVER" ] || { echo "bench: $DRIVER not built" >&2; exit 1; }
command -v gio >/dev/null || { echo "bench: gio missing (libglib2.0-bin)" >&2; exit 1; }
WORK=$(mktemp -d "${TMPDIR:-/tmp}/quorvin-bench-XXXXXX")
trap 'rm -rf "$WORK"' EXIT
export HOME="$WORK/home" XDG_DATA_HOME="$WORK/home/.local/share"
mkdir -p "$XDG_DATA_HOME"

make_files() {
    rm -rf "$HOME/files" "$XDG_DATA_HOME/Trash"
    mkdir -p "$HOME/files"
    python3 - "$HOME/files" "$COUNT" <<'PY'
import sys
folder, count = sys.argv[1], int(sys.argv[2])
for i in range(count):
    with open(f"{folder}/file{i:05d}.xml", "w") as f:
        f.write(f"<file n='{i}'/>\n")
PY
}

# One timed run of a command over fresh files: seconds.
run_once() {
    make_files
    local files=("$HOME"/files/*) t0 t1 gone infos
    t0=$(date +%s.%N)
    "$@" "${files[@]}" >/dev/null || { echo "bench: failed: $1" >&2; exit 1; }
    t1=$(date +%s.%N)
    gone=$(find "$XDG_DATA_HOME/Trash/files" -type f | wc -l)
    infos=$(find "$XDG_DATA_HOME/Trash/info" -name '*.trashinfo' | wc -l)
    [ "$gone" = "$COUNT" ] && [ "$infos" = "$COUNT" ] && [ -z "$(ls -A "$HOME/files")" ] ||
        { echo "bench: $1 left $gone files and $infos records in the trash" >&2; exit 1; }
    awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.6f", b - a }'
}

less_than() { awk -v t="$1" -v b="$2" 'BEGIN { exit !(t < b) }'; }

# The two sides take turns, so that a change of the machine's load meets both alike.
q="" g=""
for _ in $(seq "$RUNS"); do
    t=$(run_once "$DRIVER" trash)
    if [ -z "$q" ] || less_than "$t" "$q"; then q=$t; fi
    t=$(run_once gio trash)
    if [ -z "$g" ] || less_than "$t" "$g"; then g=$t; fi
done
q=$(printf '%.3f' "$q")
g=$(printf '%.3f' "$g")
printf '%-44s %9s %9s %7s %8s\n' "input (load: $(cut -d' ' -f1-3 /proc/loadavg))" "qv s" "gio s" "ratio" "target"
printf '%-44s %9s %9s %7.2f %8s\n' "$COUNT small files to the trash" "$q" "$g" \
    "$(awk -v a="$q" -v b="$g" 'BEGIN { print a / b }')" "<= 1.5"
