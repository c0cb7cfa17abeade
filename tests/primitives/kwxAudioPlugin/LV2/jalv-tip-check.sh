#!/bin/sh
# Value tips of the rack in jalv.gtk3 under the current X display with a
# window manager, with real input (XTest, through kwx_xdrive): plain pointer
# motion onto a knob shows its tip, and goes on showing tips after a click on
# a knob and after the skinned message box that Save program opens on the
# factory bank, answered with Return while the pointer stays on the button.
#   jalv-tip-check.sh LV2_PATH JALV XDRIVE SHOTDIR
# Prints key=value findings; fails when a tip does not show.
set -u
lv2path=$1 jalv=$2 xdrive=$3 shots=$4
session=tips
. "$(dirname "$0")/jalv-session.sh"
start_rack
# A tip beside the pointer moved (no button held) onto the rack at (dx, dy).
tip() {
    found=$("$xdrive" tip $((rx + $2)) $((ry + $3)) $((kwx_wait_seconds * 1000)))
    echo "tip_$1=$found"
    case $found in tip=1*) ;; *) failed=1 ;; esac
}
# The compressor's COMPRESS knob and the amplifier's MID further down.
tip first 300 180
tip second 370 365
"$xdrive" move 5 5 >/dev/null
# A click on a knob: its pointer grab ends with the release.
"$xdrive" click $((rx + 300)) $((ry + 180)) >/dev/null
tip after_click 370 365
tip after_click_back 300 180
# Save program on the factory bank answers with a skinned box; Return ends it.
clients=$("$xdrive" clients | wc -l)
answers=$(box_answers)
"$xdrive" click $((rx + 428)) $((ry + 40)) >/dev/null
box=$(newest_over "$clients") || { echo "box_shown=0 gave up waiting for the message box"; exit 1; }
echo "box_shown=1 $box"
grab box "$box"
keyboard_in "$box" "the message box"
"$xdrive" key Return >/dev/null
down_to "$clients" && gone=1 || gone=0
echo "box_closed=$gone"
[ $gone = 1 ] || failed=1
box_answered "${answers:-0}" || failed=1
tip after_box 300 180
tip after_box_second 370 365
"$xdrive" shot "$rwin" "$shots/lv2-$kind-tip-after-box.png" >/dev/null
end_jalv
