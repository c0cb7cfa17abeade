# Keys in dialogs as on every desktop: the skinned question answers Escape
# with No and Return with Yes, the box after it keypad Enter; the file
# selector closes on Escape; an open program list closes on Escape and
# chooses nothing; the log-file box of Options reads end to end and answers
# space. Sourced by journey.sh.

messages() { grep -c '^message ' "$probe" 2>/dev/null; }
# Waits for one more message than BEFORE; 1 when none came.
next_message() { # BEFORE
    for _ in $(seq 50); do
        [ "$(messages)" -gt "$1" ] && return 0
        sleep 0.1
    done
    return 1
}
# The skinned box's rect in the window list, "x y w h" (empty when none).
skinned_rect() { awk -F'\t' '/^\[\]\/wxDialog#[-0-9]*\t/ { print $2; exit }' "$windows" 2>/dev/null; }
skinned_gone() {
    for _ in $(seq 50); do
        fresh 1
        [ -z "$(skinned_rect)" ] && return 0
    done
    return 1
}
# Grabs the skinned box on screen into FILE.
grab_skinned() { # FILE
    local r id size
    sleep 0.4
    fresh 2
    r=$(skinned_rect)
    [ -n "$r" ] || { fail "no skinned box on screen for $1"; return 1; }
    set -- "$1" $r
    id=$("$xdrive" at $(($2 + $4 / 2)) $(($3 + $5 / 2)))
    if [ -n "$id" ] && size=$("$xdrive" grab "$id" "$shots/$1"); then
        pass "skinned box grabbed ($size) into $1"
    else
        fail "skinned box in $1 (${size:-no window})"
    fi
}

export HOME="$work/home"
mkdir -p "$HOME"
seed_jack
start_live --program 2
main_up
learn_title
cp "$shared/banks/0.bank" "$work/bank0.orig"
factory="The bank you tried to save to is a factory bank,"

# Delete bank: Escape is No (nothing happens), Return is Yes (the factory
# bank is refused with a box, which keypad Enter answers).
before=$(messages)
press IDS_DELETE_BANK
next_message "$before" || fail "no question on Delete bank"
grab_skinned journey-keys-question.png
"$xdrive" key Escape
skinned_gone && pass "Escape answered the question" || fail "the question stayed after Escape"
sleep 0.5
[ "$(messages)" -eq $((before + 1)) ] && pass "Escape said No: no further box" || fail "a box followed the No"
before=$(messages)
press IDS_DELETE_BANK
next_message "$before" || fail "no question on Delete bank"
grab_skinned journey-keys-question-again.png
"$xdrive" key Return
next_message $((before + 1)) && pass "Return said Yes: the refusal follows" || fail "no box after Return on the question"
grep -F "message " "$probe" | tail -1 | grep -qF "$factory" && pass "the refusal names the factory bank" ||
    fail "the box after Yes: $(grep -F 'message ' "$probe" | tail -1)"
# The engine's refusal is the toolkit's box.
sleep 0.5
main=$("$xdrive" find "$main_title" 1)
box=$("$xdrive" list | awk -v main="$main" '$1 != main && $2 != "metacity" && $2 != "Openbox" && $2 != "KorvantiLive" &&
    $2 != "Splash" { print $1; exit }')
if [ -n "$box" ] && size=$("$xdrive" grab "$box" "$shots/journey-keys-refusal.png"); then
    pass "the refusal grabbed ($size)"
else
    fail "no refusal box to grab (${size:-no window})"
fi
"$xdrive" key KP_Enter
gone=""
for _ in $(seq 50); do
    "$xdrive" list | grep -q "^$box " || { gone=1; break; }
    sleep 0.1
done
[ -n "$box" ] && [ -n "$gone" ] && pass "keypad Enter answered the refusal" || fail "the refusal stayed after keypad Enter"
cmp -s "$shared/banks/0.bank" "$work/bank0.orig" && pass "bank 0 unchanged" || fail "bank 0 changed"

# The import selector: Escape cancels.
press IDS_IMPORT_BANK
if "$xdrive" find "Importing bank" 5 >/dev/null; then
    fresh 2
    "$xdrive" key Escape
    "$xdrive" gone "Importing bank" 5 && pass "Escape closed the import selector" || {
        fail "the import selector stayed after Escape"
        press "label:Cancel#10004" "Importing bank"
    }
else
    fail "no import file selector"
fi

# The program list: open, Escape, closed; the program is kept.
program=$(shown_text IDS_DROPDOWN_PROGRAMS)
set -- $(rect IDS_DROPDOWN_PROGRAMS)
if [ $# -eq 4 ]; then
    below_x=$(($1 + 100)) below_y=$(($2 + $4 + 24))
    plain=$("$xdrive" at $below_x $below_y)
    "$xdrive" click $(($1 + $3 - 24)) $(($2 + $4 / 2))
    sleep 0.6
    open=$("$xdrive" at $below_x $below_y)
    [ -n "$open" ] && [ "$open" != "$plain" ] && pass "the program list is open" || fail "no program list opened"
    "$xdrive" grab "$open" "$shots/journey-keys-program-list.png" >/dev/null || true
    "$xdrive" key Escape
    sleep 0.6
    [ "$("$xdrive" at $below_x $below_y)" = "$plain" ] && pass "Escape closed the program list" ||
        fail "the program list stayed after Escape"
    fresh 2
    [ "$(shown_text IDS_DROPDOWN_PROGRAMS)" = "$program" ] && pass "the program is kept ($program)" ||
        fail "the program changed from \"$program\" to \"$(shown_text IDS_DROPDOWN_PROGRAMS)\""
else
    fail "no program drop-down on screen"
fi

# Options, the log file ticked, Done: the long box reads end to end; space
# answers it.
press IDS_OPTIONS
wait_line "dialog Options..." 5
fresh 2
press "wxCheckBox#10010" "Options..."
sleep 0.3
before=$(messages)
press "label:Done#10134" "Options..."
if next_message "$before"; then
    grep -F "message " "$probe" | tail -1 | grep -qF "the following log file will be created" &&
        pass "the log-file box is raised" || fail "the box after Done: $(grep -F 'message ' "$probe" | tail -1)"
    grab_skinned journey-keys-log-file.png
    "$xdrive" key space
    skinned_gone && pass "space answered the log-file box" || fail "the log-file box stayed after space"
else
    fail "no log-file box after Done"
fi
"$xdrive" gone "Options..." 5 || fail "the options stayed"
quit_live
