#!/bin/bash
# Opens a generated JSON document (MB megabytes, default 20) in the grid: read and decode as the
# editor does, the node tree, the boxes, the first layout and the first paint of the grid window
# (qv-grid-load), against the bare editor component loading the same bytes and colouring them in
# full with its own JSON lexer (qv-editor-load's baseline), in one run on a private X server.
# Prints both times, their ratio and the parts of ours.
# Usage: bench/grid_load.sh [build-dir] [megabytes]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
mb=${2:-20}
. "$here/app_bench_env.sh"
driver=$build/bin/qv-grid-load
[ -x "$driver" ] || { echo "missing $driver: build the project first" >&2; exit 2; }

work=$(mktemp -d "${TMPDIR:-/tmp}/qv-bench.XXXXXX")
trap 'rm -rf "$work" "$home"' EXIT INT TERM
python3 "$here/gen_json.py" valid "$work/doc.json" "$mb"
echo "load: $(uptime)"
line=$(QV_BENCH_DETAIL=1 "$driver" "$work/doc.json" 2>"$work/detail")
ours=${line#ours=}; ours=${ours%% *}
widget=${line##*widget=}
ratio=$(awk -v o="$ours" -v w="$widget" 'BEGIN { printf "%.2f", o / w }')
echo "doc.json ($(du -m "$work/doc.json" | cut -f1) MB): ours=${ours}s widget=${widget}s ratio=$ratio (target <= 2.0)"
grep -v '^widget' "$work/detail" | sed 's/^/  ours: /'
