# Sourced by the desktop program's bench scripts (after `set -euo pipefail`, with the script's
# arguments): re-runs the script on a private X server (1280x1024), then gives it a private
# HOME and XDG folders, removed at exit. Sets build (first argument, default build) and timer.
if [ -z "${QV_BENCH_IN_X:-}" ]; then
    export QV_BENCH_IN_X=1 GDK_BACKEND=x11 NO_AT_BRIDGE=1 GSETTINGS_BACKEND=memory
    exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$@"
fi
build=$(cd "${1:-build}" && pwd)
timer="$build/bin/qv-time-to-map"
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
mkdir -p "$home/runtime" && chmod 700 "$home/runtime"
export HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" XDG_CACHE_HOME="$home/cache" \
    XDG_RUNTIME_DIR="$home/runtime"
# A first start would offer the example files in a dialog: timed starts are not first starts.
mkdir -p "$XDG_CONFIG_HOME/Ostrelin" && chmod 700 "$XDG_CONFIG_HOME" "$XDG_CONFIG_HOME/Ostrelin"
printf '%s\n' '# Quorvin settings store (registry hive), format 1' '[Software]' '[Software\Ostrelin]' \
    '"ShowOpenSampleFilesDlg"=dword:00000000' >"$XDG_CONFIG_HOME/Ostrelin/HKEY_CURRENT_USER.reg"
