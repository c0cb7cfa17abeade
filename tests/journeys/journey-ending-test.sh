#!/usr/bin/env bash
# How journey.sh ends, without a display or a JACK server: a journey of one
# sound measurement and one other check, against a stand-in for the JACK test
# client that answers with a given status (4: an xrun hit every recording).
# A measurement that could not be made skips that check only and is named;
# a failed check fails the journey whatever was skipped; 77 only when nothing
# failed and something was skipped. A stand-in for korvanti-xdrive lists the
# display's windows: one of another program there before the start fails the
# journey, the window manager's does not.
#   journey-ending-test.sh JOURNEY.SH
set -u
journey_sh=$1
work="$(mktemp -d "${TMPDIR:-/tmp}/kwx-journey-ending.XXXXXX")"
trap 'rm -rf "$work"' EXIT
# journey.sh finds a journey by its name beside itself.
cp "$journey_sh" "$work/journey.sh"
cp "$(dirname "$journey_sh")/checks.sh" "$work/checks.sh"
cat >"$work/journey-ending.sh" <<'EOS'
r=$(measure KorvantiLive:in_0 KorvantiLive:out_0)
check "the tone comes through the rack ($r dB)" "\"$r\" != \"\" && $r > -40"
[ "$KWX_FAKE_CHECK" = fail ] && fail "a check of the journey that failed" || pass "a check of the journey that held"
EOS
cat >"$work/tone" <<'EOS'
#!/bin/sh
[ "$KWX_FAKE_TONE" = 0 ] && echo "port=KorvantiLive:out_0 rms_db=-12.5 peak_db=-9.5"
exit "$KWX_FAKE_TONE"
EOS
chmod +x "$work/tone"
cat >"$work/xdrive" <<'EOS'
#!/bin/sh
[ "$1" = list ] && [ -n "$KWX_FAKE_WINDOW" ] && echo "$KWX_FAKE_WINDOW"
exit 0
EOS
chmod +x "$work/xdrive"

failed=0
# tone status, the other check, a window on the display, expected exit
# status, lines the output must hold (!: must not)
while IFS='|' read -r tone other window want lines; do
    out=$(KWX_FAKE_TONE=$tone KWX_FAKE_CHECK=$other KWX_FAKE_WINDOW=$window DISPLAY=:kwx-none XDG_DATA_DIRS= \
        bash "$work/journey.sh" ending true true "$work/xdrive" "$work/tone" "$work/data" "$work/shots" 2>&1)
    rc=$?
    wrong=""
    [ "$rc" = "$want" ] || wrong="exit $rc, not $want"
    IFS=';' read -ra expected <<<"$lines"
    for line in "${expected[@]}"; do
        [ -z "$line" ] && continue
        case "$line" in
        !*) echo "$out" | grep -qF -- "${line#!}" && wrong="$wrong; the output holds \"${line#!}\"" ;;
        *) echo "$out" | grep -qF -- "$line" || wrong="$wrong; no \"$line\" in the output" ;;
        esac
    done
    if [ -z "$wrong" ]; then
        echo "ok: test client status $tone, other check $other, window \"$window\": exit $rc"
    else
        echo "FAIL: test client status $tone, other check $other, window \"$window\": ${wrong#; }"
        failed=$((failed + 1))
        echo "$out" | sed 's/^/    /'
    fi
done <<'CASES'
4|fail||1|FAIL: a check of the journey that failed;skipped: the tone comes through the rack;an xrun hit every recording
4|hold||77|skipped: the tone comes through the rack;an xrun hit every recording;1 check(s) passed, 0 failed, 1 skipped
0|fail||1|ok: the tone comes through the rack (-12.5 dB);FAIL: a check of the journey that failed;!skipped:
0|hold||0|ok: the tone comes through the rack (-12.5 dB);2 check(s) passed, 0 failed, 0 skipped;!skipped:
1|hold||1|FAIL: the tone comes through the rack;!skipped:
0|hold|0x20000c metacity|0|2 check(s) passed, 0 failed, 0 skipped;!FAIL
0|hold|0x600103 userguide.pdf - 1/15 (100 dpi)|1|FAIL: the display shows windows of another program before the journey starts;0x600103 userguide.pdf;!windows left
CASES
[ "$failed" = 0 ]
