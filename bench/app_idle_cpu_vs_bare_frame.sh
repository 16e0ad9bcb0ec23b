#!/usr/bin/env bash
# Processor time of the shown, untouched main window: QuorvinApp against the bare wx frame
# program (qv-bare-wx-frame), each measured over SECONDS after it settled, on one private
# X server in one run. Update-UI handlers and idle work must not keep the program busy.
#   bench/app_idle_cpu_vs_bare_frame.sh [build] [seconds]
set -euo pipefail
if [ -z "${QV_BENCH_IN_X:-}" ]; then
    export QV_BENCH_IN_X=1 GDK_BACKEND=x11 NO_AT_BRIDGE=1 GSETTINGS_BACKEND=memory
    exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$@"
fi
build=$(cd "${1:-build}" && pwd)
seconds=${2:-10}
timer="$build/bin/qv-time-to-map"
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
mkdir -p "$home/runtime" && chmod 700 "$home/runtime"
export HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" XDG_CACHE_HOME="$home/cache" \
    XDG_RUNTIME_DIR="$home/runtime"

field() { sed -n "s/.*$1=\\([0-9.-]*\\).*/\\1/p"; }
# The first start seeds the settings; the measured one is a start as users have it.
"$timer" "XML Ostrelin" "$build/bin/QuorvinApp" >/dev/null
app=$("$timer" --idle "$seconds" "XML Ostrelin" "$build/bin/QuorvinApp")
bare=$("$timer" --idle "$seconds" "bare wx frame" "$build/bin/qv-bare-wx-frame")
echo "processor time over ${seconds} s of an idle shown window:"
echo "  QuorvinApp        $(field idle_cpu_s <<<"$app") s   (target <= 0.2 s)"
echo "  bare wx frame     $(field idle_cpu_s <<<"$bare") s"
