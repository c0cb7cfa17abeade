# MIDI learn and the MIDI map, as a player with a controller does: a knob is
# learned from its right-click menu, the controller then turns it (on screen
# and in the sound), the mapping comes back after a restart and shows in the
# map (module names as the chooser shows them), and cleared there it no
# longer acts. The controller is korvanti-midi-cable.so in front of PortMidi
# (no ALSA sequencer on these machines): a FIFO that the journey writes
# MIDI bytes into; the product reads it through its own MIDI input.
cable="$work/midi-cable"
mkfifo "$cable"
export KORVANTI_MIDI_CABLE="$cable"
cable_lib="$(dirname "$xdrive")/korvanti-midi-cable.so"
start_with_cable() {
    # The sanitizer runtime comes first; the cable needs no instrumenting.
    LD_PRELOAD="$cable_lib${LD_PRELOAD:+ $LD_PRELOAD}" \
        ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0" start_live "$@"
}
# A control change on channel 1; the product polls its input every 20 ms.
send_cc() { # controller value
    timeout 3 bash -c 'printf "\\x$(printf %02x $((0xB0)))\\x$(printf %02x "$1")\\x$(printf %02x "$2")" >"$3"' \
        _ "$1" "$2" "$cable" || fail "the MIDI cable took no message"
}
knob_key=IDS_OUTPUT_LEVEL
knob_look() { fresh 1; "$xdrive" hash $(rect "$knob_key"); }
away() { "$xdrive" move 10 10; }
knob_moved() { [ "$(knob_look)" != "$1" ]; }
midi_map_row() { # text the row holds: the row's window-list line
    awk -F'\t' -v want="$1" '/^\[MIDI map\]/ && $1 ~ /\/row:[0-9]+$/ && index($3, want) { print; exit }' "$windows"
}

seed_jack
start_with_cable --program 2
main_up
learn_title
shot "$main_title" journey-midi-rack.png
at=$(centre "$knob_key")
[ -n "$at" ] || fail "no $knob_key knob on the amp"
# Right-click the knob: its menu opens at the pointer, "Midi learn..." first
# (menu rows are 26 pixels high).
set -- $at
"$xdrive" click "$1" "$2" 3
# The menu is drawn, not made of windows: the probe lists it as "[popup 0]".
wait_for eval 'fresh 1 && grep -q "^\[popup 0\]" "$windows"' || fail "no menu on the knob"
"$xdrive" click $(($1 + 20)) $(($2 + 13))
wait_line "dialog MIDI map"
fresh 2
shot "MIDI map" journey-midi-learn.png
prompt=$(shown_text wxID_STATIC "MIDI map")
[ "$prompt" = "Waiting for MIDI event..." ] && pass "the learn window waits for a MIDI event" ||
    fail "the learn window says \"$prompt\""
send_cc 20 64
"$xdrive" gone "MIDI map" "$limit" && pass "the learn window closed on the controller" || fail "the learn window stayed"
away
fresh 2
start_look=$(knob_look)
send_cc 20 127
wait_for knob_moved "$start_look"
up=$(knob_look)
loud=$(measure KorvantiLive:in_0 KorvantiLive:out_0)
shot "$main_title" journey-midi-knob-at-127.png
send_cc 20 0
wait_for knob_moved "$up"
down=$(knob_look)
quiet=$(measure KorvantiLive:in_0 KorvantiLive:out_0)
echo "knob at 127: $up ($loud dB), at 0: $down ($quiet dB)"
[ -n "$up" ] && [ "$up" != "$down" ] && pass "controller 20 turns the knob" || fail "the knob did not move ($up, $down)"
check "controller 20 changes the sound ($loud dB at 127, $quiet dB at 0)" \
    "\"$loud\" != \"\" && \"$quiet\" != \"\" && $loud > $quiet + 6"
shot "$main_title" journey-midi-knob-at-0.png
quit_live

# The mapping is part of the program: it comes back with the chain.
start_with_cable
main_up
away
before=$(knob_look)
send_cc 20 127
wait_for knob_moved "$before"
after=$(knob_look)
[ -n "$after" ] && [ "$before" != "$after" ] && pass "after a restart controller 20 still turns the knob" ||
    fail "after a restart the knob did not move ($before, $after)"
send_cc 20 0
wait_for knob_moved "$after"
menu alt+f Down Down Return
wait_line "dialog MIDI map"
fresh 2
shot "MIDI map" journey-midi-map.png
# Every mappable parameter is listed, modules by the names the chooser shows.
first=$(midi_map_row "|" | cut -f3)
echo "first row: $first"
echo "$first" | grep -q "^0 | Glowcrest | " && pass "the amp is listed as the chooser shows it" ||
    fail "first row of the map: $first"
grep "^\[MIDI map\].*/row:" "$windows" | grep -q "amp_" && fail "the map shows an internal module name"
prompt=$(shown_text wxID_STATIC "MIDI map")
[ "$prompt" = "Please select parameter from list..." ] && pass "the map asks for a parameter" || fail "the map says \"$prompt\""
words=$(rect wxID_STATIC "MIDI map")
clear=$(rect "label:Clear#10003" "MIDI map")
if [ -n "$words" ] && [ -n "$clear" ]; then
    set -- $words $clear
    check "the prompt stands whole before Clear (prompt $words, Clear $clear)" "$1 + $3 <= $5"
else
    fail "no prompt or Clear button in the map"
fi
# The header's knob is near the end of the list: the player clicks into the
# list and goes to its end with the End key.
set -- $(midi_map_row "|" | cut -f2)
"$xdrive" click $(($1 + $3 / 2)) $(($2 + $4 / 2))
"$xdrive" key End
fresh 2
row=$(midi_map_row "CC (20)")
echo "map row: $row"
text=$(echo "$row" | cut -f3)
[ -n "$row" ] && pass "the map lists controller 20: $text" || fail "no CC (20) in the map"
echo "$text" | grep -q "| Output level | CC (20)$" && pass "controller 20 is on the output level" ||
    fail "controller 20 is on: $text"
shot "MIDI map" journey-midi-map-mapped.png
# The player picks the row and clears it.
set -- $(echo "$row" | cut -f2)
"$xdrive" click $(($1 + $3 / 2)) $(($2 + $4 / 2))
wait_for eval 'fresh 1 && [ "$(shown_text wxID_STATIC "MIDI map")" = "Waiting for MIDI event..." ]'
prompt=$(shown_text wxID_STATIC "MIDI map")
[ "$prompt" = "Waiting for MIDI event..." ] && pass "the picked row waits for a MIDI event" ||
    fail "picking the row did not arm it (\"$prompt\")"
press "label:Clear#10003" "MIDI map"
wait_for eval 'fresh 1 && [ -z "$(midi_map_row "CC (20)")" ]'
[ -z "$(midi_map_row "CC (20)")" ] && pass "Clear removed the mapping from the map" || fail "CC (20) still in the map"
shot "MIDI map" journey-midi-map-cleared.png
press wxID_CANCEL "MIDI map"
"$xdrive" gone "MIDI map" "$limit" || fail "the map stayed open"
away
still=$(knob_look)
send_cc 20 127
# Twenty of the product's 20 ms polls of its input: the time a mapped
# controller would have taken to act (the time is the check).
sleep 0.4
after=$(knob_look)
same=$(measure KorvantiLive:in_0 KorvantiLive:out_0)
[ -n "$after" ] && [ "$still" = "$after" ] && pass "cleared, controller 20 leaves the knob alone" ||
    fail "the knob moved after Clear ($still, $after)"
check "cleared, controller 20 leaves the sound quiet ($same dB; $loud dB at 127, $quiet dB at 0 when it acted)" \
    "\"$same\" != \"\" && $same < $loud - 10"
quit_live
