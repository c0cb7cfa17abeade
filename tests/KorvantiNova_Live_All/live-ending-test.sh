#!/bin/sh
# A run of test-live-program.sh whose checks fail while an xrun hit every
# recording of the JACK test client fails (1), and says what it could not
# measure; it is not skipped (77). No machine can be made to have xruns on
# demand, so the test client here always reports them (status 4), and the
# program is /bin/true, which never answers; the live_program tests run the
# real program and client.
#   live-ending-test.sh TEST-LIVE-PROGRAM.SH
set -u
script=$1
work=$(mktemp -d "${TMPDIR:-/tmp}/kwx-live-ending.XXXXXX")
trap 'rm -rf "$work"' EXIT
printf '#!/bin/sh\nexit 4\n' >"$work/tone"
printf '#!/bin/sh\nexit 0\n' >"$work/seed"
chmod +x "$work/tone" "$work/seed"
DISPLAY=${DISPLAY:-:0} KWX_LIVE_LIMIT=1 "$script" channel4 /bin/true "$work/seed" "$work/tone" "$work" \
    "$work/shots" /bin/true >"$work/out" 2>&1
status=$?
if [ "$status" = 1 ] && grep -q "check(s) failed" "$work/out" &&
    grep -q "also not measured: an xrun hit every recording" "$work/out"; then
    echo "ok: failed checks with every recording hit by xruns end with 1 and name what was not measured"
    exit 0
fi
echo "FAIL: status $status"
cat "$work/out"
exit 1
