# Sourced by the jalv checks once jalv, shots and session are set: a fresh
# shared folder with the session log on, a window manager when the display
# has none, and the clean-up every check ends with (jalv's pid once started).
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
