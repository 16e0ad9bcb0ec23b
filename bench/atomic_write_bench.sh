#!/usr/bin/env bash
# The text writer's atomic replace (qv-write-text) on one folder:
#   COUNT writes of a generated text (3 MB) in a row, wall-clock time and peak memory, against
#   the same steps in python3 (write, fsync, os.replace, folder fsync; one process), COUNT times;
#   KILLS writers killed with SIGKILL at random moments during COUNT writes: what they leave
#   beside the target (files and bytes) and whether the target is still whole;
#   the longest file name (230 to 255 bytes) that can be saved.
# Usage: bench/atomic_write_bench.sh [build dir] [MB] [COUNT] [KILLS]   (defaults 3, 600, 40)
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${1:-${QV_BUILD_DIR:-build}}
MB=${2:-3}
COUNT=${3:-600}
KILLS=${4:-40}
DRIVER="$BUILD_DIR/bin/qv-write-text"
[ -x "$DRIVER" ] || { echo "bench: $DRIVER not built" >&2; exit 1; }
WORK=$(mktemp -d "${TMPDIR:-/tmp}/quorvin-bench-XXXXXX")
trap 'rm -rf "$WORK"' EXIT

python3 - "$WORK/source.xml" "$MB" <<'PY'
import random, sys
path, mb = sys.argv[1], int(sys.argv[2])
rng = random.Random(20261214)
words = ["element", "attribute", "café", "Straße", "日本語", "😀", "value", "schema", "12345"]
with open(path, "w", encoding="utf-8") as f:
    f.write("<?xml version='1.0' encoding='UTF-8'?>\n<doc>\n")
    size = 0
    while size < mb * 1000 * 1000:
        line = "<p>" + " ".join(rng.choice(words) for _ in range(12)) + "</p>\n"
        f.write(line)
        size += len(line.encode("utf-8"))
    f.write("</doc>\n")
PY
echo "text: $(stat -c %s "$WORK/source.xml") bytes on $(stat -f -c %T "$WORK") ($WORK)"

now() { date +%s.%N; }
mkdir "$WORK/timed"
TARGET="$WORK/timed/doc.xml"
t0=$(now)
# Peak memory (KB) of the driver, from the kernel's account of the finished child.
python3 -c 'import resource, subprocess, sys
subprocess.run(sys.argv[2:], stdout=subprocess.DEVNULL, check=True)
open(sys.argv[1], "w").write(str(resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss))' \
    "$WORK/peak" "$DRIVER" -n "$COUNT" "$WORK/source.xml" "$TARGET"
t1=$(now)
cmp -s "$TARGET" "$WORK/source.xml" || { echo "bench: the writer wrote other bytes" >&2; exit 1; }
t2=$(now)
python3 - "$WORK/source.xml" "$TARGET" "$COUNT" <<'PY'
import os, sys
source, target, count = sys.argv[1], sys.argv[2], int(sys.argv[3])
data = open(source, "rb").read()
folder = os.path.dirname(target)
for _ in range(count):
    fd = os.open(target + ".tmp", os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o644)
    os.write(fd, data)
    os.fsync(fd)
    os.close(fd)
    os.replace(target + ".tmp", target)
    d = os.open(folder, os.O_RDONLY)
    os.fsync(d)
    os.close(d)
PY
t3=$(now)
awk -v q0="$t0" -v q1="$t1" -v d0="$t2" -v d1="$t3" -v n="$COUNT" -v peak="$(cat "$WORK/peak")" 'BEGIN {
    printf "%d writes: qv-write-text %.2f s (%.2f ms each), peak %.1f MB\n", n, q1 - q0, (q1 - q0) * 1000 / n, peak / 1024
    printf "%d writes: python3 write+fsync+replace %.2f s (%.2f ms each)\n", n, d1 - d0, (d1 - d0) * 1000 / n
    printf "ratio: %.2f\n", (q1 - q0) / (d1 - d0)
}'

mkdir "$WORK/killed"
TARGET="$WORK/killed/doc.xml"
cp "$WORK/source.xml" "$TARGET"
RANDOM=20261214
for _ in $(seq "$KILLS"); do
    "$DRIVER" -n "$COUNT" "$WORK/source.xml" "$TARGET" >/dev/null &
    pid=$!
    sleep "0.$(( RANDOM % 250 + 50 ))"
    kill -9 "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
done
left=$(find "$WORK/killed" -mindepth 1 ! -name doc.xml | wc -l)
bytes=$(find "$WORK/killed" -mindepth 1 ! -name doc.xml -printf '%s\n' | awk '{ s += $1 } END { print s + 0 }')
whole=no
cmp -s "$TARGET" "$WORK/source.xml" && whole=yes
echo "killed writers: $KILLS, files left beside the target: $left ($bytes bytes), target whole: $whole"

mkdir "$WORK/names"
printf 'short\n' > "$WORK/short.txt"
longest=0 failure=""
for length in $(seq 230 255); do
    name=$(printf '%*s' $((length - 4)) '' | tr ' ' n).xml
    if out=$("$DRIVER" "$WORK/short.txt" "$WORK/names/$name"); then
        longest=$length
    elif [ -z "$failure" ]; then
        failure="; first failure at $length bytes: ${out#*: }"
    fi
done
echo "longest file name saved: $longest bytes (tried 230 to 255)$failure"
