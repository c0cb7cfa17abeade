#!/bin/sh
# Holds JACK server slots as another program on the machine would: starts
# dummy servers (named kwx-hold-PID-N) until COUNT take clients or the
# machine refuses another, prints "held=N" once they do, and keeps them until
# it is told to end (TERM or INT), then stops them.
#   hold-jack-slots.sh COUNT
set -u
count=$1
here=$(dirname "$0")
wait_up="$here/../../scripts/wait-for-jack.sh"
pids=""
names=""
stop() {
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
while [ "$held" -lt "$count" ]; do
    n="kwx-hold-$$-$held"
    jackd --no-realtime -n "$n" -d dummy -r 48000 -p 1024 >"${TMPDIR:-/tmp}/$n.log" 2>&1 &
    p=$!
    names="$names $n"
    if ! "$wait_up" "$n" "$p" 2>/dev/null; then
        kill "$p" 2>/dev/null
        wait "$p" 2>/dev/null
        break
    fi
    pids="$pids $p"
    held=$((held + 1))
done
echo "held=$held"
# Until told to end: a wait on a child that never ends on its own.
sleep 100000 &
keeper=$!
pids="$keeper $pids"
wait "$keeper"
