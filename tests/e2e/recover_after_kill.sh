#!/usr/bin/env bash
# The list outlives a kill: starts Vantorel (run under xvfb-run), adds three clips, cuts them with the trim
# bar, converts, kills the program with SIGKILL while the second file converts, starts it again, answers Yes
# to the question, and checks that the three rows came back with their cuts and the first one's mark, and
# that Convert then converts all three to their cut lengths. Screenshots go to the artefact folder.
# Usage: recover_after_kill.sh <application folder> <artefact folder>
set -euo pipefail
appSource=$1
artefacts=$2

source "$(dirname "$0")/../support/wait_for.sh"
source "$(dirname "$0")/../support/private_app.sh"
command -v jq >/dev/null || { echo "SKIPPED: jq is needed" >&2; exit 77; }

rm -rf "$artefacts"
mkdir -p "$artefacts"
work=""
appPid=""
leftover=""
cleanup() {
    # Only what this test started: the program and the encoder it left running when it was killed.
    for pid in $appPid $leftover; do kill -9 "$pid" 2>/dev/null || true; done
    cp -f "$work/app/log.txt" "$artefacts/log.txt" 2>/dev/null || true
    cp -f "$work"/app/sources-*.json "$artefacts/" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

privateApp "$appSource"
outputs="$HOME/vantorel"

for name in one two three; do
    ffmpeg -v error -f lavfi -i "testsrc=size=320x240:rate=25:duration=20" -f lavfi \
        -i "sine=frequency=440:duration=20" -c:v libx264 -pix_fmt yuv420p -c:a aac -shortest \
        "$work/clips/$name.mp4"
done

# A box of the program's over its main window, captioned like it (not the main window, not the splash, not
# the preview's own 260x158 video window, not a helper window of a few pixels).
boxId=""
findBox() {
    local id size
    for id in $(xdotool search --onlyvisible --pid "$appPid" --name '^Vantorel$' 2>/dev/null); do
        size=$(windowSize "$id" 2>/dev/null) || continue
        case "$size" in 719x511 | 480x300 | 260x158 | "") continue ;; esac
        [ "${size%x*}" -ge 200 ] && [ "${size#*x}" -ge 60 ] || continue
        boxId=$id
        return 0
    done
    return 1
}
click() { xdotool mousemove --window "$mainId" "$1" "$2" click 1; }
drag() { # x1 y x2
    xdotool mousemove --window "$mainId" "$1" "$2" mousedown 1
    local x
    for ((x = $1; x != $3; x += ($3 > $1 ? 5 : -5))); do xdotool mousemove --window "$mainId" "$x" "$2"; done
    xdotool mousemove --window "$mainId" "$3" "$2" mouseup 1
}
start() {
    "$work/app/vantorel" >>"$artefacts/vantorel.out" 2>&1 &
    appPid=$!
    waitFor 150 findMain "$appPid" || fail "no main window"
}
# This run's list file, and what it holds.
listFile() { ls "$work/app/sources-$appPid.json" 2>/dev/null; }
list() { jq -c "$1" "$work/app/sources-$appPid.json"; }
seconds() { awk -F: '{ print $1 * 3600 + $2 * 60 + $3 }' <<<"$1"; }

# --- First run: three clips, cut, converted, killed during the second ---
start
sleep 0.5
click 630 351
waitFor 50 xdotool search --onlyvisible --name '^Open' || fail "no open dialog"
sleep 1
xdotool type --delay 20 "$work/clips/"
xdotool key Return
sleep 0.7
xdotool type --delay 20 '"one.mp4" "two.mp4" "three.mp4"'
xdotool key Return
threeListed() { [ "$(list '.rows | length' 2>/dev/null)" = 3 ]; }
waitFor 100 threeListed || fail "the list file does not hold the three rows"

# All three rows selected, then both handles dragged: every selected row takes the cut.
click 150 366
xdotool key ctrl+a
sleep 0.3
drag 27 284 77
drag 263 284 213
cutsSet() { [ "$(list '[.rows[] | select(.cells[4] != "00:00:00" and .cells[5] != .cells[3])] | length')" = 3 ]; }
waitFor 30 cutsSet || fail "the cuts did not reach the list file: $(list '[.rows[].cells]')"
# The file follows the handles while they move: take the cells once they have stayed put for a second.
settled() { local cells; cells=$(list '[.rows[].cells]'); sleep 1; [ "$cells" = "$(list '[.rows[].cells]')" ]; }
waitFor 30 settled || fail "the cuts in the list file kept changing"
cutsBefore=$(list '[.rows[].cells]')
echo "cells before the kill: $cutsBefore"
shot "1-three-rows-cut"

click 296 248 # "Show output directory when done" off
click 630 468 # Convert
secondConverting() { pgrep -P "$appPid" -f "two.mp4" >/dev/null; }
waitFor 600 secondConverting || fail "the second file never started converting"
leftover=$(pgrep -P "$appPid" -f "two.mp4" | head -1)
# Held where it is, so that a busy machine's screenshot and checks cannot outlast the second file: the kill
# comes while it converts (the encoder, stopped, still ends with its program).
kill -STOP "$leftover" 2>/dev/null || true
shot "2-converting-the-second"
[ "$(list '.rows[0].mark')" = '"done"' ] || fail "the first row's mark is not in the list file: $(list '.rows[0]')"
kill -9 "$appPid"
wait "$appPid" 2>/dev/null || true
killedPid=$appPid
appPid=""
[ "$(jq '.closed' "$work/app/sources-$killedPid.json")" = false ] || fail "a killed run's list reads closed"

# --- Second run: the question, Yes, the rows back ---
# The encoder the killed program left may still run: it must not make the old list look alive.
start
waitFor 100 findBox || fail "no question after the kill"
sleep 0.5
shot "3-question"
xdotool windowactivate --sync "$boxId" 2>/dev/null || true
xdotool key Return
questionGone() { ! findBox; }
waitFor 50 questionGone || fail "the question stayed up"
waitFor 50 listFile || fail "the restored list was not kept by the new run"
[ ! -e "$work/app/sources-$killedPid.json" ] || fail "the old list is still there after Yes"
[ "$(list '[.rows[].cells]')" = "$cutsBefore" ] || fail "the rows came back different: $(list '[.rows[].cells]')"
[ "$(list '[.rows[].mark]')" = '["done",null,null]' ] || fail "the marks came back as $(list '[.rows[].mark]')"
sleep 0.5
shot "4-restored"

# The encoder left over has gone (or is stopped here, as this test started it), so outputs are counted after.
if [ -n "$leftover" ]; then kill -9 "$leftover" 2>/dev/null || true; fi
leftover=""
before=$(ls "$outputs" 2>/dev/null | wc -l)
click 630 468
batchDone() {
    [ "$(ls "$outputs"/*.rm 2>/dev/null | wc -l)" -ge $((before + 3)) ] && ! pgrep -P "$appPid" >/dev/null &&
        [ "$(grep -c 'parameter: ' "$work/app/log.txt")" -ge 5 ] &&
        [ "$(list '[.rows[] | select(.mark == "done")] | length')" = 3 ] && [ -s "$work/opened.txt" ]
}
waitFor 1200 batchDone || fail "the restored rows were not all converted (see log.txt)"
sleep 1
shot "5-converted-again"
# Each row's output lasts its cut: the cuts came back and were used.
for i in 0 1 2; do
    name=$(list ".rows[$i].cells[1]" | tr -d '"')
    base=$(basename "$name" .mp4)
    cut=$(seconds "$(list ".rows[$i].cells[6]" | tr -d '"')")
    out=$(ls -t "$outputs/$base"*.rm | head -1)
    duration=$(ffprobe -v error -show_entries format=duration -of csv=p=0 "$out")
    echo "$out: $duration s, cut $cut s"
    awk -v d="$duration" -v c="$cut" 'BEGIN { exit !(d > c - 1 && d < c + 1) }' ||
        fail "$out lasts $duration s, not its cut of $cut s"
done

# --- A clean end: the list reads closed, and the next start asks nothing ---
click 663 21
waitFor 50 bash -c "! kill -0 $appPid" || fail "the program did not end after its close button"
closedPid=$appPid
appPid=""
[ "$(jq '.closed' "$work/app/sources-$closedPid.json")" = true ] || fail "a clean end did not close the list"
start
sleep 3
findBox && fail "a question after a clean end"
click 663 21
waitFor 50 bash -c "! kill -0 $appPid" || fail "the program did not end"
appPid=""
echo "PASS: killed during the second file, restarted, Yes brought three cut rows back, all three converted"
