#!/bin/sh
# The plug-in in Ardour 7 through its Lua tool, against the JACK server of
# run-with-jack.sh: a session with the plug-in on a bus passes a tone through
# the empty program, is saved, loaded again and saved again; the two saves
# hold the same program chunk. VST: the library is scanned with Ardour's
# scanner first, "Output level" lowers the level, the parameters are
# automatable, and the reload hands the saved chunk to setChunk (Ardour loads
# VST_TAP, which keeps what setChunk receives in the folder KWX_VST_TAP_DIR
# names and hands every call on to VST_LIBRARY).
# Skips (77) without Ardour's Lua tool.
#   ardour-check.sh lv2 LUA_SCRIPT TONE_CLIENT LV2_PATH
#   ardour-check.sh vst LUA_SCRIPT TONE_CLIENT VST_LIBRARY VST_TAP
set -u
format=$1 script=$2 tone=$3 where=$4 tap=${5:-}
command -v ardour7-lua >/dev/null 2>&1 || { echo "ardour7-lua is not installed: skipped"; exit 77; }
work=$(mktemp -d "${TMPDIR:-/tmp}/kwx-ardour.XXXXXX")
trap 'rm -rf "$work"' EXIT
HOME=$work/home XDG_CACHE_HOME=$work/home/.cache XDG_CONFIG_HOME=$work/home/.config
KORVANTI_SHARED_DIR=$work/shared
export HOME XDG_CACHE_HOME XDG_CONFIG_HOME KORVANTI_SHARED_DIR
mkdir -p "$HOME" "$KORVANTI_SHARED_DIR"
if [ "$format" = vst ]; then
    mkdir -p "$work/vst"
    # The tap under the tested library's name, in front of it.
    cp "$tap" "$work/vst/$(basename "$where")"
    KWX_VST_TAP_LIBRARY=$where
    export KWX_VST_TAP_LIBRARY
    # Ardour takes a scan result only when it is newer than the library; a
    # copy and a scan within the same second would leave the plug-in unknown.
    touch -d '1 minute ago' "$work/vst/$(basename "$where")"
    LXVST_PATH=$work/vst
    export LXVST_PATH
    LD_LIBRARY_PATH=/usr/lib/ardour7 /usr/lib/ardour7/ardour-vst-scanner -f "$work/vst/$(basename "$where")" \
        >"$work/scan.out" 2>&1
    if grep -qs 'VST2Info id="959788395"' "$XDG_CACHE_HOME"/ardour7/vst/*.v2i; then
        echo "scanned=1" >"$work/scanned"
    else
        echo "scanned=0" >"$work/scanned"
        cat "$work/scan.out"
    fi
else
    LV2_PATH=$where
    export LV2_PATH
fi
session=$work/sessions/kproj
# The program chunk as the session stores it: an LV2 state file, or the
# VST chunk element of the session file.
chunk() {
    if [ "$format" = lv2 ]; then
        latest=$(ls -d "$session"/plugins/*/state* 2>/dev/null | sort -V | tail -1)
        [ -n "$latest" ] && sed -n '/kwxAuWrapperPreset/,/"""/p' "$latest/state.ttl"
    else
        # The bytes only: the program attribute is -1 after a chunk load.
        grep -o '<chunk [^>]*>[^<]*</chunk>' "$session/kproj.ardour" | sed 's/<[^>]*>//g'
    fi
}
# Two of Ardour's own threads (the main one and the one that names and
# connects a route's ports) send JACK 1.9.21 requests at once; running side by
# side on two cores their bytes interleave, the server reads "Unknown request"
# and drops Ardour ("JACK HALTED"). Ardour runs on one core, where that is
# rare; a run that still lost the server says nothing of the plug-in: it is
# made again, and when every attempt lost it the test is skipped.
cpu=$(awk '/^Cpus_allowed_list:/ { split($2, a, /[-,]/); print a[1] }' /proc/self/status)
lua() { taskset -c "$cpu" ardour7-lua "$@"; }
for attempt in 1 2 3; do
    rm -rf "$work/sessions" "$work/trace"
    unset KWX_VST_TAP_DIR
    lua "$script" create "$format" "$session" "$tone" >"$work/create.out" 2>&1
    chunk >"$work/chunk1"
    if [ "$format" = vst ]; then
        mkdir -p "$work/trace"
        KWX_VST_TAP_DIR=$work/trace
        export KWX_VST_TAP_DIR
    fi
    lua "$script" reload "$format" "$session" "$tone" >"$work/reload.out" 2>&1
    chunk >"$work/chunk2"
    halted=0
    grep -qs "JACK HALTED" "$work/create.out" "$work/reload.out" || break
    halted=1
    echo "attempt $attempt: the JACK server dropped Ardour" >&2
done
if [ "$halted" = 1 ]; then
    echo "the JACK server dropped Ardour in every attempt: skipped"
    exit 77
fi
# The tone client found an xrun in every one of its recordings: the machine
# is too busy to measure the plug-in's levels. The other checks still count.
busy=0
grep -qs "an xrun hit every one of" "$work/create.out" "$work/reload.out" && busy=1
[ -n "${KWX_ARDOUR_KEEP:-}" ] && cp "$work/chunk1" "$work/chunk2" "$KWX_ARDOUR_KEEP"/
grep -q '^plugin=1' "$work/create.out" || cat "$work/create.out" >&2
{
    cat "$work/scanned" "$work/create.out" "$work/reload.out" 2>/dev/null | grep -E '^(scanned|plugin|saved|parameters|output_level|program|default|lowered)'
    [ -s "$work/chunk1" ] && echo "chunk_saved=1" || echo "chunk_saved=0"
    cmp -s "$work/chunk1" "$work/chunk2" && echo "chunk_same=1" || echo "chunk_same=0"
    if [ "$format" = vst ]; then
        # Every setChunk of the reload got the saved bytes (Ardour keeps them in base64).
        base64 -d <"$work/chunk1" >"$work/chunk1.bin" 2>/dev/null
        calls=0 same=0
        for f in "$work"/trace/setchunk-*.bin; do
            [ -e "$f" ] || continue
            calls=$((calls + 1))
            [ -s "$f" ] && cmp -s "$f" "$work/chunk1.bin" && same=$((same + 1))
        done
        echo "setchunk calls=$calls same=$same"
    fi
} >"$work/results"
cat "$work/results"
# The verdict: both sessions pass the tone through the empty program within
# 0.1 dB, both saves succeed with the same chunk; VST also as listed above.
awk -v format="$format" -v busy="$busy" '
    function value(line, key,    i, n, parts, kv) {
        n = split(line, parts, " ")
        for (i = 1; i <= n; ++i) { split(parts[i], kv, "="); if (kv[1] == key) return kv[2] }
        return ""
    }
    function fail(why) { print "FAIL: " why; failed = 1 }
    /^plugin=1/ { plugins++ }
    /^saved=1/ { saves++ }
    /^chunk_saved=1/ { chunkSaved = 1 }
    /^chunk_same=1/ { chunkSame = 1 }
    /^scanned=1/ { scanned = 1 }
    /^setchunk / { setCalls = value($0, "calls"); setSame = value($0, "same") }
    /^parameters=/ { parameters = value($0, "parameters"); automatable = value($0, "automatable") }
    / tone_db=/ { tone = value($0, "tone_db") }
    /^program port=/ {
        passes++
        d = value($0, "rms_db") - tone
        if (!busy && (d < -0.1 || d > 0.1)) fail("tone off by " d " dB")
    }
    /^default port=/ { def[++nd] = value($0, "rms_db") }
    /^lowered port=/ { low[++nl] = value($0, "rms_db") }
    END {
        if (plugins != 2) fail("the plug-in was not on the bus in both sessions")
        if (saves != 2) fail("a session was not saved")
        if (!busy && passes != 4) fail("the tone did not pass both sessions")
        if (!chunkSaved) fail("no chunk saved")
        if (!chunkSame) fail("the reloaded session saved another chunk")
        if (format == "vst") {
            if (!scanned) fail("the scanner did not index the library")
            if (parameters != 33 || automatable != 33) fail("parameters " parameters ", automatable " automatable)
            if (!busy && (nd != 2 || nl != 2)) fail("no output level measurements")
            if (setCalls < 1 || setSame != setCalls) fail("setChunk calls " setCalls ", with the saved bytes " setSame)
            for (i = 1; !busy && i <= nl; ++i) if (low[i] > def[i] - 3) fail("Output level did not lower the level")
        }
        if (busy)
            print (failed ? "also not measured" : "skipped") ": the levels (an xrun hit every recording of the JACK test client)"
        exit failed ? 1 : busy ? 77 : 0
    }' "$work/results"
