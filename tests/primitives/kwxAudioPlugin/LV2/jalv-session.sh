# Sourced by the jalv checks once jalv, shots and session are set: a fresh
# shared folder with the session log on, a window manager when the display
# has none, the clean-up every check ends with (jalv's pid once started), the
# start of jalv with its rack, the wait for a new window and its grab (with
# xdrive set), and the quit a check ends with.
[ -n "${DISPLAY:-}" ] || { echo "no X display"; exit 77; }
. "$(dirname "$0")/../../../support/kwx-wait.sh"
mkdir -p "$shots"
kind=$(basename "$jalv" | tr -c 'a-z0-9\n' '-')
shared=$(mktemp -d "${TMPDIR:-/tmp}/kwx-jalv-$session.XXXXXX")
out="$shared/jalv.out"
printf '[options]\nlog = true\n' >"$shared/options.ini"
wm=""
if [ -z "$(xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep "window id")" ]; then
    metacity >/dev/null 2>&1 &
    wm=$!
    wait_for "the window manager" sh -c 'xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"'
fi
failed=0
pid=""
finish() {
    [ -n "$pid" ] && kill "$pid" 2>/dev/null
    [ -n "$pid" ] && wait "$pid" 2>/dev/null
    [ -n "$wm" ] && kill "$wm" 2>/dev/null && wait "$wm" 2>/dev/null
    rm -rf "$shared"
}
trap finish EXIT
value() { printf '%s\n' "$1" | tr ' ' '\n' | sed -n "s/^$2=//p"; }
# Whether a window (an id) shows a picture: its fingerprint, nothing while it
# is one colour (not painted yet).
painted() {
    look=$("$xdrive" sum "$1" 0 0 "$2" "$3")
    [ "$(value "$look" colours)" = 2 ] && value "$look" sum
}
# Waits until a window (a line of kwx_xdrive find or clients) is painted and
# its picture has stopped changing.
settled() {
    wait_steady "$2 to be painted" painted "$(value "$1" window)" "$(value "$1" width)" "$(value "$1" height)"
}
# Waits until a window (an xdrive line) has the keyboard: keys sent before go
# to the window that had it. A click gives it only once the window manager
# has answered.
keyboard_in() {
    "$xdrive" focus "$(value "$1" window)" $((kwx_wait_seconds * 1000)) >/dev/null && return 0
    echo "gave up waiting for $2 to take the keyboard"
    return 1
}
# What jalv printed, less the output ports' values it prints at every update
# of its window, which would bury the rest.
jalv_said() {
    echo "jalv printed:"
    grep -v '^[a-z0-9_]* = [-0-9.]*$' "$out" | tail -40
}
# Starts jalv on the stereo plug-in (jalv's options first, e.g. a preset) and
# waits for its rack, whose window and place are then in rwin, rx and ry,
# until the rack is painted.
start_rack() {
    local attempt deadline jalv_status=""
    for attempt in 1 2 3; do
        LV2_PATH=$lv2path GDK_BACKEND=x11 KORVANTI_SHARED_DIR=$shared "$jalv" -s \
            "$@" urn:tarvex:korvanti-lxpr:lv2:stereo >"$out" 2>&1 &
        pid=$!
        # Looked for while jalv runs, up to the shared limit.
        deadline=$(($(date +%s) + kwx_wait_seconds))
        rack=""
        while kill -0 "$pid" 2>/dev/null; do
            rack=$("$xdrive" find kwxMacTlwHook 1000)
            [ -n "$(value "$rack" x)" ] && [ "$(value "$rack" window)" != 0 ] && break
            [ "$(date +%s)" -ge "$deadline" ] && { echo "gave up waiting for the rack"; break; }
        done
        [ -n "$(value "$rack" x)" ] && [ "$(value "$rack" window)" != 0 ] && break
        # A JACK server that did not take jalv's client (on a busy machine) is
        # the server's trouble, not the plug-in's: jalv is started again.
        kill -0 "$pid" 2>/dev/null && break
        wait "$pid" 2>/dev/null
        jalv_status=$?
        grep -q "Failed to connect to audio system" "$out" || break
        echo "jalv found no JACK server to connect to (attempt $attempt of 3)"
    done
    echo "rack: $rack"
    rx=$(value "$rack" x) ry=$(value "$rack" y) rwin=$(value "$rack" window)
    if [ -z "$rx" ] || [ "$rwin" = 0 ]; then
        if kill -0 "$pid" 2>/dev/null; then
            echo "no rack: jalv runs on without it"
        else
            echo "no rack: jalv ended with status $jalv_status"
        fi
        jalv_said
        exit 1
    fi
    # jalv's window placed by the window manager (a client of it, shown)
    # before the rack's place on the screen is taken for the clicks.
    wait_for "jalv's window to be managed" kwx_newest_viewable 0 || failed=1
    settled "$rack" "the rack" || failed=1
    rack=$("$xdrive" find kwxMacTlwHook 0)
    echo "rack placed: $rack"
    rx=$(value "$rack" x) ry=$(value "$rack" y)
}
# jalv's JACK client (the name before its ports), once its output port is
# registered, which may come after its window; left in $client (empty if it
# never came).
jalv_client_name() { jack_lsp 2>/dev/null | sed -n 's/:out_l$//p' | head -1; }
kwx_jalv_client() { client=$(jalv_client_name); [ -n "$client" ]; }
wait_jalv_client() { wait_for "jalv's JACK ports" kwx_jalv_client || failed=1; }
# Waits until more than N client windows are up and the newest is viewable
# and painted; prints it.
kwx_newest_viewable() {
    [ "$("$xdrive" clients | wc -l)" -gt "$1" ] && "$xdrive" clients | tail -1 | grep -q ' viewable=1 '
}
newest_over() {
    wait_for "a new window" kwx_newest_viewable "$1" >&2 || return 1
    newest=$("$xdrive" clients | tail -1)
    settled "$newest" "the new window" >&2
    printf '%s\n' "$newest"
}
# Waits until no more than N client windows are up.
kwx_clients_at_most() { [ "$("$xdrive" clients | wc -l)" -le "$1" ]; }
down_to() { wait_for "the dialog to close" kwx_clients_at_most "$1"; }
# The skinned boxes' answers in the session log so far. A box's window goes
# before its modal loop has ended and the rack takes input again; the answer
# is logged after that. box_answered N waits for more than N answers.
box_answers() { n=$(grep -c "(User clicks " "$shared/Session.htm" 2>/dev/null); echo "${n:-0}"; }
kwx_answers_over() { [ "$(box_answers)" -gt "$1" ]; }
box_answered() { wait_for "the box's answer in the log" kwx_answers_over "$1"; }
# Waits for the menu a right click opened, until it is painted.
menu_shown() {
    menu=$("$xdrive" popup $((kwx_wait_seconds * 1000)))
    if [ "$(value "$menu" window)" = 0 ]; then
        echo "gave up waiting for the context menu"
        return 1
    fi
    settled "$menu" "the context menu"
}
# The level of the tone through jalv's JACK client (both outputs, dB), measured
# by the JACK test client with the given options. Its status 4 (an xrun hit
# every one of its recordings) marks the machine too busy ($shared/too-busy).
tone_levels() {
    "$tone" "$@" --play "$client:in_l" --play "$client:in_r" \
        --record "$client:out_l" --record "$client:out_r" >"$shared/levels.txt"
    [ $? = 4 ] && : >"$shared/too-busy"
    sed -n "s/^port=$client:out_[lr] .*rms_db=\([-0-9.]*\) .*/\1/p" "$shared/levels.txt" | tr '\n' ' '
}
# Grabs a window; it must show something (more than one colour).
grab() {
    shot=$("$xdrive" shot "$(value "$2" window)" "$shots/lv2-$kind-$1.png")
    echo "$1: $(value "$2" width)x$(value "$2" height) $shot"
    colours=$(value "$shot" colours)
    [ "$(value "$shot" screenshot)" = 1 ] && [ "${colours:-0}" -gt 1 ] || failed=1
}
# Asks jalv to quit as a user does (SIGINT) and ends the check: jalv must end
# with status 0 (one that does not end is killed and fails the check).
end_jalv() {
    kill -INT "$pid"
    wait_gone "jalv to end after SIGINT" "$pid"
    # A jalv that does not end is a failure, not a hanging test.
    kill -0 "$pid" 2>/dev/null && kill -KILL "$pid"
    wait "$pid"
    status=$?
    echo "jalv_status=$status"
    [ "$status" = 0 ] || failed=1
    [ "$failed" = 0 ] || jalv_said
    exit $failed
}
