#!/bin/sh
# A module's tweak overview in jalv as a player opens it: under the current X
# display with a window manager, against the JACK server of run-with-jack.sh.
# The amplifier's tweak button (real input through kwx_xdrive) opens the
# overview, whose first component opens its tube editor; each is grabbed. The
# power stage's circuit disabled and applied in the editor changes the tone heard
# through jalv's JACK ports; both close with Done, and jalv runs on and ends
# with status 0 on SIGINT.
#   jalv-tweak-check.sh LV2_PATH JALV XDRIVE SHOTDIR TONE_CLIENT
# Prints key=value findings; fails when a window did not open or jalv ended.
set -u
lv2path=$1 jalv=$2 xdrive=$3 shots=$4 tone=$5
session=tweak
. "$(dirname "$0")/jalv-session.sh"
# The lead program (the factory preset of program 2): a Glowcrest amplifier first.
start_rack -p urn:tarvex:korvanti-lxpr:lv2:preset:2
clients_before=$("$xdrive" clients | wc -l)
# A click in a dialog: the X server hands it over in the order sent.
at() { "$xdrive" click $(($1 + $3)) $(($2 + $4)) >/dev/null; }

# The level of the tone through jalv (both outputs, dB) once the echo and reverb
# tails have built up. The program's chorus sweeps the level by about 2 dB over
# a few seconds: 8 s spans enough of its sweep to hold it within 1 dB.
wait_jalv_client
echo "jack_client=$client"
# A machine too busy to measure skips the sound's check.
levels() { tone_levels --seconds 8 --settle 2; }


# The Glowcrest's tweak button (momentary: the click holds it a moment).
"$xdrive" shot "$(value "$rack" window)" "$shots/lv2-$kind-tweak-rack.png" >/dev/null
"$xdrive" click $((rx + 681)) $((ry + 211)) >/dev/null
overview=$(newest_over "$clients_before")
if [ -n "$overview" ]; then
    echo "overview_shown=1"
    grab tweak-overview "$overview"
    ox=$(value "$overview" x) oy=$(value "$overview" y)
    # The board's last tube, before the output: its editor opens over the overview.
    with_overview=$("$xdrive" clients | wc -l)
    "$xdrive" click $((ox + 580)) $((oy + 205)) >/dev/null
    editor=$(newest_over "$with_overview")
    if [ -n "$editor" ]; then
        echo "model_editor_shown=1"
        grab model-editor "$editor"
        ex=$(value "$editor" x) ey=$(value "$editor" y)
        # Two measurements of the tone as it is give the measurement's own spread.
        set -- $(levels)
        first_l=${1:-} first_r=${2:-}
        set -- $(levels)
        before_l=${1:-} before_r=${2:-}
        # Disable circuit, then Apply: the power stage no longer shapes the tone.
        editor_before=$(painted "$(value "$editor" window)" "$(value "$editor" width)" "$(value "$editor" height)")
        at "$ex" "$ey" 731 604
        at "$ex" "$ey" 473 604
        # Measured once the editor has drawn the change.
        wait_changed "the editor to show the disabled circuit" "$editor_before" \
            painted "$(value "$editor" window)" "$(value "$editor" width)" "$(value "$editor" height)"
        settled "$editor" "the editor"
        set -- $(levels)
        after_l=${1:-} after_r=${2:-}
        echo "rms_db_first=$first_l,$first_r rms_db_before=$before_l,$before_r rms_db_after=$after_l,$after_r"
        # Heard: a change of at least 2 dB and three times the spread.
        changed=$(awk -v f1="$first_l" -v f2="$first_r" -v b1="$before_l" -v b2="$before_r" -v a1="$after_l" \
            -v a2="$after_r" 'function abs(x) { return x < 0 ? -x : x }
             BEGIN {
                 if (f1 == "" || f2 == "" || b1 == "" || b2 == "" || a1 == "" || a2 == "") { print 0; exit }
                 spread = abs(f1 - b1) > abs(f2 - b2) ? abs(f1 - b1) : abs(f2 - b2)
                 change = abs(a1 - b1) > abs(a2 - b2) ? abs(a1 - b1) : abs(a2 - b2)
                 print (change >= 2 && change > 3 * spread) ? 1 : 0
             }')
        echo "tube_change_heard=$changed"
        if [ -e "$shared/too-busy" ]; then
            echo "sound_skipped=an xrun hit every recording of the JACK test client"
        elif [ "$changed" != 1 ]; then
            failed=1
        fi
        "$xdrive" shot "$(value "$editor" window)" "$shots/lv2-$kind-model-editor-applied.png" >/dev/null
        # Done closes the editor.
        at "$ex" "$ey" 568 604
        down_to "$with_overview"
    else
        echo "model_editor_shown=0"
        failed=1
    fi
    # Done closes the overview.
    at "$ox" "$oy" 379 438
    down_to "$clients_before"
else
    echo "overview_shown=0"
    failed=1
fi
closed=0
[ "$("$xdrive" clients | wc -l)" -le "$clients_before" ] && closed=1
echo "dialogs_closed=$closed"
[ $closed = 1 ] || failed=1
kill -0 "$pid" 2>/dev/null && echo "alive=1" || { echo "alive=0"; failed=1; }

end_jalv
