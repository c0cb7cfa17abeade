# Every small button of a module panel and every entry of the face menu,
# pressed as a player presses them: each window that opens is grabbed and
# closed, the rack's order, the state lamps, the menu's ticks and the sound
# are checked. Once the face menu is opened low on the screen: all of it is
# on the screen. Sourced by journey.sh.

rack_modules() {
    awk -F'\t' '{ n = split($1, p, "/"); if (p[n] ~ /^module:/) print substr(p[n], 8), $2 }' "$windows" |
        sort -k3,3n
}
rack_order() { rack_modules | awk '{ printf "%s ", $1 }'; }
module_rect() { rack_modules | awk -v m="$1" '$1 == m { print $2, $3, $4, $5; exit }'; }
# The n-th module (from 1) top to bottom.
nth_module() { rack_order | awk -v n="$1" '{ print $n }'; }
# Windows on screen now, "id id ... ".
window_ids() { "$xdrive" list | awk '{ printf "%s ", $1 }'; }
# Grabs the window a press opened and closes it with its close box.
opened_window() { # BEFORE FILE-STEM
    local title id
    title=$(new_title "$1")
    if [ -z "$title" ]; then
        fail "$2: no window opened"
        return 1
    fi
    shot "$title" "journey-buttons-$2.png"
    if [ "$title" = "Module Tweak GUI" ]; then
        # The board (750 x 402) with 5 pixels round it, the Done row below.
        size=$("$xdrive" grab "$("$xdrive" find "$title" "$limit")" "$work/tweak.png" | cut -d' ' -f1)
        check "the tweak overview is $size: 760 wide, the board and a button row high" \
            "${size%x*} == 760 && ${size#*x} > 412 + 30"
    fi
    id=$("$xdrive" find "$title" "$limit") && "$xdrive" close "$id"
    "$xdrive" gone "$title" "$limit" && pass "\"$title\" closed with its close box" || {
        fail "\"$title\" stayed"
        "$xdrive" key Escape
    }
    fresh 1
}
# A point of the module's face at screen row Y that no control covers
# (from the left, by its name), its screen x.
free_x() { # MODULE Y
    awk -F'\t' -v m="module:$1" -v y="$2" '
        { n = split($1, p, "/"); split($2, r, " ") }
        p[n] == m { px = r[1] }
        p[n - 1] == m && y >= r[2] && y < r[2] + r[4] { k++; lo[k] = r[1]; hi[k] = r[1] + r[3] }
        END {
            for (x = px + 120; x < px + 700; x += 8) {
                free = 1
                for (i = 1; i <= k; i++) if (x >= lo[i] - 4 && x < hi[i] + 4) free = 0
                if (free) { print x; exit }
            }
            print px + 120
        }' "$windows"
}
# A click on the module's face, away from its controls:
# the face menu. A module out of the rack's view is scrolled to first with
# the wheel, as a player does.
open_face() { # MODULE [Y-OFFSET]
    local module=$1 dy=${2:-12} r y top bottom
    for _ in $(seq 12); do
        r=$(module_rect "$module")
        [ -z "$r" ] && { fail "no $module in the rack"; return 1; }
        set -- $r $(rect wxPanel#-2049)
        y=$(($2 + dy)) top=$6 bottom=$(($6 + $8))
        # The wheel over the scroll bar, where it turns no knob.
        if [ "$y" -lt "$top" ]; then
            "$xdrive" click $(centre wxScrollBar#-2057) 4
        elif [ "$y" -ge "$bottom" ]; then
            "$xdrive" click $(centre wxScrollBar#-2057) 5
        else
            "$xdrive" click $(free_x "$module" "$y") "$y"
            wait_for menu_open && return 0
            fail "no face menu on $module"
            return 1
        fi
        fresh 1
    done
    fail "$module not scrolled into view"
    return 1
}
menu_open() { fresh 1 && grep -q "^\[popup 0\]	" "$windows"; }
# "enabled checked" of a face menu entry while the menu is open.
menu_flags() { entry "menu:$1" "popup" | awk -F'\t' '{ print $4 }'; }
pick_entry() { press "menu:$1" "popup"; wait_for eval '! menu_open'; }
# The open face menu, grabbed as the window it is.
shot_menu() { # FILE
    local r id size
    r=$(awk -F'\t' '$1 == "[popup 0]" { print $2 }' "$windows")
    set -- "$1" $r
    id=$("$xdrive" at $(($2 + 4)) $(($3 + 4))) || { fail "no menu window"; return 1; }
    if size=$("$xdrive" grab "$id" "$shots/$1" $4 $5); then
        pass "the face menu grabbed ($size) into $1"
    else
        fail "the face menu in $1 ($size)"
    fi
}
# The chooser a menu entry opened: grabbed, Tools shown, its first module
# (the tuner) selected.
tuners() { rack_order | tr ' ' '\n' | grep -c '^utl_tuner$'; }
more_tuners() { fresh 1 && [ "$(tuners)" -gt "$1" ]; }
choose_tuner() { # FILE-STEM
    local had
    had=$(tuners)
    "$xdrive" find "Modules" "$limit" >/dev/null || { fail "$1: no module chooser"; return 1; }
    fresh 2
    shot "Modules" "journey-buttons-$1.png"
    # It opens on the last category (Tools) or, replacing, on the module's.
    on_tools=0
    grep -q "^\[Modules\].*label:Select#20014	" "$windows" && on_tools=1
    if [ "$on_tools" = 0 ]; then
        press "kwxPushButton#21006" "Modules"
    fi
    press "label:Select#20014" "Modules"
    "$xdrive" gone "Modules" "$limit" || fail "$1: the chooser stayed"
    wait_for more_tuners "$had"
}
# How much the chain distorts a 1 kHz tone: its third harmonic against the
# tone at out_0, in dB (an amplifier's mark, steady under the time effects).
third_db() {
    "$tone" --seconds 0.5 --settle 0.3 --harmonics 3 --play KorvantiLive:in_0 --record KorvantiLive:out_0 \
        >"$work/tone.txt" 2>"$work/tone.err"
    local rc=$?
    [ $rc = 4 ] && { echo "$unmeasured"; return 1; }
    [ $rc = 0 ] || return 1
    awk '/port=KorvantiLive:out_0 / { for (i = 1; i <= NF; i++) { split($i, a, "="); v[a[1]] = a[2] }
        printf "%.1f\n", v["h3_db"] - v["h1_db"] }' "$work/tone.txt"
}

seed_jack
start_live --program 2
main_up
learn_title
order0=$(rack_order)
echo "modules: $order0"
amp=$(nth_module 1)
[ -n "$amp" ] || fail "no module in program 2"
# A small button of a module: its window-list key is unique under the module.
button() { # MODULE KEY -> "x y" centre
    awk -F'\t' -v m="module:$1" -v k="$2" '{ n = split($1, p, "/"); if (p[n] == k && p[n - 1] == m) {
        split($2, r, " "); print int(r[1] + r[3] / 2), int(r[2] + r[4] / 2); exit } }' "$windows"
}
button_rect() {
    awk -F'\t' -v m="module:$1" -v k="$2" '{ n = split($1, p, "/"); if (p[n] == k && p[n - 1] == m) { print $2; exit } }' "$windows"
}
click_button() { # MODULE KEY
    local at
    fresh 1
    at=$(button "$1" "$2")
    [ -z "$at" ] && { fail "no $2 on $1"; return 1; }
    echo "click $1 $2 at $at"
    "$xdrive" click $at
}
small=$(awk -F'\t' -v m="module:$amp" '{ n = split($1, p, "/"); if (p[n - 1] == m && p[n] ~ /^IDS_(ENABLE_MODULE|TWEAK|BUTTON_MONO_STEREO|NORMALIZE_INPUT|LOAD_PRESET|SAVE_PRESET)$/) printf "%s ", p[n] }' "$windows")
echo "small buttons of $amp: $small"
for b in IDS_ENABLE_MODULE IDS_TWEAK IDS_BUTTON_MONO_STEREO IDS_LOAD_PRESET IDS_SAVE_PRESET; do
    echo " $small" | grep -q " $b " || fail "$amp has no $b"
done

# Enable / bypass: the lamp goes out, the amplifier's distortion goes, and
# comes back.
sound0=$(third_db)
"$xdrive" keep $(button_rect "$amp" IDS_ENABLE_MODULE) "$work/lamp.raw"
click_button "$amp" IDS_ENABLE_MODULE
"$xdrive" click 20 20 # the pointer off the button (on the bare desktop): its look on hover is not its state
# The lamp's pixels against the kept ones, once they are as wanted (or the limit).
lamp_diff() { fresh 1; lamp=$("$xdrive" changed $(button_rect "$amp" IDS_ENABLE_MODULE) "$work/lamp.raw"); awk "BEGIN { exit !(${lamp:-0} $1) }"; }
wait_for lamp_diff "> 10"
sound1=$(third_db)
check "bypass: the lamp changes ($lamp pixels)" "$lamp > 10"
check "bypass: the distortion goes (third harmonic $sound0 -> $sound1 dB)" "\"$sound1\" != \"\" && $sound1 < $sound0 - 15"
shot "$main_title" journey-buttons-bypassed.png
click_button "$amp" IDS_ENABLE_MODULE
"$xdrive" click 20 20
wait_for lamp_diff "<= 2"
sound2=$(third_db)
check "enable: the lamp is lit again ($lamp pixels differ)" "$lamp <= 2"
check "enable: the distortion comes back (third harmonic $sound1 -> $sound2 dB)" "\"$sound2\" != \"\" && $sound2 > $sound1 + 15"

# Tweak, load and save preset: each opens its window.
for b in IDS_TWEAK IDS_LOAD_PRESET IDS_SAVE_PRESET; do
    before=$(window_ids)
    click_button "$amp" "$b"
    opened_window "$before" "button-$(echo "${b#IDS_}" | tr 'A-Z_' 'a-z-')"
done

# Mono / stereo: the menu's ticks follow the button and the menu's entries.
open_face "$amp"
shot_menu journey-buttons-face-menu.png
start=$(menu_flags IDS_FORCE_MONO)/$(menu_flags IDS_FORCE_STEREO)
echo "mono/stereo ticks at first: $start"
entries=$(grep -c "^\[popup 0\]/menu:" "$windows")
check "the face menu has its 12 entries ($entries)" "$entries == 12"
disabled=$(awk -F'\t' '/^\[popup 0\]\/menu:/ && $4 !~ /^1/' "$windows" | wc -l)
check "every entry of an amplifier's face menu can be chosen ($disabled grey)" "$disabled == 0"
"$xdrive" keep $(button_rect "$amp" IDS_BUTTON_MONO_STEREO) "$work/ms.raw"
if [ "$start" = "1 1/1 0" ]; then first=IDS_FORCE_STEREO then=IDS_FORCE_MONO want1="1 0/1 1" want0="1 1/1 0"
else first=IDS_FORCE_MONO then=IDS_FORCE_STEREO want1="1 1/1 0" want0="1 0/1 1"; fi
pick_entry $first
open_face "$amp"
now=$(menu_flags IDS_FORCE_MONO)/$(menu_flags IDS_FORCE_STEREO)
[ "$now" = "$want1" ] && pass "${first#IDS_FORCE_} from the menu is ticked ($now)" || fail "after $first the ticks are $now"
"$xdrive" key Escape
# (Escape may leave the menu open: a click beside it closes it.)
fresh 2
menu_open && "$xdrive" click 20 20
wait_for eval '! menu_open'
ms_diff() { fresh 1; ms=$("$xdrive" changed $(button_rect "$amp" IDS_BUTTON_MONO_STEREO) "$work/ms.raw"); [ "${ms:-0}" -gt 10 ]; }
wait_for ms_diff
check "the mono/stereo button shows the change ($ms pixels)" "$ms > 10"
click_button "$amp" IDS_BUTTON_MONO_STEREO
fresh 2
open_face "$amp"
now=$(menu_flags IDS_FORCE_MONO)/$(menu_flags IDS_FORCE_STEREO)
[ "$now" = "$want0" ] && pass "the mono/stereo button switches back ($now)" || fail "after the button the ticks are $now"
pick_entry $first
open_face "$amp"
pick_entry $then
open_face "$amp"
now=$(menu_flags IDS_FORCE_MONO)/$(menu_flags IDS_FORCE_STEREO)
[ "$now" = "$want0" ] && pass "${then#IDS_FORCE_} from the menu is ticked ($now)" || fail "after $then the ticks are $now"

# Reset: the module's controls go to their defaults.
"$xdrive" keep $(module_rect "$amp") "$work/panel.raw"
pick_entry IDS_RESET
panel_diff() { fresh 1; panel=$("$xdrive" changed $(module_rect "$amp") "$work/panel.raw"); [ "${panel:-0}" -gt 200 ]; }
wait_for panel_diff
check "Reset module moves its controls ($panel pixels changed)" "$panel > 200"
shot "$main_title" journey-buttons-reset.png

# Tweak, load and save preset from the menu.
for e in IDS_TWEAK IDS_LOAD_PRESET IDS_SAVE_PRESET; do
    open_face "$amp"
    before=$(window_ids)
    pick_entry "$e"
    opened_window "$before" "menu-$(echo "${e#IDS_}" | tr 'A-Z_' 'a-z-')"
done

# Insert above, insert below, add at the end, replace: the chooser each time.
second=$(nth_module 2)
open_face "$second"
pick_entry IDS_INSERT_MODULE_BEFORE
choose_tuner chooser-insert-above
o=$(rack_order)
[ "$(nth_module 2)" = utl_tuner ] && [ "$(nth_module 3)" = "$second" ] && pass "a tuner inserted above $second: $o" ||
    fail "insert above $second: $o"
open_face "$second"
pick_entry IDS_INSERT_MODULE_AFTER
choose_tuner chooser-insert-below
o=$(rack_order)
[ "$(nth_module 3)" = "$second" ] && [ "$(nth_module 4)" = utl_tuner ] && pass "a tuner inserted below $second: $o" ||
    fail "insert below $second: $o"
open_face "$amp"
pick_entry IDS_INSERT_MODULE_LAST
choose_tuner chooser-add-last
o=$(rack_order)
[ "$(echo $o | awk '{ print $NF }')" = utl_tuner ] && [ $(echo $o | wc -w) -eq $(($(echo $order0 | wc -w) + 3)) ] &&
    pass "a tuner added at the end: $o" || fail "add at the end: $o"
fifth=$(nth_module 5)
open_face "$fifth"
pick_entry IDS_REPLACE_MODULE
choose_tuner chooser-replace
o=$(rack_order)
[ "$(nth_module 5)" = utl_tuner ] && ! echo " $o" | grep -q " $fifth " && pass "$fifth replaced by a tuner: $o" ||
    fail "replace $fifth: $o"
[ "$on_tools" = 0 ] && pass "replacing, the chooser opened on $fifth's category" ||
    fail "replacing $fifth, the chooser opened on Tools"

# Remove module.
n=$(echo $o | wc -w)
open_face "$second"
pick_entry IDS_DELETE_MODULE
wait_for eval 'fresh 1 && ! echo " $(rack_order)" | grep -q " $second "'
o=$(rack_order)
! echo " $o" | grep -q " $second " && [ $(echo $o | wc -w) -eq $((n - 1)) ] && pass "$second removed: $o" ||
    fail "remove $second: $o"
shot "$main_title" journey-buttons-edited.png

# The face menu opened low on the screen: every entry stays on the screen.
sh=$(xdpyinfo 2>/dev/null | awk '/dimensions:/ { split($2, d, "x"); print d[2]; exit }')
[ -z "$sh" ] && sh=1024
low=$(rack_modules | awk -v y=$((sh - 70)) '$3 <= y && $3 + $5 > y { print $1, y - $3; exit }')
echo "low face click: $low (screen height $sh)"
set -- $low
if [ -n "$low" ]; then
    open_face "$1" "$2"
    shot_menu journey-buttons-face-menu-low.png
    off=$(awk -F'\t' -v h="$sh" '/^\[popup 0\]/ { split($2, r, " "); if (r[2] < 0 || r[2] + r[4] > h) print $1 }' "$windows" | wc -l)
    rows=$(grep -c "^\[popup 0\]/menu:" "$windows")
    check "all $rows entries of the low face menu are on the screen ($off off it)" "$off == 0 && $rows == 12"
    # Remove all modules, chosen from that menu.
    pick_entry IDS_DELETE_ALL_MODULES
    wait_for eval 'fresh 1 && [ -z "$(rack_order)" ]'
    o=$(rack_order)
    [ -z "$o" ] && pass "Remove all modules empties the rack" || fail "after Remove all modules: $o"
else
    fail "no module panel low on the screen"
fi
r=$(measure KorvantiLive:in_0 KorvantiLive:out_0)
check "the empty chain lets the sound through ($r dB)" "\"$r\" != \"\" && $r > -40"
shot "$main_title" journey-buttons-empty.png
quit_live
