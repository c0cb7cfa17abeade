# Closing the main window while a dialog runs or is about to open: the
# program ends cleanly (exit 0) and keeps its state in live_preset.dat.
# 1. A busy program (held with SIGSTOP) gets the window manager's close and a
#    click on INSERT MODULE queued, then runs on: the close comes first, the
#    chooser must not open on the closing window.
# 2. A click on the close box of the main window's frame while Options is
#    open: Options ends, then the program closes. Sourced by journey.sh.

state="$shared/live_preset.dat"
# Waits for the program to end by itself; then checks its exit status, the
# state file, and this run's part of the log.
ends_saved() { # WHAT
    local rc
    if ! wait_for eval '! running'; then
        fail "$1: still running ${limit} s after the close"
        kill -KILL "$pid" 2>/dev/null
        wait "$pid" 2>/dev/null
    else
        wait "$pid" 2>/dev/null
        rc=$?
        [ "$rc" = 0 ] && pass "$1: exit 0" || fail "$1: exit $rc"
    fi
    pid=""
    # Removed before the close: written again means the state was saved.
    [ -s "$state" ] && pass "$1: live_preset.dat written" || fail "$1: no live_preset.dat"
    if tail -c +$((logged + 1)) "$work/live.log" | grep -E "AddressSanitizer|free\(\)|invalid pointer|runtime error"; then
        fail "$1: a memory fault in the log"
    fi
}
# The player clicks the close box on the window manager's frame: the right
# end of the title bar, which the frame's extents measure.
close_box() { # ID
    local geometry extents at
    if ! command -v xwininfo >/dev/null || ! command -v xprop >/dev/null; then
        echo "no xwininfo or xprop: the close is sent as the close box sends it"
        "$xdrive" close "$1"
        return
    fi
    geometry=$(xwininfo -id "$1" | awk '/Absolute upper-left X/ { x = $NF } /Absolute upper-left Y/ { y = $NF }
        /Width:/ { w = $NF } END { print x, y, w }')
    extents=$(xprop -id "$1" _NET_FRAME_EXTENTS | sed 's/.*= //; s/,//g')
    at=$(echo "$geometry $extents" | awk '{ top = $6; print int($1 + $3 + $5 - top / 2 - 2), int($2 - top / 2) }')
    "$xdrive" click $at
}
# The process is stopped (state T in /proc).
stopped() { [ "$(awk '{ print $3 }' "/proc/$pid/stat" 2>/dev/null)" = T ]; }
logged=0
mark_log() { logged=$(stat -c %s "$work/live.log" 2>/dev/null || echo 0); }

export HOME="$work/home"
mkdir -p "$HOME"
seed_jack

# 1. The queued close and click.
mark_log
start_live --program 1
main_up
learn_title
insert=$(centre IDS_INSERT_MODULE_LAST)
main=$("$xdrive" find "$main_title" "$limit")
if [ -z "$insert" ] || [ -z "$main" ]; then
    fail "no INSERT MODULE ($insert) or main window ($main)"
else
    rm -f "$state"
    kill -STOP "$pid"
    wait_for stopped || fail "the program did not stop on SIGSTOP"
    # xdrive returns once the X server has taken the close and the click
    # (it syncs): both wait in the stopped program's queue.
    "$xdrive" close "$main"
    "$xdrive" click $insert
    kill -CONT "$pid"
    ends_saved "the close queued before a click on INSERT MODULE"
fi

# 2. The close box under Options.
mark_log
start_live --program 1
main_up
learn_title
press IDS_OPTIONS
if wait_line "dialog Options..."; then
    shot "Options..." journey-closes-options.png
    rm -f "$state"
    main=$("$xdrive" find "$main_title" "$limit")
    close_box "$main"
    ends_saved "the main window's close box under Options"
else
    kill -KILL "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    pid=""
fi
