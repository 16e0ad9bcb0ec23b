#!/bin/sh
# Times reading a 200 MB UTF-8 text file into UTF-16 (qv-read-text) against
# `iconv -f UTF-8 -t UTF-16LE` on the same file, in the same run.
# Usage: bench/read_text_vs_iconv.sh [build-dir] [megabytes]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build}
mb=${2:-200}
driver=$build/bin/qv-read-text
[ -x "$driver" ] || { echo "missing $driver: build the project first" >&2; exit 2; }
command -v iconv >/dev/null || { echo "missing iconv" >&2; exit 2; }

work=$(mktemp -d "${TMPDIR:-/tmp}/qv-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT INT TERM
file=$work/mixed-utf8.txt

# Reproducible text: mostly ASCII lines with Latin, Greek, CJK and emoji words mixed in.
python3 - "$file" "$mb" <<'PY'
import random, sys
path, mb = sys.argv[1], int(sys.argv[2])
rng = random.Random(20261214)
ascii_words = ["element", "attribute", "value", "schema", "<item id=\"42\">", "</item>",
               "the", "quick", "brown", "fox", "validation", "12345", "namespace"]
other_words = ["café", "Straße", "naïve", "Ελληνικά", "русский", "日本語テキスト", "中文",
               "العربية", "😀", "𝔘𝔫𝔦𝔠𝔬𝔡𝔢"]
lines = []
for _ in range(4000):
    words = [rng.choice(other_words) if rng.random() < 0.15 else rng.choice(ascii_words)
             for _ in range(rng.randint(4, 16))]
    lines.append(" ".join(words))
block = ("\n".join(lines) + "\n").encode("utf-8")
target = mb * 1000 * 1000
with open(path, "wb") as f:
    written = 0
    while written + len(block) <= target:
        f.write(block)
        written += len(block)
    # Pad with ASCII to the exact size.
    f.write(b"x" * (target - written))
PY

now() { date +%s.%N; }
# Warm the page cache once for both.
cat "$file" > /dev/null

best() { # best of three wall-clock runs of "$@"
    b=""
    for i in 1 2 3; do
        s=$(now); "$@" > /dev/null; e=$(now)
        t=$(awk -v s="$s" -v e="$e" 'BEGIN { printf "%.6f", e - s }')
        if [ -z "$b" ] || awk -v t="$t" -v b="$b" 'BEGIN { exit !(t < b) }'; then b=$t; fi
    done
    echo "$b"
}
run_iconv() { iconv -f UTF-8 -t UTF-16LE "$file"; }

"$driver" "$file"
t_qv=$(best "$driver" "$file")
t_iconv=$(best run_iconv)
ratio=$(awk -v a="$t_qv" -v b="$t_iconv" 'BEGIN { printf "%.6f", a / b }')
printf 'file: %s MB UTF-8 (mixed)\n' "$mb"
printf 'ReadTextFile (qv-read-text): %.3f s\n' "$t_qv"
printf 'iconv -f UTF-8 -t UTF-16LE:  %.3f s\n' "$t_iconv"
printf 'ratio: %.3f (target <= 1.0)\n' "$ratio"
