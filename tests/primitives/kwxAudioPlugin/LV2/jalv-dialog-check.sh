#!/bin/sh
# The plug-in's UI in a jalv host (gtk3 or qt5) as a player uses it: under
# the current X display with a window manager, against the JACK server of
# run-with-jack.sh. Dialogs of the rack are opened and closed with real input
# (XTest, through kwx_xdrive); jalv must run on after each, and end with
# status 0 when asked to quit. Session logging is on: lines of the UI and of
# the engine after the UI opened must reach the log.
#   jalv-dialog-check.sh LV2_PATH JALV XDRIVE SHOTDIR
# Prints key=value findings; fails when jalv ended early or with an error.
set -u
lv2path=$1 jalv=$2 xdrive=$3 shots=$4
[ -n "${DISPLAY:-}" ] || { echo "no X display"; exit 77; }
mkdir -p "$shots"
kind=$(basename "$jalv" | tr -c 'a-z0-9\n' '-')
shared=$(mktemp -d "${TMPDIR:-/tmp}/kwx-jalv-dialogs.XXXXXX")
out="$shared/jalv.out"
printf '[options]\nlog = true\n' >"$shared/options.ini"
wm=""
if [ -z "$(xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep "window id")" ]; then
    metacity >/dev/null 2>&1 &
    wm=$!
    sleep 1
fi
failed=0
LV2_PATH=$lv2path GDK_BACKEND=x11 KORVANTI_SHARED_DIR=$shared "$jalv" -s \
    urn:tarvex:korvanti-lxpr:lv2:stereo >"$out" 2>&1 &
pid=$!
finish() {
    kill "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    [ -n "$wm" ] && kill "$wm" 2>/dev/null && wait "$wm" 2>/dev/null
    rm -rf "$shared"
}
trap finish EXIT
value() { printf '%s\n' "$1" | tr ' ' '\n' | sed -n "s/^$2=//p"; }
alive() {
    if kill -0 "$pid" 2>/dev/null; then
        echo "alive_after_$1=1"
    else
        echo "alive_after_$1=0"
        failed=1
    fi
}
rack=$("$xdrive" find kwxMacTlwHook 30000)
echo "rack: $rack"
rx=$(value "$rack" x) ry=$(value "$rack" y)
[ -n "$rx" ] && [ "$(value "$rack" window)" != 0 ] || { echo "no rack"; cat "$out"; exit 1; }
sleep 2
"$xdrive" shot "$(value "$rack" window)" "$shots/lv2-$kind-rack.png"
clients_before=$("$xdrive" clients | wc -l)

# A dialog opened by a click at (dx, dy) of the rack, then ended by the actions given.
dialog() {
    name=$1 dx=$2 dy=$3
    shift 3
    "$xdrive" click $((rx + dx)) $((ry + dy)) >/dev/null
    shown=0
    for i in 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20; do
        [ "$("$xdrive" clients | wc -l)" -gt "$clients_before" ] && { shown=1; break; }
        sleep 0.25
    done
    sleep 1
    echo "dialog_${name}_shown=$shown"
    [ $shown = 1 ] || failed=1
    top=$("$xdrive" clients | tail -1)
    "$xdrive" shot "$(value "$top" window)" "$shots/lv2-$kind-$name.png" | sed "s/^/${name}_/"
    # Actions: key:KEYSYM, type:TEXT, or bottom:N (a click N pixels above the middle of
    # the dialog's lower edge, where a lone Done or Ok button sits).
    for action in "$@"; do
        case $action in
        key:*) "$xdrive" key "${action#key:}" >/dev/null ;;
        type:*) "$xdrive" type "${action#type:}" >/dev/null ;;
        bottom:*)
            "$xdrive" click $(($(value "$top" x) + $(value "$top" width) / 2)) \
                $(($(value "$top" y) + $(value "$top" height) - ${action#bottom:})) >/dev/null ;;
        esac
        sleep 0.3
    done
    sleep 1.5
    gone=0
    [ "$("$xdrive" clients | wc -l)" -le "$clients_before" ] && gone=1
    echo "dialog_${name}_closed=$gone"
    [ $gone = 1 ] || failed=1
    alive "$name"
}

log="$shared/Session.htm"
# The cabinet's drop-down lists the library below the shared folder: its
# lower arrow steps to the next impulse, which the engine loads.
loads=$(grep -c "Loading impulse file" "$log" 2>/dev/null)
"$xdrive" click $((rx + 462)) $((ry + 480)) >/dev/null
sleep 2
stepped=0
[ "$(grep -c "Loading impulse file" "$log" 2>/dev/null)" -gt "${loads:-0}" ] && stepped=1
echo "dropdown_stepped=$stepped"
[ $stepped = 1 ] || failed=1
"$xdrive" shot "$(value "$rack" window)" "$shots/lv2-$kind-rack-stepped.png" | sed "s/^/stepped_/"
alive dropdown

# The rack of the first program: the chain header's Options (wrench), the
# cabinet's LOAD; jalv starts on program 0.
dialog options 601 85 bottom:27
dialog load_cancel 503 473 key:Escape
# A file of the player's own in the library folder, chosen by its path.
impulse="$shared/impulses/kwx-test-room.wav"
cp "$lv2path/korvanti.lv2/data/samples/dry-guitar.wav" "$impulse"
dialog load_file 503 473 "type:$impulse" key:Return
sleep 1
"$xdrive" shot "$(value "$rack" window)" "$shots/lv2-$kind-rack-loaded.png"

# The UI's own lines and the engine's after the UI opened reach the session log.
grep -q "Window settings: " "$log" 2>/dev/null && echo "log_ui_line=1" || { echo "log_ui_line=0"; failed=1; }
grep -q "kwxLv2Plugin::announce" "$log" 2>/dev/null && echo "log_engine_line=1" || { echo "log_engine_line=0"; failed=1; }
grep -q "Trace: (focus)" "$out" && { echo "traces_on_stderr=1"; failed=1; } || echo "traces_on_stderr=0"

# jalv quits on SIGINT as on its window's close; it must end cleanly.
kill -INT "$pid"
status=1
for i in $(seq 1 50); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.2
done
wait "$pid"
status=$?
echo "jalv_status=$status"
[ "$status" = 0 ] || failed=1
if [ "$failed" != 0 ]; then
    tail -20 "$out"
fi
exit $failed
