# Sourced by the shell tests: waits for a state, never for a guessed time.
# Each wait asks again until the state holds or the shared limit has passed
# (KWX_WAIT_SECONDS, default 60: room for a sanitizer build on two busy
# cores), then prints "gave up waiting for WHAT" and fails.
kwx_wait_seconds=${KWX_WAIT_SECONDS:-60}

# wait_for WHAT COMMAND [ARG...]: until COMMAND succeeds.
wait_for() {
    local what deadline
    what=$1
    shift
    deadline=$(($(date +%s) + kwx_wait_seconds))
    while ! "$@"; do
        if [ "$(date +%s)" -ge "$deadline" ]; then
            echo "gave up waiting for $what"
            return 1
        fi
        # How often to ask, not how long the state takes.
        sleep 0.1
    done
}

# wait_changed WHAT OLD COMMAND [ARG...]: until COMMAND prints something other
# than OLD (and not nothing), e.g. a window's picture after an input; the new
# output is left in $changed (OLD when it gave up).
wait_changed() {
    local what old deadline
    what=$1 old=$2
    shift 2
    deadline=$(($(date +%s) + kwx_wait_seconds))
    while :; do
        changed=$("$@")
        [ -n "$changed" ] && [ "$changed" != "$old" ] && return 0
        if [ "$(date +%s)" -ge "$deadline" ]; then
            echo "gave up waiting for $what"
            changed=$old
            return 1
        fi
        sleep 0.1
    done
}

# wait_steady WHAT COMMAND [ARG...]: until COMMAND prints the same twice in a
# row (a picture that has stopped changing); the output is left in $steady.
wait_steady() {
    local what before deadline
    what=$1
    shift
    deadline=$(($(date +%s) + kwx_wait_seconds))
    before=$("$@")
    while :; do
        steady=$("$@")
        [ -n "$steady" ] && [ "$steady" = "$before" ] && return 0
        if [ "$(date +%s)" -ge "$deadline" ]; then
            echo "gave up waiting for $what"
            return 1
        fi
        before=$steady
        sleep 0.1
    done
}

# wait_gone WHAT PID: until the process has ended.
kwx_gone() { ! kill -0 "$1" 2>/dev/null; }
wait_gone() { wait_for "$1" kwx_gone "$2"; }

# wait_line WHAT PATTERN FILE: until FILE holds a line matching PATTERN.
wait_line() { wait_for "$1" grep -q -e "$2" "$3"; }
