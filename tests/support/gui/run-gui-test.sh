#!/usr/bin/env bash
# Runs a window test program under a private X server (1280x1024, 24-bit), with GTK on its X11
# backend, without the accessibility bus and with GTK's settings in memory (no session bus
# here). Listing the tests needs no display.
# The server picks a free display itself (-displayfd): parallel runs never race for a number the
# way "xvfb-run -a" does (two servers on one number, or a client holding the other's cookie).
set -u
case " $* " in
*" --gtest_list_tests "*) exec "$@" ;;
esac
export GDK_BACKEND=x11 NO_AT_BRIDGE=1 GSETTINGS_BACKEND=memory

work=$(mktemp -d "${TMPDIR:-/tmp}/qv-x-XXXXXX") || exit 1
server=""
cleanup() {
    [ -n "$server" ] && kill "$server" 2>/dev/null && wait "$server" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM

# The server reads every cookie of its file at start; clients find it under the display number.
cookie=$(od -An -N16 -tx1 /dev/urandom | tr -d ' \n')
export XAUTHORITY="$work/auth"
: >"$XAUTHORITY"
xauth -q -f "$XAUTHORITY" add ":0" . "$cookie" || exit 1
mkfifo "$work/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -auth "$XAUTHORITY" \
    3>"$work/display" >"$work/server.log" 2>&1 &
server=$!
display=""
read -r -t 30 display <"$work/display" || true
if [ -z "$display" ]; then
    echo "run-gui-test: the X server did not start:" >&2
    cat "$work/server.log" >&2
    exit 1
fi
xauth -q -f "$XAUTHORITY" add ":$display" . "$cookie" || exit 1
export DISPLAY=":$display"
"$@"
status=$?
exit "$status"
