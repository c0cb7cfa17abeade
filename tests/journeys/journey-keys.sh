# Keys in dialogs as on every desktop: the skinned question answers Escape
# with No and Return with Yes, the box after it keypad Enter; the file
# selector closes on Escape; an open program list closes on Escape and
# chooses nothing; the log-file box of Options reads end to end and answers
# space. Sourced by journey.sh.

messages() { grep -c '^message ' "$probe" 2>/dev/null; }
more_messages() { [ "$(messages)" -gt "$1" ]; }
# Waits for one more message than BEFORE; 1 when none came.
next_message() { wait_for more_messages "$1"; } # BEFORE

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
wait_for skinned_gone && pass "Escape answered the question" || fail "the question stayed after Escape"
# A box after the answer would be raised before the window's timer ticks
# twice more: no box by then is no box.
fresh 2
[ "$(messages)" -eq $((before + 1)) ] && pass "Escape said No: no further box" || fail "a box followed the No"
before=$(messages)
press IDS_DELETE_BANK
next_message "$before" || fail "no question on Delete bank"
grab_skinned journey-keys-question-again.png
question=$skinned_id
"$xdrive" key Return
next_message $((before + 1)) && pass "Return said Yes: the refusal follows" || fail "no box after Return on the question"
grep -F "message " "$probe" | tail -1 | grep -qF "$factory" && pass "the refusal names the factory bank" ||
    fail "the box after Yes: $(grep -F 'message ' "$probe" | tail -1)"
# The engine's refusal is the toolkit's box, looked for once the question
# has left the screen.
[ -z "$question" ] || wait_for box_gone "$question" || fail "the question stayed after Return"
main=$("$xdrive" find "$main_title" "$limit")
id=""
if ! wait_for box_shown; then
    fail "no refusal box to grab (no window)"
    "$xdrive" list
elif wait_for grab_drawn "$id" "$shots/journey-keys-refusal.png"; then
    pass "the refusal grabbed ($size)"
else
    fail "no refusal box to grab ($size)"
fi
box=$id
"$xdrive" key KP_Enter
gone=""
[ -n "$box" ] && wait_for box_gone "$box" && gone=1
[ -n "$box" ] && [ -n "$gone" ] && pass "keypad Enter answered the refusal" || fail "the refusal stayed after keypad Enter"
cmp -s "$shared/banks/0.bank" "$work/bank0.orig" && pass "bank 0 unchanged" || fail "bank 0 changed"

# The import selector: Escape cancels.
press IDS_IMPORT_BANK
if "$xdrive" find "Importing bank" "$limit" >/dev/null; then
    # The selector takes keys once its window list is fresh.
    fresh 2
    "$xdrive" key Escape
    "$xdrive" gone "Importing bank" "$limit" && pass "Escape closed the import selector" || {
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
    list_open() { open=$("$xdrive" at $below_x $below_y 2>/dev/null); [ -n "$open" ] && [ "$open" != "$plain" ]; }
    list_closed() { [ "$("$xdrive" at $below_x $below_y 2>/dev/null)" = "$plain" ]; }
    "$xdrive" click $(($1 + $3 - 24)) $(($2 + $4 / 2))
    open=""
    wait_for list_open && pass "the program list is open" || fail "no program list opened"
    if [ -n "$open" ] && [ "$open" != "$plain" ]; then
        wait_for grab_drawn "$open" "$shots/journey-keys-program-list.png" &&
            pass "the program list grabbed ($size)" || fail "the program list in journey-keys-program-list.png ($size)"
    fi
    "$xdrive" key Escape
    wait_for list_closed && pass "Escape closed the program list" ||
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
wait_line "dialog Options..."
fresh 2
log_ticked() { fresh 1; [ "$(shown_text "wxCheckBox#10010" "Options..." | cut -f1)" = 1 ]; }
press "wxCheckBox#10010" "Options..."
wait_for log_ticked || fail "the log-file box of Options is not ticked after its click"
before=$(messages)
press "label:Done#10134" "Options..."
if next_message "$before"; then
    grep -F "message " "$probe" | tail -1 | grep -qF "the following log file will be created" &&
        pass "the log-file box is raised" || fail "the box after Done: $(grep -F 'message ' "$probe" | tail -1)"
    grab_skinned journey-keys-log-file.png
    "$xdrive" key space
    wait_for skinned_gone && pass "space answered the log-file box" || fail "the log-file box stayed after space"
else
    fail "no log-file box after Done"
fi
"$xdrive" gone "Options..." "$limit" || fail "the options stayed"
quit_live
