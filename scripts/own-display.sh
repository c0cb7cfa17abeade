#!/usr/bin/env bash
# Runs one command on a virtual display of its own (Xvfb on a free display
# number) with a window manager on it (scripts/with-wm.sh), and ends both with
# the command, so tests run side by side never share a pointer or a window
# (nor the desktop's folders: see below).
#   scripts/own-display.sh ctest -R '^Name$'
set -uo pipefail
if [ $# -eq 0 ]; then
    echo "usage: $0 command [args...]" >&2
    exit 2
fi
here=$(cd "$(dirname "$0")" && pwd)
screen=${KWX_SCREEN:-1280x1024x24}

fifo_dir=$(mktemp -d -t kwx-display.XXXXXX)
mkfifo "$fifo_dir/fd"
# A display number of our own, claimed (mkdir) until our server has ended, as
# Xvfb's own choice (-displayfd without a number) can hand out the number of a
# server that is just ending, which then removes the new server's socket.
# Xvfb refuses a number another server listens on, and another is tried. The
# number is written to the pipe once the server accepts clients.
xvfb_pid=
claim=
stop() {
    if [ -n "$xvfb_pid" ] && kill -0 "$xvfb_pid" 2>/dev/null; then
        kill "$xvfb_pid" 2>/dev/null
        wait "$xvfb_pid" 2>/dev/null
    fi
    [ -n "$claim" ] && rmdir "$claim" 2>/dev/null
    rm -rf "$fifo_dir"
}
trap stop EXIT
trap 'exit 130' INT TERM

display=
for _ in $(seq 20); do
    n=$((1000 + RANDOM % 30000))
    [ -e "/tmp/.X${n}-lock" ] && continue
    mkdir "/tmp/.kwx-display-$n" 2>/dev/null || continue
    claim="/tmp/.kwx-display-$n"
    Xvfb ":$n" -displayfd 3 -screen 0 "$screen" -nolisten tcp -noreset 3>"$fifo_dir/fd" \
        >"$fifo_dir/log" 2>&1 &
    xvfb_pid=$!
    if read -r -t 30 display <"$fifo_dir/fd" && [ "$display" = "$n" ]; then
        # A client must get through before the window manager is started on it;
        # now and then the first connection to a new server is refused. The
        # server never resets (-noreset): at a reset, when its last client
        # left, it refuses connections for a moment.
        ready_by=$((SECONDS + ${KWX_WAIT_SECONDS:-60}))
        while [ "$SECONDS" -lt "$ready_by" ]; do
            xdpyinfo -display ":$n" >/dev/null 2>&1 && break 2
            kill -0 "$xvfb_pid" 2>/dev/null || break
            sleep 0.05 # how often to ask
        done
    fi
    display=
    kill "$xvfb_pid" 2>/dev/null
    wait "$xvfb_pid" 2>/dev/null
    xvfb_pid=
    rmdir "$claim"
    claim=
done
if [ -z "$display" ]; then
    echo "own-display.sh: Xvfb did not start:" >&2
    cat "$fifo_dir/log" >&2
    exit 1
fi
export DISPLAY=":$display"
# Desktop folders of the command's own, gone with it: what the toolkit keeps
# there (recent files, settings, caches) is never the user's, and no command
# waits on another's writes to it (a file chooser writes its recent files,
# with an fsync, before it closes).
export XDG_DATA_HOME="$fifo_dir/data" XDG_CONFIG_HOME="$fifo_dir/config" XDG_CACHE_HOME="$fifo_dir/cache" \
    XDG_STATE_HOME="$fifo_dir/state"
mkdir -p "$XDG_DATA_HOME" "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME" "$XDG_STATE_HOME"
"$here/with-wm.sh" "$@"
