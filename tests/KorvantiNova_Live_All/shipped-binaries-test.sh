#!/bin/sh
# What ships carries no test machinery: neither KorvantiLive nor the plug-in
# libraries hold the test probe, the module snapshot writer or the panels'
# developer buttons, and the only variables of our own they name are the
# user's settings (KORVANTI_SHARED_DIR, KORVANTI_DATA_DIR); KWX_GUARD_BYTES is
# the text of a log line, not a variable; nor are names the sources define as
# macros or constants, which a build with assertions carries in their texts.
# Exit 0 pass, 1 fail, 77 without nm.
#   shipped-binaries-test.sh SOURCE-ROOT BINARY...
set -u
command -v nm >/dev/null 2>&1 || { echo "nm is not installed: skipped"; exit 77; }
source_root=$1
shift
macros=$(grep -rhoE '(^[[:space:]]*#[[:space:]]*define|constexpr[[:space:]]+[a-z_:]+)[[:space:]]+(KORVANTI|KWX|KVN)_[A-Z0-9_]+' \
    "$source_root/primitives" "$source_root/KorvantiNova" "$source_root/KorvantiNova_Live_All" \
    "$source_root/KorvantiNovalxpr_lib" "$source_root/platform" 2>/dev/null |
    awk '{ print $NF }' | sort -u)
failed=0
for binary in "$@"; do
    name=$(basename "$binary")
    if [ ! -s "$binary" ]; then
        echo "FAIL: $binary is missing"
        failed=1
        continue
    fi
    # Both tables: the full one (unstripped builds) and the exported one.
    symbols=$( { nm -C "$binary" 2>/dev/null; nm -C -D "$binary" 2>/dev/null; } |
        grep -E 'kwxLiveProbe|ModuleSnapshot|SnapshotHook|snapshotPanel|EscapeForQuotedLiteral|traceChunk|DebugToggle|addDebugButtons' |
        sed 's/^[0-9a-f ]* [A-Za-z] //' | sort -u)
    if [ -n "$symbols" ]; then
        echo "FAIL: $name holds test or developer code:"
        echo "$symbols" | sed 's/^/    /'
        failed=1
    else
        echo "pass: $name holds no probe, snapshot writer or debug button"
    fi
    # Whole names only: IDS_KWX_CONTROL_MIDI_LEARN is a menu id.
    names=$(strings -a "$binary" | grep -oE '(^|[^A-Za-z0-9_])(KORVANTI|KWX|KVN)_[A-Z0-9_]+' |
        sed 's/^[^A-Z]//' | sort -u |
        grep -vxE 'KORVANTI_SHARED_DIR|KORVANTI_DATA_DIR|KWX_GUARD_BYTES' | grep -vxF "$macros")
    if [ -n "$names" ]; then
        echo "FAIL: $name names variables beyond the user's settings: $(echo $names)"
        failed=1
    else
        echo "pass: $name names no variable beyond the user's settings"
    fi
    if strings -a "$binary" | grep -qE 'REGISTER_CORE|module_internal_name'; then
        echo "FAIL: $name holds the texts of the snapshot's source files"
        failed=1
    fi
done
exit $failed
