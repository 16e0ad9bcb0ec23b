#!/bin/bash
# Keys typed into a one-line document of MB megabytes (default 40) in the text view, as the
# editor has it (the long line left uncoloured in short runs of look-alike styles, word wrap held
# off by it), against the same view with the component's lexer set to none and the line in one
# style (what is left is the component's own layout of the whole line at each change, which keeps
# the widths of short repeated runs only), in one run on a private X server. Prints each side's
# time to open and its median and slowest key over KEYS keys (default 10; the one-style side
# BASELINE_KEYS, default 3: a key there takes tens of seconds), for each SHAPE of line
# (default all three): "repeat" (one short element over and over), "records" (minified records
# `<rec id="N"><name>Item N</name><v>M</v></rec>`, N counting up, M varying) and "numbers"
# (numbers that never repeat, as a data dump's).
# Usage: bench/long_line_keys.sh [build-dir] [megabytes] [keys] [shape...]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
mb=${2:-40}
keys=${3:-10}
shapes=("${@:4}")
[ ${#shapes[@]} -gt 0 ] || shapes=(repeat records numbers)
. "$here/app_bench_env.sh"
driver=$build/bin/qv-long-line-keys
[ -x "$driver" ] || { echo "missing $driver: build the project first" >&2; exit 2; }
work=$(mktemp -d "${TMPDIR:-/tmp}/qv-bench.XXXXXX")
trap 'rm -rf "$work" "$home"' EXIT INT TERM
echo "load: $(uptime)"
for shape in "${shapes[@]}"; do
    python3 - "$work/$shape.xml" "$mb" "$shape" <<'PY'
import random, sys
path, mb, shape = sys.argv[1], int(sys.argv[2]), sys.argv[3]
size = mb * 1024 * 1024
rng = random.Random(7)
parts, total, n = [], 0, 0
while total < size:
    n += 1
    if shape == "repeat":
        part = '<a x="1">text &amp; more</a>'
    elif shape == "records":
        part = '<rec id="%d"><name>Item %d</name><v>%d</v></rec>' % (n, n, rng.randrange(10**9))
    else:
        part = '<n>%d.%06d</n>' % (n * 7919 + rng.randrange(7919), rng.randrange(10**6))
    parts.append(part)
    total += len(part)
with open(path, "w") as out:
    out.write("<r>" + "".join(parts) + "</r>\n")
PY
    echo "$shape styled:   $("$driver" "$work/$shape.xml" "$keys")"
    echo "$shape one style: $(QV_KEYS_PROBE=nolex "$driver" "$work/$shape.xml" "${BASELINE_KEYS:-3}")"
done
