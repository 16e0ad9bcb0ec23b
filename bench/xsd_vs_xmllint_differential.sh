#!/usr/bin/env bash
# The whole differential check of schema verdicts against xmllint: the generated table of XML
# Schema datatypes x facets x boundary values and the pattern corpus
# (tests/cli/xsd_differential/xsd_differential.py; the test suite runs every 50th case). Prints the
# count of cases, of known differences and every unexplained one; with --list every verdict.
# Usage: bench/xsd_vs_xmllint_differential.sh [build dir | quorvin binary] [--list]
set -euo pipefail
cd "$(dirname "$0")/.."
TARGET=${1:-${QV_BUILD_DIR:-build}}
TOOL=$TARGET
[ -d "$TARGET" ] && TOOL="$TARGET/bin/quorvin"
[ -x "$TOOL" ] || { echo "bench: $TOOL not built" >&2; exit 1; }
command -v xmllint >/dev/null || { echo "bench: xmllint missing (libxml2-utils)" >&2; exit 1; }
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
start=$(date +%s.%N)
status=0
python3 tests/cli/xsd_differential/xsd_differential.py --quorvin "$TOOL" ${2:+"$2"} || status=$?
echo "wall-clock: $(awk -v s="$start" -v e="$(date +%s.%N)" 'BEGIN { printf "%.1f s", e - s }')"
exit $status
