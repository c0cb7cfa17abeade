#!/usr/bin/env bash
# KorvantiLive as a user gets it: installed with cmake --install into a
# prefix of its own (and staged with DESTDIR), then started with no Korvanti
# variable set and a desktop of its own, it finds its data beside itself,
# seeds the user's shared folder and draws its rack. The same holds for the
# program started straight from the build tree. Runs against the private JACK
# server of run-with-jack.sh. Exit 0 pass, 1 a check failed, 77 no display.
#
#   test-installed.sh BUILD GRAB
#   GRAB: kwx_grab_window (reads a window's own pixels with XGetImage)
set -u
build=$1 grab=$2
if [ -z "${DISPLAY:-}" ]; then
    echo "no display: skipped"
    exit 77
fi
work="$(mktemp -d "${TMPDIR:-/tmp}/kwx-installed.XXXXXX")"
pid=""
cleanup() {
    if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then
        kill -KILL "$pid" 2>/dev/null
        wait "$pid" 2>/dev/null
    fi
    rm -rf "$work"
}
trap cleanup EXIT
. "$(dirname "$0")/../journeys/checks.sh"
limit=${KWX_LIVE_LIMIT:-60}

# ---- the installed tree -------------------------------------------------------
prefix="$work/prefix"
if cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1; then
    pass "cmake --install --prefix"
else
    fail "cmake --install --prefix failed"
    cat "$work/install.log"
fi
if DESTDIR="$work/stage" cmake --install "$build" --prefix /opt/korvanti >"$work/stage.log" 2>&1; then
    pass "cmake --install with DESTDIR"
else
    fail "cmake --install with DESTDIR failed"
    cat "$work/stage.log"
fi
for root in "$prefix" "$work/stage/opt/korvanti"; do
    for f in bin/KorvantiLive lib/vst/libKorvantiVST.so lib/lv2/korvanti.lv2/korvanti.so \
        lib/lv2/korvanti.lv2/manifest.ttl lib/lv2/korvanti.lv2/korvanti.ttl lib/lv2/korvanti.lv2/presets.ttl \
        share/korvanti/skins/KorvantiNova.xrc share/korvanti/banks/0.bank share/korvanti/impulses \
        share/korvanti/reverbs share/applications/korvanti-live.desktop \
        share/icons/hicolor/48x48/apps/korvanti-live.png share/icons/hicolor/256x256/apps/korvanti-live.png; do
        [ -e "$root/$f" ] && pass "installed ${root#"$work"/}/$f" || fail "missing ${root#"$work"/}/$f"
    done
done
[ -x "$prefix/bin/KorvantiLive" ] && pass "the program is executable" || fail "bin/KorvantiLive is not executable"
# Nothing of the build's own machinery comes along.
extra=$(cd "$prefix" && find . -type f \( -name 'test_*' -o -name 'bench_*' -o -name '*.stamp' -o -name '*.a' \) | head -5)
[ -z "$extra" ] && pass "no test, benchmark or build file installed" || fail "installed build files: $extra"

if command -v desktop-file-validate >/dev/null; then
    if out=$(desktop-file-validate "$prefix/share/applications/korvanti-live.desktop" 2>&1) && [ -z "$out" ]; then
        pass "desktop-file-validate"
    else
        fail "desktop-file-validate: $out"
    fi
else
    fail "desktop-file-validate is not installed (desktop-file-utils)"
fi
exec_line=$(sed -n 's/^Exec=//p' "$prefix/share/applications/korvanti-live.desktop")
[ "$exec_line" = KorvantiLive ] && pass "the entry starts KorvantiLive from PATH" || fail "Exec=$exec_line"

plugins=$(LV2_PATH="$prefix/lib/lv2" lv2ls 2>&1)
for uri in urn:tarvex:korvanti-lxpr:lv2:stereo urn:tarvex:korvanti-lxpr:lv2:mono; do
    echo "$plugins" | grep -qxF "$uri" && pass "lv2ls lists $uri" || fail "lv2ls does not list $uri: $plugins"
done

# ---- started as from the menu ----------------------------------------------------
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
# Colours in the window's top strip, where the chain header is drawn from the
# skin; an empty window (no skin found) has one. The device dialog of a first
# start opens over the middle of the rack, not over the header.
header_colours() { # window-id
    "$grab" "$1" "$work/shot.png" >/dev/null 2>&1
    [ -s "$work/shot.png" ] || { echo 0; return; }
    pngtopnm "$work/shot.png" 2>/dev/null | pamcut -top 0 -height 60 2>/dev/null | ppmhist -noheader 2>/dev/null | wc -l
}
start_drawn() { # label program
    local label=$1 program=$2 home="$work/home-$1" id="" colours=0 end
    mkdir -p "$home"
    # As from the menu: no Korvanti variable, a desktop of the program's own.
    env -u KORVANTI_SHARED_DIR -u KORVANTI_DATA_DIR -u KORVANTI_LIVE_PROBE \
        HOME="$home" XDG_DATA_HOME="$home/.local/share" XDG_CONFIG_HOME="$home/.config" \
        XDG_CACHE_HOME="$home/.cache" PATH="$(dirname "$program"):$PATH" \
        GDK_BACKEND=x11 GDK_SCALE=1 NO_AT_BRIDGE=1 \
        "$program" >"$work/live-$label.log" 2>&1 &
    pid=$!
    end=$((SECONDS + limit))
    while [ "$SECONDS" -lt "$end" ] && kill -0 "$pid" 2>/dev/null; do
        id=$(window_id "Tarvex Electronics Korvanti LXPR")
        if [ -n "$id" ]; then
            colours=$(header_colours "$id")
            [ "$colours" -gt 200 ] && break
        fi
        sleep 0.2
    done
    shared="$home/.local/share/Tarvex Electronics/Korvanti LXpr"
    [ -f "$shared/skins/KorvantiNova.xrc" ] && pass "$label: the shared folder was seeded from the installed data" ||
        fail "$label: no skin seeded into $shared"
    [ -f "$shared/banks/0.bank" ] && pass "$label: the factory bank was seeded" || fail "$label: no factory bank in $shared"
    if [ "$colours" -gt 200 ]; then
        pass "$label: the rack's header is drawn ($colours colours)"
        mkdir -p "$build/screenshots"
        cp "$work/shot.png" "$build/screenshots/live-$label.png"
    elif [ -z "$id" ]; then
        fail "$label: no main window within ${limit} s"
        cat "$work/live-$label.log"
    else
        fail "$label: the rack's header stayed empty ($colours colours in ${limit} s)"
    fi
    kill -TERM "$pid" 2>/dev/null
    end=$((SECONDS + limit))
    while kill -0 "$pid" 2>/dev/null && [ "$SECONDS" -lt "$end" ]; do sleep 0.1; done
    kill -0 "$pid" 2>/dev/null && { fail "$label: still running after the quit request"; kill -KILL "$pid"; }
    wait "$pid" 2>/dev/null
    pid=""
}
start_drawn installed "$prefix/bin/KorvantiLive"
start_drawn buildtree "$build/KorvantiNova_Live_All/KorvantiLive"
checks_verdict
