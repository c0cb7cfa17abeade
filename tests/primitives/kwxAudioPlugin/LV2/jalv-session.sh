# Sourced by the jalv checks once jalv, shots and session are set: a fresh
# shared folder with the session log on, a window manager when the display
# has none, the clean-up every check ends with (jalv's pid once started), the
# start of jalv with its rack, the wait for a new window and its grab (with
# xdrive set), and the quit a check ends with.
[ -n "${DISPLAY:-}" ] || { echo "no X display"; exit 77; }
mkdir -p "$shots"
kind=$(basename "$jalv" | tr -c 'a-z0-9\n' '-')
shared=$(mktemp -d "${TMPDIR:-/tmp}/kwx-jalv-$session.XXXXXX")
out="$shared/jalv.out"
printf '[options]\nlog = true\n' >"$shared/options.ini"
wm=""
if [ -z "$(xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep "window id")" ]; then
    metacity >/dev/null 2>&1 &
    wm=$!
    sleep 1
fi
failed=0
pid=""
finish() {
    [ -n "$pid" ] && kill "$pid" 2>/dev/null
    [ -n "$pid" ] && wait "$pid" 2>/dev/null
    [ -n "$wm" ] && kill "$wm" 2>/dev/null && wait "$wm" 2>/dev/null
    rm -rf "$shared"
}
trap finish EXIT
value() { printf '%s\n' "$1" | tr ' ' '\n' | sed -n "s/^$2=//p"; }
# Starts jalv on the stereo plug-in (jalv's options first, e.g. a preset) and
# waits for its rack, whose window and place are then in rwin, rx and ry; the
# toolkit is given 2 s to settle.
start_rack() {
    LV2_PATH=$lv2path GDK_BACKEND=x11 KORVANTI_SHARED_DIR=$shared "$jalv" -s \
        "$@" urn:tarvex:korvanti-lxpr:lv2:stereo >"$out" 2>&1 &
    pid=$!
    rack=$("$xdrive" find kwxMacTlwHook 30000)
    echo "rack: $rack"
    rx=$(value "$rack" x) ry=$(value "$rack" y) rwin=$(value "$rack" window)
    [ -n "$rx" ] && [ "$rwin" != 0 ] || { echo "no rack"; cat "$out"; exit 1; }
    sleep 2
}
# Waits until more than N client windows are up; prints the newest.
newest_over() {
    for i in $(seq 1 60); do
        if [ "$("$xdrive" clients | wc -l)" -gt "$1" ]; then
            sleep 1
            "$xdrive" clients | tail -1
            return 0
        fi
        sleep 0.25
    done
    return 1
}
# The level of the tone through jalv's JACK client (both outputs, dB), measured
# by the JACK test client with the given options. Its status 4 (an xrun hit
# every one of its recordings) marks the machine too busy ($shared/too-busy).
tone_levels() {
    "$tone" "$@" --play "$client:in_l" --play "$client:in_r" \
        --record "$client:out_l" --record "$client:out_r" >"$shared/levels.txt"
    [ $? = 4 ] && : >"$shared/too-busy"
    sed -n "s/^port=$client:out_[lr] .*rms_db=\([-0-9.]*\) .*/\1/p" "$shared/levels.txt" | tr '\n' ' '
}
# Grabs a window; it must show something (more than one colour).
grab() {
    shot=$("$xdrive" shot "$(value "$2" window)" "$shots/lv2-$kind-$1.png")
    echo "$1: $(value "$2" width)x$(value "$2" height) $shot"
    colours=$(value "$shot" colours)
    [ "$(value "$shot" screenshot)" = 1 ] && [ "${colours:-0}" -gt 1 ] || failed=1
}
# Asks jalv to quit as a user does (SIGINT) and ends the check: jalv must end
# with status 0 (one that does not end is killed and fails the check).
end_jalv() {
    kill -INT "$pid"
    for i in $(seq 1 50); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.2
    done
    # A jalv that does not end is a failure, not a hanging test.
    kill -0 "$pid" 2>/dev/null && kill -KILL "$pid"
    wait "$pid"
    status=$?
    echo "jalv_status=$status"
    [ "$status" = 0 ] || failed=1
    [ "$failed" = 0 ] || tail -20 "$out"
    exit $failed
}
