#!/usr/bin/env bash
# The test suite as a small, busy CI machine runs it: pinned to two processor cores, with a busy
# loop on every other core of this machine, several times in a row (three by default). A test
# whose verdict depends on how fast the machine is fails here sooner or later.
#
#   scripts/stress-tests.sh [--runs N] [--cores A,B] [ctest arguments...]
#       e.g. scripts/stress-tests.sh --runs 1 -L gui
#
# Builds first (scripts/setup.sh, not pinned), then runs ctest as ./test.sh does on a two-core
# machine (-j 2). Prints each run's time, its result and the load average seen during it (the
# 1-minute figure, sampled every 10 s); the logs are kept in $QV_BUILD_DIR/stress/. Exits 1 when
# any run failed.
set -euo pipefail
cd "$(dirname "$0")/.."

runs=3
cores=""
while [ $# -gt 0 ]; do
    case "$1" in
    --runs)
        runs=$2
        shift 2
        ;;
    --cores)
        cores=$2
        shift 2
        ;;
    *) break ;;
    esac
done

# The cores this script may use; by default the last two of them run the tests.
allowed=$(taskset -pc $$ | sed 's/.*: //')
expand() {
    local part
    for part in ${1//,/ }; do
        if [[ $part == *-* ]]; then seq "${part%-*}" "${part#*-}"; else echo "$part"; fi
    done
}
mapfile -t all < <(expand "$allowed")
if [ -z "$cores" ]; then
    if [ "${#all[@]}" -lt 2 ]; then
        echo "stress-tests: needs two cores, has ${#all[@]}" >&2
        exit 2
    fi
    cores="${all[-2]},${all[-1]}"
fi
mapfile -t pinned < <(expand "$cores")

BUILD_DIR=${QV_BUILD_DIR:-build}
scripts/setup.sh
mkdir -p "$BUILD_DIR/stress"

loops=()
sampler=""
cleanup() {
    local pid
    for pid in "${loops[@]}" $sampler; do
        kill "$pid" 2>/dev/null || true
    done
    wait 2>/dev/null || true
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

busy=()
for core in "${all[@]}"; do
    [[ " ${pinned[*]} " == *" $core "* ]] && continue
    taskset -c "$core" sh -c 'while :; do :; done' &
    loops+=($!)
    busy+=("$core")
done
echo "stress-tests: tests on cores $cores (ctest -j ${#pinned[@]}), busy loops on ${busy[*]:-no other core}"

failed=0
for run in $(seq "$runs"); do
    log="$BUILD_DIR/stress/run-$run.log"
    loads="$BUILD_DIR/stress/run-$run.load"
    : >"$loads"
    (while :; do
        cut -d' ' -f1 /proc/loadavg >>"$loads"
        sleep 10
    done) &
    sampler=$!
    start=$(date +%s)
    status=0
    taskset -c "$cores" ctest --test-dir "$BUILD_DIR" --output-on-failure -j "${#pinned[@]}" "$@" >"$log" 2>&1 ||
        status=$?
    end=$(date +%s)
    kill "$sampler" 2>/dev/null || true
    wait "$sampler" 2>/dev/null || true
    sampler=""
    cut -d' ' -f1 /proc/loadavg >>"$loads"
    load=$(awk '{ s += $1; if (NR == 1 || $1 < lo) lo = $1; if ($1 > hi) hi = $1 }
                END { printf "load %.1f-%.1f (mean %.1f)", lo, hi, s / NR }' "$loads")
    summary=$(grep -E '^[0-9]+% tests passed' "$log" || echo "no summary (see $log)")
    elapsed=$((end - start))
    printf 'run %d: %dm%02ds, %s, %s\n' "$run" $((elapsed / 60)) $((elapsed % 60)) "$load" "$summary"
    if [ "$status" -ne 0 ]; then
        failed=1
        sed -n '/^The following tests FAILED:/,$p' "$log"
    fi
done
exit "$failed"
