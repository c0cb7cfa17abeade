# The start as a player meets it: a damaged preferences file is said first and
# answered with the keyboard before the audio dialog of a first start comes;
# the splash opens centred on the screen and names the engine's precision in
# both modes. Sourced by journey.sh.

screen_size() { xdpyinfo 2>/dev/null | awk '/dimensions:/ { split($2, d, "x"); print d[1], d[2]; exit }'; }
line_of() { grep -nxF -- "$1" "$probe" 2>/dev/null | head -1 | cut -d: -f1; }
splash_listed() { r=$(top_rect Splash); [ -n "$r" ]; }
# The splash is centred on the screen (where the main window will be) and
# says the precision; grabbed as it stands.
splash_check() { # PRECISION FILE
    local r=""
    if ! wait_for splash_listed; then
        fail "no splash in the window list"
        return
    fi
    set -- "$1" "$2" $r $(screen_size)
    check "the splash ($3, $4) $5 x $6 is centred on the $7 x $8 screen" \
        "($3 - ($7 - $5) / 2) ^ 2 <= 4 && ($4 - ($8 - $6) / 2) ^ 2 <= 4"
    shot "Splash" "$2"
    wait_line "splash $1" && pass "the splash says \"$1\""
    grep -qxF "splash $([ "$1" = "64 bit DSP" ] && echo 32 || echo 64) bit DSP" "$probe" &&
        fail "the splash also says the other precision"
}

# Random bytes for preferences: the message comes first and holds the start.
mkdir -p "$shared"
head -c 4096 /dev/urandom >"$shared/preferences.dat"
start_live
# The message closes the splash at once (it is allergic to boxes): only its
# lines are looked at here.
wait_line "splash 32 bit DSP" && pass "the splash says \"32 bit DSP\""
grep -qxF "splash 64 bit DSP" "$probe" && fail "the splash also says 64 bit"
wait_message "The preferences file" && pass "the damaged preferences file is said" ||
    fail "no message about the damaged preferences file"
wait_line "audio start waits for a message" && pass "the audio start waits for the message"
"$xdrive" find "Audio devices" 1 >/dev/null 2>&1 && fail "the audio dialog is up over the message"
grep -qxF "dialog Audio devices" "$probe" && fail "the audio dialog opened while the message stood"
learn_title
main=$("$xdrive" find "$main_title" 1 2>/dev/null)
id=""
if ! wait_for box_shown; then
    fail "no preferences message box to grab (no window)"
    "$xdrive" list
elif wait_for grab_drawn "$id" "$shots/journey-startup-prefs-message.png"; then
    pass "the preferences message grabbed ($size)"
else
    fail "no preferences message box to grab ($size)"
fi
# Answered by the keyboard: the box has the focus.
"$xdrive" key Return
wait_line "dialog Audio devices" && pass "the audio dialog comes after the answer"
m=$(line_of "$(grep -m1 '^message The preferences file' "$probe")")
d=$(line_of "dialog Audio devices")
check "the message ($m) before the audio dialog ($d)" "\"$m\" != \"\" && \"$d\" != \"\" && $m < $d"
shot "Audio devices" journey-startup-audio-devices.png
kill -TERM "$pid"
wait_for eval '! running' || { fail "still running ${limit} s after SIGTERM"; kill -KILL "$pid"; }
wait "$pid" 2>/dev/null
pid=""
rm -rf "$shared"

# Mix down (quality) mode: the splash says 64 bit, as the options and About do.
seed_jack
printf '[options]\nqualitymode = true\n' >"$shared/options.ini"
start_live --program 2
splash_check "64 bit DSP" journey-startup-splash-64.png
# Once the devices are found their lines stack over the older ones.
wait_line "audio started" && shot "Splash" journey-startup-splash-devices.png
main_up
quit_live
