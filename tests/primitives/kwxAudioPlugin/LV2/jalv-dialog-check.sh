#!/bin/sh
# The plug-in's UI in a jalv host (gtk3 or qt5) as a player uses it: under
# the current X display with a window manager, against the JACK server of
# run-with-jack.sh. Dialogs of the rack are opened and closed with real input
# (XTest, through kwx_xdrive); jalv must run on after each, and end with
# status 0 when asked to quit. Session logging is on: lines of the UI and of
# the engine after the UI opened must reach the log. A knob dragged on the
# rack must change the tone heard through jalv's JACK ports.
#   jalv-dialog-check.sh LV2_PATH JALV XDRIVE SHOTDIR TONE_CLIENT
# Prints key=value findings; fails when jalv ended early or with an error.
set -u
lv2path=$1 jalv=$2 xdrive=$3 shots=$4 tone=$5
session=dialogs
. "$(dirname "$0")/jalv-session.sh"
alive() {
    if kill -0 "$pid" 2>/dev/null; then
        echo "alive_after_$1=1"
    else
        echo "alive_after_$1=0"
        failed=1
    fi
}
start_rack
"$xdrive" shot "$rwin" "$shots/lv2-$kind-rack.png"
clients_before=$("$xdrive" clients | wc -l)

# Openers: a click at (dx, dy) of the rack; a right click there, then a click
# (mx, my) from there into the context menu that opens.
at() { "$xdrive" click $((rx + $1)) $((ry + $2)) >/dev/null; }
menu() {
    "$xdrive" rclick $((rx + $1)) $((ry + $2)) >/dev/null
    menu_shown
    "$xdrive" click $((rx + $1 + $3)) $((ry + $2 + $4)) >/dev/null
}
# A dialog opened by the opener given (a command), then ended by the actions given.
dialog() {
    name=$1 opener=$2
    shift 2
    $opener
    shown=0
    top=$(newest_over "$clients_before") && shown=1
    echo "dialog_${name}_shown=$shown"
    [ $shown = 1 ] || failed=1
    [ $shown = 1 ] || top=$("$xdrive" clients | tail -1)
    grabbed=$("$xdrive" shot "$(value "$top" window)" "$shots/lv2-$kind-$name.png")
    echo "${name}_$grabbed"
    tx=$(value "$top" x) ty=$(value "$top" y) tw=$(value "$top" width) th=$(value "$top" height)
    # Actions: key:KEYSYM, type:TEXT, bottom:N (a click N pixels above the middle of
    # the dialog's lower edge, where a lone Done or Ok button sits), at:X,Y (a
    # click at X, Y of the dialog), corner:X,Y (X, Y left of and above its lower
    # right corner), closebox (the close box in the window manager's title bar).
    case " $* " in
    *" key:"* | *" type:"*) keyboard_in "$top" "the dialog" || failed=1 ;;
    esac
    for action in "$@"; do
        case $action in
        key:*) "$xdrive" key "${action#key:}" >/dev/null ;;
        type:*) "$xdrive" type "${action#type:}" >/dev/null ;;
        bottom:*) "$xdrive" click $((tx + tw / 2)) $((ty + th - ${action#bottom:})) >/dev/null ;;
        at:*)
            xy=${action#at:}
            "$xdrive" click $((tx + ${xy%,*})) $((ty + ${xy#*,})) >/dev/null ;;
        corner:*)
            xy=${action#corner:}
            "$xdrive" click $((tx + tw - ${xy%,*})) $((ty + th - ${xy#*,})) >/dev/null ;;
        closebox)
            # The close box ends the title bar, about as wide as the bar is high.
            bar=$(value "$top" frame_top)
            "$xdrive" click $((tx + tw + $(value "$top" frame_right) - bar / 2)) $((ty - bar / 2)) >/dev/null ;;
        esac
        # The X server hands the dialog the actions in the order sent.
    done
    gone=0
    down_to "$clients_before" && gone=1
    echo "dialog_${name}_closed=$gone"
    if [ $gone = 0 ]; then
        failed=1
        "$xdrive" shot "$(value "$top" window)" "$shots/lv2-$kind-$name-unclosed.png" | sed "s/^/unclosed_/"
    fi
    alive "$name"
}

log="$shared/Session.htm"
# The cabinet's drop-down lists the library below the shared folder: its
# lower arrow steps to the next impulse, which the engine loads.
loads=$(grep -c "Loading impulse file" "$log" 2>/dev/null)
"$xdrive" click $((rx + 462)) $((ry + 480)) >/dev/null
kwx_loaded_more() { [ "$(grep -c "Loading impulse file" "$log" 2>/dev/null)" -gt "${loads:-0}" ]; }
stepped=0
wait_for "the next impulse to load" kwx_loaded_more && stepped=1
echo "dropdown_stepped=$stepped"
[ $stepped = 1 ] || failed=1
"$xdrive" shot "$rwin" "$shots/lv2-$kind-rack-stepped.png" | sed "s/^/stepped_/"
alive dropdown

# The UI answers: the header's OUTPUT knob dragged down lowers the tone that
# comes out of jalv's ports by far more than any noise of the measurement.
# jalv is the only client of this private server with our port names (jalv.qt5
# takes no client name of ours).
wait_jalv_client
echo "jack_client=$client"
# A machine too busy to measure skips the knob's check.
levels() { tone_levels --seconds 1 --settle 0.5; }
set -- $(levels)
before_l=${1:-} before_r=${2:-}
knob() { value "$("$xdrive" sum "$rwin" 122 10 50 50)" sum; }
knob_before=$(knob)
"$xdrive" drag $((rx + 147)) $((ry + 35)) 100 >/dev/null
# Measured once the knob's drawing has moved and settled.
wait_changed "the knob's drawing to change after the drag" "$knob_before" knob
wait_steady "the knob's drawing to stop changing" knob
set -- $(levels)
after_l=${1:-} after_r=${2:-}
echo "rms_db_before=$before_l,$before_r rms_db_after=$after_l,$after_r"
quieter=$(awk -v b1="$before_l" -v b2="$before_r" -v a1="$after_l" -v a2="$after_r" \
    'BEGIN { print (b1 != "" && b2 != "" && a1 != "" && a2 != "" && b1 - a1 > 10 && b2 - a2 > 10) ? 1 : 0 }')
echo "knob_lowered_tone=$quieter"
if [ -e "$shared/too-busy" ]; then
    echo "knob_skipped=an xrun hit every recording of the JACK test client"
elif [ "$quieter" != 1 ]; then
    failed=1
fi
"$xdrive" shot "$rwin" "$shots/lv2-$kind-rack-knob.png" | sed "s/^/knob_/"
alive knob

# The rack of the first program: the chain header's Options (wrench), the
# cabinet's LOAD; jalv starts on program 0.
dialog options "at 601 85" bottom:27
dialog load_cancel "at 503 473" key:Escape
# A file of the player's own in the library folder, chosen by its path.
impulse="$shared/impulses/kwx-test-room.wav"
cp "$lv2path/korvanti.lv2/data/samples/dry-guitar.wav" "$impulse"
dialog load_file "at 503 473" "type:$impulse" key:Return
settled "$rack" "the rack"
"$xdrive" shot "$rwin" "$shots/lv2-$kind-rack-loaded.png"

# The last dialog was a skinned message: it belonged to the rack (the plain
# box has no owner) and was drawn (more than one colour) while shown.
skinned() {
    transient=$(value "$top" transient)
    colours=$(value "$grabbed" colours)
    ok=0
    [ "$transient" = "$rwin" ] && [ "${colours:-0}" -gt 1 ] && ok=1
    echo "${1}_skinned=$ok transient=$transient colours=$colours"
    [ $ok = 1 ] || failed=1
}
# A panel's question: the bank's delete button asks first; No keeps the bank.
banks=$(ls "$shared/banks" 2>/dev/null | wc -l)
answers=$(box_answers)
dialog delete_bank "at 477 96" at:258,76
skinned delete_bank
box_answered "${answers:-0}" || failed=1
[ "$(ls "$shared/banks" 2>/dev/null | wc -l)" = "$banks" ] && echo "bank_kept=1" || { echo "bank_kept=0"; failed=1; }
# The engine's message while the UI is open: the loaded impulse is gone when
# HALF RATE makes the cabinet read it again; Ok ends it.
rm -f "$impulse"
answers=$(box_answers)
dialog engine_message "at 567 473" bottom:22
skinned engine_message
box_answered "${answers:-0}" || failed=1
grep -q "does not seem to exist" "$log" && echo "engine_message_logged=1" || { echo "engine_message_logged=0"; failed=1; }

# The module chooser from a module's context menu (right click on the
# compressor's face, "Insert module below..."): closed by its close box, by
# Cancel, then a module chosen: the amplifier appears in the rack.
dialog chooser_closebox "menu 400 142 60 34" closebox
dialog chooser_cancel "menu 400 142 60 34" corner:48,23
grep -q "Name = amp_tarvexGlowcrest" "$log" && { echo "inserted_before_select=1"; failed=1; }
dialog chooser_select "menu 400 142 60 34" at:222,134
inserted=0
wait_line "the module's insertion in the log" "createNewModule: Index = 2, Name = amp_tarvexGlowcrest" "$log" &&
    inserted=1
echo "module_inserted=$inserted"
[ $inserted = 1 ] || failed=1
settled "$rack" "the rack with the new module"
"$xdrive" shot "$rwin" "$shots/lv2-$kind-rack-inserted.png" | sed "s/^/inserted_/"

# The UI's own lines and the engine's after the UI opened reach the session log.
grep -q "Window settings: " "$log" 2>/dev/null && echo "log_ui_line=1" || { echo "log_ui_line=0"; failed=1; }
grep -q "kwxLv2Plugin::announce" "$log" 2>/dev/null && echo "log_engine_line=1" || { echo "log_engine_line=0"; failed=1; }
# The audio thread's lines wait for another thread to write them.
wait_line "the audio thread's line in the log" "Our critical thread id is" "$log"
grep -q "Our critical thread id is" "$log" 2>/dev/null && echo "log_audio_line=1" || { echo "log_audio_line=0"; failed=1; }
grep -q "Trace: (focus)" "$out" && { echo "traces_on_stderr=1"; failed=1; } || echo "traces_on_stderr=0"

# jalv quits on SIGINT as on its window's close; it must end cleanly.
kill -INT "$pid"
status=1
wait_gone "jalv to end after SIGINT" "$pid"
kill -0 "$pid" 2>/dev/null && kill -KILL "$pid"
wait "$pid"
status=$?
echo "jalv_status=$status"
[ "$status" = 0 ] || failed=1
[ "$failed" = 0 ] || jalv_said
exit $failed
