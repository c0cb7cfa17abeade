#!/bin/sh
# A module's knob and presets in jalv as a player uses them: under the current X
# display with a window manager, against the JACK server of run-with-jack.sh,
# in a fresh shared folder. Real input through kwx_xdrive; the sound measured
# through jalv's JACK ports with the JACK test client.
#   learn:  right click on the Glowcrest's OUTPUT knob > "Midi learn..." opens
#           the learn dialog; a controller change sent to jalv's MIDI input ends
#           it; the same controller then moves the knob (its drawing) and the
#           sound.
#   preset: the Glowcrest's save button saves a module preset under a name
#           through the file selector; the OUTPUT knob dragged up; the preset
#           loaded back brings the knob's drawing and the sound back.
#   jalv-module-check.sh learn|preset LV2_PATH JALV XDRIVE SHOTDIR TONE_CLIENT
# Prints key=value findings; fails when a step did not happen or jalv ended.
set -u
mode=$1 lv2path=$2 jalv=$3 xdrive=$4 shots=$5 tone=$6
session=$mode
. "$(dirname "$0")/jalv-session.sh"
# The lead program (the factory preset of program 2): a Glowcrest amplifier first.
start_rack -p urn:tarvex:korvanti-lxpr:lv2:preset:2
clients_before=$("$xdrive" clients | wc -l)
wait_jalv_client
echo "jack_client=$client"

# The Glowcrest's OUTPUT knob: its middle in the rack, and its drawing.
knob_x=600 knob_y=245
knob() { value "$("$xdrive" sum "$rwin" $((knob_x - 25)) $((knob_y - 25)) 50 50)" sum; }
# A machine too busy to measure skips the sound's checks.
levels() { tone_levels --seconds 1 --settle 1 --attempts 8; }
# Whether two measurements (L R L R) lie within N dB on both sides.
near() {
    awk -v b1="$1" -v b2="$2" -v a1="$3" -v a2="$4" -v n="$5" 'function abs(x) { return x < 0 ? -x : x }
        BEGIN { exit (b1 != "" && b2 != "" && a1 != "" && a2 != "" && abs(b1 - a1) < n && abs(b2 - a2) < n) ? 0 : 1 }'
}
# The level once a change has stopped sounding (a change of the engine's
# parameters glides): measured until two measurements in a row lie within
# 1.5 dB; left in $level_l and $level_r.
kwx_level_steady() {
    set -- $(levels)
    level_l=${1:-} level_r=${2:-}
    # An unmeasured level (a machine too busy) ends the wait: the check skips.
    [ -z "$level_l" ] || [ -z "$level_r" ] && return 0
    near "$level_l" "$level_r" "$last_l" "$last_r" 1.5 && return 0
    last_l=$level_l last_r=$level_r
    return 1
}
steady_level() {
    last_l="" last_r=""
    wait_for "a steady level $1" kwx_level_steady
}
# The knob's drawing once it differs from the given one and has stopped
# changing (a drag's last steps may still be drawn): left in $changed.
moved() {
    wait_changed "the knob's drawing to change $2" "$1" knob || return 1
    wait_steady "the knob's drawing to stop changing $2" knob && changed=$steady
}
# The knob's drawing once it shows a picture it showed before, in two looks
# in a row (up to the shared limit): a look can fall inside a redraw on a busy
# machine. Left in $changed: that picture, or the last look when it gave up.
knob_back_at() { [ "$(knob)" = "$1" ] && [ "$(knob)" = "$1" ]; }
returned() {
    if wait_for "the knob's drawing to return $2" knob_back_at "$1"; then
        changed=$1
    else
        changed=$(knob)
    fi
}
# Whether two measurements (L R L R) differ by more than N dB on both sides.
apart() {
    awk -v b1="$1" -v b2="$2" -v a1="$3" -v a2="$4" -v n="$5" 'function abs(x) { return x < 0 ? -x : x }
        BEGIN { print (b1 != "" && b2 != "" && a1 != "" && a2 != "" && abs(b1 - a1) > n && abs(b2 - a2) > n) ? 1 : 0 }'
}
# A check of the sound from the measurements given: fails unless one of them
# is missing because the machine was too busy to measure.
heard() {
    name=$1 result=$2
    shift 2
    echo "$name=$result"
    [ "$result" = 1 ] && return 0
    missing=0
    for level in "$@"; do
        [ -z "$level" ] && missing=1
    done
    if [ $missing = 1 ] && [ -e "$shared/too-busy" ]; then
        echo "${name}_skipped=an xrun hit every recording of the JACK test client"
    else
        failed=1
    fi
}
check() {
    echo "$1=$2"
    [ "$2" = 1 ] || failed=1
}
rack_shot() { "$xdrive" shot "$rwin" "$shots/lv2-$kind-$1.png" >/dev/null; }
# Sends controller changes (CHANNEL:NUMBER:VALUE) to jalv's MIDI input; an xrun
# after each send (the change may not have reached jalv) marks the machine too busy.
cc() {
    sent=$("$tone" --midi "$client:midi_in" --cc "$1")
    status=$?
    echo "cc $1: $sent"
    case $status in
    0) ;;
    4) : >"$shared/too-busy" ;;
    *) echo "controller change $1 not sent"; failed=1 ;;
    esac
}

case $mode in
learn)
    rack_shot learn-rack
    # The knob's menu: its first item is "Midi learn...".
    "$xdrive" rclick $((rx + knob_x)) $((ry + knob_y)) >/dev/null
    menu_shown
    "$xdrive" click $((rx + knob_x + 30)) $((ry + knob_y + 12)) >/dev/null
    learn=$(newest_over "$clients_before")
    if [ -n "$learn" ]; then
        title=$(printf '%s\n' "$learn" | sed -n 's/.* name=//p')
        check learn_dialog_shown "$([ "$title" = "MIDI map" ] && echo 1 || echo 0)"
        grab learn-dialog "$learn"
        # Controller 20 on channel 1 is learned; the dialog ends by itself.
        cc 1:20:64
        down_to "$clients_before" && ended=1 || ended=0
        check learn_dialog_ended $ended
    else
        check learn_dialog_shown 0
    fi
    grep -q "Incoming Midi message: Status: 176, A: 20, B: 64" "$shared/Session.htm" 2>/dev/null &&
        echo "learned_logged=1" || echo "learned_logged=0"
    # The learned controller moves the knob and the sound, both ways: each
    # change is awaited on the knob's drawing, and the sound once it is steady.
    learned_knob=$(knob)
    cc 1:20:127
    moved "$learned_knob" "for controller 20 = 127"
    high_knob=$changed
    rack_shot learn-high
    steady_level "at controller 20 = 127"
    high_l=$level_l high_r=$level_r
    cc 1:20:20
    moved "$high_knob" "for controller 20 = 20"
    low_knob=$changed
    rack_shot learn-low
    steady_level "at controller 20 = 20"
    low_l=$level_l low_r=$level_r
    cc 1:20:127
    returned "$high_knob" "for controller 20 = 127 again"
    again_knob=$changed
    echo "knob_high=$high_knob knob_low=$low_knob knob_again=$again_knob"
    check knob_moved "$([ -n "$high_knob" ] && [ "$high_knob" != "$low_knob" ] && [ "$high_knob" = "$again_knob" ] &&
        echo 1 || echo 0)"
    echo "rms_db_high=$high_l,$high_r rms_db_low=$low_l,$low_r"
    heard controller_moved_sound "$(apart "$high_l" "$high_r" "$low_l" "$low_r" 6)" "$high_l" "$low_l"
    ;;
preset)
    [ -e "$shared/moduleparams" ] && echo "moduleparams_before_save=1"
    steady_level "of the program"
    saved_l=$level_l saved_r=$level_r
    saved_knob=$(knob)
    # The Glowcrest's small save button (the arrow out of the tray) opens the
    # selector; a name in its box, then Return (Ok).
    "$xdrive" click $((rx + 700)) $((ry + 229)) >/dev/null
    save=$("$xdrive" find "Save module parameters" $((kwx_wait_seconds * 1000)))
    if [ "$(value "$save" window)" != "" ] && [ "$(value "$save" window)" != 0 ]; then
        echo "save_dialog_shown=1"
        settled "$save" "the save selector"
        grab preset-save "$save"
        sx=$(value "$save" x) sy=$(value "$save" y)
        # The click goes to the name's box; the keys once the selector has
        # the keyboard, which then hands them to the box in the order sent.
        "$xdrive" click $((sx + 230)) $((sy + 21)) >/dev/null
        keyboard_in "$save" "the save selector"
        "$xdrive" key ctrl+a >/dev/null
        "$xdrive" type "kwxmine" >/dev/null
        "$xdrive" key Return >/dev/null
        down_to "$clients_before" && closed=1 || closed=0
        check save_dialog_closed $closed
    else
        check save_dialog_shown 0
    fi
    # The file is written (beside, then renamed) after the selector closed.
    wait_for "the preset file" test -s "$shared/moduleparams/kwxmine.amp_tarvexGlowcrest"
    ls -l "$shared/moduleparams" 2>&1
    check preset_file_written "$([ -s "$shared/moduleparams/kwxmine.amp_tarvexGlowcrest" ] && echo 1 || echo 0)"
    # The OUTPUT knob (low in this program) dragged up: the drawing and the sound change.
    "$xdrive" drag $((rx + knob_x)) $((ry + knob_y)) -120 >/dev/null
    moved "$saved_knob" "after the drag"
    changed_knob=$changed
    rack_shot preset-changed
    steady_level "after the drag"
    changed_l=$level_l changed_r=$level_r
    check knob_changed "$([ "$changed_knob" != "$saved_knob" ] && echo 1 || echo 0)"
    heard sound_changed "$(apart "$saved_l" "$saved_r" "$changed_l" "$changed_r" 6)" "$saved_l" "$changed_l"
    # The small load button (the arrow into the tray): the player picks the name
    # in the list (its only row), then Return (Ok).
    "$xdrive" click $((rx + 700)) $((ry + 211)) >/dev/null
    load=$("$xdrive" find "Load module parameters" $((kwx_wait_seconds * 1000)))
    if [ "$(value "$load" window)" != "" ] && [ "$(value "$load" window)" != 0 ]; then
        echo "load_dialog_shown=1"
        settled "$load" "the load selector"
        grab preset-load "$load"
        lx=$(value "$load" x) ly=$(value "$load" y)
        whole() { painted "$(value "$load" window)" "$(value "$load" width)" "$(value "$load" height)"; }
        before=$(whole)
        "$xdrive" click $((lx + 60)) $((ly + 108)) >/dev/null
        # The chosen row's picture (Return follows the click in order anyway).
        wait_changed "the chosen row in the load selector" "$before" whole
        wait_steady "the chosen row to be drawn" whole
        grab preset-load-chosen "$load"
        keyboard_in "$load" "the load selector"
        "$xdrive" key Return >/dev/null
        down_to "$clients_before" && closed=1 || closed=0
        check load_dialog_closed $closed
    else
        check load_dialog_shown 0
    fi
    returned "$saved_knob" "after the preset's Load"
    loaded_knob=$changed
    rack_shot preset-loaded
    steady_level "after the preset's Load"
    loaded_l=$level_l loaded_r=$level_r
    echo "knob_saved=$saved_knob knob_changed=$changed_knob knob_loaded=$loaded_knob"
    check knob_returned "$([ "$loaded_knob" = "$saved_knob" ] && echo 1 || echo 0)"
    echo "rms_db_saved=$saved_l,$saved_r rms_db_changed=$changed_l,$changed_r rms_db_loaded=$loaded_l,$loaded_r"
    # Back: near the saved level (1 s measurements of the two were seen up to
    # 2.5 dB apart), where the changed one is some 25 dB away.
    back=$(awk -v b1="$saved_l" -v b2="$saved_r" -v a1="$loaded_l" -v a2="$loaded_r" \
        'function abs(x) { return x < 0 ? -x : x }
         BEGIN { print (b1 != "" && b2 != "" && a1 != "" && a2 != "" && abs(b1 - a1) < 4 && abs(b2 - a2) < 4) ? 1 : 0 }')
    heard sound_returned "$back" "$saved_l" "$loaded_l"
    # And far from the changed level.
    heard sound_left_change "$(apart "$changed_l" "$changed_r" "$loaded_l" "$loaded_r" 6)" "$changed_l" "$loaded_l"
    ;;
*)
    echo "unknown mode $mode"
    exit 2
    ;;
esac

kill -0 "$pid" 2>/dev/null && echo "alive=1" || { echo "alive=0"; failed=1; }
end_jalv
