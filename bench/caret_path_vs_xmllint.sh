#!/bin/bash
# The parent path at the end of a generated XML document (MB megabytes, default 10): the text
# view's backward scan over the XML lexer's styles in 20 ms slices until it reaches the start
# (qv-caret-path --bench; the colouring, done once when a document opens, is reported apart),
# against `xmllint --stream --noout` reading the same file, on a private X server. Prints both
# times (best of three) and their ratio.
# Usage: bench/caret_path_vs_xmllint.sh [build-dir] [megabytes]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
mb=${2:-10}
. "$here/app_bench_env.sh"
driver=$build/bin/qv-caret-path
[ -x "$driver" ] || { echo "missing $driver: build the project first" >&2; exit 2; }
command -v xmllint >/dev/null || { echo "xmllint is not installed" >&2; exit 2; }

work=$(mktemp -d "${TMPDIR:-/tmp}/qv-bench.XXXXXX")
trap 'rm -rf "$work" "$home"' EXIT INT TERM
python3 - "$work/doc.xml" "$mb" <<'PY'
import random, sys
rng = random.Random(20261215)
words = ["alpha", "beta", "café", "Straße", "日本語", "😀"]
limit = int(sys.argv[2]) * 1024 * 1024
with open(sys.argv[1], "w", encoding="utf-8") as out:
    out.write('<?xml version="1.0" encoding="UTF-8"?>\n<orders>\n')
    size, i = 0, 0
    while size < limit:
        w = " ".join(rng.choice(words) for _ in range(5))
        part = (f'  <order id="o{i}" status="{rng.choice(["open", "paid"])}">\n'
                f'    <customer ref="c{rng.randint(1, 9999)}">{w}</customer>\n'
                f'    <!-- note {i} --><line qty="{rng.randint(1, 9)}"/>\n'
                f'  </order>\n')
        out.write(part)
        size += len(part.encode())
        i += 1
    out.write('  <last><deep>here')
PY
echo "load: $(uptime)"
runs=""
for round in 1 2 3; do
    line=$("$driver" --bench "$work/doc.xml" 2>&1 >"$work/path.txt" | grep '^slices=')
    start=$(date +%s.%N)
    xmllint --stream --noout "$work/doc.xml" 2>/dev/null || true
    end=$(date +%s.%N)
    runs="$runs$line start=$start end=$end
"
done
echo "path: $(cat "$work/path.txt")"
python3 - "$mb" <<PY
import re, sys
runs = [dict(re.findall(r"(\w+)=([0-9.]+)", l)) for l in """$runs""".strip().splitlines()]
scan = min(float(r["scan"]) for r in runs)
colour = min(float(r["colour"]) for r in runs)
lint = min(float(r["end"]) - float(r["start"]) for r in runs)
slices = runs[0]["slices"]
print(f"doc.xml {sys.argv[1]} MB: scan={scan:.3f}s ({slices} slices) xmllint={lint:.3f}s "
      f"ratio={scan / lint:.2f} (colouring once at open: {colour:.3f}s)")
PY
echo "load: $(uptime)"
