#!/usr/bin/env bash
# Runs the packaged program from a read-only tree as an ordinary user (nobody), twice on an X display of
# its own and once without any. The first run stores a profile from the Options dialog; the second picks
# that profile from the main window's list and converts a clip with it; the third converts the clip again
# with `vantorel --convert --quality` and that profile. Afterwards the settings and the log are in ~/.config and
# ~/.local/state, the converted file in ~/vantorel, and nothing else was written.
# Usage: installed_read_only.sh <package folder> <version> <artefact folder>
set -euo pipefail
deb="$1/vantorel_$2_amd64.deb"
artefacts=$3
nobody=65534

fail() { echo "FAIL: $*" >&2; shot failure || true; exit 1; }
shot() { DISPLAY=":$display" import -window root "$artefacts/$1.png" 2>/dev/null; }
source "$(dirname "$0")/../support/wait_for.sh"

rm -rf "$artefacts"
mkdir -p "$artefacts"
work=$(mktemp -d)
chmod 755 "$work"
xvfbPid=""
appPid=""
display=""
cleanup() {
    if [ -n "$appPid" ]; then pkill -P "$appPid" 2>/dev/null || true; kill "$appPid" 2>/dev/null || true; fi
    if [ -n "$xvfbPid" ]; then kill "$xvfbPid" 2>/dev/null || true; fi
    cp -f "$work/home/.local/state/vantorel/log.txt" "$artefacts/log.txt" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

# The installed tree, read-only for everyone; nobody's own home, a clip to convert, and an xdg-open that
# only writes down what it was asked to open.
dpkg-deb -x "$deb" "$work/root"
chmod -R a-w "$work/root"
mkdir -p "$work/home" "$work/clips" "$work/fakebin" "$work/runtime" "$work/opened"
cat >"$work/fakebin/xdg-open" <<FAKE
#!/bin/sh
echo "\$@" >>"$work/opened/list"
FAKE
chmod 755 "$work/fakebin/xdg-open"
ffmpeg -v error -f lavfi -i "testsrc=size=320x240:rate=25:duration=3" -f lavfi -i "sine=frequency=440:duration=3" \
    -c:v libx264 -pix_fmt yuv420p -c:a aac -shortest "$work/clips/clip.mp4"
chown -R "$nobody:$nobody" "$work/home" "$work/runtime" "$work/opened"
chmod 700 "$work/runtime"
before=$(cd "$work/root" && find . -printf '%p %s %T@\n' | sort | md5sum)

exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp >"$artefacts/xvfb.out" 2>&1 &
xvfbPid=$!
exec 3>&-
waitFor 100 test -s "$work/display" || fail "Xvfb did not start"
display=$(head -1 "$work/display")
export DISPLAY=":$display"

startApp() {
    setpriv --reuid=$nobody --regid=$nobody --clear-groups \
        env -i HOME="$work/home" PATH="$work/fakebin:/usr/bin:/bin" DISPLAY=":$display" \
        XDG_RUNTIME_DIR="$work/runtime" LC_ALL=C.UTF-8 \
        dbus-run-session -- "$work/root/usr/bin/vantorel" >"$artefacts/$1.out" 2>&1 &
    appPid=$!
    waitFor 150 findMain || fail "$1: no main window of 719x511 named Vantorel"
    sleep 0.5
}
optionsId=""
findOptions() { optionsId=$(xdotool search --onlyvisible --name '^Options$' 2>/dev/null | head -1); [ -n "$optionsId" ]; }
windowCount() { xdotool search --onlyvisible --name '.' 2>/dev/null | wc -l; }
click() { xdotool mousemove --window "$1" "$2" "$3" click 1; }
closeApp() {
    click "$mainId" 663 21
    waitFor 50 bash -c "! kill -0 $appPid" || fail "$1: the program did not end after its close button"
    wait "$appPid" || fail "$1: the program ended with a failure code"
    appPid=""
}

# First run: Options, pick the smallest video size, Add and accept the proposed name, OK, close.
startApp first-run
click "$mainId" 638 230
waitFor 50 findOptions || fail "no Options dialog"
sleep 0.5
click "$optionsId" 170 77
sleep 0.5
xdotool key Home Return
sleep 0.3
windows=$(windowCount)
click "$optionsId" 328 34
waitFor 50 bash -c "[ \$(xdotool search --onlyvisible --name '.' 2>/dev/null | wc -l) -gt $windows ]" ||
    fail "no name box after Add"
sleep 0.5
shot 1-profile-name
xdotool key Return
sleep 0.5
click "$optionsId" 332 228
sleep 0.5
closeApp first-run
config="$work/home/.config/vantorel/Config"
[ -f "$config/UserProfileInfo.ini" ] || fail "the first run stored no profile in ~/.config/vantorel/Config"
grep -q '^UserProfileInfo1=0|' "$config/UserProfileInfo.ini" ||
    fail "the stored profile is not the smallest size: $(cat "$config/UserProfileInfo.ini")"

# Second run: the profile is the last entry of the main window's profile list; pick it, add the clip,
# convert, and the output has the profile's picture size.
startApp second-run
click "$mainId" 520 164
sleep 0.5
xdotool key End Return
sleep 0.5
shot 2-profile-picked
click "$mainId" 630 351
waitFor 50 bash -c "[ \$(xdotool search --onlyvisible --name '.' 2>/dev/null | wc -l) -gt 1 ]" || fail "no open dialog"
sleep 1
xdotool type --delay 20 "$work/clips/"
xdotool key Return
sleep 0.7
xdotool type --delay 20 'clip.mp4'
xdotool key Return
sleep 2
click "$mainId" 630 468
output="$work/home/vantorel/clip.rm"
batchDone() { [ -s "$output" ] && [ -s "$work/opened/list" ] && ! runsBelow "$appPid" evc; }
waitFor 900 batchDone || fail "the batch did not convert the clip"
sleep 0.5
shot 3-converted
closeApp second-run

size=$(ffprobe -v error -select_streams v:0 -show_entries stream=width,height -of csv=p=0:s=x "$output")
[ "$size" = 160x112 ] || fail "the output is $size, not the profile's 160x112"
log="$work/home/.local/state/vantorel/log.txt"
grep -q 'parameter: .*-s 160x112' "$log" || fail "the log in ~/.local/state/vantorel holds no command line with the profile"

# Third run, from a terminal with no display at all: the profile saved in the window converts the clip
# again; the output gets a name of its own beside the first.
setpriv --reuid=$nobody --regid=$nobody --clear-groups \
    env -i HOME="$work/home" PATH="/usr/bin:/bin" LC_ALL=C.UTF-8 \
    "$work/root/usr/bin/vantorel" --convert --quality UserProfileInfo1 "$work/clips/clip.mp4" \
    >"$artefacts/third-run.out" 2>&1 || fail "vantorel --convert failed: $(cat "$artefacts/third-run.out")"
second="$work/home/vantorel/clip_1.rm"
size=$(ffprobe -v error -select_streams v:0 -show_entries stream=width,height -of csv=p=0:s=x "$second")
[ "$size" = 160x112 ] || fail "vantorel --convert made $size, not the saved profile's 160x112"
[ "$(grep -c 'parameter: .*-s 160x112' "$log")" -eq 2 ] || fail "the log holds no second command line with the profile"

# Nothing written anywhere else: the installed tree is as it was, and the home folder holds only what is
# in ~/.config (Qt's file dialog keeps its own state there too), ~/.local/state, the converted file and the
# cache folder (where Qt keeps the preview's compiled OpenGL shaders).
after=$(cd "$work/root" && find . -printf '%p %s %T@\n' | sort | md5sum)
[ "$before" = "$after" ] || fail "the installed tree changed"
stray=$(cd "$work/home" && find . -mindepth 1 \( -type f -o -type l \) | grep -Ev '^\./(\.config|\.local/state|\.cache|vantorel)/' || true)
[ -z "$stray" ] || fail "files written outside ~/.config, ~/.local/state, ~/.cache and ~/vantorel: $stray"
echo "PASS: three runs as nobody from a read-only install; profile kept, clip converted with it in the window and without one"
