# A player's own JACK connections and the audio device dialog: a JACK client
# (the test client, as another program of the player's) connects its tone to
# KorvantiLive's in_0 and in_1 and records out_0; the player opens File >
# Audio devices and closes it with Done. The connections are still there and
# the tone the client records after the dialog came through the rack.
# Sourced by journey.sh.

# KorvantiLive's connections to the player's client, one "port other" a line.
player_links() {
    jack_lsp -c 2>/dev/null | awk '/^KorvantiLive:/ { port = $1; next } /^   kwx-player:/ { print port, $1 }' | sort
}

seed_jack
start_live --program 5
main_up
for visit in 1 2; do
    # The client stays through the visit and records one second once told
    # the visit is over.
    "$tone" --name kwx-player --seconds 1 --settle 0.5 --harmonics 1 --after "$work/visited-$visit" --play KorvantiLive:in_0 \
        --play KorvantiLive:in_1 --record KorvantiLive:out_0 >"$work/player.txt" 2>"$work/player.err" &
    player=$!
    wait_for eval '[ "$(player_links | wc -l)" -ge 3 ]'
    before=$(player_links | tr '\n' ' ')
    echo "visit $visit, connections before: $before"
    [ "$(player_links | wc -l)" -ge 3 ] || fail "the player's client did not connect: $before"
    menu alt+f Return
    wait_line "dialog Audio devices"
    fresh 2
    shot "Audio devices" "journey-devices-dialog-$visit.png"
    restarts=$(grep -c "^audio restarted" "$probe")
    press "label:Done#10004" "Audio devices"
    "$xdrive" gone "Audio devices" "$limit" || fail "the dialog stayed after Done"
    wait_for eval '[ "$(grep -c "^audio restarted" "$probe")" -gt "$restarts" ]'
    wait_for eval '[ "$(player_links | tr "\n" " ")" = "$before" ]'
    after=$(player_links | tr '\n' ' ')
    echo "visit $visit, connections after: $after"
    [ -n "$before" ] && [ "$after" = "$before" ] && pass "visit $visit: the player's connections are kept" ||
        fail "visit $visit: connections \"$before\" became \"$after\""
    [ "$(ports)" = "KorvantiLive:in_0 KorvantiLive:in_1 KorvantiLive:out_0 KorvantiLive:out_1 " ] &&
        pass "visit $visit: port names kept" || fail "visit $visit: ports $(ports)"
    touch "$work/visited-$visit"
    wait "$player"
    rc=$?
    # Status 4: an xrun hit every recording; that says nothing of the rack.
    if [ $rc = 4 ]; then
        skip "visit $visit: the tone comes back through the rack after the dialog" "$xrun_reason"
        continue
    fi
    [ $rc = 0 ] || fail "visit $visit: the player's client failed: $(cat "$work/player.err")"
    cat "$work/player.txt"
    r=$(awk '/port=KorvantiLive:out_0 / { for (i = 1; i <= NF; i++) { split($i, a, "="); if (a[1] == "rms_db") print a[2] } }' \
        "$work/player.txt")
    check "visit $visit: the tone comes back through the rack after the dialog ($r dB)" "\"$r\" != \"\" && $r > -12 && $r < -6"
done
shot "$main_title" journey-devices-main-window.png
quit_live
