#!/usr/bin/env bash
# `vantorel a.mp4 b.avi`, as a file manager's "Open With" starts it: the files named on the command line
# (relative to the folder it starts in, one of them twice) are in the list when the window opens, once each,
# and Convert converts exactly those two. Run under xvfb-run; screenshots go to the artefact folder.
# Usage: open_with_files.sh <application folder> <artefact folder>
set -euo pipefail
appSource=$1
artefacts=$2

source "$(dirname "$0")/../support/wait_for.sh"
source "$(dirname "$0")/../support/private_app.sh"

rm -rf "$artefacts"
mkdir -p "$artefacts"
work=""
appPid=""
cleanup() {
    if [ -n "$appPid" ] && kill -0 "$appPid" 2>/dev/null; then kill "$appPid" 2>/dev/null || true; fi
    cp -f "$work/app/log.txt" "$artefacts/log.txt" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

privateApp "$appSource"
mkdir -p "$work/clips/sub"

ffmpeg -v error -f lavfi -i "testsrc=size=320x240:rate=25:duration=2" -f lavfi -i "sine=duration=2" \
    -c:v libx264 -pix_fmt yuv420p -c:a aac -shortest "$work/clips/a.mp4"
ffmpeg -v error -f lavfi -i "testsrc=size=320x240:rate=25:duration=2" -f lavfi -i "sine=duration=2" \
    -c:v mpeg4 -c:a mp3 -shortest "$work/clips/b.avi"

(cd "$work/clips/sub" && exec "$work/app/vantorel" ../a.mp4 ../b.avi "$work/clips/a.mp4" >"$artefacts/vantorel.out" 2>&1) &
appPid=$!

waitFor 150 findMain || fail "no main window"
sleep 2
shot "1-two-rows"

# Convert: the log then names each listed file once, by its full path.
xdotool mousemove --window "$mainId" 630 468 click 1
outputs="$HOME/vantorel"
twoOutputs() { [ "$(ls "$outputs"/*.rm 2>/dev/null | wc -l)" -eq 2 ]; }
waitFor 600 twoOutputs || fail "the batch did not make two outputs"
sleep 6
shot "2-converted"
log="$work/app/log.txt"
[ "$(grep -c 'parameter: ' "$log")" -eq 2 ] || fail "the log holds $(grep -c 'parameter: ' "$log") command lines, not 2"
grep -qF -- "-i \"$work/clips/a.mp4\"" "$log" || fail "the log does not name $work/clips/a.mp4"
grep -qF -- "-i \"$work/clips/b.avi\"" "$log" || fail "the log does not name $work/clips/b.avi"
[ -s "$outputs/a.rm" ] && [ -s "$outputs/b.rm" ] || fail "a.rm and b.rm were not both made"
echo "PASS: two files from the command line listed once each and converted"
