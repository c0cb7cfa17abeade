# Drag to reorder and to delete: a module panel is taken by its left strip
# and moved onto another panel with a real drag, grabbed while the button is
# still held (the faint copy, the red frame and the move marker), then one is
# thrown off the rack sideways (the delete frame and marker) and is gone.
# Sourced by journey.sh.

# The rack's modules top to bottom, "name x y w h" per line.
rack_modules() {
    awk -F'\t' '{ n = split($1, p, "/"); if (p[n] ~ /^module:/) print substr(p[n], 8), $2 }' "$windows" |
        sort -k3,3n
}
rack_order() { rack_modules | awk '{ printf "%s ", $1 }'; }
# 0 once a fresh window list shows the rack in another order than ORDER.
order_left() { fresh 1 && [ "$(rack_order)" != "$1" ]; }
rack_still() {
    local a
    fresh 1 && a=$(rack_modules) && fresh 1 && [ "$(rack_modules)" = "$a" ]
}
module_rect() { rack_modules | awk -v m="$1" '$1 == m { print $2, $3, $4, $5; exit }'; }
# Pixels of a colour over the rack (each channel within the tolerance).
rack_count() { "$xdrive" count $rack "$1" "${2:-0}"; }
# The frame's red: etched between (191, 0, 0) and (255, 64, 64).
red_count() { rack_count df2020 40; }
# The drag is drawn on a window of its own over the rack view: grabbed with
# the view's size.
shot_overlay() { # FILE
    local id size
    set -- "$1" $view
    id=$("$xdrive" at $(($2 + 5)) $(($3 + 5))) || { fail "no window over the rack"; return 1; }
    if size=$("$xdrive" grab "$id" "$shots/$1" $4 $5); then
        pass "the drag's window grabbed ($size) into $1"
    else
        fail "the drag's window in $1 ($size)"
    fi
}

seed_jack
start_live --program 2
main_up
learn_title
view=$(rect wxPanel#-2049)
rack=$(rect wxScrollBar#-2057 | awk '{ print $1 - 750, $2, 750, $4 }')
[ -z "$rack" ] && rack=$(rect IDS_CHAINHEADERPANEL | awk '{ print $1, $2, $3, 800 }')
echo "rack on screen: $rack"
order0=$(rack_order)
echo "modules: $order0"
set -- $order0
[ $# -ge 4 ] || fail "program 2 shows fewer than four modules: $order0"
first=$1 third=$3
before_sound=$(measure KorvantiLive:in_0 KorvantiLive:out_0)
echo "sound before the drags: $before_sound dB"
shot "$main_title" journey-drag-before.png

# Move: the third module by its left strip onto the first.
set -- $(module_rect "$third")
fx=$(($1 + 12)) fy=$(($2 + $4 / 2)) grab_y=$(($4 / 2))
set -- $(module_rect "$first")
tx=$fx ty=$(($2 + $4 / 2))
ghost_top=$((ty - grab_y))
band="$(echo $rack | cut -d' ' -f1) $ghost_top 750 $(module_rect "$third" | cut -d' ' -f4)"
"$xdrive" keep $band "$work/band.raw"
red0=$(red_count)
# The marker's amber, counted over the band the copy lands on: the rack's
# lit lamps elsewhere come and go with the sound.
amber0=$("$xdrive" count $band ffa531 20)
# The button is held over the target until the journey has looked.
rm -f "$work/let-go"
"$xdrive" drag $fx $fy $tx $ty until "$work/let-go" &
dragger=$!
moving() {
    red1=$(red_count)
    amber1=$("$xdrive" count $band ffa531 20)
    changed=$("$xdrive" changed $band "$work/band.raw")
    [ "$red1" -ge $((red0 + 1000)) ] && [ "$amber1" -ge $((amber0 + 2000)) ] && [ "$changed" -ge $((750 * 40)) ]
}
wait_for moving
shot_overlay journey-drag-move.png
: >"$work/let-go"
wait "$dragger"
echo "while moving: red $red0 -> $red1, amber $amber0 -> $amber1, $changed pixels of the band changed"
check "the move frame shows in red ($red0 -> $red1 pixels)" "$red1 >= $red0 + 1000"
check "the move marker shows in amber ($amber0 -> $amber1 pixels)" "$amber1 >= $amber0 + 2000"
check "the faint copy covers the band it is over ($changed pixels changed)" "$changed >= 750 * 40"
wait_for order_left "$order0"
order1=$(rack_order)
echo "after the move: $order1"
set -- $order1
[ "$1" = "$third" ] && [ "$order1" != "$order0" ] && pass "$third moved to the top of the chain" ||
    fail "order after the move: $order1 (was $order0)"
red2=$(red_count)
check "the drag feedback is gone after the release ($red2 red pixels)" "$red2 <= $red0"
shot "$main_title" journey-drag-moved.png

# Drop after drop, the rack as the drop leaves it is what a fresh repaint of
# the window shows: the top module by its left strip onto the third, the rack
# kept, the whole window repainted, the two compared.
main_id=$("$xdrive" find "$main_title" "$limit")
root_id=$(xwininfo -root | awk '/Window id:/ { print $4 }')
for drop in 1 2 3 4 5 6; do
    fresh 2
    before_drop=$(rack_order)
    set -- $before_drop
    mover=$1
    set -- $(module_rect "$1")
    fx=$(($1 + 12)) fy=$(($2 + $4 / 2))
    set -- $before_drop
    set -- $(module_rect "$3")
    "$xdrive" drag $fx $fy $fx $(($2 + $4 / 2)) 300
    wait_for order_left "$before_drop"
    # The rack laid out anew: two window lists alike.
    wait_for rack_still
    after_drop=$(rack_order)
    [ "$after_drop" != "$before_drop" ] && pass "drop $drop: $mover moved ($after_drop)" ||
        fail "drop $drop: the order stayed $before_drop"
    # The screen as the player sees it (the window's own pixels, grabbed too,
    # could differ from it under a compositing window manager).
    "$xdrive" keep $rack "$work/dropped.raw"
    "$xdrive" grab "$root_id" "$shots/journey-drag-drop-$drop-screen.png" >/dev/null
    shot "$main_title" "journey-drag-drop-$drop.png"
    "$xdrive" repaint "$main_id"
    # The expose has been handled once the window's loop came round twice.
    fresh 2
    stale=$("$xdrive" changed $rack "$work/dropped.raw")
    [ "$stale" -ge 200 ] && "$xdrive" grab "$root_id" "$shots/journey-drag-drop-$drop-repainted.png" >/dev/null
    check "drop $drop: the rack matches a fresh repaint ($stale pixels differ)" "$stale < 200"
done
shot "$main_title" journey-drag-drops.png
order1=$(rack_order)

# Delete: the fourth module by its left strip, sideways beyond the rack's
# right edge over the second.
set -- $order1
victim=$4 over=$2
set -- $(module_rect "$victim")
fx=$(($1 + 12)) fy=$(($2 + $4 / 2))
set -- $(module_rect "$over")
tx=$(($1 + 750 + 40)) ty=$(($2 + $4 / 2))
rm -f "$work/let-go"
"$xdrive" drag $fx $fy $tx $ty until "$work/let-go" &
dragger=$!
deleting() {
    red3=$(red_count)
    [ "$red3" -ge $((red1 + 500)) ]
}
wait_for deleting
shot_overlay journey-drag-delete.png
: >"$work/let-go"
wait "$dragger"
echo "while deleting: red $red0 -> $red3"
# The frame and both diagonals: more red than the move frame alone.
check "the delete frame and cross show in red ($red3 pixels, move $red1)" "$red3 >= $red1 + 500"
wait_for order_left "$order1"
order2=$(rack_order)
echo "after the delete: $order2"
echo " $order2" | grep -q " $victim " && fail "$victim still in the rack: $order2" || pass "$victim deleted"
[ "$(echo $order2 | wc -w)" -eq $(($(echo $order1 | wc -w) - 1)) ] && pass "one module fewer" ||
    fail "modules: $order1 became $order2"
shot "$main_title" journey-drag-deleted.png
r=$(measure KorvantiLive:in_0 KorvantiLive:out_0)
check "the sound still goes through after the drags ($r dB)" "\"$r\" != \"\" && $r > -60"
quit_live
