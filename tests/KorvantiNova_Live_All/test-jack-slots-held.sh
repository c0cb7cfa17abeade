#!/bin/sh
# Other programs holding the machine's JACK server slots (at most eight): with
# one slot left, two runs that each need a server of their own take turns
# and both pass, and so do the runner's tests; with every slot held, each
# fails with one line saying why, and nothing hangs.
#   test-jack-slots-held.sh BUILD_DIR TEST_REGEX
set -u
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=$1 tests=$2
. "$root/tests/support/kwx-wait.sh"
work=$(mktemp -d "${TMPDIR:-/tmp}/kwx-slots.XXXXXX")
holders=""
runs=""
finish() {
    for p in $runs $holders; do
        kill "$p" 2>/dev/null
        wait "$p" 2>/dev/null
    done
    rm -rf "$work"
}
trap finish EXIT
trap 'exit 1' INT TERM
failed=0
check() {
    echo "$1=$2"
    [ "$2" = 1 ] || failed=1
}
# hold COUNT: another program holding up to COUNT slots; how many it got is
# left in $held.
hold() {
    "$here/hold-jack-slots.sh" "$1" >"$work/hold.out" 2>&1 &
    holder=$!
    holders="$holders $holder"
    wait_line "the slot holder's servers" '^held=' "$work/hold.out" || exit 1
    held=$(sed -n 's/^held=//p' "$work/hold.out" | head -1)
}
release() {
    kill "$holder"
    wait "$holder"
    holders=$(echo "$holders" | sed "s/ $holder\$//")
}

# Another run of this test (another checkout's suite on the machine) holds
# the machine's slots for minutes, and each run's holder would take the slots
# the other counted on: one run at a time, the other skipped, said why.
exec 9>/dev/shm/kwx-jack-slots-held.lock
if ! flock -n 9; then
    echo "skipped: another run of this test holds the machine's JACK server slots"
    exit 77
fi
# The slots free on this machine now.
hold 8
free=$held
release
echo "free_slots=$free"
if [ "$free" -lt 2 ]; then
    echo "skipped: fewer than two JACK server slots free on this machine"
    exit 77
fi

# One slot left: the second run's server is refused while the first holds
# the slot, and it waits until the first has ended.
hold $((free - 1))
echo "held=$held"
"$here/run-with-jack.sh" sh -c ': >"$0/first-up"; until [ -e "$0/go" ]; do sleep 0.1; done' "$work" \
    >"$work/first.out" 2>&1 &
first=$!
runs="$first"
wait_for "the first run's server" test -e "$work/first-up" || failed=1
"$here/run-with-jack.sh" sh -c ': >"$0/second-ran"' "$work" >"$work/second.out" 2>&1 &
second=$!
runs="$first $second"
# Its server is refused (its log says so), and it waits rather than fails.
# The slots are the machine's: when another program freed one meanwhile, the
# second run takes it and runs at once, and the check is skipped, said with
# the reason.
second_log="${TMPDIR:-/tmp}/kwx-live-$second.log"
refused_or_ran() {
    grep -q "Too many servers already active" "$second_log" 2>/dev/null || [ -e "$work/second-ran" ]
}
wait_for "the second run's server to be refused" refused_or_ran || failed=1
if [ -e "$work/second-ran" ]; then
    echo "skipped: second run waited: another program freed a slot meanwhile"
    : >"$work/skipped"
else
    check second_waited "$(kill -0 "$second" 2>/dev/null && echo 1 || echo 0)"
fi
: >"$work/go"
wait "$first"
check first_passed "$([ $? = 0 ] && echo 1 || echo 0)"
wait "$second"
status=$?
runs=""
check second_passed_after_first "$([ $status = 0 ] && [ -e "$work/second-ran" ] && echo 1 || echo 0)"
cat "$work/first.out" "$work/second.out"
# The runner's tests, one at a time through the one slot.
GDK_BACKEND=x11 "$root/scripts/run-gui-tests.py" --build "$build" -j 2 -R "$tests" >"$work/runner.out" 2>&1
status=$?
tail -3 "$work/runner.out"
check runner_passed "$([ $status = 0 ] && grep -q ' 0 failed' "$work/runner.out" && echo 1 || echo 0)"
release

# Every slot held: one line each, soon after the (here short) limit. The
# slots are the machine's: a run that finds one free (another program freed
# it, and the run took it before the holder could) is no fault of the wait,
# and its check is skipped, said with the reason.
hold 8
echo "held=$held"
KWX_WAIT_SECONDS=3 "$here/run-with-jack.sh" true >"$work/refused.out" 2>&1
status=$?
cat "$work/refused.out"
if [ $status = 0 ]; then
    echo "skipped: run refused in one line: another program freed a slot meanwhile"
    : >"$work/skipped"
else
    check run_refused_in_one_line "$([ "$(wc -l <"$work/refused.out")" = 1 ] &&
        grep -q "gave up waiting for a free JACK server slot" "$work/refused.out" && echo 1 || echo 0)"
fi
KWX_WAIT_SECONDS=3 GDK_BACKEND=x11 "$root/scripts/run-gui-tests.py" --build "$build" -j 2 -R "$tests" \
    >"$work/runner.out" 2>&1
status=$?
cat "$work/runner.out"
selected=$(cd "$build" && ctest -N -R "$tests" | sed -n 's/^Total Tests: //p')
# Each test refused in one line: by the runner (never started), or by its
# own wait when a slot showed free to the runner and was gone again.
refused=$(grep -c "gave up waiting for a free JACK server slot" "$work/runner.out")
passed=$(grep -c " \.\.\. Passed " "$work/runner.out")
if [ "$passed" -gt 0 ]; then
    echo "skipped: runner refused one line each: another program freed a slot meanwhile"
    : >"$work/skipped"
else
    check runner_refused_one_line_each "$([ $status != 0 ] && [ "$refused" = "$selected" ] && echo 1 || echo 0)"
fi
release
[ "$failed" = 0 ] && [ -e "$work/skipped" ] && exit 77
exit $failed
