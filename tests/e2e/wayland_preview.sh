#!/usr/bin/env bash
# On Wayland (a weston nested in the X display that xvfb-run gives): a file named on the command line, Enter on
# its row, and the preview's picture moves; no key colour of the skin reaches the screen; Ctrl+Return converts
# it. Screenshots of weston's output go to the artefact folder.
# Usage: wayland_preview.sh <application folder> <artefact folder>
set -euo pipefail
appSource=$1
artefacts=$2

source "$(dirname "$0")/../support/wait_for.sh"
source "$(dirname "$0")/../support/private_app.sh"
source "$(dirname "$0")/../support/nested_weston.sh"

command -v weston >/dev/null || { echo "SKIP: weston is not installed (scripts/setup test)"; exit 77; }

rm -rf "$artefacts"
mkdir -p "$artefacts"
work=""
appPid=""
westonPid=""
cleanup() {
    for pid in $appPid $westonPid; do
        if kill -0 "$pid" 2>/dev/null; then kill "$pid" 2>/dev/null || true; fi
    done
    wait 2>/dev/null || true
    cp -f "$work/app/log.txt" "$artefacts/log.txt" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

privateApp "$appSource"

# Twenty seconds of a picture that moves in every frame, with sound.
ffmpeg -v error -f lavfi -i "testsrc2=size=320x240:rate=25:duration=20" -f lavfi -i "sine=duration=20" \
    -c:v libx264 -pix_fmt yuv420p -c:a aac -shortest "$work/clips/moving.mp4"

startNestedWeston wayland-vantorel

outputShot() { import -window "$westonWindow" "$artefacts/$1.png"; }
# The pointer waits in a corner, so that it is in the same place in every shot until the double-click.
xdotool mousemove --window "$westonWindow" 899 639
sleep 1
outputShot "0-empty"

(cd "$work/clips" && WAYLAND_DISPLAY="$socket" QT_QPA_PLATFORM=wayland exec "$work/app/vantorel" moving.mp4 \
    >"$artefacts/vantorel.out" 2>&1) &
appPid=$!

changedPixels() { # a.png b.png -> the number of pixels that differ
    compare -metric AE -fuzz 3% "$artefacts/$1.png" "$artefacts/$2.png" null: 2>&1 | cut -d' ' -f1 || true
}
# The main window is up when weston's output differs from its empty background in a box of its size (the
# splash comes first). That box tells where weston put it.
originX="" originY="" width="" height=""
mainShown() {
    outputShot "1-window"
    read -r originX originY width height <<<"$(convert "$artefacts/0-empty.png" "$artefacts/1-window.png" \
        -compose difference -composite -threshold 1% -trim -format "%X %Y %w %h" info:)"
    [ "$width" = 719 ] && [ "$height" = 511 ]
}
waitFor 300 mainShown || fail "no main window of 719x511 on weston (last: ${width}x${height})"
originX=${originX#+}
originY=${originY#+}
kill -0 "$appPid" 2>/dev/null || fail "vantorel ended on Wayland"

magenta=$(convert "$artefacts/1-window.png" -fill black +opaque "#ff00ff" -fill white -opaque "#ff00ff" \
    -format "%[fx:mean*w*h]" info:)
[ "${magenta%.*}" -eq 0 ] || fail "$magenta pixels of the skin's key colour reach the screen"

# Keys go through the X server's own input (weston reads its window's), so the output window takes the focus.
xdotool windowfocus "$westonWindow" 2>/dev/null || true
rowAdded() { grep -q moving.mp4 "$work"/app/sources-*.json 2>/dev/null; }
waitFor 300 rowAdded || fail "the file named on the command line was not listed"
sleep 1
# A double-click on the first row plays it.
xdotool mousemove --window "$westonWindow" $((originX + 150)) $((originY + 366)) click --repeat 2 --delay 80 1
sleep 4
outputShot "2-playing-a"
sleep 1.5
outputShot "2-playing-b"
kill -0 "$appPid" 2>/dev/null || fail "vantorel ended while playing"
grep -q "Playing Video error." "$work/app/log.txt" 2>/dev/null && fail "the preview could not play the file"

# What moved between the two: the picture (258x156 at scale 1), not only the clock and the progress bar.
compare -fuzz 3% "$artefacts/2-playing-a.png" "$artefacts/2-playing-b.png" -compose src \
    -highlight-color white -lowlight-color black "$artefacts/moved.png" 2>/dev/null || true
moved=$(changedPixels 2-playing-a 2-playing-b)
box=$(convert "$artefacts/moved.png" -trim -format "%w %h" info: 2>/dev/null || echo "0 0")
read -r boxWidth boxHeight <<<"$box"
echo "pixels that moved while playing: $moved, within ${boxWidth}x${boxHeight}"
[ "$moved" -gt 5000 ] || fail "the preview's picture did not move ($moved pixels changed)"
[ "$boxWidth" -ge 200 ] && [ "$boxHeight" -ge 120 ] || fail "what moved (${boxWidth}x${boxHeight}) is not the preview"

# Ctrl+Return converts the list on Wayland too.
xdotool key ctrl+Return
sleep 4
outputShot "3-converting"
outputs="$HOME/vantorel"
converted() { [ -s "$outputs/moving.rm" ]; }
waitFor 1200 converted || fail "the conversion made no moving.rm"
sleep 6
outputShot "4-converted"
ffprobe -v error -show_entries format=duration -of csv=p=0 "$outputs/moving.rm" >/dev/null ||
    fail "moving.rm cannot be read"
echo "PASS: on Wayland the preview moves, no key colour shows, and the file converts"
