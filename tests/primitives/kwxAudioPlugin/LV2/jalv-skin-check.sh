#!/bin/sh
# The rack in jalv with a chain header background that no skin could use: a
# valid, all-black PNG of 40,000 x 4 (RGBA, 700 bytes), then one of
# 65,535 x 1,024 (one-bit palette, 8,239 bytes), each wider than an X pixmap
# can be. Each is refused with the rack's message box, the rack is drawn, and
# jalv runs on. One jalv each, under the current X display with a window
# manager, against the JACK server of run-with-jack.sh.
#   jalv-skin-check.sh LV2_PATH JALV XDRIVE GRABTOOL SHOTDIR
# Prints key=value findings; fails when jalv ended or the rack or the message
# did not come.
set -u
lv2path=$1 jalv=$2 xdrive=$3 grab=$4 shots=$5
[ -n "${DISPLAY:-}" ] || { echo "no X display"; exit 77; }
. "$(dirname "$0")/../../../support/kwx-wait.sh"
mkdir -p "$shots"
make_png="$(dirname "$0")/../../kwxBitmap/large-raster-png.py"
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
failed=0

# One case: WIDTH HEIGHT KIND BYTES.
skin_case() {
    w=$1 h=$2 kind=$3 bytes=$4 name="skin_$1x$2"
    shared=$(mktemp -d "${TMPDIR:-/tmp}/kwx-jalv-skin.XXXXXX")
    mkdir -p "$shared/skins"
    made=$(python3 "$make_png" "$shared/skins/chainHeader_background.jpg" "$w" "$h" "$kind")
    echo "${name}_bytes=$made"
    [ "$made" = "$bytes" ] || failed=1
    out="$shared/jalv.out"
    LV2_PATH=$lv2path GDK_BACKEND=x11 KORVANTI_SHARED_DIR=$shared "$jalv" -s \
        urn:tarvex:korvanti-lxpr:lv2:stereo >"$out" 2>&1 &
    pid=$!
    rack=$("$xdrive" find kwxMacTlwHook $((kwx_wait_seconds * 1000)))
    id=$(value "$rack" window)
    # The message box (a window the window manager shows for the rack), and
    # the rack drawn: not one colour, and the same in two grabs one after the
    # other. Up to the shared limit, as long as jalv runs.
    box=0
    drawn=0
    deadline=$(($(date +%s) + kwx_wait_seconds))
    shot="$shots/lv2-jalv-$name.png"
    while [ "$id" != 0 ] && [ -n "$id" ] && [ "$(date +%s)" -lt "$deadline" ] && kill -0 $pid 2>/dev/null; do
        "$xdrive" clients | grep -q "transient=$id " && box=1
        if [ $box = 1 ] && "$grab" "$id" "$shared/a.png" >/dev/null 2>&1 &&
            "$grab" "$id" "$shared/b.png" >/dev/null 2>&1 && cmp -s "$shared/a.png" "$shared/b.png"; then
            drawn=1
            cp "$shared/b.png" "$shot"
            break
        fi
        sleep 0.1 # how often to look, not how long the box takes
    done
    [ $box = 1 ] && [ $drawn = 1 ] || echo "gave up waiting for the message box and the drawn rack"
    alive=0
    kill -0 $pid 2>/dev/null && alive=1
    echo "${name}_rack_drawn=$drawn"
    echo "${name}_message=$box"
    echo "${name}_host_alive=$alive"
    # jalv ends once the box is answered (Return presses its button).
    kill $pid 2>/dev/null
    if [ $box = 1 ]; then
        # Return once the box has the keyboard, or it goes to the window that had it.
        boxline=$("$xdrive" clients | grep "transient=$id " | tail -1)
        "$xdrive" focus "$(value "$boxline" window)" $((kwx_wait_seconds * 1000)) >/dev/null ||
            echo "gave up waiting for the message box to take the keyboard"
        "$xdrive" key Return >/dev/null
    fi
    ended=1
    wait_gone "jalv to end" $pid || { ended=0; kill -KILL $pid; }
    wait $pid 2>/dev/null
    pid=""
    echo "${name}_host_ended=$ended"
    if [ $drawn != 1 ] || [ $box != 1 ] || [ $alive != 1 ]; then
        failed=1
        echo "jalv said:"
        grep -v '^[a-z0-9_]* = [-0-9.]*$' "$out" | tail -n 20
    fi
    rm -rf "$shared"
    shared=""
}

skin_case 40000 4 rgba 700
skin_case 65535 1024 palette1 8239
[ $failed = 0 ]
