#!/bin/bash
# Keys typed into a one-line document of MB megabytes (default 40) in the text view, as the
# editor has it (the long line left uncoloured, word wrap held off by it), against the same view
# with the component's lexer set to none (which styles nothing: what is left is the component's
# layout of the whole line at each change), in one run on a private X server. Prints each side's
# time to open and its median and slowest key over KEYS keys (default 10).
# Usage: bench/long_line_keys.sh [build-dir] [megabytes] [keys]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
mb=${2:-40}
keys=${3:-10}
. "$here/app_bench_env.sh"
driver=$build/bin/qv-long-line-keys
[ -x "$driver" ] || { echo "missing $driver: build the project first" >&2; exit 2; }
work=$(mktemp -d "${TMPDIR:-/tmp}/qv-bench.XXXXXX")
trap 'rm -rf "$work" "$home"' EXIT INT TERM
python3 - "$work/line.xml" "$mb" <<'PY'
import sys
part = '<a x="1">text &amp; more</a>'
count = int(sys.argv[2]) * 1024 * 1024 // len(part)
with open(sys.argv[1], "w") as out:
    out.write("<r>" + part * count + "</r>\n")
PY
echo "load: $(uptime)"
echo "styled:   $("$driver" "$work/line.xml" "$keys")"
echo "unstyled: $(QV_KEYS_PROBE=nolex "$driver" "$work/line.xml" "$keys")"
