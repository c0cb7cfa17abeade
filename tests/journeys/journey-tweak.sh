# The tweak overview of the Glowcrest: opened with its Tweak small button,
# every tool and editor it offers opened from its board, grabbed and closed
# with its close box; the tube editor's own tools too. One edit (a slider
# dragged, then Apply) must be heard through JACK.

# Ids of the shown windows, one line.
window_ids() { "$xdrive" list | awk '{ printf "%s ", $1 }'; }
# Grabs a window, checks it is not blank and at least MINW x MINH.
shot_min() { # TITLE FILE MINW MINH
    local id size w h
    id=$("$xdrive" find "$1" "$limit") || { fail "no window \"$1\" to grab"; return 1; }
    if wait_for grab_drawn "$id" "$shots/$2"; then
        size=${size%%$'\n'*}
        w=${size%%x*}
        h=${size#*x}
        h=${h%% *}
        check "window \"$1\" grabbed ($size) into $2, at least $3 x $4" "$w >= $3 && $h >= $4"
    else
        fail "window \"$1\" in $2 ($size)"
    fi
}
# The player clicks KEY on window TOP; a window titled WANT opens, is
# grabbed (at least MINW x MINH) and, unless KEEP, closed with its close box.
open_grab_close() { # KEY TOP WANT FILE MINW MINH [KEEP]
    local before title id
    before=$(window_ids)
    press "$1" "$2" || return 1
    title=$(new_title "$before")
    if [ -z "$title" ]; then
        fail "$1 on \"$2\" opened no window"
        return 1
    fi
    { [ -z "$3" ] || [ "$title" = "$3" ]; } && pass "\"$title\" opened" || fail "\"$1\" opened \"$title\", not \"$3\""
    shot_min "$title" "$4" "$5" "$6"
    [ -n "${7:-}" ] && return 0
    id=$("$xdrive" find "$title" "$limit") && "$xdrive" close "$id"
    "$xdrive" gone "$title" "$limit" && pass "\"$title\" closed with its close box" ||
        { fail "\"$title\" stayed"; "$xdrive" key Escape; }
}
level() { # the rms of 1 kHz through the rig, dB
    measure KorvantiLive:in_0 KorvantiLive:out_0
}

export HOME="$work/home"
mkdir -p "$HOME"
seed_jack
start_live --program 2
main_up
grep -q "module:amp_tarvexGlowcrest" "$windows" && pass "a Glowcrest in the rack" || fail "no Glowcrest in the rack"
before_db=$(level)
echo "1 kHz through the rig before the edit: $before_db dB"
check "sound through the rig ($before_db dB)" "\"$before_db\" != \"\" && $before_db > -60"

# The Tweak small button of the Glowcrest's panel, its look kept with the
# pointer off it (its look on hover is not its state).
tweak_rect() {
    awk -F'\t' -v k=IDS_TWEAK '{ n = split($1, p, "/"); if (p[n] == k && p[n - 1] == "module:amp_tarvexGlowcrest") { print $2; exit } }' "$windows"
}
"$xdrive" move 20 20
fresh 2
tweak_at=$(tweak_rect)
"$xdrive" keep $tweak_at "$work/tweak.raw"
at=$(module_centre amp_tarvexGlowcrest IDS_TWEAK)
[ -n "$at" ] || fail "no Tweak button on the Glowcrest"
"$xdrive" click $at
"$xdrive" find "Module Tweak GUI" "$limit" >/dev/null && pass "the tweak overview opened" || fail "no tweak overview"
fresh 2
# The board (750 x 402) with 5 pixels around it and the Done row under it.
shot "Module Tweak GUI" journey-tweak-overview.png 760 466
ov="Module Tweak GUI"

# The analysis tools along the top of the board.
open_grab_close "tweak:3:" "$ov" "Frequency response" journey-tweak-frequency-response.png 400 300
open_grab_close "tweak:7:" "$ov" "Harmonic Distortion Analysis" journey-tweak-thd.png 400 300
open_grab_close "tweak:9:" "$ov" "Oscilloscope" journey-tweak-oscilloscope.png 400 300
open_grab_close "tweak:25:" "$ov" "Transient" journey-tweak-transient.png 400 300

# Save as IR: its file selector (starting in the home folder) writes a
# stereo float WAVE file and the dialog closes.
if open_grab_close "tweak:17:" "$ov" "Save as IR..." journey-tweak-save-ir.png 510 300 keep; then
    open_grab_close "label:Save!#10004" "Save as IR..." "Save Impulse Response" journey-tweak-save-ir-selector.png 300 200 keep
    press "wxTextCtrl#10001" "Save Impulse Response"
    "$xdrive" key ctrl+a
    "$xdrive" type "glowcrest"
    press "label:Ok#10003" "Save Impulse Response"
    "$xdrive" gone "Save Impulse Response" "$limit" && pass "the selector closed on Ok" || fail "the selector stayed"
    "$xdrive" gone "Save as IR..." "$limit" && pass "Save as IR closed after saving" || fail "Save as IR stayed after saving"
    ir="$HOME/glowcrest.wav"
    if [ -s "$ir" ]; then
        # RIFF WAVE, format 3 (float), 2 channels, 32 bits, 47 blocks of 1024 frames at 48 kHz.
        head=$(od -An -tu2 -j20 -N16 "$ir" | tr -s ' ' | sed 's/^ //')
        riff=$(head -c 4 "$ir")
        at=$(grep -obUaF data "$ir" | head -1 | cut -d: -f1)
        data=$(od -An -tu4 -j$((${at:-0} + 4)) -N4 "$ir" | tr -d ' ')
        size=$(stat -c %s "$ir")
        echo "IR file: $riff, fmt words $head, $data data bytes at $at, $size bytes"
        [ "$riff" = "RIFF" ] && [ "$(echo "$head" | cut -d' ' -f1,2)" = "3 2" ] &&
            [ "$(echo "$head" | cut -d' ' -f8)" = "32" ] && pass "glowcrest.wav is stereo 32-bit float" ||
            fail "glowcrest.wav header: $riff $head"
        # The response trimmed at -48 dB: some frames, at most the 47 blocks
        # of 1024 captured at 48 kHz, and the data chunk ends the file.
        check "glowcrest.wav holds a trimmed response ($data bytes of $size)" \
            "\"$data\" != \"\" && $data > 0 && $data % 8 == 0 && $data <= 47 * 1024 * 8 && $size == ${at:-0} + 8 + $data"
    else
        fail "no $ir after Save"
    fi
    message_seen "Please provide a filename." && fail "saving said \"Please provide a filename.\""
    message_seen "Could not save file." && fail "saving said \"Could not save file.\""
fi

# The editors of the model: tone stack, power supply, transformer, feedback, I/O.
open_grab_close "tweak:16:Clean tonestack" "$ov" "Clean tonestack" journey-tweak-tonestack.png 200 80
open_grab_close "tweak:14:Power supply" "$ov" "Power supply" journey-tweak-power-supply.png 200 100
open_grab_close "tweak:18:Output transformer" "$ov" "Audio transformer" journey-tweak-transformer.png 200 100
open_grab_close "tweak:19:Feedback loop (NFB)" "$ov" "Feedback loop (NFB)" journey-tweak-feedback.png 200 100
open_grab_close "tweak:24:Signal input | output" "$ov" "Input & Output shaping" journey-tweak-signal-io.png 200 100

# The first triode: its editor, its internals page and its four analysis tools.
tube="Triode (V1A)"
if open_grab_close "tweak:15:$tube" "$ov" "$tube" journey-tweak-tube.png 600 500 keep; then
    open_grab_close "label:Edit internals...#10028" "$tube" "Tube internal properties" journey-tweak-tube-internals.png 200 100
    open_grab_close "label:Transfer...#10031" "$tube" "Tube transfer function" journey-tweak-tube-transfer.png 300 200
    open_grab_close "label:Bode...#10115" "$tube" "" journey-tweak-tube-bode.png 300 200
    open_grab_close "label:Sine wave...#10004" "$tube" "Sine wave response" journey-tweak-tube-sine-wave.png 400 300
    open_grab_close "label:Transient...#10027" "$tube" "Transient response" journey-tweak-tube-transient.png 400 300
    # The player drags the attenuation slider from 0 dB to its far left,
    # applies and leaves with Done.
    fresh 2
    att=$(rect "kwxSlider#10032" "$tube")
    if [ -n "$att" ]; then
        set -- $att
        "$xdrive" drag $(($1 + $3 - 8)) $(($2 + $4 - 6)) $(($1 - 40)) $(($2 + $4 - 6))
        fresh 2
        shot "$tube" journey-tweak-tube-attenuated.png
        press "label:Apply#10018" "$tube"
        fresh 2
        press "label:Done#10030" "$tube"
        "$xdrive" gone "$tube" "$limit" && pass "the tube editor closed with Done" || fail "the tube editor stayed"
    else
        fail "no attenuation slider in the tube editor"
    fi
fi
press wxID_CANCEL "$ov"
"$xdrive" gone "$ov" "$limit" && pass "the overview closed with Done" || fail "the overview stayed"
fresh 2
after_db=$(level)
echo "1 kHz through the rig after the edit: $after_db dB"
check "the attenuated first triode is heard ($before_db dB became $after_db dB)" \
    "\"$after_db\" != \"\" && $after_db < $before_db - 3"
# The button sprang back under the overview: once it is closed, the
# button looks as it did before its first use, not dimmed.
"$xdrive" move 20 20
tweak_back() {
    fresh 1
    [ "$(tweak_rect)" = "$tweak_at" ] || return 1
    tweak_diff=$("$xdrive" changed $tweak_at "$work/tweak.raw")
    [ -n "$tweak_diff" ] && [ "$tweak_diff" -le 2 ]
}
wait_for tweak_back
[ "$(tweak_rect)" = "$tweak_at" ] || fail "the Tweak button moved ($tweak_at, now $(tweak_rect))"
check "the Tweak button looks as before its use ($tweak_diff pixels differ)" "\"$tweak_diff\" != \"\" && $tweak_diff <= 2"
shot "$main_title" journey-tweak-rack-after.png

# The filter-band editor, from the delay's overview (its first filter).
at=$(module_centre delay2 IDS_TWEAK)
[ -n "$at" ] || fail "no Tweak button on the delay"
"$xdrive" click $at
"$xdrive" find "Module Tweak GUI" "$limit" >/dev/null && pass "the delay's overview opened" || fail "no overview for the delay"
fresh 2
shot "Module Tweak GUI" journey-tweak-delay-overview.png 760 466
band=$(awk -F'\t' '/^\[Module Tweak GUI\]/ { n = split($1, p, "/"); if (p[n] ~ /^tweak:(1|22):/) { print p[n]; exit } }' "$windows")
if [ -n "$band" ]; then
    open_grab_close "$band" "$ov" "${band#tweak:*:}" journey-tweak-filter-band.png 200 100
else
    fail "no filter band on the delay's board"
fi
press wxID_CANCEL "$ov"
"$xdrive" gone "$ov" "$limit" && pass "the delay's overview closed with Done" || fail "the delay's overview stayed"
quit_live
