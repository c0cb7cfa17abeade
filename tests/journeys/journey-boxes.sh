# Message boxes that follow another dialog: the box must be on screen, in
# every order. Delete bank on the factory bank (the skinned question, Yes,
# then the refusal), Export bank (the file selector, a name, Enter, then
# where the bank went), and the factory-bank box of Save right after each
# kind of dialog the player meets. Sourced by journey.sh.

factory="The bank you tried to save to is a factory bank,"
raised() { grep -cF -- "message $1" "$probe" 2>/dev/null; }
# Waits until the probe notes one more message TEXT than BEFORE, then grabs
# the box on screen and answers it.
more_raised() { [ "$(raised "$1")" -gt "$2" ]; }
box_after() { # WHAT TEXT BEFORE FILE
    wait_for more_raised "$2" "$3" && pass "$1: the message \"$2\" is raised" || fail "$1: no message \"$2\""
    answer_message "$4"
}
# The skinned question on screen with its buttons.
question_up() { fresh 1 && [ -n "$(skinned_button left)" ]; }
# The box that Save on the factory bank raises, right after another dialog.
save_box_after() { # WHAT FILE
    local before
    before=$(raised "$factory")
    press IDS_SAVE_PROGRAM
    box_after "Save after the $1" "$factory" "$before" "$2"
}

export HOME="$work/home"
mkdir -p "$HOME"
seed_jack
start_live --program 2
main_up
learn_title
fresh 2
bank=$(shown_text IDS_DROPDOWN_BANKS)
[ "$bank" = "Factory" ] || [ "$bank" = "0 Factory" ] && pass "the bank selector is on the factory bank" ||
    fail "the bank selector shows \"$bank\""
cp "$shared/banks/0.bank" "$work/bank0.orig"

# Delete bank, Yes: the factory bank is refused, three times over.
for round in 1 2 3; do
    before=$(raised "$factory")
    press IDS_DELETE_BANK
    wait_for question_up
    yes=$(skinned_button left)
    if [ -z "$yes" ]; then
        fail "round $round: no Yes on the question"
        "$xdrive" key Escape
        continue
    fi
    press "$yes"
    box_after "Delete bank, round $round" "$factory" "$before" "journey-boxes-delete-factory-$round.png"
done
cmp -s "$shared/banks/0.bank" "$work/bank0.orig" && pass "bank 0 still there, unchanged" || fail "bank 0 changed or gone"

# Export bank: a name, Enter; the bank is written and the player told where.
export_title() {
    title=$("$xdrive" list | awk '{ $1 = ""; t = substr($0, 2) } t ~ /^Exporting bank/ { print t; exit }')
    [ -n "$title" ]
}
press IDS_EXPORT_BANK
wait_for export_title
if [ -n "$title" ]; then
    fresh 2
    press "wxTextCtrl#10001" "$title"
    "$xdrive" key ctrl+a
    "$xdrive" type "my-export"
    "$xdrive" key Return
    "$xdrive" gone "$title" "$limit" || fail "the export selector stayed after Enter"
    box_after "Export bank" "The bank was saved as:" 0 journey-boxes-export-saved.png
    found=$(find "$work" -name "my-export.bank" -size +0 | head -1)
    [ -n "$found" ] && pass "the bank was written to $found" || fail "no my-export.bank written"
    message_seen "The bank was saved as: $found" && pass "the box names $found" || fail "the box does not name \"$found\""
else
    fail "no export file selector"
fi

# A box right after each kind of dialog: the skinned question (No), the
# file selector (Cancel), the module chooser (Escape), Options (Done), the
# tweak overview and one of its tools (close boxes), the audio devices
# (Done), the MIDI map (close box), About (a click).
press IDS_DELETE_BANK
wait_for question_up
no=$(skinned_button right)
[ -n "$no" ] && press "$no" || fail "no No on the question"
save_box_after "skinned question" journey-boxes-after-question.png

press IDS_IMPORT_BANK
if "$xdrive" find "Importing bank" "$limit" >/dev/null; then
    fresh 2
    press "label:Cancel#10004" "Importing bank" || "$xdrive" key Escape
    "$xdrive" gone "Importing bank" "$limit" || fail "the import selector stayed"
else
    fail "no import file selector"
fi
save_box_after "file selector" journey-boxes-after-file-selector.png

# The insert button is under the last module: the rack is turned down to it
# with the wheel, and back up afterwards.
wheel() { # BUTTON (4 up, 5 down)
    fresh 1
    set -- "$1" $(rect wxPanel#-2049)
    for _ in 1 2 3 4 5 6 7 8; do "$xdrive" click $(($2 + 300)) $(($3 + 300)) "$1"; done
    # The turns taken and the rack drawn where they left it.
    fresh 3
}
wheel 5
press IDS_INSERT_MODULE_LAST
"$xdrive" find "Modules" "$limit" >/dev/null || fail "no module chooser"
fresh 2
"$xdrive" key Escape
"$xdrive" gone "Modules" "$limit" || fail "the chooser stayed"
wheel 4
save_box_after "module chooser" journey-boxes-after-chooser.png

press IDS_OPTIONS
wait_line "dialog Options..."
fresh 2
press "label:Done#10134" "Options..."
"$xdrive" gone "Options..." "$limit" || fail "the options stayed"
save_box_after "Options" journey-boxes-after-options.png

at=$(module_centre amp_tarvexGlowcrest IDS_TWEAK)
if [ -n "$at" ]; then
    "$xdrive" click $at
    if "$xdrive" find "Module Tweak GUI" "$limit" >/dev/null; then
        fresh 2
        press "tweak:3:" "Module Tweak GUI"
        id=$("$xdrive" find "Frequency response" "$limit") && "$xdrive" close "$id"
        "$xdrive" gone "Frequency response" "$limit" || fail "the tool stayed"
        id=$("$xdrive" find "Module Tweak GUI" "$limit") && "$xdrive" close "$id"
        "$xdrive" gone "Module Tweak GUI" "$limit" || fail "the overview stayed"
    else
        fail "no tweak overview"
    fi
else
    fail "no Tweak button on the Glowcrest"
fi
save_box_after "tweak overview and tool" journey-boxes-after-tweak.png

menu alt+f Return
wait_line "dialog Audio devices"
fresh 2
press "label:Done#10004" "Audio devices"
"$xdrive" gone "Audio devices" "$limit" || fail "the audio devices stayed"
wait_line "audio restarted"
save_box_after "audio devices" journey-boxes-after-audio-devices.png

before=$("$xdrive" list | awk '{ printf "%s ", $1 }')
menu alt+f Down Down Return
title=$(new_title "$before")
if [ -n "$title" ]; then
    id=$("$xdrive" find "$title" "$limit") && "$xdrive" close "$id"
    "$xdrive" gone "$title" "$limit" || fail "\"$title\" stayed"
else
    fail "the MIDI map opened no window"
fi
save_box_after "MIDI map" journey-boxes-after-midi-map.png

press IDS_ABOUT
if "$xdrive" find "Splash" "$limit" >/dev/null; then
    fresh 2
    about=$(awk -F'\t' '/^\[Splash\]/ { print $2; exit }' "$windows")
    if [ -n "$about" ]; then
        set -- $about
        "$xdrive" click $(($1 + $3 / 2)) $(($2 + $4 / 2))
    fi
    "$xdrive" gone "Splash" "$limit" || fail "the about window stayed"
else
    fail "no about window"
fi
save_box_after "About" journey-boxes-after-about.png
cmp -s "$shared/banks/0.bank" "$work/bank0.orig" && pass "bank 0 unchanged at the end" || fail "bank 0 changed"
quit_live
