# The cabinet: its drop-down steps through the impulse library, its LOAD
# button opens the open-file dialog in <shared>/impulses where ".ewav" and
# ".wav" files are listed and picked with the keys, and a broken impulse
# file picked from the library gives the skinned message and leaves the
# sound and the file as they were.

level() { measure KorvantiLive:in_0 KorvantiLive:out_0; }
shown() { shown_text IDS_DROPDOWN_FILES; }
# The drop-down's buttons at its right end: the list button, and the arrows
# stacked in the last 16 pixels (previous above, next below).
drop_button() { # list | previous | next
    local r was
    r=$(rect IDS_DROPDOWN_FILES)
    [ -n "$r" ] || { fail "no impulse drop-down on screen"; return 1; }
    was=$(shown)
    set -- $r "$1"
    case $5 in
    list) "$xdrive" click $(($1 + $3 - 24)) $(($2 + $4 / 2)) ;;
    previous) "$xdrive" click $(($1 + $3 - 8)) $(($2 + $4 / 4)) ;;
    next) "$xdrive" click $(($1 + $3 - 8)) $(($2 + $4 * 3 / 4)) ;;
    esac
    # An arrow shows another file once the cabinet has taken it.
    [ "$5" = list ] || wait_for eval 'fresh 1 && [ "$(shown)" != "$was" ]'
}
# The library file behind a drop-down text ("A | B | c" is A/B/c.ewav).
library_file() { echo "$shared/impulses/$(echo "$1" | sed 's/ | /\//g').ewav"; }
differs() { awk -v a="$1" -v b="$2" -v d="$3" 'BEGIN { x = a - b; if (x < 0) x = -x; exit !(a != "" && b != "" && x > d) }'; }

# Two files of the player's own in the library before the first start: a
# room (a stereo 32-bit float WAVE file, 48 kHz) and a file that is no WAVE file.
seed_jack
mkdir -p "$shared/impulses"
# Room.wav: the direct sound and one echo of half its height 2.5 ms later,
# which takes away from a 1 kHz tone what the echo of a dry path would not
# (480 frames, stereo float, 48 kHz), written byte by byte.
{
    printf 'RIFF\x24\x0f\x00\x00WAVEfmt \x10\x00\x00\x00\x03\x00\x02\x00'
    printf '\x80\xbb\x00\x00\x00\xdc\x05\x00\x08\x00\x20\x00data\x00\x0f\x00\x00'
    printf '\x00\x00\x80\x3f\x00\x00\x80\x3f'
    head -c $((119 * 8)) /dev/zero
    printf '\x00\x00\x00\x3f\x00\x00\x00\x3f'
    head -c $((359 * 8)) /dev/zero
} >"$shared/impulses/Room.wav"
[ "$(stat -c %s "$shared/impulses/Room.wav")" = 3884 ] || fail "Room.wav not written whole"
printf 'This is a shopping list, not an impulse response.\n' >"$shared/impulses/Broken.wav"
cp "$shared/impulses/Broken.wav" "$work/broken.orig"

start_live --program 0
main_up
grep -q "module:convolver" "$windows" && pass "a cabinet in the rack" || fail "no cabinet in the rack"
# The sound of amplifier and cabinet alone: the player switches the
# compressor, the chorus and the reverb off.
for m in compressor_simple chorus reverb_2; do
    at=$(module_centre $m IDS_ENABLE_MODULE)
    [ -n "$at" ] && "$xdrive" click $at || fail "no power switch on the $m"
    fresh 1
done
shot "$main_title" journey-cabinet-start.png
t0=$(shown)
l0=$(level)
echo "cabinet \"$t0\": $l0 dB"
[ -f "$(library_file "$t0")" ] && pass "the drop-down shows a library file: $t0" || fail "\"$t0\" is no library file"
check "sound through the cabinet ($l0 dB)" "\"$l0\" != \"\" && $l0 > -60"

# The next arrow steps to the next library file: another name, another sound.
drop_button next
t1=$(shown)
l1=$(level)
echo "cabinet \"$t1\": $l1 dB"
[ -n "$t1" ] && [ "$t1" != "$t0" ] && [ -f "$(library_file "$t1")" ] && pass "the next arrow shows \"$t1\"" ||
    fail "after the next arrow the drop-down shows \"$t1\""
measured "another sound after stepping" "$l1" "$l0" && { differs "$l1" "$l0" 0.2 && pass "another sound ($l0 dB became $l1 dB)" || fail "the same sound after stepping ($l0, $l1 dB)"; }
drop_button previous
[ "$(shown)" = "$t0" ] && pass "the previous arrow returns to \"$t0\"" || fail "the previous arrow shows \"$(shown)\""
back=$(level)
measured "the first sound is back" "$back" "$l0" && { differs "$back" "$l0" 0.5 && fail "the sound did not come back ($back dB, was $l0 dB)" || pass "the first sound is back ($back dB)"; }

# LOAD: the open-file dialog starts in the library and lists, in name order,
# Broken.wav, Default 4x12.ewav, Room.wav and the collection's folder. The
# player takes the second row with the keys: the ".ewav" file.
press IDS_LOAD
"$xdrive" find "Load impulse files" "$limit" >/dev/null && pass "LOAD opened \"Load impulse files\"" || fail "no dialog on LOAD"
fresh 2
shot "Load impulse files" journey-cabinet-load.png
"$xdrive" key Home Down Return
"$xdrive" gone "Load impulse files" "$limit" || fail "the open-file dialog stayed"
wait_for eval 'fresh 1 && [ "$(shown)" = "$shared/impulses/Default 4x12.ewav" ]'
t2=$(shown)
[ "$t2" = "$shared/impulses/Default 4x12.ewav" ] && pass "LOAD shows the picked .ewav file: $t2" ||
    fail "after LOAD the drop-down shows \"$t2\""
l2=$(level)
check "the loaded .ewav file is heard ($l2 dB)" "\"$l2\" != \"\" && $l2 > -60"
# Again from the same folder: the third row, the player's own .wav room.
press IDS_LOAD
"$xdrive" find "Load impulse files" "$limit" >/dev/null || fail "no dialog on the second LOAD"
fresh 2
"$xdrive" key Home Down Down Return
"$xdrive" gone "Load impulse files" "$limit" || fail "the open-file dialog stayed"
wait_for eval 'fresh 1 && [ "$(shown)" = "$shared/impulses/Room.wav" ]'
t3=$(shown)
[ "$t3" = "$shared/impulses/Room.wav" ] && pass "LOAD shows the picked .wav file: $t3" ||
    fail "after the second LOAD the drop-down shows \"$t3\""
l3=$(level)
echo "Room.wav: $l3 dB"
check "the room is heard ($l3 dB)" "\"$l3\" != \"\" && $l3 > -60"
measured "the room sounds other than the cabinet" "$l3" "$l2" && { differs "$l3" "$l2" 0.2 && pass "the room sounds other than the cabinet ($l2 dB, $l3 dB)" ||
    fail "the same sound with the room ($l2 dB, $l3 dB)"; }

# The drop-down's list button opens the library's file selector; the player
# names the broken file: the skinned message, the room still playing, the
# file untouched.
drop_button list
"$xdrive" find "Please pick Impulse Response" "$limit" >/dev/null && pass "the list button opened the library's selector" ||
    fail "no selector on the list button"
fresh 2
shot "Please pick Impulse Response" journey-cabinet-library-selector.png
press "wxTextCtrl#10001" "Please pick Impulse Response"
"$xdrive" key ctrl+a
"$xdrive" type "Broken.wav"
press "label:Ok#10003" "Please pick Impulse Response"
"$xdrive" gone "Please pick Impulse Response" "$limit" || fail "the selector stayed"
wait_message ""
learn_title
grep "^message" "$probe" | tail -2
message_seen "" && pass "a message for the broken file" || fail "no message for the broken file"
answer_message journey-cabinet-broken-file-message.png
l4=$(level)
# (A dry path instead of the room is some 9 dB louder.)
measured "the room still plays" "$l4" "$l3" && { differs "$l4" "$l3" 3 && fail "the sound changed with the broken file ($l3 dB became $l4 dB)" ||
    pass "the room still plays ($l4 dB)"; }
cmp -s "$shared/impulses/Broken.wav" "$work/broken.orig" && pass "Broken.wav untouched" || fail "Broken.wav changed"
quit_live
