#!/usr/bin/env bash
# A player's journeys through the real KorvantiLive: a fresh shared folder, a
# private JACK server with the dummy driver (run-with-jack.sh starts it), the
# pointer and keys through XTest, every window the journey opens grabbed with
# XGetImage into build/screenshots/journey-*.png. The player checks what is
# on screen (the probe library's window list tells where a control is and
# what a selector shows), the sound through JACK and the files in the shared
# folder. The journey owns its desktop: every variable that chooses an
# application points at its own folders, KorvantiLive runs in a session of
# its own that ends with the journey (viewers it opened too), and a window of
# another program on the display before the start fails the journey.
# Exit 0 pass, 1 a check failed, 77 no display, or nothing failed but a
# sound measurement could not be made (each skip is named with its reason).
#
#   journey.sh JOURNEY LIVE SEED XDRIVE TONE DATA SHOTS
#   JOURNEY: firststart | programs | modulepreset | tuner | rack | tools, or
#   the name of a journey-JOURNEY.sh beside this script
set -u
journey=$1 live=$2 seed=$3 xdrive=$4 tone=$5 data=$6 shots=$7
if [ -z "${DISPLAY:-}" ]; then
    echo "no display: skipped"
    exit 77
fi
work="$(mktemp -d "${TMPDIR:-/tmp}/kwx-journey.XXXXXX")"
pid=""
sessions=""
# Ends every process of the sessions KorvantiLive was started in: the
# program and whatever it started (a viewer xdg-open ran, a dialog's child).
end_sessions() {
    local left
    [ -n "$sessions" ] || return 0
    left=$(ps -eo pid=,sid= | awk -v s=" $sessions " 'index(s, " " $2 " ") { print $1 }')
    [ -n "$left" ] || return 0
    kill -TERM $left 2>/dev/null
    for _ in $(seq 50); do
        left=$(ps -eo pid=,sid= | awk -v s=" $sessions " 'index(s, " " $2 " ") { print $1 }')
        [ -n "$left" ] || return 0
        sleep 0.1 # how often to look
    done
    kill -KILL $left 2>/dev/null
}
cleanup() {
    if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then
        kill -KILL "$pid" 2>/dev/null
        wait "$pid" 2>/dev/null
    fi
    end_sessions
    rm -rf "$work"
}
trap cleanup EXIT
shared="$work/shared"
export KORVANTI_SHARED_DIR="$shared" KORVANTI_DATA_DIR="$data" KORVANTI_LIVE_PROBE="$work/probe.txt"
export GDK_BACKEND=x11 GDK_SCALE=1 NO_AT_BRIDGE=1
# The desktop is the journey's own: no application of the machine's or the
# user's is chosen for a document (xdg-open, mailcap, a browser), no desktop
# session's opener is asked, no settings daemon or session bus is started.
desk="$work/desktop"
mkdir -p "$desk/data" "$desk/config" "$desk/data-dirs" "$desk/config-dirs" "$desk/cache" "$desk/state" "$desk/runtime"
chmod 700 "$desk/runtime"
: >"$desk/mailcap"
# From the system's data folders only what draws and types files (icons,
# MIME types, schemas, themes), never its applications.
IFS=: read -ra system_data <<<"${XDG_DATA_DIRS:-/usr/local/share:/usr/share}"
for d in "${system_data[@]}"; do
    for part in mime icons pixmaps glib-2.0 themes fonts sounds; do
        [ -e "$d/$part" ] && [ ! -e "$desk/data-dirs/$part" ] && ln -s "$d/$part" "$desk/data-dirs/$part"
    done
done
export XDG_DATA_HOME="$desk/data" XDG_CONFIG_HOME="$desk/config" XDG_DATA_DIRS="$desk/data-dirs" \
    XDG_CONFIG_DIRS="$desk/config-dirs" XDG_CACHE_HOME="$desk/cache" XDG_STATE_HOME="$desk/state" \
    XDG_RUNTIME_DIR="$desk/runtime" MAILCAPS="$desk/mailcap" BROWSER=false \
    GSETTINGS_BACKEND=memory DBUS_SESSION_BUS_ADDRESS=disabled:
unset XDG_CURRENT_DESKTOP XDG_SESSION_DESKTOP DESKTOP_SESSION KDE_FULL_SESSION GNOME_DESKTOP_SESSION_ID \
    MATE_DESKTOP_SESSION_ID LXQT_SESSION_CONFIG DESKTOP
probe=$KORVANTI_LIVE_PROBE
windows="$probe.windows"
mkdir -p "$shots"
# Every wait is for a state, given up only after this long: room for a
# sanitizer build on a busy small machine; a journey that passes never
# waits it out.
limit=${KWX_JOURNEY_LIMIT:-${KWX_WAIT_SECONDS:-60}}
. "$(dirname "$0")/checks.sh"
# Runs the command until it succeeds; 1 when the limit passed first, or
# once KorvantiLive, started and not yet closed, has ended.
wait_for() { # command...
    local end=$((SECONDS + limit))
    while ! "$@"; do
        [ "$SECONDS" -ge "$end" ] && { echo "(gave up after ${limit} s waiting for: $*)"; return 1; }
        if [ -n "$pid" ] && ! kill -0 "$pid" 2>/dev/null; then
            "$@"
            return
        fi
        sleep 0.1
    done
}

# The shown windows that belong to no journey: all but the window manager's.
wm_name() {
    local id
    id=$(xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | sed -n 's/.*window id # \(0x[0-9a-f]*\).*/\1/p')
    [ -n "$id" ] && xprop -id "$id" _NET_WM_NAME 2>/dev/null | sed -n 's/.*= "\(.*\)"$/\1/p'
}
foreign_windows() {
    "$xdrive" list 2>/dev/null | awk -v wm="$(wm_name)" '{ t = $0; sub(/^[^ ]* /, "", t) }
        t != wm && t != "metacity" && t != "Openbox" && t != "openbox" { print }'
}
# Another program's window on the display would take the journey's looks and
# clicks: said, and the journey fails before it starts.
foreign_at_start=$(foreign_windows | awk '{ printf "%s ", $1 }')
if [ -n "$foreign_at_start" ]; then
    fail "the display shows windows of another program before the journey starts:"
    foreign_windows
fi
# The windows the journey's programs left (those found at the start aside).
left_windows() { foreign_windows | awk -v s=" $foreign_at_start" 'index(s, " " $1 " ") == 0'; }
no_left_windows() { [ -z "$(left_windows)" ]; }

# The probe library (KWX_LIVE_PROBE_LIB) goes into KorvantiLive only, after
# what LD_PRELOAD already holds (a sanitizer's runtime comes first).
start_live() {
    rm -f "$probe" "$windows"
    [ -f "${KWX_LIVE_PROBE_LIB:-}" ] || fail "KWX_LIVE_PROBE_LIB names no probe library (${KWX_LIVE_PROBE_LIB:-unset})"
    setsid env LD_PRELOAD="$(live_preload)" "$live" "$@" >>"$work/live.log" 2>&1 &
    pid=$!
    sessions="$sessions $pid"
}
# Waits until the probe holds the line.
wait_line() {
    local line=$1
    wait_for grep -qxF -- "$line" "$probe" 2>/dev/null && return 0
    fail "no \"$line\" within ${limit} s"
    # What the program said and showed tells why (a JACK client the server
    # refused, a device dialog up).
    grep -v '^ALSA lib' "$work/live.log" 2>/dev/null | tail -15 | sed 's/^/  program: /'
    grep -E '^(splash|dialog|message|stream|lost) ' "$probe" 2>/dev/null | tail -10 | sed 's/^/  probe: /'
    # The server's side of a client it refused or dropped.
    [ -n "${KWX_JACK_LOG:-}" ] && grep -v '^Copyright\|^jackdmp\|comes with\|free software\|certain conditions' \
        "$KWX_JACK_LOG" 2>/dev/null | tail -15 | sed 's/^/  server: /'
    # A program still running that never got there: where each thread is.
    if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null && command -v gdb >/dev/null; then
        echo "  probe: ticks $(ticks)"
        timeout 60 gdb -batch -nx -p "$pid" -ex "thread apply all bt 12" 2>/dev/null |
            grep -E '^(Thread|#)' | sed 's/^/  stack: /'
    fi
    return 1
}
ticks() { sed -n 's/^ticks //p' "$probe" 2>/dev/null; }
# Waits for n more ticks of the window's timer (each a fresh window list).
fresh() {
    local n=${1:-2} t0 t end=$((SECONDS + limit))
    t0=$(ticks)
    while [ "$SECONDS" -lt "$end" ]; do
        t=$(ticks)
        [ -n "$t" ] && [ -n "$t0" ] && [ "$t" -ge $((t0 + n)) ] && return 0
        [ -z "$t0" ] && t0=$t
        # A program that has ended ticks no more.
        [ -n "$pid" ] && ! kill -0 "$pid" 2>/dev/null && return 1
        sleep 0.1
    done
    return 1
}
# The window list's line for a control: the first whose path ends in KEY,
# under a top-level window whose title starts with TOP (any when empty).
entry() { # KEY [TOP]
    awk -F'\t' -v key="$1" -v top="${2:-}" '
        { n = split($1, parts, "/"); t = substr(parts[1], 2, length(parts[1]) - 2) }
        parts[n] == key && (top == "" || index(t, top) == 1) { print; exit }' "$windows" 2>/dev/null
}
# Centre of a control on the screen, "x y"; empty when it is not shown.
centre() { entry "$@" | awk -F'\t' '{ split($2, r, " "); print int(r[1] + r[3] / 2), int(r[2] + r[4] / 2) }'; }
rect() { entry "$@" | awk -F'\t' '{ print $2 }'; }
# Centre of a control on the panel of one module, "x y".
module_centre() { # MODULE KEY
    awk -F'\t' -v m="module:$1" -v key="$2" '
        { n = split($1, p, "/") }
        p[n] == key && p[n - 1] == m { split($2, r, " "); print int(r[1] + r[3] / 2), int(r[2] + r[4] / 2); exit }' \
        "$windows" 2>/dev/null
}
shown_text() { entry "$@" | awk -F'\t' '{ print $3 }'; }
# The player clicks a control once a fresh window list shows it.
shown_at() { # KEY [TOP]: the centre, once shown
    fresh 1
    at=$(centre "$1" "${2:-}")
    [ -n "$at" ]
}
press() { # KEY [TOP] [BUTTON]
    local at
    if ! wait_for shown_at "$1" "${2:-}"; then
        fail "no \"$1\" on screen to click within ${limit} s"
        return 1
    fi
    echo "click $1 at $at"
    "$xdrive" click $at "${3:-1}"
}
# Opens a list, moves to an entry by keys and takes it. The keys go once the
# list is open: sent before, they step the closed list instead.
pick() { # KEY TOP
    press "$1" "$2" || return 1
    "$xdrive" menu "$limit" >/dev/null || { fail "the list of \"$1\" did not open within $limit s"; return 1; }
    shift 2
    "$xdrive" key "$@"
    "$xdrive" menu-gone "$limit" || fail "the list stayed open after the keys"
    fresh 2
}
# Grabs the window whose title starts with TITLE; checks it is not blank and,
# when given, its size.
# A window just mapped may not be drawn yet or have its size: grabbed again
# until it is drawn and of the size, or the limit.
grab_drawn() { # ID FILE [W H]
    size=$("$xdrive" grab "$@" 2>"$work/grab.err") || { size="$size $(cat "$work/grab.err")"; return 1; }
}
shot() { # TITLE FILE [W H]
    local id size
    id=$("$xdrive" find "$1" "$limit") || { fail "no window \"$1\" to grab"; "$xdrive" list; return 1; }
    if wait_for grab_drawn "$id" "$shots/$2" "${3:-}" "${4:-}"; then
        pass "window \"$1\" grabbed ($size) into $2"
    else
        fail "window \"$1\" in $2 ($size)"
    fi
}
# The main window's title without its CPU figure (the product's name).
main_title="(no main window yet)"
learn_title() {
    local t
    t=$(sed -n 's/^title //p' "$probe" 2>/dev/null | sed 's/ - CPU:.*//')
    [ -n "$t" ] && main_title=$t
}
# The player closes the main window and waits until the program is gone.
running() { kill -0 "$pid" 2>/dev/null; }
quit_live() {
    learn_title
    local id
    id=$("$xdrive" find "$main_title" "$limit") && "$xdrive" close "$id"
    local closed=0 rc
    if wait_for eval '! running'; then
        pass "closed"
        closed=1
    else
        fail "still running ${limit} s after closing its window"
        kill -KILL "$pid"
    fi
    wait "$pid" 2>/dev/null
    rc=$?
    pid=""
    # A program that ends on a sanitizer report or an abort is not closed well.
    if [ "$closed" = 1 ]; then
        if [ "$rc" = 0 ]; then
            pass "ended with status 0"
        else
            fail "ended with status $rc"
            grep -E -m 5 "AddressSanitizer|runtime error|free\(\)|Aborted" "$work/live.log"
        fi
    fi
}
# The main window is up (past the splash) with audio running.
main_up() {
    wait_line "audio started" || return 1
    learn_title
    "$xdrive" find "$main_title" "$limit" >/dev/null || { fail "no main window"; return 1; }
    # The splash stands over the rack for its 6 s (longer on a loaded machine).
    "$xdrive" gone "Splash" "$limit" || fail "the splash stayed"
    fresh 2
}
# Preferences a user's JACK choice leaves: system device, channels 1 and 2.
seed_jack() {
    mkdir -p "$shared"
    "$seed" "$shared/preferences.dat" system 3 ||
        fail "seeding the preferences failed"
}
measure() { # in-port out-port: plays 1 kHz, prints the recorded rms in dB, or $unmeasured
    "$tone" --seconds 1 --settle 0.5 --play "$1" --record "$2" >"$work/tone.txt" 2>"$work/tone.err"
    local rc=$?
    [ $rc = 4 ] && { echo "$unmeasured"; return 1; }
    # Why a measurement failed, in the journey's log.
    [ $rc = 0 ] || { sed "s/^/(tone client, status $rc: /; s/\$/)/" "$work/tone.err" >&2; return 1; }
    awk -v p="port=$2" '$0 ~ p" " { for (i = 1; i <= NF; i++) { split($i, a, "="); if (a[1] == "rms_db") print a[2] } }' \
        "$work/tone.txt"
}
ports() { jack_lsp 2>/dev/null | grep -E '^KorvantiLive:(in|out)_' | tr '\n' ' '; }
# A name stored in a bank file (names are wide characters there).
bank_has() { # file name
    { strings -a -n 3 "$1"; strings -a -n 3 -e l "$1"; strings -a -n 3 -e L "$1"; } 2>/dev/null | grep -qF -- "$2"
}
# The title of a window shown since BEFORE (ids, "id id ... "), once one is;
# menus are titled "KorvantiLive", the window manager's are left out.
new_title_now() {
    title=$("$xdrive" list | awk -v before="$1" -v wm="$(wm_name)" '$2 != "KorvantiLive" && $2 != wm &&
        $2 != "metacity" && index(before, $1 " ") == 0 { $1 = ""; print substr($0, 2); exit }')
    [ -n "$title" ]
}
new_title() { # BEFORE
    local title=""
    wait_for new_title_now "$1"
    echo "$title"
}
# Opens a menu of the main window with its key (ALT+X) and, once it is
# shown, goes through it with the keys.
menu_shown() { "$xdrive" list | awk -v before="$1" '$2 == "KorvantiLive" && index(before, $1 " ") == 0 { f = 1 } END { exit !f }'; }
menu() { # ALT+X KEY...
    local before
    before=$("$xdrive" list | awk '{ printf "%s ", $1 }')
    "$xdrive" key "$1"
    shift
    wait_for menu_shown "$before" || fail "no menu on screen within ${limit} s"
    "$xdrive" key "$@"
}
message_seen() { grep -qF -- "message $1" "$probe" 2>/dev/null; }
# Waits until the probe notes the message; 1 after the limit.
wait_message() { wait_for message_seen "$1"; }
# The message box on screen: the shown window that is neither the main
# window nor the window manager's.
box_id() { # MAIN-ID
    "$xdrive" list | awk -v main="$1" -v wm="$(wm_name)" '$1 != main && $2 != wm && $2 != "metacity" && $2 != "Openbox" &&
        $2 != "KorvantiLive" && $2 != "Splash" { print $1; exit }'
}
box_shown() { id=$(box_id "$main"); [ -n "$id" ]; }
box_gone() { ! "$xdrive" list | grep -q "^$1 "; }
# How many dialog loops run, as the probe last wrote it (every 250 ms).
modal_depth() { sed -n 's/^modal //p' "$probe" 2>/dev/null; }
modal_at_least() { local m; m=$(modal_depth); [ -n "$m" ] && [ "$m" -ge "$1" ]; }
modal_below() { local m; m=$(modal_depth); [ -n "$m" ] && [ "$m" -lt "$1" ]; }
# Until the loop of a box just answered has returned: its window goes first,
# and a click while the loop still winds down goes nowhere.
box_loop_ended() { # DEPTH with the box up
    [ -z "$1" ] || wait_for modal_below "$1" || fail "the box's dialog loop still runs after its window went"
}
# Grabs the message box once it is on screen and drawn, answers it with its
# default button and waits until it and its dialog loop have gone.
answer_message() { # FILE
    local main id size depth=""
    main=$("$xdrive" find "$main_title" 1)
    if ! wait_for box_shown; then
        fail "no message box on screen within ${limit} s"
        "$xdrive" list
    elif wait_for grab_drawn "$id" "$shots/$1"; then
        pass "message box grabbed ($size) into $1"
    else
        fail "message box in $1 ($size)"
    fi
    [ -n "$id" ] && wait_for modal_at_least 1 && depth=$(modal_depth)
    "$xdrive" key Return
    [ -z "$id" ] || wait_for box_gone "$id" || fail "the message box stayed after Return"
    box_loop_ended "$depth"
}
factory_messages() { [ "$(grep -c "message The bank you tried to save to is a factory bank," "$probe")" -ge "$1" ]; }
# 0 once a fresh window list shows the text on the control.
shows() { fresh 1; [ "$(shown_text "$1" | cut -f1)" = "$2" ]; }
# Presses a button that asks for a name (New bank, New program): once the
# name editor is up, the name is typed over and Return pressed; the editor
# has gone after it.
name_it() { # KEY NAME
    press "$1" || return 1
    wait_for eval 'fresh 1 && [ -n "$(rect IDS_TEXTEDIT)" ]' || { fail "no name editor after $1"; return 1; }
    "$xdrive" key ctrl+a
    "$xdrive" type "$2"
    "$xdrive" key Return
    wait_for eval 'fresh 1 && [ -z "$(rect IDS_TEXTEDIT)" ]' || fail "the name editor stayed after Return"
}
# The key of a button of the product's skinned message box (a title-less
# dialog whose buttons are labels): "left" is Ok or Yes, "right" is No.
skinned_button() { # left|right
    awk -F'\t' '/^\[\]\/wxDialog#[-0-9]*\/kwxStaticText#/ { n = split($1, p, "/"); split($2, r, " "); print r[1], p[n] }' \
        "$windows" | sort -n | if [ "$1" = left ]; then head -1; else tail -1; fi | cut -d' ' -f2
}
# The skinned message box on screen (from a fresh window list), its rect in r.
skinned_rect() { fresh 1; r=$(awk -F'\t' '/^\[\]\/wxDialog#[-0-9]*\t/ { print $2; exit }' "$windows"); [ -n "$r" ]; }
skinned_gone() { ! skinned_rect; }
# Grabs the skinned message box once it is on screen and drawn; its window
# is left in skinned_id.
skinned_id=""
grab_skinned() { # FILE
    local r size
    skinned_id=""
    if ! wait_for skinned_rect; then
        fail "no skinned message box on screen within ${limit} s"
        return 1
    fi
    set -- "$1" $r
    skinned_id=$("$xdrive" at $(($2 + $4 / 2)) $(($3 + $5 / 2)))
    if [ -n "$skinned_id" ] && wait_for grab_drawn "$skinned_id" "$shots/$1"; then
        pass "skinned message box grabbed ($size) into $1"
    else
        fail "skinned message box in $1 (${size:-no window})"
    fi
}
# Grabs the skinned message box and answers it with its left button; waits
# until it has gone.
answer_skinned() { # FILE
    local depth=""
    grab_skinned "$1" || return 1
    wait_for modal_at_least 1 && depth=$(modal_depth)
    press "$(skinned_button left)"
    wait_for skinned_gone || fail "the skinned message box stayed after its button"
    box_loop_ended "$depth"
}
# The top-level window's rect in the window list, "x y w h".
top_rect() { # TITLE
    awk -F'\t' -v t="[$1" '{ n = split($1, p, "/") } n == 2 && index(p[1], t) == 1 { print $2; exit }' "$windows" 2>/dev/null
}

case "$journey" in
firststart)
    # A new installation: no preferences, so the audio dialog asks first.
    start_live
    wait_line "dialog Audio devices"
    shot "Audio devices" journey-first-audio-devices.png
    fresh 2
    rates=$(shown_text "wxChoice#10007" "Audio devices")
    echo "sample rates: $rates"
    check "JACK's one sample rate is selected (\"$rates\")" "\"$(echo "$rates" | cut -f1)\" == \"48.000\""
    # Line 1 is the device notice: empty on a first start, never the
    # devices-changed one.
    notice=$(grep '#10006' "$windows" | head -1)
    [ -n "$notice" ] && ! echo "$notice" | grep -q "has changed" && pass "the first dialog shows no devices-changed notice" ||
        fail "first dialog's notice: $notice"
    # The player picks channels 1 + 2 of the system device on both sides
    # (the lists open on their first entry, "system").
    pick "wxChoice#10002" "Audio devices" Down Down Down Return
    pick "wxChoice#10003" "Audio devices" Down Return
    fresh 2
    devin=$(shown_text "wxChoice#10002" "Audio devices" | cut -f1)
    devout=$(shown_text "wxChoice#10003" "Audio devices" | cut -f1)
    [ "$devin" = "system (Ch 1 + 2)" ] && [ "$devout" = "system (Ch 1 + 2)" ] && pass "devices chosen: $devin, $devout" ||
        fail "devices chosen: in \"$devin\", out \"$devout\""
    shot "Audio devices" journey-first-audio-devices-chosen.png
    press "label:Done#10004" "Audio devices"
    wait_line "audio started"
    main_up
    first=$(ports)
    echo "ports: $first"
    echo "$first" | grep -q "KorvantiLive:in_0 KorvantiLive:in_1 " && pass "ports in_0 and in_1" || fail "ports: $first"
    shot "$main_title" journey-first-main-window.png
    # File > Audio devices > Done: the stream restarts on the same port names.
    menu alt+f Return
    wait_line "dialog Audio devices"
    fresh 2
    shot "Audio devices" journey-first-audio-devices-again.png
    again=$(grep '#10006' "$windows" | head -1)
    [ -n "$again" ] && ! echo "$again" | grep -q "has changed" && pass "no devices-changed notice the second time" ||
        fail "second dialog's notice: $again"
    press "label:Done#10004" "Audio devices"
    wait_line "audio restarted"
    wait_for eval '[ "$(ports)" = "$first" ]'
    after=$(ports)
    [ "$after" = "$first" ] && pass "port names kept: $after" || fail "ports renamed: \"$first\" became \"$after\""
    r=$(measure KorvantiLive:in_0 KorvantiLive:out_0)
    check "sound through in_0 to out_0 after the dialog ($r dB)" "\"$r\" != \"\" && $r > -40"
    quit_live
    for f in preferences.dat live_preset.dat; do
        [ -s "$shared/$f" ] && pass "$f written" || fail "$f missing after closing"
    done
    ;;
programs)
    seed_jack
    start_live
    main_up
    learn_title
    bank0="$shared/banks/0.bank"
    cp "$bank0" "$work/bank0.orig" || fail "no factory bank seeded"
    shot "$main_title" journey-programs-start.png
    # Save on the factory bank: refused with the message, bank 0 unchanged.
    press IDS_SAVE_PROGRAM
    wait_message "The bank you tried to save to is a factory bank," && pass "factory-bank message on Save" ||
        fail "no factory-bank message on Save"
    answer_message journey-programs-factory-bank-message.png
    press IDS_CLEAR_PRESET
    fresh 2
    press IDS_SAVE_PROGRAM
    wait_for factory_messages 2 &&
        pass "factory-bank message on Save after Clear" || fail "no message on Save after Clear"
    answer_message journey-programs-factory-bank-message-after-clear.png
    cmp -s "$bank0" "$work/bank0.orig" && pass "bank 0 byte-identical" || fail "bank 0 changed"
    # A bank of one's own; a program saved and deleted, another kept.
    bank1="$shared/banks/1.bank"
    name_it IDS_NEW_BANK "My bank"
    wait_for test -s "$bank1" && pass "new bank 1 written" || fail "no bank 1 after New bank"
    wait_for bank_has "$bank1" "My bank" && pass "bank 1 named My bank" || fail "bank 1 not named My bank"
    name_it IDS_NEW_PROGRAM "Spare"
    wait_for bank_has "$bank1" "Spare" && pass "program Spare saved in bank 1" || fail "no Spare in bank 1"
    press IDS_DELETE_PROGRAM
    wait_for eval '! bank_has "$bank1" Spare' && pass "Spare deleted" || fail "Spare still in bank 1 after Delete"
    name_it IDS_NEW_PROGRAM "Crunch"
    wait_for bank_has "$bank1" "Crunch" && pass "program Crunch saved in bank 1" || fail "no Crunch in bank 1"
    wait_for shows IDS_DROPDOWN_PROGRAMS "Crunch"
    before=$(shown_text IDS_DROPDOWN_PROGRAMS)
    echo "selected before closing: program \"$before\", bank \"$(shown_text IDS_DROPDOWN_BANKS)\""
    [ "$before" = "Crunch" ] && pass "Crunch selected" || fail "the selector shows \"$before\""
    press IDS_DROPDOWN_PROGRAMS
    fresh 2
    shot "$main_title" journey-programs-list.png
    "$xdrive" key Escape
    fresh 1
    cmp -s "$bank0" "$work/bank0.orig" && pass "bank 0 still byte-identical" || fail "bank 0 changed"
    shot "$main_title" journey-programs-before-close.png
    quit_live
    start_live
    main_up
    wait_for shows IDS_DROPDOWN_BANKS "My bank"
    restored=$(shown_text IDS_DROPDOWN_PROGRAMS)
    bank=$(shown_text IDS_DROPDOWN_BANKS)
    echo "after restart: program \"$restored\", bank \"$bank\""
    [ -n "$restored" ] && [ "$restored" != "- -" ] && [ "$restored" = "$before" ] &&
        pass "the selector shows the restored program \"$restored\"" || fail "selector shows \"$restored\", not \"$before\""
    [ "$bank" = "My bank" ] && pass "the bank selector shows My bank" || fail "bank selector shows \"$bank\""
    shot "$main_title" journey-programs-restarted.png
    quit_live
    ;;
modulepreset)
    # A new installation has no moduleparams folder: save and load one.
    seed_jack
    start_live --program 2
    main_up
    [ -d "$shared/moduleparams" ] && echo "(moduleparams present before the first save)"
    module=$(awk -F'\t' '{ n = split($1, p, "/"); for (i = 1; i <= n; i++) if (p[i] ~ /^module:/) { print substr(p[i], 8); exit } }' "$windows")
    echo "first module: $module"
    press IDS_SAVE_PRESET
    "$xdrive" find "Save module parameters" "$limit" >/dev/null || fail "no file selector on Save"
    fresh 2
    shot "Save module parameters" journey-module-preset-save.png
    press "wxTextCtrl#10001" "Save module parameters"
    "$xdrive" key ctrl+a
    "$xdrive" type "mine"
    press "label:Ok#10003" "Save module parameters"
    "$xdrive" gone "Save module parameters" "$limit" || fail "the save dialog stayed"
    wait_for test -s "$shared/moduleparams/mine.$module" && pass "moduleparams/mine.$module written" ||
        fail "no moduleparams/mine.$module ($(ls -R "$shared/moduleparams" 2>&1 | tr '\n' ' '))"
    message_seen "Could not save file" && fail "save reported a failure"
    press IDS_LOAD_PRESET
    "$xdrive" find "Load module parameters" "$limit" >/dev/null || fail "no file selector on Load"
    fresh 2
    shot "Load module parameters" journey-module-preset-load.png
    # The player clicks "mine" in the list (its first row), then Ok.
    list=$(rect "wxListCtrl#10002" "Load module parameters")
    if [ -n "$list" ]; then
        set -- $list
        "$xdrive" click $(($1 + 40)) $(($2 + 12))
    else
        fail "no file list in the load dialog"
    fi
    chosen_now() { fresh 1; chosen=$(shown_text "wxTextCtrl#10001" "Load module parameters" | sed "s/ *$//"); [ "$chosen" = mine ]; }
    wait_for chosen_now
    [ "$chosen" = "mine" ] && pass "\"mine\" chosen from the list" || fail "the name box shows \"$chosen\""
    press "label:Ok#10003" "Load module parameters"
    "$xdrive" gone "Load module parameters" "$limit" || fail "the load dialog stayed"
    # A message the load shows is listed by the time the window answers again.
    fresh 2
    message_seen "Could not open file" && fail "load reported a failure" || pass "preset loaded without a message"
    quit_live
    ;;
tuner)
    # The empty program, a tuner inserted through the chooser, silence at the input.
    seed_jack
    start_live --program 5
    main_up
    press IDS_INSERT_MODULE_LAST
    "$xdrive" find "Modules" "$limit" >/dev/null || fail "no module chooser"
    fresh 2
    shot "Modules" journey-tuner-chooser.png
    press "kwxPushButton#21006" "Modules"
    wait_for eval 'fresh 1 && grep -q "^\[Modules\].*label:Select#" "$windows"'
    select=$(awk -F'\t' '/^\[Modules\]/ && $1 ~ /label:Select#/ { print $1; exit }' "$windows")
    [ -n "$select" ] && press "${select##*/}" "Modules"
    "$xdrive" gone "Modules" "$limit" || fail "the chooser stayed"
    wait_for eval 'fresh 1 && grep -q "module:utl_tuner" "$windows"'
    grep -q "module:utl_tuner" "$windows" && pass "tuner in the rack" || fail "no tuner in the rack"
    # Four seconds of silence: no note in red on the strobe (the time is
    # the check, nothing is awaited).
    sleep 4
    strobe=$(rect "IDS_STROBE")
    [ -z "$strobe" ] && strobe=$(awk -F'\t' '$1 ~ /module:utl_tuner/ { print $2; exit }' "$windows")
    shot "$main_title" journey-tuner-silence.png
    red=$("$xdrive" count $strobe ff4242)
    check "no note shown in silence ($red red pixels)" "$red == 0"
    # A tone of A 2 at the input is named (only seen, not measured: one recording).
    "$tone" --freq 110 --level 0.3 --seconds 3 --settle 0.2 --attempts 1 --play KorvantiLive:in_0 --play KorvantiLive:in_1 \
        --record KorvantiLive:out_0 >"$work/tone.txt" 2>&1 &
    tonepid=$!
    # Looked for while the tone plays (the client ends with it).
    red=0
    while kill -0 "$tonepid" 2>/dev/null; do
        red=$("$xdrive" count $strobe ff4242)
        [ "${red:-0}" -gt 0 ] && break
        sleep 0.1 # how often to look
    done
    shot "$main_title" journey-tuner-tone.png
    wait "$tonepid"
    check "the note is shown for a tone ($red red pixels)" "$red > 0"
    # The tone has ended (the client left): silence names no note again.
    no_red() { red=$("$xdrive" count $strobe ff4242); [ "$red" = 0 ]; }
    quiet=1
    wait_for no_red && quiet=0
    # And it stays so for three seconds (the time is the check).
    sleep 3
    red=$("$xdrive" count $strobe ff4242)
    shot "$main_title" journey-tuner-after-tone.png
    check "no note shown in the silence after the tone ($red red pixels)" "$quiet == 0 && $red == 0"
    quit_live
    ;;
rack)
    # The chooser opens where the player left it (Tools, whose first row is
    # the tuner, Select #20014) and can be left with Cancel or Escape.
    seed_jack
    start_live --program 5
    main_up
    press IDS_INSERT_MODULE_LAST
    "$xdrive" find "Modules" "$limit" >/dev/null || fail "no module chooser"
    fresh 2
    grep -q "^\[Modules\].*label:Select#20014" "$windows" && echo "(Tools shown at first)"
    press "kwxPushButton#21006" "Modules"
    wait_for eval 'fresh 1 && grep -q "^\[Modules\].*label:Select#20014" "$windows"'
    grep -q "^\[Modules\].*label:Select#20014" "$windows" && pass "Tools chosen" || fail "Tools not shown"
    press wxID_CANCEL "Modules"
    "$xdrive" gone "Modules" "$limit" && pass "Cancel closes the chooser" || fail "Cancel left the chooser open"
    before=$(grep -c "module:" "$windows")
    press IDS_INSERT_MODULE_LAST
    "$xdrive" find "Modules" "$limit" >/dev/null || fail "no module chooser the second time"
    fresh 2
    shot "Modules" journey-rack-chooser-again.png
    grep -q "^\[Modules\].*label:Select#20014" "$windows" && pass "the chooser reopens on Tools" ||
        fail "the chooser reopened elsewhere"
    "$xdrive" key Escape
    "$xdrive" gone "Modules" "$limit" && pass "Escape closes the chooser" || fail "Escape left the chooser open"
    fresh 2
    [ "$(grep -c "module:" "$windows")" = "$before" ] && pass "nothing inserted" || fail "a module was inserted"
    quit_live
    ;;
tools)
    # The small windows a player opens from the header and the menu: each
    # is grabbed as it stands and closed with its close box.
    seed_jack
    start_live --program 2
    main_up
    learn_title
    for what in IDS_OPTIONS IDS_ABOUT menu:midi; do
        before="$("$xdrive" list | awk '{ printf "%s ", $1 }')"
        case "$what" in
        menu:midi)
            menu alt+f Down Down Return
            ;;
        *) press "$what" ;;
        esac
        title=$(new_title "$before")
        if [ -z "$title" ]; then
            fail "$what opened no window"
            "$xdrive" key Escape
            continue
        fi
        name=$(echo "$title" | tr 'A-Z ' 'a-z-' | tr -cd 'a-z0-9-')
        shot "$title" "journey-tools-$name.png"
        id=$("$xdrive" find "$title" "$limit") && "$xdrive" close "$id"
        "$xdrive" gone "$title" "$limit" && pass "\"$title\" closed with its close box" || { fail "\"$title\" stayed"; "$xdrive" key Escape; }
    done
    quit_live
    ;;
*)
    # Journeys of their own file share the helpers above.
    own="$(dirname "$0")/journey-$journey.sh"
    if [ ! -f "$own" ]; then
        echo "unknown journey $journey"
        exit 1
    fi
    . "$own"
    ;;
esac
# The journey's end: whatever it started is ended, the display is left as it
# was found, then the verdict. A skip never hides a failure.
end_sessions
if ! wait_for no_left_windows; then
    fail "windows left on the display after the journey:"
    left_windows
fi
on_failure() {
    [ -f "$work/live.log" ] && tail -30 "$work/live.log"
    [ -f "$probe" ] && cat "$probe"
}
checks_verdict
