#!/bin/bash
# Opens a generated XML and a generated JSON document (MB megabytes each, default 50) in the
# text view and colours them in full with folding (qv-editor-load: read and decode as the editor
# does, then the view with its lexer), against the bare editor component loading the same bytes
# with its own XML or JSON lexer, in one run on a private X server. Prints both times and their
# ratio per file.
# Usage: bench/editor_load.sh [build-dir] [megabytes]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
mb=${2:-50}
. "$here/app_bench_env.sh"
driver=$build/bin/qv-editor-load
[ -x "$driver" ] || { echo "missing $driver: build the project first" >&2; exit 2; }

work=$(mktemp -d "${TMPDIR:-/tmp}/qv-bench.XXXXXX")
trap 'rm -rf "$work" "$home"' EXIT INT TERM
python3 "$here/gen_json.py" valid "$work/doc.json" "$mb"
python3 - "$work/doc.xml" "$mb" <<'PY'
import random, sys
rng = random.Random(20261214)
words = ["alpha", "beta", "gamma", "café", "Straße", "日本語", "😀", "value"]
limit = int(sys.argv[2]) * 1024 * 1024
with open(sys.argv[1], "w", encoding="utf-8") as out:
    out.write('<?xml version="1.0" encoding="UTF-8"?>\n<!-- generated -->\n<orders>\n')
    size = 0
    i = 0
    while size < limit:
        w = " ".join(rng.choice(words) for _ in range(6))
        part = (f'  <order id="o{i}" status="{rng.choice(["open", "paid"])}">\n'
                f'    <customer ref="c{rng.randint(1, 9999)}">{w}</customer>\n'
                f'    <!-- note {i} -->\n'
                f'    <line qty="{rng.randint(1, 9)}" price="{rng.random() * 100:.2f}">{w} &amp; more</line>\n'
                f'  </order>\n')
        out.write(part)
        size += len(part.encode())
        i += 1
    out.write('</orders>\n')
PY
echo "load: $(uptime)"
for f in doc.xml doc.json; do
    line=$("$driver" "$work/$f")
    ours=${line#ours=}; ours=${ours%% *}
    widget=${line##*widget=}
    ratio=$(awk -v o="$ours" -v w="$widget" 'BEGIN { printf "%.2f", o / w }')
    echo "$f ($(du -m "$work/$f" | cut -f1) MB): ours=${ours}s widget=${widget}s ratio=$ratio"
done
