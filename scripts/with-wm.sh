#!/usr/bin/env bash
# Runs a command on $DISPLAY with a window manager managing it, as a player's
# desktop has one (size hints, focus, modality and transient windows depend
# on it). KWX_WM picks metacity (default) or openbox.
#   xvfb-run -a -s "-screen 0 1280x1024x24" scripts/with-wm.sh ctest -L gui
set -uo pipefail
if [ $# -eq 0 ]; then
    echo "usage: $0 command [args...]" >&2
    exit 2
fi
if [ -z "${DISPLAY:-}" ]; then
    echo "with-wm.sh: no DISPLAY" >&2
    exit 2
fi
wm=${KWX_WM:-metacity}
case $wm in
metacity) wm_cmd=(metacity --sm-disable --replace) ;;
openbox) wm_cmd=(openbox --sm-disable --replace) ;;
*)
    echo "with-wm.sh: unknown window manager '$wm' (metacity or openbox)" >&2
    exit 2
    ;;
esac
if ! command -v "${wm_cmd[0]}" >/dev/null; then
    echo "with-wm.sh: ${wm_cmd[0]} is not installed (scripts/install-deps.sh installs it)" >&2
    exit 2
fi

log=$(mktemp -t kwx-wm.XXXXXX)
start_wm() {
    "${wm_cmd[@]}" >"$log" 2>&1 &
    wm_pid=$!
}
start_wm

stop_wm() {
    if kill -0 "$wm_pid" 2>/dev/null; then
        kill "$wm_pid" 2>/dev/null
        wait "$wm_pid" 2>/dev/null
    fi
    rm -f "$log"
}
trap stop_wm EXIT
trap 'exit 130' INT TERM

# A window manager announces itself with a check window on the root; it
# manages from then on.
managing() {
    local id
    id=$(xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | sed -n 's/.*window id # \(0x[0-9a-f]*\).*/\1/p')
    [ -n "$id" ] && xprop -id "$id" _NET_WM_NAME >/dev/null 2>&1
}
tries=0
# Up to the shared limit of a wait (KWX_WAIT_SECONDS, default 60 s).
limit=${KWX_WAIT_SECONDS:-60}
deadline=$((SECONDS + limit))
while [ "$SECONDS" -lt "$deadline" ]; do
    managing && break
    if ! kill -0 "$wm_pid" 2>/dev/null; then
        # A server that has just said it is ready, or is resetting after its
        # last client left, can refuse a client for a moment: again, a few times.
        tries=$((tries + 1))
        if [ "$tries" -le 5 ] && grep -q "Unable to open X display" "$log"; then
            sleep 0.2 # a moment before trying again
            start_wm
            continue
        fi
        echo "with-wm.sh: $wm ended before it managed the display:" >&2
        cat "$log" >&2
        exit 1
    fi
    sleep 0.05 # how often to ask
done
if ! managing; then
    echo "with-wm.sh: gave up waiting for $wm to manage the display ($limit s)" >&2
    exit 1
fi

"$@"
