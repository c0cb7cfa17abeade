# A seeded random-input soak: over each factory program in turn, random
# clicks, drags, wheel turns and keys on the rack (korvanti-xdrive soak).
# KorvantiLive must stay up and answering, and its log must hold no sanitizer
# report, no toolkit assert and no GTK critical or warning. KWX_SOAK_SEED and
# KWX_SOAK_SECONDS (per program) repeat or lengthen a run. Sourced by
# journey.sh.
soak_seed=${KWX_SOAK_SEED:-20261218}
soak_seconds=${KWX_SOAK_SECONDS:-12}
programs=6
echo "soak: seed $soak_seed, $soak_seconds s on each of $programs factory programs"

# Help opens a reader of the journey's own (it only notes the path), never
# one of the machine's.
reader="$work/pdf-reader"
printf '#!/bin/sh\nexit 0\n' >"$reader"
chmod +x "$reader"
mkdir -p "$work/xdg-data/applications" "$work/xdg-config" "$work/home"
printf '[Desktop Entry]\nType=Application\nName=Soak reader\nExec=%s %%f\nMimeType=application/pdf;\n' "$reader" \
    >"$work/xdg-data/applications/korvanti-soak-reader.desktop"
printf '[Default Applications]\napplication/pdf=korvanti-soak-reader.desktop\n' >"$work/xdg-config/mimeapps.list"
export HOME="$work/home" XDG_DATA_HOME="$work/xdg-data" XDG_CONFIG_HOME="$work/xdg-config"

# Back to the rack: Escape, then every other window closed with its close box.
calm_down() {
    local id title
    "$xdrive" key Escape Escape
    fresh 1
    for _ in 1 2 3 4 5 6; do
        title=$("$xdrive" list | awk -v main="$main_title" '{ $1 = ""; t = substr($0, 2) }
            t != "" && index(t, main) != 1 && t != "KorvantiLive" && t != "metacity" && t != "Openbox" { print t; exit }')
        [ -z "$title" ] && return 0
        id=$("$xdrive" find "$title" 1) && "$xdrive" close "$id"
        fresh 1
        "$xdrive" key Escape
        fresh 1
    done
}
# The rack turned back to its top (the header with the selectors), with the
# wheel over its scroll bar.
to_top() {
    local r
    fresh 1
    r=$(rect wxScrollBar#-2057)
    [ -n "$r" ] || return 0
    set -- $r
    for _ in $(seq 12); do "$xdrive" click $(($1 + $3 / 2)) $(($2 + $4 / 2)) 4; done
    fresh 1
}
seed_jack
# Each factory program in a run of its own (random clicks may leave the
# factory bank or delete what a selector would step to).
for n in $(seq 0 $((programs - 1))); do
    start_live --program "$n"
    main_up || break
    learn_title
    fresh 2
    view=$(rect wxPanel#-2049)
    if [ -z "$view" ]; then
        fail "program $n: no rack on screen"
        quit_live
        continue
    fi
    echo "program $n ($(shown_text IDS_DROPDOWN_PROGRAMS)): $("$xdrive" soak $((soak_seed + n)) "$soak_seconds" $view)"
    if ! kill -0 "$pid" 2>/dev/null; then
        fail "KorvantiLive ended during the soak of program $n"
        wait "$pid"
        echo "KorvantiLive ended with status $?"
        pid=""
        break
    fi
    fresh 1 && pass "program $n: soaked, still answering" || fail "program $n: no tick within ${limit} s after the soak"
    calm_down
    shot "$main_title" "journey-soak-program-$n.png"
    quit_live
done
# The log: sanitizers, toolkit asserts, GLib criticals and warnings.
bad=$(grep -nE "AddressSanitizer|LeakSanitizer|UndefinedBehaviorSanitizer|runtime error:|wx assert|assert .* failed|Debug Alert|-CRITICAL \*\*|-WARNING \*\*" "$work/live.log" | head -20)
if [ -n "$bad" ]; then
    fail "the log holds sanitizer or toolkit reports:"
    echo "$bad"
else
    pass "no sanitizer report, toolkit assert, critical or warning in the log"
fi
