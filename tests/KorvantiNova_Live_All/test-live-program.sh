#!/usr/bin/env bash
# Runs the real KorvantiLive under a display against a private JACK server
# (run-with-jack.sh starts it) and checks one scenario through the probe
# library put into it (KORVANTI_LIVE_PROBE: ticks of a GUI thread timer, the
# title, the stream, the message boxes and dialogs shown) and the JACK test
# client. Exit 0 pass, 1 a check failed, 77 no display, or nothing failed but
# a sound measurement could not be made (checks.sh).
#
#   test-live-program.sh SCENARIO LIVE SEED TONE DATA SHOTS GRAB
#   GRAB: kwx_grab_window (reads a window's own pixels with XGetImage)
#   SCENARIO: tone | channel4 | lost | noserver | emptyprefs | bigfiles | gifskin | wideskin | screenshots
set -u
scenario=$1 live=$2 seed=$3 tone=$4 data=$5 shots=$6 grab=${7:-}
if [ -z "${DISPLAY:-}" ]; then
    echo "no display: skipped"
    exit 77
fi
work="$(mktemp -d "${TMPDIR:-/tmp}/kwx-live-test.XXXXXX")"
pid=""
cleanup() {
    if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then
        kill -KILL "$pid" 2>/dev/null
        wait "$pid" 2>/dev/null
    fi
    rm -rf "$work"
}
trap cleanup EXIT
export KORVANTI_SHARED_DIR="$work/shared" KORVANTI_DATA_DIR="$data" KORVANTI_LIVE_PROBE="$work/probe.txt"
export GDK_BACKEND=x11 GDK_SCALE=1 NO_AT_BRIDGE=1
mkdir -p "$KORVANTI_SHARED_DIR"
# pass, fail, check and the verdict, as the journeys have them.
. "$(dirname "$0")/../journeys/checks.sh"

# The probe library (KWX_LIVE_PROBE_LIB) goes into KorvantiLive only.
start_live() {
    rm -f "$KORVANTI_LIVE_PROBE"
    [ -f "${KWX_LIVE_PROBE_LIB:-}" ] || fail "KWX_LIVE_PROBE_LIB names no probe library (${KWX_LIVE_PROBE_LIB:-unset})"
    LD_PRELOAD="$(live_preload)" "$live" "$@" >"$work/live.log" 2>&1 &
    pid=$!
}
# Every wait is for a state, up to one limit with room for a sanitizer build
# on a busy machine (KWX_LIVE_LIMIT seconds).
limit=${KWX_LIVE_LIMIT:-60}
# Waits until the probe holds the line; 1 after the limit.
wait_line() {
    local line=$1 waited=0
    while [ "$waited" -lt $((limit * 10)) ]; do
        grep -qxF -- "$line" "$KORVANTI_LIVE_PROBE" 2>/dev/null && return 0
        sleep 0.1
        waited=$((waited + 1))
    done
    fail "no \"$line\" within ${limit} s"
    [ -f "$KORVANTI_LIVE_PROBE" ] && cat "$KORVANTI_LIVE_PROBE"
    return 1
}
ticks() { sed -n 's/^ticks //p' "$KORVANTI_LIVE_PROBE" 2>/dev/null; }
# Waits until the GUI thread's timer has ticked N times; 1 after the limit.
wait_ticks() {
    local end=$((SECONDS + limit)) t
    while [ "$SECONDS" -lt "$end" ]; do
        t=$(ticks)
        [ -n "$t" ] && [ "$t" -ge "$1" ] && return 0
        sleep 0.1
    done
    fail "fewer than $1 ticks within ${limit} s"
    return 1
}
# The GUI thread still runs its timers: the tick count moves on.
answering() {
    local before after
    before=$(ticks)
    local end=$((SECONDS + limit))
    after=$before
    while [ "$SECONDS" -lt "$end" ]; do
        after=$(ticks)
        [ -n "$before" ] && [ -n "$after" ] && [ "$after" -gt "$before" ] && break
        sleep 0.1 # how often to look
    done
    if [ -n "$before" ] && [ -n "$after" ] && [ "$after" -gt "$before" ]; then
        pass "window answering ($before -> $after ticks)"
    else
        fail "window not answering ($before -> $after ticks)"
    fi
}
# SIGTERM, then at most the limit until the process is gone; both files written.
quit_live() {
    local t0 ms
    t0=$(date +%s%N)
    kill -TERM "$pid"
    while kill -0 "$pid" 2>/dev/null && [ $(( ($(date +%s%N) - t0) / 1000000 )) -lt $((limit * 1000)) ]; do
        sleep 0.05
    done
    ms=$(( ($(date +%s%N) - t0) / 1000000 ))
    if kill -0 "$pid" 2>/dev/null; then
        fail "still running ${limit} s after the quit request"
        kill -KILL "$pid"
    else
        pass "quit in $ms ms"
    fi
    wait "$pid" 2>/dev/null
    pid=""
    # In sanitizer builds a report (leaks come at exit) fails the scenario.
    if grep -qE "ERROR: (Address|Leak)Sanitizer|runtime error:" "$work/live.log"; then
        fail "sanitizer report"
        grep -E -A12 "ERROR: (Address|Leak)Sanitizer|runtime error:" "$work/live.log" | head -40
    fi
    for f in preferences.dat live_preset.dat; do
        if [ -s "$KORVANTI_SHARED_DIR/$f" ]; then pass "$f written"; else fail "$f missing after exit"; fi
    done
}
# Plays 1 kHz at 0.5 into the ports named by --play, records the --record
# ones. When xruns kept it from measuring, every value of it reads
# $unmeasured, so the checks on it are skipped and no other.
measured=0
measure() {
    measured=0
    "$tone" --seconds 1 --settle 0.5 --harmonics 5 "$@" >"$work/tone.txt"
    case $? in
    0) measured=1 ;;
    4) ;;
    *) fail "test client failed: $*" ;;
    esac
    cat "$work/tone.txt"
}
value() { # port key
    [ "$measured" = 1 ] || { echo "$unmeasured"; return; }
    awk -v p="port=$1" -v k="$2" '$0 ~ p" " { for (i = 1; i <= NF; i++) { split($i, a, "="); if (a[1] == k) print a[2] } }' "$work/tone.txt"
}
tone_db() {
    [ "$measured" = 1 ] || { echo "$unmeasured"; return; }
    awk '/tone_db=/ { for (i = 1; i <= NF; i++) { split($i, a, "="); if (a[1] == "tone_db") print a[2] } }' "$work/tone.txt"
}
seed() { "$seed" "$KORVANTI_SHARED_DIR/preferences.dat" "$@" || fail "seeding the preferences failed"; }
started() { wait_line "audio started" && wait_line "stream 1"; }
# The window's title once it shows the stream's CPU (a tick after the stream
# started), without the CPU figure: the pattern a capture looks for.
cpu_title() {
    local end=$((SECONDS + limit)) t
    while [ "$SECONDS" -lt "$end" ]; do
        t=$(sed -n 's/^title \(.*\) - CPU:.*/\1/p' "$KORVANTI_LIVE_PROBE" 2>/dev/null)
        [ -n "$t" ] && { echo "$t - CPU:"; return 0; }
        sleep 0.1
    done
    echo "gave up waiting for the title to show the CPU" >&2
    return 1
}
# The viewable window whose name starts with the pattern, or nothing.
window_id() {
    local candidate
    for candidate in $(xwininfo -root -tree | grep -F -- "\"$1" | awk '{ print $1 }'); do
        if xwininfo -id "$candidate" 2>/dev/null | grep -q "IsViewable"; then
            echo "$candidate"
            return
        fi
    done
}
capture() { # window-name-pattern file
    local id="" drawn=0 end=$((SECONDS + limit))
    mkdir -p "$shots"
    # Until the window is there and drawn: its own pixels (a grab of the
    # screen would show whatever lies over it), not blank.
    while [ "$SECONDS" -lt "$end" ]; do
        id=$(window_id "$1")
        if [ -n "$id" ] && "$grab" "$id" "$work/shot.png" >/dev/null 2>&1; then
            drawn=1
            break
        fi
        sleep 0.2
    done
    if [ -z "$id" ]; then
        fail "no window \"$1\" to capture within ${limit} s"
        return
    fi
    if [ "$drawn" = 0 ]; then
        fail "window \"$1\" stayed blank or could not be read for ${limit} s"
        return
    fi
    pngtopnm "$work/shot.png" >"$work/shot.pnm"
    if [ "${3:-}" = titled ]; then
        title=$(xprop -id "$id" WM_NAME | sed -n 's/^WM_NAME([A-Z_0-9]*) = "\(.*\)"$/\1/p')
        pbmtext -builtin fixed "  $title" 2>/dev/null | pnmpad -white -top 4 -bottom 4 >"$work/title.pnm"
        pnmcat -tb -jleft -white "$work/title.pnm" "$work/shot.pnm" >"$work/both.pnm" 2>/dev/null &&
            mv "$work/both.pnm" "$work/shot.pnm"
        echo "$title" | grep -q " - CPU: [0-9]*\.[0-9] %$" && pass "window title \"$title\"" || fail "title \"$title\""
    fi
    if pnmtopng <"$work/shot.pnm" >"$shots/$2" 2>/dev/null; then
        pass "screenshot $shots/$2"
    else
        fail "screenshot $2"
    fi
}

case "$scenario" in
tone)
    seed system 3
    # The empty program gives the tone back.
    start_live --program 5
    started
    measure --play KorvantiLive:in_0 --play KorvantiLive:in_1 --record KorvantiLive:out_0 --record KorvantiLive:out_1
    t=$(tone_db)
    check "tone level -9.031 dB" "$t > -9.032 && $t < -9.030"
    for p in KorvantiLive:out_0 KorvantiLive:out_1; do
        r=$(value $p rms_db)
        check "empty program: $p returns the tone within 0.1 dB ($r)" "$r - ($t) < 0.1 && ($t) - $r < 0.1"
    done
    grep -q "^title .* - CPU: [0-9]*\.[0-9] %$" "$KORVANTI_LIVE_PROBE" && pass "CPU in the title" || fail "no CPU in the title"
    quit_live
    # The lead program: finite, loud, with the tone's harmonics.
    lead_checks() { # description in-ports... (two) out-ports... (two)
        measure --play "$2" --play "$3" --record "$4" --record "$5"
        for p in "$4" "$5"; do
            check "$1: $p finite" "$(value $p finite) == 1"
            check "$1: $p not silent" "$(value $p allzero) == 0 && $(value $p rms_db) > -40"
            check "$1: $p below clipping" "$(value $p peak) < 1.5"
            check "$1: $p carries 1 kHz" "$(value $p h1_db) > -50"
            check "$1: $p has harmonics" "$(value $p h2_db) > -70 || $(value $p h3_db) > -70"
        done
    }
    ports="KorvantiLive:in_0 KorvantiLive:in_1 KorvantiLive:out_0 KorvantiLive:out_1"
    start_live --program 2
    started
    lead_checks "lead program" $ports
    quit_live
    cp "$KORVANTI_SHARED_DIR/live_preset.dat" "$work/first.dat"
    # The next start restores the program: the same sound, the same bytes at
    # exit. The device dialog, opened and closed, restarts the stream on the
    # same port names.
    KORVANTI_LIVE_OPEN=audio KORVANTI_LIVE_DISMISS=1 start_live
    started
    wait_line "dialog Audio devices"
    wait_line "audio restarted"
    ports=$(jack_lsp | grep -E "^KorvantiLive:in_" | head -2; jack_lsp | grep -E "^KorvantiLive:out_" | head -2)
    echo "ports after the restart:" $ports
    [ "$(echo $ports | wc -w)" = 4 ] && pass "a new stream after the device dialog" || fail "no ports after the restart"
    [ "$(echo $ports)" = "KorvantiLive:in_0 KorvantiLive:in_1 KorvantiLive:out_0 KorvantiLive:out_1" ] &&
        pass "port names kept" || fail "ports renamed: $ports"
    lead_checks "restored program" $ports
    quit_live
    if cmp -s "$work/first.dat" "$KORVANTI_SHARED_DIR/live_preset.dat"; then
        pass "live_preset.dat restored byte for byte"
    else
        fail "live_preset.dat differs after a restore"
    fi
    ;;
channel4)
    # Ch 4 on both sides: input 4 to output 4, the other outputs exactly 0.
    seed system 5
    start_live --program 5
    started
    measure --play KorvantiLive:in_3 --record KorvantiLive:out_0 --record KorvantiLive:out_1 \
        --record KorvantiLive:out_2 --record KorvantiLive:out_3
    t=$(tone_db) r=$(value KorvantiLive:out_3 rms_db)
    check "out_3 returns the tone within 0.1 dB ($r)" "$r - ($t) < 0.1 && ($t) - $r < 0.1"
    for p in KorvantiLive:out_0 KorvantiLive:out_1 KorvantiLive:out_2; do
        check "$p exactly 0" "$(value $p allzero) == 1 && $(value $p peak) == 0"
    done
    quit_live
    ;;
lost)
    seed system 3
    start_live --program 2
    started
    kill -TERM "$KWX_JACK_PID"
    wait_line "lost 1"
    wait_line "message The audio device was lost. Choose another in File > Audio devices."
    answering
    quit_live
    ;;
noserver)
    # No JACK server answers: the stored JACK devices cannot open. ALSA
    # offers one device (a null default), so the stored device 0 stays valid.
    mkdir -p "$work/home"
    echo 'pcm.!default { type null }' >"$work/home/.asoundrc"
    export HOME="$work/home"
    seed raw 12 0 0
    start_live
    wait_line "message Audio driver JACK is not available."
    answering
    grep -qx "stream 0" "$KORVANTI_LIVE_PROBE" && pass "no stream (silent)" || fail "a stream runs"
    grep -q "CPU" "$KORVANTI_LIVE_PROBE" && fail "CPU shown without a stream" || pass "bare title"
    quit_live
    ;;
bigfiles)
    # An options file and a state file far larger than anything the program
    # writes (sparse, so they cost no disk): the window comes as with normal
    # files because neither is read, and the options file is left alone.
    seed system 3
    truncate -s 64M "$KORVANTI_SHARED_DIR/options.ini"
    truncate -s $((2 * 1024 * 1024 * 1024 - 1)) "$KORVANTI_SHARED_DIR/live_preset.dat"
    start_live --program 2
    started
    read=$(sed -n 's/^rchar: //p' "/proc/$pid/io")
    check "the start read $read bytes, less than the options file alone" "$read < 64 * 1024 * 1024"
    answering
    quit_live
    [ "$(stat -c '%s %b' "$KORVANTI_SHARED_DIR/options.ini")" = "67108864 0" ] &&
        pass "options.ini left as it was" || fail "options.ini changed: $(stat -c '%s %b' "$KORVANTI_SHARED_DIR/options.ini")"
    ;;
gifskin)
    # A skin image that is a GIF of 6,884 bytes (64 x 64, LZW minimum code
    # size 12, then 4,200 13-bit codes of 0), which overruns the tables of the
    # toolkit's GIF decoder: no skin has GIFs, so it is refused unread and the
    # program starts as ever, the rack's delete marker left out.
    seed system 3
    mkdir -p "$KORVANTI_SHARED_DIR/skins"
    python3 - "$KORVANTI_SHARED_DIR/skins/deletemodule.png" <<'EOP'
import struct, sys
codes = bytes(4200 * 13 // 8)  # all bits 0
gif = b"GIF89a" + struct.pack("<HHBBB", 64, 64, 0x80, 0, 0) + bytes([0, 0, 0, 255, 255, 255])
gif += b"\x2c" + struct.pack("<HHHHB", 0, 0, 64, 64, 0) + bytes([12])
for at in range(0, len(codes), 255):
    gif += bytes([len(codes[at:at + 255])]) + codes[at:at + 255]
gif += b"\x00\x3b"
open(sys.argv[1], "wb").write(gif)
EOP
    [ "$(stat -c %s "$KORVANTI_SHARED_DIR/skins/deletemodule.png")" = 6884 ] && pass "the GIF holds 6,884 bytes" ||
        fail "the GIF holds $(stat -c %s "$KORVANTI_SHARED_DIR/skins/deletemodule.png") bytes"
    start_live --program 2
    started
    answering
    capture "$(cpu_title)" live-gif-skin-image.png
    kill -0 "$pid" 2>/dev/null && pass "still running" || fail "the program ended: $(tail -1 "$work/live.log")"
    quit_live
    ;;
wideskin)
    # The chain header's background as a valid PNG of 40,000 x 4 (RGBA, 700
    # bytes), then of 65,535 x 1,024 (one-bit palette, 8,239 bytes), both
    # all black: wider than any picture a skin uses (and than an X pixmap
    # can be). Each is refused with the message naming the file (the audio
    # starts once it is answered), and the program shows its window and runs
    # on. So it does with the second PNG as the window's icon file.
    seed system 3
    mkdir -p "$KORVANTI_SHARED_DIR/skins"
    background="$KORVANTI_SHARED_DIR/skins/chainHeader_background.jpg"
    for image in "40000 4 rgba 700" "65535 1024 palette1 8239"; do
        set -- $image
        python3 "$(dirname "$0")/../primitives/kwxBitmap/large-raster-png.py" "$background" "$1" "$2" "$3" >/dev/null
        [ "$(stat -c %s "$background")" = "$4" ] && pass "the $1 x $2 PNG holds $4 bytes" ||
            fail "the $1 x $2 PNG holds $(stat -c %s "$background") bytes"
        start_live --program 2
        wait_line "message Could not load file: \"$background\"" &&
            pass "the $1 x $2 background is refused with the message"
        wait_ticks 2
        capture "$(sed -n 's/^title //p' "$KORVANTI_LIVE_PROBE")" "live-wide-skin-$1.png"
        answering
        kill -0 "$pid" 2>/dev/null && pass "still running" || fail "the program ended: $(tail -3 "$work/live.log")"
        quit_live
    done
    # The window's icon file holding that 65,535 x 1,024 PNG: the window
    # comes without an icon.
    rm -f "$background"
    made=$(python3 "$(dirname "$0")/../primitives/kwxBitmap/large-raster-png.py" \
        "$KORVANTI_SHARED_DIR/skins/live.ico" 65535 1024 palette1 ico)
    [ "$made" = 8261 ] && pass "the icon file holds 8261 bytes" || fail "the icon file holds $made bytes"
    start_live --program 2
    started
    capture "$(cpu_title)" live-wide-icon.png
    answering
    kill -0 "$pid" 2>/dev/null && pass "still running" || fail "the program ended: $(tail -3 "$work/live.log")"
    quit_live
    ;;
emptyprefs)
    start_live
    wait_line "dialog Audio devices"
    answering
    quit_live
    ;;
screenshots)
    seed system 3
    start_live --program 2
    # The splash stands from the window's construction (the first ticks) for 6 s.
    wait_ticks 2
    capture "Splash\"" live-splash.png
    started
    # After the splash has gone (6 s), with the window's own title on top
    # (no window manager draws one here).
    wait_ticks 27
    capture "$(cpu_title)" live-main-window.png titled
    quit_live
    KORVANTI_LIVE_OPEN=audio start_live --program 2
    wait_line "dialog Audio devices"
    capture "Audio devices\"" live-audio-devices.png
    quit_live
    KORVANTI_LIVE_OPEN=midi start_live --program 2
    wait_line "dialog MIDI devices"
    capture "MIDI devices\"" live-midi-devices.png
    quit_live
    ;;
*)
    echo "unknown scenario $scenario"
    exit 1
    ;;
esac
on_failure() { tail -20 "$work/live.log" 2>/dev/null; }
checks_verdict
