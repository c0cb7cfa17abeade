#!/bin/sh
# A 1 kHz tone through the stereo plug-in in jalv, against the JACK server of
# run-with-jack.sh: the program comes from a saved-state directory loaded with
# `jalv -l DIR`. Prints the test client's lines and jalv's program output.
#   jalv-tone-check.sh LV2_PATH STATEDIR_TOOL TONE_CLIENT PRESET_NUMBER
set -u
LV2_PATH=$1
export LV2_PATH
statedir_tool=$2 tone=$3 preset=$4
work=$(mktemp -d "${TMPDIR:-/tmp}/kwx-jalv-tone.XXXXXX")
KORVANTI_SHARED_DIR="$work/shared"
export KORVANTI_SHARED_DIR
# PRESET_NUMBER "none": the plug-in's own start-up program, no state loaded.
load=""
if [ "$preset" != none ]; then
    "$statedir_tool" "$preset" "$work/state" || { echo "statedir_failed=1"; rm -rf "$work"; exit 1; }
    load="-l $work/state"
fi
client="kwxlv2-$$"
# jalv's console reads commands from standard input: keep it open.
mkfifo "$work/stdin"
jalv -x -p -n "$client" $load urn:tarvex:korvanti-lxpr:lv2:stereo <"$work/stdin" >"$work/jalv.out" 2>&1 &
pid=$!
exec 3>"$work/stdin"
. "$(dirname "$0")/../../../support/kwx-wait.sh"
# jalv's ports registered (the JACK port present), or jalv gone.
kwx_ports_or_gone() { jack_lsp 2>/dev/null | grep -q "^$client:out_r\$" || ! kill -0 $pid 2>/dev/null; }
wait_for "jalv's JACK ports" kwx_ports_or_gone
if ! jack_lsp 2>/dev/null | grep -q "^$client:out_r\$"; then
    echo "jalv_started=0"
    cat "$work/jalv.out" >&2
    exec 3>&-
    kill $pid 2>/dev/null
    wait $pid 2>/dev/null
    rm -rf "$work"
    exit 1
fi
echo "jalv_started=1"
"$tone" --seconds 1 --settle 0.5 --harmonics 5 --play "$client:in_l" --play "$client:in_r" \
    --record "$client:out_l" --record "$client:out_r"
rc=$?
grep -E '^program = ' "$work/jalv.out" | tail -1 | sed 's/^program = /program_out=/'
exec 3>&-
kill $pid 2>/dev/null
wait $pid 2>/dev/null
rm -rf "$work"
exit $rc
