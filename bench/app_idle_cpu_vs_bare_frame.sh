#!/usr/bin/env bash
# Processor time of the shown, untouched main window: QuorvinApp against the bare wx frame
# program (qv-bare-wx-frame), each measured over SECONDS after it settled, on one private
# X server in one run. Update-UI handlers and idle work must not keep the program busy.
#   bench/app_idle_cpu_vs_bare_frame.sh [build] [seconds]
set -euo pipefail
. "$(dirname "$0")/app_bench_env.sh"
seconds=${2:-10}

field() { sed -n "s/.*$1=\\([0-9.-]*\\).*/\\1/p"; }
# The first start seeds the settings; the measured one is a start as users have it.
"$timer" "XML Ostrelin" "$build/bin/QuorvinApp" >/dev/null
app=$("$timer" --idle "$seconds" "XML Ostrelin" "$build/bin/QuorvinApp")
bare=$("$timer" --idle "$seconds" "bare wx frame" "$build/bin/qv-bare-wx-frame")
echo "processor time over ${seconds} s of an idle shown window:"
echo "  QuorvinApp        $(field idle_cpu_s <<<"$app") s   (target <= 0.2 s)"
echo "  bare wx frame     $(field idle_cpu_s <<<"$bare") s"
