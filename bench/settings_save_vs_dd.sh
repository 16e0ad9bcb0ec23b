#!/usr/bin/env bash
# Times a first-start settings save against writing the same bytes with standard tools:
#   qv-settings --save with no hive yet (the record, font, colours and extensions: four saves)
#   vs the hive it wrote, written four times with `dd conv=fsync` and put in place with `mv`.
# Both run in one folder (one file system), alternating, N rounds each; the totals are compared.
# Usage: bench/settings_save_vs_dd.sh [build dir]   (env ROUNDS: default 50)
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${1:-${QV_BUILD_DIR:-build}}
ROUNDS=${ROUNDS:-50}
DRIVER="$BUILD_DIR/bin/qv-settings"
[ -x "$DRIVER" ] || { echo "bench: $DRIVER not built" >&2; exit 1; }
WORK=$(mktemp -d "${TMPDIR:-/tmp}/quorvin-bench-XXXXXX")
trap 'rm -rf "$WORK"' EXIT
export XDG_CONFIG_HOME="$WORK/config" XDG_DATA_HOME="$WORK/data" HOME="$WORK"
HIVE="$XDG_CONFIG_HOME/Ostrelin/HKEY_CURRENT_USER.reg"

"$DRIVER" --save >/dev/null
[ -s "$HIVE" ] || { echo "bench: no hive written at $HIVE" >&2; exit 1; }
cp "$HIVE" "$WORK/hive-bytes"
echo "hive: $(stat -c %s "$WORK/hive-bytes") bytes on $(stat -f -c %T "$WORK") ($WORK)"

now() { date +%s.%N; }
qv_total=0 dd_total=0
for _ in $(seq "$ROUNDS"); do
    rm -f "$HIVE"
    t0=$(now)
    "$DRIVER" --save >/dev/null
    t1=$(now)
    cmp -s "$HIVE" "$WORK/hive-bytes" || { echo "bench: the save wrote other bytes" >&2; exit 1; }
    rm -f "$HIVE"
    t2=$(now)
    for _ in 1 2 3 4; do
        dd if="$WORK/hive-bytes" of="$HIVE.tmp" conv=fsync status=none
        mv "$HIVE.tmp" "$HIVE"
    done
    t3=$(now)
    qv_total=$(awk -v a="$qv_total" -v s="$t0" -v e="$t1" 'BEGIN { printf "%.9f", a + e - s }')
    dd_total=$(awk -v a="$dd_total" -v s="$t2" -v e="$t3" 'BEGIN { printf "%.9f", a + e - s }')
done
awk -v q="$qv_total" -v d="$dd_total" -v n="$ROUNDS" 'BEGIN {
    printf "qv-settings --save (first start, 4 saves): %.4f s per run\n", q / n
    printf "dd conv=fsync + mv, 4 times:               %.4f s per run\n", d / n
    printf "ratio: %.2f (target <= 2.0)\n", q / d
}'
