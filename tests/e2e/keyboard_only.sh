#!/usr/bin/env bash
# From start to a converted, trimmed file by the keyboard alone, on X11 or on Wayland (a weston nested in the
# X display that xvfb-run gives): `vantorel clip.mp4 missing.mp4`, Enter closes the box that names the file
# left out, and the keyboard is in the list; Space chooses the row, Tab reaches the trim handles, Right and
# Left mark 00:00:05 to 00:00:15, Ctrl+Return converts, and the output lasts ten seconds. No pointer moves.
# Usage: keyboard_only.sh <application folder> <artefact folder> [x11|wayland]
set -euo pipefail
appSource=$1
artefacts=$2
display=${3:-x11}

source "$(dirname "$0")/../support/wait_for.sh"
source "$(dirname "$0")/../support/private_app.sh"
source "$(dirname "$0")/../support/nested_weston.sh"

command -v jq >/dev/null || { echo "SKIPPED: jq is needed" >&2; exit 77; }
if [ "$display" = wayland ]; then
    command -v weston >/dev/null || { echo "SKIPPED: weston is not installed (scripts/setup test)" >&2; exit 77; }
fi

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
    cp -f "$work/app/log.txt" "$work"/app/sources-*.json "$artefacts/" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

privateApp "$appSource"
ffmpeg -v error -f lavfi -i "testsrc2=size=320x240:rate=25:duration=20" -f lavfi -i "sine=duration=20" \
    -c:v libx264 -pix_fmt yuv420p -c:a aac -shortest "$work/clips/clip.mp4"

if [ "$display" = wayland ]; then
    startNestedWeston wayland-vantorel-keys
    # Its empty screen, once the background has been drawn in its one colour.
    backgroundDrawn() {
        import -window "$westonWindow" "$artefacts/0-empty.png" 2>/dev/null &&
            [ "$(convert "$artefacts/0-empty.png" -format '%[hex:p{450,320}]' info: 2>/dev/null)" = 203040 ]
    }
    waitFor 200 backgroundDrawn || fail "weston's background was never drawn"
    export WAYLAND_DISPLAY="$socket" QT_QPA_PLATFORM=wayland
fi

# The box that names the file left out is up: on X11 a second window of the program's, of another size than
# the main window's; on weston, what differs from its empty screen reaches below the main window's 511 rows.
boxUp() {
    if [ "$display" = wayland ]; then
        import -window "$westonWindow" "$artefacts/now.png" 2>/dev/null || return 1
        local height
        height=$(convert "$artefacts/0-empty.png" "$artefacts/now.png" -compose difference -composite \
            -threshold 1% -trim -format "%h" info: 2>/dev/null) || return 1
        [ "${height:-0}" -gt 530 ]
    else
        local id
        for id in $(xdotool search --onlyvisible --pid "$appPid" --name '^Vantorel$' 2>/dev/null); do
            [ "$(windowSize "$id")" != "719x511" ] && return 0
        done
        return 1
    fi
}

(cd "$work/clips" && exec "$work/app/vantorel" clip.mp4 missing.mp4 >"$artefacts/vantorel.out" 2>&1) &
appPid=$!

list() { jq -r "$1" "$work/app/sources-$appPid.json" 2>/dev/null; }
rowListed() { [ "$(list '.rows | length')" = 1 ]; }
waitFor 300 rowListed || fail "the file named on the command line was not listed"
if [ "$display" = wayland ]; then
    # weston hands on the keys its own window receives.
    xdotool windowfocus "$westonWindow" 2>/dev/null || true
else
    waitFor 100 findMain "$appPid" || fail "no main window"
fi
# The box that names the file left out, over the window; Enter closes it.
waitFor 300 boxUp || fail "no box named the file left out"
sleep 1
# weston reads the keys of its own X window: that window has the X server's focus when they are sent (set
# once it is surely viewable, and waited for).
[ "$display" != wayland ] || xdotool windowfocus --sync "$westonWindow" 2>/dev/null || true
rm -f "$artefacts/now.png"
shot "1-not-added"
xdotool key Return
sleep 1

# Space chooses the framed row; eleven Tabs go round to the start handle (Add Files, Remove, Clear,
# Convert, the header's six buttons), and one more to the end handle.
keys() { xdotool key --delay 120 "$@"; }
keys space
keys $(printf 'Tab %.0s' $(seq 11)) $(printf 'Right %.0s' $(seq 5))
keys Tab $(printf 'Left %.0s' $(seq 5))
sleep 1
shot "2-trimmed"
trimmed() { [ "$(list '.rows[0].cells[4:7] | join(" ")')" = "00:00:05 00:00:15 00:00:10" ]; }
waitFor 50 trimmed || fail "the row was not trimmed by the keys (cells: $(list '.rows[0].cells | join(" ")'))"

keys ctrl+Return
sleep 3
shot "3-converting"
outputs="$HOME/vantorel"
converted() { [ -s "$outputs/clip.rm" ] && ! runsBelow "$appPid" evc; }
waitFor 1200 converted || fail "the conversion made no clip.rm"
sleep 1
shot "4-converted"
duration=$(ffprobe -v error -show_entries format=duration -of csv=p=0 "$outputs/clip.rm")
echo "clip.rm lasts $duration s"
awk -v d="$duration" 'BEGIN { exit !(d > 9.5 && d < 10.5) }' || fail "clip.rm lasts $duration s, not the 10 s marked"
echo "PASS: on $display the keyboard alone chose, trimmed and converted the file"
