#!/usr/bin/env bash
# The Windows platform layer (Code/platform/windows/), cross-built with mingw-w64 and run under Wine in
# Xvfb: once without a console, as the windows run, and once on a terminal, as `--convert` runs there.
# Exits 77 (skipped) when mingw-w64, Wine, Xvfb or script is missing.
#
#   run.sh SOURCE_DIR [WORK_DIR]
#
# WORK_DIR (default $TMPDIR/vantorel-platform-windows) holds the programs, their scratch files and the Wine
# prefix, which is made on the first run (VANTOREL_WINEPREFIX names another).
set -u
src=${1:?usage: run.sh SOURCE_DIR [WORK_DIR]}
work=${2:-${TMPDIR:-/tmp}/vantorel-platform-windows}
cxx=x86_64-w64-mingw32-g++-posix

for tool in "$cxx" wine xvfb-run script; do
    command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done

export WINEPREFIX=${VANTOREL_WINEPREFIX:-$work/wine}
export WINEDEBUG=-all
# No Mono or Gecko installer is offered when the prefix is made.
export WINEDLLOVERRIDES="mscoree,mshtml="
bin=$work/bin
mkdir -p "$bin" || exit 1

# Static, so that no mingw runtime library has to lie beside the programs.
platform=$src/Code/platform
build() {
    "$cxx" -std=c++20 -Wall -Wextra -Werror -O1 -static -I"$platform" "$@" -lws2_32 -ladvapi32
}
build -municode "$src/tests/platform_windows/platform_child.cpp" "$platform/windows/Platform_windows.cpp" \
    -o "$bin/platform_child.exe" || exit 1
build "$src/tests/platform_windows/platform_windows_test.cpp" "$platform/windows/Platform_windows.cpp" \
    "$platform/windows/Desktop_windows.cpp" "$platform/DesktopActions.cpp" -lshell32 -luser32 \
    -o "$bin/platform_windows_test.exe" || exit 1

if [ ! -f "$WINEPREFIX/system.reg" ]; then
    echo "Making the Wine prefix $WINEPREFIX"
    xvfb-run -a wine wineboot -i >/dev/null 2>&1
    wineserver -w
fi

status=0
# Runs the test as the command line says, its report going to the log.
run() {
    local what=$1 log=$2 command=$3
    rm -rf "$bin/work"
    echo "== $what"
    (cd "$bin" && bash -c "$command" </dev/null >/dev/null 2>&1)
    local code=$?
    # Wine's notes about the display and the drives are not ours.
    grep -v -e '^X connection to' -e '^wine: Read access denied for device' "$bin/$log"
    [ $code -eq 0 ] || { echo "($what: exit status $code)"; status=1; }
}
run "without a console" plain.log "xvfb-run -a wine ./platform_windows_test.exe >plain.log 2>&1"
# script gives Wine a terminal, and with it a console that the test and its children share.
run "on a terminal" terminal.log \
    "script -qec 'xvfb-run -a wine ./platform_windows_test.exe >terminal.log 2>&1' /dev/null"
wineserver -w
rm -rf "$bin/work"
exit $status
