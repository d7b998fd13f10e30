# weston nested in the X display that xvfb-run gives, its output one X window of 900x640 with a background of
# one colour (0x203040) and no panel, so that only the application changes it. Needs $work, $artefacts,
# waitFor and fail. startNestedWeston NAME sets socket (NAME-$$), westonPid and westonWindow.
startNestedWeston() {
    cat >"$work/weston.ini" <<INI
[core]
idle-time=0
[shell]
panel-position=none
background-color=0xff203040
INI
    socket="$1-$$"
    weston --backend=x11-backend.so --use-pixman --width=900 --height=640 --socket="$socket" \
        --config="$work/weston.ini" --log="$artefacts/weston.log" >/dev/null 2>&1 &
    westonPid=$!
    waitFor 200 test -S "$XDG_RUNTIME_DIR/$socket" || fail "weston did not start (see weston.log)"
    westonWindow=""
    findWeston() {
        westonWindow=$(xwininfo -root -tree 2>/dev/null | awk '/"Weston Compositor/ {print $1; exit}')
        [ -n "$westonWindow" ]
    }
    waitFor 100 findWeston || fail "no weston window on the X display"
}
