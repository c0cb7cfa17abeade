#!/bin/sh
# jalv (gtk3 or qt5) asked to quit (SIGINT) while a dialog of the rack is
# open: the Options dialog, the bank's skinned question and the cabinet's
# LOAD chooser, one jalv each. The dialog is opened and closed with real input
# (XTest, through kwx_xdrive); jalv must end with status 0 once the dialog is
# closed (or at once). Runs under the current X display with a window
# manager, against the JACK server of run-with-jack.sh.
#   jalv-quit-check.sh LV2_PATH JALV XDRIVE SHOTDIR
# Prints key=value findings; fails when a jalv did not end, or not with 0.
set -u
lv2path=$1 jalv=$2 xdrive=$3 shots=$4
[ -n "${DISPLAY:-}" ] || { echo "no X display"; exit 77; }
. "$(dirname "$0")/../../../support/kwx-wait.sh"
mkdir -p "$shots"
kind=$(basename "$jalv" | tr -c 'a-z0-9\n' '-')
wm=""
if [ -z "$(xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep "window id")" ]; then
    metacity >/dev/null 2>&1 &
    wm=$!
    wait_for "the window manager" sh -c 'xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"'
fi
pid=""
shared=""
finish() {
    [ -n "$pid" ] && kill -KILL "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
    [ -n "$wm" ] && kill "$wm" 2>/dev/null && wait "$wm" 2>/dev/null
    [ -n "$shared" ] && rm -rf "$shared"
}
trap finish EXIT
value() { printf '%s\n' "$1" | tr ' ' '\n' | sed -n "s/^$2=//p"; }
# A window's fingerprint while it shows more than one colour (painted).
painted() {
    look=$("$xdrive" sum "$1" 0 0 "$2" "$3")
    [ "$(value "$look" colours)" = 2 ] && value "$look" sum
}
settled() {
    wait_steady "$2 to be painted" painted "$(value "$1" window)" "$(value "$1" width)" "$(value "$1" height)"
}
kwx_clients_over() { [ "$("$xdrive" clients | wc -l)" -gt "$1" ] && "$xdrive" clients | tail -1 | grep -q ' viewable=1 '; }
failed=0

# One case: NAME, the click (x y of the rack) that opens the dialog, and the
# action that closes it (as jalv-dialog-check.sh: key:KEYSYM, bottom:N, at:X,Y).
quit_under() {
    name=$1 ox=$2 oy=$3 close=$4
    shared=$(mktemp -d "${TMPDIR:-/tmp}/kwx-jalv-quit.XXXXXX")
    out="$shared/jalv.out"
    LV2_PATH=$lv2path GDK_BACKEND=x11 KORVANTI_SHARED_DIR=$shared "$jalv" -s \
        urn:tarvex:korvanti-lxpr:lv2:stereo >"$out" 2>&1 &
    pid=$!
    rack=$("$xdrive" find kwxMacTlwHook $((kwx_wait_seconds * 1000)))
    rx=$(value "$rack" x) ry=$(value "$rack" y)
    if [ -z "$rx" ] || [ "$(value "$rack" window)" = 0 ]; then
        echo "${name}_rack=0"
        grep -v '^[a-z0-9_]* = [-0-9.]*$' "$out" | tail -40
        failed=1
        return
    fi
    settled "$rack" "the rack"
    before=$("$xdrive" clients | wc -l)
    "$xdrive" click $((rx + ox)) $((ry + oy)) >/dev/null
    shown=0
    wait_for "the dialog" kwx_clients_over "$before" && shown=1
    top=$("$xdrive" clients | tail -1)
    [ $shown = 1 ] && settled "$top" "the dialog"
    echo "${name}_shown=$shown"
    [ $shown = 1 ] || failed=1
    grabbed=$("$xdrive" shot "$(value "$top" window)" "$shots/lv2-$kind-quit-$name.png")
    echo "${name}_$grabbed"
    [ "$(value "$grabbed" colours)" -gt 1 ] 2>/dev/null || failed=1
    # The host is asked to quit while the dialog runs.
    kill -INT "$pid"
    # Two seconds for jalv to end at once (either way passes: a host may
    # wait for the dialog); the time is the case, not a wait for something.
    sleep 2
    if kill -0 "$pid" 2>/dev/null; then
        echo "${name}_ended_at_once=0"
        tx=$(value "$top" x) ty=$(value "$top" y) tw=$(value "$top" width) th=$(value "$top" height)
        case $close in
        key:*)
            # Once the dialog has the keyboard, or the key goes to the window that had it.
            "$xdrive" focus "$(value "$top" window)" $((kwx_wait_seconds * 1000)) >/dev/null ||
                echo "gave up waiting for the dialog to take the keyboard"
            "$xdrive" key "${close#key:}" >/dev/null ;;
        bottom:*) "$xdrive" click $((tx + tw / 2)) $((ty + th - ${close#bottom:})) >/dev/null ;;
        at:*)
            xy=${close#at:}
            "$xdrive" click $((tx + ${xy%,*})) $((ty + ${xy#*,})) >/dev/null ;;
        esac
    else
        echo "${name}_ended_at_once=1"
    fi
    ended=0
    wait_gone "jalv to end" "$pid" && ended=1
    echo "${name}_ended=$ended"
    if [ $ended = 1 ]; then
        wait "$pid"
        status=$?
    else
        status=killed
        kill -KILL "$pid" 2>/dev/null
        wait "$pid" 2>/dev/null
    fi
    pid=""
    echo "${name}_status=$status"
    if [ "$status" != 0 ]; then
        failed=1
        grep -v '^[a-z0-9_]* = [-0-9.]*$' "$out" | tail -40
    fi
    rm -rf "$shared"
    shared=""
}

# The rack of the first program, as jalv-dialog-check.sh uses it: the chain
# header's Options (wrench), the bank's delete key, the cabinet's LOAD.
quit_under options 601 85 bottom:27
quit_under delete_bank 477 96 at:258,76
quit_under load 503 473 key:Escape
exit $failed
