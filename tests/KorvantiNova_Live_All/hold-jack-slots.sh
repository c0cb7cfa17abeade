#!/bin/sh
# Holds JACK server slots as another program on the machine would: starts
# dummy servers (named kwx-hold-PID-N) until COUNT take clients or the
# machine refuses another, prints "held=N" once they do, and keeps them until
# it is told to end (TERM or INT), then stops them. Meanwhile a slot another
# program frees is taken too, up to COUNT ("held=N" again).
#   hold-jack-slots.sh COUNT
set -u
count=$1
here=$(dirname "$0")
wait_up="$here/../../scripts/wait-for-jack.sh"
pids=""
names=""
sleeper=""
stop() {
    [ -n "$sleeper" ] && kill "$sleeper" 2>/dev/null
    for p in $pids; do
        kill "$p" 2>/dev/null
        wait "$p" 2>/dev/null
    done
    for n in $names; do
        rm -f "${TMPDIR:-/tmp}/$n.log"
    done
}
trap stop EXIT
trap 'exit 0' INT TERM
held=0
serial=0
# take: one more server; fails when the machine refuses it.
take() {
    n="kwx-hold-$$-$serial"
    serial=$((serial + 1))
    jackd --no-realtime -n "$n" -d dummy -r 48000 -p 1024 >"${TMPDIR:-/tmp}/$n.log" 2>&1 &
    p=$!
    names="$names $n"
    if ! "$wait_up" "$n" "$p" 2>/dev/null; then
        kill "$p" 2>/dev/null
        wait "$p" 2>/dev/null
        return 1
    fi
    pids="$pids $p"
    held=$((held + 1))
}
while [ "$held" -lt "$count" ] && take; do :; done
echo "held=$held"
# Until told to end: slots freed meanwhile are taken as well.
while :; do
    if [ "$held" -lt "$count" ] && take; then
        echo "held=$held"
        continue
    fi
    sleep 0.2 & # how often to try again
    sleeper=$!
    wait $sleeper
    sleeper=""
done
