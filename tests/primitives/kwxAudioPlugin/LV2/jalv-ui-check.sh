#!/bin/sh
# Shows the plug-in's UI in a jalv host under the current X display, against
# the JACK server of run-with-jack.sh, and checks that our hosting window was
# made: inside jalv's window (wrapped) or as a window of its own (floating).
#   jalv-ui-check.sh LV2_PATH JALV wrapped|floating SHOTTOOL [SCREENSHOT.png]
# KWX_JALV_PRESET names a preset for jalv to load first (jalv.gtk3's -p).
set -u
lv2path=$1 jalv=$2 style=$3 shottool=$4 shot=${5:-}
[ -n "${DISPLAY:-}" ] || { echo "no X display"; exit 77; }
mkdir -p "$(dirname "${shot:-/tmp/x}")"
shared=$(mktemp -d "${TMPDIR:-/tmp}/kwx-jalv-ui.XXXXXX")
out="$shared/jalv.out"
if [ "$style" = floating ]; then
    printf '[options]\nau_override_style_2 = true\nau_standard_style = false\nau_em_move_style = true\n' \
        >"$shared/options.ini"
fi
preset=""
[ -n "${KWX_JALV_PRESET:-}" ] && preset="-p $KWX_JALV_PRESET"
LV2_PATH=$lv2path GDK_BACKEND=x11 KORVANTI_SHARED_DIR=$shared "$jalv" -s $preset urn:tarvex:korvanti-lxpr:lv2:stereo \
    >"$out" 2>&1 &
pid=$!
. "$(dirname "$0")/../../../support/kwx-wait.sh"
# Our hosting window, by its name; its id once found.
name=kwxMacTLW
[ "$style" = wrapped ] && name=kwxMacTlwHook
hosting() { xwininfo -root -tree 2>/dev/null | grep "\"$name\"" | awk '{ print $1 }' | head -1; }
# jalv, its JACK client and the toolkit start slowly on a busy machine; a jalv
# that ends meanwhile ends the wait.
kwx_hosting_or_gone() { [ -n "$(hosting)" ] || ! kill -0 $pid 2>/dev/null; }
found=0
wait_for "our hosting window" kwx_hosting_or_gone && [ -n "$(hosting)" ] && found=1
# The screenshot once the window shows more than one colour (painted).
[ $found = 1 ] && wait_for "our hosting window to be painted" sh -c '"$0" --window-shot "$1" "$2" >/dev/null' \
    "$shottool" "$(hosting)" "$shared/hosting.png"
xwininfo -root -tree | grep -E '"kwxMacTlwHook"|"kwxMacTLW"'
if [ -n "$shot" ]; then
    "$shottool" --root-shot "$shot"
fi
alive=0
kill -0 $pid 2>/dev/null && alive=1
kill $pid 2>/dev/null
wait $pid 2>/dev/null
if [ $found != 1 ] || [ $alive != 1 ]; then
    echo "jalv said:"
    tail -n 40 "$out"
fi
rm -rf "$shared"
echo "window_found=$found"
echo "host_alive=$alive"
[ $found = 1 ] && [ $alive = 1 ]
