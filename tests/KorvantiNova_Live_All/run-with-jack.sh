#!/bin/sh
# Runs a command against a private JACK server with the dummy driver (48 kHz,
# 256 frames or KWX_JACK_FRAMES, 4 capture and 4 playback ports), started here,
# awaited until it takes clients and always stopped again. The command finds the server through
# JACK_DEFAULT_SERVER and its process through KWX_JACK_PID.
set -u
name="kwx-live-$$"
JACK_DEFAULT_SERVER=$name
export JACK_DEFAULT_SERVER
log="${TMPDIR:-/tmp}/$name.log"
wait_up="$(dirname "$0")/../../scripts/wait-for-jack.sh"
# JACK's server registry (shared by every server of the machine, at most
# eight) frees an entry only when its server stops cleanly or a server of the
# same name starts. reclaim NAME starts and stops one of that name; its files
# stay while that failed, so a later run can try again.
reclaim() {
    jackd --no-realtime -n "$1" -d dummy -r 48000 -p 256 >/dev/null 2>&1 &
    again=$!
    if "$wait_up" "$1" "$again" 10 2>/dev/null; then
        kill "$again" 2>/dev/null
        wait "$again" 2>/dev/null
        rm -f "/dev/shm/jack_${1}_0_0" /dev/shm/jack_sem.*_"${1}"_*
    else
        kill "$again" 2>/dev/null
        wait "$again" 2>/dev/null
    fi
}
# Entries of runs that were killed before they could clean up (their own
# process is gone) would leave this one's server without a place.
for f in /dev/shm/jack_kwx-live-*_0_0; do
    [ -e "$f" ] || continue
    other=${f#/dev/shm/jack_}
    other=${other%_0_0}
    kill -0 "${other#kwx-live-}" 2>/dev/null || reclaim "$other"
done
# Clients get 5 s (not 0.5 s) to be answered: on a busy machine a program's
# first connection can take longer, and it then finds no JACK devices.
jackd --no-realtime -t 5000 -n "$name" -d dummy -r 48000 -p "${KWX_JACK_FRAMES:-256}" -C 4 -P 4 >"$log" 2>&1 &
pid=$!
KWX_JACK_PID=$pid
export KWX_JACK_PID
stop() {
    kill "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    [ -e "/dev/shm/jack_${name}_0_0" ] && reclaim "$name"
    # The semaphores of its clients (a client left behind by a lost server).
    rm -f /dev/shm/jack_sem.*_"${name}"_* "$log"
}
trap stop EXIT
trap 'exit 1' INT TERM
if ! "$wait_up" "$name" "$pid"; then
    echo "run-with-jack: the JACK server did not come up" >&2
    cat "$log" >&2
    exit 1
fi
"$@"
