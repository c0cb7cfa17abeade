#!/usr/bin/env bash
# The main command: installs what is needed, builds KorvantiLive and starts it
# (its shared folder is seeded with the factory data on first use).
#
#   ./scripts/run-live.sh [--dummy-jack] [KorvantiLive options, e.g. --program 2]
#
# --dummy-jack first starts a private JACK server with the dummy driver (no
# sound hardware needed) and stops it when KorvantiLive ends. Without a
# display, it says so and plays the render demo instead.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
dummy=0
args=()
for a in "$@"; do
    if [ "$a" = "--dummy-jack" ]; then dummy=1; else args+=("$a"); fi
done
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "run-live: no display, so KorvantiLive cannot open its window; playing the render demo instead."
    exec "$root/scripts/render-demo.sh"
fi
"$root/scripts/install-deps.sh"
build="${KWX_BUILD_DIR:-$root/build}"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo > /dev/null
cmake --build "$build" -j "${KWX_JOBS:-$(nproc)}" --target KorvantiLive kvn_data

if [ "$dummy" = 1 ]; then
    name="korvanti-live-$$"
    log="${TMPDIR:-/tmp}/$name.log"
    jackd --no-realtime -n "$name" -d dummy -r 48000 -p 256 -C 4 -P 4 >"$log" 2>&1 &
    jack=$!
    stop_jack() {
        kill -TERM "$jack" 2>/dev/null || true
        wait "$jack" 2>/dev/null || true
        rm -f "$log"
    }
    trap stop_jack EXIT
    trap 'exit 1' INT TERM
    if ! "$root/scripts/wait-for-jack.sh" "$name" "$jack"; then
        echo "run-live: the dummy JACK server did not start:" >&2
        cat "$log" >&2
        exit 1
    fi
    export JACK_DEFAULT_SERVER="$name"
    echo "run-live: private JACK server $name (dummy driver, 48 kHz, 256 frames, 4 in, 4 out)"
    status=0
    "$build/KorvantiNova_Live_All/KorvantiLive" ${args[@]+"${args[@]}"} || status=$?
    exit "$status"
fi
exec "$build/KorvantiNova_Live_All/KorvantiLive" ${args[@]+"${args[@]}"}
