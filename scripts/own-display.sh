#!/usr/bin/env bash
# Runs one command on a virtual display of its own (Xvfb on a free display
# number) with a window manager on it (scripts/with-wm.sh), and ends both with
# the command, so tests run side by side never share a pointer or a window.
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
# Xvfb picks a free display number itself and writes it to the pipe once it
# accepts clients; it listens on its local socket only.
xvfb_pid=
stop() {
    if [ -n "$xvfb_pid" ] && kill -0 "$xvfb_pid" 2>/dev/null; then
        kill "$xvfb_pid" 2>/dev/null
        wait "$xvfb_pid" 2>/dev/null
    fi
    rm -rf "$fifo_dir"
}
trap stop EXIT
trap 'exit 130' INT TERM

Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp 3>"$fifo_dir/fd" \
    >"$fifo_dir/log" 2>&1 &
xvfb_pid=$!
display=
if ! read -r -t 30 display <"$fifo_dir/fd" || [ -z "$display" ]; then
    echo "own-display.sh: Xvfb did not start:" >&2
    cat "$fifo_dir/log" >&2
    exit 1
fi
export DISPLAY=":$display"
"$here/with-wm.sh" "$@"
