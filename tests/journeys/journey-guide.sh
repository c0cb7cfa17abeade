# Help, Options and About as a player meets them. The user guide opens with
# the desktop's own opener (xdg-open, from xdg-utils) and the PDF reader the
# desktop names for it: here a reader of the journey's own, registered as the
# user's choice for PDF documents, records what it was asked to open, which
# must be the guide in the shared folder, the same file as the installed one.
# Options: a setting changed and kept by Done is in options.ini and shown
# again after a restart. About: the about window has the size of its picture
# and a click closes it.
command -v xdg-open >/dev/null || fail "no xdg-open (xdg-utils) on this machine"
opened="$work/opened.txt"
reader="$work/pdf-reader"
cat >"$reader" <<EOS
#!/bin/sh
printf '%s\n' "\$@" >>"$opened"
EOS
chmod +x "$reader"
mkdir -p "$work/xdg-data/applications" "$work/xdg-config"
cat >"$work/xdg-data/applications/korvanti-journey-reader.desktop" <<EOS
[Desktop Entry]
Type=Application
Name=Journey PDF reader
Exec=$reader %f
MimeType=application/pdf;
EOS
printf '[Default Applications]\napplication/pdf=korvanti-journey-reader.desktop\n' >"$work/xdg-config/mimeapps.list"
opened_lines() { [ "$(wc -l <"$opened" 2>/dev/null || echo 0)" -ge "$1" ]; }
wait_opened() { wait_for opened_lines "$1"; }

seed_jack
XDG_DATA_HOME="$work/xdg-data" XDG_CONFIG_HOME="$work/xdg-config" start_live --program 2
main_up
learn_title
# Help > Userguide (the second entry of the Help menu).
menu alt+h Down Return
if wait_opened 1; then
    guide=$(sed -n 1p "$opened")
    echo "the reader was given: $guide"
    [ "$guide" = "$shared/userguide.pdf" ] && pass "Help > Userguide opens the guide in the shared folder" ||
        fail "Help > Userguide opened \"$guide\""
    [ -s "$guide" ] && cmp -s "$guide" "$data/userguide.pdf" && pass "it is the installed guide" ||
        fail "\"$guide\" is not the installed guide"
    head -c 5 "$guide" | grep -q "%PDF-" && pass "the guide is a PDF document" || fail "the guide is no PDF"
else
    fail "Help > Userguide opened nothing"
fi
# The chain header's help key opens the same guide (a C locale: no
# translated guide is looked for).
press IDS_HELP_FILE
wait_opened 2
key=$(sed -n 2p "$opened")
[ "$key" = "$shared/userguide.pdf" ] && pass "the help key opens the same guide" || fail "the help key opened \"$key\""
message_seen "Could not open the help file" &&
    { fail "the help key found no reader"; answer_message journey-guide-help-key-message.png; }

# Options: "Load default cabinet" (on by default) is switched off.
press IDS_OPTIONS
wait_line "dialog Options..."
fresh 2
shot "Options..." journey-guide-options.png
cab=$(shown_text "wxCheckBox#10007" "Options...")
[ "$cab" = "1" ] && pass "\"Load default cabinet\" is ticked at first" || fail "\"Load default cabinet\" shows \"$cab\""
press "wxCheckBox#10007" "Options..."
fresh 2
cab=$(shown_text "wxCheckBox#10007" "Options...")
[ "$cab" = "0" ] && pass "a click clears \"Load default cabinet\"" || fail "after the click it shows \"$cab\""
shot "Options..." journey-guide-options-changed.png
press "label:Done#10134" "Options..."
"$xdrive" gone "Options..." "$limit" && pass "Done closes the options" || fail "the options stayed open"
fresh 2
# options.ini is UTF-16 text with a byte-order mark.
cabs=$(iconv -f UTF-16 -t UTF-8 "$shared/options.ini" 2>/dev/null | tr -d '\r' | grep '^auto select cabs')
echo "options.ini: $cabs"
echo "$cabs" | grep -Eq '^auto select cabs *= *false$' && pass "options.ini: auto select cabs = false" ||
    fail "options.ini says \"$cabs\""

# About: the picture's size, and a click closes it.
# The picture's size from its JPEG frame header (SOF0..SOF2).
size=$(python3 - "$data/skins/splash.jpg" <<'EOP'
import struct, sys
d = open(sys.argv[1], "rb").read()
i = 2
while i + 9 < len(d):
    marker, length = d[i + 1], struct.unpack(">H", d[i + 2:i + 4])[0]
    if marker in (0xC0, 0xC1, 0xC2):
        h, w = struct.unpack(">HH", d[i + 5:i + 9])
        print(f"{w}x{h}")
        break
    i += 2 + length
EOP
)
echo "about picture: $size"
[ -n "$size" ] || fail "no picture size in skins/splash.jpg"
press IDS_ABOUT
shot "Splash" journey-guide-about.png ${size%x*} ${size#*x}
at=$("$xdrive" find "Splash" "$limit") && fresh 1
about=$(rect "kwxSplash" "Splash")
[ -z "$about" ] && about=$(awk -F'\t' '/^\[Splash\]/ { print $2; exit }' "$windows")
if [ -n "$about" ]; then
    set -- $about
    "$xdrive" click $(($1 + $3 / 2)) $(($2 + $4 / 2))
    "$xdrive" gone "Splash" "$limit" && pass "a click closes the about window" || fail "the about window stayed after a click"
else
    fail "no about window in the window list"
fi
quit_live

# After a restart the options show the setting as it was left. This time the
# desktop knows no PDF reader: the real xdg-open finds no method, and both
# ways to the guide say so instead of doing nothing.
mkdir -p "$work/no-reader"
: >"$work/no-reader/mailcap"
XDG_DATA_HOME="$work/no-reader" XDG_CONFIG_HOME="$work/no-reader" MAILCAPS="$work/no-reader/mailcap" BROWSER=false \
    start_live
main_up
helpless="Could not open the help file: userguide.pdf"
helpless_count() { grep -cF -- "message $helpless" "$probe" 2>/dev/null; }
helpless_at_least() { [ "$(helpless_count)" -ge "$1" ]; }
press IDS_HELP_FILE
wait_for helpless_at_least 1
[ "$(helpless_count)" -ge 1 ] && pass "without a reader the help key says so" || fail "without a reader the help key said nothing"
answer_skinned journey-guide-no-reader-help-key.png
menu alt+h Down Return
wait_for helpless_at_least 2
[ "$(helpless_count)" -ge 2 ] && pass "without a reader Help > Userguide says so" ||
    fail "without a reader Help > Userguide said nothing"
answer_message journey-guide-no-reader-userguide.png
grep -q "no method available" "$work/live.log" && pass "xdg-open found no method" ||
    echo "(xdg-open said: $(grep -i xdg "$work/live.log" | tail -2))"
press IDS_OPTIONS
wait_line "dialog Options..."
fresh 2
cab=$(shown_text "wxCheckBox#10007" "Options...")
[ "$cab" = "0" ] && pass "after a restart \"Load default cabinet\" is still clear" ||
    fail "after a restart \"Load default cabinet\" shows \"$cab\""
press "label:Done#10134" "Options..."
"$xdrive" gone "Options..." "$limit" || fail "the options stayed open"
quit_live
