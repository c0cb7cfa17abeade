#!/bin/sh
# Runs a command against a private JACK server with the dummy driver (48 kHz,
# 256 frames or KWX_JACK_FRAMES, 4 capture and 4 playback ports), started here,
# awaited until it takes clients and always stopped again. The command finds the server through
# JACK_DEFAULT_SERVER, its process through KWX_JACK_PID and its log through KWX_JACK_LOG.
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
reclaim_stale() {
    for f in /dev/shm/jack_kwx-live-*_0_0; do
        [ -e "$f" ] || continue
        other=${f#/dev/shm/jack_}
        other=${other%_0_0}
        kill -0 "${other#kwx-live-}" 2>/dev/null || reclaim "$other"
    done
}
reclaim_stale
# A client's request is answered within the shared limit of a wait (not
# JACK's 0.5 s): on a busy machine a program's first connection can take
# seconds, and a client refused finds no JACK devices.
start_server() {
    jackd --no-realtime -t $((limit * 1000)) -n "$name" -d dummy -r 48000 -p "${KWX_JACK_FRAMES:-256}" -C 4 -P 4 >"$log" 2>&1 &
    pid=$!
}
# Whether the server was refused a slot: all of the machine's eight are held.
refused() {
    ! kill -0 "$pid" 2>/dev/null && grep -q "Too many servers already active" "$log"
}
pid=""
socket_dir=""
stop() {
    [ -n "$pid" ] && kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
    [ -e "/dev/shm/jack_${name}_0_0" ] && reclaim "$name"
    # The semaphores of its clients (a client left behind by a lost server).
    rm -f /dev/shm/jack_sem.*_"${name}"_* "$log"
    [ -n "$socket_dir" ] && rm -rf "$socket_dir"
}
trap stop EXIT
trap 'exit 1' INT TERM
# JACK names a client's socket after the client alone, whichever server it
# joins: two tests opening clients of one name on their own servers at once
# (two KorvantiLive) take each other's, and one open fails. With the library
# KWX_JACK_SOCKETS_LIB (the test runner names it) the server and its clients
# keep their clients' sockets in a folder of this run's own.
if [ -f "${KWX_JACK_SOCKETS_LIB:-}" ]; then
    socket_dir=$(mktemp -d /dev/shm/kwx-jack.XXXXXX) || exit 1
    KWX_JACK_SOCKET_DIR=$socket_dir
    LD_PRELOAD="${LD_PRELOAD:+$LD_PRELOAD }$KWX_JACK_SOCKETS_LIB"
    export KWX_JACK_SOCKET_DIR LD_PRELOAD
fi
# Other programs may hold every slot: wait for one to be freed, up to the
# shared limit of a wait (KWX_WAIT_SECONDS, default 60 s).
limit=${KWX_WAIT_SECONDS:-60}
deadline=$(($(date +%s) + limit))
start_server
while "$wait_up" "$name" "$pid" "$limit" 2>"$log.wait"; [ $? != 0 ] && refused; do
    wait "$pid" 2>/dev/null
    if [ "$(date +%s)" -ge "$deadline" ]; then
        echo "run-with-jack: gave up waiting for a free JACK server slot: other programs held all 8 the machine allows for $limit s" >&2
        pid=""
        rm -f "$log.wait"
        exit 1
    fi
    # How often to ask again, not how long a slot takes to be freed.
    sleep 0.5
    reclaim_stale
    start_server
done
if ! kill -0 "$pid" 2>/dev/null || [ -s "$log.wait" ]; then
    echo "run-with-jack: the JACK server did not come up" >&2
    cat "$log.wait" "$log" >&2
    rm -f "$log.wait"
    exit 1
fi
rm -f "$log.wait"
KWX_JACK_PID=$pid
KWX_JACK_LOG=$log
export KWX_JACK_PID KWX_JACK_LOG
"$@"
rc=$?
# What the server said tells its own trouble (a client refused, a driver
# that stalled) from the command's.
if [ "$rc" != 0 ] && [ "$rc" != 77 ] && [ -s "$log" ]; then
    echo "run-with-jack: the command failed (exit $rc); the JACK server's log:" >&2
    cat "$log" >&2
fi
exit "$rc"
