#!/usr/bin/env bash
# Runs a window test program under a private X server (1280x1024, 24-bit) managed by a window
# manager, as on a desktop, with GTK on its X11 backend, without the accessibility bus and with
# GTK's settings in memory (no session bus here). Listing the tests needs no display.
# The server picks a free display itself (-displayfd): parallel runs never race for a number the
# way "xvfb-run -a" does (two servers on one number, or a client holding the other's cookie).
# The window manager is openbox with the configuration beside this script and a home and XDG
# folders of its own (nothing of the user's is read); the run waits until it manages the screen
# and has taken a probe window (xev), starts it anew (twice at most) when it takes none within
# 10 s, and stops it before the server. Its own output goes to a log of its own, shown when the run
# fails. A test that needs the bare server sets QV_GUI_BARE_SERVER to the reason (qv_add_test's
# BARE_SERVER).
# The program's standard error passes through; a GTK, GDK, GLib or dconf critical or warning,
# pixman's complaint about a window drawn at a negative size, or WebKit's about OpenGL, fails
# the run (the same marks as ChildProcess::ToolkitComplaints): some never reach the test's log
# handlers.
set -u
case " $* " in
*" --gtest_list_tests "*) exec "$@" ;;
esac
export GDK_BACKEND=x11 NO_AT_BRIDGE=1 GSETTINGS_BACKEND=memory

here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/qv-x-XXXXXX") || exit 1
server=""
wm=""
# Asks a helper to end and waits 5 s at most before it is killed: a manager or server stuck in a
# wait of its own must not hold the run (and the test's verdict) until the test runner's time-out.
stop() {
    kill "$1" 2>/dev/null || return 0
    for _ in $(seq 100); do
        kill -0 "$1" 2>/dev/null || break
        sleep 0.05
    done
    kill -9 "$1" 2>/dev/null
    wait "$1" 2>/dev/null
}
cleanup() {
    [ -n "$wm" ] && stop "$wm"
    [ -n "$server" ] && stop "$server"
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

# The window manager of the root window: the window _NET_SUPPORTING_WM_CHECK names, which names
# itself (a stale property of a manager gone would not).
wm_check() {
    local window
    window=$(xprop -root -notype _NET_SUPPORTING_WM_CHECK 2>/dev/null | sed -n 's/.*window id # //p')
    [ -n "$window" ] &&
        xprop -id "$window" -notype _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id # $window\$"
}
# Whether the manager takes new windows: a small window (xev) must get WM_STATE from it within
# 10 s. A manager names itself on the root before it has finished starting, and a window mapped
# then has been seen to stay unmanaged for good (the manager asleep): a new probe every 2 s.
wm_takes_windows() {
    local probe="" managed=1 end=$((SECONDS + 10)) next=0
    while [ "$SECONDS" -le "$end" ]; do
        if [ "$SECONDS" -ge "$next" ]; then
            [ -n "$probe" ] && kill "$probe" 2>/dev/null && wait "$probe" 2>/dev/null
            xev -geometry 8x8+0+0 -name qv-wm-probe >/dev/null 2>&1 &
            probe=$!
            next=$((SECONDS + 2))
        fi
        if xprop -name qv-wm-probe WM_STATE 2>/dev/null | grep -q 'WM_STATE(WM_STATE)'; then
            managed=0
            break
        fi
        sleep 0.05
    done
    kill "$probe" 2>/dev/null
    wait "$probe" 2>/dev/null
    return $managed
}
# The process's state and where it waits in the kernel, for the log.
wm_state() {
    echo "state $(awk '{print $3}' "/proc/$1/stat" 2>/dev/null), waiting in $(cat "/proc/$1/wchan" 2>/dev/null)"
}
if [ -z "${QV_GUI_BARE_SERVER:-}" ]; then
    mkdir -p "$work/wm/home" "$work/wm/config" "$work/wm/data" "$work/wm/cache" "$work/wm/runtime" "$work/wm/tmp"
    chmod 700 "$work/wm/runtime"
    # No menus: an empty one, so that it does not look for the system's.
    mkdir -p "$work/wm/config/openbox"
    echo '<openbox_menu xmlns="http://openbox.org/3.4/menu"/>' >"$work/wm/config/openbox/menu.xml"
    # A manager that does not take windows is started anew, twice at most; each step is bounded
    # in seconds.
    for attempt in 1 2 3; do
        HOME="$work/wm/home" XDG_CONFIG_HOME="$work/wm/config" XDG_CONFIG_DIRS="$work/wm/config" \
            XDG_DATA_HOME="$work/wm/data" XDG_CACHE_HOME="$work/wm/cache" XDG_RUNTIME_DIR="$work/wm/runtime" \
            TMPDIR="$work/wm/tmp" openbox --sm-disable --config-file "$here/openbox-rc.xml" \
            </dev/null >>"$work/wm.log" 2>&1 &
        wm=$!
        end=$((SECONDS + 10))
        until wm_check; do
            if ! kill -0 "$wm" 2>/dev/null || [ "$SECONDS" -gt "$end" ]; then
                echo "run-gui-test: the window manager did not start:" >&2
                cat "$work/wm.log" >&2
                exit 1
            fi
            sleep 0.02
        done
        wm_takes_windows && break
        echo "run-gui-test: the window manager (attempt $attempt) took no window in 10 s: $(wm_state "$wm")" >&2
        kill "$wm" 2>/dev/null
        wait "$wm" 2>/dev/null
        wm=""
    done
    if [ -z "$wm" ]; then
        echo "run-gui-test: no window manager took windows; its log:" >&2
        cat "$work/wm.log" >&2
        exit 1
    fi
    export QV_WINDOW_MANAGER_PID="$wm" QV_WINDOW_MANAGER_LOG="$work/wm.log"
else
    unset QV_WINDOW_MANAGER_PID QV_WINDOW_MANAGER_LOG
fi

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
marks='(Gtk|Gdk|GLib|GLib-GObject|GLib-GIO|dconf)-(CRITICAL|WARNING)|pixman|\*\*\* BUG \*\*\*|Disabled hardware acceleration'
if grep -Eq "$marks" "$work/stderr"; then
    echo "run-gui-test: the program wrote toolkit complaints:" >&2
    grep -E "$marks" "$work/stderr" | sort | uniq -c | sort -rn | head -20 >&2
    [ "$status" -eq 0 ] && status=1
fi
if [ "$status" -ne 0 ] && [ -n "$wm" ] && [ -s "$work/wm.log" ]; then
    echo "run-gui-test: the window manager's log:" >&2
    cat "$work/wm.log" >&2
fi
exit "$status"
