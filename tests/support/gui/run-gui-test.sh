#!/usr/bin/env bash
# Runs a window test program under a private X server (1280x1024, 24-bit), with GTK on its X11
# backend, without the accessibility bus and with GTK's settings in memory (no session bus
# here). Listing the tests needs no display.
# The server picks a free display itself (-displayfd): parallel runs never race for a number the
# way "xvfb-run -a" does (two servers on one number, or a client holding the other's cookie).
# The program's standard error passes through; a GTK, GDK, GLib or dconf critical or warning, or
# pixman's complaint about a window drawn at a negative size, fails the run (the same marks as
# ChildProcess::ToolkitComplaints): some never reach the test's log handlers.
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
# -noreset: by default the server resets when its last client goes, and a client connecting in
# that moment (WebKit's web process, started as the program ends) is cut off: "cannot open display".
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset -auth "$XAUTHORITY" \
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
export QV_X_SERVER_PID="$server"

mkfifo "$work/stderr.pipe"
tee "$work/stderr" <"$work/stderr.pipe" >&2 &
tee=$!
"$@" 2>"$work/stderr.pipe"
status=$?
# A program the test started and left behind may still hold the pipe: wait for what was written,
# not for it.
for _ in $(seq 100); do
    kill -0 "$tee" 2>/dev/null || break
    sleep 0.05
done
kill "$tee" 2>/dev/null
wait "$tee" 2>/dev/null
marks='(Gtk|Gdk|GLib|GLib-GObject|GLib-GIO|dconf)-(CRITICAL|WARNING)|pixman|\*\*\* BUG \*\*\*'
if grep -Eq "$marks" "$work/stderr"; then
    echo "run-gui-test: the program wrote toolkit complaints:" >&2
    grep -E "$marks" "$work/stderr" | sort | uniq -c | sort -rn | head -20 >&2
    [ "$status" -eq 0 ] && status=1
fi
exit "$status"
