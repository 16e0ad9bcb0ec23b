#!/usr/bin/env bash
# The report list against wxListCtrl in report mode: N (100,000) message rows filled up to the
# first paint, then each list scrolled from end to end in 100 painted steps (qv-report-view),
# on a private X server. Prints both figures and their ratios.
#   bench/report_view.sh [build] [N]
set -euo pipefail
. "$(dirname "$0")/app_bench_env.sh"
rows=${2:-100000}

out=$("$build/bin/qv-report-view" "$rows")
echo "rows: $rows"
echo "$out"
field() { sed -n "s/.*$1=\\([0-9.]*\\).*/\\1/p" <<<"$out"; }
awk -v fo="$(field fill-ours)" -v fl="$(field fill-list)" -v so="$(field scroll-ours)" -v sl="$(field scroll-list)" \
    'BEGIN {printf "ratio fill %.2f, scroll %.2f (target <= 1.0)\n", fo / fl, so / sl}'
