# Checks shared by the journeys and the live program scripts (sourced; they
# set work, a folder of their own, first). A check passes, fails, or is
# skipped with its reason when what it looks at could not be measured; a
# skip never hides a failure.
failures=0
passes=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
pass() { echo "ok: $*"; passes=$((passes + 1)); }
# A check that could not be made: named with its reason, counted apart.
skip() { # what reason
    echo "skipped: $1: $2"
    printf '%s: %s\n' "$1" "$2" >>"$work/skipped"
}
# A sound measurement gives this instead of a number when the test client's
# status was 4: an xrun hit every one of its recordings, which measures the
# machine's load, not the program. The checks on it are skipped, no other.
unmeasured=unmeasured
xrun_reason="an xrun hit every recording of the JACK test client"
check() { # description awk-condition
    case " $2 " in
    *[!a-z_]$unmeasured[!a-z_]*) skip "$1" "$xrun_reason"; return 0 ;;
    esac
    if awk "BEGIN { exit !($2) }"; then pass "$1"; else fail "$1 ($2)"; fi
}
# 0 when every value was measured; else the check DESC is skipped.
measured() { # desc value...
    local what=$1 v
    shift
    for v in "$@"; do
        [ "$v" = "$unmeasured" ] && { skip "$what" "$xrun_reason"; return 1; }
    done
    return 0
}
# The verdict, as the script's exit status: 1 when a check failed (after the
# script's own on_failure, when it has one), 77 when nothing failed but
# something was skipped, else 0.
checks_verdict() {
    local skipped=0
    [ -f "$work/skipped" ] && skipped=$(wc -l <"$work/skipped")
    if [ "$skipped" -gt 0 ]; then
        echo "$skipped check(s) skipped, each as it could not be made:"
        sed 's/^/  skipped: /' "$work/skipped"
    fi
    echo "$passes check(s) passed, $failures failed, $skipped skipped"
    if [ "$failures" -gt 0 ]; then
        echo "$failures check(s) failed"
        [ "$skipped" -gt 0 ] && echo "also not measured: $(sed 's/.*: //' "$work/skipped" | sort -u | paste -sd ';')"
        if command -v on_failure >/dev/null; then on_failure; fi
        exit 1
    fi
    [ "$skipped" -gt 0 ] && exit 77
    exit 0
}
# What KorvantiLive is started with in LD_PRELOAD: a sanitizer build's runtime
# first (it refuses to start behind another preloaded library), then what the
# caller preloads, then the probe library (KWX_LIVE_PROBE_LIB).
live_preload() {
    local runtime
    runtime=$(ldd "$live" 2>/dev/null | awk '/libasan\.so/ { print $3; exit }')
    echo "${runtime:+$runtime }${LD_PRELOAD:+$LD_PRELOAD }${KWX_LIVE_PROBE_LIB:-}"
}
