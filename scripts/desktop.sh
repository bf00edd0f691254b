#!/usr/bin/env bash
# desktop.sh CMD [ARGS...]: runs CMD on a desktop of its own: a fresh Xvfb display (screen
# DESKTOP_SCREEN, default 1280x1024x24) with openbox as the window manager, so windows get real
# frames. The display number is the first free one (Xvfb picks it), access needs a cookie of our
# own, and both servers go when CMD ends. Works the same whether or not the calling shell has a
# display. Exits with CMD's status.
set -euo pipefail
if (($# == 0)); then
    echo "usage: $0 CMD [ARGS...]" >&2
    exit 2
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/harrowfinch-desktop.XXXXXX")
xvfb_pid=
wm_pid=
cleanup() {
    stop
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# The server loads every cookie of the file whatever display it is filed under; the client
# looks one up under its own display, which is added once Xvfb has said which it is.
cookie=$(mcookie)
export XAUTHORITY=$work/Xauthority
xauth -q -f "$XAUTHORITY" add :0 . "$cookie" 2>/dev/null

start() {
    rm -f "$work/displayfd"
    mkfifo "$work/displayfd"
    Xvfb -displayfd 3 -screen 0 "${DESKTOP_SCREEN:-1280x1024x24}" -nolisten tcp -auth "$XAUTHORITY" \
        3>"$work/displayfd" 9>&- >"$work/xvfb.log" 2>&1 &
    xvfb_pid=$!
    display=
    read -r -t 20 display <"$work/displayfd" || true
    if [[ -z $display ]]; then
        echo "desktop.sh: Xvfb did not start" >&2
        cat "$work/xvfb.log" >&2
        return 1
    fi
    xauth -q -f "$XAUTHORITY" add ":$display" . "$cookie"
    export DISPLAY=:$display

    openbox --sm-disable 9>&- >"$work/openbox.log" 2>&1 &
    wm_pid=$!
    # The window manager is up once it has named its check window on the root (EWMH).
    for _ in $(seq 200); do
        if xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; then
            return 0
        fi
        if ! kill -0 "$wm_pid" 2>/dev/null; then
            echo "desktop.sh: openbox ended on $DISPLAY" >&2
            cat "$work/openbox.log" >&2
            return 1
        fi
        sleep 0.05
    done
    echo "desktop.sh: openbox did not come up on $DISPLAY" >&2
    return 1
}

stop() {
    [[ -n $wm_pid ]] && kill "$wm_pid" 2>/dev/null && wait "$wm_pid" 2>/dev/null
    [[ -n $xvfb_pid ]] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
    wm_pid=
    xvfb_pid=
    return 0
}

unset WAYLAND_DISPLAY
# X servers that start at once can trip over each other while they look for a free display;
# ours start one at a time, and a start that fails anyway is tried again.
exec 9>"${TMPDIR:-/tmp}/harrowfinch-desktop.lock"
flock 9
started=false
for _ in 1 2 3; do
    if start; then
        started=true
        break
    fi
    stop
done
flock -u 9
exec 9>&-
$started || exit 1

rc=0
"$@" || rc=$?
exit "$rc"
