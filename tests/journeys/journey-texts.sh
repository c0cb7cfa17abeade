# Start-up files and window places as a player meets them: an unreadable
# preferences.dat is said once and left as it was; a live_preset.dat that is
# a FIFO gives one box, not a row of them; About opens over the rack; the
# name editor after New bank stands at the bank selector.

# Answers every box that comes within SECONDS of the last one (the time is
# the check: a further box would have come by then); prints how many. Boxes
# that keep coming are answered up to the shared limit.
answer_boxes() { # SECONDS FILE-PREFIX
    local n=0 seen quiet_until end=$((SECONDS + ${KWX_WAIT_SECONDS:-60}))
    while :; do
        quiet_until=$((SECONDS + $1))
        seen=$(grep -c '^message ' "$probe" 2>/dev/null)
        while [ "${seen:-0}" -le "$n" ] && [ "$SECONDS" -le "$quiet_until" ]; do
            sleep 0.1 # how often to look
            seen=$(grep -c '^message ' "$probe" 2>/dev/null)
        done
        [ "${seen:-0}" -gt "$n" ] || break
        [ "$SECONDS" -le "$end" ] || { echo "gave up waiting for the boxes to stop" >&2; break; }
        n=$((n + 1))
        answer_message "$2-$n.png" >&2
    done
    echo "$n"
}

# An unreadable preferences file: one clear message, then the first-start
# dialog; the file is byte for byte what it was after the program ended.
mkdir -p "$shared"
printf 'these are not the preferences' >"$shared/preferences.dat"
cp "$shared/preferences.dat" "$work/prefs.orig"
start_live
wait_message "The preferences file"
learn_title
message_seen "The preferences file" && pass "the unreadable preferences file is named" ||
    fail "no message about the unreadable preferences file"
# The box may stand over the audio dialog of a first start; it is grabbed
# once it is drawn.
main=$("$xdrive" find "$main_title" 1)
prefs_box_drawn() {
    id=$("$xdrive" list | awk -v main="$main" '$1 != main && $2 != "metacity" && $2 != "Openbox" && $2 != "KorvantiLive" &&
        $2 != "Splash" && $0 !~ / Audio devices$/ { print $1; exit }')
    [ -n "$id" ] && grab_drawn "$id" "$shots/journey-texts-prefs-message.png"
}
if wait_for prefs_box_drawn; then
    pass "the preferences message grabbed ($size)"
else
    fail "no preferences message box to grab (${size:-no window})"
    "$xdrive" list
fi
"$xdrive" key Return
wait_line "dialog Audio devices" && pass "the audio dialog asks as on a first start"
# Two seconds for a second message to come if one did (the time is the check).
sleep 2
told=$(grep -c '^message The preferences file' "$probe")
check "the preferences file is named once ($told)" "$told == 1"
shot "Audio devices" journey-texts-prefs-audio-devices.png
kill -TERM "$pid"
wait_for eval '! running' || { fail "still running ${limit} s after SIGTERM"; kill -KILL "$pid"; }
wait "$pid" 2>/dev/null
pid=""
cmp -s "$shared/preferences.dat" "$work/prefs.orig" && pass "preferences.dat untouched" ||
    fail "preferences.dat changed: $(od -c "$shared/preferences.dat" | head -2)"
rm -rf "$shared"

# A saved state whose cabinet names a FIFO: at most one box at start.
seed_jack
start_live --program 2
main_up
quit_live
mkfifo "$work/room.wav"
python3 - "$shared/live_preset.dat" "$work/room.wav" <<'EOP' || fail "no cabinet's impulse name in the saved state"
import struct, sys
path, fifo = sys.argv[1], sys.argv[2].encode()
d = bytearray(open(path, "rb").read())
wav = b"\0\0\0w\0\0\0a\0\0\0v"
i = d.find(wav)
while i >= 0:
    s = i
    while s >= 4 and d[s - 4:s - 1] == b"\0\0\0" and 0x20 <= d[s - 1] < 0x7F:
        s -= 4
    if s + 1028 <= len(d) and struct.unpack("<i", d[s + 1024:s + 1028])[0] == 2006:
        d[s:s + 1024] = b"".join(b"\0\0\0" + bytes([c]) for c in fifo).ljust(1024, b"\0")
        d[s + 1024:s + 1028] = struct.pack("<i", 0)
        open(path, "wb").write(d)
        sys.exit(0)
    i = d.find(wav, i + 1)
sys.exit(1)
EOP
start_live
wait_for grep -q '^message \|^audio started' "$probe" 2>/dev/null
boxes=$(answer_boxes 3 journey-texts-fifo-message)
echo "boxes for the FIFO: $boxes"
grep '^message ' "$probe" | sort | uniq -c
check "at most one box for a FIFO state file ($boxes)" "$boxes <= 1"
main_up
learn_title

# About opens over the rack.
press IDS_ABOUT
shot "Splash" journey-texts-about.png
"$xdrive" find "Splash" "$limit" >/dev/null && fresh 2
about=$(top_rect "Splash")
rack=$(top_rect "$main_title")
echo "about at $about, rack at $rack"
if [ -n "$about" ] && [ -n "$rack" ]; then
    set -- $about $rack
    # The about window's centre within a quarter of the rack's size of the rack's centre.
    check "About centred over the rack" \
        "($1 + $3 / 2 - $5 - $7 / 2)^2 <= ($7 / 4)^2 && ($2 + $4 / 2 - $6 - $8 / 2)^2 <= ($8 / 4)^2"
    "$xdrive" click $(($1 + $3 / 2)) $(($2 + $4 / 2))
    "$xdrive" gone "Splash" "$limit" || fail "the about window stayed after a click"
else
    fail "no about window or rack in the window list"
    grep -F "[Splash]" "$windows" | head -3; head -3 "$windows"
fi

# New bank: the name editor opens at the bank selector; it is looked at
# once it stands there (it may be shown before it is moved), or after the limit.
at_selector() {
    fresh 1
    banks=$(rect IDS_DROPDOWN_BANKS)
    editor=$(rect IDS_TEXTEDIT)
    [ -n "$banks" ] && [ -n "$editor" ] || return 1
    set -- $banks $editor
    [ $((($5 - $1) * ($5 - $1))) -le 16 ] && [ $((($6 - $2) * ($6 - $2))) -le 16 ]
}
press IDS_NEW_BANK
wait_for at_selector
# The editor is a window of its own over the rack: the screen shows both.
root_id=$(xwininfo -root | awk '/Window id:/ { print $4 }')
size=$("$xdrive" grab "$root_id" "$shots/journey-texts-new-bank-editor.png") &&
    pass "the screen with the name editor grabbed ($size)" || fail "no grab of the screen ($size)"
banks=$(rect IDS_DROPDOWN_BANKS)
editor=$(rect IDS_TEXTEDIT)
echo "bank selector at $banks, name editor at $editor"
if [ -n "$banks" ] && [ -n "$editor" ]; then
    set -- $banks $editor
    check "the name editor's top left at the bank selector's" "($5 - $1)^2 <= 16 && ($6 - $2)^2 <= 16"
else
    fail "no bank selector or name editor in the window list"
    grep -i "edit\|text" "$windows" | head
fi
"$xdrive" key Escape
fresh 1
quit_live
