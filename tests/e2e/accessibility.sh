#!/usr/bin/env bash
# What a screen reader reads of Vantorel: starts it on the X display given (under xvfb-run) on the session
# bus given (under dbus-run-session) with the toolkit's accessibility bridge on, and walks the AT-SPI tree
# of the main window, of the progress window during a conversion and of the Options dialog. The trees are
# kept as text in the artefact folder.
# Usage: accessibility.sh <application folder> <artefact folder> [names|trim]
#   names: every control named, the windows' roles, a converted row's outcome in its description
#   trim:  the trim bar's handles read as sliders named Start and End, with their value as a time; a row
#          chosen with the arrow keys is the one a screen reader's Start value sets
set -euo pipefail
appSource=$1
artefacts=$2
mode=${3:-names}
here=$(cd "$(dirname "$0")" && pwd)

skip() { echo "SKIPPED: $*" >&2; exit 77; }
source "$here/../support/wait_for.sh"
source "$here/../support/private_app.sh"

[ -n "${DBUS_SESSION_BUS_ADDRESS:-}" ] || skip "no session bus (run under dbus-run-session)"
[ -x /usr/libexec/at-spi-bus-launcher ] || skip "at-spi2-core is not installed"
/usr/bin/python3 -c 'import gi; gi.require_version("Atspi", "2.0")' 2>/dev/null ||
    skip "python3-pyatspi is not installed"

privateAppForRun "$appSource"
# The bridge talks to the screen reader's bus whether or not a reader has asked for it yet.
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
# The accessibility bus is started on first request; asked for now, it is there when the program starts.
dbus-send --session --dest=org.a11y.Bus --print-reply /org/a11y/bus org.a11y.Bus.GetAddress >/dev/null ||
    fail "the accessibility bus did not start"

walk() { /usr/bin/python3 "$here/accessible_walk.py" --pid "$appPid" "$@"; }

# Long enough that the progress window stays up while it is walked, even on a fast machine.
clips=()
for name in first second; do
    ffmpeg -v error -f lavfi -i "testsrc=size=320x240:rate=25:duration=20" -f lavfi \
        -i "sine=frequency=440:duration=20" -c:v libx264 -pix_fmt yuv420p -c:a aac -shortest \
        "$work/clips/$name.mp4"
    clips+=("$work/clips/$name.mp4")
done

"$work/app/vantorel" "${clips[@]}" >"$artefacts/vantorel.out" 2>&1 &
appPid=$!
waitFor 600 findMain "$appPid" || fail "no main window"
# The files named on the command line reach the list once the window is up.
listFilled() {
    walk --window Vantorel --timeout 5 --dump "$artefacts/main-window.txt" >/dev/null 2>&1 || true
    grep -q "second.mp4" "$artefacts/main-window.txt" 2>/dev/null
}
waitFor 300 listFilled || fail "the list never showed the two files (tree: main-window.txt)"

if [ "$mode" = trim ]; then
    # The keyboard starts in the list, on the first row; Down chooses the second, which the handles then hold.
    xdotool key Down
    walk --window Vantorel --dump "$artefacts/main-window.txt" --trim --set-start 7 ||
        fail "the trim handles do not read as sliders Start and End with times, or the Start slider did not" \
            "set the row chosen with the keys (tree: main-window.txt)"
    shot "1-start-set"
    echo "PASS: the trim handles read as sliders and set the row chosen with the keys"
    exit 0
fi

walk --window Vantorel --dump "$artefacts/main-window.txt" || fail "the main window (tree: main-window.txt)"
shot "1-main-window"

if grep -q "not built yet" < <("$work/app/evc" 2>&1 || true); then
    skip "build/bin/evc is still the placeholder: the main window checked; the progress window waits for it"
fi
xdotool mousemove --window "$mainId" 630 468 click 1
walk --window Converting --dump "$artefacts/progress-window.txt" ||
    fail "the progress window (tree: progress-window.txt)"
shot "2-progress-window"

outputs="$HOME/vantorel"
batchDone() {
    [ "$(ls "$outputs"/*.rm 2>/dev/null | wc -l)" -eq 2 ] && [ -s "$work/opened.txt" ] && ! runsBelow "$appPid" evc
}
waitFor 1800 batchDone || fail "the batch did not finish with two outputs (see log.txt)"
walk --window Vantorel --dump "$artefacts/main-window-after-batch.txt" --outcome "Converted." ||
    fail "the main window after the batch (tree: main-window-after-batch.txt)"

xdotool mousemove --window "$mainId" 638 230 click 1
walk --window Options --dump "$artefacts/options-dialog.txt" || fail "the Options dialog (tree: options-dialog.txt)"
shot "3-options-dialog"

xdotool mousemove --window "$mainId" 663 21 click 1
waitFor 100 bash -c "! kill -0 $appPid" || fail "the program did not end after its close button"
appPid=""
echo "PASS: every control named, windows as frame and dialogs, the converted row's outcome readable"
